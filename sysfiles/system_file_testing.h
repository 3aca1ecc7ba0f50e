// Test support for the system-file updates: scripted answers to their questions, a record of
// what they showed, and file helpers on a test drive.
#pragma once

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "sysfiles/system_file.h"
#include "tests/support/host_files.h"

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
    std::optional<ReplaceStep> failing_step;  // every replacement fails there while set

    SystemFileDialogs dialogs() {
        return {[this](bool found, int kind, std::string& path) {
                    questions.push_back({found, kind});
                    if (answer && !found) {
                        if (on_locate) on_locate();
                        path = located_path;
                    }
                    return answer;
                },
                [this](const std::string& text) { notes.push_back(text); },
                {},
                [this](const std::string& path, const std::string& text) {
                    return replace_system_file(path, text, failing_step);
                }};
    }
};

// The names in a host directory, to see that no temporary file was left behind.
inline std::vector<std::string> host_names(const std::filesystem::path& directory) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace wf
