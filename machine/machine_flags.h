// The machine flags: one byte of display, processor and coprocessor bits, probed once per run.
#pragma once

#include <cstdint>

#include "script/conditions.h"

namespace wf {

// Bit 1 of the BIOS equipment list: a numeric coprocessor is installed.
inline constexpr uint16_t kEquipmentCoprocessor = 0x0002;

// What the four machine probes answered.
struct MachineProbeResults {
    int16_t processor_class = 86;  // 86, 286, 386 or 486
    uint8_t video_mode = 3;        // BIOS video mode, top bit cleared
    bool display_combination_answered = false;
    uint8_t active_display_code = 0;
    uint16_t equipment_word = 0;
};

// Exactly one display bit and exactly one processor bit are set; the processor bits name the
// class exactly, so a 486 is not IS386.
MachineFlags machine_flags_from(const MachineProbeResults& probes);

// Asks the platform's probes and builds the flags from their answers.
MachineFlags machine_flags();

}  // namespace wf
