// TWriter: a component written with its properties, collections, sub-objects and children, as a
// whole or as the difference from its ancestor.
#include "platform/vcl/FilerDetail.h"
#include "platform/rtl/StringList.h"
#include "platform/vcl/ClassRegistry.h"
#include "platform/vcl/VariantValue.h"
#include "platform/variant/VariantOps.h"
#include <QBuffer>
#include <QMutexLocker>
#include <cmath>
#include <cstring>

namespace vel {

using namespace filer_detail;

// ------------------------------------------------------------------ writer

TWriter::TWriter(QIODevice &Stream) : TValueWriter(Stream)
{
}

TWriter::~TWriter() = default;

// Written once per stream by WriteDescendent or WritePersistent. WriteComponent leaves it out, so
// nested children carry no signature.
void TWriter::WriteSignature()
{
    Write(Signature, 4);
}

// A component without flags gets no prefix byte at all. Otherwise the flags fill the low four bits
// under 0xF0, and the position follows only when ffChildPos is among them.
void TWriter::WritePrefix(quint8 Flags, int AChildPos)
{
    if (Flags == 0)
        return;
    WriteByte(quint8(0xF0 | Flags));
    if (Flags & ffChildPos)
        WriteInteger(AChildPos);
}

// A null ancestor writes the component whole. FRoot and FLookupRoot start out equal, but WriteData
// moves FRoot to an inline component while its children are written; FLookupRoot stays, so
// references are named from the outermost root.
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
    // The ancestor chosen for this component must not leak to its siblings or back to its parent,
    // so both fields are restored on return and on an exception.
    Preserve keepAncestor(FAncestor);
    Preserve keepRootAncestor(FRootAncestor);
    Component->IncludeState(csWriting);
    try {
        // With a list in force the ancestor is the child of the same name, ignoring case. No match
        // leaves null, and the component is written as a new one. Without a list FAncestor stands
        // as the caller set it, which is how the root gets its ancestor.
        if (!FAncestorList.isEmpty() || FAncestorListActive) {
            FAncestor = nullptr;
            for (TComponent *a : FAncestorList)
                if (a->Name().compare(Component->Name(), Qt::CaseInsensitive) == 0) {
                    FAncestor = a;
                    break;
                }
        }
        // The handler may replace both the ancestor and its root. The type test guards the
        // static_cast, because FAncestor can also be a persistent object that is no component.
        if (OnFindAncestor && (!FAncestor || dynamic_cast<TComponent *>(FAncestor))) {
            TComponent *ancestor = static_cast<TComponent *>(FAncestor);
            OnFindAncestor(this, Component, Component->Name(), ancestor, FRootAncestor);
            FAncestor = ancestor;
        }
        Component->WriteState(this);
    } catch (...) {
        // csWriting must be cleared on failure too, or the component would go on counting as being
        // written.
        Component->ExcludeState(csWriting);
        throw;
    }
    Component->ExcludeState(csWriting);
}

// Layout: optional prefix, class name, component name, properties, list end, children, list end.
// Both end marks are written even when there are no properties or children.
void TWriter::WriteData(TComponent *Instance)
{
    quint8 flags = 0;
    if (Instance->ComponentState().Contains(csInline)) {
        // An inline component counts as inherited only if it is marked csAncestor and an ancestor
        // list is in force. Otherwise it is introduced as a new inline one, even if FAncestor is
        // set.
        if (FAncestor && Instance->ComponentState().Contains(csAncestor) && FAncestorListActive)
            flags |= ffInherited;
        else
            flags |= ffInline;
    } else if (FAncestor) {
        flags |= ffInherited;
    }
    const bool inAncestorList = FAncestorListActive && FAncestorPos < FAncestorList.size();
    // FAncestorPos is the ancestor child expected next; a position is stored only when the order
    // departs from it. With ancestor children A, B and instance children A, X, B: A matches index
    // 0, X has no ancestor and gets position 1, and B matches index 1 without a position. Children
    // added after the last ancestor child need none.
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
        // The counters and the list belong to one level of children. Restoring them lets the
        // parent's loop go on with its next child where it stopped.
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
                // References inside an inline ancestor are compared against that ancestor as their
                // root, matching the change of FRoot below.
                if (ancestor->ComponentState().Contains(csInline))
                    FRootAncestor = ancestor;
                // Set even if the ancestor turns out to have no children. With an empty list and
                // no flag, WriteComponent would keep FAncestor and compare each child with its
                // parent's ancestor.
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

// Published properties come first, then those the object defines itself, which arrive through
// DefineProperty and DefineBinaryProperty. The caller writes the closing list end.
void TWriter::WriteProperties(TPersistent *Instance)
{
    for (const TPropInfo *prop : GetPropList(Instance))
        if (prop->IsStoredIn(Instance))
            WriteProperty(Instance, prop);
    DefineAllProperties(this, Instance);
}

void TWriter::WritePropName(const QString &Name)
{
    // Inside a sub-object the path is a prefix such as "Font.", so Size is stored as "Font.Size".
    WriteStr(FPropPath + Name);
}

// Names a component as seen from the lookup root. If that is Form1, its own Button1 gives
// "Button1" and Form1 itself gives "Owner"; Query1 owned by Data1 gives "Data1.Query1", and an
// ownerless Data2 gives "Data2.Owner". An empty result tells the caller that the reference cannot
// be stored.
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

// Compares the streamed bytes of both collections, so item order counts and properties that would
// not be stored do not. Null equals only null, not an empty collection.
bool TWriter::CollectionsEqual(TCollection *A, TCollection *B)
{
    if (!A || !B)
        return A == B;
    const auto image = [this](TCollection *c) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        TWriter w(buffer);
        // The scratch writer needs the same roots, or component references in the items would be
        // named differently from the real output.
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
    // The ancestor counts only if it has the same class, or if the root itself is being written,
    // whose class may differ. If it does not count or lacks the property, the value is compared
    // with the declared default.
    const bool ancestorValid =
        FAncestor && (ClassOf(FAncestor) == ClassOf(Instance) || Instance == FRoot);
    const TPropInfo *ancestorProp = ancestorValid ? GetPropInfo(FAncestor, Prop->Name) : nullptr;

    // Comes before the writable test because a read-only property holding a subcomponent is still
    // written.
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
        // With an ancestor the declared default plays no part: if the default is 0 and the
        // ancestor holds 5, a value of 0 must be written. With neither ancestor nor default the
        // value is always written, even 0.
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
        // A declared default is not consulted here. Without an ancestor zero is left out, so
        // reading relies on a new object starting at zero; floats and empty strings follow the
        // same rule.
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
        // Date is recognised by its type info and tested before the storage formats. Currency is
        // scaled by 10000 and rounded, so 12.34 becomes 123400 even if the float lies slightly
        // below.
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
            // The types are compared as well, since an integer 1 and a double 1 may count as the
            // same value yet are stored differently.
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
        const QString name = BoundMethodName(value);
        if (ancestorProp) {
            // Handlers are compared by name because the instance and its ancestor are different
            // objects, so their method pointers differ even for the same handler.
            if (name == BoundMethodName(ancestorProp->GetMethod(FAncestor)))
                return;
        } else if (!value) {
            return;
        }
        // Reached only when the ancestor has a handler and this instance has none; the explicit
        // nil removes the inherited one on reading.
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

// Writes one of three forms: nil, a component reference by name, or the contents of a sub-object.
// A subcomponent counts as a sub-object, so its properties are written instead of its name.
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
            // Links inside a descendant and its ancestor point to different instances. They count
            // as equal when both targets have the same name and each belongs to its own root.
            if (a && component && a->Owner() == FRootAncestor && component->Owner() == FRoot &&
                a->Name().compare(component->Name(), Qt::CaseInsensitive) == 0)
                return true;
            if (a && a == FRootAncestor && component == FRoot) // both refer to their own root
                return true;
        }
        // Without an ancestor property ancestorValue is null, so only a null value is the default.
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
        // The sub-object is compared with its counterpart in the ancestor. If that is null, its
        // properties fall back to their declared defaults.
        FAncestor = AncestorProp ? ancestorValue : nullptr;
        WriteProperties(value);
    }
    // Runs after the block above has restored the path; inside it the name would come out as
    // "Items.Items". A collection that differs in any item is written whole, not merged item by
    // item.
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
    // Items have no ancestor and name their properties from themselves, "Width" and not
    // "Items.Width". A null collection is written like an empty one: the type, then the list end.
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
        // The name is already out, so the callback has to write exactly one complete value.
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
    // The data is collected before the name is written: WriteBinary needs all bytes at once, and
    // an exception in the callback leaves no name without a value.
    WriteData(buffer);
    WritePropName(Name);
    WriteBinary(bytes);
}

void WriteComponent(QIODevice &Stream, TComponent *Instance)
{
    WriteDescendent(Stream, Instance, nullptr);
}

void WriteDescendent(QIODevice &Stream, TComponent *Instance, TComponent *Ancestor)
{
    TWriter writer(Stream);
    writer.WriteDescendent(Instance, Ancestor);
}

QByteArray ComponentToBytes(TComponent *Instance, TComponent *Ancestor)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    WriteDescendent(buffer, Instance, Ancestor);
    return bytes;
}

// Stores an object that need not be a component, so there is no component name and no child list.
// A collection's items follow the property list directly, without a property name.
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

} // namespace vel
