// Random source into the compiler and random bytes into the image loader: no
// input may crash or touch memory outside what it holds. Errors are exceptions.
#include "engine/pcode/BinProg.h"
#include "engine/pcode/HalCompiler.h"
#include "engine/pcode/fuzz/DeepNesting.h"
#include "platform/rtl/SysUtils.h"
#include <QBuffer>
#include <cstdint>

namespace {

// Words that make the compiler reach deep; random bytes pick and join them.
const char *const kPieces[] = {
    "begin ", "end", ";", " := ", "var ", "const ", "type ", "procedure ", "function ", "(", ")", "[", "]",
    ",", ".", "..", ":", "=", "<", ">", "+", "-", "*", "/", " div ", " mod ", " and ", " or ", " not ", " xor ",
    " shl ", " if ", " then ", " else ", " while ", " do ", " for ", " to ", " downto ", " repeat ", " until ",
    " case ", " of ", " with ", " try ", " except ", " finally ", " raise ", " goto ", " label ", " break ",
    " continue ", " exit ", " out x\n", "x", "y", "P", "F", "T", "Inc", "Dec", "Sqr", "Evaluate", "True", "nil",
    "1", "2.5", "'s'", "$FF", "4294967295", " array ", " class ", " record ", " public ", " forward", " uses ",
    " program ", "Result", "{$IFDEF X}", "{$ENDIF}", "\n"};

QString SourceFrom(const uint8_t *data, size_t size)
{
    return vel::fuzz::PiecesText(kPieces, data, size);
}

void LoadImage(QByteArray image)
{
    QBuffer in(&image);
    in.open(QIODevice::ReadOnly);
    vel::TBinProg prog(in, nullptr);
    (void)prog.ListingText();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t mode = data[0] % 4;
    ++data;
    --size;
    try {
        if (mode == 2) {
            LoadImage(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
            return 0;
        }
        // Mode 3: a statement nested far past the compiler's limit around random pieces.
        const QString source = mode == 0 ? SourceFrom(data, size)
                               : mode == 3
                                   ? QStringLiteral("var x;\nbegin\n") +
                                         vel::fuzz::DeepNesting(data, size, QStringLiteral("x := ") + SourceFrom(data + 3, size > 3 ? size - 3 : 0)) +
                                         QStringLiteral("\nend.")
                                   : QString::fromLatin1(reinterpret_cast<const char *>(data), qsizetype(size));
        QByteArray image;
        QBuffer out(&image);
        out.open(QIODevice::WriteOnly);
        vel::THalCompiler compiler(source, nullptr, &out);
        compiler.Compile();
        out.close();
        LoadImage(image);  // what the compiler writes, the loader takes
    } catch (const vel::Exception &) {
        // refused input is the expected outcome; the fuzzer looks for crashes
    }
    return 0;
}
