#pragma once
// What a form designer and its object inspector offer: the component palette
// (pages in the order they were first named, components in the order each page
// got them), the action categories of the action-list editor, the property
// editors attached to a class's properties and the component editors with
// their verbs. Packages register from their design-time entry point inside a
// TDesignPackageScope and are withdrawn as a whole with UnregisterDesignPackage.
#include "platform/vcl/Component.h"
#include <QStringList>
#include <functional>
#include <memory>

namespace vel {

enum TPropertyAttributeFlag : quint8 { paValueList = 1, paSortList = 2, paMultiSelect = 4, paDialog = 8 };

using TGetStrProc = std::function<void(const QString &Value)>;

// One property of one edited object as the inspector shows it.
class TPropertyEditor {
public:
    TPropertyEditor(TPersistent *Instance, const QString &PropName) : FInstance(Instance), FPropName(PropName) {}
    virtual ~TPropertyEditor() = default;
    virtual quint8 GetAttributes() const { return paMultiSelect; }
    // The values a value list offers.
    virtual void GetValues(const TGetStrProc &Proc) {}
    // What Edit does (a dialog for paDialog); nothing here.
    virtual void Edit() {}
    // The value as the inspector shows it, and a text the inspector hands on; by the
    // property's kind here (EPropertyValueError for a text that does not convert).
    virtual QString GetValue();
    virtual void SetValue(const QString &Value);
    // GetValues gathered, sorted when the attributes say so.
    QStringList Values();
    TPersistent *Instance() const { return FInstance; }
    const QString &PropName() const { return FPropName; }

private:
    TPersistent *FInstance;
    QString FPropName;
};
// A file name: Edit asks the dialog service for one.
class TFileNameProperty : public TPropertyEditor {
public:
    using TPropertyEditor::TPropertyEditor;
    quint8 GetAttributes() const override { return paDialog; }
};
// A component reference: the components of the designed root offered by name.
class TComponentProperty : public TPropertyEditor {
public:
    using TPropertyEditor::TPropertyEditor;
    quint8 GetAttributes() const override { return paValueList | paSortList; }
    void GetValues(const TGetStrProc &Proc) override;
};
// A reference published with a wider type than it takes: only the components of Wanted's
// class (and below) are offered.
class TComponentOfClassProperty : public TComponentProperty {
public:
    TComponentOfClassProperty(TPersistent *Instance, const QString &PropName, TClass Wanted)
        : TComponentProperty(Instance, PropName), FWanted(Wanted)
    {
    }
    void GetValues(const TGetStrProc &Proc) override;

private:
    TClass FWanted;
};

// The commands a designer's context menu offers for a component.
class TComponentEditor {
public:
    explicit TComponentEditor(TComponent *Component) : FComponent(Component) {}
    virtual ~TComponentEditor() = default;
    virtual int GetVerbCount() const { return 0; }
    virtual QString GetVerb(int Index) const { return {}; }
    virtual void ExecuteVerb(int Index) {}
    // A double click: the first verb when there is one.
    virtual void Edit()
    {
        if (GetVerbCount() > 0)
            ExecuteVerb(0);
    }
    QStringList Verbs() const;
    TComponent *Component() const { return FComponent; }

private:
    TComponent *FComponent;
};

using TPropertyEditorFactory = std::function<TPropertyEditor *(TPersistent *Instance, const QString &PropName)>;
using TComponentEditorFactory = std::function<TComponentEditor *(TComponent *Component)>;
template <class E> TPropertyEditorFactory PropertyEditorOf()
{
    return [](TPersistent *Instance, const QString &PropName) -> TPropertyEditor * { return new E(Instance, PropName); };
}
template <class C> TPropertyEditorFactory ComponentReferenceOf()
{
    return [](TPersistent *Instance, const QString &PropName) -> TPropertyEditor * {
        return new TComponentOfClassProperty(Instance, PropName, C::StaticClass());
    };
}
template <class E> TComponentEditorFactory ComponentEditorOf()
{
    return [](TComponent *Component) -> TComponentEditor * { return new E(Component); };
}

// Registrations made while one is alive belong to the package it names.
class TDesignPackageScope {
public:
    explicit TDesignPackageScope(const QString &Package);
    ~TDesignPackageScope();
    TDesignPackageScope(const TDesignPackageScope &) = delete;
    TDesignPackageScope &operator=(const TDesignPackageScope &) = delete;

private:
    QString FPrevious;
};

// ---- registering ----
void RegisterComponents(const QString &Page, const QList<TClass> &Classes);
void RegisterActions(const QString &Category, const QList<TClass> &Classes);
// With the class whose resource the category's new actions take their defaults from.
void RegisterActions(const QString &Category, const QList<TClass> &Classes, TClass Resource);
// Classes the designer knows without a palette icon (menu items, fields, action bases).
void RegisterNoIcon(const QList<TClass> &Classes);
// The field classes a data set's fields editor offers.
void RegisterFields(const QList<TClass> &Classes);
// PropertyType nullptr: a property of any type. PropertyName empty: every property of that
// type. A registration for a class holds for its descendants; the later of two equal ones wins.
void RegisterPropertyEditor(const TTypeInfo *PropertyType, TClass ComponentClass, const QString &PropertyName,
                            TPropertyEditorFactory Factory);
void RegisterComponentEditor(TClass ComponentClass, TComponentEditorFactory Factory);
// Withdraws everything the package registered.
void UnregisterDesignPackage(const QString &Package);
// Packages that registered something, in order.
QStringList DesignPackages();

// ---- reading ----
QStringList PalettePages();
QList<TClass> PaletteComponents(const QString &Page);
QString PalettePageOf(TClass ComponentClass);  // empty when not on the palette
QStringList ActionCategories();
QList<TClass> ActionClasses(const QString &Category);
TClass ActionResourceClass(const QString &Category);  // nullptr when none
QList<TClass> NoIconClasses();
QList<TClass> DesignFieldClasses();
// The editor for a property of Instance: the nearest class up its chain with a matching entry.
std::unique_ptr<TPropertyEditor> CreatePropertyEditor(TPersistent *Instance, const QString &PropName);
std::unique_ptr<TComponentEditor> CreateComponentEditor(TComponent *Component);

} // namespace vel
