#pragma once
// A screen oracle for the terminal tests: libvterm fed with what the program writes,
// read back cell by cell (glyph, colours, bold, blink, reverse), plus the bell count and
// the cursor and alternate-screen modes it was left in.
#include <vterm.h>

#include <string>
#include <vector>

struct OracleCell {
    char32_t glyph = U' ';
    int foreground = -1;  // palette index; -1 the default colour
    int background = -1;
    bool bold = false;
    bool blink = false;
    bool reverse = false;
};

class TerminalOracle {
public:
    TerminalOracle(int rows, int columns);
    ~TerminalOracle();
    TerminalOracle(const TerminalOracle&) = delete;
    TerminalOracle& operator=(const TerminalOracle&) = delete;

    void feed(const std::string& bytes);
    void resize(int rows, int columns);
    OracleCell cell(int row0, int column0) const;
    // A row's glyphs as UTF-8, all columns.
    std::string rowText(int row0) const;
    // The whole screen, one row a line, trailing blanks dropped.
    std::string screenText() const;

    int bells() const { return bells_; }
    // The rows that scrolled off the top into the history, oldest first, trailing blanks dropped.
    const std::vector<std::string>& history() const { return history_; }
    // The cursor's cell, 0-based.
    int cursorRow() const;
    int cursorColumn() const;
    bool cursorVisible() const { return cursorVisible_; }
    bool alternateScreen() const { return alternateScreen_; }
    int rows() const { return rows_; }
    int columns() const { return columns_; }

private:
    static int onBell(void* user);
    static int onPushLine(int columns, const VTermScreenCell* cells, void* user);
    static int onTermProp(VTermProp prop, VTermValue* value, void* user);

    VTerm* vt_;
    VTermScreen* screen_;
    VTermScreenCallbacks callbacks_{};
    int rows_;
    int columns_;
    int bells_ = 0;
    std::vector<std::string> history_;
    bool cursorVisible_ = true;
    bool alternateScreen_ = false;
};
