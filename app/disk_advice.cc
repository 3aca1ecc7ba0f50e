/*
 * Words the advice for a user who gave the wrong disk, judging by the numbered module names in a
 * host directory. One path looks at the first directory given and reports which disk it seems to
 * be; the other recognises a module file given in place of its directory. An empty result means
 * there is nothing to advise.
 */
#include "app/disk_advice.h"

#include <cerrno>

#include "platform/host_directory.h"

namespace wf {

namespace {

// The module number of a name BASE.NNN (without regard to case), or 0.
int module_number(const std::string& name, const std::string& base_name) {
    const std::string lower = ascii_lower(name);
    const std::string prefix = ascii_lower(base_name) + ".";
    // For base "INSTALL", "install.003" has the 8-character prefix and three more characters,
    // giving 3. "INSTALL.000" gives 0, just like a name that does not match.
    if (lower.size() != prefix.size() + 3 || lower.compare(0, prefix.size(), prefix) != 0) return 0;
    int number = 0;
    for (std::size_t i = prefix.size(); i < lower.size(); ++i) {
        if (lower[i] < '0' || lower[i] > '9') return 0;
        number = number * 10 + (lower[i] - '0');
    }
    return number;
}

// The lowest module number among the directory's names, and its name; 0 when none.
int lowest_module(const std::string& directory, const std::string& base_name, std::string& found) {
    std::vector<std::string> names;
    // A directory that cannot be listed counts as one without modules.
    if (list_host_directory(directory, names) != 0) return 0;
    int lowest = 0;
    for (const std::string& name : names) {
        const int number = module_number(name, base_name);
        if (number > 0 && (lowest == 0 || number < lowest)) {
            lowest = number;
            found = name;
        }
    }
    return lowest;
}

}  // namespace

std::string first_disk_advice(const std::vector<std::string>& disk_directories,
                              const std::string& base_name) {
    if (disk_directories.empty()) return {};
    const std::string first_module = base_name + ".001";
    std::string found;
    const int number = lowest_module(disk_directories.front(), base_name, found);
    if (number == 1) return {};
    // A disk 1 named later is put first already: none of the disks given holds it.
    if (number == 0) return "holds no " + first_module + ": give the directory of the first disk";
    return "holds " + found + ": this looks like disk " + std::to_string(number) +
           "; give disk 1 first";
}

std::string script_file_advice(const std::string& given, const std::string& base_name) {
    std::vector<std::string> names;
    // ENOTDIR picks out a path that is not a directory; a listable directory or another error gets
    // no advice.
    if (list_host_directory(given, names) != ENOTDIR) return {};
    const std::size_t slash = given.rfind('/');
    const std::string name = slash == std::string::npos ? given : given.substr(slash + 1);
    if (module_number(name, base_name) == 0) return {};
    // "INSTALL.001" gives ".", and "/INSTALL.001" gives "/", where cutting at the slash would
    // leave nothing.
    const std::string directory = slash == std::string::npos ? "."
                                  : slash == 0               ? "/"
                                                             : given.substr(0, slash);
    return given + ": this is the installation script, not a disk: give the directory that " +
           "holds it (" + directory + ")";
}

}  // namespace wf
