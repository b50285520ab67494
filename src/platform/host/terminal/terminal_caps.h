#pragma once
// What the terminal in TERM can do, read once from its terminfo entry: plain strings for
// the screen painter and the key decoder, so nothing else needs curses.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/host/terminal/key_decoder.h"

struct TerminalCaps {
    static constexpr int pageRows = 25;
    static constexpr int pageColumns = 80;

    int colours = 0;  // 0: no colour at all
    std::string clearScreen;
    std::string resetAttributes;  // sgr0
    std::string bold, blink, reverse;
    std::string setForeground[16];  // empty where the terminal has no such colour
    std::string setBackground[8];
    std::string ringBell;
    std::string hideCursor, showCursor;
    std::string enterFullScreen, leaveFullScreen;  // smcup / rmcup (the alternate screen)
    // The line-drawing set (smacs / rmacs, enacs to make it ready): acs[c] is what the
    // terminal takes for the VT100 graphic c while the set is on, 0 where it has none.
    std::string enterAcs, leaveAcs, enableAcs;
    char acs[128] = {};
    // Writing the bottom-right cell scrolls the screen (auto margins without the xterm glitch).
    bool lastCellScrolls = false;
    std::vector<std::string> moveTo;  // cursor addressing for rows x columns, row-major
    KeyDecoder::SequenceTable keys;

    const std::string& move(int row0, int column0) const { return moveTo[row0 * pageColumns + column0]; }
};

// Reads the entry named by TERM; false with a message when it is unknown or cannot
// position the cursor.
bool loadTerminalCaps(TerminalCaps& caps, std::string& error);

// Removes terminfo padding ("$<5>", "$<2*/>"): the program writes to ptys and emulators,
// which need no delays.
std::string withoutPadding(const std::string& s);
