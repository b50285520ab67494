#pragma once
// UTF-8 both ways: the encoder for everything the program writes as UTF-8, and one
// decoder, byte by byte for the keyboard and whole texts for the rest.
#include <cstdint>
#include <string>

void appendUtf8(std::string& out, char32_t codePoint);

// Takes one byte at a time; refuses overlong forms, surrogates and code points past 10FFFFh.
class Utf8Decoder {
public:
    enum class Step {
        more,      // the byte began or continued a character
        done,      // a whole character: codePoint()
        dropped,   // the byte is no part of any character (a stray continuation, an invalid lead)
        restart,   // the byte broke off a character: what came before is dropped; feed the byte again
    };

    Step feed(uint8_t byte);
    bool pending() const { return continuations_ > 0; }
    char32_t codePoint() const { return codePoint_; }
    void reset() { continuations_ = 0; }

private:
    char32_t codePoint_ = 0;
    int continuations_ = 0;   // continuation bytes still expected
    char32_t minimum_ = 0;    // smallest code point the length may carry
};

// The code points of a text; what is not well-formed UTF-8 is left out.
std::u32string decodeUtf8(const std::string& text);
