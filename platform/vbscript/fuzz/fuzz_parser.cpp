// Any text through the tokenizer, parser and compiler: an error of the language
// or a compiled program, never a crash, however deep the nesting.
#include "platform/vbscript/VbsCompiler.h"
#include "platform/vbscript/VbsParser.h"
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    try {
        vel::vbs::TScript s = vel::vbs::ParseScript(text);
        auto rt = std::make_shared<vel::vbs::TVbsRuntime>(nullptr);
        vel::vbs::CompileScript(*rt, s);
    } catch (const vel::vbs::EVbsError &) {
        // a refused text is a good outcome; only crashes and other exceptions are findings
    }
    try {
        vel::vbs::ParseExpression(text);
    } catch (const vel::vbs::EVbsError &) {
        // as above
    }
    return 0;
}
