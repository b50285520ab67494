/*
 * Draws the start screen, a bordered box between two shaded bands, and holds it until a key comes;
 * it also clears the screen and lays the title and key-hint bars for other screens. Text is
 * written in the colours last set, so each setColor has to precede the drawing it is meant for.
 */
#include "console/console.h"
#include "console/screen_kit.h"
#include "help/help.h"
#include "help/title_texts.h"

namespace {

constexpr uint8_t shadeCode = 0xB2;  // CP437 dark shade
constexpr int16_t shadeWidth = barWidth;
constexpr int16_t upperBandRow = 2;
constexpr int16_t lowerBandRow = 19;
constexpr int16_t bandRows = 3;

// Shade and blank alternating from the shade: pattern A is its first 79 bytes,
// pattern B the 79 from the second byte on.
struct ShadeRun {
    // One byte more than the width, so a row can start at byte 0 or 1 and still find 79 bytes.
    char bytes[shadeWidth + 1];
    constexpr ShadeRun() : bytes() {
        for (int i = 0; i <= shadeWidth; ++i) bytes[i] = static_cast<char>(i % 2 == 0 ? shadeCode : ' ');
    }
};
constexpr ShadeRun shadeRun;

constexpr int16_t boxTopRow = 7;
constexpr int16_t boxBottomRow = 16;
constexpr int16_t boxColumn = 15;
constexpr int16_t boxInnerWidth = 49;

constexpr char doubleHorizontal[] = "\xCD";
constexpr Text topLeft = "\xC9";
constexpr Text topRight = "\xBB";
constexpr Text bottomLeft = "\xC8";
constexpr Text bottomRight = "\xBC";
constexpr Text doubleVertical = "\xBA";
constexpr Text boxBorder(doubleHorizontal, boxInnerWidth, true);

// Centred in the inner columns; an odd free space puts the extra blank on the left.
constexpr int16_t centred(Text text) {
    // For the 14 characters of boxTitle: 15 + 1 + (49 - 14 + 1) / 2 = 34, with 18 blanks on the
    // left and 17 on the right.
    return static_cast<int16_t>(boxColumn + 1 + (boxInnerWidth - text.length + 1) / 2);
}

constexpr PlacedText boxTexts[] = {
    {9, centred(boxTitle), boxTitle},
    {11, centred(noticeLine), noticeLine},
    {12, centred(makersLine), makersLine},
    {14, centred(anyKeyLine), anyKeyLine},
};
static_assert(centred(boxTitle) == 34 && centred(noticeLine) == 37 && centred(anyKeyLine) == 26,
              "title box texts stand where the box layout puts them");

void drawShadeBand(int16_t firstRow) {
    // Rows 0 and 2 of the band start on a shade and row 1 on a blank, so the shades are staggered
    // from row to row.
    for (int16_t i = 0; i < bandRows; ++i) writeAt(firstRow + i, 1, Text(shadeRun.bytes + i % 2, shadeWidth));
}

void drawTitleBox() {
    for (int16_t row = boxTopRow; row <= boxBottomRow; ++row) {
        bool top = row == boxTopRow;
        bool bottom = row == boxBottomRow;
        writeAt(row, boxColumn, top ? topLeft : bottom ? bottomLeft : doubleVertical);
        // Continues where the left border ended: the fill takes columns 16 to 64 and the right
        // border column 65.
        writeText(top || bottom ? boxBorder : spaces(boxInnerWidth));
        writeText(top ? topRight : bottom ? bottomRight : doubleVertical);
    }
    // Comes after the rows, whose blank fill would wipe these texts.
    writeLines(boxTexts, sizeof boxTexts / sizeof boxTexts[0]);
}

constexpr PlacedText titleBarTexts[] = {
    {1, titleColumn, programTitle},
    {1, makerNoticeColumn, makerNotice},
};

}  // namespace

void showStartScreen() {
    setColor(colorLightGrey, colorBlack);
    clearScreen();
    drawShadeBand(upperBandRow);
    setColor(colorWhite, colorRed);
    drawTitleBox();
    setColor(colorLightGrey, colorBlack);
    drawShadeBand(lowerBandRow);
    discardKeys();
    // The key that ends the wait is taken here and not passed on.
    while (pollKey().isEmpty()) {
    }
}

void drawTitleBar() {
    setColor(colorLightGrey, colorBlack);
    clearScreen();
    setColor(colorBlack, colorLightGrey);
    writeAt(1, 1, spaces(barWidth));
    writeLines(titleBarTexts, sizeof titleBarTexts / sizeof titleBarTexts[0]);
    // Only the bar's background is laid here; no hint text is written.
    writeAt(hintBarRow, 1, spaces(barWidth));
    // Leaves light grey on black in force for whatever is drawn next.
    setColor(colorLightGrey, colorBlack);
}
