// Program-wide values that several subsystems read or set.
#pragma once

#include <string>
#include <vector>

namespace wf {

inline std::string script_base_name = "INSTALL";  // at most 8 characters
inline unsigned script_line_number = 0;           // lines read from the current module
inline std::string error_subject;                 // at most 79 characters
inline std::string error_target;                  // at most 79 characters
inline bool keep_attributes = false;              // ATTRIBSAVE
inline bool report_run_errors = false;            // RUNERRNOTIFY

// The installer's arguments as the DOS program would see them: program_arguments[0] is the
// installer's own DOS path (on the distribution drive), the rest are the DOS-style arguments
// (-Aname, /m) that remain after the Linux options were taken.
inline std::vector<std::string> program_arguments;

}  // namespace wf
