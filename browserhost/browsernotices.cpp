/*
 * Makes an add-on's sounds and the browser's hidden-window traffic visible as log lines.
 * RecordSoundsOf redirects the Beep and PlaySoundA imports of the module behind an add-on object
 * to replacements that format a line and return success without playing anything.
 * OpenExplorerHiddenWindow creates a window of the hidden class whose procedure logs every message
 * from WM_USER up. Both logs are file-wide globals replaced on each call, so lines from modules
 * patched earlier go to the latest log. DialogControl finds a control in a dialog, or in a
 * property sheet's current page.
 */
#include "browsernotices.h"

#include "importpatch.h"

#include <commctrl.h>
#include <mmsystem.h>

#include <cstdio>
#include <set>

namespace qvhost {
namespace {

// Read by both replacements on every call, so a later RecordSoundsOf changes where lines from
// every patched module go; an empty function drops them.
NoticeLog g_soundLog;
NoticeLog g_hiddenLog;

BOOL WINAPI RecordedBeep(DWORD frequency, DWORD duration) {
    char line[64];
    std::snprintf(line, sizeof line, "beep %lu Hz %lu ms", static_cast<unsigned long>(frequency),
                  static_cast<unsigned long>(duration));
    if (g_soundLog)
        g_soundLog(line);
    // TRUE tells the add-on the beep succeeded although nothing was played.
    return TRUE;
}

BOOL WINAPI RecordedPlaySound(LPCSTR name, HMODULE, DWORD flags) {
    std::string line = "sound \"";
    line += name ? name : "";
    // SND_RESOURCE is tested as a whole mask rather than for any one bit, and is checked first;
    // e.g. "PubSound" with SND_RESOURCE | SND_ASYNC gives: sound "PubSound" (resource, async).
    line += (flags & SND_RESOURCE) == SND_RESOURCE ? "\" (resource"
            : (flags & SND_FILENAME)               ? "\" (file"
                                                   : "\" (alias";
    line += (flags & SND_ASYNC) ? ", async)" : ")";
    if (g_soundLog)
        g_soundLog(line);
    return TRUE;
}

LRESULT CALLBACK HiddenWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Messages below WM_USER go to DefWindowProcA without a line.
    if (message >= WM_USER && g_hiddenLog) {
        char line[96];
        std::snprintf(line, sizeof line, "%s received 0x%04X", kExplorerHiddenClass, message);
        g_hiddenLog(line);
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

} // namespace

void RecordSoundsOf(IUnknown* addOn, const NoticeLog& log) {
    // Static across calls, so a module is patched once even when a new log is passed later.
    static std::set<HMODULE> patched;
    g_soundLog = log;
    if (!addOn)
        return;
    // The object's interface table lies in the module that implements it.
    HMODULE module = nullptr;
    // The first pointer-sized word of the object is its interface table pointer; the refcount is
    // left unchanged so nothing has to be freed, and insert's false result stops a second patch of
    // the same module.
    if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            *reinterpret_cast<LPCSTR*>(addOn), &module) ||
        !patched.insert(module).second)
        return;
    qv::test::PatchImport(module, "kernel32.dll", "Beep", reinterpret_cast<void*>(RecordedBeep));
    qv::test::PatchImport(module, "winmm.dll", "PlaySoundA",
                          reinterpret_cast<void*>(RecordedPlaySound));
}

HWND OpenExplorerHiddenWindow(const NoticeLog& log) {
    g_hiddenLog = log;
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = HiddenWindowProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = kExplorerHiddenClass;
    RegisterClassA(&windowClass); // already registered by an earlier command: fine
    // Zero-sized WS_POPUP without WS_VISIBLE and without a parent: a top-level window that never
    // shows.
    return CreateWindowA(kExplorerHiddenClass, "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                         GetModuleHandleA(nullptr), nullptr);
}

bool IsPropertySheet(HWND dialog) {
    // A property sheet's tabs are its child 0x3020; only then is it asked for its page.
    char name[32] = {};
    HWND tabs = GetDlgItem(dialog, 0x3020);
    return tabs && GetClassNameA(tabs, name, sizeof name) && lstrcmpiA(name, WC_TABCONTROLA) == 0;
}

HWND DialogControl(HWND dialog, int id) {
    HWND control = GetDlgItem(dialog, id);
    // A control found directly wins; the current page is asked only when the dialog lacks it and
    // is a property sheet.
    if (control || !IsPropertySheet(dialog))
        return control;
    HWND page = reinterpret_cast<HWND>(SendMessageW(dialog, PSM_GETCURRENTPAGEHWND, 0, 0));
    return page ? GetDlgItem(page, id) : nullptr;
}

} // namespace qvhost
