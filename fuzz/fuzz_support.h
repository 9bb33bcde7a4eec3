// Shared by the fuzz targets: a scratch folder laid out like the host's
// installation that is the working directory of the whole run, the input cut
// into lines or fields, and a check that stops the run when a property of
// the code under test does not hold.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/scratch_folder.h"

// A broken property is a finding like a crash: report it and stop.
#define FUZZ_CHECK(cond)                                                                    \
    do {                                                                                    \
        if (!(cond)) {                                                                      \
            std::fprintf(stderr, "%s:%d: property does not hold: %s\n", __FILE__, __LINE__, \
                         #cond);                                                            \
            std::abort();                                                                   \
        }                                                                                   \
    } while (0)

namespace fuzzsupport {

namespace fs = std::filesystem;

// Removes the scratch folder when the process ends normally.
struct ScratchFolder {
    std::string path;
    ~ScratchFolder() {
        std::error_code ec;
        fs::current_path(fs::temp_directory_path(ec), ec);
        if (!path.empty()) fs::remove_all(path, ec);
    }
};

// Creates the scratch folder on the first call and makes it the working
// directory, where the host-style paths of the module resolve.
inline const std::string &scratchRoot() {
    static ScratchFolder folder = [] {
        ScratchFolder f;
#ifdef FUZZ_SCRATCH_ROOT
        // The Windows build's are in its build folder, on the drive of the
        // paths the build gives the targets.
        const fs::path root = FUZZ_SCRATCH_ROOT;
#else
        const fs::path root = fs::temp_directory_path();
#endif
        f.path = testsupport::makeScratchFolder(root, "rover-fuzz");
        if (f.path.empty()) {
            std::fprintf(stderr, "cannot create a scratch folder below %s\n", root.string().c_str());
            std::abort();
        }
        fs::current_path(f.path);
        return f;
    }();
    return folder.path;
}

// Writes bytes to a file below the scratch folder (folders created).
inline void writeFile(const std::string &relative, const void *data, size_t size) {
    fs::path p = fs::path(scratchRoot()) / relative;
    fs::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char *>(data), static_cast<std::streamsize>(size));
}

// The input cut at a separator byte, each piece a text of its own (which may
// hold zero bytes); at most maxPieces, the last one taking the rest.
inline std::vector<std::string> split(const uint8_t *data, size_t size, char separator,
                                      size_t maxPieces) {
    std::vector<std::string> pieces(1);
    for (size_t i = 0; i < size; ++i) {
        const char c = static_cast<char>(data[i]);
        if (c == separator && pieces.size() < maxPieces)
            pieces.emplace_back();
        else
            pieces.back() += c;
    }
    return pieces;
}

}  // namespace fuzzsupport
