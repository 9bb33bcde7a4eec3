// POSIX implementation of the platform layer (Linux and other ELF systems
// with the GNU dynamic loader). The Windows one, platform_windows.cpp, sits
// beside it.
#include "platform.h"

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace platform {
namespace {

// ---------------------------------------------------------------- modules

// The loader's record of the object that holds this function: the same value
// the loader's dlopen returns for this module.
void *ownLinkMap() {
    Dl_info info;
    void *linkMap = nullptr;
    if (dladdr1(reinterpret_cast<void *>(&ownLinkMap), &info, &linkMap, RTLD_DL_LINKMAP) == 0)
        return nullptr;
    return linkMap;
}

// The base address at which the object holding addr was mapped, or null.
const void *objectBase(const void *addr) {
    Dl_info info;
    if (dladdr(addr, &info) == 0) return nullptr;
    return info.dli_fbase;
}

const void *moduleBase(void *handle) {
    auto *map = static_cast<link_map *>(handle);
    if (map == nullptr) return nullptr;
    // l_addr is the load bias; the first mapped address is found via l_ld.
    return objectBase(map->l_ld);
}

// dlsym searches a module's dependencies too; keep only what the module
// itself exports, as GetProcAddress does.
Routine exportedBy(void *handle, const char *name) {
    if (handle == nullptr || name == nullptr) return nullptr;
    void *sym = dlsym(handle, name);
    if (sym == nullptr) return nullptr;
    if (objectBase(sym) != moduleBase(handle)) return nullptr;
    return reinterpret_cast<Routine>(sym);
}

const char *baseName(const char *path) {
    const char *slash = std::strrchr(path, '/');
    return slash != nullptr ? slash + 1 : path;
}

bool endsWithIgnoreCase(const char *text, size_t len, const char *suffix) {
    size_t n = std::strlen(suffix);
    return len >= n && strncasecmp(text + len - n, suffix, n) == 0;
}

// "OrbiterSound.dll" matches "OrbiterSound.dll" and "OrbiterSound.so".
bool moduleNameMatches(const char *fileName, const char *wanted) {
    if (strcasecmp(fileName, wanted) == 0) return true;
    size_t wantedLen = std::strlen(wanted);
    if (!endsWithIgnoreCase(wanted, wantedLen, ".dll")) return false;
    size_t stem = wantedLen - 4;
    return std::strlen(fileName) == stem + 3 && strncasecmp(fileName, wanted, stem) == 0 &&
           strcasecmp(fileName + stem, ".so") == 0;
}

struct ModuleSearch {
    const char *wanted;
    char path[kMaxPathBytes];
    bool found;
};

int visitLoadedObject(dl_phdr_info *info, size_t, void *data) {
    auto *search = static_cast<ModuleSearch *>(data);
    if (info->dlpi_name == nullptr || info->dlpi_name[0] == '\0') return 0;
    if (!moduleNameMatches(baseName(info->dlpi_name), search->wanted)) return 0;
    size_t len = std::strlen(info->dlpi_name);
    if (len >= sizeof search->path) return 0;
    std::memcpy(search->path, info->dlpi_name, len + 1);
    search->found = true;
    return 1;
}

// ---------------------------------------------------------------- paths

bool isSeparator(char c) { return c == '\\' || c == '/'; }

bool exists(const char *path) {
    struct stat st;
    return stat(path, &st) == 0;
}

// Looks in directory dir for an entry named like name[0..len) in any letter
// case; on success replaces the component at out+at with the entry's name.
// Reads the directory with getdents64 into a stack buffer: no allocation.
bool findIgnoringCase(const char *dir, char *out, size_t at, size_t outSize, const char *name,
                      size_t len) {
    int fd = open(dir[0] != '\0' ? dir : ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    alignas(8) char buffer[4096];
    bool found = false;
    for (;;) {
        long n = syscall(SYS_getdents64, fd, buffer, sizeof buffer);
        if (n <= 0) break;
        for (long pos = 0; pos < n && !found;) {
            auto *entry = reinterpret_cast<dirent64 *>(buffer + pos);
            pos += entry->d_reclen;
            const char *entryName = entry->d_name;
            if (std::strlen(entryName) == len && strncasecmp(entryName, name, len) == 0) {
                if (at + len + 1 > outSize) break;
                std::memcpy(out + at, entryName, len);
                out[at + len] = '\0';
                found = true;
            }
        }
        if (found) break;
    }
    close(fd);
    return found;
}

int openResolved(const char *hostPath, int flags, mode_t mode = 0) {
    char path[kMaxPathBytes];
    if (!resolveHostPath(hostPath, path, sizeof path)) return -1;
    int fd;
    do {
        fd = open(path, flags | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    // POSIX opens a folder for reading; the host's platform opens files only.
    struct stat st;
    if (fd >= 0 && (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode))) {
        close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

ModuleHandle findLoadedModule(const char *fileName) {
    if (fileName == nullptr || fileName[0] == '\0') return nullptr;
    ModuleSearch search{fileName, {}, false};
    dl_iterate_phdr(visitLoadedObject, &search);
    if (!search.found) return nullptr;
    // A handle without a lasting reference, as GetModuleHandleA gives.
    void *handle = dlopen(search.path, RTLD_LAZY | RTLD_NOLOAD);
    if (handle != nullptr) dlclose(handle);
    return handle;
}

Routine findRoutine(ModuleHandle module, const char *name) { return exportedBy(module, name); }

HINSTANCE ownInstance() { return static_cast<HINSTANCE>(ownLinkMap()); }

Routine findOwnExport(const char *name) { return exportedBy(ownLinkMap(), name); }

bool resolveHostPath(const char *hostPath, char *out, size_t outSize) {
    if (hostPath == nullptr || out == nullptr || outSize == 0) return false;
    size_t used = 0;
    out[0] = '\0';
    const char *p = hostPath;
    if (isSeparator(*p)) {
        if (outSize < 2) return false;
        out[used++] = '/';
        out[used] = '\0';
        while (isSeparator(*p)) ++p;
    }
    while (*p != '\0') {
        const char *end = p;
        while (*end != '\0' && !isSeparator(*end)) ++end;
        size_t len = static_cast<size_t>(end - p);
        bool last = true;
        for (const char *q = end; *q != '\0'; ++q)
            if (!isSeparator(*q)) {
                last = false;
                break;
            }
        if (used + len + 1 > outSize) return false;
        char dir[kMaxPathBytes];
        if (used + 1 > sizeof dir) return false;  // the caller's buffer may be larger
        std::memcpy(dir, out, used + 1);
        if (used > 1 && dir[used - 1] == '/') dir[used - 1] = '\0';
        std::memcpy(out + used, p, len);
        out[used + len] = '\0';
        bool isSpecial = (len == 1 && p[0] == '.') || (len == 2 && p[0] == '.' && p[1] == '.');
        if (!isSpecial && !exists(out)) {
            if (!findIgnoringCase(dir, out, used, outSize, p, len) && !last) return false;
        }
        used += len;
        p = end;
        while (isSeparator(*p)) ++p;
        if (*p != '\0') {
            if (used + 2 > outSize) return false;
            out[used++] = '/';
            out[used] = '\0';
        }
    }
    return used > 0;
}

bool hostFileReadable(const char *hostPath) {
    int fd = openResolved(hostPath, O_RDONLY);
    if (fd < 0) return false;
    close(fd);
    return true;
}

bool writeHostFile(const char *hostPath, const void *data, size_t size) {
    int fd = openResolved(hostPath, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return false;
    const char *bytes = static_cast<const char *>(data);
    size_t done = 0;
    while (done < size) {
        ssize_t n = write(fd, bytes + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    bool ok = close(fd) == 0 && done == size;
    return ok;
}

long readHostFile(const char *hostPath, void *data, size_t size) {
    int fd = openResolved(hostPath, O_RDONLY);
    if (fd < 0) return -1;
    char *bytes = static_cast<char *>(data);
    size_t done = 0;
    while (done < size) {
        ssize_t n = read(fd, bytes + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    close(fd);
    return static_cast<long>(done);
}

bool removeHostFile(const char *hostPath) {
    char path[kMaxPathBytes];
    if (!resolveHostPath(hostPath, path, sizeof path)) return false;
    return unlink(path) == 0;
}

std::FILE *openHostFile(const char *hostPath, const char *mode) {
    char path[kMaxPathBytes];
    if (mode == nullptr || !resolveHostPath(hostPath, path, sizeof path)) return nullptr;
    return std::fopen(path, mode);
}

}  // namespace platform
