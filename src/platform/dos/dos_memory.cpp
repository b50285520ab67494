// DosMemory on the machine itself: far reads, and the list of lists from DOS.
#include "scan/dos_memory.h"
#include "platform/dos/far.h"

uint8_t readMemoryByte(uint16_t segment, uint16_t offset) {
    return dos::farByte(segment, offset);
}

// INT 21h AH=52h: ES:BX points into DOS's list of lists.
void getListOfLists(uint16_t& segment, uint16_t& offset) {
    uint16_t es;
    uint16_t bx;
    asm volatile("pushw %%es\n\t"
                 "movb $0x52, %%ah\n\t"
                 "int $0x21\n\t"
                 "movw %%es, %0\n\t"
                 "popw %%es"
                 : "=r"(es), "=b"(bx)
                 :
                 : "eax", "memory");
    segment = es;
    offset = bx;
}

// The start-up code gives back to DOS everything beyond the stack, so the
// program's block holds nothing it does not use.
int32_t spareMemoryBytes() { return 0; }
