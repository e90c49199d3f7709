/*
 * Reads and writes the browser's settings under its key in HKEY_CURRENT_USER. ReadExplorerSettings
 * fills the settings and returns a bit mask of those found checked. WriteExplorerSettings writes
 * every value, then tells the browser's hidden window and refreshes the browser only when the
 * checked mask differs from that initial mask. The placeholders setting is a DWORD; the others are
 * short texts converted by CheckedFromText and TextFromChecked.
 */
#include "explorersettings.h"

#include "handles.h"
#include "message.h"
#include "options_resource.h"
#include "settingsstore.h"

namespace qv {
namespace {

bool OpenExplorerKey(UniqueHkey* key) {
    HKEY raw = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kExplorerMainKey, 0, kSettingsKeyAccess, &raw) !=
        ERROR_SUCCESS)
        return false;
    key->reset(raw);
    return true;
}

// A text of at most three characters; a longer one does not fit and fails, as does one
// stored without its terminator.
bool ReadShortText(HKEY key, const char* name, char (&text)[4]) {
    // On success `size` holds the bytes stored, counting the terminator when one was stored. A
    // value longer than the buffer fails the query.
    DWORD type = 0, size = sizeof text;
    if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(text), &size) !=
            ERROR_SUCCESS ||
        type != REG_SZ)
        return false;
    // A three-character text stored with its terminator gives size 4 and text[3] == 0. Four
    // characters stored without a terminator also give size 4 but fail here.
    if (size == sizeof text && text[3] != '\0')
        return false;
    if (size < sizeof text)
        text[size] = '\0';
    return true;
}

bool ReadDword(HKEY key, const char* name, DWORD* value) {
    DWORD type = 0, size = sizeof *value;
    return RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(value), &size) ==
               ERROR_SUCCESS &&
           type == REG_DWORD && size == sizeof *value;
}

} // namespace

void ReadExplorerSettings(ExplorerSettings* settings, std::uint32_t* initialMask) {
    *initialMask = 0;
    UniqueHkey key;
    if (!OpenExplorerKey(&key))
        return;
    for (int i = 0; i < kExplorerSettingCount; ++i) {
        const ExplorerValue& value = ExplorerValueOf(i);
        if (i == kShowPlaceholders) {
            DWORD number = 0;
            // A missing or mistyped value leaves that entry as passed in and its bit clear. A
            // default that starts checked then differs from the mask, which triggers a notice on
            // write.
            if (!ReadDword(key.get(), value.name, &number))
                continue;
            settings->checked[i] = number ? 1 : 0;
        } else {
            char text[4] = {};
            if (!ReadShortText(key.get(), value.name, text))
                continue;
            settings->checked[i] = CheckedFromText(i, text);
        }
        if (settings->checked[i])
            *initialMask |= value.bit;
    }
}

void WriteExplorerSettings(const ExplorerSettings& settings, std::uint32_t initialMask,
                           IWebBrowser2* browser) {
    UniqueHkey key;
    if (!OpenExplorerKey(&key)) {
        // If the key cannot be opened, nothing is written and no notice is sent.
        ShowMessage(IDS_ERROR_SAVING_IE_SETTINGS);
        return;
    }
    for (int i = 0; i < kExplorerSettingCount; ++i) {
        const char* name = ExplorerValueOf(i).name;
        if (i == kShowPlaceholders) {
            DWORD number = static_cast<DWORD>(settings.checked[i]);
            RegSetValueExA(key.get(), name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number),
                           sizeof number);
        } else {
            const char* text = TextFromChecked(i, settings.checked[i]);
            RegSetValueExA(key.get(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                           static_cast<DWORD>(lstrlenA(text) + 1));
        }
    }
    // The key is closed before the browser is told to reread its settings.
    key.reset();

    // With an unchanged mask, the browser is neither told nor refreshed.
    if (ExplorerMask(settings) == initialMask)
        return;
    HWND hidden = FindWindowA(kExplorerHiddenClass, nullptr);
    if (!hidden)
        return;
    DWORD_PTR ignored = 0;
    // SMTO_ABORTIFHUNG and the timeout bound the wait if the hidden window does not respond.
    SendMessageTimeoutA(hidden, kExplorerSettingsChanged, 0, 0, SMTO_ABORTIFHUNG,
                        kExplorerNoticeTimeoutMs, &ignored);
    // `browser` may be null; then only the notice is sent.
    if (browser)
        browser->Refresh();
}

} // namespace qv
