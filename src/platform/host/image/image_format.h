#pragma once
// Which format an image file has, told by its first bytes, never by its name.
#include <cstddef>
#include <cstdint>

enum class FileKind { raw, gzip, elf, unreadable };

struct RecognisedFormat {
    FileKind kind = FileKind::raw;
    const char* reason = nullptr;  // for unreadable: what it is and what to do instead
};

// Anything without a signature of the table is a raw dump.
RecognisedFormat recogniseFormat(const uint8_t* bytes, size_t size);
