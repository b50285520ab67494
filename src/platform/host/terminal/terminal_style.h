#pragma once
// How a PC attribute byte is shown on a terminal: 16 foregrounds on 8 backgrounds with a
// 16-colour terminal, 8 colours with bold for the bright foregrounds otherwise, and a
// monochrome rendering (bold, reverse) without colour. Bit 7 is blink in every mode.
#include <cstdint>

enum class ColourMode { sixteen, eight, mono };

// What the terminal is told for one cell; colours are terminal (ANSI) numbers, -1 the default.
struct CellStyle {
    int8_t foreground = -1;
    int8_t background = -1;
    bool bold = false;
    bool blink = false;
    bool reverse = false;
    bool hidden = false;  // foreground equals background: the glyph is drawn as a blank

    bool operator==(const CellStyle& o) const {
        return foreground == o.foreground && background == o.background && bold == o.bold && blink == o.blink &&
               reverse == o.reverse && hidden == o.hidden;
    }
    bool operator!=(const CellStyle& o) const { return !(*this == o); }
};

CellStyle styleOf(uint8_t attribute, ColourMode mode);
