// What the run leaves for DOS: the chain error's lines above the prompt, the text
// mode (rows and font) the user had, and a cursor that stayed hidden meanwhile.
#include <gtest/gtest.h>

#include "console/console.h"
#include "shell/program.h"
#include "platform/host/pc/key_names.h"
#include "run_fixture.h"

namespace {

// Runs the program on a simulated PC with scripted keys until it exits, then checks the last
// screen, the video mode and the hardware cursor. One image has a broken memory chain, to reach
// the error exit; the others hold one program. The row test brings its own frontend, since it must
// look at the machine during the run, and the last test needs only initScreen.
constexpr uint16_t space = keys::keyWord(keys::spaceScan, ' ');
constexpr uint16_t esc = keys::keyWord(keys::escScan, 0x1B);

// The bad block goes in after endChain, on the segment where the chain starts, so that it replaces
// a sound first block.
void brokenChain(SimulatedPc& pc) {
    ImageBuilder b;
    b.startChain(0x0253);
    b.block(0x0008, 0x10);
    b.endChain();
    b.mcb(0x0253, 'Z', 0x0008, 0x10);  // a first block of 5Ah: the chain error
    b.install(pc);
}

TEST(EndScreen, ChainErrorLinesStayAboveThePrompt) {
    for (bool mono : {false, true}) {
        SimulatedPc pc;
        pc.setMonochrome(mono);
        brokenChain(pc);
        RunResult run = runWithKeys(pc, {space});
        // The last recorded screen must be the one at exit, or the checks below would read
        // another.
        ASSERT_EQ(run.headers.back(), "exit");
        EXPECT_EQ(pc.mode(), mono ? 7 : 3);
        EXPECT_EQ(screenRow(run.screens.back(), 1).substr(0, 20), "Fout in MCB-ketting.") << mono;
        EXPECT_EQ(screenRow(run.screens.back(), 2), "Geheugenindeling kan niet gereconstrueerd worden.") << mono;
        // Hardware rows count from 0 and screenRow from 1, so 2 is the third row, right under the
        // two lines.
        EXPECT_EQ(pc.hardwareCursorRow(), 2) << mono;
        EXPECT_EQ(pc.hardwareCursorColumn(), 0) << mono;
    }
}

TEST(EndScreen, EscLeavesTheCursorAtTheTopOfTheClearedScreen) {
    SimulatedPc pc;
    buildPrograms(pc, 1);
    RunResult run = runWithKeys(pc, {space, esc});
    EXPECT_EQ(run.screens.back(), std::string(25, '\n'));
    EXPECT_EQ(pc.hardwareCursorRow(), 0);
    EXPECT_EQ(pc.hardwareCursorColumn(), 0);
}

TEST(EndScreen, TheUsersRowsAndFontComeBack) {
    const struct { uint8_t font; int rows; } cases[] = {{8, 50}, {14, 28}};
    for (const auto& c : cases) {
        SimulatedPc pc;
        buildPrograms(pc, 1);
        pc.loadRomFont(c.font);
        ASSERT_EQ(pc.textRows(), c.rows);
        struct RowsSeen : Frontend {
            // Runs while the program waits for a key. It types only after enough empty polls in a
            // row, first Space and then Esc, and keeps the row count last seen.
            void keyboardIdle(SimulatedPc& p) override {
                rows = p.textRows();
                if (p.emptyPollsInARow() >= SimulatedPc::idlePollsBeforeKey) p.pushKey(keys++ == 0 ? space : esc);
            }
            int keys = 0;
            int rows = 0;
        } frontend;
        pc.setFrontend(&frontend);
        EXPECT_THROW(runProgram(), ProgramExit);
        EXPECT_EQ(frontend.rows, 25) << c.rows;
        EXPECT_EQ(pc.mode(), 3);
        EXPECT_EQ(pc.textRows(), c.rows);
        EXPECT_EQ(pc.characterHeight(), c.font);
    }
}

TEST(EndScreen, ACursorHiddenBeforeTheStartStaysHiddenAfterTheModeSet) {
    SimulatedPc pc;
    pc.setCursorShape(0x2607);  // an earlier program hid it; the display is in mode 3
    initScreen();
    // A BIOS mode set gives the cursor its normal shape back, so hiding it must hold after the
    // change from mode 3 to 2.
    EXPECT_EQ(pc.mode(), 2);
    EXPECT_TRUE(pc.cursorHidden());
}

}  // namespace
