// Test kit of visual effects: a recording kind whose runtimes write every
// call into one log as "<setting name>:<call>", whose setting hands out a
// box of its own, and a traverser that logs the class of each runtime it
// visits and may stop at a given visit.
#pragma once

#include <string>
#include <vector>

#include "Common/Engine/qVisualEffect.h"
#include "Common/Render/q3dGraphNode.h"

inline std::vector<std::string> g_vsVfxTestLog;

inline std::string qVfxTestTakeLog()
{
    std::string s;
    for (std::string const& r : g_vsVfxTestLog)
        s += (s.empty() ? "" : " ") + r;
    g_vsVfxTestLog.clear();
    return s;
}

class qCVfxTestEffectSetting : public qIVisualEffectSetting
{
    qDECLARE_CLASS(qCVfxTestEffectSetting, qIVisualEffectSetting, 921610001)

public:
    static void StaticConstructor(qCMetaClass&) {}
    unsigned int GetClassId() const override { return c_uClassId; }
    qIMetaClass* GetRuntimeClass() const override;
    void DebugDrawAt(qCMatrix4 const&, qCImRenderer const&, qCDebugDrawInfo const&) const override {}
    void ComputeWorldBoxAt(qCMatrix4 const& a_m, qCOBox3& a_roBox) const override
    {
        a_roBox = qCOBox3(a_m, m_oBox);
    }

    qCBox3 m_oBox = qCBox3(qCVec3(0.0f), qCVec3(1.0f));
};

class qCVfxTestEffect : public qIVisualEffect
{
    qDECLARE_CLASS(qCVfxTestEffect, qIVisualEffect, 921610002)

public:
    static void StaticConstructor(qCMetaClass&) {}
    unsigned int GetClassId() const override { return c_uClassId; }
    qCVfxTestEffect() = default;
    qCVfxTestEffect(qCVfxTestEffect const&) = delete;

    std::string Name() const
    {
        return m_pSettings ? static_cast<qIVisualEffectSetting const*>(m_pSettings)->m_sName.m_sz : "?";
    }
    void Log(std::string const& a_s) const { g_vsVfxTestLog.push_back(Name() + ":" + a_s); }
    void Attach(qI3dGraphNode& a_roNode) override
    {
        m_pNode = &a_roNode;
        Log("attach");
    }
    void Detach() override
    {
        m_pNode = nullptr;
        Log("detach");
    }
    void SetTransform(qCMatrix4 const& a_m) override
    {
        Log("transform " + std::to_string(int(a_m.GetTranslation().m_fX)));
    }
    void Start(qSTime const& a_roTime) override
    {
        ++m_uStarts;
        Log("start " + std::to_string(int(a_roTime.m_fTime * 1000.0f)));
    }
    void Stop(bool a_bImmediate) override
    {
        ++m_uStops;
        Log(a_bImmediate ? "stop now" : "stop soft");
    }
    void SetContextScene(qCGameScene* a_pScene) override
    {
        m_pScene = a_pScene;
        Log(a_pScene ? "scene" : "no scene");
    }

    qI3dGraphNode* m_pNode = nullptr;
    qCGameScene* m_pScene = nullptr;
    unsigned int m_uStarts = 0;
    unsigned int m_uStops = 0;
};

inline qIMetaClass* qCVfxTestEffectSetting::GetRuntimeClass() const
{
    return qCTRegisterClass<qCVfxTestEffect>::MetaClass();
}

qIMPLEMENT_CLASS(qCVfxTestEffectSetting);
qIMPLEMENT_CLASS(qCVfxTestEffect);

// A new recording setting of that name, added to the group.
inline qCVfxTestEffectSetting& qVfxTestAdd(qCVisualEffectSettings& a_roGroup, char const* a_szName)
{
    qCVfxTestEffectSetting* const p =
        qCTRegisterClass<qCVfxTestEffectSetting>::MetaClass()->CreateObjectPtrT<qCVfxTestEffectSetting>();
    p->m_sName = qCTStr<char>(a_szName);
    a_roGroup.AddSetting(*p);
    return *p;
}

// Logs "visit <class name>" for each runtime; stops at visit number m_uStopAt (1-based, 0 never).
class qCVfxTestTraverser : public qIRsRuntimeTraverser
{
public:
    bool Traverse(qIRsRuntime& a_roRuntime) override
    {
        g_vsVfxTestLog.push_back(std::string("visit ") + a_roRuntime.GetMetaClass()->GetName().m_sz);
        return ++m_uVisits != m_uStopAt;
    }
    unsigned int m_uVisits = 0;
    unsigned int m_uStopAt = 0;
};
