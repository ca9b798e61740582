// The compiled form of a script in a stream (magic, used units, the runner's
// payload), and evaluation of an expression or a statement in the script's
// language beside the running script.
#include "engine/scripter/CompiledScript.h"
#include "engine/scripter/DCScripter.h"
#include "engine/scripter/RunnerRegistry.h"
#include "platform/vcl/FilerValues.h"
#include <QBuffer>
#include <QFile>

namespace vel {

// ---------------------------------------------------------------- templates

QString StatementTemplate(const QString &Statement)
{
    return QStringLiteral("function Calculate : integer;\r\nbegin\r\n") + Statement +
           QStringLiteral(";\r\nresult:=0;\r\nend;");
}

// ---------------------------------------------------------------- a scratch runner

namespace {

// A runner of the scripter's language that is not the scripter's own: it sees
// what the script sees (the running script's names first, when one is loaded)
// and goes away with this object, leaving the scripter's run untouched.
class TScratchRunner {
public:
    TScratchRunner(TDCScripter *S, TScriptRunClass Class, bool ReportErrors) : FInfo(new TRunInfo)
    {
        try {
            Build(S, Class, ReportErrors);
        } catch (...) {
            FreeRunInfo(FInfo);
            throw;
        }
    }
    ~TScratchRunner() { FreeRunInfo(FInfo); }
    TScratchRunner(const TScratchRunner &) = delete;
    TScratchRunner &operator=(const TScratchRunner &) = delete;
    TScriptRunner *operator->() const { return FInfo->Runner; }

private:
    void Build(TDCScripter *S, TScriptRunClass Class, bool ReportErrors)
    {
        FInfo->Runner = Class->Create(S, S->GetDisplayScriptName());
        TScriptRunner *r = FInfo->Runner;
        r->Silent = !ReportErrors;
        if (ReportErrors)
            r->OnScriptError = TScriptErrorHandler::Bind<&TDCScripter::ScriptError>(S);
        TScriptRunner *running = S->GetScriptRun();
        r->AddItem(QStringLiteral("vcl"), true, NilObjectDispatch().Get());
        r->AddGlobals();
        if (running) {
            CopyItems(running, r);
            // Added last, so searched first: the script's own names come before the names
            // registered for every script, as they do inside the script. Not an identifier: the
            // script's names are reached only through its global members.
            r->AddItem(QStringLiteral("@@Script"), true, running->GetScriptDispatch());
            return;
        }
        for (int i = 0; i < S->NamedItemCount(); ++i) {
            const TItemInfo &item = S->NamedItem(i);
            r->AddItem(item.Name, item.GlobalMembers, item.Dispatch);
        }
        if (TComponent *module = S->GetModule())
            r->AddItem(module->Name(), true, GetModuleDispatch(module, S->ObjectWrappers()).Get());
    }
    // The running script's items but its own globals: global ones in their order, then the rest.
    static void CopyItems(TScriptRunner *From, TScriptRunner *To)
    {
        auto own = [](const QString &Name) {
            return SameText(Name, QStringLiteral("vcl")) || Name == QStringLiteral("@@@");
        };
        const TStringList &globals = From->GlobalItems();
        for (int i = 0; i < globals.Count(); ++i)
            if (!own(globals[i]))
                To->AddItem(globals[i], true, From->FindItem(globals[i]));
        for (int i = 0; i < From->ItemCount(); ++i)
            if (!own(From->ItemName(i)) && globals.IndexOf(From->ItemName(i)) < 0)
                To->AddItem(From->ItemName(i), false, From->ItemDispatch(i));
    }

    TRunInfo *FInfo;
};

// The language description whose template wraps the scripter's expressions.
QString EvaluationLanguage(TDCScripter *S)
{
    if (!S->Language().isEmpty())
        return S->Language();
    // A unit's language comes from its file's runner.
    TScriptRunClass cls = GetScriptRunnerClass(ExtensionWithoutDots(S->ScriptFile()));
    return cls ? ScriptRunnerAttribute(cls, SRunnerDescription) : QString();
}

} // namespace

// ---------------------------------------------------------------- the compiled-script stream

void TDCScripter::SaveCompiledScriptToStream(QIODevice &Stream)
{
    if (ScriptChanged())
        Stop();
    if (!InitScriptRun())
        return;
    TScriptRunner *runner = GetScriptRun();
    if (!runner)
        return;
    // Built whole first: a runner that cannot save leaves the stream as it was.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    buffer.write(CompiledScriptMagic, CompiledScriptMagicSize);
    {
        TValueWriter writer(buffer);
        QString units;
        for (const QString &name : FUsedUnits)
            units += name + QStringLiteral("\r\n");
        writer.WriteString(units);
    }
    runner->SaveToStream(buffer);
    if (Stream.write(bytes) != bytes.size())
        throw EWriteError(QStringLiteral("Stream write error: %1").arg(Stream.errorString()));
}

void TDCScripter::LoadCompiledScriptFromStream(QIODevice &Stream)
{
    TValueReader reader(Stream);
    if (reader.ReadBytes(CompiledScriptMagicSize) != QByteArray(CompiledScriptMagic, CompiledScriptMagicSize))
        RaiseInvalidImage();
    TStringList units;
    units.SetText(reader.ReadString());
    QByteArray payload = Stream.readAll();
    {
        // A payload the runner cannot read fails here, before anything of the scripter changes.
        QBuffer check(&payload);
        check.open(QIODevice::ReadOnly);
        TScratchRunner scratch(this, GetScriptRunClass(), false);
        scratch->LoadFromStream(check);
    }
    // A stop put off by a call still inside the script would leave the old program running.
    if (IsRunning())
        throw EInvalidOperation(QStringLiteral("A compiled script cannot be loaded while the script runs"));
    Stop();
    FScriptChanged = false;
    QBuffer buffer(&payload);
    buffer.open(QIODevice::ReadOnly);
    FCompiledStream = &buffer;
    FUsedUnits.clear();
    for (int i = 0; i < units.Count(); ++i)
        FUsedUnits.append(units[i]);
    try {
        InitScriptRun();
    } catch (...) {
        FCompiledStream = nullptr;
        throw;
    }
    // The buffer ends here; a later load reads the script text again.
    FCompiledStream = nullptr;
}

void TDCScripter::SaveCompiledScriptToFile(const QString &FileName)
{
    QFile file(FileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw EFCreateError(QStringLiteral("Cannot create file \"%1\". %2").arg(FileName, file.errorString()));
    SaveCompiledScriptToStream(file);
}

void TDCScripter::LoadCompiledScriptFromFile(const QString &FileName)
{
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EFOpenError(QStringLiteral("Cannot open file \"%1\". %2").arg(FileName, file.errorString()));
    LoadCompiledScriptFromStream(file);
}

// ---------------------------------------------------------------- evaluation

Variant TDCScripter::Evaluate(const QString &Expr)
{
    if (Expr.isEmpty())
        return {};
    QString text;
    if (Expr.contains(QStringLiteral(":="))) {
        text = StatementTemplate(Expr);
    } else {
        TTemplateFun builder = FindTemplateFun(EvaluationLanguage(this));
        if (!builder)
            return {};
        text = builder(Expr);
    }
    // The script is loaded as for any call (a changed text compiled anew), but a
    // loaded one is not touched: the expression runs in a module of its own that
    // sees the script's names.
    if (!CreateScriptRunner())
        return {};
    TScratchRunner scratch(this, GetScriptRunClass(), true);
    if (!scratch->ParseScript(text))
        return {};
    return scratch->DispatchMethod(QStringLiteral("Calculate"), 0, nullptr);
}

void TDCScripter::EvaluateRun(const QString &Statement)
{
    if (Statement.isEmpty())
        return;
    TStringList lines;
    lines.SetText(StatementTemplate(Statement));
    SetScript(&lines);
    Run();
    // The main block of that text is empty: the statement is in Calculate.
    if (!RunFailed())
        CallNoParamsMethod(QStringLiteral("Calculate"));
}

} // namespace vel
