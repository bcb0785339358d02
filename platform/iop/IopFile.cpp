// Host stand-in for the IOP's file I/O (see IopFile.h).
#include "platform/iop/IopFile.h"

#include "platform/host/HostConfig.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <map>
#include <mutex>
#include <vector>

namespace {

// An open file behind a handle. Whether it may be written is settled at open, so kvoWrite refuses
// without asking the host.
struct OpenFile {
    int hostFd;
    bool writable;
};

std::mutex s_filesMutex;
std::map<int, OpenFile>& Files() {
    // Allocated once and never freed, so the table still exists for code that closes files while
    // statics are being destroyed.
    static auto* s_files = new std::map<int, OpenFile>;
    return *s_files;
}
// Handles are numbers of their own, not host descriptors. They start at 1, so 0 is not given out.
int s_nextHandle = 1;

// realpath() as a string; empty when the path does not resolve.
std::string RealPath(const std::string& path) {
    // With a null buffer realpath() allocates the result itself, so it has to be freed here.
    char* real = ::realpath(path.c_str(), nullptr);
    if (!real) return std::string();
    std::string result(real);
    std::free(real);
    return result;
}

bool Inside(const std::string& root, const std::string& path) {
    if (path == root) return true;
    // The separator is part of the prefix, so that /data/disc2 does not count as inside
    // /data/disc. The root "/" already ends in one.
    std::string prefix = root == "/" ? root : root + "/";
    return path.compare(0, prefix.size(), prefix) == 0;
}

bool Exists(const std::string& path) {
    struct stat st;
    // lstat() does not follow links, so a dangling link counts as existing. HostResolveUnder then
    // refuses it when it fails to resolve.
    return ::lstat(path.c_str(), &st) == 0;
}

// The entry of folder whose name equals component without regard to case
// (an exact match first); empty when there is none.
std::string MatchComponent(const std::string& folder, const std::string& component) {
    if (Exists(folder + "/" + component)) return component;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return std::string();
    std::string found;
    while (dirent* entry = ::readdir(dir)) {
        // When several entries differ only in case, the first in the folder's own order wins, and
        // that order is not sorted.
        if (::strcasecmp(entry->d_name, component.c_str()) == 0) {
            found = entry->d_name;
            break;
        }
    }
    ::closedir(dir);
    return found;
}

// Drops a trailing version ";N" (N digits, possibly none).
void StripVersion(std::string& name) {
    std::size_t semi = name.rfind(';');
    if (semi == std::string::npos) return;
    // "NAME;1" and "NAME;" both become "NAME", while "NAME;1a" is left whole because its suffix is
    // not all digits.
    for (std::size_t i = semi + 1; i < name.size(); ++i)
        if (name[i] < '0' || name[i] > '9') return;
    name.erase(semi);
}

std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// Splits "device:rest"; the device is lower-cased. False without a device.
bool SplitDevice(const std::string& name, std::string* device, std::string* rest) {
    std::size_t colon = name.find(':');
    // A leading colon names no device, so ":x" fails just as "x" does.
    if (colon == std::string::npos || colon == 0) return false;
    *device = Lower(name.substr(0, colon));
    *rest = name.substr(colon + 1);
    return true;
}

int HostAccess(int flags) {
    switch (flags & KVO_O_RDWR) {
        case KVO_O_WRONLY: return O_WRONLY;
        case KVO_O_RDWR: return O_RDWR;
        default: return O_RDONLY;
    }
}

// Copies the entry out under the lock, so the reading, writing and seeking that follow do not hold
// up other files. The copied descriptor is only good while nobody closes the handle.
bool LookUp(int fd, OpenFile* out) {
    std::lock_guard<std::mutex> lock(s_filesMutex);
    auto it = Files().find(fd);
    if (it == Files().end()) return false;
    *out = it->second;
    return true;
}

}  // namespace

bool HostResolveUnder(const std::string& folder, const std::string& relative,
                      std::string* hostPath) {
    // The root is resolved first because Inside compares it with another resolved path; a link in
    // the folder's own path would otherwise make each comparison fail.
    std::string root = RealPath(folder);
    if (root.empty()) return false;

    std::vector<std::string> components;
    std::string current;
    for (std::size_t i = 0; i <= relative.size(); ++i) {
        // Runs one step past the end with a made-up separator, which flushes the last component.
        // Empty and "." components are dropped, so "\\DIR\.\A" gives DIR and A.
        char c = i < relative.size() ? relative[i] : '/';
        if (c == '\\' || c == '/') {
            if (!current.empty() && current != ".") components.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    // Only the last component carries a version; a ";1" in a folder name stays.
    if (!components.empty()) StripVersion(components.back());

    std::string path = root;
    std::string existing = root;  // the longest prefix that exists
    bool missing = false;
    for (const std::string& component : components) {
        // A parent step or a drive/device form could leave the folder.
        if (component == ".." || component.find(':') != std::string::npos || component.empty())
            return false;
        // After the first missing component nothing below it can exist, so the rest is appended as
        // spelled. If only "dir" exists, "DIR\New\a" becomes root/dir/New/a.
        if (!missing) {
            std::string match = MatchComponent(path, component);
            if (match.empty()) {
                missing = true;
                path += "/" + component;
            } else {
                path += "/" + match;
                // For a file yet to be created, this ends as the deepest folder present, which is
                // what the link check below can resolve.
                existing = path;
            }
        } else {
            path += "/" + component;
        }
    }

    // What exists must resolve (no dangling link) to a place inside the
    // folder: a link that points out is refused.
    std::string real = RealPath(existing);
    if (real.empty() || !Inside(root, real)) return false;
    *hostPath = path;
    return true;
}

bool HostResolveDevicePath(const std::string& name, std::string* hostPath, bool* writable) {
    std::string device, rest;
    if (!SplitDevice(name, &device, &rest)) return false;
    const HostConfig& config = GetHostConfig();
    bool host;
    if (device == "cdrom0" || device == "cdrom")
        host = false;
    else if (device == "host0" || device == "host")
        host = true;
    else
        return false;
    // Set before the path is resolved, so it is filled in for a known device even when the call
    // then fails.
    if (writable) *writable = host;
    return HostResolveUnder(host ? config.hostDir : config.discDir, rest, hostPath);
}

bool HostResolveDiscPath(const std::string& name, std::string* hostPath) {
    std::string device, rest;
    if (SplitDevice(name, &device, &rest)) {
        if (device != "cdrom0" && device != "cdrom") return false;
    } else {
        // Without a device the whole name is taken as a path on the disc.
        rest = name;
    }
    return HostResolveUnder(GetHostConfig().discDir, rest, hostPath);
}

int kvoOpen(const char* name, int flags) {
    if (!name) return -EINVAL;
    std::string path;
    bool writable = false;
    if (!HostResolveDevicePath(name, &path, &writable)) return -ENOENT;
    // The access bits are a two-bit field: 1 is read only, 2 and 3 write. A field of 0 counts as
    // reading, in line with HostAccess.
    bool wantsWrite = (flags & KVO_O_RDWR) != KVO_O_RDONLY && (flags & KVO_O_RDWR) != 0;
    // Creating, truncating and appending change the folder too, so the disc refuses them even with
    // read-only access.
    if ((wantsWrite || (flags & (KVO_O_CREAT | KVO_O_TRUNC | KVO_O_APPEND))) && !writable)
        return -EACCES;

    int hostFlags = HostAccess(flags) | O_CLOEXEC;
    if (flags & KVO_O_CREAT) hostFlags |= O_CREAT;
    if (flags & KVO_O_TRUNC) hostFlags |= O_TRUNC;
    if (flags & KVO_O_APPEND) hostFlags |= O_APPEND;
    int fd = ::open(path.c_str(), hostFlags, 0644);
    if (fd < 0) return -errno;
    struct stat st;
    // open() succeeds on a folder when reading, so the type is checked afterwards. Anything but a
    // regular file is closed again and reported as a folder.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -EISDIR;
    }

    std::lock_guard<std::mutex> lock(s_filesMutex);
    int handle = s_nextHandle++;
    // Restarts at 1 before the counter can overflow into negative numbers, which callers take for
    // errors.
    if (s_nextHandle == INT_MAX) s_nextHandle = 1;
    Files()[handle] = OpenFile{fd, writable && (wantsWrite || (flags & KVO_O_APPEND))};
    return handle;
}

int kvoClose(int fd) {
    std::lock_guard<std::mutex> lock(s_filesMutex);
    auto it = Files().find(fd);
    if (it == Files().end()) return -EBADF;
    ::close(it->second.hostFd);
    Files().erase(it);
    return 0;
}

int kvoRead(int fd, void* buffer, int size) {
    OpenFile file;
    if (!LookUp(fd, &file)) return -EBADF;
    if (size < 0 || (size > 0 && !buffer)) return -EINVAL;
    auto* out = static_cast<char*>(buffer);
    int total = 0;
    // The host may deliver less than asked, so the loop goes on until the buffer is full or the
    // file ends.
    while (total < size) {
        ssize_t n = ::read(file.hostFd, out + total, static_cast<std::size_t>(size - total));
        if (n < 0) {
            if (errno == EINTR) continue;
            // Bytes already read have moved the file position, so they are reported instead of the
            // error. Only a failure with nothing read returns the negated error.
            return total > 0 ? total : -errno;
        }
        if (n == 0) break;
        total += static_cast<int>(n);
    }
    return total;
}

int kvoWrite(int fd, const void* buffer, int size) {
    OpenFile file;
    if (!LookUp(fd, &file)) return -EBADF;
    if (!file.writable) return -EACCES;
    if (size < 0 || (size > 0 && !buffer)) return -EINVAL;
    const auto* in = static_cast<const char*>(buffer);
    int total = 0;
    while (total < size) {
        // Short writes are continued from where they stopped, under the same rule for errors as in
        // kvoRead.
        ssize_t n = ::write(file.hostFd, in + total, static_cast<std::size_t>(size - total));
        if (n < 0) {
            if (errno == EINTR) continue;
            return total > 0 ? total : -errno;
        }
        total += static_cast<int>(n);
    }
    return total;
}

int kvoLseek(int fd, int offset, int whence) {
    OpenFile file;
    if (!LookUp(fd, &file)) return -EBADF;
    int hostWhence;
    switch (whence) {
        case KVO_SEEK_SET: hostWhence = SEEK_SET; break;
        case KVO_SEEK_CUR: hostWhence = SEEK_CUR; break;
        case KVO_SEEK_END: hostWhence = SEEK_END; break;
        default: return -EINVAL;
    }
    off_t pos = ::lseek(file.hostFd, offset, hostWhence);
    if (pos < 0) return -errno;
    // The int result cannot hold a position beyond INT_MAX, and a plain cast could turn it into a
    // false error code.
    if (pos > INT_MAX) return -EOVERFLOW;
    return static_cast<int>(pos);
}
