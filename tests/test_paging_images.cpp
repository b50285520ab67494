// Images read as the CPU saw memory under a memory manager that maps upper memory by
// paging (EMM386, JEMMEX): a core written with paging is placed by p_vaddr, a core of
// physical memory is translated through the page tables at CR3 from QEMU's CPU note, and
// a dump that holds physical memory there says so.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "command_runner.h"
#include "core_files.h"
#include "platform/host/pc/machines.h"
#include "platform/host/pc/simulated_pc.h"

namespace {

using Json = nlohmann::json;

constexpr uint32_t whole = SimulatedPc::addressLimit;
constexpr uint32_t page = 0x1000;
constexpr uint32_t upperFrom = 0xC8000;  // the upper machine's upper memory: C800h to EFFFh
constexpr uint32_t upperTo = 0xF0000;
constexpr uint32_t directoryAt = 0x115000;  // where JEMMEX keeps it on FreeDOS
constexpr uint32_t tableAt = 0x116000;
constexpr uint32_t framesAt = 0x130000;     // the upper memory's RAM, above the HMA
constexpr uint32_t physicalBytes = 0x200000;
constexpr uint32_t present = 0x7;           // present, writable, user
constexpr uint32_t largePage = 0x80;
constexpr uint64_t pagingOn = 0x80000011;   // PG, ET, PE: as JEMMEX leaves CR0
constexpr uint64_t protectedOnly = 0x11;
constexpr uint64_t pse = 0x10;
constexpr uint64_t pae = 0x20;
const std::string mappedWarning = "is mapped by the machine's memory manager";

std::vector<uint8_t> linearView() {
    SimulatedPc pc;
    EXPECT_TRUE(buildMachine("upper", pc));
    std::vector<uint8_t> image = pc.image();
    image.resize(whole, 0);
    return image;
}

void putWord(std::vector<uint8_t>& memory, uint32_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) memory[at + static_cast<uint32_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
}

// Physical memory of the upper machine under a memory manager: conventional memory and the
// ROMs one to one, the RAM of upper memory at framesAt, nothing DOS wrote at upperFrom
// itself, and a page directory and table that map it all back.
struct PagedMachine {
    std::vector<uint8_t> linear = linearView();
    std::vector<uint8_t> physical = std::vector<uint8_t>(physicalBytes, 0);

    PagedMachine() {
        std::copy(linear.begin(), linear.begin() + upperFrom, physical.begin());
        std::copy(linear.begin() + upperTo, linear.end(), physical.begin() + upperTo);
        std::copy(linear.begin() + upperFrom, linear.begin() + upperTo, physical.begin() + framesAt);
        putWord(physical, directoryAt, tableAt | present);
        for (uint32_t at = 0; at < whole; at += page) putWord(physical, tableAt + at / page * 4, frameOf(at) | present);
    }
    static uint32_t frameOf(uint32_t linearPage) {
        return linearPage >= upperFrom && linearPage < upperTo ? framesAt + (linearPage - upperFrom) : linearPage;
    }
    void clearEntry(uint32_t linearPage) { putWord(physical, tableAt + linearPage / page * 4, 0); }
};

// An NT_PRSTATUS stand-in first, as QEMU writes it, then the CPU's state.
std::vector<uint8_t> notesWith(uint64_t cr0, uint64_t cr3, uint64_t cr4) {
    Elf64_Nhdr status{5, 16, NT_PRSTATUS};
    std::vector<uint8_t> notes(sizeof status);
    std::memcpy(notes.data(), &status, sizeof status);
    const char name[8] = "CORE";
    notes.insert(notes.end(), name, name + sizeof name);
    notes.insert(notes.end(), 16, 0);
    std::vector<uint8_t> cpu = qemuCpuNote(cr0, cr3, cr4);
    notes.insert(notes.end(), cpu.begin(), cpu.end());
    return notes;
}

// RAM as QEMU dumps it: all of it but the display window and the ROMs' place.
std::vector<uint8_t> physicalCore(const std::vector<uint8_t>& physical, uint64_t cr0, uint64_t cr4,
                                  unsigned char elfClass = ELFCLASS64) {
    CoreOptions options{elfClass};
    options.notes = notesWith(cr0, directoryAt, cr4);
    return elfCore(physical, {{0, 0xA0000}, {0xC0000, static_cast<uint32_t>(physical.size()) - 0xC0000}}, options);
}

class PagingImages : public ::testing::Test {
protected:
    Outcome list(const std::vector<uint8_t>& file) { return dir_.run("--list --image " + dir_.write("image", file)); }
    Json image(const std::vector<uint8_t>& file) {
        Outcome o = dir_.run("--json --image " + dir_.write("image", file));
        EXPECT_EQ(o.status, 0) << o.err;
        return Json::parse(o.out)["image"];
    }

    PagedMachine machine_;
    CommandDir dir_;
    Outcome reference_ = dir_.run("--list --image " + dir_.write("linear.bin", machine_.linear));
};

TEST_F(PagingImages, CoresGiveTheListingOfTheCpusView) {
    ASSERT_NE(reference_.out.find("MOUSE"), std::string::npos) << reference_.out;
    PagedMachine largePages;
    // One 4 MB page maps linear 0 to physical 400000h, where the machine's memory lies.
    largePages.physical.resize(0x600000, 0);
    std::copy(largePages.linear.begin(), largePages.linear.end(), largePages.physical.begin() + 0x400000);
    putWord(largePages.physical, directoryAt, 0x400000 | largePage | present);
    std::vector<CoreSegment> byVaddr = {{0, upperFrom}, {framesAt, upperTo - upperFrom, std::nullopt, std::nullopt, upperFrom},
                                        {upperTo, whole - upperTo}};
    const struct { const char* what; std::vector<uint8_t> file; const char* view; Json cr3; } cases[] = {
        {"4 KB pages through CR3 (ELF64)", physicalCore(machine_.physical, pagingOn, 0), "translated", "00115000"},
        {"4 KB pages through CR3 (ELF32)", physicalCore(machine_.physical, pagingOn, 0, ELFCLASS32), "translated",
         "00115000"},
        {"a 4 MB page (CR4.PSE, PS)", physicalCore(largePages.physical, pagingOn, pse), "translated", "00115000"},
        {"written with paging: placed by p_vaddr", elfCore(machine_.physical, byVaddr), "linear", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Outcome o = list(c.file);
        EXPECT_EQ(o.status, 0);
        EXPECT_EQ(o.err, "");
        EXPECT_EQ(o.out, reference_.out);
        Json read = image(c.file);
        EXPECT_EQ(read["view"], c.view);
        EXPECT_EQ(read["cr3"], c.cr3);
        EXPECT_TRUE(read["upperMemoryUnmapped"].is_null());
    }
    // Through gzip and a pipe, read front to back: CPU note, low memory, directory, table, frames.
    std::string packed = dir_.write("core.gz", gzipOf(physicalCore(machine_.physical, pagingOn, 0)));
    Outcome piped = dir_.shell("cat " + packed + " | $SLINGER --list --image -");
    EXPECT_EQ(piped.err, "");
    EXPECT_EQ(piped.out, reference_.out);
}

TEST_F(PagingImages, WhatTheTranslationCannotReadIsAbsentOrSaid) {
    PagedMachine notPresent;
    notPresent.clearEntry(upperFrom);
    PagedMachine tableOutside;
    putWord(tableOutside.physical, directoryAt, 0x900000 | present);
    const struct { const char* what; std::vector<uint8_t> file; int status; std::vector<std::string> says; } cases[] = {
        {"a page that is not present", physicalCore(notPresent.physical, pagingOn, 0), 0,
         {"warning: the CPU's page tables map no memory of the ELF core to 0C8000h to 0C8FFFh; those addresses read as "
          "FFh",
          "programs loaded high are not in the dump"}},
        {"a page table outside the core", physicalCore(tableOutside.physical, pagingOn, 0), 1,
         {"the page tables at CR3 00115000h map none of the first megabyte to memory the core holds"}},
        {"paging off (CR0.PG clear): read physically", physicalCore(notPresent.physical, protectedOnly, 0), 0,
         {mappedWarning}},
        {"PAE: not translated, read physically", physicalCore(machine_.physical, pagingOn, pae), 0,
         {"warning: the CPU pages with PAE or in long mode, which this program does not translate; the core is read "
          "as physical memory",
          mappedWarning}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Outcome o = list(c.file);
        EXPECT_EQ(o.status, c.status) << o.err;
        for (const std::string& said : c.says) EXPECT_NE(o.err.find(said), std::string::npos) << said << "\n" << o.err;
        EXPECT_EQ(o.out.find("MOUSE"), std::string::npos);
    }
}

TEST_F(PagingImages, APhysicalDumpOfMappedUpperMemorySaysSoOnce) {
    std::vector<uint8_t> physical(machine_.physical.begin(), machine_.physical.begin() + whole);
    std::string path = dir_.write("pmemsave.bin", physical);
    Outcome o = dir_.run("--list=programs --image " + path);
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.err, "slingerpotvast: '" + path +
                         "': warning: upper memory from segment C800h on is mapped by the machine's memory manager "
                         "(EMM386, JEMM) and this dump holds physical memory: the list of lists names an upper memory "
                         "chain at 9FFFh, and its block at C800h holds no MCB here, so programs loaded high are not in "
                         "the dump; take a dump of the CPU's view with QEMU's memsave 0 0x110000 \"dump.bin\" (or an "
                         "ELF core)\n");
    EXPECT_EQ(o.out.find("MOUSE"), std::string::npos);
    Outcome screens = dir_.run("--screens --keys Space,Esc --image " + path);
    EXPECT_EQ(occurrences(screens.err, mappedWarning), 1u);
    Json read = image(physical);
    EXPECT_EQ(read["view"], "unknown");
    EXPECT_EQ(read["upperMemoryUnmapped"]["noMcbAt"], "C800");
    // The CPU's view of the same machine: nothing to say.
    EXPECT_TRUE(this->image(machine_.linear)["upperMemoryUnmapped"].is_null());
}

}  // namespace
