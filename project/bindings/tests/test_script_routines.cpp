// Routines, string lists, dialogs and collections as DelphiScript calls them, and the
// class library's units leaving the registry exactly as they found it.
#include "engine/pascal/DelphiRunner.h"
#include "engine/scripter/DCScripter.h"
#include "platform/forms/Dialogs.h"
#include "platform/rtl/StringList.h"
#include "project/bindings/ClassLibraryImp.h"
#include "project/run/VelStdInit.h"
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vel;

// Checks what DelphiScript sees of the class library by wrapping an expression or a body in a
// function F, setting it as the script text, calling F and comparing the result as text. The
// fixture's scripter is new for each test, while the registry of script names and the dialog
// service belong to the whole process. Dialog answers are therefore queued before the call that
// asks and cleared between tests. The last test takes the registry down and must build it up again
// to the same count, or later tests would find no routines. PrintTo only makes failed QString
// comparisons readable.
inline void PrintTo(const QString &Text, std::ostream *Out)
{
    *Out << '"' << Text.toStdString() << '"';
}

namespace {

class ScriptRoutines : public ::testing::Test {
protected:
    static void SetUpTestSuite() { InitVelStd(); }
    void SetUp() override
    {
        S.SetLanguage("DelphiScript");
        // With exceptions on, a script error leaves DispatchMethod as a C++ Exception, which the
        // EXPECT_THROW checks and the error table below rely on.
        S.SetUseExceptions(true);
        // The service is one instance for the process: an answer left over from an earlier test
        // would be given to this test's first dialog, and old entries would spoil the count of
        // dialogs asked.
        TDialogService::Instance().ClearAnswers();
        TDialogService::Instance().ClearAsked();
    }
    // The value of one expression of the script language.
    QString Eval(const QString &Expr)
    {
        // Expr becomes the whole right side of the assignment, so it must be a single expression.
        // The main block is empty, so only the call of F does any work.
        S.Script()->SetText("function F;\r\nbegin\r\n  Result := " + Expr + ";\r\nend;\r\nbegin\r\nend.");
        return VarToStr(S.DispatchMethod("F", {}));
    }
    QString RunBody(const QString &Vars, const QString &Body)
    {
        // Vars is a comma-separated list of untyped names and must not be empty, as it follows the
        // word var. Body has to assign Result itself when the caller wants a value.
        S.Script()->SetText("function F;\r\nvar " + Vars + ";\r\nbegin\r\n" + Body + "\r\nend;\r\nbegin\r\nend.");
        return VarToStr(S.DispatchMethod("F", {}));
    }
    TDCScripter S{nullptr};
};

struct TExprCase {
    const char *Expr;
    const char *Expected;
};

TEST_F(ScriptRoutines, RunTimeRoutinesGiveTheClassLibrarysResults)
{
    // The values come back as text: two IntToStr results join to -427, while StrToInt and
    // StrToIntDef add up as numbers, 12 + 9 = 21. A month after 31 January 2024 is cut to the leap
    // year's 29 February. The constants in the last case keep their digits apart: 6 + 2 * 100 + 3
    // * 1000 + 1 * 10000 = 13206.
    const TExprCase cases[] = {
        {"IntToStr(-42) + IntToStr(7)", "-427"},
        {"StrToInt('  12') + StrToIntDef('x', 9)", "21"},
        {"Format('%d-%s-%.2f-%5.1f', [7, 'x', 1.5, 2.25])", "7-x-1.50-  2.3"},
        {"Format('%s', 'one')", "one"},
        {"FormatFloat('#,##0.00', 1234.5)", "1,234.50"},
        {"FloatToStr(StrToFloat('2.5') * 2)", "5"},
        {"UpperCase('abc') + LowerCase('DEF')", "ABCdef"},
        {"AnsiUpperCase('хлеб') + AnsiLowerCase('МОЛОКО')", "ХЛЕБмолоко"},
        {"'[' + Trim('  a b ') + '][' + TrimLeft(' c ') + '][' + TrimRight(' d ') + ']'", "[a b][c ][ d]"},
        {"CompareText('abc', 'ABC')", "0"},
        {"QuotedStr('it''s')", "'it''s'"},
        {"ExtractFileName('/srv/shop/kassa.vapp') + ' ' + ExtractFilePath('/srv/shop/kassa.vapp')",
         "kassa.vapp /srv/shop/"},
        {"FormatDateTime('yyyy-mm-dd', IncMonth(EncodeDate(2024, 1, 31), 1))", "2024-02-29"},
        {"DayOfWeek(EncodeDate(2024, 2, 29))", "5"},
        {"FormatDateTime('hh:nn', EncodeTime(9, 5, 0, 0))", "09:05"},
        {"FileExists('/nonexistent/file') or DirectoryExists('/nonexistent')", "False"},
        {"mrYes + mbOK * 100 + mtConfirmation * 1000 + fsItalic * 10000", "13206"},
    };
    for (const TExprCase &c : cases)
        EXPECT_EQ(Eval(c.Expr), QString::fromUtf8(c.Expected)) << c.Expr;
    // DecodeDate fills var parameters.
    EXPECT_EQ(RunBody("Y, M, D", "  DecodeDate(EncodeDate(2023, 12, 24), Y, M, D);\r\n"
                                 "  Result := IntToStr(Y) + '/' + IntToStr(M) + '/' + IntToStr(D);"),
              "2023/12/24");
    // Leading blanks are accepted in the table above, but a letter after the digits is an error,
    // not a partial result of 12.
    EXPECT_THROW(Eval("StrToInt('12a')"), Exception);
    EXPECT_THROW(Eval("Format('%d', [1, 2], 3)"), Exception);
}

// In the first script six bytes leave the position at 6, and a read from 1 finds only five of the
// ten asked for. The seeks give 6 - 2 = 4, then 5, then 0, hence "450". Cut to two bytes and with
// one appended, the stream saves three, which the second script extends to five.
TEST_F(ScriptRoutines, StreamsReadWriteSeekAndCopyAsTheClassLibrarysDo)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("чек.bin");
    // A memory stream: a write moves the position; Read gives fewer bytes at the end;
    // Seek from each origin; Size cuts; bytes go as their code-page characters.
    EXPECT_EQ(RunBody("M, B, N, R",
                      "  M := TMemoryStream.Create;\r\n"
                      "  R := IntToStr(M.Write('Хлеб' + Chr(0) + Chr(200), 6)) + ' ' + IntToStr(M.Position) + ' ';\r\n"
                      "  M.Position := 1;\r\n"
                      "  N := M.Read(B, 10);\r\n"
                      "  R := R + IntToStr(N) + ':' + Copy(B, 1, 3) + ':' + IntToStr(Ord(B[5])) + ' ';\r\n"
                      "  R := R + IntToStr(M.Seek(-2, soFromEnd)) + IntToStr(M.Seek(1, soFromCurrent)) + IntToStr(M.Seek(0, soFromBeginning)) + ' ';\r\n"
                      "  M.Size := 2; M.Seek(0, soFromEnd); M.Write('ы', 1);\r\n"
                      "  M.Position := 0; M.ReadBuffer(B, 3);\r\n"
                      "  R := R + B + ' ' + IntToStr(M.Size);\r\n"
                      "  M.SaveToFile('" + file + "');\r\n"
                      "  M.Free;\r\n"
                      "  Result := R;"),
              "6 6 5:леб:200 450 Хлы 3");
    // Reading through QFile checks the bytes on disk without help from the stream classes under
    // test.
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("\xD5\xEB\xFB"));  // the bytes of Хлы in windows-1251
    f.close();

    // A file stream appends after a seek to its end; a string stream copies from it.
    EXPECT_EQ(RunBody("F, T, R",
                      "  F := TFileStream.Create('" + file + "', fmOpenReadWrite or fmShareDenyWrite);\r\n"
                      "  F.Seek(0, soFromEnd); F.WriteBuffer('б!', 2);\r\n"
                      "  T := TStringStream.Create('');\r\n"
                      "  R := IntToStr(T.CopyFrom(F, 0)) + ' ' + T.DataString;\r\n"
                      "  T.Position := 1; R := R + ' ' + T.ReadString(2);\r\n"
                      "  F.Free; T.Free;\r\n"
                      "  T := TMemoryStream.Create; T.LoadFromFile('" + file + "');\r\n"
                      "  R := R + ' ' + IntToStr(T.Size) + IntToStr(T.Position);\r\n"
                      "  T.Free;\r\n"
                      "  Result := R;"),
              "5 Хлыб! лы 50");

    // Message is only a part of the expected error text, so the wording around it may vary.
    struct TErrorCase {
        const char *Body;
        const char *Message;
    };
    // ReadBuffer asks for three bytes where two exist and fails, unlike Read above, which returns
    // the smaller count.
    const TErrorCase errors[] = {
        {"  F := TFileStream.Create('/nonexistent/dir/x.bin', fmOpenRead);", "Cannot open file \"/nonexistent/dir/x.bin\""},
        {"  F := TFileStream.Create('/nonexistent/dir/x.bin', fmCreate);", "Cannot create file \"/nonexistent/dir/x.bin\""},
        {"  F := TMemoryStream.Create; F.Write('ab', 2); F.Position := 0; F.ReadBuffer(B, 3);", "Stream read error"},
        {"  F := TMemoryStream.Create; F.Seek(-1, soFromBeginning);", "Cannot seek to -1"},
        {"  F := TMemoryStream.Create; F.CopyFrom(TStringList.Create, 0);", "CopyFrom: TStringList is no stream"},
        {"  F := TMemoryStream.Create; F.Write('中', 1);", "has no mapping in code page"},
    };
    for (const TErrorCase &e : errors) {
        // The message has to be looked at, so this catches by hand; the failure after the call is
        // reached only when the script raised nothing.
        try {
            RunBody("F, B", e.Body);
            ADD_FAILURE() << e.Body;
        } catch (const Exception &x) {
            EXPECT_TRUE(x.Message().contains(QString::fromUtf8(e.Message))) << x.Message().toStdString();
        }
    }
}

TEST_F(ScriptRoutines, StringListsAndCollections)
{
    // Sorting gives a=1, b=2, c=3. After the first entry is deleted, setting the absent name d
    // appends d=4 at index 2 and AddObject puts e at index 3, so the count is 4, the object 17 and
    // the index of d 2.
    EXPECT_EQ(RunBody("L, S",
                      "  L := TStringList.Create;\r\n"
                      "  L.Add('b=2'); L.Add('a=1'); L.Insert(0, 'c=3');\r\n"
                      "  L.Sort;\r\n"
                      "  S := L.CommaText + '|' + L.Values['b'] + '|' + L.Names[0] + '|' +\r\n"
                      "       IntToStr(L.IndexOf('c=3')) + '|' + L[1] + '|' + L.Strings[2];\r\n"
                      "  L.Delete(0);\r\n"
                      "  L.Values['d'] := '4';\r\n"
                      "  L.AddObject('e', 17);\r\n"
                      "  S := S + '|' + IntToStr(L.Count) + '|' + IntToStr(L.Objects[3]) + '|' + IntToStr(L.IndexOfName('d'));\r\n"
                      "  L.Text := 'x' + Chr(10) + 'y';\r\n"
                      "  S := S + '|' + L.CommaText;\r\n"
                      "  L.Free;\r\n"
                      "  Result := S;"),
              "a=1,b=2,c=3|2|a|2|b=2|c=3|4|17|2|x,y");

    // A list the host owns is freed by the host, never by a script.
    TStringList hostList;
    S.Script()->SetText("procedure P;\r\nbegin\r\n  Lines.Free;\r\nend;\r\nbegin\r\nend.");
    S.AddObjectToScript(&hostList, "Lines", false);
    EXPECT_THROW(S.DispatchMethod("P", {}), Exception);
    // S is a fixture member and outlives hostList, so the name has to go before the list leaves
    // scope.
    S.RemoveItem("Lines");
}

TEST_F(ScriptRoutines, DialogsGoThroughTheDialogService)
{
    TDialogService &dialogs = TDialogService::Instance();
    // One queued answer serves one dialog, and it must be queued first because the script's call
    // returns only with the answer.
    dialogs.QueueAnswer(mrNo);
    EXPECT_EQ(Eval("MessageDlg('Удалить запись?', mtConfirmation, [mbYes, mbNo], 0) = mrNo"), "True");
    ASSERT_EQ(dialogs.Asked().size(), 1);
    EXPECT_EQ(dialogs.LastAsked().Request.Text, "Удалить запись?");
    EXPECT_EQ(dialogs.LastAsked().Request.DlgType, mtConfirmation);
    EXPECT_EQ(dialogs.LastAsked().Request.Buttons, TMsgDlgButtons({mbYes, mbNo}));
    dialogs.QueueAnswer(mrCancel);
    // The constant is itself a set of buttons, so it is passed without brackets.
    EXPECT_EQ(Eval("MessageDlg('Сохранить?', mtWarning, mbYesNoCancel, 0)"), QString::number(mrCancel));
    EXPECT_EQ(dialogs.LastAsked().Request.Buttons, mbYesNoCancel);

    dialogs.QueueAnswer(mrOk, "Иван");
    EXPECT_EQ(RunBody("S", "  S := 'никто';\r\n  if InputQuery('Кассир', 'Имя:', S) then Result := S else Result := '-';"),
              "Иван");
    // On cancel InputBox returns its default text, so the result is the third argument.
    dialogs.QueueAnswer(mrCancel);
    EXPECT_EQ(Eval("InputBox('Кассир', 'Имя:', 'Пётр')"), "Пётр");
    // Unanswered and without a desktop: the default button, never a wait.
    EXPECT_EQ(Eval("MessageDlg('?', mtInformation, [mbOK], 0)"), QString::number(mrOk));
    // A dialog type or button number outside the known ones raises an error before any answer is
    // needed.
    EXPECT_THROW(Eval("MessageDlg('?', 99, [mbOK], 0)"), Exception);
    EXPECT_THROW(Eval("MessageDlg('?', mtError, [42], 0)"), Exception);
}

// Finalizes a unit as often as it was initialized (the start-up may have run more than once).
int FinalizeFully(TBindingUnit &Unit)
{
    // The count is returned so that the caller can initialize the unit equally often; a unit that
    // was not initialized gives 0.
    int n = 0;
    for (; Unit.Initialized(); ++n)
        Unit.Finalize();
    return n;
}

TEST_F(ScriptRoutines, EveryUnitLeavesTheRegistryAsItFoundIt)
{
    // Taken while everything is registered; it is the state that each later step must come back
    // to.
    const TRegistryCensus with = CountRegistry();
    int times = 0;
    // One unit serves as the gauge for how often the whole library was registered, and times
    // remembers it for the way back.
    while (Classes_imp().Initialized()) {
        UnregisterClassLibraryBindings();
        ++times;
    }
    const TRegistryCensus without = CountRegistry();
    // Without this difference the equality after registering again would prove nothing.
    EXPECT_NE(with, without);
    EXPECT_FALSE(IsMethodRegistered("IntToStr"));
    EXPECT_FALSE(IsConstRegistered("mrOk"));
    EXPECT_FALSE(IsMethodRegistered("FieldByName"));
    for (int i = 0; i < times; ++i)
        RegisterClassLibraryBindings();
    EXPECT_EQ(CountRegistry(), with) << CountRegistry().Describe().toStdString() << " / " << with.Describe().toStdString();
    // Each unit alone as well.
    for (TBindingUnit *unit : {&Classes_imp(), &SysUtils_imp(), &DB_imp(), &Dialogs_imp(), &Forms_imp()}) {
        const int n = FinalizeFully(*unit);
        // Shows that the unit contributes entries of its own, so that finding the old count again
        // means they were restored.
        EXPECT_NE(CountRegistry(), with) << unit->Name().toStdString();
        for (int i = 0; i < n; ++i)
            unit->Initialize();
        EXPECT_EQ(CountRegistry(), with) << unit->Name().toStdString();
    }
}

} // namespace
