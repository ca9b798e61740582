// The compiler's image (what the interpreter loads) and its state (what a later unit
// compiles against), written and read with the filer value encoding.
#include "engine/pcode/HalCompiler.h"
#include "engine/pcode/ProgImage.h"
#include "platform/vcl/VariantValue.h"

namespace vel {

// Operands are written as they stand, so the labels must have been resolved before.
void THalCompiler::WriteImage(QIODevice &output) const
{
    TValueWriter w(output);
    WriteProgImage(w, FConsts.Values(), FStrings, FCode, FGlobalCount, FInitIndex);
}

// The strings, named constants, statement ranges, global count and start of the array set-up are
// not written; after LoadState they have the values of a new compiler.
void THalCompiler::SaveState(QIODevice &stream) const
{
    TValueWriter w(stream);
    // The slot counter is never negative, so a leading -1 can mark a stream that carries a version
    // number.
    w.WriteInteger(-1);
    w.WriteInteger(3);
    w.WriteInteger(FSlot);
    FLabelNames.SaveToStream(w);
    FIdents.SaveToStream(w);
    WriteValueList(w, FConsts.Values());
    w.WriteInteger(FLabels.Count());
    for (int i = 0; i < FLabels.Count(); ++i) {
        w.WriteBoolean(FLabels[i].Referenced);
        w.WriteBoolean(FLabels[i].Defined);
        w.WriteInteger(FLabels[i].Position);
    }
    w.WriteInteger(qint64(FCode.size()));
    for (const TProgItem &p : FCode)
        for (const qint32 v : {p.Opcode, p.Operand1, p.Operand2, p.Line, p.Column})
            w.WriteInteger(v);
}

std::unique_ptr<THalCompiler> THalCompiler::LoadState(QIODevice &stream, ICompilerHost *host)
{
    // Without an output there is no tokenizer, so Compile on the result raises at once.
    auto c = std::make_unique<THalCompiler>(QString(), host, nullptr);
    TValueReader r(stream);
    const qint32 first = r.ReadInteger();
    if (first == -1) {
        if (r.ReadInteger() != 3)
            r.ReadError();
        c->FSlot = r.ReadInteger();
    } else {
        // A stream without the marker starts with the slot counter itself, which has just been
        // read.
        c->FSlot = first;
    }
    c->FLabelNames.LoadFromStream(r);
    c->FIdents.LoadFromStream(r);
    // Additions append without merging, so each constant gets back the index under which default
    // parameter values refer to it.
    for (qint32 i = 0, n = ReadElementCount(r); i < n; ++i)
        c->FConsts.AddConst(ReadVariantValue(r));
    for (qint32 i = 0, n = ReadElementCount(r); i < n; ++i) {
        const bool referenced = r.ReadBoolean();
        const bool defined = r.ReadBoolean();
        const qint32 position = r.ReadInteger();
        // Labels are remade in stream order because the entries of FLabelNames refer to them by
        // number.
        const qint32 l = c->FLabels.NewPlainLabel();
        c->FLabels[l] = {position, referenced, defined};
    }
    for (qint32 i = 0, n = ReadElementCount(r); i < n; ++i) {
        TProgItem p;
        p.Opcode = r.ReadInteger();
        p.Operand1 = r.ReadInteger();
        p.Operand2 = r.ReadInteger();
        p.Line = r.ReadInteger();
        p.Column = r.ReadInteger();
        c->FCode.push_back(p);
    }
    return c;
}

} // namespace vel
