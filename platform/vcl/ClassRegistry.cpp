// The registry of classes by name that the stream reader creates components from.
#include "platform/vcl/ClassRegistry.h"
#include <QReadLocker>
#include <QReadWriteLock>
#include <QWriteLocker>

namespace vel {

namespace {

// Keeps one process-wide map from name to class, guarded by a read/write lock. Names and aliases
// both enter through Add, which locks for writing; GetClass locks for reading, and FindClass
// builds on it, turning nullptr into an exception.
struct Registry {
    QReadWriteLock Lock;
    QHash<QString, TClass> ByName; // lower-case name or alias
};

Registry &Classes()
{
    // Built on the first call, so registrations made while static objects are still being
    // constructed find it ready.
    static Registry r;
    return r;
}

void Add(const QString &Name, TClass AClass)
{
    Registry &r = Classes();
    // Held across the look-up and the insert, so two threads cannot both claim a name.
    QWriteLocker lock(&r.Lock);
    const QString key = Name.toLower();
    if (TClass existing = r.ByName.value(key, nullptr)) {
        if (existing == AClass)
            return;
        throw EFilerError(QStringLiteral("A class named %1 already exists").arg(Name));
    }
    r.ByName.insert(key, AClass);
}

} // namespace

void RegisterClass(TClass AClass)
{
    if (AClass)
        Add(AClass->ClassName(), AClass);
}

void RegisterClasses(std::initializer_list<TClass> AClasses)
{
    for (TClass c : AClasses)
        RegisterClass(c);
}

void RegisterClassAlias(TClass AClass, const QString &Alias)
{
    if (AClass)
        Add(Alias, AClass);
}

void UnRegisterClass(TClass AClass)
{
    Registry &r = Classes();
    QWriteLocker lock(&r.Lock);
    // Matches on the class rather than the key, so its aliases go as well.
    r.ByName.removeIf([AClass](const auto &it) { return it.value() == AClass; });
}

TClass GetClass(const QString &AClassName)
{
    Registry &r = Classes();
    QReadLocker lock(&r.Lock);
    return r.ByName.value(AClassName.toLower(), nullptr);
}

TClass FindClass(const QString &AClassName)
{
    if (TClass c = GetClass(AClassName))
        return c;
    throw EClassNotFound(QStringLiteral("Class %1 not found").arg(AClassName));
}

} // namespace vel
