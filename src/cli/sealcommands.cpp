/*
 * Seals or opens a text between standard input and standard output, without touching the notes
 * store. Both commands refuse arguments, take the password from the environment, read the bounded
 * input whole, convert it, and print only after the conversion has succeeded. A failure at any
 * step prints one message and gives exit status 1, with no partial result from the conversion.
 */
#include "cli/sealcommands.h"

#include "cli/boundedinput.h"
#include "sync/sealedtext.h"

#include <QStringDecoder>

#include <cstdio>
#include <optional>

namespace tivra::cli {

namespace {

const char* const kPasswordVariable = "TIVRA_NOTE_PASSWORD";

int fail(const char* command, const QString& message) {
    std::fprintf(stderr, "tivra-note-cli %s: %s\n", command, qPrintable(message));
    return 1;
}

// The flush is part of the check: fwrite may only fill the buffer, and a full disk or closed pipe
// would otherwise show up after the exit status was chosen.
bool writeStandardOutput(const QByteArray& bytes) {
    const size_t length = static_cast<size_t>(bytes.size());
    return std::fwrite(bytes.constData(), 1, length, stdout) == length && std::fflush(stdout) == 0;
}

/// The password, or an empty text when the variable is unset or empty.
QString password() {
    return qEnvironmentVariable(kPasswordVariable);
}

int runSeal(const QStringList& arguments) {
    if (!arguments.isEmpty())
        return fail("seal", QStringLiteral("takes no arguments (text on standard input, password in %1)")
                                .arg(QLatin1String(kPasswordVariable)));
    const QString key = password();
    if (key.isEmpty())
        return fail("seal", QStringLiteral("no password: set %1").arg(QLatin1String(kPasswordVariable)));
    const core::Result<QByteArray> input = BoundedInput::standardInput();
    if (!input.isSuccess())
        return fail("seal", input.error().localizedDescription());

    // Refuse what is not UTF-8 rather than seal a text with replaced characters.
    QStringDecoder decoder(QStringConverter::Utf8,
                           QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    // Assigning to a QString makes the decoding happen here, before hasError is asked. Stateless
    // makes a sequence cut off at the end an error, and ConvertInitialBom keeps a leading byte
    // order mark as a character, so it is sealed with the text.
    const QString text = decoder.decode(input.value());
    if (decoder.hasError())
        return fail("seal", QStringLiteral("standard input is not valid UTF-8"));

    const sync::SealedText::Sealed sealed = sync::SealedText::seal(text, key);
    if (!sealed.ok())
        return fail("seal", sync::SealedText::describe(*sealed.error));
    if (!writeStandardOutput(sealed.text.toLatin1() + '\n'))
        return fail("seal", QStringLiteral("cannot write standard output"));
    return 0;
}

int runOpen(const QStringList& arguments) {
    if (!arguments.isEmpty())
        return fail("open",
                    QStringLiteral("takes no arguments (sealed text on standard input, password in %1)")
                        .arg(QLatin1String(kPasswordVariable)));
    const QString key = password();
    if (key.isEmpty())
        return fail("open", QStringLiteral("no password: set %1").arg(QLatin1String(kPasswordVariable)));
    const core::Result<QByteArray> read = BoundedInput::standardInput();
    if (!read.isSuccess())
        return fail("open", read.error().localizedDescription());

    // The input is one line, as `seal` prints it: drop its line ending, and nothing else.
    QByteArray input = read.value();
    // One ending goes at most: "abc\r\n" becomes "abc", while "abc\n\n" keeps its first line feed.
    if (input.endsWith("\r\n"))
        input.chop(2);
    else if (input.endsWith('\n'))
        input.chop(1);

    const sync::SealedText::Opened opened = sync::SealedText::open(QString::fromLatin1(input), key);
    if (!opened.ok())
        return fail("open", sync::SealedText::describe(*opened.error));
    // No line feed is added, unlike in runSeal, so the output is exactly the text that was sealed.
    if (!writeStandardOutput(opened.text.toUtf8()))
        return fail("open", QStringLiteral("cannot write standard output"));
    return 0;
}

} // namespace

QList<CliCommand> sealCommands() {
    return {
        {QStringLiteral("seal"), QStringLiteral("seal   < text        (password in TIVRA_NOTE_PASSWORD)"),
         runSeal},
        {QStringLiteral("open"), QStringLiteral("open   < sealed-text (password in TIVRA_NOTE_PASSWORD)"),
         runOpen},
    };
}

} // namespace tivra::cli
