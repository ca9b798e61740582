#pragma once
// Whole files read and written by tests: fixtures put in temporary folders, outputs read back.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <gtest/gtest.h>

namespace vel::test {

// The file's bytes; empty when it cannot be read.
inline QByteArray ReadBytes(const QString &FileName)
{
    QFile f(FileName);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The file as UTF-8 text; empty when it cannot be read.
inline QString ReadText(const QString &FileName)
{
    return QString::fromUtf8(ReadBytes(FileName));
}

// Bytes as the whole file, its folder made first; a file that cannot be written fails the test.
inline void WriteBytes(const QString &FileName, const QByteArray &Bytes)
{
    QDir().mkpath(QFileInfo(FileName).path());
    QFile f(FileName);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << FileName.toStdString();
    ASSERT_EQ(f.write(Bytes), Bytes.size()) << FileName.toStdString();
}

} // namespace vel::test
