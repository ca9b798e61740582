// The form and data-module bases a script makes classes of at run time, and their class records.
#include "engine/scripter/ScriptUnitForms.h"
#include "engine/registry/NativeThunks.h"
#include "engine/registry/ScriptNameRegistry.h"
#include "engine/scripter/DCScripter.h"
#include "engine/scripter/EventBinding.h"
#include "platform/vcl/Filer.h"
#include <any>
#include <mutex>

namespace vel {

VEL_PUBLISHED(TScriptUnitForm) {}
VEL_PUBLISHED(TScriptUnitDataModule) {}

// ---------------------------------------------------------------- the class record

namespace {

// Live run-time module classes, oldest first. Scripts know a class name as the
// newest live class of that name (a form read again while old instances live).
QList<TScriptModuleClass *> &LiveModuleClasses()
{
    static QList<TScriptModuleClass *> live;
    return live;
}

// Scripters on several threads may load their modules at once.
std::mutex &LiveModuleClassesLock()
{
    static std::mutex lock;
    return lock;
}

TScriptModuleClass *NewestNamed(const QString &Name)
{
    const QList<TScriptModuleClass *> &live = LiveModuleClasses();
    for (qsizetype i = live.size() - 1; i >= 0; --i)
        if (SameText(live[i]->Class()->ClassName(), Name))
            return live[i];
    return nullptr;
}

// The class as scripts see it: its name, and TForm1.Create(Owner) making a further instance.
void RegisterInScript(TClass Class)
{
    RegisterClassInScript(Class);
    RegisterComponentConstructor(Class);
}

} // namespace

TScriptModuleClass *TScriptModuleClass::Create(const QString &ClassName, TClass Base, TDCScripter *Scripter)
{
    auto *record = new TScriptModuleClass;
    record->FScripter = Scripter;
    record->FMeta = TMetaClass::CreateDerived(ClassName, Base);
    record->FMeta->Data = record;
    record->FMeta->AfterCreate = [record](TComponent *Instance) { record->InstanceMade(Instance); };
    std::lock_guard lock(LiveModuleClassesLock());
    if (TScriptModuleClass *older = NewestNamed(ClassName))
        UnRegisterClassInScript(older->Class());
    LiveModuleClasses().append(record);
    RegisterInScript(record->FMeta.get());
    return record;
}

TScriptModuleClass *TScriptModuleClass::Of(const TComponent *Instance)
{
    if (!Instance || !Instance->RunTimeClass())
        return nullptr;
    const std::any &data = Instance->RunTimeClass()->Data;
    auto *const *record = std::any_cast<TScriptModuleClass *>(&data);
    return record ? *record : nullptr;
}

void TScriptModuleClass::Release()
{
    if (--FRefCount > 0)
        return;
    {
        std::lock_guard lock(LiveModuleClassesLock());
        const bool named = NewestNamed(FMeta->ClassName()) == this;
        LiveModuleClasses().removeOne(this);
        UnRegisterClassInScript(FMeta.get());
        if (TScriptModuleClass *older = named ? NewestNamed(FMeta->ClassName()) : nullptr)
            RegisterInScript(older->Class());
    }
    // Instances still alive that were never counted keep the class record, not this.
    FMeta->Data.reset();
    FMeta->AfterCreate = nullptr;
    delete this;
}

void TScriptModuleClass::InstanceMade(TComponent *Instance)
{
    auto *unit = dynamic_cast<TScriptUnitInstance *>(Instance);
    if (!unit)
        return;
    AddRef();
    unit->Counted = true;
    if (MakingModule || !FScripter)
        return;
    try {
        FScripter->LoadUnitModule(Instance);
    } catch (...) {
        // The caller never sees the instance, so it goes here.
        Instance->Free();
        throw;
    }
}

// ---------------------------------------------------------------- instances

TDCScripter *TScriptUnitInstance::ScripterOf(const TComponent *Self) const
{
    TScriptModuleClass *record = TScriptModuleClass::Of(Self);
    return record ? record->Scripter() : nullptr;
}

void TScriptUnitInstance::DestroyInstance(TComponent *Self)
{
    // Marked first: the scripter told of the removal leaves a half-destroyed instance alone.
    Self->Destroying();
    TScriptModuleClass *record = TScriptModuleClass::Of(Self);
    if (TDCScripter *scripter = record ? record->Scripter() : nullptr)
        if (TScriptRunner *runner = scripter->ScriptRun())
            UnbindModuleFromRunner(Self, runner);
    if (record && Counted) {
        Counted = false;
        record->Release();
    }
}

TScriptUnitForm::~TScriptUnitForm()
{
    _Destroy();
}

TScriptUnitDataModule::~TScriptUnitDataModule()
{
    _Destroy();
}

// ---------------------------------------------------------------- streams and creation

bool IsDataModuleStream(QIODevice &Stream)
{
    const qint64 start = Stream.pos();
    bool dataModule = true;
    try {
        TReader reader(Stream);
        reader.ReadSignature();
        quint8 flags = 0;
        int position = 0;
        reader.ReadPrefix(flags, position);
        reader.ReadStr();  // class name
        reader.ReadStr();  // component name
        TClass form = TForm::StaticClass();
        TClass dm = TDataModule::StaticClass();
        while (dataModule && !reader.EndOfList()) {
            const QString prop = reader.ReadStr();
            if (form->FindProperty(prop) && !dm->FindProperty(prop))
                dataModule = false;
            else
                reader.SkipValue();
        }
    } catch (...) {
        Stream.seek(start);
        throw;
    }
    Stream.seek(start);
    return dataModule;
}

void FireModuleCreation(TComponent *Module)
{
    if (auto *form = dynamic_cast<TCustomForm *>(Module))
        form->DoCreate();
    else if (auto *dm = dynamic_cast<TDataModule *>(Module))
        dm->DoCreate();
}

} // namespace vel
