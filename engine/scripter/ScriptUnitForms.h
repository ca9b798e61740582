#pragma once
// The bases of the form and data-module classes a script makes at run time
// from its module file, and the class record that ties such a class to its
// scripter. A run-time class carries the class name written in the stream, is
// known to scripts by it, and lives while its scripter or any instance does.
#include "platform/forms/DataModule.h"
#include "platform/forms/Forms.h"
#include <QIODevice>
#include <atomic>
#include <memory>

namespace vel {

class TDCScripter;

// One run-time module class: its class record, its scripter and its count
// (one for the scripter that made it, one for each live instance).
class TScriptModuleClass {
public:
    // A class named ClassName over Base (TScriptUnitForm or TScriptUnitDataModule), count 1.
    static TScriptModuleClass *Create(const QString &ClassName, TClass Base, TDCScripter *Scripter);
    // The record of an instance made from a run-time module class, else nullptr.
    static TScriptModuleClass *Of(const TComponent *Instance);

    TClass Class() const { return FMeta.get(); }
    TDCScripter *Scripter() const { return FScripter; }
    void ClearScripter() { FScripter = nullptr; }
    int RefCount() const { return FRefCount.load(); }
    void AddRef() { ++FRefCount; }
    // At 0 the class leaves the scripts' registry and is freed.
    void Release();
    // While set, a new instance is the scripter's own module (read by the caller),
    // not a further instance to be loaded and bound.
    bool MakingModule = false;

private:
    TScriptModuleClass() = default;
    void InstanceMade(TComponent *Instance);

    std::shared_ptr<TMetaClass> FMeta;
    TDCScripter *FScripter = nullptr;
    std::atomic<int> FRefCount{1};
};

// What the instances of both bases share: counting on their class and the way out.
class TScriptUnitInstance {
public:
    // The scripter of the instance's class; nullptr for an instance of the base itself.
    TDCScripter *ScripterOf(const TComponent *Self) const;
    // Unbinds the instance from its scripter's runner; then the class's count drops.
    void DestroyInstance(TComponent *Self);
    bool Counted = false;
};

class TScriptUnitForm : public TForm, public TScriptUnitInstance {
    VEL_CLASS(TScriptUnitForm, TForm)
public:
    explicit TScriptUnitForm(TComponent *AOwner) : TForm(AOwner) {}
    ~TScriptUnitForm() override;
    virtual TDCScripter *GetScripter() { return ScripterOf(this); }
    void _Destroy() { DestroyInstance(this); }
};

class TScriptUnitDataModule : public TDataModule, public TScriptUnitInstance {
    VEL_CLASS(TScriptUnitDataModule, TDataModule)
public:
    explicit TScriptUnitDataModule(TComponent *AOwner) : TDataModule(AOwner) {}
    ~TScriptUnitDataModule() override;
    virtual TDCScripter *GetScripter() { return ScripterOf(this); }
    void _Destroy() { DestroyInstance(this); }
};

// A module stream holds a data module unless its root carries properties only a form has.
bool IsDataModuleStream(QIODevice &Stream);

// The creation event of a form or a data module.
void FireModuleCreation(TComponent *Module);

} // namespace vel
