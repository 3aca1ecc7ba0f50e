// What the machine probes report. There is no BIOS or real-mode processor to ask on the host:
// the answers describe a typical DOS emulator's machine and can be set with --machine.
#pragma once

#include <cstdint>
#include <string>

namespace wf {

enum class VideoKind { Vga, Cga, Mono };

struct MachineSettings {
    int dos_major = 5;
    int dos_minor = 0;
    int cpu = 486;  // 86, 286, 386 or 486
    bool fpu = true;
    VideoKind video = VideoKind::Vga;
    bool video_given = false;  // video= was given; the monochrome defaults do not apply
    int floppies = 2;          // 0 to 4
    int boot = 2;              // drive index, 0 for A
    int32_t ram_kb = 620;
    bool ems_present = true;
    int32_t ems_kb = 4096;
    int32_t xms_kb = 15360;
    bool vcpi = true;
    bool dpmi = false;
    int dpmi_major = 0;
    int dpmi_minor = 0;
};

// Applies "KEY=VALUE,..." (keys dos, cpu, fpu, video, floppies, boot, ram, ems, xms, vcpi,
// dpmi) to `settings`. Returns true, or false with `bad_item` naming the item at fault.
bool parse_machine_settings(const std::string& text, MachineSettings& settings,
                            std::string& bad_item);

// The settings the probes answer from.
const MachineSettings& machine_settings();
void set_machine_settings(const MachineSettings& settings);
// Makes the display monochrome unless video= was given (a terminal without colours, NO_COLOR,
// or the /m argument).
void prefer_monochrome_display();

// 86, 286, 386 or 486.
int processor_class();
// The BIOS video mode, 0 to 127: 3 for a colour display, 7 for monochrome.
int current_video_mode();
struct DisplayCombination {
    bool answered = false;
    uint8_t active_code = 0;  // 8 for VGA, 2 for CGA
};
DisplayCombination display_combination();
// Bit 0 diskette drives present, bit 1 coprocessor, bits 6-7 diskette drives - 1.
uint16_t equipment_word();
int32_t conventional_kb_available();
bool ems_driver_present();
// Free 16-KB EMS pages; amounts are held so that 16 x pages stays within 32767 KB.
uint16_t ems_free_pages();
// The largest free XMS block in KB, held to 32767 (0 without an XMS driver).
uint16_t xms_free_kb();
struct MemoryManagerProbe {
    bool dpmi_present = false;
    int dpmi_major = 0;
    int dpmi_minor = 0;
    bool vcpi_present = false;  // probed only when no DPMI host is present
};
MemoryManagerProbe memory_manager_probe();

}  // namespace wf
