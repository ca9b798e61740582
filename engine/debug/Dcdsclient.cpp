// The program's side of the outside debugger link: the byte stream over the shared block, waiting
// calls, and the link thread serving the debugger's commands.
#include "engine/debug/Dcdsclient.h"
#include "platform/rtl/DroppedError.h"
#include <QCoreApplication>
#include <QHash>
#include <cstring>
#include <thread>
#include <unistd.h>

namespace vel::dcdsclient {

namespace {

// Broken steps of the link end here as an Exception. Send turns those raised during a call into a
// lost connection, while ServeRequest drops those raised by a debugger's command.
[[noreturn]] void Fail(const char *Text)
{
    throw Exception(QString::fromLatin1(Text));
}

// Waits for Done up to Ms of the waiter's own time (see TWaitBudget), polling every 1 ms
// with Poll in between when given.
template <class Done> bool PollFor(int Ms, const std::function<void()> &Poll, Done &&done)
{
    TWaitBudget budget(Ms);
    while (!done()) {
        // No sleep when Poll is given: DoProcess, the one used here, already waits up to 1 ms on
        // the call event.
        if (Poll)
            Poll();
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // One last look after the budget is spent, so that something finished during the final
        // turn still counts.
        if (!budget.Spend(1))
            return done();
    }
    return true;
}

} // namespace

// ---------------------------------------------------------------- the stream

TCustomIPCClient::TCustomIPCClient(const QString &DataIn, const QString &DataOut, const QString &Mutex,
                                   const QString &Block)
    : FDataIn(std::make_unique<TEvent>(DataIn)), FDataOut(std::make_unique<TEvent>(DataOut)),
      FMutex(std::make_unique<TMutex>(Mutex)), FBlock(std::make_unique<TSharedMem>(Block, ScriptDebuggerDataSize, false))
{
}

// Mid-message: no further request is served here, it would reuse the block and the
// position of the message in flight (the peer acknowledges before it sends anything else).
bool TCustomIPCClient::WaitData()
{
    return FDataIn->Wait(LinkTimeout);
}

// The block is taken when its locked byte was 0; a holder that never lets go (a debugger
// that died writing) makes the wait fail after the link's time-out instead of forever.
void TCustomIPCClient::Lock()
{
    const bool taken = PollFor(LinkTimeout, nullptr, [this] {
        // The mutex is held only long enough to look at the locked byte and set it. That byte, not
        // the mutex, keeps the block ours for the length of a message.
        if (!FMutex->Get(1)) {
            // A thread in charge of the link goes on serving while it waits for the block;
            // otherwise the debugger could be waiting for this program at the same time.
            if (Polling && OnPoll)
                OnPoll();
            return false;
        }
        // Layout of the block: bytes 0 to 3 hold the length of the chunk, byte 4 the locked flag,
        // and the payload starts at byte 5.
        uint8_t &locked = FBlock->Buffer()[4];
        const bool free = locked == 0;
        if (free)
            locked = 1;
        // Let go before polling or sleeping, since the holder needs the mutex to clear the byte.
        FMutex->Release();
        if (!free) {
            if (Polling && OnPoll)
                OnPoll();
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return free;
    });
    if (!taken)
        Fail("Send error");
}

// Also clears a byte set by the peer: EndRead calls this after a message that the debugger wrote.
// The reader of a message frees the block, not its writer.
void TCustomIPCClient::ReleaseBlock()
{
    if (FMutex->Get(LinkTimeout)) {
        FBlock->Buffer()[4] = 0;
        FMutex->Release();
    }
}

// Two locks in a fixed order: FWriting takes turns between threads of this program, then Lock
// between the two processes. FWriting stays held until EndWrite or AbandonWrite.
void TCustomIPCClient::BeginWrite()
{
    TWaitBudget budget(LinkTimeout);
    while (!FWriting.try_lock_for(std::chrono::milliseconds(10)))
        if (!budget.Spend(10))
            Fail("Send error");
    // Without the unlock a failed Lock would leave FWriting held, and later messages would time
    // out on it.
    try {
        Lock();
    } catch (...) {
        FWriting.unlock();
        throw;
    }
    FMode = cmWrite;
    FPosition = 5;
    FFirstSent = false;
}

// Sends the gathered payload as one chunk and waits for the acknowledgement. After three bytes
// FPosition is 8, so the length written is 3; at 5 there is nothing to send.
void TCustomIPCClient::Flush()
{
    if (FPosition == 5)
        return;
    const uint32_t length = FPosition - 5;
    std::memcpy(FBlock->Buffer(), &length, 4);
    FPosition = 5;
    // The first chunk goes out with the call or return event, which tells the peer what kind of
    // message begins; later chunks use the plain data event.
    if (!FFirstSent) {
        FFirstSent = true;
        FirstChunkSignal();
    } else
        DataOutSignal();
    // The next chunk overwrites the same bytes, so nothing may be written until the peer has taken
    // this one.
    if (!WaitData())
        Fail("Send error");
}

void TCustomIPCClient::EndWrite()
{
    if (FMode != cmWrite)
        Fail("Invalid client mode");
    // Done before the last acknowledgement: once it comes the peer may send, and the link
    // thread read, at once.
    FMode = cmNone;
    // Unlocks even when Flush throws. FMode is already cmNone by then, so the catch blocks of the
    // callers skip AbandonWrite and FWriting isn't unlocked twice.
    auto done = qScopeGuard([this] { FWriting.unlock(); });
    Flush();
}

// Gives up a message that failed before EndWrite. The block is freed only while no chunk has gone
// out, since after that the peer may be reading it. Outside a write this does nothing.
void TCustomIPCClient::AbandonWrite()
{
    if (FMode != cmWrite)
        return;
    FMode = cmNone;
    FPosition = 5;
    if (!FFirstSent)
        ReleaseBlock();
    FWriting.unlock();
}

void TCustomIPCClient::Write(const void *Data, uint32_t Size)
{
    if (FMode != cmWrite)
        Fail("Invalid client mode");
    const auto *p = static_cast<const uint8_t *>(Data);
    while (Size > 0) {
        // Flushed only when another byte needs room: data that exactly fills the block waits for
        // EndWrite, and no empty chunk follows it.
        if (FPosition == ScriptDebuggerDataSize)
            Flush();
        const uint32_t n = std::min(Size, ScriptDebuggerDataSize - FPosition);
        std::memcpy(FBlock->Buffer() + FPosition, p, n);
        FPosition += n;
        p += n;
        Size -= n;
    }
}

void TCustomIPCClient::BeginRead()
{
    // Set before the length is checked, so that after a bad length ServeRequest still sees cmRead
    // and ends the read, which frees the block.
    FMode = cmRead;
    FPosition = 5;
    std::memcpy(&FReadLength, FBlock->Buffer(), 4);
    if (FReadLength > ChunkPayload)
        Fail("Read error");
}

void TCustomIPCClient::Read(void *Data, uint32_t Size)
{
    if (FMode != cmRead)
        Fail("Invalid client mode");
    auto *p = static_cast<uint8_t *>(Data);
    while (Size > 0) {
        // Bytes of this chunk not yet taken: with a length of 6, reading a four-byte integer moves
        // FPosition from 5 to 9 and leaves 2.
        const uint32_t left = 5 + FReadLength - FPosition;
        if (left == 0) {
            // Only a full chunk can have a successor, so wanting more after a shorter one means
            // the message is broken.
            if (FReadLength != ChunkPayload)
                Fail("Read error");
            // The acknowledgement lets the peer put its next chunk into the block, whose old
            // content is used up here.
            DataOutSignal();
            if (!WaitData())
                Fail("Receive error");
            FPosition = 5;
            std::memcpy(&FReadLength, FBlock->Buffer(), 4);
            if (FReadLength > ChunkPayload || FReadLength == 0)
                Fail("Read error");
            continue;
        }
        const uint32_t n = std::min(Size, left);
        std::memcpy(p, FBlock->Buffer() + FPosition, n);
        FPosition += n;
        p += n;
        Size -= n;
    }
}

void TCustomIPCClient::EndRead()
{
    if (FMode != cmRead)
        Fail("Invalid client mode");
    // Before the block goes: another thread may take it and begin its own message at once.
    FMode = cmNone;
    DataOutSignal();
    ReleaseBlock();
}

// The length sent ahead counts bytes of the local encoding, not characters: in UTF-8 "Да" goes out
// as 4 and then four bytes.
void TCustomIPCClient::WriteStr(const QString &S)
{
    const QByteArray b = S.toLocal8Bit();
    WriteInt(qint32(b.size()));
    if (!b.isEmpty())
        Write(b.constData(), uint32_t(b.size()));
}

QString TCustomIPCClient::ReadStr()
{
    const qint32 n = ReadInt();
    // Bounded by what a debugger may send at all; a longer text is a broken message.
    if (n < 0 || n > 64 * 1024 * 1024)
        Fail("Read error");
    // May start uninitialized because Read either fills all n bytes or throws.
    QByteArray b(n, Qt::Uninitialized);
    if (n)
        Read(b.data(), uint32_t(n));
    return QString::fromLocal8Bit(b);
}

// Picks the event from FCallType, which Call and Answer set once the block is theirs. It is reset
// afterwards, so a setting serves one message and a forgotten one fails.
void TIPCClient::FirstChunkSignal()
{
    switch (FStub->FCallType) {
    case ctCall: FStub->DebuggerCall()->Signal(); break;
    case ctRet: FStub->DebuggerRet()->Signal(); break;
    default: Fail("Unknown call type");
    }
    FStub->FCallType = ctNone;
}

// ---------------------------------------------------------------- calls and the link thread

TClientStub::TClientStub() = default;

TClientStub::~TClientStub()
{
    FCall.reset();
    FRet.reset();
    UnlinkLinkEvent(CallEventName);
    UnlinkLinkEvent(RetEventName);
}

void TClientStub::Open()
{
    // The names are given from the debugger's side: its data-out event is our data-in, and the
    // other way round.
    FClient = std::make_unique<TIPCClient>(this, QStringLiteral("ScriptDebuggerDataOutEvent"),
                                           QStringLiteral("ScriptDebuggerDataInEvent"),
                                           QStringLiteral("ScriptDebuggerMutex"), QStringLiteral("ScriptDebuggerData"));
    TMutex mutex(QStringLiteral("ScriptDebuggerMutex"));
    // The debugger signals these two, and AddDelphiProject tells it their names. The next two have
    // fixed names and are signalled from here.
    FCall.reset(GenerateEvent(mutex, CallEventName));
    FRet.reset(GenerateEvent(mutex, RetEventName));
    FDebuggerCall = std::make_unique<TEvent>(QStringLiteral("ScriptDebuggerCallEvent"));
    FDebuggerRet = std::make_unique<TEvent>(QStringLiteral("ScriptDebuggerRetEvent"));
    // Lets a thread that waits for the block serve requests and returns meanwhile.
    FClient->OnPoll = [this] { DoProcess(); };
}

// Needs no sleep of its own: a turn without a signal spends up to a millisecond waiting on the
// call event.
void TClientStub::run()
{
    FClient->Polling = true;
    while (!FStop.load())
        DoProcess();
}

// A return is taken before a further request: a request may wait on the program
// whose call that return ends.
void TClientStub::DoProcess()
{
    if (FRet->Wait(0)) {
        std::lock_guard l(FReturnLock);
        // Calls nest, so a return belongs to the newest waiter: if B is called while A still
        // waits, the first return ends B.
        if (!FReturnStack.isEmpty())
            FReturnStack.takeLast()->Done = true;
        return;  // "Unexpected return": nobody waits; dropped
    }
    if (FCall->Wait(1)) {
        ServeRequest();
        return;
    }
    DoIdle();
}

// Sends a command, puts a waiter on the return stack and waits for DoProcess to mark it done. The
// reply is then read on the calling thread. A time-out throws.
void TClientStub::Call(quint8 Command, const std::function<void(TCustomIPCClient &)> &Write,
                       const std::function<void(TCustomIPCClient &)> &Reply)
{
    // The link thread takes the returns itself, so when it makes a call it must keep running
    // DoProcess; other threads can simply sleep.
    const bool onLink = QThread::currentThread() == this || FActsAsLinkThread;
    // Shared between the caller and the stack, so marking it done stays valid even if the caller
    // stops waiting at that moment.
    auto waiter = std::make_shared<TWaiter>();
    {
        // Held from before the send until the waiter is on the stack. Otherwise the link thread
        // could take a fast return while the stack lacks its waiter, and drop it.
        std::unique_lock rl(FReturnLock);
        std::lock_guard cl(FCallLock);
        const bool polling = FClient->Polling;
        FClient->Polling = onLink;
        auto restore = qScopeGuard([&] { FClient->Polling = polling; });
        try {
            // Set once the block is ours: the link thread's answers take turns with our calls
            // on the block, and the type tells the first chunk's signal which message it starts.
            FClient->BeginWrite();
            FCallType = ctCall;
            FClient->WriteByte(Command);
            if (Write)
                Write(*FClient);
            FClient->EndWrite();
        } catch (const std::exception &) {
            // A failure inside EndWrite has already closed the message; only one that is still
            // open needs giving up.
            if (FClient->Mode() == cmWrite) {
                FCallType = ctNone;
                FClient->AbandonWrite();
            }
            throw;
        }
        if (FClient->Mode() != cmNone)
            Fail("Wait without EndWrite");
        FReturnStack.append(waiter);
    }
    // Waits with both locks released, since taking the return needs FReturnLock.
    const bool back = PollFor(FReturnTimeOut, onLink ? std::function<void()>([this] { DoProcess(); }) : nullptr,
                              [&] { return waiter->Done.load(); });
    if (!back) {
        std::lock_guard rl(FReturnLock);
        // A waiter left behind would swallow the next return, which belongs to another call.
        FReturnStack.removeAll(waiter);
        Fail("Wait return failed");
    }
    // The return event was the signal for the reply's first chunk, so the data is already in the
    // block, which stays taken until EndRead.
    if (Reply) {
        FClient->BeginRead();
        Reply(*FClient);
        FClient->EndRead();
    }
}

TClientThread::TClientThread()
{
    Open();
}

// How often the link thread looks whether its debugger still lives.
constexpr int DebuggerCheckInterval = 250;

bool DebuggerGone();

// Runs when neither event came. The timer isn't valid at first, so the first idle turn checks at
// once and later ones at most every 250 ms. Once the debugger is found gone, the checks stop.
void TClientThread::DoIdle()
{
    if (FDebuggerGone || (FSinceCheck.isValid() && FSinceCheck.elapsed() < DebuggerCheckInterval))
        return;
    FSinceCheck.start();
    if (!TSharedMem::Exists(QStringLiteral("ScriptDebuggerData")))
        FDebuggerGone = DebuggerGone();
}

// Ends a command that has no result: only the event is signalled and the block isn't used.
void TClientThread::Return()
{
    FDebuggerRet->Signal();
}

void TClientThread::Answer(const std::function<void(TCustomIPCClient &)> &Reply)
{
    FClient->BeginWrite();
    // Set after BeginWrite, because while that waits for the block it may serve another request,
    // which sets and uses up the type itself.
    FCallType = ctRet;
    Reply(*FClient);
    FClient->EndWrite();
}

namespace {

// The debugger names objects by number only. Looking the number up by kind makes a stale or
// mistaken one raise instead of yielding a pointer.
template <class T> T *Live(TDSHandleKind Kind, qint32 Handle)
{
    auto *p = static_cast<T *>(DSHandleFind(Kind, Handle));
    if (!p)
        Fail("Unknown handle");
    return p;
}

} // namespace

// Commands read their arguments in full and call EndRead before they answer, because the answer
// needs the same block. Those without a result end with Return.
void TClientThread::ServeRequest()
{
    TCustomIPCClient &c = *FClient;
    try {
        // Held for the whole command, so that the programs found by handle stay while it works on
        // them.
        std::lock_guard programs(DSProgramsLock());
        c.BeginRead();
        const quint8 cmd = c.ReadByte();
        // These lambdas read from the stream as they look up, so the order in which they are
        // called must be the order of the fields in the message.
        auto program = [&] { return Live<TDSProjectRun>(TDSHandleKind::Project, c.ReadInt()); };
        auto unit = [&] { return Live<TDSUnit>(TDSHandleKind::Unit, c.ReadInt()); };
        switch (TClientCommand(cmd)) {
        case ccAddBreakPoint: {
            TDSProjectRun *p = program();
            TDSUnit *u = unit();
            const qint32 line = c.ReadInt();
            const bool enabled = c.ReadBool();
            c.EndRead();
            const qint32 h = p->AddBreakPoint(u, line, enabled);
            Answer([h](TCustomIPCClient &o) { o.WriteInt(h); });
            break;
        }
        case ccCauseBreak: { TDSProjectRun *p = program(); c.EndRead(); p->CauseBreak(); Return(); break; }
        case ccConnect: { TDSProjectRun *p = program(); c.EndRead(); p->ConnectDebugger(); Return(); break; }
        case ccDisconnect: { TDSProjectRun *p = program(); c.EndRead(); p->DisconnectDebugger(); Return(); break; }
        case ccEvaluate: {
            TDSProjectRun *p = program();
            TDSUnit *u = unit();
            const QString expr = c.ReadStr();
            c.EndRead();
            bool isError = false;
            QString result;
            p->Evaluate(u, expr, isError, result);
            Answer([&](TCustomIPCClient &o) { o.WriteStr(result); o.WriteBool(isError); });
            break;
        }
        case ccGetApplicationHandle:
            c.EndRead();
            Answer([](TCustomIPCClient &o) { o.WriteInt(qint32(::getpid())); });
            break;
        case ccGetApplicationName: {
            TDSProjectRun *p = program();
            c.EndRead();
            const QString n = p->GetApplicationName();
            Answer([&](TCustomIPCClient &o) { o.WriteStr(n); });
            break;
        }
        case ccGetName: {
            TDSProjectRun *p = program();
            c.EndRead();
            const QString n = p->GetName();
            Answer([&](TCustomIPCClient &o) { o.WriteStr(n); });
            break;
        }
        case ccGetStackFrames: {
            TDSProjectRun *p = program();
            c.EndRead();
            // The count goes out ahead of the frames, so the loop must write exactly that many
            // triples of unit, line and text.
            const int n = p->GetStackFrameCount();
            Answer([&](TCustomIPCClient &o) {
                o.WriteInt(n);
                for (int i = 0; i < n; ++i) {
                    qint32 u = 0, line = 0;
                    QString text;
                    p->GetStackFrame(i, u, line, text);
                    o.WriteInt(u);
                    o.WriteInt(line);
                    o.WriteStr(text);
                }
            });
            break;
        }
        case ccGetUnitName:
        case ccGetUnitText: {
            TDSProjectRun *p = program();
            // Looked up without Live: a unit handle that finds nothing isn't an error here, and
            // the null goes on to the program.
            auto *u = static_cast<TDSUnit *>(DSHandleFind(TDSHandleKind::Unit, c.ReadInt()));
            c.EndRead();
            const QString s = cmd == ccGetUnitName ? p->GetUnitName(u) : p->GetUnitText(u);
            Answer([&](TCustomIPCClient &o) { o.WriteStr(s); });
            break;
        }
        case ccGetUnits: {
            TDSProjectRun *p = program();
            c.EndRead();
            // Handles are gathered under the units lock and sent after its release, so the lock
            // isn't held while the debugger is waited for.
            QList<qint32> units;
            p->LockUnits();
            for (int i = 0; i < p->GetUnitCount(); ++i)
                units << p->GetUnits(i)->Handle();
            p->UnLockUnits();
            Answer([&](TCustomIPCClient &o) {
                o.WriteInt(qint32(units.size()));
                for (qint32 h : units)
                    o.WriteInt(h);
            });
            break;
        }
        case ccGetVarList: {
            TDSProjectRun *p = program();
            TDSUnit *u = unit();
            c.EndRead();
            TStringList lines;
            p->GetVarList(u, lines);
            Answer([&](TCustomIPCClient &o) {
                o.WriteInt(lines.Count());
                for (int i = 0; i < lines.Count(); ++i)
                    o.WriteStr(lines.Strings(i));
            });
            break;
        }
        case ccOnDebuggerClose: {
            TDSProjectRun *p = program();
            c.EndRead();
            // Answered before the program acts, since closing may end the link thread's own loop.
            Return();
            p->OnDebuggerClose();
            break;
        }
        case ccRemoveBreakPoint: {
            TDSProjectRun *p = program();
            auto *b = Live<TDSBreakPoint>(TDSHandleKind::BreakPoint, c.ReadInt());
            c.EndRead();
            if (!p->RemoveBreakPoint(b))
                Fail("Unknown breakpoint");
            Return();
            break;
        }
        case ccResumeFromBreakPoint: {
            TDSProjectRun *p = program();
            const quint8 type = c.ReadByte();
            c.EndRead();
            // Checked before the cast, so that a value outside the enumeration never reaches the
            // program.
            if (type > brtEvaluate)
                Fail("Unknown resume type");
            Return();
            p->ResumeFromBreakPoint(TBreakResumeType(type));
            break;
        }
        case ccRunToLine: {
            TDSProjectRun *p = program();
            TDSUnit *u = unit();
            const qint32 line = c.ReadInt();
            c.EndRead();
            Return();
            p->RunToLine(u, line);
            break;
        }
        case ccSetBPData: {
            TDSProjectRun *p = program();
            auto *b = Live<TDSBreakPoint>(TDSHandleKind::BreakPoint, c.ReadInt());
            // A mask of the fields that follow, sent in the order of the tests below. With only
            // the bpLine and bpEnabled bits set, an integer and then a boolean are read, and the
            // other fields keep their values.
            const quint8 parts = quint8(c.ReadInt());
            p->LockBreakPoints();
            auto unlock = qScopeGuard([p] { p->UnLockBreakPoints(); });
            if (parts & (1 << bpUnit)) b->UnitHandle = c.ReadInt();
            if (parts & (1 << bpLine)) b->Line = c.ReadInt();
            if (parts & (1 << bpEnabled)) b->Enabled = c.ReadBool();
            if (parts & (1 << bpCondition)) b->Condition = c.ReadStr();
            if (parts & (1 << bpPassCount)) b->SetPassCount(c.ReadInt());
            c.EndRead();
            Return();
            break;
        }
        default: Fail("Unknown command");
        }
    } catch (const std::exception &) {
        DropError("the debugger's command failed; it gets no answer and its own wait runs out", TDropKind::Noteworthy);
        // The mode tells how far the command got: a message still being read is acknowledged and
        // its block freed, an unfinished answer is given up, and in cmNone nothing is left to
        // undo.
        if (c.Mode() == cmRead)
            c.EndRead();
        else if (c.Mode() == cmWrite) {
            FCallType = ctNone;
            c.AbandonWrite();
        }
    }
}

// ---------------------------------------------------------------- the process-wide link

namespace {

// One link serves all programs of the process. Count holds the connections still open, and the
// thread is ended when it falls to 0.
struct TLinkState {
    std::recursive_mutex Lock;
    TClientThread *Thread = nullptr;
    int Count = 0;
    QHash<qint32, qint32> Table;  // program handle -> the debugger's number
};

TLinkState &Link()
{
    static TLinkState s;
    return s;
}

// Gives -1 for a program the debugger hasn't numbered, or whose number was dropped after a failed
// call.
qint32 NumberOf(TDSProjectRun *P)
{
    std::lock_guard l(Link().Lock);
    return Link().Table.value(P->Handle(), -1);
}

void Send(TDSProjectRun *P, TDebuggerCommand Command, const std::function<void(TCustomIPCClient &)> &Write,
          const std::function<void(TCustomIPCClient &)> &Reply = {})
{
    TClientThread *t;
    {
        // Only the pointer is fetched under the lock. The call may wait long, and the link thread
        // takes this lock too, in DebuggerGone.
        std::lock_guard l(Link().Lock);
        t = Link().Thread;
    }
    if (!t)
        Fail("Not connected");
    try {
        t->Call(Command, Write, Reply);
    } catch (const std::exception &) {
        std::lock_guard l(Link().Lock);
        // After a failed call the program counts as unknown to the debugger: NumberOf gives -1 for
        // it and DebuggerGone no longer visits it.
        Link().Table.remove(P->Handle());
        throw Exception(QStringLiteral("Connection with debugger is lost"));
    }
}

// The debugger's own number for the program goes first, then whatever More adds.
void SendNumbered(TDSProjectRun *P, TDebuggerCommand Command, const std::function<void(TCustomIPCClient &)> &More = {})
{
    const qint32 number = NumberOf(P);
    Send(P, Command, [&](TCustomIPCClient &o) {
        o.WriteInt(number);
        if (More)
            More(o);
    });
}

class TScriptDebuggerLink final : public TDSDebuggerLink {
public:
    bool Connect() override { return dcdsclient::Connect(); }
    void Disconnect() override { dcdsclient::Disconnect(); }
    void AddDelphiProject(TDSProjectRun *P) override { dcdsclient::AddDelphiProject(P); }
    void ConnectDebuggerToProject(TDSProjectRun *P) override { dcdsclient::ConnectDebuggerToProject(P); }
    void ProjectOnBreakPoint(TDSProjectRun *P, TDSUnit *U, qint32 Line) override { dcdsclient::ProjectOnBreakPoint(P, U, Line); }
    void ProjectOnClose(TDSProjectRun *P) override { dcdsclient::ProjectOnClose(P); }
    void RemoveDelphiProject(TDSProjectRun *P) override { dcdsclient::RemoveDelphiProject(P); }
    void ProjectOnException(TDSProjectRun *P, const QString &M, TDSUnit *U, qint32 Line) override
    {
        dcdsclient::ProjectOnException(P, M, U, Line);
    }
    void CloseProject(TDSProjectRun *P) override { dcdsclient::CloseProject(P); }
};

} // namespace

// False means that the script runs without a debugger: either its shared block isn't there or the
// link thread couldn't be made.
bool Connect()
{
    std::lock_guard l(Link().Lock);
    if (!TSharedMem::Exists(QStringLiteral("ScriptDebuggerData")))
        return false;
    if (!Link().Thread) {
        try {
            Link().Thread = new TClientThread;
        } catch (const std::exception &) {
            DropError("no thread for the debugger link: the script runs undebugged", TDropKind::Noteworthy);
            return false;
        }
        Link().Thread->start();
        Link().Count = 0;
    }
    // Each successful Connect needs its own Disconnect: after two, the first Disconnect leaves the
    // count at 1 and the thread running, and the second ends it.
    ++Link().Count;
    return true;
}

void Disconnect()
{
    TClientThread *ending = nullptr;
    {
        std::lock_guard l(Link().Lock);
        if (!Link().Thread || --Link().Count > 0)
            return;
        // Taken out under the lock but waited for outside it, because the thread may need the lock
        // to finish its turn.
        ending = Link().Thread;
        Link().Thread = nullptr;
        Link().Table.clear();
    }
    ending->Stop();
    // A thread can't wait for its own end, nor delete the object it is running in.
    if (QThread::currentThread() != ending) {
        ending->wait();
        delete ending;
    }
    // On the link thread itself (the debugger closed) the loop ends and the thread stays.
}

// A debugger that died (its block no longer held by a living maker) answers nothing any
// more: the programs it had go on undebugged, a stopped one included (it would wait for
// its resume for good). Their next report to it fails and closes their link. False when
// the programs are busy (a program closing holds them while it waits on the link thread's
// end): the next idle turn tries again.
bool DebuggerGone()
{
    QList<qint32> programs;
    {
        std::lock_guard l(Link().Lock);
        // Copied, so that the link's lock is already free when the programs' lock is tried.
        programs = Link().Table.keys();
    }
    std::unique_lock lock(DSProgramsLock(), std::try_to_lock);
    if (!lock.owns_lock())
        return false;
    // Looked up again by handle, since a program may have gone since the copy was made; one that
    // is no longer attached is left alone.
    for (qint32 h : programs)
        if (auto *p = static_cast<TDSProjectRun *>(DSHandleFind(TDSHandleKind::Project, h)); p && p->Attached())
            p->DisconnectDebugger();
    return true;
}

int LinkConnectionCount()
{
    std::lock_guard l(Link().Lock);
    return Link().Thread ? Link().Count : 0;
}

// Tells the debugger which events to signal and which handle names the program in its commands.
// The reply is the debugger's own number for it, kept for later messages.
void AddDelphiProject(TDSProjectRun *Program)
{
    QString callName, retName;
    {
        std::lock_guard l(Link().Lock);
        if (!Link().Thread)
            Fail("Not connected");
        callName = Link().Thread->CallEventName;
        retName = Link().Thread->RetEventName;
    }
    qint32 number = -1;
    Send(Program, dcAddProject,
         [&](TCustomIPCClient &o) {
             o.WriteStr(callName);
             o.WriteStr(retName);
             o.WriteInt(Program->Handle());
         },
         [&](TCustomIPCClient &i) { number = i.ReadInt(); });
    std::lock_guard l(Link().Lock);
    Link().Table.insert(Program->Handle(), number);
}

void ConnectDebuggerToProject(TDSProjectRun *Program) { SendNumbered(Program, dcConnectDebuggerToProject); }

void ProjectOnBreakPoint(TDSProjectRun *Program, TDSUnit *Unit, qint32 Line)
{
    SendNumbered(Program, dcOnBreakPoint, [&](TCustomIPCClient &o) {
        // 0 stands for no unit.
        o.WriteInt(Unit ? Unit->Handle() : 0);
        o.WriteInt(Line);
    });
}

void ProjectOnClose(TDSProjectRun *Program) { SendNumbered(Program, dcOnClose); }

void RemoveDelphiProject(TDSProjectRun *Program)
{
    SendNumbered(Program, dcRemoveProject);
    // Dropped only after the message, which needs the number. If the send fails, Send has already
    // removed it.
    std::lock_guard l(Link().Lock);
    Link().Table.remove(Program->Handle());
}

void ProjectOnException(TDSProjectRun *Program, const QString &Message, TDSUnit *Unit, qint32 Line)
{
    SendNumbered(Program, dcOnException, [&](TCustomIPCClient &o) {
        o.WriteStr(Message);
        o.WriteInt(Unit ? Unit->Handle() : 0);
        o.WriteInt(Line);
    });
}

void CloseProject(TDSProjectRun *Program)
{
    {
        // The scope ends before Disconnect, which may wait for the link thread; holding the lock
        // across that wait could stall both.
        std::lock_guard l(Link().Lock);
        Link().Table.remove(Program->Handle());
    }
    Disconnect();
}

void InstallScriptDebuggerLink()
{
    // Static because it is registered by address and must outlive this function.
    static TScriptDebuggerLink link;
    RegisterDSDebuggerLink(&link);
}

} // namespace vel::dcdsclient
