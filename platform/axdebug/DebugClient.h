#pragma once
// A debugger's end of an application's debug socket: connect, send, and read the
// application's messages in order (what the IDE's debugger and the tests use).
#include "platform/axdebug/DebugProtocol.h"
#include <QStringList>
#include <optional>

namespace vel::axdebug {

// The user's runtime folder: $XDG_RUNTIME_DIR, or else <temp>/runtime-<user>, made with mode
// 0700. A fallback folder that is not a directory of this user's alone (another owner, wider
// rights, a link) is refused: empty, with its path in Refused.
QString UserRuntimeFolder(QString *Refused = nullptr);
// The folder of the applications' debug sockets in the runtime folder; empty when refused.
QString DebugSocketFolder(QString *Refused = nullptr);
// Removes the sockets there whose application is gone (one that was killed leaves its
// socket behind); sockets of live processes stay.
void RemoveStaleDebugSockets();

class TDebugClient {
public:
    TDebugClient() = default;
    ~TDebugClient() { Close(); }
    TDebugClient(const TDebugClient &) = delete;
    TDebugClient &operator=(const TDebugClient &) = delete;

    // The machine's view: the debug sockets of this user's running applications (the
    // stale ones are removed on the way).
    static QStringList RunningApplications();
    // SayReady: says at once that the greeting is taken (see Ready()).
    bool Open(const QString &SocketPath, bool SayReady = true);
    void Close();
    bool Send(const TMessage &M);
    // The next message; nothing when the application closed the connection, or after
    // TimeoutMs without one (-1: no limit).
    std::optional<TMessage> Next(int TimeoutMs = -1);
    // Skips other kinds; an empty message of kind Output when the connection ends.
    TMessage NextOf(TMsg Kind, int TimeoutMs = -1);

    // ---- requests ----
    // No answer within TimeoutMs (-1: no limit): empty, an error.
    QString Evaluate(int32_t Frame, const QString &Expr, bool *IsError = nullptr, int TimeoutMs = -1);
    // Error: how an error stop goes on (skip the statement in error, or back to the caller).
    void Resume(TResumeAction Action, TErrorAction Error = eaAbortCall);
    void CauseBreak();
    // Lets an application that waits for a debugger go on; what was sent before is in force.
    void Ready();
    // A breakpoint on a zero-based line of the document's text.
    void SetLineBreakpoint(int32_t Document, const QString &DocumentText, int Line, bool On = true);
    // Returns once every message sent before has been handled by the application.
    void Sync(int TimeoutMs = -1) { Evaluate(0, QStringLiteral("1"), nullptr, TimeoutMs); }

private:
    int FFd = -1;
    QByteArray FBuffer;
    int32_t FRequest = 0;
};

} // namespace vel::axdebug
