// Writes the seed corpora of the fuzz targets into FUZZ_DIR/<target>/:
//   scan, screens  the built-in machines and the hostile images as layouts (screens with keys)
//   image          small raw images the NUL-header search can find, one per DOS layout,
//                  the same as ELF cores and gzip files, and gzip files with a damaged trailer
//   console        operation sequences that reach the fit check, wrap, scroll and codes
// Run from the build tree: write_fuzz_seeds <source>/fuzz
#include <algorithm>
#include <utility>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "console_operations.h"
#include "core_files.h"
#include "memory_layout.h"
#include "platform/host/pc/image_builder.h"
#include "platform/host/pc/machines.h"
#include "platform/host/pc/simulated_pc.h"
#include "test_hostile_images.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Indices into fuzz-screens' key table.
namespace key {
constexpr uint8_t esc = 0;
constexpr uint8_t f1 = 1;
constexpr uint8_t letterA = 2;
constexpr uint8_t enter = 21;
constexpr uint8_t space = 22;
constexpr uint8_t lowerA = 18;
}  // namespace key

void write(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        std::cerr << "write_fuzz_seeds: cannot write " << path << "\n";
        std::exit(1);
    }
}

// The layout of the PC's memory, checked to decode to the very same image.
Bytes layoutOf(const SimulatedPc& pc) {
    Bytes layout = encodeLayout(pc.image(), pc.lolSegment(), pc.lolOffset(), pc.monochrome());
    MemoryLayout back = decodeLayout(layout.data(), layout.size());
    if (back.image != pc.image() || back.lolSegment != pc.lolSegment() || back.lolOffset != pc.lolOffset() ||
        back.monochrome != pc.monochrome() || back.tailSize != 0) {
        std::cerr << "write_fuzz_seeds: a layout does not decode to its image\n";
        std::exit(1);
    }
    return layout;
}

// Visit every listed program's detail screen and help from both screens.
Bytes tourKeys(int programs) {
    Bytes keys = {key::space, key::f1, key::esc};
    for (int i = 0; i < programs && i < 16; ++i) {
        keys.push_back(static_cast<uint8_t>(key::letterA + i));
        if (i == 0) keys.insert(keys.end(), {key::f1, key::enter, key::esc});
        keys.push_back(key::esc);
    }
    keys.push_back(key::lowerA);
    keys.push_back(key::esc);
    keys.push_back(key::esc);
    return keys;
}

void writeLayouts(const std::string& dir) {
    const struct {
        const char* name;
        int programs;
    } machines[] = {{"demo", 9}, {"sixteen", 16}, {"crowded", 0}, {"empty", 0}, {"broken", 0}, {"upper", 5}};
    for (const auto& m : machines) {
        SimulatedPc pc;
        buildMachine(m.name, pc);
        Bytes layout = layoutOf(pc);
        write(dir + "/scan/" + m.name, layout);
        Bytes screens = layout;
        Bytes keys = tourKeys(m.programs);
        screens.insert(screens.end(), keys.begin(), keys.end());
        write(dir + "/screens/" + m.name, screens);
    }
    {
        SimulatedPc pc;
        buildMachine("demo", pc);
        pc.setMonochrome(true);
        Bytes screens = layoutOf(pc);
        Bytes keys = tourKeys(2);
        screens.insert(screens.end(), keys.begin(), keys.end());
        write(dir + "/screens/demo-mono", screens);
    }
    for (const hostile::Image& image : hostile::allImages()) {
        SimulatedPc pc;
        image.install(pc);
        Bytes layout = layoutOf(pc);
        write(dir + "/scan/" + image.name, layout);
        Bytes keys = tourKeys(2);
        layout.insert(layout.end(), keys.begin(), keys.end());
        write(dir + "/screens/" + image.name, layout);
    }
}

// A small raw image: DOS's block, a shell, two programs and a free last block, its list
// of lists placed as one DOS version places it relative to the NUL header.
Bytes smallImage(uint16_t nulDistance) {
    ImageBuilder b(0);
    b.startChain(0x0080, 0x0040, 0x0026, nulDistance);
    b.dosBlock(0x0008);
    b.program({{"COMSPEC=C:\\COMMAND.COM"}, std::nullopt, " /P", 0, 0x0010});
    b.program({{"PATH=C:\\DOS", "PROMPT=$P$G"}, "C:\\DOS\\DOSKEY.COM", "", 0, 0x0010});
    b.program({{"PATH=C:\\DOS"}, "C:\\MOUSE.COM", " /Y", 0, 0x0008});
    b.freeBlock(0x0004);
    b.endChain();
    return b.image();
}

void writeImages(const std::string& dir) {
    write(dir + "/image/dos5", smallImage(0x22));
    write(dir + "/image/dos30", smallImage(0x28));
    write(dir + "/image/dos2", smallImage(0x17));
    // Two headers: a decoy whose word names no MCB, then the real one.
    Bytes decoy = smallImage(0x22);
    ImageBuilder extra(0);
    extra.nulDevice(0x0010, 0x0000);
    const Bytes& header = extra.image();
    std::copy(header.begin() + 0x100, header.end(), decoy.begin() + 0x100);
    write(dir + "/image/decoy", decoy);
    // The other formats, over the same small machine.
    Bytes dos5 = smallImage(0x22);
    uint32_t size = static_cast<uint32_t>(dos5.size());
    uint32_t half = size / 2 & ~0xFu;
    Bytes core64 = elfCore(dos5, {{half, size - half}, {0, half}});
    write(dir + "/image/elf64-two-segments", core64);
    write(dir + "/image/elf32-hole", elfCore(dos5, {{0x400, size - 0x400}, {0, 0x100}}, {ELFCLASS32}));
    write(dir + "/image/gzip-raw", gzipOf(dos5));
    write(dir + "/image/gzip-elf64", gzipOf(core64));
    // A core of a paging CPU (QEMU's CPU note): directory at 3000h, its table at 4000h
    // mapping the first pages one to one; the same with PAE, and with a 4 MB page.
    Bytes physical = dos5;
    physical.resize(0x5000, 0);
    auto put = [&physical](uint32_t at, uint32_t value) {
        for (int i = 0; i < 4; ++i) physical[at + static_cast<uint32_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
    };
    constexpr uint32_t present = 0x7;
    put(0x3000, 0x4000 | present);
    for (uint32_t page = 0; page < 3; ++page) put(0x4000 + page * 4, page * 0x1000 | present);
    constexpr uint64_t pagingOn = 0x80000011;
    uint32_t physicalSize = static_cast<uint32_t>(physical.size());
    for (const auto& [name, cr4] : {std::pair<const char*, uint64_t>{"paged-4k", 0}, {"paged-pae", 0x20}}) {
        CoreOptions options;
        options.notes = qemuCpuNote(pagingOn, 0x3000, cr4);
        write(dir + "/image/" + name, elfCore(physical, {{0, physicalSize}}, options));
    }
    put(0x3000, 0x83);  // a 4 MB page at physical 0
    CoreOptions large;
    large.notes = qemuCpuNote(pagingOn, 0x3000, 0x10);
    write(dir + "/image/paged-4m", elfCore(physical, {{0, physicalSize}}, large));
    // Written with paging: placed by p_vaddr.
    write(dir + "/image/elf64-by-vaddr", elfCore(dos5, {{half, size - half, std::nullopt, std::nullopt, half},
                                                        {0, half, std::nullopt, std::nullopt, 0x1000000}}));
    // PN_XNUM: the count of program headers in section header 0, at the bound and past it.
    write(dir + "/image/elf64-xnum-bound", withCountInSectionHeader(core64, 65536));
    write(dir + "/image/elf64-xnum-past", withCountInSectionHeader(core64, 0xFFFFFFFF));
    Bytes kdump(64, 0);
    std::copy_n("KDUMP   ", 8, kdump.begin());
    write(dir + "/image/kdump", kdump);
}

void writeConsole(const std::string& dir) {
    namespace op = console_fuzz;
    auto text = [](Bytes& out, const std::string& t) {
        out.push_back(op::text);
        out.push_back(static_cast<uint8_t>(t.size()));
        out.insert(out.end(), t.begin(), t.end());
    };
    auto move = [](Bytes& out, int r, int c) {
        out.insert(out.end(), {op::move, static_cast<uint8_t>(r + 2), static_cast<uint8_t>(c + 2)});
    };
    Bytes placement;
    move(placement, 22, 1);
    placement.insert(placement.end(), {op::repeated, 'a', 80, 0});  // fills row 22
    move(placement, 25, 1);
    placement.insert(placement.end(), {op::repeated, 'b', 80, 0});  // scrolls, row 25 kept
    move(placement, 1, 50);
    text(placement, std::string(35, 'c'));  // does not fit: next row
    move(placement, 1, 50);
    text(placement, std::string(31, 'd'));  // ends in column 80
    placement.insert(placement.end(), {op::colour, 16, 13, op::number, 0, 0, 0, 0x80, op::newLine, op::readCell, 25, 79});
    write(dir + "/console/placement", placement);

    Bytes codes;
    move(codes, 24, 70);
    text(codes, "\a\tT\x0BH\x1C\x1D\x1E\x1FX\r\nY\x0C");
    move(codes, 25, 73);
    text(codes, "\t\x1F\x1F\x1E\x1E\x1D\x1C");
    codes.insert(codes.end(), {op::move, 0, 0, op::colour, 0, 0, op::colour, 33, 17, op::showCursor, 1, op::beep,
                               op::readCell, 0, 0, op::clear});
    write(dir + "/console/codes", codes);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: write_fuzz_seeds FUZZ_DIR\n";
        return 2;
    }
    std::string dir = argv[1];
    writeLayouts(dir);
    writeImages(dir);
    writeConsole(dir);
    return 0;
}
