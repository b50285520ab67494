#include "platform/host/image/elf_core.h"

#include <elf.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <limits>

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
    Field segmentType, segmentOffset, segmentPhysical, segmentFileBytes;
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

struct Segment {
    uint32_t index;     // in the program header table
    uint32_t physical;  // below imageEnd
    uint32_t bytes;     // clipped to imageEnd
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
    return true;
}

// The PT_LOAD segments with file bytes below imageEnd, in table order.
bool segmentsInImage(ByteSource& source, const ClassLayout& layout, const std::vector<uint8_t>& header,
                     std::vector<Segment>& segments, std::string& error) {
    uint64_t count = 0;
    if (!programHeaderCount(source, layout, header, count, error)) return false;
    uint64_t entryBytes = fieldOf(header.data(), layout.programHeaderSize);
    uint64_t table = fieldOf(header.data(), layout.programHeaderOffset);
    if (count > 0 && entryBytes < layout.programHeaderBytes) {
        error = "damaged ELF core: program headers of " + std::to_string(entryBytes) + " bytes, fewer than the " +
                std::to_string(layout.programHeaderBytes) + " of " + layout.name;
        return false;
    }
    std::vector<uint8_t> entry(layout.programHeaderBytes);
    for (uint64_t i = 0; i < count; ++i) {
        uint64_t at = table + i * entryBytes;  // count < 2^32 and entryBytes < 2^16: no overflow of the product
        if (at < table) at = std::numeric_limits<uint64_t>::max();
        if (!readExactly(source, at, entry.data(), entry.size(), "program header " + std::to_string(i), error)) {
            return false;
        }
        uint64_t physical = fieldOf(entry.data(), layout.segmentPhysical);
        uint64_t fileBytes = fieldOf(entry.data(), layout.segmentFileBytes);
        if (fieldOf(entry.data(), layout.segmentType) != PT_LOAD || fileBytes == 0 || physical >= imageEnd) continue;
        if (segments.size() == mostSegmentsInImage) {
            error = "not the core of a PC: more than " + std::to_string(mostSegmentsInImage) +
                    " segments lie in the first megabyte";
            return false;
        }
        uint32_t bytes = static_cast<uint32_t>(std::min<uint64_t>(fileBytes, imageEnd - physical));
        segments.push_back({static_cast<uint32_t>(i), static_cast<uint32_t>(physical), bytes,
                            fieldOf(entry.data(), layout.segmentOffset)});
    }
    return true;
}

// Each address from the first segment that holds it: the pieces, in order of address.
std::vector<ImagePiece> piecesOf(const std::vector<Segment>& segments) {
    struct Span {
        uint32_t from, to;
    };
    std::vector<Span> unclaimed{{0, imageEnd}};
    std::vector<ImagePiece> pieces;
    for (const Segment& s : segments) {
        uint32_t from = s.physical;
        uint32_t to = s.physical + s.bytes;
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
    std::vector<Segment> segments;
    if (!segmentsInImage(source, *layout, header, segments, error)) return false;
    std::vector<ImagePiece> pieces = piecesOf(segments);
    if (pieces.empty()) {
        error = "no PT_LOAD segment of the ELF core holds physical memory below " + linearText(imageEnd) +
                ", so it is not a dump of a PC's first megabyte";
        return false;
    }
    // In order of file offset, so that a pipe or a decompressor is read front to back.
    std::vector<const ImagePiece*> byOffset;
    for (const ImagePiece& p : pieces) byOffset.push_back(&p);
    std::sort(byOffset.begin(), byOffset.end(),
              [](const ImagePiece* x, const ImagePiece* y) { return x->fileOffset < y->fileOffset; });
    image.assign(imageEnd, absentByte);
    for (const ImagePiece* p : byOffset) {
        std::string what = "program header " + std::to_string(*p->programHeader) + "'s segment (physical " +
                           linearText(p->linear) + " to " + linearText(p->linear + p->bytes - 1) + ")";
        if (!readExactly(source, p->fileOffset, image.data() + p->linear, p->bytes, what, error)) return false;
    }
    image.resize(pieces.back().linear + pieces.back().bytes);
    load.format = layout->format;
    load.absent = holesBetween(pieces);
    load.pieces = std::move(pieces);
    return true;
}
