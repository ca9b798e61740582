/*
 * Keeps one bit for each of the 65536 UTF-16 code units, so adding or testing a character touches
 * one bit, while copying, comparing, counting and listing go through the whole map.
 */
#pragma once
// A set of UTF-16 characters: the character-set values the source utilities
// build and the terminator set of here-documents.
#include <QChar>
#include <QString>
#include <bitset>
#include <memory>

namespace vel {

class TCharSet {
public:
    TCharSet() : FBits(std::make_unique<std::bitset<65536>>()) {}
    TCharSet(const TCharSet &o) : FBits(std::make_unique<std::bitset<65536>>(*o.FBits)) {}
    TCharSet &operator=(const TCharSet &o) { *FBits = *o.FBits; return *this; }
    // Moving hands over the bitmap and leaves the source without one; after that it may only be
    // destroyed or move-assigned.
    TCharSet(TCharSet &&) noexcept = default;
    TCharSet &operator=(TCharSet &&) noexcept = default;

    bool Contains(QChar c) const { return FBits->test(c.unicode()); }
    void Include(QChar c) { FBits->set(c.unicode()); }
    void IncludeRange(char16_t from, char16_t to)
    {
        // The counter is wider than char16_t, which would wrap after 0xFFFF and never end the
        // loop. A reversed range adds nothing.
        for (unsigned c = from; c <= to; ++c)
            FBits->set(c);
    }
    void Include(const QString &chars)
    {
        for (QChar c : chars)
            Include(c);
    }
    void Clear() { FBits->reset(); }
    bool IsEmpty() const { return FBits->none(); }
    int Count() const { return int(FBits->count()); }
    bool operator==(const TCharSet &o) const { return *FBits == *o.FBits; }
    // The members in ascending order.
    QString ToString() const
    {
        QString r;
        for (unsigned c = 0; c < 65536; ++c)
            if (FBits->test(c))
                r += QChar(char16_t(c));
        return r;
    }

private:
    std::unique_ptr<std::bitset<65536>> FBits;
};

} // namespace vel
