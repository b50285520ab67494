/*
 * Makes, cuts and compares Text views without allocating. Results point into the caller's bytes, a
 * one-byte blank, or one of two static buffers that a later call overwrites. Arguments out of
 * range go to raiseFault and give an empty text or 0.
 */
#include "console/text.h"

#include "console/fault.h"

namespace {

constexpr char blank[] = " ";
constexpr uint8_t firstLowerCase = 'a';
constexpr uint8_t lastLowerCase = 'z';
constexpr uint8_t caseDistance = 'a' - 'A';
constexpr int16_t maxDecimalDigits = 10;  // 4294967295
constexpr uint32_t decimalBase = 10;
// One byte free before the digits and one after them (see decimalText).
char decimalBuffer[1 + maxDecimalDigits + 1];
char codeBuffer;

}  // namespace

Text spaces(int16_t count) {
    if (count < 0) {
        raiseFault();
        return Text();
    }
    return Text(blank, count, true);
}

Text charFromCode(int16_t code) {
    if (code < 0 || code > 255) {
        raiseFault();
        return Text();
    }
    codeBuffer = static_cast<char>(code);
    return Text(&codeBuffer, 1);
}

int16_t codeOfChar(Text text) {
    if (text.length < 1) {
        raiseFault();
        return 0;
    }
    return text.at(0);
}

Text substring(Text text, int16_t start, int16_t count) {
    if (start < 1 || count < 0) {
        raiseFault();
        return Text();
    }
    // A start past the end is no fault; it gives an empty text.
    if (start > text.length) return Text();
    // With length 5, start 4 and count 9, available is 5 - 4 + 1 = 2, so 2 bytes are taken.
    int16_t available = static_cast<int16_t>(text.length - start + 1);
    int16_t taken = count < available ? count : available;
    // A repeated text has one real byte behind it, so its pointer must stay where it is.
    return Text(text.repeated ? text.bytes : text.bytes + (start - 1), taken, text.repeated);
}

Text rightPart(Text text, int16_t count) {
    if (count < 0) {
        raiseFault();
        return Text();
    }
    if (count >= text.length) return text;
    // Length 5 and count 2 give start 4, the last two bytes.
    return substring(text, static_cast<int16_t>(text.length - count + 1), count);
}

int16_t textLength(Text text) { return text.length; }

bool sameText(Text a, Text b) {
    if (a.length != b.length) return false;
    for (int16_t i = 0; i < a.length; ++i) {
        if (a.at(i) != b.at(i)) return false;
    }
    return true;
}

uint8_t upperCaseByte(uint8_t byte) {
    return (byte >= firstLowerCase && byte <= lastLowerCase) ? static_cast<uint8_t>(byte - caseDistance) : byte;
}

Text decimalText(uint32_t value) {
    char* end = decimalBuffer + 1 + maxDecimalDigits;
    char* start = digitsBefore(end, value);
    return Text(start, static_cast<int16_t>(end - start));
}

char* digitsBefore(char* end, uint32_t value) {
    // The body runs before the test, so 0 still gives one digit.
    do {
        *--end = static_cast<char>('0' + value % decimalBase);
        value /= decimalBase;
    } while (value != 0);
    return end;
}
