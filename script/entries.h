// Records that the script's data lines declare, and the list that chains them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <string>

namespace wf {

enum class OptionMode : uint16_t { Install = 0, Option = 1, Attach = 2, AttachInstall = 3 };
enum class TransferMode : uint16_t { None = 0, Upgrade = 1, Verify = 2, Protect = 3 };

// Appends only; records keep their address for the whole run (std::list never moves them).
template <typename T>
struct EntryList {
    std::list<T> records;

    bool empty() const { return records.empty(); }
    auto begin() { return records.begin(); }
    auto end() { return records.end(); }
    auto begin() const { return records.begin(); }
    auto end() const { return records.end(); }
};

struct FileItem {
    std::string name;  // at most 39 characters, one leading backslash removed
    uint16_t done = 0;
    TransferMode mode = TransferMode::None;
};

struct ArchiveItem {
    std::string name;  // at most 39 characters, one leading backslash removed
    uint16_t done = 0;
    TransferMode mode = TransferMode::None;
};

struct SubdirItem {
    std::string name;  // 1 to 39 characters, leading and trailing backslash removed
};

struct TextLine {
    std::string text;  // at most 76 characters; empty for a page break
    uint16_t page_break = 0;
};

struct ProgramItem {
    std::string command_line;       // at most 255 characters
    std::string working_directory;  // at most 79 characters, empty when none
    uint16_t done = 0;
};

inline constexpr std::size_t kCommandLineLimit = 255;  // a ProgramItem's command line
inline constexpr std::size_t kPathFieldLimit = 79;     // working directory, VIEW file name

struct ViewItem {
    std::string file;  // at most 79 characters
    uint16_t skip = 0;
};

struct DestinationEntry {
    std::string label;  // 1 to 24 characters
    EntryList<FileItem> files;
    EntryList<SubdirItem> subdirectories;
    EntryList<ArchiveItem> archives;
    std::string caption;  // 1 to 23 characters
    std::string path;     // upper case, ends with a backslash; " :\" when none was given
    int32_t space_needed = 0;
    OptionMode option_mode = OptionMode::Install;
    uint16_t modifiable = 1;
    std::string description;  // at most 79 characters
};

inline bool is_installed(const DestinationEntry& entry) {
    return entry.option_mode == OptionMode::Install ||
           entry.option_mode == OptionMode::AttachInstall;
}

// Appends a copy of the record and returns the stored record.
// Running out of memory ends the run with fatal error 4.
template <typename T>
T& entry_list_append(T record, EntryList<T>& list);

// Told of every record as it is appended to any list (the script check notes the line that
// declared it). Returns the observer before.
using EntryAppendObserver = void (*)(const void* record);
EntryAppendObserver set_entry_append_observer(EntryAppendObserver observer);
EntryAppendObserver entry_append_observer();

// First record in list order for which pred(key, record) holds, or nullptr.
template <typename T, typename Key, typename Pred>
T* entry_list_find(const Key& key, EntryList<T>& list, Pred pred) {
    for (T& record : list.records)
        if (pred(key, record)) return &record;
    return nullptr;
}

// Label predicate: the key equals the entry's label, letters a to z without regard to case.
bool label_matches(const std::string& key, const DestinationEntry& entry);

}  // namespace wf

#include "script/entries_impl.h"
