#include "console/console.h"
#include "console/screen_kit.h"
#include "scan/chain_reader.h"
#include "scan/segments.h"
#include "scan/tables.h"
#include "views/detail_layout.h"
#include "views/views.h"

namespace {

using namespace detailScreen;

}  // namespace

// Strings 1..8 on rows 11..18 at column 23, strings 9..16 on rows 11..18 at column 53.
// Later strings are left out: shown, they would land over strings 9 and on. The walk
// also ends at the end of the copy, whether or not two NULs stood there in a row.
// A string runs on over the rows below as if written a byte at a time, but stops short
// of scrolling the screen, which would take the title bar with it.
void drawEnvironment(int16_t program) {
    EnvironmentCursor strings(toSegment(programTable[program].environmentSegment));
    int16_t row = stringsFirstRow - 1;
    int16_t column = leftColumn;
    char piece[screenColumns];
    setColor(colorWhite, colorBlack);
    while (strings.nextString()) {
        moveTo(++row, column);
        bool shown = true;
        for (int16_t n; (n = strings.nextBytes(piece, screenColumns)) != 0;) {
            if (shown) shown = writeFlowing(Text(piece, n), true) == n;
        }
        if (row == stringsLastRow) {
            if (column == rightColumn) return;
            row = stringsFirstRow - 1;
            column = rightColumn;
        }
    }
}

// The tail from offset 81h up to 00h or 0Dh, and at most to the end of the PSP's tail area;
// written as the strings are.
void drawParameters(int16_t program) {
    TailCursor tail(toSegment(programTable[program].pspSegment));
    setColor(colorWhite, colorBlack);
    moveTo(parametersRow, parametersColumn);
    if (tail.isBare()) {
        writeText(" -");
        return;
    }
    char bytes[TailCursor::tailAreaBytes];
    writeFlowing(Text(bytes, tail.rest(bytes)), true);
}
