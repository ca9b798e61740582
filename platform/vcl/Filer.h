#pragma once
// The binary component stream ("TPF0"): TWriter writes a component with its
// published properties, collections, sub-objects and children; TReader reads
// it back, creating the children from their class names and resolving
// component references through fix-ups once everything is loaded.
#include "platform/vcl/Component.h"
#include "platform/vcl/FilerValues.h"
#include <QIODevice>
#include <QPointer>

namespace vel {

class TCollection;
class TStrings;

// Flags of an object header (the byte after 0xF0 in the prefix).
enum TFilerFlag : quint8 { ffInherited = 1, ffChildPos = 2, ffInline = 4 };

using TReaderProc = std::function<void(TReader *)>;
using TWriterProc = std::function<void(TWriter *)>;
using TStreamProc = std::function<void(QIODevice &)>;

// Common part of the reader and the writer: the roots and the hook through which
// a class stores data of its own (DefineProperties).
class TFiler {
public:
    virtual ~TFiler() = default;

    TComponent *Root() const { return FRoot; }
    void SetRoot(TComponent *Value) { FRoot = Value; }
    TComponent *LookupRoot() const { return FLookupRoot; }
    // The root references are named against (a designer copying some components of a form).
    void SetLookupRoot(TComponent *Value) { FLookupRoot = Value; }
    // The object being compared against while writing (nullptr when none).
    TPersistent *Ancestor() const { return FAncestor; }
    void SetAncestor(TPersistent *Value) { FAncestor = Value; }
    bool IgnoreChildren() const { return FIgnoreChildren; }
    void SetIgnoreChildren(bool Value) { FIgnoreChildren = Value; }

    // A property stored by the class itself, as values (Lines.Strings) or as bytes.
    virtual void DefineProperty(const QString &Name, const TReaderProc &ReadData, const TWriterProc &WriteData,
                                bool HasData) = 0;
    virtual void DefineBinaryProperty(const QString &Name, const TStreamProc &ReadData,
                                      const TStreamProc &WriteData, bool HasData) = 0;

protected:
    TComponent *FRoot = nullptr;
    TComponent *FLookupRoot = nullptr;
    TPersistent *FAncestor = nullptr;
    bool FIgnoreChildren = false;
};

// ------------------------------------------------------------------ reader

class TReader : public TFiler, public TValueReader {
public:
    explicit TReader(QIODevice &Stream);
    ~TReader() override;

    // Hooks, as the class library's reader events.
    // Method: the handler a stream's method name means; set Error to false when found.
    std::function<void(TReader *Reader, const QString &MethodName, std::shared_ptr<const TMethodCode> &Address,
                       bool &Error)>
        OnFindMethod;
    std::function<void(TReader *Reader, TComponent *Component, QString &Name)> OnSetName;
    std::function<void(TReader *Reader, QString &Name)> OnReferenceName;
    std::function<void(TReader *Reader, const QString &Message, bool &Handled)> OnError;
    std::function<void(TReader *Reader, const QString &ClassName, TClass &ComponentClass)> OnFindComponentClass;
    std::function<void(TReader *Reader, TClass ComponentClass, TComponent *&Component)> OnCreateComponent;
    std::function<void(TReader *Reader, const QString &ComponentName, TClass ComponentClass,
                       TComponent *&Component)>
        OnAncestorNotFound;

    // Method names that match no published method of the root stay as names
    // (NamedMethodCode); off, they are an error unless OnFindMethod answers.
    bool KeepMethodNames = true;

    TComponent *Owner() const { return FOwner; }
    void SetOwner(TComponent *Value) { FOwner = Value; }
    TComponent *Parent() const { return FParent; }
    void SetParent(TComponent *Value) { FParent = Value; }

    // Reads a whole stream into Root (or a new instance of the stream's class when
    // Root is nullptr), resolves references, calls Loaded. Returns the root.
    TComponent *ReadRootComponent(TComponent *Root);
    // Reads one component (its header, properties and children) into Component,
    // or into a new one made from the stream's class name when Component is nullptr.
    TComponent *ReadComponent(TComponent *Component);
    // Reads the components of a stream as children of AOwner / AParent.
    void ReadComponents(TComponent *AOwner, TComponent *AParent, const std::function<void(TComponent *)> &Proc);

    void ReadSignature();
    void ReadPrefix(quint8 &Flags, int &AChildPos);
    // Properties and children of Instance (what TComponent::ReadState calls).
    void ReadData(TComponent *Instance);
    void ReadProperty(TPersistent *Instance);
    void ReadCollection(TCollection *Collection);
    QString ReadComponentName() { return ReadStr(); }
    // A component reference as it stands in the stream (an identifier path).
    TComponent *ReadComponentRef();

    void BeginReferences();
    void FixupReferences();
    void EndReferences();

    void DefineProperty(const QString &Name, const TReaderProc &ReadData, const TWriterProc &WriteData,
                        bool HasData) override;
    void DefineBinaryProperty(const QString &Name, const TStreamProc &ReadData, const TStreamProc &WriteData,
                              bool HasData) override;

    // Raises EReadError with Message and the position; OnError may ignore it.
    void PropertyError(const QString &Message);

private:
    struct Fixup;
    void ReadPropValue(TPersistent *Instance, const TPropInfo *Prop);
    TComponent *CreateChild(const QString &ClassName, const QString &ChildName, quint8 Flags, int Position);
    TClass FindComponentClass(const QString &ClassName);
    std::shared_ptr<const TMethodCode> FindMethod(const QString &MethodName);
    bool Error(const QString &Message);
    void AddFixup(TPersistent *Instance, const TPropInfo *Prop, const QString &Name);
    void SetComponentName(TComponent *Component, QString Name);

    TComponent *FOwner = nullptr;
    TComponent *FParent = nullptr;
    TComponent *FCurrent = nullptr;   // the component whose data is being read
    QList<QPointer<TComponent>> FLoaded; // read, waiting for Loaded (guarded: a handler may free one)
    QList<Fixup> FFixups;
    int FFixupDepth = 0;              // nesting of ReadData; the outermost resolves references
    QString FPropName;   // the property being read, for error messages
    bool FCanHandleExcepts = false;
    bool FFoundDefined = false;  // a DefineProperty matched the current name
    int FDepth = 0;
    friend void GlobalFixupReferences();
};

// ------------------------------------------------------------------ writer

class TWriter : public TFiler, public TValueWriter {
public:
    explicit TWriter(QIODevice &Stream);
    ~TWriter() override;

    TComponent *RootAncestor() const { return FRootAncestor; }
    void SetRootAncestor(TComponent *Value) { FRootAncestor = Value; }
    // Asked for the ancestor of a child while writing against an ancestor.
    std::function<void(TWriter *Writer, TComponent *Component, const QString &Name, TComponent *&Ancestor,
                       TComponent *&RootAncestor)>
        OnFindAncestor;

    // Writes Root with everything it owns; only what differs from Ancestor (of
    // the same class) and from the defaults is written.
    void WriteDescendent(TComponent *Root, TComponent *AAncestor);
    void WriteRootComponent(TComponent *Root) { WriteDescendent(Root, nullptr); }
    void WriteComponent(TComponent *Component);
    void WriteSignature();
    void WritePrefix(quint8 Flags, int AChildPos);
    // Properties and children of Instance (what TComponent::WriteState calls).
    void WriteData(TComponent *Instance);
    void WriteProperties(TPersistent *Instance);
    void WriteCollection(TCollection *Value);

    void DefineProperty(const QString &Name, const TReaderProc &ReadData, const TWriterProc &WriteData,
                        bool HasData) override;
    void DefineBinaryProperty(const QString &Name, const TStreamProc &ReadData, const TStreamProc &WriteData,
                              bool HasData) override;

private:
    void WriteProperty(TPersistent *Instance, const TPropInfo *Prop);
    void WriteObjectProperty(TPersistent *Instance, const TPropInfo *Prop, const TPropInfo *AncestorProp);
    void WritePropName(const QString &Name);
    // How a reference to Component is written relative to the lookup root.
    QString ComponentValue(TComponent *Component) const;
    bool CollectionsEqual(TCollection *A, TCollection *B);

    TComponent *FRootAncestor = nullptr;
    QString FPropPath;                 // "Font." while writing a sub-object's properties
    QList<TComponent *> FAncestorList; // children of the ancestor, by position
    bool FAncestorListActive = false;  // writing the children of a component that has an ancestor
    int FAncestorPos = 0;
    int FChildPos = 0;
};

// ------------------------------------------------------------------ stream helpers

// Writes Instance as a stream ("TPF0", then the component), as the class library's
// TStream.WriteComponent; WriteDescendent against an ancestor of the same class.
void WriteComponent(QIODevice &Stream, TComponent *Instance);
void WriteDescendent(QIODevice &Stream, TComponent *Instance, TComponent *Ancestor);
// Reads a stream into Instance (or a new component of the stream's class, owned by
// nobody, when Instance is nullptr), as TStream.ReadComponent.
TComponent *ReadComponent(QIODevice &Stream, TComponent *Instance);
QByteArray ComponentToBytes(TComponent *Instance, TComponent *Ancestor = nullptr);
TComponent *BytesToComponent(const QByteArray &Bytes, TComponent *Instance);
// The class name written in a stream's first object header; the stream is left where it was.
QString ReadComponentClassName(QIODevice &Stream);

// An object that is not a component (a collection of breakpoints, say): the
// signature, its class name, its properties and, for a collection, its items.
void WritePersistent(QIODevice &Stream, TPersistent *Instance);
// Reads into Instance; the class name in the stream is not checked.
void ReadPersistent(QIODevice &Stream, TPersistent *Instance);

// Global loading brackets: roots read between Begin and Notify get Loaded only
// at Notify, after references between all of them are resolved.
void BeginGlobalLoading();
void NotifyGlobalLoading();
void EndGlobalLoading();

// References to components of other roots ("Form2.Button1") wait until a finder
// knows the root; GlobalFixupReferences retries them.
void GlobalFixupReferences();
void RemoveFixupReferences(TComponent *Root, const QString &RootName);
// Finders asked for a root by name (the screen's forms and data modules, a
// module's own finder); the last registered is asked first.
using TFindGlobalComponent = std::function<TComponent *(const QString &Name)>;
int RegisterFindGlobalComponentProc(TFindGlobalComponent Proc);
void UnregisterFindGlobalComponentProc(int Handle);
TComponent *FindGlobalComponent(const QString &Name);

} // namespace vel
