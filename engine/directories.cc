#include "engine/directories.h"

#include <cerrno>

#include "dos/files.h"
#include "platform/system.h"
#include "script/fatal_error.h"

namespace wf {

namespace {

// Something of that name is there already, or the system refused: the dir_exists check that
// follows tells the two apart.
bool counts_as_created(int error) { return error == 0 || error == EEXIST || error == EACCES; }

[[noreturn]] void cannot_create(const std::string& destination_path) {
    fatal_error(FatalCode::DirectoryFailed, destination_path);
}

void build_path(const std::string& path, const std::string& destination_path) {
    if (make_path(path) != 0 || !dir_exists(path)) cannot_create(destination_path);
}

}  // namespace

void build_directories(EntryList<DestinationEntry>& destinations) {
    for (DestinationEntry& entry : destinations) {
        if (!is_installed(entry)) continue;
        build_path(entry.path, entry.path);
        for (const SubdirItem& subdir : entry.subdirectories) {
            if (entry.path.size() + subdir.name.size() > kSubdirPathLimit)
                fatal_error(FatalCode::DirectoryTooLong);
            build_path(entry.path + subdir.name, entry.path);
        }
    }
}

int make_path(const std::string& path) {
    if (path.size() > kMakePathLimit) {
        set_last_error(ENAMETOOLONG);
        return ENAMETOOLONG;
    }
    if (path.size() <= 3 && path.size() >= 2 && path[1] == ':') return 0;
    std::string copy = path;
    if (!copy.empty() && copy.back() == '\\') copy.pop_back();
    for (std::size_t i = 1; i < copy.size(); ++i) {
        if (copy[i] != '\\' || copy[i - 1] == ':') continue;
        int error = make_directory(copy.substr(0, i));
        if (!counts_as_created(error)) return error;
    }
    int error = make_directory(copy);
    return counts_as_created(error) ? 0 : error;
}

}  // namespace wf
