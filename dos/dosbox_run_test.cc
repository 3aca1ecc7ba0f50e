/*
 * Checks split_command_words against a table of command lines with their expected words, then
 * against commands it must refuse.
 */
#include "dos/dosbox_run.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace wf {
namespace {

// --dos-emulator-command is split as a shell splits words, and no shell runs.
TEST(DosBoxCommandWords, SplitAsAShellWould) {
    // Quotes open a word even with nothing inside, so '' gives an empty word; $(id) and ;rm stay
    // plain text.
    const struct {
        const char* text;
        std::vector<std::string> words;
    } cases[] = {
        {"dosbox", {"dosbox"}},
        {"  flatpak run\tcom.dosbox.DOSBox ", {"flatpak", "run", "com.dosbox.DOSBox"}},
        {"'/opt/my dosbox/dosbox' -v", {"/opt/my dosbox/dosbox", "-v"}},
        {"\"a \\\"b\\\" \\\\ \\$c\" d\\ e", {"a \"b\" \\ $c", "d e"}},
        {"x'y'\"z\"", {"xyz"}},
        {"'' $(id) ;rm", {"", "$(id)", ";rm"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> words;
        EXPECT_TRUE(split_command_words(c.text, words)) << c.text;
        EXPECT_EQ(words, c.words) << c.text;
    }
    // Filled beforehand to show that a refusal, for blank text or an unclosed quote, leaves the
    // caller's words untouched.
    std::vector<std::string> words{"kept"};
    for (const char* bad : {"", "   ", "'open", "\"open"}) {
        EXPECT_FALSE(split_command_words(bad, words)) << bad;
        EXPECT_EQ(words, std::vector<std::string>{"kept"});
    }
}

}  // namespace
}  // namespace wf
