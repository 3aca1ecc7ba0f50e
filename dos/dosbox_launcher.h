// The launcher of a finished installation: a DOSBox configuration that mounts the drives as the
// run had them, applies what the installation changed for DOS (the SET lines and the PATH of
// AUTOEXEC.BAT, with DOSBox's own Z:\ kept on the path, and CONFIG.SYS's FILES= where the
// DOSBox has a setting for it), and leaves the user at the DOS prompt in the first destination.
// DOSBox never runs CONFIG.SYS or AUTOEXEC.BAT itself, so without this the product's PATH and
// variables do nothing there.
//
// DOS text (the SET values, the path, the directory) is code page 437 bytes, as DOSBox reads its
// configuration; host directories are host bytes.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace wf {

// What AUTOEXEC.BAT sets: each SET variable with its last value, in the order first set (PATH
// apart), and the last PATH (a PATH line or SET PATH=), empty when none.
struct AutoexecSettings {
    std::vector<std::pair<std::string, std::string>> variables;
    std::string path;
};
AutoexecSettings read_autoexec_settings(std::string_view text);

// The FILES= value of a CONFIG.SYS text (the last one), 0 when it has none.
int config_sys_files(std::string_view text);

struct Launcher {
    std::string run;                                   // the journal's name of the run
    std::string title;                                 // the product's banner, or empty
    std::vector<std::pair<char, std::string>> drives;  // letter and host directory
    AutoexecSettings autoexec;
    int files = 0;                   // FILES= of CONFIG.SYS; 0 for none
    bool has_files_setting = false;  // the DOSBox has [dos] files= (Staging, DOSBox-X)
    std::string directory;           // where the run ended: "C:\STARS"
};

// The configuration's text. Returns 0, or EINVAL for a drive whose host directory DOSBox cannot
// mount (a '"' or a line end in its path).
int launcher_text(const Launcher& launcher, std::string& text);

}  // namespace wf
