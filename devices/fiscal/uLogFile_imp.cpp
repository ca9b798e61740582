// Script bindings of the log file component: its Register, methods, class and constants.
#include "devices/fiscal/FiscalBindings.h"
#include "devices/fiscal/uLogFile.h"
#include "engine/registry/BindingUnit.h"
#include "platform/rtl/StringList.h"
#include "platform/vcl/Streams.h"

namespace vel {
namespace {

// Built on the first call and shared, so that UnregisterLogFileImp finalizes the same unit that
// RegisterLogFileImp filled.
TBindingUnit &Unit()
{
    static TBindingUnit u(QStringLiteral("uLogFile_imp"));
    return u;
}

// The component takes a reference, but a script may pass nil, so the pointer is checked before it
// is dereferenced.
void AddStringsFn(TzLogFile *Self, TLogLevel Level, TStrings *Strings)
{
    if (!Strings)
        throw EInvalidArgument(QStringLiteral("AddStrings: the list is nil"));
    Self->AddStrings(Level, *Strings);
}

// A script's stream object (nil: the component writes nothing).
void AddFromStreamFn(TzLogFile *Self, TLogLevel Level, TObject *Stream, qint32 Unused)
{
    Self->AddFromStream(Level, TStream::DeviceOf(Stream, QStringLiteral("AddFromStream")), Unused);
}

// Registered so that scripts may call it; it does nothing.
void SaveToStreamFn(TObject *, int, Variant *, Variant &Result)
{
    Result.Clear();
}

} // namespace

// Methods whose C++ signature suits scripts are bound directly; AddStrings and AddFromStream go
// through the adapters above, which turn script objects into what the component expects.
void RegisterLogFileImp()
{
    Unit().Initialize([](TBindingUnit &u) {
        using L = TzLogFile;
        const TClass cls = L::StaticClass();
        u.Proc<&uLogFile::Register>(QStringLiteral("Register"));
        u.Method<&L::Prepare>(cls, QStringLiteral("Prepare"));
        u.Method<&L::Add>(cls, QStringLiteral("Add"));
        u.Method<&L::AddFile>(cls, QStringLiteral("AddFile"));
        u.MethodFn<&AddStringsFn>(cls, QStringLiteral("AddStrings"));
        u.MethodFn<&AddFromStreamFn>(cls, QStringLiteral("AddFromStream"));
        // Bound by name to the stub, so a script's call never reaches TzLogFile::SaveToStream.
        u.ScriptMethod(cls, QStringLiteral("SaveToStream"), &SaveToStreamFn);
        u.Method<&L::LoadFromIniFile>(cls, QStringLiteral("LoadFromIniFile"));
        u.ComponentConstructor(cls);

        u.Classes({cls});

        // These strings are read when the lambda runs, so registration must come after the static
        // initialisation of uLogFile.cpp.
        u.Const(QStringLiteral("infoAddToLogFile"), Variant(infoAddToLogFile));
        u.Const(QStringLiteral("infoAddFromStream"), Variant(infoAddFromStream));
        u.Const(QStringLiteral("cErrorWhileOpenIniFile"), Variant(cErrorWhileOpenIniFile));
        u.Const(QStringLiteral("cErrorWhilePrepareFile"), Variant(cErrorWhilePrepareFile));
        // The level names come from the enum's type information, so no second list is kept here.
        u.TypeConsts(TypeInfoOf<TLogLevel>());
    });
}

void UnregisterLogFileImp()
{
    Unit().Finalize();
}

} // namespace vel
