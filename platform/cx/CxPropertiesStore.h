#pragma once
// Keeps chosen published properties of a form's components (column widths and visibility,
// action shortcuts, ...) in the settings store or an INI file, and puts them back. Each
// component is a section (a key under StorageName in the settings store), each property a
// value named by its path ("Width", "OptionsView.ColumnAutoWidth").
#include "platform/rtl/StringList.h"
#include "platform/vcl/Collection.h"
#include "platform/vcl/Component.h"
#include <QPointer>
#include <functional>

namespace vel {

class TcxPropertiesStore;

VEL_ENUM(TcxStorageType, stIniFile, stRegistry, stStream)

class TcxPropertiesStoreComponent : public TCollectionItem {
    VEL_CLASS(TcxPropertiesStoreComponent, TCollectionItem)
public:
    explicit TcxPropertiesStoreComponent(TCollection *Collection);
    ~TcxPropertiesStoreComponent() override;
    TComponent *Component() const { return FComponent; }
    void SetComponent(TComponent *v) { FComponent = v; }
    TStrings *Properties() const { return FProperties; }
    void SetProperties(TStrings *v) { FProperties->Assign(v); }
    void Assign(TPersistent *Source) override;

private:
    QPointer<TComponent> FComponent;
    TStringList *FProperties;
};

class TcxPropertiesStoreComponents : public TOwnedCollection {
    VEL_CLASS(TcxPropertiesStoreComponents, TOwnedCollection)
public:
    explicit TcxPropertiesStoreComponents(TcxPropertiesStore *Store);
    TcxPropertiesStoreComponent *Items(int Index) const
    {
        return static_cast<TcxPropertiesStoreComponent *>(TCollection::Items(Index));
    }
    TcxPropertiesStoreComponent *Add(TComponent *Component, const QStringList &Properties);
};

class TcxPropertiesStore : public TComponent {
    VEL_CLASS(TcxPropertiesStore, TComponent)
public:
    explicit TcxPropertiesStore(TComponent *AOwner);
    ~TcxPropertiesStore() override;
    // An inactive store neither stores nor restores.
    bool Active() const { return FActive; }
    void SetActive(bool v) { FActive = v; }
    TcxPropertiesStoreComponents *Components() const { return FComponents; }
    void SetComponents(TcxPropertiesStoreComponents *v) { FComponents->Assign(v); }
    // The settings key (under the current user's hive) or the INI file's path.
    QString StorageName() const { return FStorageName; }
    void SetStorageName(const QString &v) { FStorageName = v; }
    TcxStorageType StorageType() const { return FStorageType; }
    void SetStorageType(TcxStorageType v) { FStorageType = v; }

    // Writes the listed properties (ReCreate: clears what was stored for them first).
    void StoreTo(bool ReCreate = false);
    // Sets the listed properties from what was stored; a value never stored is left alone.
    void RestoreFrom();

private:
    void ForEachProperty(const std::function<void(TComponent *, const QString &Section, const QString &Path)> &Visit,
                         const std::function<void(const QString &Section)> &EnterComponent = {}) const;
    TcxPropertiesStoreComponents *FComponents;
    bool FActive = true;
    QString FStorageName;
    TcxStorageType FStorageType = stIniFile;
};

// A published property of an object as text, by path ("Options.Editing"); and back.
QString cxGetPropertyText(TPersistent *Object, const QString &Path);
void cxSetPropertyText(TPersistent *Object, const QString &Path, const QString &Text);

void RegisterCxPropertiesStoreClasses();

} // namespace vel
