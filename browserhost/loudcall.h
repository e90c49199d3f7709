// The SDK interfaces the browser host implements, and the report of a call the host does
// not expect from an add-on.
#pragma once

#include <windows.h>
#include <ole2.h>
#include <ocidl.h>
#include <docobj.h>
#include <exdisp.h>
#include <mshtml.h>
#include <mshtmhst.h>
#include <urlhist.h>

namespace qvhost {

// Logs the call in the transcript and marks the scenario failed.
void ReportUnexpectedCall(const char* what);

} // namespace qvhost
