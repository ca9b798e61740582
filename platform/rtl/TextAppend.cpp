// In-place appends to a text shared with other holders: the used length in the buffer's header,
// claimed atomically, and terminated copies for readers that look for the zero.
#include "platform/rtl/TextAppend.h"
#include <atomic>
#include <cstring>

namespace vel {

namespace {

static_assert(QT_VERSION_MAJOR == 6, "the used length is kept in Qt 6's array header");
static_assert(sizeof(QArrayData::ArrayOptions) == sizeof(quint32));

// Bit 0 is Qt's CapacityReserved; the used length is kept in the 31 bits above it. Qt
// copies the option bits into a buffer it makes from another one, so a fresh buffer may
// carry any length there: that is harmless, since its holders all start with one length
// and only the claim below lets one of them grow in place.
constexpr quint32 QtOptionBits = 1;
constexpr qsizetype NoUsedLength = 0x7fffffff; // never a holder's length (see AppendText)

std::atomic_ref<quint32> OptionWord(QArrayData *header)
{
    return std::atomic_ref<quint32>(*reinterpret_cast<quint32 *>(&header->flags));
}

QArrayData *Header(const QString &text)
{
    return const_cast<QString &>(text).data_ptr().d_ptr();
}

// Claims [from, to) for the holder of length from: true when from is the used length.
bool ClaimUsedLength(QArrayData *header, qsizetype from, qsizetype to)
{
    auto word = OptionWord(header);
    quint32 seen = word.load(std::memory_order_relaxed);
    if (qsizetype(seen >> 1) != from)
        return false;
    const quint32 want = (seen & QtOptionBits) | (quint32(to) << 1);
    return word.compare_exchange_strong(seen, want, std::memory_order_acq_rel);
}

// Called by the only holder of its buffer.
void SetUsedLength(QArrayData *header, qsizetype used)
{
    auto word = OptionWord(header);
    const quint32 seen = word.load(std::memory_order_relaxed);
    const quint32 length = quint32(used < NoUsedLength ? used : NoUsedLength);
    word.store((seen & QtOptionBits) | (length << 1), std::memory_order_release);
}

// Whether text may write n characters past its end while other holders keep its buffer.
bool MayGrowShared(const QString &text, qsizetype n)
{
    const auto &d = text.data_ptr();
    return Header(text) && d.isShared() && d.freeSpaceAtEnd() >= n && d.size + n < NoUsedLength;
}

} // namespace

bool AppendFitsInPlace(const QString &text, qsizetype n)
{
    const auto &d = text.data_ptr();
    if (n == 0 || (Header(text) && !d.isShared() && d.freeSpaceAtEnd() >= n))
        return true;
    return MayGrowShared(text, n) && qsizetype(OptionWord(Header(text)).load(std::memory_order_relaxed) >> 1) == d.size;
}

void AppendText(QString &text, QStringView tail)
{
    const qsizetype n = tail.size();
    if (n == 0)
        return;
    auto &d = text.data_ptr();
    const qsizetype size = d.size;
    // Every holder's characters lie below the used length, so the tail (even a view of
    // this buffer) does not overlap the room written.
    if (MayGrowShared(text, n) && ClaimUsedLength(Header(text), size, size + n)) {
        char16_t *p = d.data();
        std::memcpy(p + size, tail.data(), size_t(n) * sizeof(char16_t));
        p[size + n] = u'\0'; // within the allocation: Qt keeps room for the zero
        d.size = size + n;
        return;
    }
    text.append(tail.data(), n); // copies the characters: never shares another buffer
    if (QArrayData *own = text.data_ptr().d_ptr(); own && !text.data_ptr().isShared())
        SetUsedLength(own, text.size());
}

const char16_t *TerminatedText(QString &text)
{
    auto &d = text.data_ptr();
    if (d.d_ptr() && (d.isShared() || d.data()[d.size] != u'\0'))
        text = QString(text.constData(), text.size());
    return reinterpret_cast<const char16_t *>(text.utf16());
}

} // namespace vel
