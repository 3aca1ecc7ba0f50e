// The fuzz targets' sandboxes: a private directory for each, made once per process, with trees
// in it removed whatever a run left them as.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace wf::fuzz {

// A fresh directory below the temporary directory; without one a run would prove nothing.
inline std::filesystem::path make_sandbox_directory(const std::string& prefix) {
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    if (mkdtemp(pattern.data()) == nullptr) __builtin_trap();
    return pattern;
}

// Members may arrive read-only; the whole tree must still go. Links are not followed.
inline void remove_tree(const std::filesystem::path& tree) {
    namespace fs = std::filesystem;
    std::error_code ignored;
    for (auto it = fs::recursive_directory_iterator(tree, ignored);
         it != fs::recursive_directory_iterator(); it.increment(ignored))
        if (!it->is_symlink(ignored))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(tree, ignored);
}

}  // namespace wf::fuzz
