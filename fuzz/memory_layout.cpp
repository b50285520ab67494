#include "memory_layout.h"

#include <utility>

#include "platform/host/pc/simulated_pc.h"
#include "scan/dos_layout.h"

namespace {

constexpr uint32_t fillBudget = 0x110000;  // bytes all fill records may write together
constexpr size_t longestRun = 255;
constexpr uint32_t topSegmentLinear = 0xFFFF0;
constexpr uint32_t shortestFill = 16;
constexpr uint32_t longestFill = 0xFFFF;
constexpr size_t zeroGapMerged = 4;  // shorter zero gaps stay inside one bytes record

class Reader {
public:
    Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool byte(uint8_t& out) {
        if (at_ >= size_) return false;
        out = data_[at_++];
        return true;
    }
    bool word(uint16_t& out) {
        uint8_t low = 0, high = 0;
        if (!byte(low) || !byte(high)) return false;
        out = static_cast<uint16_t>(low | (high << 8));
        return true;
    }
    // Up to count bytes in place; fewer when the input ends.
    const uint8_t* run(size_t& count) {
        if (count > size_ - at_) count = size_ - at_;
        const uint8_t* start = data_ + at_;
        at_ += count;
        return start;
    }
    size_t position() const { return at_; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

class Image {
public:
    explicit Image(std::vector<uint8_t>& bytes) : bytes_(bytes) {}
    void put(uint16_t segment, uint16_t offset, uint8_t value) {
        uint32_t linear = uint32_t{segment} * 16 + offset;
        if (linear < bytes_.size()) bytes_[linear] = value;
    }
    void putWord(uint16_t segment, uint16_t offset, uint16_t value) {
        put(segment, offset, static_cast<uint8_t>(value & 0xFF));
        put(segment, static_cast<uint16_t>(offset + 1), static_cast<uint8_t>(value >> 8));
    }
    void putMcb(uint16_t segment, uint8_t signature, uint16_t owner, uint16_t paragraphs) {
        put(segment, mcbSignatureOffset, signature);
        putWord(segment, mcbOwnerOffset, owner);
        putWord(segment, mcbSizeOffset, paragraphs);
    }

private:
    std::vector<uint8_t>& bytes_;
};

// One record; false when the input ended inside it or at the end record.
bool applyRecord(Reader& in, Image& image, uint16_t& chainCursor, uint32_t& fillLeft) {
    uint8_t opcode = 0;
    if (!in.byte(opcode)) return false;
    uint8_t signature = 0, value = 0, length = 0;
    uint16_t segment = 0, offset = 0, owner = 0, paragraphs = 0, environment = 0, count = 0;
    switch (opcode % layout::opcodeCount) {
        case layout::block:
            if (!in.byte(signature) || !in.word(owner) || !in.word(paragraphs)) return false;
            image.putMcb(chainCursor, signature, owner, paragraphs);
            chainCursor = static_cast<uint16_t>(chainCursor + paragraphs + 1);
            return true;
        case layout::mcb:
            if (!in.word(segment) || !in.byte(signature) || !in.word(owner) || !in.word(paragraphs)) return false;
            image.putMcb(segment, signature, owner, paragraphs);
            return true;
        case layout::psp: {
            if (!in.word(segment) || !in.word(environment) || !in.byte(length)) return false;
            image.putWord(segment, pspSignatureOffset, PSP_SIGNATURE);
            image.putWord(segment, pspEnvironmentOffset, environment);
            size_t n = length;
            const uint8_t* tail = in.run(n);
            uint16_t at = pspCommandTailOffset;
            for (size_t i = 0; i < n; ++i, ++at) image.put(segment, at, tail[i]);
            image.put(segment, at, carriageReturn);
            return n == length;
        }
        case layout::bytes: {
            if (!in.word(segment) || !in.word(offset) || !in.byte(length)) return false;
            size_t n = length;
            const uint8_t* data = in.run(n);
            for (size_t i = 0; i < n; ++i) image.put(segment, static_cast<uint16_t>(offset + i), data[i]);
            return n == length;
        }
        case layout::fill:
            if (!in.word(segment) || !in.word(offset) || !in.word(count) || !in.byte(value)) return false;
            if (count > fillLeft) count = static_cast<uint16_t>(fillLeft);
            fillLeft -= count;
            for (uint32_t i = 0; i < count; ++i) image.put(segment, static_cast<uint16_t>(offset + i), value);
            return true;
        default:
            return false;
    }
}

void appendWord(std::vector<uint8_t>& out, uint16_t value) {
    out.push_back(static_cast<uint8_t>(value & 0xFF));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

}  // namespace

void MemoryLayout::install(SimulatedPc& pc) {
    pc.setMonochrome(monochrome);
    pc.setImage(std::move(image));
    pc.setListOfLists(lolSegment, lolOffset);
}

MemoryLayout decodeLayout(const uint8_t* data, size_t size) {
    MemoryLayout out;
    Reader in(data, size);
    uint8_t sizeClass = 0, flags = 0;
    uint16_t firstMcb = 0;
    constexpr size_t classes = sizeof layout::imageSizes / sizeof layout::imageSizes[0];
    in.byte(sizeClass);
    in.word(out.lolSegment);
    in.word(out.lolOffset);
    in.word(firstMcb);
    in.byte(flags);
    out.image.assign(layout::imageSizes[sizeClass % classes], 0);
    out.monochrome = (flags & layout::monochromeFlag) != 0;
    Image image(out.image);
    image.putWord(out.lolSegment, static_cast<uint16_t>(out.lolOffset - firstMcbBeforeListOffset), firstMcb);
    uint16_t chainCursor = firstMcb;
    uint32_t fillLeft = fillBudget;
    while (applyRecord(in, image, chainCursor, fillLeft)) {
    }
    out.tail = data + in.position();
    out.tailSize = size - in.position();
    return out;
}

std::vector<uint8_t> encodeLayout(const std::vector<uint8_t>& image, uint16_t lolSegment, uint16_t lolOffset,
                                  bool monochrome) {
    std::vector<uint8_t> out;
    uint8_t sizeClass = 0;
    for (uint8_t c = 0; c < sizeof layout::imageSizes / sizeof layout::imageSizes[0]; ++c) {
        if (layout::imageSizes[c] == image.size()) sizeClass = c;
    }
    uint32_t listWord = uint32_t{lolSegment} * 16 + static_cast<uint16_t>(lolOffset - firstMcbBeforeListOffset);
    auto at = [&](uint32_t linear) -> uint8_t { return linear < image.size() ? image[linear] : 0; };
    out.push_back(sizeClass);
    appendWord(out, lolSegment);
    appendWord(out, lolOffset);
    appendWord(out, static_cast<uint16_t>(at(listWord) | (at(listWord + 1) << 8)));
    out.push_back(monochrome ? layout::monochromeFlag : 0);
    for (uint32_t linear = 0; linear < image.size();) {
        if (image[linear] == 0) {
            ++linear;
            continue;
        }
        // Above 1 MB the segment is FFFFh.
        uint16_t segment = linear < topSegmentLinear ? static_cast<uint16_t>(linear >> 4) : 0xFFFF;
        uint16_t offset = static_cast<uint16_t>(linear - uint32_t{segment} * 16);
        // A long run of one byte becomes a fill record.
        uint32_t same = linear;
        while (same < image.size() && image[same] == image[linear] && same - linear < longestFill - offset) ++same;
        if (same - linear >= shortestFill) {
            out.push_back(layout::fill);
            appendWord(out, segment);
            appendWord(out, offset);
            appendWord(out, static_cast<uint16_t>(same - linear));
            out.push_back(image[linear]);
            linear = same;
            continue;
        }
        // Otherwise a run of bytes up to a longer zero gap.
        uint32_t end = linear;
        uint32_t lastNonZero = linear;
        while (end < image.size() && end - linear < longestRun && end - lastNonZero <= zeroGapMerged) {
            if (image[end] != 0) lastNonZero = end;
            ++end;
        }
        uint32_t runLength = lastNonZero + 1 - linear;
        out.push_back(layout::bytes);
        appendWord(out, segment);
        appendWord(out, offset);
        out.push_back(static_cast<uint8_t>(runLength));
        out.insert(out.end(), image.begin() + linear, image.begin() + linear + runLength);
        linear += runLength;
    }
    out.push_back(layout::end);
    return out;
}
