#pragma once
// Builds DOS memory images for the simulated PC: byte i of the image is linear address i
// (segment * 16 + offset, no wrap at 1 MB). Used by the built-in machines and by tests.
//
// Low level: write an MCB, a PSP, an environment block or the list-of-lists word anywhere.
// High level: lay a chain of blocks end to end from a first MCB, and add whole programs
// (environment block + main block with its PSP) as DOS would load them.
//
//   ImageBuilder b;                       // 640 KB of zeros
//   b.startChain(0x0253);                 // first MCB at 0253h; list of lists points at it
//   b.block(ImageBuilder::dosOwner, 0x0100);
//   auto shell = b.program({{"COMSPEC=C:\\COMMAND.COM"}, std::nullopt, "", 0x0A, 0x0100});
//   auto tsr = b.program({{"PATH=C:\\DOS"}, "C:\\DOS\\DOSKEY.COM", "", 0, 0x0110});
//   b.freeBlock(0x0040);
//   b.lastProgram({{"PATH=C:\\DOS"}, "C:\\UTILS\\SLINGER.COM", "", 0, 0});  // runs to 9FFFh
//   b.install(pc);                        // image + list of lists into the SimulatedPc
//
// Writes past the end grow the image (zero-filled) up to SimulatedPc::addressLimit; a write
// beyond that throws std::out_of_range.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/host/pc/segment_offset.h"
#include "scan/dos_layout.h"

class SimulatedPc;

class ImageBuilder {
public:
    static constexpr uint32_t conventionalBytes = 0xA0000;  // 0000:0000..9FFF:000F
    static constexpr uint16_t conventionalTop = 0xA000;     // first segment above it
    static constexpr uint16_t dosOwner = ::dosOwner;  // owner word of DOS's own blocks
    static constexpr uint16_t freeOwner = ::freeOwner;
    static constexpr uint16_t defaultLolSegment = 0x0070;
    static constexpr uint16_t defaultLolOffset = 0x0026;
    static constexpr uint16_t nulHeaderDistance = lolNulDeviceOffset;  // DOS 3.1+: NUL header at lol + 22h
    static constexpr uint16_t upperLinkMcb = 0x9FFF;    // DOS 5+ with DOS=UMB: conventional memory ends here
    static constexpr uint16_t defaultUpperStart = 0xC800;

    explicit ImageBuilder(uint32_t size = conventionalBytes);

    // Raw writes (data may hold any byte, 00h included).
    ImageBuilder& byte(uint16_t segment, uint16_t offset, uint8_t value);
    ImageBuilder& word(uint16_t segment, uint16_t offset, uint16_t value);
    ImageBuilder& bytes(uint16_t segment, uint16_t offset, const std::string& data);
    ImageBuilder& fill(uint16_t segment, uint16_t offset, uint32_t count, uint8_t value);

    // One MCB paragraph: signature at 0, owner at 1, size in paragraphs at 3.
    ImageBuilder& mcb(uint16_t mcbSegment, uint8_t signature, uint16_t owner, uint16_t paragraphs);
    // A PSP: CD 20h at 0, top of memory at 2, environment segment at 2Ch, the tail's
    // length at 80h and the tail at 81h followed by 0Dh. Tails are stored as DOS does,
    // usually with a leading space (" /Y").
    ImageBuilder& psp(uint16_t segment, uint16_t environment, const std::string& tail = "");
    // An environment: each string + 00h, then 00h; with a path, 01h 00h + path + 00h.
    // Returns the number of bytes written.
    uint32_t environment(uint16_t segment, const std::vector<std::string>& strings,
                         const std::optional<std::string>& path);
    // The list of lists at segment:offset: writes the first-MCB word at offset - 2 and
    // records the pointer for install().
    ImageBuilder& listOfLists(uint16_t segment, uint16_t offset, uint16_t firstMcb);
    // A NUL device header (attribute 8004h, name "NUL     " at +0Ah) at segment:offset.
    ImageBuilder& nulDevice(uint16_t segment, uint16_t offset);

    // --- Device drivers, interrupt vectors, the BIOS data area ---
    struct Device {
        SegmentOffset at;     // where its header lies
        uint16_t attributes;  // bit 15: a character device
        std::string name;     // a character device's name, blank-padded to 8; else unused
        uint8_t units;        // a block device's units
        uint16_t strategy;
        uint16_t interrupt;
    };
    // The headers, chained in this order behind the NUL header of startChain (each next
    // pointer names the one after it; the last ends the chain with FFFF:FFFF).
    ImageBuilder& deviceChain(const std::vector<Device>& devices);
    // One header alone, its next pointer as given.
    ImageBuilder& deviceHeader(const Device& device, SegmentOffset next);
    ImageBuilder& vector(uint8_t number, uint16_t segment, uint16_t offset);
    // The BIOS's conventional memory size in KB, the word at 0040:0013.
    ImageBuilder& biosMemorySize(uint16_t kilobytes);
    // Where startChain put the NUL header.
    SegmentOffset nulHeader() const { return nulHeader_; }

    // --- Chains laid end to end ---
    // The next MCB goes at firstMcb; the list of lists (default place, or the given one)
    // gets the first-MCB word, and a NUL header is planted at lol + 22h so the image can
    // also be found again when saved as a file.
    // nulDistance: 22h as DOS 3.1 and later place the header, 28h for DOS 3.0, 17h for 2.x.
    ImageBuilder& startChain(uint16_t firstMcb, uint16_t lolSegment = defaultLolSegment,
                             uint16_t lolOffset = defaultLolOffset, uint16_t nulDistance = nulHeaderDistance);
    // An 'M' block of the given owner and size at the next place; returns the block's
    // segment (MCB + 1). The next place moves on by paragraphs + 1.
    uint16_t block(uint16_t owner, uint16_t paragraphs);
    uint16_t dosBlock(uint16_t paragraphs) { return block(dosOwner, paragraphs); }
    uint16_t freeBlock(uint16_t paragraphs) { return block(freeOwner, paragraphs); }
    // Turns the last block added into the 'Z' block that ends the chain.
    ImageBuilder& endChain();
    // MCB segment where the next block would go.
    uint16_t nextMcb() const { return next_; }

    struct Program {
        std::vector<std::string> strings;  // environment strings NAME=value
        std::optional<std::string> path;   // nullopt: no 01h 00h + path (a shell)
        std::string tail;                  // command tail as stored at 81h
        uint16_t environmentParagraphs;    // 0: just enough; fewer spill into the next block
        uint16_t mainParagraphs;           // the PSP's block, PSP included
    };
    struct Loaded {
        uint16_t environment;  // segment of the environment block
        uint16_t psp;          // segment of the PSP (owner of both blocks)
    };
    // Environment block then main block, both owned by the PSP, as DOS loads a program.
    Loaded program(const Program& p);
    // The same, the main block being the last ('Z') block running to top (mainParagraphs is
    // ignored), as DOS gives the running program all the rest. With upper memory, DOS 5 and
    // later end conventional memory at upperLinkMcb.
    Loaded lastProgram(const Program& p, uint16_t top = conventionalTop);

    // DOS 5 and later with DOS=UMB, once the conventional chain has ended at upperLinkMcb:
    // DOS's own "SC" block at upperLinkMcb covers the adapter and ROM area up to upperStart,
    // the list of lists' word at 66h names it, and the blocks added next go into upper
    // memory from upperStart, up to an endChain of their own. The conventional chain keeps
    // its 'Z': DOS leaves the two parts unlinked until a program links them.
    ImageBuilder& startUpperChain(uint16_t upperStart = defaultUpperStart);

    // Paragraphs needed for an environment's bytes.
    static uint16_t environmentSize(const std::vector<std::string>& strings,
                                    const std::optional<std::string>& path);

    const std::vector<uint8_t>& image() const { return image_; }
    uint16_t lolSegment() const { return lolSegment_; }
    uint16_t lolOffset() const { return lolOffset_; }
    // Copies the image and the list-of-lists pointer into the PC.
    void install(SimulatedPc& pc) const;

private:
    uint8_t* at(uint16_t segment, uint16_t offset, uint32_t count);

    std::vector<uint8_t> image_;
    uint16_t lolSegment_ = defaultLolSegment;
    uint16_t lolOffset_ = defaultLolOffset;
    uint16_t next_ = 0;
    std::optional<uint16_t> lastMcb_;
    SegmentOffset nulHeader_{};
};
