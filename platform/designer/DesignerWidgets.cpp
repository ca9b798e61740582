// The designer's widgets on a desktop: the design surface, the object inspector, the palettes and
// the menu designer.
#include "platform/designer/DesignerWidgets.h"
#include "platform/designer/PropertyText.h"
#include "platform/forms/ComCtrls.h"
#include "platform/forms/Colors.h"
#include "platform/forms/DataModule.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/ExtCtrls.h"
#include "platform/forms/Forms.h"
#include "platform/forms/Menus.h"
#include "platform/forms/StdCtrls.h"
#include "platform/rtl/DroppedError.h"
#include <QColorDialog>
#include <QComboBox>
#include <QFontDialog>
#include <QInputDialog>
#include <QRegularExpression>
#include <QResizeEvent>
#include <QScopeGuard>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QTreeWidgetItemIterator>
#include <QApplication>
#include <QContextMenuEvent>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <utility>

namespace vel {

namespace {

void ShowRefusal(const Exception &e) { ShowMessage(e.Message()); }

// What a row's value cell holds beside its text.
constexpr int HasValueListRole = Qt::UserRole + 1;
// Holds the row's TTypeKind as an int. Both roles sit in column 1 beside the type name under
// Qt::UserRole; FillPage writes them and the delegate's MakeEditor reads them back.
constexpr int KindRole = Qt::UserRole + 2;

// Hands a double click on a value's editor to the row: the first click of it opened the
// editor under the pointer, so the second would only reach the editor.
class TEditorDoubleClick final : public QObject {
public:
    TEditorDoubleClick(QWidget *Editor, std::function<bool()> Acts) : QObject(Editor), FActs(std::move(Acts))
    {
        // The filter object is a child of the editor, so it is deleted with it. An editable combo
        // box gets its mouse events through its inner line edit, which therefore needs the filter
        // as well.
        Editor->installEventFilter(this);
        if (auto *combo = qobject_cast<QComboBox *>(Editor); combo && combo->lineEdit())
            combo->lineEdit()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *Event) override
    {
        // FActs runs only for a double click. Returning true swallows the event; with false it
        // goes on to the editor, where it selects a word as usual.
        return Event->type() == QEvent::MouseButtonDblClick && FActs();
    }

private:
    std::function<bool()> FActs;
};

// The value column's editor: a drop-down of the property's values (references to the
// fitting components, enumerations, named integers, handlers) where it has them, else a
// line edit. A choice from the list is taken at once.
class TInspectorDelegate : public QStyledItemDelegate {
public:
    // DoubleClicked: a double click on the editor of the row, true when the row acts on it.
    TInspectorDelegate(TObjectInspector *const &Inspector, bool Events,
                       std::function<bool(const QModelIndex &)> DoubleClicked, QObject *Parent)
        : QStyledItemDelegate(Parent), FInspector(Inspector), FEvents(Events), FDoubleClicked(std::move(DoubleClicked))
    {
    }

    // The index is kept as a persistent one because the rows may be rebuilt while the editor is
    // open. It then becomes invalid and the double click is left to the editor.
    QWidget *createEditor(QWidget *Parent, const QStyleOptionViewItem &Option, const QModelIndex &Index) const override
    {
        QWidget *editor = MakeEditor(Parent, Option, Index);
        if (editor && FDoubleClicked)
            new TEditorDoubleClick(editor, [this, index = QPersistentModelIndex(Index)] {
                return index.isValid() && FDoubleClicked(index);
            });
        return editor;
    }

    QWidget *MakeEditor(QWidget *Parent, const QStyleOptionViewItem &Option, const QModelIndex &Index) const
    {
        // The editable flag of a tree item covers all its columns, so this is what keeps the names
        // in column 0 from being edited.
        if (Index.column() != 1)
            return nullptr;
        if (!Index.data(HasValueListRole).toBool() || !FInspector)
            return QStyledItemDelegate::createEditor(Parent, Option, Index);
        const QString path = Index.siblingAtColumn(0).data(Qt::UserRole).toString();
        const auto kind = TTypeKind(Index.data(KindRole).toInt());
        QStringList values;
        try {
            values = FEvents ? FInspector->EventMethods(path) : FInspector->ValueList(path);
        } catch (const Exception &) {
            DropError("a property without a value list gets the plain editor");
            return QStyledItemDelegate::createEditor(Parent, Option, Index);
        }
        auto *combo = new QComboBox(Parent);
        combo->setObjectName(QStringLiteral("InspectorValues"));
        // A reference or a handler can be cleared; a handler's name can be typed (a new one).
        if (FEvents || kind == tkClass)
            combo->addItem(QString());
        combo->addItems(values);
        // Enumerations and references accept only what the list offers. Handlers, and other kinds
        // with a list such as named integers, also take typed text.
        combo->setEditable(FEvents || (kind != tkEnumeration && kind != tkClass));
        combo->setInsertPolicy(QComboBox::NoInsert);
        // activated fires for a person's choice, not for the setCurrentIndex call in
        // setEditorData, so filling the editor commits nothing. With the combo as the timer's
        // context, the call is dropped if the combo is destroyed first.
        QObject::connect(combo, &QComboBox::activated, combo, [this, combo] {
            // After the combo's own handling: the commit rebuilds the rows.
            QTimer::singleShot(0, combo, [this, combo] {
                // createEditor is const while emitting these two signals is not, hence the cast.
                // commitData leads to setModelData, which copies the text before closeEditor
                // disposes of the editor.
                emit const_cast<TInspectorDelegate *>(this)->commitData(combo);
                emit const_cast<TInspectorDelegate *>(this)->closeEditor(combo);
            });
        });
        return combo;
    }

    void setEditorData(QWidget *Editor, const QModelIndex &Index) const override
    {
        if (auto *combo = qobject_cast<QComboBox *>(Editor)) {
            const QString text = Index.data(Qt::DisplayRole).toString();
            // MatchFixedString compares the whole text without regard to case. A value the list
            // does not hold can only be shown when the combo is editable.
            const int at = combo->findText(text, Qt::MatchFixedString);
            if (at >= 0)
                combo->setCurrentIndex(at);
            else if (combo->isEditable())
                combo->setEditText(text);
            return;
        }
        QStyledItemDelegate::setEditorData(Editor, Index);
    }

    // The value is handed on once the editor is closed: taking it rebuilds the rows.
    void setModelData(QWidget *Editor, QAbstractItemModel *Model, const QModelIndex &Index) const override
    {
        QString text;
        if (auto *combo = qobject_cast<QComboBox *>(Editor))
            text = combo->currentText();
        else if (auto *edit = qobject_cast<QLineEdit *>(Editor))
            text = edit->text();
        else
            return QStyledItemDelegate::setModelData(Editor, Model, Index);
        // The text is captured by value since the editor may be gone when the timer fires. A
        // persistent index that has become invalid drops the value. Otherwise setData raises
        // itemChanged, and TInspectorWidget::Changed hands the text to the inspector.
        QTimer::singleShot(0, Model, [Model, index = QPersistentModelIndex(Index), text] {
            if (index.isValid())
                Model->setData(index, text);
        });
    }

private:
    // A reference to the widget's own pointer, not a copy: after SetInspector the delegate works
    // with the new inspector, and it sees null when there is none.
    TObjectInspector *const &FInspector;
    bool FEvents;
    std::function<bool(const QModelIndex &)> FDoubleClicked;
};

QColor ColorOf(TControl *c) { return ColorToQColor(c->Color()); }

} // namespace

// ---------------------------------------------------------------- surface

TDesignSurfaceWidget::TDesignSurfaceWidget(TFormDesigner *Designer, TComponentPalette *Palette, QWidget *Parent)
    : QWidget(Parent), FDesigner(Designer), FPalette(Palette)
{
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    // An edit both repaints the surface and refits the window; a new selection only needs the
    // repaint.
    connect(Designer, &TFormDesigner::Changed, this, qOverload<>(&QWidget::update));
    connect(Designer, &TFormDesigner::Changed, this, &TDesignSurfaceWidget::FitWindow);
    connect(Designer, &TFormDesigner::SelectionChanged, this, qOverload<>(&QWidget::update));
}

// The size the surface must have to show the whole root. The menu bar takes its height on top of
// the client area: a client area of 400 by 300 with a bar of 22 gives 400 by 322. A data module
// without a size of its own, and no root at all, get 320 by 240.
QSize TDesignSurfaceWidget::RootClientSize() const
{
    if (auto *c = dynamic_cast<TControl *>(FDesigner->Root()))
        return QSize(c->ClientWidth(), c->ClientHeight() + MenuBarHeight());
    if (auto *m = dynamic_cast<TDataModule *>(FDesigner->Root()); m && m->Width() > 0 && m->Height() > 0)
        return QSize(m->Width(), m->Height());
    return QSize(320, 240);
}

QSize TDesignSurfaceWidget::sizeHint() const { return RootClientSize(); }

// Resizes the enclosing window by the amount the surface is off, which keeps whatever else the
// window holds. With a window of 400 by 330, a surface of 400 by 300 and 500 by 320 wanted, the
// window becomes 500 by 350. A surface that is its own window is left alone.
void TDesignSurfaceWidget::FitWindow()
{
    QWidget *top = window();
    const QSize wanted = RootClientSize();
    if (top == this || size() == wanted)
        return;
    // FFitting tells resizeEvent that this resize comes from the designer and must not be written
    // back as an edit. The guard clears it even when resize leaves by an exception.
    const auto fitting = qScopeGuard([this] { FFitting = false; });
    FFitting = true;
    top->resize(top->size() + (wanted - size()));
}

void TDesignSurfaceWidget::resizeEvent(QResizeEvent *Event)
{
    QWidget::resizeEvent(Event);
    const QSize now = Event->size();
    // Only a resize by a person reaches the edit below. Layout before the window is shown and the
    // resizes of FitWindow are passed over, and so is a size the root already has, which stops the
    // two methods from answering each other.
    if (FFitting || !isVisible() || FDesigner->ReadOnly() || !FDesigner->Root() || now == RootClientSize())
        return;
    TComponent *root = FDesigner->Root();
    Guarded([&] {
        FDesigner->Edit([&] {
            if (auto *c = dynamic_cast<TControl *>(root)) {
                c->SetClientWidth(now.width());
                // The reverse of RootClientSize: the bar's height is taken off again, or the form
                // would grow by it with each resize.
                c->SetClientHeight(now.height() - MenuBarHeight());
            } else if (auto *m = dynamic_cast<TDataModule *>(root)) {
                m->SetWidth(now.width());
                m->SetHeight(now.height());
            }
        });
    });
}

// ---------------------------------------------------------------- the main menu's bar

TMainMenu *TDesignSurfaceWidget::ShownMenu() const
{
    TComponent *root = FDesigner->Root();
    // The menu assigned to the form comes first. Without one, the first TMainMenu among the form's
    // components is shown. A root that is no form, or no root, has no bar.
    if (auto *form = dynamic_cast<TCustomForm *>(root); form && form->Menu())
        return form->Menu();
    if (!dynamic_cast<TCustomForm *>(root))
        return nullptr;
    for (TComponent *c : root->ComponentList())
        if (auto *menu = dynamic_cast<TMainMenu *>(c))
            return menu;
    return nullptr;
}

// Zero without a menu, so the callers can add or subtract it unconditionally. With a font 16
// pixels high the bar takes 22.
int TDesignSurfaceWidget::MenuBarHeight() const { return ShownMenu() ? fontMetrics().height() + 6 : 0; }

QList<TMenuItem *> TDesignSurfaceWidget::ShownMenuItems() const
{
    // Each bar item is followed by its children when its list is open. Only one level opens on the
    // surface; deeper items are reached through the menu designer.
    QList<TMenuItem *> shown;
    TMainMenu *menu = ShownMenu();
    if (!menu)
        return shown;
    for (int i = 0; i < menu->Items()->Count(); ++i) {
        TMenuItem *top = menu->Items()->Items(i);
        shown << top;
        // An empty FOpenMenu means that no list is open, so the second test keeps an unnamed item
        // from counting as the open one.
        if (top->Name() == FOpenMenu && !FOpenMenu.isEmpty())
            for (int k = 0; k < top->Count(); ++k)
                shown << top->Items(k);
    }
    return shown;
}

namespace {
QString MenuText(const TMenuItem *Item)
{
    QString text = Item->Caption();
    // A doubled ampersand is parked as a control character while the single ones, which mark
    // mnemonics, are removed. "Save && &Exit" thus becomes "Save & Exit".
    return text.replace(QStringLiteral("&&"), QStringLiteral("\x01")).remove(u'&').replace(u'\x01', u'&');
}
} // namespace

// Computes where an item is drawn by laying out the bar again up to that item. Painting and hit
// testing both rely on it, so they cannot drift apart. The result is in widget coordinates, with
// the bar at y = 0, and is null for an item that is not on show.
QRect TDesignSurfaceWidget::MenuItemRect(TMenuItem *Item) const
{
    TMainMenu *menu = ShownMenu();
    if (!menu || !Item)
        return {};
    const QFontMetrics fm = fontMetrics();
    const int bar = MenuBarHeight();
    int x = 2;
    for (int i = 0; i < menu->Items()->Count(); ++i) {
        TMenuItem *top = menu->Items()->Items(i);
        // A bar item is its text plus 16 pixels wide. With texts of 30 and 40 pixels, the first
        // item covers x from 2 to 47 and the second starts at 48 with a width of 56.
        const QRect topRect(x, 0, fm.horizontalAdvance(MenuText(top)) + 16, bar);
        if (top == Item)
            return topRect;
        if (top->Name() == FOpenMenu && Item->Parent() == top) {
            int width = topRect.width();
            // The rows of an open list share one width, that of the widest text plus 40 pixels,
            // and at least that of the bar item above them.
            for (int k = 0; k < top->Count(); ++k)
                width = qMax(width, fm.horizontalAdvance(MenuText(top->Items(k))) + 40);
            int y = bar;
            for (int k = 0; k < top->Count(); ++k) {
                // Separator rows are lower than text rows, so the position of a row has to be
                // summed up from the ones before it.
                const int h = top->Items(k)->IsLine() ? 8 : fm.height() + 6;
                if (top->Items(k) == Item)
                    return QRect(topRect.left(), y, width, h);
                y += h;
            }
        }
        x = topRect.right() + 1;
    }
    return {};
}

TMenuItem *TDesignSurfaceWidget::MenuItemAt(const QPoint &At) const
{
    // The first shown item containing the point wins. At is in widget coordinates, not in the
    // client coordinates used for controls.
    for (TMenuItem *item : ShownMenuItems())
        if (MenuItemRect(item).contains(At))
            return item;
    return nullptr;
}

void TDesignSurfaceWidget::PaintMenu(QPainter &P)
{
    const int bar = MenuBarHeight();
    if (!bar)
        return;
    P.fillRect(QRect(0, 0, width(), bar), QColor(0xF0, 0xF0, 0xF0));
    P.setPen(QColor(0xC0, 0xC0, 0xC0));
    P.drawLine(0, bar - 1, width(), bar - 1);
    // Collects the rows of the open list into one rectangle, so that background and frame can be
    // painted before any text. It stays null when no list is open.
    QRect list;
    for (TMenuItem *item : ShownMenuItems()) {
        const QRect r = MenuItemRect(item);
        if (item->Parent() != ShownMenu()->Items())
            list = list.united(r);
    }
    if (!list.isNull()) {
        P.fillRect(list, Qt::white);
        P.setPen(QColor(0x80, 0x80, 0x80));
        P.drawRect(list.adjusted(0, 0, -1, -1));
    }
    for (TMenuItem *item : ShownMenuItems()) {
        const QRect r = MenuItemRect(item);
        const bool top = item->Parent() == ShownMenu()->Items();
        // Selected items are highlighted, and so is the bar item whose list is open, even while
        // one of its children is the selection.
        if (FDesigner->IsSelected(item) || (top && item->Name() == FOpenMenu))
            P.fillRect(r.adjusted(1, 1, -1, -1), QColor(0xCC, 0xE4, 0xF7));
        if (item->IsLine()) {
            P.setPen(QColor(0xA0, 0xA0, 0xA0));
            P.drawLine(r.left() + 4, r.center().y(), r.right() - 4, r.center().y());
            continue;
        }
        P.setPen(item->Enabled() ? Qt::black : Qt::gray);
        const QRect text = top ? r : r.adjusted(20, 0, -4, 0);
        // The raw caption is drawn here, not MenuText: TextShowMnemonic needs the ampersand to
        // underline the letter after it.
        P.drawText(text, (top ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignVCenter) | Qt::TextShowMnemonic, item->Caption());
        if (!top && item->Count() > 0)
            P.drawText(r.adjusted(0, 0, -6, 0), Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("▸"));
    }
}

void TDesignSurfaceWidget::OpenMenuDesigner(TMenu *Menu)
{
    // One menu designer is kept at a time: it is brought back for the same menu and replaced for
    // another.
    if (!FMenuDesigner || FMenuDesigner->Menu() != Menu) {
        delete FMenuDesigner;
        FMenuDesigner = new TMenuDesignerWidget(FDesigner, Menu, this);
        // Qt::Tool makes the child a window of its own that stays over its parent, while the
        // surface still owns and deletes it. Changing a window flag hides a widget, so show() must
        // come after it.
        FMenuDesigner->setWindowFlag(Qt::Tool);
    }
    FMenuDesigner->show();
    FMenuDesigner->raise();
}

// The edits below can refuse by throwing. Event handlers run them through here because an
// exception must not travel on through Qt's event delivery; the person sees its message instead.
void TDesignSurfaceWidget::Guarded(const std::function<void()> &Edit)
{
    try {
        Edit();
    } catch (const Exception &e) {
        ShowRefusal(e);
    }
}

void TDesignSurfaceWidget::PaintControl(QPainter &P, TControl *Control, const QPoint &Origin)
{
    // Bounds are relative to the parent, and Origin is the parent's top left corner in the root's
    // client area. A child at (10, 20) of a panel at (100, 50) is drawn at (110, 70).
    const QRect r = Control->BoundsRect().translated(Origin);
    const QString text = Control->Caption();
    // Texts in the control's font and its colour, as the form will show them.
    const QColor ink = ColorToQColor(Control->Font()->Color());
    P.save();
    P.setFont(Control->Font()->ToQFont());
    // The chain goes from specific classes to general ones. The TWinControl branch must stay near
    // the end, since it would otherwise catch windowed controls meant to have a look of their own.
    if (dynamic_cast<TButton *>(Control)) {
        P.fillRect(r, QColor(0xE1, 0xE1, 0xE1));
        P.setPen(Qt::white);
        P.drawLine(r.topLeft(), r.topRight());
        P.drawLine(r.topLeft(), r.bottomLeft());
        P.setPen(QColor(0x70, 0x70, 0x70));
        P.drawLine(r.bottomLeft(), r.bottomRight());
        P.drawLine(r.topRight(), r.bottomRight());
        P.setPen(ink);
        P.drawText(r, Qt::AlignCenter, text);
    } else if (dynamic_cast<TCustomEdit *>(Control)) {
        P.fillRect(r, ColorOf(Control));
        P.setPen(QColor(0x80, 0x80, 0x80));
        P.drawRect(r.adjusted(0, 0, -1, -1));
        P.setPen(ink);
        // A memo shows its lines, any other edit its caption.
        const QString shown = dynamic_cast<TMemo *>(Control) ? static_cast<TMemo *>(Control)->Lines()->Text() : text;
        P.drawText(r.adjusted(3, 2, -2, -2), Qt::AlignLeft | Qt::AlignTop, shown);
    } else if (auto *label = dynamic_cast<TLabel *>(Control)) {
        // A label that is transparent or takes its parent's colour is not filled, so what is
        // painted beneath it shows through.
        if (!label->Transparent() && !label->ParentColor())
            P.fillRect(r, ColorOf(Control));
        const Qt::Alignment h = label->Alignment() == taCenter         ? Qt::AlignHCenter
                                : label->Alignment() == taRightJustify ? Qt::AlignRight
                                                                       : Qt::AlignLeft;
        const Qt::Alignment v = label->Layout() == tlCenter   ? Qt::AlignVCenter
                                : label->Layout() == tlBottom ? Qt::AlignBottom
                                                              : Qt::AlignTop;
        P.setPen(ink);
        P.drawText(r, h | v | (label->WordWrap() ? Qt::TextWordWrap : Qt::Alignment()), text);
    } else if (dynamic_cast<TStatusBar *>(Control)) {
        P.fillRect(r, QColor(0xF0, 0xF0, 0xF0));
        P.setPen(QColor(0xA0, 0xA0, 0xA0));
        P.drawLine(r.topLeft(), r.topRight());
    } else if (auto *w = dynamic_cast<TWinControl *>(Control)) {
        P.fillRect(r, ColorOf(Control));
        P.setPen(QColor(0xA0, 0xA0, 0xA0));
        P.drawRect(r.adjusted(0, 0, -1, -1));
        P.setPen(ink);
        if (dynamic_cast<TGroupBox *>(Control))
            P.drawText(r.adjusted(8, 0, 0, 0), Qt::AlignLeft | Qt::AlignTop, text);
        else if (w->ControlCount() == 0)
            P.drawText(r, Qt::AlignCenter, text);
    } else {
        // Controls that fit no branch above have no known look; a dashed outline with the
        // component's name keeps them visible.
        P.setPen(QPen(QColor(0x80, 0x80, 0x80), 1, Qt::DashLine));
        P.drawRect(r.adjusted(0, 0, -1, -1));
        P.drawText(r, Qt::AlignCenter, Control->Name());
    }
    P.restore();
    if (auto *w = dynamic_cast<TWinControl *>(Control)) {
        P.save();
        // Children are drawn over their parent in list order, and the clip cuts off what sticks
        // out of it. The new origin is this control's corner.
        P.setClipRect(r);
        for (TControl *child : w->ControlList())
            PaintControl(P, child, r.topLeft());
        P.restore();
    }
}

void TDesignSurfaceWidget::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    TComponent *root = FDesigner->Root();
    if (!root)
        return;
    auto *form = dynamic_cast<TWinControl *>(root);
    p.fillRect(rect(), form ? ColorOf(form) : QColor(0xF0, 0xF0, 0xF0));
    p.save();
    // From here on the coordinates are those of the root's client area, below the bar. The
    // matching restore comes before PaintMenu, whose rectangles count from the top of the widget.
    p.translate(0, MenuBarHeight());
    // The grid.
    p.setPen(QColor(0x80, 0x80, 0x80));
    // Both grid steps must be above zero for these loops to end.
    for (int y = 0; y < height(); y += FDesigner->GridY())
        for (int x = 0; x < width(); x += FDesigner->GridX())
            p.drawPoint(x, y);
    if (form)
        for (TControl *c : form->ControlList())
            PaintControl(p, c, QPoint());
    // Icons of non-visual components are painted after the controls and so lie over them; HitTest
    // asks them first for the same reason.
    for (TComponent *c : root->ComponentList()) {
        if (!TFormDesigner::ShowsAsIcon(c))
            continue;
        const QRect r = FDesigner->IconRect(c);
        p.fillRect(r, QColor(0xFA, 0xFA, 0xFA));
        p.setPen(QColor(0x60, 0x60, 0x60));
        p.drawRect(r.adjusted(0, 0, -1, -1));
        p.drawImage(r.adjusted(2, 2, -2, -2), PaletteIcon(ClassOf(c)));
        p.drawText(IconCaptionRect(r, c->Name(), p.fontMetrics()), Qt::AlignHCenter | Qt::AlignTop, c->Name());
    }
    // The selection's handles: black for one, grey for several.
    const QList<TComponent *> sel = FDesigner->Selection();
    const QColor handle = sel.size() == 1 ? Qt::black : Qt::gray;
    for (TComponent *c : sel)
        for (const QRect &h : Handles(SelectionRect(c)))
            p.fillRect(h, handle);
    if (FBanding) {
        // The band may be dragged up or to the left, which gives a negative width or height until
        // the rectangle is normalized.
        p.setPen(QPen(Qt::black, 1, Qt::DotLine));
        p.drawRect(QRect(FPressAt, FMouseAt).normalized());
    }
    p.restore();
    // The menu's bar, and its open list over the form.
    PaintMenu(p);
}

// The name under a component's icon, centred but kept inside the form: an icon at the
// form's edge would otherwise have its name cut off.
QRect TDesignSurfaceWidget::IconCaptionRect(const QRect &Icon, const QString &Name, const QFontMetrics &Metrics) const
{
    // Wide enough for the name, with some room around the icon, but no wider than the surface. A
    // 28 pixel icon at the left edge has its centre at x = 13. With a width of 68 the text would
    // start at -21 and is moved to 0.
    const int w = std::min(std::max(Icon.width() + 40, Metrics.horizontalAdvance(Name) + 4), width());
    QRect text(Icon.center().x() - w / 2, Icon.bottom() + 1, w, Metrics.height());
    if (text.left() < 0)
        text.moveLeft(0);
    else if (text.right() >= width())
        text.moveRight(width() - 1);
    return text;
}

QList<QRect> TDesignSurfaceWidget::Handles(const QRect &r)
{
    // Components without a rectangle, such as the root, get no handles.
    if (r.isNull())
        return {};
    const int l = r.left() - 2, m = r.left() + r.width() / 2 - 2, rr = r.left() + r.width() - 3;
    const int t = r.top() - 2, c = r.top() + r.height() / 2 - 2, b = r.top() + r.height() - 3;
    // The order is clockwise from the top left corner: 0 top left, 1 top, 2 top right, 3 right, 4
    // bottom right, 5 bottom, 6 bottom left, 7 left. mouseReleaseEvent decides by these indices
    // which edges move, so the order must not change alone.
    return {QRect(l, t, 5, 5),  QRect(m, t, 5, 5),  QRect(rr, t, 5, 5), QRect(rr, c, 5, 5),
            QRect(rr, b, 5, 5), QRect(m, b, 5, 5),  QRect(l, b, 5, 5),  QRect(l, c, 5, 5)};
}

QRect TDesignSurfaceWidget::SelectionRect(TComponent *c) const
{
    // The null rectangle keeps the root and menu items free of handles; a selected menu item is
    // highlighted by PaintMenu instead.
    if (c == FDesigner->Root() || dynamic_cast<TMenuItem *>(c))
        return {};
    if (auto *ctl = dynamic_cast<TControl *>(c))
        return QRect(FDesigner->RootPos(ctl), ctl->BoundsRect().size());
    return TFormDesigner::ShowsAsIcon(c) ? FDesigner->IconRect(c) : QRect();
}

// Looks for what lies under a point of the client area: icons first, then the control the designer
// finds there, and the root when neither is hit.
TComponent *TDesignSurfaceWidget::HitTest(const QPoint &Point) const
{
    TComponent *root = FDesigner->Root();
    for (TComponent *c : root->ComponentList())
        if (TFormDesigner::ShowsAsIcon(c) && FDesigner->IconRect(c).contains(Point))
            return c;
    if (TControl *c = FDesigner->ControlAt(Point))
        return c;
    return root;
}

void TDesignSurfaceWidget::mousePressEvent(QMouseEvent *Event)
{
    // Kept in client coordinates for the whole gesture. The menu is tested with the raw position
    // because it lies outside the translated area.
    FPressAt = FMouseAt = ToClient(Event->position());
    if (Event->button() != Qt::LeftButton)
        return;
    // The menu: a bar item opens (or closes) its list; an item is selected for the inspector.
    if (TMenuItem *item = MenuItemAt(Event->position().toPoint())) {
        // Clicking the open item a second time closes its list. The item is remembered by name and
        // not by pointer, so it is still recognised after an undo has read the form anew.
        if (item->Parent() == ShownMenu()->Items())
            FOpenMenu = FOpenMenu == item->Name() ? QString() : item->Name();
        FDesigner->Select(item);
        update();
        return;
    }
    // A press elsewhere closes the list and is then handled as an ordinary press.
    if (!FOpenMenu.isEmpty()) {
        FOpenMenu.clear();
        update();
    }
    if (Event->position().y() < MenuBarHeight())
        return;
    // While a palette component is chosen, the press places it and starts neither a selection nor
    // a drag.
    if (FPalette && FPalette->Selected()) {
        Guarded([&] { FPalette->PlaceSelected(FDesigner, FPressAt); });
        return;
    }
    // A handle of the one selected control sizes it.
    const QList<TComponent *> sel = FDesigner->Selection();
    // Sizing needs exactly one selected control. Components shown as icons have handles too but no
    // size to change.
    if (sel.size() == 1 && dynamic_cast<TControl *>(sel.first())) {
        const QList<QRect> handles = Handles(SelectionRect(sel.first()));
        for (int i = 0; i < handles.size(); ++i)
            if (handles.at(i).adjusted(-1, -1, 1, 1).contains(FPressAt)) {
                // Holds the index of the gripped handle until the button is released; a value
                // below zero means that nothing is being sized. The test above accepts one pixel
                // around each handle, a target of 7 by 7.
                FResizing = i;
                return;
            }
    }
    TComponent *hit = HitTest(FPressAt);
    const bool add = Event->modifiers() & Qt::ShiftModifier;
    if (hit == FDesigner->Root()) {
        // A press on the root starts a rubber band. Without Shift the root becomes the selection
        // at once; with Shift the present selection stays, so that the band can add to it.
        FBanding = true;
        if (!add)
            FDesigner->Select(hit);
        return;
    }
    // A press on a component that is already selected leaves the selection alone, so that a drag
    // moves the whole group and not just the one under the pointer.
    if (!FDesigner->IsSelected(hit) || add)
        FDesigner->Select(hit, add);
    FDragging = true;
}

void TDesignSurfaceWidget::mouseMoveEvent(QMouseEvent *Event)
{
    // Only the rubber band is redrawn on the way. Moving and sizing take effect when the button is
    // released.
    FMouseAt = ToClient(Event->position());
    if (FBanding)
        update();
}

void TDesignSurfaceWidget::mouseReleaseEvent(QMouseEvent *Event)
{
    const QPoint at = ToClient(Event->position());
    if (FResizing >= 0) {
        // The cast relies on mousePressEvent, which starts sizing only for a selected TControl.
        // value(0) gives null if the selection has been emptied since.
        auto *c = static_cast<TControl *>(FDesigner->Selection().value(0));
        // The state is reset before anything can return or throw, so a failed resize does not
        // leave the surface in sizing mode.
        const int handle = std::exchange(FResizing, -1);
        if (!c)
            return;
        const QPoint d = at - FPressAt;
        QRect r = c->BoundsRect();
        // Handle 0 moves the left and top edges, handle 3 the right edge alone, handle 5 the
        // bottom edge alone. The edges not named by the handle stay where they are.
        if (handle == 0 || handle == 6 || handle == 7)
            r.setLeft(r.left() + d.x());
        if (handle >= 2 && handle <= 4)
            r.setRight(r.right() + d.x());
        if (handle <= 2)
            r.setTop(r.top() + d.y());
        if (handle >= 4 && handle <= 6)
            r.setBottom(r.bottom() + d.y());
        // Pulling an edge past the opposite one turns the rectangle inside out; normalizing it
        // gives a valid one again.
        Guarded([&] { FDesigner->SetControlBounds(c, r.normalized()); });
        return;
    }
    if (FBanding) {
        FBanding = false;
        update();
        // A click on the form's empty space leaves the form selected.
        if ((at - FPressAt).manhattanLength() < 3)
            return;
        FDesigner->SelectRect(dynamic_cast<TWinControl *>(FDesigner->Root()), QRect(FPressAt, at),
                              Event->modifiers() & Qt::ShiftModifier);
        update();
    } else if (FDragging) {
        FDragging = false;
        const QPoint delta = at - FPressAt;
        // A small slip of the hand during a click is not a move: (1, 1) has length 2 and is
        // ignored, (2, 1) has length 3 and drags.
        if (delta.manhattanLength() > 2)
            Guarded([&] { FDesigner->DragSelection(delta.x(), delta.y()); });
    }
}

// Qt sends this in place of the second press, and the base handler, which would treat it as a
// press, is not called. No drag or band is therefore started here.
void TDesignSurfaceWidget::mouseDoubleClickEvent(QMouseEvent *Event)
{
    // A menu item on the bar: the menu designer, the item chosen in it.
    if (TMenuItem *item = MenuItemAt(Event->position().toPoint())) {
        // The menu designer opens before the item is selected, so that the selection is made last
        // and the inspector shows this item.
        OpenMenuDesigner(ShownMenu());
        FDesigner->Select(item);
        return;
    }
    if (Event->position().y() < MenuBarHeight())
        return;
    TComponent *hit = HitTest(ToClient(Event->position()));
    if (auto *menu = dynamic_cast<TMenu *>(hit)) {
        OpenMenuDesigner(menu);
        return;
    }
    // The component editor's first verb, else the default event's handler.
    Guarded([&] {
        // Without any verb a handler is made for OnClick, provided the component has such a
        // property; otherwise the double click does nothing.
        if (!FDesigner->Verbs(hit).isEmpty())
            FDesigner->ExecuteVerb(hit, 0);
        else if (GetPropInfo(hit, QStringLiteral("OnClick")))
            FDesigner->CreateDefaultHandler(hit, QStringLiteral("OnClick"));
    });
}

void TDesignSurfaceWidget::keyPressEvent(QKeyEvent *Event)
{
    const TShiftState shift = ShiftStateOf(Event->modifiers());
    // The standard shortcuts are matched through Qt, so they follow the platform's key bindings.
    // They are tried before the designer's own keys.
    if (Event->matches(QKeySequence::Undo))
        return Guarded([&] { FDesigner->Undo(); });
    if (Event->matches(QKeySequence::Redo))
        return Guarded([&] { FDesigner->Redo(); });
    if (Event->matches(QKeySequence::Copy))
        return (void)FDesigner->CopySelection();
    if (Event->matches(QKeySequence::Cut))
        return Guarded([&] { FDesigner->CutSelection(); });
    if (Event->matches(QKeySequence::Paste))
        return Guarded([&] { FDesigner->Paste(FDesigner->Clipboard()); });
    bool used = false;
    // KeyDown tells whether it used the key. An unused one, and one whose handling was refused by
    // an exception, goes to the base class, which lets it pass on to the parent widget.
    Guarded([&] { used = FDesigner->KeyDown(QtKeyToVirtualKey(Event->key()), shift); });
    if (!used)
        QWidget::keyPressEvent(Event);
}


void TDesignSurfaceWidget::contextMenuEvent(QContextMenuEvent *Event)
{
    TComponent *hit = HitTest(ToClient(Event->pos()));
    // A right click inside a group keeps the group selected, so the commands below act on all of
    // it. On anything else it selects that component first.
    if (!FDesigner->IsSelected(hit))
        FDesigner->Select(hit);
    QMenu menu;
    const QStringList verbs = FDesigner->Verbs(hit);
    for (int i = 0; i < verbs.size(); ++i)
        menu.addAction(verbs.at(i), [this, hit, i] { Guarded([&] { FDesigner->ExecuteVerb(hit, i); }); });
    if (!verbs.isEmpty())
        menu.addSeparator();
    menu.addAction(QStringLiteral("На передний план"), [this] { Guarded([&] { FDesigner->BringToFront(); }); });
    menu.addAction(QStringLiteral("На задний план"), [this] { Guarded([&] { FDesigner->SendToBack(); }); });
    menu.addAction(QStringLiteral("Выровнять по сетке"), [this] { Guarded([&] { FDesigner->AlignToGrid(); }); });
    // The new state is derived from the designer and not from the menu item's check mark, which
    // only displays it.
    QAction *lock = menu.addAction(QStringLiteral("Закрепить компоненты"), [this] { FDesigner->SetLocked(!FDesigner->Locked()); });
    lock->setCheckable(true);
    lock->setChecked(FDesigner->Locked());
    menu.addSeparator();
    menu.addAction(QStringLiteral("Вырезать"), [this] { Guarded([&] { FDesigner->CutSelection(); }); });
    menu.addAction(QStringLiteral("Копировать"), [this] { FDesigner->CopySelection(); });
    menu.addAction(QStringLiteral("Вставить"), [this] { Guarded([&] { FDesigner->Paste(FDesigner->Clipboard()); }); });
    menu.addAction(QStringLiteral("Удалить"), [this] { Guarded([&] { FDesigner->DeleteSelection(); }); });
    // exec returns once the menu has closed, so the local menu lives long enough for the chosen
    // action to run.
    menu.exec(Event->globalPos());
}

// ---------------------------------------------------------------- inspector

TInspectorWidget::TInspectorWidget(TObjectInspector *Inspector, QWidget *Parent) : QWidget(Parent), FInspector(nullptr)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    FObjects = new QComboBox(this);
    layout->addWidget(FObjects);
    auto *tabs = new QTabWidget(this);
    layout->addWidget(tabs);
    // Builds one page. Properties and events share all the wiring; the events flag, captured by
    // value in each handler, decides which inspector calls an edit leads to.
    const auto makeTree = [&](const QString &title, bool events) {
        auto *tree = new QTreeWidget(tabs);
        tree->setColumnCount(2);
        tree->setHeaderHidden(true);
        tree->setRootIsDecorated(true);
        tree->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
        // Called when a double click lands on an open value editor. True swallows the click and
        // starts the row's action. The action finds the row again by its path, since the item
        // pointer may be dead by the time the timer fires.
        const auto doubleClicked = [this, tree, events](const QModelIndex &index) {
            QTreeWidgetItem *item = tree->itemFromIndex(index.siblingAtColumn(0));
            if (!item || !DoubleClickActs(item, events))
                return false;
            // After the click's own handling: acting rebuilds the rows and their editor.
            QTimer::singleShot(0, this, [this, tree, events, path = item->data(0, Qt::UserRole).toString()] {
                for (QTreeWidgetItemIterator it(tree); *it; ++it)
                    if ((*it)->data(0, Qt::UserRole).toString() == path) {
                        EditRow(*it, events);
                        return;
                    }
            });
            return true;
        };
        tree->setItemDelegate(new TInspectorDelegate(FInspector, events, doubleClicked, tree));
        // A click on a value edits it, as in every object inspector.
        // A key typed on a row starts editing its value too.
        tree->setEditTriggers(QAbstractItemView::CurrentChanged | QAbstractItemView::SelectedClicked |
                              QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                              QAbstractItemView::AnyKeyPressed);
        tree->installEventFilter(this);
        tabs->addTab(tree, title);
        // Filling the tree sets texts as well and raises this signal, so FFilling keeps those from
        // being written back as edits. Column 0 holds only names.
        connect(tree, &QTreeWidget::itemChanged, this, [this, events](QTreeWidgetItem *item, int column) {
            if (column == 1 && !FFilling)
                Changed(item, events);
        });
        // Serves double clicks that reach the tree itself; those on an open editor come through
        // the delegate.
        connect(tree, &QTreeWidget::itemDoubleClicked, this,
                [this, events](QTreeWidgetItem *item, int) { EditRow(item, events); });
        if (!events) {
            tree->setContextMenuPolicy(Qt::CustomContextMenu);
            connect(tree, &QTreeWidget::customContextMenuRequested, this, &TInspectorWidget::CollectionMenu);
        }
        // The rows are made again once the tree has done with the item (filling the tree
        // expands rows too: that is no person's click).
        connect(tree, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem *item) {
            if (FFilling)
                return;
            // Expanded rows are remembered by path, because each Refresh deletes the items.
            // FillPage passes the list to Rows and opens the same rows again.
            FExpanded << item->data(0, Qt::UserRole).toString();
            QTimer::singleShot(0, this, &TInspectorWidget::Refresh);
        });
        connect(tree, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem *item) {
            if (FFilling)
                return;
            FExpanded.removeAll(item->data(0, Qt::UserRole).toString());
            QTimer::singleShot(0, this, &TInspectorWidget::Refresh);
        });
        return tree;
    };
    FProperties = makeTree(QStringLiteral("Свойства"), false);
    FEvents = makeTree(QStringLiteral("События"), true);
    connect(FObjects, &QComboBox::activated, this, [this](int index) {
        TFormDesigner *d = FInspector->Designer();
        // The first entry carries an empty name and stands for the root; the others carry the name
        // of their component.
        const QString name = FObjects->itemData(index).toString();
        d->Select(name.isEmpty() ? d->Root() : d->Root()->FindComponent(name));
    });
    // Comes last because it ends in Refresh, which needs the combo box and both trees to exist.
    SetInspector(Inspector);
}

void TInspectorWidget::SetInspector(TObjectInspector *Inspector)
{
    // The old inspector may live on, and its Refreshed signal must no longer reach this widget.
    // The expanded paths belong to its object and are dropped too. Null is accepted and leaves the
    // pages empty.
    if (FInspector)
        disconnect(FInspector, nullptr, this, nullptr);
    FInspector = Inspector;
    FExpanded.clear();
    if (Inspector)
        connect(Inspector, &TObjectInspector::Refreshed, this, &TInspectorWidget::Refresh);
    Refresh();
}

// A key typed on a row whose name is current goes to its value, as on the value itself.
bool TInspectorWidget::eventFilter(QObject *Watched, QEvent *Event)
{
    auto *tree = qobject_cast<QTreeWidget *>(Watched);
    if (tree && Event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(Event);
        QTreeWidgetItem *item = tree->currentItem();
        // Keys that produce no printable character, such as arrows, and combinations with Ctrl or
        // Alt stay with the tree.
        const bool typed = !key->text().isEmpty() && key->text().at(0).isPrint() &&
                           !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
        if (item && typed && tree->currentColumn() != 1 && (item->flags() & Qt::ItemIsEditable)) {
            // Making the value cell current opens its editor through the CurrentChanged trigger,
            // and the editor takes the focus.
            tree->setCurrentItem(item, 1);
            // Moving to the value opened its editor already: the key is its first.
            QWidget *editor = QApplication::focusWidget();
            if (editor && editor != tree && tree->isAncestorOf(editor)) {
                // The key that opened the editor is sent on to it, so typing 1 on the name "Width"
                // puts the 1 into the value. If no editor took the focus, the tree handles the key
                // as usual.
                QCoreApplication::sendEvent(editor, Event);
                return true;
            }
        }
    }
    return QWidget::eventFilter(Watched, Event);
}

QString TInspectorWidget::ActiveProperty() const
{
    // Only the tree on the front tab is visible, so its current row is the one meant. The result
    // is empty when neither tree qualifies.
    for (QTreeWidget *tree : {FProperties, FEvents})
        if (tree->isVisible() && tree->currentItem())
            return tree->currentItem()->data(0, Qt::UserRole).toString();
    return {};
}

// Decides what a double click does without doing it, so DoubleClickActs can ask first and EditRow
// can act on the same answer. The built-in types are matched by name before any registered
// property editor is asked for. The lookup may throw; both callers catch it.
TInspectorWidget::TRowEdit TInspectorWidget::RowEditOf(QTreeWidgetItem *Item, bool Events) const
{
    if (Events)
        return TRowEdit::Handler;
    const QString type = Item->data(1, Qt::UserRole).toString();
    if (type == QLatin1String("TColor"))
        return TRowEdit::Colour;
    if (type == QLatin1String("TFont"))
        return TRowEdit::Font;
    if (type == QLatin1String("TStrings"))
        return TRowEdit::Strings;
    if (const std::unique_ptr<TPropertyEditor> editor = FInspector->EditorFor(Item->data(0, Qt::UserRole).toString());
        editor && (editor->GetAttributes() & paDialog))
        return TRowEdit::Dialog;
    // Value lists are the value cell's drop-down.
    return TRowEdit::None;
}

void TInspectorWidget::EditRow(QTreeWidgetItem *Item, bool Events)
{
    const QString path = Item->data(0, Qt::UserRole).toString();
    try {
        switch (RowEditOf(Item, Events)) {
        case TRowEdit::Handler: FInspector->EventDoubleClick(path); return;
        case TRowEdit::Colour: {
            const QColor c = QColorDialog::getColor(Qt::white, this);
            // An invalid colour means that the dialog was cancelled. The value is handed on as
            // text, a dollar sign with eight hexadecimal digits: a colour number of 255 becomes
            // $000000ff.
            if (c.isValid())
                FInspector->SetValue(path, QStringLiteral("$%1").arg(QColorToColor(c), 8, 16, QLatin1Char('0')));
            return;
        }
        case TRowEdit::Font: {
            bool ok = false;
            const QFont font = QFontDialog::getFont(&ok, this);
            if (!ok)
                return;
            // Name, size and style are set inside one Edit call of the designer, as they come from
            // one dialog.
            FInspector->Designer()->Edit([&] {
                FInspector->SetValue(path + QStringLiteral(".Name"), font.family());
                FInspector->SetValue(path + QStringLiteral(".Size"), QString::number(font.pointSize()));
                QStringList style;
                if (font.bold())
                    style << QStringLiteral("fsBold");
                if (font.italic())
                    style << QStringLiteral("fsItalic");
                if (font.underline())
                    style << QStringLiteral("fsUnderline");
                if (font.strikeOut())
                    style << QStringLiteral("fsStrikeOut");
                // The style is written as a set: bold and underline give [fsBold,fsUnderline], and
                // a plain font gives [], which clears the styles set before.
                FInspector->SetValue(path + QStringLiteral(".Style"), QLatin1Char('[') + style.join(QLatin1Char(',')) + QLatin1Char(']'));
            });
            return;
        }
        case TRowEdit::Strings: {
            bool ok = false;
            const QString text = QInputDialog::getMultiLineText(this, path, path, FInspector->Strings(path).join(QLatin1Char('\n')), &ok);
            // Splitting an empty text would yield one empty line, so clearing the field is turned
            // into an empty list explicitly.
            if (ok)
                FInspector->SetStrings(path, text.isEmpty() ? QStringList{} : text.split(QLatin1Char('\n')));
            return;
        }
        case TRowEdit::Dialog: FInspector->EditDialog(path); return;
        case TRowEdit::None: return;
        }
    } catch (const Exception &e) {
        ShowRefusal(e);
    }
}

bool TInspectorWidget::DoubleClickActs(QTreeWidgetItem *Item, bool Events) const
{
    try {
        // Called while a mouse event is being filtered, where nothing may be thrown. A row whose
        // lookup fails counts as one without an action.
        return RowEditOf(Item, Events) != TRowEdit::None;
    } catch (const Exception &) {
        DropError("a row without a property editor has no dialog to open");
        return false;
    }
}

void TInspectorWidget::CollectionMenu(const QPoint &At)
{
    QTreeWidgetItem *item = FProperties->itemAt(At);
    if (!item)
        return;
    const QString path = item->data(0, Qt::UserRole).toString();
    // Tells a collection's element from other rows by its path. "Columns[2]" gives "Columns" and
    // 2. The first group is greedy, so in "A[0].B[3]" the last index is split off, giving "A[0].B"
    // and 3.
    static const QRegularExpression indexed(QStringLiteral("^(.*)\\[(\\d+)\\]$"));
    const QRegularExpressionMatch m = indexed.match(path);
    QMenu menu;
    const auto guarded = [](const std::function<void()> &f) {
        try {
            f();
        } catch (const Exception &e) {
            ShowRefusal(e);
        }
    };
    if (m.hasMatch()) {
        const QString collection = m.captured(1);
        const int index = m.captured(2).toInt();
        menu.addAction(QStringLiteral("Удалить элемент"),
                       [=, this] { guarded([&] { FInspector->DeleteCollectionItem(collection, index); }); });
        menu.addAction(QStringLiteral("Переместить вверх"),
                       [=, this] { guarded([&] { FInspector->MoveCollectionItem(collection, index, index - 1); }); });
        menu.addAction(QStringLiteral("Переместить вниз"),
                       [=, this] { guarded([&] { FInspector->MoveCollectionItem(collection, index, index + 1); }); });
    } else {
        bool isCollection = false;
        try {
            // Used as a question: the count is ignored, and an exception means that the property
            // is no collection and gets no menu.
            FInspector->CollectionCount(path);
            isCollection = true;
        } catch (const Exception &) {
            DropError("a property that is no collection offers no collection editor");
        }
        if (!isCollection)
            return;
        menu.addAction(QStringLiteral("Добавить элемент"),
                       [=, this] { guarded([&] { FInspector->AddCollectionItem(path); }); });
    }
    // A scroll area reports the menu position relative to its viewport, so it has to be mapped
    // from there.
    menu.exec(FProperties->viewport()->mapToGlobal(At));
}

void TInspectorWidget::FillPage(QTreeWidget *Tree, bool Events)
{
    Tree->clear();
    QList<QTreeWidgetItem *> levels;
    for (const TInspectorRow &row : FInspector->Rows(Events, FExpanded)) {
        // levels holds the latest item of each level, so the parent of a row is the entry one
        // level above it. A row whose parent level has not appeared is put at the top.
        QTreeWidgetItem *parent = row.Level > 0 && row.Level <= levels.size() ? levels.at(row.Level - 1) : nullptr;
        auto *item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(Tree);
        item->setText(0, row.Name);
        item->setText(1, row.Value);
        item->setData(0, Qt::UserRole, row.Path);
        item->setData(1, Qt::UserRole, row.TypeName);
        item->setData(1, HasValueListRole, row.HasValueList);
        item->setData(1, KindRole, int(row.Kind));
        // A row with rows below it is edited through them and not through its own text.
        if (!row.ReadOnly && !row.Expandable)
            item->setFlags(item->flags() | Qt::ItemIsEditable);
        if (row.Expandable) {
            // The arrow is shown even while the row has no children in the tree; without it a
            // collapsed row could not be opened.
            item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
            item->setExpanded(FExpanded.contains(row.Path));
        }
        // Deeper entries belong to the branch just left. After A at level 0, B at 1 and C at 2, a
        // row D at level 1 goes under A, and the list is cut to A before D is appended.
        levels = levels.mid(0, row.Level);
        levels << item;
    }
    // Names whole, however the rows changed.
    Tree->resizeColumnToContents(0);
}

void TInspectorWidget::Refresh()
{
    // Stays set until both pages are filled, so that the change and expand signals raised on the
    // way are ignored.
    FFilling = true;
    FObjects->clear();
    FProperties->clear();
    FEvents->clear();
    TFormDesigner *d = FInspector ? FInspector->Designer() : nullptr;
    if (d && d->Root()) {
        FObjects->addItem(QStringLiteral("%1: %2").arg(d->Root()->Name(), ClassOf(d->Root())->ClassName()), QString());
        for (TComponent *c : d->Root()->ComponentList())
            FObjects->addItem(QStringLiteral("%1: %2").arg(c->Name(), ClassOf(c)->ClassName()), c->Name());
        const QList<TComponent *> sel = d->Selection();
        // Entry 0 is the root, so a component at position 2 of the list is entry 3.
        if (sel.size() == 1)
            FObjects->setCurrentIndex(sel.first() == d->Root() ? 0 : int(d->Root()->ComponentList().indexOf(sel.first())) + 1);
        FillPage(FProperties, false);
        FillPage(FEvents, true);
    }
    FFilling = false;
}

void TInspectorWidget::Changed(QTreeWidgetItem *Item, bool Events)
{
    const QString path = Item->data(0, Qt::UserRole).toString();
    try {
        if (Events)
            FInspector->SetEventValue(path, Item->text(1));
        else
            FInspector->SetValue(path, Item->text(1));
    } catch (const Exception &e) {
        // The cell still shows the refused text; rebuilding the rows brings back the value the
        // property really has.
        ShowRefusal(e);
        Refresh();
    }
}

// ---------------------------------------------------------------- menu designer

TMenuDesignerWidget::TMenuDesignerWidget(TFormDesigner *Designer, TMenu *Menu, QWidget *Parent)
    : QWidget(Parent), FDesigner(Designer), FMenu(Menu), FMenuName(Menu->Name())
{
    setWindowTitle(Menu->Name());
    auto *layout = new QVBoxLayout(this);
    FTree = new QTreeWidget(this);
    FTree->setHeaderHidden(true);
    layout->addWidget(FTree);
    auto *buttons = new QHBoxLayout;
    layout->addLayout(buttons);
    const auto button = [&](const QString &caption, const std::function<void()> &action) {
        auto *b = new QToolButton(this);
        b->setText(caption);
        // Each button's action runs guarded, so a refused command shows its message and leaves the
        // window usable.
        connect(b, &QToolButton::clicked, this, [this, action] { Guarded(action); });
        buttons->addWidget(b);
    };
    button(QStringLiteral("Добавить"), [this] {
        TMenuItem *at = Current();
        // The new item goes directly behind the current one under the same parent. Items on the
        // top level hang on the menu's inner root item, for which the menu itself is passed. With
        // nothing current it is added to the menu with index -1.
        TComponent *parent = at && at->Parent() && at->Parent() != FMenu->Items() ? static_cast<TComponent *>(at->Parent())
                                                                                   : FMenu.data();
        FDesigner->AddMenuItem(parent, QStringLiteral("Новый пункт"), at ? at->MenuIndex() + 1 : -1);
    });
    button(QStringLiteral("Добавить вложенный"), [this] {
        if (TMenuItem *at = Current())
            FDesigner->AddMenuItem(at, QStringLiteral("Новый пункт"));
    });
    button(QStringLiteral("Удалить"), [this] {
        if (TMenuItem *at = Current())
            FDesigner->DeleteMenuItem(at);
    });
    button(QStringLiteral("Вверх"), [this] {
        // The first item has no place above it and the last none below, so these two commands do
        // nothing at the ends.
        if (TMenuItem *at = Current(); at && at->MenuIndex() > 0)
            FDesigner->MoveMenuItem(at, at->MenuIndex() - 1);
    });
    button(QStringLiteral("Вниз"), [this] {
        if (TMenuItem *at = Current(); at && at->Parent() && at->MenuIndex() < at->Parent()->Count() - 1)
            FDesigner->MoveMenuItem(at, at->MenuIndex() + 1);
    });
    connect(FTree, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *item, int) {
        if (FFilling)
            return;
        // Each tree item carries its menu item as a QObject pointer. Editing the text in the tree
        // renames the caption through the designer's Edit.
        auto *menuItem = dynamic_cast<TMenuItem *>(item->data(0, Qt::UserRole).value<QObject *>());
        if (menuItem)
            Guarded([&] { FDesigner->Edit([&] { menuItem->SetCaption(item->text(0)); }); });
    });
    connect(FTree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *item, QTreeWidgetItem *) {
        if (!FFilling && item)
            if (auto *menuItem = dynamic_cast<TMenuItem *>(item->data(0, Qt::UserRole).value<QObject *>()))
                FDesigner->Select(menuItem);
    });
    // Changes made by the buttons come back through this signal too, so none of the commands above
    // has to update the tree itself.
    connect(Designer, &TFormDesigner::Changed, this, &TMenuDesignerWidget::Refresh);
    Refresh();
}

TMenuItem *TMenuDesignerWidget::Current() const
{
    QTreeWidgetItem *item = FTree->currentItem();
    return item ? dynamic_cast<TMenuItem *>(item->data(0, Qt::UserRole).value<QObject *>()) : nullptr;
}

void TMenuDesignerWidget::Guarded(const std::function<void()> &Edit)
{
    try {
        Edit();
    } catch (const Exception &e) {
        ShowRefusal(e);
    }
}

void TMenuDesignerWidget::Refresh()
{
    FFilling = true;
    // Read before the tree is cleared, since clearing it loses the current item. The name is then
    // used to find the same entry among the new ones.
    const QString current = Current() ? Current()->Name() : QString();
    FTree->clear();
    // Undo reads the form anew: the menu is found again by its name.
    if (!FMenu && FDesigner->Root())
        FMenu = dynamic_cast<TMenu *>(FDesigner->Root()->FindComponent(FMenuName));
    if (FMenu) {
        // Adds the children of one menu item below a tree node and calls itself for each of them.
        // A null node stands for the top level of the tree. It is a std::function because a lambda
        // held in an auto variable cannot name itself.
        std::function<void(TMenuItem *, QTreeWidgetItem *)> fill = [&](TMenuItem *parent, QTreeWidgetItem *node) {
            for (int i = 0; i < parent->Count(); ++i) {
                TMenuItem *m = parent->Items(i);
                auto *item = node ? new QTreeWidgetItem(node) : new QTreeWidgetItem(FTree);
                item->setText(0, m->Caption());
                item->setData(0, Qt::UserRole, QVariant::fromValue<QObject *>(m));
                item->setFlags(item->flags() | Qt::ItemIsEditable);
                item->setExpanded(true);
                // Restoring the current entry happens while FFilling is set, so it does not select
                // anything in the designer.
                if (m->Name() == current)
                    FTree->setCurrentItem(item);
                fill(m, item);
            }
        };
        fill(FMenu->Items(), nullptr);
    }
    FFilling = false;
}

// ---------------------------------------------------------------- palettes

TPaletteWidget::TPaletteWidget(TComponentPalette *Palette, QWidget *Parent) : QTabWidget(Parent), FPalette(Palette)
{
    Refresh();
}

void TPaletteWidget::Refresh()
{
    clear();
    for (const QString &page : FPalette->Pages()) {
        auto *tab = new QWidget(this);
        auto *row = new QHBoxLayout(tab);
        row->setContentsMargins(2, 2, 2, 2);
        row->setSpacing(1);
        for (TClass cls : FPalette->Classes(page)) {
            auto *button = new QToolButton(tab);
            button->setIcon(QIcon(QPixmap::fromImage(PaletteIcon(cls))));
            button->setIconSize(QSize(24, 24));
            button->setToolTip(cls->ClassName());
            button->setCheckable(true);
            button->setAutoRaise(true);
            connect(button, &QToolButton::toggled, this, [this, cls](bool on) { FPalette->SetSelected(on ? cls : nullptr); });
            // The other direction: the button's state follows the palette's selection when that
            // changes elsewhere. The button as context ends the connection when it is destroyed.
            connect(FPalette, &TComponentPalette::SelectedChanged, button,
                    [button, cls, this] { button->setChecked(FPalette->Selected() == cls); });
            row->addWidget(button);
        }
        row->addStretch();
        addTab(tab, page);
    }
}

TAlignPaletteWidget::TAlignPaletteWidget(TFormDesigner *Designer, QWidget *Parent) : QWidget(Parent)
{
    setWindowTitle(QStringLiteral("Выравнивание"));
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(2, 2, 2, 2);
    grid->setSpacing(1);
    const QStringList commands = AlignmentCommands();
    // What each command does, in the words of the alignment dialog.
    const QStringList hints{QStringLiteral("По левому краю"),
                            QStringLiteral("По центрам по горизонтали"),
                            QStringLiteral("По правому краю"),
                            QStringLiteral("Равномерно по горизонтали"),
                            QStringLiteral("По центру окна по горизонтали"),
                            QStringLiteral("По верхнему краю"),
                            QStringLiteral("По центрам по вертикали"),
                            QStringLiteral("По нижнему краю"),
                            QStringLiteral("Равномерно по вертикали"),
                            QStringLiteral("По центру окна по вертикали")};
    for (int i = 0; i < commands.size(); ++i) {
        auto *button = new QToolButton(this);
        const QString command = commands.at(i);
        // The hints are matched to the commands by position, so both lists must keep the same
        // order. A command beyond the end of the hints shows its own name.
        button->setToolTip(hints.value(i, command));
        // A small picture: bars lined up the way the command lines them up.
        QImage image(20, 20, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setPen(Qt::darkBlue);
        // The first five commands work horizontally and the next five vertically; within each five
        // the position tells the kind of alignment.
        const bool horizontal = i < 5;
        const int at = i % 5;
        for (int k = 0; k < 2; ++k) {
            const int len = k == 0 ? 12 : 7;
            // Two bars of 12 and 7 pixels on a 20 pixel picture. Position 0 starts both at 2.
            // Position 2 starts them at 6 and 11, so that both end at 18. The others centre them,
            // at 4 and 6.
            const int offset = at == 0 ? 2 : at == 2 ? 18 - len : (20 - len) / 2;
            if (horizontal)
                p.fillRect(QRect(offset, 4 + k * 8, len, 4), Qt::darkBlue);
            else
                p.fillRect(QRect(4 + k * 8, offset, 4, len), Qt::darkBlue);
        }
        // The painter has to be finished with the image before it is converted to a pixmap.
        p.end();
        button->setIcon(QIcon(QPixmap::fromImage(image)));
        // Designer is captured as a plain pointer, so it must outlive this widget.
        connect(button, &QToolButton::clicked, this, [Designer, command] {
            try {
                ExecuteAlignment(Designer, command);
            } catch (const Exception &e) {
                ShowRefusal(e);
            }
        });
        // Two rows of five: horizontal commands above, vertical ones below.
        grid->addWidget(button, i / 5, i % 5);
    }
}

// ---------------------------------------------------------------- the windows

namespace {
QPointer<TDesignerWindows> &LastActive()
{
    // The guarded pointer turns null when the windows it names are destroyed, so ActiveDesigner
    // then reports none.
    static QPointer<TDesignerWindows> last;
    return last;
}
} // namespace

TFormDesigner *TDesignerWindows::ActiveDesigner() { return LastActive() ? LastActive()->Designer() : nullptr; }

bool TDesignerWindows::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Watched == FFormWindow && Event->type() == QEvent::WindowActivate) {
        // Activation is only noted here; the event goes on to the window.
        LastActive() = this;
        emit FormActivated(FDesigner);
    }
    // With OnClose set, the owner decides about closing: the event is ignored and swallowed, so
    // the window stays open unless the callback does something about it. Without a callback it
    // closes normally.
    if (Watched == FFormWindow && Event->type() == QEvent::Close && OnClose) {
        Event->ignore();
        OnClose();
        return true;
    }
    return QObject::eventFilter(Watched, Event);
}

void FollowDesignTitle(QWidget *Window, TFormDesigner *Designer)
{
    // The title is the root's Caption when it has a string property of that name with some text in
    // it, else the root's name. A data module therefore shows its name.
    const auto title = [Designer] {
        TComponent *root = Designer->Root();
        if (!root)
            return QString();
        const TPropInfo *caption = GetPropInfo(root, QStringLiteral("Caption"));
        const QString text =
            caption && caption->PropType && caption->PropType->IsString() ? GetStrProp(root, caption) : QString();
        return text.isEmpty() ? root->Name() : text;
    };
    Window->setWindowTitle(title());
    // Changed comes with every kind of edit, so the title is set only when it differs. The
    // connection ends with the window.
    QObject::connect(Designer, &TFormDesigner::Changed, Window, [Window, title] {
        if (const QString now = title(); Window->windowTitle() != now)
            Window->setWindowTitle(now);
    });
}

TDesignerWindows::TDesignerWindows(TFormDesigner *Designer) : FDesigner(Designer), FInspector(Designer)
{
    FFormWindow = new QWidget(nullptr, Qt::Window);
    FFormWindow->installEventFilter(this);
    FollowDesignTitle(FFormWindow, Designer);
    auto *layout = new QVBoxLayout(FFormWindow);
    layout->setContentsMargins(0, 0, 0, 0);
    FSurface = new TDesignSurfaceWidget(Designer, &FPalette, FFormWindow);
    layout->addWidget(FSurface);
    // The inspector and palette widgets get pointers to members of this object, and they are
    // windows without a parent, so this object must delete them itself.
    FInspectorWidget = new TInspectorWidget(&FInspector);
    FInspectorWidget->setWindowTitle(QStringLiteral("Инспектор объектов"));
    FInspectorWidget->resize(260, 420);
    FPaletteWidget = new TPaletteWidget(&FPalette);
    FPaletteWidget->setWindowTitle(QStringLiteral("Компоненты"));
    FAlign = new TAlignPaletteWidget(Designer);
    // The layout has no margins, so the surface starts at exactly the size of the root's client
    // area and its menu bar.
    FFormWindow->resize(FSurface->sizeHint());
}

TDesignerWindows::~TDesignerWindows()
{
    // The widgets are deleted here, before the members FInspector and FPalette that they point to
    // are destroyed. The surface is a child of the form window and goes with it.
    delete FAlign;
    delete FPaletteWidget;
    delete FInspectorWidget;
    delete FFormWindow;
}

void TDesignerWindows::Show(bool Palette, bool Inspector, bool AlignPalette)
{
    FPaletteWidget->setVisible(Palette);
    FInspectorWidget->setVisible(Inspector);
    FFormWindow->show();
    FAlign->setVisible(AlignPalette);
}

QImage TDesignerWindows::Grab()
{
    // grab() renders a widget even when it is hidden, so the picture holds all four windows
    // whatever Show was told.
    const QImage palette = FPaletteWidget->grab().toImage();
    const QImage form = FFormWindow->grab().toImage();
    const QImage inspector = FInspectorWidget->grab().toImage();
    const QImage align = FAlign->grab().toImage();
    // The palette lies on top, with the inspector at the left below it and the form beside it over
    // the alignment palette, 4 pixels apart. Widths of 300, 260 and 400 for palette, inspector and
    // form give max(300, 260 + 4 + 400) = 664.
    const int width = qMax(palette.width(), inspector.width() + 4 + form.width());
    const int height = palette.height() + 4 + qMax(inspector.height(), form.height() + 4 + align.height());
    QImage out(width, height, QImage::Format_RGB32);
    out.fill(QColor(0x30, 0x30, 0x30));
    QPainter p(&out);
    p.drawImage(0, 0, palette);
    p.drawImage(0, palette.height() + 4, inspector);
    p.drawImage(inspector.width() + 4, palette.height() + 4, form);
    // The 8 is two gaps: one between palette and form, one between form and alignment palette.
    // With a palette 60 high and a form 300 high it starts at y = 368.
    p.drawImage(inspector.width() + 4, palette.height() + 8 + form.height(), align);
    return out;
}

} // namespace vel
