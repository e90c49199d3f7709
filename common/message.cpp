/*
 * Loads texts from the resource module's string table and shows them in message boxes or hands
 * them to the thread's COM error object.
 */
#include "message.h"

#include "resourcemodule.h"

#include <oleauto.h>
#include <wrl/client.h>

namespace qv {

bool LoadMessageText(UINT id, char* out, int outSize) {
    if (!out || outSize <= 0)
        return false;
    // Empties the buffer first, so a missing string still leaves a terminated, empty text for
    // callers that ignore the result.
    out[0] = '\0';
    return LoadStringA(ResourceModule(), id, out, outSize) > 0;
}

void ShowMessage(UINT id) {
    ShowMessage(id, nullptr, MB_ICONINFORMATION);
}

int ShowMessage(UINT id, HWND owner, UINT style) {
    char caption[64];
    char text[1024];
    LoadMessageText(kCaptionStringId, caption, sizeof caption);
    LoadMessageText(id, text, sizeof text);
    return MessageBoxA(owner, text, caption, style);
}

void ReportError(UINT id, REFIID iid, const char* source) {
    char text[1024];
    wchar_t wide[1024];
    wchar_t wideSource[128];
    LoadMessageText(id, text, sizeof text);
    // A null source becomes an empty name; if either conversion fails, no error object is set.
    if (!MultiByteToWideChar(CP_ACP, 0, text, -1, wide, 1024) ||
        !MultiByteToWideChar(CP_ACP, 0, source ? source : "", -1, wideSource, 128))
        return;
    Microsoft::WRL::ComPtr<ICreateErrorInfo> create;
    if (FAILED(CreateErrorInfo(&create)))
        return;
    create->SetGUID(iid);
    create->SetSource(wideSource);
    create->SetDescription(wide);
    Microsoft::WRL::ComPtr<IErrorInfo> info;
    if (SUCCEEDED(create.As(&info)))
        SetErrorInfo(0, info.Get());
}

} // namespace qv
