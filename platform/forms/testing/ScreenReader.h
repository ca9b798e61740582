#pragma once
// Reads a running program's screen the way a screen reader does: through the accessibility
// bus (AT-SPI over D-Bus), with no call into the program's objects. A test starts a private
// session bus and the accessibility bus launcher (TAccessibilityBus), starts the program with
// the environment it gives, and asks TScreenReader for windows, widgets, texts, states and a
// table's cells.
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QList>
#include <QMetaType>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <vector>

namespace vel::screenreader {

// A private session bus and the accessibility bus beside it, for one test. Every process it
// starts (and what those start) ends when it is stopped or destroyed.
class TAccessibilityBus {
public:
    TAccessibilityBus() = default;
    ~TAccessibilityBus();
    TAccessibilityBus(const TAccessibilityBus &) = delete;
    TAccessibilityBus &operator=(const TAccessibilityBus &) = delete;

    // Empty when both buses are up; otherwise why not (a missing package names itself), for
    // a test to skip with. Waits at most TimeoutMs.
    QString Start(int TimeoutMs = 15000);
    void Stop();

    QString SessionAddress() const { return FSessionAddress; }
    QString AccessibilityAddress() const { return FA11yAddress; }
    // Base with the buses' addresses and Qt's accessibility switched on: for the program
    // under test.
    QProcessEnvironment Environment(QProcessEnvironment Base = QProcessEnvironment::systemEnvironment()) const;

private:
    struct TStarted {
        qint64 Pid;
        QByteArray StartTime;
    };
    void NoteDescendants(qint64 Pid);
    QProcess FSession, FLauncher;
    std::unique_ptr<QTemporaryDir> FRuntime;
    std::vector<TStarted> FDescendants;
    QString FSessionAddress, FA11yAddress;
};

// One object on the accessibility bus: the program's connection and its object path.
struct TNode {
    QString Service;
    QDBusObjectPath Path;
    bool IsNull() const { return Service.isEmpty() || Path.path().isEmpty() || Path.path() == u"/org/a11y/atspi/null"; }
    bool operator==(const TNode &Other) const { return Service == Other.Service && Path == Other.Path; }
};

QDBusArgument &operator<<(QDBusArgument &Arg, const TNode &Node);
const QDBusArgument &operator>>(const QDBusArgument &Arg, TNode &Node);

// What a person can tell about a widget.
struct TWidget {
    TNode Node;
    QString Role;      // as the toolkit names it to screen readers: "filler" (a plain widget or form),
                       // "label", "text", "push button", "table", "cell", "column header"...
    QString Name;      // its accessible name (a label's text, a window's title, a cell's text)
    QString Text;      // an editor's text; the name where it has no text of its own
    bool Showing = false;
    bool Visible = false;
    bool Enabled = false;
    bool Focused = false;
    bool IsNull() const { return Node.IsNull(); }
};

class TScreenReader {
public:
    // Connects to the accessibility bus at Address.
    explicit TScreenReader(const QString &Address);
    ~TScreenReader();
    bool IsConnected() const;

    // The program's accessible root, once the process Pid has joined the bus (waits).
    TNode Application(qint64 Pid, int TimeoutMs = 15000) const;
    // The titles of the program's windows that are on screen.
    QStringList WindowTitles(qint64 Pid) const;
    // The window on screen titled Title; waits for it.
    TWidget Window(qint64 Pid, const QString &Title, int TimeoutMs = 15000) const;

    TWidget Read(const TNode &Node) const;
    QList<TNode> Children(const TNode &Node) const;
    // The first widget under Root (depth first) whose role is Role (any when empty) and whose
    // name or text is Text (any when null).
    TWidget Find(const TNode &Root, const QString &Role, const QString &Text = QString()) const;
    // Waits for Find to succeed.
    TWidget WaitFor(const TNode &Root, const QString &Role, const QString &Text = QString(), int TimeoutMs = 15000) const;
    // The widget under Root that has the keyboard focus: in a table or a list, its current
    // item.
    TWidget Focused(const TNode &Root) const;

    // A table's or grid's cells, row by row, and its column titles.
    QList<QStringList> Rows(const TNode &Table) const;
    QStringList ColumnTitles(const TNode &Table) const;

    // Every widget under Root, indented, for a failure message.
    QString Dump(const TNode &Root, int MaxDepth = 12) const;

private:
    void Walk(const TNode &Root, int MaxDepth, const std::function<bool(const TNode &, int)> &Visit) const;
    QStringList Interfaces(const TNode &Node) const;
    QVariant Property(const TNode &Node, const QString &Interface, const QString &Name) const;
    QDBusConnection FBus;
    QString FName;
};

} // namespace vel::screenreader

Q_DECLARE_METATYPE(vel::screenreader::TNode)
