// Memory DOS lends for a copy of the text page while help shows and across the last mode set.
#include "console/pc.h"

namespace {

constexpr uint16_t pageParagraphs = pc::pageCells * 2 / 16;

}  // namespace

namespace pc {

// INT 21h AH=48h, BX paragraphs: AX the segment, or the carry set when too little is free.
uint16_t borrowPage() {
    uint16_t ax = 0x4800;
    uint16_t bx = pageParagraphs;  // on a refusal, the most DOS could lend
    bool refused;
    asm volatile("int $0x21\n\tsetc %2" : "+a"(ax), "+b"(bx), "=q"(refused) : : "cc", "memory");
    return refused ? 0 : ax;
}

// INT 21h AH=49h, ES the segment lent.
void returnPage(uint16_t bufferSegment) {
    asm volatile("pushw %%es\n\tmovw %w0, %%es\n\tmovb $0x49, %%ah\n\tint $0x21\n\tpopw %%es"
                 :
                 : "r"(bufferSegment)
                 : "eax", "cc", "memory");
}

}  // namespace pc
