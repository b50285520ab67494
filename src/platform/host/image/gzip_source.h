#pragma once
// gzip files (RFC 1952), read with zlib: the decompressed bytes of a ByteSource. Members
// written one after another (two .gz files put together with cat) read as one stream, as
// gunzip reads them. What is asked for is decompressed as it is asked for; finish then
// reads every member to its end, so that the CRC-32 and length in each member's trailer
// are checked, and never further than farthestByte: a small file that would unpack to
// gigabytes is refused once that much has come out.
#include <zlib.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/host/image/byte_source.h"

class GzipSource : public ByteSource {
public:
    // How far into the decompressed data a read may reach (for an ELF core's segments).
    static constexpr uint64_t farthestByte = farthestStreamByte;

    explicit GzipSource(ByteSource& compressed);
    ~GzipSource() override;
    GzipSource(const GzipSource&) = delete;
    GzipSource& operator=(const GzipSource&) = delete;

    // Decompresses the first headBytes bytes (fewer when the data ends); false when the
    // stream is damaged or truncated before them.
    bool start(size_t headBytes, std::string& error);
    std::vector<uint8_t>& head() { return head_; }

    bool read(uint64_t offset, uint8_t* to, size_t count, size_t& got, std::string& error) override;
    const char* what() const override { return "the decompressed data"; }

    // Decompresses the rest of the stream, which zlib checks against each member's trailer;
    // false for a mismatch, a trailer cut short, or a stream that goes on past farthestByte.
    bool finish(std::string& error);

private:
    bool inflateInto(uint8_t* to, size_t count, size_t& got, std::string& error);
    bool nextMemberFollows(std::string& error);
    bool topUpInput(size_t wanted, std::string& error);
    void noteTrailerStart();
    std::string truncatedMessage() const;
    std::string damagedMessage(int result) const;

    static constexpr size_t inputBytes = 64 * 1024;
    ByteSource& compressed_;
    z_stream stream_{};
    bool initialised_ = false;
    bool ended_ = false;              // the last member's end was reached
    uint64_t compressedOffset_ = 0;   // compressed bytes taken from the source
    uint64_t position_ = 0;           // decompressed bytes produced
    uint64_t member_ = 1;             // the member being read, from 1
    uint64_t memberStart_ = 0;        // its first byte in the decompressed data
    std::optional<uint64_t> trailerAt_;  // where its trailer starts in the file, once its data ended
    std::vector<uint8_t> head_;
    std::vector<uint8_t> input_;
    std::vector<uint8_t> scratch_;    // skipped bytes go here
};
