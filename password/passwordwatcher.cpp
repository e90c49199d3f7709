#include "passwordwatcher.h"

#include "textbuf.h"

#include <cstring>

namespace qv {
namespace {

void UpperAscii(char* text) {
    for (; *text; ++text) {
        if (*text >= 'a' && *text <= 'z')
            *text = static_cast<char>(*text - 'a' + 'A');
    }
}

bool UpperTag(WatchedElement& element, char (&tag)[kTextBufferSize]) {
    tag[0] = '\0';
    if (!element.TagName(tag, sizeof tag))
        return false;
    UpperAscii(tag);
    return true;
}

bool IsInput(WatchedElement& element) {
    char tag[kTextBufferSize];
    return UpperTag(element, tag) && std::strcmp(tag, "INPUT") == 0;
}

// An INPUT whose upper-cased "type" is `type`.
bool IsInputOfType(WatchedElement& element, const char* type) {
    if (!IsInput(element))
        return false;
    char value[kTextBufferSize] = {};
    if (!element.Attribute("type", value, sizeof value))
        return false;
    UpperAscii(value);
    return std::strcmp(value, type) == 0;
}

bool IsPasswordField(WatchedElement& element) {
    return IsInputOfType(element, "PASSWORD");
}

void ResetPrompted(PasswordWatchState& state) {
    CopyText(state.lastPromptedFieldName, sizeof state.lastPromptedFieldName, kNoFieldMarker);
}

// A page without a site host (a local file, a blank page, an address whose host is refused)
// cannot be keyed: it counts as an unprotected site with the defaults, nothing is read from
// or written to the registry for it, and no site password dialog opens, since no site name
// can be formed. The typing warning and the transmit notice still guard it.
void NoteUnprotectedTyping(PasswordWatchState& state, const char* host, WatcherActions& actions) {
    const std::uint32_t isProtected = host[0] ? actions.ReadProtected(host) : 0;
    state.transmitNoticePending = isProtected != 1 ? 1 : 0;
}

bool OpenDialog(const char* host, WatcherActions& actions) {
    return host[0] != '\0' && actions.OpenSitePasswordDialog(host);
}

void OpenAndFill(PasswordWatchState& state, WatchedElement& element, const char* host,
                 WatcherActions& actions) {
    if (OpenDialog(host, actions))
        element.SetValue(state.chosenPassword);
    WipeChosenPassword(state);
}

} // namespace

void OnFieldFocus(PasswordWatchState& state, WatchedElement& element, WatcherActions& actions) {
    if (!IsInput(element))
        return;
    if (!IsPasswordField(element)) {
        ResetPrompted(state);
        return;
    }
    char name[kTextBufferSize] = {};
    element.Attribute("name", name, sizeof name);
    if (std::strcmp(name, state.lastSeenFieldName) != 0) {
        CopyText(state.lastSeenFieldName, sizeof state.lastSeenFieldName, name);
        state.warningArmed = true;
    }
    char value[kTextBufferSize] = {};
    element.Attribute("value", value, sizeof value);
    const bool filled = value[0] != '\0';
    SecureWipe(value, sizeof value); // it may be a password
    if (filled) {
        ResetPrompted(state);
        return;
    }
    if (std::strcmp(name, state.lastPromptedFieldName) == 0) {
        ResetPrompted(state);
        return;
    }
    CopyText(state.lastPromptedFieldName, sizeof state.lastPromptedFieldName, name);
    if (state.autoOpenAllowed) {
        char host[kTextBufferSize] = {};
        if (element.SiteHost(host, sizeof host))
            OpenAndFill(state, element, host, actions);
    }
    state.autoOpenAllowed = true;
}

void OnFieldBlur(PasswordWatchState& state) {
    state.autoOpenAllowed = true;
}

bool OnFieldKeyPress(PasswordWatchState& state, WatchedElement& element, long keyCode,
                     WatcherActions& actions) {
    char host[kTextBufferSize] = {};
    if (!element.SiteHost(host, sizeof host))
        return false;
    if (!IsPasswordField(element) || keyCode == kEnterKeyCode)
        return false;
    NoteUnprotectedTyping(state, host, actions);
    if (!state.warningArmed)
        return false;
    state.autoOpenAllowed = false;
    bool cancel = false;
    if (actions.ConfirmTypingWarning())
        cancel = OpenDialog(host, actions);
    WipeChosenPassword(state);
    state.autoOpenAllowed = true;
    state.warningArmed = false;
    return cancel;
}

void OnFieldDoubleClick(PasswordWatchState& state, WatchedElement& element,
                        WatcherActions& actions) {
    char host[kTextBufferSize] = {};
    if (!element.SiteHost(host, sizeof host) || !IsPasswordField(element))
        return;
    NoteUnprotectedTyping(state, host, actions);
    OpenAndFill(state, element, host, actions);
}

void OnPageClick(PasswordWatchState& state, WatchedElement& element, WatcherActions& actions) {
    if (state.transmitNoticePending != 0 && IsInputOfType(element, "SUBMIT"))
        actions.ShowTransmitNotice();
}

void OnMousePress(WatchedElement& element, long button, long& userGesture) {
    if (button == 0) {
        userGesture = 0;
        return;
    }
    std::unique_ptr<WatchedElement> parent;
    WatchedElement* current = &element;
    // The walk stops at BODY, at a gesture tag or at the top; a page cannot nest elements
    // without end, but a bound keeps a misbehaving tree from looping for ever.
    for (int depth = 0; current && depth < 4096; ++depth) {
        char tag[kTextBufferSize];
        if (!UpperTag(*current, tag))
            return;
        if (std::strcmp(tag, "BODY") == 0)
            return;
        if (!std::strcmp(tag, "A") || !std::strcmp(tag, "AREA") || !std::strcmp(tag, "INPUT") ||
            !std::strcmp(tag, "IMG")) {
            userGesture = 1;
            return;
        }
        parent = current->Parent();
        current = parent.get();
    }
}

} // namespace qv
