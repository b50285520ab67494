#include "platform/host/terminal/terminal.h"

#include <langinfo.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "platform/host/pc/pc_keyboard.h"
#include "platform/host/terminal/key_decoder.h"
#include "platform/host/terminal/terminal_caps.h"
#include "platform/host/terminal/terminal_glyphs.h"
#include "platform/host/terminal/terminal_painter.h"
#include "platform/host/terminal/terminal_session.h"
#include "platform/host/terminal/terminal_style.h"
#include "shell/program.h"

namespace {

using Clock = std::chrono::steady_clock;

// Long enough that an arrow key's bytes split over a slow link (ssh) still arrive as one key.
constexpr int defaultEscapeDelayMs = 200;
constexpr int longestEscapeDelayMs = 10000;
// A key loop that found nothing this many times in a row is idle: sleep between polls.
constexpr int pollsBeforeSleep = 3;
// One BIOS tick: 65536 / 1193180 s.
constexpr auto tickPeriod = std::chrono::nanoseconds(54925439);
constexpr uint16_t escKey = keys::keyWord(keys::escScan, 0x1B);
constexpr int hangUpStatus = 1;

int escapeDelayMs() {
    // ESCDELAY as curses reads it, in milliseconds.
    const char* s = std::getenv("ESCDELAY");
    if (s == nullptr || *s == '\0') return defaultEscapeDelayMs;
    char* end = nullptr;
    long ms = std::strtol(s, &end, 10);
    if (*end != '\0' || ms < 0) return defaultEscapeDelayMs;
    return ms > longestEscapeDelayMs ? longestEscapeDelayMs : static_cast<int>(ms);
}

ColourMode colourModeFor(const TerminalCaps& caps, bool monochromeAdapter) {
    const char* noColour = std::getenv("NO_COLOR");
    if (monochromeAdapter || (noColour != nullptr && *noColour != '\0') || caps.colours < 8) return ColourMode::mono;
    return caps.colours >= 16 ? ColourMode::sixteen : ColourMode::eight;
}

std::string tooSmallMessage(int rows, int columns) {
    return "Het venster is te klein: slingerpotvast heeft minstens " + std::to_string(TerminalCaps::pageColumns) +
           " kolommen en " + std::to_string(TerminalPainter::fewestRows) + " regels nodig; dit venster is " +
           std::to_string(columns) + " kolommen breed en " + std::to_string(rows) +
           " regels hoog. Maak het venster groter, of druk op Esc om te stoppen.";
}

class TerminalFrontend : public Frontend {
public:
    TerminalFrontend(TerminalSession& session, const TerminalCaps& caps, const TerminalGlyphs& glyphs, ColourMode mode,
                     int escapeDelayMs)
        : session_(session), caps_(caps), painter_(caps, mode, glyphs), decoder_(caps.keys),
          escapeDelay_(std::chrono::milliseconds(escapeDelayMs)), clockStart_(Clock::now()) {}

    // The first poll after drawing may be a flush of type-ahead (help, the start screen): it
    // takes the keys typed so far, as DOS would, but the new screen is shown only at the
    // next poll, when the program waits, so no key typed on seeing it can be flushed.
    void keyboardIdle(SimulatedPc& pc) override {
        bool drawnSinceLastPoll = pc.cellsWritten() != cellsAtLastPoll_;
        cellsAtLastPoll_ = pc.cellsWritten();
        service(pc, pc.emptyPollsInARow() >= pollsBeforeSleep && !drawnSinceLastPoll, !drawnSinceLastPoll);
    }
    void delayBegins(SimulatedPc& pc) override { service(pc, false); }
    void programEnds(SimulatedPc& pc, int) override { refresh(pc); }
    // The program watches the clock (a delay, the wait for the last tone): keep the screen,
    // the bell and the keyboard going, and sleep until the next tick instead of spinning.
    // Called by the simulated PC's clock reads once Frontend declares it.
    void clockPolled(SimulatedPc& pc) override { service(pc, true); }

    // After the run: where the terminal has no alternate screen, the last screen stays and
    // the cursor goes to the start of the row below its last row that shows anything.
    std::string cursorBelowLastScreen(const uint16_t* page) const;

private:
    void service(SimulatedPc& pc, bool mayWait, bool show = true);
    void refresh(SimulatedPc& pc);
    void checkSize();
    int sleepMs(Clock::time_point now) const;

    TerminalSession& session_;
    const TerminalCaps& caps_;
    TerminalPainter painter_;
    KeyDecoder decoder_;
    Clock::duration escapeDelay_;
    Clock::time_point clockStart_;  // the simulated PC's real clock starts with us
    Clock::time_point lastInput_{};
    bool sizeKnown_ = false;
    bool tooSmall_ = false;
    bool messageShown_ = false;
    int rows_ = 0;
    int columns_ = 0;
    size_t tonesRung_ = 0;
    uint64_t cellsAtLastPoll_ = 0;
    std::vector<uint16_t> keys_;
};

void TerminalFrontend::checkSize() {
    // Both checked each time, so neither flag waits for the other's next turn.
    bool resized = TerminalSession::takeResize();
    bool continued = TerminalSession::takeContinued();
    if (sizeKnown_ && !resized && !continued) return;
    sizeKnown_ = true;
    session_.windowSize(rows_, columns_);
    tooSmall_ = rows_ < TerminalPainter::fewestRows || columns_ < TerminalCaps::pageColumns;
    messageShown_ = false;
    painter_.setTerminalSize(rows_, columns_);
    session_.setSignalCursorRow(painter_.shownRows() - 1);
    // A resized terminal may have moved or dropped what it showed; a continued one shows
    // what the shell left there.
    painter_.invalidate();
}

std::string TerminalFrontend::cursorBelowLastScreen(const uint16_t* page) const {
    if (session_.alternateScreen() || tooSmall_) return {};
    int lastRow = TerminalCaps::pageRows - 1;
    while (lastRow >= 0 && rowShowsNothing(page, lastRow)) --lastRow;
    int row = std::max(painter_.terminalRow(lastRow + 1), 0);
    if (row < painter_.shownRows()) return caps_.resetAttributes + caps_.move(row, 0);
    return caps_.resetAttributes + caps_.move(painter_.shownRows() - 1, 0) + "\r\n";
}

void TerminalFrontend::refresh(SimulatedPc& pc) {
    std::string out;
    if (!tooSmall_) {
        painter_.paint(pc.page(), out);
    } else if (!messageShown_) {
        out += caps_.leaveAcs + caps_.resetAttributes + caps_.clearScreen;
        std::vector<std::string> lines = wrapText(tooSmallMessage(rows_, columns_), columns_);
        for (int r = 0; r < static_cast<int>(lines.size()) && r < rows_; ++r) out += caps_.move(r, 0) + lines[r];
        messageShown_ = true;
    }
    // A tone that has started rings the bell once.
    const std::vector<Tone>& tones = pc.tones();
    uint32_t now = pc.now();
    bool ring = false;
    while (tonesRung_ < tones.size() && tones[tonesRung_].startTick <= now) {
        ring = true;
        ++tonesRung_;
    }
    if (ring) out += caps_.ringBell;
    if (!out.empty()) session_.write(out);
}

int TerminalFrontend::sleepMs(Clock::time_point now) const {
    auto sinceStart = now - clockStart_;
    auto nextTick = (sinceStart / tickPeriod + 1) * tickPeriod;
    auto wait = nextTick - sinceStart;
    if (decoder_.pending()) wait = std::min(wait, lastInput_ + escapeDelay_ - now);
    auto ms = std::chrono::ceil<std::chrono::milliseconds>(wait).count();
    return ms < 0 ? 0 : static_cast<int>(ms);
}

void TerminalFrontend::service(SimulatedPc& pc, bool mayWait, bool show) {
    checkSize();
    if (show) refresh(pc);
    std::string bytes;
    if (session_.read(mayWait ? sleepMs(Clock::now()) : 0, bytes) == TerminalSession::Input::gone) {
        throw ProgramExit{hangUpStatus};
    }
    Clock::time_point now = Clock::now();
    keys_.clear();
    if (!bytes.empty()) {
        decoder_.feed(bytes, keys_);
        lastInput_ = now;
    } else if (decoder_.pending() && now - lastInput_ >= escapeDelay_) {
        decoder_.timeout(keys_);
    }
    for (uint16_t key : keys_) {
        // The user cannot see the screen while the terminal is too small: only Esc counts, and ends the run.
        if (!tooSmall_) {
            pc.pushKey(key);
        } else if (key == escKey) {
            throw ProgramExit{0};
        }
    }
}

bool namesUtf8(const char* locale) {
    std::string s = locale;
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s.find("utf-8") != std::string::npos || s.find("utf8") != std::string::npos;
}

// The terminal speaks what the locale says. A UTF-8 locale that is asked for but not
// installed (LANG=en_US.UTF-8 on a minimal system) still says UTF-8.
bool isUtf8Locale(std::string& codeset) {
    if (std::setlocale(LC_ALL, "") == nullptr) {
        for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
            const char* value = std::getenv(name);
            if (value == nullptr || *value == '\0') continue;
            codeset = value;
            return namesUtf8(value);
        }
    }
    const char* set = nl_langinfo(CODESET);
    codeset = set != nullptr ? set : "unknown";
    return codeset == "UTF-8";
}

// The page's text as plain lines, without colours, trailing blanks or trailing empty rows.
std::string leftBehindRows(const uint16_t* page, const TerminalGlyphs& glyphs) {
    std::string out;
    std::string emptyRows;
    for (int r = 0; r < TerminalCaps::pageRows; ++r) {
        const uint16_t* row = page + r * TerminalCaps::pageColumns;
        int end = TerminalCaps::pageColumns;
        while (end > 0 && cellHasNoGlyph(row[end - 1])) --end;
        if (end == 0) {
            emptyRows += "\n";
            continue;
        }
        out += emptyRows;
        emptyRows.clear();
        for (int c = 0; c < end; ++c) out += glyphs.inText(cellHasNoGlyph(row[c]) ? ' ' : static_cast<uint8_t>(row[c] & 0xFF));
        out += "\n";
    }
    return out;
}

int refuse(const std::string& message) {
    std::cerr << "slingerpotvast: " << message << "\n";
    return 1;
}

}  // namespace

int runInTerminal(SimulatedPc& pc) {
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
        return refuse("standard input and output must be a terminal; without one, --screens prints the screens "
                      "and --list the resident programs");
    }
    std::string codeset;
    bool utf8 = isUtf8Locale(codeset);
    TerminalCaps caps;
    std::string error;
    if (!loadTerminalCaps(caps, error)) return refuse(error);
    TerminalGlyphs glyphs(caps, utf8);

    TerminalSession session(caps);
    if (!session.enter(error)) return refuse(error);
    pc.useRealClock();
    TerminalFrontend frontend(session, caps, glyphs, colourModeFor(caps, pc.monochrome()), escapeDelayMs());
    pc.setFrontend(&frontend);
    int status = 0;
    try {
        runProgram();
    } catch (const ProgramExit& exit) {
        status = exit.status();
    } catch (...) {
        pc.setFrontend(nullptr);
        session.leave();
        throw;
    }
    pc.setFrontend(nullptr);
    session.write(frontend.cursorBelowLastScreen(pc.page()));
    session.leave();
    // With an alternate screen, what the DOS screen still held goes to the screen of before.
    if (session.alternateScreen()) session.write(leftBehindRows(pc.page(), glyphs));
    return status;
}
