// Drives the text functions with arbitrary bytes: three zero-terminated texts and two
// integers cut from the input, each function called as the server would call it.
#include "udf/testing/UdfModule.h"
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// A cursor over the fuzzer's bytes: each read consumes from the front, so the order of the calls
// decides which bytes feed which argument.
struct Input {
    const uint8_t *data;
    size_t size;

    int Int()
    {
        // Starts at zero so that bytes lacking at the end of the input read as zero.
        int32_t v = 0;
        const size_t n = size < sizeof v ? size : sizeof v;
        std::memcpy(&v, data, n);
        data += n;
        size -= n;
        return v;
    }
    // Up to the next 0xFF byte (or the end); embedded zero bytes end the C text early.
    std::string Text()
    {
        size_t n = 0;
        while (n < size && data[n] != 0xFF)
            ++n;
        std::string text(reinterpret_cast<const char *>(data), n);
        // The 0xFF separator is consumed but left out of the text; once the input is used up,
        // further texts are empty.
        const size_t used = n < size ? n + 1 : n;
        data += used;
        size -= used;
        return text;
    }
};

void Free(char *text)
{
    if (text && std::strlen(text) > CRLUDF_LONG_TEXT)
        std::abort();
    std::free(text);
}

struct Blob {
    std::string bytes;
    size_t at = 0;
    static short Get(void *h, ISC_UCHAR *buffer, ISC_USHORT room, ISC_USHORT *delivered)
    {
        auto *b = static_cast<Blob *>(h);
        // Delivers at most 7 bytes a call, so blobaspchar has to collect a longer text over
        // several reads. `at` never passes the size, so the subtraction cannot wrap.
        const size_t n = std::min<size_t>({size_t{room}, b->bytes.size() - b->at, size_t{7}});
        std::memcpy(buffer, b->bytes.data() + b->at, n);
        b->at += n;
        *delivered = static_cast<ISC_USHORT>(n);
        return n > 0;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static vel::udf::UdfModule udf;
    Input in{data, size};
    int a = in.Int(), b = in.Int();
    std::string s = in.Text(), t = in.Text(), u = in.Text();

    // These two rewrite the buffers in place and return them, so their results are not freed and
    // later calls see the mapped text.
    udf.rupper(s.data());
    udf.rlower(t.data());
    Free(udf.character(&a));
    Free(udf.findnthword(s.c_str(), &a));
    // findword writes the new position back; the copy keeps b unchanged for the calls below.
    int position = b;
    Free(udf.findword(t.c_str(), &position));
    Free(udf.alltrim(u.c_str()));
    udf.stringlength(s.c_str());
    udf.substr(s.c_str(), t.c_str());
    Free(udf.copysubstr(u.c_str(), &a, &b));
    Free(udf.replacestr_it(s.c_str(), t.c_str(), u.c_str()));
    udf.check_string(s.c_str(), &a, t.c_str(), u.c_str());
    udf.check_inscheme(t.c_str(), &b);

    Blob blob{s + t + u};
    blobcallback cb{};
    cb.blob_get_segment = &Blob::Get;
    cb.blob_handle = &blob;
    // The announced length is independent of the real one: zero yields null, a negative one an
    // empty text, and one too large ends at the first empty read.
    cb.blob_total_length = a;
    char *text = udf.blobaspchar(&cb);
    if (text && std::strlen(text) > CRLUDF_SHORT_TEXT)
        std::abort();
    std::free(text);
    return 0;
}
