#pragma once
// The interactive program: the simulated PC shown in the Linux terminal it was started in.
#include "platform/host/pc/simulated_pc.h"

// Runs the whole program interactively; returns the exit status: the program's, 3 when a
// refusal or a broken chain stopped it short, 1 with a message on standard error when
// there is no usable terminal.
int runInTerminal(SimulatedPc& pc);
