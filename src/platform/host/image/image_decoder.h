#pragma once
// From a file's first bytes and the rest of it to the image: a raw dump as it is, an ELF
// core's segments placed by physical address, either of them in a gzip file.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/host/image/byte_source.h"
#include "platform/host/image/image_file.h"

// head: the file's first bytes (at most SimulatedPc::addressLimit, not empty), taken
// over for a raw dump; file gives them and the rest. Fills image and load's format,
// gzip, pieces and absent ranges; false with the reason.
bool decodeImage(std::vector<uint8_t>& head, ByteSource& file, std::vector<uint8_t>& image, ImageLoad& load,
                 std::string& error);
