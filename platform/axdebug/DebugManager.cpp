// TDebugManager: one local socket per running application, the documents, stops, evaluations and
// resumes a connected debugger sees and sends.
#include "platform/axdebug/DebugManager.h"
#include "platform/axdebug/DebugClient.h"
#include "platform/rtl/DroppedError.h"
#include <QDir>
#include <QHash>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <fcntl.h>
#include <poll.h>
#include <cstring>
#include <QFile>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <vector>
#include <unistd.h>

namespace vel::axdebug {

namespace {

struct TDocument {
    IDebuggee *Owner = nullptr;
    int32_t Parent = 0;
    QString ShortName, LongName, Language, Text;
};

// The program stopped on some thread, and what the debugger hands it.
struct TStopped {
    IDebuggee *Program = nullptr;
    std::deque<TMessage> Evaluations;
    bool Resumed = false;
    TResumeAction Action = raContinue;
    TErrorAction ErrorAction = eaAbortCall;
    std::function<void(TResumeAction, TErrorAction)> OnResume;  // a program that waits on its own
};

// Anything but a skip lets the error take its own way.
TErrorAction ErrorActionOf(int32_t Wire) { return Wire == eaSkipStatement ? eaSkipStatement : eaAbortCall; }

TMessage StopMessage(TStopReason Reason, int32_t ErrorLine, const QString &ErrorText, const QList<TStackFrame> &Frames)
{
    TMessage m;
    m.Kind = TMsg::Stop;
    m.A = Reason;
    m.B = int32_t(::gettid());
    m.C = ErrorLine;
    m.S1 = ErrorText;
    m.Frames = Frames;
    return m;
}

bool SendAll(int Fd, const QByteArray &b)
{
    qsizetype done = 0;
    while (done < b.size()) {
        const ssize_t n = ::send(Fd, b.constData() + done, size_t(b.size() - done), MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

} // namespace

struct TDebugManager::TImpl {
    mutable std::mutex Lock;
    std::condition_variable Wake;
    QString AppName;
    QString Path;
    int Listen = -1;
    int Client = -1;
    uint64_t Connection = 0; // counts the debuggers' connections, under Lock
    bool Ready = false;      // the debugger has said it took the greeting, under Lock
    bool Greeted = false;    // the debugger has its greeting and the debuggees trace, under Lock
    int WakePipe[2] = {-1, -1};
    uid_t ExpectedUid = ::getuid();
    std::thread Io;
    std::atomic<bool> Quit{false};
    QList<IDebuggee *> Debuggees;
    QMap<int32_t, TDocument> Documents;
    int32_t NextDocument = 0;
    std::mutex SendLock;
    QList<TStopped *> Stops;
    bool PendingBreak = false;
    // Evaluations for programs that wait on their own run here, one at a time, and their
    // resumes in order with them (an entry without a program is a resume).
    std::thread Evaluator;
    std::condition_variable EvalWake;
    std::deque<std::pair<IDebuggee *, TMessage>> AsyncEvaluations;
    bool EvalQuit = false;
    int Resuming = 0; // resumes the evaluator is handing to their programs, under Lock
    // The evaluation in progress (request id, 0 for none) and its program.
    int32_t Evaluating = 0;
    IDebuggee *EvaluatingProgram = nullptr;

    // Program's answer to an evaluation request, sent; Evaluating marks it meanwhile.
    void Evaluate(IDebuggee *Program, const TMessage &e)
    {
        {
            std::lock_guard l(Lock);
            Evaluating = e.A;
            EvaluatingProgram = Program;
        }
        TMessage r;
        r.Kind = TMsg::EvaluateResult;
        r.A = e.A;
        bool isError = false;
        r.S1 = Program->Evaluate(e.B, e.S1, isError);
        r.B = isError ? 1 : 0;
        {
            std::lock_guard l(Lock);
            Evaluating = 0;
            EvaluatingProgram = nullptr;
        }
        Send(r);
    }
    void RunEvaluator()
    {
        std::unique_lock l(Lock);
        for (;;) {
            EvalWake.wait(l, [this] { return EvalQuit || !AsyncEvaluations.empty(); });
            if (EvalQuit)
                return;
            const auto [program, e] = AsyncEvaluations.front();
            AsyncEvaluations.pop_front();
            if (!program) {
                // A resume of the program that waits on its own.
                std::unique_ptr<TStopped> async;
                if (!Stops.isEmpty() && Stops.last()->OnResume)
                    async.reset(Stops.takeLast());
                ++Resuming;
                l.unlock();
                if (async)
                    async->OnResume(TResumeAction(e.A), ErrorActionOf(e.B));
                l.lock();
                --Resuming;
                Wake.notify_all();
                continue;
            }
            l.unlock();
            Evaluate(program, e);
            l.lock();
        }
    }
    void AbortRunningEvaluation()
    {
        int32_t running;
        {
            std::lock_guard l(Lock);
            running = Evaluating;
        }
        if (running)
            AbortEvaluation(running);
    }
    // The debugger gave up on a request: the running evaluation is interrupted, a queued
    // one is dropped with that answer.
    void AbortEvaluation(int32_t Request)
    {
        IDebuggee *running = nullptr;
        bool dropped = false;
        {
            std::lock_guard l(Lock);
            if (Request != 0 && Evaluating == Request)
                running = EvaluatingProgram;
            auto drop = [&](auto &queue, auto messageOf) {
                for (auto it = queue.begin(); it != queue.end();)
                    if (messageOf(*it).A == Request) {
                        it = queue.erase(it);
                        dropped = true;
                    } else
                        ++it;
            };
            drop(AsyncEvaluations, [](const auto &p) -> const TMessage & { return p.second; });
            for (TStopped *s : Stops)
                drop(s->Evaluations, [](const TMessage &m) -> const TMessage & { return m; });
        }
        if (running)
            running->AbortEvaluation();
        if (dropped) {
            TMessage r;
            r.Kind = TMsg::EvaluateResult;
            r.A = Request;
            r.B = 1;
            r.S1 = SEvaluationAborted;
            Send(r);
        }
    }

    void Send(const TMessage &m)
    {
        int fd;
        {
            std::lock_guard l(Lock);
            fd = Client;
        }
        if (fd < 0)
            return;
        std::lock_guard l(SendLock);
        SendAll(fd, Encode(m));
    }
    // Sent only while the connection Connection, as read when the change was made, is the
    // debugger's: a change made before it came is in its greeting, one made for an earlier
    // debugger is not for this one.
    void SendFor(uint64_t ForConnection, const TMessage &m)
    {
        std::lock_guard s(SendLock);
        int fd;
        {
            std::lock_guard l(Lock);
            if (Client < 0 || Connection != ForConnection)
                return;
            fd = Client;
        }
        SendAll(fd, Encode(m));
    }
    static TMessage DocumentMessage(int32_t Id, const TDocument &d)
    {
        TMessage m;
        m.Kind = TMsg::DocumentAdded;
        m.A = Id;
        m.B = d.Parent;
        m.S1 = d.ShortName;
        m.S2 = d.LongName;
        m.S3 = d.Language;
        m.S4 = d.Text;
        return m;
    }
    // Under SendLock, before anything else goes to fd.
    void Greet(int Fd, const QMap<int32_t, TDocument> &Docs)
    {
        TMessage hello;
        hello.Kind = TMsg::Hello;
        hello.A = int32_t(::getpid());
        hello.S1 = AppName;
        SendAll(Fd, Encode(hello));
        TMessage app;
        app.Kind = TMsg::ApplicationAdded;
        app.A = 1;
        app.S1 = AppName;
        SendAll(Fd, Encode(app));
        for (auto it = Docs.cbegin(); it != Docs.cend(); ++it)
            SendAll(Fd, Encode(DocumentMessage(it.key(), it.value())));
    }
    QList<IDebuggee *> DebuggeeList()
    {
        std::lock_guard l(Lock);
        return Debuggees;
    }
    // Files a stop; false without a debugger. A break asked of all programs goes to this
    // one: before its stop is told (and a step asked), the others are told not to stop for it.
    bool AddStop(TStopped *Stop)
    {
        // Read before the stop is filed: once it is, a detach may answer and free it.
        IDebuggee *const program = Stop->Program;
        bool taken = false;
        {
            std::lock_guard l(Lock);
            if (Client < 0)
                return false;
            Stops.append(Stop);
            taken = std::exchange(PendingBreak, false);
        }
        if (taken)
            for (IDebuggee *d : DebuggeeList())
                d->WithdrawBreak(d == program);
        return true;
    }
    // The debugger went: every stopped program continues, nothing is traced any more.
    void Detach()
    {
        // Answers to programs that wait on their own, still queued behind evaluations: each
        // is given to its stop before the debuggees detach, as the evaluator would have.
        std::vector<std::pair<std::unique_ptr<TStopped>, TMessage>> answered;
        {
            std::lock_guard l(Lock);
            if (Client >= 0)
                ::close(Client);
            Client = -1;
            Greeted = false;
            Ready = false;
            PendingBreak = false;
            std::deque<TMessage> resumes;
            for (const auto &[program, m] : AsyncEvaluations)
                if (!program)
                    resumes.push_back(m);
            AsyncEvaluations.clear();
            for (int i = Stops.size(); i-- > 0;) {
                if (Stops[i]->OnResume) {
                    std::unique_ptr<TStopped> stop(Stops.takeAt(i));
                    if (!resumes.empty()) {
                        answered.emplace_back(std::move(stop), resumes.front());
                        resumes.pop_front();
                    }
                    continue; // an unanswered one goes on when its debuggee detaches
                }
                // A stop the debugger answered before it went keeps its answer.
                if (Stops[i]->Resumed)
                    continue;
                Stops[i]->Resumed = true;
                Stops[i]->Action = raContinue;
                Stops[i]->ErrorAction = eaAbortCall;
            }
        }
        Wake.notify_all();
        // A resume the evaluator is handing over goes first: the debuggees' detach would
        // otherwise let its program go on without the answer (a skipped error statement).
        {
            std::unique_lock l(Lock);
            Wake.wait_for(l, std::chrono::seconds(10), [this] { return Resuming == 0; });
        }
        // Nobody waits for its answer any more, and the program must go on.
        AbortRunningEvaluation();
        for (const auto &[stop, m] : answered)
            stop->OnResume(TResumeAction(m.A), ErrorActionOf(m.B));
        for (IDebuggee *d : DebuggeeList())
            d->DebuggerAttached(false);
    }
    void Accept()
    {
        const int fd = ::accept4(Listen, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            return;
        ucred cred{};
        socklen_t len = sizeof cred;
        uid_t expected;
        {
            std::lock_guard l(Lock);
            expected = ExpectedUid;
        }
        if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || cred.uid != expected) {
            ::close(fd);
            return;
        }
        // The connection becomes the debugger's in one step with the copy of the documents its
        // greeting lists, and the greeting goes out before any later message: a script's
        // document added or removed meanwhile is in the greeting or told after it, never lost
        // (a debugger that never heard of a script cannot set its breakpoints).
        {
            std::lock_guard s(SendLock);
            QMap<int32_t, TDocument> docs;
            {
                std::lock_guard l(Lock);
                if (Client >= 0) {
                    ::close(fd);
                    return;
                }
                Client = fd;
                ++Connection;
                docs = Documents;
            }
            Greet(fd, docs);
        }
        for (IDebuggee *d : DebuggeeList())
            d->DebuggerAttached(true);
        // Only now does a program that waits for a debugger go on: it has been told of the
        // application and every program traces.
        {
            std::lock_guard l(Lock);
            Greeted = Client == fd;
        }
        Wake.notify_all();
    }
    void Handle(const TMessage &m)
    {
        switch (m.Kind) {
        case TMsg::SetBreakpoint: {
            IDebuggee *owner;
            int32_t line;
            {
                std::lock_guard l(Lock);
                owner = Documents.value(m.A).Owner;
                line = LineOf(m.A, m.B);
            }
            if (owner)
                owner->SetBreakpoint(m.A, line, m.D != 0);
            break;
        }
        case TMsg::Resume: {
            bool sync = false;
            {
                std::lock_guard l(Lock);
                if (!Stops.isEmpty() && !Stops.last()->OnResume) {
                    Stops.last()->Resumed = true;
                    Stops.last()->Action = TResumeAction(m.A);
                    Stops.last()->ErrorAction = ErrorActionOf(m.B);
                    sync = true;
                } else if (!Stops.isEmpty()) {
                    // After the evaluations asked before it: the program must not run on
                    // while one of them still reads it.
                    AsyncEvaluations.emplace_back(nullptr, m);
                }
            }
            if (sync)
                Wake.notify_all();
            else
                EvalWake.notify_all();
            break;
        }
        case TMsg::CauseBreak: {
            {
                std::lock_guard l(Lock);
                PendingBreak = true;  // for scripts that start after this
            }
            for (IDebuggee *d : DebuggeeList())
                d->CauseBreak();
            break;
        }
        case TMsg::Evaluate: {
            bool queued = false;
            IDebuggee *direct = nullptr;
            {
                std::lock_guard l(Lock);
                if (!Stops.isEmpty() && Stops.last()->OnResume)
                    direct = Stops.last()->Program;
                else if (!Stops.isEmpty()) {
                    Stops.last()->Evaluations.push_back(m);
                    queued = true;
                }
            }
            if (direct) {
                {
                    std::lock_guard l(Lock);
                    AsyncEvaluations.emplace_back(direct, m);
                }
                EvalWake.notify_all();
            } else if (queued)
                Wake.notify_all();
            else {
                TMessage r;
                r.Kind = TMsg::EvaluateResult;
                r.A = m.A;
                r.B = 1;
                r.S1 = QStringLiteral("The application is not stopped");
                Send(r);
            }
            break;
        }
        case TMsg::EvaluateAbort: AbortEvaluation(m.A); break;
        case TMsg::Ready: {
            {
                std::lock_guard l(Lock);
                Ready = true;
            }
            Wake.notify_all();
            break;
        }
        default: break;  // other kinds are not for us
        }
    }
    int32_t LineOf(int32_t Doc, int32_t Pos) const
    {
        const QString &t = Documents.value(Doc).Text;
        return int32_t(QStringView(t).left(qBound(qsizetype(0), qsizetype(Pos), t.size())).count(QLatin1Char('\n')));
    }
    void Run()
    {
        QByteArray buffer;
        while (!Quit.load()) {
            int client;
            {
                std::lock_guard l(Lock);
                client = Client;
            }
            pollfd fds[3] = {{Listen, POLLIN, 0}, {WakePipe[0], POLLIN, 0}, {client, POLLIN, 0}};
            if (::poll(fds, client >= 0 ? 3 : 2, -1) < 0)
                continue;
            if (fds[1].revents)
                break;
            // The debugger that went is let go before the one that comes is taken: a debugger
            // that reconnects at once is not refused as a second one.
            if (client >= 0 && fds[2].revents) {
                char chunk[65536];
                const ssize_t n = ::recv(client, chunk, sizeof chunk, 0);
                if (n <= 0) {
                    buffer.clear();
                    Detach();
                    continue;
                }
                buffer.append(chunk, n);
                try {
                    while (auto m = TakeMessage(buffer))
                        Handle(*m);
                } catch (const EProtocolError &) {
                    DropError("a debug peer sent a malformed message; it is detached", TDropKind::Noteworthy);
                    buffer.clear();
                    Detach();
                }
            }
            if (fds[0].revents & POLLIN)
                Accept();
        }
    }
};

TDebugManager &TDebugManager::Instance()
{
    static TDebugManager *m = new TDebugManager;  // lives to the end: threads may still ask
    return *m;
}

TDebugManager::TDebugManager() : D(std::make_unique<TImpl>()) {}

TDebugManager::~TDebugManager()
{
    Stop();
}

bool TDebugManager::Start(const QString &ApplicationName, QString *Error)
{
    if (Started())
        return true;
    auto fail = [&](const QString &what) {
        if (Error)
            *Error = what;
        return false;
    };
    QString refused;
    const QString folder = DebugSocketFolder(&refused);
    if (folder.isEmpty())
        return fail(QStringLiteral("The runtime folder %1 is not this user's alone (its owner or rights); "
                                   "no debug socket")
                        .arg(refused));
    QDir().mkpath(folder);
    const QByteArray f = QFile::encodeName(folder);
    struct stat st{};
    if (::chmod(f.constData(), 0700) != 0 || ::stat(f.constData(), &st) != 0 || st.st_uid != ::getuid())
        return fail(QStringLiteral("The debug folder %1 is not this user's").arg(folder));
    RemoveStaleDebugSockets();
    D->AppName = ApplicationName;
    D->Path = folder + QStringLiteral("/") + QString::number(::getpid()) + QStringLiteral(".sock");
    const QByteArray path = QFile::encodeName(D->Path);
    // Bound and listening under a name no debugger looks for, then given its own: a debugger
    // that finds the socket can connect at once (between the bind and the listen it was
    // refused, and did not try again).
    const QByteArray binding = path + ".binding";
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (size_t(binding.size()) >= sizeof addr.sun_path)
        return fail(QStringLiteral("The socket path is too long"));
    std::memcpy(addr.sun_path, binding.constData(), size_t(binding.size()));
    ::unlink(path.constData());
    ::unlink(binding.constData());
    D->Listen = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (D->Listen < 0 || ::bind(D->Listen, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 ||
        ::chmod(binding.constData(), 0600) != 0 || ::listen(D->Listen, 4) != 0 ||
        ::rename(binding.constData(), path.constData()) != 0 || ::pipe2(D->WakePipe, O_CLOEXEC) != 0) {
        if (D->Listen >= 0)
            ::close(D->Listen);
        D->Listen = -1;
        ::unlink(binding.constData());
        ::unlink(path.constData());
        return fail(QStringLiteral("The debug socket %1 cannot be opened").arg(D->Path));
    }
    D->Quit = false;
    D->EvalQuit = false;
    D->Io = std::thread([this] { D->Run(); });
    D->Evaluator = std::thread([this] { D->RunEvaluator(); });
    return true;
}

void TDebugManager::Stop()
{
    if (!Started())
        return;
    D->Quit = true;
    const char c = 1;
    (void)!::write(D->WakePipe[1], &c, 1);
    D->Io.join();
    {
        std::lock_guard l(D->Lock);
        D->EvalQuit = true;
        D->AsyncEvaluations.clear();
    }
    D->EvalWake.notify_all();
    D->AbortRunningEvaluation();
    D->Evaluator.join();
    D->Detach();
    ::close(D->Listen);
    ::close(D->WakePipe[0]);
    ::close(D->WakePipe[1]);
    D->Listen = D->WakePipe[0] = D->WakePipe[1] = -1;
    ::unlink(QFile::encodeName(D->Path).constData());
}

bool TDebugManager::Started() const
{
    return D->Listen >= 0;
}

QString TDebugManager::SocketPath() const
{
    return D->Path;
}

void TDebugManager::SetExpectedUid(uid_t Uid)
{
    std::lock_guard l(D->Lock);
    D->ExpectedUid = Uid;
}

bool TDebugManager::DebuggerAttached() const
{
    std::lock_guard l(D->Lock);
    return D->Client >= 0;
}

bool TDebugManager::WaitForDebugger(int Milliseconds)
{
    std::unique_lock l(D->Lock);
    return D->Wake.wait_for(l, std::chrono::milliseconds(Milliseconds), [this] { return D->Greeted && D->Ready; });
}

bool TDebugManager::BreakPending() const
{
    std::lock_guard l(D->Lock);
    return D->PendingBreak;
}

void TDebugManager::AddDebuggee(IDebuggee *Debuggee)
{
    std::lock_guard l(D->Lock);
    if (!D->Debuggees.contains(Debuggee))
        D->Debuggees.append(Debuggee);
}

void TDebugManager::RemoveDebuggee(IDebuggee *Debuggee)
{
    std::lock_guard l(D->Lock);
    D->Debuggees.removeAll(Debuggee);
}

int32_t TDebugManager::AddDocument(IDebuggee *Owner, int32_t Parent, const QString &ShortName, const QString &LongName,
                                   const QString &Language, const QString &Text,
                                   const std::function<void(int32_t)> &Known)
{
    TDocument doc{Owner, Parent, ShortName, LongName, Language, Text};
    int32_t id;
    {
        std::lock_guard l(D->Lock);
        id = ++D->NextDocument;
    }
    if (Known)
        Known(id);
    uint64_t connection;
    {
        std::lock_guard l(D->Lock);
        D->Documents.insert(id, doc);
        if (D->Client < 0)
            return id; // the greeting of the next debugger lists it
        connection = D->Connection;
    }
    D->SendFor(connection, TImpl::DocumentMessage(id, doc));
    return id;
}

void TDebugManager::RemoveDocument(int32_t Document)
{
    uint64_t connection;
    {
        std::lock_guard l(D->Lock);
        if (!D->Documents.remove(Document) || D->Client < 0)
            return;
        connection = D->Connection;
    }
    TMessage m;
    m.Kind = TMsg::DocumentRemoved;
    m.A = Document;
    D->SendFor(connection, m);
}

int32_t TDebugManager::LineOfPosition(int32_t Document, int32_t CharPosition) const
{
    std::lock_guard l(D->Lock);
    return D->LineOf(Document, CharPosition);
}

TResumeAction TDebugManager::Stopped(IDebuggee *Program, TStopReason Reason, int32_t ErrorLine,
                                     const QString &ErrorText, const QList<TStackFrame> &Frames,
                                     TErrorAction *ErrorAction)
{
    if (ErrorAction)
        *ErrorAction = eaAbortCall;
    TStopped stop;
    stop.Program = Program;
    if (!D->AddStop(&stop))
        return raContinue;
    D->Send(StopMessage(Reason, ErrorLine, ErrorText, Frames));
    std::unique_lock l(D->Lock);
    for (;;) {
        while (!stop.Evaluations.empty()) {
            const TMessage e = stop.Evaluations.front();
            stop.Evaluations.pop_front();
            l.unlock();
            D->Evaluate(Program, e);
            l.lock();
        }
        if (stop.Resumed)
            break;
        D->Wake.wait(l);
    }
    D->Stops.removeAll(&stop);
    if (ErrorAction)
        *ErrorAction = stop.ErrorAction;
    return stop.Action;
}

void TDebugManager::StoppedAsync(IDebuggee *Program, TStopReason Reason, int32_t ErrorLine,
                                 const QString &ErrorText, const QList<TStackFrame> &Frames,
                                 std::function<void(TResumeAction, TErrorAction)> OnResume)
{
    auto stop = std::make_unique<TStopped>();
    stop->Program = Program;
    stop->OnResume = std::move(OnResume);
    if (!D->AddStop(stop.get()))
        throw std::runtime_error("no debugger");
    stop.release(); // filed: the resume (or a detach) frees it
    D->Send(StopMessage(Reason, ErrorLine, ErrorText, Frames));
}

void TDebugManager::Output(const QString &Text)
{
    TMessage m;
    m.Kind = TMsg::Output;
    m.S1 = Text;
    D->Send(m);
}

} // namespace vel::axdebug
