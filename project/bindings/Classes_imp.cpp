// Classes: TComponent, the string lists and collections.
#include "project/bindings/ClassLibraryImp.h"
#include "platform/rtl/StringList.h"
#include "platform/vcl/Collection.h"
#include "platform/vcl/Component.h"
#include "platform/vcl/Streams.h"
#include "engine/registry/ScriptExceptions.h"
#include "platform/rtl/CodePage.h"
#include <QStringDecoder>

namespace vel {

namespace {

// A line's object: an object a script holds comes back as that object; an integer
// a script stored comes back as the integer (never taken for an object).
Variant StringsObject(TStrings *S, int Index)
{
    return PointerToVariant(S->Objects(Index));
}
// Turns a script's value into the pointer a list stores beside a line. A value holding an object
// gives that object; a number is stored as the pointer's own bits, so 5 becomes address 5 and must
// never be dereferenced.
void *ObjectOfValue(const Variant &V)
{
    if (VarToInterface(V))
        return VarToObject(V);
    // Null and Empty are tested before the integer conversion and give nullptr. The number 0 gives
    // nullptr too, so a stored 0 cannot be told from no object.
    const Variant &v = GetRefVariant(V);
    return v.IsNull() || v.IsEmpty() ? nullptr : reinterpret_cast<void *>(static_cast<intptr_t>(v.AsInt64()));
}
// StringsIndexOfObject converts its argument the same way, so a number added here is looked up
// later by the same pointer value. Change the conversion in ObjectOfValue, not in one of the two.
int StringsAddObject(TStrings *S, const QString &Text, Variant Obj) { return S->AddObject(Text, ObjectOfValue(Obj)); }
void StringsLoadFromFile(TStrings *S, const QString &FileName) { S->LoadFromFile(FileName); }
void StringsSaveToFile(TStrings *S, const QString &FileName) { S->SaveToFile(FileName); }
void StringsAssign(TStrings *S, TPersistent *Source) { S->Assign(Source); }
// A list's text in a stream is the system's 8-bit text, as the scripts' other streams hold
// text; one with a character that page lacks goes as UTF-8 behind its byte order mark, which
// reading honours (as it does UTF-16's), so nothing is lost either way.
void StringsSaveToStream(TStrings *S, TObject *Target)
{
    TStream *stream = TStream::Of(Target, QStringLiteral("SaveToStream"));
    const QString text = S->Text();
    stream->WriteBuffer(CanEncode(text, AnsiCodePage) ? StringToAnsi(text) : "\xEF\xBB\xBF" + text.toUtf8());
}
void StringsLoadFromStream(TStrings *S, TObject *Source)
{
    TStream *stream = TStream::Of(Source, QStringLiteral("LoadFromStream"));
    QByteArray bytes;
    // Reads from the current position to the end, not the whole stream: at position 10 of a
    // 25-byte stream it takes 15 bytes. A script that has just written the stream must move back
    // before loading from it.
    stream->Read(bytes, stream->Size() - stream->Position());
    // The mark chooses the decoding and is cut off first, three bytes for UTF-8 and two for either
    // UTF-16 order, so that it does not end up as a character of the first line. Bytes without a
    // mark are taken as the system's 8-bit text.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        S->SetText(QString::fromUtf8(bytes.mid(3)));
    else if (bytes.startsWith("\xFF\xFE"))
        S->SetText(QStringDecoder(QStringDecoder::Utf16LE).decode(bytes.mid(2)));
    else if (bytes.startsWith("\xFE\xFF"))
        S->SetText(QStringDecoder(QStringDecoder::Utf16BE).decode(bytes.mid(2)));
    else
        S->SetText(AnsiToString(bytes));
}
int StringsIndexOfObject(TStrings *S, Variant Obj) { return S->IndexOfObject(ObjectOfValue(Obj)); }

TObject *NewStringList()
{
    auto *list = new TStringList;
    // Noting the object is what allows FreeObject to delete it; without this a script's Free on
    // its own list would raise EInvalidOperation.
    NoteScriptMadeObject(list);
    return list;
}

// Free: a component goes with its owner's notification; another object only when a script made it.
void FreeObject(TObject *Instance, int, Variant *, Variant &Result)
{
    // Free has no value to return, so the result is emptied before any of the paths below can
    // leave.
    Result.Clear();
    // Components are handled first and return here, so they never reach the set of script-made
    // objects.
    if (auto *c = dynamic_cast<TComponent *>(Instance)) {
        c->Free();
        return;
    }
    // A null instance fails the cast above and stops at this test, so Free on null does nothing.
    // For other objects FreeScriptMadeObject both decides and deletes; false means the object was
    // not in the set.
    if (Instance && !FreeScriptMadeObject(Instance))
        throw EInvalidOperation(QStringLiteral("%1 belongs to its owner and is freed with it").arg(Instance->ClassName()));
}

Variant CollectionItem(TCollection *C, int Index) { return VarFromObject(C->Items(Index)); }

// ---- streams: a script's buffer is a text whose characters are the bytes in the
// system's 8-bit code page (Chr(200) is the byte 200) ----
QByteArray BufferBytes(const QString &Buffer, int Count)
{
    // QString::left returns the whole string for a negative count, so without this check -1 would
    // write the entire buffer.
    if (Count < 0)
        throw EStreamError(QStringLiteral("A stream count cannot be negative (%1)").arg(Count));
    // Count is applied to characters before they are encoded. With the buffer 'abc', a count of 2
    // gives the bytes of 'ab', and a count of 5 gives those of all three characters without an
    // error.
    return StringToAnsi(Buffer.left(Count));
}
// Buffer is an output: its old text is replaced by the bytes read, decoded from the system's code
// page. The result is the count the stream reports, which the script should compare with Count to
// notice a short read.
int StreamRead(TStream *S, QString &Buffer, int Count)
{
    QByteArray bytes;
    const qint64 n = S->Read(bytes, Count);
    Buffer = AnsiToString(bytes);
    return int(n);
}
// A count beyond the buffer's length is cut to it, so 'abc' with 5 offers only the text's own
// bytes to the stream. The result is what the stream says it wrote.
int StreamWrite(TStream *S, const QString &Buffer, int Count) { return int(S->Write(BufferBytes(Buffer, Count))); }
// Unlike StreamRead, this returns no count to the script; only the buffer comes back.
void StreamReadBuffer(TStream *S, QString &Buffer, int Count) { Buffer = AnsiToString(S->ReadBuffer(Count)); }
void StreamWriteBuffer(TStream *S, const QString &Buffer, int Count)
{
    // Checked before anything reaches the stream, so a short buffer writes nothing: 'abc' with 5
    // stops here, where StreamWrite would go on with three characters. A negative count passes
    // this test and is refused by BufferBytes.
    if (Buffer.size() < Count)
        throw EWriteError(QStringLiteral("Stream write error"));
    S->WriteBuffer(BufferBytes(Buffer, Count));
}
int StreamSeek(TStream *S, int Offset, int Origin) { return int(S->Seek(Offset, Origin)); }
int StreamCopyFrom(TStream *S, TObject *Source, int Count)
{
    // Source arrives as a plain object because that is how scripts hand objects over; TStream::Of
    // gives the stream behind it, with the method's name passed along.
    TStream *source = TStream::Of(Source, QStringLiteral("CopyFrom"));
    return int(S->CopyFrom(source, Count));
}
int StreamPosition(TStream *S) { return int(S->Position()); }
void StreamSetPosition(TStream *S, int Value) { S->SetPosition(Value); }
int StreamSize(TStream *S) { return int(S->Size()); }
void StreamSetSize(TStream *S, int Value) { S->SetSize(Value); }
void MemoryLoadFromStream(TMemoryStream *S, TObject *Source)
{
    S->LoadFromStream(TStream::Of(Source, QStringLiteral("LoadFromStream")));
}
void MemorySaveToStream(TMemoryStream *S, TObject *Target)
{
    S->SaveToStream(TStream::Of(Target, QStringLiteral("SaveToStream")));
}
void MemoryLoadFromFile(TMemoryStream *S, const QString &FileName) { S->LoadFromFile(FileName); }
void MemorySaveToFile(TMemoryStream *S, const QString &FileName) { S->SaveToFile(FileName); }
void MemoryClear(TMemoryStream *S) { S->Clear(); }
QString StringDataString(TStringStream *S) { return S->DataString(); }
QString StringReadString(TStringStream *S, int Count) { return S->ReadString(Count); }
void StringWriteString(TStringStream *S, const QString &Text) { S->WriteString(Text); }

TObject *NewStringStream(const QString &Text)
{
    auto *s = new TStringStream(Text);
    NoteScriptMadeObject(s);
    return s;
}
TObject *NewFileStream(const QString &FileName, int Mode)
{
    // If the constructor throws, for instance because the file cannot be opened, the line below is
    // not reached and no dead pointer enters the set.
    auto *s = new TFileStream(FileName, Mode);
    NoteScriptMadeObject(s);
    return s;
}

// Adds the stream classes to the same unit as the rest of Classes; Body calls it near its end.
// Members shared by all streams are bound on the base class, and each concrete class gets its own
// constructor and extras.
void StreamBindings(TBindingUnit &u)
{
    const TClass stream = TStream::StaticClass();
    const TClass memory = TMemoryStream::StaticClass();
    const TClass text = TStringStream::StaticClass();
    const TClass file = TFileStream::StaticClass();
    u.Classes({stream, memory, text, file});
    u.MethodFn<&StreamRead>(stream, "Read");
    u.MethodFn<&StreamWrite>(stream, "Write");
    u.MethodFn<&StreamReadBuffer>(stream, "ReadBuffer");
    u.MethodFn<&StreamWriteBuffer>(stream, "WriteBuffer");
    u.MethodFn<&StreamSeek>(stream, "Seek");
    u.MethodFn<&StreamCopyFrom>(stream, "CopyFrom");
    // Position takes no index, so the setter finds the new value in a[0]. Both directions go
    // through the int helpers above, which keeps the script's side in plain integers.
    u.PropertyFn(stream, "Position", 0, false, [](TObject *o, TArgs) { return Variant(StreamPosition(thunk::SelfAs<TStream>(o))); },
                 [](TObject *o, TArgs a) { StreamSetPosition(thunk::SelfAs<TStream>(o), thunk::FromVariant<int>(a[0])); });
    u.PropertyFn(stream, "Size", 0, false, [](TObject *o, TArgs) { return Variant(StreamSize(thunk::SelfAs<TStream>(o))); },
                 [](TObject *o, TArgs a) { StreamSetSize(thunk::SelfAs<TStream>(o), thunk::FromVariant<int>(a[0])); });
    // The memory stream needs no constructor arguments, so the shared template makes and notes it;
    // the string and file streams have their own functions because they take some.
    u.ConstructorFn<&NewScriptObject<TMemoryStream>>(memory);
    u.MethodFn<&MemoryLoadFromStream>(memory, "LoadFromStream");
    u.MethodFn<&MemorySaveToStream>(memory, "SaveToStream");
    u.MethodFn<&MemoryLoadFromFile>(memory, "LoadFromFile");
    u.MethodFn<&MemorySaveToFile>(memory, "SaveToFile");
    u.MethodFn<&MemoryClear>(memory, "Clear");
    // The same helper that serves the Size property's setter, so calling SetSize and assigning
    // Size have one effect.
    u.MethodFn<&StreamSetSize>(memory, "SetSize");
    u.ConstructorFn<&NewStringStream>(text);
    // Only a getter is given; scripts change the text through WriteString or the stream's own
    // writing methods.
    u.PropertyFn(text, "DataString", 0, false,
                 [](TObject *o, TArgs) { return Variant(StringDataString(thunk::SelfAs<TStringStream>(o))); });
    u.MethodFn<&StringReadString>(text, "ReadString");
    u.MethodFn<&StringWriteString>(text, "WriteString");
    u.ConstructorFn<&NewFileStream>(file);
    // Each constant is cast to int so that it reaches the script as the plain number that Seek and
    // the file stream's constructor take.
    u.Consts({{"soFromBeginning", Variant(int(soFromBeginning))}, {"soFromCurrent", Variant(int(soFromCurrent))},
              {"soFromEnd", Variant(int(soFromEnd))}, {"fmCreate", Variant(int(fmCreate))},
              {"fmOpenRead", Variant(int(fmOpenRead))}, {"fmOpenWrite", Variant(int(fmOpenWrite))},
              {"fmOpenReadWrite", Variant(int(fmOpenReadWrite))}, {"fmShareCompat", Variant(int(fmShareCompat))},
              {"fmShareExclusive", Variant(int(fmShareExclusive))}, {"fmShareDenyWrite", Variant(int(fmShareDenyWrite))},
              {"fmShareDenyRead", Variant(int(fmShareDenyRead))}, {"fmShareDenyNone", Variant(int(fmShareDenyNone))}});
}

void Body(TBindingUnit &u)
{
    const TClass component = TComponent::StaticClass();
    const TClass strings = StringsClass();
    const TClass list = StringListClass();
    const TClass collection = TCollection::StaticClass();
    u.Classes({PersistentClass(), component, strings, list, collection, TCollectionItem::StaticClass()});

    // Bound with the raw script signature because FreeObject needs the instance itself, whatever
    // its class, to decide how it may be freed.
    u.ScriptMethod(PersistentClass(), "Free", &FreeObject);
    u.ComponentConstructor(component);
    u.Method<&TComponent::FindComponent>(component, "FindComponent");
    u.IndexedProperty<&TComponent::Components>(component, "Components");
    u.Property<&TComponent::ComponentCount>(component, "ComponentCount");
    u.Property<&TComponent::Owner>(component, "Owner");

    // Only the concrete list gets a constructor. The members below are bound on the strings base,
    // while sorting belongs to the concrete list.
    u.ConstructorFn<&NewStringList>(list);
    u.Method<&TStrings::Add>(strings, "Add");
    u.MethodFn<&StringsAddObject>(strings, "AddObject");
    u.Method<&TStrings::Insert>(strings, "Insert");
    u.Method<&TStrings::Delete>(strings, "Delete");
    u.Method<&TStrings::Clear>(strings, "Clear");
    u.Method<&TStrings::BeginUpdate>(strings, "BeginUpdate");
    u.Method<&TStrings::EndUpdate>(strings, "EndUpdate");
    u.Method<&TStrings::IndexOf>(strings, "IndexOf");
    u.Method<&TStrings::IndexOfName>(strings, "IndexOfName");
    u.MethodFn<&StringsIndexOfObject>(strings, "IndexOfObject");
    u.Method<&TStrings::Exchange>(strings, "Exchange");
    u.Method<&TStrings::Move>(strings, "Move");
    u.MethodFn<&StringsLoadFromFile>(strings, "LoadFromFile");
    u.MethodFn<&StringsSaveToFile>(strings, "SaveToFile");
    u.MethodFn<&StringsLoadFromStream>(strings, "LoadFromStream");
    u.MethodFn<&StringsSaveToStream>(strings, "SaveToStream");
    u.MethodFn<&StringsAssign>(strings, "Assign");
    u.Property<&TStrings::Count>(strings, "Count");
    u.IndexedProperty<&TStrings::Strings, &TStrings::SetStrings>(strings, "Strings", true);
    // One index argument, and helper functions instead of the members themselves, because the
    // stored pointer has to be converted to and from a script value on the way.
    u.PropertyFn(strings, "Objects", 1, false,
                 [](TObject *o, TArgs a) { return StringsObject(thunk::SelfAs<TStrings>(o), thunk::FromVariant<int>(a[0])); },
                 [](TObject *o, TArgs a) {
                     // Arguments arrive last first, so the assigned value comes before the index:
                     // Objects[2] := X gives X in a[0] and 2 in a[1]. Swapping them would use the
                     // value as the index.
                     thunk::SelfAs<TStrings>(o)->SetObjects(thunk::FromVariant<int>(a[1]), ObjectOfValue(a[0]));
                 });
    u.IndexedProperty<&TStrings::Names>(strings, "Names");
    u.IndexedProperty<&TStrings::Values, &TStrings::SetValues>(strings, "Values");
    u.IndexedProperty<&TStrings::ValueFromIndex, &TStrings::SetValueFromIndex>(strings, "ValueFromIndex");
    u.Property<&TStrings::Text, &TStrings::SetText>(strings, "Text");
    u.Property<&TStrings::CommaText, &TStrings::SetCommaText>(strings, "CommaText");
    u.Property<&TStrings::DelimitedText, &TStrings::SetDelimitedText>(strings, "DelimitedText");
    u.Property<&TStrings::Delimiter, &TStrings::SetDelimiter>(strings, "Delimiter");
    u.Method<&TStringList::Sort>(list, "Sort");
    u.Property<&TStringList::Sorted, &TStringList::SetSorted>(list, "Sorted");

    u.Method<&TCollection::Add>(collection, "Add");
    u.Method<&TCollection::Clear>(collection, "Clear");
    u.Method<&TCollection::BeginUpdate>(collection, "BeginUpdate");
    u.Method<&TCollection::EndUpdate>(collection, "EndUpdate");
    u.Property<&TCollection::Count>(collection, "Count");
    // Read-only: the getter wraps the item as an object value, and items are added through Add.
    u.PropertyFn(collection, "Items", 1, true, [](TObject *o, TArgs a) {
        return CollectionItem(thunk::SelfAs<TCollection>(o), thunk::FromVariant<int>(a[0]));
    });
    u.Property<&TCollectionItem::Index, &TCollectionItem::SetIndex>(TCollectionItem::StaticClass(), "Index");
    u.Property<&TCollectionItem::Collection>(TCollectionItem::StaticClass(), "Collection");

    u.Consts({{"dupIgnore", Variant(int(dupIgnore))}, {"dupAccept", Variant(int(dupAccept))},
              {"dupError", Variant(int(dupError))}});
    StreamBindings(u);
    // The script exception is constructed with its message and noted like the other script-made
    // objects, so a script that creates one without raising it can free it.
    u.Classes({TScriptException::StaticClass()});
    u.ConstructorFn<&NewScriptExceptionObject<TScriptException>>(TScriptException::StaticClass());
}

} // namespace

TBindingUnit &Classes_imp()
{
    // The unit is constructed on the first call and the same one is returned afterwards, so what
    // Initialize set up is what Finalize undoes.
    static TBindingUnit unit(QStringLiteral("Classes_imp"), Body);
    return unit;
}

} // namespace vel
