#include "platform/host/image/upper_memory_missing.h"

#include "platform/host/pc/simulated_pc.h"
#include "scan/chain_reader.h"
#include "scan/dos_layout.h"

namespace {

bool holdsMcb(const ImageLoad& load, uint16_t segment) {
    uint32_t linear = uint32_t{segment} * paragraphBytes;
    return imageHolds(load, linear) && imageHolds(load, linear + paragraphBytes - 1);
}

bool cpuView(ImageView view) { return view == ImageView::linear || view == ImageView::translated; }

}  // namespace

void findWhatUpperMemoryLacks(ImageLoad& load) {
    load.upperMemoryMissing.reset();
    load.upperMemoryUnmapped.reset();
    SimulatedPc& pc = SimulatedPc::current();
    uint16_t upper = readMemoryWord(pc.lolSegment(), static_cast<uint16_t>(pc.lolOffset() + lolFirstUpperMcbOffset));
    if (upper == noUpperMemory) return;
    ChainCursor last = firstChainBlock();
    if (!followToLastBlock(last) || last.nextSegment() != upper) return;
    // The chain goes upwards (followToLastBlock's rule), so this ends within 65535 steps.
    for (ChainCursor block(upper);;) {
        if (!holdsMcb(load, block.segment())) {
            load.upperMemoryMissing = UpperMemoryMissing{upper, block.segment()};
            return;
        }
        uint8_t signature = block.signature();
        if (signature == lastBlockSignature) return;
        if (signature != moreBlocksSignature) {
            if (!cpuView(load.view)) load.upperMemoryUnmapped = UpperMemoryUnmapped{upper, block.segment()};
            return;
        }
        uint16_t here = block.segment();
        block.next();
        if (block.segment() <= here) return;
    }
}
