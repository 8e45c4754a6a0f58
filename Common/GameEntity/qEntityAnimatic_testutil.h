// Test support (never in the program): an animatic node kind that plays one
// animation through a play node (looping and reversed as its settings say;
// reversed only mirrors the timeline), and a timeline bloc that logs its
// entries, steps and exits and fires a named event when entered. The entity
// tests, the stored-object fuzz target and its seed writer link them; each
// program implements the classes once.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "Common/Cinematic/qCinematic.h"
#include "Common/Engine/qGameObject.h"
#include "Common/GameEntity/qEntityCpnt3dGraphicObject.h"
#include "Common/GameEntity/qEntityCpntAnimaticNode.h"
#include "Common/Render/qAnimPlayNode.h"
#include "Common/Render/qAnimation.h"
#include "Common/Serialization/qSerializer.h"

// Gathers the lines that every qCEntityTestCineBloc logs, in the order the calls come. An inline
// variable is one object for the whole program, so blocs and tests in different source files share
// it. Nothing locks it, so timelines and the tests reading it must stay on one thread.
inline std::vector<std::string> g_vsAnimaticTestLog;

// Swapping with an empty vector hands over the lines and empties the log in one step, so a test
// sees just what was logged since the last call. Call it once before a check to drop lines left by
// an earlier test.
inline std::vector<std::string> qAnimaticTestTakeLog()
{
    std::vector<std::string> v;
    v.swap(g_vsAnimaticTestLog);
    return v;
}

class qCEntityTestAnimaticSettings : public qIEntityCpntAnimaticNodeSettings
{
    qDECLARE_CLASS(qCEntityTestAnimaticSettings, qIEntityCpntAnimaticNodeSettings, 920980)
    static void StaticConstructor(qCMetaClass& a_roMetaClass) { a_roMetaClass.SetVersion(qMakeClassVersion(1, 0)); }
    unsigned int GetClassId() const override { return c_uClassId; }

    qIEntityCpnt* NewCpnt() const override;
    int GetPriority() const override { return 900; }
    bool Serialize(qISerializer& a_roSerializer) override
    {
        // The stored order is base, loop, reverse, and reading stops at the first failure. A new
        // field goes at the end with a higher class version, or texts already stored no longer
        // line up.
        return qIEntityCpntAnimaticNodeSettings::Serialize(a_roSerializer) && a_roSerializer.Serialize(m_bLoop, "")
               && a_roSerializer.Serialize(m_bReverse, "");
    }

    bool m_bLoop = false;
    bool m_bReverse = false;
    qCTResourcePtr<qCAnimation> m_pAnimation;       // not stored: a test puts it in
};

class qCEntityTestAnimatic : public qIEntityCpntAnimaticNode
{
    qDECLARE_CLASS(qCEntityTestAnimatic, qIEntityCpntAnimaticNode, 920981)
    static void StaticConstructor(qCMetaClass&) {}
    unsigned int GetClassId() const override { return c_uClassId; }

    explicit qCEntityTestAnimatic(qCEntityTestAnimaticSettings const& a_ro) : qIEntityCpntAnimaticNode(a_ro), m_roTest(a_ro) {}

    void Link() override
    {
        qIEntityCpntAnimaticNode::Link();
        m_oPlayNode.m_bLoop = m_roTest.m_bLoop;
        // Without a graphic object the play node is given no skeleton, yet still gets its
        // animation. The skeleton is set before the animation, and Unlink clears them in the
        // opposite order.
        if (m_pGraphicObject)
            m_oPlayNode.SetSkeleton(m_pGraphicObject->GetSkeleton());
        m_oPlayNode.SetAnimation(m_roTest.m_pAnimation);
    }
    void Unlink() override
    {
        m_oPlayNode.SetAnimation(qCTResourcePtr<qCAnimation>());
        m_oPlayNode.SetSkeleton(qCTResourcePtr<qCSkeleton>());
        qIEntityCpntAnimaticNode::Unlink();
    }
    qIAnimNode& GrabAnimNode() override { return m_oPlayNode; }
    float GetAnimaticTime() const override { return m_oPlayNode.m_fTime; }
    bool IsAnimaticFinished(float a_fDt) const override
    {
        // Looks ahead by the coming step: at time 0.75 of a 1 s animation, a step of 0.25 already
        // counts as finished. A looping one never finishes.
        return !m_roTest.m_bLoop && m_oPlayNode.m_fTime + a_fDt >= m_oPlayNode.GetDuration();
    }
    bool IsAnimaticLoop() const override { return m_roTest.m_bLoop; }
    bool IsAnimaticReverse() const override { return m_roTest.m_bReverse; }
    void SetCurAnimaticTime(float a_fTime) override
    {
        qIEntityCpntAnimaticNode::SetCurAnimaticTime(a_fTime);
        // Written straight to the play node, unclamped, so that GetAnimaticTime returns exactly
        // this value.
        m_oPlayNode.m_fTime = a_fTime;
    }

    // The component's own settings under their exact type; they must outlive it. The loop flag is
    // read from here on each query, while the play node keeps the copy made in Link, so a change
    // after Link reaches only the queries.
    qCEntityTestAnimaticSettings const& m_roTest;
    qCAnimPlayNode m_oPlayNode;
};

// Defined down here because creating the component needs its complete class.
inline qIEntityCpnt* qCEntityTestAnimaticSettings::NewCpnt() const { return new qCEntityTestAnimatic(*this); }

// Logs "<name> enter|update|exit <local delta> <local time>"; entering fires
// its named event, when it has one, at the timeline's receiver.
class qCEntityTestCineBloc : public qIDurationCineBloc
{
    qDECLARE_CLASS(qCEntityTestCineBloc, qIDurationCineBloc, 920982)
    static void StaticConstructor(qCMetaClass& a_roMetaClass) { a_roMetaClass.SetVersion(qMakeClassVersion(1, 0)); }
    unsigned int GetClassId() const override { return c_uClassId; }

    bool Serialize(qISerializer& a_roSerializer) override
    {
        return qIDurationCineBloc::Serialize(a_roSerializer) && a_roSerializer.Serialize(m_sEvent, "");
    }
    void Entering(qSTime const& a_ro) override
    {
        qIDurationCineBloc::Entering(a_ro);
        // Logged before the event fires, so lines caused by a listener come after this one.
        Log("enter", a_ro);
        if (m_sEvent.GetLength() && m_pCinematic && m_pCinematic->m_oContext.m_pEventReceiver)
            m_pCinematic->m_oContext.m_pEventReceiver->OnGameNamedEvent(qCGameNamedEvent(m_sEvent));
    }
    void Update(qSTime const& a_ro) override { Log("update", a_ro); }
    void Exiting(qSTime const& a_ro) override
    {
        qIDurationCineBloc::Exiting(a_ro);
        Log("exit", a_ro);
    }
    void Log(char const* a_sz, qSTime const& a_ro) const
    {
        char ac[128];
        // Three significant digits hide float noise from the compared lines: 0.0333333 is logged
        // as 0.0333. A line longer than 127 characters is cut, not overrun.
        std::snprintf(ac, sizeof(ac), "%s %s %.3g %.3g", m_sBlocName.m_sz, a_sz, static_cast<double>(a_ro.m_fDelta),
                      static_cast<double>(a_ro.m_fTime));
        g_vsAnimaticTestLog.push_back(ac);
    }

    qCTString<char> m_sEvent;
};

template <class T>
T* qAnimaticTestNew()
{
    return qCTRegisterClass<T>::MetaClass()->template CreateObjectPtrT<T>();
}

template <class T>
T* qAnimaticTestAddBloc(qCCinematic& a_ro, char const* a_szName, float a_fStart, float a_fDuration)
{
    T* const p = qAnimaticTestNew<T>();
    // Name and times are set before the bloc joins the timeline; the returned pointer lets a test
    // fill in the rest, such as the event name.
    p->m_sBlocName = qCTStr<char>(a_szName);
    p->m_fStartTime = a_fStart;
    p->SetDuration(a_fDuration);
    a_ro.AddBloc(*p);
    return p;
}
