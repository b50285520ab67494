#pragma once
// The text console: the one channel for the screen, the keyboard, waits and tones.
// Rows 1..25 and columns 1..80; colours are PC palette numbers, foreground on background.
#include <cstdint>
#include "console/keys.h"
#include "console/text.h"

constexpr int16_t screenRows = 25;
constexpr int16_t screenColumns = 80;

constexpr int16_t colorBlack = 0;
constexpr int16_t colorRed = 4;
constexpr int16_t colorLightGrey = 7;
constexpr int16_t colorWhite = 15;

constexpr uint16_t monoSegment = 0xB000;
constexpr uint16_t colourSegment = 0xB800;

// The segment of the text page as initScreen found it (B000h or B800h).
extern uint16_t videoSegment;

void initScreen();
void clearScreen();
void moveCursor(int16_t row, int16_t column);
void showCursor(bool visible);
void setColor(int16_t foreground, int16_t background);
void writeText(Text text);
// writeText(text), then writeText(spaces(width - its length)); where both fit the row,
// without a second fit check.
void writePadded(Text text, int16_t width);
// The bytes of text written as writeText writes each of them as a text of its own: no
// fit check for the whole, so a long text runs on to column 80 and goes on at column 1 of
// the next row. With keepRows it stops short of the first byte that would scroll the
// screen (one into column 80 of row 24 or 25, a line end or a row-filling tab there).
// Gives the number of bytes written.
int16_t writeFlowing(Text text, bool keepRows);
// Rows first..last (above row 24, whose line end scrolls) blank in the colours in force,
// as writing their blanks row after row would: one fill, the cursor then at column 1 of
// the row after.
void blankRows(int16_t first, int16_t last);
void writeNumber(int32_t value);
void newLine();
int16_t cursorRow();
int16_t cursorColumn();
int16_t cellChar(int16_t row, int16_t column);
int16_t cellAttribute(int16_t row, int16_t column);
KeyText pollKey();
void delaySeconds(int32_t seconds);
void beep();

// Closing steps of the run: tones finished, timer and speaker back, the start mode
// back (with its rows and font) keeping what the screen shows, cursor shape back and
// the cursor at the start of the row below the last text. The page is kept across the mode
// set in memory DOS lends; when it lends none, redraw (if given) draws it again after the
// mode set, whose blank page is what a cleared screen shows. Used by endProgram only.
void closeConsole(void (*redraw)());

// Attribute byte that setColor would give; exposed for the screen save/restore.
int16_t currentAttribute();
