// Whole text files read (byte-order marks honoured) and written in one atomic step.
#include "platform/rtl/TextFile.h"
#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

namespace vel {

// A given code page decides the decoding alone, with no look at byte-order marks. Otherwise the
// mark picks UTF-16, and text without one is read as UTF-8.
QString ReadTextFile(const QString &fileName, std::optional<CodePage> codePage)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        throw EFOpenError(QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, f.errorString()));
    QByteArray bytes = f.readAll();
    // readAll returns whatever it got before an error, so only this check tells a partial read
    // from a complete one.
    if (f.error() != QFileDevice::NoError)
        throw EReadError(QStringLiteral("Cannot read file \"%1\". %2").arg(fileName, f.errorString()));
    if (codePage)
        return DecodeCodePage(bytes, *codePage);
    // A UTF-16 byte order mark (files saved as "Unicode" on Windows) names its encoding.
    QStringDecoder::Encoding encoding = QStringDecoder::Utf8;
    if (bytes.startsWith("\xFF\xFE"))
        encoding = QStringDecoder::Utf16LE;
    else if (bytes.startsWith("\xFE\xFF"))
        encoding = QStringDecoder::Utf16BE;
    bytes.remove(0, encoding == QStringDecoder::Utf8 ? (bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0) : 2);
    QStringDecoder decoder(encoding, QStringDecoder::Flag::Stateless);
    // decode returns a lazy object; storing it as a QString runs the conversion, which must happen
    // before hasError is asked.
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        throw EReadError(QStringLiteral("File \"%1\" is not %2 text")
                             .arg(fileName, encoding == QStringDecoder::Utf8 ? QStringLiteral("UTF-8") : QStringLiteral("UTF-16")));
    return text;
}

void WriteFileAtomic(const QString &fileName, const QByteArray &bytes, bool ownerOnly)
{
    QSaveFile f(fileName);
    auto fail = [&] {
        throw EFCreateError(QStringLiteral("Cannot create file \"%1\". %2").arg(fileName, f.errorString()));
    };
    if (!f.open(QIODevice::WriteOnly))
        fail();
    // Set once open has created the temporary file and before any content goes into it.
    if (ownerOnly)
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // A short write skips commit, so the unfinished temporary file is dropped and an existing
    // target keeps its old content.
    if (f.write(bytes) != bytes.size() || !f.commit())
        fail();
}

void WriteTextFile(const QString &fileName, const QString &text, std::optional<CodePage> codePage)
{
    // UTF-8 is written without a byte-order mark, which ReadTextFile takes as its default; a code
    // page must be passed again when reading.
    WriteFileAtomic(fileName, codePage ? EncodeCodePage(text, *codePage) : text.toUtf8());
}

} // namespace vel
