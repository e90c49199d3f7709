// Scenario files of the browser host: pages, then commands run in order.
// Portable: no Windows headers. The language is described in docs/scenarios.md.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace qvhost {

struct Command {
    int line = 0;
    std::vector<std::string> words; // words[0] is the verb
};

struct Scenario {
    std::map<std::string, std::string> pages; // address -> HTML
    std::vector<Command> commands;
};

// Parses the text of a scenario file. On a syntax error returns false with a message that
// names the line.
bool ParseScenario(const std::string& text, Scenario& out, std::string& error);

// Splits one line into words: blanks separate, double quotes group (with \" \\ \n \r \t
// escapes); a line whose first word starts with '#' is a comment.
bool SplitWords(const std::string& line, std::vector<std::string>& words, std::string& error);

// The address the browser reports for text typed into the address bar: "http://" + the
// text with each space written "%20" + "/".
std::string AddressBarUrl(const std::string& typed);

} // namespace qvhost
