// Files a run writes (--trace, --plot, --save and a script's saves). All are
// checked before anything is loaded, and each is written whole: into a new
// file beside it that takes its place once complete, so that a run that
// stops early, or a disk that fills, leaves the file that was there as it was.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace simcli {

// A file of the run: its absolute path, and how the user named it
// ("--plot=x.svg", "run.txt:3: save x.scn").
struct RunFile {
    std::string path;
    std::string named;
    bool scriptSave = false;  // a script may save one file more than once
};

// Why the outputs cannot be written, or empty. An output is refused when it
// is one of the inputs or the same file as another kind of output (a
// script may save one file more than once), when it is a folder or a
// read-only file, or when its folder is missing or no file can be made there.
std::string checkOutputs(const std::vector<RunFile> &outputs, const std::vector<RunFile> &inputs);

// One output file, written whole.
class OutputFile {
public:
    OutputFile() = default;
    OutputFile(const OutputFile &) = delete;
    OutputFile &operator=(const OutputFile &) = delete;
    ~OutputFile();  // an output not committed is removed; the old file stays

    // Makes the new file beside path; false with the reason.
    bool open(const std::string &path, std::string &why);
    std::FILE *stream() const { return file_; }
    // Closes the new file and puts it in the place of path; false with the reason.
    bool commit(std::string &why);

private:
    std::string path_, temp_;
    std::FILE *file_ = nullptr;
};

// Writes text as the whole file at path; false with the reason.
bool writeWholeFile(const std::string &path, const std::string &text, std::string &why);

}  // namespace simcli
