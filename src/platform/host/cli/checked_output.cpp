#include "platform/host/cli/checked_output.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

bool CheckedOutput::writeAll(const char* data, size_t count) {
    if (firstErrno_ != 0) return false;  // the output is cut already: write nothing more
    while (count > 0) {
        ssize_t n = ::write(fd_, data, count);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            firstErrno_ = n < 0 ? errno : EIO;
            return false;
        }
        data += n;
        count -= static_cast<size_t>(n);
    }
    return true;
}

bool CheckedOutput::drain() {
    size_t pending = static_cast<size_t>(pptr() - pbase());
    setp(buffer_, buffer_ + sizeof buffer_);
    return writeAll(buffer_, pending);
}

int CheckedOutput::overflow(int c) {
    if (!drain()) return traits_type::eof();
    if (c != traits_type::eof()) {
        *pptr() = static_cast<char>(c);
        pbump(1);
    }
    return traits_type::not_eof(c);
}

int CheckedOutput::sync() { return drain() ? 0 : -1; }

std::streamsize CheckedOutput::xsputn(const char* data, std::streamsize count) {
    if (count < epptr() - pptr()) {
        std::memcpy(pptr(), data, static_cast<size_t>(count));
        pbump(static_cast<int>(count));
        return count;
    }
    if (!drain() || !writeAll(data, static_cast<size_t>(count))) return 0;
    return count;
}

bool CheckedOutput::finish(std::string& error) {
    drain();
    if (firstErrno_ == 0) return true;
    error = std::string("write error: ") + std::strerror(firstErrno_);
    return false;
}
