#include "platform/host/cli/image_report.h"

#include <cstdio>

#include "platform/host/pc/simulated_pc.h"
#include "scan/chain_reader.h"
#include "scan/dos_layout.h"
#include "scan/dos_memory.h"
#include "scan/name_pool.h"
#include "scan/scan.h"
#include "scan/segments.h"
#include "scan/tables.h"

namespace {

std::string bytesAt(uint16_t segment, uint16_t offset, uint16_t count) {
    std::string out;
    for (uint16_t i = 0; i < count; ++i) {
        out += static_cast<char>(readMemoryByte(segment, static_cast<uint16_t>(offset + i)));
    }
    return out;
}

std::string pooledName(NameRef name) { return std::string(nameBytes(name), name.length); }

// A program row's name read again from its environment as the scan copies it: the name
// pool holds the paths of the 16 programs a run goes on with, a report names every program.
std::string programName(const ProgramEntry& entry) {
    uint16_t environment = toSegment(entry.environmentSegment);
    ProgramPath path = findProgramPath(toSegment(entry.pspSegment), environment);
    if (path.verdict != PathVerdict::found) return pooledName(entry.name);  // not a row the scan makes
    char name[maxPathLength];
    return std::string(name, copyProgramPath(environment, path, name, maxPathLength));
}

// The strings the detail screen walks, all of them (the screen shows the first 16).
std::vector<std::string> environmentStrings(uint16_t segment) {
    std::vector<std::string> strings;
    EnvironmentCursor cursor(segment);
    while (cursor.nextString()) {
        std::string s;
        for (uint8_t b; (b = cursor.nextByte()) != 0;) s += static_cast<char>(b);
        strings.push_back(s);
    }
    return strings;
}

std::string commandTail(uint16_t psp) {
    std::string tail;
    TailCursor cursor(psp);
    for (uint8_t b; (b = cursor.next()) != 0;) tail += static_cast<char>(b);
    return tail;
}

std::string byteHex(uint8_t value) { return hex4(value).substr(2); }

// Every PSP that owns a block and has no row of the program table, with why.
std::vector<LeftOutReport> leftOutPrograms(const std::vector<BlockReport>& blocks) {
    std::vector<LeftOutReport> left;
    for (const BlockReport& block : blocks) {
        if (block.owner == freeOwner || !isPsp(block.owner)) continue;
        bool listed = false;
        for (int16_t p = 1; p <= programCount && !listed; ++p) listed = toSegment(programTable[p].pspSegment) == block.owner;
        if (listed) continue;
        LeftOutReport* entry = nullptr;
        for (LeftOutReport& l : left) {
            if (l.psp == block.owner) entry = &l;
        }
        if (entry == nullptr) {
            LeftOutReport fresh;
            fresh.psp = block.owner;
            fresh.environment = pspEnvironment(block.owner);
            // Not listed, so not found: a PSP whose environment holds its path is always a program row.
            fresh.reason = findProgramPath(fresh.psp, fresh.environment).verdict;
            if (fresh.environment != 0) {
                fresh.environmentOwner = mcbOfBlock(fresh.environment).owner();
                fresh.environmentParagraphs = mcbOfBlock(fresh.environment).paragraphs();
            }
            fresh.mcbName = block.mcbName;
            left.push_back(fresh);
            entry = &left.back();
        }
        entry->sizeBytes += block.sizeBytes;
        // The name field DOS fills is the one of the PSP's own block.
        if (block.mcb + 1 == block.owner) entry->mcbName = block.mcbName;
    }
    return left;
}

constexpr const char* cannotBeFollowed = "the chain of memory control blocks cannot be followed: ";

// Why the scan gave up, found by walking as it walks: its first block, or the first block
// that lies past the image's end (a short dump), or the 100 blocks without a 5Ah. Called
// with the upper memory linked as it was for the walk.
ChainError explainChainError(ChainEnd end, uint32_t imageBytes) {
    ChainCursor first = firstChainBlock();
    if (end == ChainEnd::tooLong) {
        return {"too-long", "the chain of memory control blocks is longer than the program holds: more than " +
                                std::to_string(MAX_BLOCKS) + " blocks from " + hex4(first.segment()) +
                                "h, sound up to its last block (5Ah)"};
    }
    ChainCursor block = first;
    for (int16_t b = 1; b <= MAX_BLOCKS; ++b, block.next()) {
        uint32_t linear = uint32_t{block.segment()} * paragraphBytes;
        if (linear + paragraphBytes > imageBytes) {
            return {end == ChainEnd::firstNotM ? "first-block-signature" : "no-last-block",
                    cannotBeFollowed + std::string("the image ends at byte ") + std::to_string(imageBytes) +
                        " and the chain runs past it: block " + std::to_string(b) + ", the MCB at " +
                        hex4(block.segment()) + "h, would lie at byte " + std::to_string(linear)};
        }
        if (end == ChainEnd::firstNotM || block.isLast()) break;
    }
    if (end == ChainEnd::firstNotM) {
        return {"first-block-signature", cannotBeFollowed + std::string("the first MCB at ") + hex4(first.segment()) +
                                             "h has signature " + byteHex(first.signature()) + "h, not 4Dh"};
    }
    return {"no-last-block", cannotBeFollowed + std::string("no last block (5Ah) within ") +
                                 std::to_string(MAX_BLOCKS) + " blocks from " + hex4(first.segment()) + "h"};
}

}  // namespace

std::string leftOutCode(const LeftOutReport& left) {
    if (left.environmentNotInDump) return "environment-not-in-dump";
    switch (left.reason) {
    case PathVerdict::noEnvironment: return "no-environment";
    case PathVerdict::notItsOwn: return "environment-not-its-own";
    case PathVerdict::sizeOutOfRange: return "environment-size";
    default: return "no-path";
    }
}

std::string leftOutReason(const LeftOutReport& left) {
    if (left.environmentNotInDump) {
        return "environment in upper memory that this dump does not hold as DOS saw it (mapped by the memory "
               "manager; see the warning)";
    }
    switch (left.reason) {
    case PathVerdict::noEnvironment: return "no environment (the word at PSP 2Ch is 0)";
    case PathVerdict::notItsOwn:
        return left.environmentOwner == freeOwner
                   ? "environment not its own: its block is free"
                   : "environment not its own: its block belongs to PSP " + hex4(left.environmentOwner);
    case PathVerdict::sizeOutOfRange:
        return "environment size out of range: " + hex4(left.environmentParagraphs) + "h paragraphs";
    default: return "no path behind its environment strings (a primary shell, or a program started without one)";
    }
}

std::string mcbNameText(const std::string& field) {
    std::string text = field.substr(0, field.find('\0'));
    for (char c : text) {
        if (c < 0x20 || c > 0x7E) return "";
    }
    return text;
}

std::optional<std::string> nameOfProgram(const ImageReport& report, uint16_t psp) {
    for (const ProgramReport& p : report.programs) {
        if (p.psp == psp) return p.name;
    }
    for (const LeftOutReport& l : report.leftOut) {
        if (l.psp == psp) return mcbNameText(l.mcbName);
    }
    return std::nullopt;
}

std::string hex4(uint16_t value) {
    char text[5];
    std::snprintf(text, sizeof text, "%04X", value);
    return text;
}

std::string segmentOffsetText(SegmentOffset address) { return hex4(address.segment) + ":" + hex4(address.offset); }

std::string nulHeaderText(const ListOfListsCandidate& c) {
    uint32_t offset = uint32_t{c.address.offset} + nulHeaderDistance(c.layout);
    if (offset > 0xFFFF) return segmentOffsetText(listOfListsAt(c.nulHeader));
    return segmentOffsetText(SegmentOffset{c.address.segment, static_cast<uint16_t>(offset)});
}

ImageReport gatherReport(SimulatedPc& pc, const ImageSource& source) {
    ImageReport report;
    report.listOfLists = {pc.lolSegment(), pc.lolOffset()};
    report.load = source.load;
    report.listOfListsFrom = source.lolGiven ? "given" : source.file || source.qmp ? "searched" : "built-in machine";
    report.imageBytes = static_cast<uint32_t>(pc.image().size());
    report.firstMcb = firstChainBlock().segment();
    report.firstMegabyte = readFirstMegabyte(pc);
    clearTables();
    ChainEnd end = scanMemory();
    // What follows reads the chain again, with the upper memory linked as for the walk.
    linkUpperMemory();
    if (end != ChainEnd::lastBlock) {
        report.chainError = explainChainError(end, report.imageBytes);
        if (end == ChainEnd::tooLong) report.refusal = "too-many-programs";
        restoreUpperMemoryLink();
        return report;
    }
    // The rows hold no MCB segment: follow the chain again the way the walk did.
    ChainCursor mcb = firstChainBlock();
    for (int16_t b = 1; b <= blockCount; ++b, mcb.next()) {
        const MemoryBlock& row = blockTable[b];
        report.blocks.push_back({mcb.segment(), mcb.signature(), toSegment(row.ownerSegment), row.sizeBytes,
                                 toSegment(row.environmentSegment), bytesAt(mcb.segment(), mcbNameOffset, mcbNameLength),
                                 pooledName(row.name)});
    }
    restoreUpperMemoryLink();
    report.leftOut = leftOutPrograms(report.blocks);
    if (source.load != nullptr && source.load->upperMemoryUnmapped) {
        uint16_t unmapped = source.load->upperMemoryUnmapped->noMcbAt;
        for (LeftOutReport& l : report.leftOut) l.environmentNotInDump = l.environment > unmapped;
    }
    for (int16_t p = 1; p <= programCount; ++p) {
        const ProgramEntry& entry = programTable[p];
        ProgramReport program;
        if (static_cast<size_t>(p) <= lettersOffered) program.letter = static_cast<char>('A' + p - 1);
        program.psp = toSegment(entry.pspSegment);
        program.environment = toSegment(entry.environmentSegment);
        program.sizeBytes = entry.sizeBytes;
        program.name = programName(entry);
        program.environmentStrings = environmentStrings(program.environment);
        program.commandTail = commandTail(program.psp);
        report.programs.push_back(program);
        // A block named by a path belongs to a program row: it takes the row's name.
        for (BlockReport& block : report.blocks) {
            if (block.owner == program.psp) block.name = program.name;
        }
    }
    for (ProgramReport& p : report.programs) p.hooks = hooksOf(report.firstMegabyte.vectors, p.psp);
    for (LeftOutReport& l : report.leftOut) l.hooks = hooksOf(report.firstMegabyte.vectors, l.psp);
    if (report.programs.size() > lettersOffered) report.refusal = "too-many-programs";
    if (report.programs.empty()) report.refusal = "no-programs";
    return report;
}

std::vector<size_t> otherSoundCandidates(const ImageLoad& load) {
    std::vector<size_t> others;
    for (size_t i = 0; i < load.candidates.size(); ++i) {
        if (load.chosen != i && load.candidates[i].chainEnds) others.push_back(i);
    }
    return others;
}

std::string describeListOfLists(const ImageReport& report) {
    std::string text = segmentOffsetText(report.listOfLists);
    if (report.listOfListsFrom != "searched" || report.load == nullptr || !report.load->chosen) {
        return text + ", " + (report.listOfListsFrom == "given" ? "given with --lol" : "set by the built-in machine");
    }
    const ImageLoad& load = *report.load;
    const ListOfListsCandidate& chosen = load.candidates[*load.chosen];
    text += ", found through the NUL device header at " + nulHeaderText(chosen) + " (" +
            dosLayoutName(chosen.layout) + " layout)";
    std::vector<size_t> others = otherSoundCandidates(load);
    if (!others.empty()) {
        text += "; " + std::to_string(others.size()) + (others.size() == 1 ? " other candidate leads" : " other candidates lead") +
                " to a sound chain:";
        for (size_t i : others) text += " " + segmentOffsetText(load.candidates[i].address);
    }
    return text;
}
