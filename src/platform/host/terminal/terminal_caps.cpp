// The one file that talks to curses: the terminfo entry of TERM, read once.
#include "platform/host/terminal/terminal_caps.h"

#include <unistd.h>

#include <cstdlib>

#include <curses.h>
#include <term.h>

#include "platform/host/pc/pc_keyboard.h"

namespace {

// tigetstr returns null when the entry lacks the capability and -1 when the name is no string
// capability; both become an empty string here, which stands for absent from then on.
std::string stringCap(const char* name) {
    const char* s = tigetstr(name);
    if (s == nullptr || s == reinterpret_cast<const char*>(-1)) return {};
    return withoutPadding(s);
}

// Zero is an absent flag and -1 a name that is no flag, so only a positive value counts.
bool flagCap(const char* name) { return tigetflag(name) > 0; }

std::string parameterised(const std::string& cap, long a, long b = 0) {
    if (cap.empty()) return {};
    // tiparm's result lives in storage that a later call may reuse, so it is copied out at once.
    const char* s = tiparm(cap.c_str(), a, b);
    return s != nullptr ? withoutPadding(s) : std::string();
}

struct KeyCap {
    const char* name;
    keys::Named key;
};
using keys::Named;
constexpr KeyCap keyCaps[] = {
    {"kf1", Named::f1},   {"kf2", Named::f2},     {"kf3", Named::f3},     {"kf4", Named::f4},
    {"kf5", Named::f5},   {"kf6", Named::f6},     {"kf7", Named::f7},     {"kf8", Named::f8},
    {"kf9", Named::f9},   {"kf10", Named::f10},   {"kf11", Named::f11},   {"kf12", Named::f12},
    {"kcuu1", Named::up}, {"kcud1", Named::down}, {"kcub1", Named::left}, {"kcuf1", Named::right},
    {"khome", Named::home}, {"kend", Named::end}, {"kpp", Named::pageUp}, {"knp", Named::pageDown},
    {"kich1", Named::insert}, {"kdch1", Named::del},
};
// Shift+Tab.
constexpr const char* backTabCap = "kcbt";
constexpr uint16_t backTabWord = keys::keyWord(keys::tabScan, 0);

constexpr char escapeByte = '\x1b';

}  // namespace

std::string withoutPadding(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        // Skips a delay only when nothing but digits, '.', '*' or '/' stands before the '>'. In
        // "a$<5>b" the '$' is at 1 and the '>' at 4: i jumps to 4, the loop steps on to 5, and
        // "ab" comes out. "$<x>" is kept as it stands.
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
    // Given a status pointer, setupterm reports failure instead of printing a message and ending
    // the program; -1 means no database.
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
    // All 2000 cursor moves are expanded now, because the entry is freed before returning and
    // later moves only index this table: row 2, column 5 is element 2 * 80 + 5 = 165.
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
    // tigetnum is negative when the entry has no such number, which also falls below 8 and means
    // no colour. A count above 0 therefore covers all eight backgrounds; with exactly 8,
    // foregrounds 8 to 15 stay empty.
    caps.colours = setaf.empty() || setab.empty() || colours < 8 ? 0 : colours;
    if (caps.colours > 0) {
        for (int i = 0; i < 16 && i < caps.colours; ++i) caps.setForeground[i] = parameterised(setaf, i);
        for (int i = 0; i < 8; ++i) caps.setBackground[i] = parameterised(setab, i);
    }

    auto addKey = [&caps](const char* name, uint16_t word) {
        std::string s = stringCap(name);
        // An absent key gives an empty string, and a single byte could not be told from a typed
        // character or a lone Escape; neither enters the table.
        if (s.size() > 1 && s[0] == escapeByte) caps.keys.emplace(s, word);
    };
    for (const KeyCap& k : keyCaps) addKey(k.name, keys::namedKeyWord(k.key));
    addKey(backTabCap, backTabWord);
    del_curterm(cur_term);
    return true;
}
