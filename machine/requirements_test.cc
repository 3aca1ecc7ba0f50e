/*
 * Checks the requirement keywords on invented machines. Most of the work is a table of
 * requirement_failure calls, which compare a keyword and argument with given answers and expect
 * either the exact message or an empty text. The other tests cover which words count as keywords,
 * and how check_requirement tells a missing argument from an empty one.
 */
#include "machine/requirements.h"

#include <gtest/gtest.h>

#include "script/fatal_error_testing.h"
#include "script/questions.h"

namespace wf {
namespace {

// A machine that meets most requests. It has VCPI but no DPMI, so the rows that want DPMI met must
// switch it on.
MachineAnswers typical_machine() {
    MachineAnswers m;
    m.os_major = 5;
    m.os_minor = 0;
    m.processor_class = 486;
    m.equipment_word = 0x0002;
    m.conventional_kb = 620;
    m.ems_driver_present = true;
    m.ems_free_pages = 256;
    m.xms_free_kb = 15360;
    m.vcpi_present = true;
    return m;
}

// Changes a fresh copy of the typical machine, so a row states only what matters to it and cannot
// affect another row.
template <typename Change>
MachineAnswers machine_with(Change change) {
    MachineAnswers m = typical_machine();
    change(m);
    return m;
}

struct RequirementCase {
    const char* keyword;
    const char* argument;
    MachineAnswers machine;
    const char* failure;  // empty when met
};

TEST(Requirements, MetOrFailedWithMessage) {
    // Many rows sit on a limit: 620 KB of RAM meets 620 but not 621, and 63 EMS pages are 1008 KB,
    // short of 1024, while 64 are exactly enough. "3.3" is met by 3.10 because it asks for minor
    // 3, that is 303 against 310. The equipment word 0xFFFD has every bit set but the
    // coprocessor's, so a test of the wrong bit would show.
    const RequirementCase cases[] = {
        {"VER", "3.30", machine_with([](auto& m) { m.os_major = 3, m.os_minor = 30; }), ""},
        {"VER", "3.30", machine_with([](auto& m) { m.os_major = 3, m.os_minor = 20; }),
         "This application needs MS-Dos 3.30 or higher."},
        {"VER", "3.3", machine_with([](auto& m) { m.os_major = 3, m.os_minor = 10; }), ""},
        {"VER", "5", typical_machine(), ""},
        {"VER", "5", machine_with([](auto& m) { m.os_major = 4, m.os_minor = 1; }),
         "This application needs MS-Dos 5.0 or higher."},
        {"ver", "6.22", typical_machine(), "This application needs MS-Dos 6.22 or higher."},
        {"VER", "x", machine_with([](auto& m) { m.os_major = 0; }), ""},
        {"CPU", "386", typical_machine(), ""},
        {"CPU", "386", machine_with([](auto& m) { m.processor_class = 386; }), ""},
        {"CPU", "386", machine_with([](auto& m) { m.processor_class = 286; }),
         "This application requires at least a 80386 CPU."},
        {"Cpu", "586", typical_machine(), "This application requires at least a 80586 CPU."},
        {"CPU", "86", machine_with([](auto& m) { m.processor_class = 86; }), ""},
        {"CPU", "abc", machine_with([](auto& m) { m.processor_class = 86; }), ""},
        {"FPU", "", typical_machine(), ""},
        {"FPU", "", machine_with([](auto& m) { m.equipment_word = 0xFFFD; }),
         "This application requires a math coprocessor."},
        {"RAM", "620", typical_machine(), ""},
        {"RAM", "621", typical_machine(), "This application requires 621k available RAM."},
        {"RAM", "-5", typical_machine(), ""},
        {"EMS", "1024", machine_with([](auto& m) { m.ems_free_pages = 63; }),
         "This installation requires, but did not find, 1024k available EMS"},
        {"EMS", "1024", machine_with([](auto& m) { m.ems_free_pages = 64; }), ""},
        {"EMS", "16", machine_with([](auto& m) { m.ems_driver_present = false; }),
         "This installation requires, but did not find, 16k available EMS"},
        {"EMS", "0", machine_with([](auto& m) { m.ems_driver_present = false; }), ""},
        {"XMS", "2048", machine_with([](auto& m) { m.xms_free_kb = 1500; }),
         "This installation requires, but did not find, 2048k available XMS"},
        {"XMS", "1", machine_with([](auto& m) { m.xms_free_kb = 0; }),
         "This installation requires, but did not find, 1k available XMS"},
        // Amounts of 32768 KB and more compare as they are, on both sides.
        {"XMS", "40000", machine_with([](auto& m) { m.xms_free_kb = 15360; }),
         "This installation requires, but did not find, 40000k available XMS"},
        {"XMS", "40000", machine_with([](auto& m) { m.xms_free_kb = 65535; }), ""},
        {"EMS", "99999", machine_with([](auto& m) { m.ems_free_pages = 65535; }), ""},
        {"VCPI", "", typical_machine(), ""},
        {"VCPI", "", machine_with([](auto& m) { m.ems_driver_present = false; }),
         "This installation requires, but did not find, VCPI memory mgt."},
        {"VCPI", "", machine_with([](auto& m) {
             // DPMI does not stand in for VCPI: the driver is there and DPMI 1.0 answers, yet the
             // requirement fails.
             m.vcpi_present = false;
             m.dpmi_present = true, m.dpmi_major = 1;
         }),
         "This installation requires, but did not find, VCPI memory mgt."},
        {"DPMI", "90", typical_machine(),
         "This installation requires, but did not find, DPMI 0.90 or higher"},
        {"DPMI", "90", machine_with([](auto& m) { m.dpmi_present = true, m.dpmi_minor = 90; }), ""},
        {"DPMI", "90", machine_with([](auto& m) { m.dpmi_present = true, m.dpmi_major = 1; }), ""},
        {"DPMI", "100", machine_with([](auto& m) { m.dpmi_present = true, m.dpmi_major = 1; }), ""},
        {"DPMI", "100", machine_with([](auto& m) { m.dpmi_present = true, m.dpmi_minor = 90; }),
         "This installation requires, but did not find, DPMI 1.00 or higher"},
        {"DPMI", "90", machine_with([](auto& m) {
             // The version would do, but without an EMS driver DPMI counts as not found.
             m.ems_driver_present = false;
             m.dpmi_present = true, m.dpmi_major = 1;
         }),
         "This installation requires, but did not find, DPMI 0.90 or higher"},
    };
    // The keyword and argument are printed on a mismatch, since the line number is the same for
    // all rows.
    for (const RequirementCase& c : cases)
        EXPECT_EQ(requirement_failure(c.keyword, c.argument, c.machine), c.failure)
            << c.keyword << "," << c.argument;
}

TEST(Requirements, KeywordsIgnoreCaseOfLettersOnly) {
    for (const char* word : {"VER", "cpu", "Fpu", "ram", "EMS", "xms", "vCPI", "dpmi"})
        EXPECT_TRUE(is_requirement_keyword(word)) << word;
    // Longer and shorter words fail, and a trailing blank or comma is not trimmed: the caller has
    // to pass the bare token.
    for (const char* word : {"", "VERS", "CP", "DPMI ", "XMS,", "FILES"})
        EXPECT_FALSE(is_requirement_keyword(word)) << word;
}

TEST(Requirements, MissingArgumentIsFatal) {
    SilentQuestions front_end;
    auto check = [&](const char* keyword, const char* line) {
        // Position 4 is the end of "CPU\n" and of "dpmi", so no field is left there. In "RAM,\n"
        // it lies just behind the comma, where an empty field can still be read.
        return fatal_code_of([&] { check_requirement(keyword, line, 4, front_end); });
    };
    // The keyword's line end was taken with the keyword, so nothing is left to read.
    EXPECT_EQ(check("CPU", "CPU\n"), 3);
    EXPECT_EQ(check("dpmi", "dpmi"), 3);
    // FPU takes no argument, and an empty field asks for 0, which every machine has.
    EXPECT_EQ(check("FPU", "FPU\n"), 0);
    EXPECT_EQ(check("RAM", "RAM,\n"), 0);
}

}  // namespace
}  // namespace wf
