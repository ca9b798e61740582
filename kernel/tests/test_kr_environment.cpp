// Whether the development environment is the running program.
#include "kernel/KREnvironment.h"
#include "platform/rtl/UserLanguage.h"
#include <gtest/gtest.h>

namespace vel {
namespace {

// Checks how the kernel reads its surroundings: whether an executable is the development
// environment, and which language the user gets. The first test passes paths to IsIDEExecutable,
// and the second asks about the process it runs in. The language test works through process-wide
// state, namely three locale variables and the chosen language. It therefore sets that state
// before the checks of a row and puts the variables back at the end.
TEST(IsIDERunning, ExecutableNamesWithoutRegardToCaseOrExtension)
{
    // Only the last path component counts, and it must match as a whole: velmoraide as a folder
    // name or with a trailing 2 does not make the program the environment.
    const struct {
        const char *Path;
        bool IDE;
    } cases[] = {
        {"/opt/velmora/bin/velmoraide", true},
        {"/opt/velmora/bin/VelmoraIDE.exe", true},
        {"C:/Velmora/Bin/VELMORAIDE.EXE", true},
        {"quentaide", true},
        {"/usr/bin/QuentaIDE.Exe", true},
        {"/opt/velmora/bin/velmora", false},
        {"/opt/velmora/bin/velmoraide2", false},
        {"/velmoraide/bin/velmora", false},
        {"", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(IsIDEExecutable(QString::fromUtf8(c.Path)), c.IDE) << c.Path;
}

TEST(IsIDERunning, TheTestProgramIsNotTheEnvironment)
{
    EXPECT_FALSE(IsUnderDesignTool());
    EXPECT_FALSE(IsIDERunning());
}

} // namespace
} // namespace vel

namespace vel {
namespace {

TEST(KernelLanguage, TheMessagesLocaleChoosesTheTexts)
{
    const QByteArray all = qgetenv("LC_ALL"), messages = qgetenv("LC_MESSAGES"), lang = qgetenv("LANG");
    // LC_ALL wins over LC_MESSAGES, which wins over LANG: with en_GB, uk_UA and ru_RU set together
    // the answer is 0x0409. A locale without an identifier here, such as fr_FR, gives 0 and falls
    // back to the third text and form language 2.
    const struct {
        const char *All, *Messages, *Lang;
        quint16 Id;
        const char *Text;
        int FormLanguage;
        const char *QtLocale; // Qt's translation for its own dialogs
        quint16 Chosen = 0;   // the language chosen in the settings: it wins over the locale
    } cases[] = {
        {"", "", "ru_RU.UTF-8", 0x0419, "да", 0, "ru"},
        {"", "uk_UA.UTF-8", "ru_RU.UTF-8", 0x0422, "так", 1, "uk"},
        {"en_GB.UTF-8", "uk_UA.UTF-8", "ru_RU.UTF-8", 0x0409, "yes", 2, ""},
        {"", "", "hu_HU.UTF-8", 0x040E, "yes", 3, "hu"},
        {"", "", "de_DE.UTF-8", 0x0407, "yes", 2, ""},
        {"", "", "fr_FR.UTF-8", 0, "yes", 2, ""},
        // No language chosen: the interface's own.
        {"", "", "C", 0x0419, "да", 0, "ru"},
        {"", "", "C.UTF-8", 0x0419, "да", 0, "ru"},
        {"", "", "", 0x0419, "да", 0, "ru"},
        {"en_GB.UTF-8", "", "", 0x0419, "да", 0, "ru", 0x0419},
        {"", "", "ru_RU.UTF-8", 0x0409, "yes", 2, "", 0x0409},
        {"", "", "C", 0x0422, "так", 1, "uk", 0x0422},
    };
    for (const auto &c : cases) {
        qputenv("LC_ALL", c.All);
        qputenv("LC_MESSAGES", c.Messages);
        qputenv("LANG", c.Lang);
        // Set on each row, 0 included, so that a choice made by one row cannot decide the next.
        SetChosenLanguage(c.Chosen);
        EXPECT_EQ(UserDefaultLangID(), c.Id) << c.Lang;
        EXPECT_EQ(KernelText("да", "так", "yes"), QString::fromUtf8(c.Text)) << c.Messages << c.Lang;
        EXPECT_EQ(UserFormLanguage(), c.FormLanguage) << c.Lang;
        EXPECT_EQ(UserQtLocale(), QString::fromLatin1(c.QtLocale)) << c.Lang;
    }
    SetChosenLanguage(0);
    qputenv("LC_ALL", all);
    qputenv("LC_MESSAGES", messages);
    qputenv("LANG", lang);
}

} // namespace
} // namespace vel
