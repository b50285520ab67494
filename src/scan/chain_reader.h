#pragma once
// Readers over DosMemory for the structures every part of the program walks: the chain of
// memory control blocks, a PSP, its command tail and an environment's strings. Inline, so
// the host's simulated PC and image probe use the very same steps without the core's library.
#include <cstdint>
#include "scan/dos_layout.h"
#include "scan/dos_memory.h"

// One MCB of the chain. next() moves to the MCB behind its block, at
// (segment + size + 1) modulo 65536, whatever the signature says.
class ChainCursor {
public:
    explicit constexpr ChainCursor(uint16_t mcbSegment) : segment_(mcbSegment) {}

    uint16_t segment() const { return segment_; }
    uint8_t signature() const { return readMemoryByte(segment_, mcbSignatureOffset); }
    uint16_t owner() const { return readMemoryWord(segment_, mcbOwnerOffset); }
    uint16_t paragraphs() const { return readMemoryWord(segment_, mcbSizeOffset); }
    bool isLast() const { return signature() == lastBlockSignature; }
    // The segment just past the block: where the next MCB stands.
    uint16_t nextSegment() const { return static_cast<uint16_t>(segment_ + paragraphs() + 1); }
    void next() { segment_ = nextSegment(); }

private:
    uint16_t segment_;
};

// The first MCB: the word just before the list of lists names it.
inline ChainCursor firstChainBlock() {
    uint16_t segment = 0;
    uint16_t offset = 0;
    getListOfLists(segment, offset);
    return ChainCursor(readMemoryWord(segment, static_cast<uint16_t>(offset - firstMcbBeforeListOffset)));
}

// Moves block on to the 'Z' block that ends its chain, storing nothing. A chain that can be
// followed is 'M' blocks lying one after another upwards in memory: false at the first
// other signature, or when a step goes back or wraps past FFFFh (a loop, a damaged size),
// so this ends after at most 65535 steps.
inline bool followToLastBlock(ChainCursor& block) {
    for (;;) {
        uint8_t signature = block.signature();
        if (signature == lastBlockSignature) return true;
        if (signature != moreBlocksSignature) return false;
        uint16_t here = block.segment();
        block.next();
        if (block.segment() <= here) return false;
    }
}

// The MCB of the block at a segment: the paragraph just below it.
inline ChainCursor mcbOfBlock(uint16_t blockSegment) { return ChainCursor(static_cast<uint16_t>(blockSegment - 1)); }

inline bool isPsp(uint16_t segment) { return readMemoryWord(segment, pspSignatureOffset) == PSP_SIGNATURE; }
inline uint16_t pspEnvironment(uint16_t psp) { return readMemoryWord(psp, pspEnvironmentOffset); }

// A PSP's command tail from 81h, up to 00h or 0Dh and at most to the end of the PSP.
class TailCursor {
public:
    explicit TailCursor(uint16_t psp) : psp_(psp) {}

    // The tail is only its 0Dh: the program was started without parameters.
    bool isBare() const { return readMemoryByte(psp_, pspCommandTailOffset) == carriageReturn; }
    // The next byte of the tail; 0 from its end on.
    uint8_t next() {
        if (offset_ > pspLastTailOffset) return 0;
        uint8_t byte = readMemoryByte(psp_, offset_++);
        if (byte != carriageReturn && byte != 0) return byte;
        offset_ = pspLastTailOffset + 1;
        return 0;
    }
    // The rest of the tail into out (room for tailAreaBytes); gives its length.
    int16_t rest(char* out) {
        uint16_t left = static_cast<uint16_t>(pspLastTailOffset + 1 - offset_);
        readMemoryBytes(psp_, offset_, out, left);
        uint16_t n = 0;
        while (n < left && out[n] != carriageReturn && out[n] != 0) ++n;
        offset_ = pspLastTailOffset + 1;
        return static_cast<int16_t>(n);
    }
    static constexpr uint16_t tailAreaBytes = pspLastTailOffset + 1 - pspCommandTailOffset;

private:
    uint16_t psp_;
    uint16_t offset_ = pspCommandTailOffset;
};

// The strings of an environment block as the detail screen shows them. They are read in
// place from a copy of the block's 16 * P bytes (P its MCB's size word, signed) followed by
// one NUL; the copy is a text, so a block of 2048 paragraphs or more gives its first 32766
// bytes. The strings end at two NULs in a row or at the end of the copy.
class EnvironmentCursor {
public:
    static constexpr int16_t largestCopy = 32766;  // bytes from memory; 32767 with the NUL

    explicit EnvironmentCursor(uint16_t environment) : segment_(environment) {
        int16_t paragraphs = static_cast<int16_t>(mcbOfBlock(environment).paragraphs());
        bytes_ = paragraphs <= 0                               ? 0
                 : paragraphs > largestCopy / paragraphBytes ? largestCopy
                                                               : static_cast<int16_t>(paragraphs * paragraphBytes);
    }

    // On to the first byte of the next string; false when the strings are done. A single
    // NUL between strings (or at the start) is passed over.
    bool nextString() {
        while (at(position_) == 0) {
            if (position_ >= bytes_ || at(static_cast<int16_t>(position_ + 1)) == 0) return false;
            ++position_;
        }
        return true;
    }
    // The next byte of the current string; 0 at its end.
    uint8_t nextByte() {
        uint8_t byte = at(position_);
        if (byte != 0) ++position_;
        return byte;
    }
    // The next bytes of the current string, at most max of them, into out; 0 at its end.
    int16_t nextBytes(char* out, int16_t max) {
        int16_t left = static_cast<int16_t>(bytes_ - position_);
        if (left > max) left = max;
        readMemoryBytes(segment_, static_cast<uint16_t>(position_), out, static_cast<uint16_t>(left));
        int16_t n = 0;
        while (n < left && out[n] != 0) ++n;
        position_ = static_cast<int16_t>(position_ + n);
        return n;
    }

private:
    // 0-based position in the copy; the appended NUL stands at bytes_.
    uint8_t at(int16_t position) const {
        return position < bytes_ ? readMemoryByte(segment_, static_cast<uint16_t>(position)) : 0;
    }

    uint16_t segment_;
    int16_t bytes_;
    int16_t position_ = 0;
};
