#include "platform/host/image/cpu_state.h"

#include <elf.h>

#include <cstring>

namespace {

constexpr char qemuNoteName[] = "QEMU";  // with its 00h: namesz 5
constexpr size_t noteAlignment = 4;
// QEMUCPUState: version, size, 18 general registers of 8 bytes, 10 segments of 24 bytes,
// then cr[0..4] of 8 bytes each.
constexpr size_t controlRegistersOffset = 4 + 4 + 18 * 8 + 10 * 24;
constexpr size_t cr0Offset = controlRegistersOffset + 0 * 8;
constexpr size_t cr3Offset = controlRegistersOffset + 3 * 8;
constexpr size_t cr4Offset = controlRegistersOffset + 4 * 8;
constexpr size_t stateBytesNeeded = cr4Offset + 8;

uint32_t word32(const uint8_t* p) { return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24; }
uint64_t word64(const uint8_t* p) { return uint64_t{word32(p)} | uint64_t{word32(p + 4)} << 32; }
size_t aligned(uint64_t n) { return static_cast<size_t>((n + noteAlignment - 1) & ~uint64_t{noteAlignment - 1}); }

}  // namespace

std::optional<ControlRegisters> qemuControlRegisters(const uint8_t* notes, size_t bytes) {
    // Elf32_Nhdr and Elf64_Nhdr are alike: three 32-bit words.
    constexpr size_t headerBytes = sizeof(Elf32_Nhdr);
    size_t at = 0;
    while (bytes - at >= headerBytes) {
        uint64_t nameBytes = word32(notes + at);
        uint64_t descBytes = word32(notes + at + 4);
        at += headerBytes;
        if (aligned(nameBytes) > bytes - at) return std::nullopt;
        const uint8_t* name = notes + at;
        at += aligned(nameBytes);
        if (aligned(descBytes) > bytes - at && descBytes > bytes - at) return std::nullopt;
        const uint8_t* desc = notes + at;
        bool qemu = nameBytes == sizeof qemuNoteName && std::memcmp(name, qemuNoteName, sizeof qemuNoteName) == 0;
        if (qemu) {
            if (descBytes < stateBytesNeeded) return std::nullopt;
            return ControlRegisters{word64(desc + cr0Offset), word64(desc + cr3Offset), word64(desc + cr4Offset)};
        }
        if (aligned(descBytes) > bytes - at) return std::nullopt;
        at += aligned(descBytes);
    }
    return std::nullopt;
}
