// The project model's script bindings: item classes and members, item states, the open projects,
// the companion file and the code templates.
#include "project/model/KRItemsScript.h"
#include "engine/registry/NativeThunks.h"
#include "engine/scripter/DCOleControl.h"
#include "engine/scripter/DCScripter.h"
#include "engine/scripter/ScriptRunner.h"
#include "platform/forms/Application.h"
#include "project/model/CodeTemplates.h"
#include "project/model/FormItems.h"
#include "project/model/ItemFactory.h"
#include "project/model/Projects.h"
#include "project/model/RootItem.h"
#include <map>
#include <memory>

namespace vel {

// Exposes the project model to scripts through free-function thunks, computed properties,
// constants and code templates, and implements the object through which scripts reach a project's
// companion file. KRItemsRegisterScript files everything and records the methods, constants,
// classes and templates in one shared structure, which KRItemsUnregisterScript walks to remove
// them. Properties are filed on the first registration only. Companion file objects sit in a map
// keyed by root handle and look their root up again on every access, so they hold no pointer to
// it.
VEL_PUBLISHED(TProjectIniFile) {}

namespace {

// Raised by TProjectIniFile::File when the stored handle no longer leads to a root.
const QString SItemGone = QStringLiteral("Элемент проекта уже закрыт");

// ---- a method whose C++ form is a free function taking the object first ----

template <auto F> void SelfThunk(const TMethodInfo &Info, TInstance Self, int, Variant *Args, Variant &Result)
{
    using Sig = typename thunk::Free<decltype(F)>::Sig;
    // The lambda is called with a null function pointer only to deduce the types; the pointer
    // itself is never called. For GetItemByPath this gives C = TProjectItem and A = QString, bool.
    [&]<typename R, typename C, typename... A>(R (*)(C *, A...)) {
        // A null object and one of the wrong class both end in RaiseWrongSelf, before any script
        // argument is converted.
        auto *object = Self.Object ? dynamic_cast<C *>(Self.Object) : nullptr;
        if (!object)
            thunk::RaiseWrongSelf(Info, Self.Object);
        // The object is bound into the callable, so the script arguments are matched against the
        // remaining parameters only.
        thunk::Signature<R(A...)>::Call(
            [object](auto &&...a) -> decltype(auto) { return F(object, std::forward<decltype(a)>(a)...); }, Info,
            Args, Result);
    }(static_cast<Sig *>(nullptr));
}

template <auto F> TMethodInfo *RegisterSelfMethod(TClass AClass, const QString &Name)
{
    using Sig = thunk::Signature<typename thunk::DropFirst<typename thunk::Free<decltype(F)>::Sig>::Type>;
    // The type data come from the signature without its first parameter, so LoadProject is
    // described to scripts with a string and a boolean, not with the application object.
    return RegisterThunk(AClass, Name, mtMethod, Sig::TypeData(), Sig::Types(), &SelfThunk<F>);
}

// A read-only property computed from the object.
template <typename C, typename Fn> void RegisterReader(TClass AClass, const QString &Name, Fn Read)
{
    RegisterPropertyFn(AClass, Name, 0, false,
                       [Read](TObject *o, TArgs) { return Variant(Read(thunk::SelfAs<C>(o))); }, nullptr);
}

Variant DispatchOf(TProjectItem *Item)
{
    // A missing item becomes Null, whereas ScriptOf below reports a missing script as an empty
    // Variant.
    return Item ? Variant(Item->Dispatch()) : Variant::Null();
}

// ---- the bodies of members whose script form differs from the C++ one ----

Variant ItemsOf(TProjectItem *Item, const Variant &Index)
{
    return DispatchOf(Item->GetItems(Index));
}

Variant ScriptOf(TProjectItem *Item)
{
    // Three things must hold before there is a script object to give: the item is running, it has
    // a designer, and the designer's scripter has a runner with a dispatch. If one fails, the
    // result is an empty Variant and not an error.
    if (Item->State() != isRunning || !Item->Designer())
        return Variant();
    TScriptRunner *runner = Item->Designer()->Scripter()->ScriptRun();
    IDispatch *globals = runner ? runner->GetScriptDispatch() : nullptr;
    return globals ? Variant(globals) : Variant();
}

int UnloadItem(TProjectItem *Item)
{
    // The script gets S_OK whenever Unload returns; only an exception reports a failure.
    Item->Unload();
    return S_OK;
}

Variant CreateNewItem(TProjectItem *Item) { return Variant(Item->CreateNewDisp()); }
Variant GetItemByPath(TProjectItem *Item, QString Path, bool New) { return Variant(Item->GetItemDisp(Path, New)); }
Variant ItemByNameOf(TProjectItem *Item, QString Name) { return Variant(Item->ItemByNameDisp(Name)); }
// Released once the current message is handled: a script may release its own item.
void ReleaseItem(TProjectItem *Item) { Item->Release(); }
void ShowFormItem(TFormItem *Item) { Item->Show(); }

Variant ProjectAt(const Variant &Index)
{
    const int i = Index.AsInteger();
    // With two open projects, indexes 0 and 1 pass while -1 and 2 raise. Without a project list
    // every index raises the same error.
    if (!Projects || i < 0 || i >= Projects->size())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(i));
    return Variant(Projects->at(i)->Dispatch());
}

// The application parameter is unused but must stay: SelfThunk takes the first parameter as the
// object's class and drops it from the script signature.
Variant ApplicationLoadProject(TApplication *, QString ProjectFileName, bool New)
{
    const ComPtr<IDispatch> root = LoadProjectFile(ProjectFileName, New);
    return root ? Variant(root) : Variant::Null();
}

// ---- what was registered, to take it back ----

struct TScriptRegistrations {
    // The class is kept beside the record because UnregisterProc needs both, along with the name.
    QList<QPair<TClass, TMethodInfo *>> Methods;
    QList<QPair<QString, TRegisteredConstInfo *>> Consts;
    QList<TClass> Classes;
    QList<QPair<QString, QString>> Templates;  // language, name
    // Cleared by KRItemsUnregisterScript, so the model can be registered again.
    bool Registered = false;
    // Stays set through unregistration, so a second start does not file the properties twice.
    bool PropertiesRegistered = false;
};

TScriptRegistrations &Registrations()
{
    static TScriptRegistrations r;
    return r;
}

// Kept to the end of the process: the model's end clears it from a static destructor.
std::map<quint32, std::unique_ptr<TProjectIniFile>> &IniObjects()
{
    static auto *objects = new std::map<quint32, std::unique_ptr<TProjectIniFile>>;
    return *objects;
}

// The registry has no inverse for properties: they are filed once per process.
void RegisterProperties()
{
    // The script names are fixed here apart from the C++ ones: Caption is seen as ItemCaption and
    // GetPath as ItemPath.
    const TClass meta = TMetaInfo::StaticClass();
    RegisterNativeProperty<&TMetaInfo::Value, &TMetaInfo::SetValue>(meta, "Value");
    RegisterNativeProperty<&TMetaInfo::Name, &TMetaInfo::SetName>(meta, "Name");
    RegisterNativeProperty<&TMetaInfo::Description, &TMetaInfo::SetDescription>(meta, "Description");
    RegisterNativeProperty<&TMetaInfo::GetIndex>(meta, "Index");

    const TClass item = TProjectItem::StaticClass();
    RegisterNativeProperty<&TProjectItem::GetIndex, &TProjectItem::SetIndex>(item, "Index");
    RegisterNativeProperty<&TProjectItem::GetItemCount>(item, "ItemCount");
    RegisterNativeProperty<&TProjectItem::Name>(item, "Name");
    RegisterNativeProperty<&TProjectItem::Caption>(item, "ItemCaption");
    RegisterNativeProperty<&TProjectItem::GetPath>(item, "ItemPath");
    RegisterReader<TProjectItem>(item, "Script", &ScriptOf);
    RegisterNativeProperty<&TProjectItem::VCLObject>(item, "VCLObject");
    RegisterNativeProperty<&TProjectItem::GetMetaInfoCount>(item, "MetaInfoCount");
    RegisterNativeProperty<&TProjectItem::Loaded>(item, "Loaded");
    // The state goes out as a plain integer, to be compared with the constants from
    // RegisterConsts.
    RegisterReader<TProjectItem>(item, "State", [](TProjectItem *i) { return int(i->State()); });

    const TClass root = TRootItem::StaticClass();
    // Title is a data member and not a getter, so it needs a lambda to read it.
    RegisterReader<TRootItem>(root, "Title", [](TRootItem *r) { return r->Title; });
    RegisterNativeProperty<&TRootItem::FileName>(root, "FileName");
    RegisterReader<TRootItem>(root, "FilePath", [](TRootItem *r) { return ExtractFilePath(r->FileName()); });
    RegisterPropertyFn(root, "IniFile", 0, false,
                       [](TObject *o, TArgs) {
                           // Repeated reads for an open root wrap the same TProjectIniFile,
                           // because ProjectIniFileOf keeps one per handle until the bindings are
                           // unregistered.
                           Variant v;
                           VarFromObject(ProjectIniFileOf(thunk::SelfAs<TRootItem>(o)), v);
                           return v;
                       },
                       nullptr);
    // Our stand-in of the OLE control host holds no foreign OLE object.
    RegisterReader<TCustomDCOleControl>(TCustomDCOleControl::StaticClass(), "OleObject",
                                        [](TCustomDCOleControl *) { return static_cast<IDispatch *>(nullptr); });

    // Reading goes through ItemsOf, so a script receives the child's dispatch interface, or Null
    // when GetItems finds nothing.
    RegisterPropertyFn(item, "Items", 1, true,
                       [](TObject *o, TArgs a) { return ItemsOf(thunk::SelfAs<TProjectItem>(o), a[0]); }, nullptr);
    RegisterNativeIndexedProperty<&TProjectItem::GetMetaInfos>(item, "MetaInfo", false);
    RegisterNativeProperty<&TProjectIniFile::FileName>(TProjectIniFile::StaticClass(), "FileName");

    const TClass app = TApplication::StaticClass();
    RegisterPropertyFn(app, "Projects", 1, false, [](TObject *, TArgs a) { return ProjectAt(a[0]); }, nullptr);
    // Gives 0 without a project list, so a script looping from 0 to ProjectCount - 1 never reaches
    // the index error in ProjectAt.
    RegisterPropertyFn(app, "ProjectCount", 0, false,
                       [](TObject *, TArgs) { return Variant(Projects ? int(Projects->size()) : 0); }, nullptr);
}

void RegisterMethods(TScriptRegistrations &r)
{
    // Only records created here are collected, so unregistering leaves alone a routine that
    // already held the name.
    const auto keep = [&r](TClass cls, TMethodInfo *info) {
        if (info)  // nil: the class has a routine of that name already
            r.Methods.append({cls, info});
    };
    const TClass app = TApplication::StaticClass();
    const TClass item = TProjectItem::StaticClass();
    const TClass form = TFormItem::StaticClass();
    const TClass event = TEventDialogItem::StaticClass();
    const TClass root = TRootItem::StaticClass();

    keep(app, RegisterSelfMethod<&ApplicationLoadProject>(app, "LoadProject"));
    // The script's Load runs RunScript; likewise SaveMetaInfo below is bound to WriteMetaInfo.
    keep(item, RegisterNativeMethod<&TProjectItem::RunScript>(item, "Load"));
    keep(item, RegisterSelfMethod<&UnloadItem>(item, "UnLoad"));
    keep(item, RegisterNativeMethod<&TProjectItem::Save>(item, "Save"));
    keep(item, RegisterNativeMethod<&TProjectItem::LoadMetaInfo>(item, "LoadMetaInfo"));
    keep(item, RegisterNativeMethod<&TProjectItem::WriteMetaInfo>(item, "SaveMetaInfo"));
    keep(item, RegisterNativeMethod<&TProjectItem::Run>(item, "Run"));
    keep(item, RegisterSelfMethod<&CreateNewItem>(item, "CreateNew"));
    keep(item, RegisterSelfMethod<&ReleaseItem>(item, "Release"));
    keep(item, RegisterSelfMethod<&GetItemByPath>(item, "GetItem"));
    keep(item, RegisterSelfMethod<&ItemByNameOf>(item, "ItemByName"));
    keep(item, RegisterNativeMethod<&TProjectItem::Unlock>(item, "Unlock"));
    // One body serves several classes: the thunk casts to the type the function takes, so
    // ReleaseItem accepts any TProjectItem and ShowFormItem any TFormItem.
    keep(form, RegisterSelfMethod<&ReleaseItem>(form, "Release"));
    keep(form, RegisterNativeMethod<&TFormItem::Run>(form, "Run"));
    keep(form, RegisterSelfMethod<&ShowFormItem>(form, "Show"));
    keep(event, RegisterSelfMethod<&ReleaseItem>(event, "Release"));
    keep(event, RegisterNativeMethod<&TFormItem::Run>(event, "Run"));
    keep(event, RegisterSelfMethod<&ShowFormItem>(event, "Show"));
    keep(form, RegisterNativeMethod<&TFormItem::Loadresource>(form, "Loadresource"));
    keep(form, RegisterNativeMethod<&TFormItem::ShowSearchPanel>(form, "ShowSearchPanel"));
    keep(form, RegisterNativeMethod<&TFormItem::SetResources>(form, "SetResources"));
    keep(form, RegisterNativeMethod<&TFormItem::GetSearchtext>(form, "GetSearchtext"));
    keep(form, RegisterNativeMethod<&TFormItem::SetFormParams>(form, "SetFormParams"));
    keep(form, RegisterNativeMethod<&TFormItem::ShowModal>(form, "ShowModal"));
    keep(event, RegisterNativeMethod<&TFormItem::ShowModal>(event, "ShowModal"));
    keep(event, RegisterNativeMethod<&TEventDialogItem::cxShowEventEditorEx>(event, "cxShowEventEditorEx"));
    keep(root, RegisterNativeMethod<&TRootItem::ShowAboutBox>(root, "ShowAboutBox"));
    // This is the project's application item, whereas app above is the TApplication class that
    // carries LoadProject.
    const TClass app2 = TStdApplicationItem::StaticClass();
    keep(app2, RegisterNativeMethod<&TStdApplicationItem::Run>(app2, "Run"));
    // RefEvent is filed for three classes and EvaluateScript for four, the event dialog being the
    // difference. Each registration yields its own record to take back.
    for (TClass cls : {item, form, root})
        keep(cls, RegisterNativeMethod<&TProjectItem::RefEvent>(cls, "RefEvent"));
    for (TClass cls : {item, form, event, root})
        keep(cls, RegisterNativeMethod<&TProjectItem::EvaluateScript>(cls, "EvaluateScript"));
}

void RegisterConsts(TScriptRegistrations &r)
{
    // The state constants carry the same integers that the State property returns, so a script can
    // test State against isRunning directly.
    const QList<QPair<QString, Variant>> consts{
        {"True", Variant(true)},       {"False", Variant(false)},    {"isNone", Variant(int(isNone))},
        {"isDesigning", Variant(int(isDesigning))}, {"isEditing", Variant(int(isEditing))},
        {"isRunning", Variant(int(isRunning))},     {"isDeleting", Variant(int(isDeleting))},
    };
    for (const auto &[name, value] : consts)
        if (TRegisteredConstInfo *info = RegisterConst(name, value))  // nil: taken already
            r.Consts.append({name, info});
}

void RegisterTemplates(TScriptRegistrations &r)
{
    const QString vb = QStringLiteral("VBScript");
    const QString js = QStringLiteral("JavaScript");
    const QList<QPair<QString, TCodeTemplate>> templates{
        {vb, {"sub", "Процедура", "sub |\r\nend sub"}},
        {vb, {"func", "Функция", "function |\r\nend function"}},
        {js, {"Функция", "function declaration", "function |{\r\n}"}},
        {js, {"if..else", "Условие", "if (|)\r\nelse"}},
    };
    for (const auto &[language, t] : templates) {
        RegisterCodeTemplate(language, t);
        // Language and name together identify a template on removal; the name alone would not say
        // which language it belongs to.
        r.Templates.append({language, t.Name});
    }
}

} // namespace

ComPtr<IDispatch> LoadProjectFile(const QString &ProjectFileName, bool New)
{
    TRootItem *root = LoadProject(ProjectFileName, New);
    return root ? root->Dispatch() : nullptr;
}

// ---- the companion file object ----

TMemIniFile &TProjectIniFile::File()
{
    // The handle is resolved on every call and no root pointer is cached. The cast also rejects a
    // handle that leads to an item other than a root.
    auto *root = dynamic_cast<TRootItem *>(TProjectItem::FromHandle(FRootHandle));
    if (!root)
        throw Exception(SItemGone);
    // The companion file is created on first use, and a read counts as use: ReadString on a root
    // without one calls CreateIniFile first.
    if (!root->IniFile())
        root->CreateIniFile();
    return *root->IniFile();
}

// This and the forwarding members below all go through File(), so each can raise once the root is
// closed, even SectionExists and FileName.
QString TProjectIniFile::ReadString(const QString &Section, const QString &Ident, const QString &Default)
{
    return File().ReadString(Section, Ident, Default);
}
int TProjectIniFile::ReadInteger(const QString &Section, const QString &Ident, int Default)
{
    return File().ReadInteger(Section, Ident, Default);
}
bool TProjectIniFile::ReadBool(const QString &Section, const QString &Ident, bool Default)
{
    return File().ReadBool(Section, Ident, Default);
}
void TProjectIniFile::WriteString(const QString &Section, const QString &Ident, const QString &Value)
{
    File().WriteString(Section, Ident, Value);
}
void TProjectIniFile::WriteInteger(const QString &Section, const QString &Ident, int Value)
{
    File().WriteInteger(Section, Ident, Value);
}
void TProjectIniFile::WriteBool(const QString &Section, const QString &Ident, bool Value)
{
    File().WriteBool(Section, Ident, Value);
}
bool TProjectIniFile::SectionExists(const QString &Section) { return File().SectionExists(Section); }
bool TProjectIniFile::ValueExists(const QString &Section, const QString &Ident)
{
    return File().ValueExists(Section, Ident);
}
void TProjectIniFile::DeleteKey(const QString &Section, const QString &Ident) { File().DeleteKey(Section, Ident); }
void TProjectIniFile::EraseSection(const QString &Section) { File().EraseSection(Section); }
// TMemIniFile buffers changes in memory, and this call lets a script have them written out.
void TProjectIniFile::UpdateFile() { File().UpdateFile(); }
QString TProjectIniFile::FileName() { return File().FileName(); }

TProjectIniFile *ProjectIniFileOf(TRootItem *Root)
{
    // The cleanup runs on each request and not when a project closes, so the object of a closed
    // root stays until the next call here or until unregistration.
    auto &objects = IniObjects();
    // Objects of closed roots go first, so the map holds the open ones only.
    for (auto it = objects.begin(); it != objects.end();)
        it = TProjectItem::FromHandle(it->first) ? std::next(it) : objects.erase(it);
    // Indexing inserts an empty slot for a handle not seen before. With handle 7, the first call
    // fills the slot and later calls return that object.
    std::unique_ptr<TProjectIniFile> &object = objects[Root->Handle()];
    // Testing the pointer and not the key's presence also covers a slot left empty because an
    // earlier allocation threw.
    if (!object)
        object = std::make_unique<TProjectIniFile>(Root->Handle());
    // The map keeps ownership, so callers must not delete the result.
    return object.get();
}

namespace {

void RegisterIniFileMethods(TScriptRegistrations &r)
{
    // FileName is missing from this list because RegisterProperties files it as a property.
    const TClass ini = TProjectIniFile::StaticClass();
    const auto keep = [&r, ini](TMethodInfo *info) {
        if (info)
            r.Methods.append({ini, info});
    };
    keep(RegisterNativeMethod<&TProjectIniFile::ReadString>(ini, "ReadString"));
    keep(RegisterNativeMethod<&TProjectIniFile::ReadInteger>(ini, "ReadInteger"));
    keep(RegisterNativeMethod<&TProjectIniFile::ReadBool>(ini, "ReadBool"));
    keep(RegisterNativeMethod<&TProjectIniFile::WriteString>(ini, "WriteString"));
    keep(RegisterNativeMethod<&TProjectIniFile::WriteInteger>(ini, "WriteInteger"));
    keep(RegisterNativeMethod<&TProjectIniFile::WriteBool>(ini, "WriteBool"));
    keep(RegisterNativeMethod<&TProjectIniFile::SectionExists>(ini, "SectionExists"));
    keep(RegisterNativeMethod<&TProjectIniFile::ValueExists>(ini, "ValueExists"));
    keep(RegisterNativeMethod<&TProjectIniFile::DeleteKey>(ini, "DeleteKey"));
    keep(RegisterNativeMethod<&TProjectIniFile::EraseSection>(ini, "EraseSection"));
    keep(RegisterNativeMethod<&TProjectIniFile::UpdateFile>(ini, "UpdateFile"));
}

} // namespace

void KRItemsRegisterScript()
{
    TScriptRegistrations &r = Registrations();
    if (r.Registered)
        return;
    // Set before the work starts, so a nested call returns at once, and after an exception partway
    // KRItemsUnregisterScript can still take back what was recorded.
    r.Registered = true;
    // Kept as a list because unregistering passes the same classes back; it is assigned afresh on
    // each registration and so needs no clearing.
    r.Classes = {TMetaInfo::StaticClass(),        TProjectItem::StaticClass(),     TRootItem::StaticClass(),
                 TStdApplicationItem::StaticClass(), TFormItem::StaticClass(),    TDataModuleItem::StaticClass(),
                 TEventDialogItem::StaticClass()};
    RegisterClassesInScript(r.Classes);
    RegisterConsts(r);
    if (!r.PropertiesRegistered) {
        // The flag is set before the call, so even an attempt that throws is not repeated.
        r.PropertiesRegistered = true;
        RegisterProperties();
    }
    RegisterMethods(r);
    RegisterIniFileMethods(r);
    RegisterTemplates(r);
}

void KRItemsUnregisterScript()
{
    TScriptRegistrations &r = Registrations();
    if (!r.Registered)
        return;
    r.Registered = false;
    // Each list is walked backwards, so what was filed last is removed first.
    for (auto it = r.Templates.rbegin(); it != r.Templates.rend(); ++it)
        UnregisterCodeTemplate(it->first, it->second);
    for (auto it = r.Methods.rbegin(); it != r.Methods.rend(); ++it) {
        const QString name = it->second->Name;  // the record goes with the call
        UnregisterProc(it->first, name, it->second);
    }
    for (auto it = r.Consts.rbegin(); it != r.Consts.rend(); ++it)
        UnregisterConst(it->first, it->second);
    // The classes go after their methods, the reverse of the order in which KRItemsRegisterScript
    // files them.
    UnRegisterClassesInScript(r.Classes);
    // Emptied so that a later registration does not append to records already removed, which would
    // then be unregistered twice.
    r.Templates.clear();
    r.Methods.clear();
    r.Consts.clear();
    // KRItemsFinalize closes the projects before coming here, so the companion objects are dropped
    // after their roots. The map itself remains for a later start.
    IniObjects().clear();
}

} // namespace vel
