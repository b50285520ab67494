#include "views/views.h"

namespace {

constexpr char hexDigits[] = "0123456789ABCDEF";
constexpr int16_t bitsPerDigit = 4;
constexpr uint16_t digitMask = 0xF;

// The one text hexPadded returns lives here until the next call.
char hexBuffer[hexWidthLimit];

}  // namespace

Text hexPadded(int16_t value, int16_t width) {
    uint16_t bits = static_cast<uint16_t>(value);
    int16_t start = hexWidthLimit;
    do {
        hexBuffer[--start] = hexDigits[bits & digitMask];
        bits = static_cast<uint16_t>(bits >> bitsPerDigit);
    } while (bits != 0);
    int16_t padded = width < hexWidthLimit ? width : hexWidthLimit;
    while (hexWidthLimit - start < padded) hexBuffer[--start] = '0';
    return Text(hexBuffer + start, static_cast<int16_t>(hexWidthLimit - start));
}
