// --image with the dumps emulators write: ELF core files (the first megabyte from PT_LOAD
// segments by physical address) and gzip files, from a file or a pipe, give the listing of
// the raw dump of the same memory; the formats that cannot be read, truncated files and
// hostile ones each end with one line that names what is wrong.
#include <gtest/gtest.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <fstream>
#include <algorithm>
#include <string>
#include <vector>

#include "command_runner.h"
#include "core_files.h"
#include "platform/host/pc/machines.h"
#include "platform/host/pc/simulated_pc.h"

namespace {

using Json = nlohmann::json;

constexpr uint32_t whole = SimulatedPc::addressLimit;  // 0 to 10FFEFh
constexpr uint32_t display = 0xA0000;                  // the adapter's window, A0000h to BFFFFh
constexpr uint32_t aboveDisplay = 0xC0000;
constexpr size_t elf64HeaderBytes = sizeof(Elf64_Ehdr);
constexpr size_t elf64TableEntry = sizeof(Elf64_Phdr);

// The upper machine as pmemsave would dump it: the first megabyte and the HMA.
std::vector<uint8_t> upperDump() {
    SimulatedPc pc;
    EXPECT_TRUE(buildMachine("upper", pc));
    std::vector<uint8_t> image = pc.image();
    image.resize(whole, 0);
    return image;
}

// RAM as a virtual PC's core holds it: no segment for the display window.
const std::vector<CoreSegment> threeOutOfOrder = {{aboveDisplay, whole - aboveDisplay}, {0, 0x50000}, {0x50000, 0x50000}};
const std::vector<CoreSegment> twoOutOfOrder = {{aboveDisplay, whole - aboveDisplay}, {0, display}};

std::vector<uint8_t> concatenated(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class ImageFormats : public ::testing::Test {
protected:
    std::string write(const std::string& name, const std::vector<uint8_t>& bytes) { return dir_.write(name, bytes); }
    Outcome run(const std::string& arguments) { return dir_.run(arguments); }
    Outcome piped(const std::string& path, const std::string& arguments) {
        return dir_.shell("cat " + path + " | $SLINGER " + arguments + " --image -");
    }
    std::string said(const std::string& path, const std::string& what) {
        return "slingerpotvast: '" + path + "': " + what + "\n";
    }

    const std::vector<uint8_t> raw_ = upperDump();
    CommandDir dir_;
};

TEST_F(ImageFormats, EveryFormatOfTheSameMemoryGivesTheListingOfTheRawDump) {
    Outcome reference = run("--list --image " + write("raw.bin", raw_));
    ASSERT_EQ(reference.status, 0) << reference.err;
    ASSERT_NE(reference.out.find("C:\\MOUSE\\MOUSE.COM"), std::string::npos) << reference.out;  // loaded high
    std::vector<uint8_t> core64 = elfCore(raw_, threeOutOfOrder);
    const std::vector<uint8_t> halfway(raw_.begin(), raw_.begin() + display);
    const std::vector<uint8_t> rest(raw_.begin() + display, raw_.end());
    const struct { const char* what; std::vector<uint8_t> file; bool pipe; } cases[] = {
        {"ELF64 core, three segments in another order", core64, false},
        {"ELF32 core, two segments in another order", elfCore(raw_, twoOutOfOrder, {ELFCLASS32}), false},
        {"gzip of the raw dump", gzipOf(raw_), false},
        {"two gzip members one after the other", concatenated(gzipOf(halfway), gzipOf(rest)), false},
        {"gzip of the ELF64 core", gzipOf(core64), false},
        {"ELF64 core through a pipe", core64, true},
        {"ELF32 core through a pipe", elfCore(raw_, twoOutOfOrder, {ELFCLASS32}), true},
        {"gzip of the ELF64 core through a pipe", gzipOf(core64), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string path = write("image", c.file);
        Outcome o = c.pipe ? piped(path, "--list") : run("--list --image " + path);
        EXPECT_EQ(o.status, 0);
        EXPECT_EQ(o.err, "");
        EXPECT_EQ(o.out, reference.out);
    }
}

TEST_F(ImageFormats, AHoleBetweenSegmentsIsAbsentMemoryAndSaidOnce) {
    constexpr uint32_t holeFrom = 0x20000, holeTo = 0x30000;  // inside the running program's block
    std::vector<uint8_t> withHole = raw_;
    std::fill(withHole.begin() + holeFrom, withHole.begin() + holeTo, 0xFF);
    std::vector<CoreSegment> segments = {{aboveDisplay, whole - aboveDisplay}, {holeTo, display - holeTo}, {0, holeFrom}};
    std::string core = write("hole.elf", elfCore(raw_, segments));

    Outcome listed = run("--list --image " + core);
    EXPECT_EQ(listed.status, 0);
    EXPECT_EQ(listed.out, run("--list --image " + write("hole.bin", withHole)).out);
    EXPECT_EQ(listed.err, said(core, "warning: no segment of the ELF core holds 020000h to 02FFFFh; those addresses read as FFh"));
    Outcome screens = run("--screens --keys Space,Esc --image " + core);
    EXPECT_EQ(occurrences(screens.err, "no segment"), 1u) << screens.err;

    Json image = Json::parse(run("--json --image " + core).out)["image"];
    EXPECT_EQ(image["format"], "elf64-core");
    EXPECT_TRUE(image["compression"].is_null());
    // Program header 0 is the note; segment 3's bytes come first in the file.
    size_t data = elf64HeaderBytes + 4 * elf64TableEntry + core_files::noteBytes;
    EXPECT_EQ(image["firstMegabyte"], Json::parse(R"([
        {"from": "000000", "to": "01FFFF", "fileOffset": )" + std::to_string(data) + R"(, "programHeader": 3},
        {"from": "030000", "to": "09FFFF", "fileOffset": )" + std::to_string(data + holeFrom) + R"(, "programHeader": 2},
        {"from": "0C0000", "to": "10FFEF", "fileOffset": )" + std::to_string(data + display - holeTo + holeFrom) + R"(, "programHeader": 1}])"));
    EXPECT_EQ(image["absent"], Json::parse(R"([{"from": "020000", "to": "02FFFF"}, {"from": "0A0000", "to": "0BFFFF"}])"));
    EXPECT_EQ(image["bytes"], whole);
}

// Conventional memory alone in the core: the rest is said once, and so are the programs
// loaded high, whose chain runs into memory the core does not hold.
TEST_F(ImageFormats, ACoreOfConventionalMemoryAloneSaysWhatIsMissing) {
    std::string core = write("640k.elf", elfCore(raw_, {{0, display}}));
    Outcome listed = run("--list=programs --image " + core);
    EXPECT_EQ(listed.status, 0);
    EXPECT_EQ(listed.err, said(core, "warning: no segment of the ELF core holds 0C0000h to 10FFEFh; those addresses read as FFh") +
                              said(core, "warning: programs loaded high are not in the dump: the list of lists names an upper "
                                         "memory chain at 9FFFh, and its block at C800h (byte 819200) lies outside the image"));
    EXPECT_EQ(listed.out.find("MOUSE"), std::string::npos) << listed.out;
    Json image = Json::parse(run("--json --image " + core).out)["image"];
    EXPECT_EQ(image["bytes"], display);
    EXPECT_EQ(image["upperMemoryMissing"]["mcbOutside"], "C800");
}

TEST_F(ImageFormats, JsonSaysTheFormatAndWhereTheFirstMegabyteCameFrom) {
    const struct { const char* what; std::vector<uint8_t> file; const char* format; bool gzip; size_t pieces; } cases[] = {
        {"raw", raw_, "raw", false, 1},
        {"gzip of raw", gzipOf(raw_), "raw", true, 1},
        {"ELF32 core", elfCore(raw_, twoOutOfOrder, {ELFCLASS32}), "elf32-core", false, 2},
        {"gzip of the ELF64 core", gzipOf(elfCore(raw_, threeOutOfOrder)), "elf64-core", true, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Outcome o = run("--json --image " + write("image", c.file));
        ASSERT_EQ(o.status, 0) << o.err;
        Json image = Json::parse(o.out)["image"];
        EXPECT_EQ(image["format"], c.format);
        EXPECT_EQ(image["compression"], c.gzip ? Json("gzip") : Json(nullptr));
        EXPECT_EQ(image["firstMegabyte"].size(), c.pieces);
        EXPECT_EQ(image["firstMegabyte"][0]["from"], "000000");
    }
}

// A header like makedumpfile's for kdump-compressed files: the signature, then its fields.
std::vector<uint8_t> withSignature(const std::string& signature) {
    std::vector<uint8_t> file(4096, 0);
    std::copy(signature.begin(), signature.end(), file.begin());
    file[signature.size() + 7] = 1;
    return file;
}

TEST_F(ImageFormats, FormatsThatCannotBeReadAreNamed) {
    const std::string kdump = "a kdump-compressed dump (QEMU's dump-guest-memory -z, -l or -s; virsh dump --format "
                              "kdump-zlib, kdump-lzo or kdump-snappy), which this program does not read; take the "
                              "dump as an ELF core (dump-guest-memory without -z, -l or -s; virsh dump --memory-only "
                              "--format elf) or with pmemsave";
    const struct { const char* what; std::vector<uint8_t> file; std::string says; } cases[] = {
        {"kdump-compressed", withSignature("KDUMP   "), kdump},
        {"kdump, makedumpfile's flattened form", withSignature(std::string("makedumpfile\0\0\0\0", 16)), kdump},
        {"gzip of a kdump-compressed dump", gzipOf(withSignature("KDUMP   ")), "gzip-compressed " + kdump},
        {"an ELF executable", elfCore(raw_, twoOutOfOrder, {ELFCLASS64, ET_EXEC}),
         "an ELF file of type ET_EXEC (an executable), not a core file; dump the machine's memory with QEMU's "
         "dump-guest-memory or pmemsave"},
        {"a big-endian ELF core", elfCore(raw_, twoOutOfOrder, {ELFCLASS64, ET_CORE, ELFDATA2MSB}),
         "an ELF file that is not little-endian (EI_DATA 2), so not the core of a PC"},
        {"a core with no memory below 10FFF0h", elfCore(raw_, {{0x200000, 0x1000}}),
         "no PT_LOAD segment of the ELF core holds physical memory below 10FFF0h, so it is not a dump of a PC's "
         "first megabyte"},
        {"gzip of gzip", gzipOf(gzipOf(raw_)),
         "compressed twice with gzip; decompress it once first (zcat FILE | slingerpotvast --image -)"},
        {"a gzip file of nothing", gzipOf({}), "a gzip file that holds no data"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string path = write("image", c.file);
        Outcome o = run("--list --image " + path);
        EXPECT_EQ(o.status, 1);
        EXPECT_EQ(o.out, "");
        EXPECT_EQ(o.err, said(path, c.says));
    }
}

TEST_F(ImageFormats, ATruncatedFileSaysWhichByteIsMissing) {
    std::vector<uint8_t> core = elfCore(raw_, threeOutOfOrder);
    // Program header 1's segment is the last in the file; cut it 1000 bytes in.
    size_t segmentStart = core.size() - threeOutOfOrder[0].bytes;
    size_t cut = segmentStart + 1000;
    std::vector<uint8_t> compressed = gzipOf(raw_);
    size_t halfway = compressed.size() / 2;
    const struct { const char* what; std::vector<uint8_t> file; std::string says; } cases[] = {
        {"ELF core", std::vector<uint8_t>(core.begin(), core.begin() + static_cast<long>(cut)),
         "truncated ELF core: program header 1's segment (physical 0C0000h to 10FFEFh) takes bytes " +
             std::to_string(segmentStart) + " to " + std::to_string(core.size() - 1) + " of the file, which ends at byte " +
             std::to_string(cut) + ", so byte " + std::to_string(cut) + " is missing"},
        {"ELF core cut inside its program header table", std::vector<uint8_t>(core.begin(), core.begin() + 100),
         "truncated ELF core: program header 0 takes bytes 64 to 119 of the file, which ends at byte 100, so byte 100 "
         "is missing"},
        {"gzip", std::vector<uint8_t>(compressed.begin(), compressed.begin() + static_cast<long>(halfway)),
         "truncated gzip stream: the file ends at byte " + std::to_string(halfway) +
             " inside the compressed data, so byte " + std::to_string(halfway) + " is missing ("},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string path = write("image", c.file);
        for (bool pipe : {false, true}) {
            Outcome o = pipe ? piped(path, "--list") : run("--list --image " + path);
            std::string prefix = pipe ? "slingerpotvast: standard input: " : "slingerpotvast: '" + path + "': ";
            EXPECT_EQ(o.status, 1) << pipe;
            EXPECT_EQ(o.err.rfind(prefix + c.says, 0), 0u) << pipe << o.err;
            EXPECT_EQ(o.err.find('\n'), o.err.size() - 1) << o.err;
        }
    }
}

std::vector<uint8_t> entriesOf(std::vector<uint8_t> core, uint16_t entryBytes) {
    Elf64_Ehdr header;
    std::memcpy(&header, core.data(), sizeof header);
    header.e_phentsize = entryBytes;
    std::memcpy(core.data(), &header, sizeof header);
    return core;
}

TEST_F(ImageFormats, HostileCoresAndGzipFilesStayHarmless) {
    Outcome reference = run("--list --image " + write("raw.bin", raw_));
    constexpr uint64_t farAway = uint64_t{1} << 40;
    constexpr uint64_t nearTheTop = ~uint64_t{0} - 0xFF;
    std::vector<CoreSegment> tiny;
    for (uint32_t i = 0; i < 5000; ++i) tiny.push_back({i * 16, 1});
    const std::string wholeSegment = "program header 1's segment (physical 000000h to 10FFEFh) takes bytes ";
    const struct { const char* what; std::vector<uint8_t> file; std::string says; } cases[] = {
        // The listing of the raw dump, as the segments hold all of it.
        {"4 GB p_filesz (ELF64)", elfCore(raw_, {{0, whole, std::nullopt, uint64_t{1} << 32}}), ""},
        {"4 GB p_filesz (ELF32)", elfCore(raw_, {{0, whole, std::nullopt, 0xFFFFFFFF}}, {ELFCLASS32}), ""},
        {"a later segment over the same memory from other bytes", elfCore(raw_, {{0, whole}, {0, display, 0}}), ""},
        // One line each.
        {"a segment's offset past the end of the file", elfCore(raw_, {{0, whole, farAway}}),
         "truncated ELF core: " + wholeSegment + std::to_string(farAway) + " to " + std::to_string(farAway + whole - 1) +
             " of the file, which ends before it: so byte " + std::to_string(farAway) + " is missing"},
        {"a segment's offset past what a file offset can say", elfCore(raw_, {{0, whole, uint64_t{1} << 63}}),
         "truncated ELF core: " + wholeSegment + std::to_string(uint64_t{1} << 63) + " to " +
             std::to_string((uint64_t{1} << 63) + whole - 1) + " of the file, which ends before it: so byte " +
             std::to_string(uint64_t{1} << 63) + " is missing"},
        {"a segment's offset at the top of 64 bits", elfCore(raw_, {{0, whole, nearTheTop}}),
         "truncated ELF core: " + wholeSegment + std::to_string(nearTheTop) + " to past 2^64 of the file, which ends "
         "before it: so byte " + std::to_string(nearTheTop) + " is missing"},
        {"a later piece of a segment whose offset would pass 2^64", elfCore(raw_, {{0, 0x100}, {0, whole, nearTheTop}}),
         "truncated ELF core: program header 2's segment (physical 000100h to 10FFEFh) takes bytes " +
             std::to_string(~uint64_t{0}) + " to past 2^64 of the file, which ends before it: so byte " +
             std::to_string(~uint64_t{0}) + " is missing"},
        // Refused before any header is read: one read each would take an hour on a sparse file.
        {"4 billion program headers (PN_XNUM)", withCountInSectionHeader(elfCore(raw_, {{0, whole}}), 0xFFFFFFFF),
         "not the core of a PC: section header 0 gives 4294967295 program headers, more than the 65536 this program "
         "reads"},
        {"program headers shorter than Elf64_Phdr", entriesOf(elfCore(raw_, {{0, whole}}), 32),
         "damaged ELF core: program headers of 32 bytes, fewer than the 56 of ELFCLASS64"},
        {"5000 segments in the first megabyte", elfCore(raw_, tiny),
         "not the core of a PC: more than 4096 segments lie in the first megabyte"},
        {"gzip of a core whose segment lies 2 GiB into the data",
         gzipOf(elfCore(raw_, {{0, whole, uint64_t{1} << 31}})),
         "the image needs byte " + std::to_string((uint64_t{1} << 31) + whole - 1) +
             " of the decompressed data, further than the 1024 MiB this program decompresses; decompress it into a "
             "file first"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string path = write("image", c.file);
        Outcome o = run("--list --image " + path);
        if (c.says.empty()) {
            EXPECT_EQ(o.status, 0) << o.err;
            EXPECT_EQ(o.out, reference.out);
            EXPECT_EQ(o.err, "");
        } else {
            EXPECT_EQ(o.status, 1);
            EXPECT_EQ(o.err.rfind(said(path, c.says).substr(0, said(path, c.says).size() - 1), 0), 0u) << o.err;
            EXPECT_EQ(o.err.find('\n'), o.err.size() - 1) << o.err;
        }
    }
}

// What used to run for an hour or for ever: a sparse file whose count of program headers
// (PN_XNUM) is 4 billion, and a pipe whose one segment lies 2^62 bytes in, zeros behind.
TEST_F(ImageFormats, HugeCoresAreRefusedAtOnce) {
    constexpr off_t sparseBytes = off_t{240} << 30;
    std::vector<uint8_t> core = elfCore(raw_, {{0, whole}});
    Elf64_Ehdr header;
    std::memcpy(&header, core.data(), sizeof header);
    header.e_phnum = PN_XNUM;
    header.e_shoff = static_cast<Elf64_Off>(sparseBytes) - sizeof(Elf64_Shdr);
    header.e_shnum = 1;
    header.e_shentsize = sizeof(Elf64_Shdr);
    std::vector<uint8_t> head(reinterpret_cast<const uint8_t*>(&header), reinterpret_cast<const uint8_t*>(&header) + sizeof header);
    std::string sparse = write("sparse.elf", head);
    Elf64_Shdr section{};
    section.sh_info = 0xFFFFFFFF;
    ASSERT_EQ(::truncate(sparse.c_str(), sparseBytes), 0);
    {
        std::fstream f(sparse, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(static_cast<std::streamoff>(header.e_shoff));
        f.write(reinterpret_cast<const char*>(&section), sizeof section);
    }
    Outcome o = dir_.shell("timeout 60 $SLINGER --list --image " + sparse);
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err, said(sparse, "not the core of a PC: section header 0 gives 4294967295 program headers, more "
                                  "than the 65536 this program reads"));
    ::unlink(sparse.c_str());

    constexpr uint64_t farIn = uint64_t{1} << 62;
    std::string far = write("far.elf", elfCore(raw_, {{0, whole, farIn}}));
    Outcome piped = dir_.shell("(cat " + far + "; cat /dev/zero) | timeout 60 $SLINGER --list --image -");
    EXPECT_EQ(piped.status, 1);
    EXPECT_EQ(piped.err, "slingerpotvast: standard input: the image needs bytes from byte " + std::to_string(farIn) +
                             " of the pipe on, further than the 1024 MiB this program reads from a pipe; save it into "
                             "a file first\n");
}

// The 8-byte trailer behind each member's data: its CRC-32, then ISIZE, the length.
constexpr size_t trailerBytes = 8;
constexpr size_t crcBytes = 4;

std::vector<uint8_t> withByteFlipped(std::vector<uint8_t> file, size_t fromEnd) {
    file[file.size() - fromEnd] ^= 0x01;
    return file;
}

std::vector<uint8_t> cutShort(std::vector<uint8_t> file, size_t bytes) {
    file.resize(file.size() - bytes);
    return file;
}

// The compressed data of changed bytes behind the trailer of the bytes before the change.
std::vector<uint8_t> withTrailerOf(const std::vector<uint8_t>& changed, const std::vector<uint8_t>& original) {
    std::vector<uint8_t> file = gzipOf(changed);
    std::vector<uint8_t> trailer(original.end() - trailerBytes, original.end());
    std::copy(trailer.begin(), trailer.end(), file.end() - trailerBytes);
    return file;
}

std::vector<uint8_t> withPathChanged(std::vector<uint8_t> image, const std::string& from, const std::string& to) {
    auto at = std::search(image.begin(), image.end(), from.begin(), from.end());
    EXPECT_NE(at, image.end());
    std::copy(to.begin(), to.end(), at);
    return image;
}

// Every member is read to its end and checked against its trailer, also where the image
// needs only the first bytes of the stream (a whole dump, a core whose segments come
// before its end): a mismatch or a trailer cut short was once shown as if sound.
TEST_F(ImageFormats, AGzipTrailerThatDoesNotMatchOrIsCutIsRefused) {
    const std::vector<uint8_t> sound = gzipOf(raw_);
    const size_t n = sound.size();
    const std::vector<uint8_t> low(raw_.begin(), raw_.begin() + display);
    const std::vector<uint8_t> rest(raw_.begin() + display, raw_.end());
    const std::vector<uint8_t> twoMembers = concatenated(gzipOf(low), gzipOf(rest));
    const size_t m = twoMembers.size();
    const std::vector<uint8_t> lowOnly = gzipOf(low);
    const std::vector<uint8_t> core = gzipOf(elfCore(raw_, twoOutOfOrder));
    const std::string crc = "damaged gzip stream: the CRC-32 in gzip member ";
    auto bytes = [](size_t first, size_t count) {
        return std::to_string(first) + " to " + std::to_string(first + count - 1);
    };
    const struct { const char* what; std::vector<uint8_t> file; std::string says; } cases[] = {
        {"a path changed to EVIL, the trailer of the dump before",
         withTrailerOf(withPathChanged(raw_, "MOUSE.COM", "EVIL"), sound),
         crc + "1's trailer (bytes " + bytes(gzipOf(withPathChanged(raw_, "MOUSE.COM", "EVIL")).size() - trailerBytes, crcBytes) +
             " of the file) does not match its data"},
        {"CRC-32 changed", withByteFlipped(sound, trailerBytes),
         crc + "1's trailer (bytes " + bytes(n - trailerBytes, crcBytes) + " of the file) does not match its data"},
        {"ISIZE changed", withByteFlipped(sound, crcBytes),
         "damaged gzip stream: the ISIZE in gzip member 1's trailer (bytes " + bytes(n - crcBytes, crcBytes) +
             " of the file) does not match its " + std::to_string(whole) + " bytes of data"},
        {"trailer cut off", cutShort(sound, trailerBytes),
         "truncated gzip stream: the file ends at byte " + std::to_string(n - trailerBytes) +
             ", where gzip member 1's 8-byte trailer (CRC-32 and ISIZE) should begin, so byte " +
             std::to_string(n - trailerBytes) + " is missing"},
        {"trailer cut by a byte", cutShort(sound, 1),
         "truncated gzip stream: the file ends at byte " + std::to_string(n - 1) +
             " inside gzip member 1's 8-byte trailer (CRC-32 and ISIZE), so byte " + std::to_string(n - 1) +
             " is missing (7 of its 8 bytes are there)"},
        {"the second member's CRC-32 changed", withByteFlipped(twoMembers, trailerBytes),
         crc + "2's trailer (bytes " + bytes(m - trailerBytes, crcBytes) + " of the file) does not match its data"},
        {"an ELF core's CRC-32 changed", withByteFlipped(core, trailerBytes),
         crc + "1's trailer (bytes " + bytes(core.size() - trailerBytes, crcBytes) +
             " of the file) does not match its data"},
        // A dump shorter than the address space was read to its end already.
        {"640 KB dump, CRC-32 changed", withByteFlipped(lowOnly, trailerBytes),
         crc + "1's trailer (bytes " + bytes(lowOnly.size() - trailerBytes, crcBytes) +
             " of the file) does not match its data"},
        {"640 KB dump, trailer cut by a byte", cutShort(lowOnly, 1),
         "truncated gzip stream: the file ends at byte " + std::to_string(lowOnly.size() - 1) +
             " inside gzip member 1's 8-byte trailer (CRC-32 and ISIZE), so byte " +
             std::to_string(lowOnly.size() - 1) + " is missing (7 of its 8 bytes are there)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string path = write("image", c.file);
        for (bool pipe : {false, true}) {
            Outcome o = pipe ? piped(path, "--list") : run("--list --image " + path);
            std::string prefix = pipe ? "slingerpotvast: standard input: " : "slingerpotvast: '" + path + "': ";
            EXPECT_EQ(o.status, 1) << pipe;
            EXPECT_EQ(o.out, "") << pipe;
            EXPECT_EQ(o.err, prefix + c.says + "\n") << pipe;
        }
    }
}

// A gzip stream longer than the program decompresses: the dump, then 1 GiB of zeros in
// members of 1 MiB. Its trailers cannot be checked without reading all of it, so it is
// refused once the bound is passed (it used to be shown from its first bytes).
TEST_F(ImageFormats, AGzipStreamPastTheBoundIsRefusedThere) {
    const std::vector<uint8_t> zeros = gzipOf(std::vector<uint8_t>(1 << 20, 0));
    std::vector<uint8_t> file = gzipOf(raw_);
    for (int i = 0; i < 1024; ++i) file.insert(file.end(), zeros.begin(), zeros.end());
    std::string path = write("long.gz", file);
    const std::string says = "the gzip stream goes on past the 1024 MiB this program decompresses, so the CRC-32 and "
                             "ISIZE in its trailers cannot be checked; decompress it into a file first\n";
    Outcome o = dir_.shell("cat " + path + " | timeout 60 $SLINGER --list --image -");
    EXPECT_EQ(o.status, 1) << o.err;
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err, "slingerpotvast: standard input: " + says);
}

}  // namespace
