#pragma once
// The designer on a desktop: the design surface (the form drawn with its controls, the
// non-visual components as icons, the selection's handles, the rubber band), the object
// inspector (properties and events pages), the component palette (one page per registered
// page) and the alignment palette. They only show and forward: every edit goes through
// TFormDesigner and TObjectInspector, so what a person does is what the tests do.
#include "platform/designer/ComponentPalette.h"
#include "platform/designer/ObjectInspector.h"
#include <QPointer>
#include <QTabWidget>
#include <QWidget>
#include <functional>

class QComboBox;
class QTreeWidget;
class QTreeWidgetItem;

namespace vel {

class TMenuDesignerWidget;
class TMainMenu;
class TMenu;
class TMenuItem;

class TDesignSurfaceWidget : public QWidget {
    Q_OBJECT
public:
    TDesignSurfaceWidget(TFormDesigner *Designer, TComponentPalette *Palette, QWidget *Parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *Event) override;
    void mouseMoveEvent(QMouseEvent *Event) override;
    void mouseReleaseEvent(QMouseEvent *Event) override;
    void mouseDoubleClickEvent(QMouseEvent *Event) override;
    void keyPressEvent(QKeyEvent *Event) override;
    void contextMenuEvent(QContextMenuEvent *Event) override;
    // A person sizing the form's window sizes the form.
    void resizeEvent(QResizeEvent *Event) override;

public:
    // The designed form's main menu, drawn as a bar above the client area (null: none).
    TMainMenu *ShownMenu() const;
    // A menu item's place on the surface: the bar's items, and the open item's list below
    // it (widget coordinates; empty when not shown).
    QRect MenuItemRect(TMenuItem *Item) const;

private:
    // What the surface shows of the root: a form's client area, a data module's size.
    QSize RootClientSize() const;
    // The window follows the root's size after an edit (the inspector's Width, an undo).
    void FitWindow();
    void PaintControl(QPainter &P, TControl *Control, const QPoint &Origin);
    void PaintMenu(QPainter &P);
    int MenuBarHeight() const;
    // Widget to form client coordinates (below the menu bar).
    QPoint ToClient(const QPointF &At) const { return At.toPoint() - QPoint(0, MenuBarHeight()); }
    TMenuItem *MenuItemAt(const QPoint &At) const;
    QList<TMenuItem *> ShownMenuItems() const;
    void OpenMenuDesigner(TMenu *Menu);
    QRect IconCaptionRect(const QRect &Icon, const QString &Name, const QFontMetrics &Metrics) const;
    // The eight handles around Rect: corners and edge middles, clockwise from top-left.
    static QList<QRect> Handles(const QRect &Rect);
    // The selected component's rectangle in root coordinates (empty for a menu item).
    QRect SelectionRect(TComponent *Component) const;
    TComponent *HitTest(const QPoint &Point) const;
    // Runs an edit, showing what it refused.
    void Guarded(const std::function<void()> &Edit);

    TFormDesigner *FDesigner;
    TComponentPalette *FPalette;
    QPoint FPressAt, FMouseAt;
    bool FDragging = false, FBanding = false;
    QPointer<TMenuDesignerWidget> FMenuDesigner;
    int FResizing = -1;  // the handle being dragged
    QString FOpenMenu;    // the bar item whose list is shown, by name (undo reads the form anew)
    bool FFitting = false;  // the window is being sized to the root
};

class TInspectorWidget : public QWidget {
    Q_OBJECT
public:
    TInspectorWidget(TObjectInspector *Inspector, QWidget *Parent = nullptr);
    void Refresh();
    // The path of the property the inspector's current row shows (empty when none).
    QString ActiveProperty() const;
    // One inspector window may follow whichever designer is active.
    void SetInspector(TObjectInspector *Inspector);
    TObjectInspector *Inspector() const { return FInspector; }

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    void FillPage(QTreeWidget *Tree, bool Events);
    void Changed(QTreeWidgetItem *Item, bool Events);
    // Double click: the property's own editor (colour, font, string list, value list, a
    // registered dialog) or, on the events page, the handler.
    void EditRow(QTreeWidgetItem *Item, bool Events);
    // What that double click does on the row (None: a value list or plain text, which the
    // value's editor takes).
    enum class TRowEdit { None, Handler, Colour, Font, Strings, Dialog };
    TRowEdit RowEditOf(QTreeWidgetItem *Item, bool Events) const;
    // Whether that double click does something of its own, where the value's editor would
    // otherwise take it (a word selected).
    bool DoubleClickActs(QTreeWidgetItem *Item, bool Events) const;
    void CollectionMenu(const QPoint &At);

    TObjectInspector *FInspector;
    QComboBox *FObjects;
    QTreeWidget *FProperties, *FEvents;
    QStringList FExpanded;
    bool FFilling = false;
};

// The items of a main or pop-up menu as a tree: add, add under, delete, move, captions
// edited in place; every change goes through the form designer.
class TMenuDesignerWidget : public QWidget {
    Q_OBJECT
public:
    TMenuDesignerWidget(TFormDesigner *Designer, TMenu *Menu, QWidget *Parent = nullptr);
    void Refresh();
    TMenu *Menu() const { return FMenu; }

private:
    TMenuItem *Current() const;
    void Guarded(const std::function<void()> &Edit);

    TFormDesigner *FDesigner;
    QPointer<TMenu> FMenu;
    QString FMenuName;
    QTreeWidget *FTree;
    bool FFilling = false;
};

class TPaletteWidget : public QTabWidget {
    Q_OBJECT
public:
    TPaletteWidget(TComponentPalette *Palette, QWidget *Parent = nullptr);
    void Refresh();

private:
    TComponentPalette *FPalette;
};

class TAlignPaletteWidget : public QWidget {
    Q_OBJECT
public:
    TAlignPaletteWidget(TFormDesigner *Designer, QWidget *Parent = nullptr);
};

// The four windows of one designed form, freed together.
// A designed form's window reads as the form's own title bar will: its caption, followed as it
// is edited; a form with an empty caption, or a module, which has none, by its name.
void FollowDesignTitle(QWidget *Window, TFormDesigner *Designer);

class TDesignerWindows : public QObject {
    Q_OBJECT
public:
    explicit TDesignerWindows(TFormDesigner *Designer);
    ~TDesignerWindows() override;
    // The form always; the palettes and the inspector as the host's options say.
    void Show(bool Palette = true, bool Inspector = true, bool AlignPalette = true);
    TFormDesigner *Designer() const { return FDesigner; }
    // The user closed the form's window (the window itself stays until the host frees it).
    std::function<void()> OnClose;
    // The designer whose form window was activated last (nullptr when its windows are gone).
    static TFormDesigner *ActiveDesigner();
    TDesignSurfaceWidget *Surface() const { return FSurface; }
    TInspectorWidget *Inspector() const { return FInspectorWidget; }
    TPaletteWidget *Palette() const { return FPaletteWidget; }
    TAlignPaletteWidget *AlignPalette() const { return FAlign; }
    QWidget *FormWindow() const { return FFormWindow; }
    // One picture of all four, side by side (what a screenshot shows).
    QImage Grab();

signals:
    void FormActivated(TFormDesigner *Designer);

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    TFormDesigner *FDesigner;
    TComponentPalette FPalette;
    TObjectInspector FInspector;
    QWidget *FFormWindow;
    TDesignSurfaceWidget *FSurface;
    TInspectorWidget *FInspectorWidget;
    TPaletteWidget *FPaletteWidget;
    TAlignPaletteWidget *FAlign;
};

} // namespace vel
