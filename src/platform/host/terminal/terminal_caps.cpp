// The one file that talks to curses: the terminfo entry of TERM, read once.
#include "platform/host/terminal/terminal_caps.h"

#include <unistd.h>

#include <cstdlib>

#include <curses.h>
#include <term.h>

#include "platform/host/pc/key_names.h"

namespace {

std::string stringCap(const char* name) {
    const char* s = tigetstr(name);
    if (s == nullptr || s == reinterpret_cast<const char*>(-1)) return {};
    return withoutPadding(s);
}

bool flagCap(const char* name) { return tigetflag(name) > 0; }

std::string parameterised(const std::string& cap, long a, long b = 0) {
    if (cap.empty()) return {};
    const char* s = tiparm(cap.c_str(), a, b);
    return s != nullptr ? withoutPadding(s) : std::string();
}

struct KeyCap {
    const char* name;
    uint16_t word;
};
constexpr KeyCap keyCaps[] = {
    {"kf1", keys::keyWord(keys::f1Scan, 0)},      {"kf2", keys::keyWord(keys::f1Scan + 1, 0)},
    {"kf3", keys::keyWord(keys::f1Scan + 2, 0)},  {"kf4", keys::keyWord(keys::f1Scan + 3, 0)},
    {"kf5", keys::keyWord(keys::f1Scan + 4, 0)},  {"kf6", keys::keyWord(keys::f1Scan + 5, 0)},
    {"kf7", keys::keyWord(keys::f1Scan + 6, 0)},  {"kf8", keys::keyWord(keys::f1Scan + 7, 0)},
    {"kf9", keys::keyWord(keys::f1Scan + 8, 0)},  {"kf10", keys::keyWord(keys::f1Scan + 9, 0)},
    {"kf11", keys::keyWord(keys::f11Scan, 0)},    {"kf12", keys::keyWord(keys::f12Scan, 0)},
    {"kcuu1", keys::keyWord(keys::upScan, 0)},    {"kcud1", keys::keyWord(keys::downScan, 0)},
    {"kcub1", keys::keyWord(keys::leftScan, 0)},  {"kcuf1", keys::keyWord(keys::rightScan, 0)},
    {"khome", keys::keyWord(keys::homeScan, 0)},  {"kend", keys::keyWord(keys::endScan, 0)},
    {"kpp", keys::keyWord(keys::pageUpScan, 0)},  {"knp", keys::keyWord(keys::pageDownScan, 0)},
    {"kich1", keys::keyWord(keys::insertScan, 0)}, {"kdch1", keys::keyWord(keys::deleteScan, 0)},
    {"kcbt", keys::keyWord(keys::tabScan, 0)},
};

constexpr char escapeByte = '\x1b';

}  // namespace

std::string withoutPadding(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '$' && i + 1 < s.size() && s[i + 1] == '<') {
            size_t close = s.find('>', i + 2);
            if (close != std::string::npos &&
                s.find_first_not_of("0123456789.*/", i + 2) == close) {
                i = close;
                continue;
            }
        }
        out += s[i];
    }
    return out;
}

bool loadTerminalCaps(TerminalCaps& caps, std::string& error) {
    const char* term = std::getenv("TERM");
    if (term == nullptr || *term == '\0') {
        error = "TERM is not set; set it to the type of this terminal, for example xterm-256color";
        return false;
    }
    int status = 0;
    if (setupterm(nullptr, STDOUT_FILENO, &status) != OK) {
        error = status == -1 ? "the terminfo database cannot be found (TERM=" + std::string(term) + ")"
                             : "terminal type '" + std::string(term) + "' is unknown (TERM); set TERM to the type of this terminal";
        return false;
    }
    std::string cup = stringCap("cup");
    if (cup.empty() || flagCap("hc")) {
        error = "terminal type '" + std::string(term) + "' cannot position the cursor (TERM)";
        del_curterm(cur_term);
        return false;
    }
    caps.moveTo.resize(TerminalCaps::pageRows * TerminalCaps::pageColumns);
    for (int r = 0; r < TerminalCaps::pageRows; ++r) {
        for (int c = 0; c < TerminalCaps::pageColumns; ++c) caps.moveTo[r * TerminalCaps::pageColumns + c] = parameterised(cup, r, c);
    }
    caps.clearScreen = stringCap("clear");
    caps.resetAttributes = stringCap("sgr0");
    caps.bold = stringCap("bold");
    caps.blink = stringCap("blink");
    caps.reverse = stringCap("rev");
    caps.ringBell = stringCap("bel");
    if (caps.ringBell.empty()) caps.ringBell = "\a";
    caps.hideCursor = stringCap("civis");
    caps.showCursor = stringCap("cnorm");
    caps.enterFullScreen = stringCap("smcup");
    caps.leaveFullScreen = stringCap("rmcup");
    caps.lastCellScrolls = flagCap("am") && !flagCap("xenl");

    std::string setaf = stringCap("setaf");
    std::string setab = stringCap("setab");
    int colours = tigetnum("colors");
    caps.colours = setaf.empty() || setab.empty() || colours < 8 ? 0 : colours;
    if (caps.colours > 0) {
        for (int i = 0; i < 16 && i < caps.colours; ++i) caps.setForeground[i] = parameterised(setaf, i);
        for (int i = 0; i < 8; ++i) caps.setBackground[i] = parameterised(setab, i);
    }

    for (const KeyCap& k : keyCaps) {
        std::string s = stringCap(k.name);
        if (s.size() > 1 && s[0] == escapeByte) caps.keys.emplace(s, k.word);
    }
    del_curterm(cur_term);
    return true;
}
