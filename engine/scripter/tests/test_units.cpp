// Units a script uses: where they are found, how they are shared, run and
// named, and how they go; circles of units; a unit that fails.
#include "ScripterFixture.h"
#include "engine/designers/CodeDesignerRegistry.h"
#include "engine/designers/ScriptCodeDesigners.h"
#include "platform/forms/Application.h"
#include "platform/vcl/ObjectText.h"
#include <QDir>
#include <QFile>
#include <QPointer>

namespace vel::test {

// These cases check how a scripter finds, loads, shares and releases the units it uses, with small
// scripts written to a folder of the test. S has its script in app, and unit names are looked up
// from there; User adds further scripters, whose project decides with whom they share a unit. A
// case usually runs a scripter, has units loaded by UseUnit or by USEUNIT lines, then compares
// UsedScripters, RefCount and the names the runner finds. References go back through Stop, Finish,
// UnloadUnit or Free, and a QPointer that has turned null shows that the unit was really
// destroyed.
class UnitsTest : public ScripterTest {
protected:
    void SetUp() override
    {
        ScripterTest::SetUp();
        // The test language reads its used units from "'USEUNIT name" lines.
        RegisterCodeDesigner(TVbsCodeDesigner::StaticClass(), QStringLiteral("tst"), false);
        RegisterFormsClasses();
        // mkpath makes app on the way to app/lib, so both folders exist before the first script is
        // written.
        QDir(ScriptDir.path()).mkpath(QStringLiteral("app/lib"));
        // The script lies one level below ScriptDir, which leaves room for a file that exists but
        // is outside the script's folder.
        S->SetFileName(WriteScript(QStringLiteral("app/form1.tst"), QStringLiteral("main 1")));
    }
    // The result ends in a slash, so file names are appended to it directly.
    QString App() const { return ScriptDir.path() + QStringLiteral("/app/"); }
    // A scripter of the test language whose script is Name in the application folder.
    TDCScripter *User(const QString &Name, TDCScripter *Project)
    {
        auto *s = new TDCScripter(nullptr);
        s->SetFileName(WriteScript(QStringLiteral("app/") + Name, QStringLiteral("main 1")));
        // Without a project the scripter becomes its own, which puts it in a sharing group apart
        // from the others.
        s->SetProject(Project ? Project : s);
        Owned.append(s);
        return s;
    }
    void TearDown() override
    {
        // A test may already have freed a scripter; its QPointer is then null and it is not freed
        // a second time. The loop runs before the base tear-down because some of these scripters
        // have S as their project.
        for (QPointer<TDCScripter> &s : Owned)
            if (s)
                s->Free();
        ScripterTest::TearDown();
    }
    QList<QPointer<TDCScripter>> Owned;
};

TEST_F(UnitsTest, AUnitNameIsResolvedByTheHandlerThenTheProjectListThenInsideTheScriptFolder)
{
    // One file has no extension and the next has one, so the lookup must accept a name exactly as
    // written and also with the script's extension added.
    WriteScript(QStringLiteral("app/plain"), QStringLiteral("main 1"));
    WriteScript(QStringLiteral("app/withext.tst"), QStringLiteral("main 1"));
    WriteScript(QStringLiteral("app/lib/inner.tst"), QStringLiteral("main 1"));
    WriteScript(QStringLiteral("escape.tst"), QStringLiteral("main 1"));  // beside the folder, not in it
    // The test writes no file at this path: an entry of the list is answered as it stands. The
    // case below asks for LISTED, so the lookup must ignore letter case.
    S->ObjectList().Add(QStringLiteral("Listed"), QStringLiteral("/elsewhere/listed.tst"), QStringLiteral("store"));
    // Processed is set for one name only. For other names the handler leaves its arguments alone,
    // and the lookup goes on to the list and then to the folder.
    S->OnGetUnitFileName = TGetUnitFileNameProc::FromFunction(
        [](TObject *, const QString &Unit, QString &FilerID, QString &FileName, bool &Processed) {
            if (Unit == QLatin1String("handled")) {
                FilerID = QStringLiteral("fsH");
                FileName = QStringLiteral("/h/handled.tst");
                Processed = true;
            }
        });
    // The last three names all lead to escape.tst, which does exist, so they are refused for where
    // they point and not because the file is absent. For example, lib/../../escape goes from app
    // into lib, back to app, then up to ScriptDir.
    struct Case {
        QString Unit;
        bool Found;
        QString FilerID, FileName;
    } cases[] = {
        {QStringLiteral("handled"), true, QStringLiteral("fsH"), QStringLiteral("/h/handled.tst")},
        {QStringLiteral("LISTED"), true, QStringLiteral("store"), QStringLiteral("/elsewhere/listed.tst")},
        {QStringLiteral("plain"), true, QString(), App() + QStringLiteral("plain")},
        {QStringLiteral("withext"), true, QString(), App() + QStringLiteral("withext.tst")},
        {QStringLiteral("lib/inner"), true, QString(), App() + QStringLiteral("lib/inner.tst")},
        {QStringLiteral("missing"), false, {}, {}},
        {QStringLiteral("../escape"), false, {}, {}},
        {QStringLiteral("lib/../../escape"), false, {}, {}},
        {ScriptDir.path() + QStringLiteral("/escape.tst"), false, {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(qPrintable(c.Unit));
        // Both variables are passed in and out: they enter with the scripter's own filer and the
        // bare unit name, and hold the place found when the call returns true.
        QString filerID = S->FilerID();
        QString fileName = c.Unit;
        EXPECT_EQ(S->GetUnitFileName(c.Unit, filerID, fileName), c.Found);
        // After a failed lookup only the return value counts; what the two variables then hold is
        // not part of the check.
        if (c.Found) {
            EXPECT_EQ(filerID, c.FilerID);
            EXPECT_EQ(fileName, c.FileName);
        }
    }
    // Loading a refused name gives null and throws nothing.
    EXPECT_EQ(S->LoadUnit(QStringLiteral("../escape")), nullptr);
}

TEST_F(UnitsTest, AUsedUnitRunsOnceAndIsNamedWithAndWithoutItsName)
{
    WriteScript(QStringLiteral("app/common.tst"), QStringLiteral("main 4\nproc Twice 8\nvar Counter 2"));
    S->Run();
    // Taken after S has run its own main block, so the increase of one belongs to the unit alone.
    const int callsBefore = Fake().Calls;
    S->UseUnit(QStringLiteral("common"));
    ASSERT_EQ(S->UsedScripters().size(), 1);
    QPointer<TDCScripter> unit = S->UsedScripters().first();
    EXPECT_EQ(Fake().Calls, callsBefore + 1);  // its main block
    EXPECT_EQ(unit->RefCount(), 1);
    EXPECT_EQ(unit->ScriptFile(), App() + QStringLiteral("common.tst"));
    EXPECT_EQ(S->GetUsedModule(QStringLiteral("common")), unit.data());
    TScriptRunner *runner = S->ScriptRun();
    // The unit is published under two names: the plain one gives the dispatch of its script, the
    // one with five underscores the wrapper of its globals.
    EXPECT_EQ(runner->FindItem(QStringLiteral("common")), unit->ScriptRun()->GetScriptDispatch());
    EXPECT_EQ(runner->FindItem(QStringLiteral("common_____")),
              static_cast<IDispatch *>(unit->ScriptRun()->GlobalsWrapper()));
    EXPECT_GE(runner->GlobalItems().IndexOf(QStringLiteral("common")), 0);
    EXPECT_GE(runner->GlobalItems().IndexOf(QStringLiteral("common_____")), 0);
    // The unit's procedures are called through the item, as the script would.
    IDispatch *d = runner->FindItem(QStringLiteral("common"));
    DISPID id = DISPID_UNKNOWN;
    const QString name = QStringLiteral("Twice");
    ASSERT_EQ(d->GetIDsOfNames(IID_NULL, &name, 1, 0, &id), S_OK);

    // A stop releases the unit; the next load runs without it until it is used again.
    S->Stop();
    // S held the only reference, so giving it back destroys the unit.
    EXPECT_TRUE(unit.isNull());
    EXPECT_TRUE(S->UsedScripters().isEmpty());
}

TEST_F(UnitsTest, UsersInOneProjectShareAUnitAndAnotherProjectGetsItsOwn)
{
    WriteScript(QStringLiteral("app/common.tst"), QStringLiteral("main 4"));
    // root is never run and uses nothing; it only ties f1 and f2 together. other is its own
    // project and so must get a separate copy of the unit from the same file.
    TDCScripter *root = User(QStringLiteral("root.tst"), nullptr);
    TDCScripter *f1 = User(QStringLiteral("f1.tst"), root);
    TDCScripter *f2 = User(QStringLiteral("f2.tst"), root);
    TDCScripter *other = User(QStringLiteral("other.tst"), nullptr);
    for (TDCScripter *s : {f1, f2, other}) {
        s->Run();
        s->UseUnit(QStringLiteral("common"));
    }
    QPointer<TDCScripter> shared = f1->UsedScripters().value(0);
    ASSERT_TRUE(shared);
    EXPECT_EQ(f2->UsedScripters().value(0), shared.data());
    EXPECT_EQ(shared->RefCount(), 2);
    // The shared unit belongs to the project, not to f1, which happened to load it first.
    EXPECT_EQ(shared->Project(), root);
    QPointer<TDCScripter> own = other->UsedScripters().value(0);
    ASSERT_TRUE(own);
    EXPECT_NE(own.data(), shared.data());
    EXPECT_EQ(own->RefCount(), 1);

    // The count goes from 2 to 1 here, so the unit stays and f2 still finds its name; the stop of
    // f2 takes it to 0 and the unit goes.
    f1->Stop();
    ASSERT_TRUE(shared);
    EXPECT_EQ(shared->RefCount(), 1);
    EXPECT_NE(f2->ScriptRun()->FindItem(QStringLiteral("common")), nullptr);
    f2->Stop();
    EXPECT_TRUE(shared.isNull());
}

TEST_F(UnitsTest, AUnitThatFailsMarksTheUserAndAMissingOneIsNoError)
{
    WriteScript(QStringLiteral("app/broken.tst"), QStringLiteral("syntax 1 1 bad token"));
    // Queued ahead of the failing load, so that a message shown by it finds its answer waiting.
    TDialogService::Instance().QueueAnswer(mrOk);
    S->Run();
    S->UseUnit(QStringLiteral("nowhere"));
    EXPECT_FALSE(S->RunFailed());
    EXPECT_TRUE(S->UsedScripters().isEmpty());

    S->UseUnit(QStringLiteral("broken"));
    EXPECT_TRUE(S->RunFailed());
    // A failed unit is held but not published: the script cannot reach it by name.
    EXPECT_EQ(S->ScriptRun()->FindItem(QStringLiteral("broken")), nullptr);
    // The failed unit is still held (and released by the stop), as any used unit.
    ASSERT_EQ(S->UsedScripters().size(), 1);
    QPointer<TDCScripter> broken = S->UsedScripters().first();
    S->Stop();
    EXPECT_TRUE(broken.isNull());
}

TEST_F(UnitsTest, AUnitThatCannotBeMadeIsFreedAndItsErrorReachesTheCaller)
{
    // The list leads to a file whose extension this fixture registers for no language. Unlike a
    // syntax error, which only marks the user as failed, this makes UseUnit throw.
    S->ObjectList().Add(QStringLiteral("odd"), WriteScript(QStringLiteral("app/odd.zzz"), QStringLiteral("main 1")));
    S->Run();
    // Counted after S has run; an equal count after the exception shows that no half-made scripter
    // stays registered.
    const int loaded = int(LoadedScripters().size());
    EXPECT_THROW(S->UseUnit(QStringLiteral("odd")), Exception);
    EXPECT_EQ(LoadedScripters().size(), loaded);
    EXPECT_TRUE(S->UsedScripters().isEmpty());
}

TEST_F(UnitsTest, UnitsUsedInACircleAreFreedWithTheirUser)
{
    WriteScript(QStringLiteral("app/a.tst"), QStringLiteral("main 1\nproc InA 1"));
    WriteScript(QStringLiteral("app/b.tst"), QStringLiteral("main 2\nproc InB 2"));
    S->Run();
    S->UseUnit(QStringLiteral("a"));
    QPointer<TDCScripter> a = S->UsedScripters().value(0);
    ASSERT_TRUE(a);
    a->UseUnit(QStringLiteral("b"));
    QPointer<TDCScripter> b = a->UsedScripters().value(0);
    ASSERT_TRUE(b);
    // b uses a back, and a unit uses itself: both see the names, neither holds a reference.
    b->UseUnit(QStringLiteral("a"));
    a->UseUnit(QStringLiteral("a"));
    EXPECT_NE(b->ScriptRun()->FindItem(QStringLiteral("a")), nullptr);
    EXPECT_TRUE(b->UsedScripters().isEmpty());
    // S holds a, and a holds b. When S stops, a drops to 0 and is destroyed, which in turn
    // releases b. If b also held a, the count of a would stay at 1 and neither would go.
    EXPECT_EQ(a->RefCount(), 1);
    EXPECT_EQ(b->RefCount(), 1);

    S->Stop();
    EXPECT_TRUE(a.isNull());
    EXPECT_TRUE(b.isNull());
}

TEST_F(UnitsTest, UnloadingAUnitDropsItsNamesAndTheReferenceHeld)
{
    WriteScript(QStringLiteral("app/common.tst"), QStringLiteral("main 4"));
    TDCScripter *f1 = User(QStringLiteral("f1.tst"), S);
    // S must be its own project for it to share the unit with f1, whose project is S.
    S->SetProject(S);
    S->Run();
    f1->Run();
    S->UseUnit(QStringLiteral("common"));
    f1->UseUnit(QStringLiteral("common"));
    QPointer<TDCScripter> unit = S->UsedScripters().value(0);
    ASSERT_TRUE(unit);
    EXPECT_EQ(unit->RefCount(), 2);

    // Unloading removes both published names from S but gives back only its own reference: the
    // count goes from 2 to 1, and f1 keeps the unit alive.
    S->UnloadUnit(QStringLiteral("common"));
    EXPECT_EQ(S->ScriptRun()->FindItem(QStringLiteral("common")), nullptr);
    EXPECT_EQ(S->ScriptRun()->FindItem(QStringLiteral("common_____")), nullptr);
    EXPECT_TRUE(S->UsedScripters().isEmpty());
    ASSERT_TRUE(unit);
    EXPECT_EQ(unit->RefCount(), 1);
    // Again: this scripter holds nothing more, so nothing more is given back.
    S->UnloadUnit(QStringLiteral("common"));
    ASSERT_TRUE(unit);
    EXPECT_EQ(unit->RefCount(), 1);

    // A unit destroyed under its user leaves the user's name space with it.
    unit->Free();
    EXPECT_TRUE(f1->UsedScripters().isEmpty());
    EXPECT_EQ(f1->ScriptRun()->FindItem(QStringLiteral("common")), nullptr);
}

TEST_F(UnitsTest, AHandlerMayHandOverTheUnitScripterItself)
{
    auto *given = new TDCScripter(nullptr);
    Owned.append(given);
    // The language is set by name because this scripter has no file whose extension could select
    // it.
    given->SetLanguage(QStringLiteral("TestScript"));
    given->Script()->SetText(QStringLiteral("main 3\nproc Given 3"));
    S->OnGetUnitScripter = TGetUnitScripterProc::FromFunction(
        [given](TObject *, const QString &Unit, TDCSimpleScripter *&Scripter) {
            if (Unit == QLatin1String("given"))
                Scripter = given;
        });
    S->Run();
    S->UseUnit(QStringLiteral("given"));
    EXPECT_NE(given->ScriptRun(), nullptr);  // run for its names
    EXPECT_EQ(given->RefCount(), 1);
    // A scripter handed over by the handler is counted but not listed among the used ones; the
    // test keeps it in Owned for the tear-down.
    EXPECT_TRUE(S->UsedScripters().isEmpty());
    EXPECT_NE(S->ScriptRun()->FindItem(given->UnitDisplayName()), nullptr);
}

TEST_F(UnitsTest, TheUsesOfTheScriptAreLoadedInOrderUntilOneFails)
{
    WriteScript(QStringLiteral("app/a.tst"), QStringLiteral("main 1"));
    WriteScript(QStringLiteral("app/broken.tst"), QStringLiteral("syntax 1 1 bad token"));
    WriteScript(QStringLiteral("app/c.tst"), QStringLiteral("main 3"));
    // The second line has two blanks before the name, which must still be read as missing.
    S->SetFileName(WriteScript(QStringLiteral("app/form1.tst"),
                               QStringLiteral("'USEUNIT a\n'USEUNIT  missing\n'USEUNIT c\nmain 1")));
    EXPECT_EQ(S->Run(), Variant(1));
    EXPECT_EQ(S->UsedUnits(), (QStringList{QStringLiteral("a"), QStringLiteral("missing"), QStringLiteral("c")}));
    // A missing unit keeps its place in UsedUnits but gets no scripter, so c, third in the first
    // list, is at index 1 here.
    ASSERT_EQ(S->UsedScripters().size(), 2);
    EXPECT_EQ(S->UsedScripters()[1]->UnitName(), QStringLiteral("c"));
    // Run again: nothing is loaded twice.
    S->Run();
    EXPECT_EQ(S->UsedScripters().size(), 2);

    // The new script also has to let go of the units of the former one: were c still held from
    // form1, the list checked below would not be just two long.
    S->SetFileName(WriteScript(QStringLiteral("app/form2.tst"),
                               QStringLiteral("'USEUNIT a\n'USEUNIT broken\n'USEUNIT c\nmain 1")));
    TDialogService::Instance().QueueAnswer(mrOk);
    EXPECT_TRUE(S->Run().IsEmpty());
    EXPECT_TRUE(S->RunFailed());
    ASSERT_EQ(S->UsedScripters().size(), 2);  // a and the failed unit; c is never loaded
    EXPECT_EQ(S->UsedScripters()[1]->UnitName(), QStringLiteral("broken"));
}

TEST_F(UnitsTest, AUsesCircleThroughTheUserItselfIsFreedWithIt)
{
    WriteScript(QStringLiteral("app/a.tst"), QStringLiteral("'USEUNIT b\nmain 1"));
    WriteScript(QStringLiteral("app/b.tst"), QStringLiteral("'USEUNIT a\n'USEUNIT form1\nmain 2"));
    S->SetFileName(WriteScript(QStringLiteral("app/form1.tst"), QStringLiteral("'USEUNIT a\nmain 1")));
    // With S as the project, the name form1 used by b can lead back to the S that is already
    // running.
    S->SetProject(S);
    EXPECT_EQ(S->Run(), Variant(1));
    QPointer<TDCScripter> a = S->UsedScripters().value(0);
    ASSERT_TRUE(a);
    QPointer<TDCScripter> b = a->UsedScripters().value(0);
    ASSERT_TRUE(b);
    // b finds both a and form1 by name, yet lists neither as a used scripter, so the circle does
    // not keep itself alive.
    EXPECT_TRUE(b->UsedScripters().isEmpty());
    EXPECT_NE(b->ScriptRun()->FindItem(QStringLiteral("a")), nullptr);
    EXPECT_NE(b->ScriptRun()->FindItem(QStringLiteral("form1")), nullptr);
    EXPECT_EQ(S->RefCount(), 1);
    S->Free();
    // The object is gone, so the pointer is cleared before the base tear-down can see it.
    S = nullptr;
    EXPECT_TRUE(a.isNull());
    EXPECT_TRUE(b.isNull());
}

TEST_F(UnitsTest, TwoFormsOfAProjectShareOneUnit)
{
    WriteScript(QStringLiteral("app/common.tst"), QStringLiteral("main 0\nvar Shared 5"));
    // Writes a form file and a script with the same base name; the form's class is T plus that
    // name, so Orders gives TOrders. The QFile closes when the lambda returns, which puts the form
    // on disk before either scripter runs.
    auto form = [this](const QString &Name) {
        QFile dfm(App() + Name + QStringLiteral(".dfm"));
        EXPECT_TRUE(dfm.open(QIODevice::WriteOnly));
        dfm.write(ObjectTextToBinary(QStringLiteral("object %1: T%1\n  ClientHeight = 50\n  ClientWidth = 80\nend\n").arg(Name)));
        TDCScripter *s = User(Name + QStringLiteral(".tst"), S);
        // User has written a plain script, so the text with the USEUNIT line is set afterwards and
        // saved over the same file.
        s->Script()->SetText(QStringLiteral("'USEUNIT common\nmain 1"));
        s->Script()->SaveToFile(s->ScriptFile());
        return s;
    };
    S->SetProject(S);
    TDCScripter *one = form(QStringLiteral("Orders"));
    TDCScripter *two = form(QStringLiteral("Clients"));
    one->Run();
    two->Run();
    ASSERT_NE(one->Module(), nullptr);
    EXPECT_EQ(one->Module()->ClassName(), QStringLiteral("TOrders"));
    EXPECT_EQ(two->Module()->ClassName(), QStringLiteral("TClients"));
    QPointer<TDCScripter> common = one->UsedScripters().value(0);
    ASSERT_TRUE(common);
    EXPECT_EQ(two->UsedScripters().value(0), common.data());
    // One reference for each form; S is only the project and holds none.
    EXPECT_EQ(common->RefCount(), 2);
    // The unit's variable is one for both forms.
    common->SetScriptVar(QStringLiteral("Shared"), Variant(9));
    EXPECT_EQ(two->UsedScripters().value(0)->GetScriptVar(QStringLiteral("Shared")), Variant(9));
    // Finish gives the unit back as Stop does: the count goes from 2 to 1, and the second Finish
    // destroys the unit.
    one->Finish();
    ASSERT_TRUE(common);
    EXPECT_EQ(common->RefCount(), 1);
    two->Finish();
    EXPECT_TRUE(common.isNull());
}

} // namespace vel::test
