// Script source files decoded (UTF-8 with or without a byte-order mark, else windows-1251) and
// loaded.
#include "engine/parsers/SourceText.h"
#include "platform/rtl/CodePage.h"
#include <QFile>
#include <QStringDecoder>

namespace vel {

// Loads script files as text and remembers the encoding found, so that a character count can be
// turned back into a byte offset in the file. DecodeSourceText tries UTF-8 first and falls back to
// windows-1251, where one character is one byte.
qsizetype TSourceText::ByteLength(qsizetype chars) const
{
    if (!Utf8)
        return chars;
    return BomBytes + Text.left(chars).toUtf8().size();
}

TSourceText DecodeSourceText(const QByteArray &bytes)
{
    TSourceText r;
    QByteArrayView body(bytes);
    if (body.startsWith("\xEF\xBB\xBF")) {
        r.BomBytes = 3;
        body = body.sliced(3);
    }
    // Stateless makes a sequence cut off at the end an error, which triggers the fallback.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(body);
    if (!utf8.hasError()) {
        r.Text = std::move(text);
        return r;
    }
    // Plain ASCII never gets here, as it is valid UTF-8.
    r.Utf8 = false;
    r.BomBytes = 0;
    r.Text = DecodeCodePage(bytes, CodePage::Windows1251);
    return r;
}

TSourceText LoadSourceFile(const QString &fileName, QByteArray *rawBytes)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EFOpenError(QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, file.errorString()));
    const QByteArray bytes = file.readAll();
    if (rawBytes)
        *rawBytes = bytes;
    return DecodeSourceText(bytes);
}

} // namespace vel
