// The command library's functions imported by name from libcashreg.so, once per process; a missing
// library or export names itself.
#include "devices/fiscal/CashRegImports.h"
#include <QFile>
#include <QFileInfo>
#include <dlfcn.h>
#include <mutex>

namespace vel {

namespace {

// Guards gImports and gLoaded together. Callers read the returned reference after the lock is
// released, which works because the table is written before gLoaded turns true and is not assigned
// again afterwards.
std::mutex gLock;
TCashRegImports gImports;
bool gLoaded = false;

QString ModuleDir()
{
    // The function passes its own address, so dladdr names the module this code was linked into,
    // which may be a package and not the executable.
    Dl_info info{};
    if (::dladdr(reinterpret_cast<void *>(&ModuleDir), &info) == 0 || !info.dli_fname)
        return {};
    return QFileInfo(QFile::decodeName(info.dli_fname)).absolutePath();
}

void *OpenLibrary(const QString &path)
{
    QStringList tried;
    const auto open = [&tried](const QString &candidate) -> void * {
        // RTLD_NOW binds the library's undefined symbols here, so a missing dependency fails at
        // loading and not in the middle of a receipt. RTLD_LOCAL keeps its exports out of symbol
        // lookup by other libraries.
        void *h = ::dlopen(QFile::encodeName(candidate).constData(), RTLD_NOW | RTLD_LOCAL);
        if (!h)
            tried << QString::fromLocal8Bit(::dlerror());
        return h;
    };
    if (!path.isEmpty()) {
        if (void *h = open(path))
            return h;
    } else {
        const QString beside = ModuleDir() + QLatin1Char('/') + QLatin1String(CashRegLibraryName);
        // The existence check keeps a plain absence out of the error text. A file that is present
        // but does not load adds its reason to tried, and the system search still follows.
        if (QFileInfo::exists(beside))
            if (void *h = open(beside))
                return h;
        if (void *h = open(QLatin1String(CashRegLibraryName)))
            return h;
    }
    throw ECashRegImportError(QStringLiteral("Не удается загрузить библиотеку фискального регистратора %1: %2")
                                  .arg(path.isEmpty() ? QLatin1String(CashRegLibraryName) : path,
                                       tried.join(QStringLiteral("; "))));
}

template <typename F> void Import(void *handle, const char *name, F &slot)
{
    void *address = ::dlsym(handle, name);
    if (!address)
        throw ECashRegImportError(
            QStringLiteral("В библиотеке фискального регистратора нет функции %1").arg(QLatin1String(name)));
    slot = reinterpret_cast<F>(address);
}

TCashRegImports Resolve(void *h)
{
    TCashRegImports i;
// One token gives both the export's name and the member, so the two cannot drift apart. dlsym
// knows nothing of signatures: a wrong declaration in TCashRegImports shows up only when the
// function is called.
#define VEL_IMPORT(name) Import(h, #name, i.name)
    VEL_IMPORT(InitFPport);
    VEL_IMPORT(CloseFPport);
    VEL_IMPORT(GetStatus);
    VEL_IMPORT(ClearDisplay);
    VEL_IMPORT(DisplayTextUL);
    VEL_IMPORT(FiscalClosure);
    VEL_IMPORT(ServiceInputOutput);
    VEL_IMPORT(GetLastReceipt);
    VEL_IMPORT(PrintNonfiscalText);
    VEL_IMPORT(PrintFiscalText);
    VEL_IMPORT(SetHeaderFooter);
    VEL_IMPORT(RegisterItemExT);
    VEL_IMPORT(SubTotal);
    VEL_IMPORT(Total);
    VEL_IMPORT(CloseFiscalReceipt);
    VEL_IMPORT(OpenFiscalReceipt);
    VEL_IMPORT(GetFiscalClosureStatus);
    VEL_IMPORT(CloseNonfiscalReceipt);
    VEL_IMPORT(SetOperatorName);
    VEL_IMPORT(OpenNonfiscalReceipt);
    VEL_IMPORT(SetDateTime);
    VEL_IMPORT(GetDateTime);
    VEL_IMPORT(PrintFiscalMemoryByDate);
#undef VEL_IMPORT
    return i;
}

} // namespace

TCashRegImports OpenCashRegLibrary(const QString &libraryPath)
{
    void *handle = OpenLibrary(libraryPath);
    try {
        return Resolve(handle);
    } catch (...) {
        ::dlclose(handle);
        throw;
    }
}

const TCashRegImports &LoadCashRegImports(const QString &libraryPath)
{
    std::lock_guard lock(gLock);
    if (gLoaded)
        return gImports;
    // If this throws, gLoaded stays false and a later call tries again, possibly with another
    // path.
    gImports = OpenCashRegLibrary(libraryPath);
    // The library stays loaded for the life of the process: its port and counters are
    // process-wide, and callbacks into us may be in flight.
    gLoaded = true;
    return gImports;
}

const TCashRegImports &CashRegImports()
{
    std::lock_guard lock(gLock);
    if (!gLoaded)
        throw ECashRegImportError(QStringLiteral("Библиотека фискального регистратора не загружена"));
    return gImports;
}

bool CashRegImportsLoaded()
{
    std::lock_guard lock(gLock);
    return gLoaded;
}

} // namespace vel
