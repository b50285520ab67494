#pragma once
// Memory dumps in the formats emulators write, made from an image for the tests and the
// fuzz seeds: ELF core files whose PT_LOAD segments carry physical addresses (as QEMU's
// dump-guest-memory writes them), and gzip files. Written through <elf.h>'s structures,
// so on this little-endian host in the byte order of a PC's core.
#include <elf.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <vector>

struct CoreSegment {
    uint32_t physical;  // the image's bytes from here go into the segment
    uint32_t bytes;
    // What the program header says instead, for damaged and hostile files.
    std::optional<uint64_t> claimedOffset = std::nullopt;
    std::optional<uint64_t> claimedFileBytes = std::nullopt;
    // p_vaddr when it differs from p_paddr, as in a core written with paging.
    std::optional<uint64_t> linear = std::nullopt;
};

struct CoreOptions {
    unsigned char elfClass = ELFCLASS64;
    uint16_t type = ET_CORE;
    unsigned char byteOrder = ELFDATA2LSB;
    // The PT_NOTE segment's bytes; by default a stand-in of noteBytes zeros.
    std::optional<std::vector<uint8_t>> notes = std::nullopt;
};

namespace core_files {

constexpr size_t noteBytes = 20;  // a stand-in for the CPU state notes in front of the memory

template <typename Ehdr, typename Phdr>
std::vector<uint8_t> build(const std::vector<uint8_t>& image, const std::vector<CoreSegment>& segments,
                           const CoreOptions& options) {
    Ehdr header{};
    std::memcpy(header.e_ident, ELFMAG, SELFMAG);
    header.e_ident[EI_CLASS] = options.elfClass;
    header.e_ident[EI_DATA] = options.byteOrder;
    header.e_ident[EI_VERSION] = EV_CURRENT;
    header.e_type = options.type;
    header.e_machine = EM_386;
    header.e_version = EV_CURRENT;
    header.e_phoff = sizeof(Ehdr);
    header.e_ehsize = sizeof(Ehdr);
    header.e_phentsize = sizeof(Phdr);
    header.e_phnum = static_cast<uint16_t>(segments.size() + 1);

    std::vector<Phdr> table(segments.size() + 1);
    uint64_t at = sizeof(Ehdr) + table.size() * sizeof(Phdr);
    std::vector<uint8_t> notes = options.notes.value_or(std::vector<uint8_t>(noteBytes, 0));
    table[0].p_type = PT_NOTE;
    table[0].p_offset = at;
    table[0].p_filesz = table[0].p_memsz = notes.size();
    at += notes.size();
    // The segments' bytes lie in the file in the reverse order of the table.
    std::vector<uint64_t> offsets(segments.size());
    for (size_t i = segments.size(); i-- > 0;) {
        offsets[i] = at;
        at += segments[i].bytes;
    }
    std::vector<uint8_t> file(at, 0);
    for (size_t i = 0; i < segments.size(); ++i) {
        const CoreSegment& s = segments[i];
        Phdr& p = table[i + 1];
        p.p_type = PT_LOAD;
        p.p_paddr = p.p_vaddr = s.physical;
        if (s.linear) p.p_vaddr = *s.linear;
        p.p_offset = s.claimedOffset.value_or(offsets[i]);
        p.p_filesz = s.claimedFileBytes.value_or(s.bytes);
        p.p_memsz = s.bytes;
        for (uint32_t b = 0; b < s.bytes; ++b) {
            uint32_t linear = s.physical + b;
            file[offsets[i] + b] = linear < image.size() ? image[linear] : 0xFF;
        }
    }
    std::memcpy(file.data(), &header, sizeof header);
    std::memcpy(file.data() + sizeof(Ehdr), table.data(), table.size() * sizeof(Phdr));
    std::copy(notes.begin(), notes.end(), file.begin() + static_cast<long>(table[0].p_offset));
    return file;
}

}  // namespace core_files

// Header, a PT_NOTE, one PT_LOAD per segment in the order given; the segments' bytes in
// the file in the reverse order, so neither the table nor the file is in address order.
inline std::vector<uint8_t> elfCore(const std::vector<uint8_t>& image, const std::vector<CoreSegment>& segments,
                                    const CoreOptions& options = {}) {
    return options.elfClass == ELFCLASS32 ? core_files::build<Elf32_Ehdr, Elf32_Phdr>(image, segments, options)
                                          : core_files::build<Elf64_Ehdr, Elf64_Phdr>(image, segments, options);
}

// QEMU's note of one CPU's state (name "QEMU", QEMUCPUState) with the control registers
// given and every other register 0.
inline std::vector<uint8_t> qemuCpuNote(uint64_t cr0, uint64_t cr3, uint64_t cr4) {
    constexpr size_t crAt = 4 + 4 + 18 * 8 + 10 * 24;  // version, size, registers, segments
    constexpr size_t stateBytes = crAt + 5 * 8 + 8;     // cr[5], kernel_gs_base
    std::vector<uint8_t> state(stateBytes, 0);
    auto put = [&state](size_t at, uint64_t value) {
        for (int i = 0; i < 8; ++i) state[at + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
    };
    put(0, 1 | uint64_t{stateBytes} << 32);  // version 1, size
    put(crAt, cr0);
    put(crAt + 3 * 8, cr3);
    put(crAt + 4 * 8, cr4);
    Elf64_Nhdr header{5, static_cast<Elf64_Word>(stateBytes), 0};
    std::vector<uint8_t> note(sizeof header);
    std::memcpy(note.data(), &header, sizeof header);
    const char name[8] = "QEMU";
    note.insert(note.end(), name, name + sizeof name);
    note.insert(note.end(), state.begin(), state.end());
    return note;
}

// An ELF64 core whose e_phnum is PN_XNUM, with the real count in section header 0's
// sh_info, a section header appended for it.
inline std::vector<uint8_t> withCountInSectionHeader(std::vector<uint8_t> core, uint32_t count) {
    Elf64_Ehdr header;
    std::memcpy(&header, core.data(), sizeof header);
    header.e_phnum = PN_XNUM;
    header.e_shoff = core.size();
    header.e_shnum = 1;
    header.e_shentsize = sizeof(Elf64_Shdr);
    std::memcpy(core.data(), &header, sizeof header);
    Elf64_Shdr section{};
    section.sh_info = count;
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&section);
    core.insert(core.end(), bytes, bytes + sizeof section);
    return core;
}

// A gzip file (one member) holding bytes.
inline std::vector<uint8_t> gzipOf(const std::vector<uint8_t>& bytes) {
    z_stream s{};
    constexpr int gzipWindowBits = MAX_WBITS + 16;
    constexpr int memoryLevel = 8;
    if (deflateInit2(&s, Z_DEFAULT_COMPRESSION, Z_DEFLATED, gzipWindowBits, memoryLevel, Z_DEFAULT_STRATEGY) != Z_OK) {
        throw std::runtime_error("deflateInit2");
    }
    std::vector<uint8_t> out(deflateBound(&s, bytes.size()));
    s.next_in = const_cast<Bytef*>(bytes.data());
    s.avail_in = static_cast<uInt>(bytes.size());
    s.next_out = out.data();
    s.avail_out = static_cast<uInt>(out.size());
    int result = deflate(&s, Z_FINISH);
    out.resize(s.total_out);
    deflateEnd(&s);
    if (result != Z_STREAM_END) throw std::runtime_error("deflate");
    return out;
}
