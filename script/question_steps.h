// Steps that the front ends which talk with a user take alike around their own questions: the
// search for the next installation's disk and the location of a system file that was not found.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace wf {

class Questions;

// "Config.sys" or "Autoexec.bat" for a kind of ask_system_file.
const std::string& system_file_name(int kind);

// After Yes to the next-module question: asks the front end for the next installation's disk
// until a disk holds its first module, which then is the distribution drive.
void wait_for_next_module_disk(Questions& questions, const std::string& program_path);

// The location of a system file that was not found: the user names its directory
// (name_directory; nullopt gives up) until the file is there or, when offer_creation (told
// whether the directory exists) says so, has been made empty in it. A file that cannot be made
// counts as still missing, and the user is asked again. 1 with path_to_use the file's path, 0
// when the user gave up.
int locate_system_file(
    int kind, std::string& path_to_use,
    const std::function<std::optional<std::string>()>& name_directory,
    const std::function<bool(const std::string& directory, bool directory_exists)>& offer_creation);

}  // namespace wf
