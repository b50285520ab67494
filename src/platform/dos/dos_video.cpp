// The display: BIOS data area, INT 10h, and the text page in video memory.
#include "console/pc.h"
#include "platform/dos/far.h"

namespace {

constexpr uint16_t equipmentWordOffset = 0x10;  // 40:10h
constexpr uint16_t videoModeOffset = 0x49;      // 40:49h
constexpr uint16_t cursorShapeOffset = 0x60;    // 40:60h
constexpr uint16_t textLayoutOffset = 0x84;     // 40:84h rows - 1, 40:85h character height
constexpr uint16_t loadFont8x8 = 0x1112;
constexpr uint16_t loadFont8x14 = 0x1111;
constexpr uint8_t fontBlock = 0;
constexpr uint16_t displayBits = 0x30;          // equipment bits 4-5
constexpr uint16_t monochromeDisplay = 0x30;    // 11b: 80x25 monochrome
constexpr uint16_t monoPageSegment = 0xB000;
constexpr uint16_t colourPageSegment = 0xB800;

// The text page of the mode in force, looked up once after each mode set of ours
// (0: not yet) rather than at every store.
uint16_t pageInForce = 0;

uint16_t pageSegment() {
    if (pageInForce == 0) pageInForce = pc::videoMode() == pc::monoTextMode ? monoPageSegment : colourPageSegment;
    return pageInForce;
}

}  // namespace

namespace pc {

bool monochromeAdapter() {
    return (dos::farWord(dos::biosDataSegment, equipmentWordOffset) & displayBits) ==
           monochromeDisplay;
}

uint8_t videoMode() { return dos::farByte(dos::biosDataSegment, videoModeOffset); }

// INT 10h AH=00h, AL the mode (AH must be 0, so the whole of AX is passed).
// Some BIOSes lose BP and SI/DI across video calls.
void setVideoMode(uint8_t mode) {
    pageInForce = 0;
    uint16_t ax = mode;
    asm volatile("pushl %%ebp\n\tint $0x10\n\tpopl %%ebp"
                 : "+a"(ax)
                 :
                 : "ebx", "ecx", "edx", "esi", "edi", "cc", "memory");
}

uint16_t textLayout() { return dos::farWord(dos::biosDataSegment, textLayoutOffset); }

void loadRomFont(uint8_t height) {
    uint16_t function = height == 8 ? loadFont8x8 : height == 14 ? loadFont8x14 : 0;
    if (function == 0) return;
    asm volatile("pushl %%ebp\n\tint $0x10\n\tpopl %%ebp"
                 : "+a"(function)
                 : "b"(fontBlock)
                 : "ecx", "edx", "esi", "edi", "cc", "memory");
}

uint16_t cursorShape() { return dos::farWord(dos::biosDataSegment, cursorShapeOffset); }

// INT 10h AH=01h: CH start line (bit 5 hides the cursor), CL end line.
void setCursorShape(uint16_t shape) {
    asm volatile("pushl %%ebp\n\tmovb $0x01, %%ah\n\tint $0x10\n\tpopl %%ebp"
                 : "+c"(shape)
                 :
                 : "eax", "ebx", "edx", "esi", "edi", "cc", "memory");
}

// INT 10h AH=02h, page 0: DH row, DL column.
void setCursorPosition(uint8_t row0, uint8_t column0) {
    uint16_t position = static_cast<uint16_t>(row0 << 8 | column0);
    asm volatile("pushl %%ebp\n\tmovw $0x0200, %%ax\n\txorb %%bh, %%bh\n\tint $0x10\n\tpopl %%ebp"
                 : "+d"(position)
                 :
                 : "eax", "ebx", "ecx", "esi", "edi", "cc", "memory");
}

// One pass: each byte is tested and stored as it is loaded. BT takes the bit number
// modulo 32 from EAX, whose low byte is the byte tested.
uint16_t putShownCells(uint16_t cell, const char* bytes, uint16_t count, uint8_t attribute, uint32_t stopMask) {
    uint32_t di = static_cast<uint32_t>(cell) * 2;
    uint32_t word = static_cast<uint32_t>(attribute) << 8;
    const char* end = bytes;
    asm volatile("pushw %%es\n\t"
                 "movw %w4, %%es\n\t"
                 "jcxz 3f\n"
                 "1:\tlodsb\n\t"
                 "cmpb $32, %%al\n\t"
                 "jae 2f\n\t"
                 "btl %%eax, %5\n\t"
                 "jnc 2f\n\t"
                 "decw %%si\n\t"
                 "jmp 3f\n"
                 "2:\tstosw\n\t"
                 "loop 1b\n"
                 "3:\tpopw %%es"
                 : "+D"(di), "+S"(end), "+c"(count), "+a"(word)
                 : "r"(pageSegment()), "r"(stopMask)
                 : "cc", "memory");
    return static_cast<uint16_t>(end - bytes);
}

void fillCells(uint16_t cell, uint16_t count, uint16_t cellWord) {
    uint32_t di = static_cast<uint32_t>(cell) * 2;
    asm volatile("pushw %%es\n\tmovw %w3, %%es\n\trep stosw\n\tpopw %%es"
                 : "+D"(di), "+c"(count)
                 : "a"(cellWord), "r"(pageSegment())
                 : "memory");
}

uint16_t readCell(uint16_t cell) { return dos::farWord(pageSegment(), cell * 2); }

// rep movsw inside the page; ascending, so rows move up.
void moveCells(uint16_t dst, uint16_t src, uint16_t count) {
    uint32_t di = static_cast<uint32_t>(dst) * 2;
    uint32_t si = static_cast<uint32_t>(src) * 2;
    asm volatile("pushw %%ds\n\tpushw %%es\n\t"
                 "movw %w3, %%ds\n\tmovw %w3, %%es\n\t"
                 "rep movsw\n\t"
                 "popw %%es\n\tpopw %%ds"
                 : "+D"(di), "+S"(si), "+c"(count)
                 : "r"(pageSegment())
                 : "memory");
}

// rep movsw of the whole page from segment:0000 to bufferSegment:0000.
void copyPageOut(uint16_t segment, uint16_t bufferSegment) {
    uint16_t count = pageCells;
    uint32_t si = 0;
    uint32_t di = 0;
    asm volatile("pushw %%ds\n\tpushw %%es\n\t"
                 "movw %w3, %%ds\n\tmovw %w4, %%es\n\t"
                 "rep movsw\n\t"
                 "popw %%es\n\tpopw %%ds"
                 : "+D"(di), "+S"(si), "+c"(count)
                 : "r"(segment), "r"(bufferSegment)
                 : "memory");
}

void copyPageIn(uint16_t segment, uint16_t bufferSegment) { copyPageOut(bufferSegment, segment); }

uint8_t byteAtB000() { return dos::farByte(monoPageSegment, 0); }

}  // namespace pc
