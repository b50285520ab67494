// Whole runs on the demo machine: the screens the user sees, one after another, as the
// program waits for each key.
#include "console/fault.h"
#include "help/help.h"
#include "platform/host/pc/machines.h"
#include "screen_fixture.h"
#include "shell/program.h"

namespace {

// Each test runs twice, once per adapter: the parameter is true for monochrome and false for
// colour. The machine is built afresh for every run, so no test depends on another.
class RunScreensTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        pc.setMonochrome(GetParam());
        ASSERT_TRUE(buildMachine("demo", pc));
    }
    // Runs until the script is used up and the program waits once more.
    ScriptedKeys run(std::vector<uint16_t> script) { return run(std::move(script), pc); }
    // The script has to run out: the program loops over its screens, and RanDry at the wait after
    // the last key is what ends it. One picture is kept per wait, so three keys leave four
    // screens. The frontend is detached before returning because it points at the local keys.
    static ScriptedKeys run(std::vector<uint16_t> script, SimulatedPc& machine) {
        ScriptedKeys keys(std::move(script));
        machine.setFrontend(&keys);
        EXPECT_THROW(runProgram(), ScriptedKeys::RanDry);
        EXPECT_EQ(faultCount(), 0);
        machine.setFrontend(nullptr);
        return keys;
    }
    // The letter of the overview row whose name contains part.
    static char letterOf(const std::string& overview, const std::string& part) {
        std::string line;
        for (size_t start = 0, end; (end = overview.find('\n', start)) != std::string::npos; start = end + 1) {
            line = overview.substr(start, end - start);
            // Index 11 is where the row's letter stands, the same offset at which the overview
            // test finds "A.".
            if (line.find(part) != std::string::npos) return line.at(11);
        }
        return '?';
    }
    // Rows count from 1, so r - 1 newlines are skipped and the screen must have that many. The
    // line is padded to 80, which lets callers compare fixed columns even where a row ends early.
    static std::string row(const std::string& screen, int r) {
        size_t start = 0;
        for (int i = 1; i < r; ++i) start = screen.find('\n', start) + 1;
        std::string line = screen.substr(start, screen.find('\n', start) - start);
        return line + std::string(80 - std::min<size_t>(line.size(), 80), ' ');
    }
    SimulatedPc pc;
};

TEST_P(RunScreensTest, OverviewDetailAndOverviewAgain) {
    // Screen 0 is the start screen, 1 the overview, 2 the detail and 3 the overview after Esc.
    ScriptedKeys keys = run({key::space, key::letter('a'), key::esc});
    ASSERT_EQ(keys.screens.size(), 4u);
    const std::string& overview = keys.screens[1];
    const std::string& detail = keys.screens[2];
    EXPECT_EQ(row(overview, 6).substr(11, 40), "A.  C:\\DOS\\KEYB.COM" + std::string(21, ' '));
    EXPECT_EQ(row(detail, 4).substr(0, 37), "Programma           : C:\\DOS\\KEYB.COM");
    EXPECT_EQ(row(detail, 11).substr(0, 22), "Environment         : ");
    EXPECT_NE(row(detail, 11).substr(22, 8), std::string(8, ' '));
    EXPECT_EQ(row(detail, 19).substr(0, 46), "Parameters          : NL,,C:\\DOS\\KEYBOARD.SYS ");
    EXPECT_EQ(row(detail, 23).substr(0, 57), " [F1] Help/instrukties     [Esc] Terug naar vorige scherm");
    EXPECT_EQ(keys.screens[3], overview);
    EXPECT_EQ(keys.attributes[3], keys.attributes[1]);
    EXPECT_EQ(pc.tones().size(), 0u);
}

TEST_P(RunScreensTest, NinthAndLaterStringsStandAtColumnFiftyThree) {
    // This run only looks up the letter, so the test doesn't depend on NC.EXE's place in the list.
    ScriptedKeys first = run({key::space});
    char letter = letterOf(first.screens.at(1), "\\NC.EXE");
    ASSERT_NE(letter, '?');
    SimulatedPc fresh;  // a new keyboard: the first run ended while waiting
    fresh.setMonochrome(GetParam());
    ASSERT_TRUE(buildMachine("demo", fresh));
    // Adding 32 turns the capital shown on screen into the small letter that is typed, 'C' (43h)
    // into 'c' (63h).
    ScriptedKeys keys = run({key::space, key::letter(static_cast<char>(letter + 32)), key::esc}, fresh);
    const std::string& detail = keys.screens.at(2);
    // The first eight strings fill rows 11 to 18 from column 23, and the ninth starts again at row
    // 11 in column 53. With twelve strings the right half ends at row 14, and MIDI, the eighth, is
    // on row 18 at the left.
    EXPECT_EQ(row(detail, 11).substr(52, 15), "DIRCMD=/O:GN /P");
    EXPECT_EQ(row(detail, 12).substr(52, 9), "NC=C:\\NC ");
    EXPECT_EQ(row(detail, 13).substr(52, 15), "MOUSE=C:\\MOUSE ");
    EXPECT_EQ(row(detail, 14).substr(52, 8), "LANG=NL ");
    EXPECT_EQ(row(detail, 15).substr(52), std::string(28, ' '));
    EXPECT_EQ(row(detail, 18).substr(22, 18), "MIDI=SYNTH:1 MAP:E");
}

TEST_P(RunScreensTest, HelpOverTheOverviewGivesItBack) {
    ScriptedKeys keys = run({key::space, key::f1, key::letter('x'), key::esc});
    ASSERT_EQ(keys.screens.size(), 5u);
    EXPECT_NE(keys.screens[0].find("SLINGERPOTVAST"), std::string::npos);
    EXPECT_NE(keys.screens[2].find("HELP / INSTRUKTIES"), std::string::npos);
    EXPECT_EQ(keys.screens[3], keys.screens[2]);  // x beeped and changed nothing
    EXPECT_EQ(keys.attributes[3], keys.attributes[2]);
    EXPECT_EQ(keys.screens[4], keys.screens[1]);
    EXPECT_EQ(keys.attributes[4], keys.attributes[1]);
    // The one tone belongs to x; Space, F1 and Esc are silent.
    EXPECT_EQ(pc.tones().size(), 1u);
    EXPECT_EQ(videoSegment, GetParam() ? monoSegment : colourSegment);
}

INSTANTIATE_TEST_SUITE_P(Adapters, RunScreensTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& adapter) { return adapter.param ? "Mono" : "Colour"; });

}  // namespace
