// Threads on POSIX threads: start with the settings record, join, sleep, ids
// and the registry of per-thread functions.
#include "Common/Kernel/qThread.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <ctime>
#include <link.h>
#include <sched.h>
#include <unistd.h>

#include "Platform/System/PfSync.h"

namespace
{
// Written at static initialisation and by the start-up spine, read by any thread.
std::atomic<uint64_t> s_uMainId{qThread::GetLocalId()};

// The system carves every thread's copy of the thread-local storage of the
// modules loaded at start out of the stack it is given. A program made of many
// shared libraries holds tens of kilobytes of it, which would leave a small
// stack almost nothing; the stack asked for is therefore what remains after it.
uint64_t _qStartupTlsSize()
{
    static uint64_t const s_uSize = [] {
        uint64_t uTotal = 0;
        dl_iterate_phdr(
            [](dl_phdr_info* a_pInfo, size_t, void* a_pTotal) {
                for (ElfW(Half) u = 0; u < a_pInfo->dlpi_phnum; ++u)
                {
                    ElfW(Phdr) const& roHeader = a_pInfo->dlpi_phdr[u];
                    if (roHeader.p_type == PT_TLS)
                        *static_cast<uint64_t*>(a_pTotal) += roHeader.p_memsz + roHeader.p_align;
                }
                return 0;
            },
            &uTotal);
        return uTotal;
    }();
    return s_uSize;
}

void* _qThreadTrampoline(void* a_pSettings)
{
    static_cast<qCThreadStart*>(a_pSettings)->Run();
    return nullptr;
}
} // namespace

qCThreadStart::qCThreadStart(qCTStr<char> const& a_rsName, uint64_t a_uStackSize, qThreadPriority::EType a_ePriority,
                             bool a_bUnused, bool a_bJoinable)
    : m_sName(a_rsName), m_uStackSize(a_uStackSize), m_ePriority(a_ePriority), m_bUnused(a_bUnused),
      m_bJoinable(a_bJoinable), m_bRunThreadFunctions(false), m_pfEntry(nullptr), m_pArgument(nullptr)
{
}

qCThreadStart qCThreadStart::Default()
{
    return qCThreadStart("qThread"_qs, 65536, static_cast<qThreadPriority::EType>(3), false, true);
}

void qCThreadStart::Run()
{
    // The owner may release these settings as soon as the entry returns.
    bool const bRunThreadFunctions = m_bRunThreadFunctions;
    if (bRunThreadFunctions)
        qCThreadFunction::InvokeAll(true);
    m_pfEntry(m_pArgument);
    if (bRunThreadFunctions)
        qCThreadFunction::InvokeAll(false);
}

qThreadHandle qThread::Start(qCThreadStart& a_roSettings, qCThreadStart::tEntry a_pfEntry, void* a_pArgument,
                             uint64_t* a_puId)
{
    a_roSettings.m_pfEntry = a_pfEntry;
    a_roSettings.m_pArgument = a_pArgument;

    // The system refuses stacks below its own minimum, which is above 8,192
    // bytes here, and would then silently keep its default size.
    uint64_t uStack = a_roSettings.m_uStackSize;
    if (uStack < qCThreadStart::c_uMinStackSize)
        uStack = qCThreadStart::c_uMinStackSize;
    if (uStack < static_cast<uint64_t>(PTHREAD_STACK_MIN))
        uStack = PTHREAD_STACK_MIN;
    uStack += _qStartupTlsSize();

    pthread_attr_t oAttr;
    pthread_attr_init(&oAttr);
    pthread_attr_setstacksize(&oAttr, static_cast<size_t>(uStack));
    pthread_attr_setdetachstate(&oAttr, a_roSettings.m_bJoinable ? PTHREAD_CREATE_JOINABLE : PTHREAD_CREATE_DETACHED);
    pthread_t hThread = 0;
    if (pthread_create(&hThread, &oAttr, &_qThreadTrampoline, &a_roSettings) != 0)
        hThread = 0;
    pthread_attr_destroy(&oAttr);

    if (a_puId)
        *a_puId = static_cast<uint64_t>(hThread);
    return hThread;
}

void qThread::Join(qThreadHandle a_hThread)
{
    pthread_join(a_hThread, nullptr);
}

void qThread::JoinMultiple(qThreadHandle const* a_phThreads, unsigned int a_uCount)
{
    for (unsigned int u = 0; u < a_uCount; ++u)
        Join(a_phThreads[u]);
}

void qThread::LocalSleep(uint64_t a_uMicroseconds)
{
    timespec oLeft;
    oLeft.tv_sec = static_cast<time_t>(a_uMicroseconds / 1000000);
    oLeft.tv_nsec = static_cast<long>((a_uMicroseconds % 1000000) * 1000);
    while (nanosleep(&oLeft, &oLeft) != 0 && errno == EINTR)
    {
    }
}

void qThread::LocalYield()
{
    sched_yield();
}

void qThread::LocalExit()
{
    pthread_exit(nullptr);
}

void qThread::LocalSetName(qCTStr<char> const&)
{
}

uint64_t qThread::GetLocalId()
{
    return static_cast<uint64_t>(pthread_self());
}

void qThread::SetMainId(uint64_t a_uId)
{
    s_uMainId.store(a_uId, std::memory_order_relaxed);
}

uint64_t qThread::GetMainId()
{
    return s_uMainId.load(std::memory_order_relaxed);
}

bool qThread::IsMain()
{
    return GetLocalId() == GetMainId();
}

unsigned int qThread::GetHardwareThreadsCount()
{
    long const iCount = sysconf(_SC_NPROCESSORS_ONLN);
    return iCount > 0 ? static_cast<unsigned int>(iCount) : 1u;
}

qIThread::qIThread() : m_hThread(0), m_uId(0), m_bStopRequired(false), m_oStart(qCThreadStart::Default())
{
}

qIThread::~qIThread()
{
}

// The id is written by the starting thread and by the new thread itself (the
// same value), so Run may ask IsLocal at once; both go through atomic access.
void qIThread::_Entry(void* a_pThis)
{
    qIThread* const pThis = static_cast<qIThread*>(a_pThis);
    std::atomic_ref<uint64_t>(pThis->m_uId).store(qThread::GetLocalId(), std::memory_order_relaxed);
    pThis->Run();
}

qThreadHandle qIThread::Start(qCThreadStart const& a_roSettings)
{
    m_oStart = a_roSettings;
    uint64_t uId = 0;
    m_hThread = qThread::Start(m_oStart, &_Entry, this, &uId);
    if (m_hThread)
        std::atomic_ref<uint64_t>(m_uId).store(uId, std::memory_order_relaxed);
    return m_hThread;
}

void qIThread::RequireStop()
{
    std::atomic_ref<bool>(m_bStopRequired).store(true, std::memory_order_release);
}

bool qIThread::IsStopRequired() const
{
    return std::atomic_ref<bool>(const_cast<bool&>(m_bStopRequired)).load(std::memory_order_acquire);
}

void qIThread::_Forget()
{
    std::atomic_ref<uint64_t>(m_uId).store(0, std::memory_order_relaxed);
    m_hThread = 0;
}

void qIThread::Join()
{
    qThread::Join(m_hThread);
    _Forget();
}

bool qIThread::TryJoin()
{
    if (!m_hThread || !Pf::ThreadTryJoin(m_hThread))
        return false;
    _Forget();
    return true;
}

bool qIThread::TimedJoin(int64_t a_iMicroseconds)
{
    if (!m_hThread || !Pf::ThreadTimedJoin(m_hThread, a_iMicroseconds))
        return false;
    _Forget();
    return true;
}

bool qIThread::IsLocal() const
{
    return GetId() == qThread::GetLocalId();
}

uint64_t qIThread::GetId() const
{
    return std::atomic_ref<uint64_t>(const_cast<uint64_t&>(m_uId)).load(std::memory_order_relaxed);
}

qCThreadFunction::qCThreadFunction(tFunction a_pfFunction, char const*) : m_pfFunction(a_pfFunction)
{
    _Register();
}

qCThreadFunction::~qCThreadFunction()
{
    _Unregister();
}

bool qCThreadFunction::Invoke(bool a_bStart)
{
    if (!m_pfFunction)
        return false;
    m_pfFunction(a_bStart);
    return true;
}

unsigned int qCThreadFunction::InvokeAll(bool a_bStart)
{
    List* const pList = GetGlobalList();
    if (!pList)
        return 0;
    unsigned int uCount = 0;
    for (qCThreadFunction* p = pList->GetFirst(); !List::IsEnd(p); p = p->GetNext())
        if (p->Invoke(a_bStart))
            ++uCount;
    return uCount;
}
