#include "platform/host/qmp/private_temp_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr const char* defaultTemporaryFolder = "/tmp";

// $TMPDIR when it names a folder, made absolute: the file's name goes to another process.
std::string temporaryFolder() {
    const char* given = std::getenv("TMPDIR");
    std::string folder = given != nullptr && *given != '\0' ? given : defaultTemporaryFolder;
    char resolved[PATH_MAX];
    struct stat info {};
    if (::realpath(folder.c_str(), resolved) == nullptr || ::stat(resolved, &info) != 0 || !S_ISDIR(info.st_mode)) {
        return defaultTemporaryFolder;
    }
    return resolved;
}

}  // namespace

PrivateTempFile::~PrivateTempFile() {
    if (fd_ < 0) return;
    ::unlink(path_.c_str());
    ::close(fd_);
}

bool PrivateTempFile::create(const std::string& prefix, std::string& error) {
    std::string pattern = temporaryFolder() + "/" + prefix + "-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    // mkstemp makes the file 0600 and opens it with O_EXCL.
    fd_ = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd_ < 0) {
        error = "cannot make a temporary file in " + pattern.substr(0, pattern.rfind('/')) + ": " + std::strerror(errno);
        return false;
    }
    path_ = name.data();
    return true;
}

long long PrivateTempFile::size() const {
    struct stat info {};
    if (fd_ < 0 || ::fstat(fd_, &info) != 0) return -1;
    return static_cast<long long>(info.st_size);
}
