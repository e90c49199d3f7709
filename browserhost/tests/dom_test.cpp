// The browser host's page model and scenario syntax.
#include "dom.h"
#include "scenario.h"

#include <gtest/gtest.h>

using namespace qvhost;

// Tag names are stored in upper case while lookups take any case, attribute names match without
// regard to case (Type is found as "TYPE"), unquoted, single- and double-quoted values all parse,
// and a bare attribute such as disabled is still present.
TEST(HostPage, BuildsTreeWithImplicitBodyAndVoidElements) {
    auto root = ParseHtml("<form><INPUT Type=password name='pw' disabled>"
                          "<a href=\"/x\"><img src=a.gif></a></form>text<iframe src=f>");
    Node* input = FindElement(root.get(), "input");
    ASSERT_NE(input, nullptr);
    EXPECT_EQ(input->parent->tag, "FORM");
    EXPECT_EQ(input->parent->parent->tag, "BODY");
    EXPECT_EQ(*input->Attribute("TYPE"), "password");
    EXPECT_EQ(*input->Attribute("name"), "pw");
    ASSERT_NE(input->Attribute("disabled"), nullptr);
    // The number after the colon is a zero-based position among elements with that tag, as
    // SelectsById shows: "P:1" is the second P.
    Node* img = FindElement(root.get(), "IMG:0");
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(img->parent->tag, "A");
    Node* frame = FindElement(root.get(), "iframe");
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->IsFrame());
    EXPECT_EQ(frame->parent->tag, "BODY"); // </form> closed the form
}

TEST(HostPage, ToleratesBrokenMarkup) {
    // Each input is cut off or malformed; the only requirement is a root that still holds a BODY
    // element.
    const char* cases[] = {"",         "<",         "<a",   "<a href=\"x",
                           "</b></c>", "<!-- open", "<<>>", "<p id=x>unclosed <b>bold"};
    for (const char* html : cases) {
        auto root = ParseHtml(html);
        ASSERT_NE(root, nullptr) << html;
        EXPECT_NE(FindElement(root.get(), "BODY"), nullptr) << html;
    }
}

TEST(HostPage, SelectsById) {
    auto root = ParseHtml("<p id=one></p><p id=two></p>");
    EXPECT_EQ(FindElement(root.get(), "#two"), FindElement(root.get(), "P:1"));
    EXPECT_EQ(FindElement(root.get(), "#three"), nullptr);
}

TEST(HostScenario, SplitsQuotedWordsAndPages) {
    Scenario s;
    std::string error;
    ASSERT_TRUE(ParseScenario("# comment\npage http://a/\n<p>x</p>\nend\n"
                              "expect status \"say \\\"hi\\\"\"\nfocus #pw\n",
                              s, error))
        << error;
    ASSERT_EQ(s.pages.count("http://a/"), 1u);
    ASSERT_EQ(s.commands.size(), 2u);
    EXPECT_EQ(s.commands[0].words[2], "say \"hi\"");
    EXPECT_EQ(s.commands[0].line, 5);
    EXPECT_EQ(s.commands[1].words[1], "#pw");
    // A page block without end, and a quote left open, must each make parsing fail.
    EXPECT_FALSE(ParseScenario("page http://a/\n<p>\n", s, error));
    EXPECT_FALSE(ParseScenario("log \"open\n", s, error));
}

TEST(HostScenario, AddressBarTextBecomesAnAddress) {
    EXPECT_EQ(AddressBarUrl("@ two words"), "http://@%20two%20words/");
    EXPECT_EQ(AddressBarUrl("example.com"), "http://example.com/");
}
