#pragma once
// Byte texts in code page 437. A Text is a view: the bytes belong to a literal,
// a table, or the name pool; nothing is ever allocated.
#include <cstdint>

struct Text {
    const char* bytes = nullptr;
    int16_t length = 0;
    // Every byte equals bytes[0]: lets spaces(n) of any length exist without a buffer.
    bool repeated = false;

    constexpr Text() = default;
    constexpr Text(const char* b, int16_t n, bool r = false) : bytes(b), length(n), repeated(r) {}
    template <int N>
    constexpr Text(const char (&literal)[N]) : bytes(literal), length(N - 1) {}

    constexpr uint8_t at(int16_t index) const {  // 0-based
        return static_cast<uint8_t>(repeated ? bytes[0] : bytes[index]);
    }
};

constexpr int16_t maxTextLength = 32767;

Text spaces(int16_t count);
// The one-byte text of code; valid until the next call.
Text charFromCode(int16_t code);
int16_t codeOfChar(Text text);
Text substring(Text text, int16_t start, int16_t count);
Text rightPart(Text text, int16_t count);
int16_t textLength(Text text);
bool sameText(Text a, Text b);
uint8_t upperCaseByte(uint8_t byte);
// Decimal digits of value, no sign or leading zeros; valid until the next call. The byte
// before the digits and the one after them are free for a caller to write (writeNumber's
// sign place and blank).
Text decimalText(uint32_t value);
// The decimal digits of value written backwards into the bytes before end; gives the first.
char* digitsBefore(char* end, uint32_t value);
