#include "platform/host_directory.h"

#include <dirent.h>

#include <algorithm>
#include <cerrno>

namespace wf {

int list_host_directory(const std::string& host_directory, std::vector<std::string>& names) {
    names.clear();
    DIR* dir = opendir(host_directory.c_str());
    if (dir == nullptr) return errno;
    while (dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    closedir(dir);
    std::sort(names.begin(), names.end());
    return 0;
}

}  // namespace wf
