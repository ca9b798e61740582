// TDebugClient: a debugger's end of an application's debug socket, and the folder of the sockets
// with stale ones removed.
#include "platform/axdebug/DebugClient.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <poll.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace vel::axdebug {

// Finds the debug sockets of running applications and exchanges protocol messages with one of them
// over a Unix stream socket. The runtime folder leads to the socket folder, whose entries are
// named by process id, and the paths listed there are what Open takes. Requests build a TMessage
// and pass it to Send, while Next gathers received bytes in FBuffer until TakeMessage yields a
// whole message. Open must succeed first: with FFd negative, Send writes nothing and returns
// false.
QString UserRuntimeFolder(QString *Refused)
{
    if (const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR"); !runtime.isEmpty())
        return QString::fromLocal8Bit(runtime);
    // As Qt does for its runtime folder; the user's name from the password database, not from
    // the environment, so that the application and the debugger agree.
    QString user;
    if (const passwd *pw = ::getpwuid(::getuid()); pw && pw->pw_name && *pw->pw_name)
        user = QString::fromLocal8Bit(pw->pw_name);
    else
        user = QString::number(::getuid());
    const QString folder = QDir::tempPath() + QStringLiteral("/runtime-") + user;
    const QByteArray f = QFile::encodeName(folder);
    if (::mkdir(f.constData(), 0700) != 0 && errno != EEXIST) {
        if (Refused)
            *Refused = folder;
        return {};
    }
    struct stat st {};
    // lstat looks at a link itself, so a link to a directory fails S_ISDIR. The mask 07777 covers
    // the sticky and set-id bits too: mode 01700 is refused like 0755.
    if (::lstat(f.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid() ||
        (st.st_mode & 07777) != 0700) {
        if (Refused)
            *Refused = folder;
        return {};
    }
    return folder;
}

QString DebugSocketFolder(QString *Refused)
{
    const QString runtime = UserRuntimeFolder(Refused);
    return runtime.isEmpty() ? QString() : runtime + QStringLiteral("/velmora/debug");
}

namespace {

// The socket's process by its name "<pid>.sock"; 0 for a name of another kind.
pid_t SocketProcess(const QFileInfo &Socket)
{
    bool ok = false;
    const pid_t pid = pid_t(Socket.completeBaseName().toInt(&ok));
    return ok && pid > 0 ? pid : 0;
}

// Signal 0 delivers nothing and only tests for the process; EPERM means it exists under another
// user. Pid must be positive, as kill takes 0 and negative values for process groups.
bool ProcessAlive(pid_t Pid) { return ::kill(Pid, 0) == 0 || errno == EPERM; }

QFileInfoList DebugSockets()
{
    const QString folder = DebugSocketFolder();
    // QDir::System is needed because Qt lists sockets as system files, not as regular ones.
    return folder.isEmpty() ? QFileInfoList()
                            : QDir(folder).entryInfoList({QStringLiteral("*.sock")}, QDir::System | QDir::Files);
}

} // namespace

void RemoveStaleDebugSockets()
{
    for (const QFileInfo &f : DebugSockets())
        if (const pid_t pid = SocketProcess(f); pid > 0 && !ProcessAlive(pid))
            QFile::remove(f.absoluteFilePath());
}

QStringList TDebugClient::RunningApplications()
{
    RemoveStaleDebugSockets();
    QStringList out;
    for (const QFileInfo &f : DebugSockets())
        if (SocketProcess(f) > 0)
            out << f.absoluteFilePath();
    return out;
}

bool TDebugClient::Open(const QString &SocketPath, bool SayReady)
{
    Close();
    const QByteArray p = QFile::encodeName(SocketPath);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    // An equal size is refused as well, which keeps one byte of the zeroed array as the
    // terminator.
    if (size_t(p.size()) >= sizeof a.sun_path)
        return false;
    std::memcpy(a.sun_path, p.constData(), size_t(p.size()));
    FFd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (FFd >= 0 && ::connect(FFd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0) {
        if (SayReady)
            Ready();
        return true;
    }
    Close();
    return false;
}

void TDebugClient::Close()
{
    if (FFd >= 0)
        ::close(FFd);
    FFd = -1;
    // Half a message left from the old connection would otherwise be read as the start of the next
    // one's first.
    FBuffer.clear();
}

bool TDebugClient::Send(const TMessage &M)
{
    const QByteArray b = Encode(M);
    qsizetype done = 0;
    // send may take only part: if 60 of 100 bytes go out, the next round starts at offset 60.
    // MSG_NOSIGNAL turns a closed peer into an error return instead of SIGPIPE.
    while (FFd >= 0 && done < b.size()) {
        const ssize_t n = ::send(FFd, b.constData() + done, size_t(b.size() - done), MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        done += n;
    }
    return FFd >= 0;
}

std::optional<TMessage> TDebugClient::Next(int TimeoutMs)
{
    for (;;) {
        // The buffer comes before the poll, since one recv can bring several messages and waiting
        // would hold back one already here.
        if (auto m = TakeMessage(FBuffer))
            return m;
        if (FFd < 0)
            return std::nullopt;
        pollfd p{FFd, POLLIN, 0};
        if (::poll(&p, 1, TimeoutMs) <= 0)
            return std::nullopt;
        char chunk[65536];
        const ssize_t n = ::recv(FFd, chunk, sizeof chunk, 0);
        if (n <= 0)
            return std::nullopt;
        FBuffer.append(chunk, n);
    }
}

TMessage TDebugClient::NextOf(TMsg Kind, int TimeoutMs)
{
    for (;;) {
        std::optional<TMessage> m = Next(TimeoutMs);
        if (!m)
            return {};
        if (m->Kind == Kind)
            return *m;
    }
}

QString TDebugClient::Evaluate(int32_t Frame, const QString &Expr, bool *IsError, int TimeoutMs)
{
    TMessage e;
    e.Kind = TMsg::Evaluate;
    // Ids start at 1; the manager keeps 0 for "no evaluation running".
    e.A = ++FRequest;
    e.B = Frame;
    e.S1 = Expr;
    Send(e);
    const TMessage r = NextOf(TMsg::EvaluateResult, TimeoutMs);
    // The empty message NextOf gives on failure has another kind, so it counts as an error too.
    if (IsError)
        *IsError = r.Kind != TMsg::EvaluateResult || r.B != 0;
    return r.S1;
}

void TDebugClient::Resume(TResumeAction Action, TErrorAction Error)
{
    TMessage r;
    r.Kind = TMsg::Resume;
    r.A = Action;
    r.B = Error;
    Send(r);
}

void TDebugClient::Ready()
{
    TMessage r;
    r.Kind = TMsg::Ready;
    Send(r);
}

void TDebugClient::CauseBreak()
{
    TMessage b;
    b.Kind = TMsg::CauseBreak;
    Send(b);
}

void TDebugClient::SetLineBreakpoint(int32_t Document, const QString &DocumentText, int Line, bool On)
{
    qsizetype pos = 0;
    for (int i = 0; i < Line && pos >= 0; ++i) {
        pos = DocumentText.indexOf(QLatin1Char('\n'), pos);
        if (pos >= 0)
            ++pos;
    }
    TMessage b;
    b.Kind = TMsg::SetBreakpoint;
    b.A = Document;
    b.B = int32_t(qMax<qsizetype>(pos, 0));
    b.C = 1;
    b.D = On ? 1 : 0;
    Send(b);
}

} // namespace vel::axdebug
