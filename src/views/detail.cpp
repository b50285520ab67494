#include "console/console.h"
#include "console/screen_kit.h"
#include "help/help.h"
#include "scan/segments.h"
#include "scan/tables.h"
#include "views/detail_layout.h"
#include "views/frame.h"
#include "views/views.h"

namespace {

using namespace detailScreen;

constexpr int16_t segmentDigits = 4;

constexpr PlacedText labels[] = {
    {nameRow, labelColumn, "Programma           :"},
    {pspRow, labelColumn, "Segment process     :"},
    {environmentSegmentRow, labelColumn, "Segment environment :"},
    {sizeRow, labelColumn, "Grootte in bytes    :"},
    {stringsFirstRow, labelColumn, "Environment         :"},
    {parametersRow, labelColumn, "Parameters          :"},
};

int16_t shownProgram = 0;

void writeSegment(int16_t row, int32_t segment) {
    writeAt(row, valueColumn, hexPadded(static_cast<int16_t>(toSegment(segment)), segmentDigits));
    writeText(" Hex.");
}

void drawDetail(int16_t program) {
    const ProgramEntry& entry = programTable[program];
    drawFrame();
    writeLines(labels, sizeof labels / sizeof labels[0], true);
    setColor(colorWhite, colorBlack);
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

void redrawDetail() {
    drawTitleBar();
    drawDetail(shownProgram);
}

void helpOverDetail() { showHelp(redrawDetail); }

}  // namespace

void showProgramDetail(int16_t program) {
    shownProgram = program;
    drawDetail(program);
    waitForEsc(helpOverDetail);
}
