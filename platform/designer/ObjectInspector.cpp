// TObjectInspector: the shared published properties and events of the selection, read and edited
// as text.
#include "platform/designer/ObjectInspector.h"
#include "platform/designer/PropertyText.h"
#include "platform/rtl/StringList.h"
#include "platform/vcl/Collection.h"
#include <QRegularExpression>

namespace vel {

namespace {

// "Panels[2]" -> ("Panels", 2); "Font" -> ("Font", -1).
QPair<QString, int> SplitSegment(const QString &Segment)
{
    // Only a whole segment of word characters with digits in brackets counts as indexed. Something
    // like "Panels[]" or "Panels[-1]" comes back unsplit with index -1, and is then looked up as a
    // property of that literal name.
    static const QRegularExpression indexed(QStringLiteral("^(\\w+)\\[(\\d+)\\]$"));
    const QRegularExpressionMatch m = indexed.match(Segment);
    if (m.hasMatch())
        return {m.captured(1), m.captured(2).toInt()};
    return {Segment, -1};
}

// Throws for every path that does not resolve. As it never returns, callers use their target right
// after the check without another branch.
[[noreturn]] void NoProperty(const QString &Path)
{
    throw EPropertyValueError(QStringLiteral("Property %1 does not exist").arg(Path));
}

bool IsStrings(TObject *o) { return dynamic_cast<TStrings *>(o) != nullptr; }

// The text ValueOf gives every item, or "" where two items differ.
template <class TItems, class TValueOf> QString CommonValue(const TItems &Items, TValueOf ValueOf)
{
    // The flag is needed because common starts empty: without it a first value "8" would already
    // count as different from "". For "8", "8", "10" the third value ends the loop with "". An
    // empty result can therefore mean differing values, values that are all empty, or no items.
    QString common;
    bool first = true;
    for (const auto &item : Items) {
        const QString v = ValueOf(item);
        if (!first && v != common)
            return {};
        common = v;
        first = false;
    }
    return common;
}

} // namespace

TObjectInspector::TObjectInspector(TFormDesigner *Designer) : FDesigner(Designer)
{
    // Both a new selection and an edit of the form change what the rows show. The methods below
    // read the live objects at each call, so a listener only has to ask again.
    connect(Designer, &TFormDesigner::SelectionChanged, this, &TObjectInspector::Refreshed);
    connect(Designer, &TFormDesigner::Changed, this, &TObjectInspector::Refreshed);
}

QList<TPersistent *> TObjectInspector::Objects() const
{
    QList<TPersistent *> out;
    for (TComponent *c : FDesigner->Selection())
        out << c;
    // With nothing selected the root itself is inspected, so the list stays empty only when the
    // designer has no root.
    if (out.isEmpty() && FDesigner->Root())
        out << FDesigner->Root();
    return out;
}

// Takes names and their order from the first object and keeps those that each object also has with
// the same kind. Kinds are compared, not types, so two class properties of different classes still
// share a row.
QStringList TObjectInspector::CommonNames(const QList<TPersistent *> &Objects, bool Events) const
{
    QStringList out;
    if (Objects.isEmpty())
        return out;
    for (const TPropInfo *prop : ClassOf(Objects.first())->Properties()) {
        // Events are the properties of kind tkMethod. This one test divides the properties page
        // from the events page.
        if ((prop->Kind() == tkMethod) != Events)
            continue;
        // A component name is unique within its form, so it cannot be edited for several objects
        // at once.
        if (Objects.size() > 1 && SameText(prop->Name, QStringLiteral("Name")))
            continue;
        bool common = true;
        for (TPersistent *o : Objects) {
            const TPropInfo *p = GetPropInfo(o, prop->Name);
            if (!p || p->Kind() != prop->Kind())
                common = false;
        }
        if (common)
            out << prop->Name;
    }
    return out;
}

QStringList TObjectInspector::PropertyNames() const { return CommonNames(Objects(), false); }

QStringList TObjectInspector::EventNames() const { return CommonNames(Objects(), true); }

// Follows a dotted path from Object to the instance that owns its last part. "Panels[2].Width"
// steps from the Panels collection to item 2 and yields that item with its Width property.
// "Panels[2]" yields the item with a null Prop, and a path that breaks off anywhere yields an
// empty target.
TObjectInspector::TTarget TObjectInspector::Resolve(TPersistent *Object, const QString &Path) const
{
    TPersistent *current = Object;
    const QStringList segments = Path.split(QLatin1Char('.'));
    for (int i = 0; i < segments.size(); ++i) {
        const auto [name, index] = SplitSegment(segments.at(i));
        const TPropInfo *prop = current ? GetPropInfo(current, name) : nullptr;
        if (!prop)
            return {};
        const bool last = i == segments.size() - 1;
        // Returning before the sub-object lookup lets a path end in a plain value, such as a
        // number, which has no object behind it.
        if (last && index < 0)
            return {current, prop};
        TPersistent *sub = SubObjectOf(current, prop);
        if (!sub)
            return {};
        if (index >= 0) {
            auto *collection = dynamic_cast<TCollection *>(sub);
            // An index on something other than a collection, or past its last item, makes the path
            // unresolved; it is not clamped.
            if (!collection || index >= collection->Count())
                return {};
            sub = collection->Items(index);
            if (last)
                return {sub, nullptr};
        }
        current = sub;
    }
    return {};
}

// Resolves Path on every inspected object or throws, so callers never work with a partial set. A
// path that ends at a collection item is refused too, having no property to read or write.
QList<TObjectInspector::TTarget> TObjectInspector::Targets(const QString &Path) const
{
    QList<TTarget> out;
    for (TPersistent *o : Objects()) {
        const TTarget t = Resolve(o, Path);
        if (!t.Instance || !t.Prop)
            NoProperty(Path);
        out << t;
    }
    return out;
}

QStringList TObjectInspector::SubPropertyNames(const QString &Path) const
{
    QList<TPersistent *> subs;
    for (TPersistent *o : Objects()) {
        const TTarget t = Resolve(o, Path);
        // Three cases: an unresolved path gives null, a property gives the object it holds, and a
        // collection item is itself the object whose properties are wanted.
        TPersistent *sub = !t.Instance ? nullptr : t.Prop ? SubObjectOf(t.Instance, t.Prop) : t.Instance;
        if (!sub)
            NoProperty(Path);
        subs << sub;
    }
    return CommonNames(subs, false);
}

std::unique_ptr<TPropertyEditor> TObjectInspector::EditorFor(const QString &Path) const
{
    const QList<TTarget> targets = Targets(Path);
    return CreatePropertyEditor(targets.first().Instance, targets.first().Prop->Name);
}

QString TObjectInspector::Value(const QString &Path) const
{
    return CommonValue(Targets(Path), [](const TTarget &t) {
        // A property editor's text takes precedence over the plain conversion, so the value read
        // here matches the form that SetValue hands back to the same kind of editor.
        const std::unique_ptr<TPropertyEditor> editor = CreatePropertyEditor(t.Instance, t.Prop->Name);
        return editor ? editor->GetValue() : GetPropText(t.Instance, t.Prop);
    });
}

void TObjectInspector::SetValue(const QString &Path, const QString &Text)
{
    const QList<TTarget> targets = Targets(Path);
    // The whole path is compared, so "Font.Name" is an ordinary property while "Name" of a single
    // component goes through RenameComponent, which also makes the code's references follow.
    if (targets.size() == 1 && SameText(Path, QStringLiteral("Name"))) {
        auto *c = dynamic_cast<TComponent *>(targets.first().Instance);
        if (c) {
            FDesigner->RenameComponent(c, Text.trimmed());
            return;
        }
    }
    // Thrown before Edit starts, so a refused change leaves no trace in the history.
    if (FDesigner->ReadOnly())
        throw EDesignError(QStringLiteral("The form is read-only"));
    // One Edit around all targets makes a change to several components a single undo step. If the
    // text is rejected by the third object, the first two are put back as well.
    FDesigner->Edit([&] {
        for (const TTarget &t : targets) {
            if (t.Prop->Kind() == tkMethod)
                throw EPropertyValueError(QStringLiteral("%1 is an event: set it on the events page").arg(Path));
            const std::unique_ptr<TPropertyEditor> editor = CreatePropertyEditor(t.Instance, t.Prop->Name);
            if (editor)
                editor->SetValue(Text);
            else
                SetPropText(t.Instance, t.Prop, Text, FDesigner->Root());
        }
    });
}

// The choices come from the first object alone. An editor that announces a value list decides
// them; otherwise they follow from the property's type and the root.
QStringList TObjectInspector::ValueList(const QString &Path) const
{
    const TTarget t = Targets(Path).first();
    if (const std::unique_ptr<TPropertyEditor> editor = CreatePropertyEditor(t.Instance, t.Prop->Name))
        if (editor->GetAttributes() & paValueList)
            return editor->Values();
    return PropValueNames(t.Prop, FDesigner->Root());
}

// The editor's dialog runs once per inspected object, all within one Edit, so the results are
// undone together.
void TObjectInspector::EditDialog(const QString &Path)
{
    FDesigner->Edit([&] {
        for (const TTarget &t : Targets(Path))
            if (const std::unique_ptr<TPropertyEditor> editor = CreatePropertyEditor(t.Instance, t.Prop->Name))
                editor->Edit();
    });
}

// ---------------------------------------------------------------- rows

void TObjectInspector::AddRows(QList<TInspectorRow> &Rows, const QString &Prefix, const QList<TPersistent *> &Objects,
                               int Level, const QStringList &Expanded) const
{
    // Rows are added depth first: the children of an expanded row follow it directly, one level
    // deeper. Type, flags and sub-object are taken from the first object, and only the value is
    // compared across all of them.
    for (const QString &name : CommonNames(Objects, false)) {
        const QString path = Prefix.isEmpty() ? name : Prefix + QLatin1Char('.') + name;
        const TPropInfo *prop = GetPropInfo(Objects.first(), name);
        TInspectorRow row;
        row.Path = path;
        row.Name = name;
        row.Kind = prop->Kind();
        row.TypeName = prop->PropType->Name;
        row.Level = Level;
        // A property without a setter still counts as editable when it holds an object, since the
        // parts of that object can be changed in place.
        row.ReadOnly = !prop->IsWritable() && !SubObjectOf(Objects.first(), prop);
        TPersistent *sub = SubObjectOf(Objects.first(), prop);
        // String lists get no child rows; their lines are read and written through Strings and
        // SetStrings.
        row.Expandable = sub && !IsStrings(sub);
        const std::unique_ptr<TPropertyEditor> editor = CreatePropertyEditor(Objects.first(), name);
        const quint8 attributes = editor ? editor->GetAttributes() : 0;
        row.HasValueList = (attributes & paValueList) || !PropValueNames(prop, FDesigner->Root()).isEmpty();
        row.HasDialog = (attributes & paDialog) || (sub != nullptr) || SameText(row.TypeName, QStringLiteral("TColor"));
        // One value for all the objects, as Value gives it.
        QString common;
        bool first = true;
        for (TPersistent *o : Objects) {
            const std::unique_ptr<TPropertyEditor> e = CreatePropertyEditor(o, name);
            const QString v = e ? e->GetValue() : GetPropText(o, GetPropInfo(o, name));
            // Once two values differ, common stays empty: for "A", "B", "A" it goes "A", "", "",
            // because the last "A" does not equal "".
            common = first || v == common ? v : QString();
            first = false;
        }
        row.Value = common;
        Rows << row;
        // Expansion is matched on the full path, so opening "Font" at the top does not open a Font
        // nested inside another property.
        if (!row.Expandable || !Expanded.contains(path))
            continue;
        QList<TPersistent *> subs;
        for (TPersistent *o : Objects)
            subs << SubObjectOf(o, GetPropInfo(o, name));
        // Items are listed for the first object's collection only. With the collection at level 0,
        // its items are at level 1 and their properties at level 2.
        if (auto *collection = dynamic_cast<TCollection *>(sub)) {
            for (int i = 0; i < collection->Count(); ++i) {
                TInspectorRow item;
                // This is the form SplitSegment takes apart, so an item row's path can be passed
                // back to SubPropertyNames or extended with a property name.
                item.Path = QStringLiteral("%1[%2]").arg(path).arg(i);
                item.Name = QStringLiteral("%1: %2").arg(i).arg(collection->Items(i)->DisplayName());
                item.Kind = tkClass;
                item.TypeName = collection->Items(i)->ClassName();
                item.Level = Level + 1;
                item.Expandable = true;
                item.ReadOnly = true;
                Rows << item;
                // The item is passed as a list of one, so the values below it are its own and not
                // compared with other objects.
                if (Expanded.contains(item.Path))
                    AddRows(Rows, item.Path, {collection->Items(i)}, Level + 2, Expanded);
            }
        } else {
            AddRows(Rows, path, subs, Level + 1, Expanded);
        }
    }
}

QList<TInspectorRow> TObjectInspector::Rows(bool Events, const QStringList &Expanded) const
{
    QList<TInspectorRow> rows;
    const QList<TPersistent *> objects = Objects();
    if (objects.isEmpty())
        return rows;
    if (!Events) {
        AddRows(rows, QString(), objects, 0, Expanded);
        return rows;
    }
    for (const QString &name : EventNames()) {
        TInspectorRow row;
        row.Path = row.Name = name;
        row.Kind = tkMethod;
        row.TypeName = GetPropInfo(objects.first(), name)->PropType->Name;
        row.Value = EventValue(name);
        row.HasValueList = true;
        rows << row;
    }
    return rows;
}

// ---------------------------------------------------------------- string lists

QStringList TObjectInspector::Strings(const QString &Path) const
{
    const TTarget t = Targets(Path).first();
    // A property that holds no object also fails this cast, so it is reported in the same way as
    // one of another type.
    auto *strings = dynamic_cast<TStrings *>(SubObjectOf(t.Instance, t.Prop));
    if (!strings)
        throw EPropertyValueError(QStringLiteral("Property %1 is not a string list").arg(Path));
    QStringList out;
    for (int i = 0; i < strings->Count(); ++i)
        out << strings->Get(i);
    return out;
}

void TObjectInspector::SetStrings(const QString &Path, const QStringList &Lines)
{
    // Paths are resolved before the edit begins; a target that turns out not to be a string list
    // throws inside it, which restores lists already replaced.
    const QList<TTarget> targets = Targets(Path);
    FDesigner->Edit([&] {
        for (const TTarget &t : targets) {
            auto *strings = dynamic_cast<TStrings *>(SubObjectOf(t.Instance, t.Prop));
            if (!strings)
                throw EPropertyValueError(QStringLiteral("Property %1 is not a string list").arg(Path));
            // The update bracket lets the list report one change instead of one for the clearing
            // and one for each line.
            strings->BeginUpdate();
            strings->Clear();
            for (const QString &line : Lines)
                strings->Add(line);
            strings->EndUpdate();
        }
    });
}

// ---------------------------------------------------------------- collections

TCollection *TObjectInspector::CollectionAt(const QString &Path) const
{
    const TTarget t = Targets(Path).first();
    auto *collection = dynamic_cast<TCollection *>(SubObjectOf(t.Instance, t.Prop));
    if (!collection)
        throw EPropertyValueError(QStringLiteral("Property %1 is not a collection").arg(Path));
    return collection;
}

int TObjectInspector::CollectionCount(const QString &Path) const { return CollectionAt(Path)->Count(); }

int TObjectInspector::AddCollectionItem(const QString &Path)
{
    int index = -1;
    FDesigner->Edit([&] { index = CollectionAt(Path)->Add()->Index(); });
    return index;
}

void TObjectInspector::DeleteCollectionItem(const QString &Path, int Index)
{
    // The range is checked outside Edit, so a bad index throws without starting one. Inside, the
    // collection is looked up again instead of reusing this pointer.
    TCollection *collection = CollectionAt(Path);
    if (Index < 0 || Index >= collection->Count())
        throw EPropertyValueError(QStringLiteral("%1 has no item %2").arg(Path).arg(Index));
    FDesigner->Edit([&] { CollectionAt(Path)->Delete(Index); });
}

void TObjectInspector::MoveCollectionItem(const QString &Path, int From, int To)
{
    TCollection *collection = CollectionAt(Path);
    // To is the final position and must be an existing one: with three items, 0 to 2 are accepted
    // and 3 is refused. The message names From when that is out of range, otherwise To.
    if (From < 0 || From >= collection->Count() || To < 0 || To >= collection->Count())
        throw EPropertyValueError(QStringLiteral("%1 has no item %2").arg(Path).arg(From < 0 || From >= collection->Count() ? From : To));
    FDesigner->Edit([&] { CollectionAt(Path)->Items(From)->SetIndex(To); });
}

// ---------------------------------------------------------------- events

QString TObjectInspector::EventValue(const QString &Event) const
{
    return CommonValue(Objects(), [&](TPersistent *o) {
        const TPropInfo *prop = GetPropInfo(o, Event);
        if (!prop || prop->Kind() != tkMethod)
            NoProperty(Event);
        return BoundMethodName(GetMethodProp(o, prop));
    });
}

void TObjectInspector::SetEventValue(const QString &Event, const QString &ProcName)
{
    // The objects are collected once, before any handler is bound, and the surrounding Edit joins
    // all the bindings into one undo step.
    const QList<TPersistent *> objects = Objects();
    FDesigner->Edit([&] {
        for (TPersistent *o : objects)
            if (auto *c = dynamic_cast<TComponent *>(o))
                FDesigner->SetEventHandler(c, Event, ProcName);
    });
}

QString TObjectInspector::EventDoubleClick(const QString &Event)
{
    const QList<TPersistent *> objects = Objects();
    auto *c = objects.isEmpty() ? nullptr : dynamic_cast<TComponent *>(objects.first());
    if (!c)
        throw EDesignError(QStringLiteral("No component to make a handler for"));
    // The first object supplies the name, either the handler it already has or a new default one.
    // The other objects are then given the same name, so one routine such as Button1Click serves
    // the whole selection.
    const QString name = FDesigner->CreateDefaultHandler(c, Event);
    if (objects.size() > 1)
        SetEventValue(Event, name);
    return name;
}

QStringList TObjectInspector::EventMethods(const QString &Event) const
{
    // Only the first object's event decides which routines are offered; without a component the
    // list is empty.
    const QList<TPersistent *> objects = Objects();
    auto *c = objects.isEmpty() ? nullptr : dynamic_cast<TComponent *>(objects.first());
    return c ? FDesigner->CompatibleMethods(c, Event) : QStringList{};
}

} // namespace vel
