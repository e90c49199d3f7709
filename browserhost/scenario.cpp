/*
 * Turns the text of a scenario file into commands and page bodies. ParseScenario reads it line by
 * line and splits each line with SplitWords; a "page ADDRESS" line takes every following raw line
 * up to a line holding only "end" and stores them as that address's HTML, while every other
 * non-blank, non-comment line becomes a Command that keeps its 1-based line number. AddressBarUrl
 * stands apart and only builds the address reported for typed text.
 */
#include "scenario.h"

#include <cstring>
#include <sstream>

namespace qvhost {

bool SplitWords(const std::string& line, std::vector<std::string>& words, std::string& error) {
    words.clear();
    std::size_t i = 0, n = line.size();
    while (i < n) {
        char c = line[i];
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
            continue;
        }
        // '#' starts a comment only as the first word; later on a line it is an ordinary word, so
        // "a # b" gives three words.
        if (c == '#' && words.empty())
            break; // a comment line
        std::string word;
        if (c == '"') {
            ++i;
            bool closed = false;
            while (i < n) {
                char d = line[i++];
                if (d == '"') {
                    closed = true;
                    break;
                }
                // \" \\ \n \r \t are escapes; any other backslash stands for itself, so
                // registry paths need no doubling.
                if (d == '\\' && i < n && std::strchr("\"\\nrt", line[i])) {
                    char e = line[i++];
                    word += e == 'n' ? '\n' : e == 'r' ? '\r' : e == 't' ? '\t' : e;
                } else {
                    word += d;
                }
            }
            if (!closed) {
                error = "unterminated quoted text";
                return false;
            }
        } else {
            // An unquoted word ends only at a blank, so a quote inside it, as in ab"c, is kept as
            // a literal character.
            while (i < n && line[i] != ' ' && line[i] != '\t' && line[i] != '\r')
                word += line[i++];
        }
        // A quoted "" still pushes an empty word.
        words.push_back(word);
    }
    return true;
}

bool ParseScenario(const std::string& text, Scenario& out, std::string& error) {
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        // Every physical line is counted, page body lines included, so later messages name the
        // true line of the file.
        ++number;
        Command cmd;
        cmd.line = number;
        std::string why;
        if (!SplitWords(line, cmd.words, why)) {
            error = "line " + std::to_string(number) + ": " + why;
            return false;
        }
        if (cmd.words.empty())
            continue;
        if (cmd.words[0] == "page") {
            if (cmd.words.size() != 2) {
                error = "line " + std::to_string(number) + ": page takes one address";
                return false;
            }
            std::string html;
            bool ended = false;
            while (std::getline(in, line)) {
                ++number;
                // A line is the end marker only when "end" is its sole word: "  end" and "end\r"
                // match, "endx" and "end page" do not; body lines are neither split nor trimmed,
                // so quotes, '#' and a trailing '\r' stay in the HTML.
                std::size_t first = line.find_first_not_of(" \t\r");
                if (first != std::string::npos && line.compare(first, 3, "end") == 0 &&
                    line.find_first_not_of(" \t\r", first + 3) == std::string::npos) {
                    ended = true;
                    break;
                }
                html += line;
                html += '\n';
            }
            if (!ended) {
                // The error names the page line, not the end of the file where the search ran out.
                error = "line " + std::to_string(cmd.line) + ": page without end";
                return false;
            }
            // A second page for the same address replaces the first.
            out.pages[cmd.words[1]] = html;
            continue;
        }
        out.commands.push_back(cmd);
    }
    return true;
}

std::string AddressBarUrl(const std::string& typed) {
    std::string url = "http://";
    for (char c : typed) {
        if (c == ' ')
            url += "%20";
        else
            url += c;
    }
    return url + "/";
}

} // namespace qvhost
