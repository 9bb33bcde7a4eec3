// The samples as a newcomer meets them: every sample the README lists runs
// with the README's own command, in a copy of the project whose build
// folder holds only what scripts/sample.sh builds, and passes its checks.
//
// What sample.sh builds is read from the script (its --target) and the
// build tool (every file that target depends on); files of the runtime
// folder that no build step makes (class configurations, the crew add-on's
// presence file) are written when the build is configured, which sample.sh
// does too.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "test_support.h"

namespace fs = std::filesystem;

namespace {

std::string readFile(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

std::vector<std::string> outputLines(const std::string &command) {
    std::vector<std::string> lines;
    FILE *pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return lines;
    std::string text;
    char buf[4096];
    for (size_t n; (n = fread(buf, 1, sizeof buf, pipe)) > 0;) text.append(buf, n);
    pclose(pipe);
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

bool contains(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }

// The build target scripts/sample.sh builds.
std::string sampleTarget() {
    const std::string script = readFile(fs::path(PROJECT_DIR) / "scripts/sample.sh");
    const size_t at = script.find("--target ");
    if (at == std::string::npos) return {};
    const size_t begin = at + 9;
    return script.substr(begin, script.find_first_of(" ;\n", begin) - begin);
}

// The files under the runtime folder that a build of only that target leaves there.
std::vector<fs::path> runtimeFilesOf(const std::string &target) {
    auto absolute = [](const std::string &path) {
        return (fs::path(path).is_absolute() ? fs::path(path) : fs::path(BUILD_DIR) / path).lexically_normal();
    };
    const std::string tool = std::string("'") + BUILD_TOOL + "' -C '" + BUILD_DIR + "' -t ";
    std::set<fs::path> made, built;
    for (const std::string &line : outputLines(tool + "targets all"))
        made.insert(absolute(line.substr(0, line.rfind(": "))));
    // Everything the target depends on, a level of the graph at a time:
    // "NAME:", "  input: RULE", "    PATH" ("| PATH", "|| PATH"), "  outputs:", ...
    std::set<std::string> seen{target};
    for (std::vector<std::string> level{target}; !level.empty();) {
        std::string query = tool + "query";
        for (const std::string &node : level) query += " '" + node + "'";
        level.clear();
        bool inputs = false;
        for (const std::string &line : outputLines(query)) {
            if (line.rfind("  ", 0) != 0 || line.rfind("  outputs:", 0) == 0) inputs = false;
            else if (line.rfind("  input:", 0) == 0) inputs = true;
            else if (inputs && line.rfind("    ", 0) == 0) {
                const std::string path = line.substr(line.find_first_not_of(" |"));
                if (seen.insert(path).second) level.push_back(path), built.insert(absolute(path));
            }
        }
    }
    std::vector<fs::path> files;
    for (const auto &entry : fs::recursive_directory_iterator(RUNTIME_DIR)) {
        if (entry.is_directory()) continue;
        const fs::path path = entry.path().lexically_normal();
        if (built.count(path) || !made.count(path)) files.push_back(path);
    }
    return files;
}

struct Sample {
    std::string name;
    std::vector<std::string> options;  // runs once more with each option the text names
    std::string ownCommands;           // a code block of its own, run in place of the command
};

// The "Samples" section: its command (the first code block, NAME standing
// for the sample) and a sample per "- **NAME**:" entry.
bool readSamples(std::string &command, std::vector<Sample> &samples) {
    const std::string readme = readFile(fs::path(PROJECT_DIR) / "README.md");
    const size_t begin = readme.find("\n## Samples");
    if (begin == std::string::npos) return false;
    const std::string section = readme.substr(begin, readme.find("\n## ", begin + 1) - begin);
    auto codeBlock = [](const std::string &text, std::string &code) {
        const size_t open = text.find("```sh\n");
        if (open == std::string::npos) return false;
        const size_t close = text.find("```", open + 6);
        code = text.substr(open + 6, close - open - 6);
        return true;
    };
    if (!codeBlock(section, command)) return false;
    size_t at = section.find("\n- **");
    while (at != std::string::npos) {
        const size_t next = section.find("\n- **", at + 1);
        const std::string entry = section.substr(at, next - at);
        Sample s;
        s.name = entry.substr(5, entry.find("**", 5) - 5);
        for (size_t tick = entry.find("(`--"); tick != std::string::npos; tick = entry.find("(`--", tick + 1))
            s.options.push_back(entry.substr(tick + 2, entry.find('`', tick + 2) - tick - 2));
        codeBlock(entry, s.ownCommands);
        samples.push_back(s);
        at = next;
    }
    return true;
}

TEST(ReadmeSamples, EachRunsWithTheReadmeCommandOnWhatSampleShBuilds) {
    if (std::string(BUILD_GENERATOR) != "Ninja")
        GTEST_SKIP() << "asks Ninja which files the sample build makes; this build uses " << BUILD_GENERATOR;
    std::string command;
    std::vector<Sample> samples;
    ASSERT_TRUE(readSamples(command, samples)) << "README.md: no Samples section with a command";
    ASSERT_TRUE(contains(command, "NAME")) << command;
    ASSERT_GE(samples.size(), 10u);
    const std::string target = sampleTarget();
    ASSERT_FALSE(target.empty()) << "scripts/sample.sh builds no --target";
    const std::vector<fs::path> files = runtimeFilesOf(target);
    ASSERT_FALSE(files.empty());

    // A copy of the project as a fresh clone has it after scripts/sample.sh.
    testsupport::ScratchDir clone;
    fs::create_directory_symlink(fs::path(PROJECT_DIR) / "scenarios", fs::path(clone.path()) / "scenarios");
    for (const fs::path &file : files) {
        const std::string relative = "build/runtime/" + file.lexically_relative(RUNTIME_DIR).string();
        if (file.filename() != "simhost") {
            clone.placeFile(file.string(), relative);
            continue;
        }
        // The program takes its own folder for the host's: a copy, not a link.
        const fs::path to = fs::path(clone.path()) / relative;
        fs::create_directories(to.parent_path());
        fs::copy_file(file, to);
    }

    for (const Sample &s : samples) {
        std::vector<std::string> runs;
        if (!s.ownCommands.empty()) {
            runs.push_back(s.ownCommands);
        } else {
            std::string run = command;
            for (size_t at; (at = run.find("NAME")) != std::string::npos;) run.replace(at, 4, s.name);
            while (!run.empty() && run.back() == '\n') run.pop_back();
            runs.push_back(run);
            for (const std::string &option : s.options) runs.push_back(run + " " + option);
        }
        for (const std::string &run : runs) {
            SCOPED_TRACE(run);
            std::remove((s.name + ".svg").c_str());
            const std::string script = clone.path() + "/run.sh";
            std::ofstream(script) << "set -e\n" << run << "\n";
            const testsupport::HostRun host = testsupport::runProgram("sh", script);
            EXPECT_EQ(host.status, 0) << host.output;
            EXPECT_TRUE(contains(host.output, " 0 failed")) << host.output;
            EXPECT_FALSE(contains(host.output, "checks: 0 passed")) << s.name << " has checks\n" << host.output;
            if (s.ownCommands.empty()) {
                EXPECT_TRUE(clone.exists(s.name + ".svg")) << "the picture in the current folder\n" << host.output;
            }
        }
    }
}

}  // namespace
