#pragma once
// Keeps the terminal showing the simulated PC's text page: each paint appends to a
// string what changed since the last one (cursor moves, attributes, UTF-8 glyphs), so
// the caller writes a refresh in one go. Glyphs only: no byte of the page ever reaches
// the terminal as a control character.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/host/terminal/terminal_caps.h"
#include "platform/host/terminal/terminal_style.h"

class TerminalPainter {
public:
    TerminalPainter(const TerminalCaps& caps, ColourMode mode) : caps_(caps), mode_(mode) {}

    // The terminal's size; when it is exactly 80x25 on a terminal whose bottom-right cell
    // scrolls, that cell is left alone.
    void setTerminalSize(int rows, int columns);
    // What the terminal shows is unknown (start, resize, a message drawn over it): the next
    // paint clears it and draws every cell.
    void invalidate() { valid_ = false; }
    // Appends to out what brings the terminal to page (2000 cells, character | attribute << 8).
    void paint(const uint16_t* page, std::string& out);

private:
    void setStyle(const CellStyle& style, std::string& out);

    const TerminalCaps& caps_;
    ColourMode mode_;
    bool valid_ = false;
    bool skipLastCell_ = false;
    uint16_t shown_[TerminalCaps::pageRows * TerminalCaps::pageColumns] = {};
    CellStyle style_;
    bool styleKnown_ = false;
    int cursor_ = -1;  // cell the terminal's cursor stands on, -1 when unknown
};

// Breaks a UTF-8 text into lines of at most width characters, at blanks where it can.
std::vector<std::string> wrapText(const std::string& text, int width);
