/*
 * Defines the append template in a header, because its body must be visible wherever a new record
 * type uses it.
 */
#pragma once

#include <new>

#include "script/fatal_error.h"

namespace wf {

template <typename T>
T& entry_list_append(T record, EntryList<T>& list) {
    try {
        list.records.push_back(std::move(record));
    } catch (const std::bad_alloc&) {
        fatal_error(FatalCode::NoMemory);
    }
    // Called after the append, so the observer gets the stored record's lasting address, not that
    // of the parameter.
    if (EntryAppendObserver observer = entry_append_observer()) observer(&list.records.back());
    return list.records.back();
}

}  // namespace wf
