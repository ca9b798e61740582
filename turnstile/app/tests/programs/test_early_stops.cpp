// The turnstile programs stopped at random moments of their start-up, while the embedded
// pass database is being made or attached: every stop ends them cleanly.
#include "platform/svc/testing/EarlyStops.h"
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct TProgram {
    const char *Name;
    const char *Path;
    const char *StopLine;
};

class EarlyStops : public ::testing::TestWithParam<TProgram> {};

TEST_P(EarlyStops, AStopAtAnyMomentOfStartUpEndsTheProgramCleanly)
{
    const TProgram &c = GetParam();
    QTemporaryDir dir;
    const QString program = dir.filePath(QString::fromLatin1(c.Name));
    ASSERT_TRUE(QFile::copy(QString::fromLatin1(c.Path), program));
    QFile ini(dir.filePath("setting.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    // No controller link and no monitor: nothing on a fixed port.
    ini.write("[Database Setting]\nProtocol=0\nDataBase=" + dir.filePath("pass.fdb").toUtf8() +
              "\nCodePage=WIN1251\nUserName=\n[Device Setting]\nServerType=0\nAutoStart=1\nRemote=0\n");
    ini.close();
    QDir().mkpath(dir.filePath("lock"));
    vel::test::TEarlyStops run;
    run.LogFile = program + ".log";
    run.StopLine = QByteArray("\t") + c.StopLine + "\r";
    run.Reset = [&](int Try) {
        QFile::remove(run.LogFile);
        if (Try % 2 == 0)
            QFile::remove(dir.filePath("pass.fdb"));  // every other start makes the database anew
    };
    run.Start = [&](QProcess &p) {
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert("FIREBIRD", VEL_DB_FIREBIRD_ROOT);
        env.insert("FIREBIRD_LOCK", dir.filePath("lock"));
        env.insert("QT_QPA_PLATFORM", "offscreen");
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(dir.path());
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(program, {});
    };
    const QStringList failures = vel::test::StopAtRandomMomentsOfStartUp(run);
    EXPECT_TRUE(failures.isEmpty()) << failures.join("\n").toStdString();
}

INSTANTIATE_TEST_SUITE_P(Programs, EarlyStops,
                         ::testing::Values(TProgram{"vilmoraturnstyler", VEL_TURNSTYLER, "Service Stoped"},
                                           TProgram{"vilsrv", VEL_VILSRV, "Server stopped by a signal"}),
                         [](const auto &info) { return std::string(info.param.Name); });

} // namespace
