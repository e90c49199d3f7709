/*
 * Keeps the entries of one list file in an EntrySet, lets COM and script clients change and query
 * them, and writes every change back to the file. A client binds by file name: Load reads the file
 * into the set and, only when the whole file was read, registers a small proxy entry in the
 * running object table under that name. Add, Delete and Find lower-case their argument with the
 * set's text rules through Prepare before touching the set. Find matches through IsUrlCovered
 * rather than by exact lookup. Invoke maps DISPIDs 1 to 8 onto the IWhiteList methods, and the
 * destructor revokes the registration.
 */
#include "whitelistobject.h"

#include "comobject.h"
#include "listfile_win.h"
#include "textconv_win.h"
#include "urlmatch.h"

#include <wrl/client.h>

#include <new>
#include <vector>

using Microsoft::WRL::ComPtr;

namespace qv::tolbrane {

// What the running object table holds for a bound list. Registering the white list object
// itself would keep it alive wherever the table holds strong references (Wine does, even for
// a weak registration), so the list could never be dropped and re-read. This small entry
// stands in for it: the object owns the entry, the entry only points back, and the entry
// answers QueryInterface with the object's interfaces while the object lives. When the last
// client lets the object go it revokes the registration and cuts the link, so the next bind
// makes a fresh object that reads the file again.
class CRunningEntry final : public IUnknown {
public:
    // Each entry holds a module lock from construction until its private destructor runs from the
    // last Release.
    explicit CRunningEntry(IUnknown* target) : target_(target) { ModuleLock(); }
    CRunningEntry(const CRunningEntry&) = delete;
    CRunningEntry& operator=(const CRunningEntry&) = delete;

    // IUnknown is answered by the entry itself. Every other interface is forwarded to the target
    // while linked, and that call hands out a counted pointer to the target, not to the entry.
    // After Detach, only IUnknown succeeds.
    IFACEMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv)
            return E_POINTER;
        *ppv = nullptr;
        if (riid == IID_IUnknown) {
            AddRef();
            *ppv = static_cast<IUnknown*>(this);
            return S_OK;
        }
        return target_ ? target_->QueryInterface(riid, ppv) : E_NOINTERFACE;
    }
    IFACEMETHODIMP_(ULONG) AddRef() override {
        return static_cast<ULONG>(InterlockedIncrement(&refs_));
    }
    IFACEMETHODIMP_(ULONG) Release() override {
        LONG refs = InterlockedDecrement(&refs_);
        if (refs == 0)
            delete this;
        return static_cast<ULONG>(refs);
    }
    // Called by Revoke and by a failed Register, before the entry's last reference is dropped.
    void Detach() { target_ = nullptr; }

private:
    ~CRunningEntry() { ModuleUnlock(); }
    // The starting reference belongs to the creator: CWhiteList keeps it in running_ and gives it
    // up in Revoke.
    LONG refs_ = 1;
    IUnknown* target_; // not counted: the target owns this entry
};

namespace {

// Names of methods give their DISPIDs; names of parameters give their position.
const struct {
    // Method and parameter rows share one table, so an ID such as 1 means Add when asked as a
    // method name and position 1 when asked as a parameter name.
    const wchar_t* name;
    DISPID id;
} kDispatchNames[] = {
    {L"bsDomain", 0},     {L"Add", 1},       {L"Delete", 2},       {L"pbFound", 1},
    {L"Find", 3},         {L"pvar", 0},      {L"GetWhiteList", 4}, {L"vList", 0},
    {L"PutWhiteList", 5}, {L"DeleteAll", 6}, {L"pbsDomain", 0},    {L"GetFirst", 7},
    {L"GetNext", 8},
};

// Only ASCII A to Z are folded. The final check makes a prefix unequal: "Add" against "AddX" stops
// at the first terminator with 'X' left over.
bool EqualNoCase(const wchar_t* a, const wchar_t* b) {
    auto lower = [](wchar_t c) { return c >= L'A' && c <= L'Z' ? c - L'A' + L'a' : c; };
    for (; *a && *b; ++a, ++b) {
        if (lower(*a) != lower(*b))
            return false;
    }
    return *a == *b;
}

// The elements of a list VARIANT, converted; E_INVALIDARG for anything but a
// one-dimensional array of VARIANTs that all hold BSTRs.
HRESULT ListElements(const VARIANT& list, std::vector<std::string>& out) {
    if (V_VT(&list) != (VT_ARRAY | VT_VARIANT) || !V_ARRAY(&list))
        return E_INVALIDARG;
    SAFEARRAY* array = V_ARRAY(&list);
    VARTYPE type = VT_EMPTY;
    // SafeArrayGetVartype can fail for arrays without a stored element type, so the FADF_VARIANT
    // feature flag decides then.
    bool holdsVariants = SUCCEEDED(SafeArrayGetVartype(array, &type))
                             ? type == VT_VARIANT
                             : (array->fFeatures & FADF_VARIANT) != 0;
    // The element size check makes items[i] step by whole VARIANTs.
    if (SafeArrayGetDim(array) != 1 || !holdsVariants ||
        SafeArrayGetElemsize(array) != sizeof(VARIANT))
        return E_INVALIDARG;
    LONG lower = 0, upper = -1;
    if (FAILED(SafeArrayGetLBound(array, 1, &lower)) ||
        FAILED(SafeArrayGetUBound(array, 1, &upper)))
        return E_INVALIDARG;
    VARIANT* items = nullptr;
    HRESULT hr = SafeArrayAccessData(array, reinterpret_cast<void**>(&items));
    if (FAILED(hr))
        return hr;
    try {
        // Bounds 1..3 give a count of 3, and a reversed pair gives 0 rather than a negative size.
        // The loop index starts at 0 because the data pointer addresses the first element whatever
        // the lower bound is.
        LONG count = upper >= lower ? upper - lower + 1 : 0;
        out.reserve(static_cast<std::size_t>(count));
        // The first non-string element or failed conversion ends the loop. Entries already added
        // stay in out, and PutWhiteList discards them with the vector.
        for (LONG i = 0; SUCCEEDED(hr) && i < count; ++i) {
            if (V_VT(&items[i]) != VT_BSTR) {
                hr = E_INVALIDARG;
                break;
            }
            out.emplace_back();
            hr = BstrToAnsi(V_BSTR(&items[i]), out.back());
        }
    } catch (const std::bad_alloc&) {
        hr = E_OUTOFMEMORY;
    }
    // Runs on every path after a successful access, bad_alloc included.
    SafeArrayUnaccessData(array);
    return hr;
}

} // namespace

// The set is built with the process text rules, and Prepare lower-cases input with those same
// rules.
CWhiteList::CWhiteList() : entries_(ProcessTextRules()) {
    ModuleLock();
}

CWhiteList::~CWhiteList() {
    // Revoke detaches the running entry before this object is freed, so a client still holding the
    // entry gets E_NOINTERFACE instead of a freed object.
    Revoke();
    ModuleUnlock();
}

IFACEMETHODIMP CWhiteList::QueryInterface(REFIID riid, void** ppv) {
    // IDispatch and IPersist are handed out through the interface that derives from each.
    static const InterfaceEntry table[] = {
        QV_INTERFACE_ENTRY(CWhiteList, IWhiteList),
        QV_INTERFACE_ENTRY_VIA(CWhiteList, IDispatch, IWhiteList),
        QV_INTERFACE_ENTRY(CWhiteList, IPersistFile),
        QV_INTERFACE_ENTRY_VIA(CWhiteList, IPersist, IPersistFile),
        QV_INTERFACE_ENTRY(CWhiteList, IProvideClassInfo),
        QV_INTERFACE_ENTRY(CWhiteList, ISupportErrorInfo),
        QV_INTERFACE_TABLE_END,
    };
    return QueryInterfaceFromTable(this, table, riid, ppv);
}

IFACEMETHODIMP_(ULONG) CWhiteList::AddRef() {
    return static_cast<ULONG>(InterlockedIncrement(&refs_));
}

IFACEMETHODIMP_(ULONG) CWhiteList::Release() {
    LONG refs = InterlockedDecrement(&refs_);
    // The destructor is private, so objects come only from CreateWhiteList's new and end only
    // here.
    if (refs == 0)
        delete this;
    return static_cast<ULONG>(refs);
}

// --- IDispatch

IFACEMETHODIMP CWhiteList::GetTypeInfoCount(UINT* count) {
    if (!count)
        return E_POINTER;
    // Reports 1 only when the IWhiteList type info can be loaded, and 0 otherwise, without
    // failing.
    ComPtr<ITypeInfo> info;
    *count = SUCCEEDED(GetTypeInfoOf(IID_IWhiteList, &info)) ? 1 : 0;
    return S_OK;
}

IFACEMETHODIMP CWhiteList::GetTypeInfo(UINT index, LCID, ITypeInfo** info) {
    if (!info)
        return E_POINTER;
    *info = nullptr;
    if (index != 0)
        return DISP_E_BADINDEX;
    return GetTypeInfoOf(IID_IWhiteList, info);
}

IFACEMETHODIMP CWhiteList::GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) {
    // All ids are first set to DISPID_UNKNOWN. The loop stops at the first unknown or null name,
    // whose slot and every later slot stay DISPID_UNKNOWN.
    if (count && (!names || !ids))
        return E_POINTER;
    for (UINT i = 0; i < count; ++i)
        ids[i] = DISPID_UNKNOWN;
    for (UINT i = 0; i < count; ++i) {
        bool known = false;
        for (const auto& row : kDispatchNames) {
            if (names[i] && EqualNoCase(names[i], row.name)) {
                ids[i] = row.id;
                known = true;
                break;
            }
        }
        if (!known)
            return DISP_E_UNKNOWNNAME;
    }
    return S_OK;
}

IFACEMETHODIMP CWhiteList::Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params,
                                  VARIANT* result, EXCEPINFO*, UINT* argError) {
    if (!params)
        return DISP_E_BADVARTYPE;
    // No member takes more than one argument; the exact count is checked once the ID is known.
    if (params->cArgs > 2)
        return DISP_E_BADPARAMCOUNT;
    // Cleared before any check, so a failing call returns an empty result.
    if (result)
        VariantClear(result);
    if ((params->cArgs && !params->rgvarg) || (params->cNamedArgs && !params->rgdispidNamedArgs) ||
        params->cNamedArgs > params->cArgs)
        return E_INVALIDARG;
    // A DISPID_PROPERTYPUT in the first slot is let through. Each other named ID must be a
    // position below cArgs, and argError receives the offending slot.
    for (UINT i = 0; i < params->cNamedArgs; ++i) {
        DISPID named = params->rgdispidNamedArgs[i];
        if (i == 0 && named == DISPID_PROPERTYPUT)
            continue;
        if (named < 0 || static_cast<UINT>(named) >= params->cArgs) {
            if (argError)
                *argError = i;
            return DISP_E_PARAMNOTFOUND;
        }
    }

    // Only 1 to 8 are members; 0 is a parameter position only. The flags are never examined, so
    // method calls and property calls dispatch alike.
    if (id < 1 || id > 8)
        return DISP_E_MEMBERNOTFOUND;
    // DeleteAll (6) takes no argument, and every other member takes exactly one.
    UINT required = id == 6 ? 0 : 1;
    if (params->cArgs != required)
        return DISP_E_BADPARAMCOUNT;
    VARIANT* arg = required ? &params->rgvarg[0] : nullptr;

    switch (id) {
    case 1:
    case 2:
    case 3: {
        VARIANT text;
        VariantInit(&text);
        // A BSTR argument is used in place without copying. Any other type is converted into a new
        // BSTR, so VT_I4 5 is passed as "5".
        if (V_VT(arg) == VT_BSTR) {
            V_VT(&text) = VT_BSTR;
            V_BSTR(&text) = V_BSTR(arg); // borrowed, not freed below
        } else if (FAILED(VariantChangeType(&text, arg, 0, VT_BSTR))) {
            if (argError)
                *argError = 0;
            return DISP_E_TYPEMISMATCH;
        }
        HRESULT hr;
        VARIANT_BOOL found = VARIANT_FALSE;
        if (id == 1)
            hr = Add(V_BSTR(&text));
        else if (id == 2)
            hr = Delete(V_BSTR(&text));
        else
            hr = Find(V_BSTR(&text), &found);
        // Frees only the converted string; the caller's own BSTR is left to the caller.
        if (V_VT(arg) != VT_BSTR)
            VariantClear(&text);
        // Add and Delete leave result empty.
        if (id == 3 && SUCCEEDED(hr) && result) {
            V_VT(result) = VT_BOOL;
            V_BOOL(result) = found;
        }
        return hr;
    }
    case 4:
        // GetWhiteList needs an out VARIANT passed by reference. Its old contents are freed before
        // being overwritten.
        if (V_VT(arg) != (VT_BYREF | VT_VARIANT) || !V_VARIANTREF(arg))
            return DISP_E_TYPEMISMATCH;
        VariantClear(V_VARIANTREF(arg));
        return GetWhiteList(V_VARIANTREF(arg));
    case 5:
        // The list is accepted either by value or behind a VARIANT reference.
        if (V_VT(arg) == (VT_BYREF | VT_VARIANT)) {
            if (!V_VARIANTREF(arg))
                return E_INVALIDARG;
            return PutWhiteList(*V_VARIANTREF(arg));
        }
        return PutWhiteList(*arg);
    case 6:
        return DeleteAll();
    default:
        // After the range check, only 7 (GetFirst) and 8 (GetNext) reach here.
        return InvokeEnumeration(id, arg);
    }
}

HRESULT CWhiteList::InvokeEnumeration(DISPID id, VARIANT* arg) {
    BSTR text = nullptr;
    HRESULT hr;
    // Through a VARIANT reference, the target always ends up VT_BSTR, holding a null string when
    // the list is past its end or the call failed.
    if (V_VT(arg) == (VT_BYREF | VT_VARIANT) && V_VARIANTREF(arg)) {
        VARIANT* target = V_VARIANTREF(arg);
        VariantClear(target);
        hr = id == 7 ? GetFirst(&text) : GetNext(&text);
        V_VT(target) = VT_BSTR;
        V_BSTR(target) = hr == S_OK ? text : nullptr;
        return hr;
    }
    // Through a BSTR reference, the caller's string is replaced only on S_OK, so past the end it
    // keeps its previous value.
    if (V_VT(arg) == (VT_BYREF | VT_BSTR) && V_BSTRREF(arg)) {
        hr = id == 7 ? GetFirst(&text) : GetNext(&text);
        if (hr == S_OK) {
            // An in-out string: the caller's old value is replaced, so it is freed here.
            SysFreeString(*V_BSTRREF(arg));
            *V_BSTRREF(arg) = text;
        }
        return hr;
    }
    return DISP_E_TYPEMISMATCH;
}

// --- IWhiteList

HRESULT CWhiteList::Prepare(BSTR text, std::string& out) const {
    // Add, Delete and Find all pass through here, so their text is compared in the same case form
    // as the set's entries.
    HRESULT hr = BstrToAnsi(text, out);
    if (SUCCEEDED(hr)) {
        // A second terminator: double-byte lower-casing steps over the first one after a
        // final lead byte.
        out.push_back('\0');
        entries_.rules().lower(out.data());
        out.pop_back();
    }
    return hr;
}

// Called by Add and Delete only when the set changed, and by PutWhiteList and DeleteAll every
// time. Each call writes the whole set.
void CWhiteList::SaveList() {
    // A failed save leaves the change in memory; the next successful save writes it out.
    SaveListFile(path_, entries_);
}

IFACEMETHODIMP CWhiteList::Add(BSTR bsDomain) {
    try {
        std::string entry;
        HRESULT hr = Prepare(bsDomain, entry);
        if (FAILED(hr))
            return hr;
        // Insert reports false for a duplicate, which still returns S_OK but skips the save.
        if (entries_.Insert(std::move(entry)))
            SaveList();
        return S_OK;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

IFACEMETHODIMP CWhiteList::Delete(BSTR bsDomain) {
    try {
        std::string entry;
        HRESULT hr = Prepare(bsDomain, entry);
        if (FAILED(hr))
            return hr;
        // Removing an absent entry returns S_OK without saving.
        if (entries_.Erase(entry))
            SaveList();
        return S_OK;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

IFACEMETHODIMP CWhiteList::Find(BSTR bsDomain, VARIANT_BOOL* pbFound) {
    if (!pbFound)
        return E_POINTER;
    *pbFound = VARIANT_FALSE;
    try {
        std::string text;
        HRESULT hr = Prepare(bsDomain, text);
        if (FAILED(hr))
            return hr;
        // The match is by host and leading path segments, so "example.com/a/b" is found when
        // "example.com" is an entry. Text over the decoding limits is never found.
        if (IsUrlCovered(entries_, text))
            *pbFound = VARIANT_TRUE;
        return S_OK;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

IFACEMETHODIMP CWhiteList::GetWhiteList(VARIANT* pvar) {
    if (!pvar)
        return E_POINTER;
    VariantClear(pvar);
    // An empty set leaves the result VT_EMPTY, which PutWhiteList accepts as an empty list.
    if (entries_.empty())
        return S_OK;
    // The count must fit the array's LONG bounds. Larger sets and allocation failures are reported
    // inside the VARIANT as VT_ERROR E_OUTOFMEMORY, while the call returns S_OK.
    if (entries_.size() > static_cast<std::size_t>(LONG_MAX)) {
        V_VT(pvar) = VT_ERROR;
        V_ERROR(pvar) = E_OUTOFMEMORY;
        return S_OK;
    }
    SAFEARRAY* array = SafeArrayCreateVector(VT_VARIANT, 0, static_cast<ULONG>(entries_.size()));
    if (!array) {
        V_VT(pvar) = VT_ERROR;
        V_ERROR(pvar) = E_OUTOFMEMORY;
        return S_OK;
    }
    VARIANT* items = nullptr;
    HRESULT hr = SafeArrayAccessData(array, reinterpret_cast<void**>(&items));
    if (SUCCEEDED(hr)) {
        LONG i = 0;
        // Elements follow the set's iteration order, and index i tracks the zero-based vector.
        for (auto it = entries_.begin(); SUCCEEDED(hr) && it != entries_.end(); ++it, ++i) {
            BSTR text = nullptr;
            hr = AnsiToBstr(*it, &text);
            if (SUCCEEDED(hr)) {
                V_VT(&items[i]) = VT_BSTR;
                V_BSTR(&items[i]) = text;
            }
        }
        SafeArrayUnaccessData(array);
    }
    if (FAILED(hr)) {
        // Destroying a VT_VARIANT array clears its elements, freeing the strings already stored,
        // and pvar stays empty.
        SafeArrayDestroy(array);
        return hr;
    }
    V_VT(pvar) = VT_ARRAY | VT_VARIANT;
    V_ARRAY(pvar) = array;
    return S_OK;
}

IFACEMETHODIMP CWhiteList::PutWhiteList(VARIANT vList) {
    try {
        std::vector<std::string> elements;
        if (V_VT(&vList) != VT_EMPTY) {
            // Everything is converted before the list changes, so a refused or failed call
            // leaves it as it was.
            HRESULT hr = ListElements(vList, elements);
            if (FAILED(hr))
                return hr;
        }
        // The set is replaced only after every element converted, and the new list is always
        // saved, even when it is unchanged.
        entries_.Assign(std::move(elements));
        SaveList();
        return S_OK;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

IFACEMETHODIMP CWhiteList::DeleteAll() {
    entries_.Clear();
    SaveList();
    // Saves even when the set was already empty.
    return S_OK;
}

HRESULT CWhiteList::CurrentEntry(const std::string_view* entry, BSTR* out) const {
    // A null entry means the enumeration is past its end: the result is S_FALSE and *out is left
    // untouched.
    if (!entry)
        return S_FALSE;
    return AnsiToBstr(*entry, out);
}

IFACEMETHODIMP CWhiteList::GetFirst(BSTR* pbsDomain) {
    if (!pbsDomain)
        return E_POINTER;
    // The cursor lives in entries_, so enumerations by different clients of one object share it
    // and move it for each other.
    return CurrentEntry(entries_.First(), pbsDomain);
}

IFACEMETHODIMP CWhiteList::GetNext(BSTR* pbsDomain) {
    if (!pbsDomain)
        return E_POINTER;
    return CurrentEntry(entries_.Next(), pbsDomain);
}

// --- IPersistFile

IFACEMETHODIMP CWhiteList::GetClassID(CLSID*) {
    // Only Load is implemented in IPersistFile; changes reach the file through SaveList instead of
    // Save.
    return E_NOTIMPL;
}
IFACEMETHODIMP CWhiteList::IsDirty() {
    return E_NOTIMPL;
}
IFACEMETHODIMP CWhiteList::Save(LPCOLESTR, BOOL) {
    return E_NOTIMPL;
}
IFACEMETHODIMP CWhiteList::SaveCompleted(LPCOLESTR) {
    return E_NOTIMPL;
}
IFACEMETHODIMP CWhiteList::GetCurFile(LPOLESTR*) {
    return E_NOTIMPL;
}

IFACEMETHODIMP CWhiteList::Load(LPCOLESTR pszFileName, DWORD) {
    // Dropping any earlier registration first means loading a second file leaves the object
    // registered under the new name only.
    Revoke();
    if (FAILED(WideToAnsi(pszFileName, path_)))
        path_.clear();
    HRESULT hr = LoadListFile(path_, entries_);
    // A missing file leaves the object unregistered, so other binds to that name make their own
    // objects.
    if (IsMissingListFile(hr))
        return S_OK; // an empty list, not shared; its first save creates the file
    if (FAILED(hr)) {
        // A list not read whole must never be written back over the file: without a path
        // every save fails, and the bind fails with the load's error.
        path_.clear();
        return hr;
    }
    // Registration happens only after a complete read.
    Register(pszFileName);
    return S_OK;
}

// Each failure here is silent: the object still works, it just cannot be found through the table.
void CWhiteList::Register(LPCOLESTR fileName) {
    ComPtr<IRunningObjectTable> rot;
    ComPtr<IMoniker> moniker;
    if (FAILED(GetRunningObjectTable(0, &rot)) || FAILED(CreateFileMoniker(fileName, &moniker)))
        return;
    // The entry gets an uncounted pointer to this object; the object keeps the entry's only
    // counted reference.
    auto* running = new (std::nothrow) CRunningEntry(static_cast<IWhiteList*>(this));
    if (!running)
        return;
    DWORD cookie = 0;
    // A zero cookie counts as failure because rotCookie_ uses zero to mean none.
    if (SUCCEEDED(rot->Register(0, running, moniker.Get(), &cookie)) && cookie) {
        running_ = running;
        rotCookie_ = cookie;
        return;
    }
    // On failure the link is cut and the only reference is dropped, which deletes the entry.
    running->Detach();
    running->Release();
}

void CWhiteList::Revoke() {
    // Does nothing when unregistered, so the call from Load followed by the one from the
    // destructor is harmless.
    if (!running_)
        return;
    // Cut the link first: a call that reaches the entry while the table is being updated
    // must not find a dying object.
    running_->Detach();
    ComPtr<IRunningObjectTable> rot;
    if (rotCookie_ && SUCCEEDED(GetRunningObjectTable(0, &rot)))
        rot->Revoke(rotCookie_);
    rotCookie_ = 0;
    // Disconnecting drops remote stubs that still hold the entry before the object's own reference
    // is released.
    CoDisconnectObject(running_, 0);
    running_->Release();
    running_ = nullptr;
}

// --- IProvideClassInfo, ISupportErrorInfo

IFACEMETHODIMP CWhiteList::GetClassInfo(ITypeInfo** info) {
    // Reads the registered type info for the class rather than for the interface.
    return GetRegisteredTypeInfoOf(CLSID_CWhiteList, info);
}

IFACEMETHODIMP CWhiteList::InterfaceSupportsErrorInfo(REFIID riid) {
    // Rich error information is claimed only for IWhiteList.
    return riid == IID_IWhiteList ? S_OK : S_FALSE;
}

// The object starts with one reference. QueryInterface adds one on success, then Release drops the
// starting one. A failed query therefore deletes the object, and a successful one leaves the
// caller holding the only reference.
HRESULT CreateWhiteList(REFIID riid, void** ppv) {
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    auto* object = new (std::nothrow) CWhiteList;
    if (!object)
        return E_OUTOFMEMORY;
    HRESULT hr = object->QueryInterface(riid, ppv);
    object->Release();
    return hr;
}

} // namespace qv::tolbrane
