// The page model of the browser host: a small HTML subset parsed into a tree of nodes.
// Portable: no Windows headers, so it is tested natively as well.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace qvhost {

struct Node {
    std::string tag; // upper case; "#text" for plain text
    std::vector<std::pair<std::string, std::string>> attributes; // names in lower case
    std::string text;                                            // for "#text" nodes
    Node* parent = nullptr;
    std::vector<std::unique_ptr<Node>> children;
    // Inline style the add-on may change.
    std::string visibility;
    long pixelWidth = -1;
    long pixelHeight = -1;
    // The style properties in the order they were first set ("visibility", "height",
    // "width"), for checking the order an add-on sets them in.
    std::vector<std::string> styleOrder;

    void NoteStyleSet(const char* property);
    // "visibility: hidden; height: 0px; width: 0px": the inline style in that order.
    std::string StyleText() const;
    // Back to no inline style, as page script that shows the element again does.
    void ClearStyle();

    // Attribute lookup by name, ignoring letter case; null when absent.
    const std::string* Attribute(const std::string& name) const;
    void SetAttribute(const std::string& name, const std::string& value);
    bool IsFrame() const { return tag == "FRAME" || tag == "IFRAME"; }
};

// Parses the subset: elements with attributes (quoted, unquoted or bare), end tags, void
// elements (input, img, area, embed, param, br, hr, meta, frame), comments and text.
// Unknown or unbalanced end tags are ignored. The result is always a tree rooted at an
// HTML element with a BODY (or FRAMESET) inside, like a browser would build.
std::unique_ptr<Node> ParseHtml(const std::string& html);

// Elements in document order (text nodes excluded).
void CollectElements(Node* root, std::vector<Node*>& out);

// Finds by selector: "#id", "TAG" (first) or "TAG:n" (n-th, from 0), letter case ignored.
Node* FindElement(Node* root, const std::string& selector);

std::string ToUpper(std::string text);
std::string ToLower(std::string text);

} // namespace qvhost
