/*
 * Keeps the one append observer that lists of every record type share, and compares labels for
 * entry lookups.
 */
#include "script/entries.h"

#include "script/text.h"

namespace wf {
namespace {

EntryAppendObserver append_observer = nullptr;

}  // namespace

// Returning the previous observer lets a caller put it back afterwards; nullptr turns the notice
// off.
EntryAppendObserver set_entry_append_observer(EntryAppendObserver observer) {
    EntryAppendObserver previous = append_observer;
    append_observer = observer;
    return previous;
}

EntryAppendObserver entry_append_observer() { return append_observer; }

bool label_matches(const std::string& key, const DestinationEntry& entry) {
    return equals_nocase(key, entry.label);
}

}  // namespace wf
