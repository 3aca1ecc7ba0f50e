/*
 * Turns a text of KEY=VALUE items into a description of a DOS machine and answers the hardware
 * probes from it. Parsing fills a MachineSettings that the caller owns; the probes see it only
 * after set_machine_settings copies it into the one process-wide instance behind
 * current_settings(). Until then they answer from the defaults in the struct. The probes hold no
 * state of their own, so a changed setting shows at the next call.
 */
#include "platform/machine_probes.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "platform/host_directory.h"

namespace wf {
namespace {

// The signed 16-bit amounts the requirement checks compare with.
constexpr int32_t kLargestAmountKb = 32767;

MachineSettings& current_settings() {
    static MachineSettings settings;
    return settings;
}

// Takes decimal digits only, so a sign, a space or an empty text is refused. The limit of 10
// characters keeps the sum far inside int64_t, which lets the INT32_MAX check run after the loop:
// 2147483648 gets through the loop and is refused there.
std::optional<int32_t> parse_number(std::string_view text) {
    if (text.empty() || text.size() > 10) return std::nullopt;
    int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (value > INT32_MAX) return std::nullopt;
    return static_cast<int32_t>(value);
}

std::optional<bool> parse_yes_no(std::string_view text) {
    if (text == "yes") return true;
    if (text == "no") return false;
    return std::nullopt;
}

// "5", "3.3" (3.30) or "6.22": the minor is two digits, as the system reports it.
bool parse_version(std::string_view text, int& major, int& minor) {
    // Without a dot, `dot` is npos and substr takes the whole text, leaving the minor 0. A dot
    // must be followed by one or two digits: "5." fails because parse_number refuses an empty
    // text. The outputs are written only once both parts are accepted.
    std::size_t dot = text.find('.');
    auto major_value = parse_number(text.substr(0, dot));
    if (!major_value || *major_value > 99) return false;
    int minor_value = 0;
    if (dot != std::string_view::npos) {
        std::string_view digits = text.substr(dot + 1);
        auto parsed = parse_number(digits);
        if (!parsed || digits.size() > 2) return false;
        minor_value = digits.size() == 1 ? *parsed * 10 : *parsed;
    }
    major = *major_value;
    minor = minor_value;
    return true;
}

std::optional<int> parse_cpu(std::string_view text) {
    // Drops the "80" of a full part number: "80286" becomes "286" and "8088" becomes "88". The 186
    // and 188 count as class 86.
    if (text.size() > 3 && text.substr(0, 2) == "80") text.remove_prefix(2);
    if (text == "86" || text == "88" || text == "186" || text == "188") return 86;
    if (text == "286") return 286;
    if (text == "386") return 386;
    if (text == "486") return 486;
    return std::nullopt;
}

// Expects key and value already in lower case, since the comparisons are exact. Returns false for
// an unknown key or a value it refuses, and then leaves `settings` as it was.
bool apply_item(std::string_view key, std::string_view value, MachineSettings& settings) {
    if (key == "dos") return parse_version(value, settings.dos_major, settings.dos_minor);
    if (key == "cpu") {
        auto cpu = parse_cpu(value);
        if (cpu) settings.cpu = *cpu;
        return cpu.has_value();
    }
    if (key == "fpu" || key == "vcpi") {
        auto answer = parse_yes_no(value);
        if (answer) (key == "fpu" ? settings.fpu : settings.vcpi) = *answer;
        return answer.has_value();
    }
    if (key == "video") {
        if (value == "vga") {
            settings.video = VideoKind::Vga;
        } else if (value == "cga") {
            settings.video = VideoKind::Cga;
        } else if (value == "mono") {
            settings.video = VideoKind::Mono;
        } else {
            return false;
        }
        settings.video_given = true;
        return true;
    }
    if (key == "floppies") {
        auto count = parse_number(value);
        if (!count || *count > 4) return false;
        settings.floppies = *count;
        return true;
    }
    if (key == "boot") {
        // Accepts "a" as well as "a:", and stores the letter as an index, so "c:" gives 2.
        if (value.size() == 2 && value[1] == ':') value.remove_suffix(1);
        if (value.size() != 1 || value[0] < 'a' || value[0] > 'z') return false;
        settings.boot = value[0] - 'a';
        return true;
    }
    if (key == "ram" || key == "xms") {
        auto amount = parse_number(value);
        if (amount) (key == "ram" ? settings.ram_kb : settings.xms_kb) = *amount;
        return amount.has_value();
    }
    if (key == "ems") {
        // "no" is tested before the number because it clears only the presence flag; ems_kb keeps
        // its value, and ems_free_pages() checks the flag first. "ems=0" differs: the driver is
        // present with no free pages.
        if (value == "no") {
            settings.ems_present = false;
            return true;
        }
        auto amount = parse_number(value);
        if (!amount) return false;
        settings.ems_present = true;
        settings.ems_kb = *amount;
        return true;
    }
    if (key == "dpmi") {
        if (value == "no") {
            settings.dpmi = false;
            return true;
        }
        if (!parse_version(value, settings.dpmi_major, settings.dpmi_minor)) return false;
        settings.dpmi = true;
        return true;
    }
    return false;
}

}  // namespace

// Applies items from left to right, so a repeated key takes its last value. When an item is
// refused, those before it have already changed `settings`; a caller that needs all or nothing
// must parse into a copy.
bool parse_machine_settings(const std::string& text, MachineSettings& settings,
                            std::string& bad_item) {
    std::string_view rest = text;
    while (!rest.empty()) {
        std::size_t comma = rest.find(',');
        std::string_view item = rest.substr(0, comma);
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
        // Empty items are skipped, so doubled or leading commas do no harm.
        if (item.empty()) continue;
        std::size_t equals = item.find('=');
        if (equals == std::string_view::npos ||
            !apply_item(ascii_lower(item.substr(0, equals)), ascii_lower(item.substr(equals + 1)),
                        settings)) {
            // Names the item as it was typed, not in the lower case used for matching.
            bad_item = std::string(item);
            return false;
        }
    }
    return true;
}

const MachineSettings& machine_settings() { return current_settings(); }

void set_machine_settings(const MachineSettings& settings) { current_settings() = settings; }

void prefer_monochrome_display() {
    // video_given stays false here, so a preference never counts as an explicit choice.
    if (!current_settings().video_given) current_settings().video = VideoKind::Mono;
}

int processor_class() { return current_settings().cpu; }

int current_video_mode() { return current_settings().video == VideoKind::Mono ? 7 : 3; }

DisplayCombination display_combination() {
    switch (current_settings().video) {
        case VideoKind::Vga:
            return {true, 8};
        case VideoKind::Cga:
            return {true, 2};
        case VideoKind::Mono:
            return {true, 1};
    }
    // Reached only with a value outside the enumerators; `answered` is then false.
    return {};
}

uint16_t equipment_word() {
    const MachineSettings& settings = current_settings();
    uint16_t word = settings.video == VideoKind::Mono ? 0x30 : 0x20;  // initial video mode
    if (settings.fpu) word |= 0x02;
    // Bits 6-7 hold the drive count less one, so 2 drives add 0x41 and 4 add 0xC1. With no drives
    // bit 0 stays clear, and the check also keeps -1 from being shifted.
    if (settings.floppies > 0) word |= static_cast<uint16_t>(0x01 | ((settings.floppies - 1) << 6));
    return word;
}

int32_t conventional_kb_available() { return current_settings().ram_kb; }

bool ems_driver_present() { return current_settings().ems_present; }

uint16_t ems_free_pages() {
    const MachineSettings& settings = current_settings();
    if (!settings.ems_present) return 0;
    // The cap comes before the division: 100000 KB is held to 32767 and gives 2047 pages. A
    // remainder below 16 KB is lost.
    return static_cast<uint16_t>(std::min(settings.ems_kb, kLargestAmountKb) / 16);
}

uint16_t xms_free_kb() {
    return static_cast<uint16_t>(std::min(current_settings().xms_kb, kLargestAmountKb));
}

MemoryManagerProbe memory_manager_probe() {
    const MachineSettings& settings = current_settings();
    MemoryManagerProbe probe;
    probe.dpmi_present = settings.dpmi;
    if (settings.dpmi) {
        probe.dpmi_major = settings.dpmi_major;
        probe.dpmi_minor = settings.dpmi_minor;
    } else {
        // VCPI is reported only without DPMI, even when both are set.
        probe.vcpi_present = settings.vcpi;
    }
    return probe;
}

}  // namespace wf
