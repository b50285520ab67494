#pragma once
// How the report writes numbers and addresses: segments and words as 4 upper-case hex
// digits, bytes as 2, far pointers as SSSS:OOOO, byte counts with thousands commas.
#include <cstdint>
#include <string>

#include "platform/host/pc/segment_offset.h"

std::string hexWord(uint16_t value);
std::string hexByte(uint8_t value);
std::string farPointerText(SegmentOffset address);
std::string linearHex(uint32_t linear);  // "0CA000h"
std::string groupedBytes(uint32_t bytes);  // "582,928"
