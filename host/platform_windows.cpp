// Windows implementation of the platform layer. Loaded modules are the
// platform loader's own: found by file name with GetModuleHandleA, routines
// by GetProcAddress. Host-style paths go to the native file system, which
// takes both separators and ignores letter case itself.
//
// This file includes the platform's headers and not the host interface:
// the two declare DWORD differently (see platform.h).
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstring>

#include "platform.h"

// The image header of the module this code is linked into; the linker
// places it at the module's base address, which is its instance handle.
extern "C" IMAGE_DOS_HEADER __ImageBase;

namespace platform {
namespace {

bool isSeparator(char c) { return c == '\\' || c == '/'; }

bool isDirectory(const char *path) {
    DWORD attributes = GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// The file opened through the resolved path, or INVALID_HANDLE_VALUE.
// Folders are not opened: CreateFileA refuses them without backup semantics.
HANDLE openResolved(const char *hostPath, DWORD access, DWORD disposition) {
    char path[kMaxPathBytes];
    if (!resolveHostPath(hostPath, path, sizeof path)) return INVALID_HANDLE_VALUE;
    // Sharing everything: another program reading, writing or deleting the
    // file at the same moment never makes this open fail.
    return CreateFileA(path, access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, disposition,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

// ---------------------------------------------------------------- modules

ModuleHandle findLoadedModule(const char *fileName) {
    if (fileName == nullptr || fileName[0] == '\0') return nullptr;
    // The loader would add ".dll" to a name without an extension; a final
    // dot keeps the name exact, so "OrbiterSound" never finds "OrbiterSound.dll".
    char name[kMaxPathBytes];
    size_t len = std::strlen(fileName);
    const char *dot = std::strrchr(fileName, '.');
    const char *separator = std::strrchr(fileName, '\\');
    const char *slash = std::strrchr(fileName, '/');
    if (slash != nullptr && (separator == nullptr || slash > separator)) separator = slash;
    bool hasExtension = dot != nullptr && (separator == nullptr || dot > separator);
    if (len + 2 > sizeof name) return nullptr;
    std::memcpy(name, fileName, len + 1);
    if (!hasExtension) {
        name[len] = '.';
        name[len + 1] = '\0';
    }
    // No reference is taken: the handle stays valid while the host keeps the module.
    return reinterpret_cast<ModuleHandle>(GetModuleHandleA(name));
}

Routine findRoutine(ModuleHandle module, const char *name) {
    if (module == nullptr || name == nullptr) return nullptr;
    return reinterpret_cast<Routine>(GetProcAddress(static_cast<HMODULE>(module), name));
}

HINSTANCE ownInstance() { return reinterpret_cast<HINSTANCE>(&__ImageBase); }

Routine findOwnExport(const char *name) { return findRoutine(ownInstance(), name); }

// ---------------------------------------------------------------- host-style files

// The path as written with backslashes and repeated separators folded into
// one; letter case is left to the file system, which ignores it. Every
// folder on the way must exist; the final component need not.
bool resolveHostPath(const char *hostPath, char *out, size_t outSize) {
    if (hostPath == nullptr || out == nullptr || outSize == 0) return false;
    // Paths are at most kMaxPathBytes long, whatever the caller's buffer.
    if (outSize > kMaxPathBytes) outSize = kMaxPathBytes;
    out[0] = '\0';
    size_t used = 0;
    const char *p = hostPath;
    // A network path keeps its two leading separators.
    if (isSeparator(p[0]) && isSeparator(p[1])) {
        if (outSize < 3) return false;
        out[used++] = '\\';
        out[used++] = '\\';
        p += 2;
    }
    bool afterSeparator = false;
    for (; *p != '\0'; ++p) {
        if (isSeparator(*p)) {
            if (afterSeparator) continue;
            afterSeparator = true;
        } else {
            afterSeparator = false;
        }
        if (used + 2 > outSize) {
            out[0] = '\0';
            return false;
        }
        out[used++] = isSeparator(*p) ? '\\' : *p;
    }
    out[used] = '\0';
    if (used == 0) return false;
    // Each folder on the way: cut the path at its separator and ask. (A
    // network path's server and share are left to the open itself.)
    const bool network = used > 1 && out[0] == '\\' && out[1] == '\\';
    for (size_t i = 1; !network && i + 1 < used; ++i) {
        if (out[i] != '\\' || out[i - 1] == ':' || (i == 1 && out[0] == '\\')) continue;
        out[i] = '\0';
        bool folder = isDirectory(out);
        out[i] = '\\';
        if (!folder) {
            out[0] = '\0';
            return false;
        }
    }
    return true;
}

bool hostFileReadable(const char *hostPath) {
    HANDLE file = openResolved(hostPath, GENERIC_READ, OPEN_EXISTING);
    if (file == INVALID_HANDLE_VALUE) return false;
    CloseHandle(file);
    return true;
}

bool writeHostFile(const char *hostPath, const void *data, size_t size) {
    HANDLE file = openResolved(hostPath, GENERIC_WRITE, CREATE_ALWAYS);
    if (file == INVALID_HANDLE_VALUE) return false;
    const char *bytes = static_cast<const char *>(data);
    size_t done = 0;
    while (done < size) {
        DWORD chunk = size - done > 0x40000000u ? 0x40000000u : static_cast<DWORD>(size - done);
        DWORD written = 0;
        if (!WriteFile(file, bytes + done, chunk, &written, nullptr) || written == 0) break;
        done += written;
    }
    bool closed = CloseHandle(file) != 0;
    return closed && done == size;
}

long readHostFile(const char *hostPath, void *data, size_t size) {
    HANDLE file = openResolved(hostPath, GENERIC_READ, OPEN_EXISTING);
    if (file == INVALID_HANDLE_VALUE) return -1;
    char *bytes = static_cast<char *>(data);
    size_t done = 0;
    // long is 32 bits here: never read more than it can count.
    const size_t limit = size < 0x7fffffffu ? size : 0x7fffffffu;
    while (done < limit) {
        DWORD chunk = limit - done > 0x40000000u ? 0x40000000u : static_cast<DWORD>(limit - done);
        DWORD read = 0;
        if (!ReadFile(file, bytes + done, chunk, &read, nullptr) || read == 0) break;
        done += read;
    }
    CloseHandle(file);
    return static_cast<long>(done);
}

bool removeHostFile(const char *hostPath) {
    char path[kMaxPathBytes];
    if (!resolveHostPath(hostPath, path, sizeof path)) return false;
    return DeleteFileA(path) != 0;
}

std::FILE *openHostFile(const char *hostPath, const char *mode) {
    char path[kMaxPathBytes];
    if (mode == nullptr || !resolveHostPath(hostPath, path, sizeof path)) return nullptr;
    return std::fopen(path, mode);
}

}  // namespace platform
