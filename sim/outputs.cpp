// Output files: checked before the run, written beside and renamed into place.
#include "outputs.h"

#include <fcntl.h>
#ifdef _WIN32
#include <io.h>
#include <process.h>
#define getpid _getpid
#else
#include <unistd.h>
#endif

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace fs = std::filesystem;

namespace simcli {

namespace {

#ifndef O_BINARY
// Where the platform has no such flag, zero leaves the open flags unchanged.
constexpr int O_BINARY = 0;
#endif

// Where a file name leads: through symbolic links, to the file written.
fs::path resolved(const std::string &path) {
    std::error_code ec;
    // Resolves the part of the path that exists and normalises the rest, so an output not yet made
    // gets a usable path too.
    fs::path p = fs::weakly_canonical(path, ec);
    return ec ? fs::path(path).lexically_normal() : p;
}

bool sameFile(const std::string &a, const std::string &b) {
    std::error_code ec;
    // Equivalence needs both files to exist; it also matches hard links, which differ as paths.
    // Otherwise the resolved paths are compared.
    if (fs::exists(a, ec) && fs::exists(b, ec)) return fs::equivalent(a, b, ec) && !ec;
    return resolved(a) == resolved(b);
}

std::string folderOf(const fs::path &p) {
    const fs::path parent = p.parent_path();
    // A bare name such as x.svg has an empty parent, which stands for the current folder.
    return parent.empty() ? std::string(".") : parent.string();
}

}  // namespace

std::string checkOutputs(const std::vector<RunFile> &outputs, const std::vector<RunFile> &inputs) {
    for (size_t i = 0; i < outputs.size(); ++i) {
        const RunFile &out = outputs[i];
        auto refuse = [&](const std::string &why) { return "cannot write " + out.named + ": " + why; };
        std::error_code ec;
        const fs::file_status status = fs::status(out.path, ec);
        if (fs::is_directory(status)) return refuse("it is a folder");
        for (const RunFile &in : inputs)
            if (sameFile(out.path, in.path)) return refuse("it is an input of the run (" + in.named + ")");
        // Looking only at earlier outputs tests each pair once and names the earlier one in the
        // message.
        for (size_t j = 0; j < i; ++j) {
            if (!(out.scriptSave && outputs[j].scriptSave) && sameFile(out.path, outputs[j].path))
                return refuse("it is also written as " + outputs[j].named);
        }
        // Tested here because a rename may replace a read-only file: on POSIX it asks for write
        // permission on the folder, not on the file.
        if (fs::exists(status) && (status.permissions() & fs::perms::owner_write) == fs::perms::none)
            return refuse("it is read-only");
        const fs::path target = resolved(out.path);
        const fs::path folder = folderOf(target);
        const fs::file_status folderStatus = fs::status(folder, ec);
        if (!fs::exists(folderStatus)) return refuse("its folder " + folder.string() + " does not exist");
        if (!fs::is_directory(folderStatus)) return refuse(folder.string() + " is not a folder");
        // Never committed, so its destructor removes the trial file at the end of each pass.
        OutputFile probe;  // a file can be made there (removed again at once)
        std::string why;
        if (!probe.open(out.path, why)) return refuse(why);
    }
    return {};
}

OutputFile::~OutputFile() {
    if (file_ != nullptr) std::fclose(file_);
    if (!temp_.empty()) {
        std::error_code ec;
        fs::remove(temp_, ec);
    }
}

bool OutputFile::open(const std::string &path, std::string &why) {
    static unsigned counter = 0;
    const fs::path target = resolved(path);
    // The resolved target is kept so that commit() replaces the file a symbolic link leads to, not
    // the link.
    path_ = target.string();
    // In the target's own folder, so the rename need not cross file systems. For /a/x.svg, process
    // 42 and counter 0 the name is /a/.x.svg.simhost-42-0.
    const fs::path temp = fs::path(folderOf(target)) / ("." + target.filename().string() + ".simhost-" +
                                                        std::to_string(getpid()) + "-" + std::to_string(counter++));
    // O_EXCL makes the call fail if the name is taken, rather than truncate that file.
    const int fd = ::open(temp.string().c_str(), O_WRONLY | O_CREAT | O_EXCL | O_BINARY, 0666);
    if (fd < 0) {
        why = "cannot make a file in " + folderOf(target) + ": " + std::strerror(errno);
        return false;
    }
    // Set only once the file is made, so after a failed open the destructor removes nothing.
    temp_ = temp.string();
    file_ = fdopen(fd, "wb");
    if (file_ == nullptr) {
        why = std::string("cannot write ") + temp_ + ": " + std::strerror(errno);
        ::close(fd);
        return false;
    }
    return true;
}

bool OutputFile::commit(std::string &why) {
    if (file_ == nullptr) return why = "not open", false;
    // ferror reports an earlier failed write that a successful flush would hide.
    const bool written = std::fflush(file_) == 0 && !std::ferror(file_);
    // Saved now because fclose may change errno.
    const int error = errno;
    const bool closed = std::fclose(file_) == 0;
    // The stream is gone even if fclose failed; the destructor must not close it again.
    file_ = nullptr;
    if (!written || !closed) return why = "cannot write " + path_ + ": " + std::strerror(written ? errno : error), false;
    std::error_code ec;
    fs::rename(temp_, path_, ec);
    if (ec) {
        // Where renaming does not replace a file, the old one goes first.
        fs::remove(path_, ec);
        fs::rename(temp_, path_, ec);
    }
    if (ec) return why = "cannot put the new file in place of " + path_ + ": " + ec.message(), false;
    // Nothing is left for the destructor to remove.
    temp_.clear();
    return true;
}

bool writeWholeFile(const std::string &path, const std::string &text, std::string &why) {
    OutputFile file;
    if (!file.open(path, why)) return false;
    // Empty text passes, 0 equal to 0, and gives an empty file.
    if (std::fwrite(text.data(), 1, text.size(), file.stream()) != text.size()) {
        why = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    return file.commit(why);
}

}  // namespace simcli
