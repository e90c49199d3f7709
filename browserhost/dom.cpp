/*
 * Builds and queries a small element tree from a page's HTML. ParseHtml scans the text once,
 * turning runs of non-blank text into "#text" nodes and tags into elements with upper-case tags
 * and lower-case attribute names; `current` is the open element new nodes go into, null meaning
 * the body. The returned tree always has an HTML root with a body child. Node keeps attributes in
 * insertion order and records the order style properties were first set so StyleText writes them
 * back in that order. FindElement flattens the tree in document order and picks by "#id" or
 * "TAG:index".
 */
#include "dom.h"

#include <cctype>
#include <cstdlib>

namespace qvhost {

std::string ToUpper(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

std::string ToLower(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Names are stored lower-case, so lookup ignores the case of the name; values compare as written.
const std::string* Node::Attribute(const std::string& name) const {
    std::string key = ToLower(name);
    for (const auto& a : attributes)
        if (a.first == key)
            return &a.second;
    return nullptr;
}

void Node::SetAttribute(const std::string& name, const std::string& value) {
    std::string key = ToLower(name);
    for (auto& a : attributes)
        if (a.first == key) {
            a.second = value;
            return;
        }
    attributes.emplace_back(key, value);
}

// A property set again keeps its first place in the order.
void Node::NoteStyleSet(const char* property) {
    for (const std::string& p : styleOrder)
        if (p == property)
            return;
    styleOrder.emplace_back(property);
}

// Values are read now, in first-set order; e.g. width then visibility, with 40 and "hidden", give
// "width: 40px; visibility: hidden".
std::string Node::StyleText() const {
    std::string text;
    for (const std::string& p : styleOrder) {
        if (!text.empty())
            text += "; ";
        if (p == "visibility")
            text += "visibility: " + visibility;
        else if (p == "height")
            text += "height: " + std::to_string(pixelHeight) + "px";
        else if (p == "width")
            text += "width: " + std::to_string(pixelWidth) + "px";
    }
    return text;
}

void Node::ClearStyle() {
    visibility.clear();
    // -1 marks a size as unset.
    pixelWidth = -1;
    pixelHeight = -1;
    styleOrder.clear();
}

namespace {

// Elements of these tags are never made current, so what follows them goes to their parent.
bool IsVoid(const std::string& tag) {
    static const char* const kVoid[] = {"INPUT", "IMG", "AREA", "EMBED", "PARAM",
                                        "BR",    "HR",  "META", "FRAME", "LINK"};
    for (const char* v : kVoid)
        if (tag == v)
            return true;
    return false;
}

Node* Append(Node* parent, std::unique_ptr<Node> child) {
    child->parent = parent;
    parent->children.push_back(std::move(child));
    return parent->children.back().get();
}

std::unique_ptr<Node> MakeElement(const std::string& tag) {
    auto n = std::make_unique<Node>();
    n->tag = tag;
    return n;
}

} // namespace

std::unique_ptr<Node> ParseHtml(const std::string& html) {
    auto root = MakeElement("HTML");
    Node* body = nullptr; // created on demand
    Node* current = nullptr;
    // Creates the body the first time content needs a home, so text before any body tag still
    // lands inside one.
    auto container = [&]() -> Node* {
        if (current)
            return current;
        if (!body)
            body = Append(root.get(), MakeElement("BODY"));
        return body;
    };
    std::size_t i = 0, n = html.size();
    while (i < n) {
        if (html[i] != '<') {
            std::size_t end = html.find('<', i);
            if (end == std::string::npos)
                end = n;
            std::string text = html.substr(i, end - i);
            bool blank = true;
            for (char c : text)
                if (!std::isspace(static_cast<unsigned char>(c)))
                    blank = false;
            // Whitespace-only runs are dropped; other text is kept as written, surrounding blanks
            // and entities included.
            if (!blank) {
                auto t = MakeElement("#text");
                t->text = text;
                Append(container(), std::move(t));
            }
            i = end;
            continue;
        }
        if (html.compare(i, 4, "<!--") == 0) {
            std::size_t end = html.find("-->", i + 4);
            // An unterminated comment swallows the rest of the input.
            i = end == std::string::npos ? n : end + 3;
            continue;
        }
        bool closing = i + 1 < n && html[i + 1] == '/';
        std::size_t j = i + (closing ? 2 : 1);
        std::size_t nameStart = j;
        // Names take letters, digits and '!', so "<!DOCTYPE html>" yields tag "!DOCTYPE", which is
        // skipped below.
        while (j < n && (std::isalnum(static_cast<unsigned char>(html[j])) || html[j] == '!'))
            ++j;
        std::string tag = ToUpper(html.substr(nameStart, j - nameStart));
        auto element = MakeElement(tag);
        // Attributes up to '>'.
        while (j < n && html[j] != '>') {
            if (std::isspace(static_cast<unsigned char>(html[j])) || html[j] == '/') {
                ++j;
                continue;
            }
            std::size_t an = j;
            while (j < n && html[j] != '=' && html[j] != '>' &&
                   !std::isspace(static_cast<unsigned char>(html[j])))
                ++j;
            std::string name = ToLower(html.substr(an, j - an));
            std::string value;
            // An attribute without '=' gets an empty value: "<input checked>" sets checked to "".
            if (j < n && html[j] == '=') {
                ++j;
                if (j < n && (html[j] == '"' || html[j] == '\'')) {
                    char q = html[j++];
                    std::size_t vs = j;
                    while (j < n && html[j] != q)
                        ++j;
                    value = html.substr(vs, j - vs);
                    // Quoted values may contain blanks and '>'; the closing quote is stepped over
                    // when present.
                    if (j < n)
                        ++j;
                } else {
                    std::size_t vs = j;
                    while (j < n && html[j] != '>' &&
                           !std::isspace(static_cast<unsigned char>(html[j])))
                        ++j;
                    value = html.substr(vs, j - vs);
                }
            }
            // Attributes of a closing tag are read only to get past them.
            if (!name.empty() && !closing)
                element->SetAttribute(name, value);
        }
        // Past the '>', or to the end when the tag never closes.
        i = j < n ? j + 1 : n;
        if (tag.empty() || tag[0] == '!')
            continue;
        if (closing) {
            // Close the nearest open element of that name, if any.
            for (Node* p = current; p; p = p->parent)
                if (p->tag == tag) {
                    // A closing tag without an open match is ignored. Closing the body resets to
                    // null, which container() treats like the body itself.
                    current = (p == body || p->parent == root.get()) ? nullptr : p->parent;
                    break;
                }
            continue;
        }
        // These tags add no node; what they contain goes into the body.
        if (tag == "HTML" || tag == "HEAD")
            continue;
        if (tag == "BODY" || tag == "FRAMESET") {
            // The first BODY or FRAMESET becomes the body with its own tag; a later one, or one
            // after an on-demand body, only merges its attributes.
            if (!body) {
                body = Append(root.get(), std::move(element));
            } else {
                for (auto& a : element->attributes)
                    body->SetAttribute(a.first, a.second);
            }
            current = nullptr;
            continue;
        }
        Node* added = Append(container(), std::move(element));
        if (!IsVoid(tag))
            current = added;
    }
    // Keeps the promise of a body child even for empty input.
    if (!body)
        Append(root.get(), MakeElement("BODY"));
    return root;
}

// Pre-order, so the list is in document order; text nodes are skipped.
void CollectElements(Node* root, std::vector<Node*>& out) {
    if (root->tag != "#text")
        out.push_back(root);
    for (auto& c : root->children)
        CollectElements(c.get(), out);
}

Node* FindElement(Node* root, const std::string& selector) {
    std::vector<Node*> all;
    CollectElements(root, all);
    // "#id" compares exactly, case included, and returns the first match in document order.
    if (!selector.empty() && selector[0] == '#') {
        std::string id = selector.substr(1);
        for (Node* e : all) {
            const std::string* v = e->Attribute("id");
            if (v && *v == id)
                return e;
        }
        return nullptr;
    }
    std::string tag = selector;
    long index = 0;
    std::size_t colon = selector.find(':');
    if (colon != std::string::npos) {
        tag = selector.substr(0, colon);
        // Base 10 and no end check: a non-number index reads as 0, and "input:2" picks the third
        // INPUT.
        index = std::strtol(selector.c_str() + colon + 1, nullptr, 10);
    }
    tag = ToUpper(tag);
    for (Node* e : all)
        if (e->tag == tag && index-- == 0)
            return e;
    return nullptr;
}

} // namespace qvhost
