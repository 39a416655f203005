/*
 * Keeps one text in a per-user file that is handed over once. store() writes a temporary file and
 * renames it over the real one. take() renames the real file to a name of its own, reads it and
 * deletes it. Both begin with folder(), which creates and checks the directory on each call, so no
 * state is held between calls except the counter for claim names.
 */
#include "companions/HwParams/LaunchTextStore.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char* kFileName = "params";

// lstat() does not follow links, so a symbolic link to a directory is refused. The mask 077
// demands that group and others have no permission: 0700 passes, 0750 does not.
bool isPrivateFolder(const std::string& path)
{
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0)
        return false;
    return S_ISDIR(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & 077) == 0;
}

bool writeAll(int fd, const char* data, std::size_t size)
{
    // write() may take fewer bytes than asked, so the loop continues from where it stopped.
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        size -= std::size_t(written);
    }
    return true;
}

// A name no other reader of this process or another one uses at the same moment.
std::string claimName(const std::string& folder)
{
    static std::atomic<unsigned> counter{0};
    return folder + "/" + kFileName + ".taken." + std::to_string(getpid()) + "." + std::to_string(counter++);
}

} // namespace

std::string LaunchTextStore::folder()
{
    std::string path;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // A relative path is ignored, as it would depend on the working directory.
    if (runtime && runtime[0] == '/') {
        path = std::string(runtime) + "/tarvel";
    } else {
        const char* tmp = std::getenv("TMPDIR");
        path = std::string(tmp && tmp[0] == '/' ? tmp : "/tmp") + "/tarvel-" + std::to_string(geteuid());
    }
    // An existing entry is no error here. The check below decides whether it can be used.
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        return std::string();
    return isPrivateFolder(path) ? path : std::string();
}

std::string LaunchTextStore::filePath()
{
    const std::string dir = folder();
    return dir.empty() ? dir : dir + "/" + kFileName;
}

bool LaunchTextStore::store(const std::u16string& text)
{
    const std::string dir = folder();
    if (dir.empty() || text.size() > kMaxLength)
        return false;
    const std::string path = dir + "/" + kFileName;
    // Storing nothing means removing the file, and a file already absent counts as success.
    if (text.empty())
        return ::unlink(path.c_str()) == 0 || errno == ENOENT;

    // Created in the same folder because rename() replaces a file atomically only within one file
    // system.
    std::string temporary = path + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool written = ::fchmod(fd, 0600) == 0
        && writeAll(fd, reinterpret_cast<const char*>(text.data()), text.size() * sizeof(char16_t));
    // close() can report a late write error, so its result is tested before the rename.
    const bool closed = ::close(fd) == 0;
    if (!written || !closed || ::rename(temporary.c_str(), path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

std::optional<std::u16string> LaunchTextStore::take()
{
    const std::string dir = folder();
    if (dir.empty())
        return std::nullopt;
    const std::string path = dir + "/" + kFileName;
    const std::string claimed = claimName(dir);
    // Of several readers only one rename succeeds. The others find no file and get an empty text.
    if (::rename(path.c_str(), claimed.c_str()) != 0) {
        if (errno == ENOENT)
            return std::u16string();
        return std::nullopt;
    }

    // Stays nullopt if the claimed file is refused or a read fails. The file is deleted in either
    // case.
    std::optional<std::u16string> result;
    const int fd = ::open(claimed.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    struct stat st {};
    if (fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid()
        && std::size_t(st.st_size) <= kMaxLength * sizeof(char16_t)) {
        // An odd trailing byte is dropped: 5 bytes give 2 code units.
        std::u16string text(std::size_t(st.st_size) / sizeof(char16_t), u'\0');
        char* out = reinterpret_cast<char*>(text.data());
        std::size_t wanted = text.size() * sizeof(char16_t);
        std::size_t got = 0;
        bool failed = false;
        while (got < wanted) {
            const ssize_t n = ::read(fd, out + got, wanted - got);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                failed = n < 0;
                break;
            }
            got += std::size_t(n);
        }
        if (!failed) {
            // A file that ended early yields only the whole units read.
            text.resize(got / sizeof(char16_t));
            result = std::move(text);
        }
    }
    if (fd >= 0)
        ::close(fd);
    ::unlink(claimed.c_str());
    return result;
}
