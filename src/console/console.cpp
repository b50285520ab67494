#include "console/console.h"

#include "console/fault.h"
#include "console/pc.h"

uint16_t videoSegment = colourSegment;

namespace {

constexpr int16_t screenCells = screenRows * screenColumns;
constexpr int16_t lastScrollingRow = 24;
constexpr uint16_t cursorHiddenBit = 0x2000;  // bit 5 of the start line
constexpr uint8_t blinkBit = 0x80;
constexpr uint8_t spaceCode = ' ';
constexpr int16_t tabWidth = 8;
constexpr int16_t lastTabStop = 73;
constexpr int32_t maxDelaySeconds = 86400;

// BIOS ticks per second, 1193180 / 65536, split so that n * rate needs no 64 bits:
// n * 18 + n * 13532 / 65536.
constexpr int32_t wholeTicksPerSecond = 18;
constexpr int32_t tickFractionPer65536 = 13532;

constexpr uint16_t beepDivisor = 5965;  // 1193182 / 200 Hz
constexpr uint8_t beepTicks = 5;
constexpr uint16_t bellDivisor = 1492;  // about 800 Hz
constexpr uint8_t bellTicks = 5;        // about 0.25 s, rounded up to whole ticks

enum ControlCode : uint8_t {
    bellCode = 7,
    tabCode = 9,
    lineFeedCode = 10,
    homeCode = 11,
    formFeedCode = 12,
    carriageReturnCode = 13,
    cursorRightCode = 28,
    cursorLeftCode = 29,
    cursorUpCode = 30,
    cursorDownCode = 31,
};

// Bytes below 32 that act instead of being shown.
constexpr uint32_t controlMask = (1u << bellCode) | (1u << tabCode) | (1u << lineFeedCode) |
                                 (1u << homeCode) | (1u << formFeedCode) | (1u << carriageReturnCode) |
                                 (1u << cursorRightCode) | (1u << cursorLeftCode) | (1u << cursorUpCode) |
                                 (1u << cursorDownCode);

constexpr bool isControl(uint8_t byte) { return byte < 32 && ((controlMask >> byte) & 1u) != 0; }

int16_t row = 1;
int16_t column = 1;
uint8_t attribute = 0x07;
bool cursorVisible = true;
uint8_t startMode = pc::colourTextMode;
uint16_t startCursorShape = 0x0607;
uint16_t startTextLayout = 0;

uint16_t cellIndex(int16_t r, int16_t c) { return static_cast<uint16_t>((r - 1) * screenColumns + (c - 1)); }
uint16_t blankCell() { return static_cast<uint16_t>(spaceCode | (attribute << 8)); }

bool validPosition(int16_t r, int16_t c) { return r >= 1 && r <= screenRows && c >= 1 && c <= screenColumns; }

// Rows 1..24 move up one row; row 24 comes in blank. Row 25 never moves.
void scrollUp() {
    pc::moveCells(0, screenColumns, (lastScrollingRow - 1) * screenColumns);
    pc::fillCells(cellIndex(lastScrollingRow, 1), screenColumns, blankCell());
}

void lineEnd() {
    column = 1;
    if (row < lastScrollingRow) {
        ++row;
        return;
    }
    scrollUp();
    row = lastScrollingRow;
}

void afterPut(int16_t count) {
    column = static_cast<int16_t>(column + count);
    if (column > screenColumns) lineEnd();
}

void tab() {
    // The next of columns 9, 17, 25, ...: ((column - 1) / 8 + 1) * 8 + 1, with a mask.
    int16_t stop = column >= lastTabStop ? static_cast<int16_t>(screenColumns + 1)
                                         : static_cast<int16_t>(((column - 1) & ~(tabWidth - 1)) + tabWidth + 1);
    int16_t count = static_cast<int16_t>(stop - column);
    pc::fillCells(cellIndex(row, column), static_cast<uint16_t>(count), blankCell());
    afterPut(count);
}

// A control code that would scroll the screen when it acts on row 24 or 25: a line end,
// or a tab that fills the row to column 80.
bool scrolls(uint8_t byte) {
    return byte == lineFeedCode || byte == carriageReturnCode || (byte == tabCode && column >= lastTabStop);
}

// Cursor codes stop at the screen's edges.
void control(uint8_t byte) {
    switch (byte) {
        case bellCode: pc::queueTone(bellDivisor, bellTicks); break;
        case tabCode: tab(); break;
        case lineFeedCode:
        case carriageReturnCode: lineEnd(); break;
        case homeCode: row = 1; column = 1; break;
        case formFeedCode: clearScreen(); break;
        case cursorRightCode: if (column < screenColumns) ++column; break;
        case cursorLeftCode: if (column > 1) --column; break;
        case cursorUpCode: if (row > 1) --row; break;
        case cursorDownCode: if (row < screenRows) ++row; break;
        default: break;
    }
}

}  // namespace

void initScreen() {
    startMode = pc::videoMode();
    startCursorShape = pc::cursorShape();
    startTextLayout = pc::textLayout();
    uint8_t mode = pc::monochromeAdapter() ? pc::monoTextMode : pc::colourTextMode;
    if (startMode != mode) pc::setVideoMode(mode);
    // Read after the mode set, which shows the cursor whatever it was.
    cursorVisible = (pc::cursorShape() & cursorHiddenBit) == 0;
    setColor(colorBlack, colorBlack);
    clearScreen();
    while (!pollKey().isEmpty()) {
    }
    moveCursor(1, 1);
    showCursor(false);
    writeText("H");
    newLine();
    videoSegment = pc::byteAtB000() == cellChar(1, 1) ? monoSegment : colourSegment;
    setColor(colorLightGrey, colorBlack);
    clearScreen();
}

void clearScreen() {
    pc::fillCells(0, screenCells, blankCell());
    row = 1;
    column = 1;
}

void moveCursor(int16_t r, int16_t c) {
    if (!validPosition(r, c)) {
        raiseFault();
        return;
    }
    row = r;
    column = c;
}

void showCursor(bool visible) {
    if (visible == cursorVisible) return;
    cursorVisible = visible;
    uint16_t shape = startCursorShape & static_cast<uint16_t>(~cursorHiddenBit);
    pc::setCursorShape(visible ? shape : static_cast<uint16_t>(shape | cursorHiddenBit));
}

void setColor(int16_t foreground, int16_t background) {
    if (foreground < 0 || foreground > 31 || background < 0 || background > 15) {
        raiseFault();
        return;
    }
    attribute = static_cast<uint8_t>((foreground & 15) | ((background & 7) << 4) | (foreground >= 16 ? blinkBit : 0));
}

int16_t currentAttribute() { return attribute; }

void writeText(Text text) {
    if (text.length < 0) {
        raiseFault();
        return;
    }
    if ((column - 1) + text.length > screenColumns) lineEnd();
    // Most texts fit the row and hold no control code: one store of the whole run (one
    // fill for a repeated byte).
    int16_t stored = 0;
    uint8_t first = text.repeated ? static_cast<uint8_t>(text.bytes[0]) : 0;
    if ((column - 1) + text.length <= screenColumns && !(text.repeated && isControl(first))) {
        uint16_t cell = cellIndex(row, column);
        uint16_t count = static_cast<uint16_t>(text.length);
        stored = text.repeated ? (pc::fillCells(cell, count, static_cast<uint16_t>(first | (attribute << 8))), text.length)
                               : static_cast<int16_t>(pc::putShownCells(cell, text.bytes, count, attribute, controlMask));
        afterPut(stored);
        if (stored == text.length) return;
    }
    writeFlowing(Text(text.bytes + (text.repeated ? 0 : stored), static_cast<int16_t>(text.length - stored), text.repeated), false);
}

void blankRows(int16_t first, int16_t last) {
    if (first < 1 || first > last || last >= lastScrollingRow) {
        raiseFault();
        return;
    }
    pc::fillCells(cellIndex(first, 1), static_cast<uint16_t>((last - first + 1) * screenColumns), blankCell());
    row = static_cast<int16_t>(last + 1);
    column = 1;
}

void writePadded(Text text, int16_t width) {
    int16_t pad = static_cast<int16_t>(width - text.length);
    if (!text.repeated && pad >= 0 && (column - 1) + width <= screenColumns) {
        // Both fit the row: the text's store, then the blanks' fill right after it. At a
        // control code writeText takes over from the start, storing the same cells again.
        uint16_t cell = cellIndex(row, column);
        uint16_t count = static_cast<uint16_t>(text.length);
        if (pc::putShownCells(cell, text.bytes, count, attribute, controlMask) == count) {
            pc::fillCells(static_cast<uint16_t>(cell + count), static_cast<uint16_t>(pad), blankCell());
            afterPut(width);
            return;
        }
    }
    writeText(text);
    writeText(spaces(pad));
}

int16_t writeFlowing(Text text, bool keepRows) {
    int16_t i = 0;
    while (i < text.length) {
        uint8_t byte = text.at(i);
        bool onLastRows = keepRows && row >= lastScrollingRow;
        if (isControl(byte)) {
            if (onLastRows && scrolls(byte)) break;
            control(byte);
            ++i;
            continue;
        }
        // A run of shown bytes up to the end of the row, found and stored in one go;
        // on the last rows, short of column 80, whose wrap would scroll.
        int16_t room = static_cast<int16_t>(screenColumns + 1 - column - (onLastRows ? 1 : 0));
        if (room == 0) break;
        int16_t rest = static_cast<int16_t>(text.length - i);
        uint16_t run = static_cast<uint16_t>(rest < room ? rest : room);
        if (text.repeated) {
            pc::fillCells(cellIndex(row, column), run, static_cast<uint16_t>(byte | (attribute << 8)));
        } else {
            run = pc::putShownCells(cellIndex(row, column), text.bytes + i, run, attribute, controlMask);
        }
        i = static_cast<int16_t>(i + run);
        afterPut(static_cast<int16_t>(run));
    }
    return i;
}

// A sign place (blank or minus), the digits and one blank, placed as one text: written
// around the digits in decimalText's buffer.
void writeNumber(int32_t value) {
    uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
    Text digits = decimalText(magnitude);
    char* number = const_cast<char*>(digits.bytes) - 1;
    number[0] = value < 0 ? '-' : ' ';
    number[1 + digits.length] = ' ';
    writeText(Text(number, static_cast<int16_t>(digits.length + 2)));
}

void newLine() { lineEnd(); }

int16_t cursorRow() { return row; }
int16_t cursorColumn() { return column; }

int16_t cellChar(int16_t r, int16_t c) {
    if (!validPosition(r, c)) {
        raiseFault();
        return 0;
    }
    return static_cast<int16_t>(pc::readCell(cellIndex(r, c)) & 0xFF);
}

int16_t cellAttribute(int16_t r, int16_t c) {
    if (!validPosition(r, c)) {
        raiseFault();
        return 0;
    }
    return static_cast<int16_t>(pc::readCell(cellIndex(r, c)) >> 8);
}

KeyText pollKey() {
    if (!pc::keyWaiting()) return noKey;
    uint16_t key = pc::readKey();
    uint8_t character = static_cast<uint8_t>(key & 0xFF);
    return character != 0 ? characterKey(character) : extendedKey(static_cast<uint8_t>(key >> 8));
}

void delaySeconds(int32_t seconds) {
    if (seconds < 0 || seconds > maxDelaySeconds) {
        raiseFault();
        return;
    }
    int32_t ticks = seconds * wholeTicksPerSecond + (seconds * tickFractionPer65536 + 32768) / 65536;
    uint16_t last = pc::tickCount();
    for (int32_t seen = 0; seen < ticks;) {
        uint16_t now = pc::tickCount();
        if (now != last) {
            ++seen;
            last = now;
        }
    }
}

void beep() { pc::queueTone(beepDivisor, beepTicks); }

void closeConsole(void (*redraw)()) {
    while (pc::tonesPending()) {
    }
    pc::restoreSound();
    if (pc::videoMode() != startMode) {
        // The mode set clears the screen; a page the start mode shows alike is kept.
        bool keepPage = startMode == pc::colourPromptMode;
        uint16_t page = keepPage ? pc::borrowPage() : 0;
        if (page != 0) pc::copyPageOut(colourSegment, page);
        pc::setVideoMode(startMode);
        // 43 or 50 lines: the user's font back after the mode set.
        if (pc::textLayout() != startTextLayout) pc::loadRomFont(static_cast<uint8_t>(startTextLayout >> 8));
        if (page != 0) {
            pc::copyPageIn(colourSegment, page);
            pc::returnPage(page);
        } else if (keepPage && redraw != nullptr) {
            redraw();
        }
    }
    // The DOS prompt comes back on the row below the last line written.
    if (column != 1) lineEnd();
    pc::setCursorShape(startCursorShape & static_cast<uint16_t>(~cursorHiddenBit));
    cursorVisible = true;
    pc::setCursorPosition(static_cast<uint8_t>(row - 1), static_cast<uint8_t>(column - 1));
}
