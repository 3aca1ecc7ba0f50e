/*
 * Decides whether the machine meets a requirement keyword of the script, and words the failure
 * when it does not. check_requirement reads the argument from the line, has machine_answers_for
 * ask the platform for what that keyword needs, and passes both to requirement_failure. That
 * function touches no hardware, so it can be run on invented answers. An empty text means the
 * requirement is met; other text goes to the front end, and the run is not ended here. Only a
 * missing argument is fatal.
 */
#include "machine/requirements.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "machine/machine_flags.h"
#include "platform/machine_probes.h"
#include "platform/process.h"
#include "platform/system.h"
#include "script/catalogue.h"
#include "script/fatal_error.h"
#include "script/questions.h"
#include "script/text.h"
#include "script/tokenizer.h"

namespace wf {

namespace {

// None stands for a word that is not a requirement keyword.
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

// EMS is counted in pages but asked for in kilobytes: 64 pages make 1024 KB, 63 only 1008.
constexpr int32_t kKbPerEmsPage = 16;

// Field buffers: five characters for most arguments, three for DPMI, plus the terminator.
constexpr int kArgumentCapacity = 6;
constexpr int kDpmiArgumentCapacity = 4;

// The whole token has to match, so "VERS" and "CP" are not keywords.
Requirement requirement_of(std::string_view token) {
    for (const RequirementKeyword& keyword : kKeywords)
        if (equals_nocase(token, keyword.name)) return keyword.requirement;
    return Requirement::None;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The run of digits from index on; index ends after it.
int32_t read_digits(std::string_view text, size_t& index) {
    // Without a digit at index the result is 0 and index does not move, so a field such as "abc"
    // asks for 0. Nothing here checks for overflow; the short field buffers bound the value at
    // 99999.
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
    // The minor part is read as a whole number, not as a decimal fraction: "3.3" gives minor 3,
    // not 30. "5" gives minor 0, and "x" gives version 0.0.
    size_t i = 0;
    major = read_digits(text, i);
    minor = 0;
    if (i < text.size()) {
        ++i;
        minor = read_digits(text, i);
    }
}

std::string fill_message(int index, std::initializer_list<long> values) {
    return format_message(message_text(index),
                          std::vector<MessageArg>(values.begin(), values.end()));
}

// For these two nothing is read from the line, so a missing argument cannot end the run.
bool takes_argument(Requirement requirement) {
    return requirement != Requirement::Fpu && requirement != Requirement::Vcpi;
}

// Asks the platform only what the requirement compares with: no EMS function is called
// without an EMS driver.
MachineAnswers machine_answers_for(Requirement requirement) {
    // Fields that are not asked for keep their defaults. Each case must therefore fill all that
    // requirement_failure compares for the same keyword, or the default is taken for the machine's
    // answer.
    MachineAnswers machine;
    switch (requirement) {
        case Requirement::Ver: {
            SystemVersion version = os_version();
            machine.os_major = static_cast<uint8_t>(version.major);
            machine.os_minor = static_cast<uint8_t>(version.minor);
            break;
        }
        case Requirement::Cpu:
            machine.processor_class = static_cast<int16_t>(processor_class());
            break;
        case Requirement::Fpu:
            machine.equipment_word = equipment_word();
            break;
        case Requirement::Ram:
            machine.conventional_kb = conventional_kb_available();
            break;
        case Requirement::Ems:
            machine.ems_driver_present = ems_driver_present();
            if (machine.ems_driver_present) machine.ems_free_pages = ems_free_pages();
            break;
        case Requirement::Xms:
            machine.xms_free_kb = xms_free_kb();
            break;
        case Requirement::Vcpi:
        // One probe answers for both, and both also need the EMS driver, so they share a case.
        case Requirement::Dpmi: {
            machine.ems_driver_present = ems_driver_present();
            MemoryManagerProbe probe = memory_manager_probe();
            machine.vcpi_present = probe.vcpi_present;
            machine.dpmi_present = probe.dpmi_present;
            machine.dpmi_major = static_cast<uint8_t>(probe.dpmi_major);
            machine.dpmi_minor = static_cast<uint8_t>(probe.dpmi_minor);
            break;
        }
        case Requirement::None:
            break;
    }
    return machine;
}

}  // namespace

void check_requirement(const std::string& keyword, const std::string& line, uint16_t position,
                       Questions& questions) {
    Requirement requirement = requirement_of(keyword);
    // Other words are ignored without a message.
    if (requirement == Requirement::None) return;
    std::string argument;
    if (takes_argument(requirement)) {
        int capacity = requirement == Requirement::Dpmi ? kDpmiArgumentCapacity : kArgumentCapacity;
        // A missing field is fatal, but an empty one is not: "RAM," yields an empty argument,
        // which counts as 0.
        if (next_token(argument, capacity, line, position) != 0)
            fatal_error(FatalCode::TokenMissing);
    }
    std::string failure = requirement_failure(keyword, argument, machine_answers_for(requirement));
    if (!failure.empty()) questions.show_requirement_failure(failure);
}

bool is_requirement_keyword(const std::string& token) {
    return requirement_of(token) != Requirement::None;
}

std::string requirement_failure(const std::string& keyword, const std::string& argument,
                                const MachineAnswers& machine) {
    // Worked out for every keyword, though VER reads the field its own way and FPU and VCPI ignore
    // it.
    int32_t number = to_number(argument);
    switch (requirement_of(keyword)) {
        case Requirement::Ver: {
            int32_t major = 0;
            int32_t minor = 0;
            to_version(argument, major, minor);
            // Major and minor are joined into one number: 4.01 gives 401 and fails against 500 for
            // version 5, while 3.30 gives 330 and meets 3.30.
            if (machine.os_major * 100 + machine.os_minor >= major * 100 + minor) return {};
            return fill_message(kMsgVer, {major, minor});
        }
        case Requirement::Cpu:
            if (machine.processor_class >= number) return {};
            return fill_message(kMsgCpu, {number});
        case Requirement::Fpu:
            if (machine.equipment_word & kEquipmentCoprocessor) return {};
            return message_text(kMsgFpu);
        case Requirement::Ram:
            if (number <= machine.conventional_kb) return {};
            return fill_message(kMsgRam, {number});
        case Requirement::Ems: {
            // No driver counts as 0 KB rather than as a failure, so a request for 0 is still met.
            int32_t available =
                machine.ems_driver_present ? kKbPerEmsPage * machine.ems_free_pages : 0;
            if (number <= available) return {};
            return fill_message(kMsgEms, {number});
        }
        case Requirement::Xms:
            if (number <= machine.xms_free_kb) return {};
            return fill_message(kMsgXms, {number});
        case Requirement::Vcpi:
            if (machine.ems_driver_present && machine.vcpi_present) return {};
            return message_text(kMsgVcpi);
        case Requirement::Dpmi:
            // The argument is the version times 100: 90 means 0.90, which version 1.0, as 100,
            // also meets.
            if (machine.ems_driver_present && machine.dpmi_present &&
                machine.dpmi_major * 100 + machine.dpmi_minor >= number)
                return {};
            // Splits the argument again for the message: 90 becomes 0 and 90, 100 becomes 1 and 0.
            return fill_message(kMsgDpmi, {number / 100, number % 100});
        case Requirement::None:
            break;
    }
    return {};
}

}  // namespace wf
