// The built-ins as scripts use them: a script compiled and run by the Pascal
// runner, calling them by name with its own variables.
#include "engine/pascal/tests/PascalFixture.h"
#include <QFile>
#include <dlfcn.h>

namespace vel::test {
namespace {

// Turns text into a Pascal string literal: it's becomes 'it''s'. Without the doubling, an
// apostrophe in a temporary path would end the literal early and the script would not compile.
QString Quoted(const QString &Text) { return QLatin1Char('\'') + QString(Text).replace('\'', "''") + QLatin1Char('\''); }

TEST_F(PascalTest, ScriptWritesAndReadsATextFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("lines.txt"));
    // Write leaves its line open, so 'x' and 'y' join into "xy" and the bare Writeln(F) ends that
    // line. On the way back Readln(F, a, b) takes lines one and two, while Read(F, c, d) gives the
    // whole third line to c and leaves nothing for d. The Readln(F) before Eof is needed because
    // Read stops in front of the line end.
    RunText(QStringLiteral("var F, a, b, c, d, eofSeen;\n"
                           "begin\n"
                           "  AssignFile(F, %1);\n"
                           "  Rewrite(F);\n"
                           "  Writeln(F, 'Итого: ', 42);\n"
                           "  Write(F, 'x', 'y');\n"
                           "  Writeln(F);\n"
                           "  Writeln(F, 'rest of line');\n"
                           "  CloseFile(F);\n"
                           "  Reset(F);\n"
                           "  Readln(F, a, b);\n"
                           "  Read(F, c, d);\n"
                           "  Readln(F);\n"
                           "  eofSeen := Eof(F);\n"
                           "  CloseFile(F);\n"
                           "end.")
                .arg(Quoted(path)));
    ASSERT_TRUE(Errors.isEmpty()) << FirstError().toStdString();
    EXPECT_EQ(Var("a"), Variant(QString::fromUtf8("Итого: 42")));
    EXPECT_EQ(Var("b"), Variant(QStringLiteral("xy")));
    EXPECT_EQ(Var("c"), Variant(QStringLiteral("rest of line")));
    EXPECT_EQ(Var("d"), Variant(QString()));
    EXPECT_EQ(Var("eofSeen"), Variant(true));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The bytes are compared as well as the values read back, so an encoding or line end that was
    // wrong in the same way for writing and reading would still show.
    EXPECT_EQ(file.readAll(), QByteArray("Итого: 42\nxy\nrest of line\n"));
}

TEST_F(PascalTest, ScriptStringAndNumberRoutinesChangeItsVariables)
{
    // Positions count from 1. Copy from 8 asks for 100 characters and gets the five that are left,
    // "world". Delete removes the seven characters of ", world", leaving "Hello", and Insert at 6,
    // one past its end, appends " there". The word "there" then starts at 7.
    RunText(QStringLiteral("var s, t, p, r, n, st;\n"
                           "begin\n"
                           "  s := 'Hello, world';\n"
                           "  t := Copy(s, 8, 100);\n"
                           "  Delete(s, 6, 7);\n"
                           "  Insert(' there', s, 6);\n"
                           "  p := Pos('there', s);\n"
                           "  r := Round(2.5) + Round(3.5) * 10;\n"
                           "  n := Trunc(-7.9);\n"
                           "  st := 0;\n"
                           "  Include(st, 33);\n"
                           "end."));
    ASSERT_TRUE(Errors.isEmpty()) << FirstError().toStdString();
    EXPECT_EQ(Var("t"), Variant(QStringLiteral("world")));
    EXPECT_EQ(Var("s"), Variant(QStringLiteral("Hello there")));
    EXPECT_EQ(Var("p"), Variant(7));
    // Halves round to the even neighbour: Round(2.5) is 2 and Round(3.5) is 4, so 2 + 4 * 10 = 42.
    // Rounding halves up would give 43.
    EXPECT_EQ(Var("r"), Variant(42));
    // Trunc cuts towards zero; rounding down would give -8.
    EXPECT_EQ(Var("n"), Variant(-7));
    // Element 33 lands on bit 1, since 33 mod 32 is 1, and bit 1 alone has the value 2.
    EXPECT_EQ(Var("st"), Variant(2));
}

TEST_F(PascalTest, ScriptCallsARoutineOfALibraryItDeclares)
{
    // The test holds its own reference to the library. It keeps the library and its globals in
    // memory after the script's FreeLibrary, so the results stored there can still be read.
    void *lib = dlopen(VEL_BUILTINS_TESTLIB, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr);
    RunText(QStringLiteral("var Lib, Store, StoreText;\n"
                           "begin\n"
                           "  Lib := LoadLibrary(%1);\n"
                           "  Store := LoadExternalProc(Lib, 'bt_store', 'procedure Store(A, B: Integer); cdecl;');\n"
                           "  Store(40, 2);\n"
                           "  StoreText := LoadExternalProc(Lib, 'bt_store_text', 'procedure StoreText(S: PChar);');\n"
                           "  StoreText('Щи');\n"
                           "  FreeLibrary(Lib);\n"
                           "end.")
                .arg(Quoted(QStringLiteral(VEL_BUILTINS_TESTLIB))));
    ASSERT_TRUE(Errors.isEmpty()) << FirstError().toStdString();
    EXPECT_EQ(*static_cast<const qint32 *>(dlsym(lib, "bt_stored")), 42);
    // Two letters arrive as two bytes, where UTF-8 would give four. This declaration names no
    // calling convention, unlike the one for bt_store, and the call works all the same.
    EXPECT_EQ(QByteArray(static_cast<const char *>(dlsym(lib, "bt_stored_text"))), QByteArray("\xD9\xE8"));  // windows-1251
    // Closed last, because the pointers dlsym gave point into the library's own data.
    dlclose(lib);
}

TEST_F(PascalTest, ScriptSeesAFaultyDeclarationAsAnError)
{
    // bt_add does exist in the library, so the error can come from the unknown type alone. It
    // reaches the test through the runner's error list, not as a C++ exception.
    RunText(QStringLiteral("var Lib, F;\n"
                           "begin\n"
                           "  Lib := LoadLibrary(%1);\n"
                           "  F := LoadExternalProc(Lib, 'bt_add', 'function Add(A: TNoSuchType): Integer;');\n"
                           "end.")
                .arg(Quoted(QStringLiteral(VEL_BUILTINS_TESTLIB))));
    ASSERT_FALSE(Errors.isEmpty());
    EXPECT_TRUE(FirstError().contains(QStringLiteral("Unknown type: TNoSuchType"))) << FirstError().toStdString();
}

// Length, Copy and Pos run straight from the call site once it is bound: the same
// answers as through the thunk, for exact arguments and for ones to be converted.
TEST_F(PascalTest, BuiltinsCalledStraightAnswerAsThroughTheirThunks)
{
    // Value and Expression are pasted into the script as Pascal source, which is why strings carry
    // their own quotes. The number cases show conversion to text: 4123 is searched as '4123', so
    // Copy(v, 2, 2) gives '12', and Pos(1, v) finds '1' as the third character of 'x213'.
    const struct {
        const char *Value;
        const char *Expression;
        Variant Expected;
    } cases[] = {
        {"'abcd'", "Length(v)", Variant(4)},
        {"12345", "Length(v)", Variant(5)},
        {"''", "Length(v) + Length(v)", Variant(0)},
        {"'abcdef'", "Copy(v, 2, 3)", Variant(QStringLiteral("bcd"))},
        {"'abc'", "Copy(v, 0, 10)", Variant(QStringLiteral("abc"))},
        {"'abc'", "Copy(v, 5, 1)", Variant(QString())},
        {"'abc'", "Copy(v, '2', 1)", Variant(QStringLiteral("b"))},
        {"4123", "Copy(v, 2, 2)", Variant(QStringLiteral("12"))},
        {"'abcabc'", "Pos('ca', v)", Variant(3)},
        {"'abc'", "Pos('', v)", Variant(0)},
        {"'x213'", "Pos(1, v)", Variant(3)},
        {"'abc'", "Pos('abc', Copy(v, 1, Length(v)))", Variant(1)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Expression);
        Errors.clear();
        // The first pass binds the site through the thunk, the later ones run it straight.
        SetText(QStringLiteral("function F(which); var i, v, r, first; begin v := %1;\n"
                               "  for i := 1 to 3 do begin r := %2; if i = 1 then first := r end;\n"
                               "  if which = 1 then Result := first else Result := r end;")
                    .arg(QLatin1String(c.Value), QLatin1String(c.Expression)));
        // The order matters. The first call has to ask for the result of pass one, while the site
        // is still unbound; the second call returns the result of pass three.
        for (int which : {1, 2}) {
            const Variant got = Call(QStringLiteral("F"), {Variant(which)});
            ASSERT_TRUE(Errors.isEmpty()) << FirstError().toStdString();
            // The type is checked apart from the value, so a straight call that gives the right
            // number in another type fails too.
            EXPECT_EQ(got.VarType(), c.Expected.VarType()) << which;
            EXPECT_EQ(got, c.Expected) << which;
        }
    }
}

// A global item that answers a built-in's name, added after the site was bound, is
// found first: the site's direct entry goes with the binding.
TEST_F(PascalTest, ABuiltinBoundAtASiteGivesWayToAGlobalItemOfItsName)
{
    // Two passes add 3 each, which makes 6, and the second one runs through the bound site. The
    // text is not set again below, so the later calls go through this same site: 100 + 100 = 200
    // while the item is there, then 6 again.
    SetText(QStringLiteral("function F; var i, s; begin s := 0; for i := 1 to 2 do s := s + Length('abc'); Result := s end;"));
    EXPECT_EQ(Call(QStringLiteral("F")), Variant(6));
    Host->Add(QStringLiteral("Length"), [](std::vector<Variant> &) { return Variant(100); });
    Runner()->AddItem(QStringLiteral("Shadow"), true, Host.Get());
    EXPECT_EQ(Call(QStringLiteral("F")), Variant(200));
    Runner()->RemoveItem(QStringLiteral("Shadow"));
    EXPECT_EQ(Call(QStringLiteral("F")), Variant(6));
    EXPECT_TRUE(Errors.isEmpty()) << FirstError().toStdString();
}

} // namespace
} // namespace vel::test
