#include "scan_properties.h"

#include <cstdint>

#include "check.h"
#include "console/text.h"
#include "platform/host/pc/simulated_pc.h"
#include "scan/dos_layout.h"
#include "scan/dos_memory.h"
#include "scan/name_pool.h"
#include "scan/scan.h"
#include "scan/segments.h"
#include "scan/tables.h"
#include "views/views.h"

namespace {

uint16_t firstMcb() {
    uint16_t segment = 0, offset = 0;
    getListOfLists(segment, offset);
    return readMemoryWord(segment, static_cast<uint16_t>(offset - firstMcbBeforeListOffset));
}

uint16_t nextMcb(uint16_t mcb) { return static_cast<uint16_t>(mcb + readMemoryWord(mcb, mcbSizeOffset) + 1); }

// From mcb on, 'M' block by 'M' block upwards in memory to a 'Z' block; false at any
// other signature or when a step goes back or wraps past FFFFh first.
bool reachesLastBlockUpwards(uint16_t mcb) {
    for (uint8_t signature; (signature = readMemoryByte(mcb, mcbSignatureOffset)) != lastBlockSignature;) {
        uint16_t next = nextMcb(mcb);
        if (signature != moreBlocksSignature || next <= mcb) return false;
        mcb = next;
    }
    return true;
}

// The MCB whose 'Z' the link turns into 'M': the conventional chain's last block, where
// the list of lists' word at 66h names an upper MCB ('M' or 'Z') just behind it and the
// upper chain can be followed to its own 'Z'. 0 when there is nothing to link.
uint16_t expectedLinkedMcb() {
    uint16_t segment = 0, offset = 0;
    getListOfLists(segment, offset);
    uint16_t upper = readMemoryWord(segment, static_cast<uint16_t>(offset + lolFirstUpperMcbOffset));
    if (upper == noUpperMemory) return 0;
    uint8_t signature = readMemoryByte(upper, mcbSignatureOffset);
    if (signature != moreBlocksSignature && signature != lastBlockSignature) return 0;
    uint16_t mcb = firstMcb();
    if (!reachesLastBlockUpwards(mcb)) return 0;
    while (readMemoryByte(mcb, mcbSignatureOffset) != lastBlockSignature) mcb = nextMcb(mcb);
    if (nextMcb(mcb) != upper || !reachesLastBlockUpwards(upper)) return 0;
    return mcb;
}

bool isPsp(uint16_t segment) { return readMemoryWord(segment, pspSignatureOffset) == PSP_SIGNATURE; }

bool isShell(NameRef name) { return sameText(nameText(name), nameText(shellName)); }

// Where the program's path starts in the environment, as a plain reading of DOS's layout
// finds it: the environment's block must be the owner's and 1..2048 paragraphs long; its
// strings end at the first 00h 00h wholly inside it, the word behind that pair, also
// inside, must be 0001h, and the path behind it must start inside and not be empty.
// -1: no path. blockBytes: the block's size, where a path ends at the latest.
int32_t pathOffset(uint16_t owner, uint16_t environment, int32_t& blockBytes) {
    uint16_t mcb = static_cast<uint16_t>(environment - 1);
    if (readMemoryWord(mcb, mcbOwnerOffset) != owner) return -1;
    int32_t paragraphs = static_cast<int16_t>(readMemoryWord(mcb, mcbSizeOffset));
    if (paragraphs < 1 || paragraphs > 2048) return -1;
    int32_t bytes = paragraphs * 16;
    blockBytes = bytes;
    for (int32_t p = 0; p + 1 < bytes; ++p) {
        if (readMemoryByte(environment, static_cast<uint16_t>(p)) != 0 ||
            readMemoryByte(environment, static_cast<uint16_t>(p + 1)) != 0) {
            continue;
        }
        if (p + 4 >= bytes || readMemoryWord(environment, static_cast<uint16_t>(p + 2)) != 1) return -1;
        return readMemoryByte(environment, static_cast<uint16_t>(p + 4)) == 0 ? -1 : p + 4;
    }
    return -1;
}

// The name is the path, upper-cased, perhaps cut short (its 00h, the block's end, the
// copy's length bound or a full name pool end it).
bool isPathAt(Text name, uint16_t environment, uint16_t offset, int32_t blockBytes) {
    if (name.length > maxPathLength || offset + name.length > blockBytes) return false;
    for (int16_t i = 0; i < name.length; ++i) {
        uint8_t byte = readMemoryByte(environment, static_cast<uint16_t>(offset + i));
        if (byte == 0 || name.at(i) != upperCaseByte(byte)) return false;
    }
    return true;
}

// One row against the MCB it stands for.
void checkBlockRow(int16_t b, uint16_t mcb, bool last) {
    const MemoryBlock& row = blockTable[b];
    uint16_t owner = readMemoryWord(mcb, mcbOwnerOffset);
    uint16_t paragraphs = readMemoryWord(mcb, mcbSizeOffset);
    FUZZ_CHECK(row.ownerSegment == storedSegment(owner));
    // The host's running program is not in the image: freeParagraphs is 1.
    uint16_t counted = last ? static_cast<uint16_t>(paragraphs - 1) : paragraphs;
    FUZZ_CHECK(row.sizeBytes == paragraphBytes * int32_t{counted});
    bool program = owner != freeOwner && isPsp(owner);
    int32_t environment = program ? storedSegment(readMemoryWord(owner, pspEnvironmentOffset)) : 0;
    FUZZ_CHECK(row.environmentSegment == environment);
    Text name = nameText(row.name);
    if (owner == freeOwner) {
        FUZZ_CHECK(sameText(name, nameText(freeBlockName)));
    } else if (!program) {
        FUZZ_CHECK(sameText(name, nameText(dosName)));
    } else if (environment == 0) {
        FUZZ_CHECK(isShell(row.name));
    } else {
        int32_t blockBytes = 0;
        int32_t path = pathOffset(owner, toSegment(environment), blockBytes);
        if (path < 0) {
            FUZZ_CHECK(isShell(row.name));
        } else {
            FUZZ_CHECK(isPathAt(name, toSegment(environment), static_cast<uint16_t>(path), blockBytes));
        }
    }
}

void checkChain() {
    FUZZ_CHECK(blockCount >= 1 && blockCount <= MAX_BLOCKS);
    uint16_t mcb = firstMcb();
    FUZZ_CHECK(readMemoryByte(mcb, mcbSignatureOffset) == moreBlocksSignature);
    for (int16_t b = 1; b <= blockCount; ++b) {
        bool last = b == blockCount;
        FUZZ_CHECK((readMemoryByte(mcb, mcbSignatureOffset) == lastBlockSignature) == last);
        checkBlockRow(b, mcb, last);
        mcb = nextMcb(mcb);
    }
}

bool isApplicationBlock(const MemoryBlock& block) { return block.environmentSegment != 0 && !isShell(block.name); }

void checkProgramTable() {
    FUZZ_CHECK(programCount >= 0 && programCount <= blockCount);
    int16_t previousFirstBlock = 0;
    for (int16_t p = 1; p <= programCount; ++p) {
        const ProgramEntry& entry = programTable[p];
        FUZZ_CHECK(entry.environmentSegment != 0);
        FUZZ_CHECK(!isShell(entry.name));
        for (int16_t q = 1; q < p; ++q) FUZZ_CHECK(programTable[q].pspSegment != entry.pspSegment);
        int32_t sum = 0;
        int16_t firstBlock = 0;
        for (int16_t b = 1; b <= blockCount; ++b) {
            if (blockTable[b].ownerSegment != entry.pspSegment) continue;
            sum += blockTable[b].sizeBytes;
            if (firstBlock == 0) firstBlock = b;
        }
        FUZZ_CHECK(entry.sizeBytes == sum);
        FUZZ_CHECK(firstBlock > previousFirstBlock);
        FUZZ_CHECK(entry.environmentSegment == blockTable[firstBlock].environmentSegment);
        previousFirstBlock = firstBlock;
    }
    // Every application block belongs to a row.
    for (int16_t b = 1; b <= blockCount; ++b) {
        if (!isApplicationBlock(blockTable[b])) continue;
        bool listed = false;
        for (int16_t p = 1; p <= programCount && !listed; ++p) listed = programTable[p].pspSegment == blockTable[b].ownerSegment;
        FUZZ_CHECK(listed);
    }
}

// Not listed: the first block is no 'M' block, or no 'Z' block within MAX_BLOCKS blocks;
// a chain that goes on upwards to a 'Z' from there is too long, any other cannot be followed.
void checkUnlisted(ChainEnd end) {
    FUZZ_CHECK(programCount == 0);
    uint16_t mcb = firstMcb();
    if (readMemoryByte(mcb, mcbSignatureOffset) != moreBlocksSignature) {
        FUZZ_CHECK(end == ChainEnd::firstNotM);
        return;
    }
    FUZZ_CHECK(end != ChainEnd::firstNotM);
    for (int16_t b = 1; b < MAX_BLOCKS; ++b) {
        FUZZ_CHECK(readMemoryByte(mcb, mcbSignatureOffset) != lastBlockSignature);
        mcb = nextMcb(mcb);
    }
    FUZZ_CHECK(readMemoryByte(mcb, mcbSignatureOffset) != lastBlockSignature);
    FUZZ_CHECK((end == ChainEnd::tooLong) == reachesLastBlockUpwards(mcb));
}

}  // namespace

void checkScanProperties(ChainEnd end) {
    // The walk put the link back; the checks look at memory linked as the walk saw it.
    SimulatedPc& pc = SimulatedPc::current();
    FUZZ_CHECK(!pc.upperMemoryLinked());
    uint16_t linked = expectedLinkedMcb();
    linkUpperMemory();
    FUZZ_CHECK(pc.upperMemoryLinked() == (linked != 0));
    if (linked != 0) FUZZ_CHECK(readMemoryByte(linked, mcbSignatureOffset) == moreBlocksSignature);
    if (end == ChainEnd::lastBlock) {
        checkChain();
        checkProgramTable();
    } else {
        checkUnlisted(end);
    }
    restoreUpperMemoryLink();
}
