#include "console/console.h"
#include "console/pc.h"
#include "help/help.h"
#include "shell/program.h"

namespace {
constexpr uint8_t exitCode = 0;
}

void endProgram() {
    closeConsole(screenSaveBuffer);  // help is over: its page buffer is free
    pc::exitProgram(exitCode);
}
