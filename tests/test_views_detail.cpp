// The detail screen of one program: name, segments, size, the environment strings and the
// command tail read from the memory image, and its key loop.
#include <map>

#include "help/help.h"
#include "screen_fixture.h"
#include "views/views.h"

namespace {

using Rows = std::map<int, std::string>;

// Each test builds a memory image with an environment block and a command tail, adds a program
// that points at them, draws its detail screen and compares rows, colours and tones with what is
// expected. The expected screen starts as a bare frame of labels, and a test fills in only the
// rows it is about. Tests of the drawing put Esc in the keyboard buffer beforehand so that the key
// loop returns; tests of the loop itself hand out scripted keys and keep the screen seen before
// each one.
const std::string titleRow = " Slingerpotvast" + std::string(45, ' ') + "Eigen ontwikkeling";
// Both labels are 21 columns wide. Environment strings start at column 23, after a blank, but the
// tail starts at column 22, right behind the colon, since it usually brings its own leading space.
const std::string environmentLabel = "Environment         :";
const std::string parametersLabel = "Parameters          :";
const std::string hint = " [F1] Help/instrukties     [Esc] Terug naar vorige scherm";

// The PSP lies 9 paragraphs (144 bytes) above the environment, so the tail at 81h is byte 273 of
// the environment segment. The longest block used with these two segments, seventeen strings in
// 256 bytes, ends before it; tests with longer blocks must pass another PSP segment.
constexpr uint16_t psp = 0x0123;
constexpr uint16_t environment = 0x011A;

// Rows 11..18 from column 23, and from column 53 when right is given.
std::string environmentRow(int r, const std::string& left, const std::string& right = "") {
    // Only row 11 carries the label; the rows below have 21 blanks in its place.
    std::string line = (r == 11 ? environmentLabel : std::string(21, ' ')) + " " + left;
    // The left part is cut or padded to 52 columns so that the right part lands at column 53
    // whatever its length.
    if (!right.empty()) line = line.substr(0, 52) + std::string(52 - std::min<size_t>(line.size(), 52), ' ') + right;
    return line;
}

// Lays the strings out as DOS does: a NUL after each and one more to close the block. An empty
// list gives a single NUL.
std::string strings(const std::vector<std::string>& list) {
    std::string block;
    for (const std::string& s : list) block += s + '\0';
    return block + '\0';
}

// String i has i letters x, so a string in the wrong place or cut short shows up. The longest of
// sixteen, VAR16, is 22 characters and stays within the 30 columns of the left half.
std::vector<std::string> numbered(int count) {
    std::vector<std::string> list;
    for (int i = 1; i <= count; ++i) list.push_back("VAR" + std::to_string(i) + "=" + std::string(static_cast<size_t>(i), 'x'));
    return list;
}

// Sets up one program in memory and in the table, and gives the screen it should produce. The
// defaults of program() and frame() agree with each other, so a test that changes a name, segment
// or size in one must change it in the other.
class DetailTest : public ScreenFixture {
protected:
    // A program whose environment MCB gives paragraphs, with raw block bytes and a raw
    // tail at PSP offset 81h.
    int16_t program(const std::string& block, const std::string& tail, uint16_t paragraphs = 0x0004,
                    const std::string& name = "C:\\DOS\\DOSKEY.COM", int32_t size = 4096, uint16_t pspSegment = psp,
                    uint16_t environmentSegment = environment) {
        ImageBuilder b;
        // The block's header sits one paragraph below its data; its size word is what bounds the
        // environment, whatever the length of the bytes written.
        b.mcb(static_cast<uint16_t>(environmentSegment - 1), 'M', pspSegment, paragraphs);
        b.bytes(environmentSegment, 0, block);
        b.bytes(pspSegment, 0x81, tail);
        useImage(b);
        return addProgram(name, size, pspSegment, environmentSegment);
    }

    // Draws the detail screen under the title bar; Esc waiting ends its key loop at once.
    void show(int16_t n) {
        drawTitleBar();
        // Pushed before drawing on purpose: an Esc that is waiting when drawing ends still counts,
        // while other waiting keys are dropped.
        pc.pushKey(key::esc);
        showProgramDetail(n);
    }

    // Row 19 holds the bare label here. A test whose tail is just 0Dh has to add the " -" that is
    // shown for it.
    static Rows frame(const std::string& name = "C:\\DOS\\DOSKEY.COM", const std::string& pspText = "0123",
                      const std::string& environmentText = "011A", const std::string& size = "4096") {
        return {
            {1, titleRow},
            {4, "Programma           : " + name},
            {6, "Segment process     : " + pspText + " Hex."},
            {7, "Segment environment : " + environmentText + " Hex."},
            {9, "Grootte in bytes    : " + size},
            {11, environmentLabel},
            {19, parametersLabel},
            {23, hint},
        };
    }
    // Rows is a map, so a test that sets a row replaces the frame's text instead of adding a
    // second entry for it.
    static std::string screenOf(const Rows& rows) {
        std::vector<ScreenRow> list;
        for (const auto& [r, text] : rows) list.push_back({r, text});
        return screenWith(list);
    }
};

TEST_F(DetailTest, WholeScreenWithColours) {
    show(program(strings({"COMSPEC=C:\\COMMAND.COM", "PATH=C:\\DOS"}), " /X\r"));
    Rows rows = frame();
    rows[11] = environmentRow(11, "COMSPEC=C:\\COMMAND.COM");
    rows[12] = environmentRow(12, "PATH=C:\\DOS");
    rows[19] = parametersLabel + " /X";
    EXPECT_EQ(screen(), screenOf(rows));
    const std::string bar = "70*79 07*1";
    // The runs of a row add up to 80: in row 4, 22 columns of label and blank, 17 for the name, 41
    // left over. The bright run of row 9 is 6 wide for the 4 digits of 4096, as it takes in a
    // blank on either side. The bars stop at column 79.
    EXPECT_EQ(attributeRuns(), attributesWith({
                                   {1, bar},
                                   {4, "07*22 0F*17 07*41"},
                                   {6, "07*22 0F*9 07*49"},
                                   {7, "07*22 0F*9 07*49"},
                                   {9, "07*21 0F*6 07*53"},
                                   {11, "07*22 0F*22 07*36"},
                                   {12, "07*22 0F*11 07*47"},
                                   {19, "07*21 0F*3 07*56"},
                                   {23, bar},
                               }));
    // The colour of the hint bar stays current after drawing.
    EXPECT_EQ(currentAttribute(), 0x70);
    EXPECT_TRUE(pc.cursorHidden());
    EXPECT_EQ(tones(), 0u);
}

TEST_F(DetailTest, HighestSegmentsAndSizeZero) {
    // The environment's MCB at FFFEh and the blocks at FFFFh lie above 1 MB.
    show(program(strings({"A=1"}), " -B\r", 0x0001, "C:\\HOOG.COM", 0, 0xFFFF, 0xFFFF));
    Rows rows = frame("C:\\HOOG.COM", "FFFF", "FFFF", "0");
    // PSP and environment share FFFF:0000; the tail at 81h is read from the same paragraph run.
    rows[11] = environmentRow(11, "A=1");
    rows[19] = parametersLabel + " -B";
    EXPECT_EQ(screen(), screenOf(rows));
    EXPECT_EQ(row(9).substr(21, 3), " 0 ");
}

// From column 23, row 4 has room for 58 characters, and this name has 59. It moves as a whole to
// column 1 of row 5 rather than being split.
TEST_F(DetailTest, NameTooLongForRowFourMovesToRowFiveWhole) {
    const std::string name = "C:\\" + std::string(52, 'N') + ".COM";
    ASSERT_EQ(name.size(), 59u);
    show(program(strings({}), "\r", 1, name));
    EXPECT_EQ(row(4), "Programma           :" + std::string(59, ' '));
    EXPECT_EQ(row(5), name + std::string(21, ' '));
}

// Four digits with leading zeros keep "Hex." in the same column for any segment.
TEST_F(DetailTest, SegmentsBelowOneThousandHexKeepFourDigits) {
    show(program(strings({}), "\r", 0x0001, "C:\\LAAG.COM", 16, 0x0070, 0x0009));
    EXPECT_EQ(row(6).substr(22, 9), "0070 Hex.");
    EXPECT_EQ(row(7).substr(22, 9), "0009 Hex.");
}

struct EnvironmentCase {
    const char* what;
    std::string block;
    uint16_t paragraphs;
    Rows rows;  // rows 11..20 that differ from the bare frame
};

TEST_F(DetailTest, EnvironmentLayouts) {
    const std::vector<std::string> sixteen = numbered(16);
    const std::string long35 = "LANG=" + std::string(30, 'l');
    // 70 characters from column 23 of row 18: 58 fit there, and the twelve letters b go on to row
    // 19.
    const std::string long70 = "LONG=" + std::string(53, 'a') + "bbbbbbbbbbbb";
    ASSERT_EQ(long70.size(), 70u);
    std::vector<std::string> eightLong = numbered(7);
    eightLong.push_back(long70);
    std::vector<std::string> nineWide = numbered(8);
    nineWide[0] = long35;
    nineWide.push_back("I=9");

    Rows eight, nine, all, seventeenRows, wide, intoRow19;
    for (int i = 0; i < 8; ++i) eight[11 + i] = environmentRow(11 + i, sixteen[i]);
    nine = eight;
    nine[11] = environmentRow(11, sixteen[0], sixteen[8]);
    for (int i = 0; i < 8; ++i) all[11 + i] = environmentRow(11 + i, sixteen[i], sixteen[8 + i]);
    std::vector<std::string> seventeen = sixteen;
    seventeen.push_back("VAR17=zeventien");
    for (int i = 0; i < 8; ++i) wide[11 + i] = environmentRow(11 + i, nineWide[i]);
    // The 35 characters reach columns 23 to 57. The ninth string covers columns 53 to 55, so the
    // last two letters of the first remain visible behind it.
    wide[11] = environmentRow(11, long35.substr(0, 30), "I=9" + long35.substr(33));
    for (int i = 0; i < 7; ++i) intoRow19[11 + i] = environmentRow(11 + i, eightLong[i]);
    intoRow19[18] = environmentRow(18, long70.substr(0, 58));
    // The twelve letters land on top of "Parameters" and the two blanks after it, which means the
    // label is already there when the strings are drawn.
    intoRow19[19] = long70.substr(58) + parametersLabel.substr(12);

    // The size word counts paragraphs of 16 bytes. With 1 paragraph, ABCDEFGHIJKLMNOPQRS is cut
    // after P, and "A=1", "B=234567890" and their NULs use up exactly 16 bytes, so Z=9 is not
    // seen. 8000h is negative as a signed word and shows nothing, while 0800h, already 32768
    // bytes, must not be taken for negative. Literals with NULs inside are given their length, or
    // they would end at the first one.
    const EnvironmentCase cases[] = {
        {"two NULs first show nothing", std::string("\0\0A=1\0\0", 7), 1, {}},
        {"one NUL first is passed over",
         std::string("\0A=1\0B=2\0\0", 10),
         1,
         {{11, environmentRow(11, "A=1")}, {12, environmentRow(12, "B=2")}}},
        {"eight strings fill the left column", strings(numbered(8)), 8, eight},
        {"the ninth goes to row 11, column 53", strings(numbered(9)), 8, nine},
        {"sixteen fill both columns", strings(sixteen), 16, all},
        {"strings after the sixteenth are left out", strings(seventeen), 16, all},
        {"a left string reaching column 53 is written over", strings(nineWide), 8, wide},
        {"a long eighth string runs into row 19", strings(eightLong), 16, intoRow19},
        {"a size of 0 paragraphs shows nothing", strings({"A=1"}), 0, {}},
        {"a negative size shows nothing", strings({"A=1"}), 0x8000, {}},
        {"a block without two NULs ends at the copy's end",
         std::string("ABCDEFGHIJKLMNOPQRS\0\0", 21),
         1,
         {{11, environmentRow(11, "ABCDEFGHIJKLMNOP")}}},
        {"nothing past the copy is read",
         std::string("A=1\0B=234567890\0Z=9\0\0", 22),
         1,
         {{11, environmentRow(11, "A=1")}, {12, environmentRow(12, "B=234567890")}}},
        {"a size word of 2048 paragraphs or more still shows the strings", strings({"A=1", "B=2"}), 0x0800,
         {{11, environmentRow(11, "A=1")}, {12, environmentRow(12, "B=2")}}},
        {"the largest size word", strings({"A=1"}), 0x7FFF, {{11, environmentRow(11, "A=1")}}},
    };
    // The whole screen is compared, so text left over from the case before would fail the next
    // one.
    for (const EnvironmentCase& c : cases) {
        clearTables();
        show(program(c.block, "\r", c.paragraphs));
        Rows rows = frame();
        rows[19] = parametersLabel + " -";
        for (const auto& [r, text] : c.rows) rows[r] = text;
        // A case with its own row 19 has just overwritten the dash that stands for an empty tail,
        // so it is added again.
        if (c.rows.count(19) != 0) rows[19] = c.rows.at(19) + " -";
        EXPECT_EQ(screen(), screenOf(rows)) << c.what;
    }
}

// A string long enough to reach row 24 stops short of scrolling the screen: the title bar
// and the rows above stay where they are, and nothing lands past row 24, column 79. A
// 700-byte string taken from a dump once scrolled the screen and took the title bar away.
TEST_F(DetailTest, LongStringsStopShortOfScrolling) {
    std::vector<std::string> seven = numbered(7);
    // Seven short strings go first, so that the string under test starts on row 18, the last row
    // of the left column.
    auto eighth = [&](const std::string& last) {
        std::vector<std::string> list = seven;
        list.push_back(last);
        return strings(list);
    };
    // From row 18, column 23: 58 bytes there, 80 on each of rows 19..23, 79 on row 24.
    const std::string dump = "LONG=" + std::string(695, 'd');
    // 458 characters fill rows 18 to 23 exactly, so what follows begins at column 1 of row 24.
    const std::string toRow24(58 + 5 * 80, 'e');
    struct Case {
        const char* what;
        std::string block;
        std::string row24;
    };
    // Of the 700 characters 458 + 79 = 537 are shown. Tab stops are 8 columns apart: after 72
    // letters a tab would run past column 80, so it ends the string, but after "tt" it moves to
    // column 9 and Z follows.
    const Case cases[] = {
        {"700 bytes stop at row 24, column 79", eighth(dump), dump.substr(58 + 400, 79)},
        {"a line end on row 24 stops the string", eighth(toRow24 + "\nZZ"), ""},
        {"a tab filling row 24 stops the string", eighth(toRow24 + std::string(72, 't') + "\tZ"),
         std::string(72, 't')},
        {"a tab short of column 73 still acts", eighth(toRow24 + "tt\tZ"), "tt      Z"},
    };
    // The text must be no longer than 80 characters, or the unsigned subtraction wraps round.
    auto padded = [](const std::string& text) { return text + std::string(80 - text.size(), ' '); };
    for (const Case& c : cases) {
        clearTables();
        // The PSP well above the environment's 1 KB.
        show(program(c.block, "\r", 0x0040, "C:\\LANG.COM", 4096, 0x0300));
        EXPECT_EQ(row(1), padded(titleRow)) << c.what;
        for (int i = 0; i < 7; ++i) {
            EXPECT_EQ(row(11 + i), padded(environmentRow(11 + i, seven[static_cast<size_t>(i)]))) << c.what;
        }
        // Finds the eighth string by skipping the seventh and its NUL; its first 58 characters
        // fill row 18 from column 23.
        EXPECT_EQ(row(18).substr(22), c.block.substr(c.block.find(seven[6]) + seven[6].size() + 1, 58)) << c.what;
        EXPECT_EQ(row(24), padded(c.row24)) << c.what;
        EXPECT_EQ(row(25), std::string(80, ' ')) << c.what;
        // The long strings fill row 23 as well, so the hint has to be drawn after them. Only its
        // own width is compared.
        EXPECT_EQ(row(23).substr(0, hint.size()), hint) << c.what;
    }
}

// A stale segment whose size word gives 32 KB and more of bytes without any NUL: the
// walk stops after the first 32766 bytes, the screen is still drawn and the loop reached.
TEST_F(DetailTest, HugeEnvironmentWithoutNulsIsBounded) {
    std::string block(32766, 'a');
    block += std::string(200, 'B');
    show(program(block, "\r", 0x7FFF, "C:\\OUD.COM", 16, 0x0100, 0x2000));
    // No label, name or number on this screen has a capital B, so one could only come from beyond
    // the first 32766 bytes.
    EXPECT_EQ(screen().find('B'), std::string::npos);
    EXPECT_EQ(row(23).substr(0, hint.size()), hint);
    EXPECT_EQ(pc.keysInBuffer(), 0u);  // the waiting Esc was read by the key loop
}

// A tail wraps from column 80 of row 19 to column 1 of row 20; an empty row20 means that it does
// not get that far.
struct TailCase {
    const char* what;
    std::string tail;
    std::string row19;  // from column 22
    std::string row20;
};

TEST_F(DetailTest, CommandTails) {
    // Row 19 has 59 columns left from column 22, so 59 of the 70 characters go there and 11 on row
    // 20.
    const std::string seventy = " /" + std::string(68, 'p');
    // Offsets 81h to FFh, both included, are 127 characters: 59 on row 19 and 68 on row 20. The
    // letters U begin at 100h and must not show.
    const std::string unended(0xFF - 0x81 + 1, 'T');
    // A 00h ends the tail just as 0Dh does, but only a 0Dh in first place is shown as a dash; a
    // leading 00h leaves the row with its label alone.
    const TailCase cases[] = {
        {"a space and /X", " /X\r", " /X", ""},
        {"just 0Dh", "\r", " -", ""},
        {"a leading 00h", std::string("\0/X\r", 4), "", ""},
        {"ended by 00h", std::string(" /Y\0/Z\r", 7), " /Y", ""},
        {"longer than 59 characters", seventy + "\r", seventy.substr(0, 59), seventy.substr(59)},
        {"no end before FFh stops at FFh", unended + "UUUU\r", unended.substr(0, 59), unended.substr(59)},
    };
    for (const TailCase& c : cases) {
        clearTables();
        show(program(strings({}), c.tail));
        Rows rows = frame();
        rows[19] = parametersLabel + c.row19;
        if (!c.row20.empty()) rows[20] = c.row20;
        EXPECT_EQ(screen(), screenOf(rows)) << c.what;
    }
}

// Memory is read when the screen is drawn, not kept from before.
TEST_F(DetailTest, EnvironmentAndTailAreReadAnewEachTime) {
    int16_t n = program(strings({"A=1"}), " /1\r");
    show(n);
    EXPECT_EQ(row(11).substr(22, 3), "A=1");
    ImageBuilder b;
    b.mcb(static_cast<uint16_t>(environment - 1), 'M', psp, 4);
    b.bytes(environment, 0, strings({"B=2"}));
    b.bytes(psp, 0x81, " /2\r");
    // Only the memory changes: the table entry and its number n stay as they were, so the new text
    // can only come from a fresh read.
    useImage(b);
    show(n);
    EXPECT_EQ(row(11).substr(22, 3), "B=2");
    EXPECT_EQ(row(19).substr(21, 3), " /2");
}

TEST_F(DetailTest, EscWaitingWhenDrawingEndsReturnsAtOnce) {
    ScriptedKeys keys({});
    offerKeys(keys);
    show(program(strings({}), "\r"));  // would throw RanDry had it waited
    // A screen is kept each time a scripted key is asked for; none means that the loop never
    // waited.
    EXPECT_TRUE(keys.screens.empty());
    EXPECT_EQ(tones(), 0u);
}

TEST_F(DetailTest, KeyWaitingWhenDrawingEndsIsDropped) {
    for (uint16_t waiting : {key::letter('b'), key::f1}) {
        clearTables();
        int16_t n = program(strings({}), "\r");
        drawTitleBar();
        ScriptedKeys keys({key::esc});
        offerKeys(keys);
        // Pushed just before the call, so the key is in the buffer while the screen is drawn. Had
        // it been acted on, 'b' would have beeped and F1 would have brought up help before the
        // scripted Esc was asked for.
        pc.pushKey(waiting);
        showProgramDetail(n);
        ASSERT_EQ(keys.screens.size(), 1u);
        EXPECT_NE(keys.screens[0].find("Terug naar vorige scherm"), std::string::npos) << waiting;  // not help
        EXPECT_EQ(tones(), 0u) << waiting;
    }
}

TEST_F(DetailTest, OtherKeysBeepAndChangeNothing) {
    int16_t n = program(strings({"A=1"}), " /X\r");
    drawTitleBar();
    // Shift+F1 is among the refused keys although F1 itself opens help.
    const std::vector<uint16_t> others = {key::enter, key::letter('a'), key::letter('B'), key::f2,
                                          key::shiftF1, key::up,          key::space,       key::scan27};
    std::vector<uint16_t> script = others;
    script.push_back(key::esc);
    ScriptedKeys keys(script);
    offerKeys(keys);
    showProgramDetail(n);
    // One tone for each refused key; the Esc that ends the script adds none.
    EXPECT_EQ(tones(), others.size());
    ASSERT_EQ(keys.screens.size(), script.size());
    // Screen i is the one seen after i keys, so screen 0 is the untouched drawing that the others
    // must equal.
    for (size_t i = 1; i < keys.screens.size(); ++i) {
        EXPECT_EQ(keys.screens[i], keys.screens[0]) << "after key " << i;
        EXPECT_EQ(keys.attributes[i], keys.attributes[0]) << "after key " << i;
    }
}

TEST_F(DetailTest, F1ShowsHelpAndGivesTheScreenBack) {
    int16_t n = program(strings({"A=1"}), " /X\r");
    drawTitleBar();
    // The first Esc leaves help, the second leaves the detail screen. The three screens kept are
    // therefore the detail, help and the detail again.
    ScriptedKeys keys({key::f1, key::esc, key::esc});
    offerKeys(keys);
    showProgramDetail(n);
    ASSERT_EQ(keys.screens.size(), 3u);
    EXPECT_NE(keys.screens[1].find("HELP / INSTRUKTIES"), std::string::npos);
    EXPECT_EQ(keys.screens[2], keys.screens[0]);
    EXPECT_EQ(keys.attributes[2], keys.attributes[0]);
    // The current colour has to come back too, not just the screen, since later output would use
    // it.
    EXPECT_EQ(currentAttribute(), 0x70);
    EXPECT_EQ(tones(), 0u);
}

}  // namespace
