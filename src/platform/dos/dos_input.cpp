// Keyboard and clock through the BIOS.
#include "console/pc.h"

namespace pc {

// INT 16h AH=01h: ZF clear when a key is waiting.
bool keyWaiting() {
    bool waiting;
    uint16_t ax = 0x0100;
    asm volatile("int $0x16\n\tsetnz %1" : "+a"(ax), "=q"(waiting) : : "cc", "memory");
    return waiting;
}

// INT 16h AH=00h: AH scan code, AL character.
uint16_t readKey() {
    uint16_t ax = 0;
    asm volatile("int $0x16" : "+a"(ax) : : "cc", "memory");
    return ax;
}

// INT 1Ah AH=00h: CX:DX ticks since midnight; the low word is enough for waits.
uint16_t tickCount() {
    uint16_t dx;
    uint16_t ax = 0;
    asm volatile("int $0x1A" : "+a"(ax), "=d"(dx) : : "ecx", "cc", "memory");
    return dx;
}

}  // namespace pc
