// The dynamic box (a body the simulation moves, whose position follows it)
// and the height-field terrain with its component, whose heights are sampled
// from another object's geometry in edition and stored. Both make their
// physical object through the scene's world, and nothing without one.
// Main thread only.
#pragma once

#include "Common/Engine/qGoPtr.h"
#include "Common/Game/qPositionedGo.h"
#include "Common/Kernel/qVector2.h"
#include "Common/Math/qVec2.h"
#include "Common/Physics/qPhysicWorld.h"

class qSTriangleMesh;

class qCPhysicDynamicBoxGo : public qCMatrixGo
{
    qDECLARE_CLASS(qCPhysicDynamicBoxGo, qCMatrixGo, 48613232)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);   // "Dynamic box", 1.2
    unsigned int GetClassId() const override { return c_uClassId; }

    qCPhysicDynamicBoxGo() = default;
    ~qCPhysicDynamicBoxGo() override;

    // The matrix part, half extent, active-on-start, weight at every minor;
    // non-finite sizes or weights are refused.
    bool Serialize(qISerializer& a_roSerializer) override;
    void OnGameRegister() override;
    void OnGameUnregister() override;
    void GameStart() override;
    void GameStop() override { qCMatrixGo::GameStop(); }
    void SetInitialPos(qCVec3 const& a_v) override;
    void SetInitialRot(qCQuaternion const& a_q) override;
    qCVec3 GetPos() const override;                     // the body's, while there is one
    qCQuaternion GetRot() const override;
    void GetWorldOBox(qCOBox3& a_roBox) const override;
    void DebugDraw(qCImRenderer const& a_roRenderer, qCDebugDrawInfo const& a_roInfo) const override;

    void SetHalfExtent(qCVec3 const& a_v);              // the body is made again, keeping its flag
    bool IsColActive() const { return m_pObject && m_pObject->m_bActive; }
    void SetColActive(bool a_b)
    {
        if (m_pObject)
            m_pObject->Activate(a_b);
    }
    void Sc_SetCollisionActive(bool a_b) { SetColActive(a_b); }
    bool Sc_IsCollisionActive() const { return IsColActive(); }
    void Sc_ActivateCollision() { SetColActive(true); }
    void Sc_DeactivateCollision() { SetColActive(false); }
    void Sc_ToggleCollisionActivation() { SetColActive(!IsColActive()); }

    qCVec3 m_v3HalfExtent{1.0f, 1.0f, 1.0f};
    bool m_bActiveOnStart = true;
    float m_fWeight = 1.0f;
    qIDynamicBox* m_pObject = nullptr;
    mutable qCVec3 m_vLastPos;
    mutable qCQuaternion m_qLastRot = qCQuaternion::Identity;

private:
    void _Create();
    void _Destroy();
};

class qCPhysicTerrainGoCpt : public qITransformedGoCpt
{
    qDECLARE_CLASS(qCPhysicTerrainGoCpt, qITransformedGoCpt, 246978425)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);   // "Terrain Col component", 1.4
    unsigned int GetClassId() const override { return c_uClassId; }

    qCPhysicTerrainGoCpt();
    ~qCPhysicTerrainGoCpt() override;

    // The transformed part, world box, source pointer, cell size; heights
    // from minor 2, filter 3, local box 4 (older data derives it from the
    // world box). Refused: non-finite boxes or cells, heights whose count
    // is not row length x row count.
    bool Serialize(qISerializer& a_roSerializer) override;
    void OnGameRegister() override;
    void OnGameUnregister() override;
    void GoTransformChanged(unsigned int a_uBits, bool a_bInitial) override;
    void DebugDraw(qCImRenderer const& a_roRenderer, qCDebugDrawInfo const& a_roInfo) const override;

    // Only from stored heights that fit their rows and a positive, finite cell.
    void CreateTerrain();
    void DestroyTerrain();
    void Ui_SetBox(qCBox3 const& a_oBox);
    void GetWorldOBox(qCOBox3& a_roBox) const { a_roBox = qCOBox3(qCMatrix4::Identity, m_oWorldBox); }
    // Samples the source object's geometry, then makes the terrain again.
    void RecomputeHeightMapFromGo();
    // The sampling itself over given meshes placed by a matrix: each height
    // starts at the world box's bottom and takes the highest hit above it.
    void SampleHeights(qCTBuffer<qSTriangleMesh const*> const& a_rvMeshes, qCMatrix4 const& a_mPlacement);
    bool HasUsableHeights() const;
    void ComputeWorldBox();

    qCPhysicFilter m_oFilter = qCPhysicFilter::DefaultStatic;
    qCTVector2<float> m_vHeights;
    qCBox3 m_oWorldBox;
    qCBox3 m_oLocalBox;
    qCVec2 m_vCellSize{1.0f, 1.0f};
    qCTGoPtr<qCGameObject> m_oSource;
    qIPhysicTerrain* m_pTerrain = nullptr;
};

class qCPhysicTerrainGo : public qCPosRotGo
{
    qDECLARE_CLASS(qCPhysicTerrainGo, qCPosRotGo, 246976292)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);   // "Terrain Col"
    unsigned int GetClassId() const override { return c_uClassId; }

    qCPhysicTerrainGo();
    ~qCPhysicTerrainGo() override;

    bool Serialize(qISerializer& a_roSerializer) override;     // the position-rotation part, then the component
    void GetWorldOBox(qCOBox3& a_roBox) const override { m_oTerrain.GetWorldOBox(a_roBox); }
    void Sc_RecomputeHeightMapFromGo() { m_oTerrain.RecomputeHeightMapFromGo(); }

    qCPhysicTerrainGoCpt m_oTerrain;
};
