#pragma once
// The program's side of the link to the outside script debugger: a byte stream over
// the shared block in chunks (TCustomIPCClient, TIPCClient), calls that wait for
// their return (TClientStub), the link thread that serves the debugger's requests
// (TClientThread), and the process-wide link the debug-enabled scripter reports to.
#include "engine/debug/Dcdscript.h"
#include "engine/debug/Dcrpc.h"
#include <QElapsedTimer>
#include <QThread>
#include <atomic>
#include <memory>
#include <mutex>

// The unit's own namespace: its TCallType is not the native call bridge's.
namespace vel::dcdsclient {

inline constexpr uint32_t ScriptDebuggerDataSize = 65536;
inline constexpr uint32_t ChunkPayload = ScriptDebuggerDataSize - 5;
inline constexpr int LinkTimeout = 4000;

enum TClientMode : quint8 { cmNone = 0, cmRead = 1, cmWrite = 2 };
enum TCallType : quint8 { ctNone = 0, ctCall = 1, ctRet = 2 };

enum TDebuggerCommand : quint8 {
    dcAddProject = 0,
    dcConnectDebuggerToProject,
    dcRemoveProject,
    dcOnClose,
    dcOnBreakPoint,
    dcOnException,
};

enum TClientCommand : quint8 {
    ccAddBreakPoint = 0,
    ccCauseBreak,
    ccConnect,
    ccDisconnect,
    ccEvaluate,
    ccGetApplicationHandle,
    ccGetApplicationName,
    ccGetName,
    ccGetStackFrames,
    ccGetUnitName,
    ccGetUnits,
    ccGetUnitText,
    ccGetVarList,
    ccOnDebuggerClose,
    ccRemoveBreakPoint,
    ccResumeFromBreakPoint,
    ccRunToLine,
    ccSetBPData,
};

enum TBreakPointPart : quint8 { bpUnit = 0, bpLine, bpEnabled, bpCondition, bpPassCount };

class TCustomIPCClient {
public:
    // DataIn: the peer's "more data / acknowledged"; DataOut: ours.
    TCustomIPCClient(const QString &DataIn, const QString &DataOut, const QString &Mutex, const QString &Block);
    virtual ~TCustomIPCClient() = default;

    virtual void Lock();
    virtual void DataOutSignal() { FDataOut->Signal(); }
    virtual void BeginRead();
    virtual void BeginWrite();
    virtual void EndRead();
    virtual void EndWrite();
    // Drops a message being written: the block is freed when none of it went out yet.
    void AbandonWrite();
    void Seek(qint64) { throw Exception(QStringLiteral("Method is not implemented")); }

    void Write(const void *Data, uint32_t Size);
    void Read(void *Data, uint32_t Size);
    void WriteInt(qint32 V) { Write(&V, 4); }
    void WriteBool(bool V) { const quint8 b = V ? 1 : 0; Write(&b, 1); }
    void WriteByte(quint8 V) { Write(&V, 1); }
    void WriteStr(const QString &S);
    qint32 ReadInt() { qint32 v; Read(&v, 4); return v; }
    bool ReadBool() { quint8 b; Read(&b, 1); return b != 0; }
    quint8 ReadByte() { quint8 b; Read(&b, 1); return b; }
    QString ReadStr();

    TClientMode Mode() const { return FMode; }
    // What a wait on the link thread does between its 1 ms polls.
    std::function<void()> OnPoll;
    bool Polling = false;

protected:
    // Called before the first chunk of a message goes out (the call or return event).
    virtual void FirstChunkSignal() = 0;
    bool WaitData();
    void ReleaseBlock();
    void Flush();
    std::unique_ptr<TEvent> FDataIn, FDataOut;
    std::unique_ptr<TMutex> FMutex;
    std::atomic<TClientMode> FMode{cmNone};
    uint32_t FPosition = 5;
    std::unique_ptr<TSharedMem> FBlock;
    bool FFirstSent = false;
    uint32_t FReadLength = 0;
    // One message of this process in writing at a time, from its start until the peer
    // acknowledged its last chunk: the peer frees the block as it acknowledges, so another
    // thread could start a message while the first writer still waits for its
    // acknowledgement, and the two acknowledgements meet in one event (one is lost).
    std::recursive_timed_mutex FWriting;
};

class TClientStub;

class TIPCClient : public TCustomIPCClient {
public:
    TIPCClient(TClientStub *Stub, const QString &DataIn, const QString &DataOut, const QString &Mutex,
               const QString &Block)
        : TCustomIPCClient(DataIn, DataOut, Mutex, Block), FStub(Stub) {}

protected:
    void FirstChunkSignal() override;

private:
    TClientStub *FStub;
};

class TClientStub : public QThread {
public:
    TClientStub();
    ~TClientStub() override;
    void LockCall() { FCallLock.lock(); }
    void UnLockCall() { FCallLock.unlock(); }
    // A call to the debugger: Write puts the request (after the command byte); Reply
    // reads the answer when the command has one. Raises "Connection with debugger is lost".
    void Call(quint8 Command, const std::function<void(TCustomIPCClient &)> &Write,
              const std::function<void(TCustomIPCClient &)> &Reply);
    void Stop() { FStop = true; }
    TCallType FCallType = ctNone;
    TEvent *DebuggerCall() const { return FDebuggerCall.get(); }
    TEvent *DebuggerRet() const { return FDebuggerRet.get(); }
    QString CallEventName, RetEventName;

protected:
    void run() override;
    virtual void ServeRequest() = 0;
    virtual void DoIdle() {}
    // One turn of the loop: a request, a return, or idle.
    void DoProcess();
    void Open();
    std::recursive_mutex FCallLock;
    std::unique_ptr<TEvent> FCall, FRet;  // the debugger calls us / returns to us
    bool FActsAsLinkThread = false;
    std::unique_ptr<TIPCClient> FClient;
    std::mutex FReturnLock;
    std::unique_ptr<TEvent> FDebuggerCall, FDebuggerRet;
    struct TWaiter {
        std::atomic<bool> Done{false};
    };
    QList<std::shared_ptr<TWaiter>> FReturnStack;
    int FReturnTimeOut = LinkTimeout;
    std::atomic<bool> FStop{false};
};

class TClientThread final : public TClientStub {
public:
    TClientThread();

protected:
    void ServeRequest() override;
    // Now and then: whether the debugger still lives (see DebuggerGone).
    void DoIdle() override;

private:
    void Answer(const std::function<void(TCustomIPCClient &)> &Reply);
    void Return();
    QElapsedTimer FSinceCheck;
    bool FDebuggerGone = false; // and its programs were let go
};

// ---- the process-wide link (Dcdsclient's routines) ----
bool Connect();
void Disconnect();
void AddDelphiProject(TDSProjectRun *Program);
void ConnectDebuggerToProject(TDSProjectRun *Program);
void ProjectOnBreakPoint(TDSProjectRun *Program, TDSUnit *Unit, qint32 Line);
void ProjectOnClose(TDSProjectRun *Program);
void RemoveDelphiProject(TDSProjectRun *Program);
void ProjectOnException(TDSProjectRun *Program, const QString &Message, TDSUnit *Unit, qint32 Line);
void CloseProject(TDSProjectRun *Program);
int LinkConnectionCount();

// The link as a debugger of the debug-enabled scripter (registered once).
void InstallScriptDebuggerLink();

} // namespace vel::dcdsclient
