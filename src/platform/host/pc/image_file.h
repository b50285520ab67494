#pragma once
// Raw memory dumps for --image: byte i of the file is linear address i, as QEMU's
// `pmemsave 0 0x110000 FILE`, the DOSBox debugger's memory dump or our own dumper write it.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/host/pc/lol_search.h"
#include "platform/host/pc/segment_offset.h"

class SimulatedPc;

// "-" names standard input.
constexpr const char* standardInputName = "-";
constexpr uint32_t conventionalMemoryBytes = 0xA0000;  // 640 KB

// What loading an image found out, for the reports.
struct ImageLoad {
    uint32_t bytes = 0;      // bytes read, at most SimulatedPc::addressLimit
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
// empty, no list of lists.
bool loadImageFile(const std::string& path, const std::optional<SegmentOffset>& lol, SimulatedPc& pc,
                   std::string& error, ImageLoad& load);
bool loadImageFile(const std::string& path, const std::optional<SegmentOffset>& lol, SimulatedPc& pc,
                   std::string& error);

// The chosen candidate's address (see lol_search.h); nullopt when there is none.
std::optional<SegmentOffset> findListOfLists(const std::vector<uint8_t>& image);
