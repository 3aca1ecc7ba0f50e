// The user.DOSATTRIB value: the forms DOSBox Staging, Samba and Wine write, and what is refused.
#include "dos/dos_attributes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace wf {
namespace {

TEST(DosAttributeValue, WrittenInSambasOlderFormAndReadInEveryForm) {
    EXPECT_EQ(dos_attribute_value(0x22), "0x22");
    EXPECT_EQ(dos_attribute_value(0x27), "0x26");  // read-only stays the mode bit
    EXPECT_EQ(dos_attribute_value(0x00), "0x0");
    struct Case {
        std::string value;
        bool valid;
        unsigned attributes;
    };
    // Samba's binary blob: the same text and its NUL, the version (3), then the info fields.
    const std::string blob = std::string("0x24\0\x03\0\x0f\0\0\0", 10) + std::string(40, '\x01');
    const std::vector<Case> cases = {
        {"0x22", true, 0x22},
        {std::string("0x6\0", 4), true, 0x06},
        {"0X2F", true, 0x2F},
        {blob, true, 0x24},
        {"0x", false, 0},
        {"22", false, 0},
        {"0x2g", false, 0},
        {"0x123456", false, 0},
        {std::string("\0\0", 2), false, 0},
    };
    for (const Case& one : cases) {
        SCOPED_TRACE(one.value);
        unsigned attributes = 0;
        EXPECT_EQ(parse_dos_attribute_value(one.value, attributes), one.valid);
        if (one.valid) {
            EXPECT_EQ(attributes, one.attributes);
        }
    }
}

}  // namespace
}  // namespace wf
