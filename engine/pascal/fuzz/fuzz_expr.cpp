// Random watch expressions against a compiled module: no text may crash the
// evaluator or the module; every failure is an exception of the system.
#include "engine/pascal/DelphiRunner.h"
#include "engine/pcode/fuzz/DeepNesting.h"
#include <cstdint>

namespace {

const char *const kPieces[] = {"(", ")", ",", ".", "=", "<", ">", "+", "-", "*", "/", " div ", " mod ", " and ",
                               " or ", " not ", " xor ", " shl ", " shr ", "x", "s", "K", "Add", "P", "Nowhere",
                               "True", "nil", "1", "0", "2.5", "'s'", "'it''s'", "#65", "$FF", "99999999999",
                               " begin ", "{c}", "\n", " "};

vel::TDelphiRunner &Module()
{
    static vel::TDelphiRunner *runner = [] {
        auto *r = new vel::TDelphiRunner(nullptr, QString());
        r->ParseScript(QStringLiteral("const K = 5;\nvar x, s;\n"
                                      "function Add(a, b); begin result := a + b; end;\n"
                                      "procedure P; begin end;\n"
                                      "begin x := 1; s := 'abc'; end."));
        r->Run();
        return r;
    }();
    return *runner;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const int mode = data[0] % 3;
    ++data;
    --size;
    QString text;
    if (mode == 2) {
        // Nesting far past the evaluator's limit.
        text = vel::fuzz::DeepNesting(data, size, QStringLiteral("1"));
    } else if (mode == 0) {
        text = vel::fuzz::PiecesText(kPieces, data, size);
    } else {
        text = QString::fromLatin1(reinterpret_cast<const char *>(data), qsizetype(size));
    }
    try {
        (void)Module().EvaluateExpression(text);
    } catch (const vel::Exception &) {
        // refused input is the expected outcome; the fuzzer looks for crashes
    }
    return 0;
}
