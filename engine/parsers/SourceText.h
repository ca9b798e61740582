#pragma once
// Script source files on disk: UTF-8 (with or without a byte-order mark), or
// windows-1251 for files written by the original tools.
#include <QByteArray>
#include <QString>

namespace vel {

struct TSourceText {
    QString Text;
    bool Utf8 = true;
    qsizetype BomBytes = 0;

    // Bytes of the file that hold the first Chars characters of Text.
    qsizetype ByteLength(qsizetype chars) const;
};

TSourceText DecodeSourceText(const QByteArray &bytes);
// Reads a whole file; raises EFOpenError when it cannot be opened.
TSourceText LoadSourceFile(const QString &fileName, QByteArray *rawBytes = nullptr);

} // namespace vel
