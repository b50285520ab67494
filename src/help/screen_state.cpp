#include "console/console.h"
#include "console/pc.h"
#include "help/help.h"
#include "console/screen_kit.h"

namespace {

// Column 79, not 80: a character in column 80 of row 25 would scroll the screen.
constexpr int16_t probeRow = 25;
constexpr int16_t probeColumn = 79;
constexpr int16_t coloursPerBackground = 16;

// What no redraw brings back: the overview and the detail screen clear rows 2..22 and
// draw the title bar and the 79 columns of the key-hint bar, but a detail screen's long
// string can leave bytes in column 80 of row 23 and on row 24, which stay under the
// screens after it. Those cells, row 23 column 80 to row 24 column 80, are kept.
constexpr uint16_t firstKeptCell = (hintBarRow - 1) * screenColumns + (screenColumns - 1);
constexpr uint16_t keptCells = screenColumns + 1;
uint16_t keptCellWords[keptCells];

void blankProbe() {
    moveCursor(probeRow, probeColumn);
    writeText(" ");
}

}  // namespace

void savePageB800(uint16_t bufferSegment) { pc::copyPageOut(colourSegment, bufferSegment); }
void savePageB000(uint16_t bufferSegment) { pc::copyPageOut(monoSegment, bufferSegment); }
void restorePageB800(uint16_t bufferSegment) { pc::copyPageIn(colourSegment, bufferSegment); }
void restorePageB000(uint16_t bufferSegment) { pc::copyPageIn(monoSegment, bufferSegment); }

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
    state.page = pc::borrowPage();
    if (state.page == 0) {
        for (uint16_t i = 0; i < keptCells; ++i) keptCellWords[i] = pc::readCell(firstKeptCell + i);
    } else if (videoSegment == colourSegment) {
        savePageB800(state.page);
    } else {
        savePageB000(state.page);
    }
}

void restoreScreenState(const ScreenState& state, Redraw redraw) {
    if (state.page == 0) {
        redraw();
        for (uint16_t i = 0; i < keptCells; ++i) pc::fillCells(firstKeptCell + i, 1, keptCellWords[i]);
    } else {
        if (videoSegment == colourSegment) {
            restorePageB800(state.page);
        } else {
            restorePageB000(state.page);
        }
        pc::returnPage(state.page);
    }
    moveCursor(state.row, state.column);
    setColor(state.foreground, state.background);
}
