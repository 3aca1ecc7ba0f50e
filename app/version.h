// The version text both programs print for --version: the version line under the program's
// name, then the copyright and the licence. A header of its own, so that wrenfold-unzip
// prints it without linking the installer.
#pragma once

#include <string>

namespace wf {

inline std::string version_text(const std::string& program = "wrenfold") {
#ifdef WRENFOLD_VERSION
    const std::string name = program + " " + WRENFOLD_VERSION;
#else
    const std::string name = program;
#endif
    return name +
           "\n"
           "Copyright (C) 2026 The Wrenfold developers\n"
           "License MIT: <https://opensource.org/license/mit>\n"
           "This is free software: you are free to change and redistribute it.\n"
           "There is NO WARRANTY, to the extent permitted by law.\n";
}

}  // namespace wf
