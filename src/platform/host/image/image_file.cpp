#include "platform/host/image/image_file.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

#include "platform/host/image/byte_source.h"
#include "platform/host/image/image_decoder.h"
#include "platform/host/pc/simulated_pc.h"
#include "platform/host/image/upper_memory_missing.h"

namespace {

// A pipe or FIFO silent this long gets one word on what the program waits for.
constexpr int quietPipeMs = 1000;
constexpr uintptr_t pageBytes = 4096;

std::string systemError(int e) { return std::strerror(e); }

// Waits until fd, opened without blocking, has data or its writers are gone. A FIFO
// nobody has opened for writing yet reports neither, so the wait covers it too.
bool waitForData(int fd, const std::string& waitingFor, ImageLoad& load, std::string& error) {
    pollfd p{fd, POLLIN, 0};
    int timeout = quietPipeMs;
    for (;;) {
        int n = ::poll(&p, 1, timeout);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = systemError(errno);
            return false;
        }
        if (n > 0) return true;
        if (load.onWait) load.onWait(waitingFor);
        timeout = -1;
    }
}

// Read through a small buffer the cache keeps and appended: the image's own buffer is never
// zeroed first, which for a 1 MB dump was half of what a --list run did.
constexpr size_t readPieceBytes = 64 * 1024;

bool readAll(int fd, bool pipe, const std::string& waitingFor, std::vector<uint8_t>& image, ImageLoad& load,
             std::string& error) {
    std::vector<uint8_t> piece(readPieceBytes);
    image.clear();
    // A file that has grown since it was measured is read on up to the address space.
    while (image.size() < SimulatedPc::addressLimit) {
        if (pipe && !waitForData(fd, waitingFor, load, error)) return false;
        size_t want = std::min(readPieceBytes, SimulatedPc::addressLimit - image.size());
        ssize_t n = ::read(fd, piece.data(), want);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n < 0) {
            error = systemError(errno);
            return false;
        }
        if (n == 0) break;
        image.insert(image.end(), piece.data(), piece.data() + n);
    }
    return true;
}

// Opens the file for reading; a FIFO without blocking, so the open cannot hang silently.
int openImage(const std::string& path, bool& pipe, std::string& error) {
    if (path == standardInputName) {
        if (::isatty(STDIN_FILENO)) {
            error = "is a terminal; pipe a memory image into it";
            return -1;
        }
        struct stat info {};
        pipe = ::fstat(STDIN_FILENO, &info) == 0 && !S_ISREG(info.st_mode);
        if (pipe) ::fcntl(STDIN_FILENO, F_SETFL, ::fcntl(STDIN_FILENO, F_GETFL) | O_NONBLOCK);
        return STDIN_FILENO;
    }
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
        error = "is a directory, not a memory image";
        return -1;
    }
    pipe = ::stat(path.c_str(), &info) == 0 && S_ISFIFO(info.st_mode);
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | (pipe ? O_NONBLOCK : 0));
    if (fd < 0) error = systemError(errno);
    return fd;
}

// Room for the image, no bytes yet: the file's size when it is a regular file, else the
// whole address space. Its pages are made in one call rather than one fault each: for a
// 1 MB dump that was a good part of a --list run.
std::vector<uint8_t> imageBuffer(int fd, bool standardInput) {
    size_t bytes = SimulatedPc::addressLimit;
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && !standardInput && info.st_size > 0 &&
        static_cast<uint64_t>(info.st_size) < bytes) {
        bytes = static_cast<size_t>(info.st_size) + 1;  // one more, to see the end without growing
    }
    std::vector<uint8_t> buffer;
    buffer.reserve(bytes);
    uintptr_t start = (reinterpret_cast<uintptr_t>(buffer.data()) + pageBytes - 1) & ~(pageBytes - 1);
    uintptr_t end = (reinterpret_cast<uintptr_t>(buffer.data()) + bytes) & ~(pageBytes - 1);
    if (end > start) ::madvise(reinterpret_cast<void*>(start), end - start, MADV_POPULATE_WRITE);  // a hint only
    return buffer;
}

// The file behind its head, for formats whose image lies further on (an ELF core's
// segments, the rest of a gzip stream): a regular file read anywhere, a pipe or FIFO only
// front to back from where the head ended.
class FileSource : public ByteSource {
public:
    FileSource(int fd, bool pipe, const std::vector<uint8_t>& head, const std::string& waitingFor, ImageLoad& load)
        : fd_(fd), pipe_(pipe), head_(head), position_(head.size()), waitingFor_(waitingFor), load_(load) {}

    bool read(uint64_t offset, uint8_t* to, size_t count, size_t& got, std::string& error) override {
        got = 0;
        if (offset < head_.size()) {
            got = static_cast<size_t>(std::min<uint64_t>(count, head_.size() - offset));
            std::memcpy(to, head_.data() + offset, got);
        }
        offset += got;
        if (got == count) return true;
        return pipe_ ? readOn(offset, to + got, count - got, got, error) : readAt(offset, to + got, count - got, got, error);
    }
    const char* what() const override { return "the file"; }

private:
    bool readAt(uint64_t offset, uint8_t* to, size_t count, size_t& got, std::string& error) {
        for (size_t done = 0; done < count;) {
            // No file reaches past off_t's range: the data ends there.
            if (offset + done > static_cast<uint64_t>(std::numeric_limits<off_t>::max())) break;
            ssize_t n = ::pread(fd_, to + done, count - done, static_cast<off_t>(offset + done));
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                error = systemError(errno);
                return false;
            }
            if (n == 0) break;
            done += static_cast<size_t>(n);
            got += static_cast<size_t>(n);
        }
        return true;
    }
    // One read of the pipe into to, waiting as for the head.
    bool readSome(uint8_t* to, size_t count, size_t& n, std::string& error) {
        for (;;) {
            if (!waitForData(fd_, waitingFor_, load_, error)) return false;
            ssize_t r = ::read(fd_, to, count);
            if (r < 0 && (errno == EINTR || errno == EAGAIN)) continue;
            if (r < 0) {
                error = systemError(errno);
                return false;
            }
            n = static_cast<size_t>(r);
            return true;
        }
    }
    bool readOn(uint64_t offset, uint8_t* to, size_t count, size_t& got, std::string& error) {
        if (offset < position_) {
            error = "the image would have to be read again from byte " + std::to_string(offset) +
                    ", which a pipe cannot give; save it into a file first";
            return false;
        }
        if (count > farthestStreamByte || offset > farthestStreamByte - count) {
            error = "the image needs bytes from byte " + std::to_string(offset) + " of the pipe on, further than the " +
                    std::to_string(farthestStreamByte >> 20) + " MiB this program reads from a pipe; save it into a "
                    "file first";
            return false;
        }
        uint8_t skipped[64 * 1024];
        while (position_ < offset && !ended_) {
            size_t n = 0;
            if (!readSome(skipped, static_cast<size_t>(std::min<uint64_t>(sizeof skipped, offset - position_)), n, error)) {
                return false;
            }
            ended_ = n == 0;
            position_ += n;
        }
        for (size_t done = 0; done < count && !ended_;) {
            size_t n = 0;
            if (!readSome(to + done, count - done, n, error)) return false;
            ended_ = n == 0;
            done += n;
            got += n;
            position_ += n;
        }
        return true;
    }

    int fd_;
    bool pipe_;
    const std::vector<uint8_t>& head_;
    uint64_t position_;  // of the pipe: bytes read from it
    bool ended_ = false;
    const std::string& waitingFor_;
    ImageLoad& load_;
};

}  // namespace

std::optional<SegmentOffset> findListOfLists(const std::vector<uint8_t>& image) {
    std::vector<ListOfListsCandidate> candidates = listOfListsCandidates(image);
    std::optional<size_t> chosen = chooseListOfLists(candidates);
    if (!chosen) return std::nullopt;
    return candidates[*chosen].address;
}

bool imageHolds(const ImageLoad& load, uint32_t linear) {
    if (linear >= load.bytes) return false;
    for (const AbsentRange& a : load.absent) {
        if (linear - a.linear < a.bytes) return false;
    }
    return true;
}

const char* imageFormatName(ImageFormat format) {
    static constexpr const char* names[] = {"raw", "elf32-core", "elf64-core"};
    return names[static_cast<int>(format)];
}

const char* imageViewName(ImageView view) {
    static constexpr const char* names[] = {"unknown", "physical", "linear", "translated"};
    return names[static_cast<int>(view)];
}

bool loadImageFile(const std::string& path, const std::optional<SegmentOffset>& lol, SimulatedPc& pc,
                   std::string& error, ImageLoad& load) {
    bool pipe = false;
    int fd = openImage(path, pipe, error);
    if (fd < 0) return false;
    std::vector<uint8_t> head = imageBuffer(fd, path == standardInputName);
    std::string waitingFor = path == standardInputName ? "waiting for the image on standard input"
                                                       : "waiting for a writer to send the image through the FIFO";
    bool read = readAll(fd, pipe, waitingFor, head, load, error);
    if (read && head.empty()) {
        error = "empty file, not a memory image";
        read = false;
    }
    std::vector<uint8_t> image;
    if (read) {
        FileSource file(fd, pipe, head, waitingFor, load);
        read = decodeImage(head, file, image, load, error);
    }
    if (fd == STDIN_FILENO) {
        if (pipe) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    } else {
        ::close(fd);
    }
    if (!read) return false;
    load.bytes = static_cast<uint32_t>(image.size());
    load.lolGiven = lol.has_value();
    // Searched on pc itself when it is the current PC, so the image is not copied.
    bool onPc = &SimulatedPc::current() == &pc;
    if (lol) {
        pc.setImage(std::move(image));
        pc.setListOfLists(lol->segment, lol->offset);
    } else {
        if (onPc) pc.setImage(std::move(image));
        load.candidates = onPc ? listOfListsCandidates(pc) : listOfListsCandidates(image);
        load.chosen = chooseListOfLists(load.candidates);
        if (!load.chosen) {
            if (onPc) pc.setImage({});
            error = "no DOS list of lists found in the image; give its address with --lol SEG:OFF";
            return false;
        }
        if (!onPc) pc.setImage(std::move(image));
        SegmentOffset found = load.candidates[*load.chosen].address;
        pc.setListOfLists(found.segment, found.offset);
    }
    if (onPc) findWhatUpperMemoryLacks(load);
    return true;
}

bool loadImageFile(const std::string& path, const std::optional<SegmentOffset>& lol, SimulatedPc& pc,
                   std::string& error) {
    ImageLoad load;
    return loadImageFile(path, lol, pc, error, load);
}
