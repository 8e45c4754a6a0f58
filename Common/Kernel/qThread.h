// Threads: the qThread functions (start, join, sleep, ids, the main-thread
// record), the start settings qCThreadStart that carry a thread's entry
// function, the abstract thread object qIThread with its plain-function form
// qCProcThread, and qCThreadFunction, the per-thread set-up and tear-down
// functions that threads asking for them run at start and end.
#pragma once

#include <cstdint>
#include <pthread.h>

#include "Common/Kernel/qGlobalList.h"
#include "Common/Kernel/qStr.h"

typedef pthread_t qThreadHandle;  // 0 while no thread

struct qThreadPriority
{
    // Recorded in the settings; thread creation does not apply it.
    enum EType : int32_t
    {
    };
};

// How a thread is started. The record is read by the new thread and must stay
// alive and unchanged until that thread has finished.
class qCThreadStart
{
public:
    typedef void (*tEntry)(void* a_pArgument);

    static constexpr uint64_t c_uMinStackSize = 8192;  // smaller requests are raised (and to the system's minimum)

    qCTStr<char> m_sName;           // not copied: the text must outlive the settings
    uint64_t m_uStackSize;
    qThreadPriority::EType m_ePriority;
    bool m_bUnused;                 // carried, never read
    bool m_bJoinable;               // false starts a detached thread, which must not be joined
    bool m_bRunThreadFunctions;     // run qCThreadFunction::InvokeAll(true/false) around the entry
    tEntry m_pfEntry;
    void* m_pArgument;

    qCThreadStart(qCTStr<char> const& a_rsName, uint64_t a_uStackSize, qThreadPriority::EType a_ePriority,
                  bool a_bUnused, bool a_bJoinable);

    // The engine's defaults: "qThread", 65,536 bytes, priority 3, joinable.
    static qCThreadStart Default();

    // The body of every started thread: thread functions (when asked for), entry, thread functions.
    void Run();
};

namespace qThread
{
// Starts a thread on a_pfEntry(a_pArgument) with the settings (which receive
// entry and argument); writes the handle to a_puId when given and answers it,
// or 0 when the thread could not be created.
qThreadHandle Start(qCThreadStart& a_roSettings, qCThreadStart::tEntry a_pfEntry, void* a_pArgument,
                    uint64_t* a_puId);
void Join(qThreadHandle a_hThread);  // waits for the end; the exit value is discarded
void JoinMultiple(qThreadHandle const* a_phThreads, unsigned int a_uCount);

void LocalSleep(uint64_t a_uMicroseconds);  // at least that long
void LocalYield();
[[noreturn]] void LocalExit();
void LocalSetName(qCTStr<char> const& a_rsName);  // no effect on this platform

uint64_t GetLocalId();
void SetMainId(uint64_t a_uId);
uint64_t GetMainId();
bool IsMain();
unsigned int GetHardwareThreadsCount();  // processors online
} // namespace qThread

// A thread object: Start runs the virtual Run on a new thread. Stopping is
// cooperative (RequireStop, polled by Run). The destructor neither stops nor
// joins: owners join a started thread first.
class qIThread
{
public:
    qIThread();
    virtual ~qIThread();
    qIThread(qIThread const&) = delete;
    qIThread& operator=(qIThread const&) = delete;

    virtual void Run() = 0;

    qThreadHandle Start(qCThreadStart const& a_roSettings);
    bool IsStarted() const { return m_hThread != 0; }
    void RequireStop();
    bool IsStopRequired() const;
    void Join();                                   // then not started, id 0
    bool TryJoin();                                // joins only a thread that has ended
    bool TimedJoin(int64_t a_iMicroseconds);       // joins if the thread ends within the time
    bool IsLocal() const;                          // the calling thread is this one
    uint64_t GetId() const;

    qThreadHandle m_hThread;
    uint64_t m_uId;
    bool m_bStopRequired;                          // read and written atomically: Run polls it
    qCThreadStart m_oStart;

private:
    static void _Entry(void* a_pThis);
    void _Forget();
};

// A thread object running a plain function.
class qCProcThread : public qIThread
{
public:
    qCProcThread(qCThreadStart::tEntry a_pfEntry, void* a_pArgument) : m_pfEntry(a_pfEntry), m_pArgument(a_pArgument) {}
    void Run() override { m_pfEntry(m_pArgument); }

    qCThreadStart::tEntry m_pfEntry;
    void* m_pArgument;
};

// Per-thread set-up (true) and tear-down (false), registered as static objects
// named <function>_ThreadFunc.
class qCThreadFunction : public qCTGlobalListNode<qCThreadFunction, 0>
{
public:
    typedef void (*tFunction)(bool a_bStart);

    qCThreadFunction(tFunction a_pfFunction, char const* a_szName = nullptr);  // the name is not stored
    ~qCThreadFunction();
    qCThreadFunction(qCThreadFunction const&) = delete;
    qCThreadFunction& operator=(qCThreadFunction const&) = delete;

    bool Invoke(bool a_bStart);                    // false for a null function
    static unsigned int InvokeAll(bool a_bStart);  // number of functions called, first to last

    tFunction m_pfFunction;
};
