#include "platform/host/terminal/terminal_session.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

namespace {

constexpr int inputFd = STDIN_FILENO;
constexpr int outputFd = STDOUT_FILENO;
constexpr int endingSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};
constexpr size_t signalCount = sizeof endingSignals / sizeof endingSignals[0];
constexpr size_t readChunk = 256;

// Shared with the signal handlers, so plain static storage.
struct termios savedModes;
char restoreBytes[512];
size_t restoreLength = 0;
volatile sig_atomic_t restoreArmed = 0;
volatile sig_atomic_t resizeSeen = 0;
struct sigaction previousActions[signalCount];
struct sigaction previousWinch;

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

void restoreTerminal() {
    if (!restoreArmed) return;
    restoreArmed = 0;
    writeAll(restoreBytes, restoreLength);
    tcsetattr(inputFd, TCSADRAIN, &savedModes);
}

// Async-signal-safe: write, tcsetattr and raise only. SA_RESETHAND has put the default
// action back, so the raised signal ends the program as it would have without us.
void onEndingSignal(int signal) {
    int saved = errno;
    restoreTerminal();
    raise(signal);
    errno = saved;
}

void onResize(int) { resizeSeen = 1; }

sigset_t endingSignalSet() {
    sigset_t set;
    sigemptyset(&set);
    for (int s : endingSignals) sigaddset(&set, s);
    return set;
}

}  // namespace

bool TerminalSession::enter(std::string& error) {
    if (tcgetattr(inputFd, &savedModes) != 0) {
        error = std::string("cannot read the terminal's modes: ") + std::strerror(errno);
        return false;
    }
    // Leaving: attributes off, cursor shown, and the screen of before back (or a clean one).
    std::string restore = caps_.resetAttributes + caps_.showCursor +
                          (caps_.leaveFullScreen.empty() ? caps_.clearScreen : caps_.leaveFullScreen);
    restoreLength = std::min(restore.size(), sizeof restoreBytes);
    std::memcpy(restoreBytes, restore.data(), restoreLength);

    struct sigaction action {};
    action.sa_handler = onEndingSignal;
    action.sa_flags = SA_RESETHAND;
    action.sa_mask = endingSignalSet();
    for (size_t i = 0; i < signalCount; ++i) sigaction(endingSignals[i], &action, &previousActions[i]);
    struct sigaction winch {};
    winch.sa_handler = onResize;
    sigemptyset(&winch.sa_mask);
    sigaction(SIGWINCH, &winch, &previousWinch);

    // Raw: every key arrives as its bytes (Ctrl+C, Ctrl+S, Ctrl+Z, Ctrl+\ included), nothing echoes.
    struct termios raw = savedModes;
    raw.c_iflag &= static_cast<tcflag_t>(~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF));
    raw.c_oflag &= static_cast<tcflag_t>(~OPOST);
    raw.c_lflag &= static_cast<tcflag_t>(~(ECHO | ECHONL | ICANON | ISIG | IEXTEN));
    raw.c_cflag &= static_cast<tcflag_t>(~(CSIZE | PARENB));
    raw.c_cflag |= CS8;
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    restoreArmed = 1;
    active_ = true;
    if (tcsetattr(inputFd, TCSAFLUSH, &raw) != 0) {
        error = std::string("cannot set the terminal's modes: ") + std::strerror(errno);
        leave();
        return false;
    }
    write(caps_.enterFullScreen + caps_.hideCursor + caps_.resetAttributes + caps_.clearScreen);
    return true;
}

void TerminalSession::leave() {
    if (!active_) return;
    active_ = false;
    // No ending signal may interrupt the restore half-way; one that came is handled after it.
    sigset_t set = endingSignalSet();
    sigset_t old;
    sigprocmask(SIG_BLOCK, &set, &old);
    restoreTerminal();
    for (size_t i = 0; i < signalCount; ++i) sigaction(endingSignals[i], &previousActions[i], nullptr);
    sigaction(SIGWINCH, &previousWinch, nullptr);
    sigprocmask(SIG_SETMASK, &old, nullptr);
}

void TerminalSession::write(const std::string& bytes) { writeAll(bytes.data(), bytes.size()); }

TerminalSession::Input TerminalSession::read(int timeoutMs, std::string& bytes) {
    struct pollfd fd {inputFd, POLLIN, 0};
    int ready = poll(&fd, 1, timeoutMs);
    if (ready <= 0) return Input::ok;  // timeout, or a signal (a resize) woke us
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

void TerminalSession::size(int& rows, int& columns) const {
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
