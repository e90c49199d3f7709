// The document walk of animation hiding: Flash objects and embeds and animated images of a
// page and all its frames get an inline style that hides them.
#pragma once

#include <windows.h>
#include <mshtml.h>

#include <functional>

namespace qv {

// Whether the image at `url` is animated; asked only for IMG elements with a source.
using AnimatedImageTest = std::function<bool(const wchar_t* url)>;

// Hides Flash (kHideFlash) and animated images (kHideAnimatedImages) in `document` and,
// through its container's embeddings, in its frames. Failed calls skip the element.
void HideAnimationsInDocument(IHTMLDocument2* document, int flags,
                              const AnimatedImageTest& isAnimated);

// Hides one element: visibility hidden, pixel height 0, pixel width 0, in that order.
bool HideElement(IHTMLElement* element);

} // namespace qv
