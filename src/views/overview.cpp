#include "console/console.h"
#include "console/screen_kit.h"
#include "scan/tables.h"
#include "views/frame.h"
#include "views/views.h"

namespace {

constexpr int16_t headingRow = 4;
constexpr int16_t headingColumn = 7;
constexpr int16_t letterColumn = 12;
constexpr int16_t nameFieldWidth = 36;
constexpr int16_t sizeFieldWidth = 8;
constexpr int16_t letterBeforeA = 64;
// The last 36 characters of a longer name; a shorter one padded to fill the field.
void writeNameField(Text name) {
    if (textLength(name) > nameFieldWidth) {
        writeText(rightPart(name, nameFieldWidth));
    } else {
        writePadded(name, nameFieldWidth);
    }
}

// Right-aligned in 8 columns; a longer number is not cut but marked with "%". Put
// together first and written as one text, as its pieces one after another would land.
// The digits are laid from the right into blanks that end in the unit; a wide number is
// laid again one place further left, for the blank before the unit and "%" in front.
constexpr int16_t maxSizeDigits = 10;  // 2147483647
constexpr int16_t sizeUnitLength = 6;  // " bytes"
constexpr int16_t sizeFieldRoom = 1 + maxSizeDigits + 1 + sizeUnitLength;
constexpr int16_t sizeUnitStart = sizeFieldRoom - sizeUnitLength;
struct SizeField {
    char bytes[sizeFieldRoom + 1];
};
constexpr SizeField blankSizeField = {"            " " bytes"};
static_assert(sizeof "            " == sizeUnitStart + 1, "the unit starts at sizeUnitStart");

void writeSizeField(int32_t sizeBytes) {
    uint32_t value = static_cast<uint32_t>(sizeBytes);
    SizeField field = blankSizeField;
    char* unit = field.bytes + sizeUnitStart;
    char* start = digitsBefore(unit, value);
    if (unit - start > sizeFieldWidth) {
        start = digitsBefore(unit - 1, value) - 1;
        unit[-1] = ' ';
        *start = '%';
    } else {
        start = unit - sizeFieldWidth;
    }
    writeText(Text(start, static_cast<int16_t>(field.bytes + sizeFieldRoom - start)));
}

}  // namespace

void drawOverview() {
    drawFrame();
    writeAt(headingRow, headingColumn, "In het geheugen zijn de volgende toepassingsprogramma's aanwezig:");
    newLine();
    for (int16_t i = 1; i <= programCount; ++i) {
        moveTo(static_cast<int16_t>(headingRow + 1 + i), letterColumn);
        setColor(colorLightGrey, colorBlack);
        char letter[] = {static_cast<char>(letterBeforeA + i), '.', ' ', ' '};
        writeText(Text(letter, sizeof letter));
        setColor(colorWhite, colorBlack);
        writeNameField(nameText(programTable[i].name));
        setColor(colorLightGrey, colorBlack);
        writeSizeField(programTable[i].sizeBytes);
    }
    // "[A" + "]-[P" + "] Meer..." with several programs, "[A" + "] Meer..." with one.
    startHint();
    writeText("A");
    if (programCount > 1) {
        char range[] = {']', '-', '[', static_cast<char>(letterBeforeA + programCount)};
        writeText(Text(range, sizeof range));
    }
    writeText("] Meer programma-informatie     [Esc] Einde");
}
