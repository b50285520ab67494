#include "platform/host/pc/image_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/host/pc/simulated_pc.h"

namespace {

constexpr uint32_t nulAttributeOffset = 0x04;
constexpr uint32_t nulNameOffset = 0x0A;
constexpr char nulName[] = "NUL     ";
constexpr uint32_t nulNameLength = sizeof nulName - 1;
constexpr uint16_t characterDeviceBit = 0x8000;
// Distance from the list of lists to the NUL header, newest DOS first.
constexpr uint32_t nulDistances[] = {0x22, 0x28, 0x17};
constexpr uint8_t moreBlocks = 0x4D;
constexpr uint8_t lastBlock = 0x5A;
constexpr int chainLimit = 100;  // as the scan: a longer chain cannot be shown

// The image as the simulated PC reads it: bytes past the end are FFh.
struct ImageReader {
    const std::vector<uint8_t>& image;
    uint8_t byte(uint32_t linear) const { return linear < image.size() ? image[linear] : 0xFF; }
    uint16_t word(uint32_t linear) const { return static_cast<uint16_t>(byte(linear) | (byte(linear + 1) << 8)); }
    uint8_t at(uint16_t segment, uint16_t offset) const { return byte(uint32_t{segment} * 16 + offset); }
    uint16_t wordAt(uint16_t segment, uint16_t offset) const {
        return static_cast<uint16_t>(at(segment, offset) | (at(segment, static_cast<uint16_t>(offset + 1)) << 8));
    }
};

uint16_t firstMcbOf(const ImageReader& r, SegmentOffset lol) {
    return r.wordAt(lol.segment, static_cast<uint16_t>(lol.offset - 2));
}

// The walk of the scan, without storing anything: does it end at a 5Ah block?
bool chainReachesLastBlock(const ImageReader& r, uint16_t mcb) {
    if (r.at(mcb, 0) != moreBlocks) return false;
    for (int blocks = 1; blocks < chainLimit; ++blocks) {
        mcb = static_cast<uint16_t>(mcb + r.wordAt(mcb, 3) + 1);
        if (r.at(mcb, 0) == lastBlock) return true;
    }
    return false;
}

bool isNulHeader(const ImageReader& r, uint32_t header) {
    if ((r.word(header + nulAttributeOffset) & characterDeviceBit) == 0) return false;
    for (uint32_t i = 0; i < nulNameLength; ++i) {
        if (r.byte(header + nulNameOffset + i) != static_cast<uint8_t>(nulName[i])) return false;
    }
    return true;
}

std::string quoted(const std::string& path) { return "'" + path + "'"; }

}  // namespace

SegmentOffset listOfListsAt(uint32_t linear) {
    if (linear < 0x10) return SegmentOffset{0, static_cast<uint16_t>(linear)};
    return SegmentOffset{static_cast<uint16_t>((linear >> 4) - 1), static_cast<uint16_t>((linear & 0xF) + 0x10)};
}

std::optional<SegmentOffset> findListOfLists(const std::vector<uint8_t>& image) {
    ImageReader r{image};
    std::optional<SegmentOffset> fallback;
    if (image.size() < nulNameOffset + nulNameLength) return std::nullopt;
    uint32_t lastHeader = static_cast<uint32_t>(image.size() - nulNameOffset - nulNameLength);
    for (uint32_t header = 0; header <= lastHeader; ++header) {
        if (image[header + nulNameOffset] != 'N' || !isNulHeader(r, header)) continue;
        for (uint32_t distance : nulDistances) {
            if (header < distance) continue;
            SegmentOffset lol = listOfListsAt(header - distance);
            uint16_t first = firstMcbOf(r, lol);
            uint8_t signature = r.at(first, 0);
            if (signature != moreBlocks && signature != lastBlock) continue;
            if (chainReachesLastBlock(r, first)) return lol;
            if (!fallback) fallback = lol;
        }
    }
    return fallback;
}

bool loadImageFile(const std::string& path, const std::optional<SegmentOffset>& lol, SimulatedPc& pc,
                   std::string& error) {
    int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0) {
        int e = errno;
        error = quoted(path) + ": " + (e == ENOENT ? std::string("no such file") : std::strerror(e));
        return false;
    }
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
        ::close(fd);
        error = quoted(path) + ": is a directory, not a memory image";
        return false;
    }
    std::vector<uint8_t> image(SimulatedPc::addressLimit);
    size_t filled = 0;
    while (filled < image.size()) {
        ssize_t n = ::read(fd, image.data() + filled, image.size() - filled);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            int e = errno;
            ::close(fd);
            error = quoted(path) + ": cannot be read: " + std::strerror(e);
            return false;
        }
        if (n == 0) break;
        filled += static_cast<size_t>(n);
    }
    ::close(fd);
    if (filled == 0) {
        error = quoted(path) + ": empty file, not a memory image";
        return false;
    }
    image.resize(filled);
    std::optional<SegmentOffset> found = lol ? lol : findListOfLists(image);
    if (!found) {
        error = quoted(path) + ": no DOS list of lists found in the image; give its address with --lol SEG:OFF";
        return false;
    }
    pc.setImage(std::move(image));
    pc.setListOfLists(found->segment, found->offset);
    return true;
}
