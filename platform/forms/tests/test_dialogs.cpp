/*
 * Drives the message, input and file dialogs through the dialog service in headless mode, where no
 * window waits for a user. A test queues button results, typed text or file names, calls the
 * ordinary dialog function, and then reads back the request that the service recorded. The service
 * is one shared instance, so the fixture empties its answers and records before a test starts.
 * Later tests put the file dialog components and whole forms on the same queue, while the filter
 * test at the end checks a plain string conversion without the fixture.
 */
#include "platform/forms/Dialogs.h"
#include <gtest/gtest.h>

using namespace vel;

namespace {

class DialogsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Service().ClearAnswers();
        Service().ClearAsked();
        Service().SetMode(TDialogService::dmHeadless);
    }
    void TearDown() override { Service().SetMode(TDialogService::dmAuto); }
    static TDialogService &Service() { return TDialogService::Instance(); }
};

} // namespace

TEST_F(DialogsTest, ModalResultsKeepTheClassLibraryNumbers)
{
    const std::pair<TMsgDlgBtn, TModalResult> table[] = {
        {mbOK, 1}, {mbCancel, 2}, {mbAbort, 3}, {mbRetry, 4}, {mbIgnore, 5}, {mbYes, 6},
        {mbNo, 7}, {mbAll, 8}, {mbNoToAll, 9}, {mbYesToAll, 10}};
    for (const auto &[button, result] : table)
        EXPECT_EQ(ModalResultOf(button), result) << button;
    // The set is a bit mask with mbYes and mbNo in the two lowest bits, 1 + 2 = 3, so a button's
    // bit is unrelated to its modal results 6 and 7.
    EXPECT_EQ(TMsgDlgButtons({mbYes, mbNo}).Bits(), 3u);
}

TEST_F(DialogsTest, HeadlessWithoutAnswersTakesTheDefaultButtonAndRecordsIt)
{
    // With nothing queued, the service picks the button itself: Yes, OK, Abort and No win in these
    // sets, and Cancel loses wherever it is offered beside them.
    struct Case {
        TMsgDlgButtons Buttons;
        TModalResult Expected;
    } cases[] = {
        {{mbYes, mbNo, mbCancel, mbYesToAll}, mrYes},
        {{mbOK, mbCancel}, mrOk},
        {{mbAbort, mbRetry, mbIgnore}, mrAbort},
        {{mbNo, mbCancel}, mrNo},
    };
    for (const Case &c : cases)
        EXPECT_EQ(MessageDlg(QStringLiteral("Сохранить?"), mtConfirmation, c.Buttons), c.Expected);
    ASSERT_EQ(Service().Asked().size(), 4);
    // This is the record of the first case, the one that offered mbYesToAll; its caption was not
    // passed in but comes from mtConfirmation.
    const TDialogRecord &first = Service().Asked().first();
    EXPECT_EQ(first.Source, TDialogRecord::dsDefault);
    EXPECT_EQ(first.Request.Caption, QStringLiteral("Подтверждение"));
    EXPECT_EQ(first.Request.Text, QStringLiteral("Сохранить?"));
    EXPECT_TRUE(first.Request.Buttons.Contains(mbYesToAll));
}

TEST_F(DialogsTest, ScriptedAnswersAreTakenInOrder)
{
    Service().QueueAnswer(mrYesToAll);
    Service().QueueAnswer(mrCancel);
    EXPECT_EQ(MessageDlg(QStringLiteral("a"), mtWarning, mbYesAllNoAllCancel), mrYesToAll);
    EXPECT_EQ(MessageDlg(QStringLiteral("b"), mtError, {mbOK, mbCancel}), mrCancel);
    // Each of the two dialogs used up one answer, so a leftover here would mean one of them took
    // its default button instead.
    EXPECT_EQ(Service().PendingAnswers(), 0);
    EXPECT_EQ(Service().LastAsked().Request.Caption, QStringLiteral("Ошибка"));
    EXPECT_EQ(Service().LastAsked().Source, TDialogRecord::dsScripted);
}

TEST_F(DialogsTest, MessageBoxMapsFlagsToButtonsAndDefaults)
{
    // Nothing is queued in this test, so the returned id shows which button the flags made the
    // default: the first one when no MB_DEFBUTTON flag is given.
    EXPECT_EQ(MessageBox(QStringLiteral("t"), QStringLiteral("c"), MB_OKCANCEL | MB_ICONHAND), IDOK);
    EXPECT_EQ(Service().LastAsked().Request.DlgType, mtError);
    // The third of Yes, No, Cancel is Cancel; in the next call the second of Yes, No is No.
    EXPECT_EQ(MessageBox(QStringLiteral("t"), QStringLiteral("c"), MB_YESNOCANCEL | MB_DEFBUTTON3), IDCANCEL);
    EXPECT_EQ(MessageBox(QStringLiteral("t"), QStringLiteral("c"), MB_YESNO | MB_DEFBUTTON2), IDNO);
    EXPECT_EQ(Service().LastAsked().Request.Buttons, (TMsgDlgButtons{mbYes, mbNo}));
    EXPECT_EQ(Service().LastAsked().Request.Caption, QStringLiteral("c"));
}

TEST_F(DialogsTest, InputQueryTakesTheTypedTextOrKeepsTheValueOnCancel)
{
    QString value = QStringLiteral("old");
    Service().QueueAnswer(mrOk, QStringLiteral("new"));
    EXPECT_TRUE(InputQuery(QStringLiteral("Имя"), QStringLiteral("Введите:"), value));
    EXPECT_EQ(value, QStringLiteral("new"));
    // Text queued with a cancel must be dropped, so value keeps the "new" of the first query.
    Service().QueueAnswer(mrCancel, QStringLiteral("ignored"));
    EXPECT_FALSE(InputQuery(QStringLiteral("Имя"), QStringLiteral("Введите:"), value));
    EXPECT_EQ(value, QStringLiteral("new"));
    // The record holds the text the query was opened with, not the text typed into it.
    EXPECT_EQ(Service().LastAsked().Request.Value, QStringLiteral("new"));
    // Headless and unanswered: OK with the value unchanged.
    EXPECT_EQ(InputBox(QStringLiteral("c"), QStringLiteral("p"), QStringLiteral("dflt")), QStringLiteral("dflt"));
}

TEST_F(DialogsTest, FileDialogsReturnTheScriptedNameOrNothing)
{
    QString name;
    // An unanswered file dialog counts as cancelled, unlike a message box, which takes its default
    // button.
    EXPECT_FALSE(PromptForFileName(name, QStringLiteral("Pascal files|*.PAS;*.DPK;*.DPR"), QStringLiteral("pas")));
    EXPECT_TRUE(name.isEmpty());
    Service().QueueFileName(QStringLiteral("/tmp/unit1"));
    // The last argument asks for a save dialog. The queued name has no extension, so the default
    // one is added: /tmp/unit1 becomes /tmp/unit1.pas.
    EXPECT_TRUE(PromptForFileName(name, {}, QStringLiteral("pas"), QStringLiteral("Сохранить"), {}, true));
    EXPECT_EQ(name, QStringLiteral("/tmp/unit1.pas"));
    EXPECT_EQ(Service().LastAsked().Request.Kind, TDialogRequest::dkSaveFile);
    EXPECT_EQ(Service().LastAsked().Request.Caption, QStringLiteral("Сохранить"));
}

#include "platform/forms/DialogComponents.h"
#include <QFile>
#include <QTemporaryDir>

TEST_F(DialogsTest, FileDialogComponentsCheckExistenceAndOverwrite)
{
    QTemporaryDir dir;
    const QString existing = dir.filePath(QStringLiteral("a.txt"));
    // Opening for writing creates the empty file, and the temporary QFile closes it at the end of
    // the statement.
    QFile(existing).open(QIODevice::WriteOnly);
    TOpenDialog open(nullptr);
    open.SetOptions(open.Options() + TOpenOptions{ofFileMustExist});
    // A missing file makes Execute fail after a warning, which is a second recorded dialog.
    Service().QueueFileName(dir.filePath(QStringLiteral("missing.txt")));
    EXPECT_FALSE(open.Execute());
    EXPECT_EQ(Service().LastAsked().Request.DlgType, mtWarning);
    Service().QueueFileName(existing);
    EXPECT_TRUE(open.Execute());
    EXPECT_EQ(open.FileName(), existing);

    TSaveDialog save(nullptr);
    save.SetOptions(save.Options() + TOpenOptions{ofOverwritePrompt});
    Service().QueueFileName(existing);
    // The name answers the file dialog and mrNo answers the overwrite prompt that follows it, so
    // the name must be queued first.
    Service().QueueAnswer(mrNo);
    EXPECT_FALSE(save.Execute());
    Service().QueueFileName(existing);
    Service().QueueAnswer(mrYes);
    EXPECT_TRUE(save.Execute());
    // Two records for the missing file, one for the existing file and two for each save: 2 + 1 + 2
    // + 2 = 7.
    EXPECT_EQ(Service().Asked().size(), 7);
}

#include "platform/forms/Forms.h"
#include "platform/forms/StdCtrls.h"

// A demo run answers its dialogs from a file: forms are filled by their controls' names.
TEST_F(DialogsTest, AnAnswerFileFillsFormsAndAnswersMessages)
{
    QTemporaryDir dir;
    QFile answers(dir.filePath("answers.txt"));
    ASSERT_TRUE(answers.open(QIODevice::WriteOnly));
    // An answer line is a result word followed by Name=value pairs, each split at its first equals
    // sign, so a value may contain another. The comment and the blank line queue nothing, which
    // leaves two answers. The pair naming no control on the form is passed over without an error.
    answers.write("# the login, then the error box\n"
                  "ok UserName=anna Password=s3=cret NoSuchControl=x\n"
                  "\n"
                  "Cancel\n");
    // Closing writes out the buffered text before the service opens the file by name.
    answers.close();
    auto &dialogs = TDialogService::Instance();
    dialogs.QueueAnswerFile(answers.fileName());
    EXPECT_EQ(dialogs.PendingAnswers(), 2);
    TForm form(nullptr);
    auto *user = new TEdit(&form);
    user->SetName(QStringLiteral("UserName"));
    auto *password = new TEdit(&form);
    password->SetName(QStringLiteral("Password"));
    EXPECT_EQ(ExecuteDialogForm(&form), mrOk);
    EXPECT_EQ(user->Text(), QStringLiteral("anna"));
    EXPECT_EQ(password->Text(), QStringLiteral("s3=cret"));
    EXPECT_EQ(MessageDlg(QStringLiteral("Wrong"), mtError, mbOKCancel), mrCancel);

    QFile bad(dir.filePath("bad.txt"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    // The first line is valid and the second starts with an unknown result word, which must fail
    // the load.
    bad.write("ok\nperhaps Name=x\n");
    bad.close();
    EXPECT_THROW(dialogs.QueueAnswerFile(bad.fileName()), EConvertError);
    EXPECT_THROW(dialogs.QueueAnswerFile(dir.filePath("missing.txt")), EFOpenError);
    // The test does not settle whether the valid line was queued before the throw; clearing makes
    // that irrelevant.
    dialogs.ClearAnswers();
}

// The file dialogs' filters as Qt takes them: each entry once, its patterns shown once.
TEST(FileFilters, EveryEntryShowsItsPatternsOnce)
{
    // Entries come as label|patterns, and semicolons become spaces. A bracketed pattern list
    // already in the label is replaced, not repeated, while brackets holding ordinary words stay
    // and the patterns are added after them.
    const struct {
        const char *Given, *Qt;
    } cases[] = {
        {"Text files|*.txt;*.log|All|*.*", "Text files (*.txt *.log);;All (*.*)"},
        {"Пакеты (*.so)|*.so|Все файлы (*)|*", "Пакеты (*.so);;Все файлы (*)"},
        {"Проекты (*.vapp, *.vappl)|*.vapp;*.vappl", "Проекты (*.vapp *.vappl)"},
        {"Скрипты (старые)|*.pas", "Скрипты (старые) (*.pas)"},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(QtFileFilter(QString::fromUtf8(c.Given)), QString::fromUtf8(c.Qt)) << c.Given;
}
