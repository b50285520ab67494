// SLINGER.COM: the DOS prompt starts the core's run directly.
#include "shell/program.h"

int main() { runProgram(); }
