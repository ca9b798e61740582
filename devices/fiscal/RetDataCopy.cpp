// TRetDataCopy: the component's own copy of a command's result block, its texts decoded and kept.
#include "devices/fiscal/RetDataCopy.h"
#include "platform/rtl/CodePage.h"
#include <algorithm>
#include <cstring>

namespace vel {

namespace {
// A null pointer counts as an empty text, and a non-null one must end in a zero byte. Assign can
// therefore take a block whose command filled in no texts.
std::string Text(const char *p) { return p ? std::string(p) : std::string(); }
QString Decoded(const std::string &s) { return DecodeCodePage(s.data(), qsizetype(s.size()), CodePage::Windows1251); }
} // namespace

// Works in three stages: copy the texts out, overwrite the block and the strings, then aim the
// pointers at the new strings. Count is clamped first because it bounds the loop over RetItem: -1
// gives 0, and a value above CASHREG_MAX_ITEMS gives that maximum.
void TRetDataCopy::Assign(const TRetData &source)
{
    // The source may be our own block: take the texts before overwriting anything.
    const int count = std::clamp<int>(source.Count, 0, CASHREG_MAX_ITEMS);
    std::string cmdName = Text(source.CmdName), sendStr = Text(source.SendStr), whole = Text(source.Whole);
    std::array<std::string, CASHREG_MAX_ITEMS> items;
    for (int k = 0; k < count; ++k)
        items[size_t(k)] = Text(source.RetItem[k]);
    // This brings in the source's raw Count and pointers, so the clamped count is put back next
    // and Point() must run last.
    FData = source;
    FData.Count = count;
    FCmdName = std::move(cmdName);
    FSendStr = std::move(sendStr);
    FWhole = std::move(whole);
    FItems = std::move(items);
    Point();
}

void TRetDataCopy::Clear()
{
    FData = TRetData{};
    FCmdName.clear();
    FSendStr.clear();
    FWhole.clear();
    for (std::string &s : FItems)
        s.clear();
    Point();
}

// Must follow every change to the strings: assigning, moving or clearing one can invalidate its
// earlier c_str(). Slots without a text get a pointer to an empty string, not null.
void TRetDataCopy::Point()
{
    FData.CmdName = FCmdName.c_str();
    FData.SendStr = FSendStr.c_str();
    FData.Whole = FWhole.c_str();
    for (size_t k = 0; k < FItems.size(); ++k)
        FData.RetItem[k] = FItems[k].c_str();
}

QString TRetDataCopy::Item(int k) const
{
    return k >= 0 && k < FData.Count ? Decoded(FItems[size_t(k)]) : QString();
}

QString TRetDataCopy::CmdName() const { return Decoded(FCmdName); }
QString TRetDataCopy::SendStr() const { return Decoded(FSendStr); }
QString TRetDataCopy::Whole() const { return Decoded(FWhole); }

} // namespace vel
