#include "platform/host/cli/image_report.h"

#include <cstdio>

#include "platform/host/pc/simulated_pc.h"
#include "scan/dos_layout.h"
#include "scan/dos_memory.h"
#include "scan/scan.h"
#include "scan/segments.h"
#include "scan/tables.h"

namespace {

constexpr uint16_t mcbNameOffset = 0x08;  // DOS 4 and later
constexpr uint16_t mcbNameLength = 8;
constexpr uint16_t lastTailOffset = 0xFF;
constexpr int32_t largestEnvironmentCopy = 32767;  // as the detail screen's bounded copy
constexpr uint32_t mcbBytes = 16;

std::string bytesAt(uint16_t segment, uint16_t offset, uint16_t count) {
    std::string out;
    for (uint16_t i = 0; i < count; ++i) {
        out += static_cast<char>(readMemoryByte(segment, static_cast<uint16_t>(offset + i)));
    }
    return out;
}

std::string nameBytes(NameRef name) {
    Text text = nameText(name);
    std::string out;
    for (int16_t i = 0; i < text.length; ++i) out += static_cast<char>(text.at(i));
    return out;
}

// The strings the detail screen walks: the block's first 16 * P bytes and a NUL after them.
std::vector<std::string> environmentStrings(uint16_t segment) {
    int16_t paragraphs = static_cast<int16_t>(readMemoryWord(static_cast<uint16_t>(segment - 1), mcbSizeOffset));
    int32_t bytes = paragraphs <= 0 ? 0 : paragraphs * paragraphBytes;
    if (bytes > largestEnvironmentCopy) bytes = largestEnvironmentCopy;
    auto at = [&](int32_t i) { return i < bytes ? readMemoryByte(segment, static_cast<uint16_t>(i)) : uint8_t{0}; };
    std::vector<std::string> strings;
    for (int32_t i = 0;;) {
        if (at(i) == 0) {
            if (i >= bytes || at(i + 1) == 0) return strings;
            ++i;
            continue;
        }
        std::string s;
        for (uint8_t b; (b = at(i)) != 0; ++i) s += static_cast<char>(b);
        strings.push_back(s);
    }
}

std::string commandTail(uint16_t psp) {
    std::string tail;
    for (uint16_t offset = pspCommandTailOffset; offset <= lastTailOffset; ++offset) {
        uint8_t b = readMemoryByte(psp, offset);
        if (b == 0 || b == carriageReturn) break;
        tail += static_cast<char>(b);
    }
    return tail;
}

uint16_t nextMcb(uint16_t mcb) { return static_cast<uint16_t>(mcb + readMemoryWord(mcb, mcbSizeOffset) + 1); }

// Why the scan gave up, found by walking as it walks: its first block, or the first block
// that lies past the image's end (a short dump), or the 100 blocks without a 5Ah.
ChainError explainChainError(uint16_t first, uint32_t imageBytes) {
    uint8_t signature = readMemoryByte(first, mcbSignatureOffset);
    uint16_t mcb = first;
    for (int16_t b = 1; b <= MAX_BLOCKS; ++b) {
        uint32_t linear = uint32_t{mcb} * 16;
        if (linear + mcbBytes > imageBytes) {
            return {b == 1 ? "first-block-signature" : "no-last-block",
                    "the image ends at byte " + std::to_string(imageBytes) + " and the chain runs past it: block " +
                        std::to_string(b) + ", the MCB at " + hex4(mcb) + "h, lies at byte " + std::to_string(linear)};
        }
        if (b == 1 && signature != moreBlocksSignature) break;
        if (readMemoryByte(mcb, mcbSignatureOffset) == lastBlockSignature) break;
        mcb = nextMcb(mcb);
    }
    char sig[3];
    std::snprintf(sig, sizeof sig, "%02X", signature);
    if (signature != moreBlocksSignature) {
        return {"first-block-signature", "the first MCB at " + hex4(first) + "h has signature " + sig + "h, not 4Dh"};
    }
    return {"no-last-block",
            "no last block (5Ah) within " + std::to_string(MAX_BLOCKS) + " blocks from " + hex4(first) + "h"};
}

}  // namespace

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
    report.listOfListsFrom = source.lolGiven ? "given" : source.file ? "searched" : "built-in machine";
    report.imageBytes = static_cast<uint32_t>(pc.image().size());
    report.firstMcb =
        readMemoryWord(pc.lolSegment(), static_cast<uint16_t>(pc.lolOffset() - firstMcbBeforeListOffset));
    clearTables();
    if (!scanMemory()) {
        report.chainError = explainChainError(report.firstMcb, report.imageBytes);
        return report;
    }
    // The rows hold no MCB segment: follow the chain again the way the walk did.
    uint16_t mcb = report.firstMcb;
    for (int16_t b = 1; b <= blockCount; ++b) {
        const MemoryBlock& row = blockTable[b];
        report.blocks.push_back({mcb, readMemoryByte(mcb, mcbSignatureOffset), toSegment(row.ownerSegment),
                                 row.sizeBytes, toSegment(row.environmentSegment),
                                 bytesAt(mcb, mcbNameOffset, mcbNameLength), nameBytes(row.name)});
        mcb = nextMcb(mcb);
    }
    for (int16_t p = 1; p <= programCount; ++p) {
        const ProgramEntry& entry = programTable[p];
        ProgramReport program;
        if (static_cast<size_t>(p) <= lettersOffered) program.letter = static_cast<char>('A' + p - 1);
        program.psp = toSegment(entry.pspSegment);
        program.environment = toSegment(entry.environmentSegment);
        program.sizeBytes = entry.sizeBytes;
        program.name = nameBytes(entry.name);
        program.environmentStrings = environmentStrings(program.environment);
        program.commandTail = commandTail(program.psp);
        report.programs.push_back(program);
    }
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
