// Syntax schemes: the files, the lexer they drive, the scheme dialog's assignments and
// edits, and an editor switching schemes.
#include "ide/editor/SyntaxParser.h"
#include "ide/editor/SyntaxSetupForm.h"
#include "ide/editor/tests/EditorFixture.h"
#include "platform/forms/Dialogs.h"
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTreeWidget>

using namespace vel;
using namespace vel::test;

namespace {

class SchemeTest : public EditorFixture {
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        // The dialog service is one instance shared between tests, so it is switched to headless
        // mode, where queued answers stand in for a person, and answers left over from an earlier
        // test are dropped.
        TDialogService::Instance().SetMode(TDialogService::dmHeadless);
        TDialogService::Instance().ClearAnswers();
    }
    TSyntaxSettings Settings() const { return Editor->SyntaxSettings(); }
    // A copy of the DelphiScript scheme under another name with its key words in Colour.
    void WriteScheme(const QString &Name, QRgb Colour)
    {
        TSyntaxScheme s = TSyntaxScheme::Default(QStringLiteral("DelphiScript"));
        s.Name = Name;
        // Only the key word colour departs from the default, so the style numbers are the same in
        // each scheme written here and an index taken from one is valid in another.
        s.Styles[s.StyleIndex(QStringLiteral("KeyWord"))].Font = QColor(Colour);
        s.SaveToFile(Settings().SchemePath(Name + QStringLiteral(".sch")));
    }
};

// The style names of each character of one line.
QStringList Styled(const TSyntaxParser &Parser, const QByteArray &Line, int &Open)
{
    // Open goes in as the block left open by the line before and comes out as the one still open
    // at the end of this line, with -1 for none. Passing the same variable on therefore styles
    // consecutive lines.
    QList<int> styles;
    Open = Parser.StyleLine(Line, Open, styles);
    QStringList names;
    for (int s : styles)
        names << Parser.description(s);
    return names;
}

// Open is a copy here, so the state at the end of the line is discarded. A position past the end
// gives an empty string, which fails the comparison instead of stopping the run.
QString StyleAt(const TSyntaxParser &Parser, const QByteArray &Line, int At, int Open = -1)
{
    return Styled(Parser, Line, Open).value(At);
}

} // namespace

TEST(SyntaxSchemeFile, WhatIsSavedReadsBackTheSame)
{
    QTemporaryDir dir;
    for (const char *language : {"DelphiScript", "VBScript"}) {
        TSyntaxScheme s = TSyntaxScheme::Default(QString::fromLatin1(language));
        // Two styles are moved away from their defaults, so that a field dropped while saving or
        // loading would show up as a difference.
        s.Styles[1].Background = QColor(0x10, 0x20, 0x30);
        s.Styles[2].Underline = true;
        const QString file = dir.filePath(QStringLiteral("x.sch"));
        s.SaveToFile(file);
        TSyntaxScheme back;
        ASSERT_TRUE(back.LoadFromFile(file));
        EXPECT_TRUE(back == s) << language;
    }
    // Neither a missing file nor one with foreign content may alter the scheme already held: both
    // loads return false, and the name checked at the end is still the original one.
    TSyntaxScheme kept = TSyntaxScheme::Default(QStringLiteral("VBScript"));
    EXPECT_FALSE(kept.LoadFromFile(dir.filePath(QStringLiteral("missing.sch"))));
    QFile junk(dir.filePath(QStringLiteral("junk.sch")));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a scheme\n");
    junk.close();
    EXPECT_FALSE(kept.LoadFromFile(junk.fileName()));
    EXPECT_EQ(kept.Name, QStringLiteral("VBScript"));
}

TEST(SyntaxParserLines, TheSchemesBlocksWordsAndNumbers)
{
    const TSyntaxParser pascal(TSyntaxScheme::Default(QStringLiteral("DelphiScript")));
    // Positions count from 0. In the string case, position 14 lies behind the two slashes and is
    // still String, so a comment cannot start inside quotes. Position 8 after the closed bracket
    // comment is a KeyWord again, and Beginner stays Default because key words match whole words,
    // in any letter case.
    struct Case {
        const char *Line;
        int At;
        const char *Style;
    } cases[] = {
        {"BEGIN x := 1; end", 0, "KeyWord"},      {"BEGIN x := 1; end", 6, "Default"},
        {"BEGIN x := 1; end", 8, "Symbol"},       {"BEGIN x := 1; end", 11, "Number"},
        {"x := $1F + #13;", 6, "Number"},         {"x := $1F + #13;", 11, "Number"},
        {"s := 'begin // no';", 8, "String"},     {"s := 'begin // no';", 14, "String"},
        {"x := 1; // begin", 12, "Comment"},      {"{$I inc} x", 2, "Directive"},
        {"(* a *) begin", 8, "KeyWord"},          {"Beginner", 0, "Default"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(StyleAt(pascal, c.Line, c.At), QString::fromLatin1(c.Style)) << c.Line << " @" << c.At;

    // A brace comment left open goes on in the next line and closes there.
    int open = -1;
    Styled(pascal, "x := 1; { open\r\n", open);
    // Only the sign matters here: a value of 0 or more says that some block is still open.
    EXPECT_GE(open, 0);
    const QStringList next = Styled(pascal, "still } begin\r\n", open);
    EXPECT_EQ(next.value(0), QStringLiteral("Comment"));
    // The closing brace is at position 6, so the word at 8 is already coloured as code again, and
    // the state returns to -1.
    EXPECT_EQ(next.value(8), QStringLiteral("KeyWord"));
    EXPECT_EQ(open, -1);

    const TSyntaxParser vb(TSyntaxScheme::Default(QStringLiteral("VBScript")));
    EXPECT_EQ(StyleAt(vb, "Dim x ' note", 8), QStringLiteral("Comment"));
    EXPECT_EQ(StyleAt(vb, "rem note", 5), QStringLiteral("Comment"));
    EXPECT_EQ(StyleAt(vb, "Remark = 1", 2), QStringLiteral("Default")) << "Rem starts a comment only as a word";
    // Position 5 is the H, so the hexadecimal prefix belongs to the number.
    EXPECT_EQ(StyleAt(vb, "x = &H1F", 5), QStringLiteral("Number"));
    EXPECT_EQ(StyleAt(vb, "x = \"it's\"", 6), QStringLiteral("String"));
    EXPECT_EQ(StyleAt(vb, "end sub", 4), QStringLiteral("KeyWord"));
}

TEST_F(SchemeTest, TheDialogAssignsASchemeAndTheEditorSwitchesToIt)
{
    WriteScheme(QStringLiteral("Classic"), 0x000080);
    WriteScheme(QStringLiteral("Ocean"), 0x00A0A0);
    // A text file with the scheme's base name holds the sample that the dialog shows for it.
    QFile sample(Settings().SchemePath(QStringLiteral("Ocean.txt")));
    ASSERT_TRUE(sample.open(QIODevice::WriteOnly));
    sample.write("begin end.");
    sample.close();
    // The assignment is stored before the tab opens, because opening is when the tab first looks
    // up its scheme.
    Ini->WriteString(SLanguageSyntax, QStringLiteral("DelphiScript"), QStringLiteral("Classic.sch"));

    TProjectItem *item = NewUnit(QStringLiteral("Unit1"), SampleScript());
    TEditorEntry *e = Editor->OpenEditor(item);
    const int keyWord = e->SyntaxParser->Scheme().StyleIndex(QStringLiteral("KeyWord"));
    EXPECT_EQ(e->SyntaxParser->Scheme().Name, QStringLiteral("Classic"));
    EXPECT_EQ(e->SyntaxParser->color(keyWord), QColor(0x000080));
    // The memo is coloured by it: "begin" on line 2.
    e->Memo->SendScintilla(QsciScintillaBase::SCI_COLOURISE, 0, -1);
    const long begin = e->Memo->positionFromLineIndex(2, 1);
    EXPECT_EQ(e->Memo->SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT, begin), keyWord);

    // The answer is queued first and runs while OpenSyntaxSetup has the dialog open. An ASSERT
    // inside it leaves only the lambda, and the test itself goes on.
    TDialogService::Instance().QueueFormAnswer(mrOk, [](QObject *Form) {
        auto *form = qobject_cast<TSyntaxSetupForm *>(Form);
        ASSERT_NE(form, nullptr);
        ASSERT_EQ(form->SchemeFiles(), QStringList({QStringLiteral("Classic.sch"), QStringLiteral("Ocean.sch")}));
        // Until a language is selected there is nothing to assign, so no scheme is chosen and
        // editing is disabled.
        EXPECT_EQ(form->SCombo()->currentIndex(), -1);
        EXPECT_FALSE(form->EditBtn()->isEnabled());
        form->SelectLanguage(QStringLiteral("DelphiScript"));
        EXPECT_EQ(form->SCombo()->currentIndex(), 0) << "the assigned file";
        form->ChooseScheme(1);
        EXPECT_TRUE(form->EditBtn()->isEnabled());
        EXPECT_EQ(form->Sample()->text(), QStringLiteral("begin end."));
        // The choice is held in the dialog as a language=file pair; the settings receive it when
        // the dialog is accepted, which is checked below.
        EXPECT_TRUE(form->Assignments().contains(QStringLiteral("DelphiScript=Ocean.sch")));
    });
    Editor->OpenSyntaxSetup();
    EXPECT_EQ(Ini->ReadString(SLanguageSyntax, QStringLiteral("DelphiScript"), QString()), QStringLiteral("Ocean.sch"));
    EXPECT_EQ(e->SyntaxParser->Scheme().Name, QStringLiteral("Ocean"));
    EXPECT_EQ(e->SyntaxParser->color(keyWord), QColor(0x00A0A0));

    // Cancel drops the choice.
    TDialogService::Instance().QueueFormAnswer(mrCancel, [](QObject *Form) {
        auto *form = qobject_cast<TSyntaxSetupForm *>(Form);
        form->SelectLanguage(QStringLiteral("DelphiScript"));
        // Index 0 is Classic.sch, so storing this choice by mistake would replace Ocean.sch in the
        // settings.
        form->ChooseScheme(0);
    });
    Editor->OpenSyntaxSetup();
    EXPECT_EQ(Ini->ReadString(SLanguageSyntax, QStringLiteral("DelphiScript"), QString()), QStringLiteral("Ocean.sch"));
}

TEST_F(SchemeTest, AMissingSchemeFileLeavesTheDefaultAndNoSelection)
{
    WriteScheme(QStringLiteral("Classic"), 0x000080);
    Ini->WriteString(SLanguageSyntax, QStringLiteral("DelphiScript"), QStringLiteral("Gone.sch"));
    TProjectItem *item = NewUnit(QStringLiteral("Unit1"), SampleScript());
    // The tab falls back to the built-in scheme, which carries the language's own name, instead of
    // failing to open.
    EXPECT_EQ(Editor->OpenEditor(item)->SyntaxParser->Scheme().Name, QStringLiteral("DelphiScript"));
    TSyntaxSetupForm form(Settings());
    form.SelectLanguage(QStringLiteral("DelphiScript"));
    // The assigned file is not among the scheme files, so the combo box has no entry to select.
    EXPECT_EQ(form.SCombo()->currentIndex(), -1);
}

TEST_F(SchemeTest, ARenamedSchemeIsSavedUnderItsNewNameAndReachesTheOpenMemos)
{
    WriteScheme(QStringLiteral("Classic"), 0x000080);
    Ini->WriteString(SLanguageSyntax, QStringLiteral("DelphiScript"), QStringLiteral("Classic.sch"));
    TProjectItem *item = NewUnit(QStringLiteral("Unit1"), SampleScript());
    TEditorEntry *e = Editor->OpenEditor(item);

    TSyntaxSetupForm form(Settings());
    form.SelectLanguage(QStringLiteral("DelphiScript"));
    // Queued before EditScheme, which opens the edit dialog and takes this answer.
    TDialogService::Instance().QueueFormAnswer(mrOk, [](QObject *Form) {
        auto *dialog = qobject_cast<TSchemeEditDialog *>(Form);
        ASSERT_NE(dialog, nullptr);
        dialog->NameEdit()->setText(QStringLiteral("Night"));
        // Row 0 is the first style and column 2 its background, which is why paper(0) of the open
        // memo is checked at the end.
        dialog->StyleTable()->item(0, 2)->setText(QStringLiteral("#101010"));
    });
    form.EditScheme();
    EXPECT_TRUE(QFile::exists(Settings().SchemePath(QStringLiteral("Night.sch"))));
    // Saving under a new name adds a file and leaves the old scheme in place.
    EXPECT_TRUE(QFile::exists(Settings().SchemePath(QStringLiteral("Classic.sch"))));
    EXPECT_EQ(form.SchemeFiles(), QStringList({QStringLiteral("Classic.sch"), QStringLiteral("Night.sch")}));
    // The setup form was never accepted, yet the open memo already uses the new scheme: the edit
    // takes effect as soon as it is saved.
    EXPECT_EQ(e->SyntaxParser->Scheme().Name, QStringLiteral("Night"));
    EXPECT_EQ(e->SyntaxParser->paper(0), QColor(0x101010));
}

TEST_F(SchemeTest, TheDefaultSchemesAreInstalledOnceAndAssigned)
{
    TSyntaxSettings settings = Settings();
    settings.InstallDefaultSchemes();
    EXPECT_EQ(settings.SchemeFiles(), QStringList({QStringLiteral("DelphiScript.sch"), QStringLiteral("VBScript.sch")}));
    EXPECT_EQ(settings.SchemeFileOf(QStringLiteral("VBScript")), QStringLiteral("VBScript.sch"));
    EXPECT_TRUE(QFile::exists(settings.SchemePath(QStringLiteral("VBScript.txt"))));
    settings.SetSchemeFileOf(QStringLiteral("VBScript"), QStringLiteral("Mine.sch"));
    // The second call finds an assignment already made and must not put the default back, even
    // though no Mine.sch was written here.
    settings.InstallDefaultSchemes();
    EXPECT_EQ(settings.SchemeFileOf(QStringLiteral("VBScript")), QStringLiteral("Mine.sch")) << "a choice stays";
}
