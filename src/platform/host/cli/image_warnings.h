#pragma once
// What an image lacks, each said once on standard error before any screen: the parts of
// the first megabyte an ELF core holds no segment for, the programs loaded high that a
// dump of conventional memory or of physical memory leaves out, and a paging mode that
// was not translated.
#include <string>
#include <vector>

#include "platform/host/image/image_file.h"

// One line each, starting "warning: ".
std::vector<std::string> imageWarnings(const ImageLoad& load);

// "0A0000h to 0BFFFFh": an absent range, or any stretch of linear addresses.
std::string linearRangeText(uint32_t linear, uint32_t bytes);
std::string upperMemoryMissingText(const UpperMemoryMissing& missing);
std::string upperMemoryUnmappedText(const UpperMemoryUnmapped& unmapped);
