// The HTML sanitizer's cost on hostile markup (see scripts/bench, "sanitize").
// Usage: bench_sanitize SHAPE BYTES sanitize|parse
//
// Makes markup of the shape SHAPE, BYTES long (UTF-8), then either sanitizes it (as the
// command-line tool and the cloud stores do) or, for reference, only parses it with gumbo (its
// default allocator, no parse errors kept, the tree freed by gumbo) on a thread whose stack takes
// gumbo's freeing of any depth. Each is done three times. Prints "key value" lines: ms (the
// fastest run), peak_rss_mb (the process's peak resident memory), refused (1 when the sanitizer
// refused the markup).
#include "data/htmlsanitizer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <gumbo.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>

using tivra::data::HtmlSanitizer;

namespace {

/// `part` repeated until the markup has `bytes` bytes, cut at the last whole part.
QByteArray fill(const QByteArray& part, qsizetype bytes, const QByteArray& end = {}) {
    const qsizetype times = std::max<qsizetype>(1, (bytes - end.size()) / part.size());
    return part.repeated(times) + end;
}

QByteArray shape(const QByteArray& name, qsizetype bytes) {
    if (name == "note") // what the editor writes: paragraphs with some formatting
        return fill("<div>Meeting notes: <b>budget</b>, <i>hiring</i> and the "
                    "<span style=\"color: rgb(255, 0, 0);\">launch</span> date.</div>",
                    bytes);
    if (name == "deep_nesting") {
        const qsizetype levels = bytes / 13;
        return QByteArray("<span>").repeated(levels) + "x" + QByteArray("</span>").repeated(levels);
    }
    if (name == "unclosed_b")
        return fill("<b>", bytes);
    if (name == "many_attributes") {
        QByteArray html = "<p";
        for (int i = 0; html.size() < bytes - 8; ++i)
            html += " a" + QByteArray::number(i);
        return html + ">x</p>";
    }
    if (name == "many_elements")
        return fill("<br>", bytes);
    if (name == "many_paragraphs") // as many elements as the bound on tags lets through
        return fill("<p>xy</p>", bytes);
    if (name == "attributes_within_bounds") // every tag with as many attributes as allowed
        return fill("<p" + QByteArray(" a").repeated(HtmlSanitizer::maxAttributes) + ">x</p>", bytes);
    if (name == "huge_text")
        return fill("All work & no play: 2 < 3 && 5 > 4, &lt;b&gt; stays text. ", bytes);
    if (name == "deep_tables") {
        const QByteArray open = "<table><tr><td>";
        const QByteArray close = "</td></tr></table>";
        const qsizetype levels = bytes / (open.size() + close.size());
        return open.repeated(levels) + "x" + close.repeated(levels);
    }
    if (name == "mixed") {
        QByteArray html;
        while (html.size() < bytes) {
            html += QByteArray("<div style=\"color: red\">").repeated(200) +
                    QByteArray("<b><i>").repeated(200) +
                    "<p a b c d e f g h>text &amp; more</p><!-- c --><script>x()</script><svg><g></g></svg>" +
                    QByteArray("<li>").repeated(100) + "</div>";
        }
        html.truncate(bytes);
        return html;
    }
    return {};
}

double peakRssMb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    if (argc != 4)
        return 2;
    const QByteArray mode = argv[3];
    const QByteArray markup = shape(argv[1], QByteArray(argv[2]).toLongLong());
    if (markup.isEmpty())
        return 2;
    const QString html = QString::fromUtf8(markup);
    double fastest = 1e300;
    bool refused = false;
    for (int run = 0; run < 3; ++run) {
        QElapsedTimer timer;
        if (mode == "sanitize") {
            timer.start();
            refused = !HtmlSanitizer::sanitize(html).isSuccess();
        } else {
            QThread* thread = QThread::create([&] {
                const QByteArray document = "<!DOCTYPE html><html><head></head><body>" + html.toUtf8();
                GumboOptions options = kGumboDefaultOptions;
                options.max_errors = 0;
                GumboOutput* output =
                    gumbo_parse_with_options(&options, document.constData(), size_t(document.size()));
                gumbo_destroy_output(&options, output);
            });
            thread->setStackSize(1u << 30);
            timer.start();
            thread->start();
            thread->wait();
            delete thread;
        }
        fastest = std::min(fastest, timer.nsecsElapsed() / 1e6);
    }
    std::printf("ms %.2f\npeak_rss_mb %.2f\nrefused %d\n", fastest, peakRssMb(), refused ? 1 : 0);
    return 0;
}
