#include "shell/program.h"

#include "console/console.h"
#include "console/fault.h"
#include "help/help.h"
#include "console/screen_kit.h"
#include "scan/scan.h"
#include "scan/tables.h"
#include "views/views.h"

KeyText lastKey;
int16_t invalidKey = 0;
int16_t quitRequested = 0;

namespace {

// Each message of the run stands for five seconds before the run ends.
constexpr int16_t messageSeconds = 5;
constexpr uint8_t firstProgramLetter = 'A';

constexpr PlacedText readingMemoryMessage{11, 24, "Het geheugen wordt ingelezen......"};
constexpr PlacedText tooManyMessage[] = {{11, 24, "Aantal programma's te groot !!!!!!!"}};
constexpr PlacedText noProgramsMessage[] = {
    {11, 19, "Dit programma werkt niet met deze DOS-versie."},
    {13, 22, "Gebruik een nieuwere DOS-versie !!!!!!!"},
};

// Over the title bar and the row below it, in the colours in force.
constexpr PlacedText chainErrorMessage[] = {
    {1, 1, "Fout in MCB-ketting."},
    {2, 1, "Geheugenindeling kan niet gereconstrueerd worden."},
};

// The screen of the run up to the scan: the title bar and the reading message.
void drawReadingScreen() {
    drawTitleBar();
    setColor(colorLightGrey, colorBlack);
    writeLines(&readingMemoryMessage, 1, true);
}

void drawChainErrorScreen() {
    drawReadingScreen();
    writeLines(chainErrorMessage, 2);
}

// A chain the scan cannot follow: the two lines, five seconds, and the end without
// clearing the screen, so the lines are still there at the DOS prompt.
[[noreturn]] void showChainError() {
    writeLines(chainErrorMessage, 2);
    delaySeconds(messageSeconds);
    endProgram(pc::RunOutcome::stoppedShort, drawChainErrorScreen);
}

void redrawOverview() {
    drawTitleBar();
    drawOverview();
}

// Both program-count messages stand for five seconds, then the run ends on a clear screen.
[[noreturn]] void refuse(const PlacedText* lines, int16_t count) {
    setColor(colorWhite, colorBlack);
    writeLines(lines, count);
    delaySeconds(messageSeconds);
    setColor(colorLightGrey, colorBlack);
    clearScreen();
    endProgram(pc::RunOutcome::stoppedShort);
}

bool isListedLetter(KeyText key) {
    return key.length == 1 && key.bytes[0] >= firstProgramLetter && key.bytes[0] < firstProgramLetter + programCount;
}

void dispatch() {
    if (isListedLetter(lastKey)) {
        showProgramDetail(static_cast<int16_t>(lastKey.bytes[0] - (firstProgramLetter - 1)));
    } else if (lastKey == KEY_ESC) {
        quitRequested = 1;
    } else if (lastKey == KEY_F1) {
        showHelp(redrawOverview);
    } else {
        beep();
        invalidKey = 1;
    }
}

}  // namespace

void overviewLoop() {
    do {
        drawOverview();
        do {
            do {
                lastKey = upperCase(pollKey());
            } while (lastKey.isEmpty());
            invalidKey = 0;
            quitRequested = 0;
            dispatch();
        } while (invalidKey != 0 || lastKey == KEY_F1);
    } while (quitRequested != 1);
}

void runProgram() {
    installFaultPolicy();
    initScreen();
    showStartScreen();
    drawReadingScreen();
    ChainEnd end = scanMemory();
    if (isChainError(end)) showChainError();
    // A sound chain longer than the table holds more than the overview could show, too.
    if (end == ChainEnd::tooLong || programCount > MAX_PROGRAMS) refuse(tooManyMessage, 1);
    if (programCount == 0) refuse(noProgramsMessage, 2);
    overviewLoop();
    setColor(colorLightGrey, colorBlack);
    clearScreen();
    endProgram();
}
