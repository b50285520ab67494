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

void drawFrame() {
    emptyHintBar();
    setColor(colorLightGrey, colorBlack);
    blankRows(workFirstRow, workLastRow);
}

void startHint() {
    emptyHintBar();
    writeAt(hintBarRow, hintColumn, "[F1] Help/instrukties     [");
}
