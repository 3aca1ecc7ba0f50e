// What to do when the disks given are not the ones the installation starts from: the
// directory given first holds no first module (it holds a later one, or none), or a script
// module itself was given in place of the directory that holds it. The installer's own texts
// stay as they are; these lines follow them on standard error, in the log and in --check.
#pragma once

#include <string>
#include <vector>

namespace wf {

// For a first disk directory without BASE.001: what it holds and what to give instead, as
// "holds INSTALL.002: this looks like disk 2; give disk 1 first", to follow the directory's
// name. Empty when it holds BASE.001.
std::string first_disk_advice(const std::vector<std::string>& disk_directories,
                              const std::string& base_name);

// For a disk argument that is a script module file (INSTALL.001 given as the disk): the
// usage error's text, "PATH: this is the installation script, not a disk: give the directory
// that holds it (DIR)". Empty for any other argument.
std::string script_file_advice(const std::string& given, const std::string& base_name);

}  // namespace wf
