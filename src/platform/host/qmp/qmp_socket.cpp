#include "platform/host/qmp/qmp_socket.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/host/qmp/held_signals.h"

namespace {

constexpr size_t readPieceBytes = 64 * 1024;
// How often a Unix socket whose queue of connections is full is tried again.
constexpr auto queueRetry = std::chrono::milliseconds(20);

std::string systemError(int e) { return std::strerror(e); }

// The texts for connect()'s errors that a user can act on.
std::string connectError(int e, const QmpAddress& address) {
    bool unixSocket = address.kind == QmpAddress::Kind::unixSocket;
    switch (e) {
    case ENOENT: return "no such socket; QEMU opens one with -qmp unix:PATH,server=on,wait=off";
    case EACCES:
    case EPERM: return "permission denied: this user may not connect to the socket";
    case ECONNREFUSED:
        return unixSocket ? "connection refused: nothing listens on the socket (has QEMU ended?)"
                          : "connection refused: nothing listens on port " + address.port + " of " + address.host;
    default: return "cannot connect: " + systemError(e);
    }
}

}  // namespace

QmpSocket::~QmpSocket() {
    if (fd_ >= 0) ::close(fd_);
}

QmpSocket::Waited QmpSocket::wait(short events, Clock::time_point deadline, std::string& error) {
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline - Clock::now());
        if (left.count() <= 0) return Waited::timedOut;
        timespec limit{static_cast<time_t>(left.count() / 1000000000), static_cast<long>(left.count() % 1000000000)};
        pollfd p{fd_, events, 0};
        int n = ::ppoll(&p, 1, &limit, signals_.waitMask());
        if (n > 0) return Waited::ready;
        if (n == 0) return Waited::timedOut;
        if (errno != EINTR) {
            error = systemError(errno);
            return Waited::failed;
        }
        if (signals_.caught() != 0) {
            error = "interrupted";
            return Waited::interrupted;
        }
    }
}

bool QmpSocket::connectTo(const QmpAddress& address, std::chrono::milliseconds timeout, std::string& error) {
    Clock::time_point deadline = Clock::now() + timeout;
    return address.kind == QmpAddress::Kind::unixSocket ? connectUnix(address, deadline, error)
                                                        : connectTcp(address, deadline, error);
}

bool QmpSocket::connectUnix(const QmpAddress& address, Clock::time_point deadline, std::string& error) {
    sockaddr_un where{};
    where.sun_family = AF_UNIX;
    if (address.path.size() >= sizeof where.sun_path) {
        error = "socket path too long: " + std::to_string(address.path.size()) + " bytes, at most " +
                std::to_string(sizeof where.sun_path - 1);
        return false;
    }
    std::memcpy(where.sun_path, address.path.c_str(), address.path.size() + 1);
    struct stat info {};
    if (::stat(address.path.c_str(), &info) == 0 && !S_ISSOCK(info.st_mode)) {
        error = S_ISDIR(info.st_mode) ? "is a directory, not a socket" : "is not a socket";
        return false;
    }
    fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd_ < 0) {
        error = "cannot make a socket: " + systemError(errno);
        return false;
    }
    for (;;) {
        if (::connect(fd_, reinterpret_cast<const sockaddr*>(&where), sizeof where) == 0) return true;
        if (errno == EINTR) continue;
        // A full queue of waiting clients: QEMU is not accepting, try again for a while.
        if (errno == EAGAIN && Clock::now() + queueRetry < deadline) {
            timespec pause{0, std::chrono::duration_cast<std::chrono::nanoseconds>(queueRetry).count()};
            if (::ppoll(nullptr, 0, &pause, signals_.waitMask()) < 0 && signals_.caught() != 0) {
                error = "interrupted";
                return false;
            }
            continue;
        }
        if (errno == EAGAIN) {
            error = "the socket's queue of waiting clients stays full: other clients hold it "
                    "(QEMU serves one client at a time on a QMP socket)";
            return false;
        }
        error = connectError(errno, address);
        return false;
    }
}

bool QmpSocket::connectTcp(const QmpAddress& address, Clock::time_point deadline, std::string& error) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    int looked = ::getaddrinfo(address.host.c_str(), address.port.c_str(), &hints, &found);
    if (looked != 0) {
        error = "cannot find host " + address.host + ": " + ::gai_strerror(looked);
        return false;
    }
    error = "no address for host " + address.host;
    bool connected = false;
    bool interrupted = false;
    for (addrinfo* a = found; a != nullptr && !connected && !interrupted; a = a->ai_next) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
        if (fd_ < 0) {
            error = "cannot make a socket: " + systemError(errno);
            continue;
        }
        int started = ::connect(fd_, a->ai_addr, a->ai_addrlen);
        if (started == 0) {
            connected = true;
        } else if (errno == EINPROGRESS) {
            connected = finishConnect(address, deadline, interrupted, error);
        } else {
            error = connectError(errno, address);
        }
    }
    ::freeaddrinfo(found);
    return connected;
}

bool QmpSocket::finishConnect(const QmpAddress& address, Clock::time_point deadline, bool& interrupted,
                              std::string& error) {
    Waited waited = wait(POLLOUT, deadline, error);
    interrupted = waited == Waited::interrupted;
    if (waited == Waited::timedOut) error = "no connection within the time allowed";
    if (waited != Waited::ready) return false;
    int e = 0;
    socklen_t size = sizeof e;
    ::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &e, &size);
    if (e != 0) {
        error = connectError(e, address);
        return false;
    }
    return true;
}

QmpSocket::Read QmpSocket::readLine(std::string& line, std::chrono::milliseconds timeout, std::string& error) {
    Clock::time_point deadline = Clock::now() + timeout;
    char piece[readPieceBytes];
    for (;;) {
        size_t end = buffer_.find('\n');
        if (skippingLine_ && end != std::string::npos) {
            buffer_.erase(0, end + 1);
            skippingLine_ = false;
            continue;
        }
        if (skippingLine_) {
            buffer_.clear();
        } else if (end != std::string::npos) {
            line = buffer_.substr(0, end);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            buffer_.erase(0, end + 1);
            return Read::line;
        } else if (buffer_.size() > maxLineBytes) {
            buffer_.clear();
            skippingLine_ = true;
            return Read::tooLong;
        }
        if (lost_) return Read::closed;
        Waited waited = wait(POLLIN, deadline, error);
        if (waited == Waited::timedOut) return Read::timedOut;
        if (waited == Waited::interrupted) return Read::interrupted;
        if (waited == Waited::failed) {
            lost_ = true;
            return Read::failed;
        }
        ssize_t n = ::recv(fd_, piece, sizeof piece, 0);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n < 0) {
            error = systemError(errno);
            lost_ = true;
            return Read::failed;
        }
        if (n == 0) {
            lost_ = true;
            return Read::closed;
        }
        buffer_.append(piece, static_cast<size_t>(n));
    }
}

bool QmpSocket::send(const std::string& text, std::chrono::milliseconds timeout, std::string& error) {
    Clock::time_point deadline = Clock::now() + timeout;
    for (size_t done = 0; done < text.size();) {
        if (lost_) {
            error = "the connection is closed";
            return false;
        }
        ssize_t n = ::send(fd_, text.data() + done, text.size() - done, MSG_NOSIGNAL);
        if (n >= 0) {
            done += static_cast<size_t>(n);
            continue;
        }
        if (errno == EINTR) continue;
        if (errno != EAGAIN) {
            error = errno == EPIPE || errno == ECONNRESET ? "the connection is closed" : systemError(errno);
            lost_ = true;
            return false;
        }
        Waited waited = wait(POLLOUT, deadline, error);
        if (waited == Waited::timedOut) error = "QEMU takes nothing more on the socket";
        if (waited != Waited::ready) return false;
    }
    return true;
}
