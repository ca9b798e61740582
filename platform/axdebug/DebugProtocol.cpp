// The debug wire's codec for both sides: messages framed by their length, fields written and read
// with their layout checked.
#include "platform/axdebug/DebugProtocol.h"
#include <QtEndian>

namespace vel::axdebug {

namespace {

// What each kind carries: integers before texts, and whether frames follow.
struct TLayout {
    int Ints;
    int Strs;
    bool Frames;
};

// Encode and DecodeBody both take a kind's fields from here, so the two directions cannot drift
// apart. A kind byte that names no enumerator matches no case and reaches the throw.
TLayout LayoutOf(TMsg k)
{
    switch (k) {
    case TMsg::Hello: return {1, 1, false};
    case TMsg::ApplicationAdded: return {1, 1, false};
    case TMsg::ApplicationRemoved: return {1, 0, false};
    case TMsg::DocumentAdded: return {2, 4, false};
    case TMsg::DocumentRemoved: return {1, 0, false};
    case TMsg::SetBreakpoint: return {4, 0, false};
    case TMsg::Stop: return {3, 1, true};
    case TMsg::Resume: return {2, 0, false};
    case TMsg::CauseBreak: return {0, 0, false};
    case TMsg::Evaluate: return {2, 1, false};
    case TMsg::EvaluateResult: return {2, 1, false};
    case TMsg::EvaluateAbort: return {1, 0, false};
    case TMsg::Output: return {0, 1, false};
    case TMsg::Ready: return {0, 0, false};
    }
    throw EProtocolError("unknown message kind");
}

void PutInt(QByteArray &b, int32_t v)
{
    char raw[4];
    qToLittleEndian(v, raw);
    b.append(raw, 4);
}

// The count is of UTF-8 bytes, not characters: "é" is written as the count 2 and two bytes, six in
// all.
void PutStr(QByteArray &b, const QString &s)
{
    const QByteArray u = s.toUtf8();
    PutInt(b, int32_t(u.size()));
    b.append(u);
}

// Reads fields in order from a body it only refers to, so the body must outlive the reader.
class TReader {
public:
    explicit TReader(const QByteArray &b) : FData(b) {}
    uint8_t Byte()
    {
        Need(1);
        return uint8_t(FData[FPos++]);
    }
    int32_t Int()
    {
        Need(4);
        const int32_t v = qFromLittleEndian<int32_t>(FData.constData() + FPos);
        FPos += 4;
        return v;
    }
    QString Str()
    {
        const int32_t n = Int();
        if (n < 0)
            throw EProtocolError("negative text length");
        Need(n);
        QString s = QString::fromUtf8(FData.constData() + FPos, n);
        FPos += n;
        return s;
    }
    bool AtEnd() const { return FPos == FData.size(); }

private:
    void Need(qsizetype n)
    {
        // FPos never passes the end, so the subtraction cannot go negative, whereas adding a large
        // n to FPos might overflow.
        if (n > FData.size() - FPos)
            throw EProtocolError("message ends early");
    }
    const QByteArray &FData;
    qsizetype FPos = 0;
};

// An index above 2 falls to the last field, so a layout may ask for at most four integers and four
// texts.
int32_t &IntField(TMessage &m, int i) { return i == 0 ? m.A : i == 1 ? m.B : i == 2 ? m.C : m.D; }
QString &StrField(TMessage &m, int i) { return i == 0 ? m.S1 : i == 1 ? m.S2 : i == 2 ? m.S3 : m.S4; }

} // namespace

QByteArray Encode(const TMessage &M)
{
    const TLayout l = LayoutOf(M.Kind);
    // The copy is there because IntField and StrField hand out non-const references, which
    // DecodeBody needs for writing.
    TMessage m = M;
    QByteArray body;
    body.append(char(ProtocolVersion));
    body.append(char(M.Kind));
    for (int i = 0; i < l.Ints; ++i)
        PutInt(body, IntField(m, i));
    for (int i = 0; i < l.Strs; ++i)
        PutStr(body, StrField(m, i));
    if (l.Frames) {
        PutInt(body, int32_t(M.Frames.size()));
        for (const TStackFrame &f : M.Frames) {
            PutStr(body, f.Description);
            PutInt(body, f.Document);
            PutInt(body, f.Line);
            PutInt(body, f.CharPosition);
        }
    }
    QByteArray out;
    // The prefix does not count itself: a Resume has a body of 2 + 2 * 4 = 10 bytes and goes out
    // as 14.
    PutInt(out, int32_t(body.size()));
    return out + body;
}

TMessage DecodeBody(const QByteArray &Body)
{
    TReader r(Body);
    // Checked before the kind, since another version may lay its fields out differently.
    if (r.Byte() != ProtocolVersion)
        throw EProtocolError("protocol version differs");
    TMessage m;
    m.Kind = TMsg(r.Byte());
    const TLayout l = LayoutOf(m.Kind);
    for (int i = 0; i < l.Ints; ++i)
        IntField(m, i) = r.Int();
    for (int i = 0; i < l.Strs; ++i)
        StrField(m, i) = r.Str();
    if (l.Frames) {
        const int32_t n = r.Int();
        if (n < 0 || uint32_t(n) > MaxFrames)
            throw EProtocolError("bad frame count");
        for (int32_t i = 0; i < n; ++i) {
            TStackFrame f;
            f.Description = r.Str();
            f.Document = r.Int();
            f.Line = r.Int();
            f.CharPosition = r.Int();
            m.Frames.append(f);
        }
    }
    // A body longer than its kind's fields is refused, not cut short.
    if (!r.AtEnd())
        throw EProtocolError("trailing bytes");
    return m;
}

// An empty result means the message is still incomplete and leaves Buffer as it was; append more
// bytes and call again.
std::optional<TMessage> TakeMessage(QByteArray &Buffer)
{
    if (Buffer.size() < 4)
        return std::nullopt;
    const uint32_t n = qFromLittleEndian<uint32_t>(Buffer.constData());
    // Two bytes are the least a body can have, version and kind. Testing before the wait below
    // refuses an oversized length at once instead of buffering towards it.
    if (n > MaxMessageSize || n < 2)
        throw EProtocolError("bad message length");
    if (uint32_t(Buffer.size() - 4) < n)
        return std::nullopt;
    const QByteArray body = Buffer.mid(4, n);
    // Removed before decoding, so a body that raises is already gone from Buffer, while a bad
    // length stays at its front.
    Buffer.remove(0, 4 + n);
    return DecodeBody(body);
}

} // namespace vel::axdebug
