#pragma once
// How each CP437 glyph reaches this terminal: as UTF-8 in a UTF-8 locale; otherwise the
// line and block glyphs through the terminal's line-drawing set (terminfo acsc, as curses
// does), the rest in the locale's own character set where it has them, and a plain ASCII
// stand-in where it has not. Every glyph takes one column.
#include <cstdint>
#include <string>

#include "platform/host/terminal/terminal_caps.h"

struct GlyphOutput {
    std::string bytes;
    bool lineDrawing = false;  // to be written while the terminal's line-drawing set is on
};

class TerminalGlyphs {
public:
    // Other than UTF-8, the character set is the one the C library's locale is set to.
    TerminalGlyphs(const TerminalCaps& caps, bool utf8);

    // A cell of the screen.
    const GlyphOutput& onScreen(uint8_t byte) const { return screen_[byte]; }
    // The same glyph in plain text, printed outside the screen (no line-drawing set).
    const std::string& inText(uint8_t byte) const { return text_[byte]; }

private:
    GlyphOutput screen_[256];
    std::string text_[256];
};
