#include "views/frame.h"

#include "console/console.h"
#include "console/screen_kit.h"

namespace {

constexpr int16_t hintColumn = 2;

void emptyHintBar() {
    setColor(colorBlack, colorLightGrey);
    writeAt(hintBarRow, 1, spaces(barWidth));
}

}  // namespace

// The key-hint bar is left to startHint, which every screen with a frame ends with.
void drawFrame() {
    setColor(colorLightGrey, colorBlack);
    blankRows(workFirstRow, workLastRow);
}

void startHint() {
    emptyHintBar();
    writeAt(hintBarRow, hintColumn, "[F1] Help/instrukties     [");
}
