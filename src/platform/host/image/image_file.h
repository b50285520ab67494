#pragma once
// Memory dumps for --image, told apart by their first bytes (image_format.h): raw (byte i
// of the file is address i, as QEMU's `memsave 0 0x110000 "FILE"` writes the CPU's view and
// `pmemsave` physical memory, the DOSBox debugger's memory dump or our own dumper), an ELF
// core file (QEMU's dump-guest-memory, VirtualBox's dumpvmcore; see elf_core.h for how it
// is read as the CPU saw memory), and either of them gzip-compressed.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/host/image/lol_search.h"
#include "platform/host/pc/segment_offset.h"

class SimulatedPc;

// "-" names standard input.
constexpr const char* standardInputName = "-";
constexpr uint32_t conventionalMemoryBytes = 0xA0000;  // 640 KB

enum class ImageFormat { raw, elf32Core, elf64Core };

// Which addresses the image's bytes are by: the CPU's linear ones (a core written with
// paging, QEMU's memsave), physical ones translated through the page tables at CR3, or
// physical ones as they are (a core of a machine that did not page). A raw file does not
// say: pmemsave writes physical memory, memsave the CPU's view.
enum class ImageView { unknown, physical, linear, translated };

// Where a stretch of the image came from: offset in the file (in the decompressed data
// for a gzip file) and, for an ELF core, the index of its program header.
struct ImagePiece {
    uint32_t linear = 0;
    uint32_t bytes = 0;
    uint64_t fileOffset = 0;
    std::optional<uint32_t> programHeader;
};

// Linear addresses below SimulatedPc::addressLimit that the file does not hold; they read as FFh.
struct AbsentRange {
    uint32_t linear = 0;
    uint32_t bytes = 0;
};

// An upper memory chain that the list of lists names but the image does not hold
// (a dump of conventional memory only): the programs loaded high are missing.
struct UpperMemoryMissing {
    uint16_t firstUpperMcb = 0;  // the word at LoL+66h
    uint16_t mcbOutside = 0;     // the first MCB of that chain outside the image
};

// A raw or physical dump of a machine whose memory manager maps upper memory by paging:
// the upper chain that the list of lists names reaches a block the image holds, where
// there is no MCB.
struct UpperMemoryUnmapped {
    uint16_t firstUpperMcb = 0;  // the word at LoL+66h
    uint16_t noMcbAt = 0;        // the first block of that chain that holds no MCB
};

// What loading an image found out, for the reports.
struct ImageLoad {
    uint32_t bytes = 0;      // the image's size, at most SimulatedPc::addressLimit
    ImageFormat format = ImageFormat::raw;
    bool gzip = false;
    std::vector<ImagePiece> pieces;   // in order of address
    std::vector<AbsentRange> absent;  // holes between an ELF core's segments, and past the last
    std::optional<UpperMemoryMissing> upperMemoryMissing;
    ImageView view = ImageView::unknown;  // a raw file keeps what the caller knows of it
    std::optional<uint32_t> cr3;     // the page directory a translated image was read through
    std::string pagingNotRead;       // why a core of a paging CPU was read physically, or empty
    std::optional<UpperMemoryUnmapped> upperMemoryUnmapped;
    bool lolGiven = false;   // --lol: no search was made
    std::vector<ListOfListsCandidate> candidates;
    std::optional<size_t> chosen;  // index into candidates
    // Called once when a pipe or FIFO has given nothing for a while, with what it waits for.
    std::function<void(const std::string& waitingFor)> onWait;
};

// Reads at most SimulatedPc::addressLimit bytes of the file (or of standard input for
// "-") into the PC and sets the list of lists: the given one, or the one the search of
// lol_search.h chooses. False with the reason in error (the system's text for system
// errors; the caller names the file): missing, unreadable, a directory, a terminal,
// empty, a format that cannot be read, truncated or damaged, no list of lists.
bool loadImageFile(const std::string& path, const std::optional<SegmentOffset>& lol, SimulatedPc& pc,
                   std::string& error, ImageLoad& load);
bool loadImageFile(const std::string& path, const std::optional<SegmentOffset>& lol, SimulatedPc& pc,
                   std::string& error);

// True when the image holds the byte at linear (not past its end, not in a hole).
bool imageHolds(const ImageLoad& load, uint32_t linear);

const char* imageFormatName(ImageFormat format);
// "unknown", "physical", "linear", "translated".
const char* imageViewName(ImageView view);

// The chosen candidate's address (see lol_search.h); nullopt when there is none.
std::optional<SegmentOffset> findListOfLists(const std::vector<uint8_t>& image);
