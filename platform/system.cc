#include "platform/system.h"

#include <cstdlib>
#include <cstring>

#include "platform/machine_probes.h"

namespace wf {
namespace {
int last_error = 0;
}

SystemVersion os_version() {
    const MachineSettings& settings = machine_settings();
    return SystemVersion{settings.dos_major, settings.dos_minor};
}

std::optional<std::string> environment_variable(const std::string& name) {
    const char* value = std::getenv(name.c_str());
    if (value == nullptr) return std::nullopt;
    return std::string(value);
}

int last_error_number() { return last_error; }

void set_last_error(int number) { last_error = number; }

std::string error_text(int number) {
    std::string text = std::strerror(number);
    std::size_t end = text.find_first_of("\r\n");
    if (end != std::string::npos) text.resize(end);
    return text;
}

std::string installer_program_path() { return "A:\\WRENFOLD.EXE"; }

}  // namespace wf
