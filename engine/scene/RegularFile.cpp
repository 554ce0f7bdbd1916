/*
 * Reads a whole file and reports failure as a status with a reason. ReadRegularFile leaves the
 * work to ReadWhole and passes the result, good or bad, to FileReadLog before returning it.
 * ReadWhole checks type and size by path, opens the file, checks the type again on the open
 * descriptor, then reads in chunks under the same size limit.
 */
#include "engine/scene/RegularFile.h"

#include "engine/scene/FileReadLog.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Engine {

namespace {

const char* KindOf(mode_t mode) {
    if (S_ISDIR(mode)) {
        return "a folder";
    }
    if (S_ISFIFO(mode)) {
        return "a FIFO";
    }
    if (S_ISCHR(mode)) {
        return "a character device";
    }
    if (S_ISBLK(mode)) {
        return "a block device";
    }
    if (S_ISSOCK(mode)) {
        return "a socket";
    }
    return "not a regular file";
}

FileRead Failed(std::string reason) {
    return FileRead{FileRead::Status::Failed, {}, std::move(reason)};
}

std::string TooLarge(unsigned long long size, size_t maxBytes) {
    return fmt::format("it is {} bytes; at most {} are read from a file of this kind", size,
                       maxBytes);
}

FileRead ReadWhole(const std::filesystem::path& path, size_t maxBytes) {
    struct stat before {};
    if (::stat(path.c_str(), &before) != 0) {
        // errno is copied at once, since building the result may run library code that changes it.
        // Only ENOENT counts as Missing; a denied permission, for example, is Failed.
        const int err = errno;
        return FileRead{err == ENOENT ? FileRead::Status::Missing : FileRead::Status::Failed,
                        {},
                        std::strerror(err)};
    }
    if (!S_ISREG(before.st_mode)) {
        return Failed(NotRegular(before.st_mode));
    }
    if (static_cast<unsigned long long>(before.st_size) > maxBytes) {
        return Failed(TooLarge(static_cast<unsigned long long>(before.st_size), maxBytes));
    }
    // Non-blocking: what is opened may have been swapped for a FIFO since the check.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        const int err = errno;
        return FileRead{err == ENOENT ? FileRead::Status::Missing : FileRead::Status::Failed,
                        {},
                        std::strerror(err)};
    }
    struct stat opened {};
    // fstat describes the file that was really opened, whatever the path names by now, so a swap
    // after the first check is noticed here.
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
        ::close(fd);
        return Failed(NotRegular(opened.st_mode));
    }
    FileRead result{FileRead::Status::Ok, {}, {}};
    result.text.reserve(static_cast<size_t>(opened.st_size));
    char buffer[16384];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            // A signal interrupted the read before it returned data, so nothing is lost by trying
            // again.
            if (errno == EINTR) {
                continue;
            }
            // close may set errno, so the read's own error is kept first.
            const int err = errno;
            ::close(fd);
            return Failed(std::strerror(err));
        }
        // Zero bytes mean the end. An empty file ends here at once and is Ok with an empty text.
        if (n == 0) {
            break;
        }
        // A file that grows while it is read is held to the same limit.
        if (result.text.size() + static_cast<size_t>(n) > maxBytes) {
            ::close(fd);
            return Failed(TooLarge(result.text.size() + static_cast<size_t>(n), maxBytes) +
                          " (it grew while it was read)");
        }
        // The limit is tested before this append, so the text never exceeds maxBytes. With a limit
        // of 20000, chunks of 16384 and 3616 bytes just fit; one byte more fails.
        result.text.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    return result;
}

} // namespace

std::string NotRegular(unsigned mode) {
    return fmt::format("it is {}, not a regular file", KindOf(static_cast<mode_t>(mode)));
}

FileRead ReadRegularFile(const std::filesystem::path& path, size_t maxBytes) {
    FileRead read = ReadWhole(path, maxBytes);
    FileReadLog::Noted(path, read);
    return read;
}

} // namespace Engine
