// TFormDesigner: selection, placing, moving, sizing, aligning, locking, deleting, copying and
// pasting components of a live form, with undo.
#include "platform/designer/FormDesigner.h"
#include "platform/designer/DesignRegistry.h"
#include "platform/designer/PropertyText.h"
#include "platform/forms/ComCtrls.h"
#include "platform/forms/DataModule.h"
#include "platform/forms/ExtCtrls.h"
#include "platform/forms/Forms.h"
#include "platform/forms/StdCtrls.h"
#include "platform/rtl/DroppedError.h"
#include "platform/rtl/StringList.h"
#include "platform/vcl/Collection.h"
#include "platform/vcl/Filer.h"
#include "platform/vcl/ObjectText.h"
#include <QBuffer>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <algorithm>

namespace vel {

namespace {

// A function-local static, so the list is constructed on first use even when a class is registered
// from another unit's static initialisation. It is handed out by reference: RegisterContainerClass
// appends to it and AcceptsControls reads it.
QList<TClass> &ContainerClasses()
{
    static QList<TClass> classes;
    return classes;
}

// The test for TWinControl comes first because ContainerAt and Paste cast a component to
// TWinControl on the strength of a true answer. Null answers false. Descendants count too, both of
// the built-in containers and of the registered ones.
bool AcceptsControls(const TComponent *c)
{
    if (!dynamic_cast<const TWinControl *>(c))
        return false;
    TClass cls = ClassOf(c);
    if (cls->InheritsFrom(TScrollingWinControl::StaticClass()) || cls->InheritsFrom(TCustomPanel::StaticClass()) ||
        cls->InheritsFrom(TGroupBox::StaticClass()) || cls->InheritsFrom(TTabSheet::StaticClass()))
        return true;
    for (TClass k : ContainerClasses())
        if (cls->InheritsFrom(k))
            return true;
    return false;
}

bool IsControlClass(TClass Cls)
{
    return Cls->InheritsFrom(TControl::StaticClass());
}

// The streamed bytes serve as a comparison: ResetToDefaults takes two sub-objects as equal when
// they stream to the same image, so it needs no knowledge of their fields.
QByteArray PersistentImage(TPersistent *Object)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    WritePersistent(buffer, Object);
    return bytes;
}

// Gives Target the published values of a fresh instance where they differ: what a stream
// leaves out (values at their defaults) must not keep the state an undone edit gave them.
// Sub-objects go first, so that flags they set (ParentFont) are put back after them.
void ResetToDefaults(TComponent *Target)
{
    // Climbs past the classes that report IsRunTime. The fresh instance and the property list then
    // both come from the first ancestor that does not, so properties declared below that ancestor
    // are left as they are.
    TClass cls = ClassOf(Target);
    while (cls && cls->IsRunTime())
        cls = cls->ClassParent();
    if (!cls || !cls->CanCreate())
        return;
    // The instance has no owner, so nothing else frees it. The deleter calls Free rather than
    // delete, and it runs on each way out of the function.
    std::unique_ptr<TComponent, void (*)(TComponent *)> fresh(cls->CreateComponent(nullptr),
                                                              [](TComponent *c) { c->Free(); });
    for (const TPropInfo *prop : cls->Properties())
        if (TPersistent *sub = prop->Kind() == tkClass ? SubObjectOf(Target, prop) : nullptr)
            if (TPersistent *def = SubObjectOf(fresh.get(), prop); def && PersistentImage(sub) != PersistentImage(def))
                sub->Assign(def);
    for (const TPropInfo *prop : cls->Properties()) {
        // Name stays because the fresh, ownerless instance has no name worth copying. Class-typed
        // properties are dealt with apart: sub-objects in the loop before, component references in
        // the loop after.
        if (SameText(prop->Name, QStringLiteral("Name")) || !prop->IsWritable() || prop->Kind() == tkClass)
            continue;
        try {
            // Events are cleared rather than compared as text; the stream read afterwards binds
            // the ones it holds.
            if (prop->Kind() == tkMethod) {
                if (GetMethodProp(Target, prop))
                    SetMethodProp(Target, prop, TMethod{});
                continue;
            }
            // Values of the remaining kinds are compared and set as text, and only those that
            // differ are written, which spares the target setters with nothing to change. The try
            // stands inside the loop, so one property that throws does not keep the later ones
            // from being reset.
            const QString want = GetPropText(fresh.get(), prop);
            if (GetPropText(Target, prop) != want)
                SetPropText(Target, prop, want, Target);
        } catch (const Exception &) {
            DropError("a property the fresh instance cannot give keeps its value");
        }
    }
    // References to other components are dropped last. Restore destroys the root's components
    // straight after this call, and a reference left here would still name one of them.
    for (const TPropInfo *prop : cls->Properties())
        if (IsComponentReference(prop) && prop->IsWritable() && GetObjectProp(Target, prop))
            SetObjectProp(Target, prop, nullptr);
}

// Ident letters of a caption ("&Файл" has none, "&Open..." gives "Open").
QString IdentFromCaption(const QString &Caption)
{
    QString out;
    // Only ASCII letters and digits and the underscore pass, so the ampersand, spaces, dots and
    // Cyrillic letters drop out.
    for (QChar c : Caption)
        if ((c.isLetterOrNumber() && c.unicode() < 128) || c == QLatin1Char('_'))
            out += c;
    // An identifier can be neither empty nor start with a digit. "2D view" filters to "2Dview" and
    // becomes "N2Dview"; a caption with no usable letters becomes plain "N".
    if (out.isEmpty() || out.at(0).isDigit())
        out.prepend(QLatin1Char('N'));
    return out;
}

// The top-level objects of a component text, each as its own text.
QStringList SplitObjects(const QString &Text)
{
    // Static, so the pattern is compiled once. The white space it demands after the keyword keeps
    // a longer word such as "objects" from counting as a head.
    static const QRegularExpression head(QStringLiteral("^(object|inherited|inline)\\s"),
                                         QRegularExpression::CaseInsensitiveOption);
    QStringList objects;
    QString current;
    int depth = 0;
    // CRLF stands first in the alternation, so a Windows line end splits once and leaves no empty
    // line behind it. The tests below use the trimmed line, while the raw one is kept for the
    // converter.
    for (const QString &raw : Text.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")))) {
        const QString line = raw.trimmed();
        // Blank lines between objects are dropped; inside an object they stay part of its text.
        if (line.isEmpty() && depth == 0)
            continue;
        // Outside an object only a head line may follow, so arbitrary text from a clipboard is
        // refused at its first filled line. The message quotes at most 40 characters of it.
        if (depth == 0 && !head.match(line).hasMatch())
            throw EDesignError(QStringLiteral("The text is not a component description: '%1'").arg(line.left(40)));
        if (head.match(line).hasMatch())
            ++depth;
        else if (SameText(line, QStringLiteral("end")))
            --depth;
        current += raw + QLatin1Char('\n');
        if (depth == 0) {
            objects << current;
            current.clear();
        }
    }
    if (depth != 0)
        throw EDesignError(QStringLiteral("The component text ends inside an object"));
    return objects;
}

} // namespace

// Registering a class twice has no further effect. Its descendants need no registration of their
// own, since AcceptsControls asks InheritsFrom.
void RegisterContainerClass(TClass Class)
{
    if (!ContainerClasses().contains(Class))
        ContainerClasses().append(Class);
}

namespace {

// A non-visual component's place on the form, kept in its design info as the stream keeps it.
QPoint IconPlace(const TComponent *Component)
{
    // The low 16 bits hold x and the high 16 bits y, both signed. For x 10 and y 20 the value is
    // 20 * 65536 + 10 = 1310730. The cast to quint32 makes the shift bring in zeros, and qint16
    // then gives each half its sign back.
    const qint32 info = Component->DesignInfo();
    return QPoint(qint16(info & 0xFFFF), qint16(quint32(info) >> 16));
}

void SetIconPlace(TComponent *Component, QPoint At)
{
    // x must pass through quint16: a negative x widened directly would fill the upper half with
    // ones and destroy y. (-5, 20) packs to 0x0014FFFB. Coordinates outside -32768..32767 wrap
    // around.
    Component->SetDesignInfo(qint32((quint32(quint16(At.y())) << 16) | quint16(At.x())));
}

} // namespace

TFormDesigner::TFormDesigner(TComponent *Root, TDesignerHooks *Hooks) : FRoot(Root), FHooks(Hooks)
{
    if (!Root)
        throw EDesignError(QStringLiteral("Nothing to design"));
    // Remembered so that the destructor takes the design state away only from a root that did not
    // have it before.
    FWasDesigning = Root->ComponentState().Contains(csDesigning);
    Root->SetDesigning(true);
    // FRoot turns null when the root dies before the designer. CheckEditable then refuses edits
    // with a message, and Snapshot gives an empty array.
    FRootGone = connect(Root, &QObject::destroyed, this, [this] { FRoot = nullptr; });
    // Runs outside Edit, so spreading the icons leaves no undo step and does not report the form
    // as modified.
    SpreadPiledIcons();
}

// Components a stream gave no place lie at the form's corner, one pile a person cannot pick
// from: the components of a pile each get a free place, as a pasted one does.
void TFormDesigner::SpreadPiledIcons()
{
    // First pass: how many icons claim each place. The counts are taken before anything moves, so
    // every member of a pile is found, the first one included.
    QHash<QPoint, int> held;
    for (TComponent *c : FRoot->ComponentList())
        if (ShowsAsIcon(c))
            ++held[IconPlace(c)];
    QList<TComponent *> piled;
    for (TComponent *c : FRoot->ComponentList())
        if (ShowsAsIcon(c) && held.value(IconPlace(c)) > 1)
            piled << c;
    // out of the way first, so that the pile's own corner is free for them
    for (TComponent *c : piled)
        SetIconPlace(c, QPoint(-30000, -30000));
    // One at a time and in component order: FreeIconPlace sees the icons already put down, so no
    // two of the pile get the same place.
    for (TComponent *c : piled)
        SetIconPlace(c, FreeIconPlace());
}

TFormDesigner::~TFormDesigner()
{
    disconnect(FRootGone);
    // A root that is already being destroyed is left alone, as is one that was in design state
    // before this designer took it.
    if (FRoot && !FWasDesigning && !FRoot->ComponentState().Contains(csDestroying))
        FRoot->SetDesigning(false);
}

// ---------------------------------------------------------------- selection

QList<TComponent *> TFormDesigner::Selection() const
{
    // Entries whose component has been freed read as null and are skipped, so callers get living
    // components only. The order of selecting is kept; AlignSelection takes the first control in
    // it as its anchor.
    QList<TComponent *> out;
    for (const QPointer<TComponent> &c : FSelection)
        if (c)
            out << c.data();
    return out;
}

bool TFormDesigner::IsSelected(TComponent *Component) const { return Selection().contains(Component); }

void TFormDesigner::EmitSelection() { emit SelectionChanged(); }

void TFormDesigner::Select(TComponent *Component, bool Add)
{
    if (!Component)
        return;
    // With Add the call is a toggle: a component already selected leaves the selection. Without
    // Add the component replaces whatever was selected. SelectionChanged is sent in each case,
    // even when the selection ends up the same.
    if (!Add) {
        FSelection = {Component};
    } else if (IsSelected(Component)) {
        RemoveFromSelection(Component);
    } else {
        FSelection << Component;
    }
    EmitSelection();
}

void TFormDesigner::RemoveFromSelection(TComponent *Component)
{
    // Drops dead entries along with the given component. Called with null it is purely a purge,
    // which is how DeleteMenuItem uses it. It sends no signal, so callers emit one themselves.
    FSelection.removeIf([Component](const QPointer<TComponent> &p) { return !p || p == Component; });
}

void TFormDesigner::SetSelection(const QList<TComponent *> &Components)
{
    // Nulls and repeats are dropped and the order given is kept. Listeners get one signal for the
    // whole list, not one per component.
    FSelection.clear();
    for (TComponent *c : Components)
        if (c && !FSelection.contains(c))
            FSelection << c;
    EmitSelection();
}

void TFormDesigner::ClearSelection()
{
    FSelection.clear();
    EmitSelection();
}

void TFormDesigner::SelectAll() { SetSelection(FRoot->ComponentList()); }

void TFormDesigner::SelectRect(TWinControl *Parent, const QRect &Rect, bool Add)
{
    // Add joins the band's hits to the selection, unlike the toggle in Select. The band is in
    // Parent's client coordinates, and normalising it lets a person drag in any direction.
    QList<TComponent *> hit = Add ? Selection() : QList<TComponent *>{};
    const QRect band = Rect.normalized();
    // Touching the band is enough, full enclosure is not needed. Children the root does not own
    // are passed over, since they are not components of this design.
    if (Parent)
        for (TControl *c : Parent->ControlList())
            if (c->Owner() == FRoot && c->BoundsRect().intersects(band) && !hit.contains(c))
                hit << c;
    // Icons lie on the root itself, so they are tested only when the band was drawn there, or when
    // there is no parent control, as on a data module.
    if (Parent == FRoot || !Parent)
        for (TComponent *c : FRoot->ComponentList())
            if (ShowsAsIcon(c) && IconRect(c).intersects(band) &&
                !hit.contains(c))
                hit << c;
    SetSelection(hit);
}

void TFormDesigner::SelectNext(bool Backward)
{
    QList<TComponent *> order;
    for (TComponent *c : FRoot->ComponentList())
        if (!dynamic_cast<TMenuItem *>(c))
            order << c;
    if (order.isEmpty())
        return;
    const QList<TComponent *> sel = Selection();
    // Stays -1 when nothing is selected or when the first selected component is not in the order,
    // such as a menu item; stepping then starts at one end of the list.
    const int at = sel.isEmpty() ? -1 : int(order.indexOf(sel.first()));
    int next;
    if (at < 0)
        next = Backward ? int(order.size()) - 1 : 0;
    else
        next = (at + (Backward ? -1 : 1) + int(order.size())) % int(order.size());
    Select(order.at(next));
}

// ---------------------------------------------------------------- geometry

void TFormDesigner::SetGrid(int X, int Y)
{
    // At least 1, so a step taken from the grid still moves something and Paste's search for an
    // unoccupied place advances.
    FGridX = qMax(1, X);
    FGridY = qMax(1, Y);
}

int TFormDesigner::Snap(int Value, int Grid) const
{
    if (!FSnapToGrid || Grid <= 1)
        return Value;
    // Rounds towards minus infinity, where plain division would round negative values towards zero
    // and make the grid uneven around it. With a grid of 8, -5 has -8 below it.
    const int down = Value >= 0 ? Value / Grid * Grid : -((-Value + Grid - 1) / Grid * Grid);
    // The nearer line wins and a tie goes up. With a grid of 8, 11 becomes 8 and 12 becomes 16; -5
    // becomes -8 and -4 becomes 0.
    return Value - down >= (Grid + 1) / 2 ? down + Grid : down;
}

TControl *TFormDesigner::ControlAt(const QPoint &Point) const
{
    auto *root = dynamic_cast<TWinControl *>(FRoot);
    if (!root)
        return nullptr;
    // Descends from the root, at each level taking the control under the point, and returns the
    // deepest one reached. Null means the point is on the root's own surface, or that the root is
    // no windowed control.
    TControl *found = nullptr;
    TWinControl *level = root;
    QPoint p = Point;
    for (;;) {
        TControl *hit = nullptr;
        const QList<TControl *> &list = level->ControlList();
        // From the end of the list, as later siblings lie in front of earlier ones.
        for (int i = int(list.size()) - 1; i >= 0; --i)
            if (list.at(i)->BoundsRect().contains(p)) {
                hit = list.at(i);
                break;
            }
        if (!hit)
            return found;
        found = hit;
        auto *w = dynamic_cast<TWinControl *>(hit);
        if (!w)
            return found;
        // Children's bounds are relative to their parent, so the point must move into the hit
        // control's coordinates before the next round.
        p -= hit->BoundsRect().topLeft();
        level = w;
    }
}

TWinControl *TFormDesigner::ContainerAt(const QPoint &Point) const
{
    // Climbs from the deepest control to the nearest one that takes children: over a button on a
    // panel, that is the panel. With none on the way the root is the answer, or null for a root
    // that cannot hold controls.
    for (TControl *c = ControlAt(Point); c; c = c->Parent())
        if (AcceptsControls(c))
            return static_cast<TWinControl *>(c);
    return dynamic_cast<TWinControl *>(FRoot);
}

QPoint TFormDesigner::RootPos(const TControl *Control) const
{
    // Adds up the offsets below the root: a button at (5, 5) on a panel at (10, 20) is at (15,
    // 25). The root itself gives (0, 0), and its own position on the screen plays no part.
    QPoint p;
    for (const TControl *c = Control; c && c != FRoot; c = c->Parent())
        p += c->BoundsRect().topLeft();
    return p;
}

bool TFormDesigner::ShowsAsIcon(const TComponent *Component)
{
    // Controls are drawn as themselves and menu items belong to their menu, so neither gets an
    // icon. Classes listed in NoIconClasses are left out together with their descendants.
    if (dynamic_cast<const TControl *>(Component) || dynamic_cast<const TMenuItem *>(Component))
        return false;
    for (TClass c : NoIconClasses())
        if (ClassOf(Component)->InheritsFrom(c))
            return false;
    return true;
}

QRect TFormDesigner::IconRect(const TComponent *Component) const
{
    return QRect(IconPlace(Component), QSize(IconSize, IconSize));
}

QList<TControl *> TFormDesigner::SelectedControls() const
{
    // The root is left out even when selected, so moving, sizing and aligning work on the controls
    // of the form and not on the form.
    QList<TControl *> out;
    for (TComponent *c : Selection())
        if (auto *ctl = dynamic_cast<TControl *>(c); ctl && c != FRoot)
            out << ctl;
    return out;
}

void TFormDesigner::ForEachSelectedControl(const std::function<void(TControl *)> &Fn)
{
    for (TControl *c : SelectedControls())
        Fn(c);
}

void TFormDesigner::CheckEditable(bool Geometry) const
{
    // Called before Edit, so a refused operation costs no snapshot and leaves no undo step.
    // Geometry adds the lock: it is asked for by moving, sizing and aligning, and also by placing,
    // deleting and pasting. Renaming, ordering, events and menus stay possible while the controls
    // are locked.
    if (!FRoot)
        throw EDesignError(QStringLiteral("The designed form is gone"));
    if (FReadOnly)
        throw EDesignError(QStringLiteral("The form is read-only"));
    if (Geometry && FLocked)
        throw EDesignError(QStringLiteral("The controls are locked"));
}

static void MoveIcon(TComponent *c, int DeltaX, int DeltaY, const std::function<int(int, bool)> &Place)
{
    // Place maps a new coordinate to the one stored, its flag telling x from y. DragSelection
    // passes snapping to the grid of that axis, MoveSelection passes the value through.
    const QPoint at = IconPlace(c);
    SetIconPlace(c, QPoint(Place(at.x() + DeltaX, true), Place(at.y() + DeltaY, false)));
}

void TFormDesigner::DragSelection(int DeltaX, int DeltaY)
{
    CheckEditable(true);
    Edit([&] {
        // The target position is snapped, not the distance, so a control off the grid lands on it:
        // with a grid of 8, Left 13 dragged by 8 goes to 21 and snaps to 24.
        const auto place = [this](int v, bool x) { return Snap(v, x ? FGridX : FGridY); };
        for (TComponent *c : Selection()) {
            if (c == FRoot)
                continue;
            if (auto *ctl = dynamic_cast<TControl *>(c))
                ctl->SetBounds(place(ctl->Left() + DeltaX, true), place(ctl->Top() + DeltaY, false), ctl->Width(),
                               ctl->Height());
            else if (!dynamic_cast<TMenuItem *>(c))
                MoveIcon(c, DeltaX, DeltaY, place);
        }
    });
}

void TFormDesigner::MoveSelection(int DeltaX, int DeltaY)
{
    // Exact movement, with no snapping: it is what Ctrl with an arrow key uses to shift by a
    // single pixel. The whole selection moves in one Edit and is undone in one step.
    CheckEditable(true);
    Edit([&] {
        for (TComponent *c : Selection()) {
            if (c == FRoot)
                continue;
            if (auto *ctl = dynamic_cast<TControl *>(c))
                ctl->SetBounds(ctl->Left() + DeltaX, ctl->Top() + DeltaY, ctl->Width(), ctl->Height());
            else if (!dynamic_cast<TMenuItem *>(c))
                MoveIcon(c, DeltaX, DeltaY, [](int v, bool) { return v; });
        }
    });
}

void TFormDesigner::ResizeSelection(int DeltaWidth, int DeltaHeight)
{
    CheckEditable(true);
    Edit([&] {
        ForEachSelectedControl([&](TControl *c) {
            // Sizes stop at 0, so shrinking a small control further does not turn its width or
            // height negative.
            c->SetBounds(c->Left(), c->Top(), qMax(0, c->Width() + DeltaWidth), qMax(0, c->Height() + DeltaHeight));
        });
    });
}

void TFormDesigner::SetControlBounds(TControl *Control, const QRect &Rect)
{
    CheckEditable(true);
    Edit([&] {
        // The edges are snapped and the size follows from them, so both sides end up on grid
        // lines. With a grid of 8, left 3 and width 30 give edges 0 and 32, hence width 32. Left
        // plus width is used because QRect::right() is one less than that.
        const int l = Snap(Rect.left(), FGridX), t = Snap(Rect.top(), FGridY);
        const int r = Snap(Rect.left() + Rect.width(), FGridX), b = Snap(Rect.top() + Rect.height(), FGridY);
        Control->SetBounds(l, t, qMax(0, r - l), qMax(0, b - t));
    });
}

void TFormDesigner::AlignSelection(TAlignMode Horizontal, TAlignMode Vertical)
{
    CheckEditable(true);
    const QList<TControl *> controls = SelectedControls();
    if (controls.isEmpty())
        return;
    // The first selected control is the anchor. In the modes that refer to it its own new position
    // works out equal to the old one, so it stays put while the others are set.
    TControl *first = controls.first();
    // One routine for both directions: the helpers pos, size and set read and write either Left
    // and Width or Top and Height, and leave the other axis as it is.
    const auto axis = [&](TAlignMode mode, bool horizontal) {
        const auto pos = [horizontal](TControl *c) { return horizontal ? c->Left() : c->Top(); };
        const auto size = [horizontal](TControl *c) { return horizontal ? c->Width() : c->Height(); };
        const auto set = [horizontal](TControl *c, int v) {
            if (horizontal)
                c->SetBounds(v, c->Top(), c->Width(), c->Height());
            else
                c->SetBounds(c->Left(), v, c->Width(), c->Height());
        };
        switch (mode) {
        case amNone: return;
        case amLeftTops:
            for (TControl *c : controls)
                set(c, pos(first));
            return;
        case amCenters:
            // Middles are matched: an anchor at 10 with size 100 puts a control of size 40 at 10 +
            // 50 - 20 = 40.
            for (TControl *c : controls)
                set(c, pos(first) + size(first) / 2 - size(c) / 2);
            return;
        case amRightBottoms:
            for (TControl *c : controls)
                set(c, pos(first) + size(first) - size(c));
            return;
        case amCenterInParent:
            // Each control is centred in its own parent, so a selection across several panels
            // works. A control larger than its parent gets a negative position and sticks out on
            // both sides.
            for (TControl *c : controls) {
                TWinControl *p = c->Parent();
                const int room = p ? (horizontal ? p->ClientWidth() : p->ClientHeight()) : 0;
                set(c, (room - size(c)) / 2);
            }
            return;
        case amSpaceEqually: {
            // The outermost two stay where they are, so there is something to space only from
            // three controls up.
            if (controls.size() < 3)
                return;
            QList<TControl *> sorted = controls;
            // Spacing goes by position, not by order of selection; the stable sort lets controls
            // at equal positions keep their selection order.
            std::stable_sort(sorted.begin(), sorted.end(), [&](TControl *a, TControl *b) { return pos(a) < pos(b); });
            const int start = pos(sorted.first()), end = pos(sorted.last());
            const int n = int(sorted.size()) - 1;
            // The left or top edges are spaced evenly, not the gaps between controls. Positions 0,
            // 10 and 100 become 0, 50 and 100.
            for (int i = 1; i < n; ++i)
                set(sorted.at(i), start + (end - start) * i / n);
            return;
        }
        }
    };
    // Both axes in one Edit, so a combined alignment is undone in one step.
    Edit([&] {
        axis(Horizontal, true);
        axis(Vertical, false);
    });
}

void TFormDesigner::SizeSelection(TSizeMode WidthMode, int Width, TSizeMode HeightMode, int Height)
{
    CheckEditable(true);
    const QList<TControl *> controls = SelectedControls();
    if (controls.isEmpty())
        return;
    // The first control seeds the value, so the given number does not take part in the smallest
    // and largest modes: widths 75, 50 and 100 shrink to 50 or grow to 100. In the other modes the
    // given number comes back unchanged.
    const auto target = [&](TSizeMode mode, int given, bool w) {
        int v = given;
        for (TControl *c : controls) {
            const int s = w ? c->Width() : c->Height();
            if (mode == smShrinkToSmallest && (c == controls.first() || s < v))
                v = s;
            if (mode == smGrowToLargest && (c == controls.first() || s > v))
                v = s;
        }
        return v;
    };
    // Both targets are measured before the first control is resized; otherwise a changed control
    // could influence the size of the next.
    const int w = target(WidthMode, Width, true), h = target(HeightMode, Height, false);
    Edit([&] {
        for (TControl *c : controls)
            c->SetBounds(c->Left(), c->Top(), WidthMode == smNone ? c->Width() : qMax(0, w),
                         HeightMode == smNone ? c->Height() : qMax(0, h));
    });
}

void TFormDesigner::AlignToGrid()
{
    CheckEditable(true);
    // Snap does nothing while snapping is off, so it is switched on for this one command. The
    // guard puts the person's setting back even when Edit throws. Only positions are aligned,
    // sizes are kept.
    const bool keep = FSnapToGrid;
    FSnapToGrid = true;
    const auto restore = qScopeGuard([&] { FSnapToGrid = keep; });
    Edit([&] {
        ForEachSelectedControl([&](TControl *c) {
            c->SetBounds(Snap(c->Left(), FGridX), Snap(c->Top(), FGridY), c->Width(), c->Height());
        });
    });
}

bool TFormDesigner::KeyDown(Word Key, TShiftState Shift)
{
    // Returns true for a key it consumed, even when the key had nothing to act on. An edit that
    // CheckEditable refuses throws through this method to the caller.
    int dx = 0, dy = 0;
    switch (Key) {
    case VK_LEFT: dx = -1; break;
    case VK_RIGHT: dx = 1; break;
    case VK_UP: dy = -1; break;
    case VK_DOWN: dy = 1; break;
    case VK_TAB: SelectNext(Shift.Contains(ssShift)); return true;
    case VK_DELETE: DeleteSelection(); return true;
    // Steps outwards: the parent of the first selected control becomes the selection. Something
    // without a parent, such as a non-visual component, stays selected.
    case VK_ESCAPE: {
        const QList<TComponent *> sel = Selection();
        auto *c = sel.isEmpty() ? nullptr : dynamic_cast<TControl *>(sel.first());
        if (c && c->Parent())
            Select(c->Parent());
        return true;
    }
    default: return false;
    }
    // Shift resizes by a pixel, Ctrl moves by a pixel, and a bare arrow moves by a grid step and
    // snaps. Shift is tested first, so with both held the selection is resized.
    if (Shift.Contains(ssShift))
        ResizeSelection(dx, dy);
    else if (Shift.Contains(ssCtrl))
        MoveSelection(dx, dy);
    else
        DragSelection(dx * FGridX, dy * FGridY);
    return true;
}

// ---------------------------------------------------------------- placing

QString TFormDesigner::UniqueName(const QString &Base) const
{
    // The root's own name is compared separately, because FindComponent looks among the components
    // the root owns.
    const auto taken = [this](const QString &n) {
        return FRoot->FindComponent(n) || SameText(FRoot->Name(), n);
    };
    // The number is always appended, starting at 1, and the first gap is used: with Button1 and
    // Button3 present, the next is Button2.
    for (int i = 1;; ++i) {
        const QString candidate = Base + QString::number(i);
        if (!taken(candidate))
            return candidate;
    }
}

QString TFormDesigner::NameFor(TClass Class) const
{
    // TButton gives Button and so Button1. A class called just "T" keeps its letter, as the base
    // would otherwise be empty.
    QString base = Class->ClassName();
    if (base.size() > 1 && base.startsWith(QLatin1Char('T')))
        base.remove(0, 1);
    return UniqueName(base);
}

QPoint TFormDesigner::FreeIconPlace() const
{
    // Down the left, then the next column, skipping taken places: a name is drawn under its
    // icon, so icons stand a name's line apart in a column and a long name's width apart
    // across, where names side by side along a row would run into each other.
    constexpr int Down = IconSize + 24, Across = 160;
    const auto *control = dynamic_cast<const TControl *>(FRoot);
    // At least four rows, so a very low form, or a data module whose height counts as 0 here,
    // still fills columns instead of one long row.
    const int rows = std::max(4, ((control ? control->ClientHeight() : 0) - 8) / Down);
    for (int x = 8;; x += Across)
        for (int row = 0; row < rows; ++row) {
            const QRect place(x, 8 + row * Down, IconSize, IconSize);
            bool free = true;
            // The tested area reaches down over the name's line as well, so an icon placed by hand
            // just beneath also makes the place count as taken. Columns continue to the right
            // without a limit, so the search goes on until a place is free.
            for (TComponent *c : FRoot->ComponentList())
                if (ShowsAsIcon(c) && IconRect(c).intersects(place.adjusted(0, 0, 0, Down - IconSize)))
                    free = false;
            if (free)
                return place.topLeft();
        }
}

TComponent *TFormDesigner::PlaceComponent(TClass Class, const QPoint &Point, const QSize &Size)
{
    if (!Class)
        throw EDesignError(QStringLiteral("No component class chosen"));
    if (!IsControlClass(Class)) {
        // Non-visual components need no parent; the point itself becomes the icon's place.
        const QRect place(Point, QSize(IconSize, IconSize));
        return PlaceComponentOn(Class, nullptr, place);
    }
    TWinControl *parent = ContainerAt(Point);
    if (!parent)
        throw EDesignError(QStringLiteral("Controls cannot be placed on %1").arg(ClassOf(FRoot)->ClassName()));
    // Point is in root coordinates while bounds are relative to the parent: a click at (15, 25) on
    // a panel at (10, 20) places the control at (5, 5).
    const QPoint local = Point - (parent == FRoot ? QPoint() : RootPos(parent));
    return PlaceComponentOn(Class, parent, QRect(local, Size));
}

TComponent *TFormDesigner::PlaceComponentOn(TClass Class, TWinControl *Parent, const QRect &Bounds)
{
    CheckEditable(true);
    if (!Class || !Class->IsComponentClass() || !Class->CanCreate())
        throw EDesignError(QStringLiteral("Cannot place a component of class %1").arg(Class ? Class->ClassName() : QStringLiteral("(none)")));
    const bool control = IsControlClass(Class);
    // No parent given means the root. A root that is no windowed control, such as a data module,
    // leaves Parent null, and the next check refuses the control.
    if (control && !Parent)
        Parent = dynamic_cast<TWinControl *>(FRoot);
    if (control && !Parent)
        throw EDesignError(QStringLiteral("Controls cannot be placed on %1").arg(ClassOf(FRoot)->ClassName()));
    QPointer<TComponent> made;
    Edit([&] {
        // Owned by the root from the start, so if a later step throws, Edit's rollback destroys
        // the half-made component with the rest. It is named early because some classes take their
        // caption from the name below.
        TComponent *c = Class->CreateComponent(FRoot);
        made = c;
        c->SetName(NameFor(Class));
        if (auto *ctl = dynamic_cast<TControl *>(c)) {
            ctl->SetParent(Parent);
            // A drawn size wins, then the size the class gives itself, then 75 by 25. Each
            // dimension is decided by itself. Only the position is snapped.
            const int w = Bounds.width() > 0 ? Bounds.width() : (ctl->Width() > 0 ? ctl->Width() : 75);
            const int h = Bounds.height() > 0 ? Bounds.height() : (ctl->Height() > 0 ? ctl->Height() : 25);
            ctl->SetBounds(Snap(Bounds.left(), FGridX), Snap(Bounds.top(), FGridY), w, h);
            if (dynamic_cast<TButton *>(c) || dynamic_cast<TLabel *>(c) || dynamic_cast<TCustomPanel *>(c) ||
                dynamic_cast<TGroupBox *>(c) || dynamic_cast<TCheckBox *>(c) || dynamic_cast<TRadioButton *>(c))
                ctl->SetCaption(c->Name());
        } else {
            // The point (0, 0) counts as no place given, so a component added without a click gets
            // a free spot instead of joining others in the corner.
            const QPoint at = Bounds.isNull() || Bounds.topLeft() == QPoint() ? FreeIconPlace() : Bounds.topLeft();
            SetIconPlace(c, at);
        }
    });
    if (made)
        Select(made);
    return made;
}

void TFormDesigner::DeleteSelection()
{
    CheckEditable(true);
    // Guarded pointers, because freeing a container can take its selected children with it; those
    // entries then read null and are skipped below instead of being freed twice. The root and
    // components introduced by an ancestor form are not deleted.
    QList<QPointer<TComponent>> doomed;
    for (TComponent *c : Selection())
        if (c != FRoot && !(c->ComponentState().Contains(csAncestor)))
            doomed << c;
    if (doomed.isEmpty())
        return;
    Edit([&] {
        for (const QPointer<TComponent> &c : doomed)
            if (c)
                c->Free();
    });
    FSelection.clear();
    EmitSelection();
}

void TFormDesigner::RenameComponent(TComponent *Component, const QString &NewName)
{
    CheckEditable(false);
    if (Component->Name() == NewName)
        return;
    if (!IsValidIdent(NewName))
        throw EPropertyValueError(
            QStringLiteral("Недопустимое значение свойства Name: '%1' (нужно: допустимое имя компонента)")
                .arg(NewName));
    // An inherited form's components keep the names the ancestor's stream refers to.
    if (Component->ComponentState().Contains(csAncestor))
        throw EDesignError(QStringLiteral("Cannot rename %1: it was introduced in an ancestor form").arg(Component->Name()));
    Edit([&] {
        // The hook runs while the component still has its old name, so the host can see both
        // names. Should the hook or SetName throw, Edit puts the form back.
        if (FHooks)
            FHooks->ComponentRenamed(Component, NewName);
        Component->SetName(NewName);
    });
}

// ---------------------------------------------------------------- order and lock

void TFormDesigner::BringToFront()
{
    CheckEditable(false);
    // Controls are raised in selection order, so among overlapping siblings the one selected last
    // ends on top.
    Edit([&] { ForEachSelectedControl([](TControl *c) { c->BringToFront(); }); });
}

void TFormDesigner::SendToBack()
{
    CheckEditable(false);
    Edit([&] { ForEachSelectedControl([](TControl *c) { c->SendToBack(); }); });
}

QList<TWinControl *> TFormDesigner::TabOrder(TWinControl *Parent) const
{
    if (!Parent)
        Parent = dynamic_cast<TWinControl *>(FRoot);
    return Parent ? Parent->GetTabOrderList() : QList<TWinControl *>{};
}

void TFormDesigner::SetTabOrder(const QList<TWinControl *> &Order)
{
    CheckEditable(false);
    Edit([&] {
        // Indexes are given out in ascending order, so setting a later control does not shift the
        // ones already placed.
        for (int i = 0; i < Order.size(); ++i)
            Order.at(i)->SetTabOrder(i);
    });
}

QList<TComponent *> TFormDesigner::CreationOrder() const
{
    // Components without an icon are listed too: only controls and menu items are left out, as the
    // order of those is set elsewhere.
    QList<TComponent *> out;
    for (TComponent *c : FRoot->ComponentList())
        if (!dynamic_cast<TControl *>(c) && !dynamic_cast<TMenuItem *>(c))
            out << c;
    return out;
}

void TFormDesigner::SetCreationOrder(const QList<TComponent *> &Order)
{
    CheckEditable(false);
    Edit([&] {
        // The non-visual components take the places they had among themselves, in the new order.
        QList<int> places;
        // Controls keep their order among themselves. With non-visual components at indexes 1, 4
        // and 6, the order C, A, B puts C at 1, A at 4 and B at 6.
        for (TComponent *c : CreationOrder())
            places << c->ComponentIndex();
        std::sort(places.begin(), places.end());
        // Filling the places from the lowest up keeps the ones already filled in position. A list
        // shorter than the number of places sets only the leading ones.
        for (int i = 0; i < Order.size() && i < places.size(); ++i)
            Order.at(i)->SetComponentIndex(places.at(i));
    });
}

// ---------------------------------------------------------------- clipboard

QString TFormDesigner::CopySelection()
{
    // There is no CheckEditable here: copying changes nothing, so it works on a read-only form
    // too.
    const QList<TComponent *> sel = Selection();
    QString text;
    for (TComponent *c : sel) {
        if (c == FRoot || dynamic_cast<TMenuItem *>(c))
            continue;
        // A control whose parent is copied too comes along with it.
        bool inside = false;
        for (auto *ctl = dynamic_cast<TControl *>(c); ctl && ctl->Parent(); ctl = ctl->Parent())
            if (sel.contains(ctl->Parent()))
                inside = true;
        if (inside)
            continue;
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        TWriter writer(buffer);
        writer.SetRoot(FRoot);
        writer.SetLookupRoot(FRoot);
        // Each object is written as a complete stream of its own and converted by itself; the
        // texts are then joined. Paste splits them again with SplitObjects.
        writer.WriteSignature();
        writer.WriteComponent(c);
        buffer.close();
        text += ObjectBinaryToText(bytes);
    }
    // Kept besides the system clipboard because a program without a QGuiApplication has none;
    // Clipboard falls back to this copy.
    FClipboard = text;
    // On the system clipboard too: another designer (a data module's, another form's) pastes
    // it, and other programs see the component text as plain text.
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance()); app && app->clipboard()) {
        auto *data = new QMimeData;
        data->setData(QString::fromLatin1(ComponentsMimeType), text.toUtf8());
        data->setText(text);
        // The clipboard takes ownership of the data object, so it is not deleted here.
        app->clipboard()->setMimeData(data);
    }
    return text;
}

QString TFormDesigner::Clipboard() const
{
    // Component text on the system clipboard goes before the designer's own copy, which may be
    // older. Only the component format is looked for; plain text put there by another program does
    // not count.
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance()); app && app->clipboard())
        if (const QMimeData *data = app->clipboard()->mimeData(); data && data->hasFormat(QString::fromLatin1(ComponentsMimeType)))
            return QString::fromUtf8(data->data(QString::fromLatin1(ComponentsMimeType)));
    return FClipboard;
}

QString TFormDesigner::CutSelection()
{
    // Copying must come first, as deletion frees the components. When deletion is refused, by the
    // lock for instance, the exception passes on and the copy is already on the clipboard.
    const QString text = CopySelection();
    DeleteSelection();
    return text;
}

QList<TComponent *> TFormDesigner::Paste(const QString &Text, TWinControl *Parent)
{
    CheckEditable(true);
    // The whole text converts before the form is touched.
    QByteArray stream;
    try {
        for (const QString &object : SplitObjects(Text))
            stream += ObjectTextToBinary(object);
    } catch (const EDesignError &) {
        // Messages made by SplitObjects already speak to the person, so they pass unchanged;
        // errors from the converter are wrapped in the same exception type.
        throw;
    } catch (const Exception &e) {
        throw EDesignError(QStringLiteral("The component text does not read: %1").arg(e.Message()));
    }
    if (stream.isEmpty())
        throw EDesignError(QStringLiteral("There is nothing to paste"));
    // ReadComponents reads a list of components, and the zero byte ends that list.
    stream.append('\0');
    if (!Parent) {
        const QList<TComponent *> sel = Selection();
        // A single selected container receives the components; any other selection pastes onto the
        // root. On a data module this is null, which suits non-visual components.
        Parent = sel.size() == 1 && AcceptsControls(sel.first()) ? static_cast<TWinControl *>(sel.first())
                                                                   : dynamic_cast<TWinControl *>(FRoot);
    }
    QList<QPointer<TComponent>> pasted;
    try {
        Edit([&] {
            QBuffer buffer(&stream);
            buffer.open(QIODevice::ReadOnly);
            TReader reader(buffer);
            // Called for each name as it is read. A name already in use loses its trailing digits
            // and is numbered afresh: Button1 becomes Button2 if that is free. A name made of
            // digits alone falls back to "Component" with a number.
            reader.OnSetName = [this](TReader *, TComponent *, QString &Name) {
                if (FRoot->FindComponent(Name) || SameText(FRoot->Name(), Name)) {
                    QString base = Name;
                    while (!base.isEmpty() && base.back().isDigit())
                        base.chop(1);
                    Name = UniqueName(base.isEmpty() ? QStringLiteral("Component") : base);
                }
            };
            reader.ReadComponents(FRoot, Parent, [&](TComponent *c) { pasted << c; });
            // A pasted control never lands exactly on one already there (a grid step further per
            // copy) and comes last in its parent's tab order.
            const auto isPasted = [&](TComponent *c) { return pasted.contains(QPointer<TComponent>(c)); };
            for (const QPointer<TComponent> &c : pasted) {
                auto *control = dynamic_cast<TControl *>(c.data());
                if (!control || !control->Parent())
                    continue;
                // Only controls that are not part of this paste count as obstacles, so copies that
                // overlap one another in the text do not push each other away.
                const auto occupied = [&](const QRect &r) {
                    for (TControl *other : control->Parent()->ControlList())
                        if (!isPasted(other) && other->BoundsRect() == r)
                            return true;
                    return false;
                };
                QRect r = control->BoundsRect();
                // Repeated until the place is free: with a grid of 8, the original at (16, 16) and
                // an earlier copy at (24, 24), the new one goes to (32, 32). Only an exact match
                // of position and size counts as occupied.
                while (occupied(r))
                    r.translate(std::max(1, FGridX), std::max(1, FGridY));
                if (r != control->BoundsRect())
                    control->SetBounds(r.left(), r.top(), r.width(), r.height());
                if (auto *w = dynamic_cast<TWinControl *>(control))
                    w->SetTabOrder(int(w->Parent()->GetTabOrderList().size()) - 1);
            }
            for (const QPointer<TComponent> &c : pasted)
                if (c && !dynamic_cast<TControl *>(c.data()) && c->DesignInfo() == 0) {
                    const QPoint at = FreeIconPlace();
                    SetIconPlace(c, at);
                }
        });
    } catch (const EDesignError &) {
        throw;
    } catch (const Exception &e) {
        // By now Edit has put the form back as it was, so only the message is left to adapt.
        throw EDesignError(QStringLiteral("The component text does not read: %1").arg(e.Message()));
    }
    QList<TComponent *> out;
    for (const QPointer<TComponent> &c : pasted)
        if (c)
            out << c.data();
    SetSelection(out);
    return out;
}

// ---------------------------------------------------------------- undo

QByteArray TFormDesigner::Snapshot() const { return FRoot ? ComponentToBytes(FRoot) : QByteArray(); }

TFormDesigner::TDesignState TFormDesigner::State() const
{
    // The selection is kept by name, not by pointer, because Restore makes the components anew.
    // The root is recorded as an empty string, which Restore turns back into FRoot.
    TDesignState state{Snapshot(), {}};
    for (TComponent *c : Selection())
        state.Selected << (c == FRoot ? QString() : c->Name());
    return state;
}

void TFormDesigner::Restore(const QByteArray &Stream, const QStringList &Selected)
{
    // The order matters. The root is reset while its components still exist, then they are
    // destroyed, then the stream builds them again. Every component pointer taken before this call
    // is dead afterwards, the root's excepted, so code that may run across an undo or a failed
    // edit has to use QPointer or names.
    FSelection.clear();
    ResetToDefaults(FRoot);
    FRoot->DestroyComponents();
    // QBuffer needs an array it may write to; the copy keeps the saved state untouched.
    QByteArray copy = Stream;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    TReader reader(buffer);
    reader.ReadRootComponent(FRoot);
    // Names the restored form does not have are left out of the selection.
    for (const QString &n : Selected)
        if (TComponent *c = n.isEmpty() ? FRoot : FRoot->FindComponent(n))
            FSelection << c;
    EmitSelection();
}

void TFormDesigner::Edit(const std::function<void()> &Change)
{
    // An edit inside another joins it: there is one snapshot and one undo step for the whole, and
    // an exception travels to the outermost edit, which does the rolling back.
    if (FEditDepth > 0) {
        Change();
        return;
    }
    const TDesignState before = State();
    ++FEditDepth;
    try {
        Change();
    } catch (...) {
        --FEditDepth;
        // Only a form the failed edit changed is read back (which makes its components anew).
        if (Snapshot() != before.Stream)
            Restore(before.Stream, before.Selected);
        throw;
    }
    --FEditDepth;
    // The form is compared by its stream, so a change that leaves the stream as it was adds no
    // undo step, keeps the redo list and reports nothing. That includes a change of selection
    // alone.
    if (Snapshot() == before.Stream)
        return;
    FUndo << before;
    // The redo states continue from a form that this edit has just replaced, so they no longer
    // apply.
    FRedo.clear();
    Modified();
}

void TFormDesigner::Undo()
{
    StepBack(FUndo, FRedo);
}

void TFormDesigner::Redo()
{
    StepBack(FRedo, FUndo);
}

// Restores the last state of From; the state it replaces goes onto To.
void TFormDesigner::StepBack(QList<TDesignState> &From, QList<TDesignState> &To)
{
    // Leaves before the checks, so with nothing to undo a read-only form raises no error. Further
    // on the lock is not asked about: undo works while the controls are locked.
    if (From.isEmpty())
        return;
    CheckEditable(false);
    // The present state has to be saved before Restore replaces it, or the step could not be taken
    // back in the other direction.
    To << State();
    const TDesignState state = From.takeLast();
    Restore(state.Stream, state.Selected);
    Modified();
}

void TFormDesigner::Modified()
{
    // The host is told before the signal goes out. Both new edits and steps through the undo lists
    // end here.
    if (FHooks)
        FHooks->DesignModified();
    emit Changed();
}

// ---------------------------------------------------------------- events

QString TFormDesigner::DefaultHandlerName(TComponent *Component, const QString &EventName) const
{
    QString who = Component->Name();
    // The root goes by its class, without the leading T and trailing digits, so its handlers do
    // not depend on its name: OnClick on a TForm1 gives FormClick, on a Button1 it gives
    // Button1Click.
    if (Component == FRoot) {
        who = ClassOf(FRoot)->ClassName();
        if (who.startsWith(QLatin1Char('T')))
            who.remove(0, 1);
        while (!who.isEmpty() && who.back().isDigit())
            who.chop(1);
    }
    QString event = EventName;
    if (event.startsWith(QLatin1String("On"), Qt::CaseInsensitive))
        event.remove(0, 2);
    return who + event;
}

QStringList TFormDesigner::CompatibleMethods(TComponent *Component, const QString &EventName) const
{
    return FHooks ? FHooks->CompatibleMethods(Component, EventName) : QStringList{};
}

QString TFormDesigner::CreateDefaultHandler(TComponent *Component, const QString &EventName)
{
    const TPropInfo *prop = GetPropInfo(Component, EventName);
    if (!prop || prop->Kind() != tkMethod)
        throw EDesignError(QStringLiteral("%1 has no event %2").arg(Component->Name(), EventName));
    const QString current = BoundMethodName(GetMethodProp(Component, prop));
    // An event that is already bound keeps its handler; the host is still called with that name.
    // This path changes nothing on the form and so works on a read-only one.
    if (!current.isEmpty()) {
        if (FHooks)
            FHooks->CreateEventHandler(Component, prop->Name, current);
        return current;
    }
    QString name = DefaultHandlerName(Component, prop->Name);
    // A routine of that name that does not fit the event is not taken over.
    if (!CompatibleMethods(Component, prop->Name).contains(name, Qt::CaseInsensitive) && FHooks) {
        // With no component and no event the answer serves as the list of all routine names. If
        // Button1Click is there but does not fit the event, Button1Click1 is tried next, then
        // Button1Click2.
        const QStringList all = FHooks->CompatibleMethods(nullptr, QString());
        if (all.contains(name, Qt::CaseInsensitive))
            for (int i = 1;; ++i)
                if (!all.contains(name + QString::number(i), Qt::CaseInsensitive)) {
                    name += QString::number(i);
                    break;
                }
    }
    // Binding goes through SetEventHandler, which does the checks for editing and records the undo
    // step.
    SetEventHandler(Component, prop->Name, name);
    return name;
}

void TFormDesigner::SetEventHandler(TComponent *Component, const QString &EventName, const QString &ProcName)
{
    CheckEditable(false);
    const TPropInfo *prop = GetPropInfo(Component, EventName);
    if (!prop || prop->Kind() != tkMethod)
        throw EDesignError(QStringLiteral("%1 has no event %2").arg(Component->Name(), EventName));
    const QString name = ProcName.trimmed();
    const QString current = BoundMethodName(GetMethodProp(Component, prop));
    if (name == current)
        return;
    if (!name.isEmpty() && !IsValidIdent(name))
        throw EPropertyValueError(
            QStringLiteral("Недопустимое значение свойства %1: '%2' (нужно: допустимое имя метода)")
                .arg(prop->Name, name));
    Edit([&] {
        // An empty name only unbinds this one event. No hook is called, and other events bound to
        // the same routine keep it.
        if (name.isEmpty()) {
            SetMethodProp(Component, prop, TMethod{});
            return;
        }
        // This decides between three cases: a name that fits an existing routine rebinds the
        // event, an unknown name on a bound event renames the routine, and an unknown name on an
        // unbound event asks the host to create one. Letter case is ignored, so a name that
        // differs only in case counts as existing.
        const bool exists = CompatibleMethods(Component, prop->Name).contains(name, Qt::CaseInsensitive);
        if (!current.isEmpty() && !exists) {
            // A new name for a handler renames its routine, and every event that names it
            // (found before the hooks run: a scripter may hook the events it renames).
            QList<QPair<TComponent *, const TPropInfo *>> naming;
            // The root is added by hand because it is not in its own component list, yet its
            // events may name the routine too.
            QList<TComponent *> all = FRoot->ComponentList();
            all.prepend(FRoot);
            for (TComponent *c : all)
                for (const TPropInfo *p : ClassOf(c)->Properties())
                    if (p->Kind() == tkMethod && p->GetMethod && p->SetMethod &&
                        SameText(BoundMethodName(GetMethodProp(c, p)), current))
                        naming.append({c, p});
            if (FHooks)
                FHooks->RenameEventHandler(current, name);
            // If Button1 and Button2 share a handler, renaming it through Button1 rebinds both;
            // otherwise Button2 would go on naming a routine that is gone.
            for (const auto &[c, p] : naming)
                SetMethodProp(c, p, NamedMethod(name, FRoot));
            return;
        }
        // Called for existing routines as well as new ones, and before the event is bound to the
        // name.
        if (FHooks)
            FHooks->CreateEventHandler(Component, prop->Name, name);
        SetMethodProp(Component, prop, NamedMethod(name, FRoot));
    });
}

// ---------------------------------------------------------------- menus

TMenuItem *TFormDesigner::AddMenuItem(TComponent *MenuOrItem, const QString &Caption, int Index)
{
    CheckEditable(false);
    TMenuItem *parent = nullptr;
    // A menu stands for its invisible top item, so adding to a menu makes a top-level entry, while
    // adding to an item makes a submenu entry.
    if (auto *menu = dynamic_cast<TMenu *>(MenuOrItem))
        parent = menu->Items();
    else
        parent = dynamic_cast<TMenuItem *>(MenuOrItem);
    if (!parent)
        throw EDesignError(QStringLiteral("Menu items go into a menu or under a menu item"));
    QPointer<TMenuItem> made;
    Edit([&] {
        auto *item = new TMenuItem(FRoot);
        made = item;
        // A separator gets N1, N2 and so on. "&Open..." gives Open1, since UniqueName adds a
        // number even when the bare word is free.
        const QString ident = IdentFromCaption(Caption == QLatin1String("-") ? QStringLiteral("N") : Caption);
        item->SetName(UniqueName(ident));
        item->SetCaption(Caption);
        // A negative index, or one past the end, appends.
        parent->Insert(Index < 0 || Index > parent->Count() ? parent->Count() : Index, item);
    });
    if (made)
        Select(made);
    return made;
}

void TFormDesigner::MoveMenuItem(TMenuItem *Item, int NewIndex)
{
    CheckEditable(false);
    Edit([&] { Item->SetMenuIndex(NewIndex); });
}

void TFormDesigner::DeleteMenuItem(TMenuItem *Item)
{
    CheckEditable(false);
    QPointer<TMenuItem> item = Item;
    Edit([&] { item->Free(); });
    // Freeing the item leaves null entries in the selection, for it and for any selected items
    // freed with it. Passing null clears out just those, and other selected components stay.
    RemoveFromSelection(nullptr);
    EmitSelection();
}

// ---------------------------------------------------------------- component editors

QStringList TFormDesigner::Verbs(TComponent *Component) const
{
    // The editor lives for this call only. ExecuteVerb makes another one, so the index a caller
    // passes there has to come from the same component's list.
    const std::unique_ptr<TComponentEditor> editor = CreateComponentEditor(Component);
    return editor ? editor->Verbs() : QStringList{};
}

void TFormDesigner::ExecuteVerb(TComponent *Component, int Index)
{
    CheckEditable(false);
    const std::unique_ptr<TComponentEditor> editor = CreateComponentEditor(Component);
    if (!editor || Index < 0 || Index >= editor->GetVerbCount())
        throw EDesignError(QStringLiteral("%1 has no command %2").arg(Component->Name()).arg(Index));
    // What the command changes on the form becomes one undo step, including edits it makes through
    // this designer, which join this one.
    Edit([&] { editor->ExecuteVerb(Index); });
}

} // namespace vel
