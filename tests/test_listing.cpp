// --list: the block and program tables as tab-separated lines.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <sstream>
#include <string>
#include <vector>

#include "platform/host/pc/image_builder.h"
#include "platform/host/cli/json_report.h"
#include "platform/host/cli/listing.h"
#include "platform/host/pc/machines.h"
#include "platform/host/pc/simulated_pc.h"

namespace {

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) out.push_back(line);
    return out;
}

TEST(Listing, BlocksThenProgramsWithHeaders) {
    SimulatedPc pc;
    ImageBuilder b;
    b.startChain(0x0253);
    b.dosBlock(0x0100);
    b.program({{"COMSPEC=C:\\COMMAND.COM"}, std::nullopt, "", 0x000A, 0x0100});
    b.freeBlock(0x0010);
    auto tsr = b.program({{"A=B"}, "c:\\caf\x82\\tsr.com", "", 0, 0x0040});
    b.endChain();
    b.install(pc);
    std::ostringstream out, err;
    ASSERT_EQ(printListing(pc, out, err), 0);
    EXPECT_EQ(err.str(), "");
    char psp[5], env[5];
    std::snprintf(psp, sizeof psp, "%04X", tsr.psp);
    std::snprintf(env, sizeof env, "%04X", tsr.environment);
    const std::vector<std::string> expected = {
        "# list of lists 0070:0026, set by the built-in machine",
        "mcb\tsignature\towner\tsize\tenvironment\tname",
        "0253\tM\t0008\t4096\t0000\tDOS",
        "0354\tM\t0360\t160\t0355\tshell",
        "035F\tM\t0360\t4096\t0355\tshell",
        "0460\tM\t0000\t256\t0000\tMCB Vrij",
        std::string("0471\tM\t") + psp + "\t32\t" + env + "\tC:\\CAFé\\TSR.COM",
        std::string("0474\tZ\t") + psp + "\t1008\t" + env + "\tC:\\CAFé\\TSR.COM",
        "",
        "letter\tpsp\tenvironment\tsize\tname",
        std::string("A\t") + psp + "\t" + env + "\t1040\tC:\\CAFé\\TSR.COM",
        "",
        "psp\tenvironment\tsize\tmcb name\treason",
        "0360\t0355\t4256\t\tno path behind its environment strings (a primary shell, or a program started without one)",
    };
    EXPECT_EQ(lines(out.str()), expected);
}

TEST(Listing, RowsBeyondTheOverviewsLettersHaveNone) {
    SimulatedPc pc;
    ASSERT_TRUE(buildMachine("crowded", pc));
    std::ostringstream out, err;
    ASSERT_EQ(printListing(pc, out, err), 0);
    std::vector<std::string> all = lines(out.str());
    std::vector<std::string> letters;
    bool programs = false;
    for (const std::string& line : all) {
        if (line.empty()) programs = false;  // the table of programs left out follows
        if (programs) letters.push_back(line.substr(0, line.find('\t')));
        if (line.rfind("letter\t", 0) == 0) programs = true;
    }
    ASSERT_EQ(letters.size(), 20u);
    EXPECT_EQ(letters[0], "A");
    EXPECT_EQ(letters[15], "P");
    EXPECT_EQ(letters[16], "-");
}

TEST(Listing, AnUnfollowableChainIsOneLineOnErrorAndStatusOne) {
    const struct { const char* what; const char* machineOrNull; const char* says; } cases[] = {
        {"overwritten first block", "broken", "signature 00h, not 4Dh"},
        {"endless chain", nullptr, "within 100 blocks"},
    };
    for (const auto& c : cases) {
        SimulatedPc pc;
        if (c.machineOrNull) {
            ASSERT_TRUE(buildMachine(c.machineOrNull, pc));
        } else {
            ImageBuilder b;
            b.startChain(0x0253);
            b.dosBlock(0xFFFF);
            b.install(pc);
        }
        std::ostringstream out, err;
        EXPECT_EQ(printListing(pc, out, err), 1) << c.what;
        EXPECT_EQ(out.str(), "") << c.what;
        std::vector<std::string> errLines = lines(err.str());
        ASSERT_EQ(errLines.size(), 1u) << c.what;
        EXPECT_NE(errLines[0].find(c.says), std::string::npos) << errLines[0];
    }
}

TEST(Listing, OneTableAloneAndControlBytesAsGlyphs) {
    SimulatedPc pc;
    ImageBuilder b;
    b.startChain(0x0253);
    b.dosBlock(0x0100);
    // A tab, a newline and an escape in a path must not split or steer the line.
    b.program({{"A=B"}, "C:\\A\tB\nC\x1B.COM", "", 0, 0x0040});
    b.endChain();
    b.install(pc);
    ImageReport report = gatherReport(pc, ImageSource{});
    const std::string blocksHeader = "mcb\tsignature\towner\tsize\tenvironment\tname";
    const std::string programsHeader = "letter\tpsp\tenvironment\tsize\tname";
    const std::string leftOutHeader = "psp\tenvironment\tsize\tmcb name\treason";
    const std::string path = "\tC:\\A○B◙C←.COM";
    const struct { ListTables tables; std::vector<std::string> starts; } cases[] = {
        {ListTables::blocks, {blocksHeader, "0253\tM", "0354\tM", "0357\tZ"}},
        {ListTables::programs, {programsHeader, "A\t", "", leftOutHeader}},
        {ListTables::both,
         {"# list of lists 0070:0026", blocksHeader, "0253\tM", "0354\tM", "0357\tZ", "", programsHeader, "A\t", "",
          leftOutHeader}},
    };
    for (const auto& c : cases) {
        std::ostringstream out, err;
        ASSERT_EQ(printListing(report, c.tables, out, err), 0);
        std::vector<std::string> all = lines(out.str());
        ASSERT_EQ(all.size(), c.starts.size()) << out.str();
        for (size_t i = 0; i < all.size(); ++i) {
            EXPECT_EQ(all[i].substr(0, c.starts[i].size()), c.starts[i]) << i;
            bool programRow = c.starts[i] == "0354\tM" || c.starts[i] == "0357\tZ" || c.starts[i] == "A\t";
            if (programRow) {
                EXPECT_EQ(all[i].substr(all[i].size() - path.size()), path) << all[i];
            }
        }
    }
}

// The name pool holds the paths of the 16 programs a run goes on with; the reports list
// every program, past the sixteenth too, and name each one in full (they used to run out
// of pool: the later names cut or empty).
TEST(Listing, EveryProgramIsNamedInFullPastTheSixteenth) {
    SimulatedPc pc;
    ImageBuilder b;
    b.startChain(0x0253);
    b.dosBlock(0x0010);
    constexpr int programs = 24;
    std::vector<std::string> paths;
    for (int i = 0; i < programs; ++i) {
        std::string path = "C:\\" + std::string(1, static_cast<char>('A' + i)) + std::string(93, 'P') + "\\T.COM";
        ASSERT_EQ(path.size(), 103u);
        paths.push_back(path);
        b.program({{}, path, "", 0, 0x0010});
    }
    b.freeBlock(0x0010);
    b.endChain();
    b.install(pc);
    ImageReport report = gatherReport(pc, ImageSource{});
    ASSERT_EQ(report.programs.size(), static_cast<size_t>(programs));
    for (int i = 0; i < programs; ++i) EXPECT_EQ(report.programs[i].name, paths[i]) << i;
    for (const BlockReport& block : report.blocks) {
        for (const ProgramReport& program : report.programs) {
            if (block.owner == program.psp) {
                EXPECT_EQ(block.name, program.name) << block.mcb;
            }
        }
    }

    std::ostringstream out, err;
    ASSERT_EQ(printListing(report, ListTables::programs, out, err), 0);
    std::vector<std::string> all = lines(out.str());
    ASSERT_GT(all.size(), static_cast<size_t>(programs));
    for (int i = 0; i < programs; ++i) {
        const std::string& line = all[1 + i];
        EXPECT_EQ(line.substr(line.rfind('\t') + 1), paths[i]) << i;
    }
    std::ostringstream json;
    printJsonReport(report, ImageSource{}, json);
    nlohmann::json document = nlohmann::json::parse(json.str());
    ASSERT_EQ(document["programs"].size(), static_cast<size_t>(programs));
    for (int i = 0; i < programs; ++i) EXPECT_EQ(document["programs"][i]["name"]["text"], paths[i]) << i;
}

// Every PSP that owns memory and is not on the overview is listed with why, under the name
// DOS 4 and later write into its block's MCB; bytes there that are not printable are no name.
TEST(Listing, ProgramsLeftOutAreListedWithWhy) {
    using namespace std::string_literals;
    SimulatedPc pc;
    ImageBuilder b;
    b.startChain(0x0253);
    b.dosBlock(0x0100);
    auto shell = b.program({{"COMSPEC=C:\\COMMAND.COM"}, std::nullopt, "", 0x000A, 0x0100});
    b.bytes(static_cast<uint16_t>(shell.psp - 1), 8, "COMMAND\0"s);
    // No environment at all.
    uint16_t bare = b.block(0, 0x0010);
    b.mcb(static_cast<uint16_t>(bare - 1), 'M', bare, 0x0010);
    b.bytes(static_cast<uint16_t>(bare - 1), 8, "BARE\0\0\0\0"s);
    b.psp(bare, 0);
    // Its environment given back to DOS; then one that names another program's block.
    uint16_t freed = b.freeBlock(0x0004);
    uint16_t tsr = b.block(0, 0x0010);
    b.mcb(static_cast<uint16_t>(tsr - 1), 'M', tsr, 0x0010);
    b.bytes(static_cast<uint16_t>(tsr - 1), 8, "FREED\0\x9B\x01"s);
    b.psp(tsr, freed);
    uint16_t borrower = b.block(0, 0x0010);
    b.mcb(static_cast<uint16_t>(borrower - 1), 'M', borrower, 0x0010);
    b.bytes(static_cast<uint16_t>(borrower - 1), 8, "\x01\x9B\xFF\0\0\0\0\0"s);  // stale, as other DOSes leave it
    b.psp(borrower, shell.environment);
    // An environment block of 0 paragraphs.
    uint16_t empty = b.block(0, 0x0000);
    uint16_t sized = b.block(0, 0x0010);
    b.mcb(static_cast<uint16_t>(empty - 1), 'M', sized, 0x0000);
    b.mcb(static_cast<uint16_t>(sized - 1), 'M', sized, 0x0010);
    b.psp(sized, empty);
    // One of FFFFh paragraphs, outside the chain: the size word is unsigned.
    constexpr uint16_t huge = 0x7000;
    uint16_t hugeOwner = b.block(0, 0x0010);
    b.mcb(static_cast<uint16_t>(hugeOwner - 1), 'M', hugeOwner, 0x0010);
    b.mcb(static_cast<uint16_t>(huge - 1), 'M', hugeOwner, 0xFFFF);
    b.psp(hugeOwner, huge);
    auto listed = b.program({{"A=B"}, "c:\\tsr.com", "", 0, 0x0040});
    b.endChain();
    b.install(pc);
    ImageReport report = gatherReport(pc, ImageSource{});
    ASSERT_EQ(report.programs.size(), 1u);
    EXPECT_EQ(report.programs[0].psp, listed.psp);

    std::ostringstream out, err;
    ASSERT_EQ(printListing(report, ListTables::programs, out, err), 0);
    std::vector<std::string> all = lines(out.str());
    auto hex = [](uint16_t v) {
        char t[5];
        std::snprintf(t, sizeof t, "%04X", v);
        return std::string(t);
    };
    const std::vector<std::string> leftOut = {
        "psp\tenvironment\tsize\tmcb name\treason",
        hex(shell.psp) + "\t" + hex(shell.environment) + "\t4256\tCOMMAND\tno path behind its environment strings (a "
                                                          "primary shell, or a program started without one)",
        hex(bare) + "\t0000\t256\tBARE\tno environment (the word at PSP 2Ch is 0)",
        hex(tsr) + "\t" + hex(freed) + "\t256\tFREED\tenvironment not its own: its block is free",
        hex(borrower) + "\t" + hex(shell.environment) + "\t256\t\tenvironment not its own: its block belongs to PSP " +
            hex(shell.psp),
        hex(sized) + "\t" + hex(empty) + "\t256\t\tenvironment size out of range: 0000h paragraphs",
        hex(hugeOwner) + "\t" + hex(huge) + "\t256\t\tenvironment size out of range: FFFFh paragraphs",
    };
    ASSERT_GE(all.size(), leftOut.size());
    EXPECT_EQ(std::vector<std::string>(all.end() - static_cast<long>(leftOut.size()), all.end()), leftOut);
}

}  // namespace
