// Feeds arbitrary bytes to the component stream reader and the text converters:
// anything may fail with an exception of ours, nothing may crash or read out of bounds.
#include "platform/rtl/StringList.h"
#include "platform/vcl/ClassRegistry.h"
#include "platform/vcl/Collection.h"
#include "platform/vcl/Filer.h"
#include "platform/vcl/ObjectText.h"
#include "platform/vcl/VariantValue.h"
#include <QBuffer>

namespace {

using namespace vel;

VEL_ENUM(TFuzzKind, fkOne, fkTwo, fkThree)
VEL_SET(TFuzzKinds, TFuzzKind)

class TFuzzItem : public TCollectionItem {
    VEL_CLASS(TFuzzItem, TCollectionItem)
public:
    explicit TFuzzItem(TCollection *c) : TCollectionItem(c) {}
    QString Text;
    qint32 Number = 0;
};

class TFuzzComponent : public TComponent {
    VEL_CLASS(TFuzzComponent, TComponent)
public:
    explicit TFuzzComponent(TComponent *owner)
        : TComponent(owner), FItems(new TCollection(TFuzzItem::StaticClass())), FLines(new TStringList)
    {
    }
    ~TFuzzComponent() override
    {
        delete FLines;
        delete FItems;
    }
    void GetChildren(const TGetChildProc &proc, TComponent *) override
    {
        for (TComponent *c : ComponentList())
            proc(c);
    }
    qint32 Number = 0;
    TFuzzKind Kind = fkOne;
    TFuzzKinds Kinds;
    QString Text;
    double Real = 0;
    qint64 Big = 0;
    Variant Value;
    TComponent *Link = nullptr;
    TMethod OnEvent;
    TCollection *Items() const { return FItems; }
    void SetItems(TCollection *v) { FItems->Assign(v); }
    TStrings *Lines() const { return FLines; }
    void SetLines(TStrings *v) { FLines->Assign(v); }

protected:
    void Notification(TComponent *c, TOperation op) override
    {
        TComponent::Notification(c, op);
        if (op == opRemove && c == Link)
            Link = nullptr;
    }

private:
    TCollection *FItems;
    TStringList *FLines;
};

VEL_PUBLISHED(TFuzzItem)
{
    p.Property("Text", &TFuzzItem::Text);
    p.Property("Number", &TFuzzItem::Number);
}

VEL_PUBLISHED(TFuzzComponent)
{
    p.Property("Number", &TFuzzComponent::Number);
    p.Property("Kind", &TFuzzComponent::Kind);
    p.Property("Kinds", &TFuzzComponent::Kinds);
    p.Property("Text", &TFuzzComponent::Text);
    p.Property("Real", &TFuzzComponent::Real);
    p.Property("Big", &TFuzzComponent::Big);
    p.Property("Value", &TFuzzComponent::Value);
    p.Property("Link", &TFuzzComponent::Link);
    p.Property("Items", &TFuzzComponent::Items, &TFuzzComponent::SetItems);
    p.Property("Lines", &TFuzzComponent::Lines, &TFuzzComponent::SetLines);
    p.Event<TNotifyEvent>("OnEvent", &TFuzzComponent::OnEvent);
}

// A valid stream with every kind of value, which inputs mutate to reach deep paths.
const QByteArray &Seed()
{
    static const QByteArray seed = ObjectTextToBinary(QStringLiteral(
        "object Root: TFuzzComponent\r\n"
        "  Number = 300\r\n  Kind = fkTwo\r\n  Kinds = [fkOne, fkThree]\r\n"
        "  Text = 'abc'#13#10'def'\r\n  Real = 1.500000000000000000\r\n  Big = 1099511627776\r\n"
        "  Value = 'v'\r\n  Link = Child\r\n  OnEvent = Handler\r\n"
        "  Items = <\r\n    item\r\n      Text = 'i'\r\n      Number = 2\r\n    end>\r\n"
        "  Lines.Strings = (\r\n    'one'\r\n    'two')\r\n"
        "  object Child: TFuzzComponent\r\n    Link = Owner\r\n  end\r\n"
        "end\r\n"));
    return seed;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool registered = (RegisterClass(TFuzzComponent::StaticClass()), true);
    (void)registered;
    QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    if (size > 1 && (data[0] & 2)) {
        // Flip a few bytes of the seed and cut it somewhere.
        bytes = Seed();
        for (size_t i = 1; i + 1 < size && i < 16; i += 2)
            bytes[data[i] % bytes.size()] = char(data[i + 1]);
        if (data[0] & 4)
            bytes.truncate(data[size - 1] % bytes.size());
    } else if (size > 0 && (data[0] & 1)) {
        bytes = QByteArray("TPF0", 4) + bytes.mid(1);
    }
    try {
        TComponent *c = BytesToComponent(bytes, nullptr);
        c->Free();
    } catch (const Exception &) {
        // refused input is the expected outcome; the fuzzer looks for crashes
    }
    try {
        (void)ObjectBinaryToText(bytes);
    } catch (const Exception &) {
        // refused input is the expected outcome; the fuzzer looks for crashes
    }
    try {
        (void)ObjectTextToBinary(QString::fromUtf8(bytes.mid(4)));
    } catch (const Exception &) {
        // refused input is the expected outcome; the fuzzer looks for crashes
    }
    try {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        TValueReader reader(buffer);
        while (reader.BytesLeft() > 0)
            (void)ReadVariantValue(reader);
    } catch (const Exception &) {
        // refused input is the expected outcome; the fuzzer looks for crashes
    }
    GlobalFixupReferences();
    return 0;
}
