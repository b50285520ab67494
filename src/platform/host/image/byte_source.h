#pragma once
// The bytes of an image file by offset, for the readers of its formats. What comes through
// a pipe or a decompressor cannot go back: such a source gives its head (the first bytes,
// kept) at any offset, and the rest front to back only.
#include <cstddef>
#include <cstdint>
#include <string>

// How far into a stream that cannot go back (a pipe, a decompressor) a read may reach:
// what lies further is not a PC's dump, and reading on to it could take forever.
constexpr uint64_t farthestStreamByte = uint64_t{1} << 30;  // 1 GiB

class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Up to count bytes from offset into to; got < count only where the data ends. False
    // with the reason in error: a read error, damaged data, or an offset the source has
    // already passed.
    virtual bool read(uint64_t offset, uint8_t* to, size_t count, size_t& got, std::string& error) = 0;
    // What the offsets count, for messages: "the file", "the decompressed data".
    virtual const char* what() const = 0;
};
