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
        writeText(name);
        writeText(spaces(static_cast<int16_t>(nameFieldWidth - textLength(name))));
    }
}

// Right-aligned in 8 columns; a longer number is not cut but marked with "%". Put
// together first and written as one text, as its pieces one after another would land.
constexpr char sizeUnit[] = " bytes";
constexpr int16_t sizeFieldRoom = 1 + 10 + 1 + sizeof sizeUnit;

void writeSizeField(int32_t sizeBytes) {
    Text digits = decimalText(static_cast<uint32_t>(sizeBytes));
    bool wide = digits.length > sizeFieldWidth;
    char field[sizeFieldRoom];
    int16_t n = 0;
    if (wide) field[n++] = '%';
    while (n + digits.length < sizeFieldWidth) field[n++] = ' ';
    for (int16_t i = 0; i < digits.length; ++i) field[n++] = digits.bytes[i];
    if (wide) field[n++] = ' ';
    for (const char* c = sizeUnit; *c != 0; ++c) field[n++] = *c;
    writeText(Text(field, n));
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
