#include "scan/program_path.h"

#include "scan/chain_reader.h"
#include "scan/dos_layout.h"
#include "scan/dos_memory.h"

namespace {

constexpr uint8_t firstLowerCase = 'a';
constexpr uint8_t lastLowerCase = 'z';
constexpr uint8_t caseDistance = 'a' - 'A';

// Only a..z are raised; digits, punctuation and bytes of 80h and above stay.
uint8_t upperCasePathByte(uint8_t byte) {
    return (byte >= firstLowerCase && byte <= lastLowerCase) ? static_cast<uint8_t>(byte - caseDistance) : byte;
}

}  // namespace

ProgramPath findProgramPath(uint16_t psp, uint16_t environment) {
    if (environment == 0) return {PathVerdict::noEnvironment, 0, 0};
    ChainCursor mcb = mcbOfBlock(environment);
    // DOS gives every program it starts a block of its own; one owned by someone else is stale.
    if (mcb.owner() != psp) return {PathVerdict::notItsOwn, 0, 0};
    int16_t paragraphs = static_cast<int16_t>(mcb.paragraphs());
    if (paragraphs <= 0 || paragraphs > largestEnvironmentParagraphs) return {PathVerdict::sizeOutOfRange, 0, 0};
    uint16_t blockBytes = static_cast<uint16_t>(paragraphs * paragraphBytes);
    uint16_t end = findDoubleNul(environment, blockBytes);
    // The count word must lie whole in the block, behind the pair, and the path's first
    // byte in the block behind it.
    uint16_t countAt = static_cast<uint16_t>(end + environmentEndLength);
    uint16_t path = static_cast<uint16_t>(countAt + pathCountLength);
    if (end >= blockBytes || path >= blockBytes) return {PathVerdict::noPath, 0, 0};
    if (readMemoryWord(environment, countAt) != pathCountWord) return {PathVerdict::noPath, 0, 0};
    if (readMemoryByte(environment, path) == 0) return {PathVerdict::noPath, 0, 0};
    return {PathVerdict::found, path, blockBytes};
}

uint16_t copyProgramPath(uint16_t environment, const ProgramPath& path, char* out, uint16_t room) {
    uint16_t copied = 0;
    for (uint16_t offset = path.offset; offset < path.end && copied < room; ++offset) {
        uint8_t byte = readMemoryByte(environment, offset);
        if (byte == 0) break;
        out[copied++] = static_cast<char>(upperCasePathByte(byte));
    }
    return copied;
}
