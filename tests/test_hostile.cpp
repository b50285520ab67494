// Hostile memory: whole runs on images that each hold one danger. Every run must end
// with the program's own sound answer, touch no cell off the page, form no address
// outside the real-mode address space and pass no console call a value out of range.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/fault.h"
#include "platform/host/image/image_file.h"
#include "platform/host/pc/key_names.h"
#include "run_fixture.h"
#include "scan/tables.h"
#include "screen_fixture.h"
#include "test_hostile_images.h"
#include "views/views.h"

namespace {

uint16_t keyNamed(const char* name) { return *keys::parseKeyName(name); }
const uint16_t space = keyNamed("Space");
const uint16_t esc = keyNamed("Esc");
const uint16_t f1 = keyNamed("F1");
const uint16_t letterB = keyNamed("b");

const std::vector<std::string> startThenError = {"key", "delay", "exit"};
const std::string chainErrorLine1 = "Fout in MCB-ketting.";
const std::string chainErrorLine2 = "Geheugenindeling kan niet gereconstrueerd worden.";
const std::string titleRow = " Slingerpotvast" + std::string(45, ' ') + "Eigen ontwikkeling";
const std::string detailHint = " [F1] Help/instrukties     [Esc] Terug naar vorige scherm";

RunResult runHostile(SimulatedPc& pc, const std::vector<uint16_t>& keys) {
    RunResult run = runWithKeys(pc, keys);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(pc.offPageCellAccesses(), 0u);
    EXPECT_EQ(pc.readsOutsideAddressSpace(), 0u);
    EXPECT_EQ(faultCount(), 0);
    return run;
}

std::string repeated(char c, size_t n) { return std::string(n, c); }

struct RefusedChain {
    const char* what;
    void (*install)(SimulatedPc&);
};

TEST(HostileImages, ChainsThatCannotBeHeldEndWithTheChainError) {
    const RefusedChain cases[] = {
        {"a chain that loops", hostile::loopingChain},
        {"101 blocks, then one leading back to the first",
         [](SimulatedPc& pc) { hostile::chainOfBlocks(pc, 101, hostile::Ending::loop); }},
        {"first-MCB word across the image's end",
         [](SimulatedPc& pc) { hostile::listOfListsAtEnd(pc, 0x9FFF, 0x0011); }},
        {"first-MCB word past the image's end",
         [](SimulatedPc& pc) { hostile::listOfListsAtEnd(pc, 0xA000, 0x0000); }},
        {"first-MCB word at FFFF:FFFF", [](SimulatedPc& pc) { hostile::listOfListsAtEnd(pc, 0xFFFF, 0x0001); }},
    };
    for (const RefusedChain& c : cases) {
        SCOPED_TRACE(c.what);
        SimulatedPc pc;
        c.install(pc);
        RunResult run = runHostile(pc, {space});
        ASSERT_EQ(run.headers, startThenError);
        EXPECT_EQ(screenRow(run.screens[1], 1).substr(0, chainErrorLine1.size()), chainErrorLine1);
        EXPECT_EQ(screenRow(run.screens[1], 2).substr(0, chainErrorLine2.size()), chainErrorLine2);
    }
}

// The table holds 100 blocks; a sound chain beyond that is too much to show, not broken.
TEST(HostileImages, SoundChainsLongerThanTheTableAreTooManyPrograms) {
    const RefusedChain cases[] = {
        {"101 blocks", [](SimulatedPc& pc) { hostile::chainOfBlocks(pc, 101); }},
        {"4000 blocks", [](SimulatedPc& pc) { hostile::chainOfBlocks(pc, 4000); }},
    };
    for (const RefusedChain& c : cases) {
        SCOPED_TRACE(c.what);
        SimulatedPc pc;
        c.install(pc);
        RunResult run = runHostile(pc, {space});
        ASSERT_EQ(run.headers, startThenError);
        EXPECT_EQ(screenRow(run.screens[1], 11).substr(23), "Aantal programma's te groot !!!!!!!");
        EXPECT_EQ(screenRow(run.screens[1], 1).find("Fout"), std::string::npos);
        EXPECT_EQ(run.screens[2], std::string(25, '\n'));  // cleared before the end
    }
}

TEST(HostileImages, HundredBlocksAndAListOfListsInTheLastBytesAreShown) {
    const RefusedChain cases[] = {
        {"100 blocks", [](SimulatedPc& pc) { hostile::chainOfBlocks(pc, 100); }},
        {"first-MCB word in the image's last two bytes",
         [](SimulatedPc& pc) { hostile::listOfListsAtEnd(pc, 0x9FFF, 0x0010); }},
    };
    for (const RefusedChain& c : cases) {
        SCOPED_TRACE(c.what);
        SimulatedPc pc;
        c.install(pc);
        RunResult run = runHostile(pc, {space, esc});
        ASSERT_EQ(run.headers, (std::vector<std::string>{"key", "key", "exit"}));
        EXPECT_EQ(screenRow(run.screens[1], 6).substr(11, 13), "A.  C:\\OK.COM");
    }
}

TEST(HostileImages, AnEnvironmentSizeOfFFFFhNamesNoProgram) {
    SimulatedPc pc;
    hostile::environmentSizeFFFF(pc);
    RunResult run = runHostile(pc, {space, letterB, esc});
    ASSERT_EQ(run.headers, (std::vector<std::string>{"key", "key", "key", "exit"}));
    EXPECT_EQ(screenRow(run.screens[1], 6).substr(11, 13), "A.  C:\\OK.COM");
    EXPECT_EQ(screenRow(run.screens[1], 7), "");  // C:\HUGE.COM is a "shell" and not listed
    EXPECT_EQ(pc.tones().size(), 1u);             // so B is no program's letter
}

class HostileDetail : public ScreenFixture {};

// The size word is only read when the screen is drawn: a row pointing at such an
// environment shows no strings and still reaches its key loop.
TEST_F(HostileDetail, AnEnvironmentSizeOfFFFFhShowsNoStrings) {
    hostile::environmentSizeFFFF(pc);
    addProgram("C:\\HUGE.COM", 0x40, 0x0000, hostile::strayArea);
    pc.pushKey(esc);
    showProgramDetail(1);
    EXPECT_EQ(pc.keysInBuffer(), 0u);
    for (int r = 12; r <= 18; ++r) EXPECT_EQ(row(r), repeated(' ', 80)) << r;
    EXPECT_EQ(row(11), "Environment         :" + repeated(' ', 59));
    EXPECT_EQ(pc.offPageCellAccesses(), 0u);
}

TEST(HostileImages, AnEnvironmentFilledByOneStringToTheEndOfMemoryIsShownAndLeft) {
    SimulatedPc pc;
    hostile::environmentToEndOfMemory(pc);
    RunResult run = runHostile(pc, {space, letterB, esc, esc});
    ASSERT_EQ(run.headers, (std::vector<std::string>{"key", "key", "key", "key", "exit"}));
    EXPECT_EQ(screenRow(run.screens[1], 7).substr(11, 15), "B.  C:\\LONG.COM");
    const std::string& detail = run.screens[2];
    // The one long string (32738 x from row 13, column 23) runs on to row 24, column 79 and
    // stops there: it once scrolled the screen, title bar and all. The tail and the bar came
    // after it; the bar is 79 columns, so column 80 keeps the string.
    EXPECT_EQ(screenRow(detail, 1), titleRow);
    EXPECT_EQ(screenRow(detail, 13), repeated(' ', 22) + repeated('x', 58));
    EXPECT_EQ(screenRow(detail, 23), detailHint + repeated(' ', 79 - detailHint.size()) + "x");
    EXPECT_EQ(screenRow(detail, 19), repeated('x', 21) + " -" + repeated('x', 57));
    EXPECT_EQ(screenRow(detail, 24), repeated('x', 79));
    EXPECT_EQ(screenRow(detail, 25), "");
    EXPECT_EQ(screenRow(run.screens[3], 7).substr(11, 15), "B.  C:\\LONG.COM");  // back on the overview
}

TEST(HostileImages, ACommandTailWithoutCarriageReturnStopsAtTheEndOfItsArea) {
    SimulatedPc pc;
    hostile::tailWithoutCarriageReturn(pc);
    RunResult run = runHostile(pc, {space, letterB, esc, esc});
    ASSERT_EQ(run.headers, (std::vector<std::string>{"key", "key", "key", "key", "exit"}));
    const std::string& detail = run.screens[2];
    EXPECT_EQ(screenRow(detail, 4), "Programma           : C:\\TAIL.COM");
    // Offsets 81h..FFh: 127 bytes from column 22, 59 on row 19 and 68 on row 20.
    EXPECT_EQ(screenRow(detail, 19), "Parameters          :" + repeated('p', 59));
    EXPECT_EQ(screenRow(detail, 20), repeated('p', 68));
}

TEST(HostileImages, APathWithoutNulIsCutAtItsBound) {
    SimulatedPc pc;
    hostile::pathWithoutNul(pc);
    RunResult run = runHostile(pc, {space, letterB, esc, esc});
    ASSERT_EQ(run.headers, (std::vector<std::string>{"key", "key", "key", "key", "exit"}));
    ASSERT_EQ(programCount, 2);
    EXPECT_EQ(textLength(nameText(programTable[2].name)), 128);
    EXPECT_EQ(screenRow(run.screens[1], 7).substr(11, 40), "B.  " + repeated('Q', 36));
    const std::string& detail = run.screens[2];
    // 128 characters do not fit behind the label: they start on row 5.
    EXPECT_EQ(screenRow(detail, 4), "Programma           :");
    EXPECT_EQ(screenRow(detail, 5), repeated('Q', 80));
    EXPECT_EQ(screenRow(detail, 23), detailHint);
}

// A path is read only inside its environment block: the next MCB behind it is no part of
// a name (it used to end up on the overview).
TEST(HostileImages, APathIsReadOnlyInsideItsBlock) {
    const struct { const char* what; void (*install)(SimulatedPc&); std::string nameField; } cases[] = {
        {"count word in the block's last two bytes", hostile::countWordAtBlockEnd, repeated(' ', 40)},
        {"path without 00h to the block's end", hostile::pathToBlockEnd,
         "B.  C:\\ABCDEFGHIJKLMNOPQRSTUV" + repeated(' ', 11)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SimulatedPc pc;
        c.install(pc);
        RunResult run = runHostile(pc, {space, esc});
        ASSERT_EQ(run.headers, (std::vector<std::string>{"key", "key", "exit"}));
        EXPECT_EQ(screenRow(run.screens[1], 6).substr(11, 13), "A.  C:\\OK.COM");
        std::string row7 = screenRow(run.screens[1], 7);
        row7.resize(80, ' ');
        EXPECT_EQ(row7.substr(11, 40), c.nameField);
    }
}

TEST(HostileImages, APspAtSegmentFFFFhIsReadAboveOneMegabyte) {
    SimulatedPc pc;
    hostile::pspAtFFFF(pc, true);
    ASSERT_EQ(pc.image().size(), SimulatedPc::addressLimit);
    RunResult run = runHostile(pc, {space, letterB, f1, esc, esc, esc});
    ASSERT_EQ(run.headers, (std::vector<std::string>{"key", "key", "key", "key", "key", "key", "exit"}));
    EXPECT_EQ(screenRow(run.screens[1], 7).substr(11, 15), "B.  C:\\HIGH.COM");
    const std::string& detail = run.screens[2];
    EXPECT_EQ(screenRow(detail, 6), "Segment process     : FFFF Hex.");
    EXPECT_EQ(screenRow(detail, 7), "Segment environment : 7000 Hex.");
    EXPECT_EQ(screenRow(detail, 11), "Environment         : HMA=1");
    EXPECT_EQ(screenRow(detail, 19), "Parameters          : /HMA");
    EXPECT_EQ(run.screens[4], detail);  // help gave the screen back
}

TEST(HostileImages, APspAtSegmentFFFFhPastTheImageIsNoProgram) {
    SimulatedPc pc;
    hostile::pspAtFFFF(pc, false);
    ASSERT_EQ(pc.image().size(), ImageBuilder::conventionalBytes);
    RunResult run = runHostile(pc, {space, esc});
    ASSERT_EQ(run.headers, (std::vector<std::string>{"key", "key", "exit"}));
    EXPECT_EQ(screenRow(run.screens[1], 6).substr(11, 13), "A.  C:\\OK.COM");
    EXPECT_EQ(screenRow(run.screens[1], 7), "");
}

// A NUL device header that ends with the file is found; one cut by the file's end is not.
TEST(HostileImages, ANulHeaderInTheLastBytesOfAFile) {
    constexpr uint16_t lolSegment = 0x0070;
    constexpr uint16_t lolOffset = 0x0026;
    constexpr uint32_t headerEnd = lolSegment * 16 + lolOffset + ImageBuilder::nulHeaderDistance + 0x12;
    ImageBuilder b;
    b.startChain(0x0010, lolSegment, lolOffset);
    b.dosBlock(0x0008);
    b.program({{"A=1"}, "C:\\OK.COM", "", 0, 0x0010});
    b.freeBlock(0x0004);
    b.endChain();
    std::vector<uint8_t> image = b.image();
    image.resize(headerEnd);
    std::optional<SegmentOffset> found = findListOfLists(image);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->segment * 16u + found->offset, lolSegment * 16u + lolOffset);
    image.pop_back();
    EXPECT_FALSE(findListOfLists(image).has_value());
}

}  // namespace
