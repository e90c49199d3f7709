#include "entryset.h"

#include <cstring>
#include <utility>

namespace qv {
namespace {

int CompareBytes(const char* a, const char* b) {
    return std::strcmp(a, b);
}

void LowerAsciiInPlace(char* text) {
    for (; *text; ++text) {
        if (*text >= 'A' && *text <= 'Z')
            *text = static_cast<char>(*text - 'A' + 'a');
    }
}

} // namespace

const TextRules& ByteTextRules() {
    static const TextRules rules{&CompareBytes, &LowerAsciiInPlace};
    return rules;
}

EntrySet::EntrySet(const TextRules& rules) : less_{&rules}, set_(less_), cursor_(set_.end()) {}

bool EntrySet::Insert(std::string entry) {
    std::size_t nul = entry.find('\0');
    if (nul != std::string::npos)
        entry.resize(nul);
    // A written list file is in set order: each entry then goes straight to the end.
    if (!set_.empty() && less_(*set_.rbegin(), entry)) {
        set_.emplace_hint(set_.end(), std::move(entry));
    } else if (!set_.insert(std::move(entry)).second) {
        return false;
    }
    cursor_ = set_.begin();
    return true;
}

bool EntrySet::Erase(const char* entry) {
    auto it = set_.find(entry);
    if (it == set_.end())
        return false;
    set_.erase(it);
    cursor_ = set_.begin();
    return true;
}

void EntrySet::Clear() {
    set_.clear();
    cursor_ = set_.end();
}

const std::string* EntrySet::First() {
    cursor_ = set_.begin();
    return cursor_ == set_.end() ? nullptr : &*cursor_;
}

const std::string* EntrySet::Next() {
    if (cursor_ != set_.end())
        ++cursor_;
    return cursor_ == set_.end() ? nullptr : &*cursor_;
}

} // namespace qv
