/*
 * Joins one processor bit, one display bit and, when the equipment list reports it, the
 * coprocessor bit into a single byte. machine_flags gathers the answers and hands them to
 * machine_flags_from, which touches no hardware and so can be run on made-up answers.
 */
#include "machine/machine_flags.h"

#include "platform/machine_probes.h"

namespace wf {

namespace {

constexpr uint8_t kMonochromeMode = 7;
// Display codes from 4 up are EGA, PGA, VGA and MCGA; 0xFF means no display identified.
constexpr uint8_t kFirstVgaClassCode = 4;
constexpr uint8_t kNoDisplayCode = 0xFF;

MachineFlags processor_flag(int16_t processor_class) {
    switch (processor_class) {
        case 286:
            return kFlag286;
        case 386:
            return kFlag386;
        case 486:
            return kFlag486;
        // A class not listed above, such as 586, gets the 86 bit, so a processor bit is set for
        // every input.
        default:
            return kFlag86;
    }
}

MachineFlags display_flag(const MachineProbeResults& probes) {
    // Mode 7 is tested first: a VGA running in monochrome gives kFlagMono although its display
    // code would pass the test below.
    if (probes.video_mode == kMonochromeMode) return kFlagMono;
    if (probes.display_combination_answered && probes.active_display_code >= kFirstVgaClassCode &&
        probes.active_display_code != kNoDisplayCode)
        return kFlagVga;
    return kFlagCga;
}

}  // namespace

MachineFlags machine_flags_from(const MachineProbeResults& probes) {
    MachineFlags flags = processor_flag(probes.processor_class) | display_flag(probes);
    if (probes.equipment_word & kEquipmentCoprocessor) flags |= kFlagFpu;
    return flags;
}

MachineFlags machine_flags() {
    MachineProbeResults probes;
    probes.processor_class = static_cast<int16_t>(processor_class());
    probes.video_mode = static_cast<uint8_t>(current_video_mode());
    DisplayCombination display = display_combination();
    probes.display_combination_answered = display.answered;
    probes.active_display_code = display.active_code;
    probes.equipment_word = equipment_word();
    return machine_flags_from(probes);
}

}  // namespace wf
