#pragma once
// Where the detail screen puts things: the rows of its labels and values, the two
// columns of environment strings and the parameters.
#include <cstdint>

namespace detailScreen {

constexpr int16_t labelColumn = 1;
constexpr int16_t valueColumn = 23;
constexpr int16_t signColumn = 22;  // writeNumber starts with the sign place

constexpr int16_t nameRow = 4;
constexpr int16_t pspRow = 6;
constexpr int16_t environmentSegmentRow = 7;
constexpr int16_t sizeRow = 9;

// Strings 1..8 on rows 11..18 in the left column, strings 9..16 on the same rows in the right one.
constexpr int16_t stringsFirstRow = 11;
constexpr int16_t stringsLastRow = 18;
constexpr int16_t leftColumn = valueColumn;
constexpr int16_t rightColumn = 53;

constexpr int16_t parametersRow = 19;
constexpr int16_t parametersColumn = signColumn;

}  // namespace detailScreen
