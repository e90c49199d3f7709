// The white list's entries: an ordered set of unique strings with an enumeration cursor.
// Portable: no Windows headers. How text is ordered and lower-cased is a property of the
// process (its multibyte code page), so the set takes those rules from its owner.
#pragma once

#include <cstddef>
#include <set>
#include <string>

namespace qv {

// How this process orders and lower-cases multibyte text. Both work on terminated strings;
// entries never contain a zero byte.
struct TextRules {
    int (*compare)(const char* a, const char* b); // negative, zero or positive
    void (*lower)(char* text);                    // in place
};

// Unsigned byte order and A-Z lower-casing: what a single-byte code page gives.
const TextRules& ByteTextRules();

class EntrySet {
public:
    explicit EntrySet(const TextRules& rules = ByteTextRules());
    EntrySet(const EntrySet&) = delete;
    EntrySet& operator=(const EntrySet&) = delete;

    const TextRules& rules() const { return *less_.rules; }

    // Inserting or erasing moves the cursor to the first entry when the set changed.
    // Insert cuts `entry` at a zero byte. Both may throw std::bad_alloc.
    bool Insert(std::string entry);
    bool Erase(const char* entry);
    bool Contains(const char* entry) const { return set_.find(entry) != set_.end(); }
    // Empties the set; the cursor is then at the end.
    void Clear();
    std::size_t size() const { return set_.size(); }
    bool empty() const { return set_.empty(); }

    // The enumeration cursor. First() moves it to the first entry; Next() advances it and
    // stays at the end once there. Both answer the entry now under the cursor, or null.
    const std::string* First();
    const std::string* Next();
    void RewindCursor() { cursor_ = set_.begin(); }

    struct Less {
        using is_transparent = void;
        const TextRules* rules;
        bool operator()(const std::string& a, const std::string& b) const {
            return rules->compare(a.c_str(), b.c_str()) < 0;
        }
        bool operator()(const std::string& a, const char* b) const {
            return rules->compare(a.c_str(), b) < 0;
        }
        bool operator()(const char* a, const std::string& b) const {
            return rules->compare(a, b.c_str()) < 0;
        }
    };
    using Set = std::set<std::string, Less>;
    Set::const_iterator begin() const { return set_.begin(); }
    Set::const_iterator end() const { return set_.end(); }

private:
    Less less_;
    Set set_;
    Set::const_iterator cursor_;
};

} // namespace qv
