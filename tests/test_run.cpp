// The run as a whole: start, reading memory, the refusals, the overview's key dispatch, the end.
#include <gtest/gtest.h>

#include "console/console.h"
#include "shell/program.h"
#include "platform/host/pc/key_names.h"
#include "run_fixture.h"

namespace {

// Runs the whole program on a simulated PC, feeding it keys and checking what the user would see,
// hear and be left with. runWithKeys() takes a script and records a header and a screen at each
// key wait, at each delay and at the exit, so screens[i] is what stood there just before event i
// was answered. Tests that need colours, times or the cursor install a Frontend instead, whose
// callbacks sample the PC while the program runs. In both cases the image must be installed before
// the run starts.
constexpr uint16_t space = keys::keyWord(keys::spaceScan, ' ');
constexpr uint16_t esc = keys::keyWord(keys::escScan, 0x1B);
constexpr uint16_t f1 = keys::keyWord(keys::f1Scan, 0);

// Dereferences the parsed result directly, so it may be given only names that parseKeyName()
// knows.
uint16_t key(const char* name) { return *keys::parseKeyName(name); }

// The headers give the course of the run: a key leaves the opening screen, the message stands for
// a delay, then the program ends without asking for another key.
TEST(Run, NoProgramsShowsTheDosVersionMessageThenEnds) {
    SimulatedPc pc;
    buildPrograms(pc, 0);
    RunResult run = runWithKeys(pc, {space});
    ASSERT_EQ(run.headers, (std::vector<std::string>{"key", "delay", "exit"}));
    EXPECT_EQ(run.status, 0);
    const std::string& shown = run.screens[1];
    EXPECT_EQ(screenRow(shown, 11).substr(18), "Dit programma werkt niet met deze DOS-versie.");
    EXPECT_EQ(screenRow(shown, 13), std::string(21, ' ') + "Gebruik een nieuwere DOS-versie !!!!!!!");
    // Twenty-five empty rows, each with its newline.
    EXPECT_EQ(run.screens[2], std::string(25, '\n'));  // cleared before the end
    EXPECT_FALSE(pc.cursorHidden());
}

TEST(Run, MessagesAreWhiteOnBlackAndTheDelayIsFiveSeconds) {
    SimulatedPc pc;
    // One more than the sixteen programs the overview can show.
    buildPrograms(pc, 17);
    struct Probe : Frontend {
        void keyboardIdle(SimulatedPc& p) override {
            // A key is handed over only after enough empty polls in a row, that is, when the
            // program is really waiting. 3920h is the space bar: scan code 39h, character 20h.
            if (p.emptyPollsInARow() >= SimulatedPc::idlePollsBeforeKey) p.pushKey(0x3920);
        }
        void delayBegins(SimulatedPc& p) override {
            // Cells are counted from 0 and text rows from 1, so cell row 10 and rowText(11) are
            // the same line.
            attribute = p.cellAttribute(10, 23);
            text = p.rowText(11);
            start = p.now();
        }
        void programEnds(SimulatedPc& p, int) override { end = p.now(); }
        uint8_t attribute = 0;
        std::string text;
        uint32_t start = 0, end = 0;
    } probe;
    pc.setFrontend(&probe);
    EXPECT_EQ(runToEnd(), 0);
    EXPECT_EQ(probe.attribute, 0x0F);
    EXPECT_EQ(probe.text.substr(23, 35), "Aantal programma's te groot !!!!!!!");
    // The PC timer ticks about 18.2 times a second, so five seconds are 91 ticks; the bounds leave
    // room for where in a tick the delay starts.
    EXPECT_GE(probe.end - probe.start, 90u);
    EXPECT_LE(probe.end - probe.start, 93u);
}

// The upper limit itself: the sixteenth program still gets a row, under the letter P, and the run
// goes on to a second key wait.
TEST(Run, SixteenProgramsAreShown) {
    SimulatedPc pc;
    buildPrograms(pc, 16);
    RunResult run = runWithKeys(pc, {space, esc});
    ASSERT_EQ(run.headers, (std::vector<std::string>{"key", "key", "exit"}));
    EXPECT_EQ(screenRow(run.screens[1], 21).substr(11, 4), "P.  ");
}

TEST(Run, ReadingMemoryMessageStandsWhileMemoryIsRead) {
    SimulatedPc pc;
    ImageBuilder b;
    b.startChain(0x0253);
    b.block(0x0008, 0x10);
    b.endChain();
    // Written after the chain is built, over the first block's MCB, so that its signature M
    // becomes Z.
    b.mcb(0x0253, 'Z', 0x0008, 0x10);  // first block 5Ah: a chain error
    b.install(pc);
    pc.setStartMode(2);  // no mode change at the end, so nothing clears the lines
    RunResult run = runWithKeys(pc, {space});
    ASSERT_EQ(run.headers, (std::vector<std::string>{"key", "delay", "exit"}));
    EXPECT_EQ(screenRow(run.screens[1], 11).substr(23), "Het geheugen wordt ingelezen......");
    EXPECT_EQ(screenRow(run.screens[1], 1).substr(0, 21), "Fout in MCB-ketting. ");
    EXPECT_EQ(screenRow(run.screens[1], 2), "Geheugenindeling kan niet gereconstrueerd worden.");
    EXPECT_EQ(run.screens[2], run.screens[1]);  // not cleared at the end
}

TEST(Run, AChainThatCannotBeFollowedStandsFiveSecondsInGreyAndStays) {
    // The third case loops: 0253h + 1 + FFFFh is 0253h again modulo 65536, so the walk never meets
    // a last block.
    const struct { const char* what; uint8_t firstSignature; uint16_t firstSize; } cases[] = {
        {"first block 5Ah", 'Z', 0x0010},
        {"first block 00h", 0x00, 0x0010},
        {"a size leading back to itself", 'M', 0xFFFF},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SimulatedPc pc;
        ImageBuilder b;
        b.startChain(0x0253);
        b.mcb(0x0253, c.firstSignature, 0x0008, c.firstSize);
        b.install(pc);
        pc.setStartMode(2);  // no mode change at the end, so nothing clears the lines
        struct Probe : Frontend {
            void keyboardIdle(SimulatedPc& p) override {
                if (p.emptyPollsInARow() >= SimulatedPc::idlePollsBeforeKey) p.pushKey(0x3920);
            }
            void delayBegins(SimulatedPc& p) override {
                shown = p.screenText();
                attributes = {p.cellAttribute(0, 0), p.cellAttribute(0, 19), p.cellAttribute(1, 48)};
                hidden = p.cursorHidden();
                start = p.now();
            }
            void programEnds(SimulatedPc& p, int) override {
                end = p.now();
                last = p.screenText();
            }
            std::string shown, last;
            std::vector<uint8_t> attributes;
            bool hidden = false;
            uint32_t start = 0, end = 0;
        } probe;
        pc.setFrontend(&probe);
        EXPECT_EQ(runToEnd(), 0);
        EXPECT_EQ(screenRow(probe.shown, 1).substr(0, 21), "Fout in MCB-ketting. ");
        EXPECT_EQ(screenRow(probe.shown, 2), "Geheugenindeling kan niet gereconstrueerd worden.");
        EXPECT_EQ(probe.attributes, (std::vector<uint8_t>{0x07, 0x07, 0x07}));
        EXPECT_TRUE(probe.hidden);
        EXPECT_GE(probe.end - probe.start, 90u);
        EXPECT_LE(probe.end - probe.start, 93u);
        // Screen text at the end equals that at the start of the delay: nothing was cleared or
        // added in between.
        EXPECT_EQ(probe.last, probe.shown);
    }
}

// Started in mode 3, the end sets it again, which clears the screen: the lines are kept
// across it in memory DOS lends, or drawn again when DOS has none to lend.
TEST(Run, TheChainErrorLinesOutliveTheLastModeSet) {
    // Both ways of keeping the lines must give the same result, so all the checks below run for
    // each.
    for (bool lends : {true, false}) {
        SCOPED_TRACE(lends ? "page lent" : "no memory");
        SimulatedPc pc;
        ImageBuilder b;
        b.startChain(0x0253);
        b.mcb(0x0253, 'Z', 0x0008, 0x0010);
        b.install(pc);
        // With no pages to lend the program cannot save the screen and has to draw the lines
        // again.
        if (!lends) pc.setPagesToLend(0);
        struct Probe : Frontend {
            void keyboardIdle(SimulatedPc& p) override {
                if (p.emptyPollsInARow() >= SimulatedPc::idlePollsBeforeKey) p.pushKey(0x3920);
            }
            // Text and attributes are joined, so the later comparison also notices a line that
            // came back in another colour.
            void delayBegins(SimulatedPc& p) override { shown = p.screenText() + p.attributeText(); }
            void programEnds(SimulatedPc& p, int) override {
                last = p.screenText() + p.attributeText();
                mode = p.mode();
                row0 = p.hardwareCursorRow();
                column0 = p.hardwareCursorColumn();
            }
            std::string shown, last;
            int mode = 0, row0 = -1, column0 = -1;
        } probe;
        pc.setFrontend(&probe);
        EXPECT_EQ(runToEnd(), 0);
        EXPECT_EQ(probe.mode, 3);
        EXPECT_EQ(screenRow(probe.last, 2), "Geheugenindeling kan niet gereconstrueerd worden.");
        EXPECT_EQ(probe.last, probe.shown);
        // Counted from 0, so the cursor stands at the start of the third row, just below the two
        // lines.
        EXPECT_EQ(std::make_pair(probe.row0, probe.column0), std::make_pair(2, 0));
        // A page borrowed for the screen must have been given back by the end.
        EXPECT_FALSE(pc.pageLent());
    }
}

TEST(Run, OverviewKeysDispatch) {
    SimulatedPc pc;
    buildPrograms(pc, 2);
    // b and A open details (each closed by Esc), c and the other keys beep, F1 opens help.
    std::vector<uint16_t> script = {space,      key("b"),   esc,        key("A"),   esc,     key("c"),
                                    key("1"),   key("Enter"), key("Tab"), key("Backspace"), key("Ctrl+C"),
                                    key("Shift+F1"), key("F2"), key("Up"),  f1,        esc,     esc};
    // Only the difference is compared later, so tones from before the run do not count.
    size_t tonesBefore = pc.tones().size();
    RunResult run = runWithKeys(pc, script);
    EXPECT_EQ(run.status, 0);
    ASSERT_EQ(run.headers.back(), "exit");
    // One event for each of the 17 keys plus the exit; the fixed indexes below depend on it. A key
    // added to the script shifts them all.
    ASSERT_EQ(run.headers.size(), script.size() + 1);
    const std::string overview = run.screens[1];
    // Screens before each key: [1] overview, [2] detail of B, [3] overview, [4] detail of A, [5] overview ...
    EXPECT_NE(run.screens[2].find("C:\\TSR\\T1.COM"), std::string::npos);
    EXPECT_EQ(run.screens[3], overview);
    EXPECT_NE(run.screens[4].find("C:\\TSR\\T0.COM"), std::string::npos);
    // Keys 5 to 13 are the nine that only beep. Screen 14, taken before F1, shows that the last of
    // them changed nothing either.
    for (size_t i = 5; i <= 14; ++i) EXPECT_EQ(run.screens[i], overview) << "before key " << i;
    EXPECT_EQ(pc.tones().size() - tonesBefore, 9u);  // c 1 Enter Tab Backspace Ctrl+C Shift+F1 F2 Up
    EXPECT_NE(run.screens[15].find("HELP / INSTRUKTIES"), std::string::npos);
    EXPECT_EQ(run.screens[16], overview);  // help gave the overview back
    EXPECT_EQ(run.screens[17], std::string(25, '\n'));
}

// Had the early Esc and a been kept, they would have answered the first waits; instead the opening
// screen still stands at the first wait and both scripted keys are used.
TEST(Run, KeysTypedBeforeTheStartAreThrownAway) {
    SimulatedPc pc;
    buildPrograms(pc, 1);
    pc.pushKey(esc);
    pc.pushKey(key("a"));
    RunResult run = runWithKeys(pc, {space, esc});
    ASSERT_EQ(run.headers, (std::vector<std::string>{"key", "key", "exit"}));
    EXPECT_NE(run.screens[0].find("SLINGERPOTVAST"), std::string::npos);
}

TEST(Run, EndWaitsForASoundingBeep) {
    SimulatedPc pc;
    buildPrograms(pc, 1);
    // z and Esc arrive together: the run ends while z's beep still sounds.
    struct TwoAtOnce : Frontend {
        void keyboardIdle(SimulatedPc& p) override {
            if (p.emptyPollsInARow() < SimulatedPc::idlePollsBeforeKey) return;
            // The first wait gets the space that leaves the opening screen; the next gets both
            // keys at once, so Esc is already queued when z starts its beep.
            if (stage++ == 0) {
                p.pushKey(space);
            } else {
                p.pushKey(key("z"));
                p.pushKey(esc);
            }
        }
        int stage = 0;
    } frontend;
    pc.setFrontend(&frontend);
    EXPECT_THROW(runProgram(), ProgramExit);
    ASSERT_EQ(pc.tones().size(), 1u);
    // The clock at the end must have reached the tone's start plus its length, which shows that
    // the exit waited for the beep to finish.
    EXPECT_GE(pc.now(), pc.tones()[0].startTick + pc.tones()[0].ticks);
    EXPECT_TRUE(pc.soundRestored());
    EXPECT_EQ(pc.mode(), 3);
}

}  // namespace
