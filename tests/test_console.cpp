// The console's placement rules, control codes, colours, keys, waits and tones.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "console/console.h"
#include "console/fault.h"
#include "console/pc.h"
#include "platform/host/pc/simulated_pc.h"

namespace {

// Drives the console through a simulated PC and reads back the cells, cursor, tones, keys and
// ticks that result. The console calls take no machine argument, and position and colour carry
// over from one call to the next, so tests set both before they write. Fixture tests start with
// the fault policy installed and the screen initialised. The start and time tests build their own
// machine, because some of its settings must be made before initScreen. Two tests draw the same
// thing by a long and a short way and compare the whole page, cursor and tones.
class ConsoleTest : public ::testing::Test {
protected:
    void SetUp() override {
        installFaultPolicy();
        initScreen();
    }
    std::string row(int r) { return pc.rowText(r); }
    SimulatedPc pc;
};

std::string repeat(char c, int n) { return std::string(static_cast<size_t>(n), c); }
// The length is narrowed to int16_t, so the string may hold at most 32767 bytes.
Text textOf(const std::string& s) { return Text(s.data(), static_cast<int16_t>(s.size())); }

struct Placement {
    const char* what;
    int16_t row, column, length;
    // Cursor position expected after the write: the cell after the last byte, already wrapped to
    // column 1 when that byte filled column 80.
    int16_t endRow, endColumn;
    int16_t firstRow, firstColumn;  // where the first byte lands
};

// A text that does not fit the rest of its row starts in column 1 of the next. From column 50, 31
// bytes end exactly in column 80 and stay, while 35 would need column 84 and move to row 6. 81
// bytes fit no row: from row 3 they fill row 4 and put one byte on row 5, leaving the cursor in
// column 2.
TEST_F(ConsoleTest, WrittenTextLandsByTheFitCheckAndWrap) {
    const Placement cases[] = {
        {"fills row 22 exactly", 22, 1, 80, 23, 1, 22, 1},
        {"79 on row 25 stops at column 80", 25, 1, 79, 25, 80, 25, 1},
        {"does not fit from column 50", 5, 50, 35, 6, 36, 6, 1},
        {"fits exactly from column 50", 5, 50, 31, 6, 1, 5, 50},
        {"longer than a row starts on the next", 3, 1, 81, 5, 2, 4, 1},
        {"empty text stays", 7, 40, 0, 7, 40, 7, 40},
    };
    for (const Placement& c : cases) {
        // Clears the x's of the case before, which could otherwise pass for this case's first
        // byte.
        clearScreen();
        std::string s = repeat('x', c.length);
        moveCursor(c.row, c.column);
        writeText(textOf(s));
        EXPECT_EQ(cursorRow(), c.endRow) << c.what;
        EXPECT_EQ(cursorColumn(), c.endColumn) << c.what;
        // An empty text stores nothing, so there is no first byte to look for.
        if (c.length > 0) {
            EXPECT_EQ(cellChar(c.firstRow, c.firstColumn), 'x') << c.what;
        }
    }
}

// Only the write into column 80 of row 25 scrolls. Rows 1 to 24 move up, row 25 stays, and the
// cursor goes to the fresh row 24.
TEST_F(ConsoleTest, ColumnEightyOfRowTwentyFiveScrollsRowsOneToTwentyFour) {
    moveCursor(1, 1);
    writeText("top");
    moveCursor(2, 1);
    writeText("second");
    moveCursor(25, 1);
    // 79 bytes end in column 79 and leave the cursor in column 80, so nothing has scrolled yet;
    // the check of row 1 below proves that before the last byte is written.
    writeText(textOf(repeat('b', 79)));
    EXPECT_EQ(row(1).substr(0, 3), "top");
    writeText("c");
    EXPECT_EQ(cursorRow(), 24);
    EXPECT_EQ(cursorColumn(), 1);
    EXPECT_EQ(row(1).substr(0, 6), "second");  // row 1's content is gone
    EXPECT_EQ(row(25), repeat('b', 79) + "c");  // row 25 keeps its content
    EXPECT_EQ(row(24), repeat(' ', 80));
}

TEST_F(ConsoleTest, NewLineOnRowTwentyFourBlanksItInTheCurrentAttribute) {
    moveCursor(24, 1);
    writeText("line");
    moveCursor(25, 1);
    writeText("bottom");
    moveCursor(24, 10);
    // The colour changes after the texts are written, so 70h on row 24 can only come from the
    // blanking: background 7 times 16 plus foreground 0.
    setColor(colorBlack, colorLightGrey);
    newLine();
    EXPECT_EQ(row(23).substr(0, 4), "line");
    EXPECT_EQ(row(24), repeat(' ', 80));
    EXPECT_EQ(cellAttribute(24, 1), 0x70);
    EXPECT_EQ(row(25).substr(0, 6), "bottom");
    EXPECT_EQ(cursorRow(), 24);
}

// The foreground's low four bits go to bits 0 to 3, its 16 to bit 7, and the background's low
// three bits to bits 4 to 6. So 20 on 1 gives 80h + 10h + 4 = 94h, and background 12 counts as 4,
// which makes 15 on 12 the same 4Fh as 15 on 4.
TEST_F(ConsoleTest, AttributeFormula) {
    const struct { int16_t fg, bg, attribute; } cases[] = {
        {7, 0, 0x07}, {15, 0, 0x0F}, {0, 7, 0x70}, {15, 4, 0x4F}, {0, 0, 0x00},
        {15, 12, 0x4F}, {20, 1, 0x94}, {31, 15, 0xFF},
    };
    for (const auto& c : cases) {
        setColor(c.fg, c.bg);
        // Column 79 is the last cell of row 25 that can be written without a scroll; the cursor
        // then rests in column 80, as checked below.
        moveCursor(25, 79);
        writeText(" ");
        EXPECT_EQ(cellAttribute(25, 79), c.attribute) << c.fg << " on " << c.bg;
        EXPECT_EQ(cursorRow(), 25);
        EXPECT_EQ(cursorColumn(), 80);
    }
    setColor(0, 7);
    clearScreen();
    for (int r = 1; r <= 25; ++r) {
        // ASSERT stops at the first wrong cell instead of reporting up to 2000 of them.
        for (int col = 1; col <= 80; ++col) ASSERT_EQ(cellAttribute(r, col), 0x70);
    }
}

TEST_F(ConsoleTest, ControlCodes) {
    moveCursor(3, 1);
    // Tab stops are eight columns apart, at 1, 9, 17 and so on: after the a the cursor is in
    // column 2, so the b lands in column 9.
    writeText("a\tb");
    EXPECT_EQ(cellChar(3, 9), 'b');
    moveCursor(4, 72);
    writeText("\t");
    EXPECT_EQ(cursorColumn(), 73);
    moveCursor(4, 75);
    setColor(7, 1);
    writeText("\t");
    EXPECT_EQ(cursorRow(), 5);  // from column 73 on the tab fills the row and wraps
    EXPECT_EQ(cursorColumn(), 1);
    // The tab stores blanks in the current colour, 1 times 16 plus 7, and does not merely move the
    // cursor.
    EXPECT_EQ(cellAttribute(4, 80), 0x17);
    setColor(7, 0);

    moveCursor(6, 5);
    // Carriage return and line feed each go to column 1 of the next row by themselves, so the y
    // lands on row 7 and the z on row 8.
    writeText("x\ry\nz");
    EXPECT_EQ(cellChar(7, 1), 'y');
    EXPECT_EQ(cellChar(8, 1), 'z');

    moveCursor(9, 9);
    writeText("\x0bh");
    EXPECT_EQ(cellChar(1, 1), 'h');

    // Cursor codes move without writing and stop at the edges.
    moveCursor(1, 1);
    // Left and up do nothing at (1,1). A goes to column 1, two steps right lead from column 2 to 4
    // for B, and down from (1,5) puts C at (2,5). The literals are split because a hex escape
    // swallows every hex digit after it, and A, B and C are hex digits.
    writeText("\x1d\x1e" "A\x1c\x1c" "B\x1f" "C");
    EXPECT_EQ(cellChar(1, 1), 'A');
    EXPECT_EQ(cellChar(1, 4), 'B');
    EXPECT_EQ(cellChar(2, 5), 'C');
    // In the last cell, right and down must neither wrap nor scroll; only a stored byte does that.
    moveCursor(25, 80);
    writeText("\x1c");
    writeText("\x1f");
    EXPECT_EQ(cursorRow(), 25);
    EXPECT_EQ(cursorColumn(), 80);

    // Every other low byte is a glyph.
    moveCursor(10, 1);
    writeText("\x01\x08\x1b");
    EXPECT_EQ(cellChar(10, 1), 1);
    EXPECT_EQ(cellChar(10, 2), 8);
    EXPECT_EQ(cellChar(10, 3), 27);

    // Form feed clears the whole page, the glyphs just put on row 10 included, and sends the
    // cursor home.
    moveCursor(11, 1);
    writeText("\x0c");
    EXPECT_EQ(row(10), repeat(' ', 80));
    EXPECT_EQ(cursorRow(), 1);

    // The bell adds one tone and stores no cell. The cursor is at (1,1) after the clear, so a bell
    // stored as a glyph would show there.
    size_t tones = pc.tones().size();
    writeText("\x07");
    ASSERT_EQ(pc.tones().size(), tones + 1);
    EXPECT_EQ(pc.tones().back().divisor, 1492);
    EXPECT_EQ(cellChar(1, 1), ' ');
}

// writeFlowing stores runs and acts on each control code alone; the page, the cursor and
// the tones come out as when every byte is written as a text of its own. So does writeText
// of a text that fits the rest of its row (its fit check moves no other).
TEST_F(ConsoleTest, FlowingTextIsEveryByteWrittenAlone) {
    const struct {
        const char* what;
        int16_t row, column;
        std::string text;
    } cases[] = {
        {"a long run wraps in place", 5, 50, repeat('r', 200)},
        {"control codes inside runs", 3, 70, "ab\tcd\ref\ngh\x1c\x1d\x1e\x1fij\x07kl\x01\x1bmn"},
        {"a tab from column 73 wraps", 7, 60, repeat('t', 14) + "\t" + "x"},
        {"line ends scroll from row 24", 23, 75, "abcdefgh\n\nijk" + repeat('s', 90)},
        {"home and clear", 12, 5, "pq\x0bhome\x0cclear"},
        {"a short text with codes, in place", 9, 40, "ab\x07" "c\td\x1e" "e\x1f" "f"},
        {"a run that ends in column 80", 6, 71, "abcdefghij"},
    };
    // Repeated texts (spaces) too, over many rows and into the scrolling rows.
    const struct {
        // From (2,1), 1680 blanks are 21 full rows and end with row 22. From (20,30), 300 take 51
        // cells of row 20, rows 21 to 23, and nine cells of row 24. The count of 0 must leave page
        // and cursor alone.
        int16_t row, column, count;
    } blanks[] = {{2, 1, 1680}, {20, 30, 300}, {23, 80, 2}, {5, 7, 0}};
    for (const auto& b : blanks) {
        std::vector<uint16_t> pages[2];
        std::pair<int16_t, int16_t> cursors[2];
        for (int pass = 0; pass < 2; ++pass) {
            setColor(7, 0);
            for (int16_t r = 1; r <= 25; ++r) {
                moveCursor(r, 1);
                writeText(charFromCode(static_cast<int16_t>('A' + r)));
            }
            moveCursor(b.row, b.column);
            setColor(0, 7);
            if (pass == 0) {
                // A text of one byte fits in any column, so the fit check never moves it and the
                // blanks simply flow.
                for (int16_t k = 0; k < b.count; ++k) writeText(" ");
            } else {
                // The result is the number of bytes written, here the whole count.
                EXPECT_EQ(writeFlowing(spaces(b.count), false), b.count);
            }
            pages[pass].assign(pc.page(), pc.page() + pc::pageCells);
            cursors[pass] = {cursorRow(), cursorColumn()};
        }
        EXPECT_EQ(pages[1], pages[0]) << b.row << "," << b.column << " " << b.count;
        EXPECT_EQ(cursors[1], cursors[0]) << b.row << "," << b.column << " " << b.count;
    }
    for (const auto& c : cases) {
        std::vector<uint16_t> pages[3];
        std::pair<int16_t, int16_t> cursors[3];
        size_t tones[3];
        // Counts bytes, not the cells they end up covering: the tab case has 16 bytes from column
        // 60, 59 + 16 = 75, so it counts as fitting although its tab wraps to the next row.
        bool fits = (c.column - 1) + static_cast<int>(c.text.size()) <= 80;
        // The third pass, a single writeText, runs only for a text that fits; a longer one would
        // be moved to the next row and differ rightly.
        for (int pass = 0; pass < (fits ? 3 : 2); ++pass) {
            setColor(7, 0);
            clearScreen();
            for (int16_t r = 1; r <= 25; ++r) {  // something on every row to scroll
                moveCursor(r, 1);
                writeText(charFromCode(static_cast<int16_t>('A' + r)));
            }
            moveCursor(c.row, c.column);
            // The text's colour differs from the 07h of the cleared page, so blanks stored by a
            // tab show up in the comparison too.
            setColor(15, 1);
            size_t before = pc.tones().size();
            if (pass == 0) {
                // The cast keeps bytes from 80h up positive where char is signed; charFromCode
                // takes codes up to 255.
                for (char byte : c.text) writeText(charFromCode(static_cast<uint8_t>(byte)));
            } else if (pass == 1) {
                EXPECT_EQ(writeFlowing(textOf(c.text), false), static_cast<int16_t>(c.text.size())) << c.what;
            } else {
                writeText(textOf(c.text));
            }
            pages[pass].assign(pc.page(), pc.page() + pc::pageCells);
            cursors[pass] = {cursorRow(), cursorColumn()};
            // The machine keeps every tone since its start, so each pass counts only what it
            // added.
            tones[pass] = pc.tones().size() - before;
        }
        for (int pass = 1; pass < (fits ? 3 : 2); ++pass) {
            EXPECT_EQ(pages[pass], pages[0]) << c.what << " pass " << pass;
            EXPECT_EQ(cursors[pass], cursors[0]) << c.what << " pass " << pass;
            EXPECT_EQ(tones[pass], tones[0]) << c.what << " pass " << pass;
        }
    }
}

// writePadded and blankRows are shortcuts: page, cursor, tones and faults come out as
// from the calls they stand for, wherever the cursor is and whatever the text holds.
TEST_F(ConsoleTest, ShortcutsLeaveWhatTheLongWayLeaves) {
    // The long way writes the text and then width minus length blanks, each with its own fit
    // check. From column 60, abc stays on row 8, but its 33 blanks do not fit from column 63 and
    // start on row 9; the shortcut must do the same. A width below the length asks for a negative
    // number of blanks, which is a fault.
    const struct {
        const char* what;
        int16_t row, column;
        std::string text;
        int16_t width;
    } padded[] = {
        {"short name padded", 6, 16, "TSR1", 36},
        {"text as wide as the field", 6, 16, repeat('n', 36), 36},
        {"blanks end in column 80", 7, 45, "abc", 36},
        {"text ends in column 80", 7, 78, "abc", 3},
        {"field wider than the rest of the row", 8, 60, "abc", 36},
        {"a tab inside", 9, 16, "ab\tcd", 36},
        {"a bell at the start", 9, 16, "\x07name", 20},
        {"a line end on row 24 scrolls", 24, 10, "ab\ncd", 12},
        {"on row 25 up to column 80", 25, 70, "xyz", 11},
        {"empty text", 10, 1, "", 5},
        {"width below the length", 11, 5, "abcdef", 3},
    };
    // A range counts when first is at least 1, first is not after last, and last is below 24.
    // Filling column 80 of row 24 would scroll, so row 24 is refused.
    const struct {
        const char* what;
        int16_t first, last;
    } blanked[] = {
        {"the work area", 2, 22}, {"one row", 5, 5}, {"from row 1 to row 23", 1, 23},
        {"row 24 would scroll", 3, 24}, {"first after last", 6, 5}, {"row 0", 0, 3},
    };
    // Builds the same start screen for either way, with a different letter on each row to show any
    // scroll, then lets draw act. Tones and faults are running totals, so the tuple holds their
    // growth.
    auto run = [&](int pass, int16_t row0, int16_t column0, auto draw) {
        setColor(7, 0);
        clearScreen();
        for (int16_t r = 1; r <= 25; ++r) {
            moveCursor(r, 1);
            writeText(charFromCode(static_cast<int16_t>('A' + r)));
        }
        moveCursor(row0, column0);
        setColor(15, 1);
        size_t tones = pc.tones().size();
        int16_t faults = faultCount();
        draw(pass);
        return std::make_tuple(std::vector<uint16_t>(pc.page(), pc.page() + pc::pageCells), cursorRow(),
                               cursorColumn(), pc.tones().size() - tones, faultCount() - faults);
    };
    for (const auto& c : padded) {
        Text text = textOf(c.text);
        auto draw = [&](int pass) {
            if (pass == 0) {
                writeText(text);
                // With width 3 and six bytes this is spaces(-3), which raises the fault the
                // shortcut has to raise as well.
                writeText(spaces(static_cast<int16_t>(c.width - text.length)));
            } else {
                writePadded(text, c.width);
            }
        };
        EXPECT_EQ(run(1, c.row, c.column, draw), run(0, c.row, c.column, draw)) << c.what;
    }
    for (const auto& c : blanked) {
        bool sound = c.first >= 1 && c.first <= c.last && c.last < 24;
        auto draw = [&](int pass) {
            if (pass == 0) {
                // The long way flows whole rows of blanks from the cursor: rows 2 to 22 are 21 *
                // 80 = 1680.
                if (sound) writeFlowing(spaces(static_cast<int16_t>((c.last - c.first + 1) * 80)), false);
                else raiseFault();
            } else {
                blankRows(c.first, c.last);
            }
        };
        // A good range starts at column 1 of its first row, where the long way's blanks must
        // begin. A refused one starts at (4,7), to show that page and cursor stay as a bare fault
        // leaves them.
        EXPECT_EQ(run(1, sound ? c.first : 4, sound ? 1 : 7, draw), run(0, sound ? c.first : 4, sound ? 1 : 7, draw))
            << c.what;
    }
}

TEST_F(ConsoleTest, WriteNumberBuildsSignDigitsAndBlank) {
    // The first place holds a minus or a blank, and a blank follows the digits. The smallest value
    // is written as a subtraction because 2147483648 does not fit an int.
    const struct { int32_t value; const char* shown; } cases[] = {
        {0, " 0 "}, {-5, "-5 "}, {655360, " 655360 "}, {2147483647, " 2147483647 "},
        {-2147483647 - 1, "-2147483648 "},
    };
    for (const auto& c : cases) {
        clearScreen();
        moveCursor(9, 22);
        writeNumber(c.value);
        // Column 22 is index 21 of the row's string.
        EXPECT_EQ(row(9).substr(21, std::string(c.shown).size()), c.shown);
        EXPECT_EQ(cursorColumn(), 22 + static_cast<int>(std::string(c.shown).size()));
    }
}

TEST_F(ConsoleTest, OutOfRangeCallsHaveNoEffectAndLandInTheTrap) {
    moveCursor(5, 6);
    setColor(15, 4);
    // Taken after two valid calls. The 17 calls from here to the bad writeText each add exactly
    // one fault; textLength of the empty results adds none.
    int16_t before = faultCount();
    moveCursor(0, 1);
    moveCursor(26, 1);
    moveCursor(1, 81);
    setColor(32, 0);
    setColor(-1, 0);
    setColor(0, 16);
    delaySeconds(86401);
    delaySeconds(-1);
    EXPECT_EQ(cellChar(0, 1), 0);
    EXPECT_EQ(cellAttribute(1, 81), 0);
    EXPECT_EQ(textLength(charFromCode(256)), 0);
    EXPECT_EQ(codeOfChar(Text()), 0);
    EXPECT_EQ(textLength(substring("abc", 0, 1)), 0);
    EXPECT_EQ(textLength(substring("abc", 1, -1)), 0);
    EXPECT_EQ(textLength(rightPart("abc", -1)), 0);
    EXPECT_EQ(textLength(spaces(-1)), 0);
    writeText(Text("abc", -3));
    EXPECT_EQ(faultCount(), before + 17);
    EXPECT_EQ(cursorRow(), 5);
    EXPECT_EQ(cursorColumn(), 6);
    // The refused setColor calls show nothing by themselves; this blank proves that 15 on 4, 4Fh,
    // is still the current colour.
    writeText(" ");
    EXPECT_EQ(cellAttribute(5, 6), 0x4F);
}

TEST_F(ConsoleTest, TextFunctions) {
    std::string forty = "0123456789abcdefghijklmnopqrstuvwxyzABCD";
    Text t = textOf(forty);
    auto str = [](Text x) {
        std::string s;
        for (int16_t i = 0; i < x.length; ++i) s += static_cast<char>(x.at(i));
        return s;
    };
    EXPECT_EQ(str(rightPart(t, 36)), forty.substr(4));
    EXPECT_EQ(str(rightPart(t, 50)), forty);
    // Positions count from 1. Starting past the end gives an empty text, and a count beyond the
    // end is cut: from 39, only two of the 40 characters remain.
    EXPECT_EQ(str(substring(t, 41, 3)), "");
    EXPECT_EQ(str(substring(t, 39, 5)), "CD");
    EXPECT_EQ(str(substring(t, 2, 3)), "123");
    EXPECT_EQ(str(spaces(3)), "   ");
    EXPECT_EQ(textLength(spaces(32767)), 32767);
    EXPECT_EQ(str(substring(spaces(10), 4, 2)), "  ");
    EXPECT_EQ(codeOfChar(charFromCode(200)), 200);
    EXPECT_EQ(codeOfChar("Q"), 'Q');
}

TEST_F(ConsoleTest, KeysAsKeyTexts) {
    // The high byte of a key word is the scan code and the low byte the character; a low byte of 0
    // makes it an extended key.
    pc.pushKey(0x3B00);  // F1
    pc.pushKey(0x1071);  // q
    pc.pushKey(0x0082);  // é
    pc.pushKey(0x011B);  // Esc
    KeyText f1 = pollKey();
    EXPECT_EQ(f1, KEY_F1);
    EXPECT_EQ(upperCase(f1), KEY_F1);
    EXPECT_EQ(upperCase(pollKey()), characterKey('Q'));
    // Upper case changes q but leaves byte 130 as it is.
    EXPECT_EQ(upperCase(pollKey()), characterKey(130));
    EXPECT_EQ(pollKey(), KEY_ESC);
    EXPECT_TRUE(pollKey().isEmpty());
    // Number 27 as a scan code and 27 as a character must stay different keys, or an extended key
    // could pass for Esc.
    EXPECT_NE(extendedKey(27), KEY_ESC);
}

TEST(ConsoleStart, TypeAheadIsThrownAwayAndVideoSegmentFound) {
    for (bool mono : {false, true}) {
        SimulatedPc pc;
        pc.setMonochrome(mono);
        // Both keys are in the buffer before initScreen, which has to empty it.
        pc.pushKey(0x1E61);
        pc.pushKey(0x011B);
        initScreen();
        EXPECT_EQ(pc.keysInBuffer(), 0u);
        EXPECT_EQ(videoSegment, mono ? monoSegment : colourSegment);
        EXPECT_EQ(pc.mode(), mono ? 7 : 2);
        EXPECT_TRUE(pc.cursorHidden());
        EXPECT_EQ(cursorRow(), 1);
        EXPECT_EQ(cellChar(1, 1), ' ');
        EXPECT_EQ(cellAttribute(1, 1), 0x07);
    }
}

TEST(ConsoleStart, AColourAdapterIgnoresWhatADumpHoldsInTheMonochromeWindow) {
    SimulatedPc pc;
    // Just large enough to reach the first cell of the monochrome window, at B0000h and B0001h.
    std::vector<uint8_t> image(0xB0002, 0);
    image[0xB0000] = 'H';  // as if a monochrome page stood there
    pc.setImage(image);
    initScreen();
    EXPECT_EQ(videoSegment, colourSegment);
    // With a colour adapter the window reads as FFh, whatever the image holds there.
    EXPECT_EQ(pc.readLinear(0xB0000), 0xFF);
}

TEST(ConsoleStart, ModeIsSetOnlyWhenDifferentAndPutBackAtTheEnd) {
    SimulatedPc pc;
    pc.setStartMode(2);
    pc.page()[0] = 0x1F41;
    initScreen();
    EXPECT_EQ(pc.mode(), 2);
    closeConsole(nullptr);
    EXPECT_EQ(pc.mode(), 2);
    EXPECT_FALSE(pc.cursorHidden());

    // The newest machine is the one the console calls work on, although pc still exists.
    SimulatedPc other;
    initScreen();  // starts in mode 3
    EXPECT_EQ(other.mode(), 2);
    closeConsole(nullptr);
    EXPECT_EQ(other.mode(), 3);
    EXPECT_TRUE(other.soundRestored());
}

TEST(ConsoleTime, DelayCountsTickChanges) {
    // The ticks are the seconds at about 18.2 per second, rounded down: 5 seconds give 91.
    const struct { int32_t seconds; uint32_t ticks; } cases[] = {{0, 0}, {1, 18}, {5, 91}, {86400, 1573040}};
    for (const auto& c : cases) {
        SimulatedPc pc;
        initScreen();
        uint32_t start = pc.now();
        delaySeconds(c.seconds);
        uint32_t waited = pc.now() - start;
        // The first tick change may come right after the start, so the wait may be one tick short
        // but never longer. Adding 1 on this side avoids an unsigned subtraction below zero for 0
        // ticks.
        EXPECT_GE(waited + 1, c.ticks) << c.seconds;
        EXPECT_LE(waited, c.ticks) << c.seconds;
    }
}

TEST(ConsoleTime, BeepsReturnAtOnceAndQueueBehindEachOther) {
    SimulatedPc pc;
    initScreen();
    uint32_t start = pc.now();
    beep();
    beep();
    EXPECT_EQ(pc.now(), start);
    ASSERT_EQ(pc.tones().size(), 2u);
    EXPECT_EQ(pc.tones()[0].divisor, 5965);
    EXPECT_EQ(pc.tones()[0].ticks, 5u);
    // The second tone starts when the first one's 5 ticks are over, not at the moment of the call.
    EXPECT_EQ(pc.tones()[1].startTick, pc.tones()[0].startTick + 5);
    EXPECT_TRUE(pc::tonesPending());
    closeConsole(nullptr);
    EXPECT_FALSE(pc::tonesPending());
    // closeConsole lets the queue play out: two tones of 5 ticks each.
    EXPECT_GE(pc.now(), start + 10);
}

}  // namespace
