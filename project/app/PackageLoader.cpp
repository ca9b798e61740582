// TPackageLoader: packages registered, loaded with dlopen and their initialisation, unloaded after
// their finalisation.
#include "project/app/PackageLoader.h"
#include "platform/forms/Dialogs.h"
#include "platform/rtl/DroppedError.h"
#include "platform/rtl/SysUtils.h"
#include "project/app/PackageEntry.h"
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QtDebug>
#include <dlfcn.h>
#include <exception>

namespace vel {

namespace {

// Address of the one live loader, null when there is none. The constructor tests it to refuse a
// second loader, and the destructor clears it so that a later one can be made.
TPackageLoader *gLoader = nullptr;

using EntryFunc = void (*)();

// Gives null when the library lacks the symbol, so a result may be called only after a null check,
// or where Load has already proved that the entry exists.
EntryFunc Lookup(void *Handle, const char *Name)
{
    return reinterpret_cast<EntryFunc>(::dlsym(Handle, Name));
}

} // namespace

TPackageLoader::TPackageLoader()
{
    // The throw comes before gLoader is touched. The destructor of an object whose constructor
    // threw does not run, so the first loader stays the registered one.
    if (gLoader)
        throw EPackageError(QStringLiteral("Only one package loader can exist in a process"));
    gLoader = this;
}

TPackageLoader::~TPackageLoader()
{
    // An exception must not leave a destructor, as that would end the process, so a failed unload
    // is written to the Qt log instead.
    if (Options.testFlag(ploUnloadOnDestroy)) {
        try {
            UnRegisterPackages();
        } catch (const Exception &e) {
            qWarning().noquote() << "Unloading packages failed:" << e.Message();
        }
    }
    gLoader = nullptr;
}

TPackageLoader::Entry &TPackageLoader::At(int Index)
{
    // For a list of two entries, 0 and 1 pass while -1 and 2 raise. The accessors that take an
    // index come through here, so they share this check.
    if (Index < 0 || Index >= GetPackageCount())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Index));
    return FEntries[size_t(Index)];
}

const TPackageLoader::Entry &TPackageLoader::At(int Index) const
{
    // Casting const away lets both overloads share one range check. The other overload changes
    // nothing itself, and its result is handed on as const again.
    return const_cast<TPackageLoader *>(this)->At(Index);
}

QString TPackageLoader::GetPackagePath(int Index) const { return At(Index).Path; }
QString TPackageLoader::GetPackageDesc(int Index) const { return At(Index).Description; }
void TPackageLoader::SetPackageDesc(int Index, const QString &Text) { At(Index).Description = Text; }
bool TPackageLoader::GetPackageLoaded(int Index) const { return At(Index).Handle != nullptr; }

int TPackageLoader::FindFileName(const QString &Path) const
{
    // Folders are left out of the comparison and case is ignored, so "/a/x.so" and "/b/X.SO" count
    // as the same package. The first match wins.
    const QString name = ExtractFileName(Path);
    for (size_t i = 0; i < FEntries.size(); ++i)
        if (QString::compare(ExtractFileName(FEntries[i].Path), name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

bool TPackageLoader::IsPackageRegistered(const QString &Path, QString &RegisteredPath) const
{
    const int i = FindFileName(Path);
    // RegisteredPath is left as it was when there is no match, so callers must look at the result
    // before using it.
    if (i >= 0)
        RegisteredPath = FEntries[size_t(i)].Path;
    return i >= 0;
}

int TPackageLoader::RegisteredPackageCount() const
{
    // Counts the entries whose library is loaded, not the length of the list: one loaded and one
    // merely listed entry give 1, where GetPackageCount gives 2.
    int n = 0;
    for (const Entry &e : FEntries)
        n += e.Handle ? 1 : 0;
    return n;
}

int TPackageLoader::RegisterPackage(const QString &Path, bool Load)
{
    QString registered;
    if (IsPackageRegistered(Path, registered)) {
        TellUser(QStringLiteral("Пакет '%1' уже зарегистрирован: %2").arg(ExtractFileName(Path), registered));
        return -1;
    }
    Entry e;
    e.Path = Path;
    // A first description taken from the file name without its last suffix, "x.y.so" giving "x.y".
    // Load replaces it when the package supplies a text of its own.
    e.Description = QFileInfo(Path).completeBaseName();
    // Loading comes before the entry is appended, so an exception leaves the list unchanged. The
    // parameter Load hides the method of that name, hence this->.
    if (Load)
        this->Load(e);
    FEntries.push_back(e);
    return GetPackageCount() - 1;
}

bool TPackageLoader::SetPackageLoaded(int Index, bool Load)
{
    Entry &e = At(Index);
    // An entry already in the wanted state falls through both branches and gives true, with no
    // event and no second initialisation.
    if (Load && !e.Handle) {
        this->Load(e);
    } else if (!Load && e.Handle) {
        bool may = true;
        // The handler runs while the package is still fully loaded. If it throws, Unload is not
        // reached and the entry keeps its handle.
        if (OnBeforeUnload)
            OnBeforeUnload(quintptr(e.Handle), may);
        if (!may)
            return false;
        Unload(e);
    }
    return true;
}

bool TPackageLoader::RemovePackage(int Index)
{
    // An entry that is not loaded passes at once, without OnBeforeUnload being asked. The call
    // also checks the index before erase uses it.
    if (!SetPackageLoaded(Index, false))
        return false;
    // The entries behind the removed one move down by one, so indexes a caller kept for them are
    // out of date.
    FEntries.erase(FEntries.begin() + Index);
    return true;
}

quintptr TPackageLoader::GetPackageHandle(int Index) const { return quintptr(At(Index).Handle); }

QString TPackageLoader::PackageResources(quintptr Module) const
{
    // Only a handle of a library loaded here is asked: anything else is no module at all.
    void *handle = FLoading && quintptr(FLoading) == Module ? FLoading : nullptr;
    // The number is compared with the handles held here before it goes to dlsym. A package still
    // initialising has no handle in its entry yet, which is why FLoading is looked at first.
    for (const Entry &e : FEntries)
        if (!handle && e.Handle && quintptr(e.Handle) == Module)
            handle = e.Handle;
    if (!handle)
        return {};
    using TextFunc = const char *(*)();
    const auto folder = reinterpret_cast<TextFunc>(::dlsym(handle, PackageResourcesEntry));
    // The entry is optional. A package without it, or one that returns null, gives an empty
    // string. The text is copied into the QString, so the result outlives the library.
    const char *text = folder ? folder() : nullptr;
    return text ? QString::fromUtf8(text) : QString();
}

void TPackageLoader::UnRegisterPackages()
{
    std::exception_ptr first;
    // Last loaded goes first, so a package that builds on an earlier one is finalised while that
    // one is still there.
    for (auto it = FEntries.rbegin(); it != FEntries.rend(); ++it) {
        try {
            if (it->Handle)
                Unload(*it);
        } catch (...) {
            // Later errors are dropped in favour of the first, and the loop goes on so that one
            // failing package does not keep the others loaded.
            if (!first)
                first = std::current_exception();
        }
    }
    // The list is emptied before the error is raised again, so the caller finds no entries left
    // even after a failure.
    FEntries.clear();
    if (first)
        std::rethrow_exception(first);
}

void TPackageLoader::TellUser(const QString &Text)
{
    ShowMessage(Text);
}

// The library is opened by its path only (never searched for), its initialisation run.
void TPackageLoader::Load(Entry &e)
{
    // dlopen searches the library folders for a name without a slash. An absolute path has one, so
    // "x.so" is taken from the current folder.
    const QString path = QFileInfo(e.Path).absoluteFilePath();
    // RTLD_NOW makes unresolved symbols fail here instead of at some later call. RTLD_LOCAL keeps
    // the package's symbols from resolving those of other libraries, which matters as packages
    // share the same entry names.
    void *handle = ::dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        throw EPackageError(QStringLiteral("Не удается загрузить пакет %1.\n%2").arg(e.Path, QString::fromLocal8Bit(::dlerror())));
    const EntryFunc init = Lookup(handle, PackageInitEntry);
    // Both entries are required before any package code runs. The finalisation calls below and in
    // Unload rely on this and do not test for null.
    if (!init || !Lookup(handle, PackageFiniEntry)) {
        ::dlclose(handle);
        throw EPackageError(QStringLiteral("%1 не является пакетом: нет точек входа %2 и %3")
                                .arg(e.Path, QLatin1String(PackageInitEntry), QLatin1String(PackageFiniEntry)));
    }
    // While it starts and registers, the package is a module whose pictures may be read.
    FLoading = handle;
    // Clears FLoading on each way out, by return or by exception. It stays set through the unit
    // registrations and OnPackageLoaded below.
    auto loaded = qScopeGuard([this] { FLoading = nullptr; });
    try {
        init();
    } catch (...) {
        // What the initialisation registered before failing is undone; the library stays
        // mapped, as code of it may still be referenced.
        const QString text = ExceptionText(std::current_exception());
        try {
            Lookup(handle, PackageFiniEntry)();
        } catch (...) {
            DropError("the initialisation's own error is the one to report");
        }
        throw EPackageError(QStringLiteral("Ошибка инициализации пакета %1.\n%2").arg(e.Path, text));
    }
    using TextFunc = const char *(*)();
    if (const auto desc = reinterpret_cast<TextFunc>(::dlsym(handle, PackageDescriptionEntry)))
        if (const char *text = desc(); text && *text)
            e.Description = QString::fromUtf8(text);
    // From here the entry counts as loaded. An initialisation that threw never gets this far, so
    // its entry stays without a handle.
    e.Handle = handle;
    // The units' design-time registrations (the palette pages); a failing one is reported and
    // leaves the package loaded with what the others registered.
    if (const auto units = reinterpret_cast<TextFunc>(::dlsym(handle, PackageRegistersEntry)))
        for (const QString &unit : QString::fromUtf8(units()).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            // The list is split at semicolons, so "UnitA; UnitB" leads to the entries
            // UnitA_Register and UnitB_Register.
            const QByteArray name = unit.trimmed().toUtf8() + "_Register";
            const EntryFunc reg = Lookup(handle, name.constData());
            try {
                // A missing entry is thrown inside the try, so it reaches the user through the
                // same message as a registration that fails, and the next unit is still handled.
                if (!reg)
                    throw EPackageError(QStringLiteral("нет точки входа %1").arg(QString::fromUtf8(name)));
                reg();
            } catch (...) {
                TellUser(QStringLiteral("Ошибка регистрации модуля %1 пакета %2.\n%3")
                             .arg(unit, e.Path, ExceptionText(std::current_exception())));
            }
        }
    // When the call comes from RegisterPackage the entry is not in the list yet, so a handler
    // cannot find this package by index.
    if (OnPackageLoaded)
        OnPackageLoaded(quintptr(handle));
}

// Finalisation first; a package whose finalisation fails stays mapped.
void TPackageLoader::Unload(Entry &e)
{
    void *handle = e.Handle;
    // Cleared before the finalisation runs, so the entry reads as unloaded even if that throws,
    // and the finalisation is not run a second time.
    e.Handle = nullptr;
    try {
        Lookup(handle, PackageFiniEntry)();
    } catch (...) {
        throw EPackageError(
            QStringLiteral("Ошибка завершения пакета %1.\n%2").arg(e.Path, ExceptionText(std::current_exception())));
    }
    ::dlclose(handle);
    // By now the handle only identifies the package to the handler; it has already been closed. A
    // failed finalisation does not get here, so it sends no event.
    if (OnPackageUnloaded)
        OnPackageUnloaded(quintptr(handle));
}

} // namespace vel
