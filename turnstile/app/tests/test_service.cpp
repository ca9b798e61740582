// The service object: start, 4-second retry until the database answers, stop lines, and
// its unit file.
#include "PassRig.h"
#include "turnstile/app/UVilmoraTurnStyle.h"
#include "platform/db/testing/TestDatabase.h"
#include "platform/svc/testing/UnitVerify.h"

using namespace vel;
using namespace vel::test;

TEST(TurnstileService, RetriesUntilTheDatabaseAnswers)
{
    // A database on storage that is not up yet (its folder is missing).
    PassRig rig;
    const QString later = rig.dir.filePath("mnt/later.fdb");
    rig.WriteSetting(later);
    TVilmoraTurnStyle service(*rig.dm, rig.ProgramPath(), &rig.clock);
    service.ServiceStart();
    EXPECT_TRUE(service.Retrying());
    rig.clock.Advance(TVilmoraTurnStyle::RetryInterval);
    EXPECT_TRUE(service.Retrying());
    const int failures = rig.ErrorLog().count(u'\t' + later + u'\r');
    EXPECT_EQ(failures, 2);
    // The file is corrected and the database there: the next retry connects and stops.
    rig.WriteSetting(rig.db.Name());
    rig.clock.Advance(TVilmoraTurnStyle::RetryInterval);
    EXPECT_FALSE(service.Retrying());
    EXPECT_TRUE(rig.dm->BellDatabase->Connected());
    service.ServiceStop();
    // Stopping leaves the database open; the data module's end closes it.
    EXPECT_TRUE(rig.dm->BellDatabase->Connected());
    const QString log = rig.DayLog();
    EXPECT_LT(log.indexOf("\tService Started\r"), log.indexOf("\tService go\r"));
    EXPECT_TRUE(log.contains("\tService Stoped\r"));
    // The service build writes no status or connector lines to its day log.
    EXPECT_FALSE(log.contains("LOG -- "));
}

TEST(TurnstileService, UnitFileInstallAndUninstall)
{
    QTemporaryDir dir;
    const QString file = TVilmoraTurnStyle::ServiceAfterInstall(dir.path(), "/opt/velmora/bin/vilmoraturnstyler");
    EXPECT_EQ(file, dir.filePath("VilmoraTurnStyle.service"));
    const QString text = ReadAll(file);
    EXPECT_TRUE(text.contains("Description=Vilmora TurnStyle Controller\n"));
    EXPECT_TRUE(text.contains("ExecStart=\"/opt/velmora/bin/vilmoraturnstyler\"\n"));
    EXPECT_TRUE(text.contains("WorkingDirectory=/opt/velmora/bin\n"));
    EXPECT_THROW(TVilmoraTurnStyle::ServiceAfterInstall(dir.path(), "/opt/x\nExecStartPre=/bin/evil"), Exception);
    TVilmoraTurnStyle::ServiceAfterUninstall(dir.path());
    EXPECT_FALSE(QFile::exists(file));
    TVilmoraTurnStyle::ServiceAfterUninstall(dir.path()); // already gone: nothing to do

    // For a program that is there, systemd accepts the unit as written.
    const QString program = dir.filePath("turn styler/vilmoraturnstyler");
    ASSERT_TRUE(QDir().mkpath(dir.filePath("turn styler")));
    ASSERT_TRUE(QFile::copy("/bin/true", program));
    ASSERT_TRUE(QFile::setPermissions(program, QFile::permissions(program) | QFileDevice::ExeOwner));
    test::ExpectSystemdAccepts(TVilmoraTurnStyle::ServiceAfterInstall(dir.path(), program));
}
