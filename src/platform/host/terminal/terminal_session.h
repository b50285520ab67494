#pragma once
// The controlling terminal while the program runs: raw input with the terminal's own
// signal keys (Ctrl+C, Ctrl+Z, Ctrl+\ as stty has them), the full screen, the cursor
// hidden. Everything is put back on every way out: leave(), the destructor, and every
// signal that ends the program, whose handler restores the terminal and then lets the
// signal take its course. A stop (Ctrl+Z, SIGTSTP) restores the terminal and stops as a
// curses program does; on SIGCONT raw mode and the full screen come back, and
// takeContinued() tells the caller to draw the whole screen again.
#include <string>

#include "platform/host/terminal/terminal_caps.h"

class TerminalSession {
public:
    enum class Input { ok, gone };

    explicit TerminalSession(const TerminalCaps& caps) : caps_(caps) {}
    ~TerminalSession() { leave(); }
    TerminalSession(const TerminalSession&) = delete;
    TerminalSession& operator=(const TerminalSession&) = delete;

    bool enter(std::string& error);
    // On a terminal without an alternate screen the program's last screen stays, with the
    // cursor where the caller put it.
    void leave();
    bool alternateScreen() const { return !caps_.enterFullScreen.empty() && !caps_.leaveFullScreen.empty(); }
    // Where a signal leaves the cursor on a terminal without an alternate screen: the start
    // of this row (0-based), then a new line.
    void setSignalCursorRow(int row0);

    // Writes all of bytes to the terminal (one write unless the kernel takes less).
    void write(const std::string& bytes);
    // Waits up to timeoutMs for input and appends what there is; gone when the terminal hung up.
    Input read(int timeoutMs, std::string& bytes);
    // The terminal's size now.
    void windowSize(int& rows, int& columns) const;
    // True once after each SIGWINCH.
    static bool takeResize();
    // True once after the program was stopped and continued.
    static bool takeContinued();

private:
    const TerminalCaps& caps_;
    bool active_ = false;
};
