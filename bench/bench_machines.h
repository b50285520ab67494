#pragma once
// The machines the benchmarks measure, set up on a simulated PC, and the steps measured.
#include <cstdint>

class SimulatedPc;

// The demo machine, scanned, with the console set up as after the start screens.
void setUpDemo(SimulatedPc& pc);
// A chain of exactly 100 blocks: DOS's block, a shell, 48 programs of two blocks each
// (environment and main block, as DOS loads them) and a free last block.
void setUpHundredBlocks(SimulatedPc& pc);

// One program's detail screen, drawn and left at once (Esc is waiting when it is done).
void drawDetailOnce(SimulatedPc& pc, int16_t program);
// The demo program with the most environment strings.
constexpr int16_t detailProgram = 8;  // C:\NC\NC.EXE
