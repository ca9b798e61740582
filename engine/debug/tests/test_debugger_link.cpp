// The link to the outside script debugger, against a peer written from the wire
// format: the program registers, the peer attaches, sets a breakpoint, hears of the
// stop, reads the stack and a long unit text (in chunks), evaluates and resumes.
// Also the named objects' vocabulary and the record list.
#include "DebuggerFixture.h"
#include "engine/debug/Dcdsclient.h"
#include "engine/debug/Sdmain.h"
#include "engine/pascal/tests/PascalFixture.h"
#include <cstring>
#include <future>
#include <thread>
#include <unistd.h>

namespace vel::test {
namespace {

using namespace dcdsclient;

// Loaders that other tests start run as this user too: with a scope of our own they never
// find this test's block and register with it.
const bool Scoped = [] {
    qputenv("VELMORA_DEBUGGER_LINK_SCOPE", "test" + QByteArray::number(::getpid()));
    return true;
}();

// The debugger's side of the block, from the wire format alone. Its own waits are generous:
// the sanitizer run on a loaded machine can hold the program's link thread back for seconds.
constexpr int PeerWait = 30000;


class TPeer {
public:
    TPeer()
    {
        for (const char *n : {"ScriptDebuggerMutex", "ScriptDebuggerDataOutEvent", "ScriptDebuggerDataInEvent",
                              "ScriptDebuggerCallEvent", "ScriptDebuggerRetEvent"})
            UnlinkLinkEvent(QString::fromLatin1(n));
        UnlinkLinkMemory(QStringLiteral("ScriptDebuggerData"));
        Block = std::make_unique<TSharedMem>(QStringLiteral("ScriptDebuggerData"), ScriptDebuggerDataSize);
        Mutex = std::make_unique<TMutex>(QStringLiteral("ScriptDebuggerMutex"));
        Ack = std::make_unique<TEvent>(QStringLiteral("ScriptDebuggerDataOutEvent"));
        More = std::make_unique<TEvent>(QStringLiteral("ScriptDebuggerDataInEvent"));
        Calls = std::make_unique<TEvent>(QStringLiteral("ScriptDebuggerCallEvent"));
        Returns = std::make_unique<TEvent>(QStringLiteral("ScriptDebuggerRetEvent"));
    }
    ~TPeer()
    {
        for (const char *n : {"ScriptDebuggerMutex", "ScriptDebuggerDataOutEvent", "ScriptDebuggerDataInEvent",
                              "ScriptDebuggerCallEvent", "ScriptDebuggerRetEvent"})
            UnlinkLinkEvent(QString::fromLatin1(n));
        UnlinkLinkMemory(QStringLiteral("ScriptDebuggerData"));
    }

    // ---- reading a message the program wrote ----
    void BeginRead()
    {
        Pos = 5;
        std::memcpy(&Len, Block->Buffer(), 4);
        ++Chunks;
    }
    void Read(void *To, uint32_t N)
    {
        auto *p = static_cast<uint8_t *>(To);
        while (N) {
            if (Pos == 5 + Len) {
                Ack->Signal();  // asks for the next chunk
                if (!More->Wait(PeerWait))
                    throw std::runtime_error("no next chunk");
                BeginRead();
            }
            const uint32_t n = std::min(N, 5 + Len - Pos);
            std::memcpy(p, Block->Buffer() + Pos, n);
            Pos += n;
            p += n;
            N -= n;
        }
    }
    qint32 Int() { qint32 v; Read(&v, 4); return v; }
    quint8 Byte() { quint8 v; Read(&v, 1); return v; }
    QString Str()
    {
        const qint32 n = Int();
        QByteArray b(n, 0);
        if (n) Read(b.data(), uint32_t(n));
        return QString::fromLocal8Bit(b);
    }
    void EndRead()
    {
        Ack->Signal();
        TakeMutex("the block's mutex, to free the block");
        Block->Buffer()[4] = 0;
        Mutex->Release();
    }
    void TakeMutex(const char *What)
    {
        if (!Mutex->Get(PeerWait))
            throw std::runtime_error(std::string("waited for ") + What + "; the program kept it");
    }

    // ---- writing: one chunk here (requests are short) ----
    void Send(const QByteArray &Body, TEvent &First)
    {
        TWaitBudget budget(PeerWait);
        for (;;) {
            TakeMutex("the block's mutex, to send");
            const bool free = Block->Buffer()[4] == 0;
            if (free) Block->Buffer()[4] = 1;
            Mutex->Release();
            if (free) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            if (!budget.Spend(1))
                throw std::runtime_error("the block stayed taken; command " + std::to_string(int(uint8_t(Body[0]))) +
                                         " not sent");
        }
        const uint32_t n = uint32_t(Body.size());
        std::memcpy(Block->Buffer(), &n, 4);
        std::memcpy(Block->Buffer() + 5, Body.constData(), n);
        First.Signal();
        if (!More->Wait(PeerWait))
            throw std::runtime_error("no acknowledgement of " + std::to_string(Body.size()) + " bytes, command " + std::to_string(int(uint8_t(Body[0]))));
    }
    static QByteArray I(qint32 v) { return QByteArray(reinterpret_cast<const char *>(&v), 4); }
    static QByteArray S(const QString &s) { const QByteArray b = s.toLocal8Bit(); return I(qint32(b.size())) + b; }
    static QByteArray B(quint8 v) { return QByteArray(1, char(v)); }

    // A request to the program; waits for its answer (a plain return or a reply).
    void Request(const QByteArray &Body)
    {
        Send(Body, *ProgramCall);
        if (!Returns->Wait(PeerWait))
            throw std::runtime_error("no answer to command " + std::to_string(int(uint8_t(Body[0]))));
    }
    // Takes the program's next call (its command), the rest left to read.
    quint8 NextCall()
    {
        if (!Calls->Wait(PeerWait))
            throw std::runtime_error("no call from the program");
        BeginRead();
        return Byte();
    }
    void ReturnToProgram() { ProgramRet->Signal(); }

    std::unique_ptr<TSharedMem> Block;
    std::unique_ptr<TMutex> Mutex;
    std::unique_ptr<TEvent> Ack, More, Calls, Returns;
    std::unique_ptr<TEvent> ProgramCall, ProgramRet;
    uint32_t Pos = 5, Len = 0;
    int Chunks = 0;
};

// The peer takes the program's registration (numbering it 7), attaches and reads its one
// unit: the program's and the unit's handles.
void Attach(TPeer &Peer, qint32 &Program, qint32 &Unit)
{
    using P = TPeer;
    EXPECT_EQ(Peer.NextCall(), dcAddProject);
    const QString call = Peer.Str(), ret = Peer.Str();
    Program = Peer.Int();
    Peer.EndRead();
    Peer.ProgramCall = std::make_unique<TEvent>(call);
    Peer.ProgramRet = std::make_unique<TEvent>(ret);
    Peer.Send(P::I(7), *Peer.ProgramRet);
    Peer.Request(P::B(ccConnect) + P::I(Program));
    Peer.Request(P::B(ccGetUnits) + P::I(Program));
    Peer.BeginRead();
    EXPECT_EQ(Peer.Int(), 1);
    Unit = Peer.Int();
    Peer.EndRead();
}

class DebuggerLink : public PascalTest {
protected:
    void SetUp() override
    {
        PascalTest::SetUp();
        InstallDSDebugUnits();
        InstallScriptDebuggerLink();
    }
};

TEST_F(DebuggerLink, APeerAttachesBreaksReadsTheStackEvaluatesAndResumes)
{
    const QString text = Program + QStringLiteral("\n{") + QString(70000, QLatin1Char('x')) + QStringLiteral("}");
    std::promise<void> ready;
    struct TSeen {
        qint32 Number = 0, Program = 0, Unit = 0, BreakLine = -1, Frames = -1, FrameLine = -1;
        QString FrameText, UnitText, Local, Global;
        bool GlobalIsError = true;
        int TextChunks = 0;
        QList<quint8> Closing;
    } seen;
    TPeer peer;
    std::thread debugger([&] {
        try {
            using P = TPeer;
            Attach(peer, seen.Program, seen.Unit);
            const int before = peer.Chunks;
            peer.Request(P::B(ccGetUnitText) + P::I(seen.Program) + P::I(seen.Unit));
            peer.BeginRead();
            seen.UnitText = peer.Str();
            peer.EndRead();
            seen.TextChunks = peer.Chunks - before;
            peer.Request(P::B(ccAddBreakPoint) + P::I(seen.Program) + P::I(seen.Unit) + P::I(5) + P::B(1));
            peer.BeginRead();
            EXPECT_GT(peer.Int(), 0);
            peer.EndRead();
            ready.set_value();

            EXPECT_EQ(peer.NextCall(), dcOnBreakPoint);
            seen.Number = peer.Int();
            EXPECT_EQ(peer.Int(), seen.Unit);
            seen.BreakLine = peer.Int();
            peer.EndRead();
            peer.ReturnToProgram();

            peer.Request(P::B(ccGetStackFrames) + P::I(seen.Program));
            peer.BeginRead();
            seen.Frames = peer.Int();
            if (seen.Frames > 0) {
                peer.Int();
                seen.FrameLine = peer.Int();
                seen.FrameText = peer.Str();
            }
            peer.EndRead();
            for (const char *e : {"loc", "g,H"}) {
                peer.Request(P::B(ccEvaluate) + P::I(seen.Program) + P::I(seen.Unit) + P::S(QString::fromLatin1(e)));
                peer.BeginRead();
                (e[0] == 'l' ? seen.Local : seen.Global) = peer.Str();
                seen.GlobalIsError = peer.Byte() != 0;
                peer.EndRead();
            }
            peer.Request(P::B(ccResumeFromBreakPoint) + P::I(seen.Program) + P::B(brtContinue));

            // The program goes: it says so and unregisters.
            for (;;) {
                const quint8 c = peer.NextCall();
                seen.Closing << c;
                peer.Int();
                peer.EndRead();
                peer.ReturnToProgram();
                if (c == dcRemoveProject)
                    break;
            }
        } catch (const std::exception &e) {
            ADD_FAILURE() << e.what();
            try { ready.set_value(); } catch (...) {}
        }
    });
    SetText(text);
    ASSERT_TRUE(S->CreateScriptRunner());
    Await("the peer's attach and breakpoint", [&] { ready.get_future().wait(); });
    Await("the run past the breakpoint, resumed by the peer", [&] { S->Run(); });
    EXPECT_EQ(Var("g").AsInt64(), 262);
    Await("the program's unregistering", [&] {
        S->Free();
        S = nullptr;
    });
    Await("the peer's end", [&] { debugger.join(); });

    EXPECT_EQ(seen.Number, 7);
    EXPECT_EQ(seen.BreakLine, 5);
    EXPECT_EQ(seen.UnitText.remove('\r').trimmed(), text);
    EXPECT_EQ(seen.TextChunks, 2);
    EXPECT_EQ(seen.Frames, 1);
    EXPECT_EQ(seen.FrameLine, 10);
    EXPECT_TRUE(seen.FrameText.startsWith("Inner")) << seen.FrameText.toStdString();
    EXPECT_EQ(seen.Local, "6");
    EXPECT_EQ(seen.Global, "$FF");
    EXPECT_FALSE(seen.GlobalIsError);
    EXPECT_EQ(seen.Closing, (QList<quint8>{dcOnClose, dcRemoveProject}));
    EXPECT_EQ(LinkConnectionCount(), 0);
}

// A debugger that dies while the program is stopped at its breakpoint (its block no longer
// held by a living maker) answers nothing any more: the program goes on by itself.
TEST_F(DebuggerLink, ADebuggerThatDiesWhileTheProgramIsStoppedLetsItGoOn)
{
    std::promise<void> ready;
    bool stopped = false;
    TPeer peer;
    std::thread debugger([&] {
        try {
            using P = TPeer;
            qint32 program = 0, unit = 0;
            Attach(peer, program, unit);
            peer.Request(P::B(ccAddBreakPoint) + P::I(program) + P::I(unit) + P::I(5) + P::B(1));
            peer.BeginRead();
            EXPECT_GT(peer.Int(), 0);
            peer.EndRead();
            ready.set_value();
            stopped = peer.NextCall() == dcOnBreakPoint;
            peer.Int();
            peer.Int();
            peer.Int();
            peer.EndRead();
            peer.ReturnToProgram();
        } catch (const std::exception &e) {
            ADD_FAILURE() << e.what();
            try {
                ready.set_value();
            } catch (...) {
            }
        }
        peer.Block.reset(); // as the system does for a debugger that died
    });
    SetText(Program);
    ASSERT_TRUE(S->CreateScriptRunner());
    Await("the peer's attach and breakpoint", [&] { ready.get_future().wait(); });
    Await("the run on past the breakpoint once the debugger died", [&] { S->Run(); });
    Await("the peer's end", [&] { debugger.join(); });
    EXPECT_TRUE(stopped);
    EXPECT_EQ(Var("g").AsInt64(), 262);
    Await("the program's unregistering from the dead debugger", [&] {
        S->Free();
        S = nullptr;
    });
    EXPECT_EQ(LinkConnectionCount(), 0);
}

TEST(DebuggerLinkObjects, WithoutADebuggerNoLinkAndNamesCarryTheUser)
{
    UnlinkLinkMemory(QStringLiteral("ScriptDebuggerData"));
    EXPECT_FALSE(Connect());
    EXPECT_TRUE(LinkObjectName("X").endsWith(QStringLiteral(".") + QString::number(::getuid())));
    EXPECT_TRUE(LinkObjectName("X").contains(QStringLiteral(".test") + QString::number(::getpid()) + QStringLiteral(".")));
    try {
        TSharedMem none(QStringLiteral("NoSuchBlockHere"), 16, false);
        ADD_FAILURE();
    } catch (const Exception &e) {
        EXPECT_TRUE(e.Message().startsWith("Error creating File mapping named \"NoSuchBlockHere\". Error code="));
    }
    TMutex m(QStringLiteral("VelTestMutex"));
    QString first, second;
    std::unique_ptr<TEvent> a(GenerateEvent(m, first)), b(GenerateEvent(m, second));
    EXPECT_NE(first, second);
    EXPECT_TRUE(first.startsWith("ScriptDebuggerEvent_"));
    a->Signal();
    a->Signal();
    EXPECT_TRUE(a->Wait(0));
    EXPECT_FALSE(a->Wait(0));  // an event holds one signal
    UnlinkLinkEvent(first);
    UnlinkLinkEvent(second);
    UnlinkLinkEvent(QStringLiteral("VelTestMutex"));
}

// POSIX objects outlive a debugger that died: what it left must neither look like a
// debugger nor hold up the program.
TEST(DebuggerLinkObjects, WhatADeadDebuggerLeftIsNoDebugger)
{
    UnlinkLinkMemory(QStringLiteral("ScriptDebuggerData"));
    {
        TSharedMem block(QStringLiteral("ScriptDebuggerData"), ScriptDebuggerDataSize);
        EXPECT_TRUE(TSharedMem::Exists(QStringLiteral("ScriptDebuggerData")));
    }
    EXPECT_FALSE(TSharedMem::Exists(QStringLiteral("ScriptDebuggerData")));  // left behind, nobody holds it
    EXPECT_FALSE(Connect());
    UnlinkLinkMemory(QStringLiteral("ScriptDebuggerData"));

    TMutex held(QStringLiteral("VelTestMutex"));
    ASSERT_TRUE(held.Get(0));  // as a holder that died would leave it
    QString name;
    EXPECT_THROW(std::unique_ptr<TEvent>(GenerateEvent(held, name)), Exception);
    UnlinkLinkEvent(QStringLiteral("VelTestMutex"));
}

TEST(Sdmain, RecordListGrowsAndComparesByValue)
{
    EXPECT_THROW(sdmain::TRecordList(0), Exception);
    struct TRec {
        qint32 A, B;
    };
    sdmain::TRecordList l(sizeof(TRec));
    QList<int> capacities;
    for (qint32 i = 0; i < 100; ++i) {
        const TRec r{i, -i};
        EXPECT_EQ(l.Add(&r), i);
        if (capacities.isEmpty() || capacities.last() != l.Capacity())
            capacities << l.Capacity();
    }
    EXPECT_EQ(capacities, (QList<int>{4, 8, 12, 28, 44, 60, 76, 95, 118}));
    const TRec seven{7, -7};
    EXPECT_EQ(l.IndexOf(&seven), 7);
    EXPECT_EQ(l.Remove(&seven), 7);
    TRec got{};
    l.Get(7, &got);
    EXPECT_EQ(got.A, 8);
    EXPECT_THROW(l.Get(99, &got), Exception);
}

} // namespace
} // namespace vel::test
