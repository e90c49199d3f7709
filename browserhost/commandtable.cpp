/*
 * Matches the words of a scenario line against command rows. FindCommand takes the row whose name
 * covers the most leading words, where a name word without lower-case letters matches any word.
 * ArgsMatch then checks the rest of the line against the row's argument shape: required and
 * optional word counts, literal alternatives, and number placeholders read by ParseLong. Every
 * failure leaves a reason in `why`.
 */
#include "commandtable.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace qvhost {

namespace {

Words SplitBlanks(const char* text) {
    Words out;
    std::istringstream in(text ? text : "");
    std::string w;
    while (in >> w)
        out.push_back(w);
    return out;
}

// A word without lower-case letters counts as a placeholder, so "CAPTION" and "MS" do while "a|b"
// does not.
bool IsPlaceholder(const std::string& word) {
    for (char c : word)
        if (std::islower(static_cast<unsigned char>(c)))
            return false;
    return true;
}

bool IsNumberPlaceholder(const std::string& word) {
    static const char* const kNumbers[] = {"N", "MS", "ID", "INDEX", "CODE",   "BUTTON",
                                           "X", "Y",  "W",  "H",     "CONTEXT"};
    for (const char* n : kNumbers)
        if (word == n)
            return true;
    return false;
}

bool EqualNoCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Whether `word` is one of the alternatives of "a|b|c".
bool IsAlternative(const std::string& shape, const std::string& word) {
    std::size_t start = 0;
    for (;;) {
        std::size_t bar = shape.find('|', start);
        // With no bar left, substr from start to npos - start takes the rest. Example: shape
        // "on|off", word "OFF": "on" fails, start moves to 3, "off" equals it ignoring case.
        if (EqualNoCase(shape.substr(start, bar - start), word))
            return true;
        if (bar == std::string::npos)
            return false;
        start = bar + 1;
    }
}

bool NameMatches(const Words& name, const Words& words) {
    // Extra words after the name are its arguments; name words compare case-sensitively, unlike
    // alternatives.
    if (words.size() < name.size())
        return false;
    for (std::size_t i = 0; i < name.size(); ++i)
        if (!IsPlaceholder(name[i]) && name[i] != words[i])
            return false;
    return true;
}

bool ArgsMatch(const CommandRow& row, std::size_t first, const Words& words, std::string& why) {
    Words shape = SplitBlanks(row.args);
    std::size_t required = 0;
    for (const std::string& s : shape)
        required += s[0] == '[' ? 0 : 1;
    std::size_t given = words.size() - first;
    // Example: args "ID [MS]" gives required 1 and shape size 2, so one or two words pass while
    // none or three fail with the usage line.
    if (given < required || given > shape.size()) {
        why = "usage: " + UsageOf(row);
        return false;
    }
    for (std::size_t i = 0; i < given; ++i) {
        std::string s = shape[i];
        if (s[0] == '[')
            s = s.substr(1, s.size() - 2);
        const std::string& word = words[first + i];
        long number = 0;
        // A placeholder accepts any word; any other shape word must be one of its bar-separated
        // alternatives.
        if (!IsPlaceholder(s) && !IsAlternative(s, word)) {
            why = "usage: " + UsageOf(row);
            return false;
        }
        if (IsNumberPlaceholder(s) && !ParseLong(word, number)) {
            why = s + " is not a number: " + word;
            return false;
        }
    }
    return true;
}

} // namespace

bool ParseLong(const std::string& text, long& out) {
    char* end = nullptr;
    // Base 0 lets strtol read decimal, 0x hex and leading-zero octal ("010" is 8); success needs
    // non-empty text consumed to its end.
    out = std::strtol(text.c_str(), &end, 0);
    return !text.empty() && end && *end == '\0';
}

std::string UsageOf(const CommandRow& row) {
    std::string usage = row.name;
    if (row.args && *row.args)
        usage += std::string(" ") + row.args;
    return usage;
}

const CommandRow* FindCommand(const std::vector<CommandTable>& tables, const Words& words,
                              std::string& why) {
    // The row whose name takes the most of the leading words wins, so "expect dialog" is
    // told from "expect dialogs" and from a plain "expect".
    const CommandRow* best = nullptr;
    std::size_t bestLength = 0;
    for (const CommandTable& t : tables)
        for (std::size_t i = 0; i < t.count; ++i) {
            Words name = SplitBlanks(t.rows[i].name);
            // The strict comparison keeps the earliest row among names of equal length, in table
            // order.
            if (NameMatches(name, words) && name.size() > bestLength) {
                best = &t.rows[i];
                bestLength = name.size();
            }
        }
    if (!best) {
        why = "no such command";
        return nullptr;
    }
    // Only the longest match has its arguments checked; when they fail, no shorter row is tried
    // and the reason is that row's usage.
    return ArgsMatch(*best, bestLength, words, why) ? best : nullptr;
}

} // namespace qvhost
