// TScreenReader and TAccessibilityBus: a running program's windows read through AT-SPI on a
// private bus, as a screen reader reads them.
#include "platform/forms/testing/ScreenReader.h"
#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusReply>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QThread>
#include <QUuid>
#include <algorithm>
#include <csignal>
#include <unistd.h>
#include <sys/types.h>

namespace vel::screenreader {

namespace {

// Starts a private session bus and accessibility bus for tests, and reads the windows of programs
// on them as plain values. TAccessibilityBus brings up the session daemon, the launcher and the
// registry in that order, because each needs the one before; its list of started processes lets
// Stop end those that QProcess does not own. Environment then points a tested program at the
// session bus, and TScreenReader connects to the accessibility address. Reading goes from the
// registry root to the application with a given pid, its windows and the tree below. Searches go
// through Walk and Read, and timed waits through WaitUntil.
const QString RootPath = QStringLiteral("/org/a11y/atspi/accessible/root");
const QString AccessibleIface = QStringLiteral("org.a11y.atspi.Accessible");
const QString TextIface = QStringLiteral("org.a11y.atspi.Text");
const QString TableIface = QStringLiteral("org.a11y.atspi.Table");
const QString Registry = QStringLiteral("org.a11y.atspi.Registry");
// Limits one blocking call. A wait looks at its deadline between tries, so a call to a program
// that does not answer can carry it past its own timeout by this much or more.
constexpr int CallTimeoutMs = 3000;

// The state bits screen readers read.
enum : int { StateEnabled = 8, StateFocused = 12, StateSensitive = 24, StateShowing = 25, StateVisible = 30 };

// The state set arrives as 32-bit words, lowest first. Bit 25 is word 0 shifted right by 25; a bit
// 40 would be word 1 shifted by 8. A word that was not sent counts as all bits clear, so the empty
// list left by a failed GetState reads as no state set.
bool HasState(const QList<uint> &Words, int Bit)
{
    const int word = Bit / 32;
    return word < Words.size() && (Words[word] >> (Bit % 32) & 1u);
}

void RegisterTypes()
{
    // The static initialiser runs once per process, however many buses and readers are made. Both
    // Start and the reader's constructor come through here, so either may be used first.
    static const bool once = [] {
        qDBusRegisterMetaType<TNode>();
        qDBusRegisterMetaType<QList<TNode>>();
        return true;
    }();
    (void)once;
}

// The line /proc/<pid>/stat gives, split after the command's closing bracket: field 4 is the
// parent, field 22 the start time (which tells a reused pid from ours).
QStringList StatFields(qint64 Pid)
{
    // A process that has ended has no such file, and the result is then empty. Callers check the
    // size before they index into the fields.
    QFile f(QStringLiteral("/proc/%1/stat").arg(Pid));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray line = f.readAll();
    // The command name may itself hold spaces and brackets, so the last bracket is the one that
    // ends it. Splitting the whole line at spaces would shift the later fields for such a name.
    const int close = line.lastIndexOf(')');
    if (close < 0)
        return {};
    // Skips the bracket and the space after it. Field n is then at index n - 3: the state at 0,
    // the parent at 1, the start time at 19, which is why callers ask for a size above 19.
    return QString::fromLatin1(line.mid(close + 2)).split(u' ');  // starts at field 3
}

// Gives the first candidate that is found, or an empty string. A candidate starting with a slash
// is tested as a path; other names are looked up in PATH.
QString Executable(const QStringList &Candidates)
{
    for (const QString &c : Candidates) {
        if (c.startsWith(u'/') ? QFile::exists(c) : !QStandardPaths::findExecutable(c).isEmpty())
            return c.startsWith(u'/') ? c : QStandardPaths::findExecutable(c);
    }
    return {};
}

template <class Ready>
bool WaitUntil(const QDeadlineTimer &Deadline, Ready IsReady)
{
    // The condition is tested before the deadline, so a deadline that has already passed still
    // gets one try. Application with a timeout of 0 relies on this to look once without waiting.
    while (!IsReady()) {
        if (Deadline.hasExpired())
            return false;
        QThread::msleep(50);
    }
    return true;
}

} // namespace

// A reference to an accessible object travels as a structure of bus name and object path. The
// order here must match the reading operator below, since the fields carry no names.
QDBusArgument &operator<<(QDBusArgument &Arg, const TNode &Node)
{
    Arg.beginStructure();
    Arg << Node.Service << Node.Path;
    Arg.endStructure();
    return Arg;
}

const QDBusArgument &operator>>(const QDBusArgument &Arg, TNode &Node)
{
    Arg.beginStructure();
    Arg >> Node.Service >> Node.Path;
    Arg.endStructure();
    return Arg;
}

// ---- the buses --------------------------------------------------------------------------

TAccessibilityBus::~TAccessibilityBus() { Stop(); }

// Returns an empty string on success, otherwise the reason for the failure. A failed start may
// leave processes running; the next Start, Stop or the destructor ends them.
QString TAccessibilityBus::Start(int TimeoutMs)
{
    Stop();
    RegisterTypes();
    const QString daemon = Executable({QStringLiteral("dbus-daemon")});
    if (daemon.isEmpty())
        return QStringLiteral("dbus-daemon is not installed (Debian package dbus)");
    const QString launcher = Executable({QStringLiteral("/usr/libexec/at-spi-bus-launcher"),
                                         QStringLiteral("/usr/lib/at-spi2-core/at-spi-bus-launcher")});
    if (launcher.isEmpty())
        return QStringLiteral("at-spi-bus-launcher is not installed (Debian package at-spi2-core)");
    // One deadline covers all the steps below, so time spent on the session bus is no longer there
    // for the launcher and the registry.
    const QDeadlineTimer deadline(TimeoutMs);
    // The launcher puts its socket in the runtime folder: one of our own, so that tests at
    // the same time (and the user's desktop) each have their own bus.
    FRuntime = std::make_unique<QTemporaryDir>();
    if (!FRuntime->isValid())
        return QStringLiteral("no temporary folder for the buses: ") + FRuntime->errorString();
    // The XDG rules for a runtime folder ask that it belong to the user alone, with no access for
    // others.
    QFile::setPermissions(FRuntime->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    // Without forking, the daemon stays the direct child of FSession, so its process id and
    // terminate reach the bus itself. The address goes to standard output, and separate channels
    // keep warnings out of it.
    FSession.setProgram(daemon);
    FSession.setArguments({QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--nopidfile"),
                           QStringLiteral("--print-address=1")});
    FSession.setProcessChannelMode(QProcess::SeparateChannels);
    FSession.start();
    if (!FSession.waitForStarted(qMax<qint64>(1, deadline.remainingTime())))
        return QStringLiteral("the session bus did not start: ") + FSession.errorString();
    QByteArray printed;
    // The address may come in pieces, so reading goes on until the line is complete. A daemon that
    // exits early ends the loop at once instead of using up the deadline.
    while (!printed.contains('\n') && !deadline.hasExpired() && FSession.state() == QProcess::Running) {
        FSession.waitForReadyRead(100);
        printed += FSession.readAllStandardOutput();
    }
    FSessionAddress = QString::fromUtf8(printed).trimmed();
    if (FSessionAddress.isEmpty())
        return QStringLiteral("the session bus printed no address: ") + QString::fromUtf8(FSession.readAllStandardError());

    auto env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), FSessionAddress);
    // Without a display it leaves the display's root window alone: programs find the bus
    // through the session bus.
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), FRuntime->path());
    FLauncher.setProcessEnvironment(env);
    FLauncher.setProgram(launcher);
    FLauncher.setArguments({QStringLiteral("--launch-immediately"), QStringLiteral("--a11y=1")});
    FLauncher.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    FLauncher.start();
    if (!FLauncher.waitForStarted(qMax<qint64>(1, deadline.remainingTime())))
        return QStringLiteral("at-spi-bus-launcher did not start: ") + FLauncher.errorString();

    // Connection names are shared by the whole process, and connecting under a name in use gives
    // back the existing connection. A fresh name for each start keeps this one apart from the
    // others.
    const QString name = QStringLiteral("vel_session_") + QUuid::createUuid().toString(QUuid::Id128);
    QString reason;
    {
        // The inner block ends this object's life before disconnectFromBus, because a connection
        // closes only when no object refers to it any more.
        QDBusConnection session = QDBusConnection::connectToBus(FSessionAddress, name);
        if (!session.isConnected())
            reason = QStringLiteral("cannot connect to the session bus: ") + session.lastError().message();
        else if (!WaitUntil(deadline, [&] { return session.interface()->isServiceRegistered(QStringLiteral("org.a11y.Bus")).value(); }))
            reason = QStringLiteral("at-spi-bus-launcher did not take its name on the session bus");
        else {
            // The result of the wait is not needed: an error or an empty answer leaves
            // FA11yAddress empty, and the test after the loop turns that into the reason.
            WaitUntil(deadline, [&] {
                QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                                                   QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress"));
                const QDBusReply<QString> address = session.call(call, QDBus::Block, CallTimeoutMs);
                FA11yAddress = address.isValid() ? address.value() : QString();
                return !FA11yAddress.isEmpty();
            });
            if (FA11yAddress.isEmpty())
                reason = QStringLiteral("the accessibility bus gave no address");
        }
    }
    QDBusConnection::disconnectFromBus(name);
    // A Qt program registers only with a registry that is already there: start it now.
    if (reason.isEmpty()) {
        // The name is free again after the disconnect above, so it can serve for the second bus.
        QDBusConnection a11y = QDBusConnection::connectToBus(FA11yAddress, name);
        if (!a11y.isConnected())
            reason = QStringLiteral("cannot connect to the accessibility bus: ") + a11y.lastError().message();
        else {
            a11y.interface()->startService(Registry);
            if (!WaitUntil(deadline, [&] { return a11y.interface()->isServiceRegistered(Registry).value(); }))
                reason = QStringLiteral("at-spi2-registryd did not come up on the accessibility bus");
            // The bus starts it detached (no child of ours): note it by its pid on the bus.
            const QDBusReply<uint> pid = a11y.interface()->servicePid(Registry);
            // The start time is stored along with the pid. An entry without it could not be told
            // later from another process with the same number, so it is left out.
            const QStringList f = pid.isValid() ? StatFields(pid.value()) : QStringList();
            if (pid.isValid() && pid.value() > 0 && f.size() > 19)
                FDescendants.push_back({qint64(pid.value()), f[19].toLatin1()});
        }
        QDBusConnection::disconnectFromBus(name);
    }
    // These follow the registry's entry, which Stop expects at the front of the list when the
    // registry came up. They run even when a reason was set, so that what did start is known.
    NoteDescendants(FLauncher.processId());
    NoteDescendants(FSession.processId());
    return reason;
}

// What our processes started (the accessibility bus's own daemon, the registry), with their
// start times, so that stopping ends them and never a stranger that got a freed pid.
void TAccessibilityBus::NoteDescendants(qint64 Pid)
{
    // QProcess gives 0 as the id of a process that is not running, so there is nothing to look
    // for.
    if (Pid <= 0)
        return;
    const QStringList procs = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : procs) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number || pid <= 0)
            continue;
        const QStringList f = StatFields(pid);
        // Index 1 is the parent. If the launcher is 100, its child 101 and that one's child 102,
        // the call for 100 adds 101 and then calls itself for 101, which adds 102. Parents thus
        // come before their children, and Stop goes backwards to end the children first.
        if (f.size() > 19 && f[1].toLongLong() == Pid) {
            const bool known = std::any_of(FDescendants.begin(), FDescendants.end(), [&](const TStarted &s) { return s.Pid == pid; });
            if (!known) {
                FDescendants.push_back({pid, f[19].toLatin1()});
                NoteDescendants(pid);
            }
        }
    }
}

// May be called at any time and more than once: with nothing running it just clears the state.
// Start calls it first, and so does the destructor.
void TAccessibilityBus::Stop()
{
    // Anything started since (a service the buses activated on request).
    NoteDescendants(FLauncher.processId());
    // The search has to come before anything is ended: once a parent is gone, its children get
    // another parent and can no longer be found through it.
    NoteDescendants(FSession.processId());
    const auto stillOurs = [](const TStarted &s) {
        const QStringList f = StatFields(s.Pid);
        // A matching start time proves that the pid still means the same process. A zombie counts
        // as ended, since it does no more work and would otherwise hold up the wait until its
        // parent collects it. The test's own process is never a target.
        return s.Pid > 0 && s.Pid != qint64(::getpid()) && f.size() > 19 && f[19].toLatin1() == s.StartTime && f[0] != u"Z";
    };
    const auto end = [&](const TStarted &s) {
        if (!stillOurs(s))
            return;
        ::kill(pid_t(s.Pid), SIGTERM);
        // Gives the process two seconds to end by itself. The check is repeated right before the
        // kill, because the process may have ended in the meantime.
        if (!WaitUntil(QDeadlineTimer(2000), [&] { return !stillOurs(s); }) && stillOurs(s))
            ::kill(pid_t(s.Pid), SIGKILL);
    };
    const auto endProcess = [](QProcess &p) {
        if (p.state() == QProcess::NotRunning)
            return;
        p.terminate();
        // Waiting also collects the child's exit status, so that QProcess does not still hold a
        // running process when it is destroyed.
        if (!p.waitForFinished(3000)) {
            p.kill();
            p.waitForFinished(2000);
        }
    };
    // The registry first (noted first), then the launcher, which ends its bus; then
    // whatever of theirs is left, deepest first; the session bus last.
    if (!FDescendants.empty())
        end(FDescendants.front());
    endProcess(FLauncher);
    // The registry comes up here a second time; if it has ended, stillOurs fails and nothing is
    // sent.
    for (auto it = FDescendants.rbegin(); it != FDescendants.rend(); ++it)
        end(*it);
    endProcess(FSession);
    FDescendants.clear();
    FSessionAddress.clear();
    FA11yAddress.clear();
    // Removes the runtime folder last, since the buses' sockets are in it while their processes
    // run.
    FRuntime.reset();
}

// Works on its own copy of Base and returns it for the program to be started with. Call it after a
// successful Start; before that the session address is empty.
QProcessEnvironment TAccessibilityBus::Environment(QProcessEnvironment Base) const
{
    Base.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), FSessionAddress);
    // Qt finds the accessibility bus through the session bus; given the address directly it
    // connects but never registers its windows.
    Base.remove(QStringLiteral("AT_SPI_BUS_ADDRESS"));
    // Makes Qt switch its accessibility on without first asking the desktop whether a screen
    // reader is in use.
    Base.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    Base.insert(QStringLiteral("QT_ACCESSIBILITY"), QStringLiteral("1"));
    return Base;
}

// ---- the reader -------------------------------------------------------------------------

TScreenReader::TScreenReader(const QString &Address)
    : FBus(QStringLiteral("vel_unconnected")), FName(QStringLiteral("vel_a11y_") + QUuid::createUuid().toString(QUuid::Id128))
{
    RegisterTypes();
    FBus = QDBusConnection::connectToBus(Address, FName);
}

TScreenReader::~TScreenReader() { QDBusConnection::disconnectFromBus(FName); }

bool TScreenReader::IsConnected() const { return FBus.isConnected(); }

// A failed call gives an invalid QVariant, which callers turn into an empty string or 0. An
// unreadable table therefore has no rows.
QVariant TScreenReader::Property(const TNode &Node, const QString &Interface, const QString &Name) const
{
    QDBusMessage call = QDBusMessage::createMethodCall(Node.Service, Node.Path.path(), QStringLiteral("org.freedesktop.DBus.Properties"),
                                                       QStringLiteral("Get"));
    call << Interface << Name;
    const QDBusMessage reply = FBus.call(call, QDBus::Block, CallTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    // Get wraps its value in a D-Bus variant, so it is unpacked twice: from the argument to the
    // QDBusVariant, then to the value inside.
    return qvariant_cast<QDBusVariant>(reply.arguments().first()).variant();
}

QStringList TScreenReader::Interfaces(const TNode &Node) const
{
    const QDBusReply<QStringList> r = FBus.call(
        QDBusMessage::createMethodCall(Node.Service, Node.Path.path(), AccessibleIface, QStringLiteral("GetInterfaces")), QDBus::Block,
        CallTimeoutMs);
    return r.isValid() ? r.value() : QStringList();
}

QList<TNode> TScreenReader::Children(const TNode &Node) const
{
    const QDBusMessage reply = FBus.call(
        QDBusMessage::createMethodCall(Node.Service, Node.Path.path(), AccessibleIface, QStringLiteral("GetChildren")), QDBus::Block,
        CallTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    QList<TNode> children;
    // The array of structures arrives undecoded as a QDBusArgument; this reads it one TNode at a
    // time with the operator above. A failed call looks the same as a node without children.
    qvariant_cast<QDBusArgument>(reply.arguments().first()) >> children;
    return children;
}

// Takes several calls one after another, so the fields may come from slightly different moments if
// the program is changing. A call that fails leaves its field empty or false and does not stop the
// rest.
TWidget TScreenReader::Read(const TNode &Node) const
{
    TWidget w;
    if (Node.IsNull())
        return w;
    w.Node = Node;
    const auto call = [&](const QString &Iface, const QString &Method, const QVariantList &Args = {}) {
        QDBusMessage m = QDBusMessage::createMethodCall(Node.Service, Node.Path.path(), Iface, Method);
        m.setArguments(Args);
        return FBus.call(m, QDBus::Block, CallTimeoutMs);
    };
    const QDBusReply<QString> role = call(AccessibleIface, QStringLiteral("GetRoleName"));
    w.Role = role.isValid() ? role.value() : QString();
    w.Name = Property(Node, AccessibleIface, QStringLiteral("Name")).toString();
    const QDBusMessage state = call(AccessibleIface, QStringLiteral("GetState"));
    QList<uint> words;
    if (state.type() == QDBusMessage::ReplyMessage && !state.arguments().isEmpty())
        qvariant_cast<QDBusArgument>(state.arguments().first()) >> words;
    w.Showing = HasState(words, StateShowing);
    w.Visible = HasState(words, StateVisible);
    // Either bit is enough for a widget to count as enabled.
    w.Enabled = HasState(words, StateEnabled) || HasState(words, StateSensitive);
    w.Focused = HasState(words, StateFocused);
    w.Text = w.Name;
    if (Interfaces(Node).contains(TextIface)) {
        // From 0 to -1 asks for the whole text. For a label an empty answer is ignored and its
        // name kept; for other roles it stands, so an empty entry named City has an empty Text,
        // not City.
        const QDBusReply<QString> text = call(TextIface, QStringLiteral("GetText"), {0, -1});
        if (text.isValid() && (!text.value().isEmpty() || w.Role != u"label"))
            w.Text = text.value();
    }
    return w;
}

// Visits a node before its children, with Root at depth 0. Visit returns true to end the whole
// walk. Nodes at MaxDepth are visited but their children are not asked for: with 1, that is Root
// and its direct children.
void TScreenReader::Walk(const TNode &Root, int MaxDepth, const std::function<bool(const TNode &, int)> &Visit) const
{
    // Bounded: a broken tree (a child naming its ancestor) must not loop a test.
    int budget = 20000;
    std::function<bool(const TNode &, int)> go = [&](const TNode &Node, int Depth) {
        // The budget is shared by the whole walk, not counted per branch. Once it is used up, the
        // remaining siblings return here without a call to the bus.
        if (--budget < 0 || Node.IsNull())
            return false;
        if (Visit(Node, Depth))
            return true;
        if (Depth >= MaxDepth)
            return false;
        for (const TNode &child : Children(Node))
            if (go(child, Depth + 1))
                return true;
        return false;
    };
    go(Root, 0);
}

TNode TScreenReader::Application(qint64 Pid, int TimeoutMs) const
{
    TNode found;
    const QDeadlineTimer deadline(TimeoutMs);
    WaitUntil(deadline, [&] {
        // The children of the registry's root are the registered applications. Each is matched by
        // the pid the bus gives for its connection, not by its name; one that has left meanwhile
        // gives no valid pid and is passed over.
        for (const TNode &app : Children(TNode{Registry, QDBusObjectPath(RootPath)})) {
            const QDBusReply<uint> pid = FBus.interface()->servicePid(app.Service);
            if (pid.isValid() && qint64(pid.value()) == Pid) {
                found = app;
                return true;
            }
        }
        return false;
    });
    return found;
}

QStringList TScreenReader::WindowTitles(qint64 Pid) const
{
    QStringList titles;
    // Looks once, without waiting, so a program that has not registered yet gives an empty list.
    const TNode app = Application(Pid, 0);
    if (app.IsNull())
        return titles;
    for (const TNode &window : Children(app)) {
        const TWidget w = Read(window);
        if (w.Showing)
            titles << w.Name;
    }
    return titles;
}

TWidget TScreenReader::Window(qint64 Pid, const QString &Title, int TimeoutMs) const
{
    TWidget found;
    const QDeadlineTimer deadline(TimeoutMs);
    WaitUntil(deadline, [&] {
        // The application is looked up afresh in each try, since it may register after the wait
        // began. The inner timeout of 0 leaves the waiting to the outer deadline.
        const TNode app = Application(Pid, 0);
        for (const TNode &window : app.IsNull() ? QList<TNode>{} : Children(app)) {
            const TWidget w = Read(window);
            if (w.Showing && w.Name == Title) {
                found = w;
                return true;
            }
        }
        return false;
    });
    return found;
}

TWidget TScreenReader::Find(const TNode &Root, const QString &Role, const QString &Text) const
{
    TWidget found;
    Walk(Root, 64, [&](const TNode &Node, int) {
        const TWidget w = Read(Node);
        // An empty Role matches any role. Text is tested for null, not for empty: a null one
        // matches any node, while an empty but non-null one asks for an empty name or text. The
        // first match from the top wins, Root included, whether it is showing or not.
        if ((Role.isEmpty() || w.Role == Role) && (Text.isNull() || w.Name == Text || w.Text == Text)) {
            found = w;
            return true;
        }
        return false;
    });
    return found;
}

TWidget TScreenReader::WaitFor(const TNode &Root, const QString &Role, const QString &Text, int TimeoutMs) const
{
    TWidget found;
    const QDeadlineTimer deadline(TimeoutMs);
    // Each try searches the tree from Root again, so widgets made after the wait began are found.
    // On timeout the last, empty result is returned.
    WaitUntil(deadline, [&] { return !(found = Find(Root, Role, Text)).IsNull(); });
    return found;
}

TWidget TScreenReader::Focused(const TNode &Root) const
{
    // A container whose focus goes on to a child reads as focused too, and so does a view's
    // current item: the deepest one is where the keys go.
    TWidget found;
    int foundDepth = -1;
    Walk(Root, 64, [&](const TNode &Node, int Depth) {
        // Nodes no deeper than the best one so far are not read, which saves their calls. With a
        // focused list at depth 3 and its focused item at depth 4 the item wins, and a later node
        // at depth 4 does not replace it.
        if (Depth > foundDepth) {
            const TWidget w = Read(Node);
            if (w.Focused) {
                found = w;
                foundDepth = Depth;
            }
        }
        // Going on after a match is needed, because a deeper focused node may still follow.
        return false;
    });
    return found;
}

// Asks for the cells one by one, row by row, so a table of 3 rows and 4 columns takes 12 lookups,
// each followed by a full Read. Large tables are slow to read this way.
QList<QStringList> TScreenReader::Rows(const TNode &Table) const
{
    QList<QStringList> rows;
    const int nRows = Property(Table, TableIface, QStringLiteral("NRows")).toInt();
    const int nColumns = Property(Table, TableIface, QStringLiteral("NColumns")).toInt();
    for (int r = 0; r < nRows; ++r) {
        QStringList row;
        for (int c = 0; c < nColumns; ++c) {
            QDBusMessage m = QDBusMessage::createMethodCall(Table.Service, Table.Path.path(), TableIface, QStringLiteral("GetAccessibleAt"));
            m << r << c;
            const QDBusMessage reply = FBus.call(m, QDBus::Block, CallTimeoutMs);
            TNode cell;
            if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
                qvariant_cast<QDBusArgument>(reply.arguments().first()) >> cell;
            // A cell that could not be fetched stays a null node, and Read gives it an empty text.
            // The row keeps its length, so a column index means the same in every row.
            row << Read(cell).Text;
        }
        rows << row;
    }
    return rows;
}

QStringList TScreenReader::ColumnTitles(const TNode &Table) const
{
    QStringList titles;
    const int nColumns = Property(Table, TableIface, QStringLiteral("NColumns")).toInt();
    for (int c = 0; c < nColumns; ++c) {
        QDBusMessage m = QDBusMessage::createMethodCall(Table.Service, Table.Path.path(), TableIface, QStringLiteral("GetColumnHeader"));
        m << c;
        const QDBusMessage reply = FBus.call(m, QDBus::Block, CallTimeoutMs);
        TNode header;
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
            qvariant_cast<QDBusArgument>(reply.arguments().first()) >> header;
        // Takes the header's Name, where Rows takes the Text of a cell. A header that cannot be
        // fetched adds an empty title, so titles and columns stay in step.
        titles << Read(header).Name;
    }
    return titles;
}

QString TScreenReader::Dump(const TNode &Root, int MaxDepth) const
{
    QString out;
    Walk(Root, MaxDepth, [&](const TNode &Node, int Depth) {
        const TWidget w = Read(Node);
        // Two spaces for each level, then role and name. An entry City at depth 1 holding Rome
        // gives: [entry] "City" text="Rome" showing, indented by two. The text is added where it
        // differs from the name, and of the enabled state just its absence is noted.
        out += QString(Depth * 2, u' ') + u'[' + w.Role + QStringLiteral("] \"") + w.Name + u'"';
        if (w.Text != w.Name)
            out += QStringLiteral(" text=\"%1\"").arg(w.Text);
        out += QStringLiteral("%1%2%3\n")
                   .arg(w.Showing ? QStringLiteral(" showing") : QString(), w.Enabled ? QString() : QStringLiteral(" disabled"),
                        w.Focused ? QStringLiteral(" focused") : QString());
        return false;
    });
    return out;
}

} // namespace vel::screenreader
