/*
 * Checks the per-drive sums of collect_drive_totals: which entries count, that each amount is used
 * once, and that large values add up without wrapping. No disk is queried; the lists are built in
 * memory with add().
 */
#include "engine/disk_space.h"

#include <gtest/gtest.h>

#include <limits>

#include "tests/support/destinations.h"

namespace wf {
namespace {

void add(EntryList<DestinationEntry>& list, const char* path, int32_t space, OptionMode mode) {
    DestinationEntry entry = make_destination("E", path, mode);
    entry.space_needed = space;
    entry_list_append(entry, list);
}

TEST(CollectDriveTotals, SumsInstalledEntriesPerDriveAndConsumesEveryAmount) {
    EntryList<DestinationEntry> list;
    add(list, "D:\\APP\\", 700, OptionMode::Install);
    add(list, "C:\\APP\\", 600, OptionMode::Install);
    add(list, "c:\\DATA\\", 500, OptionMode::AttachInstall);
    add(list, "C:\\EXTRAS\\", 9000, OptionMode::Option);  // not chosen: ignored
    add(list, "E:\\FONTS\\", 9000, OptionMode::Attach);
    add(list, " :\\", 50, OptionMode::Install);  // no drive letter: no total

    std::array<int64_t, 26> totals = collect_drive_totals(list);
    std::array<int64_t, 26> expected{};
    // 600 + 500, as the lower-case c: path counts towards the same drive as C:.
    expected['C' - 'A'] = 1100;
    expected['D' - 'A'] = 700;
    EXPECT_EQ(totals, expected);
    for (const DestinationEntry& entry : list) EXPECT_EQ(entry.space_needed, 0);
    // The first call cleared the amounts, so the same list now gives only zeros.
    EXPECT_EQ(collect_drive_totals(list), (std::array<int64_t, 26>{}));
}

TEST(CollectDriveTotals, LargeAmountsDoNotWrapRound) {
    EntryList<DestinationEntry> list;
    const int32_t most = std::numeric_limits<int32_t>::max();
    add(list, "C:\\A\\", most, OptionMode::Install);
    add(list, "C:\\B\\", most, OptionMode::Install);
    add(list, "C:\\C\\", -5, OptionMode::Install);
    add(list, "D:\\A\\", std::numeric_limits<int32_t>::min(), OptionMode::Install);
    add(list, "D:\\B\\", -1, OptionMode::Install);
    std::array<int64_t, 26> totals = collect_drive_totals(list);
    // The sum is 4294967289; in 32 bits it would wrap to -7 and seem to fit on any disk.
    EXPECT_EQ(totals['C' - 'A'], 2 * int64_t{most} - 5);
    // One below the smallest 32-bit value, so the negative side is covered too.
    EXPECT_EQ(totals['D' - 'A'], int64_t{std::numeric_limits<int32_t>::min()} - 1);
}

}  // namespace
}  // namespace wf
