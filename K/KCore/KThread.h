// The game engine's threads and locks: the kernel's threads, mutexes and
// semaphores behind the engine's K functions. The engine starts one kind of
// worker, the "K Loading thread"; everything else runs on the main thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <pthread.h>

class qCMutex;
class qCSemaphore;

// The caller owns it and keeps it alive while the thread runs.
struct CThreadParams
{
    void (*m_pfRun)(void*) = nullptr;
    void (*m_pfEnd)(void*) = nullptr;
    void* m_pUser = nullptr;
};

extern std::atomic<uint32_t> s_ui32OtherThreadExist;  // live worker threads; changed on both sides
extern bool g_bInterruptDisabled;

int KInitThreadManager();  // 1
void KDestroyThreadManager();
void SystemLoop(bool a_bModal);  // end of every frame: nothing here

// Starts a joinable "K Loading thread" on ThreadProc; false, nothing counted,
// when the kernel cannot start it.
bool KCreateThread(pthread_t& a_rhThread, CThreadParams* a_pParams);
void ThreadProc(CThreadParams* a_pParams);  // run, end, then one live thread less
bool IsMainThread();                        // false while interrupts are disabled

bool KCreateMutex(qCMutex& a_rMutex);  // not recursive; once
void KDestroyMutex(qCMutex& a_rMutex);
void KLockMutex(qCMutex& a_rMutex);
void KUnlockMutex(qCMutex& a_rMutex);
bool KTryLockMutex(qCMutex& a_rMutex, uint32_t a_u32Milliseconds);  // 0: a try; else waits that long

bool KCreateSemaphore(qCSemaphore& a_rSemaphore, int a_iInitial, int a_iMaximum);  // count 0 whatever is asked
void KDestroySemaphore(qCSemaphore& a_rSemaphore);
void KWaitSemaphore(qCSemaphore& a_rSemaphore);
bool KTryWaitSemaphore(qCSemaphore& a_rSemaphore, uint32_t a_u32Milliseconds);
void KSignalSemaphore(qCSemaphore& a_rSemaphore);

void KSleep(uint32_t a_u32Milliseconds);
