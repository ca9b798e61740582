#pragma once
// The runtime-package loader: a list of packages (shared libraries), each with its path,
// description and loaded state. Loading a package runs its initialisation, which
// registers its classes; unloading runs its finalisation first.
#include "platform/rtl/SysUtils.h"
#include <QFlags>
#include <QString>
#include <functional>
#include <vector>

namespace vel {

VEL_DECLARE_EXCEPTION(EPackageError, Exception)

enum TPackageLoaderOption {
    ploSaveOnDestroy = 0x1,     // the list is saved to IniFile when the loader is freed
    ploUnloadOnDestroy = 0x2,   // the packages are unloaded when the loader is freed
};
Q_DECLARE_FLAGS(TPackageLoaderOptions, TPackageLoaderOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TPackageLoaderOptions)

class TPackageLoader {
public:
    // One loader per process: a second one raises EPackageError.
    TPackageLoader();
    virtual ~TPackageLoader();
    TPackageLoader(const TPackageLoader &) = delete;
    TPackageLoader &operator=(const TPackageLoader &) = delete;

    int GetPackageCount() const { return int(FEntries.size()); }
    QString GetPackagePath(int Index) const;
    QString GetPackageDesc(int Index) const;
    void SetPackageDesc(int Index, const QString &Text);
    bool GetPackageLoaded(int Index) const;

    // Appends an entry and loads it when Load; the new index. -1, after telling the user,
    // when an entry of the same file name (case ignored) exists. Raises when loading fails
    // (the entry is not added then).
    int RegisterPackage(const QString &Path, bool Load);
    // Loads or unloads the package of the entry; raises when that fails. False when
    // OnBeforeUnload refused the unload (the package stays loaded).
    bool SetPackageLoaded(int Index, bool Load);
    // Unloads the entry's package (as SetPackageLoaded) and takes the entry out of the
    // list; false, the entry kept, when the unload was refused.
    bool RemovePackage(int Index);
    bool IsPackageRegistered(const QString &Path, QString &RegisteredPath) const;
    int RegisteredPackageCount() const;
    // Unloads from the last entry to the first, then empties the list. Every package is
    // tried; the first error is raised afterwards.
    void UnRegisterPackages();

    bool UseRegistry = false;
    QString IniSection = QStringLiteral("Packages");
    QString IniFile;
    TPackageLoaderOptions Options;

    // Events, each with the package's module handle: after a package is loaded; before one
    // is unloaded by SetPackageLoaded (MayUnload false refuses; an exception refuses and
    // goes on to the caller); after one is unloaded. UnRegisterPackages, the end of the
    // list, asks no one but reports each unload.
    std::function<void(quintptr Package)> OnPackageLoaded;
    std::function<void(quintptr Package, bool &MayUnload)> OnBeforeUnload;
    std::function<void(quintptr Package)> OnPackageUnloaded;
    quintptr GetPackageHandle(int Index) const;
    // The folder of the Qt resources that hold the pictures of a loaded package (the package's
    // module handle); empty for a module that is no loaded package or names none.
    QString PackageResources(quintptr Module) const;

protected:
    // A message for the user, in a message box.
    virtual void TellUser(const QString &Text);
    // The index of the entry with the same file name, or -1.
    int FindFileName(const QString &Path) const;

private:
    struct Entry {
        QString Path;
        QString Description;
        void *Handle = nullptr;
    };
    void Load(Entry &e);
    void Unload(Entry &e);
    void *FLoading = nullptr; // the library whose initialisation and registrations run now
    Entry &At(int Index);
    const Entry &At(int Index) const;

    std::vector<Entry> FEntries;
};

} // namespace vel
