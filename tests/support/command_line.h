// Test support: the Linux command line parsed from words, as the program would get them after
// its own name.
#pragma once

#include <string>
#include <vector>

#include "app/command_line.h"

namespace wf {

inline int parse_words(std::vector<std::string> words, CommandLine& command_line,
                       std::string& error) {
    words.insert(words.begin(), "wrenfold");
    std::vector<char*> argv;
    argv.reserve(words.size() + 1);
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    return parse_command_line(static_cast<int>(words.size()), argv.data(), command_line, error);
}

}  // namespace wf
