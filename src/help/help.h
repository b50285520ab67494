#pragma once
// Start screens, the help page and the screen save and restore around it.
#include <cstdint>
#include "console/text.h"

void showStartScreen();
void drawTitleBar();
void showHelp();
void drawHelpText();

struct ScreenState {
    int16_t row = 1;
    int16_t column = 1;
    int16_t background = 0;
    int16_t foreground = 7;
};

constexpr int16_t screenSaveWords = 2001;  // words 0..1999 used
extern uint16_t screenSaveBuffer[screenSaveWords];

void saveScreenState(ScreenState& state);
void restoreScreenState(const ScreenState& state);
void savePageB800(uint16_t* buffer);
void savePageB000(uint16_t* buffer);
void restorePageB800(const uint16_t* buffer);
void restorePageB000(const uint16_t* buffer);
