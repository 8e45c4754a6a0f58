// The detector: a placed volume watching one target; while active (in its
// per-class scene step) it fires enter, is-in and leave signals as the
// target's position comes into and goes out of the volume. Its active flag
// is its saved state. Main thread only.
#pragma once

#include "Common/Engine/qGameCall.h"
#include "Common/Engine/qGoPtr.h"
#include "Common/Engine/qGoStateBuffer.h"
#include "Common/Game/qPositionedGo.h"
#include "Common/Reflection/qTypedPtr.h"

class qCGoStateDetectorGo : public qIGoState
{
    qDECLARE_CLASS(qCGoStateDetectorGo, qIGoState, 115760500)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }
    bool Serialize(qISerializer& a_roSerializer) override;

    bool m_bActive = false;
};

class qCDetectorGo : public qCPosRotGo
{
    qDECLARE_CLASS(qCDetectorGo, qCPosRotGo, 8220)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    typedef bool (*tDetectCondition)(qCDetectorGo const&, qCGameObject const&);
    typedef tDetectCondition (*tDetectConditionGetter)(qCDetectorGo const&);

    qCDetectorGo();
    qCDetectorGo(qCDetectorGo const&) = delete;
    ~qCDetectorGo() override;

    // The position-rotation part, initially active, a legacy box (minor 0
    // only, dropped), target, the three signals, extent (minor 1 on), auto
    // deactivate (minor 2 on).
    bool Serialize(qISerializer& a_roSerializer) override;
    void OnGameRegister() override;
    void OnPostGameRegister() override;
    void OnGameUnregister() override;
    void GameCheck(qSGameCheck::EType a_eType, qCGameReport& a_roReport) const override;
    void GameStart() override;                          // leaves target-inside as it was
    void GameStop() override;
    void DebugDraw(qCImRenderer const& a_roRenderer, qCDebugDrawInfo const& a_roInfo) const override;
    void GetWorldOBox(qCOBox3& a_roBox) const override;
    qIMetaClass const* GetGoStateType() const override;
    void SaveGoState(qIGoState& a_roState) const override;
    void LoadGoState(qIGoState const& a_roState) override;

    void SetInitialPos(qCVec3 const& a_v) override;     // the current position too
    void SetInitialRot(qCQuaternion const& a_q) override;   // the current rotation too
    qCVec3 GetPos() const override { return m_v3CurPos; }
    void SetPos(qCVec3 const& a_v) override { m_v3CurPos = a_v; }
    qCQuaternion GetRot() const override { return m_qCurRot; }
    void SetRot(qCQuaternion const& a_q) override { SetCurrentRotation(a_q); }
    void SetCurrentPosition(qCVec3 const& a_v) { m_v3CurPos = a_v; }
    void SetCurrentRotation(qCQuaternion const& a_q);
    void Scale(qCVec3 const& a_v) { m_oExtent.Scale(a_v); }
    void SetTargetPtrName(qCTStr<char> const& a_rsName) { m_pTarget.SetTargetName(a_rsName); }
    qCMatrix4 ComputeWorldMatrix() const;               // rows: the basis, then the current position

    static void SetAdditionalDetectConditionGetter(tDetectConditionGetter a_pf);
    static tDetectConditionGetter GetAdditionalDetectConditionGetter();

    // Outside a scene there is no step: nothing changes but the run values.
    void Sc_EnableDetection();
    void Sc_DisableDetection();
    bool Sc_ContainsTarget() const { return m_bActive && m_bTargetInside; }
    qCTypedPtr Sc_GetTarget() const;

    bool Detect() const;                                // strict: a point on a face is outside
    void GameUpdateDetector(qSTime const& a_roTime);
    void _TargetEnters();                               // the enter signal alone; the inside flag untouched
    bool IsActive() const { return m_bActive; }
    bool IsTargetInside() const { return m_bTargetInside; }

    bool m_bInitiallyActive = true;
    bool m_bAutoDeactivate = false;
    qCExtentUnion m_oExtent;
    qCTGoPtr<qCGameObject> m_pTarget;
    qCGameCallSignal m_oTargetEnters;
    qCGameCallSignal m_oTargetIsIn;
    qCGameCallSignal m_oTargetLeaves;

private:
    void _ResetTransform();
    void _LeaveStep();
    tDetectCondition m_pfCondition = nullptr;
    qCVec3 m_avBase[3] = {qCVec3::UnitX, qCVec3::UnitY, qCVec3::UnitZ};
    bool m_bTargetInside = false;
    bool m_bActive = false;
    qCVec3 m_v3CurPos;
    qCQuaternion m_qCurRot = qCQuaternion::Identity;
};
