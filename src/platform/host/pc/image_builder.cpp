#include "platform/host/pc/image_builder.h"

#include <stdexcept>

#include "platform/host/pc/simulated_pc.h"
#include "scan/dos_layout.h"

namespace {

constexpr uint16_t maxTailLength = pspLastTailOffset - pspCommandTailOffset;  // 126: 0Dh at FFh at the latest
constexpr uint32_t paragraph = paragraphBytes;
constexpr uint16_t endOfDriverList = 0xFFFF;
constexpr uint16_t vectorBytes = 4;
constexpr uint16_t biosDataSegment = 0x0040;
constexpr uint16_t biosMemorySizeOffset = 0x0013;

}  // namespace

ImageBuilder::ImageBuilder(uint32_t size) : image_(size, 0) {
    if (size > SimulatedPc::addressLimit) throw std::out_of_range("image larger than the address space");
}

uint8_t* ImageBuilder::at(uint16_t segment, uint16_t offset, uint32_t count) {
    uint32_t linear = uint32_t{segment} * paragraph + offset;
    if (linear + count > SimulatedPc::addressLimit) throw std::out_of_range("write beyond FFFF:FFFF");
    if (linear + count > image_.size()) image_.resize(linear + count, 0);
    return image_.data() + linear;
}

ImageBuilder& ImageBuilder::byte(uint16_t segment, uint16_t offset, uint8_t value) {
    *at(segment, offset, 1) = value;
    return *this;
}

ImageBuilder& ImageBuilder::word(uint16_t segment, uint16_t offset, uint16_t value) {
    uint8_t* p = at(segment, offset, 2);
    p[0] = static_cast<uint8_t>(value & 0xFF);
    p[1] = static_cast<uint8_t>(value >> 8);
    return *this;
}

ImageBuilder& ImageBuilder::bytes(uint16_t segment, uint16_t offset, const std::string& data) {
    if (data.empty()) return *this;
    uint8_t* p = at(segment, offset, static_cast<uint32_t>(data.size()));
    for (char c : data) *p++ = static_cast<uint8_t>(c);
    return *this;
}

ImageBuilder& ImageBuilder::fill(uint16_t segment, uint16_t offset, uint32_t count, uint8_t value) {
    if (count == 0) return *this;
    uint8_t* p = at(segment, offset, count);
    for (uint32_t i = 0; i < count; ++i) p[i] = value;
    return *this;
}

ImageBuilder& ImageBuilder::mcb(uint16_t mcbSegment, uint8_t signature, uint16_t owner, uint16_t paragraphs) {
    byte(mcbSegment, mcbSignatureOffset, signature);
    word(mcbSegment, mcbOwnerOffset, owner);
    word(mcbSegment, mcbSizeOffset, paragraphs);
    return *this;
}

ImageBuilder& ImageBuilder::psp(uint16_t segment, uint16_t environment, const std::string& tail) {
    if (tail.size() > maxTailLength) throw std::invalid_argument("command tail longer than 126 bytes");
    word(segment, pspSignatureOffset, PSP_SIGNATURE);
    word(segment, pspTopOfMemoryOffset, conventionalTop);
    word(segment, pspEnvironmentOffset, environment);
    byte(segment, pspTailCountOffset, static_cast<uint8_t>(tail.size()));
    bytes(segment, pspCommandTailOffset, tail);
    byte(segment, static_cast<uint16_t>(pspCommandTailOffset + tail.size()), carriageReturn);
    return *this;
}

uint32_t ImageBuilder::environment(uint16_t segment, const std::vector<std::string>& strings,
                                   const std::optional<std::string>& path) {
    std::string data;
    for (const std::string& s : strings) {
        data += s;
        data += '\0';
    }
    // The strings end with 00h 00h: without strings, both stand at offset 0.
    data += strings.empty() ? std::string(environmentEndLength, '\0') : std::string(1, '\0');
    if (path) {
        data += static_cast<char>(pathMarkerLow);
        data += static_cast<char>(pathMarkerHigh);
        data += *path;
        data += '\0';
    }
    bytes(segment, 0, data);
    return static_cast<uint32_t>(data.size());
}

uint16_t ImageBuilder::environmentSize(const std::vector<std::string>& strings,
                                       const std::optional<std::string>& path) {
    uint32_t n = strings.empty() ? environmentEndLength : 1;
    for (const std::string& s : strings) n += static_cast<uint32_t>(s.size()) + 1;
    if (path) n += pathMarkerLength + static_cast<uint32_t>(path->size()) + 1;
    return static_cast<uint16_t>((n + paragraph - 1) / paragraph);
}

ImageBuilder& ImageBuilder::listOfLists(uint16_t segment, uint16_t offset, uint16_t firstMcb) {
    word(segment, static_cast<uint16_t>(offset - firstMcbBeforeListOffset), firstMcb);
    lolSegment_ = segment;
    lolOffset_ = offset;
    return *this;
}

ImageBuilder& ImageBuilder::nulDevice(uint16_t segment, uint16_t offset) {
    // The next-driver pointer FFFF:FFFF: the end of the list unless linked.
    word(segment, static_cast<uint16_t>(offset + nulNextDriverOffset), endOfDriverList);
    word(segment, static_cast<uint16_t>(offset + nulNextDriverOffset + 2), endOfDriverList);
    word(segment, static_cast<uint16_t>(offset + nulAttributeOffset), nulAttribute);
    bytes(segment, static_cast<uint16_t>(offset + nulNameOffset), nulName);
    return *this;
}

ImageBuilder& ImageBuilder::deviceHeader(const Device& d, SegmentOffset next) {
    auto field = [&](uint16_t offset) { return static_cast<uint16_t>(d.at.offset + offset); };
    word(d.at.segment, field(nulNextDriverOffset), next.offset);
    word(d.at.segment, field(nulNextDriverOffset + 2), next.segment);
    word(d.at.segment, field(nulAttributeOffset), d.attributes);
    word(d.at.segment, field(deviceStrategyOffset), d.strategy);
    word(d.at.segment, field(deviceInterruptOffset), d.interrupt);
    if ((d.attributes & characterDeviceBit) != 0) {
        std::string name = d.name.substr(0, nulNameLength);
        name.resize(nulNameLength, ' ');
        bytes(d.at.segment, field(nulNameOffset), name);
    } else {
        fill(d.at.segment, field(nulNameOffset), nulNameLength, 0);
        byte(d.at.segment, field(deviceUnitsOffset), d.units);
    }
    return *this;
}

ImageBuilder& ImageBuilder::deviceChain(const std::vector<Device>& devices) {
    const SegmentOffset end{endOfDriverList, endOfDriverList};
    SegmentOffset first = devices.empty() ? end : devices.front().at;
    word(nulHeader_.segment, static_cast<uint16_t>(nulHeader_.offset + nulNextDriverOffset), first.offset);
    word(nulHeader_.segment, static_cast<uint16_t>(nulHeader_.offset + nulNextDriverOffset + 2), first.segment);
    for (size_t i = 0; i < devices.size(); ++i) deviceHeader(devices[i], i + 1 < devices.size() ? devices[i + 1].at : end);
    return *this;
}

ImageBuilder& ImageBuilder::vector(uint8_t number, uint16_t segment, uint16_t offset) {
    word(0, static_cast<uint16_t>(number * vectorBytes), offset);
    return word(0, static_cast<uint16_t>(number * vectorBytes + 2), segment);
}

ImageBuilder& ImageBuilder::biosMemorySize(uint16_t kilobytes) { return word(biosDataSegment, biosMemorySizeOffset, kilobytes); }

ImageBuilder& ImageBuilder::startChain(uint16_t firstMcb, uint16_t lolSegment, uint16_t lolOffset,
                                       uint16_t nulDistance) {
    listOfLists(lolSegment, lolOffset, firstMcb);
    nulHeader_ = SegmentOffset{lolSegment, static_cast<uint16_t>(lolOffset + nulDistance)};
    nulDevice(nulHeader_.segment, nulHeader_.offset);
    next_ = firstMcb;
    lastMcb_.reset();
    return *this;
}

uint16_t ImageBuilder::block(uint16_t owner, uint16_t paragraphs) {
    uint16_t here = next_;
    mcb(here, moreBlocksSignature, owner, paragraphs);
    lastMcb_ = here;
    next_ = static_cast<uint16_t>(here + paragraphs + 1);
    return static_cast<uint16_t>(here + 1);
}

ImageBuilder& ImageBuilder::endChain() {
    if (!lastMcb_) throw std::logic_error("endChain without a block");
    byte(*lastMcb_, mcbSignatureOffset, lastBlockSignature);
    return *this;
}

ImageBuilder::Loaded ImageBuilder::program(const Program& p) {
    uint16_t envParagraphs = p.environmentParagraphs ? p.environmentParagraphs : environmentSize(p.strings, p.path);
    // The PSP's segment is known before the blocks are written: env MCB, env, main MCB, PSP.
    uint16_t pspSegment = static_cast<uint16_t>(next_ + 1 + envParagraphs + 1);
    uint16_t env = block(pspSegment, envParagraphs);
    environment(env, p.strings, p.path);
    uint16_t main = block(pspSegment, p.mainParagraphs);
    psp(main, env, p.tail);
    return Loaded{env, main};
}

ImageBuilder::Loaded ImageBuilder::lastProgram(const Program& p, uint16_t top) {
    uint16_t envParagraphs = p.environmentParagraphs ? p.environmentParagraphs : environmentSize(p.strings, p.path);
    uint16_t mainMcb = static_cast<uint16_t>(next_ + 1 + envParagraphs);
    if (mainMcb >= top - 1) throw std::logic_error("no room for the last program");
    Program rest = p;
    rest.environmentParagraphs = envParagraphs;
    rest.mainParagraphs = static_cast<uint16_t>(top - mainMcb - 1);
    Loaded loaded = program(rest);
    endChain();
    return loaded;
}

ImageBuilder& ImageBuilder::startUpperChain(uint16_t upperStart) {
    if (next_ != upperLinkMcb || upperStart <= upperLinkMcb + 1) {
        throw std::logic_error("upper memory needs the conventional chain to end at 9FFFh");
    }
    mcb(upperLinkMcb, moreBlocksSignature, dosOwner, static_cast<uint16_t>(upperStart - upperLinkMcb - 1));
    bytes(upperLinkMcb, mcbNameOffset, std::string("SC\0\0\0\0\0\0", mcbNameLength));
    word(lolSegment_, static_cast<uint16_t>(lolOffset_ + lolFirstUpperMcbOffset), upperLinkMcb);
    lastMcb_ = upperLinkMcb;
    next_ = upperStart;
    return *this;
}

void ImageBuilder::install(SimulatedPc& pc) const {
    pc.setImage(image_);
    pc.setListOfLists(lolSegment_, lolOffset_);
}
