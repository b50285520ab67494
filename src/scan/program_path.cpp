#include "scan/program_path.h"

#include "scan/chain_reader.h"
#include "scan/dos_layout.h"
#include "scan/dos_memory.h"

ProgramPath findProgramPath(uint16_t psp, uint16_t environment) {
    if (environment == 0) return {PathVerdict::noEnvironment, 0};
    ChainCursor mcb = mcbOfBlock(environment);
    // DOS gives every program it starts a block of its own; one owned by someone else is stale.
    if (mcb.owner() != psp) return {PathVerdict::notItsOwn, 0};
    int16_t paragraphs = static_cast<int16_t>(mcb.paragraphs());
    if (paragraphs <= 0 || paragraphs > largestEnvironmentParagraphs) return {PathVerdict::sizeOutOfRange, 0};
    uint16_t blockBytes = static_cast<uint16_t>(paragraphs * paragraphBytes);
    uint16_t end = findDoubleNul(environment, blockBytes);
    // The count word must lie whole in the block, behind the pair.
    uint16_t countAt = static_cast<uint16_t>(end + environmentEndLength);
    if (end >= blockBytes || countAt + pathCountLength > blockBytes) return {PathVerdict::noPath, 0};
    if (readMemoryWord(environment, countAt) != pathCountWord) return {PathVerdict::noPath, 0};
    uint16_t path = static_cast<uint16_t>(countAt + pathCountLength);
    if (readMemoryByte(environment, path) == 0) return {PathVerdict::noPath, 0};
    return {PathVerdict::found, path};
}
