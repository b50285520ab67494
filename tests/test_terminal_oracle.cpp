/*
 * Runs a libvterm terminal in memory, so that a test can see what a stream of bytes would show.
 * Bytes go in through feed, and cell reads the result back; the row and screen texts are built
 * from it. The bell and terminal properties arrive through callbacks while bytes are processed.
 */
#include "test_terminal_oracle.h"

#include "platform/host/pc/utf8.h"

namespace {

int colourIndex(const VTermColor& c, bool isForeground) {
    // Default is tested first, since a default colour also carries an indexed or RGB value.
    if (isForeground ? VTERM_COLOR_IS_DEFAULT_FG(&c) : VTERM_COLOR_IS_DEFAULT_BG(&c)) return -1;
    if (VTERM_COLOR_IS_INDEXED(&c)) return c.indexed.idx;
    return 1000 + (c.rgb.red << 16 | c.rgb.green << 8 | c.rgb.blue);  // never a palette index
}

}  // namespace

TerminalOracle::TerminalOracle(int rows, int columns) : rows_(rows), columns_(columns) {
    vt_ = vterm_new(rows, columns);
    vterm_set_utf8(vt_, 1);
    screen_ = vterm_obtain_screen(vt_);
    callbacks_.bell = &TerminalOracle::onBell;
    callbacks_.settermprop = &TerminalOracle::onTermProp;
    // libvterm keeps both pointers, so callbacks_ must outlive the terminal and this object must
    // not move.
    vterm_screen_set_callbacks(screen_, &callbacks_, this);
    vterm_screen_enable_altscreen(screen_, 1);
    vterm_screen_reset(screen_, 1);
}

// Frees screen_ as well, which belongs to vt_.
TerminalOracle::~TerminalOracle() { vterm_free(vt_); }

int TerminalOracle::onBell(void* user) {
    ++static_cast<TerminalOracle*>(user)->bells_;
    return 1;
}

int TerminalOracle::onTermProp(VTermProp prop, VTermValue* value, void* user) {
    auto* self = static_cast<TerminalOracle*>(user);
    if (prop == VTERM_PROP_CURSORVISIBLE) self->cursorVisible_ = value->boolean != 0;
    if (prop == VTERM_PROP_ALTSCREEN) self->alternateScreen_ = value->boolean != 0;
    return 1;
}

void TerminalOracle::feed(const std::string& bytes) { vterm_input_write(vt_, bytes.data(), bytes.size()); }

void TerminalOracle::resize(int rows, int columns) {
    // rowText and screenText loop over these, so they must follow the terminal's size.
    rows_ = rows;
    columns_ = columns;
    vterm_set_size(vt_, rows, columns);
}

OracleCell TerminalOracle::cell(int row0, int column0) const {
    VTermScreenCell c{};
    VTermPos pos{row0, column0};
    vterm_screen_get_cell(screen_, pos, &c);
    OracleCell out;
    // A cell never written holds 0 and reads as a space.
    out.glyph = c.chars[0] == 0 ? U' ' : static_cast<char32_t>(c.chars[0]);
    out.foreground = colourIndex(c.fg, true);
    out.background = colourIndex(c.bg, false);
    out.bold = c.attrs.bold != 0;
    out.blink = c.attrs.blink != 0;
    out.reverse = c.attrs.reverse != 0;
    return out;
}

std::string TerminalOracle::rowText(int row0) const {
    std::string out;
    for (int c = 0; c < columns_; ++c) appendUtf8(out, cell(row0, c).glyph);
    return out;
}

// Trailing spaces are cut, but each row keeps its newline, so row numbers still hold.
std::string TerminalOracle::screenText() const {
    std::string out;
    for (int r = 0; r < rows_; ++r) {
        std::string row = rowText(r);
        while (!row.empty() && row.back() == ' ') row.pop_back();
        out += row + "\n";
    }
    return out;
}
