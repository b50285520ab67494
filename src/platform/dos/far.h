#pragma once
// Reads outside the program's own segment, through %fs. The offset goes in BX so the
// access uses 16-bit addressing: no address-size prefix at every read.
#include <cstdint>

namespace dos {

inline uint8_t farByte(uint16_t segment, uint16_t offset) {
    uint8_t value;
    asm volatile("movw %w1, %%fs\n\tmovb %%fs:(%%bx), %0"
                 : "=q"(value)
                 : "r"(segment), "b"(offset)
                 : "memory");
    return value;
}

inline uint16_t farWord(uint16_t segment, uint16_t offset) {
    uint16_t value;
    asm volatile("movw %w1, %%fs\n\tmovw %%fs:(%%bx), %0"
                 : "=r"(value)
                 : "r"(segment), "b"(offset)
                 : "memory");
    return value;
}

constexpr uint16_t biosDataSegment = 0x40;

}  // namespace dos
