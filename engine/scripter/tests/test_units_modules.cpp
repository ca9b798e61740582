// The module made from the module file beside a script: its run-time class
// named by the stream, further instances of it, the lookup of components in
// other modules, and the class outliving its scripter while instances live.
#include "ScripterFixture.h"
#include "engine/registry/ScriptNameRegistry.h"
#include "engine/scripter/ScriptUnitForms.h"
#include "platform/forms/Application.h"
#include "platform/forms/Menus.h"
#include "platform/forms/StdCtrls.h"
#include "platform/vcl/ObjectText.h"
#include <QFile>

namespace vel::test {

namespace {

const char *const FormText = R"(object Form1: TForm1
  Left = 10
  Top = 20
  Caption = 'Hello'
  ClientHeight = 120
  ClientWidth = 200
  object Button1: TButton
    Left = 8
    Top = 8
    Caption = 'OK'
  end
end
)";

const char *const DataModuleText = R"(object DataModule1: TDataModule1
  OldCreateOrder = False
  Height = 150
  Width = 215
  object Timer1: TTimer
  end
end
)";

} // namespace

// Tests share S, the scripter under test, and Loaded, which the handler from Watch fills. The
// handler belongs to one scripter, so a test that puts another one into S has to call Watch again
// before it can expect loads to be recorded.
class ModulesTest : public ScripterTest {
protected:
    void SetUp() override
    {
        // Watch dereferences S, so the base set-up stays ahead of it.
        ScripterTest::SetUp();
        RegisterFormsClasses();
        Watch(S);
    }
    void Watch(TDCScripter *Scripter)
    {
        Scripter->SetLanguage(QString());
        // The handler captures the fixture, so a watched scripter must not load a module once the
        // fixture is gone.
        Scripter->OnModuleLoaded = TModuleLoadedProc::FromFunction(
            [this](TObject *, TComponent *Module, const QString &ClassName) {
                // One entry per load, such as "Form1:TForm1". The second half is the class name
                // handed to the handler, which can differ from the object's own class: a handler
                // may have the form made as a plain TForm and the entry still says TForm1.
                Loaded << Module->Name() + QLatin1Char(':') + ClassName;
            });
    }
    // form1.tst with its module file made from Text.
    void WriteForm(const char *Text, const QString &Script = QStringLiteral("main 1"))
    {
        // The default script "main 1" gives Variant(1) from Run. Script and module file share the
        // base name form1, which is what pairs them.
        S->SetFileName(WriteScript(QStringLiteral("form1.tst"), Script));
        QFile dfm(ScriptDir.path() + QStringLiteral("/form1.dfm"));
        ASSERT_TRUE(dfm.open(QIODevice::WriteOnly));
        // The text goes to disk in its binary form. The QFile closes at the end of this helper, so
        // the data is written out before the caller runs the script.
        dfm.write(ObjectTextToBinary(QString::fromUtf8(Text)));
    }
    QStringList Loaded;
};

// Both rounds write the same two file names, the second over the first, so the only difference
// between them is the stream: a form with a button, then a data module with a timer. The class
// name has to follow the stream and the base class the kind of module.
TEST_F(ModulesTest, TheModuleIsMadeUnderARunTimeClassNamedByTheStream)
{
    struct Case {
        const char *Text;
        QString ClassName, Name, Child;
        TClass Base;
    } cases[] = {
        {FormText, QStringLiteral("TForm1"), QStringLiteral("Form1"), QStringLiteral("Button1"),
         TScriptUnitForm::StaticClass()},
        {DataModuleText, QStringLiteral("TDataModule1"), QStringLiteral("DataModule1"), QStringLiteral("Timer1"),
         TScriptUnitDataModule::StaticClass()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(qPrintable(c.ClassName));
        WriteForm(c.Text);
        // The second round must not see anything of the first: the scripter is stopped and the
        // recorded loads are dropped, otherwise Loaded could hold more than the single entry
        // compared below.
        S->Stop();
        Loaded.clear();
        ASSERT_EQ(S->Run(), Variant(1));
        TComponent *module = S->Module();
        ASSERT_NE(module, nullptr);
        EXPECT_EQ(module->ClassName(), c.ClassName);
        // The class carries the stream's name but is built on a compiled base class, so both are
        // checked: the name by text, the ancestry by InheritsFrom.
        EXPECT_TRUE(module->ClassType()->InheritsFrom(c.Base));
        EXPECT_EQ(module->Name(), c.Name);
        EXPECT_NE(module->FindComponent(c.Child), nullptr);
        EXPECT_EQ(S->ModuleClassName(), c.ClassName);
        EXPECT_EQ(S->ModuleClass(), module->ClassType());
        EXPECT_EQ(S->ModuleFileName(), ScriptDir.path() + QStringLiteral("/form1.dfm"));
        EXPECT_TRUE(IsClassRegistered(c.ClassName));
        // The class record leads from an instance back to the scripter that made its class.
        EXPECT_EQ(TScriptModuleClass::Of(module)->Scripter(), S);
        EXPECT_EQ(Loaded, QStringList{c.Name + QLatin1Char(':') + c.ClassName});
        EXPECT_NE(S->ScriptRun()->FindItem(c.Name), nullptr);
        // The script ends: the module it made goes, and with it the class.
        S->Finish();
        EXPECT_EQ(S->Module(), nullptr);
        // The scripter holds a reference to the class in addition to those of the instances, so
        // the name can only be expected to be unregistered after the scripter itself is freed. Its
        // replacement serves the next round and needs watching anew.
        S->Free();
        S = new TDCScripter(nullptr);
        Watch(S);
        EXPECT_FALSE(IsClassRegistered(c.ClassName));
    }
}

// Declining stops only the automatic instance. The class is still built from the stream and
// ModuleFileName still set, so an instance made later through ModuleClass gets its name, its
// button and its load notice as usual.
TEST_F(ModulesTest, DecliningTheModuleStillLetsTheScriptMakeInstancesOfItsClass)
{
    WriteForm(FormText);
    QStringList asked;
    S->OnAutoCreateForm = TAutoCreateFormHandler::FromFunction(
        [&](TObject *, const QString &FileName, const QString &FormClassName, bool &AutoCreate) {
            // Only the bare file name is kept, since the directory is a temporary one and differs
            // between runs.
            asked << ExtractFileName(FileName) + QLatin1Char(':') + FormClassName;
            AutoCreate = false;
        });
    S->Run();
    EXPECT_EQ(asked, QStringList{QStringLiteral("form1.dfm:TForm1")});
    EXPECT_EQ(S->Module(), nullptr);
    EXPECT_TRUE(Loaded.isEmpty());
    EXPECT_EQ(S->ModuleFileName(), ScriptDir.path() + QStringLiteral("/form1.dfm"));
    ASSERT_NE(S->ModuleClass(), nullptr);

    // What the script's TForm1.Create does.
    TComponent *form = S->ModuleClass()->CreateComponent(nullptr);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->Name(), QStringLiteral("Form1"));
    EXPECT_NE(form->FindComponent(QStringLiteral("Button1")), nullptr);
    // UnitModules lists instances made through the class, not the scripter's own module, which is
    // null here. Freeing the form has to take it out of this list and out of the script's named
    // items, as the lines after form->Free() check.
    EXPECT_EQ(S->UnitModules().size(), 1);
    EXPECT_NE(S->ScriptRun()->FindItem(QStringLiteral("Form1")), nullptr);
    EXPECT_EQ(Loaded, QStringList{QStringLiteral("Form1:TForm1")});
    form->Free();
    EXPECT_TRUE(S->UnitModules().isEmpty());
    EXPECT_EQ(S->ScriptRun()->FindItem(QStringLiteral("Form1")), nullptr);
}

// Two questions are asked, each of the scripter's handler first: whether to make the form, then of
// which class. What the first handler leaves in the reference parameter is what the second one
// receives.
TEST_F(ModulesTest, TheScriptersHandlersAskFirstThenTheProcessWideOnes)
{
    WriteForm(FormText);
    QStringList order;
    S->OnAutoCreateForm = TAutoCreateFormHandler::FromFunction(
        [&](TObject *, const QString &, const QString &ClassName, bool &AutoCreate) {
            // AutoCreate arrives already true, hence "own TForm1 yes" in the expected order.
            order << QStringLiteral("own ") + ClassName + (AutoCreate ? QStringLiteral(" yes") : QStringLiteral(" no"));
        });
    GlobalOnAutoCreateForm = TAutoCreateFormHandler::FromFunction(
        [&](TObject *Sender, const QString &, const QString &ClassName, bool &AutoCreate) {
            order << QStringLiteral("global ") + ClassName + (Sender == S ? QStringLiteral(" from S") : QString());
            AutoCreate = true;
        });
    // The form is made as a plain form when a handler says so, the process-wide one having the last word.
    TClass asked = nullptr;
    // The run-time class comes in and null goes out, so the process-wide handler below logs "class
    // none" and then puts TForm in its place.
    S->OnGetFormClass = [&](TObject *, TClass &FormClass) {
        asked = FormClass;
        FormClass = nullptr;
    };
    GlobalOnGetFormClass = [&](TObject *, TClass &FormClass) {
        order << QStringLiteral("class ") + (FormClass ? FormClass->ClassName() : QStringLiteral("none"));
        FormClass = TForm::StaticClass();
    };
    S->Run();
    // The global handlers refer to locals of this test. They are cleared straight after the run,
    // before any check that could leave the function, or a later test would call into a dead stack
    // frame.
    GlobalOnAutoCreateForm = TMethod();
    GlobalOnGetFormClass = nullptr;
    EXPECT_EQ(order, (QStringList{QStringLiteral("own TForm1 yes"), QStringLiteral("global TForm1 from S"),
                                  QStringLiteral("class none")}));
    EXPECT_EQ(asked, S->ModuleClass());
    ASSERT_NE(S->Module(), nullptr);
    // The object is a plain TForm, yet it was filled from the same stream, so it has the button
    // and the name Form1.
    EXPECT_EQ(S->Module()->ClassName(), QStringLiteral("TForm"));
    EXPECT_NE(S->Module()->FindComponent(QStringLiteral("Button1")), nullptr);
    EXPECT_EQ(Loaded, QStringList{QStringLiteral("Form1:TForm1")});
}

// With no alone.dfm beside the script, all the module properties stay empty and the script still
// gives its value. HookAllEvents has to succeed with nothing to hook.
TEST_F(ModulesTest, AScriptWithoutAModuleFileRunsWithoutAModule)
{
    S->SetFileName(WriteScript(QStringLiteral("alone.tst"), QStringLiteral("main 2")));
    EXPECT_EQ(S->Run(), Variant(2));
    EXPECT_EQ(S->Module(), nullptr);
    EXPECT_EQ(S->ModuleClass(), nullptr);
    EXPECT_TRUE(S->ModuleFileName().isEmpty());
    EXPECT_TRUE(S->HookAllEvents());
    EXPECT_TRUE(Loaded.isEmpty());
}

TEST_F(ModulesTest, FurtherInstancesAreNamedApartAndOutliveTheirScripter)
{
    WriteForm(FormText);
    S->Run();
    TScriptModuleClass *record = TScriptModuleClass::Of(S->Module());
    ASSERT_NE(record, nullptr);
    // A QPointer turns null when its object is destroyed, so testing these after the scripter has
    // gone shows whether the instances survived without touching freed memory.
    QPointer<TComponent> second = S->ModuleClass()->CreateComponent(nullptr);
    QPointer<TComponent> third = S->ModuleClass()->CreateComponent(nullptr);
    ASSERT_TRUE(second && third);
    EXPECT_EQ(second->Name(), QStringLiteral("Form1_1"));
    EXPECT_EQ(third->Name(), QStringLiteral("Form1_2"));
    // One for the scripter, then one each for the module Form1, Form1_1 and Form1_2: 1 + 3 = 4.
    // Freeing the second instance below brings it to 3.
    EXPECT_EQ(record->RefCount(), 4);  // the scripter's and three instances
    EXPECT_NE(S->ScriptRun()->FindItem(QStringLiteral("Form1_2")), nullptr);
    EXPECT_EQ(static_cast<TScriptUnitForm *>(second.data())->GetScripter(), S);

    // Closing one instance leaves the class able to make more, bound as before.
    second->Free();
    EXPECT_EQ(record->RefCount(), 3);
    QPointer<TComponent> fourth = S->ModuleClass()->CreateComponent(nullptr);
    // The suffix freed by the second instance is used again: Form1 and Form1_2 are taken, so the
    // next name is Form1_1 and not Form1_3.
    EXPECT_EQ(fourth->Name(), QStringLiteral("Form1_1"));
    EXPECT_NE(S->ScriptRun()->FindItem(QStringLiteral("Form1_1")), nullptr);
    EXPECT_EQ(S->UnitModules().size(), 2);

    // The scripter goes; the instances stay, know it no more, and keep the class.
    S->Free();
    // The fixture's pointer would dangle after the Free, so it is cleared.
    S = nullptr;
    ASSERT_TRUE(third && fourth);
    EXPECT_EQ(static_cast<TScriptUnitForm *>(third.data())->GetScripter(), nullptr);
    EXPECT_TRUE(IsClassRegistered(QStringLiteral("TForm1")));
    third->Free();
    fourth->Free();
    // With the scripter gone only the instances held the class; the last of them takes its
    // registration away.
    EXPECT_FALSE(IsClassRegistered(QStringLiteral("TForm1")));
}

TEST_F(ModulesTest, ANewModuleFileMakesANewClassAndTheOldLivesWithItsInstances)
{
    WriteForm(FormText);
    S->Run();
    QPointer<TComponent> old = S->ModuleClass()->CreateComponent(nullptr);
    // The surviving instance keeps this class alive, so its address cannot be reused and comparing
    // it with the new class below is meaningful.
    TClass oldClass = S->ModuleClass();
    S->StopScripts();  // frees the module it made
    S->Stop();
    auto *again = new TDCScripter(nullptr);
    // The file name is read from the old scripter, so this has to come before that one is freed.
    again->SetFileName(S->ScriptFile());
    S->Free();
    S = again;
    S->Run();
    EXPECT_NE(S->ModuleClass(), oldClass);
    ASSERT_TRUE(old);
    EXPECT_EQ(old->ClassType(), oldClass);
    old->Free();
    // Both classes carry the name TForm1. Releasing the old one must not remove the registration
    // that now belongs to the new one.
    EXPECT_TRUE(IsClassRegistered(QStringLiteral("TForm1")));  // the new class
}

TEST_F(ModulesTest, ReferencesToOtherModulesResolveAmongRunningModulesOfTheProject)
{
    // A form whose pop-up menu lies on a data module of its own.
    const char *text = R"(object Form1: TForm1
  ClientHeight = 120
  ClientWidth = 200
  PopupMenu = Dm.PopupMenu1
end
)";
    auto *dm = new TDataModule(nullptr);
    dm->SetName(QStringLiteral("Dm"));
    // The data module owns the menu, so freeing the module at the end frees the menu too. Both
    // exist before the run, so that Dm.PopupMenu1 in the stream has something to resolve to.
    auto *menu = new TPopupMenu(dm);
    menu->SetName(QStringLiteral("PopupMenu1"));
    WriteForm(text);
    S->Run();
    auto *form = dynamic_cast<TForm *>(S->Module());
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->PopupMenu(), menu);
    // The form goes before the data module whose menu it refers to.
    S->Finish();
    dm->Free();
}

TEST_F(ModulesTest, TheCrossModuleLookupSkipsDesignedModulesAndOtherProjects)
{
    auto make = [](const QString &Name) {
        auto *f = new TForm(nullptr);
        f->SetName(Name);
        return f;
    };
    TForm *alpha = make(QStringLiteral("Alpha"));
    TForm *beta = make(QStringLiteral("Beta"));
    beta->SetDesigning(true);
    TForm *gamma = make(QStringLiteral("Gamma"));
    TForm *delta = make(QStringLiteral("Delta"));
    auto *dm = new TDataModule(nullptr);
    dm->SetName(QStringLiteral("Dm"));
    // Gamma belongs to a running script of another project, Delta to one of this project's.
    auto owner = [](TForm *Module, TDCScripter *Project) {
        auto *s = new TDCScripter(nullptr);
        s->SetLanguage(QStringLiteral("TestScript"));
        s->Script()->SetText(QStringLiteral("main 1"));
        s->SetModule(Module);
        s->SetProject(Project ? Project : s);
        s->Run();
        return s;
    };
    S->SetProject(S);
    TDCScripter *other = owner(gamma, nullptr);
    TDCScripter *same = owner(delta, S);
    struct Case {
        QString Name;
        TComponent *Found;
    } cases[] = {
        {QStringLiteral("alpha"), alpha}, {QStringLiteral("Beta"), nullptr}, {QStringLiteral("Gamma"), nullptr},
        {QStringLiteral("Delta"), delta}, {QStringLiteral("DM"), dm},        {QStringLiteral("Nobody"), nullptr},
    };
    // Names match regardless of case, as "alpha" and "DM" show. Alpha and Dm belong to no scripter
    // and are found; Beta is being designed and Gamma belongs to another project, so both give
    // null just like an unknown name.
    for (const Case &c : cases)
        EXPECT_EQ(S->GlobalFindCompInTheSameModule(c.Name), c.Found) << qPrintable(c.Name);
    // The two scripters are freed while the forms given to them still exist; the forms are freed
    // afterwards by the test that made them.
    other->Free();
    same->Free();
    for (TComponent *c : std::initializer_list<TComponent *>{alpha, beta, gamma, delta, dm})
        c->Free();
}

} // namespace vel::test
