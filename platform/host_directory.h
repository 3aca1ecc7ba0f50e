// Listing a host directory, for the platform layer's own use.
#pragma once

#include <string>
#include <vector>

namespace wf {

// The names in a host directory, without "." and "..", in byte order. Returns 0 or an error
// number.
int list_host_directory(const std::string& host_directory, std::vector<std::string>& names);

}  // namespace wf
