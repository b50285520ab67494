#pragma once
// The PC under the console: one implementation per platform, chosen at link time.
// Each operation names the BIOS/DOS service or port it stands for on a real PC.
#include <cstdint>

namespace pc {

constexpr uint8_t colourTextMode = 2;  // 80x25 text, colour burst off
constexpr uint8_t monoTextMode = 7;    // 80x25 monochrome text
constexpr uint8_t colourPromptMode = 3;  // 80x25 colour text, as DOS starts a colour display
constexpr uint16_t pageCells = 2000;

// BIOS data 40:10h equipment word bits 4-5 == 11b: a monochrome adapter is active.
bool monochromeAdapter();
// BIOS data 40:49h: the video mode in force.
uint8_t videoMode();
// INT 10h AH=00h: set a video mode (clears the screen).
void setVideoMode(uint8_t mode);
// BIOS data 40:84h (rows - 1) and 40:85h (character height), EGA and later; a mode
// set puts both back to that mode's own.
uint16_t textLayout();
// INT 10h AX=1112h (height 8) or 1111h (height 14), BL=0: the ROM font of that height,
// rows to match (43 or 50 lines with 8, 28 on a VGA with 14); other heights: nothing.
void loadRomFont(uint8_t height);
// BIOS data 40:60h: cursor start/end lines in force.
uint16_t cursorShape();
// INT 10h AH=01h: set the cursor shape (bit 5 of the start line hides it).
void setCursorShape(uint16_t shape);
// INT 10h AH=02h, page 0: the hardware cursor, so DOS resumes where the program left off.
void setCursorPosition(uint8_t row0, uint8_t column0);

// Text page of the mode in force (B800h:0000 colour, B000h:0000 mode 7);
// cells are character + attribute words, index = row0 * 80 + column0.
// putShownCells stores up to count bytes as cells of the attribute and stops before the
// first byte below 32 whose bit in stopMask is set; it gives the cells stored.
uint16_t putShownCells(uint16_t cell, const char* bytes, uint16_t count, uint8_t attribute, uint32_t stopMask);
void fillCells(uint16_t cell, uint16_t count, uint16_t cellWord);
uint16_t readCell(uint16_t cell);
// Block copy of count cells from src to dst in ascending order (rows move up).
void moveCells(uint16_t dst, uint16_t src, uint16_t count);
// INT 21h AH=48h: memory for one page (pageCells words) lent by DOS, its segment; 0 when
// DOS has too little. INT 21h AH=49h gives it back.
uint16_t borrowPage();
void returnPage(uint16_t bufferSegment);
// rep movsw of 2000 words between segment:0000 and a lent page at bufferSegment:0000.
void copyPageOut(uint16_t segment, uint16_t bufferSegment);
void copyPageIn(uint16_t segment, uint16_t bufferSegment);
// Byte at B000h:0000, read straight from memory.
uint8_t byteAtB000();

// INT 16h AH=01h: is a key waiting?
bool keyWaiting();
// INT 16h AH=00h: take the key; high byte scan code, low byte character.
uint16_t readKey();

// INT 1Ah AH=00h: BIOS tick count, low word.
uint16_t tickCount();

// Tone queue played by the timer interrupt through PIT channel 2 and port 61h:
// one tone waits behind the one sounding; a tone asked for while one already
// waits is dropped, so a held key never stalls the program and the end's wait
// for the queue stays under a second.
void queueTone(uint16_t divisor, uint8_t ticks);
bool tonesPending();
// Speaker off, PIT and timer vector back to normal.
void restoreSound();

// How the run ended: as asked (Esc), or stopped short by a refusal or a broken chain.
// DOS knows only the exit code; a host may report the difference.
enum class RunOutcome : uint8_t { finished, stoppedShort };

// Just before the end: why the run ends. DOS has nothing to do (its exit code says no more);
// a host reports it.
void reportOutcome(RunOutcome outcome);
// INT 21h AH=4Ch.
[[noreturn]] void exitProgram(uint8_t code);

}  // namespace pc
