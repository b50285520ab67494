#pragma once
// The connection to QMP: one socket, lines of text each way, every wait bounded. A
// line longer than maxLineBytes is refused; after that the rest of it is skipped, so
// the next line can still be read.
#include <chrono>
#include <cstddef>
#include <string>

#include "platform/host/qmp/qmp_address.h"

class HeldSignals;

constexpr size_t maxLineBytes = 1024 * 1024;

class QmpSocket {
public:
    enum class Read { line, timedOut, closed, tooLong, failed, interrupted };

    explicit QmpSocket(HeldSignals& signals) : signals_(signals) {}
    ~QmpSocket();
    QmpSocket(const QmpSocket&) = delete;
    QmpSocket& operator=(const QmpSocket&) = delete;

    // False with why: no such socket, not a socket, permission denied, refused, an
    // unknown host, no connection within the time.
    bool connectTo(const QmpAddress& address, std::chrono::milliseconds timeout, std::string& error);
    // The next line without its CR LF. error says why for failed (the system's text).
    Read readLine(std::string& line, std::chrono::milliseconds timeout, std::string& error);
    // The whole text, or false with why (closed, timed out, interrupted).
    bool send(const std::string& text, std::chrono::milliseconds timeout, std::string& error);
    // The peer has gone or the socket failed: nothing more can be sent or read.
    bool lost() const { return lost_; }

private:
    using Clock = std::chrono::steady_clock;
    enum class Waited { ready, timedOut, interrupted, failed };
    // Waits for events on the socket until deadline; error says why it failed.
    Waited wait(short events, Clock::time_point deadline, std::string& error);
    bool connectUnix(const QmpAddress& address, Clock::time_point deadline, std::string& error);
    bool connectTcp(const QmpAddress& address, Clock::time_point deadline, std::string& error);
    bool finishConnect(const QmpAddress& address, Clock::time_point deadline, bool& interrupted, std::string& error);

    HeldSignals& signals_;
    int fd_ = -1;
    std::string buffer_;          // read, not yet handed out
    bool skippingLine_ = false;   // the rest of a line that was too long
    bool lost_ = false;
};
