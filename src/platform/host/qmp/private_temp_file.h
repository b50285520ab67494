#pragma once
// A temporary file only this user can read or write (mode 0600), under a name nobody can
// guess (mkstemp), in $TMPDIR or /tmp; removed when the object goes.
#include <string>

class PrivateTempFile {
public:
    PrivateTempFile() = default;
    ~PrivateTempFile();
    PrivateTempFile(const PrivateTempFile&) = delete;
    PrivateTempFile& operator=(const PrivateTempFile&) = delete;

    // False with the system's reason.
    bool create(const std::string& prefix, std::string& error);
    const std::string& path() const { return path_; }  // absolute
    // Its size now, or -1 when it cannot be read.
    long long size() const;

private:
    std::string path_;
    int fd_ = -1;
};
