#include "passwordwatcher.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace qv {
namespace {

// A page element: its tag, attributes, document (and its host, empty for a page without
// one) and parent.
struct FakeNode {
    std::string tag;
    std::map<std::string, std::string> attributes;
    bool document = true;
    std::string host = "shop.example.com";
    FakeNode* parent = nullptr;
    int valueWrites = 0;
};

class FakeElement : public WatchedElement {
public:
    explicit FakeElement(FakeNode* node) : node_(node) {}
    bool TagName(char* out, std::size_t outSize) override {
        return CopyText(out, outSize, node_->tag.c_str()), true;
    }
    bool Attribute(const char* name, char* out, std::size_t outSize) override {
        auto it = node_->attributes.find(name);
        if (it == node_->attributes.end())
            return false;
        CopyText(out, outSize, it->second.c_str());
        return true;
    }
    bool SetValue(const char* value) override {
        node_->attributes["value"] = value;
        ++node_->valueWrites;
        return true;
    }
    bool SiteHost(char* out, std::size_t outSize) override {
        if (!node_->document)
            return false;
        CopyText(out, outSize, node_->host.c_str());
        return true;
    }
    std::unique_ptr<WatchedElement> Parent() override {
        if (!node_->parent)
            return nullptr;
        return std::make_unique<FakeElement>(node_->parent);
    }

private:
    FakeNode* node_;
};

// Records what the watcher opened and answers as told.
class FakeActions : public WatcherActions {
public:
    explicit FakeActions(PasswordWatchState& state) : state_(state) {}
    bool OpenSitePasswordDialog(const char* siteHost) override {
        dialogs.push_back(siteHost);
        if (confirmDialog)
            CopyText(state_.chosenPassword, sizeof state_.chosenPassword, "AOp4zGu0Pm4jh6vh");
        return confirmDialog;
    }
    bool ConfirmTypingWarning() override {
        ++warnings;
        autoOpenDuringWarning = state_.autoOpenAllowed;
        return answerYes;
    }
    void ShowTransmitNotice() override { ++notices; }
    std::uint32_t ReadProtected(const char* siteHost) override {
        protectedReads.push_back(siteHost);
        return protectedValue;
    }

    std::vector<std::string> dialogs;
    std::vector<std::string> protectedReads;
    int warnings = 0;
    int notices = 0;
    bool confirmDialog = true;
    bool answerYes = true;
    bool autoOpenDuringWarning = true;
    std::uint32_t protectedValue = 0;

private:
    PasswordWatchState& state_;
};

FakeNode PasswordField(const char* name, const char* type = "password") {
    FakeNode node;
    node.tag = "input";
    node.attributes = {{"type", type}, {"name", name}, {"value", ""}};
    return node;
}

class PasswordWatcherTest : public testing::Test {
protected:
    PasswordWatchState state;
    FakeActions actions{state};

    void Focus(FakeNode& node) {
        FakeElement element(&node);
        OnFieldFocus(state, element, actions);
    }
    bool Key(FakeNode& node, long code) {
        FakeElement element(&node);
        return OnFieldKeyPress(state, element, code, actions);
    }
};

TEST_F(PasswordWatcherTest, EmptyPasswordFieldPromptsOnEveryOtherFocus) {
    FakeNode field = PasswordField("pw");
    actions.confirmDialog = false; // the field stays empty
    Focus(field);
    EXPECT_EQ(1u, actions.dialogs.size());
    EXPECT_STREQ("pw", state.lastPromptedFieldName);
    Focus(field);
    EXPECT_EQ(1u, actions.dialogs.size());
    EXPECT_STREQ(kNoFieldMarker, state.lastPromptedFieldName);
    Focus(field);
    ASSERT_EQ(2u, actions.dialogs.size());
    EXPECT_EQ("shop.example.com", actions.dialogs[1]);
}

TEST_F(PasswordWatcherTest, ConfirmedDialogFillsTheFieldWhichThenNeverPrompts) {
    FakeNode field = PasswordField("pw", "PassWord"); // any case of "type"
    Focus(field);
    EXPECT_EQ("AOp4zGu0Pm4jh6vh", field.attributes["value"]);
    for (int i = 0; i < 3; ++i)
        Focus(field);
    EXPECT_EQ(1u, actions.dialogs.size());
    EXPECT_EQ(1, field.valueWrites);
}

TEST_F(PasswordWatcherTest, OnlyPasswordInputsWithADocumentPrompt) {
    FakeNode text = PasswordField("user", "text");
    FakeNode untyped = PasswordField("pw");
    untyped.attributes.erase("type");
    FakeNode div = PasswordField("pw");
    div.tag = "div";
    FakeNode orphan = PasswordField("pw2");
    orphan.document = false;
    for (FakeNode* node : {&text, &untyped, &div, &orphan})
        Focus(*node);
    EXPECT_TRUE(actions.dialogs.empty());
    // A focus elsewhere resets the marker, so a field focused before prompts again.
    FakeNode field = PasswordField("pw");
    actions.confirmDialog = false;
    Focus(field);
    Focus(text);
    EXPECT_STREQ(kNoFieldMarker, state.lastPromptedFieldName);
    Focus(field);
    EXPECT_EQ(2u, actions.dialogs.size());
}

TEST_F(PasswordWatcherTest, OverlongNamesAreCutAt1023Bytes) {
    // Names are compared on their first 1023 bytes: two that share them are one field.
    FakeNode first = PasswordField("");
    first.attributes["name"] = std::string(5000, 'n') + "1";
    FakeNode second = first;
    second.attributes["name"] = std::string(5000, 'n') + "2";
    actions.confirmDialog = false;
    Focus(first);
    EXPECT_EQ(std::string(1023, 'n'), state.lastSeenFieldName);
    Focus(second);
    EXPECT_EQ(1u, actions.dialogs.size());
    EXPECT_STREQ(kNoFieldMarker, state.lastPromptedFieldName);
}

TEST_F(PasswordWatcherTest, TypingWarningShowsOncePerFieldNameAndNeverForEnter) {
    FakeNode field = PasswordField("pw");
    field.attributes["value"] = "x"; // filled: focusing it opens nothing
    Focus(field);
    actions.answerYes = false;
    EXPECT_FALSE(Key(field, kEnterKeyCode));
    EXPECT_EQ(0, actions.warnings);
    EXPECT_EQ(0, state.transmitNoticePending);
    // No lets the keystroke through.
    EXPECT_FALSE(Key(field, 'a'));
    EXPECT_EQ(1, actions.warnings);
    EXPECT_FALSE(actions.autoOpenDuringWarning);
    EXPECT_TRUE(state.autoOpenAllowed);
    EXPECT_FALSE(Key(field, 'b'));
    EXPECT_EQ(1, actions.warnings);
    EXPECT_TRUE(actions.dialogs.empty());
    // Focusing the same field keeps the warning quiet; another field re-arms it.
    Focus(field);
    EXPECT_FALSE(Key(field, 'c'));
    EXPECT_EQ(1, actions.warnings);
    FakeNode other = PasswordField("pw2");
    other.attributes["value"] = "x";
    Focus(other);
    actions.answerYes = true;
    // Yes and a confirmed dialog swallow the keystroke; the field is left as it was.
    EXPECT_TRUE(Key(other, 'd'));
    EXPECT_EQ(2, actions.warnings);
    EXPECT_EQ(1u, actions.dialogs.size());
    EXPECT_EQ("x", other.attributes["value"]);
}

TEST_F(PasswordWatcherTest, WarningAnsweredYesButDialogNotConfirmedLetsTheKeyThrough) {
    FakeNode field = PasswordField("pw");
    actions.confirmDialog = false;
    EXPECT_FALSE(Key(field, 'a'));
    EXPECT_EQ(1u, actions.dialogs.size());
}

TEST_F(PasswordWatcherTest, SubmitShowsTheNoticeOnlyAfterUseOfAnUnprotectedSite) {
    FakeNode field = PasswordField("pw");
    field.attributes["value"] = "filled";
    FakeNode submit = PasswordField("go", "Submit");
    auto click = [&](FakeNode& node) {
        FakeElement element(&node);
        OnPageClick(state, element, actions);
    };
    auto doubleClick = [&](FakeNode& node) {
        FakeElement element(&node);
        OnFieldDoubleClick(state, element, actions);
    };
    click(submit);
    EXPECT_EQ(0, actions.notices);
    // A double click opens the dialog whatever the field holds or the focus rules say.
    state.autoOpenAllowed = false;
    actions.confirmDialog = false;
    doubleClick(field);
    EXPECT_EQ(1u, actions.dialogs.size());
    EXPECT_EQ(1, state.transmitNoticePending);
    click(field); // not a submit button
    EXPECT_EQ(0, actions.notices);
    click(submit);
    EXPECT_EQ(1, actions.notices);
    // A protected site clears the pending notice at the next keystroke.
    actions.protectedValue = 1;
    state.warningArmed = false;
    Key(field, 'a');
    EXPECT_EQ(0, state.transmitNoticePending);
    click(submit);
    EXPECT_EQ(1, actions.notices);
    // Typing on an unprotected site arms it again.
    actions.protectedValue = 0;
    Key(field, 'a');
    click(submit);
    EXPECT_EQ(2, actions.notices);
}

TEST_F(PasswordWatcherTest, PageWithoutSiteHostIsWarnedAsAnUnprotectedSiteButNeverKeyed) {
    // A local file, a blank page or an address whose host is refused: no site name can be
    // formed, so no dialog and no registry access, but typing and sending are still guarded.
    FakeNode field = PasswordField("pw");
    field.host.clear();
    FakeNode submit = PasswordField("go", "submit");
    submit.host.clear();
    Focus(field);
    EXPECT_FALSE(Key(field, 'a')); // Yes, but there is no dialog to open
    EXPECT_FALSE(Key(field, 'b'));
    EXPECT_EQ(1, actions.warnings);
    EXPECT_EQ(1, state.transmitNoticePending);
    FakeElement button(&submit);
    OnPageClick(state, button, actions);
    EXPECT_EQ(1, actions.notices);
    state.transmitNoticePending = 0;
    FakeElement element(&field);
    OnFieldDoubleClick(state, element, actions);
    EXPECT_EQ(1, state.transmitNoticePending);
    EXPECT_TRUE(actions.dialogs.empty());
    EXPECT_TRUE(actions.protectedReads.empty());
    EXPECT_EQ(0, field.valueWrites);
}

TEST_F(PasswordWatcherTest, ChosenPasswordIsWipedOnceUsed) {
    auto wiped = [&] {
        for (char c : state.chosenPassword) {
            if (c != '\0')
                return false;
        }
        return true;
    };
    FakeNode field = PasswordField("pw");
    Focus(field);
    EXPECT_EQ("AOp4zGu0Pm4jh6vh", field.attributes["value"]);
    EXPECT_TRUE(wiped());
    FakeNode other = PasswordField("pw2");
    other.attributes["value"] = "x";
    Focus(other);
    EXPECT_TRUE(Key(other, 'a')); // Yes and a confirmed dialog
    EXPECT_TRUE(wiped());
    FakeElement element(&other);
    OnFieldDoubleClick(state, element, actions);
    EXPECT_EQ(3u, actions.dialogs.size());
    EXPECT_TRUE(wiped());
}

TEST(MousePressTest, GestureTagsOnTheWayToBodySetTheFlag) {
    struct Case {
        std::vector<const char*> chain; // from the pressed element upwards
        long button;
        long before;
        long after;
    };
    const Case cases[] = {
        {{"img", "a", "body"}, 1, 0, 1},      // an image inside a link
        {{"span", "p", "body"}, 1, 0, 0},     // plain text
        {{"span", "p", "body"}, 1, 1, 1},     // ... leaves the flag as it was
        {{"font", "AREA"}, 2, 0, 1},          // tag case does not matter
        {{"b", "div"}, 1, 0, 0},              // no BODY: the walk ends at the top
        {{"input", "form", "body"}, 1, 0, 1}, // inputs count
        {{"p", "body", "a"}, 1, 0, 0},        // BODY ends the walk
        {{"a", "body"}, 0, 1, 0},             // no button: a script's press
    };
    for (const Case& c : cases) {
        std::vector<FakeNode> nodes(c.chain.size());
        for (size_t i = 0; i < nodes.size(); ++i) {
            nodes[i].tag = c.chain[i];
            nodes[i].parent = i + 1 < nodes.size() ? &nodes[i + 1] : nullptr;
        }
        long gesture = c.before;
        FakeElement pressed(&nodes[0]);
        OnMousePress(pressed, c.button, gesture);
        EXPECT_EQ(c.after, gesture) << c.chain[0] << " button " << c.button;
    }
}

} // namespace
} // namespace qv
