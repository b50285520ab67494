#pragma once
// The controlling terminal while the program runs: raw input, the full screen, the cursor
// hidden. Everything is put back on every way out: leave(), the destructor, and the
// signals that end a program from outside (SIGTERM, SIGHUP, SIGINT, SIGQUIT), whose
// handler restores the terminal and then raises the signal again.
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
    void leave();

    // Writes all of bytes to the terminal (one write unless the kernel takes less).
    void write(const std::string& bytes);
    // Waits up to timeoutMs for input and appends what there is; gone when the terminal hung up.
    Input read(int timeoutMs, std::string& bytes);
    // The terminal's size now.
    void size(int& rows, int& columns) const;
    // True once after each SIGWINCH.
    static bool takeResize();

private:
    const TerminalCaps& caps_;
    bool active_ = false;
};
