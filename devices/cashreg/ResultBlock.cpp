// TResultBlock: the last command's results and the buffers its texts point into; reply fix-ups by
// command and the masking of secrets in logged texts.
#include "devices/cashreg/ResultBlock.h"
#include "devices/cashreg/PrinterCodePage.h"
#include "devices/cashreg/StatusWord.h"
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <initializer_list>

namespace vel::cashreg {

// The packed layout callers copy: fields without gaps, pointers of the platform's width.
constexpr size_t PointerSize = sizeof(void *);
static_assert(offsetof(TRetData, Status) == 12 && offsetof(TRetData, CmdName) == 16);
static_assert(offsetof(TRetData, RetItem) == 16 + 3 * PointerSize);
static_assert(offsetof(TRetData, OrigStat) == 16 + 23 * PointerSize);
static_assert(sizeof(TRetData) == 22 + 23 * PointerSize);

std::string FixUpReply(int32_t cmd, std::string data)
{
    if (data.size() <= 1)
        return data;
    switch (cmd) {
    case 50:
    case 53: // a letter followed by an amount
        data.insert(1, 1, ',');
        break;
    case 62: // the space between date and time
        if (data.size() > 8)
            data[8] = ',';
        break;
    case 90:
        std::replace(data.begin(), data.begin() + std::ptrdiff_t(std::min<size_t>(20, data.size())), ' ', ',');
        break;
    default:
        break;
    }
    return data;
}

namespace {
std::string MaskFields(const std::string &data, std::initializer_list<size_t> fields)
{
    std::string out;
    size_t field = 0, start = 0;
    while (true) {
        const size_t end = std::min(data.find(',', start), data.size());
        const std::string part = data.substr(start, end - start);
        const bool secret = std::find(fields.begin(), fields.end(), field) != fields.end();
        out += secret && !part.empty() ? std::string("****") : part;
        if (end == data.size())
            return out;
        out += ',';
        start = end + 1;
        ++field;
    }
}
} // namespace

std::string MaskSecrets(int32_t cmd, const std::string &data)
{
    switch (cmd) {
    case 48: // operator, password, till
    case 102: // operator, password, name
        return MaskFields(data, {1});
    case 101: // operator, old password, new password
        return MaskFields(data, {1, 2});
    default:
        return data;
    }
}

namespace {
template <size_t N> const char *CopyInto(std::array<char, N> &buffer, const std::string &text)
{
    const size_t n = std::min(text.size(), N - 1);
    std::memcpy(buffer.data(), text.data(), n);
    buffer[n] = '\0';
    return buffer.data();
}
} // namespace

void TResultBlock::Begin(int32_t cmd, int32_t userData)
{
    FData = TRetData{};
    FData.CmdCode = cmd;
    FData.UserData = userData;
    FReply[0] = FWhole[0] = FSendStr[0] = '\0';
    FTooManyItems = false;
}

void TResultBlock::Build(const TReplyParser &parser, const std::string &sendStr)
{
    for (size_t i = 0; i < 6; ++i)
        FData.OrigStat[i] = parser.StatusBytes()[i] & 0x7F;
    const std::string data = FromPrinter(parser.Data());
    FData.Whole = CopyInto(FWhole, data);
    Split(FixUpReply(FData.CmdCode, data));
    uint32_t status = ReplyStatus(parser);
    // A reply with more items than the block holds is not what the command expects.
    if (FTooManyItems && parser.Complete() && !parser.Nak() && !parser.CheckMismatch())
        status = CASHREG_STATUS_CHECK_MISMATCH;
    FData.Status = status;
    FData.CmdName = CmdDescription(FData.CmdCode);
    FData.SendStr = CopyInto(FSendStr, MaskSecrets(FData.CmdCode, sendStr));
}

void TResultBlock::Split(const std::string &data)
{
    char *p = const_cast<char *>(CopyInto(FReply, data));
    FData.Count = 0;
    if (*p == '\0')
        return;
    FData.RetItem[FData.Count++] = p;
    for (; *p; ++p) {
        if (*p != ',')
            continue;
        if (FData.Count == CASHREG_MAX_ITEMS) {
            FTooManyItems = true; // the rest stays in the last item, unsplit
            return;
        }
        *p = '\0';
        FData.RetItem[FData.Count++] = p + 1;
    }
}

} // namespace vel::cashreg
