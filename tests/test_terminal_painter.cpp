// The painter's output, as a real terminal emulator (libvterm) shows it, for the
// terminfo entries of a 16-colour, an 8-colour and a colourless terminal.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/host/pc/cp437.h"
#include "platform/host/terminal/terminal_caps.h"
#include "platform/host/terminal/terminal_painter.h"
#include "platform/host/terminal/terminal_style.h"
#include "test_terminal_oracle.h"

namespace {

// A page is 25 rows of 80 cells stored row after row, so cell i stands at row i / 80, column i %
// 80. The low byte of a cell is the character code. The high byte is the attribute: bits 0-3
// foreground, 4-6 background, 7 blink.
constexpr int cells = 2000;
// Terminal (ANSI) number of each PC colour: the PC has blue at 1 and red at 4.
constexpr int ansiOf[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};

// TERM is overwritten for the whole process and stays set, so a test must load its caps here and
// not count on an earlier value. A failed load is reported but does not stop the test, as ASSERT
// cannot be used in a function that returns a value.
TerminalCaps capsFor(const char* term) {
    setenv("TERM", term, 1);
    TerminalCaps caps;
    std::string error;
    EXPECT_TRUE(loadTerminalCaps(caps, error)) << term << ": " << error;
    return caps;
}

// Every byte value and every attribute appear: cell i holds byte i mod 256 in attribute 13 i mod 256.
void fillEverything(uint16_t* page) {
    // 13 is odd, so its multiples run through all 256 attributes in every 256 cells. Cell 20 gets
    // byte 0x14 and attribute 260 mod 256 = 4, the word 0x0414.
    for (int i = 0; i < cells; ++i) page[i] = static_cast<uint16_t>((i % 256) | ((i * 13) % 256) << 8);
}

void fillBlank(uint16_t* page, uint8_t attribute) {
    for (int i = 0; i < cells; ++i) page[i] = static_cast<uint16_t>(' ' | attribute << 8);
}

// The text is taken as raw code page bytes, not UTF-8. It must fit in the page; past column 79 it
// runs on into the next row.
void put(uint16_t* page, int row0, int column0, const std::string& text, uint8_t attribute) {
    for (size_t k = 0; k < text.size(); ++k) {
        // Without the cast to uint8_t a signed char such as 0x9B would extend its sign into the
        // high byte and overwrite the attribute.
        page[row0 * 80 + column0 + static_cast<int>(k)] = static_cast<uint16_t>(static_cast<uint8_t>(text[k]) | attribute << 8);
    }
}

// Returns only what this call writes. The painter remembers the page it drew last, so a second
// call on the same painter gives just the differences.
std::string paint(TerminalPainter& painter, const uint16_t* page) {
    std::string out;
    painter.paint(page, out);
    return out;
}

// Compares glyphs only, not colours. ASSERT leaves this helper at the first wrong cell, but the
// calling test goes on.
void expectGlyphs(const TerminalOracle& oracle, const uint16_t* page) {
    for (int i = 0; i < cells; ++i) {
        ASSERT_EQ(oracle.cell(i / 80, i % 80).glyph, cp437ToUnicode(static_cast<uint8_t>(page[i] & 0xFF)))
            << "cell " << i;
    }
}

}  // namespace

// Every byte as its glyph and every attribute in its colours: 16 foregrounds where the
// terminal has them, 8 with bold for the bright ones where it has not (the Linux console).
TEST(TerminalPainter, EveryByteAndAttributeOnBothColourTerminals) {
    struct Case {
        const char* term;
        ColourMode mode;
        int colours;
        uint8_t foregroundMask;  // the PC foreground bits the terminal colour shows
        bool brightIsBold;
    };
    const Case cases[] = {
        {"xterm-256color", ColourMode::sixteen, 256, 0x0F, false},
        {"linux", ColourMode::eight, 8, 0x07, true},
    };
    for (const Case& k : cases) {
        TerminalCaps caps = capsFor(k.term);
        // The expected colours below hold only if the installed terminfo entry has this many
        // colours.
        ASSERT_EQ(caps.colours, k.colours) << k.term;
        TerminalPainter painter(caps, k.mode);
        uint16_t page[cells];
        fillEverything(page);
        TerminalOracle oracle(25, 80);
        oracle.feed(paint(painter, page));
        expectGlyphs(oracle, page);
        for (int i = 0; i < cells; ++i) {
            uint8_t a = static_cast<uint8_t>(page[i] >> 8);
            OracleCell c = oracle.cell(i / 80, i % 80);
            // Cell 11 has attribute 143 = 0x8F. Sixteen colours give foreground ansiOf[15] = 15
            // without bold; eight give ansiOf[15 & 7] = 7 with bold.
            ASSERT_EQ(c.foreground, ansiOf[a & k.foregroundMask]) << k.term << " cell " << i;
            // The mask drops the blink bit: 0x8F >> 4 is 8, and 8 & 7 is background 0.
            ASSERT_EQ(c.background, ansiOf[(a >> 4) & 7]) << k.term << " cell " << i;
            ASSERT_EQ(c.bold, k.brightIsBold && (a & 0x08) != 0) << k.term << " cell " << i;
            ASSERT_EQ(c.blink, (a & 0x80) != 0) << k.term << " cell " << i;
        }
        // The page holds byte 0x07, which must arrive as a glyph and not ring the bell.
        EXPECT_EQ(oracle.bells(), 0) << k.term;
    }
}

TEST(TerminalPainter, TheProgramsColoursOnBothColourTerminals) {
    struct Expected {
        uint8_t attribute;
        int foreground16, foreground8, background;
        bool bold8;
    };
    // These numbers are written out, independent of ansiOf. For 0x1E, foreground 14 is 11 in
    // sixteen colours, or 6 with bold, shown as 3, in eight; background 1 is 4.
    const Expected expected[] = {
        {0x07, 7, 7, 0, false},   // light grey on black
        {0x0F, 15, 7, 0, true},   // white on black
        {0x70, 0, 0, 7, false},   // black on light grey
        {0x4F, 15, 7, 1, true},   // white on red
        {0x1E, 11, 3, 4, true},   // yellow on blue
    };
    TerminalCaps caps16 = capsFor("xterm-256color");
    TerminalCaps caps8 = capsFor("xterm-color");
    for (const Expected& e : expected) {
        uint16_t page[cells];
        fillBlank(page, 0x07);
        put(page, 0, 0, "X", e.attribute);
        TerminalPainter p16(caps16, ColourMode::sixteen);
        TerminalPainter p8(caps8, ColourMode::eight);
        TerminalOracle o16(25, 80), o8(25, 80);
        o16.feed(paint(p16, page));
        o8.feed(paint(p8, page));
        OracleCell c16 = o16.cell(0, 0), c8 = o8.cell(0, 0);
        EXPECT_EQ(c16.foreground, e.foreground16) << int(e.attribute);
        EXPECT_EQ(c16.background, e.background) << int(e.attribute);
        EXPECT_EQ(c8.foreground, e.foreground8) << int(e.attribute);
        EXPECT_EQ(c8.background, e.background) << int(e.attribute);
        EXPECT_EQ(c8.bold, e.bold8) << int(e.attribute);
    }
}

TEST(TerminalPainter, MonochromeKeepsTheScreensReadable) {
    TerminalCaps caps = capsFor("vt100");
    ASSERT_EQ(caps.colours, 0);
    TerminalPainter painter(caps, ColourMode::mono);
    uint16_t page[cells];
    fillBlank(page, 0x07);
    put(page, 0, 0, "n", 0x07);  // normal
    put(page, 0, 1, "b", 0x0F);  // bright: bold
    put(page, 0, 2, "r", 0x70);  // light background: reverse
    put(page, 0, 3, "t", 0x4F);  // white on red: reverse and bold
    put(page, 0, 4, "H", 0x00);  // black on black stays invisible
    put(page, 0, 5, "k", 0x87);  // blinking
    TerminalOracle oracle(25, 80);
    oracle.feed(paint(painter, page));
    EXPECT_EQ(oracle.rowText(0).substr(0, 6), "nbrt k");
    struct Look {
        bool bold, reverse, blink;
    };
    // In column order: bit 3 gives bold, a background other than black gives reverse, and bit 7
    // gives blink. So 0x4F is both bold and reverse, and the hidden 'H' is a plain blank.
    const Look looks[] = {{false, false, false}, {true, false, false}, {false, true, false},
                          {true, true, false},   {false, false, false}, {false, false, true}};
    for (int c = 0; c < 6; ++c) {
        OracleCell cell = oracle.cell(0, c);
        EXPECT_EQ(cell.bold, looks[c].bold) << c;
        EXPECT_EQ(cell.reverse, looks[c].reverse) << c;
        EXPECT_EQ(cell.blink, looks[c].blink) << c;
        EXPECT_EQ(cell.foreground, -1) << c;
        EXPECT_EQ(cell.background, -1) << c;
    }
}

TEST(TerminalPainter, AnEscapeSequenceInMemoryShowsAsGlyphsAndChangesNothingElse) {
    TerminalCaps caps = capsFor("xterm-256color");
    TerminalPainter painter(caps, ColourMode::sixteen);
    uint16_t page[cells];
    fillBlank(page, 0x07);
    put(page, 0, 0, "above", 0x07);
    // The literals are split after \x1B and \x9B because a hex escape would otherwise take the
    // following 'c' or '2' as one more digit. Had any sequence been obeyed, "above" or "below"
    // could be erased or the text moved.
    put(page, 5, 10, "PATH=\x1B[2J\x1B]0;title\x07\x1B" "c\r\n\x08\x9B" "2J", 0x07);
    put(page, 24, 0, "below", 0x07);
    TerminalOracle oracle(25, 80);
    oracle.feed(paint(painter, page));
    EXPECT_EQ(oracle.screenText(),
              "above\n\n\n\n\n          PATH=←[2J←]0;title•←c♪◙◘¢2J\n" + std::string(18, '\n') + "below\n");
    EXPECT_EQ(oracle.bells(), 0);
}

TEST(TerminalPainter, RepaintsOnlyWhatChanged) {
    TerminalCaps caps = capsFor("xterm-256color");
    TerminalPainter painter(caps, ColourMode::sixteen);
    uint16_t page[cells];
    fillEverything(page);
    TerminalOracle oracle(25, 80);
    oracle.feed(paint(painter, page));
    EXPECT_EQ(paint(painter, page), "") << "nothing changed";

    // Byte 0x41 in attribute 0x4F, at cell 1000, which held byte 232 in attribute 0xC8.
    page[12 * 80 + 40] = 0x4F41;  // one cell: 'A' white on red
    std::string one = paint(painter, page);
    // The exact order counts: the attributes are reset before the colours are set. PC red 4 is
    // terminal colour 1.
    EXPECT_EQ(one, caps.move(12, 40) + caps.resetAttributes + caps.setForeground[15] + caps.setBackground[1] + "A");
    // The oracle must get every update, or it falls behind what the painter takes to be on the
    // screen.
    oracle.feed(one);

    // A run on one row goes out with a single cursor move, in its own colours.
    put(page, 20, 5, "Slingerpotvast", 0x1E);
    std::string run = paint(painter, page);
    EXPECT_EQ(run.find(caps.move(20, 5)), 0u);
    // The 14 letters fill columns 5 to 18, so no move to a later column of the run may appear.
    for (int c = 6; c < 19; ++c) EXPECT_EQ(run.find(caps.move(20, c)), std::string::npos) << c;
    oracle.feed(run);
    expectGlyphs(oracle, page);
    EXPECT_EQ(oracle.cell(20, 5).foreground, 11);
    EXPECT_EQ(oracle.cell(20, 18).background, 4);
}

TEST(TerminalPainter, InvalidateClearsAndDrawsEverythingAgain) {
    TerminalCaps caps = capsFor("xterm-256color");
    TerminalPainter painter(caps, ColourMode::sixteen);
    uint16_t page[cells];
    fillEverything(page);
    // This output is thrown away on purpose: the painter now takes the page as shown, though the
    // oracle never received it. Without invalidate() the next paint would be empty and the garbage
    // would stay.
    paint(painter, page);
    TerminalOracle oracle(25, 80);
    oracle.feed("garbage left by a resize");
    painter.invalidate();
    oracle.feed(paint(painter, page));
    expectGlyphs(oracle, page);
}

TEST(TerminalPainter, LeavesTheScrollingBottomRightCellAlone) {
    TerminalCaps caps = capsFor("xterm-256color");
    caps.lastCellScrolls = true;  // as on a terminal with auto margins but no xterm glitch
    TerminalPainter painter(caps, ColourMode::sixteen);
    painter.setTerminalSize(25, 80);
    uint16_t page[cells];
    fillBlank(page, 0x07);
    paint(painter, page);
    // An 'X' in the last cell, the only change, so an empty result means that this cell was held
    // back.
    page[cells - 1] = 0x0758;
    EXPECT_EQ(paint(painter, page), "");
    painter.setTerminalSize(26, 80);  // one row more: the cell cannot scroll the screen
    // Makes the next paint send the whole page, the 'X' included, now that row 25 is no longer the
    // bottom row.
    painter.invalidate();
    EXPECT_NE(paint(painter, page).find("X"), std::string::npos);
}

TEST(TerminalCaps, RefusesTerminalsThatCannotPositionTheCursor) {
    const char* const refused[] = {"dumb", "no-such-terminal-type"};
    for (const char* term : refused) {
        // TERM is set directly because capsFor expects the load to succeed.
        setenv("TERM", term, 1);
        TerminalCaps caps;
        std::string error;
        EXPECT_FALSE(loadTerminalCaps(caps, error)) << term;
        EXPECT_NE(error.find(term), std::string::npos) << error;
    }
}

TEST(TerminalCaps, PaddingIsStripped) {
    EXPECT_EQ(withoutPadding("\x1B[H$<5>x$<2*/>y$<1.5>"), "\x1B[Hxy");
    // A marker without a number, or one never closed, is ordinary text and stays.
    EXPECT_EQ(withoutPadding("$5 $<a> $<"), "$5 $<a> $<");
    TerminalCaps caps = capsFor("vt100");
    for (const std::string& move : caps.moveTo) ASSERT_EQ(move.find("$<"), std::string::npos) << move;
}

TEST(TerminalCaps, TerminfoKeysFeedTheDecoder) {
    TerminalCaps caps = capsFor("linux");
    // The values are PC key codes, scan code in the high byte and zero in the low: F1, then cursor
    // up. A missing sequence makes at() throw, which fails the test.
    EXPECT_EQ(caps.keys.at("\x1B[[A"), 0x3B00);
    EXPECT_EQ(caps.keys.at("\x1B[A"), 0x4800);
}

TEST(WrapText, BreaksAtBlanksWithinTheWidth) {
    struct Case {
        std::string text;
        int width;
        std::vector<std::string> lines;
    };
    // "Het venster" is 11 wide and breaks at 10, while "venster is" just fits. The blank at a
    // break is dropped, a word longer than the width is cut, and width 0 gives no lines.
    const Case cases[] = {
        {"Het venster is te klein", 10, {"Het", "venster is", "te klein"}},
        {"kolommen × regels", 9, {"kolommen", "× regels"}},
        {"onafgebroken", 5, {"onafg", "ebrok", "en"}},
        {"kort", 80, {"kort"}},
        {"iets", 0, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(wrapText(c.text, c.width), c.lines) << c.text << " in " << c.width;
}
