#include "platform/host/report/free_memory.h"

#include <algorithm>

#include "platform/host/pc/simulated_pc.h"
#include "platform/host/report/report_text.h"
#include "scan/dos_layout.h"
#include "scan/dos_memory.h"

namespace {

// The BIOS data area: conventional memory in KB, as INT 12h gives it.
constexpr uint16_t biosDataSegment = 0x0040;
constexpr uint16_t biosMemorySizeOffset = 0x0013;
constexpr uint32_t bytesPerKB = 1024;
constexpr uint32_t paragraphsPerKB = bytesPerKB / paragraphBytes;

void count(FreeTotals& totals, uint32_t bytes) {
    totals.freeBytes += bytes;
    totals.largestFreeBytes = std::max(totals.largestFreeBytes, bytes);
}

}  // namespace

FreeMemory readFreeMemory(SimulatedPc& pc, const ChainWalk& walk) {
    FreeMemory memory;
    if (uint32_t{biosDataSegment} * paragraphBytes + biosMemorySizeOffset + 2 <= pc.image().size()) {
        memory.biosConventionalKB = readMemoryWord(biosDataSegment, biosMemorySizeOffset);
    } else {
        memory.warnings.push_back("the image ends before the BIOS data area: no size of conventional memory at 0040:0013");
    }
    bool upper = std::any_of(walk.blocks.begin(), walk.blocks.end(), [](const ChainBlock& b) { return b.upper; });
    if (upper) memory.upper = FreeTotals{};
    for (const ChainBlock& b : walk.blocks) {
        if (b.owner != freeOwner) continue;
        memory.freeBlocks.push_back({b.mcb, b.bytes(), b.upper});
        count(b.upper ? *memory.upper : memory.conventional, b.bytes());
    }
    memory.chainTop = walk.conventionalTop;
    if (walk.broken) {
        memory.warnings.push_back("the chain breaks (" + *walk.broken + "): the free blocks behind it are not counted");
    }
    if (memory.chainTop && memory.biosConventionalKB) {
        int32_t biosTop = int32_t{*memory.biosConventionalKB} * static_cast<int32_t>(paragraphsPerKB);
        int32_t taken = (biosTop - int32_t{*memory.chainTop}) * paragraphBytes;
        memory.takenFromTopBytes = taken;
        std::string top = "the chain's top at " + hexWord(*memory.chainTop) + "h ";
        std::string bios = "the BIOS's " + std::to_string(*memory.biosConventionalKB) + " KB at 0040:0013";
        if (taken > 0) {
            memory.warnings.push_back(top + "lies " + groupedBytes(static_cast<uint32_t>(taken)) + " bytes below " + bios +
                                      ": memory taken from the top, where code can hide");
        } else if (taken < 0) {
            memory.warnings.push_back(top + "lies " + groupedBytes(static_cast<uint32_t>(-taken)) + " bytes above " + bios);
        }
    }
    return memory;
}
