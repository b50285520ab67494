#include "platform/host/terminal/terminal_session.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>

namespace {

constexpr int inputFd = STDIN_FILENO;
constexpr int outputFd = STDOUT_FILENO;
// Every signal whose default action ends the program, from outside or from the terminal's keys.
constexpr int endingSignals[] = {SIGTERM, SIGHUP,    SIGINT,  SIGQUIT, SIGUSR1, SIGUSR2, SIGPIPE, SIGALRM,
                                 SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ, SIGABRT, SIGSEGV, SIGBUS,  SIGFPE,
                                 SIGILL,  SIGSYS};
constexpr size_t signalCount = sizeof endingSignals / sizeof endingSignals[0];
constexpr size_t readChunk = 256;
constexpr int maxScrolledRows = 400;

// Shared with the signal handlers, so plain static storage; the byte strings are only
// changed with the signals blocked.
struct termios savedModes;
struct termios rawModes;
struct ByteString {
    char bytes[1024];
    size_t length = 0;
    void set(const std::string& s) {
        length = std::min(s.size(), sizeof bytes);
        std::memcpy(bytes, s.data(), length);
    }
};
ByteString enterBytes;        // the full screen, cursor hidden
ByteString leaveBytes;        // attributes off, cursor shown, the screen of before back
ByteString signalCursorBytes; // without an alternate screen: the cursor below the page
volatile sig_atomic_t restoreArmed = 0;
volatile sig_atomic_t resizeSeen = 0;
volatile sig_atomic_t continuedSeen = 0;
bool installed[signalCount];
struct sigaction previousActions[signalCount];
struct sigaction previousStop, previousContinue, previousWinch;

void writeAll(const char* bytes, size_t length) {
    while (length > 0) {
        ssize_t n = ::write(outputFd, bytes, length);
        if (n < 0) {
            if (errno == EINTR) continue;
            return;  // the terminal is gone; nothing more to do
        }
        bytes += n;
        length -= static_cast<size_t>(n);
    }
}

void writeAll(const ByteString& s) { writeAll(s.bytes, s.length); }

// Async-signal-safe: write and tcsetattr only.
void restoreTerminal(bool fromSignal) {
    if (!restoreArmed) return;
    restoreArmed = 0;
    if (fromSignal) writeAll(signalCursorBytes);
    writeAll(leaveBytes);
    tcsetattr(inputFd, TCSADRAIN, &savedModes);
}

void enterTerminal() {
    tcsetattr(inputFd, TCSAFLUSH, &rawModes);
    writeAll(enterBytes);
    restoreArmed = 1;
}

sigset_t handledSignalSet() {
    sigset_t set;
    sigemptyset(&set);
    for (int s : endingSignals) sigaddset(&set, s);
    sigaddset(&set, SIGTSTP);
    sigaddset(&set, SIGCONT);
    return set;
}

// The terminal back, then the action the signal had before us: the default ends the
// program as it would have without us; a handler of the runtime's (a sanitizer's) runs.
void onEndingSignal(int signal) {
    int saved = errno;
    restoreTerminal(true);
    for (size_t i = 0; i < signalCount; ++i) {
        if (endingSignals[i] == signal) sigaction(signal, &previousActions[i], nullptr);
    }
    raise(signal);  // blocked until the handler returns; a fault raises itself again
    errno = saved;
}

void onStop(int);

void installStopHandler() {
    struct sigaction action {};
    action.sa_handler = onStop;
    action.sa_mask = handledSignalSet();
    sigaction(SIGTSTP, &action, nullptr);
}

// As curses does: the terminal back, stop for real; once continued, raw mode and the
// full screen back before the program writes on (a repaint follows).
void onStop(int) {
    int saved = errno;
    bool wasActive = restoreArmed != 0;
    restoreTerminal(true);
    signal(SIGTSTP, SIG_DFL);
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &stop, nullptr);
    raise(SIGTSTP);
    // Continued.
    sigprocmask(SIG_BLOCK, &stop, nullptr);
    installStopHandler();
    if (wasActive) enterTerminal();
    continuedSeen = 1;
    errno = saved;
}

// Continued after a stop that no handler saw (SIGSTOP): the shell may have changed the modes.
void onContinue(int) {
    int saved = errno;
    if (restoreArmed) tcsetattr(inputFd, TCSADRAIN, &rawModes);
    continuedSeen = 1;
    errno = saved;
}

void onResize(int) { resizeSeen = 1; }

// Signals the program was started with ignored stay ignored (nohup, a background job).
bool ignored(int signal) {
    struct sigaction now {};
    sigaction(signal, nullptr, &now);
    return now.sa_handler == SIG_IGN;
}

}  // namespace

bool TerminalSession::enter(std::string& error) {
    if (tcgetattr(inputFd, &savedModes) != 0) {
        error = std::string("cannot read the terminal's modes: ") + std::strerror(errno);
        return false;
    }
    // Raw: every key arrives as its bytes, nothing echoes; but the keys stty gives to
    // signals (interrupt, quit, suspend) keep them.
    rawModes = savedModes;
    cfmakeraw(&rawModes);
    rawModes.c_lflag |= ISIG;

    // Without an alternate screen, what the terminal showed scrolls up into its history
    // (where it keeps one) rather than being wiped: enough new lines from wherever the
    // cursor is to move every row off the screen.
    std::string clear = caps_.clearScreen;
    if (!alternateScreen()) {
        int rows = 0, columns = 0;
        windowSize(rows, columns);
        clear = std::string(2 * static_cast<size_t>(std::min(rows, maxScrolledRows)), '\n') + clear;
    }
    enterBytes.set(caps_.enterFullScreen + caps_.enableAcs + caps_.hideCursor + caps_.resetAttributes + clear);
    leaveBytes.set(caps_.leaveAcs + caps_.resetAttributes + caps_.showCursor +
                   (alternateScreen() ? caps_.leaveFullScreen : std::string()));
    setSignalCursorRow(TerminalCaps::pageRows - 1);

    sigset_t set = handledSignalSet();
    sigset_t old;
    sigprocmask(SIG_BLOCK, &set, &old);
    struct sigaction action {};
    action.sa_handler = onEndingSignal;
    action.sa_mask = set;
    for (size_t i = 0; i < signalCount; ++i) {
        installed[i] = !ignored(endingSignals[i]);
        if (installed[i]) sigaction(endingSignals[i], &action, &previousActions[i]);
    }
    sigaction(SIGTSTP, nullptr, &previousStop);
    if (previousStop.sa_handler != SIG_IGN) installStopHandler();
    struct sigaction continued {};
    continued.sa_handler = onContinue;
    continued.sa_mask = set;
    sigaction(SIGCONT, &continued, &previousContinue);
    struct sigaction winch {};
    winch.sa_handler = onResize;
    sigemptyset(&winch.sa_mask);
    sigaction(SIGWINCH, &winch, &previousWinch);
    active_ = true;
    if (tcsetattr(inputFd, TCSAFLUSH, &rawModes) != 0) {
        error = std::string("cannot set the terminal's modes: ") + std::strerror(errno);
        restoreArmed = 1;
        sigprocmask(SIG_SETMASK, &old, nullptr);
        leave();
        return false;
    }
    writeAll(enterBytes);
    restoreArmed = 1;
    sigprocmask(SIG_SETMASK, &old, nullptr);
    return true;
}

void TerminalSession::leave() {
    if (!active_) return;
    active_ = false;
    // No signal may interrupt the restore half-way; one that came is handled after it.
    sigset_t set = handledSignalSet();
    sigset_t old;
    sigprocmask(SIG_BLOCK, &set, &old);
    restoreTerminal(false);
    for (size_t i = 0; i < signalCount; ++i) {
        if (installed[i]) sigaction(endingSignals[i], &previousActions[i], nullptr);
    }
    if (previousStop.sa_handler != SIG_IGN) sigaction(SIGTSTP, &previousStop, nullptr);
    sigaction(SIGCONT, &previousContinue, nullptr);
    sigaction(SIGWINCH, &previousWinch, nullptr);
    sigprocmask(SIG_SETMASK, &old, nullptr);
}

void TerminalSession::setSignalCursorRow(int row0) {
    std::string bytes;
    if (!alternateScreen()) {
        row0 = std::clamp(row0, 0, TerminalCaps::pageRows - 1);
        bytes = caps_.move(row0, 0) + "\r\n";
    }
    sigset_t set = handledSignalSet();
    sigset_t old;
    sigprocmask(SIG_BLOCK, &set, &old);
    signalCursorBytes.set(bytes);
    sigprocmask(SIG_SETMASK, &old, nullptr);
}

void TerminalSession::write(const std::string& bytes) { writeAll(bytes.data(), bytes.size()); }

TerminalSession::Input TerminalSession::read(int timeoutMs, std::string& bytes) {
    struct pollfd fd {inputFd, POLLIN, 0};
    int ready = poll(&fd, 1, timeoutMs);
    if (ready <= 0) return Input::ok;  // timeout, or a signal (a resize, a continue) woke us
    if ((fd.revents & POLLIN) == 0) return (fd.revents & (POLLHUP | POLLERR | POLLNVAL)) ? Input::gone : Input::ok;
    char buffer[readChunk];
    ssize_t n = ::read(inputFd, buffer, sizeof buffer);
    if (n > 0) {
        bytes.append(buffer, static_cast<size_t>(n));
        return Input::ok;
    }
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return Input::ok;
    return Input::gone;
}

void TerminalSession::windowSize(int& rows, int& columns) const {
    struct winsize ws {};
    if (ioctl(outputFd, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
        rows = ws.ws_row;
        columns = ws.ws_col;
        return;
    }
    rows = TerminalCaps::pageRows;  // a terminal that does not say: take it to be big enough
    columns = TerminalCaps::pageColumns;
}

bool TerminalSession::takeResize() {
    if (!resizeSeen) return false;
    resizeSeen = 0;
    return true;
}

bool TerminalSession::takeContinued() {
    if (!continuedSeen) return false;
    continuedSeen = 0;
    return true;
}
