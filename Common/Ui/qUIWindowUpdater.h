// qIUIWindowUpdater: a small per-frame task attached to one window and ticked
// by its desktop's time signal: Start once, Update until it answers true,
// then Stop and unregistration (and, when asked, its own deletion).
#pragma once

#include "Common/Kernel/qTime.h"
#include "Common/Kernel/qTinyNodeList.h"

class qCUIWindow;

class qIUIWindowUpdater : public qCTTinyNode<qIUIWindowUpdater, 0>
{
public:
    static void* operator new(size_t a_sSize);
    static void operator delete(void* a_pBlock);

    explicit qIUIWindowUpdater(bool a_bDeleteWhenDone) : m_bDeleteWhenDone(a_bDeleteWhenDone) {}
    virtual ~qIUIWindowUpdater();            // unregisters a still-registered updater
    virtual void Register() {}
    virtual void Unregister() {}
    virtual void Start(qSTime const&) {}
    virtual void Stop(qSTime const&) {}
    virtual bool Update(qSTime const& a_roTime) = 0;       // true when finished

    void _Register(qCUIWindow& a_roWindow);
    void _Update(qSTime const& a_roTime);
    void _Unregister();                      // may delete this updater
    void UnregisterFromWindow()
    {
        if (m_pWindow)
            _Unregister();
    }

    qCUIWindow* m_pWindow = nullptr;
    bool m_bDeleteWhenDone;
    bool m_bStarted = false;
};
