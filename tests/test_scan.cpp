// The memory scan on small images: block naming, sizes, the program table, chain errors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/host/pc/image_builder.h"
#include "platform/host/pc/simulated_pc.h"
#include "scan/dos_memory.h"
#include "scan/name_pool.h"
#include "scan/scan.h"
#include "scan/segments.h"
#include "scan/tables.h"

namespace {

std::string text(NameRef name) { return std::string(nameBytes(name), name.length); }
std::string blockName(int16_t row) { return text(blockTable[row].name); }
std::string programName(int16_t row) { return text(programTable[row].name); }

class ScanTest : public ::testing::Test {
protected:
    void SetUp() override { clearTables(); }
    void install() { b.install(pc); }
    // The current block row 1 with the given owner and environment, as the walk leaves it.
    void currentRow(uint16_t owner, uint16_t environment) {
        blockCount = 1;
        blockTable[1].ownerSegment = storedSegment(owner);
        blockTable[1].environmentSegment = storedSegment(environment);
    }
    SimulatedPc pc;
    ImageBuilder b;
};

// --- Block naming ---

constexpr uint16_t ownerPsp = 0x1000;
constexpr uint16_t environmentSegment = 0x2001;  // its MCB at 2000h

constexpr uint16_t sameOwner = 0xFFFF;  // the environment's MCB names the owner itself

struct NamingCase {
    const char* what;
    uint16_t owner;
    bool pspSignature;  // CD 20h at the owner's segment
    uint16_t environment;
    uint16_t paragraphs;  // size word of the environment's MCB
    std::vector<std::pair<uint16_t, std::string>> bytes;  // at environment:offset
    std::string expected;
    uint16_t environmentOwner = sameOwner;  // owner word of the environment's MCB
};

// Stale bytes as real shells leave them behind the strings of their master environment.
std::string staleBehind(const std::string& strings, size_t at, const std::string& stale) {
    std::string block = strings;
    block.resize(at, '\xF6');
    return block + stale;
}

TEST_F(ScanTest, BlocksAreNamedFromTheirOwnerAndEnvironment) {
    using namespace std::string_literals;
    const std::string strings = "PATH=C:\\BIN\0PROMPT=$P$G\0\0"s;
    const NamingCase cases[] = {
        {"free block", 0, false, 0, 0, {}, "MCB Vrij"},
        {"owner without a PSP", 0x0008, false, 0, 0, {}, "DOS"},
        {"PSP holding no environment", ownerPsp, true, 0, 0, {}, "shell"},
        {"path behind the strings", ownerPsp, true, environmentSegment, 4,
         {{0, strings + "\x01\0c:\\bin\\tsr.com\0"s}}, "C:\\BIN\\TSR.COM"},
        {"strings without a count word", ownerPsp, true, environmentSegment, 4, {{0, strings}}, "shell"},
        // Only the word right behind the strings counts: a value ending in 01h used to
        // hand the name to the next string.
        {"value ending in 01h", ownerPsp, true, environmentSegment, 4,
         {{0, "KEY=\x01\0c:\\next.com\0\0\x01\0c:\\real.com\0"s}}, "C:\\REAL.COM"},
        // An empty path is no path (it used to give the empty name).
        {"empty path", ownerPsp, true, environmentSegment, 4, {{0, "A=B\0\0\x01\0\0"s}}, "shell"},
        {"count word 0100h", ownerPsp, true, environmentSegment, 4, {{0, "A=B\0\0\0\x01c:\\x.com\0"s}}, "shell"},
        // INSTALL= on MS-DOS 4.00: no strings, so the pair stands at offset 0.
        {"environment without strings", ownerPsp, true, environmentSegment, 2,
         {{0, "\0\0\x01\0A:\\TSRI.COM\0"s}}, "A:\\TSRI.COM"},
        // FreeCOM: a stale 01h 00h right behind its strings, then 00h.
        {"FreeDOS master environment", ownerPsp, true, environmentSegment, 32,
         {{0, staleBehind("COMSPEC=A:\\COMMAND.COM\0PATH=A:\\\0\0"s, 33, "\x01\0\0\x8B\x46\x01\0\xC3"s)}}, "shell"},
        // EDR-DOS with upper memory: the strings end at 3Ah, a 01h 00h lies at 7Ch.
        {"EDR-DOS master environment", ownerPsp, true, environmentSegment, 16,
         {{0, staleBehind("COMSPEC=A:\\COMMAND.COM\0OS=DRDOS\0PATH=A:\\\0TEMP=A:\\T\0VER=7\0\0"s, 0x7C, "\x01\0\0"s)}},
         "shell"},
        // MS-DOS 4.00 with /E:512: 01h 00h inside stale message text, "l" behind it.
        {"MS-DOS 4.00 master environment", ownerPsp, true, environmentSegment, 32,
         {{0, staleBehind("COMSPEC=A:\\COMMAND.COM\0PROMPT=$P$G\0\0"s, 217, "\x01\0l\0ijst\0"s)}}, "shell"},
        {"environment of another PSP", ownerPsp, true, environmentSegment, 4,
         {{0, strings + "\x01\0c:\\other.com\0"s}}, "shell", 0x3000},
        {"environment block that is free", ownerPsp, true, environmentSegment, 4,
         {{0, strings + "\x01\0c:\\freed.com\0"s}}, "shell", 0},
        // A path is read only inside its own block: behind it lies the next MCB. The count
        // word in the block's last two bytes leaves no byte for a path.
        {"count word in the last two bytes", ownerPsp, true, environmentSegment, 1,
         {{0, "ABCDEFGHIJKL\0\0\x01\0M\x15\x01\x10"s + "c:\\behind.com\0"s}}, "shell"},
        {"path without 00h before the block's end", ownerPsp, true, environmentSegment, 2,
         {{0, "A=1\0\0\x01\0C:\\ABCDEFGHIJKLMNOPQRSTUVM\x15\x01\x10\0"s}}, "C:\\ABCDEFGHIJKLMNOPQRSTUV"},
        {"path whose 00h is the block's last byte", ownerPsp, true, environmentSegment, 2,
         {{0, "A=1\0\0\x01\0C:\\ABCDEFGHIJKLMNOPQRSTU\0M\x15\x01\x10\0"s}}, "C:\\ABCDEFGHIJKLMNOPQRSTU"},
        {"count word past the block's end", ownerPsp, true, environmentSegment, 1,
         {{0, "ABCDEFGHIJKLM\0\0\x01\0c:\\no.com\0"s}}, "shell"},
        {"pair past the block's end", ownerPsp, true, environmentSegment, 1,
         {{0, "ABCDEFGHIJKLMNO\0\0\x01\0c:\\no.com\0"s}}, "shell"},
        {"size 0", ownerPsp, true, environmentSegment, 0, {{0, "\0\0\x01\0c:\\x.com\0"s}}, "shell"},
        {"size 2048 reaches the block's end", ownerPsp, true, environmentSegment, 2048,
         {{0, std::string(32753, 'v')}, {32753, "\0\0\x01\0c:\\far.com\0"s}}, "C:\\FAR.COM"},
        {"size 2049", ownerPsp, true, environmentSegment, 2049, {{0, "\0\0\x01\0c:\\x.com\0"s}}, "shell"},
        // Sizes above 2048 are out of range whatever they are modulo 4096.
        {"size 4097", ownerPsp, true, environmentSegment, 4097, {{0, "\0\0\x01\0c:\\wrap.com\0"s}}, "shell"},
        {"size FFFFh", ownerPsp, true, environmentSegment, 0xFFFF, {{0, "\0\0\x01\0c:\\neg.com\0"s}}, "shell"},
        {"bytes of 80h and above stay", ownerPsp, true, environmentSegment, 2,
         {{0, "\0\0\x01\0c:\\\x82t\xe9\xa4z.com\0"s}}, "C:\\\x82T\xe9\xa4Z.COM"},
        {"only a..z are raised", ownerPsp, true, environmentSegment, 2,
         {{0, "\0\0\x01\0a`z{@[~\0"s}}, "A`Z{@[~"},
        {"lower-case shell path", ownerPsp, true, environmentSegment, 2, {{0, "\0\0\x01\0shell\0"s}}, "SHELL"},
    };
    for (const NamingCase& c : cases) {
        ImageBuilder image;
        if (c.pspSignature) image.psp(c.owner, c.environment);
        image.bytes(0x0008, 0, "\x20\xCD");  // not a PSP: the bytes the wrong way round
        uint16_t environmentOwner = c.environmentOwner == sameOwner ? c.owner : c.environmentOwner;
        if (c.environment != 0) image.mcb(static_cast<uint16_t>(c.environment - 1), 'M', environmentOwner, c.paragraphs);
        for (const auto& [offset, data] : c.bytes) image.bytes(c.environment, offset, data);
        image.install(pc);
        clearTables();
        currentRow(c.owner, c.environment);
        nameBlock();
        EXPECT_EQ(blockName(1), c.expected) << c.what;
    }
}

TEST_F(ScanTest, APathCopyStopsAtItsBound) {
    b.mcb(environmentSegment - 1, 'M', ownerPsp, 32);
    b.psp(ownerPsp, environmentSegment);
    b.bytes(environmentSegment, 0, std::string("\0\0\x01\0", 4) + std::string(300, 'x'));
    install();
    currentRow(ownerPsp, environmentSegment);
    nameBlock();
    EXPECT_EQ(blockName(1), std::string(maxPathLength, 'X'));
}

// --- Fields of a block ---

TEST_F(ScanTest, OwnerAndEnvironmentAreStoredAsSignedSegments) {
    struct Case {
        const char* what;
        uint16_t owner;
        const char* pspStart;  // two bytes at the owner's segment, or null
        uint16_t environmentWord;
        int32_t storedOwner, storedEnvironment;
    };
    const Case cases[] = {
        {"free block", 0x0000, nullptr, 0, 0, 0},
        {"DOS owner", 0x0008, nullptr, 0, 8, 0},
        {"CD 20h at a high segment", 0x9000, "\xCD\x20", 0xA123, -28672, -24285},
        {"20h CDh is not a PSP", 0x1000, "\x20\xCD", 0x1234, 4096, 0},
        {"PSP holding 0", 0x1000, "\xCD\x20", 0x0000, 4096, 0},
        {"PSP holding 7FFFh", 0x1000, "\xCD\x20", 0x7FFF, 4096, 32767},
    };
    for (const Case& c : cases) {
        ImageBuilder image;
        image.mcb(0x0500, 'M', c.owner, 0x10);
        if (c.pspStart) {
            image.bytes(c.owner, 0, c.pspStart);
            image.word(c.owner, 0x2C, c.environmentWord);
        }
        image.install(pc);
        blockCount = 1;
        mcbSegment = 0x0500;
        readBlockOwner();
        readBlockEnvironment();
        EXPECT_EQ(blockTable[1].ownerSegment, c.storedOwner) << c.what;
        EXPECT_EQ(blockTable[1].environmentSegment, c.storedEnvironment) << c.what;
        EXPECT_EQ(toSegment(blockTable[1].ownerSegment), c.owner) << c.what;
    }
}

TEST_F(ScanTest, AWordAtOffsetFFFFhTakesItsHighByteFromOffset0) {
    b.byte(0x3000, 0xFFFF, 0x34).byte(0x3000, 0x0000, 0x12).byte(0x3000 + 0x1000, 0x0000, 0x99);
    install();
    EXPECT_EQ(readMemoryWord(0x3000, 0xFFFF), 0x1234);
}

TEST_F(ScanTest, BlockSizesFollowTheSizeWords) {
    // 9000h paragraphs, then the last block 9000h + 1 paragraphs further on.
    b.mcb(0x0100, 'M', 0x0008, 0x9000);
    b.mcb(0x9101, 'X', 0x0008, 0x0010);  // neither M nor Z: walked through like M
    b.mcb(0x9112, 'Z', 0x0008, 0x2000);
    b.listOfLists(0x0070, 0x0026, 0x0100);
    install();
    ASSERT_EQ(scanMemory(), ChainEnd::lastBlock);
    ASSERT_EQ(blockCount, 3);
    EXPECT_EQ(blockTable[1].sizeBytes, 16 * 0x9000);
    EXPECT_EQ(blockTable[2].sizeBytes, 16 * 0x10);
    EXPECT_EQ(freeParagraphs, 1);
    EXPECT_EQ(blockTable[3].sizeBytes, 16 * 0x1FFF);
    EXPECT_EQ(toSegment(mcbSegment), 0x9112);
}

TEST_F(ScanTest, TheLastBlockLosesFreeParagraphsModulo65536) {
    const struct { uint16_t size; int32_t freeParagraphs; int32_t bytes; } cases[] = {
        {0x2000, 1, 16 * 0x1FFF},
        {0x0010, 0x20, 16 * 0xFFF0},
        {0x0001, 1, 0},
        {0x0000, 1, 16 * 0xFFFF},
        {0xFFFF, 0x10001, 16 * 0xFFFE},
    };
    for (const auto& c : cases) {
        ImageBuilder image;
        image.mcb(0x0400, 'Z', 0x0008, c.size);
        image.install(pc);
        blockCount = 1;
        mcbSegment = 0x0400;
        freeParagraphs = c.freeParagraphs;
        readLastBlockSize();
        EXPECT_EQ(blockTable[1].sizeBytes, c.bytes) << c.size << " - " << c.freeParagraphs;
    }
}

// --- The program table ---

TEST_F(ScanTest, ProgramsAreOneRowPerOwnerInChainOrder) {
    b.startChain(0x0253);
    b.dosBlock(0x0100);
    b.program({{"COMSPEC=C:\\COMMAND.COM"}, std::nullopt, "", 0x000A, 0x0100});  // the shell
    auto first = b.program({{"PATH=C:\\"}, "c:\\first.com", "", 0, 0x0040});
    auto second = b.program({{"PATH=C:\\"}, "c:\\second.com", " /x", 0, 0x0020});
    b.block(first.psp, 0x0080);  // first's third block, behind second's blocks
    b.freeBlock(0x0010);
    auto upper = b.program({{}, "shell", "", 0, 0x0010});  // upper-cased: SHELL is listed
    // A resident program whose PSP names no environment.
    uint16_t bare = b.block(0, 0x0010);
    b.mcb(static_cast<uint16_t>(bare - 1), 'M', bare, 0x0010);
    b.psp(bare, 0);
    b.lastProgram({{"PATH=C:\\"}, "c:\\utils\\slinger.com", "", 0, 0});
    install();

    ASSERT_EQ(scanMemory(), ChainEnd::lastBlock);
    ASSERT_EQ(programCount, 4);
    EXPECT_EQ(programName(1), "C:\\FIRST.COM");
    EXPECT_EQ(programName(2), "C:\\SECOND.COM");
    EXPECT_EQ(programName(3), "SHELL");
    EXPECT_EQ(programName(4), "C:\\UTILS\\SLINGER.COM");
    EXPECT_EQ(toSegment(programTable[1].pspSegment), first.psp);
    EXPECT_EQ(toSegment(programTable[1].environmentSegment), first.environment);
    EXPECT_EQ(toSegment(programTable[2].pspSegment), second.psp);
    EXPECT_EQ(toSegment(programTable[3].pspSegment), upper.psp);
    int16_t envParagraphs = ImageBuilder::environmentSize({"PATH=C:\\"}, "c:\\first.com");
    EXPECT_EQ(programTable[1].sizeBytes, 16 * (envParagraphs + 0x0040 + 0x0080));
    // Every row's size is the sum over the blocks of its owner.
    for (int16_t p = 1; p <= programCount; ++p) {
        int32_t sum = 0;
        for (int16_t r = 1; r <= blockCount; ++r) {
            if (blockTable[r].ownerSegment == programTable[p].pspSegment) sum += blockTable[r].sizeBytes;
        }
        EXPECT_EQ(programTable[p].sizeBytes, sum) << p;
    }
}

// A TSR that gave its environment block back but left the segment in its PSP is left out,
// as one without an environment is, whatever now lies in that block: its own stale strings,
// or the next program's environment, which DOS often puts in the hole. (It used to be
// listed under the path found there, so two rows could claim the same program.)
TEST_F(ScanTest, AFreedEnvironmentNamesNoProgramEvenWhenReused) {
    b.startChain(0x0253);
    b.dosBlock(0x0100);
    // A's freed block still holds its old strings and path.
    uint16_t freedA = b.freeBlock(0x0004);
    uint16_t a = b.block(0, 0x0020);
    b.mcb(static_cast<uint16_t>(a - 1), 'M', a, 0x0020);
    b.psp(a, freedA);
    b.bytes(freedA, 0, std::string("X=1\0\0\x01\0c:\\old.com\0", 19));
    // C's freed block now is D's environment.
    uint16_t reused = b.block(0, 0x0004);
    uint16_t c = b.block(0, 0x0020);
    b.mcb(static_cast<uint16_t>(c - 1), 'M', c, 0x0020);
    b.psp(c, reused);
    uint16_t d = b.block(0, 0x0020);
    b.mcb(static_cast<uint16_t>(d - 1), 'M', d, 0x0020);
    b.psp(d, reused);
    b.mcb(static_cast<uint16_t>(reused - 1), 'M', d, 0x0004);
    b.environment(reused, {"Y=2"}, std::string("c:\\next.com"));
    b.freeBlock(0x0010);
    b.endChain();
    install();

    ASSERT_EQ(scanMemory(), ChainEnd::lastBlock);
    ASSERT_EQ(programCount, 1);
    EXPECT_EQ(programName(1), "C:\\NEXT.COM");
    EXPECT_EQ(programTable[1].pspSegment, storedSegment(d));
    EXPECT_EQ(programTable[1].sizeBytes, 16 * (0x0004 + 0x0020));  // its environment and its own block
}

TEST_F(ScanTest, BuildingTheProgramTableStartsFromAnEmptyTable) {
    programCount = 7;
    blockCount = 2;
    blockTable[1] = MemoryBlock{freeBlockName, 160, 0, 0};
    blockTable[2] = MemoryBlock{shellName, 320, storedSegment(0x0500), storedSegment(0x0400)};
    buildProgramTable();
    EXPECT_EQ(programCount, 0);
}

TEST_F(ScanTest, ManyPathNamesNeverBecomeShellOrChangeTheCount) {
    // Twenty programs of three blocks each, every path longer than the copy bound.
    b.startChain(0x0253);
    b.dosBlock(0x0010);
    constexpr int programs = 20;
    for (int i = 0; i < programs; ++i) {
        std::string path = "c:\\" + std::string(1, static_cast<char>('a' + i)) + std::string(200, 'p');
        auto loaded = b.program({{}, path, "", 0, 0x0010});
        b.block(loaded.psp, 0x0001);
    }
    b.freeBlock(0x0010);
    b.endChain();
    install();

    ASSERT_EQ(scanMemory(), ChainEnd::lastBlock);
    ASSERT_EQ(programCount, programs);
    for (int16_t p = 1; p <= programCount; ++p) {
        std::string name = programName(p);
        EXPECT_NE(name, "shell") << p;
        if (p <= static_cast<int16_t>(pooledPaths)) {
            EXPECT_EQ(name.size(), maxPathLength) << p;
            EXPECT_EQ(name.substr(0, 4), std::string("C:\\") + static_cast<char>('A' + p - 1)) << p;
        }
    }
}

// --- Chains that cannot be followed ---

struct ChainCase {
    const char* what;
    void (*build)(ImageBuilder&);
    ChainEnd end;
};

void firstBlockLast(ImageBuilder& b) {
    b.startChain(0x0253);
    b.dosBlock(0x0010);
    b.endChain();
}
void firstBlockOverwritten(ImageBuilder& b) {
    b.startChain(0x0253);
    b.dosBlock(0x0010);
    b.byte(0x0253, 0, 0x00);
}
void pointerToNothing(ImageBuilder& b) { b.listOfLists(0x0070, 0x0026, 0xC000); }  // FFh there
void longChain(ImageBuilder& b) {
    b.startChain(0x0253);
    for (int i = 0; i < 129; ++i) b.dosBlock(0x0002);
    b.freeBlock(0x0002);
    b.endChain();
}
void chainOf101(ImageBuilder& b) {
    b.startChain(0x0253);
    for (int i = 0; i < 101; ++i) b.dosBlock(0x0002);
    b.endChain();
}
void chainOf101ThenALoop(ImageBuilder& b) {
    b.startChain(0x0253);
    for (int i = 0; i < 101; ++i) b.dosBlock(0x0002);
    b.dosBlock(static_cast<uint16_t>(0x10000 - b.nextMcb() + 0x0253 - 1));  // next: 0253h
}
// Beyond the table only a chain that lies upwards in memory counts as sound: reaching a
// 'Z' below through the modulo-65536 step does not.
void chainOf101ThenAWrap(ImageBuilder& b) {
    b.startChain(0x0253);
    for (int i = 0; i < 101; ++i) b.dosBlock(0x0002);
    b.dosBlock(static_cast<uint16_t>(0x10000 - b.nextMcb() + 0x0100 - 1));  // next: 0100h
    b.mcb(0x0100, 'Z', 0x0008, 0x0010);
}
void chainOf101ThenZeros(ImageBuilder& b) {
    b.startChain(0x0253);
    for (int i = 0; i < 101; ++i) b.dosBlock(0x0002);  // then signature 00h, size 0, ...
}
void sizeLoopsToItself(ImageBuilder& b) {
    b.startChain(0x0253);
    b.dosBlock(0xFFFF);  // 0253h + FFFFh + 1 = 0253h
}
void twoBlocksInALoop(ImageBuilder& b) {
    b.startChain(0x0253);
    b.dosBlock(0x1000);
    b.dosBlock(0xEFFE);  // back to 0253h
}

TEST_F(ScanTest, ChainsThatCannotBeFollowedEndTheWalkWithTheirReason) {
    const ChainCase cases[] = {
        {"first block 5Ah", firstBlockLast, ChainEnd::firstNotM},
        {"first block overwritten", firstBlockOverwritten, ChainEnd::firstNotM},
        {"list of lists pointing at FFh", pointerToNothing, ChainEnd::firstNotM},
        {"a size leading back to itself", sizeLoopsToItself, ChainEnd::noLastBlock},
        {"two blocks in a loop", twoBlocksInALoop, ChainEnd::noLastBlock},
        {"130 blocks", longChain, ChainEnd::tooLong},
        {"101 blocks", chainOf101, ChainEnd::tooLong},
        {"101 blocks, then one leading back", chainOf101ThenALoop, ChainEnd::noLastBlock},
        {"101 blocks, then a 'Z' reached by wrapping past FFFFh", chainOf101ThenAWrap, ChainEnd::noLastBlock},
        {"101 blocks, then zeros: signature 00h", chainOf101ThenZeros, ChainEnd::noLastBlock},
    };
    for (const ChainCase& c : cases) {
        SimulatedPc machine;
        ImageBuilder image;
        c.build(image);
        image.install(machine);
        clearTables();
        const std::string screen = machine.screenText() + machine.attributeText();
        uint32_t start = machine.now();
        EXPECT_EQ(scanMemory(), c.end) << c.what;
        // The walk only reads: the shell shows what it found.
        EXPECT_EQ(machine.screenText() + machine.attributeText(), screen) << c.what;
        EXPECT_EQ(machine.now(), start) << c.what;
        EXPECT_LE(blockCount, MAX_BLOCKS) << c.what;
        EXPECT_EQ(programCount, 0) << c.what;
    }
}

TEST_F(ScanTest, AChainOfExactlyOneHundredBlocksIsRead) {
    b.startChain(0x0253);
    for (int i = 0; i < 98; ++i) b.dosBlock(0x0002);
    b.lastProgram({{}, "c:\\last.com", "", 0, 0});  // its environment and its own block: 100
    install();
    ASSERT_EQ(scanMemory(), ChainEnd::lastBlock);
    EXPECT_EQ(blockCount, 100);
    EXPECT_EQ(programCount, 1);
    EXPECT_EQ(programName(1), "C:\\LAST.COM");
}

}  // namespace
