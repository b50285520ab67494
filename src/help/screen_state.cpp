#include "console/console.h"
#include "console/pc.h"
#include "help/help.h"

uint16_t screenSaveBuffer[screenSaveWords];

namespace {

// Column 79, not 80: a character in column 80 of row 25 would scroll the screen.
constexpr int16_t probeRow = 25;
constexpr int16_t probeColumn = 79;
constexpr int16_t coloursPerBackground = 16;

void blankProbe() {
    moveCursor(probeRow, probeColumn);
    writeText(" ");
}

}  // namespace

void savePageB800(uint16_t* buffer) { pc::copyPageOut(colourSegment, buffer); }
void savePageB000(uint16_t* buffer) { pc::copyPageOut(monoSegment, buffer); }
void restorePageB800(const uint16_t* buffer) { pc::copyPageIn(colourSegment, buffer); }
void restorePageB000(const uint16_t* buffer) { pc::copyPageIn(monoSegment, buffer); }

// The console is asked for the colours by writing a blank and reading its attribute back.
void saveScreenState(ScreenState& state) {
    state.row = cursorRow();
    state.column = cursorColumn();
    blankProbe();
    int16_t attribute = cellAttribute(probeRow, probeColumn);
    state.foreground = static_cast<int16_t>(attribute % coloursPerBackground);
    state.background = static_cast<int16_t>(attribute / coloursPerBackground);
    setColor(colorLightGrey, colorBlack);
    blankProbe();
    if (videoSegment == colourSegment) {
        savePageB800(screenSaveBuffer);
    } else {
        savePageB000(screenSaveBuffer);
    }
}

void restoreScreenState(const ScreenState& state) {
    if (videoSegment == colourSegment) {
        restorePageB800(screenSaveBuffer);
    } else {
        restorePageB000(screenSaveBuffer);
    }
    moveCursor(state.row, state.column);
    setColor(state.foreground, state.background);
}
