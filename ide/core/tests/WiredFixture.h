#pragma once
// The main window over velmoraide's real parts, for the tests that drive them together.
#include "ide/core/IdeWiring.h"
#include "ide/core/tests/IdeFixture.h"
#include "ide/options/NewItemDlg.h"
#include <memory>

namespace vel::test {

// The chooser of "Создать..." picks the class by caption.
inline void QueueChosenClass(const QString &ClassCaption)
{
    TDialogService::Instance().QueueFormAnswer(mrOk, [ClassCaption](QObject *f) {
        auto *chooser = static_cast<TNewItemDlg *>(f);
        for (TItemFactory *c : chooser->Classes())
            if (c->Caption == ClassCaption)
                chooser->ItemClass = c;
    });
}

// The class chosen by caption; the item dialog takes name and caption.
inline void QueueNewItem(const QString &ClassCaption, const QString &Name)
{
    QueueChosenClass(ClassCaption);
    TDialogService::Instance().QueueFormAnswer(mrOk, [Name](QObject *f) {
        auto *dlg = static_cast<TNewPrItemDlg *>(f);
        dlg->NEdit->SetText(Name);
        dlg->CEdit->SetText(Name);
        dlg->FieldChange();
    });
}

// The shop opened in a main window over the real parts, its about designer closed.
class IdeWiredFixture : public IdeFixture {
protected:
    struct TWiredIde {
        explicit TWiredIde(const QString &ExecutablePath) : Workbench(ExecutablePath), Form(Workbench.Parts())
        {
            Workbench.Attach(&Form);
        }
        TIdeWorkbench Workbench;
        TIDEForm Form;
    };

    void StartShop()
    {
        const QString shop = MakeShopFile();
        Wired = std::make_unique<TWiredIde>(Path("bin/velmoraide"));
        Wired->Form.InitIDE({shop});
        ASSERT_TRUE(Wired->Form.CurrentProject());
        Wired->Form.CloseAboutDesigner();
    }
    // The window and its parts go before the environment the fixture set up.
    void TearDown() override
    {
        Wired.reset();
        IdeFixture::TearDown();
    }

    std::unique_ptr<TWiredIde> Wired;
};

} // namespace vel::test
