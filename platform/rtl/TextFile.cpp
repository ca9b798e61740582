#include "platform/rtl/TextFile.h"
#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

namespace vel {

QString ReadTextFile(const QString &fileName, std::optional<CodePage> codePage)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        throw EFOpenError(QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, f.errorString()));
    QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError)
        throw EReadError(QStringLiteral("Cannot read file \"%1\". %2").arg(fileName, f.errorString()));
    if (codePage)
        return DecodeCodePage(bytes, *codePage);
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        throw EReadError(QStringLiteral("File \"%1\" is not UTF-8 text").arg(fileName));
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
    if (ownerOnly)
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (f.write(bytes) != bytes.size() || !f.commit())
        fail();
}

void WriteTextFile(const QString &fileName, const QString &text, std::optional<CodePage> codePage)
{
    WriteFileAtomic(fileName, codePage ? EncodeCodePage(text, *codePage) : text.toUtf8());
}

} // namespace vel
