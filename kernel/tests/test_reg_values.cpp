// Values and window positions in the user's settings.
#include "kernel/KREnvironment.h"
#include "platform/forms/Application.h"
#include "platform/forms/Forms.h"
#include "platform/settings/SettingsRegistry.h"
#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace vel {
namespace {

// Each test gets a settings folder of its own.
struct UserSettings : ::testing::Test {
    // The settings code finds its folder through XDG_CONFIG_HOME, so the variable has to point at
    // Dir before a test body writes a value.
    void SetUp() override
    {
        FOld = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", Dir.path().toLocal8Bit());
    }
    void TearDown() override { qputenv("XDG_CONFIG_HOME", FOld); }
    // Outlives TearDown, so the variable no longer names the folder when it is deleted.
    QTemporaryDir Dir;
    QByteArray FOld;
};

// The type of the default passed to ReadRegValue decides the type of the result, so each value is
// read with a default of the type wanted. The defaults differ from the stored values, which keeps
// a failed read from passing as a good one.
TEST_F(UserSettings, ValuesComeBackAsTheDefaultsType)
{
    const QString s = QStringLiteral("Kassa");
    WriteRegValue(s, QStringLiteral("Count"), Variant(42));
    WriteRegValue(s, QStringLiteral("Rate"), Variant(2.5));
    WriteRegValue(s, QStringLiteral("Sum"), Variant(Currency::FromScaled(123456)));
    WriteRegValue(s, QStringLiteral("Day"), Variant::FromDate(46000.0));
    WriteRegValue(s, QStringLiteral("User"), Variant(QStringLiteral("Иван")));
    WriteRegValue(s, QStringLiteral("Sound"), Variant(true));
    WriteRegValue(s, QStringLiteral("Digits"), Variant(QStringLiteral("17")));
    WriteRegValue(s, QStringLiteral("Word"), Variant(QStringLiteral("seven")));
    WriteRegValue(s, QStringLiteral("Nothing"), Variant::Null());  // not written

    EXPECT_EQ(ReadRegValue(s, QStringLiteral("Count"), Variant(0)).AsInteger(), 42);
    EXPECT_EQ(ReadRegValue(s, QStringLiteral("Rate"), Variant(0.0)).AsDouble(), 2.5);
    // Comparing the scaled integer shows the loss of even the last decimal place.
    EXPECT_EQ(ReadRegValue(s, QStringLiteral("Sum"), Variant(Currency{})).AsCurrency().Value, 123456);
    const Variant day = ReadRegValue(s, QStringLiteral("Day"), Variant::FromDate(0));
    EXPECT_EQ(day.VarType(), varDate);
    EXPECT_EQ(day.AsDouble(), 46000.0);
    EXPECT_EQ(ReadRegValue(s, QStringLiteral("User"), Variant(QString())).AsString(), QStringLiteral("Иван"));
    EXPECT_TRUE(ReadRegValue(s, QStringLiteral("Sound"), Variant(false)).AsBoolean());
    // A stored string read with an integer default: its number, or the default when it has none.
    EXPECT_EQ(ReadRegValue(s, QStringLiteral("Digits"), Variant(5)).AsInteger(), 17);
    EXPECT_EQ(ReadRegValue(s, QStringLiteral("Word"), Variant(5)).AsInteger(), 5);
    EXPECT_EQ(ReadRegValue(s, QStringLiteral("Nothing"), Variant(9)).AsInteger(), 9);
    // The same name in another section is not found, so the default 3 comes back.
    EXPECT_EQ(ReadRegValue(QStringLiteral("Other"), QStringLiteral("Count"), Variant(3)).AsInteger(), 3);
    EXPECT_EQ(ReadRegValue(s, QString(), Variant(8)).AsInteger(), 8);

    // Reads past the helper functions to pin down where they store: a section is a key below the
    // common settings key.
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKeyReadOnly(QStringLiteral("\\Software\\Velmora Software Settings\\Kassa")));
    EXPECT_EQ(reg.ReadInteger(QStringLiteral("Count")), 42);
}

TEST_F(UserSettings, WindowPositionsSurviveARestartAndComeBackOnScreen)
{
    // The title is part of the key under which positions are stored, so it has to be set before
    // the first save.
    Application->SetTitle(QStringLiteral("Shop"));
    {
        // This form is gone before the next one is made, so the second can get its bounds from the
        // settings alone. The shared name Journal leads both to the same key.
        TForm form(nullptr);
        form.SetName(QStringLiteral("Journal"));
        form.SetBounds(40, 30, 320, 200);
        SaveWinPos(&form);
    }
    TRegistry reg;
    EXPECT_TRUE(reg.OpenKeyReadOnly(QStringLiteral("\\Software\\Velmora Software Settings\\Shop\\Forms\\Journal")));
    {
        TForm form(nullptr);
        form.SetName(QStringLiteral("Journal"));
        RestoreWinPos(&form);
        EXPECT_EQ(form.BoundsRect(), QRect(40, 30, 320, 200));
        EXPECT_EQ(form.WindowState(), wsNormal);

        // Saved on a second monitor that is gone now.
        form.SetBounds(5000, 4000, 320, 200);
        SaveWinPos(&form);
        // Moves the form away from the saved place, so that the check below depends on what
        // RestoreWinPos does.
        form.SetBounds(0, 0, 100, 100);
        RestoreWinPos(&form);
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        // The position 5000, 4000 is given up to fit the primary screen, while the width of 320 is
        // kept.
        EXPECT_TRUE(screen.contains(form.BoundsRect())) << form.Left() << "," << form.Top();
        EXPECT_EQ(form.Width(), 320);

        // A maximised form keeps its normal position and comes back maximised.
        form.SetBounds(60, 50, 320, 200);
        SaveWinPos(&form);
        form.SetWindowState(wsMaximized);
        // The second save runs while the form is maximised and must leave the stored left edge at
        // 60 instead of replacing it with that of the maximised window.
        SaveWinPos(&form);
    }
    TForm form(nullptr);
    form.SetName(QStringLiteral("Journal"));
    RestoreWinPos(&form);
    EXPECT_EQ(form.WindowState(), wsMaximized);
    EXPECT_EQ(form.Left(), 60);
}

} // namespace
} // namespace vel
