// Opening sealed text: the input is the text itself (the first byte 0) or the sealed bytes,
// which are put into Base64 first so that the checks behind the decoding are reached.
#include "sync/sealedbytes.h"
#include "sync/sealedtext.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using tivra::sync::SealedBytes;
using tivra::sync::SealedText;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const QByteArray rest(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));
    const QString sealed = data[0] == 0 ? QString::fromUtf8(rest) : QString::fromLatin1(rest.toBase64());
    const bool malformed = SealedText::formProblem(sealed).has_value();
    const SealedText::Opened opened = SealedText::open(sealed, QStringLiteral("fuzz-user"));
    // What the form check refuses never opens; nothing opens without the right tag.
    if (opened.ok() && malformed)
        std::abort();
    if (!opened.ok() && !opened.text.isEmpty())
        std::abort();
    return 0;
}
