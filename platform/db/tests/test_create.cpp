// A database made by the component: the programs' first run makes their own file.
#include "DbFixture.h"
#include <QFileInfo>

using namespace vel;
using vel::dbtest::ReadOne;

namespace {

TEST(CreateDatabase, MakesTheFileInItsCharacterSetAndStaysConnected)
{
    dbtest::PrepareEmbeddedFirebird();
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("pass.fdb"));
    {
        TpFIBDatabase db(nullptr);
        db.SetName(QStringLiteral("BellDatabase"));
        db.SetDBName(name);
        db.DBParams()->SetText(QStringLiteral("lc_ctype=WIN1251"));
        db.CreateDatabase(QStringLiteral("win1251"));
        ASSERT_TRUE(db.Connected());
        EXPECT_EQ(ReadOne(&db, QStringLiteral("SELECT RDB$CHARACTER_SET_NAME FROM RDB$DATABASE")).trimmed(), QStringLiteral("WIN1251"));
        EXPECT_THROW(db.CreateDatabase(), EDatabaseError); // not while connected
    }
    ASSERT_TRUE(QFileInfo::exists(name));
    const qint64 size = QFileInfo(name).size();

    // An existing file is the server's error, and stays as it was.
    TpFIBDatabase again(nullptr);
    again.SetDBName(name);
    try {
        again.CreateDatabase();
        FAIL() << "created over an existing file";
    } catch (const EFIBError &e) {
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Cannot create"))) << e.Message().toStdString();
    }
    EXPECT_FALSE(again.Connected());
    EXPECT_EQ(QFileInfo(name).size(), size);
    again.Open();
    EXPECT_EQ(ReadOne(&again, QStringLiteral("SELECT RDB$CHARACTER_SET_NAME FROM RDB$DATABASE")).trimmed(), QStringLiteral("WIN1251"));
}

} // namespace
