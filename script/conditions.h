// The machine flags that a script's condition keywords (ISMONO, IS386, ISFPU, ...) test: one
// byte of display, processor and coprocessor bits. machine/ probes them.
#pragma once

#include <cstdint>

namespace wf {

using MachineFlags = uint8_t;

// One bit per condition keyword.
inline constexpr MachineFlags kFlagMono = 0x01;  // ISMONO
inline constexpr MachineFlags kFlagCga = 0x02;   // ISCGA
inline constexpr MachineFlags kFlagVga = 0x04;   // ISVGA
inline constexpr MachineFlags kFlag86 = 0x08;    // IS86
inline constexpr MachineFlags kFlag286 = 0x10;   // IS286
inline constexpr MachineFlags kFlag386 = 0x20;   // IS386
inline constexpr MachineFlags kFlag486 = 0x40;   // IS486
inline constexpr MachineFlags kFlagFpu = 0x80;   // ISFPU

}  // namespace wf
