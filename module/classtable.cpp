#include "classtable.h"

#include "doceventhandler.h"
#include "pub.h"
#include "pubdomextender.h"
#include "toolsmenu.h"
#include "windoweventhandler.h"

namespace qv {

const ClassEntry kClassTable[] = {
    {&CLSID_DocEventHandler, "{F9668ADA-FC6B-47F4-8381-DE861DBA5115}",
     "Zandrel.PubDocEventHandler.1", "Zandrel.PubDocEventHandler", "CDocEventHandler Object",
     &CDocEventHandler::CreateInstance},
    {&CLSID_Pub, "{725F308F-82FA-4b97-80E6-763C41EA5AEE}", "Zandrel.VavurErivudi.1",
     "Zandrel.VavurErivudi", "CPub Object", &CPub::CreateInstance},
    {&CLSID_PubDomExtender, "{83EC9074-6CBA-43E8-B7E0-6A3809C4A958}", "Zandrel.PubDomExtender.1",
     "Zandrel.PubDomExtender", "CPubDomExtender Object", &CPubDomExtender::CreateInstance},
    {&CLSID_WindowEventHandler, "{D360501E-DC73-4de6-A61C-21925AED7835}",
     "Zandrel.PubWindowEventHandler.1", "Zandrel.PubWindowEventHandler",
     "CWindowEventHandler Object", &CWindowEventHandler::CreateInstance},
    {&CLSID_ToolsMenu, "{93F764AC-24D1-484F-92EA-3C84E31CDF72}", "Zandrel.VavurErivudi.ToolsMenu.1",
     "Zandrel.VavurErivudi.ToolsMenu", "CToolsMenu Object", &CToolsMenu::CreateInstance},
};
const std::size_t kClassCount = sizeof kClassTable / sizeof kClassTable[0];

const char kLibIdText[] = "{90A52F08-64AC-4DC6-9D7D-4516670275D3}";

} // namespace qv
