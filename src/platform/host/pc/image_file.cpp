#include "platform/host/pc/image_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/host/pc/simulated_pc.h"
#include "scan/chain_reader.h"
#include "scan/dos_layout.h"
#include "scan/tables.h"

namespace {

// Distance from the list of lists to the NUL header, newest DOS first.
constexpr uint16_t nulDistances[] = {lolNulDeviceOffset, lolNulDeviceOffsetDos30, lolNulDeviceOffsetDos2};

// The raw bytes of a dump at linear addresses, for the header search: past the end, FFh.
struct ImageBytes {
    const std::vector<uint8_t>& image;
    uint8_t byte(uint32_t linear) const { return linear < image.size() ? image[linear] : 0xFF; }
    uint16_t word(uint32_t linear) const { return static_cast<uint16_t>(byte(linear) | (byte(linear + 1) << 8)); }
};

// The walk of the scan, storing nothing: does it end at a 'Z' block, within MAX_BLOCKS
// blocks or soundly further on?
bool chainReachesLastBlock(ChainCursor block) {
    if (block.signature() != moreBlocksSignature) return false;
    for (int blocks = 1; blocks < MAX_BLOCKS; ++blocks) {
        block.next();
        if (block.isLast()) return true;
    }
    return followToLastBlock(block);
}

bool isNulHeader(const ImageBytes& r, uint32_t header) {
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
    if (image.size() < nulNameOffset + nulNameLength) return std::nullopt;
    ImageBytes r{image};
    // Candidates are tried on a PC holding the image, read as the scan will read them.
    SimulatedPc probe;
    probe.setImage(image);
    std::optional<SegmentOffset> fallback;
    uint32_t lastHeader = static_cast<uint32_t>(image.size() - nulNameOffset - nulNameLength);
    for (uint32_t header = 0; header <= lastHeader; ++header) {
        if (image[header + nulNameOffset] != static_cast<uint8_t>(nulName[0]) || !isNulHeader(r, header)) continue;
        for (uint32_t distance : nulDistances) {
            if (header < distance) continue;
            SegmentOffset lol = listOfListsAt(header - distance);
            probe.setListOfLists(lol.segment, lol.offset);
            ChainCursor first = firstChainBlock();
            uint8_t signature = first.signature();
            if (signature != moreBlocksSignature && signature != lastBlockSignature) continue;
            if (chainReachesLastBlock(first)) return lol;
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
