/*
 * Unit test for the document event sink made by CreateDocEventHandler, fed events through
 * IDispatch::Invoke with a fake event object that has no source element. It checks argument
 * validation and the return code for each event id. It also checks how events 1049 and -605 change
 * the watch state and the gesture flag. Finally it checks that every reference taken on the fake
 * and on the sink is given back, leaving no module lock.
 */
#include "doceventhandler.h"

#include "passwordstate.h"

#include <gtest/gtest.h>
#include <mshtml.h>
#include <wrl/client.h>

using Microsoft::WRL::ComPtr;

namespace qv {
namespace {

// An event object with a button and a key code but no source element, as for events the
// page raises on no element the sink can use.
class FakeEvent : public IHTMLEventObj {
public:
    // The test sets these between calls. returnValueWrites counts put_returnValue calls, so a zero
    // proves that no event wrote the return value.
    LONG button = 0;
    LONG keyCode = 'a';
    int returnValueWrites = 0;

    IFACEMETHODIMP QueryInterface(REFIID riid, void** out) override {
        if (riid == IID_IUnknown || riid == IID_IDispatch || riid == __uuidof(IHTMLEventObj)) {
            *out = static_cast<IHTMLEventObj*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    // Counting only: the object lives on the test's stack, so Release never deletes it. refs()
    // lets the test check that the sink balanced each AddRef it made.
    IFACEMETHODIMP_(ULONG) AddRef() override { return ++refs_; }
    IFACEMETHODIMP_(ULONG) Release() override { return --refs_; }
    ULONG refs() const { return refs_; }

    IFACEMETHODIMP GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    IFACEMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    IFACEMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
        return E_NOTIMPL;
    }
    IFACEMETHODIMP Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                          UINT*) override {
        return E_NOTIMPL;
    }

    // A null source returned with S_OK gives the sink a well-formed event with no element to act
    // on.
    IFACEMETHODIMP get_srcElement(IHTMLElement** p) override {
        *p = nullptr;
        return S_OK;
    }
    IFACEMETHODIMP get_keyCode(LONG* p) override { return *p = keyCode, S_OK; }
    IFACEMETHODIMP get_button(LONG* p) override { return *p = button, S_OK; }
    IFACEMETHODIMP put_returnValue(VARIANT) override { return ++returnValueWrites, S_OK; }

    IFACEMETHODIMP get_altKey(VARIANT_BOOL*) override { return E_NOTIMPL; }
    IFACEMETHODIMP get_ctrlKey(VARIANT_BOOL*) override { return E_NOTIMPL; }
    IFACEMETHODIMP get_shiftKey(VARIANT_BOOL*) override { return E_NOTIMPL; }
    IFACEMETHODIMP get_returnValue(VARIANT*) override { return E_NOTIMPL; }
    IFACEMETHODIMP put_cancelBubble(VARIANT_BOOL) override { return E_NOTIMPL; }
    IFACEMETHODIMP get_cancelBubble(VARIANT_BOOL*) override { return E_NOTIMPL; }
    IFACEMETHODIMP get_fromElement(IHTMLElement**) override { return E_NOTIMPL; }
    IFACEMETHODIMP get_toElement(IHTMLElement**) override { return E_NOTIMPL; }
    IFACEMETHODIMP put_keyCode(LONG) override { return E_NOTIMPL; }
    IFACEMETHODIMP get_type(BSTR*) override { return E_NOTIMPL; }
    IFACEMETHODIMP get_qualifier(BSTR*) override { return E_NOTIMPL; }
    IFACEMETHODIMP get_reason(LONG*) override { return E_NOTIMPL; }
    IFACEMETHODIMP get_x(LONG*) override { return E_NOTIMPL; }
    IFACEMETHODIMP get_y(LONG*) override { return E_NOTIMPL; }
    IFACEMETHODIMP get_clientX(LONG*) override { return E_NOTIMPL; }
    IFACEMETHODIMP get_clientY(LONG*) override { return E_NOTIMPL; }
    IFACEMETHODIMP get_offsetX(LONG*) override { return E_NOTIMPL; }
    IFACEMETHODIMP get_offsetY(LONG*) override { return E_NOTIMPL; }
    IFACEMETHODIMP get_screenX(LONG*) override { return E_NOTIMPL; }
    IFACEMETHODIMP get_screenY(LONG*) override { return E_NOTIMPL; }
    IFACEMETHODIMP get_srcFilter(IDispatch**) override { return E_NOTIMPL; }

private:
    // Starts at 1 for the test's own reference, so a balanced sink leaves it at 1.
    ULONG refs_ = 1;
};

TEST(DocEventHandlerTest, AnswersEachEventAsTheBrowserExpects) {
    long gesture = 1;
    ComPtr<IDispatch> sink;
    // The sink receives the address of gesture, which it may clear. Gesture starts at 1 so that a
    // clear shows.
    ASSERT_EQ(S_OK, CreateDocEventHandler(nullptr, &gesture, IID_PPV_ARGS(&sink)));
    // The connection point asks for the document events' dispinterface.
    const IID documentEvents = {
        0x3050f613, 0x98b5, 0x11cf, {0xbb, 0x82, 0x00, 0xaa, 0x00, 0xbd, 0xce, 0x0b}};
    ComPtr<IUnknown> events;
    EXPECT_EQ(S_OK, sink->QueryInterface(documentEvents, &events));
    // Dropping this reference at once puts the sink's count back, so the final Reset is its last
    // release.
    events.Reset();

    FakeEvent event;
    VARIANT arg;
    VariantInit(&arg);
    V_VT(&arg) = VT_DISPATCH;
    // The fake is stored without AddRef and the variant is never cleared, since the fake is not
    // heap-owned.
    V_DISPATCH(&arg) = &event;
    // The fields are the argument array, the named-argument ids, the argument count and the
    // named-argument count. There is one positional argument here and none in the empty set below.
    DISPPARAMS withEvent = {&arg, nullptr, 1, 0};
    VARIANT notEvent;
    VariantInit(&notEvent);
    V_VT(&notEvent) = VT_I4;
    DISPPARAMS withNumber = {&notEvent, nullptr, 1, 0};
    DISPPARAMS none = {nullptr, nullptr, 0, 0};
    VARIANT result;
    VariantInit(&result);

    auto invoke = [&](DISPID id, DISPPARAMS* params, VARIANT* out) {
        return sink->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, params, out, nullptr, nullptr);
    };
    // A null DISPPARAMS gives E_INVALIDARG, and a null result VARIANT gives E_POINTER, both for
    // event -603.
    EXPECT_EQ(E_INVALIDARG, invoke(-603, nullptr, &result));
    EXPECT_EQ(E_POINTER, invoke(-603, &withEvent, nullptr));

    // Leaving a field allows the next empty one to prompt again.
    WatchState().autoOpenAllowed = false;
    EXPECT_EQ(DISP_E_MEMBERNOTFOUND, invoke(1049, &none, &result));
    EXPECT_TRUE(WatchState().autoOpenAllowed);

    // Events that cannot be handled end quietly and reach the page unchanged.
    for (DISPID id : {1048, -603, -601, -600}) {
        // Each id returns DISP_E_MEMBERNOTFOUND whether its argument is the fake event, a
        // non-dispatch VT_I4 or absent.
        EXPECT_EQ(DISP_E_MEMBERNOTFOUND, invoke(id, &withEvent, &result)) << id;
        EXPECT_EQ(DISP_E_MEMBERNOTFOUND, invoke(id, &withNumber, &result)) << id;
        EXPECT_EQ(DISP_E_MEMBERNOTFOUND, invoke(id, &none, &result)) << id;
    }
    EXPECT_EQ(0, event.returnValueWrites);
    // An id the sink does not handle gets the same code.
    EXPECT_EQ(DISP_E_MEMBERNOTFOUND, invoke(12345, &withEvent, &result));

    // A press with a button on nothing usable keeps the flag; a script's press clears it.
    event.button = 1;
    EXPECT_EQ(DISP_E_MEMBERNOTFOUND, invoke(-605, &withEvent, &result));
    EXPECT_EQ(1, gesture);
    event.button = 0;
    EXPECT_EQ(S_OK, invoke(-605, &withEvent, &result));
    EXPECT_EQ(0, gesture);

    // Back to its initial 1: every reference the sink took on the event was released.
    EXPECT_EQ(1u, event.refs());
    sink.Reset();
    // Releasing the last reference to the sink leaves no module lock held.
    EXPECT_EQ(0, ModuleLockCount());
}

} // namespace
} // namespace qv
