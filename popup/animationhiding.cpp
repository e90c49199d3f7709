/*
 * Walks a page's DOM and hides Flash OBJECT and EMBED elements and large animated IMG elements by
 * giving them an inline style, then repeats this for each frame found among the document's OLE
 * container embeddings. HideAnimationsInDocument removes the image flag when no test is given and
 * starts Walk at depth 0. Walk runs the per-tag hiders; each goes through ForEachTagged and, for a
 * match, through HideElementOf to HideElement. A failed COM call skips only the element or frame
 * at hand.
 */
#include "animationhiding.h"

#include "animationrules.h"

#include <exdisp.h>
#include <oleauto.h>
#include <wrl/client.h>

namespace qv {

using Microsoft::WRL::ComPtr;

namespace {

// Frames inside frames are followed this deep; a page nesting further is left alone there.
constexpr int kMaxFrameDepth = 32;

// An owned BSTR.
class Bstr {
public:
    Bstr() = default;
    explicit Bstr(const wchar_t* text) : value_(SysAllocString(text)) {}
    Bstr(const Bstr&) = delete;
    Bstr& operator=(const Bstr&) = delete;
    ~Bstr() { SysFreeString(value_); }
    // Frees any earlier string before handing out the address, so a getter writing through out()
    // never leaks the previous result.
    BSTR* out() {
        SysFreeString(value_);
        value_ = nullptr;
        return &value_;
    }
    BSTR get() const { return value_; }
    // The length comes from the BSTR prefix, not from a scan for a zero; null counts as 0, which
    // lets the image hider reject an empty src.
    std::size_t length() const { return value_ ? SysStringLen(value_) : 0; }

private:
    BSTR value_ = nullptr;
};

// Calls `visit` for each element with the tag `tag` (the all collection filtered by tags),
// by index from 0 to length - 1.
template <typename Visit>
void ForEachTagged(IHTMLDocument2* document, const wchar_t* tag, Visit visit) {
    ComPtr<IHTMLElementCollection> all;
    if (FAILED(document->get_all(&all)) || !all)
        return;
    VARIANT name;
    VariantInit(&name);
    V_VT(&name) = VT_BSTR;
    // The tag name goes in as a BSTR VARIANT; if the allocation fails, nothing is visited.
    V_BSTR(&name) = SysAllocString(tag);
    if (!V_BSTR(&name))
        return;
    ComPtr<IDispatch> taggedDispatch;
    HRESULT hr = all->tags(name, &taggedDispatch);
    // Frees the BSTR whether or not tags() succeeded.
    VariantClear(&name);
    ComPtr<IHTMLElementCollection> tagged;
    if (FAILED(hr) || !taggedDispatch || FAILED(taggedDispatch.As(&tagged)))
        return;
    long length = 0;
    if (FAILED(tagged->get_length(&length)))
        return;
    // The length is read once. Hiding changes only the style, so the collection does not shift
    // under the index.
    for (long i = 0; i < length; ++i) {
        // The second argument of item() stays VT_EMPTY, so the first is taken as a plain index. A
        // failed or null item skips that index only.
        VARIANT index, none;
        VariantInit(&index);
        VariantInit(&none);
        V_VT(&index) = VT_I4;
        V_I4(&index) = i;
        ComPtr<IDispatch> item;
        if (FAILED(tagged->item(index, none, &item)) || !item)
            continue;
        visit(item.Get());
    }
}

void HideElementOf(IDispatch* item) {
    ComPtr<IHTMLElement> element;
    if (SUCCEEDED(item->QueryInterface(IID_IHTMLElement,
                                       reinterpret_cast<void**>(element.GetAddressOf()))))
        HideElement(element.Get());
}

void HideFlashObjects(IHTMLDocument2* document) {
    ForEachTagged(document, L"OBJECT", [](IDispatch* item) {
        ComPtr<IHTMLObjectElement> object;
        Bstr classid;
        if (FAILED(item->QueryInterface(IID_IHTMLObjectElement,
                                        reinterpret_cast<void**>(object.GetAddressOf()))) ||
            FAILED(object->get_classid(classid.out())))
            return;
        // The length from the BSTR prefix bounds the comparison, so the classid needs no
        // terminator.
        if (IsFlashClassId(classid.get(), classid.length()))
            HideElementOf(item);
    });
}

void HideFlashEmbeds(IHTMLDocument2* document) {
    ForEachTagged(document, L"EMBED", [](IDispatch* item) {
        ComPtr<IHTMLEmbedElement> embed;
        Bstr src;
        if (FAILED(item->QueryInterface(IID_IHTMLEmbedElement,
                                        reinterpret_cast<void**>(embed.GetAddressOf()))) ||
            FAILED(embed->get_src(src.out())))
            return;
        if (IsFlashSource(src.get(), src.length()))
            HideElementOf(item);
    });
}

// The test is captured by reference and called once per IMG element that passes the size check.
void HideAnimatedImages(IHTMLDocument2* document, const AnimatedImageTest& isAnimated) {
    ForEachTagged(document, L"IMG", [&](IDispatch* item) {
        ComPtr<IHTMLImgElement> image;
        Bstr src;
        if (FAILED(item->QueryInterface(IID_IHTMLImgElement,
                                        reinterpret_cast<void**>(image.GetAddressOf()))) ||
            FAILED(image->get_src(src.out())) || src.length() == 0)
            return;
        // The size is read first: it is cheap, and an image too small to hide (a spacer, a
        // counter pixel) is then never looked up, decoded or downloaded. A src with a zero
        // inside is cut there, as every wide-string call reads it.
        long width = 0, height = 0;
        if (FAILED(image->get_width(&width)) || FAILED(image->get_height(&height)) ||
            !IsLargeEnoughToHide(width, height))
            return;
        if (isAnimated(src.get()))
            HideElementOf(item);
    });
}

// Hides in this document before descending. Depth is 0 for the top page, so a frame at depth 32 is
// still cleaned, but its own frames are not.
void Walk(IHTMLDocument2* document, int flags, const AnimatedImageTest& isAnimated, int depth) {
    if (flags & kHideFlash) {
        HideFlashObjects(document);
        HideFlashEmbeds(document);
    }
    if (flags & kHideAnimatedImages)
        HideAnimatedImages(document, isAnimated);
    if (depth >= kMaxFrameDepth)
        return;
    ComPtr<IOleContainer> container;
    ComPtr<IEnumUnknown> objects;
    // Frames are reached through the document's OLE embeddings. Only objects that answer as
    // IWebBrowser2 and hold an HTML document are walked; other embedded controls are skipped.
    if (FAILED(document->QueryInterface(IID_IOleContainer,
                                        reinterpret_cast<void**>(container.GetAddressOf()))) ||
        FAILED(container->EnumObjects(OLECONTF_EMBEDDINGS, &objects)) || !objects)
        return;
    for (;;) {
        ComPtr<IUnknown> object;
        ULONG fetched = 0;
        // Fetches one object at a time; S_FALSE, a short fetch or a null object ends the loop.
        if (objects->Next(1, &object, &fetched) != S_OK || fetched != 1 || !object)
            break;
        ComPtr<IWebBrowser2> frame;
        ComPtr<IDispatch> frameDocumentDispatch;
        ComPtr<IHTMLDocument2> frameDocument;
        if (FAILED(object.As(&frame)) || FAILED(frame->get_Document(&frameDocumentDispatch)) ||
            !frameDocumentDispatch || FAILED(frameDocumentDispatch.As(&frameDocument)))
            continue;
        Walk(frameDocument.Get(), flags, isAnimated, depth + 1);
    }
}

} // namespace

// True only when all three style writes succeed; a failing write stops the later ones. The zero
// pixel size takes away the layout space that visibility alone would keep.
bool HideElement(IHTMLElement* element) {
    ComPtr<IHTMLStyle> style;
    if (!element || FAILED(element->get_style(&style)) || !style)
        return false;
    Bstr hidden(L"hidden");
    return hidden.get() && SUCCEEDED(style->put_visibility(hidden.get())) &&
           SUCCEEDED(style->put_pixelHeight(0)) && SUCCEEDED(style->put_pixelWidth(0));
}

void HideAnimationsInDocument(IHTMLDocument2* document, int flags,
                              const AnimatedImageTest& isAnimated) {
    // Calling an empty std::function throws, so without a test only Flash can be hidden.
    if (!isAnimated)
        flags &= ~kHideAnimatedImages;
    // Nothing to do when no document is given or neither hide flag remains.
    if (!document || !(flags & (kHideFlash | kHideAnimatedImages)))
        return;
    Walk(document, flags, isAnimated, 0);
}

} // namespace qv
