#pragma once
// --list=devices, --list=vectors and --list=memory: the first megabyte's tables,
// tab-separated as the other --list tables, a header line first.
//
//   header  attributes  kind  name  units  strategy  interrupt  mcb  owner  where  program
//   number  address  in  psp  mcb  program
//   # BIOS conventional memory 639 KB at 0040:0013; the chain's top 9FC0h
//   mcb  bytes  area             (each free block)
//   area  free  largest          (conventional, and upper where there is upper memory)
//
// --list=vectors gives the vectors into a program, a free block or upper memory; with
// allVectors all 256. What the walks could not read goes to err, one line each; a chain
// the scan cannot follow is said there too and gives status 1, after what was read.
#include <iosfwd>

#include "platform/host/cli/image_report.h"
#include "platform/host/cli/listing.h"

int printFirstMegabyteTable(const ImageReport& report, ListTables table, bool allVectors, std::ostream& out,
                            std::ostream& err);
