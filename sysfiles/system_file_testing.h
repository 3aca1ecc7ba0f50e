// Test support for the system-file updates: scripted answers to their questions, a record of
// what they showed, and file helpers on a test drive.
#pragma once

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "sysfiles/system_file.h"

namespace wf {

struct ScriptedDialogs {
    struct Question {
        bool file_found;
        int kind;
    };
    int answer = 1;
    std::string located_path;         // replaces the path when the file was not found
    std::function<void()> on_locate;  // runs when a path is located (to create the file)
    std::vector<Question> questions;
    std::vector<std::string> notes;

    SystemFileDialogs dialogs() {
        return {[this](bool found, int kind, std::string& path) {
                    questions.push_back({found, kind});
                    if (answer && !found) {
                        if (on_locate) on_locate();
                        path = located_path;
                    }
                    return answer;
                },
                [this](const std::string& text) { notes.push_back(text); }};
    }
};

// Makes every replacement fail at one step while alive.
class ScopedReplaceFailure {
  public:
    explicit ScopedReplaceFailure(ReplaceStep step) { fail_replace_step_for_tests(step); }
    ~ScopedReplaceFailure() { fail_replace_step_for_tests(std::nullopt); }
    ScopedReplaceFailure(const ScopedReplaceFailure&) = delete;
    ScopedReplaceFailure& operator=(const ScopedReplaceFailure&) = delete;
};

inline void write_host_file(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string read_host_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The names in a host directory, to see that no temporary file was left behind.
inline std::vector<std::string> host_names(const std::filesystem::path& directory) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A host directory of its own for the life of the object (a disk or a drive for the program).
class HostTempDir {
  public:
    HostTempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "wf-sys-XXXXXX").string();
        path_ = mkdtemp(pattern.data());
    }
    ~HostTempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    HostTempDir(const HostTempDir&) = delete;
    HostTempDir& operator=(const HostTempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::string str() const { return path_.string(); }

  private:
    std::filesystem::path path_;
};

}  // namespace wf
