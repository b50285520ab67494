// --map: the picture of the first megabyte. The slots of each band tile it in address
// order; the SVG is checked against the --json report of the same image by
// tests/map_check.py (XML, SVG 1.1 and nothing from outside, one element per block in
// order, no overlaps, every program named) and rendered by a real SVG renderer.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "command_runner.h"
#include "platform/host/pc/image_builder.h"
#include "platform/host/pc/machines.h"
#include "platform/host/pc/simulated_pc.h"
#include "platform/host/report/first_megabyte.h"
#include "platform/host/report/map_layout.h"

namespace {

// DOS's block, a program whose names need escaping in XML, a 144-byte free block and a
// last program, in a dump of the whole first megabyte.
ImageBuilder oddNames() {
    ImageBuilder b(0x100000);
    b.startChain(0x0253);
    b.dosBlock(0x0100);
    b.program({{"PATH=C:\\"}, "C:\\A&B<C>\"'\x82.COM", "", 0, 0x0040});
    b.freeBlock(0x0009);
    b.lastProgram({{"PATH=C:\\"}, "C:\\LAST.COM", "", 0, 0});
    b.biosMemorySize(640);
    return b;
}

// The free block's size runs the chain past the image's end, where the scan finds no last
// block either: the map draws the four blocks read, the free one into upper memory.
ImageBuilder brokenMidway(std::string& drawn) {
    ImageBuilder b;
    b.startChain(0x0253);
    b.dosBlock(0x0100);
    b.program({{"PATH=C:\\"}, "C:\\TSR.COM", "", 0, 0x0040});
    b.freeBlock(0xF000);
    b.endChain();
    b.byte(0x0398, 0, moreBlocksSignature);
    drawn = "0253,0354,0357,0398";
    return b;
}

TEST(MapLayout, SlotsTileEachBandInAddressOrderAndSmallOnesKeepALabel) {
    for (const char* machine : {"demo", "upper", "broken"}) {
        SimulatedPc pc;
        ASSERT_TRUE(buildMachine(machine, pc));
        FirstMegabyte first = readFirstMegabyte(pc);
        std::vector<BandLayout> bands = layOutBands(first.places, {});
        ASSERT_EQ(bands.size(), 3u);
        for (const BandLayout& band : bands) {
            SCOPED_TRACE(std::string(machine) + " " + mapBandCode(band.band));
            ASSERT_FALSE(band.slots.empty());
            uint32_t at = band.from;
            int32_t y = 0;
            for (const MapSlot& s : band.slots) {
                EXPECT_EQ(s.from, at);
                EXPECT_GT(s.to, s.from);
                EXPECT_EQ(s.y, y);
                EXPECT_GE(s.height, minimumSlotPixels);
                at = s.to;
                y += s.height;
            }
            EXPECT_EQ(at, band.to);
            EXPECT_EQ(y, band.height);
            // The proportional part is true to the bytes, 0.75 px a KB, within a pixel a slot.
            int32_t proportional = band.height - minimumSlotPixels * static_cast<int32_t>(band.slots.size());
            int32_t exact = static_cast<int32_t>((band.to - band.from) * 3 / 4 / 1024);
            EXPECT_LE(proportional, exact);
            EXPECT_GT(proportional, exact - static_cast<int32_t>(band.slots.size()));
        }
    }
}

TEST(MapLayout, EveryBlockHasItsSlotsAndMarksFallInThem) {
    SimulatedPc pc;
    ASSERT_TRUE(buildMachine("upper", pc));
    FirstMegabyte first = readFirstMegabyte(pc);
    std::vector<BandLayout> bands = layOutBands(first.places, {});
    std::vector<size_t> seen(first.chain().blocks.size(), 0);
    for (const BandLayout& band : bands) {
        for (const MapSlot& s : band.slots) {
            if (s.block) seen[*s.block] += s.to - s.from;
        }
        // A mark at an address lies in the slot that holds it.
        for (const MapSlot& s : band.slots) {
            EXPECT_EQ(band.yOf(s.from), s.y);
            EXPECT_LT(band.yOf(s.to - 1), s.y + s.height);
        }
    }
    for (size_t i = 0; i < seen.size(); ++i) {
        const ChainBlock& b = first.chain().blocks[i];
        EXPECT_EQ(seen[i], b.end() - b.mcbLinear()) << std::hex << b.mcb;
    }
    // DOS's block from 9FFFh over the adapter's area: the video memory and the ROM under it.
    bool videoUnderDos = false, romUnderDos = false;
    for (const MapSlot& s : bands[1].slots) {
        bool reserved = s.block && first.places.kinds()[*s.block] == BlockKind::reserved;
        videoUnderDos = videoUnderDos || (reserved && s.area == MapArea::video);
        romUnderDos = romUnderDos || (reserved && s.area == MapArea::rom);
    }
    EXPECT_TRUE(videoUnderDos);
    EXPECT_TRUE(romUnderDos);
}

class MemoryMap : public ::testing::Test {
protected:
    // The map and the report of the same image, checked by map_check.py, then rendered.
    void expectGoodMap(const std::string& image, const std::string& what, const std::string& blocks = "-") {
        std::string svg = dir_.file(what + ".svg");
        std::string json = dir_.file(what + ".json");
        Outcome made = dir_.run("--json --map " + svg + " " + image + " >" + json);
        ASSERT_EQ(made.status, 0) << what << made.err;
        std::string expected = blocks == "-" ? "" : " --blocks '" + blocks + "'";
        Outcome checked = dir_.shell("python3 " SLINGER_SOURCE_DIR "/tests/map_check.py " + svg + " " + json + expected);
        EXPECT_EQ(checked.status, 0) << what << "\n" << checked.out << checked.err;
        std::string png = dir_.file(what + ".png");
        Outcome rendered = dir_.shell("rsvg-convert -o " + png + " " + svg);
        EXPECT_EQ(rendered.status, 0) << what << rendered.err;
        EXPECT_EQ(rendered.err, "") << what;
        EXPECT_EQ(slurpFile(png).substr(1, 3), "PNG") << what;
    }

    CommandDir dir_;
};

TEST_F(MemoryMap, TheMachinesAndDamagedImagesGiveGoodMaps) {
    expectGoodMap("--machine demo", "demo");
    expectGoodMap("--machine upper", "upper");
    expectGoodMap("--machine broken", "broken", "");
    expectGoodMap("--image " + dir_.write("odd.bin", oddNames().image()), "odd");
    std::string drawn;
    ImageBuilder broken = brokenMidway(drawn);
    expectGoodMap("--image " + dir_.write("broken.bin", broken.image()), "midway", drawn);
}

TEST_F(MemoryMap, ItSaysWhereTheChainBroke) {
    std::string drawn;
    Outcome o = dir_.run("--map - --image " + dir_.write("broken.bin", brokenMidway(drawn).image()));
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_NE(o.out.find("The chain breaks: the MCB at F399h lies past the image&apos;s end (byte 655360)."), std::string::npos);
    EXPECT_NE(o.out.find("class=\"chain-break\""), std::string::npos);
    // The first MCB is bad: what lies behind it is not read.
    Outcome first = dir_.run("--map - --machine broken");
    EXPECT_NE(first.out.find("The chain breaks: the MCB at 0255h has signature 00h, neither 4Dh nor 5Ah."), std::string::npos);
    EXPECT_NE(first.out.find(">not read: the chain breaks</text>"), std::string::npos);
}

TEST_F(MemoryMap, ABlockTitleTellsOwnerNameSizeAndVectors) {
    ImageBuilder b = oddNames();
    b.vector(0x1C, 0x0358, 0x0120).vector(0x2F, 0x0358, 0x0130);
    Outcome o = dir_.run("--map - --image " + dir_.write("odd.bin", b.image()));
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_NE(o.out.find("<g data-mcb=\"0357\" data-band=\"conventional\" class=\"block program\">\n<title>MCB 0357h, "
                         "owner 0358h: C:\\A&amp;B&lt;C&gt;&quot;&apos;é.COM (PSP 0358h)&#10;1,024 bytes, 003580h to "
                         "00397Fh&#10;vectors: INT 1Ch, 2Fh</title>"),
              std::string::npos)
        << o.out;
    // The 144-byte free block has its own label.
    EXPECT_NE(o.out.find(">free</text>"), std::string::npos);
    EXPECT_NE(o.out.find(">144 bytes</text>"), std::string::npos);
}

// A name longer than its slot is cut after a whole character, with an ellipsis; the
// title keeps it whole.
TEST_F(MemoryMap, ALongNameIsCutInItsLabelAndWholeInItsTitle) {
    std::string name = "C:\\";
    std::string whole;
    for (int i = 0; i < 30; ++i) {
        name += "\x82W";           // é, then W
        whole += "\xC3\xA9W";
    }
    ImageBuilder b(0x100000);
    b.startChain(0x0253);
    b.dosBlock(0x0100);
    ImageBuilder::Loaded program = b.program({{"PATH=C:\\"}, name + ".COM", "", 0, 0x0040});
    b.lastProgram({{"PATH=C:\\"}, "C:\\LAST.COM", "", 0, 0});
    Outcome o = dir_.run("--map - --image " + dir_.write("long.bin", b.image()));
    ASSERT_EQ(o.status, 0) << o.err;
    char mcb[5], psp[5];
    std::snprintf(mcb, sizeof mcb, "%04X", program.psp - 1);
    std::snprintf(psp, sizeof psp, "%04X", program.psp);
    size_t group = o.out.find(std::string("<g data-mcb=\"") + mcb + "\"");  // the program's own block
    ASSERT_NE(group, std::string::npos);
    EXPECT_NE(o.out.find("C:\\" + whole + ".COM (PSP " + psp + "h)", group), std::string::npos);
    size_t label = o.out.find("\">\xC3\xA9W", group);
    ASSERT_NE(label, std::string::npos);
    std::string shown = o.out.substr(label + 2, o.out.find('<', label) - label - 2);
    // 211 px beside "1,024 bytes": eleven pairs and one more é, then the ellipsis.
    std::string expected;
    for (int i = 0; i < 11; ++i) expected += "\xC3\xA9W";
    EXPECT_EQ(shown, expected + "\xC3\xA9\xE2\x80\xA6");
}

TEST_F(MemoryMap, BesideAnotherOutputOrAlone) {
    std::string svg = dir_.file("demo.svg");
    // Alone: the map, nothing on standard output.
    Outcome alone = dir_.run("--map " + svg);
    EXPECT_EQ(alone.status, 0) << alone.err;
    EXPECT_EQ(alone.out, "");
    std::string map = slurpFile(svg);
    EXPECT_EQ(map.rfind("<?xml", 0), 0u);
    // Beside --list and --screens: their output as without it, and the same map.
    for (const char* mode : {"--list", "--screens --keys Space,A,Esc,Esc"}) {
        Outcome with = dir_.run(std::string(mode) + " --map " + svg);
        Outcome without = dir_.run(mode);
        EXPECT_EQ(with.status, without.status) << mode;
        EXPECT_EQ(with.out, without.out) << mode;
        EXPECT_EQ(slurpFile(svg), map) << mode;
    }
    EXPECT_EQ(dir_.run("--map -").out, map);
    // Standard output for two of them, or a file that cannot be written: said, and no map.
    Outcome both = dir_.run("--json --map -");
    EXPECT_EQ(both.status, 2);
    EXPECT_EQ(both.err,
              "slingerpotvast: --map - and --list, --json or --screens would all write to standard output\n"
              "Try 'slingerpotvast --help' for more information.\n");
    Outcome unwritable = dir_.run("--map " + dir_.path() + "/no/such/dir/map.svg");
    EXPECT_EQ(unwritable.status, 1);
    EXPECT_EQ(unwritable.err, "slingerpotvast: '" + dir_.path() + "/no/such/dir/map.svg': No such file or directory\n");
}

}  // namespace
