// The report of the first megabyte on the image builder's machines: the device chain, the
// interrupt vectors and free memory, as the walks read them and as --json and --list print
// them; damaged chains give a line and end.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "command_runner.h"
#include "platform/host/pc/image_builder.h"
#include "platform/host/pc/simulated_pc.h"
#include "platform/host/report/first_megabyte.h"

namespace {

using Json = nlohmann::json;
using Device = ImageBuilder::Device;

constexpr uint16_t firstMcb = 0x0253;
constexpr uint16_t ioSegment = 0x0060;  // the built-in drivers, below the list of lists at 0070:0026
constexpr uint16_t driverOffset = 0x0200;  // a driver's header inside a program's block
constexpr uint16_t handler = 0x0120;

// DOS's block, a resident program, a free block and a last program running to the top.
struct Machine {
    ImageBuilder b;
    ImageBuilder::Loaded tsr{};
    uint16_t freeMcb = 0;
    ImageBuilder::Loaded last{};

    explicit Machine(uint32_t size = ImageBuilder::conventionalBytes, uint16_t top = ImageBuilder::conventionalTop)
        : b(size) {
        b.startChain(firstMcb);
        b.dosBlock(0x0100);
        tsr = b.program({{"PATH=C:\\"}, "C:\\TSR.COM", "", 0, 0x0040});
        freeMcb = b.nextMcb();
        b.freeBlock(0x0010);
        last = b.lastProgram({{"PATH=C:\\"}, "C:\\LAST.COM", "", 0, 0}, top);
    }
};

FirstMegabyte readOf(const ImageBuilder& b) {
    SimulatedPc pc;
    b.install(pc);
    return readFirstMegabyte(pc);
}

std::string joined(const std::vector<std::string>& lines) {
    std::string all;
    for (const std::string& l : lines) all += l + "\n";
    return all;
}

const Device con{{ioSegment, 0x0023}, 0x8013, "CON", 0, 0x06C9, 0x06D4};
const Device disks{{ioSegment, 0x006B}, 0x08C2, "", 3, 0x06C9, 0x0717};

TEST(FirstMegabyte, DevicesFromTheNulHeaderEachInTheBlockThatHoldsIt) {
    Machine m;
    const Device driver{{m.tsr.psp, driverOffset}, 0xA000, "MYDRV$", 0, 0x0012, 0x0017};
    m.b.deviceChain({driver, con, disks});
    FirstMegabyte first = readOf(m.b);
    EXPECT_EQ(first.devices.warnings, std::vector<std::string>{});
    const std::vector<DeviceHeader>& d = first.devices.devices;
    ASSERT_EQ(d.size(), 4u);
    EXPECT_EQ(d[0].name, "NUL     ");
    EXPECT_EQ(d[0].header.segment, ImageBuilder::defaultLolSegment);
    EXPECT_EQ(d[0].header.offset, ImageBuilder::defaultLolOffset + 0x22);
    // The DEVICE= driver lies in the program's main block: its MCB and PSP.
    EXPECT_EQ(d[1].name, "MYDRV$  ");
    EXPECT_EQ(d[1].where.place, Place::program);
    EXPECT_EQ(d[1].where.psp, m.tsr.psp);
    EXPECT_EQ(d[1].where.mcb, m.tsr.psp - 1);
    EXPECT_EQ(d[1].strategy, 0x0012);
    EXPECT_EQ(d[1].interrupt, 0x0017);
    EXPECT_EQ(d[2].where.place, Place::belowChain);
    EXPECT_FALSE(d[2].where.mcb.has_value());
    // A block device: no name, its units.
    EXPECT_FALSE(d[3].character);
    EXPECT_EQ(d[3].units, 3);
    EXPECT_EQ(d[3].attributes, 0x08C2);
}

TEST(FirstMegabyte, ADamagedDeviceChainEndsWithALine) {
    const struct { const char* what; SegmentOffset next; size_t devices; const char* says; } cases[] = {
        {"a loop back to an earlier header", {ioSegment, 0x0023}, 3, "the device chain loops"},
        {"a header outside the image", {0xF000, 0x0000}, 3, "the device chain leaves the image"},
        {"a header across the image's end", {0x9FFF, 0x0000}, 3, "past the image's end at byte 655360"},
    };
    for (const auto& c : cases) {
        Machine m;
        m.b.deviceChain({con});
        m.b.deviceHeader(con, disks.at).deviceHeader(disks, c.next);
        FirstMegabyte first = readOf(m.b);
        EXPECT_EQ(first.devices.devices.size(), c.devices) << c.what;
        ASSERT_EQ(first.devices.warnings.size(), 1u) << c.what;
        EXPECT_NE(first.devices.warnings[0].find(c.says), std::string::npos) << first.devices.warnings[0];
    }
    // 300 headers one after another: the walk stops at 256.
    Machine many;
    std::vector<Device> devices;
    for (uint16_t i = 0; i < 300; ++i) devices.push_back({{0x8000, static_cast<uint16_t>(i * 0x12)}, 0x8000, "X", 0, 0, 0});
    many.b.deviceChain(devices);
    FirstMegabyte first = readOf(many.b);
    EXPECT_EQ(first.devices.devices.size(), DeviceChain::mostHeaders);
    ASSERT_EQ(first.devices.warnings.size(), 1u);
    EXPECT_NE(first.devices.warnings[0].find("more than 256 headers"), std::string::npos);
    // No NUL header where the list of lists keeps one.
    Machine noNul;
    noNul.b.fill(ImageBuilder::defaultLolSegment, ImageBuilder::defaultLolOffset + 0x22, 0x12, 0);
    first = readOf(noNul.b);
    EXPECT_TRUE(first.devices.devices.empty());
    ASSERT_EQ(first.devices.warnings.size(), 1u);
    EXPECT_NE(first.devices.warnings[0].find("no NUL device header"), std::string::npos);
}

TEST(FirstMegabyte, VectorsPointIntoProgramsFreeBlocksRomAndTheHma) {
    constexpr uint32_t withHma = SimulatedPc::addressLimit;
    Machine m(withHma);
    m.b.bytes(0xC000, 0, std::string("\x55\xAA\x40", 3)).byte(0xC000, 0x7FFF, 0xC1);  // a 32 KB video ROM, its sum 0
    m.b.bytes(0xC800, 0, std::string("\x55\xAA\x04", 3));  // a signature whose sum is not 0: no ROM
    m.b.vector(0x1C, m.tsr.psp, handler).vector(0x2F, m.tsr.psp, handler + 0x10);
    m.b.vector(0x33, static_cast<uint16_t>(m.tsr.environment), 0x0000);  // the environment is the program's too
    m.b.vector(0x08, static_cast<uint16_t>(m.freeMcb + 1), 0x0004);     // its TSR has ended
    m.b.vector(0x10, 0xC000, 0x0A2F);
    m.b.vector(0x16, 0xF000, 0xE82E);
    m.b.vector(0x1F, 0xC800, 0x0000);  // past the ROM: upper memory the chain leaves out
    m.b.vector(0x21, 0xFFFF, 0x0010);  // linear 100000h
    m.b.vector(0x09, ioSegment, 0x0100);
    FirstMegabyte first = readOf(m.b);
    const struct { uint8_t number; Place place; std::optional<uint16_t> psp; } cases[] = {
        {0x1C, Place::program, m.tsr.psp}, {0x2F, Place::program, m.tsr.psp}, {0x33, Place::program, m.tsr.psp},
        {0x08, Place::free, std::nullopt},  {0x10, Place::rom, std::nullopt},   {0x16, Place::rom, std::nullopt},
        {0x1F, Place::upper, std::nullopt}, {0x21, Place::hma, std::nullopt},   {0x09, Place::belowChain, std::nullopt},
        {0x60, Place::other, std::nullopt},  // 0000:0000, set by nothing
    };
    ASSERT_EQ(first.vectors.vectors.size(), 256u);
    for (const auto& c : cases) {
        const InterruptVector& v = first.vectors.vectors[c.number];
        EXPECT_EQ(v.where.place, c.place) << std::hex << int{c.number};
        EXPECT_EQ(v.where.psp, c.psp) << std::hex << int{c.number};
    }
    EXPECT_EQ(first.vectors.vectors[0x08].where.mcb, m.freeMcb);
    EXPECT_EQ(hooksOf(first.vectors, m.tsr.psp), (std::vector<uint8_t>{0x1C, 0x2F, 0x33}));
    EXPECT_EQ(hooksOf(first.vectors, m.last.psp), std::vector<uint8_t>{});
    // The hook into a free block is stale: one line, naming the vector and the block.
    ASSERT_EQ(first.vectors.warnings.size(), 1u);
    EXPECT_NE(first.vectors.warnings[0].find("INT 08h points into the free block at MCB"), std::string::npos);
}

TEST(FirstMegabyte, ATableOfZerosOrNoneIsSaid) {
    Machine m;
    EXPECT_EQ(joined(readOf(m.b).vectors.warnings),
              "the interrupt vector table holds only zeros: the dump does not hold the vectors\n");
    // DOS's far jump for CP/M-style calls at 0000:00C0 fills vectors 30h and 31h: whatever
    // their bytes would point at, they are no hooks.
    m.b.byte(0, 0xC0, 0xEA).vector(0x31, static_cast<uint16_t>(m.freeMcb + 1), 0);
    FirstMegabyte first = readOf(m.b);
    EXPECT_TRUE(first.vectors.vectors[0x30].farJump);
    EXPECT_TRUE(first.vectors.vectors[0x31].farJump);
    EXPECT_EQ(first.vectors.vectors[0x31].where.place, Place::other);
    EXPECT_EQ(first.vectors.warnings, std::vector<std::string>{});
}

// DOS 5 with upper memory: the free blocks low and high, each counted in its own area.
TEST(FirstMegabyte, FreeBlocksAcrossTheLinkIntoUpperMemory) {
    ImageBuilder b(0x100000);
    b.startChain(firstMcb);
    b.dosBlock(0x0100);
    uint16_t lowFree = b.nextMcb();
    b.freeBlock(0x0020);
    b.lastProgram({{"PATH=C:\\"}, "C:\\LAST.COM", "", 0, 0}, ImageBuilder::upperLinkMcb);
    b.startUpperChain(0xC800);
    uint16_t highFree = b.nextMcb();
    b.freeBlock(0x0100);
    b.program({{"PATH=C:\\"}, "C:\\HIGH.COM", "", 0, 0x0040});
    uint16_t lastFree = b.nextMcb();
    b.freeBlock(static_cast<uint16_t>(0xF000 - lastFree - 1));
    b.endChain();
    b.biosMemorySize(640);
    FirstMegabyte first = readOf(b);
    const FreeMemory& memory = first.memory;
    ASSERT_EQ(memory.freeBlocks.size(), 3u);
    EXPECT_EQ(memory.freeBlocks[0].mcb, lowFree);
    EXPECT_FALSE(memory.freeBlocks[0].upper);
    EXPECT_EQ(memory.freeBlocks[1].mcb, highFree);
    EXPECT_TRUE(memory.freeBlocks[1].upper);
    EXPECT_EQ(memory.freeBlocks[2].mcb, lastFree);
    EXPECT_EQ(memory.conventional.freeBytes, 0x20u * 16);
    EXPECT_EQ(memory.conventional.largestFreeBytes, 0x20u * 16);
    ASSERT_TRUE(memory.upper.has_value());
    uint32_t lastBytes = (0xF000u - lastFree - 1) * 16;
    EXPECT_EQ(memory.upper->freeBytes, 0x100u * 16 + lastBytes);
    EXPECT_EQ(memory.upper->largestFreeBytes, lastBytes);
    // Conventional memory ends with the MCB at 9FFFh that starts the upper chain: 640 KB.
    EXPECT_EQ(memory.chainTop, 0xA000);
    EXPECT_EQ(memory.takenFromTopBytes, 0);
    EXPECT_EQ(memory.warnings, std::vector<std::string>{});
    // Without upper memory there are no upper totals.
    Machine low;
    EXPECT_FALSE(readOf(low.b).memory.upper.has_value());
}

TEST(FirstMegabyte, AChainThatStopsShortOfTheBiosSizeIsSaid) {
    Machine m(ImageBuilder::conventionalBytes, 0x9F80);  // 1 KB below 639 KB
    m.b.biosMemorySize(639);
    const FreeMemory memory = readOf(m.b).memory;
    EXPECT_EQ(memory.biosConventionalKB, 639);
    EXPECT_EQ(memory.chainTop, 0x9F80);
    EXPECT_EQ(memory.takenFromTopBytes, 1024);
    EXPECT_EQ(joined(memory.warnings),
              "the chain's top at 9F80h lies 1,024 bytes below the BIOS's 639 KB at 0040:0013: memory taken from the "
              "top, where code can hide\n");
}

TEST(FirstMegabyte, ABrokenChainGivesWhatWasReadAndWhere) {
    Machine m;
    m.b.byte(m.freeMcb, 0, 'X');
    FirstMegabyte first = readOf(m.b);
    ASSERT_TRUE(first.chain().broken.has_value());
    EXPECT_EQ(first.chain().brokenAt, m.freeMcb);
    EXPECT_EQ(first.chain().blocks.size(), 3u);  // DOS's, the TSR's environment and main block
    EXPECT_FALSE(first.memory.chainTop.has_value());
    EXPECT_NE(joined(first.memory.warnings).find("signature 58h"), std::string::npos);
}

// --json and --list on a file, as a script reads them.
class FirstMegabyteOutput : public ::testing::Test {
protected:
    CommandDir dir_;
};

TEST_F(FirstMegabyteOutput, JsonHasTheThreeSectionsAndEveryProgramItsHooks) {
    Machine m;
    m.b.deviceChain({{{m.tsr.psp, driverOffset}, 0xA000, "MYDRV$", 0, 0x0012, 0x0017}, con, disks});
    m.b.vector(0x1C, m.tsr.psp, handler).vector(0x2F, m.tsr.psp, handler + 0x10).biosMemorySize(640);
    Json doc = Json::parse(dir_.run("--json --image " + dir_.write("m.bin", m.b.image())).out);
    const Json& devices = doc.at("devices");
    ASSERT_EQ(devices.size(), 4u);
    EXPECT_EQ(devices[1].at("header"), "0358:0200");
    EXPECT_EQ(devices[1].at("attributes"), "A000");
    EXPECT_EQ(devices[1].at("kind"), "character");
    EXPECT_EQ(devices[1].at("name").at("text"), "MYDRV$  ");
    EXPECT_TRUE(devices[1].at("units").is_null());
    EXPECT_EQ(devices[1].at("strategy"), "0012");
    EXPECT_EQ(devices[1].at("interrupt"), "0017");
    EXPECT_EQ(devices[1].at("mcb"), "0357");
    EXPECT_EQ(devices[1].at("owner"), "0358");
    EXPECT_EQ(devices[1].at("where"), "program");
    EXPECT_EQ(devices[1].at("program").at("text"), "C:\\TSR.COM");
    EXPECT_EQ(devices[3].at("kind"), "block");
    EXPECT_TRUE(devices[3].at("name").is_null());
    EXPECT_EQ(devices[3].at("units"), 3);
    EXPECT_TRUE(devices[2].at("mcb").is_null());

    const Json& vectors = doc.at("vectors");
    ASSERT_EQ(vectors.size(), 256u);
    EXPECT_EQ(vectors[0x1C], (Json{{"number", "1C"}, {"address", "0358:0120"}, {"in", "program"}, {"psp", "0358"},
                                   {"mcb", "0357"}, {"program", {{"text", "C:\\TSR.COM"}, {"hex", "433A5C5453522E434F4D"}}}}));
    EXPECT_EQ(doc.at("programs").at(0).at("hooks"), (Json{"1C", "2F"}));
    EXPECT_EQ(doc.at("programs").at(1).at("hooks"), Json::array());

    const Json& memory = doc.at("memory");
    EXPECT_EQ(memory.at("biosConventionalKB"), 640);
    EXPECT_EQ(memory.at("freeBlocks"), (Json{{{"mcb", "0398"}, {"bytes", 256}, {"upper", false}}}));
    EXPECT_EQ(memory.at("conventional"), (Json{{"freeBytes", 256}, {"largestFreeBytes", 256}}));
    EXPECT_TRUE(memory.at("upper").is_null());
    EXPECT_EQ(memory.at("chainTop"), "A000");
    EXPECT_EQ(doc.at("warnings"), Json::array());
}

TEST_F(FirstMegabyteOutput, TheTablesAreTabSeparatedWithTheirWarningsOnStandardError) {
    Machine m;
    m.b.deviceChain({con, disks});
    m.b.vector(0x1C, m.tsr.psp, handler).vector(0x08, static_cast<uint16_t>(m.freeMcb + 1), 0).biosMemorySize(640);
    m.b.vector(0x16, 0xF000, 0xE82E);
    std::string image = dir_.write("m.bin", m.b.image());
    Outcome devices = dir_.run("--list=devices --image " + image);
    EXPECT_EQ(devices.status, 0);
    EXPECT_EQ(devices.err, "");
    EXPECT_EQ(devices.out,
              "header\tattributes\tkind\tname\tunits\tstrategy\tinterrupt\tmcb\towner\twhere\tprogram\n"
              "0070:0048\t8004\tcharacter\tNUL\t-\t0000\t0000\t-\t-\tbelowChain\t-\n"
              "0060:0023\t8013\tcharacter\tCON\t-\t06C9\t06D4\t-\t-\tbelowChain\t-\n"
              "0060:006B\t08C2\tblock\t-\t3\t06C9\t0717\t-\t-\tbelowChain\t-\n");
    // By default the vectors into a program, a free block or upper memory; --all gives all 256.
    Outcome vectors = dir_.run("--list=vectors --image " + image);
    EXPECT_EQ(vectors.status, 0);
    EXPECT_EQ(vectors.out,
              "number\taddress\tin\tpsp\tmcb\tprogram\n"
              "08\t0399:0000\tfree\t-\t0398\t-\n"
              "1C\t0358:0120\tprogram\t0358\t0357\tC:\\TSR.COM\n");
    EXPECT_EQ(vectors.err,
              "slingerpotvast: warning: INT 08h points into the free block at MCB 0398h (0399:0000): a stale hook, its "
              "handler may be overwritten\n");
    EXPECT_EQ(linesOf(dir_.run("--list=vectors --all --image " + image).out).size(), 257u);
    Outcome memory = dir_.run("--list=memory --image " + image);
    EXPECT_EQ(memory.status, 0);
    EXPECT_EQ(memory.out,
              "# BIOS conventional memory 640 KB at 0040:0013; the chain's top A000h\n"
              "mcb\tbytes\tarea\n"
              "0398\t256\tconventional\n"
              "\n"
              "area\tfree\tlargest\n"
              "conventional\t256\t256\n");
    // A chain that cannot be followed: what was read, then the chain error and status 1.
    m.b.byte(m.last.psp - 1, 0, 'X');
    Outcome broken = dir_.run("--list=memory --image " + dir_.write("broken.bin", m.b.image()));
    EXPECT_EQ(broken.status, 1);
    EXPECT_NE(broken.out.find("0398\t256\tconventional\n"), std::string::npos);
    EXPECT_NE(broken.err.find("slingerpotvast: warning: the chain breaks (the MCB at"), std::string::npos);
    EXPECT_NE(broken.err.find("slingerpotvast: the chain of memory control blocks cannot be followed"), std::string::npos);
}

// The built-in machines look like DOS machines in the report too.
TEST_F(FirstMegabyteOutput, TheBuiltInMachinesHaveDriversVectorsAndMemory) {
    Json demo = Json::parse(dir_.run("--json --machine demo").out);
    std::vector<std::string> names;
    for (const Json& d : demo.at("devices")) names.push_back(d.at("name").is_null() ? "(block)" : d.at("name").at("text").get<std::string>());
    EXPECT_EQ(names, (std::vector<std::string>{"NUL     ", "CON     ", "SETVERXX", "XMSXXXX0", "CON     ", "AUX     ",
                                               "PRN     ", "CLOCK$  ", "(block)", "COM1    ", "LPT1    ", "LPT2    ",
                                               "LPT3    ", "COM2    ", "COM3    ", "COM4    "}));
    EXPECT_EQ(demo.at("memory").at("biosConventionalKB"), 640);
    EXPECT_EQ(demo.at("warnings"), Json::array());
    for (const char* list : {"programs", "leftOut"}) {
        for (const Json& p : demo.at(list)) EXPECT_TRUE(p.at("hooks").is_array()) << list;
    }
    EXPECT_EQ(demo.at("leftOut").at(0).at("hooks"), (Json{"22", "23", "24", "2E"}));  // the shell
    Json upper = Json::parse(dir_.run("--json --machine upper").out);
    bool mouseHigh = false;
    for (const Json& p : upper.at("programs")) {
        mouseHigh = mouseHigh || (p.at("name").at("text") == "C:\\MOUSE\\MOUSE.COM" && p.at("hooks") == Json{"33"});
    }
    EXPECT_TRUE(mouseHigh);
    EXPECT_EQ(upper.at("vectors").at(0x10).at("in"), "rom");  // under DOS's block from 9FFFh
    EXPECT_EQ(upper.at("vectors").at(0x25).at("in"), "hma");
    EXPECT_FALSE(upper.at("memory").at("upper").is_null());
}

}  // namespace
