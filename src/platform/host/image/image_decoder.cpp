#include "platform/host/image/image_decoder.h"

#include "platform/host/image/elf_core.h"
#include "platform/host/image/gzip_source.h"
#include "platform/host/image/image_format.h"
#include "platform/host/pc/simulated_pc.h"

namespace {

void takeRaw(std::vector<uint8_t>& bytes, std::vector<uint8_t>& image, ImageLoad& load) {
    image = std::move(bytes);
    load.format = ImageFormat::raw;
    uint32_t size = static_cast<uint32_t>(image.size());
    load.pieces = {{0, size, 0, std::nullopt}};
    if (size < SimulatedPc::addressLimit) load.absent = {{size, SimulatedPc::addressLimit - size}};
}

// The image inside a gzip file: the first megabyte's worth for a raw dump, what its
// segments need for an ELF core; then the rest of the stream, only to check its trailers.
bool decodeGzip(ByteSource& file, std::vector<uint8_t>& image, ImageLoad& load, std::string& error) {
    GzipSource gzip(file);
    if (!gzip.start(SimulatedPc::addressLimit, error)) return false;
    load.gzip = true;
    std::vector<uint8_t>& head = gzip.head();
    if (head.empty()) {
        error = "a gzip file that holds no data";
        return false;
    }
    RecognisedFormat inner = recogniseFormat(head.data(), head.size());
    switch (inner.kind) {
    case FileKind::gzip:
        error = "compressed twice with gzip; decompress it once first (zcat FILE | slingerpotvast --image -)";
        return false;
    case FileKind::unreadable:
        error = std::string("gzip-compressed ") + inner.reason;
        return false;
    case FileKind::elf:
        return readElfCore(gzip, head, image, load, error) && gzip.finish(error);
    case FileKind::raw:
        break;
    }
    takeRaw(head, image, load);
    return gzip.finish(error);
}

}  // namespace

bool decodeImage(std::vector<uint8_t>& head, ByteSource& file, std::vector<uint8_t>& image, ImageLoad& load,
                 std::string& error) {
    RecognisedFormat format = recogniseFormat(head.data(), head.size());
    switch (format.kind) {
    case FileKind::unreadable:
        error = format.reason;
        return false;
    case FileKind::gzip:
        return decodeGzip(file, image, load, error);
    case FileKind::elf:
        return readElfCore(file, head, image, load, error);
    case FileKind::raw:
        break;
    }
    takeRaw(head, image, load);
    return true;
}
