#pragma once
// The operation bytes of fuzz-console's input, shared with the seed writer.
#include <cstdint>

namespace console_fuzz {
enum Operation : uint8_t {
    clear,      //
    move,       // row + 2, column + 2 (out of range both ways)
    colour,     // foreground + 1, background + 1
    text,       // length, bytes
    repeated,   // byte, length (2 bytes, modulo 700)
    number,     // 4 bytes
    newLine,    //
    showCursor, // bit 0: visible
    readCell,   // row, column (0 and 26/81 out of range)
    beep,       //
    operationCount
};
}  // namespace console_fuzz
