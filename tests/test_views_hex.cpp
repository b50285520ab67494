// Hexadecimal text of a 16-bit pattern, padded with zeros but never cut.
#include <gtest/gtest.h>

#include <string>

#include "views/views.h"

namespace {

// Runs value and width pairs through hexPadded and compares exactly t.length bytes with the
// expected text, so the check needs no terminator after them.
struct HexCase {
    int16_t value;
    int16_t width;
    const char* text;
};

TEST(HexPadded, PadsToTheWidthAndNeverCuts) {
    // A negative value is taken as its bit pattern, so -1 gives FFFF. A width of zero or less adds
    // no padding: 0x0C at -3 gives C.
    const HexCase cases[] = {
        {0, 4, "0000"},
        {0x1A, 4, "001A"},
        {0x7FFF, 4, "7FFF"},
        {-1, 4, "FFFF"},
        {static_cast<int16_t>(0x8000), 4, "8000"},
        {0x1234, 2, "1234"},
        {0x1234, 0, "1234"},
        {0x00AB, 0, "AB"},
        {0, 0, "0"},
        {0x0C, -3, "C"},
        {0x0BEF, 6, "000BEF"},
        {0x0001, hexWidthLimit, "0000000000000001"},
        {0x0001, static_cast<int16_t>(hexWidthLimit + 20), "0000000000000001"},  // the buffer's bound
    };
    for (const HexCase& c : cases) {
        Text t = hexPadded(c.value, c.width);
        EXPECT_EQ(std::string(t.bytes, static_cast<size_t>(t.length)), c.text) << c.value << " width " << c.width;
    }
}

}  // namespace
