#include "console/console.h"
#include "help/help.h"
#include "help/screen_kit.h"
#include "scan/segments.h"
#include "scan/tables.h"
#include "views/frame.h"
#include "views/views.h"

namespace {

constexpr int16_t valueColumn = 23;
constexpr int16_t signColumn = 22;  // writeNumber starts with the sign place
constexpr int16_t segmentDigits = 4;
constexpr int16_t nameRow = 4;
constexpr int16_t pspRow = 6;
constexpr int16_t environmentSegmentRow = 7;
constexpr int16_t sizeRow = 9;

constexpr PlacedText labels[] = {
    {nameRow, 1, "Programma           :"},
    {pspRow, 1, "Segment process     :"},
    {environmentSegmentRow, 1, "Segment environment :"},
    {sizeRow, 1, "Grootte in bytes    :"},
    {11, 1, "Environment         :"},
    {19, 1, "Parameters          :"},
};

void writeSegment(int16_t row, int32_t segment) {
    writeAt(row, valueColumn, hexPadded(static_cast<int16_t>(toSegment(segment)), segmentDigits));
    writeText(" Hex.");
}

void drawDetail(int16_t program) {
    const ProgramEntry& entry = programTable[program];
    drawFrame();
    writeLines(labels, sizeof labels / sizeof labels[0], true);
    setColor(valueColour, colorBlack);
    writeAt(nameRow, valueColumn, nameText(entry.name));
    writeSegment(pspRow, entry.pspSegment);
    writeSegment(environmentSegmentRow, entry.environmentSegment);
    moveTo(sizeRow, signColumn);
    writeNumber(entry.sizeBytes);
    drawEnvironment(program);
    drawParameters(program);
    startHint();
    writeText("Esc] Terug naar vorige scherm");
}

}  // namespace

void showProgramDetail(int16_t program) {
    drawDetail(program);
    waitForEsc(showHelp);
}
