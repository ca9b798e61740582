// The code designer classes by file extension, for units and form modules, with the engine's own
// from the first lookup on.
#include "engine/designers/CodeDesignerRegistry.h"
#include "engine/designers/CodeDesigner.h"
#include "engine/designers/PascalCodeDesigners.h"
#include "engine/designers/ScriptCodeDesigners.h"
#include "engine/designers/TextCodeDesigners.h"
#include "engine/scripter/DCScripter.h"
#include "engine/scripter/UsedUnitsReader.h"
#include "platform/rtl/StringList.h"
#include "platform/vcl/ClassRegistry.h"
#include <QList>
#include <mutex>

namespace vel {

namespace {

// Extension and ForUnit together form the key, and Put keeps one entry for each pair.
struct TEntry {
    TClass Class;
    QString Extension;  // lower case, no dot
    bool ForUnit;
};

// Lock guards Entries. Registry() hands out the object without locking, so its callers take the
// lock before they read or change the list.
struct TDesignerRegistry {
    std::mutex Lock;
    QList<TEntry> Entries;
};

// Drops one leading dot and lowers the case, so ".PAS" and "pas" become the same key. Both storing
// and looking up go through here; otherwise they would not match.
QString NormalExtension(const QString &Extension)
{
    return (Extension.startsWith(QLatin1Char('.')) ? Extension.mid(1) : Extension).toLower();
}

// Expects the caller to hold the lock. The first fill in Registry() does without it, as no other
// thread can reach the object yet.
void Put(TDesignerRegistry &r, TClass Class, const QString &Extension, bool ForUnit)
{
    const QString ext = NormalExtension(Extension);
    for (TEntry &e : r.Entries)
        if (e.Extension == ext && e.ForUnit == ForUnit) {
            e.Class = Class;
            return;
        }
    r.Entries.append({Class, ext, ForUnit});
}

TDesignerRegistry &Registry()
{
    // A local static is initialised once even when several threads arrive together. The object is
    // never deleted, so lookups during program exit still find it.
    static TDesignerRegistry *registry = [] {
        auto *r = new TDesignerRegistry;
        const struct {
            const char *Extension;
            TClass Unit;
            TClass Form;
        } builtIn[] = {
            {"vbs", TVbsCodeDesigner::StaticClass(), TVbsCodeDesigner::StaticClass()},
            {"js", TJsCodeDesigner::StaticClass(), TJsCodeDesigner::StaticClass()},
            {"pas", TUnitCodeDesigner::StaticClass(), TDelphiCodeDesigner::StaticClass()},
            {"pl", TPerlCodeDesigner::StaticClass(), TPerlCodeDesigner::StaticClass()},
            {"py", TPythonCodeDesigner::StaticClass(), TPythonCodeDesigner::StaticClass()},
            {"sql", TSqlCodeDesigner::StaticClass(), nullptr},
            {"html", THTMLCodeDesigner::StaticClass(), nullptr},
            {"htm", THTMLCodeDesigner::StaticClass(), nullptr},
        };
        for (const auto &b : builtIn) {
            Put(*r, b.Unit, QString::fromLatin1(b.Extension), true);
            // SQL and HTML have no form designer. Leaving the entry out makes a form lookup return
            // nullptr, as for an unknown extension.
            if (b.Form)
                Put(*r, b.Form, QString::fromLatin1(b.Extension), false);
        }
        return r;
    }();
    return *registry;
}

// The units the script text uses, as its language's code designer reads them:
// the interface section's, then those of the implementation not named yet.
QStringList ReadUsedUnitsOfScript(TDCScripter *S)
{
    // This is the form designer class, so a script whose extension has only a unit designer gives
    // an empty list.
    TClass cls = ScripterCodeDesignerClass(S);
    if (!cls)
        return {};
    // Components are released through Free. With no owner passed at creation, this pointer is the
    // only one responsible, on the early return as well.
    struct TFreeComponent {
        void operator()(TComponent *C) const { C->Free(); }
    };
    std::unique_ptr<TComponent, TFreeComponent> made(cls->CreateComponent(nullptr));
    // Any class can be registered for an extension, so the component made from it is checked
    // before it is used as a designer.
    auto *designer = dynamic_cast<TCodeDesigner *>(made.get());
    if (!designer)
        return {};
    designer->SetStrings(S->Script());
    TStringList interfaceUnits, implementationUnits;
    designer->GetUsedUnits(interfaceUnits, true);
    designer->GetUsedUnits(implementationUnits, false);
    QStringList units;
    for (int i = 0; i < interfaceUnits.Count(); ++i)
        units.append(interfaceUnits[i]);
    // The comparison ignores case and runs against the growing list. Interface "SysUtils" with
    // implementation "sysutils, Forms" gives SysUtils, Forms, and a name repeated in the
    // implementation section is added once.
    for (int i = 0; i < implementationUnits.Count(); ++i)
        if (!units.contains(implementationUnits[i], Qt::CaseInsensitive))
            units.append(implementationUnits[i]);
    return units;
}


// The script component reads the units a script uses through its language's designer.
[[maybe_unused]] const bool UsedUnitsReaderSet = (SetUsedUnitsReader(ReadUsedUnitsOfScript), true);

} // namespace

void RegisterCodeDesigner(TClass DesignerClass, const QString &Extension, bool ForUnit)
{
    // Fetching the registry first puts the built-in designers in place, so a package's class for
    // "pas" replaces the built-in one and is not overwritten by it later.
    TDesignerRegistry &r = Registry();
    std::lock_guard lock(r.Lock);
    Put(r, DesignerClass, Extension, ForUnit);
}

TClass GetCodeDesignerClass(const QString &Extension, bool ForUnit)
{
    TDesignerRegistry &r = Registry();
    const QString ext = NormalExtension(Extension);
    std::lock_guard lock(r.Lock);
    for (const TEntry &e : r.Entries)
        if (e.Extension == ext && e.ForUnit == ForUnit)
            return e.Class;
    return nullptr;
}

TClass ScripterCodeDesignerClass(TDCScripter *Scripter)
{
    if (!Scripter)
        return nullptr;
    // An empty extension ends the search here, so a script with neither a runner's nor a file's
    // extension has no designer.
    const QString ext = Scripter->CodeDesignerExtension();
    return ext.isEmpty() ? nullptr : GetCodeDesignerClass(ext, false);
}

// This fills the class registry, which is separate from the extension table above. The unit, SQL
// and HTML designers are not in this list.
void CodeDesigners::Register()
{
    RegisterClasses({TJsCodeDesigner::StaticClass(), TVbsCodeDesigner::StaticClass(),
                     TDelphiCodeDesigner::StaticClass(), TPerlCodeDesigner::StaticClass(),
                     TPythonCodeDesigner::StaticClass()});
}

} // namespace vel
