// What the password field watcher does with the events of a page, apart from the browser:
// the page's elements and the dialogs it opens are reached through the two small
// interfaces below, so the rules can be exercised with fakes.
#pragma once

#include "passwordstate.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace qv {

// An element of the page. Texts come back as bounded, terminated ANSI copies; names longer
// than the buffer are cut at 1023 bytes, so two names that share their first 1023 bytes
// count as the same field.
class WatchedElement {
public:
    virtual ~WatchedElement() = default;
    // The tag name as the page gives it; false when it cannot be read.
    virtual bool TagName(char* out, std::size_t outSize) = 0;
    // An attribute's text; false when the element has no such attribute.
    virtual bool Attribute(const char* name, char* out, std::size_t outSize) = 0;
    // Sets the "value" attribute.
    virtual bool SetValue(const char* value) = 0;
    // The host of the owning document's address, empty when the address has none; false when
    // there is no document.
    virtual bool SiteHost(char* out, std::size_t outSize) = 0;
    // The parent element, or null at the top.
    virtual std::unique_ptr<WatchedElement> Parent() = 0;
};

// What the watcher opens and reads.
class WatcherActions {
public:
    virtual ~WatcherActions() = default;
    // The site password dialog; true when confirmed, with the state's chosenPassword set.
    virtual bool OpenSitePasswordDialog(const char* siteHost) = 0;
    // The warning before the personal password is typed into a page; true for Yes.
    virtual bool ConfirmTypingWarning() = 0;
    virtual void ShowTransmitNotice() = 0;
    // The site's "Protected" value (read with its default, which is stored when missing).
    virtual std::uint32_t ReadProtected(const char* siteHost) = 0;
};

constexpr long kEnterKeyCode = 13;

// A field gets the focus: an empty password field opens the dialog by itself once.
void OnFieldFocus(PasswordWatchState& state, WatchedElement& element, WatcherActions& actions);
// A field loses the focus.
void OnFieldBlur(PasswordWatchState& state);
// A key is pressed in the page; true when the keystroke is to be cancelled.
bool OnFieldKeyPress(PasswordWatchState& state, WatchedElement& element, long keyCode,
                     WatcherActions& actions);
// A double click: on a password field it always opens the dialog.
void OnFieldDoubleClick(PasswordWatchState& state, WatchedElement& element,
                        WatcherActions& actions);
// A click: on a submit button of an unprotected site the transmit notice may be shown.
void OnPageClick(PasswordWatchState& state, WatchedElement& element, WatcherActions& actions);
// A mouse press, for the popup blocker: a press with no button clears `userGesture`; a press
// on a link, area, input or image (or inside one, below BODY) sets it.
void OnMousePress(WatchedElement& element, long button, long& userGesture);

} // namespace qv
