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
    if (make_path(path) != 0) cannot_create(destination_path);
    // A refusal that counted as created leaves its reason; the check must not replace it.
    const int error = last_error_number();
    const std::string host_path = last_error_host_path();
    if (dir_exists(path)) return;
    if (error != 0) set_last_error(error, host_path);
    cannot_create(destination_path);
}

}  // namespace

void build_directories(EntryList<DestinationEntry>& destinations) {
    for (DestinationEntry& entry : destinations) {
        if (!is_installed(entry)) continue;
        build_path(entry.path, entry.path);
        for (const SubdirItem& subdir : entry.subdirectories) {
            // The entry's closing backslash counts: 60 characters plus a name of 5 make 65 and
            // pass, a name of 6 ends the run.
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
    // A directory the system refused to make is why the next one has no parent: that refusal
    // is the error to report, not the ENOENT that follows it.
    int refused = 0;
    std::string refused_path;
    for (std::size_t i = 1; i <= copy.size(); ++i) {
        if (i < copy.size() && (copy[i] != '\\' || copy[i - 1] == ':')) continue;
        int error = make_directory(copy.substr(0, i));
        if (error == EACCES && refused == 0) {
            refused = error;
            refused_path = last_error_host_path();
        }
        if (counts_as_created(error)) continue;
        if (error == ENOENT && refused != 0) {
            set_last_error(refused, refused_path);
            return refused;
        }
        return error;
    }
    if (refused != 0) set_last_error(refused, refused_path);
    return 0;
}

}  // namespace wf
