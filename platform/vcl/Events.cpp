// Event handler codes (native, closures, handlers known only by name) and the errors of a
// mismatched handler.
#include "platform/vcl/Events.h"
#include <QMutex>
#include <QMutexLocker>

namespace vel {

namespace detail {

// Supports event handlers: it takes parameter names out of a signature's text, raises the errors
// for handlers that do not fit, makes type information for event types, and gives out code objects
// for handlers known only by name. Those come from a table of weak pointers behind a mutex, so a
// code lives only as long as someone holds it.
QStringList ParamNamesOf(const char *signature)
{
    const QString text = QString::fromLatin1(signature);
    const qsizetype open = text.indexOf(QLatin1Char('('));
    // The last bracket, so that brackets inside a parameter's type stay within the list.
    const qsizetype close = text.lastIndexOf(QLatin1Char(')'));
    QStringList names;
    if (open < 0 || close <= open)
        return names;
    // A comma inside angle or round brackets does not split: "(QMap<int, int> Map, int Row)" gives
    // Map and Row.
    int depth = 0;
    QString piece;
    const auto flush = [&names](const QString &p) {
        qsizetype end = p.size();
        while (end > 0 && p[end - 1].isSpace())
            --end;
        qsizetype start = end;
        while (start > 0 && (p[start - 1].isLetterOrNumber() || p[start - 1] == QLatin1Char('_')))
            --start;
        const QString name = p.mid(start, end - start);
        // An empty list and "(void)" both give no names.
        if (!name.isEmpty() && name != QLatin1String("void"))
            names.append(name);
    };
    for (qsizetype i = open + 1; i < close; ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('<') || c == QLatin1Char('('))
            ++depth;
        else if (c == QLatin1Char('>') || c == QLatin1Char(')'))
            --depth;
        if (c == QLatin1Char(',') && depth == 0) {
            flush(piece);
            piece.clear();
        } else {
            piece.append(c);
        }
    }
    flush(piece);
    return names;
}

void RaiseSignatureMismatch(const TEventFrame &frame, const std::type_info &)
{
    throw EInvalidCast(QStringLiteral("Event handler does not match the event type %1")
                           .arg(frame.Type ? frame.Type->Name : QStringLiteral("?")));
}

void RaiseWrongHandlerObject(const TObject *data)
{
    throw EInvalidCast(QStringLiteral("Event handler called on an object of the wrong class (%1)")
                           .arg(data ? data->ClassName() : QStringLiteral("nil")));
}

const TTypeInfo *MakeMethodTypeInfo(const TEventTypeInfo *event)
{
    auto *t = new TTypeInfo; // lives as long as the event type
    t->Kind = tkMethod;
    t->Name = event->Name;
    t->EventType = event;
    return t;
}

} // namespace detail

namespace {

class TNamedMethodCode final : public TMethodCode {
public:
    explicit TNamedMethodCode(QString name) : FName(std::move(name)) {}
    // Calling such a handler does nothing; it only carries its name.
    void Invoke(TObject *, TEventFrame &) const override {}
    QString MethodName() const override { return FName; }

private:
    QString FName;
};

} // namespace

std::shared_ptr<const TMethodCode> NamedMethodCode(const QString &name)
{
    static QMutex lock;
    static QHash<QString, std::weak_ptr<const TMethodCode>> codes;
    // Held from look-up to store, so two threads asking for one name get the same object.
    QMutexLocker guard(&lock);
    // A new name gets an empty weak pointer here, so new and expired entries take the same path
    // below.
    std::weak_ptr<const TMethodCode> &slot = codes[name];
    if (auto code = slot.lock())
        return code;
    auto code = std::make_shared<const TNamedMethodCode>(name);
    slot = code;
    if (codes.size() > 4096) // forget names nobody holds any more
        codes.removeIf([](const auto &it) { return it.value().expired(); });
    return code;
}

} // namespace vel
