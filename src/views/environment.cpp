#include "console/console.h"
#include "console/screen_kit.h"
#include "scan/dos_layout.h"
#include "scan/dos_memory.h"
#include "scan/segments.h"
#include "scan/tables.h"
#include "views/detail_layout.h"
#include "views/frame.h"
#include "views/views.h"

namespace {

using namespace detailScreen;

// The environment is walked in place, never copied: the copy the display works on is the
// block's first 16 * P bytes followed by one NUL, bounded so it stays a text (32767 bytes).
constexpr int16_t largestWholeBlock = (maxTextLength - 1) / paragraphBytes;  // 2047 paragraphs
constexpr int16_t boundedCopyBytes = maxTextLength - 1;

// The last offset of the command tail read: the end of the PSP's 128-byte tail area.
constexpr uint16_t lastTailOffset = 0xFF;

struct EnvironmentCopy {
    uint16_t segment;
    int16_t blockBytes;  // bytes taken from memory; the NUL after them ends the copy

    // 0-based position; the appended NUL stands at blockBytes.
    uint8_t at(int16_t position) const {
        return position < blockBytes ? readMemoryByte(segment, static_cast<uint16_t>(position)) : 0;
    }
};

EnvironmentCopy environmentOf(const ProgramEntry& entry) {
    uint16_t segment = toSegment(entry.environmentSegment);
    int16_t paragraphs = static_cast<int16_t>(readMemoryWord(static_cast<uint16_t>(segment - 1), mcbSizeOffset));
    int16_t bytes = paragraphs <= 0                  ? 0
                    : paragraphs > largestWholeBlock ? boundedCopyBytes
                                                     : static_cast<int16_t>(paragraphs * paragraphBytes);
    return EnvironmentCopy{segment, bytes};
}

}  // namespace

// Strings 1..8 on rows 11..18 at column 23, strings 9..16 on rows 11..18 at column 53.
// Later strings are left out: shown, they would land over strings 9 and on. The walk
// also ends at the end of the copy, whether or not two NULs stood there in a row.
void drawEnvironment(int16_t program) {
    EnvironmentCopy copy = environmentOf(programTable[program]);
    int16_t position = 0;
    int16_t row = stringsFirstRow - 1;
    int16_t column = leftColumn;
    setColor(valueColour, colorBlack);
    for (;;) {
        if (copy.at(position) == 0) {
            if (position >= copy.blockBytes || copy.at(static_cast<int16_t>(position + 1)) == 0) return;
            ++position;
            continue;
        }
        moveTo(++row, column);
        for (uint8_t byte; (byte = copy.at(position)) != 0; ++position) writeText(charFromCode(byte));
        if (row == stringsLastRow) {
            if (column == rightColumn) return;
            row = stringsFirstRow - 1;
            column = rightColumn;
        }
    }
}

// The tail from offset 81h up to 00h or 0Dh, and at most to the end of the PSP's tail area.
void drawParameters(int16_t program) {
    uint16_t segment = toSegment(programTable[program].pspSegment);
    setColor(valueColour, colorBlack);
    moveTo(parametersRow, parametersColumn);
    if (readMemoryByte(segment, pspCommandTailOffset) == carriageReturn) {
        writeText(" -");
        return;
    }
    for (uint16_t offset = pspCommandTailOffset; offset <= lastTailOffset; ++offset) {
        uint8_t byte = readMemoryByte(segment, offset);
        if (byte == 0 || byte == carriageReturn) return;
        writeText(charFromCode(byte));
    }
}
