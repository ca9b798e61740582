// Files over the file object of ScriptFile.h: AssignFile ... Writeln. Routines
// other than AssignFile do nothing to a value that holds no file object; the
// system's failures reach the script as EInOutError.
#include "engine/builtins/BuiltinTable.h"
#include "engine/builtins/MemoryBlocks.h"
#include "engine/builtins/ScriptFile.h"
#include <cstdio>

namespace vel {
namespace {

// Standard input and output of the process.
class TStdInput : public TTextReader {
public:
    int Peek() override
    {
        const int c = std::getc(stdin);
        if (c != EOF)
            std::ungetc(c, stdin);
        return c == EOF ? -1 : c;
    }
    int Get() override
    {
        const int c = std::getc(stdin);
        return c == EOF ? -1 : c;
    }
};
class TStdOutput : public TTextWriter {
public:
    void WriteText(const QString &Text) override
    {
        const QByteArray bytes = Text.toUtf8();
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
        std::fflush(stdout);
    }
};
TStdInput gStdIn;
TStdOutput gStdOut;

// Arguments arrive last first; Arg(i) is the i-th in call order.
struct TCallArgs {
    int Count;
    Variant *Data;
    Variant &Arg(int i) const { return Data[Count - 1 - i]; }
};

void AssignFileRoutine(Variant &F, const QString &Name) { F = NewScriptFile(Name); }

// One file, two views: opening one closes the other.
void CloseOtherView(IDCScriptFile &f, bool Text)
{
    TScriptFileBase &other = Text ? static_cast<TScriptFileBase &>(f.BinaryFile()) : f.TextFile();
    if (other.IsOpen())
        other.Close();
}

// Reset and Rewrite: text mode with one argument, record mode with the record size as the second.
template <bool Create> void OpenRoutine(int ArgCount, Variant *Args, Variant &Result)
{
    Result.Clear();
    const TCallArgs a{ArgCount, Args};
    if (ArgCount < 1 || ArgCount > 2)
        return;
    ComPtr<IDCScriptFile> f = ScriptFileOf(a.Arg(0));
    if (!f)
        return;
    CloseOtherView(*f, ArgCount == 1);
    f->SetText(ArgCount == 1);
    if (ArgCount == 1)
        Create ? f->TextFile().Rewrite() : f->TextFile().Reset();
    else {
        const qint32 recSize = GetRefVariant(a.Arg(1)).AsInteger();
        Create ? f->BinaryFile().Rewrite(recSize) : f->BinaryFile().Reset(recSize);
    }
}

void AppendRoutine(const Variant &F)
{
    if (ComPtr<IDCScriptFile> f = ScriptFileOf(F)) {
        CloseOtherView(*f, true);
        f->SetText(true);
        f->TextFile().Append();
    }
}

void CloseFileRoutine(const Variant &F)
{
    if (ComPtr<IDCScriptFile> f = ScriptFileOf(F))
        f->Current().Close();
}

void EraseRoutine(const Variant &F)
{
    if (ComPtr<IDCScriptFile> f = ScriptFileOf(F))
        f->Current().Erase();
}

void RenameRoutine(const Variant &F, const QString &NewName)
{
    if (ComPtr<IDCScriptFile> f = ScriptFileOf(F)) {
        f->Current().Rename(NewName);
        // One name for both views of the file.
        f->TextFile().SetName(NewName);
        f->BinaryFile().SetName(NewName);
    }
}

// Without a file there is nothing to read: loops over Eof end.
bool EofRoutine(const Variant &F)
{
    ComPtr<IDCScriptFile> f = ScriptFileOf(F);
    if (!f)
        return true;
    return f->IsText() ? f->TextFile().Eof() : f->BinaryFile().Eof();
}

Variant FilePosRoutine(const Variant &F)
{
    ComPtr<IDCScriptFile> f = ScriptFileOf(F);
    if (!f)
        return {};
    return IntegerVariant(f->IsText() ? f->TextFile().Position() : f->BinaryFile().FilePos());
}

Variant FileSizeRoutine(const Variant &F)
{
    ComPtr<IDCScriptFile> f = ScriptFileOf(F);
    if (!f || f->IsText())
        return {};
    return IntegerVariant(f->BinaryFile().FileSize());
}

void SeekRoutine(const Variant &F, const Variant &N)
{
    ComPtr<IDCScriptFile> f = ScriptFileOf(F);
    if (f && !f->IsText())
        f->BinaryFile().Seek(GetRefVariant(N).AsInt64());
}

void TruncateRoutine(const Variant &F)
{
    ComPtr<IDCScriptFile> f = ScriptFileOf(F);
    if (f && !f->IsText())
        f->BinaryFile().Truncate();
}

void FlushRoutine(const Variant &F)
{
    ComPtr<IDCScriptFile> f = ScriptFileOf(F);
    if (f && f->IsText())
        f->TextFile().Flush();
}

bool SeekEofRoutine(const Variant &F)
{
    ComPtr<IDCScriptFile> f = ScriptFileOf(F);
    if (!f || !f->IsText())
        return true;
    f->TextFile().SkipBlanks(true);
    return f->TextFile().AtEnd();
}

bool SeekEolnRoutine(const Variant &F)
{
    ComPtr<IDCScriptFile> f = ScriptFileOf(F);
    if (!f || !f->IsText())
        return true;
    f->TextFile().SkipBlanks(false);
    return f->TextFile().AtLineEnd();
}

// BlockRead / BlockWrite (F, Buffer, Count [, Done]): record mode only.
template <bool Reading> void BlockRoutine(int ArgCount, Variant *Args, Variant &Result)
{
    Result.Clear();
    const TCallArgs a{ArgCount, Args};
    if (ArgCount < 3 || ArgCount > 4)
        return;
    ComPtr<IDCScriptFile> f = ScriptFileOf(a.Arg(0));
    if (!f || f->IsText())
        return;
    TScriptBinaryFile &file = f->BinaryFile();
    void *buffer = VarToPointer(GetRefVariant(a.Arg(1)));
    const qint32 count = GetRefVariant(a.Arg(2)).AsInteger();
    qint64 done = 0;
    if (count > 0) {
        if (file.IsOpen())
            CheckScriptMemory(buffer, qint64(count) * file.RecSize());
        done = Reading ? file.BlockRead(buffer, count) : file.BlockWrite(buffer, count);
    }
    if (ArgCount == 4) {
        if (Variant *target = a.Arg(3).RefTarget())
            *target = IntegerVariant(done);
    } else if (done < count) {
        // Without Done to tell the script, a short transfer is an error.
        RaiseInOutError(Reading ? ioReadPastEnd : ioWriteFailed, file.Name());
    }
}

// Read, Readln, Write and Writeln: the first argument is the file when it holds one.
struct TLeadingFile {
    ComPtr<IDCScriptFile> File;
    bool Binary = false;  // a record-mode file: no text goes in or out
};
TLeadingFile LeadingFile(const TCallArgs &a)
{
    TLeadingFile lead;
    if (a.Count > 0)
        lead.File = ScriptFileOf(a.Arg(0));
    lead.Binary = lead.File && !lead.File->IsText();
    return lead;
}

// Read and Readln: the first argument is the file when it holds one; otherwise
// standard input is read and every argument is a variable to fill.
template <bool WholeLines> void ReadRoutine(int ArgCount, Variant *Args, Variant &Result)
{
    Result.Clear();
    const TCallArgs a{ArgCount, Args};
    const TLeadingFile lead = LeadingFile(a);
    if (lead.Binary)
        return;
    TTextReader *reader = lead.File ? static_cast<TTextReader *>(&lead.File->TextFile()) : &gStdIn;
    const int first = lead.File ? 1 : 0;
    if (WholeLines && first == ArgCount) {
        QString skipped;
        reader->ReadLine(skipped);
        return;
    }
    // Only variables take part; any other argument is passed over.
    for (int i = first; i < ArgCount; ++i) {
        Variant *target = a.Arg(i).RefTarget();
        if (!target)
            continue;
        if (!WholeLines) {
            *target = Variant(reader->ReadToLineEnd());
            continue;
        }
        QString line;
        reader->ReadLine(line);
        *target = line.isEmpty() ? Variant::Null() : Variant(line);
    }
}

QString ValueText(const Variant &V)
{
    const Variant &v = GetRefVariant(V);
    return v.IsNull() || v.IsEmpty() ? QString() : v.AsString();
}

// Write and Writeln: to the file the first argument holds, else to standard output.
template <bool LineEnd> void WriteRoutine(int ArgCount, Variant *Args, Variant &Result)
{
    Result.Clear();
    const TCallArgs a{ArgCount, Args};
    const TLeadingFile lead = LeadingFile(a);
    if (lead.Binary)
        return;
    TTextWriter *writer = lead.File ? static_cast<TTextWriter *>(&lead.File->TextFile()) : &gStdOut;
    const int first = lead.File ? 1 : 0;
    for (int i = first; i < ArgCount; ++i)
        writer->WriteText(ValueText(a.Arg(i)));
    if (LineEnd)
        writer->WriteText(QStringLiteral("\n"));
}

} // namespace

void RegisterFileBuiltins(TBuiltinTable &T)
{
    T.Proc<&AssignFileRoutine>(QStringLiteral("AssignFile"));
    T.Script(QStringLiteral("Reset"), &OpenRoutine<false>);
    T.Script(QStringLiteral("Rewrite"), &OpenRoutine<true>);
    T.Proc<&AppendRoutine>(QStringLiteral("Append"));
    T.Proc<&CloseFileRoutine>(QStringLiteral("CloseFile"));
    T.Proc<&EraseRoutine>(QStringLiteral("Erase"));
    T.Proc<&RenameRoutine>(QStringLiteral("Rename"));
    T.Proc<&EofRoutine>(QStringLiteral("Eof"));
    T.Proc<&FilePosRoutine>(QStringLiteral("FilePos"));
    T.Proc<&FileSizeRoutine>(QStringLiteral("FileSize"));
    T.Proc<&SeekRoutine>(QStringLiteral("Seek"));
    T.Proc<&TruncateRoutine>(QStringLiteral("Truncate"));
    T.Proc<&FlushRoutine>(QStringLiteral("Flush"));
    T.Proc<&SeekEofRoutine>(QStringLiteral("SeekEof"));
    T.Proc<&SeekEolnRoutine>(QStringLiteral("SeekEoln"));
    T.Script(QStringLiteral("BlockRead"), &BlockRoutine<true>);
    T.Script(QStringLiteral("BlockWrite"), &BlockRoutine<false>);
    T.Script(QStringLiteral("Read"), &ReadRoutine<false>);
    T.Script(QStringLiteral("Readln"), &ReadRoutine<true>);
    T.Script(QStringLiteral("Write"), &WriteRoutine<false>);
    T.Script(QStringLiteral("Writeln"), &WriteRoutine<true>);
}

} // namespace vel
