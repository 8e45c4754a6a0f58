// qIUIWindowUpdater: a small per-frame task attached to one window and ticked
// by its desktop's time signal: Start once, Update until it answers true,
// then Stop and unregistration (and, when asked, its own deletion).
#pragma once

#include "Common/Kernel/qTime.h"
#include "Common/Kernel/qTinyNodeList.h"
#include "Common/Math/qVec2.h"

class qCUIWindow;
class qCUIDesktop;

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
    // Its window moved between desktops: the tick follows it, so no signal
    // keeps a call to an updater it no longer belongs to.
    void _ChangeDesktop(qCUIDesktop* a_pPrevious, qCUIDesktop* a_pNext);
    void UnregisterFromWindow()
    {
        if (m_pWindow)
            _Unregister();
    }

    qCUIWindow* m_pWindow = nullptr;
    bool m_bDeleteWhenDone;
    bool m_bStarted = false;
};

// Moves a window's size from its size at the first frame (or a set initial
// size) to a target over a duration; ends by giving the window back its
// automatic size rather than forcing the target.
class qCSizeWindowUpdater : public qIUIWindowUpdater
{
public:
    static constexpr float c_fNotSet = 3.4028235e38f;
    enum EEase : int { Linear = 0, SineIn = 1, SineOut = 2, SineInOut = 3 };   // others are linear

    using qIUIWindowUpdater::qIUIWindowUpdater;
    void SetInitSize(qCUIWindow const& a_roWindow);
    void SetTargetSize(qCUIWindow const& a_roWindow);
    void Start(qSTime const& a_roTime) override;
    bool Update(qSTime const& a_roTime) override;
    static float Ease(int a_iType, float a_fT);             // 0 at 0, 1 at 1

    int m_iEase = Linear;
    float m_fDuration = 1.0f;
    float m_fStartTime = 0.0f, m_fEndTime = 0.0f;
    qCVec2 m_v2InitSize{c_fNotSet, c_fNotSet};
    qCVec2 m_v2CurrentSize, m_v2TargetSize;
};

// The same for the position and the size; the eased width becomes the
// window's minimum client width.
class qCPositionSizeWindowUpdater : public qIUIWindowUpdater
{
public:
    using qIUIWindowUpdater::qIUIWindowUpdater;
    void SetInitPosAndSize(qCUIWindow const& a_roWindow);
    void SetTargetPosAndSize(qCUIWindow const& a_roWindow);
    void Start(qSTime const& a_roTime) override;
    bool Update(qSTime const& a_roTime) override;

    int m_iEase = qCSizeWindowUpdater::Linear;
    float m_fDuration = 1.0f;
    float m_fStartTime = 0.0f, m_fEndTime = 0.0f;
    qCVec2 m_v2InitPos{qCSizeWindowUpdater::c_fNotSet, qCSizeWindowUpdater::c_fNotSet};
    qCVec2 m_v2InitSize{qCSizeWindowUpdater::c_fNotSet, qCSizeWindowUpdater::c_fNotSet};
    qCVec2 m_v2CurrentPos, m_v2CurrentSize;
    qCVec2 m_v2TargetPos, m_v2TargetSize;
};
