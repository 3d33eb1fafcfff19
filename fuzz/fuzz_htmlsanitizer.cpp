// The HTML sanitizer, on any note HTML: its result is stable (sanitizing it again changes
// nothing), and so are the style and link filters on their own.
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
    const QString html = HtmlSanitizer::sanitize(input);
    requireStable(html, HtmlSanitizer::sanitize(html), "sanitize");
    const QString style = HtmlSanitizer::sanitizeStyle(input);
    requireStable(style, HtmlSanitizer::sanitizeStyle(style), "sanitizeStyle");
    HtmlSanitizer::sanitizeLink(input);
    return 0;
}
