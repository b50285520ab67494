#pragma once
// Code page 437 as the PC shows it: every byte a glyph, the control range included.
#include <cstdint>
#include <string>

// Unicode code point of the glyph for a CP437 byte; 00h shows as a blank.
char32_t cp437ToUnicode(uint8_t byte);
// UTF-8 for the glyph of a CP437 byte.
void appendCp437Utf8(std::string& out, uint8_t byte);
// The CP437 byte for a code point, or -1 when CP437 has no such glyph.
int unicodeToCp437(char32_t codePoint);
