/*
 * Lists the five COM classes the module serves, one row per class pairing its CLSID with its
 * registry text and its creation function. The table, its length and the type-library id are
 * bundled into the server description that the module's entry points hand to class-object lookup
 * and to registration.
 */
#include "classtable.h"

#include "doceventhandler.h"
#include "pub.h"
#include "pubdomextender.h"
#include "toolsmenu.h"
#include "windoweventhandler.h"

namespace qv {
namespace {

// Each row holds the CLSID pointer, the same GUID as text, the versioned and version-independent
// ProgIDs, the display name and the creation function. The registration test looks for keys named
// by the text, while lookup compares the pointed-to CLSID, so the two must spell the same GUID.
const ClassEntry kClassTable[] = {
    {&CLSID_DocEventHandler, L"{F9668ADA-FC6B-47F4-8381-DE861DBA5115}",
     L"Zandrel.PubDocEventHandler.1", L"Zandrel.PubDocEventHandler", L"CDocEventHandler Object",
     &CDocEventHandler::CreateInstance},
    {&CLSID_Pub, L"{725F308F-82FA-4b97-80E6-763C41EA5AEE}", L"Zandrel.VavurErivudi.1",
     L"Zandrel.VavurErivudi", L"CPub Object", &CPub::CreateInstance},
    {&CLSID_PubDomExtender, L"{83EC9074-6CBA-43E8-B7E0-6A3809C4A958}", L"Zandrel.PubDomExtender.1",
     L"Zandrel.PubDomExtender", L"CPubDomExtender Object", &CPubDomExtender::CreateInstance},
    {&CLSID_WindowEventHandler, L"{D360501E-DC73-4de6-A61C-21925AED7835}",
     L"Zandrel.PubWindowEventHandler.1", L"Zandrel.PubWindowEventHandler",
     L"CWindowEventHandler Object", &CWindowEventHandler::CreateInstance},
    {&CLSID_ToolsMenu, L"{93F764AC-24D1-484F-92EA-3C84E31CDF72}",
     L"Zandrel.VavurErivudi.ToolsMenu.1", L"Zandrel.VavurErivudi.ToolsMenu", L"CToolsMenu Object",
     &CToolsMenu::CreateInstance},
};

} // namespace

// The module names no AppID of its own: every AppID value its classes get is empty.
const ComServer kQuorvaneServer = {kClassTable, sizeof kClassTable / sizeof kClassTable[0],
                                   QV_QUORVANE_LIBID, L"", TypeLibraryPath::ModulePath};

} // namespace qv
