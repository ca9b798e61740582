// The unit loader of the script component: the units a script uses (found,
// shared within a project tree, run and made visible by name), the module made
// from the module file beside a script, further instances of its class, and
// the lookup of components across modules.
#include "engine/scripter/DCScripter.h"
#include "engine/scripter/EventBinding.h"
#include "engine/scripter/FileSystems.h"
#include "engine/scripter/ScriptUnitForms.h"
#include "engine/scripter/UsedUnitsReader.h"
#include "platform/forms/Screen.h"
#include "platform/vcl/Filer.h"
#include <QDir>

namespace vel {

// Turns the unit names of a script into running scripters, and the module stream beside a script
// into a form or data module. ProcessUses passes names to LoadUnit, which shares a scripter
// already loaded in the same project or runs a new one; RegisterUsedObjects then adds the unit's
// module and globals to the user's runner. LoadModule makes the run-time class with its first
// instance, and LoadUnitModule fills further ones from the same file. FUsedScripters keeps counted
// references, FCircularUnits uncounted ones, so a unit must be dropped by the rule of the list it
// is in.
TMethod GlobalOnAutoCreateForm;
TGetFormClassProc GlobalOnGetFormClass;

namespace {

// The scripters loading units on this thread, outermost first: a unit that one
// of them uses again is used in a circle.
thread_local QList<TDCScripter *> tLoadingUnits;

// Keeps a scripter on the loading stack for one scope, exceptions included. The destructor removes
// the last entry, so guards have to nest. A scripter can be on the stack twice, once from
// ProcessUses and once from LoadUnit.
class TLoadingUnits {
public:
    explicit TLoadingUnits(TDCScripter *S) { tLoadingUnits.append(S); }
    ~TLoadingUnits() { tLoadingUnits.removeLast(); }
    TLoadingUnits(const TLoadingUnits &) = delete;
    TLoadingUnits &operator=(const TLoadingUnits &) = delete;
};

// Installs a scripter's cross-module lookup as the global component finder while it lives.
class TModuleFinder {
public:
    // The lookup holds a plain pointer to S, so this guard has to end before S is destroyed.
    explicit TModuleFinder(TDCScripter *S)
        : FHandle(RegisterFindGlobalComponentProc(
              [S](const QString &Name) { return S->GlobalFindCompInTheSameModule(Name); }))
    {
    }
    ~TModuleFinder() { UnregisterFindGlobalComponentProc(FHandle); }
    TModuleFinder(const TModuleFinder &) = delete;
    TModuleFinder &operator=(const TModuleFinder &) = delete;

private:
    int FHandle;
};

// Folder + name, kept inside the folder: a name from a script may not climb out of it.
bool UnitPathInside(const QString &Folder, const QString &Name, QString &Path)
{
    // Both paths are made absolute and cleaned before they are compared. With folder /p/units, the
    // name ../x.pas becomes /p/x.pas and is refused, while sub/../x.pas becomes /p/units/x.pas and
    // is accepted.
    const QString base = QDir::cleanPath(QDir(Folder.isEmpty() ? QDir::currentPath() : Folder).absolutePath());
    const QString path = QDir::cleanPath(QDir(base).absoluteFilePath(Name));
    // The closing slash makes the prefix a whole folder name; without it /p/units2/x.pas would
    // pass for a file in /p/units.
    const QString inside = base.endsWith(QLatin1Char('/')) ? base : base + QLatin1Char('/');
    if (!path.startsWith(inside))
        return false;
    // The result keeps the caller's spelling of Folder; with an empty one it is the absolute path
    // below the current directory.
    Path = Folder.isEmpty() ? path : IncludeTrailingPathDelimiter(Folder) + QDir(base).relativeFilePath(path);
    return true;
}

} // namespace

// ---------------------------------------------------------------- used units

namespace {
TUsedUnitsReader &UsedUnitsReader()
{
    // Made on first use, so a reader can be installed during static initialization of another
    // source file.
    static TUsedUnitsReader reader;
    return reader;
}
} // namespace

void SetUsedUnitsReader(TUsedUnitsReader Reader)
{
    UsedUnitsReader() = std::move(Reader);
}

QStringList ReadUsedUnits(TDCScripter *Scripter)
{
    // With no reader installed a script simply uses no units.
    const TUsedUnitsReader &reader = UsedUnitsReader();
    return reader ? reader(Scripter) : QStringList();
}

void TDCScripter::ProcessUses()
{
    // The flag is set only at the end: an exception on the way leaves it clear, and the next call
    // starts over.
    if (FUsesProcessed)
        return;
    TLoadingUnits loading(this);
    // With a compiled stream the names already in FUsedUnits are used as they stand.
    if (!FCompiledStream)
        FUsedUnits = ReadUsedUnits(this);
    // The loop runs over its own copy, so FUsedUnits may change while a unit loads.
    const QStringList units = FUsedUnits;
    for (const QString &name : units) {
        // RegisterUsedObjects sets the failure when a unit has failed; the units after it are then
        // not loaded.
        if (RunFailed())
            break;
        UseUnit(name);
    }
    {
        // References left open by the module streams are resolved after the units are loaded,
        // because the components they name may be in the units' modules. The finder has to be
        // installed for that search.
        TModuleFinder finder(this);
        GlobalFixupReferences();
    }
    FUsesProcessed = true;
}

void TDCScripter::UseUnit(const QString &Name)
{
    // A unit that is not found gives nullptr, which RegisterUsedObjects ignores, so no error is
    // raised here.
    RegisterUsedObjects(LoadUnit(Name));
}

namespace {

// The loaded scripter of FileName on FilerID in Project, if any.
TDCScripter *FindSharedUnit(const QString &FileName, const QString &FilerID, TDCScripter *Project)
{
    // File, filer and project must all match, so two projects using the same file get separate
    // scripters. Scripters without a project share among themselves.
    for (TDCScripter *s : LoadedScripters())
        if (SameText(s->ScriptFile(), FileName) && s->FilerID() == FilerID && s->Project() == Project)
            return s;
    return nullptr;
}

// Does Unit lead back to User: itself, a scripter whose load led to User, or through the units it holds?
bool LeadsBackTo(TDCScripter *Unit, TDCScripter *User, QList<TDCScripter *> &Seen)
{
    if (Unit == User)
        return true;
    // The stack shows loads still under way, which UsedScripters does not list yet. If it holds A,
    // A, B, B, C and C asks for A, the first A is at 0 and the last C at 4: A's load led to C, so
    // this is a circle. A User not on the stack counts as being above every entry.
    const qsizetype userAt = tLoadingUnits.lastIndexOf(User);
    const qsizetype unitAt = tLoadingUnits.indexOf(Unit);
    if (unitAt >= 0 && (userAt < 0 || unitAt < userAt))
        return true;
    // A unit already visited gave no way back; skipping it also ends the walk when units refer to
    // each other.
    if (Seen.contains(Unit))
        return false;
    Seen.append(Unit);
    for (TDCScripter *used : Unit->UsedScripters())
        if (LeadsBackTo(used, User, Seen))
            return true;
    return false;
}

} // namespace

TDCScripter *TDCScripter::LoadUnit(const QString &Name)
{
    // Both values are starting points that GetUnitFileName may replace. The file name has to start
    // as the unit name, as the search on disk begins from it.
    QString fileName = Name;
    QString filerID = FFilerID;
    // A scripter given by the handler is returned as it is: no reference is taken and it enters
    // neither list, so its lifetime stays with whoever supplied it.
    if (OnGetUnitScripter) {
        TDCSimpleScripter *given = nullptr;
        TGetUnitScripterProc::Call(OnGetUnitScripter, this, Name, given);
        if (auto *unit = dynamic_cast<TDCScripter *>(given))
            return unit;
    }
    if (!GetUnitFileName(Name, filerID, fileName))
        return nullptr;
    TDCScripter *unit = FindSharedUnit(fileName, filerID, FProject);
    if (unit) {
        QList<TDCScripter *> seen;
        if (LeadsBackTo(unit, this, seen)) {
            // A reference held in a circle would keep both alive for good: the
            // names are made visible, the unit is only watched.
            if (!FCircularUnits.contains(unit)) {
                // The notification is what lets the entry be dropped when the unit goes, as no
                // reference keeps it alive.
                FCircularUnits.append(unit);
                unit->FreeNotification(this);
            }
            return unit;
        }
        // One reference for each entry in FUsedScripters: loading a unit twice takes two, and each
        // UnloadUnit gives one back.
        unit->AddRef();
    } else {
        // A unit is made with this scripter's own class, so a descendant loads its units as
        // descendants; the base class is the fallback.
        unit = dynamic_cast<TDCScripter *>(ClassType()->CreateComponent(nullptr));
        if (!unit)
            unit = new TDCScripter(nullptr);
        // On the stack before the unit runs, so a unit that uses this scripter in turn is
        // recognized as a circle.
        TLoadingUnits loading(this);
        try {
            // All of this has to be set before Run: units loaded during it copy these values again
            // and are searched for by project.
            unit->FHookAllEvents = FHookAllEvents;
            unit->OnBeforeRun = OnBeforeRun;
            unit->OnBeforeExecute = OnBeforeExecute;
            unit->FObjectList = FObjectList;
            unit->FProject = FProject;
            unit->SetFileName(fileName);
            unit->FFilerID = filerID;
            unit->Run();
        } catch (...) {
            // The unit is in no list yet, so nothing else would free it.
            unit->Free();
            throw;
        }
    }
    unit->FreeNotification(this);
    // A unit whose run failed without an exception is listed too; RegisterUsedObjects passes its
    // failure on.
    FUsedScripters.append(unit);
    return unit;
}

void TDCScripter::UnloadUnit(const QString &Name)
{
    QString fileName = Name;
    QString filerID = FFilerID;
    // The name is resolved just as in LoadUnit, so that the same file and filer are found.
    if (!GetUnitFileName(Name, filerID, fileName))
        return;
    TDCScripter *unit = FindSharedUnit(fileName, filerID, FProject);
    if (!unit)
        return;
    // The names leave the runner first, because giving back the reference may destroy the unit
    // behind them.
    UnregisterUsedObjects(unit);
    // Only a reference this scripter holds is given back.
    if (FUsedScripters.removeOne(unit))
        unit->Release();
    else
        FCircularUnits.removeOne(unit);
}

// Asks the handler, then the project's object list, then the disk. FileName is read as well as
// written: it must hold the unit name on entry, and after a false result it may hold a path that
// was tried.
bool TDCScripter::GetUnitFileName(const QString &UnitName, QString &FilerID, QString &FileName)
{
    bool processed = false;
    if (OnGetUnitFileName)
        TGetUnitFileNameProc::Call(OnGetUnitFileName, this, UnitName, FilerID, FileName, processed);
    // An answer from the handler or the list is final; whether the file exists is not checked
    // here.
    if (!processed)
        if (const TIDEObjectItem *item = FObjectList.FindShortName(UnitName)) {
            FilerID = item->FilerID;
            FileName = item->FileName;
            processed = true;
        }
    if (processed)
        return true;
    const QString folder = ExtractFilePath(FScriptFile);
    QString path;
    if (!UnitPathInside(folder, FileName, path))
        return false;
    FileName = path;
    if (FileExists(FileName))
        return true;
    // Second try, with the extension of the using script: for /p/main.pas and the unit Utils,
    // /p/Utils is looked for first and /p/Utils.pas next.
    if (!UnitPathInside(folder, ChangeFileExt(FileName, ExtractFileExt(FScriptFile)), path))
        return false;
    FileName = path;
    return FileExists(FileName);
}

QString TDCScripter::UnitDisplayName() const
{
    // A script without a file is named by its address in digits, which differs between scripters
    // alive at the same time.
    if (FScriptFile.isEmpty())
        return QString::number(quintptr(this));
    const QString name = ExtractFileName(FScriptFile);
    // Cut at the first dot, so my.unit.pas gives "my". Without a dot indexOf is -1, and left then
    // returns the whole name.
    return name.left(name.indexOf(QLatin1Char('.')));
}

void TDCScripter::RegisterUsedObjects(TDCScripter *Unit)
{
    if (!Unit)
        return;
    // A unit that has a runner is not run again; a shared one keeps its state for all its users.
    if (!Unit->RunFailed() && !Unit->GetScriptRun())
        Unit->Run();
    // Failure travels up from unit to user, and the user's own ProcessUses loop stops on it.
    if (Unit->RunFailed()) {
        FRunFailed = true;
        return;
    }
    TScriptRunner *unitRunner = Unit->GetScriptRun();
    TScriptRunner *runner = GetScriptRun();
    if (!unitRunner || !runner)
        return;
    // The names are noted per unit so that UnregisterUsedObjects can remove them without asking
    // the unit.
    QStringList &names = FUsedObjectNames[Unit];
    auto add = [&](const QString &Name, bool IsGlobal, IDispatch *Dispatch) {
        if (!Dispatch)
            return;
        // Adding is repeated on every call, while the name is noted once.
        runner->AddItem(Name, IsGlobal, Dispatch);
        if (!names.contains(Name, Qt::CaseInsensitive))
            names.append(Name);
    };
    if (TComponent *module = Unit->Module())
        add(module->Name(), false, GetDispatch(module).Get());
    const QString unitName = Unit->UnitDisplayName();
    // Two entries stand for the unit, so they need different names: Utils and Utils_____ for
    // Utils.pas.
    add(unitName, true, unitRunner->GetScriptDispatch());
    add(unitName + QStringLiteral("_____"), true, unitRunner->GlobalsWrapper());
}

void TDCScripter::UnregisterUsedObjects(TComponent *UnitScripter)
{
    // Names as they were registered: a unit being destroyed can no longer tell them.
    const QStringList names = FUsedObjectNames.take(UnitScripter);
    for (const QString &name : names)
        RemoveItem(name);
}

bool TDCScripter::ForgetCircularUnit(TComponent *UnitScripter)
{
    // Only addresses are compared and the unit is not called, so this works while it is being
    // destroyed. True tells the caller that the component was a circular unit and is now
    // forgotten.
    for (qsizetype i = 0; i < FCircularUnits.size(); ++i)
        if (static_cast<TComponent *>(FCircularUnits[i]) == UnitScripter) {
            FCircularUnits.removeAt(i);
            UnregisterUsedObjects(UnitScripter);
            return true;
        }
    return false;
}

void TDCScripter::ForgetUsedUnits()
{
    // Clears the records only: no name leaves the runner, and the references in FUsedScripters are
    // not given back.
    FCircularUnits.clear();
    FUsedObjectNames.clear();
}

// ---------------------------------------------------------------- the module

namespace {

// Reads a module stream into Instance, other modules' components found among running modules.
TComponent *ReadModule(TDCScripter *S, QIODevice &Stream, TComponent *Instance)
{
    // The finder has to last for the whole read, as the stream may name components of other
    // modules.
    TModuleFinder finder(S);
    return ReadComponent(Stream, Instance);
}

} // namespace

TComponent *TDCScripter::LoadModule(const QString &FilerID, const QString &FileName)
{
    std::shared_ptr<TDCFileSystem> fs = GetFileSystem(FilerID);
    // Without a module file the script has no module; the values of an earlier load stay as they
    // were.
    if (!fs->FileExists(FileName))
        return nullptr;
    TComponent *module = nullptr;
    {
        // The stream is closed at the end of this block, before OnModuleLoaded is called.
        std::unique_ptr<QIODevice> stream = fs->OpenFileRead(FileName);
        // Remembered for LoadUnitModule, which opens the file again for each further instance.
        FModuleFilerID = FilerID;
        FModuleFileName = FileName;
        // The class is made even when creation is refused: no module results, but the class is
        // there for later instances.
        if (CheckAutoCreateForm(FileName, *stream)) {
            TClass formClass = FModuleClass;
            // The handlers work on a local copy, so FModuleClass keeps the run-time class. The
            // global one is called last and sees the first one's choice; a null class means no
            // module.
            if (OnGetFormClass)
                OnGetFormClass(this, formClass);
            if (GlobalOnGetFormClass)
                GlobalOnGetFormClass(this, formClass);
            if (formClass) {
                // Made here and read below: not a further instance.
                FModuleClassRecord->MakingModule = true;
                try {
                    module = formClass->CreateComponent(nullptr);
                } catch (...) {
                    // Left set, the flag would make the next instance pass for the scripter's own
                    // module, and it would be neither read nor bound.
                    FModuleClassRecord->MakingModule = false;
                    throw;
                }
                FModuleClassRecord->MakingModule = false;
                try {
                    ReadModule(this, *stream, module);
                } catch (...) {
                    // The module was made without an owner, so a failed read has to free it here.
                    module->Free();
                    throw;
                }
            }
        }
    }
    if (module)
        TModuleLoadedProc::Call(OnModuleLoaded, this, module, FModuleClassName);
    return module;
}

bool TDCScripter::CheckAutoCreateForm(const QString &FileName, QIODevice &Stream)
{
    // The stream is looked into twice here and then read in full by LoadModule, so both looks have
    // to leave its position where it was.
    FModuleClassName = ReadComponentClassName(Stream);
    const TClass base =
        IsDataModuleStream(Stream) ? TScriptUnitDataModule::StaticClass() : TScriptUnitForm::StaticClass();
    // The record of an earlier load is given up first; its class lasts as long as instances still
    // count on it.
    DropModuleClass();
    FModuleClassRecord = TScriptModuleClass::Create(FModuleClassName, base, this);
    FModuleClass = FModuleClassRecord->Class();
    // Creation is the default. The global handler comes second and has the last word.
    bool autoCreate = true;
    TAutoCreateFormHandler::Call(OnAutoCreateForm, this, FileName, FModuleClassName, autoCreate);
    TAutoCreateFormHandler::Call(GlobalOnAutoCreateForm, this, FileName, FModuleClassName, autoCreate);
    return autoCreate;
}

void TDCScripter::DropModuleClass()
{
    FModuleClass = nullptr;
    // The member is emptied before the record is released, so code reached from Release no longer
    // finds it here.
    if (TScriptModuleClass *record = std::exchange(FModuleClassRecord, nullptr)) {
        // Instances that outlive this scripter no longer reach it.
        record->ClearScripter();
        // Has to be the last use of record, as this may free it.
        record->Release();
    }
}

void TDCScripter::LoadUnitModule(TComponent *Instance)
{
    // Reported as the class name when there is no file to read; the instance is then bound without
    // being filled.
    QString className = FModuleClassName;
    {
        std::shared_ptr<TDCFileSystem> fs = GetFileSystem(FModuleFilerID);
        if (!FModuleFileName.isEmpty() && fs->FileExists(FModuleFileName)) {
            std::unique_ptr<QIODevice> stream = fs->OpenFileRead(FModuleFileName);
            className = ReadComponentClassName(*stream);
            ReadModule(this, *stream, Instance);
        }
    }
    if (TScriptRunner *runner = GetScriptRun()) {
        // The order matters: reading the stream gives the instance its name, the name is added to
        // the runner, the events are bound, and only then is the creation event fired, so a script
        // handler for it is already in place.
        runner->AddItem(Instance->Name(), true, GetModuleDispatch(Instance, &FObjectWrappers).Get());
        BindModuleToRunner(Instance, FModuleFilerID, runner, FHookAllEvents);
        FireModuleCreation(Instance);
    }
    TModuleLoadedProc::Call(OnModuleLoaded, this, Instance, className);
    FUnitModules.append(Instance);
    // Has the scripter told when the instance is destroyed, since the list does not own it.
    Instance->FreeNotification(this);
}

void TDCScripter::UnloadUnitModule(TComponent *Instance)
{
    if (!Instance)
        return;
    if (TScriptRunner *runner = GetScriptRun()) {
        // An instance on its way out has unbound itself; only its component part is left.
        if (!Instance->ComponentState().Contains(csDestroying))
            UnbindModuleFromRunner(Instance, runner);
        // The name may come again with a later instance.
        if (Instance != FModule.data())
            runner->RemoveItem(Instance->Name());
    }
    // The second removal clears entries whose instance is already gone, as a QPointer to it has
    // become null.
    FUnitModules.removeAll(QPointer<TComponent>(Instance));
    FUnitModules.removeAll(QPointer<TComponent>());
}

TComponent *TDCScripter::GlobalFindCompInTheSameModule(const QString &Name)
{
    if (!TScreenRef::Exists())
        return nullptr;
    // Forms come before data modules, so a form wins when both have the name.
    QList<TComponent *> modules;
    for (TCustomForm *f : Screen->FormList())
        modules.append(f);
    for (TDataModule *d : Screen->DataModuleList())
        modules.append(d);
    const QList<TDCScripter *> loaded = LoadedScripters();
    for (TComponent *c : modules) {
        // Modules open in a designer are skipped: they are being edited, not run.
        if (c->ComponentState().Contains(csDesigning) || !SameText(c->Name(), Name))
            continue;
        // A module of a scripter in another project is passed over and the search goes on. One
        // that no loaded scripter calls its module, such as a form of the host program, is
        // accepted.
        const bool foreign = std::any_of(loaded.begin(), loaded.end(), [&](TDCScripter *s) {
            return s->Module() == c && s->Project() != FProject;
        });
        if (!foreign)
            return c;
    }
    return nullptr;
}

} // namespace vel
