// The turnstile programs stopped at random moments of their start-up, while the embedded
// pass database is being made or attached: every stop ends them cleanly.
#include "platform/svc/testing/EarlyStops.h"
#include "ProgramTest.h"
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
    // No controller link and no monitor: nothing on a fixed port.
    const QString program =
        vel::test::PlaceProgram(dir, QString::fromLatin1(c.Name), QString::fromLatin1(c.Path),
                                "UserName=\n[Device Setting]\nServerType=0\nAutoStart=1\nRemote=0\n");
    ASSERT_FALSE(program.isEmpty());
    vel::test::TEarlyStops run;
    run.LogFile = program + ".log";
    run.StopLine = QByteArray("\t") + c.StopLine + "\r";
    run.Reset = [&](int Try) {
        QFile::remove(run.LogFile);
        if (Try % 2 == 0)
            QFile::remove(dir.filePath("pass.fdb"));  // every other start makes the database anew
    };
    run.Start = [&](QProcess &p) {
        auto env = vel::test::WithPassDatabase(QProcessEnvironment::systemEnvironment(), dir);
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
