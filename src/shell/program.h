#pragma once
// The run: start sequence, refusals, the overview key loop and the end.
#include <cstdint>
#include "console/keys.h"
#include "console/pc.h"

constexpr int16_t MAX_PROGRAMS = 16;

extern KeyText lastKey;
extern int16_t invalidKey;
extern int16_t quitRequested;

[[noreturn]] void runProgram();
// The exit code is 0 whatever the outcome; the outcome only tells a host why the run ended.
// redraw draws the screen the run leaves for DOS again, should the closing mode set clear it
// with no memory to keep it in; none for a cleared screen.
[[noreturn]] void endProgram(pc::RunOutcome outcome = pc::RunOutcome::finished, void (*redraw)() = nullptr);
void overviewLoop();
