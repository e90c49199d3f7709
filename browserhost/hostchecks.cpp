// The checks of a run: the connections the add-on keeps to the browser and its pages, the
// add-on's own flags, and at the end whether every add-on let go of everything.
#include "host.h"

namespace qvhost {

// Adds to the three counters rather than resetting them, so callers start them at 0. It recurses
// into each frame's document, and a null document adds nothing.
void Host::CountConnections(CDocument* doc, std::size_t& docSinks, std::size_t& winSinks,
                            std::size_t& propSinks) {
    if (!doc)
        return;
    docSinks += doc->events().count();
    winSinks += doc->window().events().count();
    propSinks += doc->propertyNotify().count();
    for (auto& f : doc->frames())
        CountConnections(f.browser->document(), docSinks, winSinks, propSinks);
}

// The total number of sinks cut from the page's document, window and property notifications, and
// from each nested frame.
std::size_t Host::DisconnectPage(CDocument* doc) {
    if (!doc)
        return 0;
    std::size_t n = doc->events().DisconnectAll() + doc->window().events().DisconnectAll() +
                    doc->propertyNotify().DisconnectAll();
    for (auto& f : doc->frames())
        n += DisconnectPage(f.browser->document());
    return n;
}

void Host::CheckUnload() {
    for (const CLSID& clsid : addOnClasses_) {
        // The library path is the default value of HKCR\CLSID\{class}\InprocServer32. Its size is
        // given in bytes.
        std::wstring key = L"CLSID\\" + Widen(GuidText(clsid)) + L"\\InprocServer32";
        wchar_t path[MAX_PATH] = {};
        LONG size = sizeof(path);
        if (RegQueryValueW(HKEY_CLASSES_ROOT, key.c_str(), path, &size) != ERROR_SUCCESS) {
            Fail("no InprocServer32 for add-on %s", GuidText(clsid).c_str());
            continue;
        }
        // GetModuleHandleW only finds a library already loaded in this process. One that is not
        // loaded is logged, not failed.
        HMODULE module = GetModuleHandleW(path);
        if (!module) {
            Log("add-on library %s already unloaded", Narrow(path).c_str());
            continue;
        }
        auto canUnload = reinterpret_cast<HRESULT(STDAPICALLTYPE*)()>(
            reinterpret_cast<void*>(GetProcAddress(module, "DllCanUnloadNow")));
        if (!canUnload) {
            Fail("add-on library %s exports no DllCanUnloadNow", Narrow(path).c_str());
            continue;
        }
        HRESULT hr = canUnload();
        if (hr == S_OK)
            Log("DllCanUnloadNow of %s: S_OK", Narrow(path).c_str());
        else
            Fail("DllCanUnloadNow of %s: 0x%08lx (the add-on still holds objects)",
                 Narrow(path).c_str(), hr);
    }
    // The host's own object count is checked after CoFreeUnusedLibraries.
    CoFreeUnusedLibraries();
    LONG live = g_liveObjects;
    if (live != 0)
        Fail("%ld browser object(s) are still referenced after every window closed", live);
}

// ---- Commands --------------------------------------------------------------------------

namespace {

bool ExpectConnections(Host& h, const Words& a) {
    BrowserWindow* w = h.Current();
    long number = 0;
    ParseLong(a[3], number);
    std::size_t docs = 0, wins = 0, props = 0;
    h.CountConnections(w->browser->document(), docs, wins, props);
    // "browser" counts only the top browser's sinks. The other kinds are summed over the page and
    // its frames, so one document sink plus one in a frame gives 2.
    std::size_t have = a[2] == "browser"    ? w->browser->events().count()
                       : a[2] == "document" ? docs
                       : a[2] == "window"   ? wins
                       : a[2] == "property" ? props
                                            : static_cast<std::size_t>(-1);
    // An unknown kind returns false, which Execute's caller reports as "cannot run".
    if (have == static_cast<std::size_t>(-1))
        return false;
    if (static_cast<long>(have) != number)
        h.Fail("%u %s connection(s), expected %ld", static_cast<unsigned>(have), a[2].c_str(),
               number);
    return true;
}

bool ExpectFlag(Host& h, const Words& a) {
    long number = 0;
    ParseLong(a[3], number);
    if (!h.flagProbe) {
        h.Fail("this host cannot read add-on flags");
        return true;
    }
    // The first add-on whose probe knows the name decides the check; later add-ons are not asked.
    for (auto& addOn : h.Current()->addOns) {
        long value = 0;
        if (h.flagProbe(addOn.Get(), a[2], &value)) {
            if (value != number)
                h.Fail("flag %s is %ld, expected %ld", a[2].c_str(), value, number);
            return true;
        }
    }
    h.Fail("no add-on has a flag %s", a[2].c_str());
    return true;
}

const CommandRow kRows[] = {
    {"expect connections", "KIND N", kNeedsWindow, ExpectConnections},
    {"expect flag", "NAME N", kNeedsWindow, ExpectFlag},
};

} // namespace

CommandTable CheckCommands() {
    return TableOf(kRows);
}

} // namespace qvhost
