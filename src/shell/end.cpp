/*
 * Closes the console, then reports the outcome and exits with code 0 whatever it was.
 */
#include "console/console.h"
#include "console/pc.h"
#include "shell/program.h"

namespace {
constexpr uint8_t exitCode = 0;
}

void endProgram(pc::RunOutcome outcome, void (*redraw)()) {
    closeConsole(redraw);
    pc::reportOutcome(outcome);
    pc::exitProgram(exitCode);
}
