// The white list's entries: an ordered set of unique strings with an enumeration cursor.
// Portable: no Windows headers. How text is ordered and lower-cased is a property of the
// process (its multibyte code page), so the set takes those rules from its owner.
//
// The entries are views in one sorted array, kept in storage the set owns: a loaded list
// file's buffer holds all of its entries, so a load costs no allocation per entry. Text made
// only of ASCII bytes is compared and lower-cased directly, which gives what the multibyte
// rules give for it; anything else goes through the rules.
#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

// How this process orders and lower-cases multibyte text. Both work on terminated strings;
// entries never contain a zero byte.
struct TextRules {
    int (*compare)(const char* a, const char* b); // negative, zero or positive
    void (*lower)(char* text);                    // in place
};

// Unsigned byte order and A-Z lower-casing: what a single-byte code page gives.
const TextRules& ByteTextRules();

// Whether `rules` lower-case every ASCII byte as A-Z lower-casing does, so that ASCII text
// may be lower-cased without them.
bool LowersAsciiPlainly(const TextRules& rules);

class EntrySet {
public:
    using const_iterator = std::vector<std::string_view>::const_iterator;

    explicit EntrySet(const TextRules& rules = ByteTextRules());
    EntrySet(const EntrySet&) = delete;
    EntrySet& operator=(const EntrySet&) = delete;

    const TextRules& rules() const { return *rules_; }

    // Inserting or erasing moves the cursor to the first entry when the set changed.
    // Insert cuts `entry` at a zero byte. Both may throw std::bad_alloc.
    bool Insert(std::string entry);
    bool Erase(std::string_view entry);
    bool Contains(std::string_view entry) const;
    // Makes the set hold exactly `entries` (cut at a zero byte, equal ones collapsed); the
    // cursor is then at the first entry. May throw std::bad_alloc.
    void Assign(std::vector<std::string> entries);
    // Empties the set; the cursor is then at the end.
    void Clear();
    std::size_t size() const { return sorted_.size(); }
    bool empty() const { return sorted_.empty(); }

    // The enumeration cursor. First() moves it to the first entry; Next() advances it and
    // stays at the end once there. Both answer the entry now under the cursor, or null; the
    // entry stays valid until the set changes.
    const std::string_view* First();
    const std::string_view* Next();
    void RewindCursor() { cursor_ = 0; }

    const_iterator begin() const { return sorted_.begin(); }
    const_iterator end() const { return sorted_.end(); }

    // For the list file reader: storage that lives as long as the set's entries do, and a
    // batch of views into it (any order, duplicates allowed) added to the set at once.
    // May throw std::bad_alloc.
    std::string& AdoptStorage(std::string bytes);
    void AddBatch(std::vector<std::string_view>& batch);

    // Multibyte order, with the ASCII shortcut.
    int Compare(std::string_view a, std::string_view b) const;

private:
    struct Less {
        const EntrySet* set;
        bool operator()(std::string_view a, std::string_view b) const {
            return set->Compare(a, b) < 0;
        }
    };
    void SortUnique(std::vector<std::string_view>& views) const;

    const TextRules* rules_;
    std::vector<std::string_view> sorted_;
    std::deque<std::string> storage_; // never moves its strings
    std::size_t cursor_;
};

} // namespace qv
