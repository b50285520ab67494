// fuzz-image: the host's image loader and list-of-lists search on arbitrary files (raw,
// gzip, ELF cores), then the --list scan and the --json report of whatever it accepted.
// The loader must take a raw file as it is (up to the address space); of the other formats
// the pieces and absent ranges it reports must cover the address space once, in order. A
// list of lists it finds must name a first MCB that starts with 4Dh or 5Ah; the listing
// must end with status 0 or 1. A gzip file it takes must be sound to its end: every member
// complete with its trailer's CRC-32 and ISIZE right, within the bytes it decompresses. The
// report of the first megabyte (devices, vectors, free memory, each --list table of them)
// keeps the properties of first_megabyte_properties.h.
#include <sys/mman.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "check.h"
#include "first_megabyte_properties.h"
#include "platform/host/image/gzip_source.h"
#include "platform/host/image/image_file.h"
#include "platform/host/image/image_format.h"
#include "platform/host/cli/json_report.h"
#include "platform/host/cli/listing.h"
#include "platform/host/pc/simulated_pc.h"
#include "scan/dos_layout.h"
#include "scan/tables.h"

namespace {

// The file lives in memory: no disk, no clean-up between runs.
class MemoryFile {
public:
    MemoryFile() : fd_(::memfd_create("fuzz-image", 0)) { FUZZ_CHECK(fd_ >= 0); }
    ~MemoryFile() { ::close(fd_); }
    std::string holding(const uint8_t* data, size_t size) {
        FUZZ_CHECK(::ftruncate(fd_, 0) == 0);
        for (size_t written = 0; written < size;) {
            ssize_t n = ::pwrite(fd_, data + written, size - written, static_cast<off_t>(written));
            FUZZ_CHECK(n > 0);
            written += static_cast<size_t>(n);
        }
        return "/proc/self/fd/" + std::to_string(fd_);
    }

private:
    int fd_;
};

uint8_t imageByte(const std::vector<uint8_t>& image, uint32_t linear) {
    return linear < image.size() ? image[linear] : 0xFF;
}

uint8_t firstMcbSignature(const std::vector<uint8_t>& image, SegmentOffset lol) {
    uint16_t wordOffset = static_cast<uint16_t>(lol.offset - firstMcbBeforeListOffset);
    auto at = [&](uint16_t offset) { return imageByte(image, uint32_t{lol.segment} * 16 + offset); };
    uint16_t first = static_cast<uint16_t>(at(wordOffset) | (at(static_cast<uint16_t>(wordOffset + 1)) << 8));
    return imageByte(image, uint32_t{first} * paragraphBytes + mcbSignatureOffset);
}

// The pieces and the absent ranges, in order of address, tile 0 to the address limit,
// and the pieces end where the image does.
void checkTiling(const ImageLoad& load, const SimulatedPc& pc) {
    std::vector<std::pair<uint32_t, uint32_t>> spans;
    for (const ImagePiece& p : load.pieces) spans.push_back({p.linear, p.bytes});
    for (const AbsentRange& a : load.absent) spans.push_back({a.linear, a.bytes});
    std::sort(spans.begin(), spans.end());
    uint32_t at = 0;
    for (const auto& [linear, bytes] : spans) {
        FUZZ_CHECK(linear == at && bytes > 0);
        at += bytes;
    }
    FUZZ_CHECK(at == SimulatedPc::addressLimit);
    FUZZ_CHECK(!load.pieces.empty());
    FUZZ_CHECK(load.pieces.back().linear + load.pieces.back().bytes == pc.image().size());
    FUZZ_CHECK(pc.image().size() == load.bytes && load.bytes <= SimulatedPc::addressLimit);
}

// Every gzip member of the file read to its end by zlib on its own, up to the first bytes
// that start no member, as gunzip reads them: false for a damaged member, one cut short
// (its trailer too), a CRC-32 or ISIZE that does not match, or more than farthestByte
// bytes of data in all.
bool gzipSoundToItsEnd(const uint8_t* data, size_t size) {
    constexpr uint8_t id1 = 0x1F, id2 = 0x8B;
    z_stream s{};
    FUZZ_CHECK(inflateInit2(&s, MAX_WBITS + 16) == Z_OK);
    std::vector<uint8_t> out(64 * 1024);
    uint64_t produced = 0;
    size_t at = 0;
    bool sound = true;
    while (sound && size - at >= 2 && data[at] == id1 && data[at + 1] == id2) {
        inflateReset(&s);
        s.next_in = const_cast<Bytef*>(data + at);
        s.avail_in = static_cast<uInt>(size - at);
        int result = Z_OK;
        while (result == Z_OK && produced <= GzipSource::farthestByte) {
            s.next_out = out.data();
            s.avail_out = static_cast<uInt>(out.size());
            result = inflate(&s, Z_NO_FLUSH);
            produced += out.size() - s.avail_out;
        }
        sound = result == Z_STREAM_END && produced <= GzipSource::farthestByte;
        at = size - s.avail_in;
    }
    inflateEnd(&s);
    return sound;
}

// A null stream: the listing's text is not looked at, only that it ends.
class NullBuffer : public std::streambuf {
protected:
    int overflow(int c) override { return c; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static MemoryFile file;
    std::string path = file.holding(data, size);
    size_t kept = size < SimulatedPc::addressLimit ? size : SimulatedPc::addressLimit;
    std::vector<uint8_t> bytes(data, data + kept);

    bool raw = recogniseFormat(data, size).kind == FileKind::raw;

    std::optional<SegmentOffset> found = findListOfLists(bytes);
    if (found) {
        uint8_t signature = firstMcbSignature(bytes, *found);
        FUZZ_CHECK(signature == moreBlocksSignature || signature == lastBlockSignature);
    }

    SimulatedPc pc;
    std::string error;
    ImageLoad first;
    bool loaded = loadImageFile(path, std::nullopt, pc, error, first);
    FUZZ_CHECK(loaded == error.empty());
    if (raw) FUZZ_CHECK(loaded == (size > 0 && found.has_value()));
    if (!loaded) return 0;
    if (recogniseFormat(data, size).kind == FileKind::gzip) FUZZ_CHECK(gzipSoundToItsEnd(data, size));
    if (raw) {
        FUZZ_CHECK(pc.image().size() == kept);
        FUZZ_CHECK(std::equal(pc.image().begin(), pc.image().end(), data));
        FUZZ_CHECK(pc.lolSegment() == found->segment && pc.lolOffset() == found->offset);
    } else {
        uint8_t signature = firstMcbSignature(pc.image(), SegmentOffset{pc.lolSegment(), pc.lolOffset()});
        FUZZ_CHECK(signature == moreBlocksSignature || signature == lastBlockSignature);
    }
    checkTiling(first, pc);

    NullBuffer nothing;
    std::ostream out(&nothing);
    std::ostream err(&nothing);
    int status = printListing(pc, out, err);
    FUZZ_CHECK(status == 0 || status == 1);
    // The JSON report of the same image: every text must come out as valid UTF-8 (the
    // library throws otherwise) and every read must stay in the address space.
    ImageLoad load;
    SimulatedPc again;
    FUZZ_CHECK(loadImageFile(path, std::nullopt, again, error, load));
    ImageSource source;
    source.file = path;
    source.load = &load;
    ImageReport report = gatherReport(again, source);
    printJsonReport(report, source, out);
    checkFirstMegabyte(report, again);
    for (ListTables table : {ListTables::devices, ListTables::vectors, ListTables::memory}) {
        FUZZ_CHECK(printListing(report, table, out, err, true) == (report.chainError ? 1 : 0));
    }
    FUZZ_CHECK(again.readsOutsideAddressSpace() == 0);
    FUZZ_CHECK(pc.readsOutsideAddressSpace() == 0);
    FUZZ_CHECK(pc.offPageCellAccesses() == 0);
    return 0;
}
