#pragma once
// --map: a picture of the first megabyte and the HMA, as SVG 1.1 (no script, no font or
// file from outside): conventional memory, the upper memory area and the HMA as three
// bands with their addresses marked; every block of the chain in its place, coloured by
// kind and labelled with its name and size; the areas outside the chain (the adapter's
// memory, ROM, what no block covers, what the dump lacks) in shades of their own; a
// legend. Every block is one element with data-mcb="SSSS" and a <title> (owner, name,
// size, the vectors and drivers it holds) that a browser shows on hovering.
//
// The scale is broken so small blocks keep a label: see map_layout.h.
#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "platform/host/image/image_file.h"
#include "platform/host/report/first_megabyte.h"
#include "platform/host/report/map_layout.h"

struct MapProgramName {
    uint16_t psp = 0;
    std::string name;  // UTF-8: a path, or an MCB's name field
};

struct MapInput {
    std::string title;  // what the picture is of, UTF-8 (what came from outside already escaped)
    const FirstMegabyte* first = nullptr;
    std::vector<MapProgramName> programs;
    std::vector<AddressRange> absent;  // in order of address
};

// What an image does not hold: a core's holes, and everything past its end.
std::vector<AddressRange> absentFromImage(uint32_t imageBytes, const ImageLoad* load);

void writeMemoryMap(const MapInput& input, std::ostream& out);
