#pragma once
// Files the tests write and read back (sources, settings, what a program under test wrote);
// programs are run by platform/testing/RunProgram.h.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <gtest/gtest.h>

namespace vel::testfiles {

// Replaces the file with Bytes; the test fails where it cannot be written.
inline void WriteFile(const QString &FileName, const QByteArray &Bytes)
{
    QFile f(FileName);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << FileName.toStdString();
    f.write(Bytes);
}

// The file's text (UTF-8); empty where there is none yet.
inline QString ReadText(const QString &FileName)
{
    QFile f(FileName);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

} // namespace vel::testfiles
