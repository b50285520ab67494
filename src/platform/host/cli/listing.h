#pragma once
// --list: the scan's tables as tab-separated text for scripts, without any screen.
//
// The scan runs on the PC as in a run (the chain-error lines go to its text page, the
// five seconds to its clock, which must be the virtual one). Output, by default: a
// comment line "# list of lists ..." naming the list of lists used and how it was found,
// a header line and one line per memory block, an empty line, a header line and one
// line per program. --list=blocks or --list=programs prints that table alone, header
// line included.
//
//   mcb  signature  owner  size  environment  name
//   letter  psp  environment  size  name
//
// The chain includes the upper memory blocks where the image's list of lists links them.
// Segments are 4 hex digits, sizes decimal bytes, the signature a character (or NNh),
// names every byte as its CP437 glyph in UTF-8, control bytes included (so a tab or a
// newline in memory never splits a line). Letters A..P are those the overview offers;
// rows beyond 16 get "-". A chain the scan cannot follow, or one longer than its table
// holds, prints one line on err and gives exit status 1; otherwise 0.
#include <iosfwd>

#include "platform/host/cli/image_report.h"

class SimulatedPc;

// devices, vectors and memory: listing_first_megabyte.h.
enum class ListTables { both, blocks, programs, devices, vectors, memory };

int printListing(const ImageReport& report, ListTables tables, std::ostream& out, std::ostream& err,
                 bool allVectors = false);
// The same for a PC set up by a built-in machine or a test.
int printListing(SimulatedPc& pc, std::ostream& out, std::ostream& err);

// Every byte as its CP437 glyph, in UTF-8.
std::string glyphText(const std::string& bytes);
