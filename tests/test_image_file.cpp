// Raw memory images: finding the list of lists, and the files that cannot be used.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "command_runner.h"
#include "platform/host/pc/image_builder.h"
#include "real_list_of_lists.h"
#include "platform/host/image/image_file.h"
#include "platform/host/pc/machines.h"
#include "platform/host/pc/simulated_pc.h"
#include "scan/scan.h"
#include "scan/tables.h"

namespace {

// A short chain at 0253h, with the list of lists wherever a case puts it.
ImageBuilder chainAt0253() {
    ImageBuilder b;
    b.mcb(0x0253, 'M', 0x0008, 0x0010);
    b.mcb(0x0264, 'Z', 0x0008, 0x0100);
    return b;
}

TEST(ImageFile, TheListOfListsIsFoundBehindEachDosVersionsNulHeader) {
    const struct { const char* dos; uint32_t distance; } cases[] = {
        {"3.1 and later", 0x22}, {"3.0", 0x28}, {"2.x", 0x17}};
    for (const auto& c : cases) {
        ImageBuilder b = chainAt0253();
        constexpr uint32_t header = 0x1200;
        uint32_t lol = header - c.distance;
        b.word(0, static_cast<uint16_t>(lol - 2), 0x0253);
        b.nulDevice(0, static_cast<uint16_t>(header));
        auto found = findListOfLists(b.image());
        ASSERT_TRUE(found.has_value()) << c.dos;
        EXPECT_EQ(uint32_t{found->segment} * 16 + found->offset, lol) << c.dos;
        EXPECT_GE(found->offset, 2) << c.dos;
    }
}

TEST(ImageFile, ACandidateCountsOnlyWhenItsWordNamesAnMcb) {
    const struct { const char* what; uint16_t attribute; const char* name; uint8_t signature; bool found; } cases[] = {
        {"M block", 0x8004, "NUL     ", 'M', true},
        {"Z block", 0x8004, "NUL     ", 'Z', true},
        {"neither M nor Z", 0x8004, "NUL     ", 0x00, false},
        {"not a character device", 0x0004, "NUL     ", 'M', false},
        {"another name", 0x8004, "NUL2    ", 'M', false},
    };
    for (const auto& c : cases) {
        ImageBuilder b;
        b.mcb(0x0300, c.signature, 0x0008, 0x0100);
        b.word(0x0100, 0x0024, 0x0300);  // list of lists at 0100:0026
        b.word(0x0100, 0x0048 + 4, c.attribute);
        b.bytes(0x0100, 0x0048 + 0x0A, c.name);
        EXPECT_EQ(findListOfLists(b.image()).has_value(), c.found) << c.what;
    }
}

TEST(ImageFile, AChainThatReachesItsLastBlockIsPreferred) {
    ImageBuilder b = chainAt0253();
    // A first, lower candidate whose chain never ends (a block that points at itself).
    b.mcb(0x0400, 'M', 0x0008, 0xFFFF);
    b.word(0, 0x1000 - 0x22 - 2, 0x0400);
    b.nulDevice(0, 0x1000);
    b.word(0, 0x1800 - 0x22 - 2, 0x0253);
    b.nulDevice(0, 0x1800);
    auto found = findListOfLists(b.image());
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(uint32_t{found->segment} * 16 + found->offset, 0x1800u - 0x22);

    ImageBuilder onlyBroken;
    onlyBroken.mcb(0x0400, 'M', 0x0008, 0xFFFF);
    onlyBroken.word(0, 0x1000 - 0x22 - 2, 0x0400);
    onlyBroken.nulDevice(0, 0x1000);
    found = findListOfLists(onlyBroken.image());
    ASSERT_TRUE(found.has_value());  // still the only candidate: the scan reports the chain
    EXPECT_EQ(uint32_t{found->segment} * 16 + found->offset, 0x1000u - 0x22);
}

// DOS's list of lists at 0116:0026 with the fields each case keeps, and below it a bare
// NUL header (a copy in a buffer, say) whose list names another chain that is sound too.
ImageBuilder realAndDecoy(RealFields fields) {
    ImageBuilder b;
    b.startChain(0x0255, 0x0116, 0x0026);
    b.dosBlock(0x0100);
    b.freeBlock(0x0100);
    b.endChain();
    realListOfLists(b, 0x0116, 0x0026, fields);
    decoyNulHeader(b, 0x0800, 0x0090);
    return b;
}

TEST(ImageFile, EachFieldOfARealListOfListsOutweighsADecoyNulHeader) {
    const struct { const char* what; RealFields fields; int passed; } cases[] = {
        {"all fields", {}, 4},
        {"CON pointer only", {true, false, false, false}, 1},
        {"CLOCK$ pointer only", {false, true, false, false}, 1},
        {"device chain only", {false, false, true, false}, 1},
        {"upper-memory word only", {false, false, false, true}, 1},
    };
    for (const auto& c : cases) {
        ImageBuilder b = realAndDecoy(c.fields);
        std::vector<ListOfListsCandidate> candidates = listOfListsCandidates(b.image());
        std::optional<size_t> chosen = chooseListOfLists(candidates);
        ASSERT_TRUE(chosen.has_value()) << c.what;
        const ListOfListsCandidate& real = candidates[*chosen];
        EXPECT_EQ(real.address.segment, 0x0116) << c.what;
        EXPECT_EQ(real.address.offset, 0x0026) << c.what;
        EXPECT_EQ(real.layout, DosLayout::dos31) << c.what;
        EXPECT_EQ(real.checks.passed(), c.passed) << c.what;
        // The decoy was seen, lower in memory, with a sound chain of its own.
        size_t decoys = 0;
        for (const ListOfListsCandidate& other : candidates) {
            if (other.nulHeader == 0x0800 && other.chainEnds && other.checks.passed() == 0) ++decoys;
        }
        EXPECT_EQ(decoys, 1u) << c.what;
    }
    // With no field to tell them apart the lower header wins, as before.
    ImageBuilder bare = realAndDecoy({false, false, false, false});
    auto found = findListOfLists(bare.image());
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(uint32_t{found->segment} * 16 + found->offset, 0x0800u - 0x22);
}

// Device pointers of the list of lists may point anywhere: the fields behind a header at
// the top of the address space are read as past the end, never at an address no
// segment:offset can form.
TEST(ImageFile, DevicePointersAtTheTopOfTheAddressSpaceReadNothingBeyondIt) {
    ImageBuilder b = chainAt0253();
    b.startChain(0x0253);  // list of lists at 0070:0026 with its NUL header
    for (uint16_t field : {0x08, 0x0C}) {  // CLOCK$ and CON pointers: FFFF:FFF8
        b.word(0x0070, static_cast<uint16_t>(0x0026 + field), 0xFFF8);
        b.word(0x0070, static_cast<uint16_t>(0x0026 + field + 2), 0xFFFF);
    }
    SimulatedPc pc;
    pc.setImage(b.image());
    std::vector<ListOfListsCandidate> candidates = listOfListsCandidates(pc);
    EXPECT_FALSE(candidates.empty());
    EXPECT_EQ(pc.readsOutsideAddressSpace(), 0u);
}

TEST(ImageFile, ASavedMachineLoadsAndScansAsBuilt) {
    CommandDir dir;
    for (std::string name : {"demo", "sixteen", "empty"}) {
        int16_t builtCount = 0;
        std::vector<uint8_t> image;
        {
            SimulatedPc pc;
            ASSERT_TRUE(buildMachine(name, pc));
            image = pc.image();
            clearTables();
            ASSERT_EQ(scanMemory(), ChainEnd::lastBlock) << name;
            builtCount = programCount;
        }
        SimulatedPc pc;
        std::string error;
        ASSERT_TRUE(loadImageFile(dir.write(name + ".bin", image), std::nullopt, pc, error)) << error;
        clearTables();
        ASSERT_EQ(scanMemory(), ChainEnd::lastBlock) << name;
        EXPECT_EQ(programCount, builtCount) << name;
    }
}

TEST(ImageFile, TheGivenListOfListsIsUsedWithoutSearching) {
    CommandDir dir;
    ImageBuilder b = chainAt0253();  // no NUL header at all
    b.word(0x0070, 0x0024, 0x0253);
    SimulatedPc pc;
    std::string error;
    ASSERT_TRUE(loadImageFile(dir.write("plain.bin", b.image()), SegmentOffset{0x0070, 0x0026}, pc, error));
    EXPECT_EQ(pc.lolSegment(), 0x0070);
    EXPECT_EQ(pc.lolOffset(), 0x0026);
}

TEST(ImageFile, OnlyTheAddressableBytesOfALargerFileAreRead) {
    CommandDir dir;
    ImageBuilder b = chainAt0253();
    b.word(0x0070, 0x0024, 0x0253);
    std::vector<uint8_t> big = b.image();
    big.resize(0x110000 + 4096, 0xAA);
    SimulatedPc pc;
    std::string error;
    ASSERT_TRUE(loadImageFile(dir.write("big.bin", big), SegmentOffset{0x0070, 0x0026}, pc, error));
    EXPECT_EQ(pc.image().size(), SimulatedPc::addressLimit);
}

TEST(ImageFile, UnusableFilesGiveTheReasonInOneLine) {
    CommandDir dir;
    std::string empty = dir.write("empty.bin", {});
    std::string noList = dir.write("zeros.bin", std::vector<uint8_t>(0x10000, 0));
    const struct { const char* what; std::string path; const char* reason; } cases[] = {
        {"missing", dir.path() + "/absent.bin", "No such file or directory"},
        {"directory", dir.path(), "directory"},
        {"empty", empty, "empty"},
        {"no list of lists", noList, "--lol"},
    };
    for (const auto& c : cases) {
        SimulatedPc pc;
        std::string error;
        EXPECT_FALSE(loadImageFile(c.path, std::nullopt, pc, error)) << c.what;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << c.what;
        EXPECT_TRUE(pc.image().empty()) << c.what;
    }
}

}  // namespace
