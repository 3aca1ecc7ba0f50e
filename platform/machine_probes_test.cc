/*
 * Checks the machine probes from the settings text through to the answers, and the parser's
 * refusals on their own. The fixture's tests share the process-wide settings: apply() parses into
 * a fresh MachineSettings and installs it, so each call starts from the defaults and not from the
 * call before. The parser test uses only local settings and needs no fixture.
 */
#include "platform/machine_probes.h"

#include <gtest/gtest.h>

namespace wf {
namespace {

class MachineProbesTest : public ::testing::Test {
  protected:
    // Puts the defaults back, since the settings outlive a test and the next one may rely on them.
    void TearDown() override { set_machine_settings(MachineSettings{}); }

    void apply(const std::string& text) {
        MachineSettings settings;
        std::string bad;
        // A refused text ends this helper here, before anything is installed, and prints the item
        // at fault.
        ASSERT_TRUE(parse_machine_settings(text, settings, bad)) << bad;
        set_machine_settings(settings);
    }
};

TEST_F(MachineProbesTest, DefaultsDescribeAnEmulatorMachine) {
    EXPECT_EQ(processor_class(), 486);
    EXPECT_EQ(current_video_mode(), 3);
    DisplayCombination display = display_combination();
    EXPECT_TRUE(display.answered);
    EXPECT_EQ(display.active_code, 8);
    // Coprocessor, two diskette drives (bits 6-7 hold one less), colour start-up mode.
    EXPECT_EQ(equipment_word(), 0x01 | 0x02 | 0x20 | 0x40);
    EXPECT_EQ(conventional_kb_available(), 620);
    EXPECT_TRUE(ems_driver_present());
    EXPECT_EQ(ems_free_pages(), 256);
    EXPECT_EQ(xms_free_kb(), 15360);
    MemoryManagerProbe probe = memory_manager_probe();
    EXPECT_FALSE(probe.dpmi_present);
    EXPECT_TRUE(probe.vcpi_present);
    EXPECT_EQ(machine_settings().dos_major, 5);
    EXPECT_EQ(machine_settings().dos_minor, 0);
    EXPECT_EQ(machine_settings().boot, 2);
}

TEST_F(MachineProbesTest, SettingsChangeTheAnswers) {
    // Covers the short forms too: "3.3" must become minor 30, "80286" class 286, and "a:" drive 0.
    apply(
        "dos=3.3,cpu=80286,fpu=no,video=mono,floppies=1,boot=a:,ram=512,ems=no,xms=0,"
        "dpmi=0.90");
    EXPECT_EQ(machine_settings().dos_major, 3);
    EXPECT_EQ(machine_settings().dos_minor, 30);
    EXPECT_EQ(processor_class(), 286);
    EXPECT_EQ(current_video_mode(), 7);
    // One drive sets bit 0 and leaves bits 6-7 at 0; fpu=no leaves bit 1 clear, and 0x30 is the
    // monochrome start-up mode.
    EXPECT_EQ(equipment_word(), 0x01 | 0x30);
    EXPECT_EQ(machine_settings().boot, 0);
    EXPECT_EQ(conventional_kb_available(), 512);
    EXPECT_FALSE(ems_driver_present());
    EXPECT_EQ(ems_free_pages(), 0);
    EXPECT_EQ(xms_free_kb(), 0);
    MemoryManagerProbe probe = memory_manager_probe();
    EXPECT_TRUE(probe.dpmi_present);
    EXPECT_EQ(probe.dpmi_major, 0);
    EXPECT_EQ(probe.dpmi_minor, 90);
    EXPECT_FALSE(probe.vcpi_present);  // VCPI is probed only without a DPMI host

    // The upper-case item shows that keys and values match in either case.
    apply("VIDEO=CGA,cpu=8088,floppies=0,dos=6.22");
    EXPECT_EQ(display_combination().active_code, 2);
    EXPECT_EQ(current_video_mode(), 3);
    EXPECT_EQ(processor_class(), 86);
    // The mask 0xC1 picks out the drive bits alone, which must all be clear with no drives.
    EXPECT_EQ(equipment_word() & 0xC1, 0);
    EXPECT_EQ(machine_settings().dos_minor, 22);
}

TEST_F(MachineProbesTest, LargeAmountsAreHeldToSixteenBits) {
    apply("ems=100000,xms=65536");
    // 100000 KB is first held to 32767, and the division by 16 then rounds down.
    EXPECT_EQ(ems_free_pages(), 2047);  // 16 x 2047 = 32752 KB
    EXPECT_EQ(xms_free_kb(), 32767);
    apply("ems=1008");
    EXPECT_EQ(ems_free_pages(), 63);
}

TEST_F(MachineProbesTest, MonochromePreferenceYieldsToGivenVideo) {
    prefer_monochrome_display();
    EXPECT_EQ(current_video_mode(), 7);
    // Installing fresh settings discards the monochrome choice made above and sets video_given, so
    // the second preference has no effect.
    apply("video=vga");
    prefer_monochrome_display();
    EXPECT_EQ(current_video_mode(), 3);
}

TEST(MachineSettingsParseTest, BadItemsAreNamed) {
    // Pairs of input text and the item that must be named. In the second, the valid dos item is
    // passed over and only the unknown key is reported; the last has no '=' at all.
    const char* cases[][2] = {
        {"cpu=586", "cpu=586"},
        {"dos=5.00,colour=yes", "colour=yes"},
        {"fpu=maybe", "fpu=maybe"},
        {"video=ega", "video=ega"},
        {"floppies=5", "floppies=5"},
        {"boot=1", "boot=1"},
        {"ram=-1", "ram=-1"},
        {"xms=99999999999", "xms=99999999999"},
        {"ems=", "ems="},
        {"dos=5.123", "dos=5.123"},
        {"dpmi=x.9", "dpmi=x.9"},
        {"vcpi", "vcpi"},
    };
    for (const auto& c : cases) {
        MachineSettings settings;
        std::string bad;
        EXPECT_FALSE(parse_machine_settings(c[0], settings, bad)) << c[0];
        EXPECT_EQ(bad, c[1]);
    }
    MachineSettings settings;
    std::string bad;
    // An empty text is valid and changes nothing, and a trailing comma adds no item.
    EXPECT_TRUE(parse_machine_settings("", settings, bad));
    EXPECT_TRUE(parse_machine_settings("cpu=386,", settings, bad));
    EXPECT_EQ(settings.cpu, 386);
}

}  // namespace
}  // namespace wf
