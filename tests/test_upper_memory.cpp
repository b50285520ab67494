// Upper memory: the simulated PC links the upper memory blocks into the chain for the walk,
// as DOS 5 does on INT 21h AX=5803h, and only where the image really holds them.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "platform/host/cli/listing.h"
#include "platform/host/pc/machines.h"
#include "platform/host/pc/simulated_pc.h"
#include "scan/dos_memory.h"
#include "scan/name_pool.h"
#include "scan/scan.h"
#include "scan/segments.h"
#include "scan/tables.h"

namespace {

// The upper machine's layout, as an independent check (see machines.cpp).
constexpr uint32_t firstUpperMcbWord = 0x1160 + 0x26 + 0x66;  // list of lists 0116:0026, + 66h
constexpr uint16_t lastConventionalMcb = 0x0601;            // the running program's block
constexpr uint16_t upperLinkMcb = 0x9FFF;

std::string name(NameRef n) { return std::string(nameBytes(n), n.length); }

struct Row {
    std::string name;
    int32_t size;
};

std::vector<Row> programs() {
    std::vector<Row> rows;
    for (int16_t p = 1; p <= programCount; ++p) rows.push_back({name(programTable[p].name), programTable[p].sizeBytes});
    return rows;
}

bool operator==(const Row& a, const Row& b) { return a.name == b.name && a.size == b.size; }
std::ostream& operator<<(std::ostream& out, const Row& r) { return out << r.name << " " << r.size; }

// Env block 7 paragraphs (112 bytes) for every program here, as the builder sizes them.
const std::vector<Row> conventionalOnly = {
    {"C:\\DOS\\SHARE.EXE", 112 + 4368},
    {"C:\\UTILS\\SCRNCAP.COM", 112 + 2304},
    {"C:\\UTILS\\SLINGER.COM", 112 + 630736 - 16},  // the last block: one paragraph less
};
const std::vector<Row> linked = {
    {"C:\\DOS\\SHARE.EXE", 112 + 4368},
    {"C:\\UTILS\\SCRNCAP.COM", 112 + 2304 + 4096},  // its capture buffer lies high
    {"C:\\UTILS\\SLINGER.COM", 112 + 630736},       // no longer the last block
    {"C:\\MOUSE\\MOUSE.COM", 112 + 17152},
    {"C:\\DOS\\DOSKEY.COM", 112 + 4064},
};

TEST(UpperMemory, ProgramsLoadedHighAreListedWithAllTheirBlocks) {
    SimulatedPc pc;
    ASSERT_TRUE(buildMachine("upper", pc));
    const std::vector<uint8_t> image = pc.image();
    clearTables();
    ASSERT_EQ(scanMemory(), ChainEnd::lastBlock);
    EXPECT_EQ(programs(), linked);
    EXPECT_EQ(name(blockTable[blockCount].name), "MCB Vrij");  // upper memory's last block
    // The link lasted for the walk only, and the image was never written.
    EXPECT_FALSE(pc.upperMemoryLinked());
    EXPECT_EQ(readMemoryByte(lastConventionalMcb, 0), 'Z');
    EXPECT_EQ(pc.image(), image);
}

TEST(UpperMemory, TheLinkTurnsOnlyTheConventionalLastBlockIntoAnMBlock) {
    SimulatedPc pc;
    ASSERT_TRUE(buildMachine("upper", pc));
    linkUpperMemory();
    EXPECT_TRUE(pc.upperMemoryLinked());
    EXPECT_EQ(readMemoryByte(lastConventionalMcb, 0), 'M');
    EXPECT_EQ(readMemoryByte(upperLinkMcb, 0), 'M');
    EXPECT_EQ(readMemoryByte(lastConventionalMcb, 1), pc.image()[lastConventionalMcb * 16 + 1]);
    restoreUpperMemoryLink();
    EXPECT_FALSE(pc.upperMemoryLinked());
    EXPECT_EQ(readMemoryByte(lastConventionalMcb, 0), 'Z');
}

TEST(UpperMemory, WithoutUpperBlocksToLinkTheChainIsConventionalMemory) {
    const struct {
        const char* what;
        void (*change)(std::vector<uint8_t>&);
        const std::vector<Row>& expected;
    } cases[] = {
        {"no upper memory (FFFFh at 66h)",
         [](std::vector<uint8_t>& m) { m[firstUpperMcbWord] = m[firstUpperMcbWord + 1] = 0xFF; }, conventionalOnly},
        {"66h names a segment the conventional chain does not end at",
         [](std::vector<uint8_t>& m) { m[firstUpperMcbWord + 1] = 0xC8; }, conventionalOnly},
        {"a dump of conventional memory only", [](std::vector<uint8_t>& m) { m.resize(0xA0000); },
         conventionalOnly},
        {"an upper chain that loops",
         [](std::vector<uint8_t>& m) { m[0xCE410 + 3] = m[0xCE410 + 4] = 0xFF; m[0xCE410] = 'M'; },
         conventionalOnly},
        {"a dump taken while linked", [](std::vector<uint8_t>& m) { m[lastConventionalMcb * 16] = 'M'; }, linked},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SimulatedPc pc;
        ASSERT_TRUE(buildMachine("upper", pc));
        std::vector<uint8_t> image = pc.image();
        c.change(image);
        pc.setImage(image);
        clearTables();
        ASSERT_EQ(scanMemory(), ChainEnd::lastBlock);
        EXPECT_EQ(programs(), c.expected);
        EXPECT_FALSE(pc.upperMemoryLinked());
    }
}

TEST(UpperMemory, TheListingShowsTheUpperBlocksAsTheWalkSawThem) {
    SimulatedPc pc;
    ASSERT_TRUE(buildMachine("upper", pc));
    std::ostringstream out, err;
    ASSERT_EQ(printListing(pc, out, err), 0);
    const std::string text = out.str();
    EXPECT_NE(text.find("\n0601\tM\t0602\t630736\t05FA\tC:\\UTILS\\SLINGER.COM\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\n9FFF\tM\t0008\t163840\t0000\tDOS\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nC808\tM\tC809\t17152\tC801\tC:\\MOUSE\\MOUSE.COM\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nCE41\tZ\t0000\t"), std::string::npos) << text;
    EXPECT_NE(text.find("\nB\t0528\t0520\t6512\tC:\\UTILS\\SCRNCAP.COM\n"), std::string::npos) << text;
    EXPECT_FALSE(pc.upperMemoryLinked());
}

}  // namespace
