// Test help for the owners of scheduled visual effects: an effect kind that
// keeps what it was told (node, scene, last transform, starts and stops), and
// a settings object whose timeline drives one such effect named "A" from 0
// for a given time, looping or not.
#pragma once

#include "Common/Game/qVfxCineBlocs.h"
#include "Common/Game/qVfxGo.h"

class qCVfxOwnerTestSetting : public qIVisualEffectSetting
{
    qDECLARE_CLASS(qCVfxOwnerTestSetting, qIVisualEffectSetting, 921661001)

public:
    static void StaticConstructor(qCMetaClass&) {}
    unsigned int GetClassId() const override { return c_uClassId; }
    qIMetaClass* GetRuntimeClass() const override;
    void DebugDrawAt(qCMatrix4 const&, qCImRenderer const&, qCDebugDrawInfo const&) const override {}
    // A unit box at the given place, so a test sees which matrix it got.
    void ComputeWorldBoxAt(qCMatrix4 const& a_m, qCOBox3& a_roBox) const override
    {
        a_roBox = qCOBox3(a_m, qCBox3(qCVec3(0.0f), qCVec3(1.0f)));
    }
};

class qCVfxOwnerTestEffect : public qIVisualEffect
{
    qDECLARE_CLASS(qCVfxOwnerTestEffect, qIVisualEffect, 921661002)

public:
    static void StaticConstructor(qCMetaClass&) {}
    unsigned int GetClassId() const override { return c_uClassId; }
    qCVfxOwnerTestEffect() = default;
    qCVfxOwnerTestEffect(qCVfxOwnerTestEffect const&) = delete;

    void Attach(qI3dGraphNode& a_roNode) override { m_pNode = &a_roNode; }
    void Detach() override { m_pNode = nullptr; }
    void SetTransform(qCMatrix4 const& a_m) override
    {
        m_mTransform = a_m;
        ++m_uTransforms;
    }
    void Start(qSTime const&) override { ++m_uStarts; }
    void Stop(bool a_bImmediate) override
    {
        ++m_uStops;
        m_bLastStopImmediate = a_bImmediate;
    }
    void SetContextScene(qCGameScene* a_pScene) override { m_pScene = a_pScene; }

    qI3dGraphNode* m_pNode = nullptr;
    qCGameScene* m_pScene = nullptr;
    qCMatrix4 m_mTransform;
    unsigned int m_uTransforms = 0;
    unsigned int m_uStarts = 0;
    unsigned int m_uStops = 0;
    bool m_bLastStopImmediate = false;
};

inline qIMetaClass* qCVfxOwnerTestSetting::GetRuntimeClass() const
{
    return qCTRegisterClass<qCVfxOwnerTestEffect>::MetaClass();
}

qIMPLEMENT_CLASS(qCVfxOwnerTestSetting);
qIMPLEMENT_CLASS(qCVfxOwnerTestEffect);

// One effect "A" driven by a control bloc over [0, a_fDuration) of a timeline
// of that duration.
inline void qVfxOwnerTestSetup(qCScheduledVfxSettings& a_ro, float a_fDuration, bool a_bLoop)
{
    qCVfxOwnerTestSetting* const pSetting =
        qCTRegisterClass<qCVfxOwnerTestSetting>::MetaClass()->CreateObjectPtrT<qCVfxOwnerTestSetting>();
    pSetting->m_sName = "A"_qs;
    a_ro.m_oSetting.AddSetting(*pSetting);
    qCVfxControlCineBloc* const pBloc =
        qCTRegisterClass<qCVfxControlCineBloc>::MetaClass()->CreateObjectPtrT<qCVfxControlCineBloc>();
    pBloc->m_sEffectName = "A"_qs;
    pBloc->m_fStartTime = 0.0f;
    pBloc->SetDuration(a_fDuration);
    a_ro.m_oCine.AddBloc(*pBloc);
    a_ro.m_oCine.m_fDuration = a_fDuration;
    a_ro.m_bLoop = a_bLoop;
}

// The instance's one effect, or null before it is synchronised.
inline qCVfxOwnerTestEffect* qVfxOwnerTestEffect(qCScheduledVfx& a_ro)
{
    return static_cast<qCVfxOwnerTestEffect*>(
        a_ro.FindRuntimeByType(*qCTRegisterClass<qCVfxOwnerTestEffect>::MetaClass()));
}
