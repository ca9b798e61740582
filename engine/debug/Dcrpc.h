#pragma once
// The named objects the outside script debugger and a program share: events,
// mutexes and semaphores (POSIX named semaphores) and a shared memory block
// (POSIX shared memory). Every name carries the user id and every object is
// created for its owner only (0600), so no other user reaches them.
#include <QString>
#include <QtGlobal>
#include <cstdint>
#include <semaphore.h>

namespace vel {

// The system name of a link object: "/<Name>.<uid>".
QString LinkObjectName(const QString &Name);

class THandledObject {
public:
    explicit THandledObject(QString Name) : FName(std::move(Name)) {}
    virtual ~THandledObject() = default;
    THandledObject(const THandledObject &) = delete;
    THandledObject &operator=(const THandledObject &) = delete;
    const QString &Name() const { return FName; }

private:
    QString FName;
};

// What a bounded wait has left, counted from its own steps: a step that took far longer
// than it asked for (the whole process held back: a loaded machine, a stopped process)
// counts as asked, so the bound runs out only once the waiter has had that long to see
// its peer act, not while neither side could run.
class TWaitBudget {
public:
    explicit TWaitBudget(int Milliseconds);
    int Left() const { return int(FLeft); }
    // After a step that asked for Asked ms; false once the budget is spent.
    bool Spend(int Asked);

private:
    qint64 FLeft;
    qint64 FLast;
};

// A semaphore-backed object (events, mutexes, semaphores).
class TSemaphoreObject : public THandledObject {
public:
    TSemaphoreObject(const QString &Name, unsigned Initial, const char *Kind, bool Create = true);
    ~TSemaphoreObject() override;
    // True when taken within Milliseconds (-1: no limit).
    bool Get(int Milliseconds);
    void Release();
    int Value() const;

protected:
    sem_t *FSem = nullptr;
};

// An auto-reset event: a waiter that wakes takes the signal.
class TEvent : public TSemaphoreObject {
public:
    TEvent(const QString &Name, bool ManualReset = false, bool Create = true);
    void Signal();
    void Reset();
    void Pulse() { Signal(); }
    bool Wait(int Milliseconds) { return Get(Milliseconds); }
    // True when an event of that name exists.
    static bool Exists(const QString &Name);
};

class TMutex : public TSemaphoreObject {
public:
    explicit TMutex(const QString &Name) : TSemaphoreObject(Name, 1, "Mutex") {}
};

class TSemaphore : public TSemaphoreObject {
public:
    TSemaphore(const QString &Name, unsigned Count) : TSemaphoreObject(Name, Count, "Semaphore"), FMax(Count) {}
    void Release();

private:
    unsigned FMax;
};

class TSharedMem : public THandledObject {
public:
    // Create false: opens an existing block only (raises when there is none).
    TSharedMem(const QString &Name, uint32_t Size, bool Create = true);
    ~TSharedMem() override;
    uint8_t *Buffer() const { return FBuffer; }
    uint32_t Size() const { return FSize; }
    // True while a live process that made the block holds it: a block left by one that
    // died (POSIX objects outlive their processes) counts as none.
    static bool Exists(const QString &Name);

private:
    uint8_t *FBuffer = nullptr;
    uint32_t FSize = 0;
    int FOwnerFd = -1;  // the maker's descriptor, holding a shared lock for its life
};

// Under Mutex, the lowest free "ScriptDebuggerEvent_<n>", made; its name in Name.
TEvent *GenerateEvent(TMutex &Mutex, QString &Name);

} // namespace vel

namespace vel {
// Removes the named objects (the last user's mapping stays until it is closed).
void UnlinkLinkEvent(const QString &Name);
void UnlinkLinkMemory(const QString &Name);
} // namespace vel
