#include "platform/host/cli/listing.h"

#include <cstdio>
#include <ostream>
#include <string>

#include "platform/host/pc/cp437.h"
#include "platform/host/pc/simulated_pc.h"
#include "scan/chain_reader.h"
#include "scan/name_pool.h"
#include "scan/scan.h"
#include "scan/segments.h"
#include "scan/tables.h"

namespace {

constexpr int16_t lettersOffered = 16;  // A..P, as the overview

std::string hex4(uint16_t value) {
    char text[5];
    std::snprintf(text, sizeof text, "%04X", value);
    return text;
}

std::string utf8Name(NameRef name) {
    const char* bytes = nameBytes(name);
    std::string out;
    for (uint16_t i = 0; i < name.length; ++i) appendCp437Utf8(out, static_cast<uint8_t>(bytes[i]));
    return out;
}

std::string signatureText(uint8_t signature) {
    if (signature >= 0x21 && signature < 0x7F) return std::string(1, static_cast<char>(signature));
    return hex4(signature).substr(2) + "h";
}

void reportUnlistedChain(ChainEnd end, std::ostream& err) {
    ChainCursor first = firstChainBlock();
    if (end == ChainEnd::tooLong) {
        err << "slingerpotvast: the chain of memory control blocks from " << hex4(first.segment())
            << "h is longer than the " << MAX_BLOCKS << " blocks the program holds\n";
        return;
    }
    err << "slingerpotvast: the chain of memory control blocks cannot be followed: ";
    if (end == ChainEnd::firstNotM) {
        err << "the first MCB at " << hex4(first.segment()) << "h has signature "
            << hex4(first.signature()).substr(2) << "h, not 4Dh\n";
    } else {
        err << "no last block (5Ah) within " << MAX_BLOCKS << " blocks from " << hex4(first.segment()) << "h\n";
    }
}

}  // namespace

int printListing(SimulatedPc& pc, std::ostream& out, std::ostream& err) {
    (void)pc;  // the scan reads the current PC; pc is it while alive
    clearTables();
    ChainEnd end = scanMemory();
    if (end != ChainEnd::lastBlock) {
        reportUnlistedChain(end, err);
        return 1;
    }
    out << "mcb\tsignature\towner\tsize\tenvironment\tname\n";
    // The rows hold no MCB segment: follow the chain again the way the walk did, with the
    // upper memory linked as it was for the walk.
    linkUpperMemory();
    ChainCursor mcb = firstChainBlock();
    for (int16_t b = 1; b <= blockCount; ++b, mcb.next()) {
        const MemoryBlock& row = blockTable[b];
        out << hex4(mcb.segment()) << '\t' << signatureText(mcb.signature()) << '\t'
            << hex4(toSegment(row.ownerSegment)) << '\t' << row.sizeBytes << '\t'
            << hex4(toSegment(row.environmentSegment)) << '\t' << utf8Name(row.name) << '\n';
    }
    restoreUpperMemoryLink();
    out << "\nletter\tpsp\tenvironment\tsize\tname\n";
    for (int16_t p = 1; p <= programCount; ++p) {
        const ProgramEntry& entry = programTable[p];
        std::string letter = p <= lettersOffered ? std::string(1, static_cast<char>('A' + p - 1)) : "-";
        out << letter << '\t' << hex4(toSegment(entry.pspSegment)) << '\t' << hex4(toSegment(entry.environmentSegment))
            << '\t' << entry.sizeBytes << '\t' << utf8Name(entry.name) << '\n';
    }
    return 0;
}
