#include "entryset.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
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

// A terminated copy of `text` for the multibyte rules: on the stack when it is short.
class Terminated {
public:
    explicit Terminated(std::string_view text) {
        // Two terminators, for a double-byte rule that takes a final lead byte and the
        // terminator as one character and then looks one byte further.
        if (text.size() + 1 < sizeof small_) {
            std::memcpy(small_, text.data(), text.size());
            small_[text.size()] = '\0';
            small_[text.size() + 1] = '\0';
            text_ = small_;
        } else {
            large_.assign(text.data(), text.size());
            large_.push_back('\0');
            text_ = large_.c_str();
        }
    }
    Terminated(const Terminated&) = delete;
    Terminated& operator=(const Terminated&) = delete;
    const char* c_str() const { return text_; }

private:
    char small_[528];
    std::string large_;
    const char* text_;
};

} // namespace

const TextRules& ByteTextRules() {
    static const TextRules rules{&CompareBytes, &LowerAsciiInPlace};
    return rules;
}

bool LowersAsciiPlainly(const TextRules& rules) {
    char ascii[128];
    for (int i = 1; i < 128; ++i)
        ascii[i - 1] = static_cast<char>(i);
    ascii[127] = '\0';
    rules.lower(ascii);
    for (int i = 1; i < 128; ++i) {
        int expected = i >= 'A' && i <= 'Z' ? i - 'A' + 'a' : i;
        if (static_cast<unsigned char>(ascii[i - 1]) != expected)
            return false;
    }
    return true;
}

EntrySet::EntrySet(const TextRules& rules) : rules_(&rules), cursor_(0) {}

int EntrySet::Compare(std::string_view a, std::string_view b) const {
    // Up to the first difference both texts are the same bytes; while those are ASCII, both
    // are at a character boundary there, and two ASCII bytes (or the end) order as the
    // multibyte rules order single-byte characters.
    std::size_t common = std::min(a.size(), b.size());
    std::uint64_t seenWords = 0;
    std::size_t i = 0;
    for (; i + 8 <= common; i += 8) {
        std::uint64_t wa, wb;
        std::memcpy(&wa, a.data() + i, 8);
        std::memcpy(&wb, b.data() + i, 8);
        if (wa != wb)
            break;
        seenWords |= wa;
    }
    unsigned char seen = (seenWords & 0x8080808080808080ull) ? 0x80 : 0;
    for (; i < common && a[i] == b[i]; ++i)
        seen |= static_cast<unsigned char>(a[i]);
    unsigned char ca = i < a.size() ? static_cast<unsigned char>(a[i]) : 0;
    unsigned char cb = i < b.size() ? static_cast<unsigned char>(b[i]) : 0;
    if (ca == cb)
        return 0; // the same bytes throughout: equal, whatever the rules would read past them
    if (((seen | ca | cb) & 0x80) == 0)
        return ca < cb ? -1 : 1;
    Terminated ta(a), tb(b);
    return rules_->compare(ta.c_str(), tb.c_str());
}

bool EntrySet::Contains(std::string_view entry) const {
    auto it = std::lower_bound(sorted_.begin(), sorted_.end(), entry, Less{this});
    return it != sorted_.end() && Compare(*it, entry) == 0;
}

bool EntrySet::Insert(std::string entry) {
    std::size_t nul = entry.find('\0');
    if (nul != std::string::npos)
        entry.resize(nul);
    // A list in set order goes straight to the end.
    auto at = sorted_.end();
    if (!sorted_.empty() && Compare(sorted_.back(), entry) >= 0) {
        at = std::lower_bound(sorted_.begin(), sorted_.end(), std::string_view(entry), Less{this});
        if (Compare(*at, entry) == 0)
            return false;
    }
    std::size_t index = static_cast<std::size_t>(at - sorted_.begin());
    // Room first, the only step that may throw while nothing has changed yet.
    if (sorted_.size() == sorted_.capacity())
        sorted_.reserve(std::max<std::size_t>(16, sorted_.capacity() * 2));
    storage_.push_back(std::move(entry));
    sorted_.insert(sorted_.begin() + static_cast<std::ptrdiff_t>(index), storage_.back());
    cursor_ = 0;
    return true;
}

bool EntrySet::Erase(std::string_view entry) {
    auto it = std::lower_bound(sorted_.begin(), sorted_.end(), entry, Less{this});
    if (it == sorted_.end() || Compare(*it, entry) != 0)
        return false;
    sorted_.erase(it); // its bytes stay in the storage until the set is cleared
    cursor_ = 0;
    return true;
}

void EntrySet::Clear() {
    sorted_.clear();
    sorted_.shrink_to_fit();
    storage_.clear();
    cursor_ = 0;
}

void EntrySet::SortUnique(std::vector<std::string_view>& views) const {
    // A written list file is already in order: one pass finds that out.
    bool ordered = true, unique = true;
    for (std::size_t i = 1; i < views.size() && ordered; ++i) {
        int order = Compare(views[i - 1], views[i]);
        ordered = order <= 0;
        unique = unique && order != 0;
    }
    if (!ordered)
        std::stable_sort(views.begin(), views.end(), Less{this});
    if (!ordered || !unique) {
        auto equal = [this](std::string_view a, std::string_view b) { return Compare(a, b) == 0; };
        views.erase(std::unique(views.begin(), views.end(), equal), views.end());
    }
}

std::string& EntrySet::AdoptStorage(std::string bytes) {
    storage_.push_back(std::move(bytes));
    return storage_.back();
}

void EntrySet::AddBatch(std::vector<std::string_view>& batch) {
    SortUnique(batch);
    if (sorted_.empty()) {
        sorted_.swap(batch);
    } else {
        std::vector<std::string_view> merged;
        merged.reserve(sorted_.size() + batch.size());
        std::set_union(sorted_.begin(), sorted_.end(), batch.begin(), batch.end(),
                       std::back_inserter(merged), Less{this});
        sorted_.swap(merged);
    }
    cursor_ = 0;
}

void EntrySet::Assign(std::vector<std::string> entries) {
    Clear();
    std::vector<std::string_view> views;
    views.reserve(entries.size());
    for (std::string& entry : entries) {
        std::size_t nul = entry.find('\0');
        if (nul != std::string::npos)
            entry.resize(nul);
        views.push_back(AdoptStorage(std::move(entry)));
    }
    AddBatch(views);
}

const std::string_view* EntrySet::First() {
    cursor_ = 0;
    return sorted_.empty() ? nullptr : &sorted_[0];
}

const std::string_view* EntrySet::Next() {
    if (cursor_ < sorted_.size())
        ++cursor_;
    return cursor_ < sorted_.size() ? &sorted_[cursor_] : nullptr;
}

} // namespace qv
