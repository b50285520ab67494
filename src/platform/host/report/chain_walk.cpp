#include "platform/host/report/chain_walk.h"

#include "platform/host/report/report_text.h"
#include "platform/host/pc/simulated_pc.h"
#include "scan/chain_reader.h"
#include "scan/dos_layout.h"
#include "scan/dos_memory.h"

namespace {

std::optional<uint16_t> firstUpperMcbOf(const SimulatedPc& pc) {
    uint16_t word = readMemoryWord(pc.lolSegment(), static_cast<uint16_t>(pc.lolOffset() + lolFirstUpperMcbOffset));
    // DOS 4 has no such field; what lies there is 0 or anything else.
    if (word == noUpperMemory || word == 0) return std::nullopt;
    uint8_t signature = ChainCursor(word).signature();
    if (signature != moreBlocksSignature && signature != lastBlockSignature) return std::nullopt;
    return word;
}

std::string mcbText(uint16_t segment) { return "the MCB at " + hexWord(segment) + "h"; }

}  // namespace

ChainWalk walkChain(SimulatedPc& pc) {
    ChainWalk walk;
    walk.firstUpperMcb = firstUpperMcbOf(pc);
    linkUpperMemory();
    ChainCursor block = firstChainBlock();
    walk.firstMcb = block.segment();
    const uint32_t imageBytes = static_cast<uint32_t>(pc.image().size());
    bool upper = false;
    for (;;) {
        uint16_t here = block.segment();
        if (walk.blocks.size() == ChainWalk::mostBlocks) {
            walk.broken = "more than " + std::to_string(ChainWalk::mostBlocks) + " blocks, up to " + mcbText(here);
            break;
        }
        if (uint32_t{here} * paragraphBytes + paragraphBytes > imageBytes) {
            walk.broken = mcbText(here) + " lies past the image's end (byte " + std::to_string(imageBytes) + ")";
            break;
        }
        uint8_t signature = block.signature();
        if (signature != moreBlocksSignature && signature != lastBlockSignature) {
            walk.broken = mcbText(here) + " has signature " + hexByte(signature) + "h, neither 4Dh nor 5Ah";
            break;
        }
        if (walk.firstUpperMcb && here == *walk.firstUpperMcb && !walk.blocks.empty()) {
            upper = true;
            walk.conventionalTop = static_cast<uint16_t>(here + 1);
        }
        ChainBlock b;
        b.mcb = here;
        b.signature = signature;
        b.owner = block.owner();
        b.paragraphs = block.paragraphs();
        for (uint16_t i = 0; i < mcbNameLength; ++i) {
            b.mcbName += static_cast<char>(readMemoryByte(here, static_cast<uint16_t>(mcbNameOffset + i)));
        }
        b.upper = upper;
        walk.blocks.push_back(b);
        if (block.isLast()) {
            if (!upper) {
                uint16_t next = block.nextSegment();
                // DOS with upper memory it leaves unlinked: conventional memory ends with
                // the paragraph of the MCB that starts the upper chain.
                bool upperNext = walk.firstUpperMcb && next == *walk.firstUpperMcb;
                if (next > here) walk.conventionalTop = static_cast<uint16_t>(upperNext ? next + 1 : next);
            }
            break;
        }
        block.next();
        if (block.segment() <= here) {
            walk.broken = "the block at " + mcbText(here) + " leads back or wraps to " + mcbText(block.segment());
            walk.brokenAt = block.segment();
            break;
        }
    }
    if (walk.broken && !walk.brokenAt) walk.brokenAt = block.segment();
    restoreUpperMemoryLink();
    return walk;
}
