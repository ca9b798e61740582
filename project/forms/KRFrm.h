#pragma once
// The base of every project form: settings and refresh hooks, form variables, a place
// in the main window's window menu, window bar and tab control, and the three private
// messages through which scripts and the runtime address all open forms.
#include "platform/forms/Forms.h"
#include "kernel/FIBActions.h"
#include "platform/cx/DxBars.h"
#include "project/forms/KRFormLinks.h"
#include "project/forms/UformVars.h"

namespace vel {

class TKRForm;

// The private form messages (scripts send them with SendMessage).
constexpr quint32 SX_LOADRESOURCE = 0x0464;
constexpr quint32 SX_REFRESHDATA = 0x0465;
constexpr quint32 SX_CLOSEAPPLICATION = 0x0466;

// The type of OnSetFormParams is the kernel's form event (the data-set actions declare it).
using TSetFormParamsEvent = TNotifyEventForm;

// Sets the character set of the font property PropName of Component and of everything
// it owns (with no component: of the application's components).
void PropagateCharset(TComponent *Component, const QString &PropName, TFontCharset Charset);
// The same for every font property the forms know: "Font", "GroupFont", "HeaderFont",
// "BandFont", "PreviewFont", "ItemFont".
void PropagateFontCharset(TComponent *Component, TFontCharset Charset);

// Runs a handler whose errors the forms drop (refreshes, window lists, stored settings).
void IgnoringErrors(const std::function<void()> &Call);

// Where a form appears in the main window's window lists.
class TMDIParams : public TPersistent {
    VEL_CLASS(TMDIParams, TPersistent)

public:
    TMDIParams() = default;
    explicit TMDIParams(TKRForm *Form) : FForm(Form) {}
    ~TMDIParams() override;
    void Assign(TPersistent *Source) override;

    qint32 MDIWindowsBarIndex() const { return FMDIWindowsBarIndex; }
    void SetMDIWindowsBarIndex(qint32 Value);
    TdxBarListItem *MDIMenuList() const { return FMDIMenuList; }
    void SetMDIMenuList(TdxBarListItem *Value);
    QString MDIMenuCaption() const { return FMDIMenuCaption; }
    void SetMDIMenuCaption(const QString &Value);
    QString MDIButtonCaption() const { return FMDIButtonCaption; }
    void SetMDIButtonCaption(const QString &Value);
    TImageList *ImageList() const { return FImageList; }
    void SetImageList(TImageList *Value);
    qint32 ImageIndex() const { return FImageIndex; }
    void SetImageIndex(qint32 Value);
    TcxTabControl *MDITabControl() const { return FMDITabControl; }
    void SetMDITabControl(TcxTabControl *Value) { FMDITabControl = Value; }

    TKRForm *Form() const { return FForm; }
    TdxBar *WindowBar() const { return FBar; }
    TdxBarButton *WindowButton() const { return FButton; }
    // The window button's click: shows its form and refreshes it.
    void ShowWindow(TObject *Sender);
    // Takes the form out of the window menu, window bar and tab control (errors dropped).
    void RemoveFromWindowLists();

private:
    friend class TKRForm;
    bool Designing() const;
    void CreateWindowButton();
    void CopyIcon();
    int FormTab() const;

    TKRForm *FForm = nullptr;
    qint32 FMDIWindowsBarIndex = -1;
    QPointer<TdxBarListItem> FMDIMenuList;
    QString FMDIMenuCaption;
    QString FMDIButtonCaption;
    QPointer<TImageList> FImageList;
    qint32 FImageIndex = -1;
    QPointer<TcxTabControl> FMDITabControl;
    TdxBar *FBar = nullptr;
    QPointer<TdxBarButton> FButton;
};

class TKRForm : public TForm {
    VEL_CLASS(TKRForm, TForm)

public:
    explicit TKRForm(TComponent *AOwner);
    ~TKRForm() override;

    TMethod OnLoadresource, OnSetFormParams, OnRestoreSetting, OnStoreSetting, OnRefreshData;
    TMDIParams *MDIParams() const { return FMDIParams; }
    void SetMDIParams(TMDIParams *Value);
    QString ReportName() const { return FReportName; }
    void SetReportName(const QString &v) { FReportName = v; }
    QString SaveFile() const { return FSaveFile; }
    void SetSaveFile(const QString &v) { FSaveFile = v; }
    TBasicAction *StayonTopAction() const { return FStayonTopAction; }
    void SetStayonTopAction(TBasicAction *v) { FStayonTopAction = v; }
    TVariablist *Variablist() const { return FVariablist; }
    void SetVariablist(TVariablist *v) { FVariablist->Assign(v); }

    // The form item that loaded this form; empty otherwise.
    IKRProjectItem *FormItem = nullptr;

    // Overridden by the standard forms; the base does nothing.
    virtual void ShowSearchPanel(int Mode) {}
    virtual void SetResources(int Language) {}
    virtual QString GetSearchtext() { return QString(); }

    // Run by the item around the form's own create and destroy handlers.
    void AfterCreateEvents();
    void AfterDestroyEvents();
    void Loadresource();
    void SetFormParams(TObject *ObjValue1, TObject *ObjValue2, TObject *ObjValue3, const Variant &Value1,
                       const Variant &Value2, const Variant &Value3, const Variant &Value4, const Variant &Value5,
                       const Variant &Value6, const Variant &Value7);
    void SetFormStyle(TFormStyle Style) override;

    void WndProc(TMessage &Message) override;
    void Activate() override;
    void Loaded() override;
    void SetName(const QString &NewName) override;
    bool Designing() const { return ComponentState().Contains(csDesigning); }
    bool Destroying() const { return ComponentState().Contains(csDestroying); }

protected:
    // The window shows the bars of its bar managers as tool bars along its top.
    void CreatePeer(QWidget *ParentWidget) override;
    void DoClose(TCloseAction &Action) override;
    void DoDestroy() override;
    // MDI children may be hidden and shown.
    void VisibleChanging() override {}

private:
    void CreationTail();
    void TakeMainFormCharset();
    void RefreshIgnoringErrors();
    void SXLoadresource();
    void SXRefreshdata();
    void SXCloseApplication();

    TMDIParams *FMDIParams;
    bool FTitleCaption = false;  // the caption is the title the constructor gave
    TVariablist *FVariablist;
    QString FReportName, FSaveFile;
    QPointer<TBasicAction> FStayonTopAction;
};

void RegisterKRFormClasses();

} // namespace vel
