// The runner classes registered with their attributes (extension, language) and found by them.
#include "engine/scripter/RunnerRegistry.h"
#include <QHash>
#include <mutex>

namespace vel {

namespace {

// Holds the registered runner classes in order of registration, each with its attributes, and
// answers which one handles a file. FileCanBeExecuted strips the extension's dot and looks it up
// through GetScriptRunnerClass and FindScriptRunnerByAttribute. Access to the shared list goes
// through its one lock.
struct TRunnerEntry {
    TScriptRunClass Class;
    QHash<QString, QString> Attributes;
};

struct TRunnerEntries {
    std::mutex Lock;
    QList<TRunnerEntry> List;
};

TRunnerEntries &Entries()
{
    static TRunnerEntries entries;
    return entries;
}

} // namespace

void RegisterScriptRunner(TScriptRunClass RunnerClass, const QString &Extension, const QString &Description)
{
    TRunnerEntries &e = Entries();
    std::lock_guard lock(e.Lock);
    // Nothing checks for duplicates; with two runners for one extension, lookups find the one
    // registered first.
    e.List.append({RunnerClass, {{SRunnerExtension, Extension}, {SRunnerDescription, Description}}});
}

void UnregisterScriptRunner(TScriptRunClass RunnerClass)
{
    TRunnerEntries &e = Entries();
    std::lock_guard lock(e.Lock);
    // Removes every entry of the class, so one call undoes repeated registrations.
    e.List.removeIf([&](const TRunnerEntry &x) { return x.Class == RunnerClass; });
}

TScriptRunClass FindScriptRunnerByAttribute(const QString &Attribute, const QString &Value)
{
    TRunnerEntries &e = Entries();
    std::lock_guard lock(e.Lock);
    // An attribute must be present, as a missing one would read as empty and match an empty Value.
    // Letter case is ignored, so "PAS" finds "pas".
    for (const TRunnerEntry &x : e.List)
        if (x.Class->Meta->InheritsFrom(TScriptRunner::StaticClass()) && x.Attributes.contains(Attribute) &&
            AnsiSameText(x.Attributes.value(Attribute), Value))
            return x.Class;
    return nullptr;
}

TScriptRunClass GetScriptRunnerClass(const QString &Extension)
{
    return FindScriptRunnerByAttribute(SRunnerExtension, Extension);
}

QList<TScriptRunClass> RegisteredScriptRunners()
{
    TRunnerEntries &e = Entries();
    std::lock_guard lock(e.Lock);
    QList<TScriptRunClass> result;
    for (const TRunnerEntry &x : e.List)
        result.append(x.Class);
    return result;
}

QString ScriptRunnerAttribute(TScriptRunClass RunnerClass, const QString &Attribute)
{
    TRunnerEntries &e = Entries();
    std::lock_guard lock(e.Lock);
    for (const TRunnerEntry &x : e.List)
        if (x.Class == RunnerClass)
            return x.Attributes.value(Attribute);
    return {};
}

QString ExtensionWithoutDots(const QString &FileName)
{
    // "main.pas" gives "pas", the form in which extensions are looked up.
    return ExtractFileExt(FileName).remove(QLatin1Char('.'));
}

bool FileCanBeExecuted(const QString &FileName)
{
    const QString ext = ExtensionWithoutDots(FileName);
    // A name without an extension, such as "readme", is refused without a lookup.
    return !ext.isEmpty() && GetScriptRunnerClass(ext) != nullptr;
}

} // namespace vel
