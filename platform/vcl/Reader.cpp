// TReader: a component stream read back, children created from their class names, properties set
// and references fixed up.
#include "platform/vcl/FilerDetail.h"
#include "platform/rtl/StringList.h"
#include "platform/vcl/ClassRegistry.h"
#include "platform/vcl/VariantValue.h"
#include "platform/variant/VariantOps.h"
#include <QBuffer>
#include <QMutexLocker>
#include <QSet>
#include <cmath>
#include <cstring>

namespace vel {

using namespace filer_detail;

// ------------------------------------------------------------------ reader

struct TReader::Fixup : PendingFixup {};

TReader::TReader(QIODevice &Stream) : TValueReader(Stream)
{
}

// Defined in this file because Fixup is complete only here, and destroying the FFixups list needs
// the full type.
TReader::~TReader() = default;

// Asks OnError whether reading may go on. With no handler the answer is false, and callers
// rethrow.
bool TReader::Error(const QString &Message)
{
    bool handled = false;
    if (OnError)
        OnError(this, Message, handled);
    return handled;
}

// The value is skipped before the raise, so the stream stands at the next property and
// ReadProperty can carry on if OnError accepts the error.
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

// The prefix byte is optional and is recognised by a high nibble of F; its low nibble holds the
// flags. A byte of 0xF2 gives Flags = 2, while any byte below 0xF0 is left unread and gives 0.
// AChildPos is written only when ffChildPos is set, so callers that use it must initialise it.
void TReader::ReadPrefix(quint8 &Flags, int &AChildPos)
{
    Flags = 0;
    if ((PeekByte() & 0xF0) == 0xF0) {
        Flags = ReadByte() & 0x0F;
        if (Flags & ffChildPos)
            AChildPos = ReadInteger();
    }
}

// The handler is asked only when the registry has no such class. A class that is not a component
// class is refused like a missing one, so callers never get a null result.
TClass TReader::FindComponentClass(const QString &ClassName)
{
    TClass cls = GetClass(ClassName);
    if (!cls && OnFindComponentClass)
        OnFindComponentClass(this, ClassName, cls);
    if (!cls || !cls->IsComponentClass())
        throw EClassNotFound(QStringLiteral("Class %1 not found").arg(ClassName));
    return cls;
}

// OnFindMethod runs even when the root's class has the method, so it can replace the code or
// reject it by leaving error true. KeepMethodNames steps in only when there is still no code, and
// then it also clears the error.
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

// Reads a whole component tree into Root, or into a new component without an owner when Root is
// null. The order is fixed: names, properties and children, then Loaded, then the global
// references.
TComponent *TReader::ReadRootComponent(TComponent *Root)
{
    ReadSignature();
    TComponent *result = nullptr;
    bool created = false;
    QList<QPointer<TComponent>> localLoaded;
    // If an outer read has set up a shared list, components are collected there and Loaded is not
    // called here. Otherwise the local list is used and Loaded runs before this method returns.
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
                // A designed root keeps its name; one made for the designer has none yet.
                const QString name = ReadStr();
                if (result->Name().isEmpty())
                    result->SetName(name);
            } else {
                result->IncludeState(csLoading);
                result->IncludeState(csReading);
                QString name = ReadStr();
                // A second instance of a form gets Form1_1, Form1_2, ...
                if (TComponent *clash = FindGlobalComponent(name); clash && clash != result) {
                    // Each try starts again from base, so when Form1 and Form1_1 are taken the
                    // next name is Form1_2, not Form1_1_2. Finding the root itself under a name
                    // does not count as a clash.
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
        // These must be set before ReadState: method lookup and component references start from
        // FRoot, inherited children are sought in FLookupRoot, and new children are owned by
        // FOwner.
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
        {
            // Merges FLoaded into the list without duplicates, so that no component gets Loaded
            // twice. The set avoids a scan of the list for each component, and the order of
            // reading is kept.
            QSet<const TComponent *> known;
            known.reserve(loaded.size() + FLoaded.size());
            for (const QPointer<TComponent> &c : std::as_const(loaded))
                if (c)
                    known.insert(c.data());
            for (const QPointer<TComponent> &c : std::as_const(FLoaded))
                if (c && !known.contains(c.data())) {
                    known.insert(c.data());
                    loaded.append(c);
                }
        }
        if (!global) {
            // Loaded runs only once the whole tree has been read. The list holds QPointers because
            // one component's Loaded may delete another, whose entry then reads as null and is
            // passed over.
            const QList<QPointer<TComponent>> all = loaded;
            for (const QPointer<TComponent> &c : all)
                if (c)
                    c->Loaded();
        }
        GlobalFixupReferences();
    } catch (...) {
        // Pending references are dropped while the root still exists. A root created here is then
        // freed; one passed in belongs to the caller and only loses its loading states. The result
        // is null if the class was not found.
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

// The handler may change Name, and the changed name is the one that is set.
void TReader::SetComponentName(TComponent *Component, QString Name)
{
    if (OnSetName)
        OnSetName(this, Component, Name);
    Component->SetName(Name);
}

// The handler may supply the component; otherwise it is created with FOwner as owner. The states
// are set before any property is read, and csInline later makes ReadComponent look names up inside
// this component.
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

// Reads one component with its prefix, class name, name, properties and children. Its children
// come back here through ReadData, so this method must leave FLookupRoot as it found it.
TComponent *TReader::ReadComponent(TComponent *Component)
{
    TNestingGuard nesting(FDepth, *this);

    quint8 flags;
    int position = 0;
    ReadPrefix(flags, position);
    const QString className = ReadStr();
    const QString name = ReadStr();
    TComponent *result = Component;
    // Decides who cleans up after a failure: only a component made during this call is freed,
    // including one supplied by OnCreateComponent. An inherited component or one passed in stays
    // alive.
    const bool willCreate = !(flags & ffInherited) && !Component;

    // The failed component's header has already been read, hence the start with false; each child
    // below it still has its header, hence true. Every level is a property list with its end mark,
    // then a child list with its own.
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
            // An inherited component already exists, so it is found by name and only its
            // properties are read over it. The handler may supply a substitute.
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
            // Reading continues only if the handler accepts the error and the skip has moved the
            // stream, so a damaged spot cannot be read again and again. The caller then gets null
            // for this component and goes on with the next one.
            const qint64 at = Position();
            skipRest();
            if (!Error(e.Message()) || Position() == at)
                throw;
            return nullptr;
        }
    }
    // Code run while reading may free the component. The QPointer then turns null, and the handler
    // below does not free it a second time.
    QPointer<TComponent> guardResult(result);
    Preserve keepLookupRoot(FLookupRoot);
    try {
        result->IncludeState(csLoading);
        if (!(flags & ffInherited) && !name.isEmpty())
            SetComponentName(result, name);
        // Inherited children inside an inline component are looked up in that component, not in
        // the outer root, so equal names in two inline components do not mix. The old lookup root
        // returns when this call ends.
        if (result->ComponentState().Contains(csInline))
            FLookupRoot = result;
        // The parent is set before the properties are read, so property setters already find it in
        // place.
        if (result->HasParent() && FParent)
            result->SetParentComponent(FParent);
        result->IncludeState(csReading);
        result->ReadState(this);
        result->ExcludeState(csReading);
        // The order is set once the component is fully read, and only if the stream gave a
        // position.
        if ((flags & ffChildPos) && FParent)
            FParent->SetChildOrder(result, position);
        // One the reader made itself cannot be in the list yet (a form's thousands are all new).
        if ((willCreate && !OnCreateComponent) || !FLoaded.contains(result))
            FLoaded.append(result);
    } catch (...) {
        if (willCreate && guardResult)
            guardResult->Free();
        throw;
    }
    return result;
}

// Reads a list of separate components, each with its own signature. Proc sees a component before
// its references are resolved and before Loaded is called.
void TReader::ReadComponents(TComponent *AOwner, TComponent *AParent, const std::function<void(TComponent *)> &Proc)
{
    FRoot = AOwner;
    FOwner = AOwner;
    FLookupRoot = AOwner;
    FParent = AParent;
    FLoaded.clear();
    FFixups.clear();
    {
        // A raised depth keeps each inner ReadData from resolving references, so the first
        // component may refer to the third. All are resolved together after the list.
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
    // FLoaded is emptied before the calls, so a Loaded that uses this reader again does not
    // disturb the loop.
    const QList<QPointer<TComponent>> loaded = std::exchange(FLoaded, {});
    for (const QPointer<TComponent> &c : loaded)
        if (c)
            c->Loaded();
}

// Reads the two lists of a component: its properties, then its children. Calls nest, and only the
// outermost one resolves references, since a property may name a component that comes later in the
// stream.
void TReader::ReadData(TComponent *Instance)
{
    const bool outermost = FFixupDepth == 0;
    {
        Preserve keepDepth(FFixupDepth);
        Preserve keepCurrent(FCurrent);
        Preserve keepParent(FParent);
        Preserve keepOwner(FOwner);
        ++FFixupDepth;
        // AddFixup records FCurrent as the component a reference belongs to.
        FCurrent = Instance;
        try {
            while (!EndOfList())
                ReadProperty(Instance);
            ReadListEnd();
            // The parent and owner for the children are asked for only now, when the instance has
            // its properties. Without an owner of its own choice, children belong to the root.
            FParent = Instance->GetChildParent();
            FOwner = Instance->GetChildOwner();
            if (!FOwner)
                FOwner = FRoot;
            while (!EndOfList())
                ReadComponent(nullptr);
            ReadListEnd();
        } catch (...) {
            // References collected before the failure must not be resolved by a later read. An
            // inner call leaves them to the outermost one.
            if (outermost)
                FFixups.clear();
            throw;
        }
    }
    if (outermost)
        FixupReferences();
}

// The list is taken over first, so FFixups is empty whatever happens next. What cannot be
// resolved, such as a name in a form not yet loaded, moves to the shared list; the lock is held
// only for that append. ReadRootComponent calls GlobalFixupReferences at its end.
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

// Opens a bracket in which ReadData collects references without resolving them. Call
// FixupReferences before EndReferences, which discards whatever is still in the list.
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

// Instance can be an object inside the component, such as the target of a dotted path, so both are
// recorded. A collection item is also recorded by its collection and ID.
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

// Resolves at once and queues nothing, so a component that comes later in the stream is not found.
TComponent *TReader::ReadComponentRef()
{
    QString name = ReadIdent();
    if (OnReferenceName)
        OnReferenceName(this, name);
    return ResolveReference(FRoot, name);
}

// Reads one property, following a dotted name through its objects: for "Font.Color" the loop steps
// into Font, and Color is then read on that object. The inner handler adds the place, as in "Error
// reading Button1.Font.Color: Property Color does not exist"; the outer one decides whether
// reading may go on.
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
                // A missing property, one that is not a class and one whose object is null all end
                // here.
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
                // DefineAllProperties offers each defined property through DefineProperty or
                // DefineBinaryProperty, and the one matching FPropName sets this flag. If none
                // matches, nothing has been consumed, so the value can be skipped and the error
                // handled.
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
            // Collection items and unnamed components are reported by class name.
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
        // An integer may be stored as an identifier, which is turned back into its number through
        // the property's type.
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
        // The size counts UTF-16 units, so an empty string, a longer text or a character that
        // needs a surrogate pair is refused.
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
        // Each element sets the bit of its ordinal: elements 0 and 3 give 1 + 8 = 9. Ordinals from
        // 64 up are refused, as they do not fit the mask.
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
        // Currency is stored in ten-thousandths: 12345 becomes 1.2345.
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
            // A collection is filled in place and the property's setter is not called, so the
            // getter must already return one.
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
            // The named component may not have been read yet, so only the name is kept until the
            // references are resolved.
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
            // The handler's object is always the root, whose class is also where FindMethod looks.
            Prop->SetMethod(Instance, TMethod{FindMethod(ReadIdent()), FRoot});
        }
        return;
    default: SkipValue(); invalid();
    }
}

// The vaCollection mark must already have been read. BeginUpdate is matched by EndUpdate on both
// ways out.
void TReader::ReadCollection(TCollection *Collection)
{
    Collection->BeginUpdate();
    try {
        // Stored items replace the present ones, but an empty list leaves the collection as it is.
        if (!EndOfList())
            Collection->Clear();
        while (!EndOfList()) {
            const TValueType t = NextValue();
            // An item may be preceded by an integer, which is read and dropped; items are numbered
            // afresh by Add.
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

// Called for each defined property while one name is sought. Only the first match, in any letter
// case, reads the value; the writer and the last argument play no part in reading.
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
        // The callback gets a buffer with just this value, so however much it reads, the main
        // stream stands after the value.
        QByteArray bytes = ReadBinary();
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        ReadData(buffer);
    }
}

TComponent *ReadComponent(QIODevice &Stream, TComponent *Instance)
{
    TReader reader(Stream);
    return reader.ReadRootComponent(Instance);
}

// QBuffer needs a modifiable array, so it works on a local copy.
TComponent *BytesToComponent(const QByteArray &Bytes, TComponent *Instance)
{
    QByteArray copy = Bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    return ReadComponent(buffer, Instance);
}

// The class name is read but not checked, and there is no component name or child list. For a
// collection, the items follow the property list.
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

// Looks ahead only: the position is restored on success and on failure, so the same stream can
// then be read in full. The device must be seekable.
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
