#pragma once
// TFormDesigner: edits a live form or data module of our class library (the same object
// that runs). It keeps the selection, places, moves, sizes, aligns, orders, locks,
// deletes, copies and pastes components, keeps an undo and redo history of every edit,
// edits menus, runs component editors' verbs and has handlers made through its hooks
// (the code designer and the scripter behind them). It presents nothing; the widgets
// of DesignerWidgets.h show it on a desktop, tests drive it through this interface.
#include "platform/forms/Controls.h"
#include "platform/forms/Menus.h"
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>

namespace vel {

VEL_DECLARE_EXCEPTION(EDesignError, Exception)

// What the designer asks of whoever holds the code of the designed module.
class TDesignerHooks {
public:
    virtual ~TDesignerHooks() = default;
    // Writes (or shows) the routine ProcName for the event and binds it.
    virtual void CreateEventHandler(TComponent *Component, const QString &EventName, const QString &ProcName) = 0;
    virtual void RenameEventHandler(const QString &OldName, const QString &NewName) = 0;
    // The routines of the code whose parameters fit the event; every routine for a null Component.
    virtual QStringList CompatibleMethods(TComponent *Component, const QString &EventName) = 0;
    // The code's references to Component follow its new name (called before the rename).
    virtual void ComponentRenamed(TComponent *Component, const QString &NewName) {}
    // Something of the designed module changed.
    virtual void DesignModified() {}
};

// How AlignSelection places each selected control against the first one (or the parent).
enum TAlignMode : quint8 { amNone, amLeftTops, amCenters, amRightBottoms, amSpaceEqually, amCenterInParent };
// How SizeSelection sizes each selected control.
enum TSizeMode : quint8 { smNone, smShrinkToSmallest, smGrowToLargest, smAbsolute };

// Classes besides the panels, group boxes, tab sheets and scrolling controls that take
// controls placed on them.
void RegisterContainerClass(TClass Class);

class TFormDesigner : public QObject {
    Q_OBJECT
public:
    explicit TFormDesigner(TComponent *Root, TDesignerHooks *Hooks = nullptr);
    ~TFormDesigner() override;

    TComponent *Root() const { return FRoot; }
    TDesignerHooks *Hooks() const { return FHooks; }

    // ---- selection ----
    QList<TComponent *> Selection() const;
    bool IsSelected(TComponent *Component) const;
    // Add: toggles Component in the selection; else it becomes the only one.
    void Select(TComponent *Component, bool Add = false);
    void SetSelection(const QList<TComponent *> &Components);
    void ClearSelection();
    void SelectAll();
    // The rubber band: the controls of Parent that the rectangle (Parent's client
    // coordinates) touches, and on the root the non-visual components whose icon it touches.
    void SelectRect(TWinControl *Parent, const QRect &Rect, bool Add = false);
    // Tab: the next (or previous) component in creation order, wrapping around.
    void SelectNext(bool Backward = false);

    // ---- geometry ----
    int GridX() const { return FGridX; }
    int GridY() const { return FGridY; }
    void SetGrid(int X, int Y);
    bool SnapToGrid() const { return FSnapToGrid; }
    void SetSnapToGrid(bool Value) { FSnapToGrid = Value; }
    // The deepest control of the root under a point (root client coordinates).
    TControl *ControlAt(const QPoint &Point) const;
    // The deepest container (a control that takes children) under a point.
    TWinControl *ContainerAt(const QPoint &Point) const;
    // A control's top-left corner in root client coordinates.
    QPoint RootPos(const TControl *Control) const;
    // Whether a component shows as an icon on the form: not a control, not a menu item, not
    // of a class registered without one (RegisterNoIcon).
    static bool ShowsAsIcon(const TComponent *Component);
    // A non-visual component's icon, in root client coordinates.
    QRect IconRect(const TComponent *Component) const;
    static constexpr int IconSize = 28;

    // Moves the selection by (DeltaX, DeltaY), snapped to the grid when snapping (a drag).
    void DragSelection(int DeltaX, int DeltaY);
    // By exact pixels (the keyboard): Ctrl+arrows move, Shift+arrows size.
    void MoveSelection(int DeltaX, int DeltaY);
    void ResizeSelection(int DeltaWidth, int DeltaHeight);
    // A handle drag: the control takes Rect (parent coordinates), snapped when snapping.
    void SetControlBounds(TControl *Control, const QRect &Rect);
    void AlignSelection(TAlignMode Horizontal, TAlignMode Vertical);
    void SizeSelection(TSizeMode WidthMode, int Width, TSizeMode HeightMode, int Height);
    void AlignToGrid();
    // Arrows, Shift/Ctrl+arrows, Tab, Shift+Tab, Delete, Esc (the parent); true when used.
    bool KeyDown(Word Key, TShiftState Shift);

    // ---- placing and deleting ----
    // A new component of Class on the container under Point (root client coordinates),
    // size Size or the class's own; non-visual ones go on the root as icons.
    TComponent *PlaceComponent(TClass Class, const QPoint &Point, const QSize &Size = {});
    TComponent *PlaceComponentOn(TClass Class, TWinControl *Parent, const QRect &Bounds);
    void DeleteSelection();
    // Renames a component of the form, and the code's references with it.
    void RenameComponent(TComponent *Component, const QString &NewName);

    // ---- order and lock ----
    void BringToFront();
    void SendToBack();
    QList<TWinControl *> TabOrder(TWinControl *Parent) const;
    void SetTabOrder(const QList<TWinControl *> &Order);
    QList<TComponent *> CreationOrder() const;
    void SetCreationOrder(const QList<TComponent *> &Order);
    bool Locked() const { return FLocked; }
    void SetLocked(bool Value) { FLocked = Value; }
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool Value) { FReadOnly = Value; }

    // ---- clipboard (component text) ----
    QString CopySelection();
    QString CutSelection();
    // Reads component text onto Parent (the selected container, else the root); names are
    // made unique, the pasted components become the selection. Text that does not read
    // leaves the form as it was (EDesignError).
    QList<TComponent *> Paste(const QString &Text, TWinControl *Parent = nullptr);
    // The components last copied by any designer of the program (the system clipboard's
    // ComponentsMimeType), else by this one.
    QString Clipboard() const;
    static constexpr const char *ComponentsMimeType = "application/x-velmora-components";

    // ---- undo ----
    bool CanUndo() const { return !FUndo.isEmpty(); }
    bool CanRedo() const { return !FRedo.isEmpty(); }
    void Undo();
    void Redo();
    // Runs Change as one edit: one undo step when the form changed; on an exception a form
    // the change had altered is put back as it was (read anew: its components are new
    // objects then) and the exception goes on.
    void Edit(const std::function<void()> &Change);

    // ---- events ----
    // "Button1Click": the component's name (the form's class name less its T for the
    // root) and the event name without "On".
    QString DefaultHandlerName(TComponent *Component, const QString &EventName) const;
    // Double click on an event: the handler it names, else a new one of the default name.
    QString CreateDefaultHandler(TComponent *Component, const QString &EventName);
    // A new name: an empty event gets a new handler; a named one renames its routine
    // (and every event naming it); an existing routine of the code is bound.
    void SetEventHandler(TComponent *Component, const QString &EventName, const QString &ProcName);
    QStringList CompatibleMethods(TComponent *Component, const QString &EventName) const;

    // ---- menus ----
    // A new item at Index (-1: the end) under a menu's root or under an item.
    TMenuItem *AddMenuItem(TComponent *MenuOrItem, const QString &Caption, int Index = -1);
    void MoveMenuItem(TMenuItem *Item, int NewIndex);
    void DeleteMenuItem(TMenuItem *Item);

    // ---- component editors ----
    QStringList Verbs(TComponent *Component) const;
    void ExecuteVerb(TComponent *Component, int Index);

    // Tells the hooks and the listeners that the form changed.
    void Modified();
    // The form's components as one component stream (what undo keeps).
    QByteArray Snapshot() const;

signals:
    void SelectionChanged();
    void Changed();

private:
    void CheckEditable(bool Geometry) const;
    void Restore(const QByteArray &Stream, const QStringList &Selected);
    void ForEachSelectedControl(const std::function<void(TControl *)> &Fn);
    QList<TControl *> SelectedControls() const;
    void EmitSelection();
    void RemoveFromSelection(TComponent *Component);
    int Snap(int Value, int Grid) const;
    QString UniqueName(const QString &Base) const;
    QString NameFor(TClass Class) const;
    QPoint FreeIconPlace() const;
    void SpreadPiledIcons();

    TComponent *FRoot;
    TDesignerHooks *FHooks;
    bool FWasDesigning = false;
    QList<QPointer<TComponent>> FSelection;
    int FGridX = 8, FGridY = 8;
    bool FSnapToGrid = true;
    bool FLocked = false;
    bool FReadOnly = false;
    QString FClipboard;
    // A step of the history: the form's stream and the names selected then (empty: the root).
    struct TDesignState {
        QByteArray Stream;
        QStringList Selected;
    };
    TDesignState State() const;
    QList<TDesignState> FUndo, FRedo;
    void StepBack(QList<TDesignState> &From, QList<TDesignState> &To);
    int FEditDepth = 0;
    QMetaObject::Connection FRootGone;
};

} // namespace vel
