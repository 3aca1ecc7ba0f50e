/*
 * Compares a search key with an entry's label for entry_list_find.
 */
#include "script/entries.h"

#include "script/text.h"

namespace wf {

bool label_matches(const std::string& key, const DestinationEntry& entry) {
    return equals_nocase(key, entry.label);
}

}  // namespace wf
