// A static mesh of a level lit by the level's light boxes: every frame it
// gathers the boxes around its mesh into three directional lights and draws
// every mesh part with them, the shaders' fake directional light off.
#pragma once

#include "Common/Containers/qVector.h"
#include "Common/Game/qGoCptGeometry.h"
#include "Common/Game/qPositionedGo.h"
#include "Common/Math/qBox3.h"
#include "Common/Render/qMaterial.h"
#include "Common/Render/qRenderLight.h"

class qCZ4LightBlocGo;

// What one light box gives the mesh, per light (ambient, main, back): editor
// information only.
struct qSStaticMeshLightUsage
{
    qCZ4LightBlocGo* m_pLightBox = nullptr;
    float m_afShares[3] = {0.0f, 0.0f, 0.0f};
};

class qCZ4StaticMeshLightGo : public qCPosRotGo
{
    qDECLARE_CLASS(qCZ4StaticMeshLightGo, qCPosRotGo, 260963321)

public:
    static void StaticConstructor(qCMetaClass& a_roMetaClass);   // label, icon, 1.0, the selection method
    static constexpr int c_iUpdatePriority = -2147483647 - 1;    // after every other per-class step
    static constexpr unsigned int c_uUpdateStepId = 260963321;
    static constexpr unsigned int c_uLightCapacity = 128;
    static constexpr unsigned int c_uMaxMeshParts = 32;

    qCZ4StaticMeshLightGo();
    qCZ4StaticMeshLightGo(qCZ4StaticMeshLightGo const&) = delete;
    qCZ4StaticMeshLightGo& operator=(qCZ4StaticMeshLightGo const&) = delete;
    ~qCZ4StaticMeshLightGo() override;
    unsigned int GetClassId() const override { return c_uClassId; }

    // The position-rotation object, then the geometry component nested.
    bool Serialize(qISerializer& a_roSerializer) override;
    void GameStart() override;                 // joins the per-class update step
    void GameStop() override;                  // leaves it, lights cleared
    void SetVisible(bool a_bVisible) override; // the geometry's too
    // The geometry's world box; without geometry an empty box at the initial position.
    void GetWorldOBox(qCOBox3& a_roBox) const override;
    // Emphasised: the sampling box in cyan, a line to each used light box with its shares.
    void DebugDraw(qCImRenderer const& a_roRenderer, qCDebugDrawInfo const& a_roInfo) const override;

    void Update(qSTime const&) { UpdateLight(); }
    // Relights a built, visible mesh; the last lights stay otherwise.
    void UpdateLight();
    // Twice the mesh's bounds about their centre at the initial position,
    // whatever the rotation and scale.
    qCBox3 GetSamplingBox() const;
    void Sc_SelectUsedLightBox();              // the used light boxes, in the editor

    qCGoCptGeometry m_oGeometry;
    qCMaterialOverride m_oMaterialOverride;
    qCRenderLightConfig m_oLightConfig{c_uLightCapacity};
    qCTVector<qSStaticMeshLightUsage> m_vLightUsages;

private:
    void _LeaveStep();
    // The usage list is kept between updates (stopped, hidden): a light box
    // that has left the scene since may be freed and is not read.
    bool _IsStillListed(qCZ4LightBlocGo const* a_pBox) const;
    void _RebuildUsages(qCBox3 const& a_roSampling, qCTVector<qCZ4LightBlocGo*> const& a_rvpBoxes);
    bool m_bInStep = false;
};
