#pragma once
// Small pieces every screen is built from: the rows they share, placing text with the
// cursor hidden, tables of placed texts, and the two key waits of the help and detail screens.
#include <cstdint>
#include "console/text.h"

// Title bar, key-hint bars and the help panel are 79 columns: column 80 is never written.
constexpr int16_t barWidth = 79;
constexpr int16_t hintBarRow = 23;
// Between the title bar (row 1) and the key-hint bar: the work area of the overview and
// the detail screen, and the help panel.
constexpr int16_t workFirstRow = 2;
constexpr int16_t workLastRow = 22;

// A fixed text and its place, kept small: a program holds some forty of them.
struct PlacedText {
    uint8_t row;
    uint8_t column;
    int16_t length;
    const char* bytes;

    constexpr PlacedText(int16_t r, int16_t c, Text t)
        : row(static_cast<uint8_t>(r)), column(static_cast<uint8_t>(c)), length(t.length), bytes(t.bytes) {}
    constexpr Text text() const { return Text(bytes, length); }
};

// The cursor to row and column, kept hidden.
void moveTo(int16_t row, int16_t column);
void writeAt(int16_t row, int16_t column, Text text);
// Each text at its place, in the colours in force; endLines adds newLine after each.
void writeLines(const PlacedText* lines, int16_t count, bool endLines = false);

// pollKey until nothing is waiting.
void discardKeys();
// Polls until Esc. The key waiting at the call is only tested for Esc; later keys beep,
// except F1 when onF1 is given, which calls it instead.
void waitForEsc(void (*onF1)() = nullptr);
