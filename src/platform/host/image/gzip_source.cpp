#include "platform/host/image/gzip_source.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace {

// RFC 1952: the two bytes every gzip member starts with.
constexpr uint8_t gzipId1 = 0x1F;
constexpr uint8_t gzipId2 = 0x8B;
// zlib's window bits, plus 16 for a gzip wrapper rather than a zlib one.
constexpr int gzipWindowBits = MAX_WBITS + 16;
constexpr size_t scratchBytes = 64 * 1024;
// Behind each member's compressed data: CRC-32, then ISIZE, the length modulo 2^32.
constexpr uint64_t trailerBytes = 8;
constexpr uint64_t crcBytes = 4;
// What zlib's data_type says on a return from inflate(Z_BLOCK): the bits it holds beyond
// the bytes it took, and flags for the last block and for the end of a block.
constexpr int heldBitsMask = 63;
constexpr int lastBlockFlag = 64;
constexpr int blockEndFlag = 128;
constexpr int lastBlockEnded = lastBlockFlag | blockEndFlag;
constexpr int bitsPerByte = 8;
// zlib's message for a wrong ISIZE; a wrong CRC-32 is the trailer's other check.
constexpr const char* zlibLengthCheck = "incorrect length check";

std::string byteRange(uint64_t first, uint64_t count) {
    return std::to_string(first) + " to " + std::to_string(first + count - 1);
}

}  // namespace

GzipSource::GzipSource(ByteSource& compressed) : compressed_(compressed), input_(inputBytes) {
    initialised_ = inflateInit2(&stream_, gzipWindowBits) == Z_OK;
}

GzipSource::~GzipSource() {
    if (initialised_) inflateEnd(&stream_);
}

bool GzipSource::start(size_t headBytes, std::string& error) {
    head_.resize(headBytes);
    size_t got = 0;
    bool ok = inflateInto(head_.data(), headBytes, got, error);
    head_.resize(got);
    return ok;
}

// Keeps at least wanted bytes of input ready where the file has them.
bool GzipSource::topUpInput(size_t wanted, std::string& error) {
    while (stream_.avail_in < wanted) {
        size_t kept = stream_.avail_in;
        if (kept > 0) std::memmove(input_.data(), stream_.next_in, kept);
        size_t got = 0;
        if (!compressed_.read(compressedOffset_, input_.data() + kept, input_.size() - kept, got, error)) return false;
        compressedOffset_ += got;
        stream_.next_in = input_.data();
        stream_.avail_in = static_cast<uInt>(kept + got);
        if (got == 0) break;
    }
    return true;
}

// At the end of a member: another one follows, or the data ends (bytes that are not a
// gzip member are left alone, as gunzip leaves them).
bool GzipSource::nextMemberFollows(std::string& error) {
    if (!topUpInput(2, error)) return false;
    if (stream_.avail_in < 2 || stream_.next_in[0] != gzipId1 || stream_.next_in[1] != gzipId2) {
        ended_ = true;
        return true;
    }
    inflateReset(&stream_);
    ++member_;
    memberStart_ = position_;
    trailerAt_.reset();
    return true;
}

// Right behind the last block's end (inflate with Z_BLOCK stops there): the trailer comes
// next. The whole bytes zlib already holds belong to it.
void GzipSource::noteTrailerStart() {
    if (trailerAt_ || (stream_.data_type & lastBlockEnded) != lastBlockEnded) return;
    uint64_t held = static_cast<uint64_t>(stream_.data_type & heldBitsMask) / bitsPerByte;
    trailerAt_ = compressedOffset_ - stream_.avail_in - held;
}

std::string GzipSource::truncatedMessage() const {
    std::string ends = "truncated gzip stream: " + std::string(compressed_.what()) + " ends at byte " +
                       std::to_string(compressedOffset_);
    std::string missing = ", so byte " + std::to_string(compressedOffset_) + " is missing";
    if (!trailerAt_) {
        return ends + " inside the compressed data" + missing + " (" + std::to_string(position_) +
               " bytes decompressed)";
    }
    std::string trailer = "gzip member " + std::to_string(member_) + "'s 8-byte trailer (CRC-32 and ISIZE)";
    uint64_t there = compressedOffset_ - *trailerAt_;
    if (there == 0) return ends + ", where " + trailer + " should begin" + missing;
    return ends + " inside " + trailer + missing + " (" + std::to_string(there) + " of its 8 bytes are there)";
}

std::string GzipSource::damagedMessage(int result) const {
    uint64_t at = compressedOffset_ - stream_.avail_in;
    if (result == Z_DATA_ERROR && trailerAt_) {
        std::string member = "gzip member " + std::to_string(member_);
        bool length = stream_.msg != nullptr && std::strcmp(stream_.msg, zlibLengthCheck) == 0;
        if (length) {
            return "damaged gzip stream: the ISIZE in " + member + "'s trailer (bytes " +
                   byteRange(*trailerAt_ + crcBytes, trailerBytes - crcBytes) + " of " + compressed_.what() +
                   ") does not match its " + std::to_string(position_ - memberStart_) + " bytes of data";
        }
        return "damaged gzip stream: the CRC-32 in " + member + "'s trailer (bytes " +
               byteRange(*trailerAt_, crcBytes) + " of " + compressed_.what() + ") does not match its data";
    }
    return "damaged gzip stream near byte " + std::to_string(at) + " of " + compressed_.what() + ": " +
           (stream_.msg != nullptr ? stream_.msg : zError(result));
}

bool GzipSource::inflateInto(uint8_t* to, size_t count, size_t& got, std::string& error) {
    got = 0;
    if (!initialised_) {
        error = "zlib could not start decompressing (out of memory)";
        return false;
    }
    while (got < count && !ended_) {
        if (stream_.avail_in == 0) {
            if (!topUpInput(1, error)) return false;
            if (stream_.avail_in == 0) {
                error = truncatedMessage();
                return false;
            }
        }
        size_t room = std::min<size_t>(count - got, UINT_MAX);
        stream_.next_out = to + got;
        stream_.avail_out = static_cast<uInt>(room);
        uInt inBefore = stream_.avail_in;
        // Block by block, to know where a member's data ends and its trailer begins.
        int result = inflate(&stream_, Z_BLOCK);
        size_t produced = room - stream_.avail_out;
        got += produced;
        position_ += produced;
        if (result == Z_STREAM_END) {
            if (!nextMemberFollows(error)) return false;
        } else if (result == Z_BUF_ERROR && produced == 0 && stream_.avail_in == inBefore && inBefore != 0) {
            error = "damaged gzip stream: zlib makes no progress at byte " +
                    std::to_string(compressedOffset_ - stream_.avail_in) + " of " + compressed_.what();
            return false;
        } else if (result != Z_OK && result != Z_BUF_ERROR) {
            error = damagedMessage(result);
            return false;
        } else {
            noteTrailerStart();
        }
    }
    return true;
}

bool GzipSource::read(uint64_t offset, uint8_t* to, size_t count, size_t& got, std::string& error) {
    got = 0;
    if (offset < head_.size()) {
        size_t fromHead = static_cast<size_t>(std::min<uint64_t>(count, head_.size() - offset));
        std::memcpy(to, head_.data() + offset, fromHead);
        got = fromHead;
        offset += fromHead;
        if (got == count) return true;
    }
    if (offset < position_) {
        error = "the gzip stream would have to be read again from byte " + std::to_string(offset) +
                " of the decompressed data; decompress it into a file first";
        return false;
    }
    if (offset + (count - got) > farthestByte) {
        error = "the image needs byte " + std::to_string(offset + (count - got) - 1) +
                " of the decompressed data, further than the " + std::to_string(farthestByte >> 20) +
                " MiB this program decompresses; decompress it into a file first";
        return false;
    }
    if (scratch_.empty() && offset > position_) scratch_.resize(scratchBytes);
    while (offset > position_ && !ended_) {
        size_t skipped = 0;
        size_t step = static_cast<size_t>(std::min<uint64_t>(scratch_.size(), offset - position_));
        if (!inflateInto(scratch_.data(), step, skipped, error)) return false;
    }
    if (offset > position_) return true;  // the data ends before offset
    size_t more = 0;
    bool ok = inflateInto(to + got, count - got, more, error);
    got += more;
    return ok;
}

bool GzipSource::finish(std::string& error) {
    if (scratch_.empty()) scratch_.resize(scratchBytes);
    for (;;) {
        if (position_ > farthestByte) {
            error = "the gzip stream goes on past the " + std::to_string(farthestByte >> 20) +
                    " MiB this program decompresses, so the CRC-32 and ISIZE in its trailers cannot be checked; "
                    "decompress it into a file first";
            return false;
        }
        if (ended_) return true;
        // One byte past the bound at most, to tell a stream that ends there from a longer one.
        size_t step = static_cast<size_t>(std::min<uint64_t>(scratch_.size(), farthestByte + 1 - position_));
        size_t skipped = 0;
        if (!inflateInto(scratch_.data(), step, skipped, error)) return false;
    }
}
