/*
 * Returns the module set last by SetResourceModule, or the executable's module while none is set.
 */
#include "resourcemodule.h"

namespace qv {
namespace {
HINSTANCE g_resourceModule = nullptr;
}

HINSTANCE ResourceModule() {
    return g_resourceModule ? g_resourceModule : GetModuleHandleW(nullptr);
}

void SetResourceModule(HINSTANCE module) {
    g_resourceModule = module;
}

} // namespace qv
