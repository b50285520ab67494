#pragma once
// Start screens, the help page and the screen save and restore around it.
#include <cstdint>
#include "console/text.h"

// Draws the screen help covers again, from the title bar on: the way back when DOS
// could not lend the memory for a copy of the page.
using Redraw = void (*)();

void showStartScreen();
void drawTitleBar();
void showHelp(Redraw redraw);
void drawHelpText();

struct ScreenState {
    int16_t row = 1;
    int16_t column = 1;
    int16_t background = 0;
    int16_t foreground = 7;
    uint16_t page = 0;  // segment of the copy of the page DOS lent; 0: no copy
};

// The page is copied into memory DOS lends for as long as help shows. Without it the
// restore draws the screen again and puts back the cells no screen draws (see
// screen_state.cpp); the result is the same.
void saveScreenState(ScreenState& state);
void restoreScreenState(const ScreenState& state, Redraw redraw);
void savePageB800(uint16_t bufferSegment);
void savePageB000(uint16_t bufferSegment);
void restorePageB800(uint16_t bufferSegment);
void restorePageB000(uint16_t bufferSegment);
