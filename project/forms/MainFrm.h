#pragma once
// The main window of an application project: a ribbon form whose window menu and
// bars follow the open forms; closing it releases its project.
#include "project/forms/KRFrm.h"

namespace vel {

// Stand-in for the suite's ribbon form: a form with a bar manager of its own.
class TdxRibbonForm : public TForm {
    VEL_CLASS(TdxRibbonForm, TForm)
public:
    explicit TdxRibbonForm(TComponent *AOwner) : TForm(AOwner) {}
};

class TMainForm : public TdxRibbonForm {
    VEL_CLASS(TMainForm, TdxRibbonForm)

public:
    explicit TMainForm(TComponent *AOwner);
    ~TMainForm() override;

    TdxBarListItem *MDIMenuList() const { return FMDIMenuList; }
    void SetMDIMenuList(TdxBarListItem *Value);
    bool ShowMdiMaximized() const { return FShowMdiMaximized; }
    void SetShowMdiMaximized(bool v) { FShowMdiMaximized = v; }
    TVariablist *Variablist() const { return FVariablist; }
    void SetVariablist(TVariablist *v) { FVariablist->Assign(v); }
    TMethod OnLoadresource, OnRestoreSetting, OnStoreSetting, OnRefreshData;

    // The root item whose main window this is.
    IKRProjectRoot *Project = nullptr;
    void SetProject(IKRProjectRoot *Value) { Project = Value; }

    virtual void ActivateNext();
    virtual void ActivateMainForm();

    void StdExitExecute(TObject *Sender);
    void StdAboutExecute(TObject *Sender);
    void CloseAppExecute(TObject *Sender);

    void Activate() override;
    void WndProc(TMessage &Message) override;
    void Loaded() override;
    bool Designing() const { return ComponentState().Contains(csDesigning); }

protected:
    // The window shows the bars of its bar managers as tool bars along its top.
    void CreatePeer(QWidget *ParentWidget) override;
    void DoClose(TCloseAction &Action) override;
    void DoDestroy() override;

private:
    void Started();
    void DetachMenuList();
    void MenuListGetData(TObject *Sender);
    void MenuListClick(TObject *Sender);
    void SXLoadresource();

    QPointer<TdxBarListItem> FMDIMenuList;
    bool FShowMdiMaximized = false;
    TVariablist *FVariablist;
};

// Makes Form the application's main form when it is not already.
void SetMainForm(TCustomForm *Form);
// The main window of the project after Root among the open projects (before it when Root
// is the last); nothing when Root is the only one.
TMainForm *NextMainForm(IKRProjectRoot *Root);
// Folder and file joined as the help file is: "/" after a folder not ending in one,
// nothing after an empty folder.
QString JoinHelpPath(const QString &Folder, const QString &File);

void RegisterMainFormClasses();

} // namespace vel
