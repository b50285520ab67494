#pragma once
// The compact input of fuzz-scan and fuzz-screens: a few header bytes place the list of
// lists and the first MCB, records lay out MCBs, PSPs, environments and raw bytes over a
// zero-filled image, and whatever follows the end record is left for the caller (keys).
//
//   header   size class, lol segment (2), lol offset (2), first MCB (2), flags
//   records  one opcode byte (taken modulo the number of opcodes), then its operands:
//     block    signature, owner (2), paragraphs (2): an MCB at the chain cursor, which
//              starts at the first MCB and moves on by paragraphs + 1
//     mcb      segment (2), signature, owner (2), paragraphs (2)
//     psp      segment (2), environment (2), tail length, tail bytes (CD 20h at 0, 0Dh after the tail)
//     bytes    segment (2), offset (2), length, bytes
//     fill     segment (2), offset (2), count (2), value
//     end      the layout is complete; the rest of the input is the tail
// Words are little-endian. An input that ends inside a record ends the layout there.
// Writes land at segment * 16 + offset, no wrap at 1 MB, and only inside the image.
#include <cstddef>
#include <cstdint>
#include <vector>

class SimulatedPc;

struct MemoryLayout {
    std::vector<uint8_t> image;
    uint16_t lolSegment = 0;
    uint16_t lolOffset = 0;
    bool monochrome = false;
    const uint8_t* tail = nullptr;  // the bytes after the end record
    size_t tailSize = 0;

    // Hands the image to the PC (the layout's image is moved out).
    void install(SimulatedPc& pc);
};

MemoryLayout decodeLayout(const uint8_t* data, size_t size);

// The other way, for seed inputs: an image as header + bytes records of its non-zero runs.
std::vector<uint8_t> encodeLayout(const std::vector<uint8_t>& image, uint16_t lolSegment, uint16_t lolOffset,
                                  bool monochrome = false);

namespace layout {
enum Opcode : uint8_t { block, mcb, psp, bytes, fill, end, opcodeCount };
constexpr uint8_t monochromeFlag = 0x01;
// Image sizes by size class (taken modulo the count): 640 KB, 1 MB, the whole address
// space, 64 KB, and an image that ends inside conventional memory.
constexpr uint32_t imageSizes[] = {0xA0000, 0x100000, 0x10FFF0, 0x10000, 0x4321};
}  // namespace layout
