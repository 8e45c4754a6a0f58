// Quad occluders and the scene's occlusion context. An occluder is an
// invisible rectangle (inside a wall) whose shadow, seen from the eye, hides
// whatever lies wholly in it; the context turns the occluders a view can see
// into plane sets of its culler at every culler setup. The context owns the
// culler but hands it to no view layer. Neither owns the other. Main thread only.
#pragma once

#include "Common/Containers/qVector.h"
#include "Common/Engine/qGameScene.h"
#include "Common/Game/qPositionedGo.h"
#include "Common/Math/qBox3.h"
#include "Common/Math/qVec2.h"
#include "Common/Render/qRenderCuller.h"

class qCOcclusionSceneContext;

class qCQuadOccluderGo : public qCMatrixGo
{
    qDECLARE_CLASS(qCQuadOccluderGo, qCMatrixGo, 199702632)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);   // "Quad occluder", 1.1
    unsigned int GetClassId() const override { return c_uClassId; }

    qCQuadOccluderGo() = default;
    qCQuadOccluderGo(qCQuadOccluderGo const&) = delete;
    qCQuadOccluderGo& operator=(qCQuadOccluderGo const&) = delete;
    ~qCQuadOccluderGo() override;                              // leaves its context

    bool Serialize(qISerializer& a_roSerializer) override;     // matrix object, half size, from 1.1 the edition flag
    void OnGameRegister() override;                            // bounds, then the context when active in edition
    void OnGameUnregister() override;
    void GameStart() override;                                 // the context when not active in edition
    void GameStop() override;
    void DebugDraw(qCImRenderer const& a_roRenderer, qCDebugDrawInfo const& a_roInfo) const override;
    void GetWorldOBox(qCOBox3& a_roBox) const override;        // 1.02 deep, for picking
    qCAxisFreedom GetRotFreedom() const override { return qCAxisFreedom::Y; }
    void SetInitialPos(qCVec3 const& a_v) override;
    void SetInitialRot(qCQuaternion const& a_q) override;

    void ComputeLocalBounding(qCBox3& a_roOut) const;           // 0.02 deep
    qCBox3 const& GetWorldBounds() const { return m_b3WorldBounds; }
    qCOcclusionSceneContext* GetContext() const { return m_pContext; }
    bool _UiGetActiveInEdition() const { return m_bActiveInEdition; }
    void _UiSetActiveInEdition(bool a_b);
    void _ImDraw(qCImRenderer const& a_roRenderer) const;       // the debug box in default options
    void _ForgetContext() { m_pContext = nullptr; }             // the context is going away

    qCVec2 m_v2HalfSize = qCVec2(4.0f, 2.0f);                  // metres, in the local XY plane

private:
    void _ComputeWorldBounds();
    void _RegisterToContext();
    void _UnregisterFromContext();

    qCBox3 m_b3WorldBounds;
    bool m_bActiveInEdition = true;
    qCOcclusionSceneContext* m_pContext = nullptr;
};

class qCOcclusionSceneContext : public qIGameSceneContext
{
    qDECLARE_CLASS(qCOcclusionSceneContext, qIGameSceneContext, 199702224)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    qCOcclusionSceneContext();
    ~qCOcclusionSceneContext() override;                      // the occluders forget it

    void RegisterQuadOccluderGo(qCQuadOccluderGo& a_roGo);     // appended
    void UnregisterQuadOccluderGo(qCQuadOccluderGo& a_roGo);   // the first equal entry
    // Occluders are read afresh at every setup: nothing to do.
    void NotifyQuadOccluderGoTransformChanged(qCQuadOccluderGo&) {}

    qCTVector<qCQuadOccluderGo*> const& GetOccluders() const { return m_vpOccluders; }
    qCPlanesetsRenderCuller& GrabCuller() { return m_oCuller; }
    qCTVector<qCBox3> const& GetOccluderBoxes() const { return m_vOccluderBoxes; }   // parallel to the culler's sets

    void _CullerSetup(qCRenderCullerSetupParam const& a_roParam);

private:
    qCTVector<qCQuadOccluderGo*> m_vpOccluders;
    qCPlanesetsRenderCuller m_oCuller;
    qCTVector<qCBox3> m_vOccluderBoxes;                         // kept between setups to spare allocations
};
