// The member lines that both the extraction and the ordered output write, and the running
// result they raise: one place for each text.
#pragma once

#include <string>

namespace wf {

// The line that ends a member whose file could not be created or named.
inline std::string cannot_create_line(const std::string& name) {
    return "\n" + name + ":  cannot create\n";
}
// The line after a member whose DOS attributes could not all be set.
inline constexpr const char* kAttributesWarning =
    "\nwarning:  file attributes may not be correct\n";

// Raises a running result: the higher of the two wins.
inline void raise_result(int& result, int value) {
    if (result < value) result = value;
}

}  // namespace wf
