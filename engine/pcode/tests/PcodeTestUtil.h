#pragma once
// Compiling a text in tests: the image, the program loaded from it, its listing.
#include "engine/pcode/BinProg.h"
#include "engine/pcode/HalCompiler.h"
#include "engine/pcode/ProgImage.h"
#include "platform/vcl/FilerValues.h"
#include "platform/vcl/VariantValue.h"
#include <QBuffer>
#include <memory>

namespace vel::test {

inline constexpr qint32 kLastInstruction = -0x7FFFFFFF;

// A small assembler: instructions in, image bytes out. The init entry defaults to the last instruction.
inline QByteArray Assemble(const TProgList &code, const QList<Variant> &consts = {}, const QStringList &strings = {},
                           qint32 globals = 0, qint32 init = kLastInstruction)
{
    QByteArray bytes;
    QBuffer b(&bytes);
    b.open(QIODevice::WriteOnly);
    TValueWriter w(b);
    WriteProgImage(w, {consts.constData(), std::size_t(consts.size())}, strings, code, globals,
                   init == kLastInstruction ? qint32(code.size()) - 1 : init);
    return bytes;
}

struct Compiled {
    QByteArray Image;
    std::unique_ptr<THalCompiler> Compiler;
    std::unique_ptr<TBinProg> Prog;
    QString Listing() const { return Prog->ListingText(); }
};

inline Compiled CompileText(const QString &source, ICompilerHost *host = nullptr)
{
    Compiled c;
    QBuffer out(&c.Image);
    out.open(QIODevice::WriteOnly);
    c.Compiler = std::make_unique<THalCompiler>(source, host, &out);
    c.Compiler->Compile();
    out.close();
    QBuffer in(&c.Image);
    in.open(QIODevice::ReadOnly);
    c.Prog = std::make_unique<TBinProg>(in, nullptr);
    return c;
}

// The listing without indexes, one instruction per line, blanks squeezed: "ocmov 5, 7".
inline QString Squeezed(const QString &listing)
{
    QStringList lines;
    for (QString line : listing.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
        line = line.mid(line.indexOf(u':') + 1).simplified();
        lines << line.replace(QStringLiteral(" ,"), QStringLiteral(","));
    }
    return lines.join(u'\n');
}

inline QString CompileError(const QString &source, ICompilerHost *host = nullptr)
{
    try {
        CompileText(source, host);
    } catch (const Exception &e) {
        return e.Message();
    }
    return QStringLiteral("<compiled>");
}

} // namespace vel::test
