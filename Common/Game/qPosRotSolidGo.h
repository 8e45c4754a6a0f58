// The solid position-rotation object: a static placed object showing one
// mesh through its own geometry component "Main Mesh", which it puts each
// frame at the position and rotation captured at registration. Only
// SetInitialPos and registration move the mesh; the current transform does not.
#pragma once

#include "Common/Game/qGoCptGeometry.h"
#include "Common/Game/qPositionedGo.h"

class qCPosRotSolidGO : public qCPosRotGo
{
    qDECLARE_CLASS(qCPosRotSolidGO, qCPosRotGo, 11393117)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);   // "Engine pos+rot+mesh"
    unsigned int GetClassId() const override { return c_uClassId; }

    // Makes the component and adds it as an owned one named "Main Mesh".
    qCPosRotSolidGO();
    qCPosRotSolidGO(qCPosRotSolidGO const&) = delete;
    ~qCPosRotSolidGO() override = default;           // the component goes with the owned ones

    bool Serialize(qISerializer& a_roSerializer) override;   // the base part, then the component embedded
    // Registers the component, then captures the initial position and rotation.
    void OnGameRegister() override;
    void OnGameUnregister() override { qCGameObject::OnGameUnregister(); }
    void GameUpdate(qSTime const& a_rTime) override;  // the component back at the captured transform
    void SetInitialPos(qCVec3 const& a_v) override;  // and the mesh's position

    qCGoCptGeometry& GrabMesh() { return *m_pMesh; }
    qCGoCptGeometry const& GetMesh() const { return *m_pMesh; }
    qCVec3 const& GetMeshPosition() const { return m_vPosition; }
    qCQuaternion const& GetMeshRotation() const { return m_qRotation; }

private:
    qCGoCptGeometry* m_pMesh = nullptr;              // owned through the component list
    qCVec3 m_vPosition;
    qCQuaternion m_qRotation = qCQuaternion::Identity;
};
