#include "platform/host/image/elf_core.h"

#include <elf.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <optional>

#include "platform/host/image/cpu_state.h"
#include "platform/host/image/page_translation.h"
#include "platform/host/pc/simulated_pc.h"

namespace {

// A field of an ELF structure: its place and width, from <elf.h>.
struct Field {
    size_t offset;
    size_t size;
};

// What this reader needs of one ELF class, as plain data.
struct ClassLayout {
    unsigned char elfClass;
    ImageFormat format;
    const char* name;
    size_t headerBytes;
    Field type, programHeaderOffset, sectionHeaderOffset, programHeaderSize, programHeaderCount;
    size_t sectionHeaderBytes;
    Field sectionInfo;
    size_t programHeaderBytes;
    Field segmentType, segmentOffset, segmentVirtual, segmentPhysical, segmentFileBytes;
};

constexpr ClassLayout classLayouts[] = {
    {ELFCLASS32, ImageFormat::elf32Core, "ELFCLASS32", sizeof(Elf32_Ehdr),
     {offsetof(Elf32_Ehdr, e_type), sizeof(Elf32_Half)},
     {offsetof(Elf32_Ehdr, e_phoff), sizeof(Elf32_Off)},
     {offsetof(Elf32_Ehdr, e_shoff), sizeof(Elf32_Off)},
     {offsetof(Elf32_Ehdr, e_phentsize), sizeof(Elf32_Half)},
     {offsetof(Elf32_Ehdr, e_phnum), sizeof(Elf32_Half)},
     sizeof(Elf32_Shdr),
     {offsetof(Elf32_Shdr, sh_info), sizeof(Elf32_Word)},
     sizeof(Elf32_Phdr),
     {offsetof(Elf32_Phdr, p_type), sizeof(Elf32_Word)},
     {offsetof(Elf32_Phdr, p_offset), sizeof(Elf32_Off)},
     {offsetof(Elf32_Phdr, p_vaddr), sizeof(Elf32_Addr)},
     {offsetof(Elf32_Phdr, p_paddr), sizeof(Elf32_Addr)},
     {offsetof(Elf32_Phdr, p_filesz), sizeof(Elf32_Word)}},
    {ELFCLASS64, ImageFormat::elf64Core, "ELFCLASS64", sizeof(Elf64_Ehdr),
     {offsetof(Elf64_Ehdr, e_type), sizeof(Elf64_Half)},
     {offsetof(Elf64_Ehdr, e_phoff), sizeof(Elf64_Off)},
     {offsetof(Elf64_Ehdr, e_shoff), sizeof(Elf64_Off)},
     {offsetof(Elf64_Ehdr, e_phentsize), sizeof(Elf64_Half)},
     {offsetof(Elf64_Ehdr, e_phnum), sizeof(Elf64_Half)},
     sizeof(Elf64_Shdr),
     {offsetof(Elf64_Shdr, sh_info), sizeof(Elf64_Word)},
     sizeof(Elf64_Phdr),
     {offsetof(Elf64_Phdr, p_type), sizeof(Elf64_Word)},
     {offsetof(Elf64_Phdr, p_offset), sizeof(Elf64_Off)},
     {offsetof(Elf64_Phdr, p_vaddr), sizeof(Elf64_Addr)},
     {offsetof(Elf64_Phdr, p_paddr), sizeof(Elf64_Addr)},
     {offsetof(Elf64_Phdr, p_filesz), sizeof(Elf64_Xword)}},
};

// The ELF types that are not cores, as a user would know them.
constexpr struct {
    uint16_t type;
    const char* name;
} otherTypes[] = {
    {ET_NONE, "ET_NONE (no file type)"},
    {ET_REL, "ET_REL (a relocatable object)"},
    {ET_EXEC, "ET_EXEC (an executable)"},
    {ET_DYN, "ET_DYN (a shared object or position-independent executable)"},
};

constexpr uint32_t imageEnd = SimulatedPc::addressLimit;
constexpr uint8_t absentByte = 0xFF;  // as past the end of a short dump

uint64_t fieldOf(const uint8_t* record, Field f) {
    uint64_t value = 0;
    for (size_t i = f.size; i-- > 0;) value = value << 8 | record[f.offset + i];  // little-endian
    return value;
}

std::string linearText(uint32_t linear) {
    char text[16];
    std::snprintf(text, sizeof text, "%06Xh", static_cast<unsigned>(linear));
    return text;
}

// Reads count bytes at offset, or says which byte of what is missing.
bool readExactly(ByteSource& source, uint64_t offset, uint8_t* to, size_t count, const std::string& what,
                 std::string& error) {
    constexpr uint64_t last = std::numeric_limits<uint64_t>::max();
    bool reachable = offset <= last - count;
    size_t got = 0;
    if (reachable && !source.read(offset, to, count, got, error)) return false;
    if (got == count) return true;
    uint64_t missing = offset + got;
    error = "truncated ELF core: " + what + " takes bytes " + std::to_string(offset) + " to " +
            (reachable ? std::to_string(offset + count - 1) : "past 2^64") + " of " + source.what() + ", " +
            (got > 0 ? "which ends at byte " + std::to_string(missing) + "," : "which ends before it:") + " so byte " +
            std::to_string(missing) + " is missing";
    return false;
}

// A segment of the program header table, as the file gives it.
struct LoadSegment {
    uint32_t index;  // in the program header table
    uint64_t physical;
    uint64_t linear;  // p_vaddr
    uint64_t fileBytes;
    uint64_t fileOffset;
};

struct NoteSegment {
    uint64_t fileOffset;
    uint64_t fileBytes;
};

// A segment's part below imageEnd, by the address it is placed by.
struct Segment {
    uint32_t index;
    uint32_t address;  // below imageEnd
    uint32_t bytes;    // clipped to imageEnd
    uint64_t fileOffset;
};

// The program header count: e_phnum, or sh_info of section header 0 when e_phnum is PN_XNUM.
bool programHeaderCount(ByteSource& source, const ClassLayout& layout, const std::vector<uint8_t>& header,
                        uint64_t& count, std::string& error) {
    count = fieldOf(header.data(), layout.programHeaderCount);
    if (count != PN_XNUM) return true;
    uint64_t at = fieldOf(header.data(), layout.sectionHeaderOffset);
    if (at == 0) {
        error = "damaged ELF core: e_phnum is PN_XNUM, but there is no section header to hold the count";
        return false;
    }
    std::vector<uint8_t> section(layout.sectionHeaderBytes);
    if (!readExactly(source, at, section.data(), section.size(), "section header 0", error)) return false;
    count = fieldOf(section.data(), layout.sectionInfo);
    if (count > mostProgramHeaders) {
        error = "not the core of a PC: section header 0 gives " + std::to_string(count) +
                " program headers, more than the " + std::to_string(mostProgramHeaders) + " this program reads";
        return false;
    }
    return true;
}

// The PT_LOAD segments that hold file bytes and the PT_NOTE segments, in table order. The
// table is read a slice at a time, not a header at a time.
bool readProgramHeaders(ByteSource& source, const ClassLayout& layout, const std::vector<uint8_t>& header,
                        std::vector<LoadSegment>& loads, std::vector<NoteSegment>& notes, std::string& error) {
    uint64_t count = 0;
    if (!programHeaderCount(source, layout, header, count, error)) return false;
    uint64_t entryBytes = fieldOf(header.data(), layout.programHeaderSize);
    uint64_t table = fieldOf(header.data(), layout.programHeaderOffset);
    if (count > 0 && entryBytes < layout.programHeaderBytes) {
        error = "damaged ELF core: program headers of " + std::to_string(entryBytes) + " bytes, fewer than the " +
                std::to_string(layout.programHeaderBytes) + " of " + layout.name;
        return false;
    }
    constexpr uint64_t sliceHeaders = 256;
    std::vector<uint8_t> slice;
    for (uint64_t first = 0; first < count; first += sliceHeaders) {
        uint64_t inSlice = std::min(sliceHeaders, count - first);
        // count <= mostProgramHeaders and entryBytes < 2^16: no overflow of the products.
        uint64_t at = table + first * entryBytes;
        if (at < table) at = std::numeric_limits<uint64_t>::max();
        slice.resize(static_cast<size_t>((inSlice - 1) * entryBytes + layout.programHeaderBytes));
        std::string what = inSlice == 1 ? "program header " + std::to_string(first)
                                        : "program headers " + std::to_string(first) + " to " +
                                              std::to_string(first + inSlice - 1);
        if (!readExactly(source, at, slice.data(), slice.size(), what, error)) {
            // Name the first header that is cut, as a reader of one header at a time would.
            std::string whole = error;
            for (uint64_t i = 0; i < inSlice; ++i) {
                std::vector<uint8_t> one(layout.programHeaderBytes);
                uint64_t oneAt = at + i * entryBytes;
                if (oneAt < at) oneAt = std::numeric_limits<uint64_t>::max();
                if (!readExactly(source, oneAt, one.data(), one.size(), "program header " + std::to_string(first + i),
                                 error)) {
                    return false;
                }
            }
            error = whole;
            return false;
        }
        for (uint64_t i = 0; i < inSlice; ++i) {
            const uint8_t* entry = slice.data() + i * entryBytes;
            uint64_t type = fieldOf(entry, layout.segmentType);
            uint64_t fileBytes = fieldOf(entry, layout.segmentFileBytes);
            uint64_t offset = fieldOf(entry, layout.segmentOffset);
            if (fileBytes == 0) continue;
            if (type == PT_NOTE) notes.push_back({offset, fileBytes});
            if (type != PT_LOAD) continue;
            loads.push_back({static_cast<uint32_t>(first + i), fieldOf(entry, layout.segmentPhysical),
                             fieldOf(entry, layout.segmentVirtual), fileBytes, offset});
        }
    }
    return true;
}

// The segments' parts below imageEnd, placed by linear or by physical address.
bool segmentsBelowImageEnd(const std::vector<LoadSegment>& loads, bool byLinear, std::vector<Segment>& segments,
                           std::string& error) {
    for (const LoadSegment& l : loads) {
        uint64_t address = byLinear ? l.linear : l.physical;
        if (address >= imageEnd) continue;
        if (segments.size() == mostSegmentsInImage) {
            error = "not the core of a PC: more than " + std::to_string(mostSegmentsInImage) +
                    " segments lie in the first megabyte";
            return false;
        }
        uint32_t bytes = static_cast<uint32_t>(std::min<uint64_t>(l.fileBytes, imageEnd - address));
        segments.push_back({l.index, static_cast<uint32_t>(address), bytes, l.fileOffset});
    }
    return true;
}

// QEMU writes p_vaddr = p_paddr unless it dumped with paging; a zero p_vaddr everywhere
// is a writer that leaves it unset.
bool placedByLinear(const std::vector<LoadSegment>& loads) {
    bool differs = false;
    bool anyLinear = false;
    for (const LoadSegment& l : loads) {
        differs = differs || l.linear != l.physical;
        anyLinear = anyLinear || l.linear != 0;
    }
    return differs && anyLinear;
}

// Each address from the first segment that holds it: the pieces, in order of address.
std::vector<ImagePiece> piecesOf(const std::vector<Segment>& segments) {
    struct Span {
        uint32_t from, to;
    };
    std::vector<Span> unclaimed{{0, imageEnd}};
    std::vector<ImagePiece> pieces;
    for (const Segment& s : segments) {
        uint32_t from = s.address;
        uint32_t to = s.address + s.bytes;
        std::vector<Span> left;
        for (const Span& u : unclaimed) {
            uint32_t a = std::max(u.from, from);
            uint32_t b = std::min(u.to, to);
            if (a >= b) {
                left.push_back(u);
                continue;
            }
            // An offset that would pass 2^64 stays at the top, where no file has bytes.
            uint64_t into = a - from;
            uint64_t offset = s.fileOffset > UINT64_MAX - into ? UINT64_MAX : s.fileOffset + into;
            pieces.push_back({a, b - a, offset, s.index});
            if (u.from < a) left.push_back({u.from, a});
            if (b < u.to) left.push_back({b, u.to});
        }
        unclaimed = left;
    }
    std::sort(pieces.begin(), pieces.end(), [](const ImagePiece& x, const ImagePiece& y) { return x.linear < y.linear; });
    return pieces;
}

std::vector<AbsentRange> holesBetween(const std::vector<ImagePiece>& pieces) {
    std::vector<AbsentRange> holes;
    uint32_t at = 0;
    for (const ImagePiece& p : pieces) {
        if (p.linear > at) holes.push_back({at, p.linear - at});
        at = p.linear + p.bytes;
    }
    if (at < imageEnd) holes.push_back({at, imageEnd - at});
    return holes;
}

bool checkHeader(const std::vector<uint8_t>& head, const ClassLayout*& layout, std::string& error) {
    if (head.size() < EI_NIDENT) {
        error = "truncated ELF file: it ends at byte " + std::to_string(head.size()) + ", inside e_ident, so byte " +
                std::to_string(head.size()) + " is missing";
        return false;
    }
    layout = nullptr;
    for (const ClassLayout& l : classLayouts) {
        if (head[EI_CLASS] == l.elfClass) layout = &l;
    }
    if (layout == nullptr) {
        error = "an ELF file of class " + std::to_string(head[EI_CLASS]) + ", neither ELFCLASS32 nor ELFCLASS64";
        return false;
    }
    if (head[EI_DATA] != ELFDATA2LSB) {
        error = std::string("an ELF file that is not little-endian (EI_DATA ") + std::to_string(head[EI_DATA]) +
                "), so not the core of a PC";
        return false;
    }
    return true;
}

// Reads the pieces into image (imageEnd bytes), in order of file offset, so that a pipe or
// a decompressor is read front to back. addressKind names the addresses in messages.
bool readPieces(ByteSource& source, const std::vector<ImagePiece>& pieces, const char* addressKind,
                std::vector<uint8_t>& image, std::string& error) {
    std::vector<const ImagePiece*> byOffset;
    for (const ImagePiece& p : pieces) byOffset.push_back(&p);
    std::sort(byOffset.begin(), byOffset.end(),
              [](const ImagePiece* x, const ImagePiece* y) { return x->fileOffset < y->fileOffset; });
    image.assign(imageEnd, absentByte);
    for (const ImagePiece* p : byOffset) {
        std::string what = "program header " + std::to_string(*p->programHeader) + "'s segment (" + addressKind + " " +
                           linearText(p->linear) + " to " + linearText(p->linear + p->bytes - 1) + ")";
        if (!readExactly(source, p->fileOffset, image.data() + p->linear, p->bytes, what, error)) return false;
    }
    return true;
}

// QEMU's CPU note lies in the first PT_NOTE segments; more note bytes than this are not
// a PC's core, and are not read.
constexpr uint64_t mostNoteBytes = 1 << 20;

std::optional<ControlRegisters> controlRegistersOf(ByteSource& source, const std::vector<NoteSegment>& notes,
                                                   bool& readFailed, std::string& error) {
    readFailed = false;
    std::vector<uint8_t> bytes;
    for (const NoteSegment& n : notes) {
        if (n.fileBytes > mostNoteBytes) continue;
        bytes.resize(static_cast<size_t>(n.fileBytes));
        if (!readExactly(source, n.fileOffset, bytes.data(), bytes.size(), "a PT_NOTE segment", error)) {
            readFailed = true;
            return std::nullopt;
        }
        std::optional<ControlRegisters> found = qemuControlRegisters(bytes.data(), bytes.size());
        if (found) return found;
    }
    return std::nullopt;
}

// The core's physical memory for the page walk: the first megabyte from the image already
// read, the rest from the first segment in the table that holds all the bytes asked for.
class CoreMemory : public PhysicalMemory {
public:
    CoreMemory(ByteSource& source, const std::vector<LoadSegment>& loads, const std::vector<uint8_t>& low,
               const std::vector<AbsentRange>& lowHoles)
        : source_(source), loads_(loads), low_(low), lowHoles_(lowHoles) {}

    bool read(uint64_t physical, uint8_t* to, size_t count, bool& held, std::string& error) override {
        held = false;
        if (inLow(physical, count)) {
            std::copy(low_.begin() + static_cast<long>(physical), low_.begin() + static_cast<long>(physical + count), to);
            held = true;
            return true;
        }
        std::optional<uint64_t> offset = fileOffsetOf(physical, count);
        if (!offset) return true;
        held = true;
        return readExactly(source_, *offset, to, count, "physical memory at " + linearText64(physical), error);
    }

    bool inLow(uint64_t physical, size_t count) const {
        if (physical + count > imageEnd) return false;
        for (const AbsentRange& h : lowHoles_) {
            if (physical < uint64_t{h.linear} + h.bytes && physical + count > h.linear) return false;
        }
        return true;
    }

    std::optional<uint64_t> fileOffsetOf(uint64_t physical, size_t count) const {
        for (const LoadSegment& l : loads_) {
            if (physical >= l.physical && physical - l.physical <= l.fileBytes &&
                count <= l.fileBytes - (physical - l.physical)) {
                uint64_t into = physical - l.physical;
                if (l.fileOffset > UINT64_MAX - into) return std::nullopt;
                return l.fileOffset + into;
            }
        }
        return std::nullopt;
    }

    std::optional<uint32_t> indexOf(uint64_t physical) const {
        for (const LoadSegment& l : loads_) {
            if (physical >= l.physical && physical - l.physical < l.fileBytes) return l.index;
        }
        return std::nullopt;
    }

private:
    static std::string linearText64(uint64_t address) {
        char text[24];
        std::snprintf(text, sizeof text, "%llXh", static_cast<unsigned long long>(address));
        return text;
    }

    ByteSource& source_;
    const std::vector<LoadSegment>& loads_;
    const std::vector<uint8_t>& low_;
    const std::vector<AbsentRange>& lowHoles_;
};

// The first megabyte by linear address from physical memory: each present page's frame,
// from the physical image where it lies there, else from the file, in order of offset.
bool translateImage(ByteSource& source, const std::vector<LoadSegment>& loads, const ControlRegisters& registers,
                    std::vector<uint8_t>& image, std::vector<ImagePiece>& pieces, std::string& error) {
    std::vector<AbsentRange> lowHoles = holesBetween(pieces);
    CoreMemory memory(source, loads, image, lowHoles);
    std::vector<std::optional<uint64_t>> frames;
    uint32_t pagesEnd = (imageEnd + pageBytes - 1) / pageBytes * pageBytes;
    if (!translatePages(registers, pagesEnd, memory, frames, error)) return false;
    std::vector<uint8_t> linear(imageEnd, absentByte);
    struct FromFile {
        uint32_t linear;
        uint32_t bytes;
        uint64_t offset;
    };
    std::vector<FromFile> fromFile;
    std::vector<ImagePiece> translated;
    for (uint32_t page = 0; page < frames.size(); ++page) {
        if (!frames[page]) continue;
        uint32_t at = page * pageBytes;
        uint32_t bytes = std::min(pageBytes, imageEnd - at);
        uint64_t frame = *frames[page];
        std::optional<uint64_t> offset = memory.fileOffsetOf(frame, bytes);
        if (!offset) continue;  // a frame outside the core: absent
        std::optional<uint32_t> index = memory.indexOf(frame);
        if (memory.inLow(frame, bytes)) {
            std::copy(image.begin() + static_cast<long>(frame), image.begin() + static_cast<long>(frame + bytes),
                      linear.begin() + at);
        } else {
            fromFile.push_back({at, bytes, *offset});
        }
        ImagePiece& last = translated.empty() ? translated.emplace_back(ImagePiece{at, 0, *offset, index}) : translated.back();
        if (last.linear + last.bytes == at && last.fileOffset + last.bytes == *offset && last.programHeader == index) {
            last.bytes += bytes;
        } else {
            translated.push_back({at, bytes, *offset, index});
        }
    }
    std::sort(fromFile.begin(), fromFile.end(), [](const FromFile& x, const FromFile& y) { return x.offset < y.offset; });
    for (const FromFile& f : fromFile) {
        std::string what = "the frame of linear " + linearText(f.linear);
        if (!readExactly(source, f.offset, linear.data() + f.linear, f.bytes, what, error)) return false;
    }
    image = std::move(linear);
    pieces = std::move(translated);
    return true;
}

constexpr const char pagingModeNotRead[] =
    "the CPU pages with PAE or in long mode, which this program does not translate; the core is read as physical "
    "memory";

}  // namespace

bool readElfCore(ByteSource& source, const std::vector<uint8_t>& head, std::vector<uint8_t>& image,
                 ImageLoad& load, std::string& error) {
    const ClassLayout* layout = nullptr;
    if (!checkHeader(head, layout, error)) return false;
    std::vector<uint8_t> header(layout->headerBytes);
    if (!readExactly(source, 0, header.data(), header.size(), "the ELF header", error)) return false;
    uint64_t type = fieldOf(header.data(), layout->type);
    if (type != ET_CORE) {
        std::string name = std::to_string(type);
        for (const auto& t : otherTypes) {
            if (t.type == type) name = t.name;
        }
        error = "an ELF file of type " + name + ", not a core file; dump the machine's memory with QEMU's "
                "dump-guest-memory or pmemsave";
        return false;
    }
    std::vector<LoadSegment> loads;
    std::vector<NoteSegment> notes;
    if (!readProgramHeaders(source, *layout, header, loads, notes, error)) return false;
    bool byLinear = placedByLinear(loads);
    std::vector<Segment> segments;
    if (!segmentsBelowImageEnd(loads, byLinear, segments, error)) return false;
    std::vector<ImagePiece> pieces = piecesOf(segments);
    const char* addressKind = byLinear ? "linear" : "physical";
    if (pieces.empty()) {
        error = std::string("no PT_LOAD segment of the ELF core holds ") + addressKind + " memory below " +
                linearText(imageEnd) + ", so it is not a dump of a PC's first megabyte";
        return false;
    }
    // The CPU note lies before the memory in QEMU's cores: read first, for a pipe's sake.
    std::optional<ControlRegisters> registers;
    if (!byLinear) {
        bool failed = false;
        registers = controlRegistersOf(source, notes, failed, error);
        if (failed) return false;
    }
    if (!readPieces(source, pieces, addressKind, image, error)) return false;
    load.view = byLinear ? ImageView::linear : ImageView::physical;
    if (registers && (registers->cr0 & cr0PagingBit) != 0) {
        if ((registers->cr4 & cr4PhysicalAddressBit) != 0) {
            load.pagingNotRead = pagingModeNotRead;
        } else {
            if (!translateImage(source, loads, *registers, image, pieces, error)) return false;
            if (pieces.empty()) {
                char cr3[16];
                std::snprintf(cr3, sizeof cr3, "%08llX", static_cast<unsigned long long>(registers->cr3));
                error = std::string("the page tables at CR3 ") + cr3 +
                        "h map none of the first megabyte to memory the core holds";
                return false;
            }
            load.view = ImageView::translated;
            load.cr3 = static_cast<uint32_t>(registers->cr3);
        }
    }
    if (pieces.empty()) {
        image.clear();
    } else {
        image.resize(pieces.back().linear + pieces.back().bytes);
    }
    load.format = layout->format;
    load.absent = holesBetween(pieces);
    load.pieces = std::move(pieces);
    return true;
}
