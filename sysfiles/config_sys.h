// Raises the FILES= setting of the boot drive's Config.sys, with the user's consent.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "sysfiles/system_file.h"

namespace wf {

// The FILES value of a Config.sys text (read in text mode): the number after the first line
// whose command word is FILES followed by "=", 0 when there is no such line or no number.
int16_t files_setting_of(std::string_view text);

// The text with every FILES line's number replaced by required (whatever followed the number
// is dropped), or with the line FILES=required added at the end when no line had a number.
std::string rewrite_files_text(std::string_view text, int16_t required);

// The same on the file at a DOS path: 0 when it cannot be read.
int16_t read_files_setting(const std::string& path);
// Replaces the file with its rewritten text; 1 when the new file is in place, 0 when anything
// failed (the old file is then left byte for byte as it was).
int rewrite_files_setting(const std::string& path, int16_t required,
                          const SystemFileDialogs& dialogs);

// The boot drive's Config.sys as a DOS path ("C:\Config.sys"); empty when the boot drive is
// not known.
std::string default_config_sys_path();

// Asks and raises FILES to at least files; 1 when Config.sys was rewritten, else 0.
int update_config_sys(int16_t files, const SystemFileDialogs& dialogs);

}  // namespace wf
