#include "platform/vcl/Filer.h"
#include "platform/rtl/StringList.h"
#include "platform/vcl/ClassRegistry.h"
#include "platform/vcl/Collection.h"
#include "platform/vcl/VariantValue.h"
#include "platform/variant/VariantOps.h"
#include <QBuffer>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>
#include <cmath>

namespace vel {

namespace {

constexpr char Signature[4] = {'T', 'P', 'F', '0'};

// Puts a variable back as it was when the scope ends, also on exceptions.
template <typename T> class Preserve {
public:
    explicit Preserve(T &ref) : FRef(ref), FOld(ref) {}
    Preserve(const Preserve &) = delete;
    ~Preserve() { FRef = std::move(FOld); }

private:
    T &FRef;
    T FOld;
};

// ------------------------------------------------------------------ references

struct PendingFixup {
    QPointer<TComponent> Component;  // the component whose data held the reference
    TPersistent *Instance = nullptr; // that component, a sub-object of it, or a collection item
    TCollection *ItemCollection = nullptr; // when Instance is a collection item: its collection and id
    int ItemID = -1;
    QPointer<TComponent> Root;
    const TPropInfo *Prop = nullptr;
    QString Name;
};

struct GlobalState {
    QMutex Lock;
    QList<PendingFixup> Fixups;
    QList<QPair<int, TFindGlobalComponent>> Finders;
    int NextFinder = 1;
};

GlobalState &Globals()
{
    static GlobalState g;
    return g;
}

// Roots read inside BeginGlobalLoading / EndGlobalLoading.
thread_local QList<QList<QPointer<TComponent>> *> tGlobalLoaded;

TComponent *FindNestedComponent(TComponent *root, const QString &path)
{
    if (!root || path.isEmpty())
        return nullptr;
    TComponent *current = root;
    for (const QString &name : path.split(QLatin1Char('.'))) {
        TComponent *found = current->FindComponent(name);
        if (!found && name.compare(QLatin1String("Owner"), Qt::CaseInsensitive) == 0)
            found = current;
        if (!found)
            return nullptr;
        current = found;
    }
    return current;
}

TComponent *ResolveReference(TComponent *root, const QString &name)
{
    if (TComponent *c = FindNestedComponent(root, name))
        return c;
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    if (dot <= 0)
        return nullptr;
    TComponent *other = FindGlobalComponent(name.left(dot));
    return other ? FindNestedComponent(other, name.mid(dot + 1)) : nullptr;
}

// The object a pending reference is to be stored in, or nullptr when it is gone.
TPersistent *LiveInstance(const PendingFixup &f)
{
    if (!f.Component)
        return nullptr;
    if (f.ItemCollection)
        return f.ItemCollection->FindItemID(f.ItemID);
    return f.Instance;
}

// True when resolved (or no longer needed).
bool TryResolve(const PendingFixup &f)
{
    TPersistent *instance = LiveInstance(f);
    if (!instance)
        return true;
    TComponent *reference = ResolveReference(f.Root, f.Name);
    if (!reference)
        return false;
    f.Prop->SetObject(instance, reference);
    return true;
}

// ------------------------------------------------------------------ string lists

// String lists store their lines as the defined property "Strings" (a list of strings).
void DefineStrings(TFiler *filer, TStrings *strings)
{
    const auto hasData = [filer, strings] {
        if (auto *ancestor = dynamic_cast<TStrings *>(filer->Ancestor()))
            return !strings->Equals(*ancestor);
        return strings->Count() > 0;
    };
    filer->DefineProperty(
        QStringLiteral("Strings"),
        [strings](TReader *r) {
            r->ReadListBegin();
            strings->BeginUpdate();
            try {
                strings->Clear();
                while (!r->EndOfList())
                    strings->Add(r->ReadString());
                r->ReadListEnd();
            } catch (...) {
                strings->EndUpdate();
                throw;
            }
            strings->EndUpdate();
        },
        [strings](TWriter *w) {
            w->WriteListBegin();
            for (int i = 0; i < strings->Count(); ++i)
                w->WriteString(strings->Get(i));
            w->WriteListEnd();
        },
        hasData());
}

void DefineAllProperties(TFiler *filer, TPersistent *instance)
{
    if (auto *strings = dynamic_cast<TStrings *>(instance))
        DefineStrings(filer, strings);
    instance->DefineProperties(filer);
}

TCollection *AsCollection(TObject *o) { return dynamic_cast<TCollection *>(o); }

} // namespace

TClass StringsClass()
{
    static const TMetaClass *meta = [] {
        auto *m = new TMetaClass(QStringLiteral("TStrings"), PersistentClass());
        RegisterExternalClass(typeid(TStrings), m);
        return m;
    }();
    return meta;
}

TClass StringListClass()
{
    static const TMetaClass *meta = [] {
        auto *m = new TMetaClass(QStringLiteral("TStringList"), StringsClass());
        m->SetFactories(nullptr, nullptr, [] { return static_cast<TObject *>(new TStringList); });
        RegisterExternalClass(typeid(TStringList), m);
        return m;
    }();
    return meta;
}

// ------------------------------------------------------------------ global loading and finders

void BeginGlobalLoading()
{
    tGlobalLoaded.append(new QList<QPointer<TComponent>>);
}

void NotifyGlobalLoading()
{
    if (tGlobalLoaded.isEmpty())
        return;
    const QList<QPointer<TComponent>> loaded = *tGlobalLoaded.last();
    for (const QPointer<TComponent> &c : loaded)
        if (c)
            c->Loaded();
}

void EndGlobalLoading()
{
    if (!tGlobalLoaded.isEmpty())
        delete tGlobalLoaded.takeLast();
}

int RegisterFindGlobalComponentProc(TFindGlobalComponent Proc)
{
    GlobalState &g = Globals();
    QMutexLocker lock(&g.Lock);
    const int handle = g.NextFinder++;
    g.Finders.append({handle, std::move(Proc)});
    return handle;
}

void UnregisterFindGlobalComponentProc(int Handle)
{
    GlobalState &g = Globals();
    QMutexLocker lock(&g.Lock);
    g.Finders.removeIf([Handle](const auto &f) { return f.first == Handle; });
}

TComponent *FindGlobalComponent(const QString &Name)
{
    QList<QPair<int, TFindGlobalComponent>> finders;
    {
        GlobalState &g = Globals();
        QMutexLocker lock(&g.Lock);
        finders = g.Finders;
    }
    for (qsizetype i = finders.size() - 1; i >= 0; --i)
        if (TComponent *c = finders[i].second(Name))
            return c;
    return nullptr;
}

void GlobalFixupReferences()
{
    GlobalState &g = Globals();
    QList<PendingFixup> pending;
    {
        QMutexLocker lock(&g.Lock);
        pending.swap(g.Fixups);
    }
    QList<PendingFixup> left;
    for (const PendingFixup &f : pending)
        if (!TryResolve(f))
            left.append(f);
    QMutexLocker lock(&g.Lock);
    g.Fixups = left + g.Fixups;
}

void RemoveFixupReferences(TComponent *Root, const QString &RootName)
{
    GlobalState &g = Globals();
    QMutexLocker lock(&g.Lock);
    g.Fixups.removeIf([&](const PendingFixup &f) {
        if (!f.Component || !f.Root)
            return true;
        if (Root && f.Root != Root)
            return false;
        return RootName.isEmpty() || f.Name.startsWith(RootName + QLatin1Char('.'), Qt::CaseInsensitive);
    });
}

// ------------------------------------------------------------------ reader

struct TReader::Fixup : PendingFixup {};

TReader::TReader(QIODevice &Stream) : TValueReader(Stream)
{
}

TReader::~TReader() = default;

bool TReader::Error(const QString &Message)
{
    bool handled = false;
    if (OnError)
        OnError(this, Message, handled);
    return handled;
}

void TReader::PropertyError(const QString &Name)
{
    SkipValue();
    throw EReadError(QStringLiteral("Property %1 does not exist").arg(Name));
}

void TReader::ReadSignature()
{
    char sig[4];
    Read(sig, 4);
    if (std::memcmp(sig, Signature, 4) != 0)
        RaiseInvalidImage();
}

void TReader::ReadPrefix(quint8 &Flags, int &AChildPos)
{
    Flags = 0;
    if ((PeekByte() & 0xF0) == 0xF0) {
        Flags = ReadByte() & 0x0F;
        if (Flags & ffChildPos)
            AChildPos = ReadInteger();
    }
}

TClass TReader::FindComponentClass(const QString &ClassName)
{
    TClass cls = GetClass(ClassName);
    if (!cls && OnFindComponentClass)
        OnFindComponentClass(this, ClassName, cls);
    if (!cls || !cls->IsComponentClass())
        throw EClassNotFound(QStringLiteral("Class %1 not found").arg(ClassName));
    return cls;
}

std::shared_ptr<const TMethodCode> TReader::FindMethod(const QString &MethodName)
{
    std::shared_ptr<const TMethodCode> code = FRoot ? ClassOf(FRoot)->MethodAddress(MethodName) : nullptr;
    bool error = !code;
    if (OnFindMethod)
        OnFindMethod(this, MethodName, code, error);
    if (!code && KeepMethodNames) {
        code = NamedMethodCode(MethodName);
        error = false;
    }
    if (error || !code)
        throw EReadError(QStringLiteral("Invalid property value"));
    return code;
}

TComponent *TReader::ReadRootComponent(TComponent *Root)
{
    ReadSignature();
    TComponent *result = nullptr;
    bool created = false;
    QList<QPointer<TComponent>> localLoaded;
    QList<QPointer<TComponent>> *global = tGlobalLoaded.isEmpty() ? nullptr : tGlobalLoaded.last();
    QList<QPointer<TComponent>> &loaded = global ? *global : localLoaded;
    try {
        quint8 flags;
        int position = 0;
        ReadPrefix(flags, position);
        if (!Root) {
            TClass cls = FindComponentClass(ReadStr());
            result = cls->CreateComponent(nullptr);
            created = true;
            result->SetName(ReadStr());
        } else {
            result = Root;
            ReadStr(); // the class name of an existing root is not checked
            if (result->ComponentState().Contains(csDesigning)) {
                ReadStr();
            } else {
                result->IncludeState(csLoading);
                result->IncludeState(csReading);
                QString name = ReadStr();
                // A second instance of a form gets Form1_1, Form1_2, ...
                if (TComponent *clash = FindGlobalComponent(name); clash && clash != result) {
                    const QString base = name;
                    for (int i = 1;; ++i) {
                        name = QStringLiteral("%1_%2").arg(base).arg(i);
                        TComponent *c = FindGlobalComponent(name);
                        if (!c || c == result)
                            break;
                    }
                }
                result->SetName(name);
            }
        }
        FRoot = result;
        FLookupRoot = result;
        if (!loaded.contains(result))
            loaded.append(result);
        FOwner = FRoot;
        FRoot->IncludeState(csLoading);
        FRoot->IncludeState(csReading);
        FLoaded.clear();
        FRoot->ReadState(this);
        FRoot->ExcludeState(csReading);
        for (const QPointer<TComponent> &c : std::as_const(FLoaded))
            if (c && !loaded.contains(c))
                loaded.append(c);
        if (!global) {
            const QList<QPointer<TComponent>> all = loaded;
            for (const QPointer<TComponent> &c : all)
                if (c)
                    c->Loaded();
        }
        GlobalFixupReferences();
    } catch (...) {
        if (result)
            RemoveFixupReferences(result, QString());
        if (created)
            result->Free();
        else if (result)
            result->SetComponentState(result->ComponentState() - TComponentState{csLoading, csReading});
        throw;
    }
    return result;
}

void TReader::SetComponentName(TComponent *Component, QString Name)
{
    if (OnSetName)
        OnSetName(this, Component, Name);
    Component->SetName(Name);
}

TComponent *TReader::CreateChild(const QString &ClassName, const QString &ChildName, quint8 Flags, int Position)
{
    TClass cls = FindComponentClass(ClassName);
    TComponent *result = nullptr;
    if (OnCreateComponent)
        OnCreateComponent(this, cls, result);
    if (!result)
        result = cls->CreateComponent(FOwner);
    result->IncludeState(csLoading);
    if (Flags & ffInline)
        result->IncludeState(csInline);
    return result;
}

TComponent *TReader::ReadComponent(TComponent *Component)
{
    TNestingGuard nesting(FDepth, *this);

    quint8 flags;
    int position = 0;
    ReadPrefix(flags, position);
    const QString className = ReadStr();
    const QString name = ReadStr();
    TComponent *result = Component;
    const bool willCreate = !(flags & ffInherited) && !Component;

    const auto skipRest = [this] {
        // The component could not be made: pass over its properties and children.
        std::function<void(bool)> skipComponent = [this, &skipComponent](bool header) {
            TNestingGuard nesting(FDepth, *this);
            if (header) {
                quint8 f;
                int p;
                ReadPrefix(f, p);
                ReadStr();
                ReadStr();
            }
            while (!EndOfList()) {
                ReadStr();
                SkipValue();
            }
            ReadListEnd();
            while (!EndOfList())
                skipComponent(true);
            ReadListEnd();
        };
        skipComponent(false);
    };

    if (!result) {
        try {
            if (flags & ffInherited) {
                result = FLookupRoot ? FLookupRoot->FindComponent(name) : nullptr;
                if (!result && OnAncestorNotFound)
                    OnAncestorNotFound(this, name, FindComponentClass(className), result);
                if (!result)
                    throw EReadError(QStringLiteral("Ancestor for '%1' not found").arg(name));
            } else {
                result = CreateChild(className, name, flags, position);
            }
        } catch (const Exception &e) {
            const qint64 at = Position();
            skipRest();
            if (!Error(e.Message()) || Position() == at)
                throw;
            return nullptr;
        }
    }
    QPointer<TComponent> guardResult(result);
    Preserve keepLookupRoot(FLookupRoot);
    try {
        result->IncludeState(csLoading);
        if (!(flags & ffInherited) && !name.isEmpty())
            SetComponentName(result, name);
        if (result->ComponentState().Contains(csInline))
            FLookupRoot = result;
        if (result->HasParent() && FParent)
            result->SetParentComponent(FParent);
        result->IncludeState(csReading);
        result->ReadState(this);
        result->ExcludeState(csReading);
        if ((flags & ffChildPos) && FParent)
            FParent->SetChildOrder(result, position);
        if (!FLoaded.contains(result))
            FLoaded.append(result);
    } catch (...) {
        if (willCreate && guardResult)
            guardResult->Free();
        throw;
    }
    return result;
}

void TReader::ReadComponents(TComponent *AOwner, TComponent *AParent, const std::function<void(TComponent *)> &Proc)
{
    FRoot = AOwner;
    FOwner = AOwner;
    FLookupRoot = AOwner;
    FParent = AParent;
    FLoaded.clear();
    FFixups.clear();
    {
        Preserve keepDepth(FFixupDepth);
        ++FFixupDepth;
        while (!EndOfList()) {
            ReadSignature();
            TComponent *c = ReadComponent(nullptr);
            if (c && Proc)
                Proc(c);
        }
        ReadListEnd();
    }
    FixupReferences();
    const QList<QPointer<TComponent>> loaded = std::exchange(FLoaded, {});
    for (const QPointer<TComponent> &c : loaded)
        if (c)
            c->Loaded();
}

void TReader::ReadData(TComponent *Instance)
{
    const bool outermost = FFixupDepth == 0;
    {
        Preserve keepDepth(FFixupDepth);
        Preserve keepCurrent(FCurrent);
        Preserve keepParent(FParent);
        Preserve keepOwner(FOwner);
        ++FFixupDepth;
        FCurrent = Instance;
        try {
            while (!EndOfList())
                ReadProperty(Instance);
            ReadListEnd();
            FParent = Instance->GetChildParent();
            FOwner = Instance->GetChildOwner();
            if (!FOwner)
                FOwner = FRoot;
            while (!EndOfList())
                ReadComponent(nullptr);
            ReadListEnd();
        } catch (...) {
            if (outermost)
                FFixups.clear();
            throw;
        }
    }
    if (outermost)
        FixupReferences();
}

void TReader::FixupReferences()
{
    QList<Fixup> fixups;
    fixups.swap(FFixups);
    QList<PendingFixup> unresolved;
    for (const Fixup &f : fixups)
        if (!TryResolve(f))
            unresolved.append(f);
    if (!unresolved.isEmpty()) {
        GlobalState &g = Globals();
        QMutexLocker lock(&g.Lock);
        g.Fixups.append(unresolved);
    }
}

void TReader::BeginReferences()
{
    FLoaded.clear();
    FFixups.clear();
    ++FFixupDepth;
}

void TReader::EndReferences()
{
    if (FFixupDepth > 0)
        --FFixupDepth;
    FFixups.clear();
}

void TReader::AddFixup(TPersistent *Instance, const TPropInfo *Prop, const QString &Name)
{
    Fixup f;
    f.Component = FCurrent;
    f.Instance = Instance;
    if (auto *item = dynamic_cast<TCollectionItem *>(Instance); item && item->Collection()) {
        f.ItemCollection = item->Collection();
        f.ItemID = item->ID();
    }
    f.Root = FRoot;
    f.Prop = Prop;
    f.Name = Name;
    FFixups.append(f);
}

TComponent *TReader::ReadComponentRef()
{
    QString name = ReadIdent();
    if (OnReferenceName)
        OnReferenceName(this, name);
    return ResolveReference(FRoot, name);
}

void TReader::ReadProperty(TPersistent *AInstance)
{
    const qint64 start = Position();
    QString path;
    try {
        path = ReadStr();
        try {
            TPersistent *instance = AInstance;
            const QStringList parts = path.split(QLatin1Char('.'));
            FCanHandleExcepts = true;
            for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
                FPropName = parts[i];
                const TPropInfo *p = GetPropInfo(instance, FPropName);
                TObject *value = p && p->Kind() == tkClass && p->GetObject ? p->GetObject(instance) : nullptr;
                if (!value)
                    PropertyError(FPropName);
                instance = value;
            }
            FPropName = parts.last();
            if (const TPropInfo *prop = GetPropInfo(instance, FPropName)) {
                ReadPropValue(instance, prop);
            } else {
                // A defined property (Lines.Strings, Left of a non-visual component);
                // an error inside one cannot be skipped reliably.
                FCanHandleExcepts = false;
                FFoundDefined = false;
                DefineAllProperties(this, instance);
                FCanHandleExcepts = true;
                if (!FFoundDefined)
                    PropertyError(FPropName);
            }
        } catch (const Exception &e) {
            QString owner;
            if (auto *c = dynamic_cast<TComponent *>(AInstance))
                owner = c->Name();
            if (owner.isEmpty())
                owner = AInstance->ClassName();
            throw EReadError(QStringLiteral("Error reading %1.%2: %3").arg(owner, path, e.Message()));
        }
    } catch (const Exception &e) {
        // OnError may skip a bad property; only when the stream moved on, so that
        // a reader stuck at a damaged spot cannot loop.
        if (!FCanHandleExcepts || Position() == start || !Error(e.Message()))
            throw;
    }
}

void TReader::ReadPropValue(TPersistent *Instance, const TPropInfo *Prop)
{
    const TTypeInfo *type = Prop->PropType;
    // Every failure below leaves the stream after the value, so that OnError can skip it.
    if (!Prop->IsWritable()) {
        SkipValue();
        throw EReadError(QStringLiteral("Property is read-only"));
    }
    const auto invalid = [] { throw EReadError(QStringLiteral("Invalid property value")); };
    switch (type->Kind) {
    case tkInteger:
        if (NextValue() == vaIdent) {
            qint64 v;
            if (!IdentToInt(type, ReadIdent(), v))
                invalid();
            Prop->SetOrd(Instance, v);
        } else {
            Prop->SetOrd(Instance, ReadInt64());
        }
        return;
    case tkChar:
    case tkWChar: {
        const QString s = ReadString();
        if (s.size() != 1)
            invalid();
        Prop->SetOrd(Instance, s[0].unicode());
        return;
    }
    case tkEnumeration: {
        const int v = GetEnumValue(type, ReadIdent());
        if (v < 0)
            invalid();
        Prop->SetOrd(Instance, v);
        return;
    }
    case tkSet: {
        quint64 bits = 0;
        for (const QString &e : ReadSet()) {
            const int v = GetEnumValue(type->CompType, e);
            if (v < 0 || v >= 64)
                invalid();
            bits |= quint64(1) << v;
        }
        Prop->SetOrd(Instance, qint64(bits));
        return;
    }
    case tkInt64: Prop->SetOrd(Instance, ReadInt64()); return;
    case tkFloat:
        switch (NextValue()) {
        case vaDate: Prop->SetFloat(Instance, ReadDate()); return;
        case vaCurrency: Prop->SetFloat(Instance, static_cast<long double>(ReadCurrency()) / 10000); return;
        default: Prop->SetFloat(Instance, ReadFloat()); return;
        }
    case tkString:
    case tkLString:
    case tkWString: Prop->SetStr(Instance, ReadString()); return;
    case tkVariant: Prop->SetVariant(Instance, ReadVariantProperty(*this)); return;
    case tkClass:
        switch (NextValue()) {
        case vaNil:
            ReadValue();
            Prop->SetObject(Instance, nullptr);
            return;
        case vaCollection: {
            TCollection *collection = AsCollection(Prop->GetObject ? Prop->GetObject(Instance) : nullptr);
            if (!collection) {
                SkipValue();
                invalid();
            }
            ReadValue();
            ReadCollection(collection);
            return;
        }
        default: {
            QString name = ReadIdent();
            if (OnReferenceName)
                OnReferenceName(this, name);
            AddFixup(Instance, Prop, name);
            return;
        }
        }
    case tkMethod:
        if (NextValue() == vaNil) {
            ReadValue();
            Prop->SetMethod(Instance, TMethod{});
        } else {
            Prop->SetMethod(Instance, TMethod{FindMethod(ReadIdent()), FRoot});
        }
        return;
    default: SkipValue(); invalid();
    }
}

void TReader::ReadCollection(TCollection *Collection)
{
    Collection->BeginUpdate();
    try {
        if (!EndOfList())
            Collection->Clear();
        while (!EndOfList()) {
            const TValueType t = NextValue();
            if (t == vaInt8 || t == vaInt16 || t == vaInt32)
                ReadInteger();
            TCollectionItem *item = Collection->Add();
            ReadListBegin();
            while (!EndOfList())
                ReadProperty(item);
            ReadListEnd();
        }
        ReadListEnd();
    } catch (...) {
        Collection->EndUpdate();
        throw;
    }
    Collection->EndUpdate();
}

void TReader::DefineProperty(const QString &Name, const TReaderProc &ReadData, const TWriterProc &, bool)
{
    if (!FFoundDefined && ReadData && Name.compare(FPropName, Qt::CaseInsensitive) == 0) {
        FFoundDefined = true;
        ReadData(this);
    }
}

void TReader::DefineBinaryProperty(const QString &Name, const TStreamProc &ReadData, const TStreamProc &, bool)
{
    if (!FFoundDefined && ReadData && Name.compare(FPropName, Qt::CaseInsensitive) == 0) {
        FFoundDefined = true;
        QByteArray bytes = ReadBinary();
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        ReadData(buffer);
    }
}

// ------------------------------------------------------------------ writer

TWriter::TWriter(QIODevice &Stream) : TValueWriter(Stream)
{
}

TWriter::~TWriter() = default;

void TWriter::WriteSignature()
{
    Write(Signature, 4);
}

void TWriter::WritePrefix(quint8 Flags, int AChildPos)
{
    if (Flags == 0)
        return;
    WriteByte(quint8(0xF0 | Flags));
    if (Flags & ffChildPos)
        WriteInteger(AChildPos);
}

void TWriter::WriteDescendent(TComponent *Root, TComponent *AAncestor)
{
    FRootAncestor = AAncestor;
    FAncestor = AAncestor;
    FRoot = Root;
    FLookupRoot = Root;
    WriteSignature();
    WriteComponent(Root);
}

void TWriter::WriteComponent(TComponent *Component)
{
    Preserve keepAncestor(FAncestor);
    Preserve keepRootAncestor(FRootAncestor);
    Component->IncludeState(csWriting);
    try {
        if (!FAncestorList.isEmpty() || FAncestorListActive) {
            FAncestor = nullptr;
            for (TComponent *a : FAncestorList)
                if (a->Name().compare(Component->Name(), Qt::CaseInsensitive) == 0) {
                    FAncestor = a;
                    break;
                }
        }
        if (OnFindAncestor && (!FAncestor || dynamic_cast<TComponent *>(FAncestor))) {
            TComponent *ancestor = static_cast<TComponent *>(FAncestor);
            OnFindAncestor(this, Component, Component->Name(), ancestor, FRootAncestor);
            FAncestor = ancestor;
        }
        Component->WriteState(this);
    } catch (...) {
        Component->ExcludeState(csWriting);
        throw;
    }
    Component->ExcludeState(csWriting);
}

void TWriter::WriteData(TComponent *Instance)
{
    quint8 flags = 0;
    if (Instance->ComponentState().Contains(csInline)) {
        if (FAncestor && Instance->ComponentState().Contains(csAncestor) && FAncestorListActive)
            flags |= ffInherited;
        else
            flags |= ffInline;
    } else if (FAncestor) {
        flags |= ffInherited;
    }
    const bool inAncestorList = FAncestorListActive && FAncestorPos < FAncestorList.size();
    if (inAncestorList && (!FAncestor || FAncestorList[FAncestorPos] != FAncestor))
        flags |= ffChildPos;
    WritePrefix(flags, FChildPos);
    WriteStr(Instance->ClassName());
    WriteStr(Instance->Name());
    if (inAncestorList) {
        if (FAncestor)
            ++FAncestorPos;
        ++FChildPos;
    }
    WriteProperties(Instance);
    WriteListEnd();

    // Children, each compared with the ancestor's child of the same name.
    {
        Preserve keepList(FAncestorList);
        Preserve keepActive(FAncestorListActive);
        Preserve keepPos(FAncestorPos);
        Preserve keepChildPos(FChildPos);
        Preserve keepRoot(FRoot);
        Preserve keepRootAncestor(FRootAncestor);
        FAncestorList.clear();
        FAncestorListActive = false;
        FAncestorPos = 0;
        FChildPos = 0;
        if (!FIgnoreChildren) {
            if (auto *ancestor = dynamic_cast<TComponent *>(FAncestor)) {
                if (ancestor->ComponentState().Contains(csInline))
                    FRootAncestor = ancestor;
                FAncestorListActive = true;
                ancestor->GetChildren([this](TComponent *c) { FAncestorList.append(c); }, FRootAncestor);
            }
            if (Instance->ComponentState().Contains(csInline))
                FRoot = Instance;
            Instance->GetChildren([this](TComponent *c) { WriteComponent(c); }, FRoot);
        }
    }
    WriteListEnd();
}

void TWriter::WriteProperties(TPersistent *Instance)
{
    for (const TPropInfo *prop : GetPropList(Instance))
        if (prop->IsStoredIn(Instance))
            WriteProperty(Instance, prop);
    DefineAllProperties(this, Instance);
}

void TWriter::WritePropName(const QString &Name)
{
    WriteStr(FPropPath + Name);
}

QString TWriter::ComponentValue(TComponent *Component) const
{
    if (Component->Owner() == FLookupRoot)
        return Component->Name();
    if (Component == FLookupRoot)
        return QStringLiteral("Owner");
    if (Component->Owner() && !Component->Owner()->Name().isEmpty() && !Component->Name().isEmpty())
        return Component->Owner()->Name() + QLatin1Char('.') + Component->Name();
    if (!Component->Name().isEmpty())
        return Component->Name() + QStringLiteral(".Owner");
    return {};
}

bool TWriter::CollectionsEqual(TCollection *A, TCollection *B)
{
    if (!A || !B)
        return A == B;
    const auto image = [this](TCollection *c) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        TWriter w(buffer);
        w.FRoot = FRoot;
        w.FLookupRoot = FLookupRoot;
        w.WriteCollection(c);
        return bytes;
    };
    return image(A) == image(B);
}

void TWriter::WriteProperty(TPersistent *Instance, const TPropInfo *Prop)
{
    const TTypeInfo *type = Prop->PropType;
    const bool ancestorValid =
        FAncestor && (ClassOf(FAncestor) == ClassOf(Instance) || Instance == FRoot);
    const TPropInfo *ancestorProp = ancestorValid ? GetPropInfo(FAncestor, Prop->Name) : nullptr;

    if (type->Kind == tkClass) {
        WriteObjectProperty(Instance, Prop, ancestorProp);
        return;
    }
    if (!Prop->IsWritable())
        return;

    switch (type->Kind) {
    case tkInteger:
    case tkChar:
    case tkWChar:
    case tkEnumeration:
    case tkSet: {
        const qint64 value = Prop->GetOrd(Instance);
        const bool isDefault = ancestorProp ? value == ancestorProp->GetOrd(FAncestor)
                                            : Prop->HasDefault() && value == Prop->Default;
        if (isDefault)
            return;
        WritePropName(Prop->Name);
        if (type->Kind == tkInteger) {
            QString ident;
            if (IntToIdent(type, value, ident))
                WriteIdent(ident);
            else
                WriteInteger(value);
        } else if (type->Kind == tkEnumeration) {
            WriteIdent(GetEnumName(type, value));
        } else if (type->Kind == tkSet) {
            WriteSet(SetToString(type, value, false).split(QLatin1Char(','), Qt::SkipEmptyParts));
        } else {
            WriteString(QString(QChar(char16_t(value))));
        }
        return;
    }
    case tkInt64: {
        const qint64 value = Prop->GetOrd(Instance);
        if (ancestorProp ? value == ancestorProp->GetOrd(FAncestor) : value == 0)
            return;
        WritePropName(Prop->Name);
        WriteInteger(value);
        return;
    }
    case tkFloat: {
        const long double value = Prop->GetFloat(Instance);
        if (ancestorProp ? value == ancestorProp->GetFloat(FAncestor) : value == 0)
            return;
        WritePropName(Prop->Name);
        if (type == TypeInfoDateTime())
            WriteDate(double(value));
        else if (type->FloatType == ftSingle)
            WriteSingle(float(value));
        else if (type->FloatType == ftCurr)
            WriteCurrency(std::llround(value * 10000));
        else
            WriteFloat(value);
        return;
    }
    case tkString:
    case tkLString:
    case tkWString: {
        const QString value = Prop->GetStr(Instance);
        if (ancestorProp ? value == ancestorProp->GetStr(FAncestor) : value.isEmpty())
            return;
        WritePropName(Prop->Name);
        if (type->Kind == tkWString)
            WriteWideString(value);
        else
            WriteString(value);
        return;
    }
    case tkVariant: {
        Variant value;
        Prop->GetVariant(Instance, value);
        if (ancestorProp) {
            Variant ancestorValue;
            ancestorProp->GetVariant(FAncestor, ancestorValue);
            if (value.VarType() == ancestorValue.VarType() && VarSameValue(value, ancestorValue))
                return;
        } else if (value.IsEmpty()) {
            return;
        }
        WritePropName(Prop->Name);
        WriteVariantProperty(*this, value);
        return;
    }
    case tkMethod: {
        const TMethod value = Prop->GetMethod(Instance);
        const QString name = MethodNameOf(value);
        if (ancestorProp) {
            if (name == MethodNameOf(ancestorProp->GetMethod(FAncestor)))
                return;
        } else if (!value) {
            return;
        }
        if (!value) {
            WritePropName(Prop->Name);
            WriteValue(vaNil);
        } else if (!name.isEmpty()) { // a handler without a name cannot be stored
            WritePropName(Prop->Name);
            WriteIdent(name);
        }
        return;
    }
    default: return;
    }
}

void TWriter::WriteObjectProperty(TPersistent *Instance, const TPropInfo *Prop, const TPropInfo *AncestorProp)
{
    TObject *value = Prop->GetObject(Instance);
    auto *component = dynamic_cast<TComponent *>(value);
    const bool subComponent = component && component->ComponentStyle().Contains(csSubComponent);
    if (!Prop->IsWritable() && !subComponent)
        return;
    TObject *ancestorValue = AncestorProp ? AncestorProp->GetObject(FAncestor) : nullptr;
    const auto isDefault = [&] {
        if (AncestorProp) {
            auto *a = dynamic_cast<TComponent *>(ancestorValue);
            if (a && component && a->Owner() == FRootAncestor && component->Owner() == FRoot &&
                a->Name().compare(component->Name(), Qt::CaseInsensitive) == 0)
                return true;
            if (a && a == FRootAncestor && component == FRoot) // both refer to their own root
                return true;
        }
        return value == ancestorValue;
    };
    if (!value) {
        if (!isDefault()) {
            WritePropName(Prop->Name);
            WriteValue(vaNil);
        }
        return;
    }
    if (component && !subComponent) {
        if (!isDefault()) {
            const QString name = ComponentValue(component);
            if (!name.isEmpty()) {
                WritePropName(Prop->Name);
                WriteIdent(name);
            }
        }
        return;
    }
    // A sub-object: its properties under "Prop.", then the collection itself.
    {
        Preserve keepAncestor(FAncestor);
        Preserve keepPath(FPropPath);
        FPropPath = FPropPath + Prop->Name + QLatin1Char('.');
        FAncestor = AncestorProp ? ancestorValue : nullptr;
        WriteProperties(value);
    }
    if (auto *collection = AsCollection(value)) {
        if (!AncestorProp || !CollectionsEqual(collection, AsCollection(ancestorValue))) {
            WritePropName(Prop->Name);
            WriteCollection(collection);
        }
    }
}

void TWriter::WriteCollection(TCollection *Value)
{
    Preserve keepAncestor(FAncestor);
    Preserve keepPath(FPropPath);
    FAncestor = nullptr;
    FPropPath.clear();
    WriteValue(vaCollection);
    if (Value)
        for (int i = 0; i < Value->Count(); ++i) {
            WriteListBegin();
            WriteProperties(Value->Items(i));
            WriteListEnd();
        }
    WriteListEnd();
}

void TWriter::DefineProperty(const QString &Name, const TReaderProc &, const TWriterProc &WriteData, bool HasData)
{
    if (HasData && WriteData) {
        WritePropName(Name);
        WriteData(this);
    }
}

void TWriter::DefineBinaryProperty(const QString &Name, const TStreamProc &, const TStreamProc &WriteData,
                                   bool HasData)
{
    if (!HasData || !WriteData)
        return;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    WriteData(buffer);
    WritePropName(Name);
    WriteBinary(bytes);
}

// ------------------------------------------------------------------ stream helpers

void WriteComponent(QIODevice &Stream, TComponent *Instance)
{
    WriteDescendent(Stream, Instance, nullptr);
}

void WriteDescendent(QIODevice &Stream, TComponent *Instance, TComponent *Ancestor)
{
    TWriter writer(Stream);
    writer.WriteDescendent(Instance, Ancestor);
}

TComponent *ReadComponent(QIODevice &Stream, TComponent *Instance)
{
    TReader reader(Stream);
    return reader.ReadRootComponent(Instance);
}

QByteArray ComponentToBytes(TComponent *Instance, TComponent *Ancestor)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    WriteDescendent(buffer, Instance, Ancestor);
    return bytes;
}

TComponent *BytesToComponent(const QByteArray &Bytes, TComponent *Instance)
{
    QByteArray copy = Bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    return ReadComponent(buffer, Instance);
}

void WritePersistent(QIODevice &Stream, TPersistent *Instance)
{
    TWriter writer(Stream);
    writer.WriteSignature();
    writer.WriteStr(Instance->ClassName());
    writer.WriteProperties(Instance);
    writer.WriteListEnd();
    if (auto *collection = AsCollection(Instance))
        writer.WriteCollection(collection);
}

void ReadPersistent(QIODevice &Stream, TPersistent *Instance)
{
    TReader reader(Stream);
    reader.ReadSignature();
    reader.ReadStr();
    while (!reader.EndOfList())
        reader.ReadProperty(Instance);
    reader.ReadListEnd();
    if (auto *collection = AsCollection(Instance)) {
        reader.CheckValue(vaCollection);
        reader.ReadCollection(collection);
    }
}

QString ReadComponentClassName(QIODevice &Stream)
{
    const qint64 start = Stream.pos();
    QString name;
    try {
        TReader reader(Stream);
        reader.ReadSignature();
        quint8 flags;
        int position = 0;
        reader.ReadPrefix(flags, position);
        name = reader.ReadStr();
    } catch (...) {
        Stream.seek(start);
        throw;
    }
    Stream.seek(start);
    return name;
}

} // namespace vel
