// TDelphiRunner: compiling a module, running its p-code on the interpreter, and the module as a
// dispatch object (names, ids, Invoke, errors, images).
#include "engine/pascal/DelphiRunner.h"
#include "engine/interp/DispatchMember.h"
#include "engine/pascal/ExprParser.h"
#include "engine/pcode/Opcodes.h"
#include "engine/registry/ScriptNameRegistry.h"
#include "engine/scripter/DCScripter.h"
#include "platform/com/Guid.h"
#include "platform/rtl/DroppedError.h"
#include <QBuffer>
#include <QRegularExpression>
#include <QtEndian>

namespace vel {

namespace {

// SNotCompiled answers an attempt to run without a program, SNotParsed an attempt to save one.
const QString SNotCompiled = QStringLiteral("Необходимо откомпилировать перед запуском");
const QString SNotParsed = QStringLiteral("Script is not parsed");
const QString SBadParamCount = QStringLiteral("Bad parameters count");
const QString SStreamReadError = QStringLiteral("Stream read error");

// A null parameter block counts as a call without arguments.
int ArgCount(const DISPPARAMS *params) { return params ? int(params->cArgs) : 0; }

// Argument I in call order (the array holds the last one first).
const Variant &CallArg(const DISPPARAMS &params, int I)
{
    return params.rgvarg[params.cArgs - 1 - uint32_t(I)].Deref();
}

// Selects from a variable's value by one index: an array element, the default
// member of an object, or a character of the text.
Variant SelectByIndex(const Variant &value, int32_t index)
{
    const Variant &v = value.Deref();
    if (v.IsArray())
        return v.ArrayGet({index});
    if (v.VarType() == varDispatch && v.VDispatch()) {
        const Variant arg(index);
        return GetDefaultMember(v.VDispatch(), std::span(&arg, 1));
    }
    const QString text = VarToStr(v);
    // Characters count from 1: index 2 of "abc" gives "b". An index outside the text gives an
    // empty string, not an error.
    if (index < 1 || index > text.size())
        return Variant(QString());
    return Variant(QString(text[index - 1]));
}

// As ExceptionText, with the codes' texts for running out of memory and for the unknown.
QString InvokeExceptionText(std::exception_ptr e)
{
    // Throwing the stored exception again is the way to sort it by type. std::bad_alloc derives
    // from std::exception, so its handler has to come first.
    try {
        std::rethrow_exception(e);
    } catch (const std::bad_alloc &) {
        return InvokeErrorText(E_OUTOFMEMORY);
    } catch (const std::exception &x) {
        return ExceptionText(x);
    } catch (...) {
        return InvokeErrorText(E_UNEXPECTED);
    }
}

// The text of a script exception made from an error record: source, CR LF, description.
QString ErrorText(const EXCEPINFO &info)
{
    QString text = info.bstrSource;
    if (!text.isEmpty())
        text += QStringLiteral("\r\n");
    return text + info.bstrDescription;
}

// Whether routine D takes Given arguments; when not, Info says so.
bool TakesArgCount(const TIdentListItem &D, int given, EXCEPINFO &info)
{
    // Defaults belong to the last parameters, so with three parameters and one default, two or
    // three arguments are accepted.
    const int n = int(D.Params().size());
    const int m = int(D.DefaultValues.size());
    if (given >= n - m && given <= n)
        return true;
    // The record may still hold an earlier error, so it is emptied before the new one is written.
    info.Clear();
    info.wCode = 9999;
    info.bstrDescription = SBadParamCount;
    return false;
}

// EAbort marks an error that has been dealt with already; InvokeFailed uses this check to avoid
// telling it again.
bool IsSilentAbort(std::exception_ptr e)
{
    try {
        std::rethrow_exception(e);
    } catch (const EAbort &) {
        return true;
    } catch (...) {
        return false;
    }
}

// The image bytes of a payload: a 32-bit little-endian length, then that many bytes.
QByteArray ReadImage(QIODevice &stream)
{
    // The stream must hold the whole block: a short head, a negative length or fewer bytes than
    // announced raises a read error, so a truncated image does not reach the interpreter.
    const QByteArray head = stream.read(4);
    if (head.size() != 4)
        throw EReadError(SStreamReadError);
    const qint32 length = qFromLittleEndian<qint32>(head.constData());
    if (length < 0)
        throw EReadError(SStreamReadError);
    QByteArray image = stream.read(length);
    if (image.size() != length)
        throw EReadError(SStreamReadError);
    return image;
}

// Writes what ReadImage reads; both sides must keep the same length prefix. A failed write returns
// -1, which differs from the expected size and so raises the error too.
void WriteImage(QIODevice &stream, const QByteArray &image)
{
    char head[4];
    qToLittleEndian<qint32>(qint32(image.size()), head);
    if (stream.write(head, 4) != 4 || stream.write(image) != image.size())
        throw EWriteError(QStringLiteral("Stream write error"));
}

// The buffer ends with this function, so the interpreter has to take all it needs from the image
// while it is being constructed.
std::unique_ptr<TInterpreter> LoadProgram(const QByteArray &image, IInterpreterHost *host)
{
    QBuffer in;
    in.setData(image);
    in.open(QIODevice::ReadOnly);
    return std::make_unique<TInterpreter>(in, host);
}

} // namespace

// The runner as the compiler's host; a class of its own because the runner's
// published fields carry the same names as the host's questions.
class TDelphiRunner::TCompilerHost : public ICompilerHost {
public:
    // The host is made while the runner is still being constructed, so the constructor may store
    // the pointer but must not call through it.
    explicit TCompilerHost(TDelphiRunner *runner) : FRunner(runner) {}
    bool HasNamedItem(const QString &name) const override { return FRunner->IndexOfItem(name) >= 0; }
    bool StrictSyntaxCheck() const override { return FRunner->TScriptRunner::StrictSyntaxCheck; }
    int GetUserVarID(const QString &name) const override { return FRunner->TScriptRunner::GetUserVarID(name); }
    [[noreturn]] void ReportCompileError(const QString &message, qint32 line, qint32 column) override
    {
        // Set before the throw below, so that CompileSource can tell a reported compiler error
        // from one of the tokenizer's own.
        FRunner->FCompileErrorReported = true;
        vel::ReportCompileError(FRunner, FRunner, message, line, column);
    }
    bool IsScriptModuleName(const QString &name) const override
    {
        // Asks the other Pascal modules among the global items. A positive id means an identifier
        // or a declared constant of that module; ids of named items are negative and do not count.
        // The runner itself is left out, since its own names are the compiler's business.
        const TStringList &globals = FRunner->GlobalItems();
        for (int i = 0; i < globals.Count(); ++i) {
            auto *module = dynamic_cast<TDelphiRunner *>(FRunner->FindItem(globals[i]));
            if (module && module != FRunner && module->LookupName(name) > 0)
                return true;
        }
        return false;
    }

private:
    // A plain back pointer: the runner owns the host, so the host does not keep the runner alive.
    TDelphiRunner *FRunner;
};

VEL_PUBLISHED(TDelphiRunner) {}

// ---------------------------------------------------------------- life

namespace {
// Numbers are unique over all runners in the process, not just within one. A binding kept from a
// deleted runner therefore cannot match a new runner that happens to get the same address.
// Uniqueness is all that is needed here, so relaxed ordering is enough.
quint64 NextProgramGeneration()
{
    static std::atomic<quint64> counter{0};
    return counter.fetch_add(1, std::memory_order_relaxed) + 1;
}

} // namespace

TDelphiRunner::TDelphiRunner(TDCScripter *scripter, const QString &scriptName)
    : TScriptRunner(scripter, scriptName), FHost(std::make_unique<TCompilerHost>(this)),
      FGeneration(NextProgramGeneration())
{
    // Stays null when no factory is installed, which is why the uses of the debug unit test it
    // first.
    FDebugUnit = CreateDebugUnit(this);
}

// The debug project hears of the unload while its unit still exists. The root component is touched
// just when the scripter is still alive, and the unit goes before the program.
TDelphiRunner::~TDelphiRunner()
{
    if (FDebugUnit) {
        if (IDebugProject *project = FDebugUnit->Project())
            project->OnFirstUnitUnLoaded();
        if (!ScripterDestroyed)
            FDebugUnit->ClearRootDebugRun();
        FDebugUnit.reset();
    }
    FreeProg();
}

// Gives up the owner's reference. The object stays alive while others hold it and is deleted by
// the last Release.
void TDelphiRunner::FreeRunner()
{
    Release();
}

// Both interfaces are answered with the same IDispatch pointer, and the caller receives a
// reference of its own. For other ids the output is set to null, so a caller does not keep a stale
// pointer.
HRESULT TDelphiRunner::QueryInterface(const TGUID &iid, void **obj)
{
    if (!obj)
        return E_POINTER;
    if (iid == IUnknown::IID || iid == IDispatch::IID) {
        *obj = static_cast<IDispatch *>(this);
        AddRef();
        return S_OK;
    }
    *obj = nullptr;
    return E_NOINTERFACE;
}

// With just the owner holding the object the count is 1; the first outside AddRef raises it to 2
// and returns 1.
uint32_t TDelphiRunner::AddRef()
{
    // The owner's own reference does not count for callers.
    return FRefCount.fetch_add(1, std::memory_order_relaxed) + 1 - 1;
}

uint32_t TDelphiRunner::Release()
{
    // The release half publishes this thread's writes and the acquire half lets the deleting
    // thread see those of the others. A return value of 0 does not prove deletion: going from 2 to
    // 1 also returns 0, with the owner still holding the object.
    const uint32_t left = FRefCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0)
        delete this;
    // The owner's own reference does not count for callers.
    return left == 0 ? 0 : left - 1;
}

// ---------------------------------------------------------------- compiling

namespace {

// The tokenizer's text of an error split from the position it appends: the message alone and
// the 1-based (column, line); the text as it is, and At, when it carries none.
QString TokenizerMessage(const QString &text, QPoint &at)
{
    // The pattern must match the suffix the tokenizer appends, including the blank before it and
    // the one after the full stop.
    static const QRegularExpression position(QStringLiteral(" Строка:(\\d+), Столбец:(\\d+)\\. "));
    QRegularExpressionMatch last;
    // The last match is used, since the message itself may quote text that looks like a position.
    for (QRegularExpressionMatchIterator i = position.globalMatch(text); i.hasNext();)
        last = i.next();
    if (!last.hasMatch())
        return text;
    // The text names the line first, while the point holds the column in x and the line in y,
    // hence the swapped groups. "begin expected Строка:2, Столбец:5. " gives "begin expected" and
    // the point (5, 2).
    at = QPoint(last.captured(2).toInt(), last.captured(1).toInt());
    return text.left(last.capturedStart()) + text.mid(last.capturedEnd());
}

} // namespace

// Compiles into the caller's image and returns the compiler with its identifiers and constants. It
// leaves the current program alone, so SaveToStream can use it beside a loaded one. On failure it
// throws, since reporting an error does not return.
std::unique_ptr<THalCompiler> TDelphiRunner::CompileSource(const QString &text, QByteArray &image)
{
    QBuffer out(&image);
    out.open(QIODevice::WriteOnly);
    auto compiler = std::make_unique<THalCompiler>(text, FHost.get(), &out);
    // Cleared for each compile; a value left from an earlier failure would make a tokenizer error
    // pass as already reported.
    FCompileErrorReported = false;
    try {
        compiler->Compile();
    } catch (const EAbort &) {
        // A silent abort comes from an error already handled, so it passes on without a second
        // report.
        throw;
    } catch (const Exception &e) {
        if (FCompileErrorReported)
            throw;
        // The tokenizer's own errors (a declaration it refuses, a directive, an include file)
        // bypass the runner: reported here as the compiler's are, so that the person running
        // the script hears of them and the log has them, with their position.
        QPoint at = compiler->TokenizerPoint();
        const QString message = TokenizerMessage(e.Message(), at);
        ReportCompileError(message, std::max(0, at.y() - 1), std::max(0, at.x() - 1));
    }
    return compiler;
}

// The old program goes first, so a failed compile leaves the runner without one and later calls
// raise SNotCompiled. Failure shows as an exception; the result is true whenever the method
// returns.
bool TDelphiRunner::ParseScript(const QString &text)
{
    FreeProg();
    QByteArray image;
    std::unique_ptr<THalCompiler> compiler = CompileSource(text, image);
    // Program and compiler belong together: ids lead to identifiers in the compiler, whose
    // addresses lie in this program. The compiler is stored after the image has loaded, so a
    // failure there does not leave a lone half.
    FProg = LoadProgram(image, this);
    FProg->SetStatements(compiler->Statements());
    FCompiler = std::move(compiler);
    FSource = text;
    UpdateTracing();
    if (FDebugUnit) {
        // Init joins the unit to its debug project, so the project can be asked for just after it.
        FDebugUnit->Init(FSource);
        FDebugProject = FDebugUnit->Project();
        FDebugUnit->OnDebuggerConnect = [this](IDebugUnit *u) { _OnDebuggerConnect(u); };
        FDebugUnit->OnDebuggerDisconnect = [this](IDebugUnit *u) { _OnDebuggerDisconnect(u); };
    }
    return true;
}

// Callers that go on to use FProg directly rely on this check.
void TDelphiRunner::CheckCompiled() const
{
    if (!FProg)
        throw Exception(SNotCompiled);
}

// Clearing the cache also gives the runner a new generation. Bound calls hold pointers to
// identifiers inside the compiler freed here, and the changed number is what keeps them from being
// used again.
void TDelphiRunner::FreeProg()
{
    FProg.reset();
    FCompiler.reset();
    ClearNameCache();
}

// The stream holds the compiler's state and then the image, the order in which LoadFromStream
// reads them.
void TDelphiRunner::SaveToStream(QIODevice &stream)
{
    if (!FCompiler || !FProg)
        throw Exception(SNotParsed);
    // With the source at hand, state and image come from a fresh compile held in locals, so the
    // program in use is neither written nor replaced.
    if (!FSource.isEmpty()) {
        QByteArray image;
        std::unique_ptr<THalCompiler> fresh = CompileSource(FSource, image);
        fresh->SaveState(stream);
        WriteImage(stream, image);
        return;
    }
    // A module that was itself loaded from a stream has no source, so what is held in memory is
    // written.
    FCompiler->SaveState(stream);
    WriteImage(stream, FProg->Prog().Image());
}

void TDelphiRunner::LoadFromStream(QIODevice &stream)
{
    FreeProg();
    // The text of an earlier module must not remain, or SaveToStream would compile and save that
    // one instead of the loaded module.
    FSource.clear();
    std::unique_ptr<THalCompiler> compiler = THalCompiler::LoadState(stream, FHost.get());
    FProg = LoadProgram(ReadImage(stream), this);
    FCompiler = std::move(compiler);
    UpdateTracing();
}

// Does not return: it ends in a silent abort when the handler dealt with the error or the runner
// is silent, and in ECompilerError otherwise. Line and column come in counting from 0, and the
// handler receives them that way, column first.
void ReportCompileError(TObject *sender, TScriptRunner *runner, const QString &message, qint32 line, qint32 column)
{
    if (runner) {
        EXCEPINFO info;
        info.bstrDescription = message;
        bool handled = false;
        runner->ScriptError(sender, info, column, line, handled);
        if (handled || runner->Silent)
            Abort();
    }
    // Shown to the user: positions count from 1 there.
    throw ECompilerError(CompileErrorText(message, line + 1, column + 1));
}

void TDelphiRunner::ReportCompileError(const QString &message, qint32 line, qint32 column)
{
    // Set here as well, so that an error reported through the runner during a compile is not
    // reported a second time by CompileSource.
    FCompileErrorReported = true;
    vel::ReportCompileError(this, this, message, line, column);
}

// ---------------------------------------------------------------- dispatch ids

void TDelphiRunner::ClearNameCache()
{
    // The new generation makes bindings held elsewhere out of date. The release store pairs with
    // the acquire loads in DispatchBound and BindScriptRoutine.
    FGeneration.store(NextProgramGeneration(), std::memory_order_release);
    std::lock_guard lock(FNameCache.Lock);
    FNameCache.Valid = false;
    FNameCache.Name.clear();
    FNameCache.ID = DISPID_UNKNOWN;
}

void TDelphiRunner::AddItem(const QString &name, bool isGlobal, IDispatch *dispatch)
{
    // Item ids are positions in a sorted list: a new item moves the ones after it.
    ClearNameCache();
    TScriptRunner::AddItem(name, isGlobal, dispatch);
}

void TDelphiRunner::DoRemoveItem(const QString &name)
{
    // Removing an item moves the ones after it down, so a remembered item id could point to its
    // neighbour.
    ClearNameCache();
    TScriptRunner::DoRemoveItem(name);
}

DISPID TDelphiRunner::LookupName(const QString &name) const
{
    // Each kind of name has its own id range, which DoInvoke maps back: identifiers are index + 1,
    // named items are -(index + 1) and constants start at FirstConstDispID. The order of the
    // searches decides which one wins: identifiers come before items, and items before constants.
    int index = 0;
    auto identID = [&](const QString &n) -> DISPID {
        if (FCompiler && FCompiler->Idents().Find(n, index) && index < LastIdentDispID)
            return index + 1;
        return DISPID_UNKNOWN;
    };
    DISPID id = identID(name);
    // A plain name may mean a method of the default object's class: with a default object Form1,
    // Click is also looked up as TForm1.Click. The module's class name is tried after that in the
    // same way.
    if (id == DISPID_UNKNOWN && DefaultObject())
        id = identID(QStringLiteral("T") + DefaultObject()->Name() + QLatin1Char('.') + name);
    if (id == DISPID_UNKNOWN && Scripter() && !ScripterDestroyed && !Scripter()->ModuleClassName().isEmpty())
        id = identID(Scripter()->ModuleClassName() + QLatin1Char('.') + name);
    if (id != DISPID_UNKNOWN)
        return id;
    index = IndexOfItem(name);
    // The bound keeps the id within the item range. Index 2 becomes -3, and DoInvoke turns -3 back
    // into 2.
    if (index >= 0 && index < -LastItemDispID)
        return -(index + 1);
    if (FCompiler) {
        const TDeclConstList &consts = FCompiler->DeclConsts();
        for (int i = 0; i < consts.Count(); ++i)
            if (SameText(consts.Names(i), name))
                return FirstConstDispID + i;
    }
    return DISPID_UNKNOWN;
}

HRESULT TDelphiRunner::GetTypeInfoCount(uint32_t *count)
{
    // No type information is offered, so callers have to work through names and ids.
    if (!count)
        return E_POINTER;
    *count = 0;
    return S_OK;
}

HRESULT TDelphiRunner::GetTypeInfo(uint32_t, LCID, ITypeInfo **info)
{
    if (info)
        *info = nullptr;
    return E_NOTIMPL;
}

HRESULT TDelphiRunner::GetIDsOfNames(const TGUID &, const QString *names, uint32_t count, LCID, DISPID *dispIds)
{
    if (!names || !dispIds || count == 0)
        return E_INVALIDARG;
    // Just the first name is resolved. The others would be argument names, which get the unknown
    // id while the call can still succeed.
    for (uint32_t i = 1; i < count; ++i)
        dispIds[i] = DISPID_UNKNOWN;
    const QString &name = names[0];
    {
        // Remembers the last name found, which helps callers that ask for the same name again and
        // again. The comparison is exact, so another spelling merely takes the full search. Names
        // that were not found are not stored.
        std::lock_guard lock(FNameCache.Lock);
        if (FNameCache.Valid && !name.isEmpty() && name == FNameCache.Name) {
            dispIds[0] = FNameCache.ID;
            return S_OK;
        }
    }
    const DISPID id = LookupName(name);
    dispIds[0] = id;
    if (id == DISPID_UNKNOWN)
        return DISP_E_UNKNOWNNAME;
    std::lock_guard lock(FNameCache.Lock);
    FNameCache.Name = name;
    FNameCache.ID = id;
    FNameCache.Valid = true;
    return S_OK;
}

// ---------------------------------------------------------------- Invoke

bool TDelphiRunner::UsesExceptions() const
{
    // A destroyed scripter must not be asked, so its flag is tested before the call.
    return Scripter() && !ScripterDestroyed && Scripter()->UseExceptions();
}

HRESULT TDelphiRunner::Invoke(DISPID dispId, const TGUID &, LCID, uint16_t flags, DISPPARAMS *params, Variant *result,
                              EXCEPINFO *excepInfo, uint32_t *)
{
    // Gives the code below a record to write to even when the caller passed none.
    EXCEPINFO ownInfo;
    EXCEPINFO &info = excepInfo ? *excepInfo : ownInfo;
    // DoInvoke fills this in before it runs anything, so that a failure can name the routine it
    // came from.
    const TIdentListItem *descriptor = nullptr;
    try {
        return DoInvoke(dispId, flags, params, result, info, descriptor);
    } catch (...) {
        // The one deliberate way out for an exception: the host asked for them.
        if (UsesExceptions())
            throw;
        return InvokeFailed(std::current_exception(), descriptor, info);
    }
}

// The array goes into the call as it is, so params must hold the last argument first. An unknown
// name gives an empty value, not an error.
Variant TDelphiRunner::DispatchMethod(const QString &name, int paramCount, Variant *params)
{
    Variant result;
    const int id = GetIDByName(name);
    if (id == -1)
        return result;
    TRunCounter running(this);
    DISPPARAMS args{params, nullptr, uint32_t(paramCount), 0};
    EXCEPINFO info;
    const HRESULT hr = Invoke(id, IID_NULL, LOCALE_SYSTEM_DEFAULT, DISPATCH_METHOD, &args, &result, &info, nullptr);
    // Inside a protected block InvokeFailed drops the exception and returns a code. It is turned
    // into an exception again here so that the surrounding script block can catch it.
    if (hr == DISP_E_EXCEPTION && FProg && FProg->HasOpenBlock())
        throw Exception(ErrorText(info));
    return result;
}

Variant TDelphiRunner::DispatchBound(TBoundCall &bound, const QString &name, int paramCount, Variant *params)
{
    // Read before the look-up: if the program changes in between, the binding carries the older
    // number and is renewed on the next call.
    const quint64 generation = FGeneration.load(std::memory_order_acquire);
    if (bound.Runner != this || bound.Generation != generation) {
        // Emptied first, so that a name which cannot be bound does not leave the old routine
        // behind.
        bound = {};
        const int id = GetIDByName(name);
        // Only identifiers can be bound. Items, unknown names and constants take the general way,
        // and so do variables and the nameless main block below.
        if (id <= 0 || id >= FirstConstDispID)
            return DispatchMethod(name, paramCount, params);
        const TIdentListItem *d = Identifier(id - 1);
        if (!d || d->IdentType == tivariable || d->Name.isEmpty())
            return DispatchMethod(name, paramCount, params);
        bound = {this, generation, d};
    }
    const TIdentListItem &d = *bound.Routine;
    const int n = int(d.Params().size());
    // Follows the rule of TakesArgCount. A wrong count goes to DispatchMethod, where Invoke
    // refuses it and the caller gets an empty value.
    if (paramCount < n - int(d.DefaultValues.size()) || paramCount > n)
        return DispatchMethod(name, paramCount, params);
    // What Invoke does for a routine, without finding it again. The interpreter counts
    // the run (RunCount), so there is no counter of its own per event. (One return of
    // one variable: the result is made where the caller wants it.)
    const auto run = [&]() -> Variant {
        Variant result;
        try {
            if (!FProg) [[unlikely]]
                CheckCompiled();
            FProg->RunHandler(d, params, paramCount, &result);
        } catch (...) {
            if (UsesExceptions())
                throw;
            EXCEPINFO info;
            InvokeFailed(std::current_exception(), &d, info);
            // The same hand-over as in DispatchMethod: the error has to reach the protected block
            // around this call. Outside one, it was already offered to the error handler and the
            // result stays empty.
            if (FProg && FProg->HasOpenBlock())
                throw Exception(ErrorText(info));
        }
        return result;
    };
    return run();
}

int TDelphiRunner::RunCount() const
{
    // DispatchBound makes no counter of its own, so the interpreter's running calls have to be
    // added here.
    return TScriptRunner::RunCount() + (FProg ? FProg->RunsInProgress() : 0);
}

// Turns a caught exception into an error record and a return code. Without a program, as when
// CheckCompiled failed, there is no run to report on and the record alone tells the caller.
HRESULT TDelphiRunner::InvokeFailed(std::exception_ptr error, const TIdentListItem *descriptor, EXCEPINFO &info)
{
    info.Clear();
    info.wCode = 9999;
    info.bstrDescription = InvokeExceptionText(error);
    info.bstrSource = descriptor ? descriptor->Name : QString();
    // A silent abort was reported where it was raised (a handled error): it is not told twice.
    if (FProg && !IsSilentAbort(error)) {
        // InvokeError throws when a protected block is open. The exception must not leave through
        // this call, whose callers expect a code.
        try {
            InvokeError(QString(), DISP_E_EXCEPTION, info);
        } catch (...) {
            DropError("inside a protected block of a run on this thread the code and the description carry the error "
                      "to whoever made this call");
        }
    }
    return DISP_E_EXCEPTION;
}

// Sorts the id by the ranges LookupName assigns: negative for items, from FirstConstDispID for
// constants, and between them identifiers counted from 1. An id outside its table gives
// DISP_E_MEMBERNOTFOUND.
HRESULT TDelphiRunner::DoInvoke(DISPID dispId, uint16_t flags, DISPPARAMS *params, Variant *result, EXCEPINFO &info,
                                const TIdentListItem *&descriptor)
{
    CheckCompiled();
    const bool wantsValue = result && (flags & (DISPATCH_METHOD | DISPATCH_PROPERTYGET));
    if (dispId < 0) {
        const int index = -dispId - 1;
        if (dispId < LastItemDispID || index >= ItemCount())
            return DISP_E_MEMBERNOTFOUND;
        if (wantsValue)
            *result = Variant(ItemDispatch(index));
        return S_OK;
    }
    // Identifier ids start at 1, so 0, the id of a default member in COM, has nothing behind it.
    if (dispId == 0)
        return DISP_E_MEMBERNOTFOUND;
    if (dispId >= FirstConstDispID) {
        const int index = dispId - FirstConstDispID;
        if (!FCompiler || index >= FCompiler->DeclConsts().Count())
            return DISP_E_MEMBERNOTFOUND;
        if (result && (flags & DISPATCH_PROPERTYGET))
            *result = FCompiler->DeclConsts().Values(index);
        return S_OK;
    }
    // Stored in the caller's variable before the call, because InvokeFailed needs it after an
    // exception.
    descriptor = Identifier(dispId - 1);
    if (!descriptor)
        return DISP_E_MEMBERNOTFOUND;
    return InvokeIdent(*descriptor, flags, params, result, info);
}

HRESULT TDelphiRunner::InvokeIdent(const TIdentListItem &d, uint16_t flags, DISPPARAMS *params, Variant *result,
                                   EXCEPINFO &info)
{
    // Callers often pass the method and property-get flags together, since the syntax does not
    // tell them apart. A routine is then called, while a variable falls through to the property
    // branches.
    const bool isRoutine = d.IdentType != tivariable;
    if ((flags & DISPATCH_METHOD) && isRoutine) {
        if (!TakesArgCount(d, ArgCount(params), info))
            return DISP_E_BADPARAMCOUNT;
        return MethodCall(d, params, result);
    }
    const uint16_t access = flags & ~DISPATCH_METHOD;
    if (access & DISPATCH_PROPERTYGET) {
        if (isRoutine)
            return MethodCall(d, params, result);
        const HRESULT hr = GetProperty(d, result);
        // Reading a variable with an argument selects from its value: with S = "abc", S(2) gives
        // "b". One index is used, the last argument of the call.
        if (result && ArgCount(params) > 0)
            *result = SelectByIndex(*result, params->rgvarg[0].Deref().AsInteger());
        return hr;
    }
    if (access & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF))
        return PutProperty(d, params);
    return DISP_E_MEMBERNOTFOUND;
}

HRESULT TDelphiRunner::MethodCall(const TIdentListItem &descriptor, DISPPARAMS *params, Variant *result)
{
    // The nameless identifier stands for the main block, which takes no arguments and gives no
    // result.
    if (!descriptor.Name.isEmpty())
        FProg->RunRoutine(descriptor.Address, params, &descriptor, result);
    else
        FProg->RunMain();
    return S_OK;
}

HRESULT TDelphiRunner::GetProperty(const TIdentListItem &descriptor, Variant *result)
{
    if (!result)
        return S_OK;
    // Copies the value out. When the variable has no slot the result is left as it was, and the
    // call still succeeds.
    if (Variant *slot = FProg->GetSlot(descriptor.Address))
        *result = *slot;
    return S_OK;
}

HRESULT TDelphiRunner::PutProperty(const TIdentListItem &descriptor, DISPPARAMS *params)
{
    const int given = ArgCount(params);
    if (given == 0)
        return DISP_E_BADPARAMCOUNT;
    Variant *slot = FProg->GetSlot(descriptor.Address);
    if (!slot)
        return DISP_E_MEMBERNOTFOUND;
    // The new value is the last argument and so stands first in the array. For A[1, 2] := V the
    // array holds V, 2, 1.
    const Variant &value = params->rgvarg[0].Deref();
    if (given < 2) {
        *slot = value;
        return S_OK;
    }
    std::vector<int32_t> indexes;
    // Collects the indexes in call order, leaving out the value: with three arguments, I = 0 gives
    // 1 and I = 1 gives 2 in the example above.
    for (int i = 0; i < given - 1; ++i)
        indexes.push_back(CallArg(*params, i).AsInteger());
    slot->ArrayPut(indexes, value);
    return S_OK;
}

// ---------------------------------------------------------------- errors

QString InvokeErrorText(HRESULT code)
{
    // Failure codes are negative as signed numbers, so the code is made unsigned to match the
    // labels.
    switch (uint32_t(code)) {
    case 1001:
        return Format(QStringLiteral("Неизвестный идентификатор: %s"), {QString()});
    case 0x80020001:
        return QStringLiteral("Неизвестный интерфейс");
    case 0x80020003:
        return QStringLiteral("Свойство не существует или только для чтения");
    case 0x80020004:
        return QStringLiteral("Параметр не найден");
    case 0x80020005:
        return QStringLiteral("Несоответствие типа параметра");
    case 0x80020007:
        return QStringLiteral("Именованные аргументы не поддерживаются");
    case 0x80020008:
        return QStringLiteral("Один из параметров имеет ошибочный вариантный тип");
    case 0x8002000A:
    case 0x8002000E:
        return QStringLiteral(" Неправильное количество параметров");
    case 0x8002000F:
        return QStringLiteral("Требуемый параметр был пропущен");
    case 0x8007000E:
        return QStringLiteral("Not enough storage is available to complete this operation.");
    default:
        return QStringLiteral("Неизвестная ошибка");
    }
}

void TDelphiRunner::InvokeError(const QString &name, HRESULT code, EXCEPINFO &excepInfo)
{
    // An error goes one of two ways. Inside a protected block, or when the scripter asked for
    // exceptions, it is thrown; otherwise the error handler hears of it here. FProg must exist,
    // which InvokeFailed checks beforehand.
    if (!FProg->HasOpenBlock() && !UsesExceptions()) {
        if (!OnScriptError)
            return;
        const TBinProg &prog = FProg->Prog();
        const qint32 index = FProg->GetThreadVars().ErrorIndex;
        qint32 line = 0, column = 0;
        // The position comes from the instruction noted for this thread. Without a valid one the
        // handler gets line and column 0.
        if (index >= 0 && index < prog.InstructionCount()) {
            line = prog.Instruction(index).Line;
            column = prog.Instruction(index).Column;
        }
        // With DISP_E_EXCEPTION the record is already filled. For other codes it is built here,
        // with the name as description and the code's text as source.
        if (code != DISP_E_EXCEPTION) {
            excepInfo.bstrDescription = name;
            excepInfo.bstrSource = InvokeErrorText(code);
        }
        bool handled = false;
        CallScriptErrorHandler(OnScriptError, this, excepInfo, column, line, handled);
        // A handled error lets the script go on; an unhandled one asks the run to stop.
        FProg->RequestStop(!handled);
        return;
    }
    throw Exception(ErrorText(excepInfo));
}

// ---------------------------------------------------------------- the interpreter's host

const TIdentListItem *TDelphiRunner::Identifier(qint32 index) const
{
    // A bad index gives null, so callers can pass an id from outside without checking its range.
    if (!FCompiler || index < 0 || index >= FCompiler->Idents().Count())
        return nullptr;
    return FCompiler->Idents().Items(index);
}

bool TDelphiRunner::FindNamedItem(const QString &name, ComPtr<IDispatch> &item)
{
    const int i = IndexOfItem(name);
    if (i < 0)
        return false;
    item = ItemDispatch(i);
    return true;
}

bool TDelphiRunner::BindProcedureCall(const QString &name, ComPtr<IDispatch> &object, DISPID &id)
{
    // A named item of this name takes precedence, so the name is not bound to a member of a global
    // object.
    if (IndexOfItem(name) >= 0)
        return false;
    // The same search as ProcessProcedureCall's over the global items, without the call.
    const TStringList &globals = GlobalItems();
    // Runs from the last item to the first, so a later item hides an earlier one with the same
    // member. ProcessProcedureCall must keep the same order, or a bound call could reach a
    // different object.
    for (int i = globals.Count() - 1; i >= 0; --i) {
        IDispatch *d = FindItem(globals[i]);
        if (d && Succeeded(d->GetIDsOfNames(GUID_NULL, &name, 1, 0, &id))) {
            object = d;
            return true;
        }
    }
    return false;
}

bool TDelphiRunner::BindScriptRoutine(IDispatch *object, DISPID id, TScriptRoutineBinding &binding)
{
    // Objects that are not Pascal modules fail the cast and keep the ordinary dispatch call.
    auto *unit = dynamic_cast<TDelphiRunner *>(object);
    if (!unit || !unit->FProg || id < 1 || id > LastIdentDispID)
        return false;
    // Taken before the identifier is fetched, so a change in between makes the binding look out of
    // date instead of current.
    const quint64 generation = unit->FGeneration.load(std::memory_order_acquire);
    const TIdentListItem *d = unit->Identifier(id - 1);
    // The main block's pseudo-routine and variables keep the dispatch call.
    if (!d || d->IdentType == tivariable || d->Name.isEmpty())
        return false;
    // The binding holds the address of the unit's generation along with the value seen now.
    // Comparing the two tells the holder whether the routine and program pointers may still be
    // used.
    binding = {unit, d, &unit->FGeneration, generation, unit->FProg.get()};
    return true;
}

HRESULT TDelphiRunner::CallBoundRoutine(const TIdentListItem &routine, Variant *const *args, int argCount,
                                        Variant &result, EXCEPINFO &excepInfo)
{
    // Checked outside the try block: a wrong count is returned as a code with its own text and
    // does not reach the error handler.
    if (!TakesArgCount(routine, argCount, excepInfo))
        return DISP_E_BADPARAMCOUNT;
    // As Invoke of the routine.
    try {
        FProg->RunBound(routine, args, argCount, &result);
        return S_OK;
    } catch (...) {
        if (UsesExceptions())
            throw;
        return InvokeFailed(std::current_exception(), &routine, excepInfo);
    }
}

// The items change only with the items epoch (part of the binding epoch), and hold their objects.
bool TDelphiRunner::BindNamedItem(const QString &name, IDispatch *&item)
{
    const int i = IndexOfItem(name);
    if (i < 0)
        return false;
    item = ItemDispatch(i);
    return true;
}

quint64 TDelphiRunner::BindingEpoch()
{
    // Puts two counters into one number, so a single comparison notices a change in either. Items
    // epoch 2 and registration count 5 give 0x200000005. The conversion comes before the shift
    // because a 32-bit value cannot be shifted by 32.
    return (quint64(ItemsEpoch()) << 32) | RegistrationCounter();
}

void TDelphiRunner::ProcessProcedureCall(const QString &name, Variant *args, Variant &result, bool &found,
                                         HRESULT &code, EXCEPINFO &excepInfo, uint16_t flags, int argCount)
{
    found = false;
    auto tryObject = [&](IDispatch *object) {
        InvokeDispatchMember(object, name, args, result, found, code, excepInfo, flags, argCount);
        // The search ends at a hit or at an error. This method does not set code itself, so the
        // caller has to pass it in as S_OK.
        return found || code != S_OK;
    };
    // Objects of with statements come first, the innermost before the outer ones, and then the
    // global items from the last to the first.
    const TObjectStack &with = FProg->GetThreadVars().WithStack;
    for (qint32 i = with.Count() - 1; i >= 0; --i)
        if (tryObject(with[i].Get()))
            return;
    const TStringList &globals = GlobalItems();
    for (int i = globals.Count() - 1; i >= 0; --i)
        if (tryObject(FindItem(globals[i])))
            return;
    // Tried last, so a member of the same name on any searched object wins. The flags must be
    // exactly this pair, which leaves out assignments.
    if (flags == (DISPATCH_METHOD | DISPATCH_PROPERTYGET) && SameText(name, QStringLiteral("ExceptionMessage"))) {
        result = Variant(FProg->GetThreadVars().ExceptionMessage);
        found = true;
        return;
    }
    // With found still false, the empty value keeps a previous result from being taken for an
    // answer.
    result = Variant();
}

void TDelphiRunner::ExecuteLine(qint32 line)
{
    TExecuteLineEvent::Call(FOnExecuteLine, this, line);
}

void TDelphiRunner::UseUnit(const QString &unitName)
{
    if (Scripter() && !ScripterDestroyed)
        Scripter()->UseUnit(unitName);
}

void TDelphiRunner::UnloadUnit(const QString &unitName)
{
    if (Scripter() && !ScripterDestroyed)
        Scripter()->UnloadUnit(unitName);
}

void TDelphiRunner::CauseBreak()
{
    if (FDebugProject) {
        // The debugger is asked to attach before the break is requested, so that there is someone
        // to stop for.
        FDebugProject->ConnectToDebugger();
        FDebugProject->CauseBreak();
    }
}

qint32 TDelphiRunner::GetStackState()
{
    return FDebugProject ? FDebugProject->GetStackState() : 0;
}

void TDelphiRunner::SetStackState(qint32 state)
{
    if (FDebugProject)
        FDebugProject->SetStackState(state);
}

// ---------------------------------------------------------------- module information

void TDelphiRunner::GetWatchesPreffixes(QString &hexPrefix, QString &stringQuote)
{
    hexPrefix = QStringLiteral("$");
    stringQuote = QStringLiteral("'");
}

void TDelphiRunner::GetVarList(TStrings &list)
{
    list.Clear();
    if (!FCompiler)
        return;
    const TIdentList &idents = FCompiler->Idents();
    for (int i = 0; i < idents.Count(); ++i) {
        const TIdentListItem *d = idents.Items(i);
        // Function results are kept as variables named like Calc.RESULT and are left out. Other
        // local variables stay in the list under their routine's name.
        if (d->IdentType == tivariable && !d->Name.contains(QStringLiteral(".RESULT")))
            list.Add(d->Name);
    }
}

bool TDelphiRunner::FindConstant(const QString &name, Variant &value) const
{
    return FCompiler && FCompiler->DeclConsts().GetValue(name, value);
}

void TDelphiRunner::GetProgramCodes(QIODevice &stream) const
{
    if (FProg)
        FProg->Prog().Listing(stream);
}

Variant TDelphiRunner::EvaluateExpression(const QString &expr)
{
    if (expr.isEmpty())
        return Variant();
    TExprParser parser(this);
    // The parser works on this runner, so names in the expression are resolved against the module
    // and its current state.
    parser.SetLinePtr(expr);
    return parser.EvaluateOne();
}

const TIdentListItem *TDelphiRunner::FindScriptIdent(const QString &name) const
{
    if (!FCompiler)
        return nullptr;
    const TIdentList &idents = FCompiler->Idents();
    int index = 0;
    if (FProg) {
        // Locals are stored under their routine's name, so while Calc runs, x is looked up as
        // Calc.x first and then as a variable of the module. That lets a local hide a module
        // variable.
        const qint32 routine = FProg->CurrentRoutine();
        if (const TIdentListItem *r = Identifier(routine); r && routine > 0)
            if (idents.Find(r->Name + QLatin1Char('.') + name, index))
                return idents.Items(index);
    }
    return idents.Find(name, index) ? idents.Items(index) : nullptr;
}

Variant TDelphiRunner::VariableValue(const TIdentListItem &descriptor) const
{
    if (!FProg)
        return Variant();
    const Variant *slot = FProg->GetSlot(descriptor.Address);
    // Returns the value behind a reference, not the reference, so later changes to the variable do
    // not show in the result.
    return slot ? slot->Deref() : Variant();
}

// Arguments come in the order of DISPPARAMS, last one first. Errors leave as exceptions, without
// the error record and handler that Invoke would use.
Variant TDelphiRunner::CallFunction(const TIdentListItem &descriptor, std::vector<Variant> &argsLastFirst)
{
    CheckCompiled();
    DISPPARAMS params{argsLastFirst.data(), nullptr, uint32_t(argsLastFirst.size()), 0};
    Variant result;
    FProg->RunRoutine(descriptor.Address, &params, &descriptor, &result);
    return result;
}

// ---------------------------------------------------------------- execution control

void TDelphiRunner::DoInterrupt()
{
    if (FProg)
        FProg->RequestStopAll();
}

void TDelphiRunner::TraceInto()
{
    CheckCompiled();
    // Tracing has to be on before the run starts, or no lines would be reported to step through.
    FProg->Prog().Tracing = true;
    FProg->RunInStepMode();
}

void TDelphiRunner::StepOver()
{
    CheckCompiled();
}

int TDelphiRunner::CurrentExecutionLine()
{
    // Lines of a program are not negative, so -1 means that there is no program.
    return FProg ? FProg->CurrentExecutionLine() : -1;
}

void TDelphiRunner::SetOnExecuteLine(const TMethod &handler)
{
    // Takes effect on the present program at once; a program made later picks the handler up
    // through UpdateTracing.
    FOnExecuteLine = handler;
    if (FProg)
        FProg->Prog().Tracing = bool(handler);
}

IInProcessDebugger *TDelphiRunner::InProcessDebugger() const
{
    // A destroyed scripter counts as none. The cast gives null for a debug object of another kind,
    // so callers need one test.
    TDCScripter *s = ScripterDestroyed ? nullptr : Scripter();
    return s ? dynamic_cast<IInProcessDebugger *>(s->DebugObject()) : nullptr;
}

// A new program traces for the execute-line handler and for an in-process debug object; a
// debug object set later switches tracing on too (the debugger's hooks and the handler
// switch it themselves).
void TDelphiRunner::UpdateTracing()
{
    // This switches tracing on and leaves it alone otherwise, so it cannot undo what a connected
    // debugger has set.
    if (FProg && (FOnExecuteLine || InProcessDebugger()))
        FProg->Prog().Tracing = true;
}

void TDelphiRunner::DebugObjectChanged() { UpdateTracing(); }

void TDelphiRunner::MakeDebugObjectCurrent()
{
    if (IInProcessDebugger *d = InProcessDebugger())
        d->SetCurrentScripter(Scripter());
}

bool TDelphiRunner::DebugObjectBreakpoint(qint32 line)
{
    IInProcessDebugger *d = InProcessDebugger();
    return d && d->IsBreakPoint(Scripter(), line);
}

// ---------------------------------------------------------------- debugger

void TDelphiRunner::_OnDebuggerConnect(IDebugUnit *)
{
    if (!FProg)
        return;
    // The callbacks capture this runner, which owns the program that holds them, so they do not
    // outlive it. They belong to the present program and go with it.
    FProg->Prog().Tracing = true;
    FProg->OnChangeLine = [this](const TLineDebugInfo &info) { ChangeTraceLine(info); };
    FProg->OnEnterProc = [this](qint32 newLine, qint32 oldLine, const QString &name, int argc, const Variant *args) {
        FunctionEnter(newLine, oldLine, name, argc, args);
    };
    FProg->OnExitProc = [this](qint32, qint32, const QString &, int, const Variant *) { FunctionExit(); };
    FProg->OnException = [this](const Exception &e, const TLineDebugInfo &info) { return CatchException(e, info); };
}

void TDelphiRunner::_OnDebuggerDisconnect(IDebugUnit *)
{
    if (!FProg)
        return;
    // Undoes what connecting set up, so the program runs without calls to the debugger.
    FProg->Prog().Tracing = false;
    FProg->OnChangeLine = nullptr;
    FProg->OnEnterProc = nullptr;
    FProg->OnExitProc = nullptr;
    FProg->OnException = nullptr;
}

// Decides whether a traced line is a stop. The caller has checked the project. The order matters,
// because the step-over part may set the break-at-next-line flag that the last part reads again.
bool TDelphiRunner::StopHere(const TLineDebugInfo &debugInfo, qint32 line)
{
    IDebugProject &p = *FDebugProject;
    const IDebugUnit *unit = FDebugUnit.get();
    // Set when control has just come back from a routine, usually into the middle of the calling
    // line.
    const bool afterReturn = debugInfo.Previous && debugInfo.Previous->Opcode == ocreturn;
    const qint32 calls = p.GetCallsCount();
    const qint32 target = p.StackDepthTarget();
    if (!p.BreakAtNextLine()) {
        if (p.ResumeType() == brtStepOver) {
            if (calls != target) {
                if (target >= calls + 1 && afterReturn && p.LeftLine() != p.BreakLine()) {
                    p.SetBreakAtNextLine(line == p.LeftLine());
                    if (line != p.LeftLine())
                        return true;
                }
            } else if (p.BreakUnit() == unit && p.BreakLine() != line && p.LeftLine() != line)
                return true;
        }
        if (p.CheckBreakPoint(unit, line))
            return true;
        const TRunToLineInfo runTo = p.GetPRunToLineInfo();
        if (runTo.Active && runTo.Line == line && runTo.Unit == unit)
            return true;
    }
    // Read anew, since it may have been set above. Right after a return the calling line itself is
    // no stop. Otherwise a step over waits until the stack is one below its target (2 + 1 = 3 in
    // the example), and other modes stop here.
    if (p.BreakAtNextLine()) {
        if (afterReturn)
            return p.LeftUnit() == unit && p.LeftLine() != line;
        if (p.ResumeType() != brtStepOver)
            return true;
        return calls + 1 == target;
    }
    return false;
}

void TDelphiRunner::ChangeTraceLine(const TLineDebugInfo &debugInfo)
{
    // While the debugger evaluates an expression, the lines that run for it must not stop the
    // program.
    if (!FDebugProject || !debugInfo.Current || FDebugProject->ResumeType() == brtEvaluate)
        return;
    const qint32 line = debugInfo.Current->Line;
    // Recorded for each traced line, before the decision, so the project knows the position even
    // when the run goes on.
    FDebugProject->SetPrevParams(FDebugUnit.get(), line);
    if (StopHere(debugInfo, line))
        FDebugProject->SuspendThread(FDebugUnit.get(), line, false);
}

void TDelphiRunner::FunctionEnter(qint32 newLine, qint32 oldLine, const QString &callName, int cArgs,
                                  const Variant *pArgs)
{
    if (!FDebugProject)
        return;
    // The first call has no caller whose line was traced, so the new routine's own line is
    // recorded as the position.
    if (FDebugProject->GetCallsCount() == 0)
        FDebugProject->SetPrevParams(FDebugUnit.get(), newLine);
    FDebugProject->OnEnterProcedure(FDebugUnit.get(), oldLine, callName, cArgs, pArgs);
}

void TDelphiRunner::FunctionExit()
{
    if (FDebugProject)
        FDebugProject->OnLeaveProcedure();
}

bool TDelphiRunner::CatchException(const Exception &E, const TLineDebugInfo &debugInfo)
{
    // False leaves the error to the script's ordinary handling. Without a connected debugger
    // nobody could answer, so the project is not asked.
    if (!FDebugProject || FDebugProject->ResumeType() == brtEvaluate || !FDebugProject->Connected())
        return false;
    return FDebugProject->OnException(E, FDebugUnit.get(), debugInfo.Current ? debugInfo.Current->Line : 0);
}

} // namespace vel
