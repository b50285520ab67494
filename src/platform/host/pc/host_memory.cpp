// DosMemory on the simulated PC: linear = segment * 16 + offset, no wrap at 1 MB.
#include "platform/host/pc/simulated_pc.h"
#include "scan/chain_reader.h"
#include "scan/dos_layout.h"
#include "scan/dos_memory.h"

namespace {

bool linkedBefore = false;

// The 'Z' block that ends the conventional chain, where the list of lists names a first
// upper MCB just behind it and that upper chain can be followed to its own 'Z' (a dump
// that stops below upper memory has nothing there to link). 0: nothing to link.
uint16_t conventionalLastBlockBelowUpperMemory() {
    SimulatedPc& pc = SimulatedPc::current();
    uint16_t upper = readMemoryWord(pc.lolSegment(), static_cast<uint16_t>(pc.lolOffset() + lolFirstUpperMcbOffset));
    if (upper == noUpperMemory) return 0;
    uint8_t signature = ChainCursor(upper).signature();
    if (signature != moreBlocksSignature && signature != lastBlockSignature) return 0;
    ChainCursor last = firstChainBlock();
    if (!followToLastBlock(last) || last.nextSegment() != upper) return 0;
    ChainCursor upperLast(upper);
    if (!followToLastBlock(upperLast)) return 0;
    return last.segment();
}

}  // namespace

uint8_t readMemoryByte(uint16_t segment, uint16_t offset) {
    return SimulatedPc::current().readLinear(static_cast<uint32_t>(segment) * 16 + offset);
}

uint16_t findDoubleNul(uint16_t segment, uint16_t bytes) {
    const SimulatedPc& pc = SimulatedPc::current();
    uint32_t start = static_cast<uint32_t>(segment) * 16;
    bool previousNul = false;
    for (uint16_t at = 0; at < bytes; ++at) {
        bool nul = pc.readLinear(start + at) == 0;
        if (nul && previousNul) return static_cast<uint16_t>(at - 1);
        previousNul = nul;
    }
    return bytes;
}

void getListOfLists(uint16_t& segment, uint16_t& offset) {
    segment = SimulatedPc::current().lolSegment();
    offset = SimulatedPc::current().lolOffset();
}

// The running program is not in an image.
int32_t spareMemoryBytes() { return 0; }

// As DOS 5 does on AX=5803h BX=1: the conventional chain's last block reads as an 'M'
// block, so the walk goes on into upper memory. The image itself is never written.
void linkUpperMemory() {
    SimulatedPc& pc = SimulatedPc::current();
    linkedBefore = pc.upperMemoryLinked();
    if (linkedBefore) return;
    uint16_t last = conventionalLastBlockBelowUpperMemory();
    if (last != 0) pc.linkUpperMemory(last);
}

void restoreUpperMemoryLink() {
    if (!linkedBefore) SimulatedPc::current().unlinkUpperMemory();
}
