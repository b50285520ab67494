#include "platform/host/terminal/terminal_painter.h"

#include "platform/host/pc/utf8.h"

namespace {

constexpr int columns = TerminalCaps::pageColumns;
constexpr int cellCount = TerminalCaps::pageRows * columns;
constexpr int lastPageRow = TerminalCaps::pageRows - 1;
constexpr uint8_t blank = ' ';

std::string utf8(const std::u32string& s) {
    std::string out;
    for (char32_t cp : s) appendUtf8(out, cp);
    return out;
}

}  // namespace

bool rowShowsNothing(const uint16_t* page, int row0) {
    for (int c = 0; c < columns; ++c) {
        if (!cellShowsNothing(page[row0 * columns + c])) return false;
    }
    return true;
}

void TerminalPainter::setTerminalSize(int rows, int terminalColumns) {
    shownRows_ = rows < TerminalCaps::pageRows ? fewestRows : TerminalCaps::pageRows;
    skipLastCell_ = caps_.lastCellScrolls && rows == shownRows_ && terminalColumns == columns;
}

void TerminalPainter::setStyle(const CellStyle& style, std::string& out) {
    if (styleKnown_ && style == style_) return;
    resetAttributes(out);
    if (style.bold) out += caps_.bold;
    if (style.blink) out += caps_.blink;
    if (style.reverse) out += caps_.reverse;
    if (style.foreground >= 0) out += caps_.setForeground[style.foreground];
    if (style.background >= 0) out += caps_.setBackground[style.background];
    style_ = style;
    styleKnown_ = true;
}

void TerminalPainter::resetAttributes(std::string& out) {
    out += caps_.resetAttributes;
    // Most terminals' sgr0 leaves the line-drawing set too; where it does not say so, that is not known.
    if (set_ == Set::lineDrawing) {
        set_ = caps_.resetAttributes.find(caps_.leaveAcs) != std::string::npos ? Set::normal : Set::unknown;
    }
}

void TerminalPainter::setLineDrawing(bool on, std::string& out) {
    Set wanted = on ? Set::lineDrawing : Set::normal;
    if (set_ == wanted) return;
    out += on ? caps_.enterAcs : caps_.leaveAcs;
    set_ = wanted;
}

void TerminalPainter::paint(const uint16_t* page, std::string& out) {
    int firstRow = shownRows_ < TerminalCaps::pageRows && !rowShowsNothing(page, lastPageRow) ? 1 : 0;
    if (firstRow != firstRow_) {
        firstRow_ = firstRow;
        valid_ = false;
    }
    bool all = !valid_;
    if (all) {
        resetAttributes(out);
        out += caps_.clearScreen;
        styleKnown_ = false;
        cursor_ = -1;
    }
    int firstCell = firstRow_ * columns;
    int endCell = firstCell + shownRows_ * columns;
    for (int i = 0; i < cellCount; ++i) {
        uint16_t cell = page[i];
        if (!all && shown_[i] == cell) continue;
        shown_[i] = cell;
        if (i < firstCell || i >= endCell) continue;
        if (i == endCell - 1 && skipLastCell_) continue;
        if (cursor_ != i) out += caps_.move(i / columns - firstRow_, i % columns);
        CellStyle style = styleOf(static_cast<uint8_t>(cell >> 8), mode_);
        setStyle(style, out);
        const GlyphOutput& glyph = glyphs_.onScreen(style.hidden ? blank : static_cast<uint8_t>(cell & 0xFF));
        // A blank is a blank in either set, so the shade bands need no switch at every other cell.
        if (glyph.bytes != " ") setLineDrawing(glyph.lineDrawing, out);
        out += glyph.bytes;
        // After the last column the cursor waits to wrap; only an explicit move is safe.
        cursor_ = (i + 1) % columns == 0 ? -1 : i + 1;
    }
    valid_ = true;
}

std::vector<std::string> wrapText(const std::string& text, int width) {
    std::vector<std::string> lines;
    if (width < 1) return lines;
    std::u32string rest = decodeUtf8(text);
    while (!rest.empty()) {
        if (static_cast<int>(rest.size()) <= width) {
            lines.push_back(utf8(rest));
            break;
        }
        size_t cut = rest.rfind(U' ', static_cast<size_t>(width));
        if (cut == std::u32string::npos || cut == 0) {
            lines.push_back(utf8(rest.substr(0, static_cast<size_t>(width))));
            rest.erase(0, static_cast<size_t>(width));
        } else {
            lines.push_back(utf8(rest.substr(0, cut)));
            rest.erase(0, cut + 1);
        }
        while (!rest.empty() && rest[0] == U' ') rest.erase(0, 1);
    }
    return lines;
}
