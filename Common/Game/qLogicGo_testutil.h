// Test help for the logic objects: a scene driven in fixed frames whose
// recording calls log "<tag>@<scene time>#<frame>", so a test sees which
// signal ran, when and in which update; and objects registered with it the
// way a level registers them; a placed object that moves.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "Common/Engine/qGameCall_testutil.h"
#include "Common/Game/qPositionedGo.h"

// A placed object that moves: the detectors' target.
class qCDetectorTestMover : public qCDynPosRotGo
{
    qDECLARE_CLASS(qCDetectorTestMover, qCDynPosRotGo, 920901)
    static void StaticConstructor(qCMetaClass&) {}
    unsigned int GetClassId() const override { return c_uClassId; }
};
qIMPLEMENT_CLASS(qCDetectorTestMover);

struct qCLogicTestScene : qCGameCallTestScene
{
    // The test's logic step runs where delegate calls would: after the logic
    // objects' steps, before the call step, so what it does is seen by them
    // in the next update and its signals' calls run in this one.
    qCLogicTestScene()
    {
        m_oScheduler.RemoveStep(m_oLogic);
        m_oLogic.SetPriority(-500);
        m_oScheduler.AddStep(m_oLogic);
    }
    // One engine frame: the frame counts even when the scene is paused.
    void Frame(float a_fDelta)
    {
        ++m_uFrame;
        Update(a_fDelta);
    }
    // A recording call on the signal that logs its tag, scene time and frame.
    qCRecordingGameCall& Record(qCGameCallSignal& a_roSignal, char const* a_szTag, float a_fDelay = 0.0f)
    {
        qCRecordingGameCall& ro = *static_cast<qCRecordingGameCall*>(
            a_roSignal.CreateCall(*qCTRegisterClass<qCRecordingGameCall>::ms_pMetaClass));
        ro.m_sTag = qCTStr<char>(a_szTag);
        ro.m_fDelay = a_fDelay;
        ro.m_fOnCall = [this](qCRecordingGameCall&)
        {
            char sz[48];
            std::snprintf(sz, sizeof(sz), "@%g#%u", static_cast<double>(GetTime().m_fTime), m_uFrame);
            g_vGameCallTestLog.back() += sz;
        };
        return ro;
    }
    void Add(qCGameObject& a_roGo)
    {
        a_roGo.SetScene(this);
        a_roGo.OnGameRegister();
        a_roGo.OnPostGameRegister();
    }
    void Start(qCGameObject& a_roGo)
    {
        Add(a_roGo);
        a_roGo.GameStart();
    }
    void Remove(qCGameObject& a_roGo)
    {
        a_roGo.GameStop();
        a_roGo.OnGameUnregister();
        a_roGo.SetScene(nullptr);
    }
    // Whether the scheduler holds the per-class step of that priority and id.
    bool HasStep(int a_iPriority, unsigned int a_uId) { return m_oScheduler.FindSingleStepByPriorityAndId(a_iPriority, a_uId); }

    unsigned int m_uFrame = 0;
};

// The log, taken and cleared.
inline std::vector<std::string> qLogicTestTakeLog()
{
    std::vector<std::string> v;
    v.swap(g_vGameCallTestLog);
    return v;
}

// Hand-written stored signals, for records pinned field by field. The head of
// a text file: the class table of a_sFresh (a save whose object holds a
// recording call, so the table names that class as C8), then one recording
// call per tag as the file's objects 0, 1...
inline std::string qLogicTestCallsHead(std::string const& a_sFresh, std::vector<std::string> const& a_vTags)
{
    std::string s = a_sFresh.substr(0, a_sFresh.find("*Objects=")) + "*Objects=" + std::to_string(a_vTags.size()) + "\n";
    for (size_t u = 0; u < a_vTags.size(); ++u)
        s += "*SingleObject" + std::to_string(u) + "=C8\n";
    for (size_t u = 0; u < a_vTags.size(); ++u)
        s += "SingleObject" + std::to_string(u) + "=C8\n{\nb|Enable=1\nf|Delay=0\ns|Tag=" + a_vTags[u] + "\n}\n";
    return s;
}

// A hand-written record's start: the head above for a_vTags, then the fresh
// save's object up to a_sFields, the first lines of the object's own fields
// (its game-object part kept as saved). Empty when a_sFields is not found.
inline std::string qLogicTestRecordStart(std::string const& a_sFresh, std::vector<std::string> const& a_vTags,
                                         std::string const& a_sFields)
{
    size_t const uObject = a_sFresh.find("Object=C0\n");
    size_t const uFields = uObject == std::string::npos ? uObject : a_sFresh.find(a_sFields, uObject);
    if (uFields == std::string::npos)
        return std::string();
    return qLogicTestCallsHead(a_sFresh, a_vTags) + a_sFresh.substr(uObject, uFields - uObject);
}

// A stored call signal holding the head's objects of the given indexes.
inline std::string qLogicTestSignalText(std::vector<int> const& a_vObjects)
{
    std::string s = "u|Version=1\n// typeof(_qCVector)\nu|Vector.Length=" + std::to_string(a_vObjects.size()) + "\n";
    for (size_t u = 0; u < a_vObjects.size(); ++u)
        s += "Vector[" + std::to_string(u) + "]=&" + std::to_string(a_vObjects[u]) + "\n";
    return s + "u|=1\nb|=0\n";
}
