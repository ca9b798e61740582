// The design registry: palette pages and components, action categories, property and component
// editors, in registration order.
#include "platform/designer/DesignRegistry.h"
#include "platform/designer/PropertyText.h"
#include <mutex>

namespace vel {

namespace {

// A class filed in a named group: a palette page or an action category.
struct TGroupEntry {
    // The package that was current at registration; UnregisterDesignPackage removes entries by it.
    QString Package;
    QString Group;
    TClass Class;
};
struct TPropertyEditorEntry {
    QString Package;
    // Null accepts a property of any type, and even a name the instance has no property for.
    const TTypeInfo *Type;
    TClass Class;
    // Empty accepts every property name.
    QString Name;
    TPropertyEditorFactory Factory;
};
struct TComponentEditorEntry {
    QString Package;
    TClass Class;
    TComponentEditorFactory Factory;
};

// Lock guards all the other members. The two editor lists are kept newest first, because the
// lookups take the first match; the remaining lists are kept in order of registration.
struct TDesignRegistry {
    std::recursive_mutex Lock;
    // Stamped on each new entry; TDesignPackageScope sets it and puts it back.
    QString CurrentPackage;
    QStringList Packages;
    QList<TGroupEntry> Palette;
    QList<TGroupEntry> Actions;
    QList<TPropertyEditorEntry> PropertyEditors;
    QList<TComponentEditorEntry> ComponentEditors;
    QList<TGroupEntry> NoIcon;          // classes without a palette icon (group unused)
    QList<TGroupEntry> Fields;          // data-set field classes (group unused)
    QList<TGroupEntry> ActionResources; // a category's resource class

    // The caller must hold Lock. A package keeps the place of its first registration.
    void Note(const QString &Package)
    {
        if (!Packages.contains(Package))
            Packages.append(Package);
    }
};

TDesignRegistry &Reg()
{
    // Never deleted, so code that runs during static destruction can still reach the registry.
    static TDesignRegistry *r = new TDesignRegistry;
    return *r;
}

bool TypeMatches(const TTypeInfo *Wanted, const TPropInfo *Prop)
{
    if (!Wanted)
        return true;
    if (!Prop)
        return false;
    // The name is compared as well as the pointer, so two separate descriptions of the same type
    // still match.
    return Prop->PropType == Wanted || SameText(Prop->PropType->Name, Wanted->Name);
}

QStringList GroupsInOrder(const QList<TGroupEntry> &List)
{
    QStringList out;
    // Groups differing only in case are one group under its first spelling: "Data" followed by
    // "DATA" lists just "Data".
    for (const TGroupEntry &e : List)
        if (!out.contains(e.Group, Qt::CaseInsensitive))
            out.append(e.Group);
    return out;
}

QList<TClass> ClassesOf(const QList<TGroupEntry> &List, const QString &Group)
{
    QList<TClass> out;
    for (const TGroupEntry &e : List)
        if (SameText(e.Group, Group))
            out.append(e.Class);
    return out;
}

// A class sits in one group: a second registration moves it.
void AddToGroup(QList<TGroupEntry> &List, const QString &Group, const QList<TClass> &Classes)
{
    TDesignRegistry &r = Reg();
    std::lock_guard lock(r.Lock);
    r.Note(r.CurrentPackage);
    for (TClass c : Classes) {
        // Removed from this list whatever its group or package, so registering again also moves
        // the class to the end and hands it to the current package.
        List.removeIf([c](const TGroupEntry &e) { return e.Class == c; });
        List.append({r.CurrentPackage, Group, c});
    }
}

} // namespace

// Collects what GetValues passes to its callback; the order is the editor's own unless it sets
// paSortList.
QStringList TPropertyEditor::Values()
{
    QStringList values;
    GetValues([&values](const QString &v) { values << v; });
    if (GetAttributes() & paSortList)
        values.sort(Qt::CaseInsensitive);
    return values;
}

namespace {
// Also throws for a null instance, so GetValue and SetValue go on only with an existing property.
const TPropInfo *EditedProp(TPersistent *Instance, const QString &Name)
{
    const TPropInfo *prop = Instance ? GetPropInfo(Instance, Name) : nullptr;
    if (!prop)
        throw EPropertyValueError(QStringLiteral("Property %1 does not exist").arg(Name));
    return prop;
}
} // namespace

QString TPropertyEditor::GetValue() { return GetPropText(FInstance, EditedProp(FInstance, FPropName)); }

void TPropertyEditor::SetValue(const QString &Value)
{
    // Stays null when the edited object is not a component, and the root passed to SetPropText is
    // then null as well.
    auto *c = dynamic_cast<TComponent *>(FInstance);
    // References are named among the designed root's components: the owner while it is
    // designed too, else the component is the root.
    TComponent *root = c && c->Owner() && c->Owner()->ComponentState().Contains(csDesigning) ? c->Owner() : c;
    SetPropText(FInstance, EditedProp(FInstance, FPropName), Value, root);
}

void TComponentProperty::GetValues(const TGetStrProc &Proc)
{
    // Offers the names of the components that share the instance's owner, the instance itself
    // included. Without an owner there is nothing to offer, and unnamed components are skipped
    // because a reference is entered by name.
    auto *c = dynamic_cast<TComponent *>(Instance());
    TComponent *root = c ? c->Owner() : nullptr;
    if (!root)
        return;
    for (int i = 0; i < root->ComponentCount(); ++i)
        if (!root->Components(i)->Name().isEmpty())
            Proc(root->Components(i)->Name());
}

void TComponentOfClassProperty::GetValues(const TGetStrProc &Proc)
{
    auto *c = dynamic_cast<TComponent *>(Instance());
    TComponent *root = c ? c->Owner() : nullptr;
    if (!root)
        return;
    // The same walk as in TComponentProperty, narrowed to FWanted and its descendants.
    for (int i = 0; i < root->ComponentCount(); ++i)
        if (TComponent *other = root->Components(i); !other->Name().isEmpty() && ClassOf(other)->InheritsFrom(FWanted))
            Proc(other->Name());
}

QStringList TComponentEditor::Verbs() const
{
    QStringList verbs;
    for (int i = 0; i < GetVerbCount(); ++i)
        verbs << GetVerb(i);
    return verbs;
}

// Registrations made while the scope lives belong to Package. Scopes may nest, but must end in
// reverse order, because each one restores the name it found when it began.
TDesignPackageScope::TDesignPackageScope(const QString &Package)
{
    std::lock_guard lock(Reg().Lock);
    FPrevious = Reg().CurrentPackage;
    Reg().CurrentPackage = Package;
}

TDesignPackageScope::~TDesignPackageScope()
{
    std::lock_guard lock(Reg().Lock);
    Reg().CurrentPackage = FPrevious;
}

void RegisterComponents(const QString &Page, const QList<TClass> &Classes) { AddToGroup(Reg().Palette, Page, Classes); }

void RegisterActions(const QString &Category, const QList<TClass> &Classes) { AddToGroup(Reg().Actions, Category, Classes); }

void RegisterActions(const QString &Category, const QList<TClass> &Classes, TClass Resource)
{
    // Takes and releases the lock by itself; the resource is then changed under a second lock, so
    // another thread may see the classes before their resource.
    RegisterActions(Category, Classes);
    TDesignRegistry &r = Reg();
    std::lock_guard lock(r.Lock);
    // A category has at most one resource class. The old one goes even when Resource is null, so
    // passing null clears it.
    r.ActionResources.removeIf([&Category](const TGroupEntry &e) { return SameText(e.Group, Category); });
    if (Resource)
        r.ActionResources.append({r.CurrentPackage, Category, Resource});
}

void RegisterNoIcon(const QList<TClass> &Classes) { AddToGroup(Reg().NoIcon, QString(), Classes); }

void RegisterFields(const QList<TClass> &Classes) { AddToGroup(Reg().Fields, QString(), Classes); }

QList<TClass> NoIconClasses()
{
    std::lock_guard lock(Reg().Lock);
    return ClassesOf(Reg().NoIcon, QString());
}

QList<TClass> DesignFieldClasses()
{
    std::lock_guard lock(Reg().Lock);
    return ClassesOf(Reg().Fields, QString());
}

TClass ActionResourceClass(const QString &Category)
{
    std::lock_guard lock(Reg().Lock);
    for (const TGroupEntry &e : Reg().ActionResources)
        if (SameText(e.Group, Category))
            return e.Class;
    return nullptr;
}

void RegisterPropertyEditor(const TTypeInfo *PropertyType, TClass ComponentClass, const QString &PropertyName,
                            TPropertyEditorFactory Factory)
{
    TDesignRegistry &r = Reg();
    std::lock_guard lock(r.Lock);
    r.Note(r.CurrentPackage);
    // Put in front so that a later registration overrides an earlier one for the same class;
    // CreatePropertyEditor stops at the first match.
    r.PropertyEditors.prepend({r.CurrentPackage, PropertyType, ComponentClass, PropertyName, std::move(Factory)});
}

void RegisterComponentEditor(TClass ComponentClass, TComponentEditorFactory Factory)
{
    TDesignRegistry &r = Reg();
    std::lock_guard lock(r.Lock);
    r.Note(r.CurrentPackage);
    // In front for the same reason: CreateComponentEditor takes the first entry for a class.
    r.ComponentEditors.prepend({r.CurrentPackage, ComponentClass, std::move(Factory)});
}

// Editors of other packages that this one had overridden take effect again, since their entries
// were never removed. A class it had taken over from another group does not go back, because
// AddToGroup dropped the earlier entry.
void UnregisterDesignPackage(const QString &Package)
{
    TDesignRegistry &r = Reg();
    std::lock_guard lock(r.Lock);
    // Generic because the lists hold three different entry types, which share the Package field.
    auto same = [&Package](const auto &e) { return e.Package == Package; };
    r.Palette.removeIf(same);
    r.Actions.removeIf(same);
    r.PropertyEditors.removeIf(same);
    r.ComponentEditors.removeIf(same);
    r.NoIcon.removeIf(same);
    r.Fields.removeIf(same);
    r.ActionResources.removeIf(same);
    r.Packages.removeAll(Package);
}

QStringList DesignPackages()
{
    std::lock_guard lock(Reg().Lock);
    return Reg().Packages;
}

QStringList PalettePages()
{
    std::lock_guard lock(Reg().Lock);
    return GroupsInOrder(Reg().Palette);
}

QList<TClass> PaletteComponents(const QString &Page)
{
    std::lock_guard lock(Reg().Lock);
    return ClassesOf(Reg().Palette, Page);
}

QString PalettePageOf(TClass ComponentClass)
{
    std::lock_guard lock(Reg().Lock);
    // The first hit is the only one, as AddToGroup keeps a class on a single page; a class on no
    // page gives an empty string.
    for (const TGroupEntry &e : Reg().Palette)
        if (e.Class == ComponentClass)
            return e.Group;
    return {};
}

QStringList ActionCategories()
{
    std::lock_guard lock(Reg().Lock);
    return GroupsInOrder(Reg().Actions);
}

QList<TClass> ActionClasses(const QString &Category)
{
    std::lock_guard lock(Reg().Lock);
    return ClassesOf(Reg().Actions, Category);
}

std::unique_ptr<TPropertyEditor> CreatePropertyEditor(TPersistent *Instance, const QString &PropName)
{
    if (!Instance)
        return nullptr;
    // May be null for an unknown name; TypeMatches then accepts only entries registered without a
    // type.
    const TPropInfo *prop = GetPropInfo(Instance, PropName);
    TPropertyEditorFactory factory;
    {
        std::lock_guard lock(Reg().Lock);
        // The nearest class decides before anything else: an entry for the class itself with no
        // name or type beats an exact name registered for its parent. Within one class the newest
        // matching entry wins, however general it is. The check on factory ends the outer loop,
        // since break leaves only the inner one.
        for (TClass c = ClassOf(Instance); c && !factory; c = c->ClassParent())
            for (const TPropertyEditorEntry &e : Reg().PropertyEditors)
                if (e.Class == c && (e.Name.isEmpty() || SameText(e.Name, PropName)) && TypeMatches(e.Type, prop)) {
                    // Copied so that it can be called after the lock is released; the factory then
                    // runs without holding up other threads, and the entry may be unregistered
                    // meanwhile.
                    factory = e.Factory;
                    break;
                }
    }
    // The caller owns the editor; null means that no registered entry fits.
    return std::unique_ptr<TPropertyEditor>(factory ? factory(Instance, PropName) : nullptr);
}

std::unique_ptr<TComponentEditor> CreateComponentEditor(TComponent *Component)
{
    if (!Component)
        return nullptr;
    TComponentEditorFactory factory;
    {
        std::lock_guard lock(Reg().Lock);
        // Walks from the component's own class to its ancestors, so an editor for a base class
        // serves its descendants until one of them registers its own.
        for (TClass c = ClassOf(Component); c && !factory; c = c->ClassParent())
            for (const TComponentEditorEntry &e : Reg().ComponentEditors)
                if (e.Class == c) {
                    factory = e.Factory;
                    break;
                }
    }
    return std::unique_ptr<TComponentEditor>(factory ? factory(Component) : nullptr);
}

} // namespace vel
