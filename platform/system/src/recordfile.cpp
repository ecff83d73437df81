#include "system/recordfile.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// As many links as the kernel itself follows.
constexpr int kMaxLinks = 40;
constexpr int kNameAttempts = 100;

// The folder part of a path, with its trailing slash ("" for a bare name).
std::string folderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

bool inGroup(gid_t gid) {
    if (gid == getegid()) return true;
    const int n = getgroups(0, nullptr);
    if (n <= 0) return false;
    std::vector<gid_t> groups(static_cast<size_t>(n));
    const int got = getgroups(n, groups.data());
    for (int i = 0; i < got; ++i)
        if (groups[static_cast<size_t>(i)] == gid) return true;
    return false;
}

// Whether the mode bits let us write the file, read as the kernel reads them for anyone but
// root: the owner's bits for its owner, else the group's, else the others'. The rename that
// replaces a file needs only the folder's right, so this is what keeps a read-only file, or one
// of another user, as it is; root gets no exception, and access() adds what ACLs forbid.
bool mayWrite(const char* path, const struct stat& st) {
    mode_t bit = S_IWOTH;
    if (st.st_uid == geteuid())
        bit = S_IWUSR;
    else if (inGroup(st.st_gid))
        bit = S_IWGRP;
    return (st.st_mode & bit) != 0 && faccessat(AT_FDCWD, path, W_OK, AT_EACCESS) == 0;
}

// Follows symbolic links to the file that is really replaced. *existed tells whether that file
// is there; anything there that is not a regular file is refused, and so is a link of another
// user than us or root: resolving links here bypasses the kernel's guard against links planted
// in shared sticky folders, so this is that guard.
bool resolveTarget(const char* path, std::string* target, struct stat* st, bool* existed) {
    *target = path;
    for (int links = 0;; ++links) {
        if (lstat(target->c_str(), st) != 0) {
            if (errno != ENOENT) return false;
            *existed = false;  // a missing folder shows when the new file is created
            return true;
        }
        if (S_ISREG(st->st_mode)) {
            *existed = true;
            return true;
        }
        if (!S_ISLNK(st->st_mode) || links == kMaxLinks) return false;
        if (st->st_uid != geteuid() && st->st_uid != 0) return false;
        char link[PATH_MAX];
        const ssize_t n = readlink(target->c_str(), link, sizeof link);
        if (n <= 0 || static_cast<size_t>(n) == sizeof link) return false;
        const std::string to(link, static_cast<size_t>(n));
        // A relative link is relative to the folder that holds it.
        *target = to[0] == '/' ? to : folderOf(*target) + to;
    }
}

std::string nameSuffix() {
    static std::atomic<uint64_t> counter{0};
    struct timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    uint64_t x = (static_cast<uint64_t>(getpid()) << 32) ^ static_cast<uint64_t>(ts.tv_nsec) ^
                 (counter.fetch_add(1) * 0x9E3779B97F4A7C15ull);
    static const char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::string suffix;
    for (int i = 0; i < 8; ++i) {
        suffix += kDigits[x % 62];
        x /= 62;
    }
    return suffix;
}

// Not mkstemp: its 0600 would hide the mode a new file should get from the umask and the
// folder's default ACL, which open applies to 0666 just as fopen does. The temporary's name
// does not grow with the target's, so a target of the longest name the folder allows can be
// written too.
int createBeside(const std::string& target, mode_t mode, std::string* temp) {
    const std::string stem = folderOf(target) + ".ondral-";
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        *temp = stem + nameSuffix();
        const int fd = open(temp->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

bool writeAll(int fd, const unsigned char* bytes, size_t size) {
    while (size > 0) {
        const ssize_t n = write(fd, bytes, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Gives an existing file's owner and mode to its replacement. Only root may hand a file to
// another owner; anyone else's replacement is simply theirs, as a new file would be.
bool takeOver(int fd, const struct stat& old) {
    if (old.st_uid != geteuid() || old.st_gid != getegid()) {
        [[maybe_unused]] const int owned = fchown(fd, old.st_uid, old.st_gid);
    }
    return fchmod(fd, old.st_mode & 07777) == 0;
}

// The rename is durable once the folder itself reaches the disk; the file is already replaced,
// so a failure here changes nothing for the caller.
void syncFolder(const std::string& target) {
    const std::string folder = folderOf(target);
    const int fd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

}  // namespace

extern "C" BOOL ReadRecordFile(const char* path, void* record, size_t size, size_t* got) {
    if (got != nullptr) *got = 0;
    if (path == nullptr || got == nullptr || (record == nullptr && size > 0)) return FALSE;
    // Without O_NONBLOCK opening a FIFO waits for a writer, for ever; a device may never end.
    // Only a regular file is a record file, and it never blocks once its type is known.
    const int fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return FALSE;
    struct stat st;
    const int flags = fcntl(fd, F_GETFL);
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || flags < 0 ||
        fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        close(fd);
        return FALSE;
    }
    auto* bytes = static_cast<unsigned char*>(record);
    size_t total = 0;
    bool ok = true;
    while (total < size) {
        const ssize_t n = read(fd, bytes + total, size - total);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) ok = false;
        if (n <= 0) break;
        total += static_cast<size_t>(n);
    }
    close(fd);
    if (!ok) return FALSE;
    *got = total;
    return TRUE;
}

extern "C" BOOL WriteRecordFile(const char* path, const void* record, size_t size) {
    if (path == nullptr || *path == '\0' || (record == nullptr && size > 0)) return FALSE;
    std::string target;
    struct stat old;
    bool existed = false;
    if (!resolveTarget(path, &target, &old, &existed)) return FALSE;
    if (existed && !mayWrite(target.c_str(), old)) return FALSE;

    std::string temp;
    // An existing file's mode is given back below; until then only we may read the new one.
    const int fd = createBeside(target, existed ? 0600 : 0666, &temp);
    if (fd < 0) return FALSE;
    bool ok = (!existed || takeOver(fd, old)) &&
              writeAll(fd, static_cast<const unsigned char*>(record), size) && fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    if (ok && rename(temp.c_str(), target.c_str()) == 0) {
        syncFolder(target);
        return TRUE;
    }
    unlink(temp.c_str());
    return FALSE;
}
