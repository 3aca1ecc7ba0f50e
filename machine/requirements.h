// The requirement keywords: checked the moment the interpreter reads them.
#pragma once

#include <cstdint>
#include <string>

namespace wf {

class Questions;

// VER, CPU, FPU, RAM, EMS, XMS, VCPI and DPMI, letters a to z without regard to case.
bool is_requirement_keyword(const std::string& token);

// Reads the keyword's argument from the line at position (the caller's position is not moved)
// and checks it. A requirement that is met does nothing; one that is not goes to the front end's
// requirement box (show_requirement_failure). A missing argument ends the run with fatal error 3.
void check_requirement(const std::string& keyword, const std::string& line, uint16_t position,
                       Questions& questions);

// The machine's answers that the requirements compare with. Amounts are kilobytes, held in 32
// bits so that amounts of 32768 KB and more compare as they are.
struct MachineAnswers {
    uint8_t os_major = 0;
    uint8_t os_minor = 0;  // two-digit minor: 3.30 has minor 30
    int16_t processor_class = 86;
    uint16_t equipment_word = 0;
    int32_t conventional_kb = 0;
    bool ems_driver_present = false;
    int32_t ems_free_pages = 0;  // 16-kilobyte pages
    int32_t xms_free_kb = 0;     // largest free block
    bool vcpi_present = false;
    bool dpmi_present = false;
    uint8_t dpmi_major = 0;
    uint8_t dpmi_minor = 0;
};

// The failure message for the requirement, or an empty text when the machine meets it.
// The argument is the field as read from the line (empty for FPU and VCPI).
std::string requirement_failure(const std::string& keyword, const std::string& argument,
                                const MachineAnswers& machine);

}  // namespace wf
