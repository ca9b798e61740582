// The designed forms in the IDE's windows: one designer window per open visual item, placing
// from the main window's palette, the one inspector window following the active designer.
#include "engine/designers/LiteDesigner.h"
#include "ide/options/HelpContexts.h"
#include "ide/core/IdeMain.h"
#include "ide/desktop/Desktop.h"
#include "ide/desktop/WinPos.h"
#include "kernel/CommonEditActions.h"
#include "platform/designer/DesignerWidgets.h"
#include "platform/forms/Controls.h"
#include "platform/designer/PropertyText.h"
#include "platform/vcl/Filer.h"
#include "project/model/FormItems.h"
#include "project/model/ItemFactory.h"
#include <QCloseEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <algorithm>
#include <QEvent>
#include <QVBoxLayout>

namespace vel {

// The window is the designer's edit interface for the main window's common edit commands:
// they do what the keys do on its surface.
class TIdeDesignerWindow : public QWidget, public IClipboard {
public:
    TIdeDesignerWindow(TIDEForm *Ide, TCustomLiteDesigner *Designer)
        : QWidget(nullptr, Qt::Window), FIde(Ide), FLite(Designer), FDesigner(Designer->Surface())
    {
        setObjectName(QStringLiteral("DesignerWindow"));
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        FSurface = new TDesignSurfaceWidget(FDesigner, Ide->Palette(), this);
        layout->addWidget(FSurface);
        FollowDesignTitle(this, FDesigner);
        resize(FSurface->sizeHint());
    }
    ~TIdeDesignerWindow() override
    {
        if (FIde)
            FIde->DesignerWindowGone(FDesigner);
    }

protected:
    void changeEvent(QEvent *Event) override
    {
        if (Event->type() == QEvent::ActivationChange && isActiveWindow() && FIde)
            FIde->ActiveDesignerChanged(FDesigner);
        QWidget::changeEvent(Event);
    }
    void closeEvent(QCloseEvent *Event) override
    {
        // The designer decides; the window goes when the designer is deactivated.
        Event->ignore();
        if (FLite)
            FLite->CloseForm();
    }

public:
    // ---- IClipboard ----
    HRESULT QueryInterface(const TGUID &Iid, void **Obj) override
    {
        *Obj = Iid == IID_IClipboard || Iid == IID_IUnknown ? static_cast<IClipboard *>(this) : nullptr;
        return *Obj ? S_OK : E_NOINTERFACE;
    }
    uint32_t AddRef() override { return 1; }
    uint32_t Release() override { return 1; }
    bool CanUndo() override { return FDesigner->CanUndo() && !FDesigner->ReadOnly(); }
    bool CanRedo() override { return FDesigner->CanRedo() && !FDesigner->ReadOnly(); }
    bool CanCopy() override { return HasComponentSelected(); }
    bool CanPaste() override { return !FDesigner->ReadOnly() && !FDesigner->Clipboard().isEmpty(); }
    bool CanClear() override { return !FDesigner->ReadOnly() && HasComponentSelected(); }
    bool CanSelectAll() override { return true; }
    void Copy() override { FDesigner->CopySelection(); }
    void Cut() override { FDesigner->CutSelection(); }
    void Paste() override { FDesigner->Paste(FDesigner->Clipboard()); }
    void Clear() override { FDesigner->DeleteSelection(); }
    void Undo() override { FDesigner->Undo(); }
    void Redo() override { FDesigner->Redo(); }
    void SelectAll() override { FDesigner->SelectAll(); }

    void CloseDesigner()
    {
        if (FLite)
            FLite->SetActive(false);  // frees this window
        else
            delete this;
    }

private:
    // Something besides the designed form itself is selected.
    bool HasComponentSelected() const
    {
        for (TComponent *c : FDesigner->Selection())
            if (c != FDesigner->Root())
                return true;
        return false;
    }

    QPointer<TIDEForm> FIde;
    QPointer<TCustomLiteDesigner> FLite;
    TFormDesigner *FDesigner;
    TDesignSurfaceWidget *FSurface;
};

namespace {

void CollectDataModules(TProjectItem *Item, QList<TComponent *> &Out)
{
    for (TProjectItem *child : Item->Children()) {
        if (dynamic_cast<TDataModuleItem *>(child) && child->Loaded() && child->VCLObject())
            Out << child->VCLObject();
        CollectDataModules(child, Out);
    }
}

// The project whose item designs Root, when one does.
TRootItem *ProjectDesigning(TComponent *Root, TProjectItem *Item)
{
    if (Item->Loaded() && Item->VCLObject() == Root)
        return static_cast<TRootItem *>(Item->GetRoot());
    for (TProjectItem *child : Item->Children())
        if (TRootItem *found = ProjectDesigning(Root, child))
            return found;
    return nullptr;
}

// The loaded data modules a designed root may refer to: those of its own project, else those
// of every open project.
QList<TComponent *> DesignedDataModules(TComponent *Root)
{
    QList<TComponent *> out;
    if (!Projects)
        return out;
    TRootItem *own = nullptr;
    for (TRootItem *project : *Projects)
        if (Root && !own)
            own = ProjectDesigning(Root, project);
    for (TRootItem *project : *Projects)
        if (!own || project == own)
            CollectDataModules(project, out);
    return out;
}

} // namespace

void TIDEForm::FollowReferencesBetweenModules(bool On)
{
    if (FModuleFinder >= 0)
        UnregisterFindGlobalComponentProc(FModuleFinder);
    FModuleFinder = -1;
    SetReferenceModules({});
    if (!On)
        return;
    // The inspector offers the data modules' components; a form read before or after its
    // module gets its references to them as soon as both are there.
    SetReferenceModules(DesignedDataModules);
    FModuleFinder = RegisterFindGlobalComponentProc([](const QString &Name) -> TComponent * {
        for (TComponent *m : DesignedDataModules(nullptr))
            if (SameText(m->Name(), Name))
                return m;
        return nullptr;
    });
}

void TIDEForm::CreateDesignerWindow(TCustomLiteDesigner *Designer, QObject *&Windows)
{
    TFormDesigner *d = Designer->Surface();
    FInspectors[d] = std::make_unique<TObjectInspector>(d);
    auto *window = new TIdeDesignerWindow(this, Designer);
    SetHelpContext(window, hcFormDesigner);
    FDesignerWindows[d] = window;
    Windows = window;
    // The inspector first: the designer is placed clear of it.
    if (Designer->ShowInspector())
        FInspectorWindow->show();
    PlaceDesignerWindow(window, d->Root());
    window->show();
    ActiveDesignerChanged(d);
}

void TIDEForm::PlaceDesignerWindow(QWidget *Window, TComponent *Root)
{
    QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // At the form's own position, but below the main window and right of the inspector, with
    // the frames the window manager draws (the main window's tell their size).
    QRect area = screen->availableGeometry();
    const QMargins frame = FrameMargins(this);
    if (isVisible())
        area.setTop(std::min(area.bottom() - 100, frameGeometry().bottom() + 1));
    if (FInspectorWindow->isVisible())
        area.setLeft(std::min(area.right() - 100, FInspectorWindow->frameGeometry().right() + 1));
    QPoint wanted = area.topLeft();
    if (auto *control = dynamic_cast<TControl *>(Root))
        wanted = QPoint(std::max(control->Left(), area.left()), std::max(control->Top(), area.top()));
    Window->move(FramePositionInArea(area, wanted, Window->size(), frame));
    // Before the window manager has framed the main window its frame's height is a guess.
    if (isVisible() && frame.isNull())
        KeepBelowMainWindow(this, Window);
}

void TIDEForm::BringDesignerForward(TFormDesigner *Designer)
{
    // A designer shown again stays where the window manager stacked it, behind the editor
    // that opened with it or was used last; the editor's own activation may still be on its
    // way, so this one goes after it.
    const QPointer<QWidget> window = WindowOfDesigner(Designer);
    if (!window)
        return;
    QTimer::singleShot(0, this, [window] {
        if (window && window->isVisible()) {
            window->raise();
            window->activateWindow();
        }
    });
}

bool TIDEForm::DesignerWindowShown(TFormDesigner *Designer) const
{
    const QWidget *window = WindowOfDesigner(Designer);
    return window && window->isVisible();
}

void TIDEForm::DesignerWindowGone(TFormDesigner *Designer)
{
    FDesignerWindows.erase(Designer);
    if (FActiveDesigner == Designer || !FActiveDesigner) {
        FActiveDesigner = nullptr;
        FInspectorWindow->SetInspector(nullptr);
    }
    FInspectors.erase(Designer);
}

void TIDEForm::CloseDesignerWindows()
{
    while (!FDesignerWindows.empty()) {
        TFormDesigner *designer = FDesignerWindows.begin()->first;
        if (QPointer<QWidget> window = FDesignerWindows.begin()->second)
            static_cast<TIdeDesignerWindow *>(window.data())->CloseDesigner();
        FDesignerWindows.erase(designer);
        FInspectors.erase(designer);
    }
    FInspectors.clear();
    FActiveDesigner = nullptr;
}

QWidget *TIDEForm::DesignerWindow(TProjectItem *Item) const
{
    return Item && Item->Designer() ? WindowOfDesigner(Item->Designer()->FormDesigner()) : nullptr;
}

QWidget *TIDEForm::WindowOfDesigner(TFormDesigner *Designer) const
{
    const auto it = Designer ? FDesignerWindows.find(Designer) : FDesignerWindows.end();
    return it == FDesignerWindows.end() ? nullptr : it->second.data();
}

TObjectInspector *TIDEForm::ActiveInspector() const
{
    const auto it = FInspectors.find(FActiveDesigner.data());
    return it == FInspectors.end() ? nullptr : it->second.get();
}

} // namespace vel
