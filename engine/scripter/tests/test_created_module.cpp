// A module the scripter makes itself from the module file beside its script:
// its creation event after the load, its end when the script ends or an
// error is cancelled, and the close hook.
#include "ScripterFixture.h"
#include "platform/forms/Forms.h"
#include <QCoreApplication>

namespace vel::test {

namespace {

// Makes a form in place of reading the module file, and records what was asked.
class TModuleScripter : public TDCScripter {
public:
    using TDCScripter::TDCScripter;
    TComponent *LoadModule(const QString &FilerID, const QString &FileName) override
    {
        AskedFor = FileName;
        auto *form = new TForm(nullptr);
        form->SetName(QStringLiteral("Form1"));
        form->OnCreate = TNotifyEvent::FromFunction([this](TObject *) { CreatedWhileLoaded = ScriptRun() != nullptr; });
        Made = form;
        return form;
    }
    QString AskedFor;
    QPointer<TForm> Made;
    bool CreatedWhileLoaded = false;
};

} // namespace

class CreatedModuleTest : public ScripterTest {
protected:
    void SetUp() override
    {
        ScripterTest::SetUp();
        S->Free();
        M = new TModuleScripter(nullptr);
        S = M;
        S->SetLanguage(QString());
        S->SetFileName(WriteScript(QStringLiteral("form1.tst"), QStringLiteral("main 1\n") + Fail));
    }
    const QString Fail = QStringLiteral("fail Boom 0 0 broken");
    TModuleScripter *M = nullptr;
};

TEST_F(CreatedModuleTest, TheModuleIsMadeFromTheFileBesideTheScriptAndCreatedAfterTheLoad)
{
    EXPECT_EQ(S->Run(), Variant(1));
    EXPECT_TRUE(M->AskedFor.endsWith(QStringLiteral("/form1.dfm")));
    ASSERT_FALSE(M->Made.isNull());
    EXPECT_EQ(S->Module(), M->Made.data());
    EXPECT_TRUE(S->ModuleCreated());
    EXPECT_TRUE(M->CreatedWhileLoaded);  // OnCreate ran once the load was complete
    EXPECT_NE(S->ScriptRun()->FindItem(QStringLiteral("Form1")), nullptr);
    // A second call makes no second module.
    M->CreatedWhileLoaded = false;
    S->Run();
    EXPECT_FALSE(M->CreatedWhileLoaded);
    // Ending the script frees the module the scripter made.
    QPointer<TForm> form = M->Made;
    S->StopScripts();
    EXPECT_TRUE(form.isNull());
    EXPECT_EQ(S->Module(), nullptr);
    EXPECT_FALSE(S->ModuleCreated());
}

TEST_F(CreatedModuleTest, ACancelledErrorReleasesTheModuleTheScripterMade)
{
    S->Run();
    QPointer<TForm> form = M->Made;
    TDialogService::Instance().QueueAnswer(mrCancel);
    S->CallNoParamsMethod(QStringLiteral("Boom"));
    EXPECT_TRUE(S->RunFailed());
    EXPECT_FALSE(form.isNull());  // released, not freed under the running script
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(form.isNull());
    EXPECT_EQ(S->Module(), nullptr);
}

TEST_F(CreatedModuleTest, TheCloseHookOfARootLetsTheFormFreeItself)
{
    S->SetProject(S);
    S->Run();
    bool savedCalled = false;
    M->Made->OnClose = TCloseEvent::FromFunction([&](TObject *, TCloseAction &) { savedCalled = true; });
    S->HookClose();
    TCloseAction action = caHide;
    TCloseEvent::Call(M->Made->OnClose, M->Made.data(), action);
    EXPECT_TRUE(savedCalled);
    EXPECT_EQ(action, caFree);
    EXPECT_FALSE(S->ModuleCreated());
    action = caNone;
    TCloseEvent::Call(M->Made->OnClose, M->Made.data(), action);
    EXPECT_EQ(action, caNone);
    S->Stop();
    M->Made->Free();
    QCoreApplication::sendPostedEvents();
    S = nullptr;  // a root frees itself with its module
}

} // namespace vel::test
