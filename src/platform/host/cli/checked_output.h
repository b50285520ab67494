#pragma once
// Standard output that notices when a write fails (a full disk, /dev/full, a closed
// pipe with SIGPIPE ignored), so the program can say so and exit 1 as GNU tools do,
// instead of ending silently with a cut report.
#include <streambuf>
#include <string>

class CheckedOutput : public std::streambuf {
public:
    explicit CheckedOutput(int fd) : fd_(fd) { setp(buffer_, buffer_ + sizeof buffer_); }
    CheckedOutput(const CheckedOutput&) = delete;
    CheckedOutput& operator=(const CheckedOutput&) = delete;

    // Writes what is buffered; false, with the system's reason for the first failed write
    // ("write error: No space left on device"), when any write failed.
    bool finish(std::string& error);

protected:
    int overflow(int c) override;
    int sync() override;
    std::streamsize xsputn(const char* data, std::streamsize count) override;

private:
    bool writeAll(const char* data, size_t count);
    bool drain();

    int fd_;
    int firstErrno_ = 0;
    char buffer_[1 << 16];
};
