#include "platform/host/report/vector_table.h"

#include "platform/host/pc/simulated_pc.h"
#include "platform/host/report/report_text.h"
#include "scan/dos_layout.h"
#include "scan/dos_memory.h"

namespace {

constexpr uint16_t vectorBytes = 4;  // offset word, then segment word
constexpr uint32_t tableBytes = VectorTable::vectorCount * vectorBytes;
constexpr uint8_t farJumpVector = 0x30;  // its first byte, then 31h: JMP FAR SSSS:OOOO
constexpr uint8_t farJumpOpcode = 0xEA;

}  // namespace

VectorTable readVectorTable(SimulatedPc& pc, const MemoryPlaces& places) {
    VectorTable table;
    bool allZero = true;
    bool farJump = readMemoryByte(0, farJumpVector * vectorBytes) == farJumpOpcode;
    for (int n = 0; n < VectorTable::vectorCount; ++n) {
        uint16_t at = static_cast<uint16_t>(n * vectorBytes);
        InterruptVector v;
        v.number = static_cast<uint8_t>(n);
        v.address = SegmentOffset{readMemoryWord(0, static_cast<uint16_t>(at + 2)), readMemoryWord(0, at)};
        v.farJump = farJump && (n == farJumpVector || n == farJumpVector + 1);
        if (!v.farJump) v.where = places.locate(uint32_t{v.address.segment} * paragraphBytes + v.address.offset);
        allZero = allZero && v.address.segment == 0 && v.address.offset == 0;
        table.vectors.push_back(v);
    }
    if (pc.image().size() < tableBytes) {
        table.warnings.push_back("the image ends at byte " + std::to_string(pc.image().size()) +
                                 ", inside the interrupt vector table (0 to 1023): the vectors past it read as FFFF:FFFF");
    } else if (allZero) {
        table.warnings.push_back("the interrupt vector table holds only zeros: the dump does not hold the vectors");
    }
    for (const InterruptVector& v : table.vectors) {
        if (v.where.place == Place::free) {
            table.warnings.push_back("INT " + hexByte(v.number) + "h points into the free block at MCB " +
                                     hexWord(*v.where.mcb) + "h (" + farPointerText(v.address) +
                                     "): a stale hook, its handler may be overwritten");
        }
    }
    return table;
}

std::vector<uint8_t> hooksOf(const VectorTable& table, uint16_t psp) {
    std::vector<uint8_t> hooks;
    for (const InterruptVector& v : table.vectors) {
        if (v.where.place == Place::program && v.where.psp == psp) hooks.push_back(v.number);
    }
    return hooks;
}
