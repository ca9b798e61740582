/*
 * Copies every file of a source folder, passing each text through the caller's callback, and runs
 * the build tool on the copy to produce one application file. The original sources are only read.
 * Failures are reported as fatal gtest assertions, which leave this function but not the calling
 * test.
 */
#pragma once
// The hello sample (examples/hello) built by vappbuild from a copy of its sources that a test
// changed first: Change gets each source file's name and text.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <functional>
#include <gtest/gtest.h>

namespace vel::test {

inline void BuildChangedSample(const QString &Sources, const QString &Folder, const QString &Source,
                               const QString &File,
                               const std::function<void(const QString &Name, QString &Text)> &Change,
                               const QString &Vappbuild)
{
    const QDir from(Sources);
    QDir().mkpath(Folder);
    for (const QString &f : from.entryList(QDir::Files)) {
        QFile in(from.filePath(f));
        ASSERT_TRUE(in.open(QIODevice::ReadOnly)) << f.toStdString();
        const QByteArray bytes = in.readAll();
        QString text = QString::fromUtf8(bytes);
        Change(f, text);
        QFile out(Folder + QLatin1Char('/') + f);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate)) << f.toStdString();
        // A text the callback left alone is written back as its original bytes, so a file that is
        // not valid UTF-8 is not altered by the conversion.
        out.write(text == QString::fromUtf8(bytes) ? bytes : text.toUtf8());
    }
    // An earlier result must not pass for the new one.
    QFile::remove(File);
    QProcess build;
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    build.setProcessEnvironment(env);
    // Merged, so the failure message below includes the tool's error output.
    build.setProcessChannelMode(QProcess::MergedChannels);
    build.start(Vappbuild, {Folder + QLatin1Char('/') + Source, File});
    ASSERT_TRUE(build.waitForFinished(120000));
    ASSERT_EQ(build.exitCode(), 0) << build.readAll().constData();
}

} // namespace vel::test
