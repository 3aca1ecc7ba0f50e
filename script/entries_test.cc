/*
 * Checks that a label search ignores case, compares the whole label and returns the earlier of two
 * matches.
 */
#include "script/entries.h"

#include <gtest/gtest.h>

namespace wf {
namespace {

TEST(EntryList, FindsFirstMatchingLabelWithoutRegardToCase) {
    EntryList<DestinationEntry> list;
    DestinationEntry first;
    first.label = "MAIN";
    first.caption = "first";
    entry_list_append(first, list);
    // The copy keeps the label MAIN, so only the caption tells which record was found.
    DestinationEntry second = first;
    second.caption = "second";
    entry_list_append(second, list);

    DestinationEntry* found = entry_list_find(std::string("main"), list, label_matches);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->caption, "first");
    EXPECT_EQ(entry_list_find(std::string("MAIN2"), list, label_matches), nullptr);
}

}  // namespace
}  // namespace wf
