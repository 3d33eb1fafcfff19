// The HTML sanitizer, on any note HTML: it never crashes, what it writes it takes again and
// that is stable (sanitizing it again changes nothing), and so are the style and link filters on
// their own.
#include "data/htmlsanitizer.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

using tivra::data::HtmlSanitizer;

namespace {
void requireStable(const QString& once, const QString& twice, const char* what) {
    if (once == twice)
        return;
    std::fprintf(stderr, "%s is not stable:\n%s\n%s\n", what, qPrintable(once), qPrintable(twice));
    std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString input = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    // Markup past the sanitizer's bounds is refused; what it writes is within them.
    const tivra::core::Result<QString> html = HtmlSanitizer::sanitize(input);
    if (html.isSuccess()) {
        const tivra::core::Result<QString> again = HtmlSanitizer::sanitize(html.value());
        if (!again.isSuccess()) {
            std::fprintf(stderr, "sanitize refuses what it wrote: %s\n",
                         qPrintable(again.error().description));
            std::abort();
        }
        requireStable(html.value(), again.value(), "sanitize");
    }
    const QString style = HtmlSanitizer::sanitizeStyle(input);
    requireStable(style, HtmlSanitizer::sanitizeStyle(style), "sanitizeStyle");
    HtmlSanitizer::sanitizeLink(input);
    return 0;
}
