// TcxPropertiesStore: chosen properties of a form's components kept in the settings store or an
// INI file and put back.
#include "platform/cx/CxPropertiesStore.h"
#include "platform/rtl/IniFiles.h"
#include "platform/settings/SettingsRegistry.h"
#include "platform/vcl/ClassRegistry.h"
#include "platform/vcl/Published.h"
#include <memory>

namespace vel {

// Copies property values between live components and a storage as text. StoreTo and RestoreFrom
// both open the storage that StorageName and StorageType select, then walk the list through
// ForEachProperty, so they agree on section and value names. Storing reads each property with
// cxGetPropertyText and writes the text; restoring reads the text and hands it to
// cxSetPropertyText. Both text functions find the property through Resolve and must handle the
// same kinds in matching formats.
VEL_PUBLISHED(TcxPropertiesStoreComponent)
{
    p.Property("Component", &TcxPropertiesStoreComponent::Component, &TcxPropertiesStoreComponent::SetComponent);
    p.Property("Properties", &TcxPropertiesStoreComponent::Properties, &TcxPropertiesStoreComponent::SetProperties);
}

VEL_PUBLISHED(TcxPropertiesStoreComponents) {}

VEL_PUBLISHED(TcxPropertiesStore)
{
    p.Property("Active", &TcxPropertiesStore::Active, &TcxPropertiesStore::SetActive).Default(true);
    p.Property("Components", &TcxPropertiesStore::Components, &TcxPropertiesStore::SetComponents);
    p.Property("StorageName", &TcxPropertiesStore::StorageName, &TcxPropertiesStore::SetStorageName);
    p.Property("StorageType", &TcxPropertiesStore::StorageType, &TcxPropertiesStore::SetStorageType).Default(stIniFile);
}

TcxPropertiesStoreComponent::TcxPropertiesStoreComponent(TCollection *Collection)
    : TCollectionItem(Collection), FProperties(new TStringList)
{
}

TcxPropertiesStoreComponent::~TcxPropertiesStoreComponent() { delete FProperties; }

void TcxPropertiesStoreComponent::Assign(TPersistent *Source)
{
    auto *s = dynamic_cast<TcxPropertiesStoreComponent *>(Source);
    // Any other source, null included, goes to the base class. Below, the component is shared by
    // reference, while the property names are copied into this item's own list.
    if (!s)
        return TCollectionItem::Assign(Source);
    FComponent = s->FComponent;
    FProperties->Assign(s->FProperties);
}

TcxPropertiesStoreComponents::TcxPropertiesStoreComponents(TcxPropertiesStore *Store)
    : TOwnedCollection(Store, TcxPropertiesStoreComponent::StaticClass())
{
}

TcxPropertiesStoreComponent *TcxPropertiesStoreComponents::Add(TComponent *Component, const QStringList &Properties)
{
    auto *item = static_cast<TcxPropertiesStoreComponent *>(TCollection::Add());
    item->SetComponent(Component);
    for (const QString &p : Properties)
        item->Properties()->Add(p);
    return item;
}

// ------------------------------------------------------------------ property text

namespace {

// The object that holds the last part of a path, and that part's property.
std::pair<TPersistent *, const TPropInfo *> Resolve(TPersistent *Object, const QString &Path)
{
    // For "OptionsView.ColumnAutoWidth" the loop runs once and moves holder to the OptionsView
    // object; for "Width" it does not run and the object itself is the holder. An empty path still
    // splits into one empty part, so last() has something to return.
    const QStringList parts = Path.split(QLatin1Char('.'));
    TPersistent *holder = Object;
    for (int i = 0; i + 1 < parts.size(); ++i) {
        const TPropInfo *sub = FindPropInfoOrRaise(holder, parts[i]);
        // The kind is tested first, so GetObjectProp is asked only for class properties. The
        // assignment steps one level down; a null sub-object ends the walk with an error.
        if (sub->PropType->Kind != tkClass || !(holder = GetObjectProp(holder, sub)))
            throw EPropertyError(QStringLiteral("%1: %2 holds no object").arg(Path, parts[i]));
    }
    return {holder, FindPropInfoOrRaise(holder, parts.last())};
}

} // namespace

QString cxGetPropertyText(TPersistent *Object, const QString &Path)
{
    auto [holder, prop] = Resolve(Object, Path);
    switch (prop->PropType->Kind) {
    case tkEnumeration:
        return GetEnumProp(holder, prop);
    case tkSet:
        return GetSetProp(holder, prop, true);
    case tkInteger:
    case tkChar:
    case tkWChar:
        // Character properties are kept as their code, so 'A' becomes 65.
        return QString::number(GetOrdProp(holder, prop));
    case tkInt64:
        return QString::number(GetInt64Prop(holder, prop));
    case tkFloat:
        // Seventeen significant digits are enough for a finite double to read back unchanged: 0.1
        // is written as 0.10000000000000001, which parses to the same value.
        return QString::number(double(GetFloatProp(holder, prop)), 'g', 17);
    case tkString:
    case tkLString:
    case tkWString:
        return GetStrProp(holder, prop);
    default:
        throw EPropertyError(QStringLiteral("%1: a property of this kind is not stored").arg(Path));
    }
}

void cxSetPropertyText(TPersistent *Object, const QString &Path, const QString &Text)
{
    auto [holder, prop] = Resolve(Object, Path);
    bool ok = true;
    switch (prop->PropType->Kind) {
    case tkEnumeration:
        return SetEnumProp(holder, prop, Text);
    case tkSet:
        return SetSetProp(holder, prop, Text);
    case tkInteger:
    case tkChar:
    case tkWChar:
    case tkInt64: {
        // The text must be a whole decimal number: "12.5" or an empty text leaves ok false, and
        // the property is not touched.
        const qint64 v = Text.toLongLong(&ok);
        if (ok)
            prop->PropType->Kind == tkInt64 ? SetInt64Prop(holder, prop, v) : SetOrdProp(holder, prop, v);
        break;
    }
    case tkFloat: {
        const double v = Text.toDouble(&ok);
        if (ok)
            SetFloatProp(holder, prop, v);
        break;
    }
    case tkString:
    case tkLString:
    case tkWString:
        return SetStrProp(holder, prop, Text);
    default:
        throw EPropertyError(QStringLiteral("%1: a property of this kind is not stored").arg(Path));
    }
    if (!ok)
        throw EPropertyError(QStringLiteral("%1: '%2' is not a number").arg(Path, Text));
}

// ------------------------------------------------------------------ the store

TcxPropertiesStore::TcxPropertiesStore(TComponent *AOwner)
    : TComponent(AOwner), FComponents(new TcxPropertiesStoreComponents(this))
{
}

TcxPropertiesStore::~TcxPropertiesStore() { delete FComponents; }

namespace {

// One place the values go: a section per component, a value per property.
class TStorage {
public:
    virtual ~TStorage() = default;
    // An empty optional means never stored, which differs from a stored empty string: RestoreFrom
    // skips the first and sets the second.
    virtual std::optional<QString> Read(const QString &Section, const QString &Name) = 0;
    virtual void Write(const QString &Section, const QString &Name, const QString &Value) = 0;
    virtual void Erase(const QString &Section) = 0;
    virtual void Flush() {}
};

class TIniStorage : public TStorage {
public:
    explicit TIniStorage(const QString &File) : FIni(File) {}
    std::optional<QString> Read(const QString &Section, const QString &Name) override
    {
        if (!FIni.ValueExists(Section, Name))
            return std::nullopt;
        return FIni.ReadString(Section, Name, {});
    }
    void Write(const QString &Section, const QString &Name, const QString &Value) override
    {
        FIni.WriteString(Section, Name, Value);
    }
    void Erase(const QString &Section) override { FIni.EraseSection(Section); }
    // TMemIniFile holds writes and erasures in memory, so this call is what puts them in the file.
    void Flush() override { FIni.UpdateFile(); }

private:
    TMemIniFile FIni;
};

class TRegistryStorage : public TStorage {
public:
    explicit TRegistryStorage(const QString &Key) : FKey(Key) { FRegistry.SetRootKey(HKEY_CURRENT_USER); }
    std::optional<QString> Read(const QString &Section, const QString &Name) override
    {
        // A key that cannot be opened counts as never stored. The order of the tests matters:
        // ValueExists looks in the key just opened.
        if (!FRegistry.OpenKeyReadOnly(Path(Section)) || !FRegistry.ValueExists(Name))
            return std::nullopt;
        return FRegistry.ReadString(Name);
    }
    void Write(const QString &Section, const QString &Name, const QString &Value) override
    {
        if (!FRegistry.OpenKey(Path(Section), true))
            throw EPropertyError(QStringLiteral("Cannot open the settings key %1").arg(Path(Section)));
        FRegistry.WriteString(Name, Value);
    }
    void Erase(const QString &Section) override
    {
        // Lets go of the key an earlier read or write left open before deleting. A later Write
        // opens its key again by full path.
        FRegistry.CloseKey();
        FRegistry.DeleteKey(Path(Section));
    }

private:
    // The leading backslash makes the path start at the root key, whichever key is open now.
    // StorageName App and section Form1.Grid1 give \App\Form1.Grid1.
    QString Path(const QString &Section) const { return u'\\' + FKey + u'\\' + Section; }
    QString FKey;
    TRegistry FRegistry;
};

std::unique_ptr<TStorage> OpenStorage(const TcxPropertiesStore &Store)
{
    if (Store.StorageName().isEmpty())
        throw EPropertyError(QStringLiteral("%1: StorageName is empty").arg(Store.Name()));
    switch (Store.StorageType()) {
    case stIniFile:
        return std::make_unique<TIniStorage>(Store.StorageName());
    case stRegistry:
        return std::make_unique<TRegistryStorage>(Store.StorageName());
    default:
        throw EPropertyError(QStringLiteral("%1: stream storage is not supported").arg(Store.Name()));
    }
}

// The section of a component: its name, with its owner's when it has one (Form1.Grid1Column1).
QString SectionOf(const TComponent *c)
{
    // The names are read at each call, so renaming the component or its owner gives a new section,
    // and values stored under the old one are no longer found.
    return c->Owner() && !c->Owner()->Name().isEmpty() ? c->Owner()->Name() + u'.' + c->Name() : c->Name();
}

} // namespace

void TcxPropertiesStore::ForEachProperty(
    const std::function<void(TComponent *, const QString &Section, const QString &Path)> &Visit,
    const std::function<void(const QString &Section)> &EnterComponent) const
{
    for (int i = 0; i < FComponents->Count(); ++i) {
        TcxPropertiesStoreComponent *item = FComponents->Items(i);
        // The QPointer turns null when its component is destroyed, so such items are skipped, as
        // are items never given one.
        if (!item->Component())
            continue;
        const QString section = SectionOf(item->Component());
        // Runs once per item before its properties, even when the item lists none.
        if (EnterComponent)
            EnterComponent(section);
        for (int p = 0; p < item->Properties()->Count(); ++p)
            Visit(item->Component(), section, item->Properties()->Strings(p).trimmed());
    }
}

void TcxPropertiesStore::StoreTo(bool ReCreate)
{
    if (!FActive)
        return;
    std::unique_ptr<TStorage> storage = OpenStorage(*this);
    ForEachProperty(
        [&](TComponent *c, const QString &section, const QString &path) {
            storage->Write(section, path, cxGetPropertyText(c, path));
        },
        [&](const QString &section) {
            // Erasing must come before the component's writes. It drops values no longer listed:
            // with Width and Visible stored and only Width listed now, Visible goes; without
            // ReCreate it stays.
            if (ReCreate)
                storage->Erase(section);
        });
    storage->Flush();
}

void TcxPropertiesStore::RestoreFrom()
{
    if (!FActive)
        return;
    std::unique_ptr<TStorage> storage = OpenStorage(*this);
    ForEachProperty([&](TComponent *c, const QString &section, const QString &path) {
        // Values are set in list order as they are read, so an error part way leaves the earlier
        // ones applied. A path with no stored value is not even looked up on the component.
        if (std::optional<QString> value = storage->Read(section, path))
            cxSetPropertyText(c, path, *value);
    });
}

void RegisterCxPropertiesStoreClasses() { RegisterClasses<TcxPropertiesStore>(); }

} // namespace vel
