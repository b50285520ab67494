#include "platform/host/image/image_format.h"

#include <elf.h>

#include <cstring>

namespace {

constexpr const char kdumpReason[] =
    "a kdump-compressed dump (QEMU's dump-guest-memory -z, -l or -s; virsh dump --format kdump-zlib, kdump-lzo or "
    "kdump-snappy), which this program does not read; take the dump as an ELF core (dump-guest-memory without -z, "
    "-l or -s; virsh dump --memory-only --format elf) or with pmemsave";

struct Signature {
    FileKind kind;
    const char* bytes;
    size_t length;
    const char* reason;
};

// The formats' own signatures at byte 0.
const Signature signatures[] = {
    {FileKind::gzip, "\x1F\x8B\x08", 3, nullptr},  // RFC 1952: ID1, ID2, CM 8 (deflate)
    {FileKind::elf, ELFMAG, SELFMAG, nullptr},
    // makedumpfile's kdump-compressed header, as QEMU's dump-guest-memory -z/-l/-s writes it
    // to a file that can seek, and its flattened form for one that cannot.
    {FileKind::unreadable, "KDUMP   ", 8, kdumpReason},
    {FileKind::unreadable, "makedumpfile", 12, kdumpReason},
    {FileKind::unreadable, "PAGEDU64", 8,
     "a Windows crash dump (QEMU's dump-guest-memory -w), which this program does not read; take the dump as an "
     "ELF core (dump-guest-memory without -w) or with pmemsave"},
    {FileKind::unreadable, "PAGEDUMP", 8,
     "a Windows crash dump, which this program does not read; take the dump as an ELF core or with pmemsave"},
};

}  // namespace

RecognisedFormat recogniseFormat(const uint8_t* bytes, size_t size) {
    for (const Signature& s : signatures) {
        if (size >= s.length && std::memcmp(bytes, s.bytes, s.length) == 0) {
            return {s.kind, s.reason};
        }
    }
    return {};
}
