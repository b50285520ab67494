/*
 * Compares a text page with a copy of what was last drawn and appends terminal bytes for the cells
 * that differ. That copy, the current style and the cursor's cell carry over between paints, so
 * the output must reach the terminal whole and in order; after anything else has written there,
 * invalidate() must come before the next paint. The text wrapping uses none of this state.
 */
#include "platform/host/terminal/terminal_painter.h"

#include "platform/host/pc/cp437.h"
#include "platform/host/pc/utf8.h"

namespace {

constexpr int cellCount = TerminalCaps::pageRows * TerminalCaps::pageColumns;
constexpr int lastCell = cellCount - 1;
constexpr uint8_t blank = ' ';

std::string utf8(const std::u32string& s) {
    std::string out;
    for (char32_t cp : s) appendUtf8(out, cp);
    return out;
}

}  // namespace

void TerminalPainter::setTerminalSize(int rows, int columns) {
    skipLastCell_ = caps_.lastCellScrolls && rows == TerminalCaps::pageRows && columns == TerminalCaps::pageColumns;
}

void TerminalPainter::setStyle(const CellStyle& style, std::string& out) {
    if (styleKnown_ && style == style_) return;
    // Attributes add up on the terminal, so a reset comes first to drop those the new style lacks,
    // colours included.
    out += caps_.resetAttributes;
    if (style.bold) out += caps_.bold;
    if (style.blink) out += caps_.blink;
    if (style.reverse) out += caps_.reverse;
    if (style.foreground >= 0) out += caps_.setForeground[style.foreground];
    if (style.background >= 0) out += caps_.setBackground[style.background];
    style_ = style;
    styleKnown_ = true;
}

void TerminalPainter::paint(const uint16_t* page, std::string& out) {
    bool all = !valid_;
    if (all) {
        out += caps_.resetAttributes;
        out += caps_.clearScreen;
        styleKnown_ = false;
        cursor_ = -1;
    }
    for (int i = 0; i < cellCount; ++i) {
        uint16_t cell = page[i];
        if (!all && shown_[i] == cell) continue;
        // Recorded before the last-cell test, so a skipped cell does not count as changed on every
        // later paint.
        shown_[i] = cell;
        if (i == lastCell && skipLastCell_) continue;
        if (cursor_ != i) out += caps_.move(i / TerminalCaps::pageColumns, i % TerminalCaps::pageColumns);
        CellStyle style = styleOf(static_cast<uint8_t>(cell >> 8), mode_);
        setStyle(style, out);
        appendCp437Utf8(out, style.hidden ? blank : static_cast<uint8_t>(cell & 0xFF));
        // After the last column the cursor waits to wrap; only an explicit move is safe.
        cursor_ = (i + 1) % TerminalCaps::pageColumns == 0 ? -1 : i + 1;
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
        // The search includes position width, so a blank just past a full line counts: "abc def"
        // at width 3 finds 3 and gives "abc", then "def". A blank at 0 would yield an empty line,
        // so the text is cut at width instead.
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
