#pragma once
// The list of lists of a raw dump, found through DOS's NUL device header and checked
// against what a real DOS keeps there, so a stray "NUL     " in a buffer or a copy of
// the header elsewhere in memory loses against the real one.
//
// Every NUL header (attribute bit 15 set, "NUL     " at +0Ah) gives up to three
// candidates: the list lies 22h (DOS 3.1 and later), 28h (DOS 3.0) or 17h (DOS 2.x)
// bytes before it. A candidate counts only when the word before it names a segment
// starting with 4Dh or 5Ah. Among those, a chain the scan can follow to its 5Ah block
// wins; then the most fields of a real list of lists that hold (the checks
// below); then the lower header and the newer layout.
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/host/pc/segment_offset.h"

enum class DosLayout : uint8_t { dos31, dos30, dos2 };

// "DOS 3.1 and later", "DOS 3.0", "DOS 2.x".
const char* dosLayoutName(DosLayout layout);
// Bytes from the list of lists to its NUL device header: 22h, 28h, 17h.
uint16_t nulHeaderDistance(DosLayout layout);

struct ListOfListsChecks {
    bool conDevice = false;     // LoL+0Ch points at a character device "CON     " (stdin/stdout bits)
    bool clockDevice = false;   // LoL+08h points at a character device "CLOCK$  " (clock bit)
    bool deviceChain = false;   // the NUL header's next-device chain holds CON and ends at offset FFFFh
    // LoL+66h (DOS 5 and later), the first upper-memory MCB: FFFFh or an MCB. Only
    // checked with the DOS 3.1 layout; nullopt for the others.
    std::optional<bool> umbWord;

    int passed() const;
};

struct ListOfListsCandidate {
    SegmentOffset address;   // offset 0026h when the address allows (as DOS 5 and later), else as listOfListsAt forms it
    uint32_t nulHeader = 0;  // linear address of the NUL header
    DosLayout layout = DosLayout::dos31;
    uint16_t firstMcb = 0;   // the word at LoL-2
    bool chainEnds = false;  // the scan can follow its chain to a 5Ah block
    ListOfListsChecks checks;
};

class SimulatedPc;

// Every candidate of the image, in the order of their headers, newer layout first.
std::vector<ListOfListsCandidate> listOfListsCandidates(const std::vector<uint8_t>& image);
// The same on the current PC, which holds the image: no copy of it is made. The PC's
// list of lists is as before afterwards.
std::vector<ListOfListsCandidate> listOfListsCandidates(SimulatedPc& holding);
// The index of the candidate a real DOS would have, by the rule above; nullopt for none.
std::optional<size_t> chooseListOfLists(const std::vector<ListOfListsCandidate>& candidates);

// The segment:offset form used for a list found at a linear address (offset kept >= 2).
SegmentOffset listOfListsAt(uint32_t linear);
