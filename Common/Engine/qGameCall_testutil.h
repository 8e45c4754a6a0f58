// Test help for game calls, tests, probes and delegates (and the logic
// objects built on them): a scene whose update the test drives, with a logic
// step above the call step; a call that records its runs; and a game-object
// kind with reflected methods of every result kind, a sub-object, a signal and
// a probe, whose owner side resolves names from a table the test fills.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Common/Engine/qGameCallKinds.h"
#include "Common/Engine/qGameProbe.h"
#include "Common/Engine/qGameScene.h"
#include "Common/Reflection/qMetaMethod.h"
#include "Common/Serialization/qObjectFile_seeds.h"
#include "Common/Serialization/qSerializer.h"

inline std::vector<std::string> g_vGameCallTestLog;                 // what ran, in order
inline std::map<std::string, qCGameObject*> g_mGameCallTestObjects;  // what the test kind resolves

// Runs its function once per pass, above the call step (logic objects' place).
class qCGameCallTestStep : public qIScheduleStep
{
public:
    explicit qCGameCallTestStep(int a_iPriority = 0) : qIScheduleStep(a_iPriority, "Logic"_qs) {}
    void StepRun(qSTime const&) override
    {
        if (m_fRun)
            m_fRun();
    }
    std::function<void()> m_fRun;
};

// The scene with a logic step above the call step, updated through the
// scene's own frame entry (paused: nothing advances, nothing runs).
class qCGameCallTestScene : public qCGameScene
{
public:
    qCGameCallTestScene() { m_oScheduler.AddStep(m_oLogic); }
    ~qCGameCallTestScene() { m_oScheduler.RemoveStep(m_oLogic); }
    void Update(float a_fDelta)
    {
        qSTime t;
        t.m_fDelta = a_fDelta;
        _GameUpdate(t);
    }

    qCGameCallTestStep m_oLogic;
};

// Records its tag when it runs, then runs the test's hook.
class qCRecordingGameCall : public qIGameCall
{
    qDECLARE_CLASS(qCRecordingGameCall, qIGameCall, 920660)
    static void StaticConstructor(qCMetaClass&) {}
    unsigned int GetClassId() const override { return c_uClassId; }

    bool Serialize(qISerializer& a_roSerializer) override
    {
        return qIGameCall::Serialize(a_roSerializer) && a_roSerializer.Serialize(m_sTag, "Tag");
    }
    void Call() override
    {
        g_vGameCallTestLog.push_back(std::string(m_sTag.m_sz, m_sTag.GetLength()));
        if (m_fOnCall)
            m_fOnCall(*this);
    }

    qCTString<char> m_sTag;
    std::function<void(qCRecordingGameCall&)> m_fOnCall;
};

// Exposed by the test kind as sub-object 7.
class qCGameCallTestSub : public qISerializable
{
    qDECLARE_CLASS(qCGameCallTestSub, qISerializable, 920662)
    static void StaticConstructor(qCMetaClass& a_roMetaClass)
    {
        qTRegisterMethod(a_roMetaClass, &qCGameCallTestSub::Sc_Poke, 920710, "Sc_Poke"_qs);
    }
    unsigned int GetClassId() const override { return c_uClassId; }
    void Sc_Poke() { ++m_uPokes; }
    unsigned int m_uPokes = 0;
};

class qCGameCallTestGo : public qCGameObject
{
    qDECLARE_CLASS(qCGameCallTestGo, qCGameObject, 920661)
    static void StaticConstructor(qCMetaClass& a_roMetaClass)
    {
        a_roMetaClass.SetFlag(qIMetaItem::c_uFlagOption2, true);
        qTRegisterMethod(a_roMetaClass, &qCGameCallTestGo::Sc_GetUShort, 920700, "Sc_GetUShort"_qs);
        qTRegisterMethod(a_roMetaClass, &qCGameCallTestGo::Sc_GetBool, 920701, "Sc_GetBool"_qs);
        qTRegisterMethod(a_roMetaClass, &qCGameCallTestGo::Sc_GetText, 920702, "Sc_GetText"_qs);
        qTRegisterMethod(a_roMetaClass, &qCGameCallTestGo::Sc_GetInt, 920703, "Sc_GetInt"_qs);
        qTRegisterMethod(a_roMetaClass, &qCGameCallTestGo::Sc_GetFloat, 920704, "Sc_GetFloat"_qs);
        qTRegisterMethod(a_roMetaClass, &qCGameCallTestGo::Sc_Poke, 920705, "Sc_Poke"_qs);
        qTRegisterMethod(a_roMetaClass, &qCGameCallTestGo::Sc_TakeInt, 920706, "Sc_TakeInt"_qs, "Value"_qs);
    }
    unsigned int GetClassId() const override { return c_uClassId; }

    qCGameCallTestGo() : m_oSignal(*this), m_oProbe(*this) {}
    explicit qCGameCallTestGo(char const* a_szName) : qCGameCallTestGo()
    {
        SetGoName(qCTStr<char>(a_szName));
        g_mGameCallTestObjects[a_szName] = this;
    }
    ~qCGameCallTestGo() override
    {
        auto const it = g_mGameCallTestObjects.find(std::string(GetGoName().m_sz, GetGoName().GetLength()));
        if (it != g_mGameCallTestObjects.end() && it->second == this)
            g_mGameCallTestObjects.erase(it);
    }

    // The game object, the signal, then the probe.
    bool Serialize(qISerializer& a_roSerializer) override
    {
        return qCGameObject::Serialize(a_roSerializer) && m_oSignal.Serialize(a_roSerializer, "")
            && a_roSerializer.Serialize(m_oProbe, "");
    }
    qCGameObject* ResolveGo(qCTStr<char> const& a_rsName, qCTStr<char> const&) const override
    {
        auto const it = g_mGameCallTestObjects.find(std::string(a_rsName.m_sz, a_rsName.GetLength()));
        return it == g_mGameCallTestObjects.end() ? nullptr : it->second;
    }
    qISerializable* GetSubOjectFromId(int a_iId) const override
    {
        return a_iId == 7 ? const_cast<qCGameCallTestSub*>(&m_oSub) : nullptr;
    }
    bool GetSubObjectName(int a_iId, qCTString<char>& a_rsOut) const override
    {
        if (a_iId != 7)
            return false;
        a_rsOut = "Sub"_qs;
        return true;
    }

    // Registered with a scene: the object, its probe and its signal.
    void Register(qCGameScene& a_roScene)
    {
        SetScene(&a_roScene);
        OnGameRegister();
        m_oProbe.OnGameRegister();
        m_oSignal.OnGameRegister(a_roScene);
    }
    void Unregister()
    {
        m_oSignal.OnGameUnregister();
        m_oProbe.OnGameUnregister();
        OnGameUnregister();
    }
    qCRecordingGameCall& AddRecordingCall(char const* a_szTag, float a_fDelay = 0.0f)
    {
        qCRecordingGameCall& ro = *static_cast<qCRecordingGameCall*>(
            m_oSignal.CreateCall(*qCTRegisterClass<qCRecordingGameCall>::ms_pMetaClass));
        ro.m_sTag = qCTStr<char>(a_szTag);
        ro.m_fDelay = a_fDelay;
        return ro;
    }

    unsigned short Sc_GetUShort() const { return m_u16Value; }
    bool Sc_GetBool() const { return m_bValue; }
    qCTString<char> Sc_GetText() const { return "3"_qs; }
    int Sc_GetInt() const { return m_iValue; }
    float Sc_GetFloat() const { return m_fValue; }
    void Sc_Poke() { ++m_uPokes; }
    void Sc_TakeInt(int a_i) { m_iValue = a_i; }

    qCGameCallSignal m_oSignal;
    qCGameProbe m_oProbe;
    qCGameCallTestSub m_oSub;
    unsigned short m_u16Value = 3;
    bool m_bValue = true;
    int m_iValue = 0;
    float m_fValue = 0.0f;
    unsigned int m_uPokes = 0;
};

qIMPLEMENT_CLASS(qCRecordingGameCall);
qIMPLEMENT_CLASS(qCGameCallTestSub);
qIMPLEMENT_CLASS(qCGameCallTestGo);
