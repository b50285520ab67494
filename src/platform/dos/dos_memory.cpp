// DosMemory on the machine itself: far reads, the list of lists and the upper-memory link from DOS.
#include "scan/dos_memory.h"
#include "platform/dos/far.h"

namespace {

// What INT 21h AX=5802h said before the walk: 0 unlinked, 1 linked; negative when the call
// failed (DOS before 5), and then nothing is changed or put back.
int16_t linkFound = -1;

}  // namespace

// AX=5802h gives the link state in AL, or sets the carry flag; the carry is set before the
// call, so a DOS that ignores the function reads as failing too. Where it told the state,
// AX=5803h BX=1 links the upper memory blocks into the chain.
void linkUpperMemory() {
    asm volatile("movw $0x5802, %%ax\n\t"
                 "stc\n\t"
                 "int $0x21\n\t"
                 "sbbb %%ah, %%ah\n\t"  // AH = FFh after a carry, else 0
                 "movw %%ax, %0\n\t"
                 "js 1f\n\t"
                 "movw $0x5803, %%ax\n\t"
                 "movw $1, %%bx\n\t"
                 "int $0x21\n"
                 "1:"
                 : "=m"(linkFound)
                 :
                 : "eax", "ebx", "cc", "memory");
}

// AX=5803h with the state found: BX = 0 unlinks, 1 links.
void restoreUpperMemoryLink() {
    if (linkFound < 0) return;
    asm volatile("movw $0x5803, %%ax\n\tint $0x21" : : "b"(linkFound) : "eax", "cc", "memory");
}

uint8_t readMemoryByte(uint16_t segment, uint16_t offset) {
    return dos::farByte(segment, offset);
}

// repne scasb to each 00h, then one scasb for the byte behind it: about one step a byte.
uint16_t findDoubleNul(uint16_t segment, uint16_t bytes) {
    uint16_t left = bytes;
    uint16_t at;
    asm volatile("pushw %%es\n\t"
                 "movw %w[segment], %%es\n\t"
                 "xorw %%di, %%di\n\t"
                 "xorb %%al, %%al\n"
                 "1:\n\t"
                 "jcxz 3f\n\t"
                 "repne scasb\n\t"
                 "jne 3f\n\t"    // no 00h in what was left
                 "jcxz 3f\n\t"   // that 00h was the last byte
                 "scasb\n\t"
                 "je 2f\n\t"
                 "decw %%cx\n\t"
                 "jmp 1b\n"
                 "2:\n\t"
                 "movw %%di, %[at]\n\t"
                 "subw $2, %[at]\n\t"
                 "jmp 4f\n"
                 "3:\n\t"
                 "movw %[bytes], %[at]\n"
                 "4:\n\t"
                 "popw %%es"
                 : [at] "=&r"(at), "+c"(left)
                 : [segment] "r"(segment), [bytes] "r"(bytes)
                 : "eax", "edi", "cc", "memory");
    return at;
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
