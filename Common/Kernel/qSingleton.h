// One process-wide pointer per type: the application, the command line and the
// engine's managers and modules make themselves reachable through it. The
// pointer holds the most recently constructed instance; destroying an older
// instance leaves it alone. No lock: written during static initialisation and
// destruction on the main thread, read from anywhere afterwards.
#pragma once

template <class T>
class qCTSingleton
{
public:
    // The address of the global pointer; *_GrabPointer() is null while no
    // instance exists.
    static T** _GrabPointer()
    {
        static T* s_pSingle = nullptr;  // constant-initialised: usable before any dynamic initialiser
        return &s_pSingle;
    }

protected:
    // T passes its own 'this', so the pointer is set before T's members are built.
    explicit qCTSingleton(T* a_pSelf) { *_GrabPointer() = a_pSelf; }
    ~qCTSingleton()
    {
        T* const pCurrent = *_GrabPointer();
        if (pCurrent && static_cast<qCTSingleton*>(pCurrent) == this)
            *_GrabPointer() = nullptr;
    }
    qCTSingleton(qCTSingleton const&) = delete;
    qCTSingleton& operator=(qCTSingleton const&) = delete;
};
