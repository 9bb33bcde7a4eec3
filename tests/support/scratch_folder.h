// A new empty folder of a name no other process or call has, below a given
// root: shared by the tests' scratch folders and the fuzz targets' (which
// link no test support, so this is all inline).
#pragma once

#ifdef _WIN32
#include <process.h>
#else
#include <stdlib.h>
#endif

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <system_error>

namespace testsupport {

// The folder's path, or an empty string when none could be made.
inline std::string makeScratchFolder(const std::filesystem::path &root, const std::string &prefix) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::create_directories(root, ec);
#ifdef _WIN32
    // No mkdtemp: the process id, the time and a counter make the name, and
    // creating the folder (which fails when it exists) claims it.
    static std::atomic<unsigned> counter{0};
    const auto stamp = static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count());
    for (int attempt = 0; attempt < 100; ++attempt) {
        const fs::path candidate = root / (prefix + "-" + std::to_string(_getpid()) + "-" +
                                           std::to_string(stamp % 1000000) + "-" + std::to_string(counter++));
        if (fs::create_directory(candidate, ec)) return candidate.string();
    }
    return {};
#else
    std::string pattern = (root / (prefix + "-XXXXXX")).string();
    return mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
#endif
}

}  // namespace testsupport
