// The editor's option pages 3 "Редактор" and 4 "Вид": what a page applies reaches every open
// memo at once and is read again at the next start.
#include "ide/editor/tests/EditorFixture.h"
#include "ide/editor/EditorOptions.h"
#include "platform/rtl/IniFiles.h"
#include "project/app/OptionSettings.h"
#include <QScopeGuard>
#include <QTemporaryDir>

using namespace vel;
using namespace vel::test;

namespace {

// Gives each test an options file of its own. The file name and the storage flag are globals, so
// their former values are kept and put back.
class EditorOptionsTest : public EditorFixture {
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        ASSERT_TRUE(Folder.isValid());
        KeptFile = OptionsFileName;
        KeptInFile = StoreOptionsInFile;
        OptionsFileName = Folder.filePath(QStringLiteral("VelmoraIDE.opt"));
        StoreOptionsInFile = true;
        // Comes after both globals are set, so that the options are read from the temporary file
        // and not from the user's.
        EditorOptInitialize();
    }
    void TearDown() override
    {
        // Finalized while the globals still name the temporary file, so that whatever is written
        // stays there; only then are the old values restored.
        EditorOptFinalize();
        OptionsFileName = KeptFile;
        StoreOptionsInFile = KeptInFile;
        EditorFixture::TearDown();
    }
    QTemporaryDir Folder;
    QString KeptFile;
    bool KeptInFile = false;
};

TEST_F(EditorOptionsTest, PagesThreeAndFourChangeTheOpenMemosAndAreKept)
{
    // No options file exists yet, so these are the defaults: automatic indent, tabs, width 8 and a
    // visible line number margin (margin 1).
    TEditorMemo *memo = Editor->OpenEditor(NewUnit(QStringLiteral("Unit1"), QStringLiteral("a := 1;\r\n")))->Memo;
    EXPECT_TRUE(memo->autoIndent());
    EXPECT_TRUE(memo->indentationsUseTabs());
    EXPECT_EQ(memo->tabWidth(), 8);
    EXPECT_GT(memo->marginWidth(1), 0);

    auto *dialog = new TEnvironmentOptionsDlg(nullptr, {3, 4});
    // Frees the dialog on every way out, including a failed ASSERT, which returns from the test at
    // once.
    auto freeDialog = qScopeGuard([dialog] { dialog->Free(); });
    ASSERT_EQ(dialog->PageCount(), 2);
    EXPECT_EQ(dialog->PageControl->Pages(0)->Caption(), QStringLiteral("Редактор"));
    EXPECT_EQ(dialog->PageControl->Pages(1)->Caption(), QStringLiteral("Вид"));
    // PageByIndex takes the page's own number, 3 or 4, whereas Pages() above counts from 0.
    const auto control = [dialog](int Page, const char *Name) {
        return dialog->PageByIndex(Page)->FindComponent(QString::fromLatin1(Name));
    };
    auto *autoIndent = dynamic_cast<TCheckBox *>(control(3, "AutoIndentCheck"));
    auto *tabWidth = dynamic_cast<TEdit *>(control(3, "TabWidthEdit"));
    auto *numbers = dynamic_cast<TCheckBox *>(control(4, "ShowLineNumbersCheck"));
    auto *margin = dynamic_cast<TEdit *>(control(4, "RightMarginEdit"));
    // A cast gives null both when the control is missing and when it is of another type, so one
    // check covers both.
    ASSERT_TRUE(autoIndent && tabWidth && numbers && margin);
    autoIndent->SetChecked(false);
    tabWidth->SetText(QStringLiteral("4"));
    numbers->SetChecked(false);
    margin->SetText(QStringLiteral("80"));
    EXPECT_TRUE(memo->autoIndent()); // nothing before the dialog applies
    dialog->ApplyPages();
    EXPECT_FALSE(memo->autoIndent());
    EXPECT_EQ(memo->tabWidth(), 4);
    // Width 0 is how the line numbers are hidden; the margin itself remains.
    EXPECT_EQ(memo->marginWidth(1), 0);
    EXPECT_EQ(memo->edgeMode(), QsciScintilla::EdgeLine);
    EXPECT_EQ(memo->edgeColumn(), 80);

    // A tab width that is no number: the error names it and the set keeps its value.
    tabWidth->SetText(QStringLiteral("четыре"));
    // The 4 applied before must survive the failed conversion, as it is the value written and read
    // back below.
    EXPECT_THROW(dialog->ApplyPages(), EConvertError);
    EXPECT_EQ(EditorOptions->TabWidth, 4);

    // Finalize and Initialize stand for leaving the program and starting it again. They also keep
    // the calls in pairs: this one closes the set-up's, and TearDown closes the one below.
    EditorOptFinalize();
    EXPECT_EQ(TMemIniFile(OptionsFileName).ReadString(QStringLiteral("Editor"), QStringLiteral("TabWidth"), {}),
              QStringLiteral("4"));
    EditorOptInitialize();
    EXPECT_FALSE(EditorOptions->AutoIndent);
    EXPECT_FALSE(EditorOptions->ShowLineNumbers);
    EXPECT_EQ(EditorOptions->RightMargin, 80);
    // A memo opened after the restart shows that the options read back reach new editors too, not
    // just those open when a page was applied.
    TEditorMemo *second = Editor->OpenEditor(NewUnit(QStringLiteral("Unit2"), QStringLiteral("b := 2;\r\n")))->Memo;
    EXPECT_FALSE(second->autoIndent());
    EXPECT_EQ(second->tabWidth(), 4);
}

} // namespace
