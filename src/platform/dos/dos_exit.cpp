// The end of the run.
#include "console/pc.h"

extern "C" void removeBreakHandler();  // break.S

namespace pc {

void reportOutcome(RunOutcome) {}

// INT 21h AH=4Ch. The timer and break vectors and the speaker are put back first
// whatever the path that led here, so DOS never keeps a vector into freed memory.
void exitProgram(uint8_t code) {
    restoreSound();
    removeBreakHandler();
    asm volatile("movb $0x4C, %%ah\n\tint $0x21" : : "a"(code));
    __builtin_unreachable();
}

}  // namespace pc
