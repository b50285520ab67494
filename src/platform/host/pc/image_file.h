#pragma once
// Raw memory dumps for --image: byte i of the file is linear address i, as QEMU's
// `pmemsave 0 0x110000 FILE`, the DOSBox debugger's memory dump or our own dumper write it.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/host/pc/segment_offset.h"

class SimulatedPc;

// Reads at most SimulatedPc::addressLimit bytes of the file into the PC and sets the list
// of lists: the given one, or the one findListOfLists finds. False with a one-line error
// naming the file and the reason (missing, unreadable, a directory, empty, no list of lists).
bool loadImageFile(const std::string& path, const std::optional<SegmentOffset>& lol, SimulatedPc& pc,
                   std::string& error);

// The list of lists of a dump, found through DOS's NUL device header (attribute bit 15
// set, "NUL     " at +0Ah): the list lies 22h (DOS 3.1 and later), 28h (3.0) or 17h
// (2.x) bytes before the header. A candidate counts only when the word before it names
// a segment starting with 4Dh or 5Ah; a candidate whose chain the scan can follow to its
// 5Ah block is preferred, then the lower header, then the newer DOS layout.
std::optional<SegmentOffset> findListOfLists(const std::vector<uint8_t>& image);

// The segment:offset form used for a list found at a linear address (offset kept >= 2).
SegmentOffset listOfListsAt(uint32_t linear);
