/*
 * Checks the component stream in its binary and text forms, mostly by round trips: build a tree,
 * write it, read it back, and compare the bytes or the properties. MakeGoldenTree supplies the
 * reference tree, ExpectSameTree walks two trees side by side, and GoldenText and the file loaded
 * by Golden hold the expected output. Later tests leave the plain path: streaming against an
 * ancestor, references that wait for another root, deferred loading, damaged input, parents that
 * differ from owners, and the reader's hooks. Reading looks classes up by name, so the test
 * classes are registered first. Finder procedures and global loading are shared by the whole
 * program, so a test that sets them also undoes them.
 */
#include "TestClasses.h"
#include "platform/variant/VariantOps.h"
#include "platform/vcl/ClassRegistry.h"
#include "platform/vcl/Filer.h"
#include "platform/vcl/ObjectText.h"
#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <gtest/gtest.h>
#include <memory>

using namespace vel;
using namespace vel::test;

namespace {

// The directory comes from an environment variable, which has to be set for the run. If the file
// cannot be opened, the expectation reports its name and the function goes on to return an empty
// array, so the caller's comparison fails too.
QByteArray Golden(const char *name)
{
    QFile f(qEnvironmentVariable("VELMORA_SOURCE_DIR") + QStringLiteral("/platform/vcl/tests/golden/") + QLatin1String(name));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
    return f.readAll();
}

// Lets unique_ptr end a component through Free instead of a plain delete. unique_ptr does not call
// its deleter for null, so Free is not reached for an empty Owned.
struct Freer {
    void operator()(TComponent *c) const { c->Free(); }
};
using Owned = std::unique_ptr<TComponent, Freer>;

// The tree the golden stream holds (written by Free Pascal's class library).
Owned MakeGoldenTree()
{
    // Done here so that a test starting from this tree can also read it back by class name.
    RegisterTestClasses();
    auto *root = new TTestRoot(nullptr);
    root->SetName(QStringLiteral("Root"));
    // The text form has to escape part of this: the apostrophe becomes #39 and the line break
    // #13#10, while the double quotes stay as they are.
    root->Caption = QStringLiteral("It's a \"root\"\r\nsecond line");
    // 300, 1LL << 40 and Alpha's -70000 need 16, 64 and 32 bits, so between them they go through
    // several of the widths an integer can have in the stream.
    root->Number = 300;
    root->Big = 1LL << 40;
    root->Precise = 3.25L;
    // This colour has a name and prints as clRed; Alpha's 0x123456 has none and prints as the
    // number 1193046.
    root->Color = 0xFF;
    root->FOnClick = TNotifyEvent::Bind<&TTestRoot::RootHandler>(root);
    auto *a = new TTestComponent(root);
    a->SetName(QStringLiteral("Alpha"));
    a->Number = -70000;
    a->Flag = true;
    a->Align = taClient;
    a->Styles = {tsBold, tsUnderline};
    a->Ratio = 0.5;
    a->Color = 0x123456;
    a->Font()->Name = QStringLiteral("Courier New");
    a->Font()->Size = 10;
    a->Font()->Style = {tsItalic};
    // 71 characters, more than one line of text output takes: the string is broken after 64,
    // leaving six x and the y for the second line.
    a->Caption = QString(70, QLatin1Char('x')) + QLatin1Char('y');
    a->Big = -5;
    a->Lines()->Add(QStringLiteral("one"));
    a->Lines()->Add(QStringLiteral("two's"));
    // This item keeps Width at its default of 64, so no Width is written for it, while the 100 of
    // the second item is.
    static_cast<TTestItem *>(a->Items()->Add())->Caption = QStringLiteral("First");
    auto *second = static_cast<TTestItem *>(a->Items()->Add());
    second->Caption = QStringLiteral("Second");
    second->Width = 100;
    auto *b = new TTestComponent(root);
    b->SetName(QStringLiteral("Beta"));
    // Beta comes after Alpha in the stream, so this is a reference to a component that does not
    // exist yet when it is read. Beta's link to the root is written as the word Owner.
    a->SetLink(b);
    b->SetLink(root);
    b->SetTag(7);
    b->Big = 1;
    return Owned(root);
}

// Declared ahead because the two functions call each other: a class property can lead to a further
// list of properties.
void ExpectSameProperties(TPersistent *a, TPersistent *b, const QString &path);

// Compares one property in the way its kind allows, since two separate trees share no pointers:
// references and handlers go by name, string lists by their text, collections item by item, and
// other sub-objects by their own properties. The path grows on the way down, so a failure names a
// place such as Alpha.Font.Size.
void ExpectSameValue(TPersistent *a, TPersistent *b, const TPropInfo *p, const QString &path)
{
    const QString where = path + p->Name;
    switch (p->Kind()) {
    case tkClass: {
        TObject *x = p->GetObject(a);
        TObject *y = p->GetObject(b);
        // Either both are null or both are set. The assertion leaves the function, so the code
        // below does not read through a null y.
        ASSERT_EQ(x == nullptr, y == nullptr) << where.toStdString();
        if (!x)
            return;
        // A component is compared by name only; its contents are compared where the walk over the
        // tree comes to it.
        if (auto *cx = dynamic_cast<TComponent *>(x)) {
            EXPECT_EQ(cx->Name(), static_cast<TComponent *>(y)->Name()) << where.toStdString();
        } else if (auto *sx = dynamic_cast<TStrings *>(x)) {
            EXPECT_EQ(sx->Text(), static_cast<TStrings *>(y)->Text()) << where.toStdString();
        } else if (auto *lx = dynamic_cast<TCollection *>(x)) {
            auto *ly = static_cast<TCollection *>(y);
            ASSERT_EQ(lx->Count(), ly->Count()) << where.toStdString();
            for (int i = 0; i < lx->Count(); ++i)
                ExpectSameProperties(lx->Items(i), ly->Items(i), where + QStringLiteral("[%1].").arg(i));
        } else {
            ExpectSameProperties(x, y, where + QLatin1Char('.'));
        }
        return;
    }
    // Only the names can agree: each handler is bound to the root of its own tree.
    case tkMethod: EXPECT_EQ(MethodNameOf(p->GetMethod(a)), MethodNameOf(p->GetMethod(b))) << where.toStdString(); return;
    case tkFloat: EXPECT_EQ(p->GetFloat(a), p->GetFloat(b)) << where.toStdString(); return;
    case tkLString:
    case tkWString:
    case tkString: EXPECT_EQ(p->GetStr(a), p->GetStr(b)) << where.toStdString(); return;
    case tkVariant: {
        Variant x, y;
        p->GetVariant(a, x);
        p->GetVariant(b, y);
        // Integers come back in the smallest type that holds them, as the class library reads them.
        EXPECT_EQ(x.IsEmpty(), y.IsEmpty()) << where.toStdString();
        EXPECT_TRUE(x.IsEmpty() || VarSameValue(x, y)) << where.toStdString();
        return;
    }
    // The kinds left over, such as integers, enumerations, sets and characters, can be read as one
    // ordinal number.
    default: EXPECT_EQ(p->GetOrd(a), p->GetOrd(b)) << where.toStdString(); return;
    }
}

void ExpectSameProperties(TPersistent *a, TPersistent *b, const QString &path)
{
    // The property list is taken from a and then used on b as well, which holds only if both are
    // of the same class.
    ASSERT_EQ(ClassOf(a), ClassOf(b)) << path.toStdString();
    for (const TPropInfo *p : GetPropList(a))
        ExpectSameValue(a, b, p, path);
}

// Walks by index and not by name, so children that changed places show up as a difference. The
// count is asserted first, since the loop uses a's count to index b.
void ExpectSameTree(TComponent *a, TComponent *b)
{
    EXPECT_EQ(a->Name(), b->Name());
    EXPECT_EQ(a->DesignInfo(), b->DesignInfo());
    ExpectSameProperties(a, b, a->Name() + QLatin1Char('.'));
    ASSERT_EQ(a->ComponentCount(), b->ComponentCount()) << a->Name().toStdString();
    for (int i = 0; i < a->ComponentCount(); ++i)
        ExpectSameTree(a->Components(i), b->Components(i));
}

// Expected text of the tree, with CR/LF line ends and two blanks for each level. Properties at
// their default are missing, such as Font.Size at 8, but an untouched Font.Name is printed because
// Tahoma is not empty. An empty Items is printed as <>, whereas empty Lines are left out.
const char *GoldenText =
    "object Root: TTestRoot\r\n"
    "  Number = 300\r\n"
    "  Caption = 'It'#39's a \"root\"'#13#10'second line'\r\n"
    "  Precise = 3.250000000000000000\r\n"
    "  Big = 1099511627776\r\n"
    "  Color = clRed\r\n"
    "  Font.Name = 'Tahoma'\r\n"
    "  Items = <>\r\n"
    "  OnClick = RootHandler\r\n"
    "  object Alpha: TTestComponent\r\n"
    "    Number = -70000\r\n"
    "    Flag = True\r\n"
    "    Align = taClient\r\n"
    "    Styles = [tsBold, tsUnderline]\r\n"
    "    Caption = \r\n"
    "      'xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx' +\r\n"
    "      'xxxxxxy'\r\n"
    "    Ratio = 0.500000000000000000\r\n"
    "    Big = -5\r\n"
    "    Color = 1193046\r\n"
    "    Font.Name = 'Courier New'\r\n"
    "    Font.Size = 10\r\n"
    "    Font.Style = [tsItalic]\r\n"
    "    Link = Beta\r\n"
    "    Items = <\r\n"
    "      item\r\n"
    "        Caption = 'First'\r\n"
    "      end\r\n"
    "      item\r\n"
    "        Caption = 'Second'\r\n"
    "        Width = 100\r\n"
    "      end>\r\n"
    "    Lines.Strings = (\r\n"
    "      'one'\r\n"
    "      'two'#39's')\r\n"
    "  end\r\n"
    "  object Beta: TTestComponent\r\n"
    "    Tag = 7\r\n"
    "    Big = 1\r\n"
    "    Font.Name = 'Tahoma'\r\n"
    "    Link = Owner\r\n"
    "    Items = <>\r\n"
    "  end\r\n"
    "end\r\n";

} // namespace

TEST(ComponentStream, WritesTheClassLibrarysBinaryForm)
{
    Owned root = MakeGoldenTree();
    // Hex on both sides makes a mismatch readable in the failure message.
    EXPECT_EQ(ComponentToBytes(root.get()).toHex(), Golden("vcl_stream.bin").toHex());
}

TEST(ComponentStream, ReadsBackIntoANewInstanceWithEveryPropertyEqual)
{
    Owned original = MakeGoldenTree();
    const QByteArray bytes = ComponentToBytes(original.get());

    Owned copy(BytesToComponent(bytes, nullptr)); // made from the stream's class name
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->ClassName(), QStringLiteral("TTestRoot"));
    ExpectSameTree(original.get(), copy.get());
    auto *alpha = static_cast<TTestComponent *>(copy->FindComponent(QStringLiteral("Alpha")));
    auto *beta = copy->FindComponent(QStringLiteral("Beta"));
    ASSERT_NE(alpha, nullptr);
    EXPECT_EQ(alpha->Link(), beta);                           // forward reference fixed up
    EXPECT_EQ(static_cast<TTestComponent *>(beta)->Link(), copy.get()); // "Owner"
    EXPECT_EQ(alpha->Owner(), copy.get());
    EXPECT_FALSE(copy->ComponentState().Contains(csLoading));
    EXPECT_FALSE(alpha->ComponentState().Contains(csReading));
    // The root's handler resolved to its published method.
    auto *rootCopy = static_cast<TTestRoot *>(copy.get());
    // The stream holds just the name of the handler. Equality with a fresh bind on rootCopy shows
    // that it was attached to the copy and not to the original root.
    EXPECT_EQ(rootCopy->FOnClick, TNotifyEvent::Bind<&TTestRoot::RootHandler>(rootCopy));

    // The same stream read into an existing instance, and written again, is the same stream.
    Owned target(new TTestRoot(nullptr));
    BytesToComponent(bytes, target.get());
    // Comparing bytes also covers the order of properties and children.
    EXPECT_EQ(ComponentToBytes(target.get()), bytes);
}

TEST(ComponentStream, RemainingKindsRoundTrip)
{
    RegisterTestClasses();
    Owned root(new TTestRoot(nullptr));
    root->SetName(QStringLiteral("Form1"));
    auto *x = new TTestExtras(root.get());
    x->SetName(QStringLiteral("Extras"));
    x->Value = Variant(QString::fromUtf8("вариант"));
    x->Wide = QString::fromUtf8("Ωmega Привет");
    x->Small = 1.5f;
    x->When = 45000.25;
    // Currency is written as a whole number of ten-thousandths: 12.3456 * 10000 gives the 123456c
    // expected below. The letters s and d mark single and date values in the same way.
    x->Money = 12.3456;
    // The length is given because the data starts with a zero byte, at which a plain literal would
    // end.
    x->Blob = QByteArray("\x00\x01\xfe\xff", 4);
    x->Numbers = {1, -2, 300000};
    // Two 16-bit numbers in one: the low half, 16, comes out as Left = 16 in the text, and the
    // high half holds 24.
    x->SetDesignInfo(16 | (24 << 16));
    auto *y = new TTestExtras(root.get());
    y->SetName(QStringLiteral("Extras2"));
    y->Value = Variant(int(42));
    auto *c = new TTestComponent(root.get());
    c->SetName(QStringLiteral("Named"));
    c->Caption = QString::fromUtf8("Касса №1");
    c->Letter = QChar(u'Ж');
    // No published method has this name. The method carries only the name and its object, and on
    // reading that object becomes the root of the copy.
    c->FOnClose = NamedMethod(QStringLiteral("NamedClose"), root.get()); // a script procedure's name
    c->SetLink(x);

    const QByteArray bytes = ComponentToBytes(root.get());
    Owned copy(BytesToComponent(bytes, nullptr));
    ExpectSameTree(root.get(), copy.get());
    auto *x2 = static_cast<TTestExtras *>(copy->FindComponent(QStringLiteral("Extras")));
    EXPECT_EQ(x2->Blob, x->Blob);
    EXPECT_EQ(x2->Numbers, x->Numbers);
    EXPECT_EQ(x2->Value.VarType(), varOleStr);
    auto *c2 = static_cast<TTestComponent *>(copy->FindComponent(QStringLiteral("Named")));
    EXPECT_EQ(MethodNameOf(c2->FOnClose), QStringLiteral("NamedClose"));
    EXPECT_EQ(c2->FOnClose.Data, copy.get());
    EXPECT_EQ(c2->FOnClose.Code, c->FOnClose.Code); // the same name is the same handler
    EXPECT_EQ(ComponentToBytes(copy.get()), bytes);

    // The text form of those kinds reads back to the same binary.
    const QString text = ObjectBinaryToText(bytes);
    EXPECT_TRUE(text.contains(QStringLiteral("Small = 1.5s"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Money = 123456c"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("When = 45000.25d"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Blob = {0001FEFF}"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Left = 16"))) << text.toStdString();
    // Characters beyond ASCII are printed as # with their decimal code, so the first letter,
    // U+041A, becomes #1050 and the number sign U+2116 becomes #8470. Only the blank and the digit
    // stay in quotes.
    EXPECT_TRUE(text.contains(QStringLiteral("Caption = #1050#1072#1089#1089#1072' '#8470'1'"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("OnClose = NamedClose"))) << text.toStdString();
    // The second leg goes from text through binary to components, so a value that prints well but
    // parses into something else is caught here.
    Owned fromText(BytesToComponent(ObjectTextToBinary(text), nullptr));
    ExpectSameTree(root.get(), fromText.get());
}

TEST(ObjectText, PrintsAsTheClassLibraryPrintsAndParsesBack)
{
    const QByteArray golden = Golden("vcl_stream.bin");
    // Printer and parser are each held against the same fixed pair, so an error made alike in both
    // would not cancel out as it could in a round trip.
    EXPECT_EQ(ObjectBinaryToText(golden).toStdString(), std::string(GoldenText));
    EXPECT_EQ(ObjectTextToBinary(QString::fromLatin1(GoldenText)).toHex(), golden.toHex());
}

TEST(ObjectText, FloatsAndLongBinaryValues)
{
    // One third shows that digits past the kept precision are printed as zeros. 1e20 and 1.5e-25
    // switch to the exponent form with four exponent digits, while 123456789.125 stays in the
    // plain form.
    const struct {
        long double value;
        const char *text;
    } floats[] = {
        {0.1L, "0.100000000000000000"},
        {1.0L / 3, "0.333333333333333300"},
        {-2.5L, "-2.500000000000000000"},
        {123456789.125L, "123456789.125000000000000000"},
        {1e20L, "1.000000000000000E+0020"},
        {1.5e-25L, "1.500000000000000E-0025"},
    };
    for (const auto &f : floats)
        EXPECT_EQ(ExtendedToText(f.value).toStdString(), std::string(f.text));

    // 40 bytes are more than one line of hex takes: 32 go on the first line and the remaining 8 on
    // the second, with the closing brace right behind them.
    QByteArray blob;
    for (int i = 0; i < 40; ++i)
        blob.append(char(i));
    const QString text = QStringLiteral("object X: TTestExtras\r\n  Blob = {\r\n    %1\r\n    %2}\r\nend\r\n")
                             .arg(QString::fromLatin1(blob.left(32).toHex().toUpper()),
                                  QString::fromLatin1(blob.mid(32).toHex().toUpper()));
    // Turning text into binary does not look the class up; names are resolved only when components
    // are read.
    const QByteArray bin = ObjectTextToBinary(text);
    EXPECT_EQ(ObjectBinaryToText(bin), text);
}

TEST(ObjectText, BadTextNamesTheLine)
{
    const char *cases[] = {
        "object A: TX\r\n  P = \r\nend",          // no value
        "object A: TX\r\n  P = 'open\r\nend",     // unterminated string
        "thing A: TX\r\nend",                     // not an object
        "object A: TX\r\n  P = {0A1}\r\nend",     // odd hex digits
        "object A: TX\r\n  P = [a, \r\nend",      // set cut short
        "object A: TX\r\n  P = (1 2",             // list cut short
    };
    for (const char *c : cases)
        EXPECT_THROW(ObjectTextToBinary(QString::fromLatin1(c)), EParserError) << c;
    try {
        ObjectTextToBinary(QStringLiteral("object A: TX\r\n\r\n  P = \r\nend"));
    } catch (const EParserError &e) {
        EXPECT_TRUE(e.Message().endsWith(QStringLiteral("on line 4"))) << e.what();
    }
}

TEST(ComponentStream, WritesOnlyWhatDiffersFromTheAncestor)
{
    RegisterTestClasses();
    // Both trees start out equal, so the expected text holds nothing but the changes made below.
    Owned ancestor = MakeGoldenTree();
    Owned descendant = MakeGoldenTree();
    auto *alpha = static_cast<TTestComponent *>(descendant->FindComponent(QStringLiteral("Alpha")));
    alpha->Caption = QStringLiteral("changed");
    auto *extra = new TTestComponent(descendant.get());
    extra->SetName(QStringLiteral("Gamma"));
    extra->Number = 5;

    // Components that the ancestor has too are written as inherited, with only the properties that
    // differ; Beta is listed although nothing in it changed. Gamma has no counterpart there and is
    // written in full as a new object.
    const QByteArray bytes = ComponentToBytes(descendant.get(), ancestor.get());
    const QString text = ObjectBinaryToText(bytes);
    EXPECT_EQ(text.toStdString(), std::string("inherited Root: TTestRoot\r\n"
                                              "  inherited Alpha: TTestComponent\r\n"
                                              "    Caption = 'changed'\r\n"
                                              "  end\r\n"
                                              "  inherited Beta: TTestComponent\r\n"
                                              "  end\r\n"
                                              "  object Gamma: TTestComponent\r\n"
                                              "    Number = 5\r\n"
                                              "    Font.Name = 'Tahoma'\r\n"
                                              "    Items = <>\r\n"
                                              "  end\r\n"
                                              "end\r\n"));

    // Read over an instance made from the ancestor, it gives the descendant.
    Owned target = MakeGoldenTree();
    // Inherited entries change components that must already be there, which is why the target is
    // built like the ancestor; only Gamma is created by reading.
    BytesToComponent(bytes, target.get());
    ExpectSameTree(descendant.get(), target.get());
}

TEST(ComponentStream, ReferencesToOtherRootsWaitForTheGlobalFinder)
{
    RegisterTestClasses();
    Owned other(new TTestRoot(nullptr));
    other->SetName(QStringLiteral("Other"));
    auto *target = new TTestComponent(other.get());
    target->SetName(QStringLiteral("Target"));

    const QByteArray bytes = ObjectTextToBinary(QStringLiteral("object Main: TTestRoot\r\n"
                                                               "  Link = Other.Target\r\n"
                                                               "end\r\n"));
    // An unknown root name is no error while reading: the component is made, Link stays null and
    // the reference is kept for later.
    Owned main(BytesToComponent(bytes, nullptr));
    auto *m = static_cast<TTestRoot *>(main.get());
    EXPECT_EQ(m->Link(), nullptr); // nobody knows "Other" yet

    // The procedure is asked only for the first part of Other.Target; the second part is then
    // looked up in the root it returns.
    const int handle = RegisterFindGlobalComponentProc([&](const QString &name) -> TComponent * {
        return name.compare(QLatin1String("other"), Qt::CaseInsensitive) == 0 ? other.get() : nullptr;
    });
    GlobalFixupReferences();
    EXPECT_EQ(m->Link(), target);
    // The procedure refers to local variables of this test, so it has to be withdrawn before they
    // go.
    UnregisterFindGlobalComponentProc(handle);
    EXPECT_EQ(FindGlobalComponent(QStringLiteral("Other")), nullptr);

    // A pending reference of a freed component is dropped, not written through.
    Owned late(BytesToComponent(bytes, nullptr));
    late.reset();
    // This one answers to any name, so a reference still pending for the freed component would be
    // resolved and written.
    const int again = RegisterFindGlobalComponentProc([&](const QString &) -> TComponent * { return other.get(); });
    GlobalFixupReferences();
    UnregisterFindGlobalComponentProc(again);
}

TEST(ComponentStream, GlobalLoadingDefersLoadedUntilNotify)
{
    RegisterTestClasses();
    const QByteArray bytes = ObjectTextToBinary(QStringLiteral("object A: TTestRoot\r\n"
                                                               "  object B: TTestComponent\r\n"
                                                               "  end\r\n"
                                                               "end\r\n"));
    BeginGlobalLoading();
    // Reading returns with csLoading still set on the root and its child; without the global
    // bracket the flag is already cleared by this point.
    Owned a(BytesToComponent(bytes, nullptr));
    EXPECT_TRUE(a->ComponentState().Contains(csLoading));
    EXPECT_TRUE(a->Components(0)->ComponentState().Contains(csLoading));
    // Finishes loading for what was read since the bracket was opened. The flags are off before
    // the bracket is closed.
    NotifyGlobalLoading();
    EXPECT_FALSE(a->ComponentState().Contains(csLoading));
    EXPECT_FALSE(a->Components(0)->ComponentState().Contains(csLoading));
    EndGlobalLoading();
}

TEST(ComponentStream, UnknownNamesAreClearErrors)
{
    RegisterTestClasses();
    // Owned takes the result, so a component that is read against expectation is freed and not
    // leaked.
    const auto read = [](const char *text) {
        Owned c(BytesToComponent(ObjectTextToBinary(QString::fromLatin1(text)), nullptr));
    };
    try {
        read("object A: TTestRoot\r\n  object B: TNoSuch\r\n  end\r\nend\r\n");
        FAIL();
    } catch (const EClassNotFound &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Class TNoSuch not found"));
    }
    try {
        // The message starts with the component that holds the property, B, and not with the path
        // from the root.
        read("object A: TTestRoot\r\n  object B: TTestComponent\r\n    Bogus = 1\r\n  end\r\nend\r\n");
        FAIL();
    } catch (const EReadError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Error reading B.Bogus: Property Bogus does not exist"));
    }
    try {
        // For a sub-object the whole dotted path is given, and the part that could not be found is
        // named again at the end.
        read("object A: TTestRoot\r\n  Font.Bogus = 1\r\nend\r\n");
        FAIL();
    } catch (const EReadError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Error reading A.Font.Bogus: Property Bogus does not exist"));
    }
    // The text parser does not know the types, so a wrong enumeration or set value gets into the
    // binary form and fails only when it is read.
    EXPECT_THROW(read("object A: TTestRoot\r\n  Align = taNowhere\r\nend\r\n"), EReadError);
    EXPECT_THROW(read("object A: TTestRoot\r\n  Styles = [tsBold, tsNone]\r\nend\r\n"), EReadError);
    try {
        // b clashes with B because names ignore case. The message is the one SetName gives,
        // without the reader's own prefix.
        read("object A: TTestRoot\r\n  object B: TTestComponent\r\n  end\r\n  object b: TTestComponent\r\n  end\r\nend\r\n");
        FAIL();
    } catch (const EComponentError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("A component named b already exists"));
    }

    // OnError may skip what it does not know; the rest is read.
    QByteArray bytes = ObjectTextToBinary(QStringLiteral("object A: TTestRoot\r\n"
                                                         "  Bogus = 'x'\r\n"
                                                         "  Font = <\r\n    item\r\n      Caption = 'c'\r\n    end>\r\n"
                                                         "  Font.Name.Deeper = (\r\n    1\r\n    2)\r\n"
                                                         "  Number = 9\r\n"
                                                         "  object B: TNoSuch\r\n"
                                                         "    Caption = 'skipped'\r\n"
                                                         "  end\r\n"
                                                         "  object C: TTestComponent\r\n"
                                                         "  end\r\n"
                                                         "end\r\n"));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    TReader reader(buffer);
    QStringList errors;
    // Setting handled makes the reader skip what it could not use and go on. Each skip has to
    // swallow exactly one value, be it a string, a collection, a list or a whole component, or
    // Number and C after it would be misread. The four errors are Bogus, Font given as a
    // collection, Font.Name.Deeper and the class TNoSuch.
    reader.OnError = [&](TReader *, const QString &message, bool &handled) {
        errors << message;
        handled = true;
    };
    Owned a(reader.ReadRootComponent(nullptr));
    EXPECT_EQ(static_cast<TTestRoot *>(a.get())->Number, 9);
    ASSERT_EQ(a->ComponentCount(), 1);
    EXPECT_EQ(a->Components(0)->Name(), QStringLiteral("C"));
    EXPECT_EQ(errors.size(), 4) << errors.join(QLatin1Char('\n')).toStdString();
}

TEST(ComponentStream, TruncatedOrCorruptStreamsRaiseReadErrorAndLeakNothing)
{
    Owned root = MakeGoldenTree();
    const QByteArray bytes = ComponentToBytes(root.get());
    // Covers each proper prefix, from the empty one to the one that lacks just the last byte; no
    // cut may pass for a complete stream.
    for (qsizetype n = 0; n < bytes.size(); ++n) {
        QByteArray cut = bytes.left(n);
        EXPECT_THROW(BytesToComponent(cut, nullptr), EReadError) << n;
    }
    // Every single byte flipped: an error or a component, never a crash (checked under ASan).
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        QByteArray bad = bytes;
        // 0x5A has four bits set, so the result differs from the original byte whatever that was.
        bad[i] = char(bad[i] ^ 0x5A);
        // Only the library's own exception type is caught; another kind would fail the test. If
        // the damaged stream can still be read, Owned frees the result.
        try {
            Owned c(BytesToComponent(bad, nullptr));
        } catch (const Exception &) {
            // a clean read error is one of the two outcomes this loop allows
        }
    }
    // One character off the signature TPF0, and nothing after it.
    EXPECT_THROW(BytesToComponent(QByteArray("TPF1"), nullptr), EReadError);
}

TEST(ComponentStream, ReadsTheClassNameWithoutMovingTheStream)
{
    QByteArray bytes = Golden("vcl_stream.bin");
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    // The name is read and the position put back to 0, so the same device can then be given to a
    // reader from the start.
    EXPECT_EQ(ReadComponentClassName(buffer), QStringLiteral("TTestRoot"));
    EXPECT_EQ(buffer.pos(), 0);
}

TEST(ComponentStream, CollectionsOutsideComponentsRoundTrip)
{
    // The item class is passed in because no owning component provides it; both sides must name
    // the same one.
    TCollection items(TTestItem::StaticClass());
    static_cast<TTestItem *>(items.Add())->Caption = QStringLiteral("a");
    auto *b = static_cast<TTestItem *>(items.Add());
    b->Caption = QStringLiteral("b");
    b->Width = 7;
    QByteArray bytes;
    {
        // The inner block ends the writing buffer before bytes is opened again for reading.
        QBuffer out(&bytes);
        out.open(QIODevice::WriteOnly);
        WritePersistent(out, &items);
    }
    TCollection copy(TTestItem::StaticClass());
    copy.Add(); // replaced by what the stream holds
    QBuffer in(&bytes);
    in.open(QIODevice::ReadOnly);
    ReadPersistent(in, &copy);
    ASSERT_EQ(copy.Count(), 2);
    EXPECT_EQ(static_cast<TTestItem *>(copy.Items(0))->Caption, QStringLiteral("a"));
    EXPECT_EQ(static_cast<TTestItem *>(copy.Items(1))->Width, 7);
    // The reader must stop right behind the collection; stopping short or reading ahead would
    // misplace whatever followed in the same device.
    EXPECT_EQ(in.pos(), bytes.size());
}

TEST(ComponentStream, ChildrenKeepTheirOwnerAndParent)
{
    RegisterTestClasses();
    Owned form(new TTestForm(nullptr));
    form->SetName(QStringLiteral("Form1"));
    // The form owns all three panels, while the parents form a chain from Outer through Inner to
    // Button. The nesting in the stream follows the parents, so ownership has to be restored
    // separately on reading.
    auto *outer = new TTestPanel(form.get());
    outer->SetName(QStringLiteral("Outer"));
    auto *inner = new TTestPanel(form.get());
    inner->SetName(QStringLiteral("Inner"));
    inner->SetParentComponent(outer);
    auto *button = new TTestPanel(form.get());
    button->SetName(QStringLiteral("Button"));
    button->SetParentComponent(inner);
    // Refers to a component that encloses this one. Both have the same owner, so the bare name
    // Outer is enough.
    button->SetLink(outer);

    const QByteArray bytes = ComponentToBytes(form.get());
    EXPECT_EQ(ObjectBinaryToText(bytes).toStdString(),
              std::string("object Form1: TTestForm\r\n"
                          "  Font.Name = 'Tahoma'\r\n"
                          "  Items = <>\r\n"
                          "  object Outer: TTestPanel\r\n"
                          "    Font.Name = 'Tahoma'\r\n"
                          "    Items = <>\r\n"
                          "    object Inner: TTestPanel\r\n"
                          "      Font.Name = 'Tahoma'\r\n"
                          "      Items = <>\r\n"
                          "      object Button: TTestPanel\r\n"
                          "        Font.Name = 'Tahoma'\r\n"
                          "        Link = Outer\r\n"
                          "        Items = <>\r\n"
                          "      end\r\n"
                          "    end\r\n"
                          "  end\r\n"
                          "end\r\n"));

    Owned copy(BytesToComponent(bytes, nullptr));
    auto *outer2 = static_cast<TTestPanel *>(copy->FindComponent(QStringLiteral("Outer")));
    auto *inner2 = static_cast<TTestPanel *>(copy->FindComponent(QStringLiteral("Inner")));
    auto *button2 = static_cast<TTestPanel *>(copy->FindComponent(QStringLiteral("Button")));
    ASSERT_TRUE(outer2 && inner2 && button2); // all owned by the form
    // Outer stands directly under the form, which is not a panel, so it has no parent panel.
    EXPECT_EQ(outer2->ParentPanel, nullptr);
    EXPECT_EQ(inner2->ParentPanel, outer2);
    EXPECT_EQ(button2->ParentPanel, inner2);
    EXPECT_EQ(button2->Link(), outer2);
    // Loaded must run once for each component, even for one nested two levels below the outermost
    // panel.
    EXPECT_EQ(button2->LoadedCalls, 1);
    EXPECT_EQ(ComponentToBytes(copy.get()), bytes);

    // Pasting components (each with its own signature) into another form and parent.
    Owned loose(new TTestPanel(nullptr));
    loose->SetName(QStringLiteral("Loose"));
    QByteArray clip = ComponentToBytes(inner2); // "TPF0" + Inner with its children
    clip.append(ComponentToBytes(loose.get()));
    // A zero byte where the next signature would be ends the sequence.
    clip.append(char(0));
    Owned target(new TTestForm(nullptr));
    auto *host = new TTestPanel(target.get());
    host->SetName(QStringLiteral("Host"));
    QBuffer buffer(&clip);
    buffer.open(QIODevice::ReadOnly);
    TReader reader(buffer);
    QStringList pasted;
    // target becomes the owner and host the parent of the pasted top components. The callback
    // hears only of those two, Inner and Loose; Button arrives inside Inner and shows only in the
    // count of 4. Its link names Outer, which target does not have, and the paste still goes
    // through.
    reader.ReadComponents(target.get(), host, [&](TComponent *c) { pasted << c->Name(); });
    EXPECT_EQ(pasted, (QStringList{QStringLiteral("Inner"), QStringLiteral("Loose")}));
    EXPECT_EQ(target->ComponentCount(), 4); // Host, Inner, Button, Loose
    auto *pastedInner = static_cast<TTestPanel *>(target->FindComponent(QStringLiteral("Inner")));
    ASSERT_NE(pastedInner, nullptr);
    EXPECT_EQ(pastedInner->ParentPanel, host);
    EXPECT_EQ(pastedInner->LoadedCalls, 1);
}

TEST(ComponentStream, ASecondInstanceOfAFormGetsAUniqueName)
{
    RegisterTestClasses();
    Owned first(new TTestRoot(nullptr));
    Owned second(new TTestRoot(nullptr));
    const QByteArray bytes = ObjectTextToBinary(QStringLiteral("object Form1: TTestRoot\r\nend\r\n"));
    // Read before the finder is registered, so nobody else answers to the name and it is kept as
    // it stands.
    BytesToComponent(bytes, first.get());
    // The two roots have no common owner that could notice the clash. Only this procedure tells
    // the reader that Form1 is taken, and the second root then becomes Form1_1.
    const int handle = RegisterFindGlobalComponentProc([&](const QString &name) -> TComponent * {
        return first->Name().compare(name, Qt::CaseInsensitive) == 0 ? first.get() : nullptr;
    });
    BytesToComponent(bytes, second.get());
    UnregisterFindGlobalComponentProc(handle);
    EXPECT_EQ(first->Name(), QStringLiteral("Form1"));
    EXPECT_EQ(second->Name(), QStringLiteral("Form1_1"));
}

TEST(ComponentStream, ReaderHooksAnswerForClassesNamesReferencesAndMethods)
{
    RegisterTestClasses();
    QByteArray bytes = ObjectTextToBinary(QStringLiteral("object Form9: TScriptForm\r\n"
                                                         "  OnClick = FormClick\r\n"
                                                         "  object Edit1: TTestComponent\r\n"
                                                         "    Link = OldName\r\n"
                                                         "    OnClick = RootHandler\r\n"
                                                         "  end\r\n"
                                                         "  object Target: TTestComponent\r\n"
                                                         "  end\r\n"
                                                         "end\r\n"));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    TReader reader(buffer);
    // A class known only to the reader's host (a form class made from a script, say).
    reader.OnFindComponentClass = [](TReader *, const QString &name, TClass &cls) {
        // cls is left alone for other names, so TTestComponent is still found in the registry.
        if (name == QLatin1String("TScriptForm"))
            cls = TTestRoot::StaticClass();
    };
    int created = 0;
    reader.OnCreateComponent = [&](TReader *, TClass cls, TComponent *&component) {
        ++created;
        // The hook has to make the component under the reader's owner; the lookups by name in form
        // further down depend on that.
        component = cls->CreateComponent(reader.Owner());
    };
    // The name is passed by reference and changed before the component gets it, so the component
    // is never found as Edit1.
    reader.OnSetName = [](TReader *, TComponent *, QString &name) {
        if (name == QLatin1String("Edit1"))
            name = QStringLiteral("EditRenamed");
    };
    // References are translated apart from component names: a hook that renames a component must
    // also map the references that use its old name.
    reader.OnReferenceName = [](TReader *, QString &name) {
        if (name == QLatin1String("OldName"))
            name = QStringLiteral("Target");
    };
    QStringList asked;
    std::shared_ptr<const TMethodCode> scriptCode = NamedMethodCode(QStringLiteral("script:FormClick"));
    reader.OnFindMethod = [&](TReader *, const QString &name, std::shared_ptr<const TMethodCode> &code, bool &error) {
        asked << name;
        if (name == QLatin1String("FormClick")) {
            // Code and error are set together for the one name known here. For RootHandler both
            // are left as they came in, which keeps the method already found.
            code = scriptCode;
            error = false;
        }
    };
    Owned form(reader.ReadRootComponent(nullptr));
    // The hook answered with an existing class, so the instance reports that class and not the
    // TScriptForm named in the stream.
    EXPECT_EQ(form->ClassName(), QStringLiteral("TTestRoot"));
    EXPECT_EQ(created, 2); // the children; the root comes from its class
    auto *edit = static_cast<TTestComponent *>(form->FindComponent(QStringLiteral("EditRenamed")));
    ASSERT_NE(edit, nullptr);
    // Target follows the edit in the stream, so the translated link can only be set once both
    // exist.
    EXPECT_EQ(edit->Link(), form->FindComponent(QStringLiteral("Target")));
    EXPECT_EQ(static_cast<TTestRoot *>(form.get())->FOnClick.Code, scriptCode);
    // The root's own published method is found first; the hook is still asked and could override it.
    EXPECT_EQ(MethodNameOf(edit->FOnClick), QStringLiteral("RootHandler"));
    EXPECT_EQ(asked, (QStringList{QStringLiteral("FormClick"), QStringLiteral("RootHandler")}));

    // Without kept names an unknown handler is an error.
    QByteArray strict = ObjectTextToBinary(QStringLiteral("object F: TTestRoot\r\n  OnClick = Nowhere\r\nend\r\n"));
    QBuffer strictBuffer(&strict);
    strictBuffer.open(QIODevice::ReadOnly);
    TReader strictReader(strictBuffer);
    // By default a handler nobody knows is kept as a bare name, as with NamedClose in the round
    // trip of the remaining kinds; switched off, the same case raises.
    strictReader.KeepMethodNames = false;
    try {
        Owned f(strictReader.ReadRootComponent(nullptr));
        FAIL();
    } catch (const EReadError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Error reading F.OnClick: Invalid property value"));
    }
}

TEST(ComponentStream, ChildrenMovedAgainstTheAncestorKeepTheirPlace)
{
    Owned ancestor = MakeGoldenTree();
    Owned descendant = MakeGoldenTree();
    // Only the order changes: Beta goes from 1 to 0 and so Alpha from 0 to 1. No property differs,
    // so the stream carries nothing but the two new positions.
    descendant->FindComponent(QStringLiteral("Beta"))->SetComponentIndex(0);
    const QByteArray bytes = ComponentToBytes(descendant.get(), ancestor.get());
    EXPECT_EQ(ObjectBinaryToText(bytes).toStdString(), std::string("inherited Root: TTestRoot\r\n"
                                                                   "  inherited Beta: TTestComponent [0]\r\n"
                                                                   "  end\r\n"
                                                                   "  inherited Alpha: TTestComponent [1]\r\n"
                                                                   "  end\r\n"
                                                                   "end\r\n"));
    Owned target = MakeGoldenTree();
    // The target starts with Alpha in front. The positions read are applied through SetChildOrder,
    // which TTestRoot turns into a change of component index.
    BytesToComponent(bytes, target.get());
    EXPECT_EQ(target->Components(0)->Name(), QStringLiteral("Beta"));
    EXPECT_EQ(target->Components(1)->Name(), QStringLiteral("Alpha"));
    // The positions in brackets have to survive the text form as well, or moved children would
    // lose their place on the way.
    EXPECT_EQ(ObjectTextToBinary(ObjectBinaryToText(bytes)), bytes);
}
