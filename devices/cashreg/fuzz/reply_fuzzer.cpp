// Any bytes from the line: the reply parser, the fix-ups and the split into the result
// block must stay within their buffers. The first byte picks the command code.
#include "devices/cashreg/ReplyParser.h"
#include "devices/cashreg/ResultBlock.h"
#include <cstddef>
#include <cstdint>

using namespace vel::cashreg;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static TResultBlock block;
    if (size == 0)
        return 0;
    static constexpr int32_t codes[] = {50, 53, 62, 90, 48, 101, 102, 74};
    const int32_t cmd = codes[data[0] % 8];
    TReplyParser parser;
    parser.Reset();
    for (size_t i = 1; i < size; ++i) {
        if (data[i] == 0xFF && i + 1 < size && data[i + 1] == 0xFF)
            parser.ReadFailed();
        parser.Feed(data[i]);
    }
    block.Begin(cmd, 0);
    block.Build(parser, std::string(reinterpret_cast<const char *>(data), size > 85 ? 85 : size));
    const TRetData *r = block.Data();
    size_t total = 0;
    for (int k = 0; k < r->Count; ++k)
        for (const char *p = r->RetItem[k]; *p; ++p)
            ++total;
    return total > 1000 ? 1 : 0;
}
