#pragma once
// Keeps the terminal showing the simulated PC's text page: each paint appends to a
// string what changed since the last one (cursor moves, attributes, glyphs), so the
// caller writes a refresh in one go. Glyphs only: no byte of the page ever reaches the
// terminal as a control character.
//
// A terminal of 25 rows or more shows rows 1..25. One of 24 rows shows rows 1..24 while
// row 25 shows nothing, and rows 2..25 while it does: no screen of the program writes
// there, but text from memory can, and it is not lost.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/host/terminal/terminal_caps.h"
#include "platform/host/terminal/terminal_glyphs.h"
#include "platform/host/terminal/terminal_style.h"

class TerminalPainter {
public:
    static constexpr int fewestRows = TerminalCaps::pageRows - 1;

    TerminalPainter(const TerminalCaps& caps, ColourMode mode, const TerminalGlyphs& glyphs)
        : caps_(caps), mode_(mode), glyphs_(glyphs) {}

    // The terminal's size (at least fewestRows x 80); when the page's last shown cell is
    // the terminal's bottom-right one and writing it would scroll, that cell is left alone.
    void setTerminalSize(int rows, int columns);
    // What the terminal shows is unknown (start, resize, a message drawn over it): the next
    // paint clears it and draws every cell.
    void invalidate() { valid_ = false; }
    // Appends to out what brings the terminal to page (2000 cells, character | attribute << 8).
    void paint(const uint16_t* page, std::string& out);
    // The terminal row (0-based) where page row row0 stands after the last paint; may be
    // -1 (above the shown rows) or the number of shown rows (below them).
    int terminalRow(int row0) const { return row0 - firstRow_; }
    int shownRows() const { return shownRows_; }

private:
    void setStyle(const CellStyle& style, std::string& out);
    void resetAttributes(std::string& out);
    void setLineDrawing(bool on, std::string& out);

    enum class Set { unknown, normal, lineDrawing };

    const TerminalCaps& caps_;
    ColourMode mode_;
    const TerminalGlyphs& glyphs_;
    bool valid_ = false;
    int shownRows_ = TerminalCaps::pageRows;
    int firstRow_ = 0;  // page row shown on the terminal's first row
    bool skipLastCell_ = false;
    uint16_t shown_[TerminalCaps::pageRows * TerminalCaps::pageColumns] = {};
    CellStyle style_;
    bool styleKnown_ = false;
    Set set_ = Set::normal;  // the terminal's character set, as far as it is known
    int cursor_ = -1;  // cell the terminal's cursor stands on, -1 when unknown
};

// True when no cell of page row row0 shows anything.
bool rowShowsNothing(const uint16_t* page, int row0);

// Breaks a UTF-8 text into lines of at most width characters, at blanks where it can.
std::vector<std::string> wrapText(const std::string& text, int width);
