#include "script/entries.h"

namespace wf {

namespace {
char fold_ascii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
}  // namespace

bool label_matches(const std::string& key, const DestinationEntry& entry) {
    if (key.size() != entry.label.size()) return false;
    for (size_t i = 0; i < key.size(); ++i)
        if (fold_ascii(key[i]) != fold_ascii(entry.label[i])) return false;
    return true;
}

}  // namespace wf
