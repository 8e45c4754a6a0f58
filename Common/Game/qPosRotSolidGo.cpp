// The solid position-rotation object's component, stored form and placement.
#include "Common/Game/qPosRotSolidGo.h"

#include "Common/Serialization/qSerializer.h"

// Shows one mesh at a captured transform. Registration copies the initial position and rotation
// into m_vPosition and m_qRotation, SetInitialPos replaces the position alone, and GameUpdate
// writes the captured pair to the mesh.
qIMPLEMENT_CLASS(qCPosRotSolidGO);

void qCPosRotSolidGO::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Engine pos+rot+mesh"_qs);
}

qCPosRotSolidGO::qCPosRotSolidGO()
{
    // Made through its meta-class, as the owned components are destroyed that way.
    m_pMesh = qCTRegisterClass<qCGoCptGeometry>::ms_pMetaClass->CreateObjectPtrT<qCGoCptGeometry>();
    AddOwnedComponent(*m_pMesh, "Main Mesh"_qs);
    SetGameUpdatable(true);
}

bool qCPosRotSolidGO::Serialize(qISerializer& a_roSerializer)
{
    // A failed base part ends the && chain before the component, whose data must follow the base
    // part when saving and loading.
    return qCPosRotGo::Serialize(a_roSerializer) &&
           a_roSerializer.Serialize(static_cast<qISerializable&>(*m_pMesh), nullptr);
}

void qCPosRotSolidGO::OnGameRegister()
{
    qCPosRotGo::OnGameRegister();
    m_vPosition = GetInitialPos();
    m_qRotation = GetInitialRot();
    m_pMesh->SetTranslation(m_vPosition);
}

void qCPosRotSolidGO::GameUpdate(qSTime const& a_rTime)
{
    qCPosRotGo::GameUpdate(a_rTime);
    m_pMesh->SetTranslation(m_vPosition);
    m_pMesh->SetRotation(m_qRotation);
}

void qCPosRotSolidGO::SetInitialPos(qCVec3 const& a_v)
{
    qCPosRotGo::SetInitialPos(a_v);
    // Without this copy the next GameUpdate would put the mesh back at the older position.
    m_vPosition = a_v;
    m_pMesh->SetTranslation(a_v);
}
