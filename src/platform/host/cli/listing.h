#pragma once
// --list: the scan's tables as tab-separated text for scripts, without any screen.
//
// The scan runs on the PC as in a run; it draws nothing and waits for nothing. Output: a
// header line and one line per memory block, an empty line, a header line and one line
// per program.
// Segments are 4 hex digits, sizes decimal bytes, names CP437 shown as UTF-8.
//
//   mcb  signature  owner  size  environment  name
//   letter  psp  environment  size  name
//
// The chain includes the upper memory blocks where the image's list of lists links them.
// Letters A..P are those the overview offers; rows beyond 16 get "-". A chain the scan
// cannot follow, or one longer than its table holds, prints one line on err and gives
// exit status 1; otherwise 0.
#include <iosfwd>

class SimulatedPc;

int printListing(SimulatedPc& pc, std::ostream& out, std::ostream& err);
