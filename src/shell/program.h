#pragma once
// The run: start sequence, refusals, the overview key loop and the end.
#include <cstdint>
#include "console/keys.h"

constexpr int16_t MAX_PROGRAMS = 16;

extern KeyText lastKey;
extern int16_t invalidKey;
extern int16_t quitRequested;

[[noreturn]] void runProgram();
[[noreturn]] void endProgram();
void overviewLoop();
