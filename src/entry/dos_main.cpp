// SLINGER.COM's entry, above the core as the host's cli/ is: crt0 calls main, which starts
// the core's run. platform/dos lies below the core and only implements its seams.
#include "shell/program.h"

int main() { runProgram(); }
