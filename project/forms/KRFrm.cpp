// TKRForm: settings and refresh hooks, form variables, its place in the main window's menus and
// bars, and its private messages.
#include "project/forms/KRFrm.h"
#include "platform/forms/Application.h"
#include "platform/forms/Screen.h"
#include "platform/vcl/ClassRegistry.h"
#include "project/forms/Win_imp.h"
#include <QDebug>

namespace vel {

// The default -1 agrees with the code below: CopyIcon takes it as no image, and
// SetMDIWindowsBarIndex finds no bar for a negative index.
VEL_PUBLISHED(TMDIParams)
{
    p.Property("MDIWindowsBarIndex", &TMDIParams::MDIWindowsBarIndex, &TMDIParams::SetMDIWindowsBarIndex).Default(-1);
    p.Property("MDIMenuList", &TMDIParams::MDIMenuList, &TMDIParams::SetMDIMenuList);
    p.Property("MDIMenuCaption", &TMDIParams::MDIMenuCaption, &TMDIParams::SetMDIMenuCaption);
    p.Property("MDIButtonCaption", &TMDIParams::MDIButtonCaption, &TMDIParams::SetMDIButtonCaption);
    p.Property("ImageList", &TMDIParams::ImageList, &TMDIParams::SetImageList);
    p.Property("ImageIndex", &TMDIParams::ImageIndex, &TMDIParams::SetImageIndex).Default(-1);
    p.Property("MDITabControl", &TMDIParams::MDITabControl, &TMDIParams::SetMDITabControl);
}

// MDIParams is an object property: its setter copies the values into the form's own TMDIParams and
// never takes over the object passed in.
VEL_PUBLISHED(TKRForm)
{
    p.Event<TNotifyEvent>("OnLoadresource", &TKRForm::OnLoadresource);
    p.Event<TSetFormParamsEvent>("OnSetFormParams", &TKRForm::OnSetFormParams);
    p.Event<TNotifyEvent>("OnRestoreSetting", &TKRForm::OnRestoreSetting);
    p.Event<TNotifyEvent>("OnStoreSetting", &TKRForm::OnStoreSetting);
    p.Event<TNotifyEvent>("OnRefreshData", &TKRForm::OnRefreshData);
    p.Property("MDIParams", &TKRForm::MDIParams, &TKRForm::SetMDIParams);
    p.Property("ReportName", &TKRForm::ReportName, &TKRForm::SetReportName);
    p.Property("SaveFile", &TKRForm::SaveFile, &TKRForm::SetSaveFile);
    p.Property("StayonTopAction", &TKRForm::StayonTopAction, &TKRForm::SetStayonTopAction);
    p.Property("Variablist", &TKRForm::Variablist, &TKRForm::SetVariablist);
}

// ------------------------------------------------------------------ character sets

void PropagateCharset(TComponent *Component, const QString &PropName, TFontCharset Charset)
{
    // Null stands for the whole application: each component in its list is walked in turn.
    if (!Component) {
        for (TComponent *c : Application->ComponentList())
            PropagateCharset(c, PropName, Charset);
        return;
    }
    // The property is looked up by name, so a component without it, or with something other than a
    // TFont under that name, is passed over. Its own components are still visited below.
    if (const TPropInfo *prop = GetPropInfo(Component, PropName); prop && prop->GetObject)
        if (auto *font = dynamic_cast<TFont *>(GetObjectProp(Component, prop)))
            font->SetCharset(Charset);
    for (TComponent *c : Component->ComponentList())
        PropagateCharset(c, PropName, Charset);
}

// Makes one full walk for each property name. A null component reaches every form, as in
// PropagateCharset.
void PropagateFontCharset(TComponent *Component, TFontCharset Charset)
{
    for (const char *name : {"Font", "GroupFont", "HeaderFont", "BandFont", "PreviewFont", "ItemFont"})
        PropagateCharset(Component, QString::fromLatin1(name), Charset);
}

// Catches Exception only; anything else still reaches the caller. Steps that must not hold each
// other up need a call each, since an error skips the rest of its own Call.
void IgnoringErrors(const std::function<void()> &Call)
{
    try {
        Call();
    } catch (const Exception &e) {
        // Tidying up window lists and refreshes must not stop the form; the developer sees why.
        qWarning().noquote() << "Form:" << e.Message();
    }
}

// ------------------------------------------------------------------ TMDIParams

TMDIParams::~TMDIParams() = default;

// False also when there is no form, so a setter that goes on to use FForm has to test it
// separately.
bool TMDIParams::Designing() const
{
    return FForm && FForm->Designing();
}

// Copies the fields without running the setters, so no button, menu entry or caption changes here.
// A null source or one of another type is ignored.
void TMDIParams::Assign(TPersistent *Source)
{
    auto *s = dynamic_cast<TMDIParams *>(Source);
    if (!s)
        return;
    FImageIndex = s->FImageIndex;
    FMDIWindowsBarIndex = s->FMDIWindowsBarIndex;
    FMDIMenuCaption = s->FMDIMenuCaption;
    FMDIButtonCaption = s->FMDIButtonCaption;
    FMDIMenuList = s->FMDIMenuList;
    FImageList = s->FImageList;
}

void TMDIParams::SetMDIWindowsBarIndex(qint32 Value)
{
    // The value is kept even if there is no form or main form yet to show a button on.
    FMDIWindowsBarIndex = Value;
    if (Designing() || !FForm)
        return;
    TCustomForm *main = Application->MainForm();
    if (!main)
        return;
    // Each bar manager of the main form is tried, and the last one with enough bars wins: index 2
    // needs at least three bars. If none fits, FBar keeps its value.
    for (TComponent *c : main->ComponentList())
        if (auto *manager = dynamic_cast<TdxBarManager *>(c); manager && Value >= 0 && manager->BarCount() > Value)
            FBar = manager->Bar(Value);
    // A second index moves nothing: the button stays on the bar it was made for.
    if (FBar && !FButton) {
        CreateWindowButton();
        FBar->BeginUpdate();
        FBar->AddItemLink(FButton);
        FBar->EndUpdate();
    }
}

void TMDIParams::CreateWindowButton()
{
    // The application owns the button, so it doesn't go away with the form; RemoveFromWindowLists
    // has to free it.
    auto *button = new TdxBarButton(Application);
    // ShowWindow finds the form to show through Data.
    button->Data = FForm;
    button->OnClick = TNotifyEvent::Bind<&TMDIParams::ShowWindow>(this);
    button->SetButtonStyle(bsChecked);
    // With a shared group and AllowAllUp off, the window buttons act like radio buttons: pressing
    // one releases the others, and one stays down.
    button->SetAllowAllUp(false);
    button->SetGroupIndex(10);
    button->SetPaintStyle(psCaptionGlyph);
    button->SetCaption(FMDIButtonCaption);
    // FButton has to be set before CopyIcon runs, because that fills the glyph only of the button
    // stored there.
    FButton = button;
    button->SetDown(true);
    CopyIcon();
}

void TMDIParams::ShowWindow(TObject *Sender)
{
    TCustomForm *main = Application->MainForm();
    // Drawing is held back while the form comes up and refreshes. The lock has to be released on
    // both ways out, so the catch block below unlocks before passing the error on.
    const bool locked = main && LockWindowUpdate(main->Handle());
    auto *button = dynamic_cast<TdxBarButton *>(Sender);
    try {
        if (button && button->Data) {
            auto *form = dynamic_cast<TKRForm *>(button->Data.data());
            // A form already being destroyed is left alone, even though its button can still be
            // clicked.
            if (form && !form->Destroying()) {
                form->Show();
                // Sent and not posted, so the refresh is finished before drawing is allowed again.
                // The form receives it in WndProc.
                SendMessage(form->Handle(), SX_REFRESHDATA, 0, 0);
            }
        }
    } catch (...) {
        if (locked)
            LockWindowUpdate(0);
        throw;
    }
    if (locked)
        LockWindowUpdate(0);
}

void TMDIParams::CopyIcon()
{
    // -1 means no image, and the index must be below the count: a list of 16 images allows up to
    // 15. Out of range, the present icon stays.
    if (!FForm || !FImageList || FImageIndex == -1 || FImageIndex >= FImageList->Count())
        return;
    FImageList->GetIcon(FImageIndex, FForm->Icon());
    // The button may not exist yet. CreateWindowButton calls this method again once it does, so
    // list, index and button can come in any order.
    if (FButton)
        FImageList->GetIcon(FImageIndex, FButton->Glyph());
}

// Gives -1 both without a tab control and when the form has no tab, so a result of 0 or more also
// proves that FMDITabControl is set.
int TMDIParams::FormTab() const
{
    return FMDITabControl ? FMDITabControl->IndexOfObject(static_cast<TComponent *>(FForm)) : -1;
}

void TMDIParams::SetImageIndex(qint32 Value)
{
    FImageIndex = Value;
    if (Designing())
        return;
    CopyIcon();
    // The tab takes its picture from the tab control's own image list, so the index is checked
    // against that list and not against FImageList.
    if (FMDITabControl && FMDITabControl->Images() && FImageIndex >= 0 &&
        FImageIndex < FMDITabControl->Images()->Count())
        if (const int tab = FormTab(); tab >= 0)
            FMDITabControl->SetTabImageIndex(tab, FImageIndex);
}

void TMDIParams::SetImageList(TImageList *Value)
{
    FImageList = Value;
    // The list may be set after the index; the icon that SetImageIndex couldn't copy then is
    // copied now.
    if (!Designing() && FImageIndex != -1)
        CopyIcon();
}

void TMDIParams::SetMDIButtonCaption(const QString &Value)
{
    FMDIButtonCaption = Value;
    if (Designing())
        return;
    if (FBar && FButton)
        FButton->SetCaption(Value);
    if (FMDITabControl) {
        // The first caption set while a tab control is present creates the form's tab; later ones
        // rename it.
        if (const int tab = FormTab(); tab >= 0)
            FMDITabControl->SetTabCaption(tab, Value);
        else
            FMDITabControl->AddTab(Value, FForm);
    }
}

void TMDIParams::SetMDIMenuCaption(const QString &Value)
{
    FMDIMenuCaption = Value;
    if (Designing())
        return;
    // Only an existing entry is renamed here; adding one is left to SetMDIMenuList. The form's
    // caption follows the menu caption in either case.
    if (FMDIMenuList) {
        const int i = FMDIMenuList->Items()->IndexOfObject(static_cast<TComponent *>(FForm));
        if (i >= 0)
            FMDIMenuList->Items()->Put(i, Value);
    }
    if (FForm)
        FForm->SetCaption(Value);
}

void TMDIParams::SetMDIMenuList(TdxBarListItem *Value)
{
    if (Designing()) {
        FMDIMenuList = Value;
        return;
    }
    // The entry has to be taken out while the old list is still known, since the pointer is
    // overwritten below.
    if (!Value && FMDIMenuList) {
        const int i = FMDIMenuList->Items()->IndexOfObject(static_cast<TComponent *>(FForm));
        if (i >= 0)
            FMDIMenuList->Items()->Delete(i);
    }
    FMDIMenuList = Value;
    // Only MDI children are listed, and the lookup keeps a form from being entered twice when the
    // same list is set again.
    if (Value && FForm && FForm->FormStyle() == fsMDIChild && Value->Items()->IndexOfObject(static_cast<TComponent *>(FForm)) < 0)
        Value->Items()->AddObject(FMDIMenuCaption, static_cast<TComponent *>(FForm));
}

void TMDIParams::RemoveFromWindowLists()
{
    // Menu entry, button and tab are removed under separate guards, so an error in one still lets
    // the others go.
    IgnoringErrors([&] {
        if (FMDIMenuList) {
            const int i = FMDIMenuList->Items()->IndexOfObject(static_cast<TComponent *>(FForm));
            if (i >= 0)
                FMDIMenuList->Items()->Delete(i);
        }
    });
    IgnoringErrors([&] {
        if (FBar && FButton) {
            // The handler is bound to this object, so it is cleared before the button is taken off
            // its bar and freed.
            FButton->OnClick = {};
            FBar->RemoveItemLink(FButton);
            FButton->Free();
        }
    });
    IgnoringErrors([&] {
        if (const int tab = FormTab(); tab >= 0)
            FMDITabControl->DeleteTab(tab);
    });
}

// ------------------------------------------------------------------ TKRForm

TKRForm::TKRForm(TComponent *AOwner)
    : TForm(AOwner),
      FMDIParams(new TMDIParams(this)),
      FVariablist(new TVariablist(static_cast<TPersistent *>(this)))
{
    // A form made in code is never loaded from a stream, so this call sets it up. A form that is
    // read gets the same treatment again from Loaded.
    CreationTail();
}

TKRForm::~TKRForm()
{
    delete FMDIParams;
    delete FVariablist;
}

void TKRForm::Loaded()
{
    TForm::Loaded();
    // The stream may have brought a caption, fonts and buttons that the constructor's call
    // couldn't see, so the steps are repeated.
    CreationTail();
}

// What follows the reading of the form: its caption, the main form's character set,
// and bar buttons whose own click handler would hide their action.
void TKRForm::CreationTail()
{
    // While the form is still being read its caption isn't final, so the work waits for Loaded.
    if (Designing() || IsLoading())
        return;
    // The application's title, unless a stream read since gave the window a caption of its
    // own. A standard layout's placeholder gives way too: the caption that names a form class
    // of the runtime or of this form ("frmGuide" of TfrmGuide, read while a derived layout is
    // being made). A project's form captioned with its own name (as a new form is) keeps it.
    const QString asClass = QStringLiteral("T") + Caption();
    bool placeholder = !Caption().isEmpty() && GetClass(asClass) != nullptr;
    // The form's own class and its ancestors are compared by name, ignoring case, so a class
    // missing from the registry is recognised too: caption "krform" gives "Tkrform", which matches
    // TKRForm.
    for (TClass c = ClassType(); c && !placeholder; c = c->ClassParent())
        placeholder = asClass.compare(c->ClassName(), Qt::CaseInsensitive) == 0;
    if (Caption().isEmpty() || placeholder) {
        SetCaption(Application->Title());
        // Remembers that the caption is only the application's title, so that SetName may replace
        // it with the form's first name.
        FTitleCaption = true;
    }
    // The main form is the source of the character set, so it doesn't take it from itself.
    if (TCustomForm *main = Application->MainForm(); main && main != this) {
        Font()->SetCharset(main->Font()->Charset());
        PropagateFontCharset(this, Font()->Charset());
    }
    for (TComponent *c : ComponentList())
        if (auto *b = dynamic_cast<TdxBarButton *>(c); b && b->Action() && b->OnClick.Code)
            b->OnClick = {};
}

// A new form shows its name once it gets one, not the title its constructor gave it; a
// designed form whose caption is its name keeps following it. A stream read keeps its own.
void TKRForm::SetName(const QString &NewName)
{
    // Worked out before the name changes, because the old name is compared with the caption. In
    // the designer, a form named and captioned "Form1" and renamed "Main" gets the caption "Main";
    // one captioned "Till" keeps it.
    const bool follow = !IsLoading() && ((Name().isEmpty() && FTitleCaption && Caption() == Application->Title()) ||
                                         (Designing() && !Name().isEmpty() && Caption() == Name()));
    TForm::SetName(NewName);
    // The caption follows only if the base class really took the new name.
    if (follow && Name() == NewName)
        SetCaption(NewName);
}

void TKRForm::TakeMainFormCharset()
{
    TCustomForm *main = Application->MainForm();
    if (Designing() || !main || main == this)
        return;
    // The form's own font comes first, and its character set is then handed on to the components.
    Font()->SetCharset(main->Font()->Charset());
    PropagateFontCharset(this, Font()->Charset());
}

void TKRForm::CreatePeer(QWidget *ParentWidget)
{
    if (!Designing())
        DockBars(this);
    TForm::CreatePeer(ParentWidget);
}

void TKRForm::AfterCreateEvents()
{
    if (Designing())
        return;
    // Settings are restored before resources are loaded. The character set comes last, so it also
    // covers fonts that the two handlers have changed.
    TNotifyEvent::Call(OnRestoreSetting, this);
    TNotifyEvent::Call(OnLoadresource, this);
    TakeMainFormCharset();
}

void TKRForm::AfterDestroyEvents()
{
    if (!Designing())
        TNotifyEvent::Call(OnStoreSetting, this);
}

void TKRForm::Loadresource()
{
    // Here the character set comes before the event, the reverse of AfterCreateEvents, so the
    // handler has the last word.
    TakeMainFormCharset();
    TNotifyEvent::Call(OnLoadresource, this);
}

void TKRForm::SetFormParams(TObject *ObjValue1, TObject *ObjValue2, TObject *ObjValue3, const Variant &Value1,
                            const Variant &Value2, const Variant &Value3, const Variant &Value4,
                            const Variant &Value5, const Variant &Value6, const Variant &Value7)
{
    if (!Designing())
        TSetFormParamsEvent::Call(OnSetFormParams, this, ObjValue1, ObjValue2, ObjValue3, Value1, Value2, Value3,
                                  Value4, Value5, Value6, Value7);
}

void TKRForm::SetFormStyle(TFormStyle Style)
{
    // Only fsMDIChild needs the way of its own below, where SetFormStyleDirect goes round the base
    // setter. At run time a window made for another style is destroyed first.
    if (Style != fsMDIChild) {
        TForm::SetFormStyle(Style);
        return;
    }
    // No check for an MDI parent: the form item makes one the main form before loading.
    if (Style != FormStyle() && !Designing() && Peer())
        DestroyPeer();
    SetFormStyleDirect(fsMDIChild);
}

void TKRForm::SetMDIParams(TMDIParams *Value)
{
    if (!Value)
        return;
    // The values go through the setters, so button, menu entry and icon change at once. The list
    // comes before the menu caption, so an entry added with the old caption is renamed by the next
    // call.
    FMDIParams->SetMDIWindowsBarIndex(Value->MDIWindowsBarIndex());
    FMDIParams->SetMDIMenuList(Value->MDIMenuList());
    FMDIParams->SetMDIMenuCaption(Value->MDIMenuCaption());
    FMDIParams->SetMDIButtonCaption(Value->MDIButtonCaption());
    FMDIParams->SetImageList(Value->ImageList());
    FMDIParams->SetImageIndex(Value->ImageIndex());
}

void TKRForm::RefreshIgnoringErrors()
{
    IgnoringErrors([&] { TNotifyEvent::Call(OnRefreshData, this); });
}

void TKRForm::Activate()
{
    TForm::Activate();
    // The button is already down while the form stays the current one, so coming back to it
    // without a switch causes no refresh here.
    if (TdxBarButton *button = FMDIParams->WindowButton(); button && !button->Down() && !Destroying()) {
        RefreshIgnoringErrors();
        button->SetDown(true);
    }
    // With a tab control the data is refreshed on each activation, even if the form has no tab.
    if (TcxTabControl *tabs = FMDIParams->MDITabControl()) {
        if (const int tab = tabs->IndexOfObject(this); tab >= 0)
            tabs->SetTabIndex(tab);
        RefreshIgnoringErrors();
    }
}

void TKRForm::DoClose(TCloseAction &Action)
{
    // The base class goes first, so the action tested below is the one its close handling settled
    // on.
    TForm::DoClose(Action);
    // The item takes over only for an MDI child that is about to be freed at run time. In the
    // other cases, such as a form with no item, the action stands.
    if (Designing() || Action != caFree || FormStyle() != fsMDIChild || !FormItem)
        return;
    // The item closes the form: unloading keeps the item object in its project.
    Action = caNone;
    // Has to come before Release, which acts after the current message and goes by this setting to
    // keep or free the item object.
    FormItem->SetInstance(false);
    FormItem->Release();
}

void TKRForm::DoDestroy()
{
    if (!Designing()) {
        // The lists hold pointers to this form, so it is taken out of them before the settings are
        // stored and the base class goes on with the destruction.
        FMDIParams->RemoveFromWindowLists();
        TNotifyEvent::Call(OnStoreSetting, this);
    }
    TForm::DoDestroy();
}

void TKRForm::WndProc(TMessage &Message)
{
    // The three private messages end here and never reach the base class.
    switch (Message.Msg) {
    case SX_LOADRESOURCE: SXLoadresource(); return;
    case SX_REFRESHDATA: SXRefreshdata(); return;
    case SX_CLOSEAPPLICATION: SXCloseApplication(); return;
    default: TForm::WndProc(Message);
    }
}

void TKRForm::SXLoadresource()
{
    TCustomForm *main = Application->MainForm();
    if (!Designing() && main && main != this) {
        // ParentFont comes first, because switching it on can replace the font; the character set
        // and name set afterwards then hold. Unlike TakeMainFormCharset, this takes over the font
        // name as well.
        SetParentFont(main->ParentFont());
        Font()->SetCharset(main->Font()->Charset());
        Font()->SetName(main->Font()->Name());
        PropagateFontCharset(this, Font()->Charset());
    }
    TNotifyEvent::Call(OnLoadresource, this);
}

void TKRForm::SXRefreshdata()
{
    // A refresh can still arrive while the form is going away, and the handler must not run then.
    if (!Destroying())
        RefreshIgnoringErrors();
}

void TKRForm::SXCloseApplication()
{
    if (Destroying())
        return;
    // The form is brought up first, so that a question asked by its close handler appears over the
    // window it concerns.
    Show();
    bool canClose = true;
    TCloseQueryEvent::Call(OnCloseQuery, this, canClose);
    // Without a handler the form is freed. A handler keeps it open by refusing in OnCloseQuery or
    // by setting another action, such as caHide.
    TCloseAction action = caFree;
    TCloseEvent::Call(OnClose, this, action);
    // The message may come from inside this form's own handlers: the free waits for the loop.
    if (canClose && action == caFree)
        Release();
}

// Has to run before a stream that names these classes is read, since the reader finds a class by
// its registered name.
void RegisterKRFormClasses()
{
    RegisterClasses<TKRForm>();
    RegisterDxBarsClasses();
    RegisterFormVarsClasses();
}

} // namespace vel
