#pragma once
// Stored segments: a 16-bit segment word kept as a signed number.
#include <cstdint>

constexpr int16_t storedSegment(uint16_t word) { return static_cast<int16_t>(word); }
constexpr uint16_t toSegment(int32_t value) { return static_cast<uint16_t>(value & 0xFFFF); }
