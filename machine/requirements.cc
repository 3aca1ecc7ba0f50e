#include "machine/requirements.h"

#include <array>
#include <cstdio>
#include <string_view>

#include "machine/machine_flags.h"
#include "script/catalogue.h"

namespace wf {

namespace {

enum class Requirement { Ver, Cpu, Fpu, Ram, Ems, Xms, Vcpi, Dpmi, None };

struct RequirementKeyword {
    const char* name;
    Requirement requirement;
};

constexpr std::array<RequirementKeyword, 8> kKeywords = {{
    {"VER", Requirement::Ver},
    {"CPU", Requirement::Cpu},
    {"FPU", Requirement::Fpu},
    {"RAM", Requirement::Ram},
    {"EMS", Requirement::Ems},
    {"XMS", Requirement::Xms},
    {"VCPI", Requirement::Vcpi},
    {"DPMI", Requirement::Dpmi},
}};

constexpr int kMessageCpu = 61;
constexpr int kMessageVer = 63;
constexpr int kMessageFpu = 64;
constexpr int kMessageRam = 65;
constexpr int kMessageEms = 105;
constexpr int kMessageXms = 106;
constexpr int kMessageVcpi = 107;
constexpr int kMessageDpmi = 108;

constexpr int32_t kKbPerEmsPage = 16;

char ascii_upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool equal_nocase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (ascii_upper(a[i]) != ascii_upper(b[i])) return false;
    return true;
}

Requirement requirement_of(std::string_view token) {
    for (const RequirementKeyword& keyword : kKeywords)
        if (equal_nocase(token, keyword.name)) return keyword.requirement;
    return Requirement::None;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The run of digits from index on; index ends after it.
int32_t read_digits(std::string_view text, size_t& index) {
    int32_t value = 0;
    for (; index < text.size() && is_digit(text[index]); ++index)
        value = value * 10 + (text[index] - '0');
    return value;
}

// Leading blanks, an optional sign, then digits; anything else ends the number. The fields are
// at most five characters long, so 32 bits always hold the value.
int32_t to_number(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    int32_t value = read_digits(text, i);
    return negative ? -value : value;
}

// "3.30" is major 3 and minor 30; the minor part follows whatever character ended the major.
void to_version(std::string_view text, int32_t& major, int32_t& minor) {
    size_t i = 0;
    major = read_digits(text, i);
    minor = 0;
    if (i < text.size()) {
        ++i;
        minor = read_digits(text, i);
    }
}

}  // namespace

bool is_requirement_keyword(const std::string& token) {
    return requirement_of(token) != Requirement::None;
}

std::string format_message(const std::string& format, std::initializer_list<long> values) {
    std::string out;
    const long* next_value = values.begin();
    size_t i = 0;
    while (i < format.size()) {
        if (format[i] != '%') {
            out += format[i++];
            continue;
        }
        size_t start = i++;
        std::string flags;
        while (i < format.size() &&
               (format[i] == '-' || format[i] == '0' || format[i] == ' ' || format[i] == '+'))
            flags += format[i++];
        int width = 0;
        while (i < format.size() && is_digit(format[i]) && width < 100)
            width = width * 10 + (format[i++] - '0');
        if (i < format.size() && format[i] == 'l') ++i;
        if (i < format.size() && format[i] == '%' && i == start + 1) {
            out += '%';
            ++i;
        } else if (i < format.size() && (format[i] == 'd' || format[i] == 'i') &&
                   next_value != values.end() && width < 100) {
            std::string spec = "%" + flags + "*ld";
            std::array<char, 128> buffer;
            std::snprintf(buffer.data(), buffer.size(), spec.c_str(), width, *next_value++);
            out += buffer.data();
            ++i;
        } else {
            out.append(format, start, i - start);
        }
    }
    return out;
}

std::string requirement_failure(const std::string& keyword, const std::string& argument,
                                const MachineAnswers& machine) {
    int32_t number = to_number(argument);
    switch (requirement_of(keyword)) {
        case Requirement::Ver: {
            int32_t major = 0;
            int32_t minor = 0;
            to_version(argument, major, minor);
            if (machine.os_major * 100 + machine.os_minor >= major * 100 + minor) return {};
            return format_message(message_text(kMessageVer), {major, minor});
        }
        case Requirement::Cpu:
            if (machine.processor_class >= number) return {};
            return format_message(message_text(kMessageCpu), {number});
        case Requirement::Fpu:
            if (machine.equipment_word & kEquipmentCoprocessor) return {};
            return message_text(kMessageFpu);
        case Requirement::Ram:
            if (number <= machine.conventional_kb) return {};
            return format_message(message_text(kMessageRam), {number});
        case Requirement::Ems: {
            int32_t available =
                machine.ems_driver_present ? kKbPerEmsPage * machine.ems_free_pages : 0;
            if (number <= available) return {};
            return format_message(message_text(kMessageEms), {number});
        }
        case Requirement::Xms:
            if (number <= machine.xms_free_kb) return {};
            return format_message(message_text(kMessageXms), {number});
        case Requirement::Vcpi:
            if (machine.ems_driver_present && machine.vcpi_present) return {};
            return message_text(kMessageVcpi);
        case Requirement::Dpmi:
            if (machine.ems_driver_present && machine.dpmi_present &&
                machine.dpmi_major * 100 + machine.dpmi_minor >= number)
                return {};
            return format_message(message_text(kMessageDpmi), {number / 100, number % 100});
        case Requirement::None:
            break;
    }
    return {};
}

}  // namespace wf
