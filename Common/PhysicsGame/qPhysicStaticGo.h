// The static physical game objects levels place: a box, a simple extent, a
// shape list fed by a collision mesh, and a visible static mesh that also
// collides; and the go states that keep their collision switch. Each makes
// its physical object in its scene's world at registration and lets it go at
// unregistration; with no world they stay inert and their script methods
// answer false. Main thread only.
#pragma once

#include "Common/Engine/qGoStateBuffer.h"
#include "Common/Game/qPositionedGo.h"
#include "Common/Game/qStaticMeshGO.h"
#include "Common/PhysicsGame/qGoCptStaticShapeList.h"
#include "Common/Reflection/qMetaClassLister.h"
#include "Common/Reflection/qMetaMethod.h"

class qCPhysicStaticBoxGoState : public qIGoState
{
    qDECLARE_CLASS(qCPhysicStaticBoxGoState, qIGoState, 115760501)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);   // "Static collision box state"
    unsigned int GetClassId() const override { return c_uClassId; }
    bool Serialize(qISerializer& a_roSerializer) override;
    bool m_bActive = true;
};

class qCPhysicStaticExtentGoState : public qIGoState
{
    qDECLARE_CLASS(qCPhysicStaticExtentGoState, qIGoState, 115760502)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);   // "Static collision extent state"
    unsigned int GetClassId() const override { return c_uClassId; }
    bool Serialize(qISerializer& a_roSerializer) override;
    bool m_bActive = true;
};

// Registers the collision script methods of T (category "Active") from the
// given id on: set, ask, activate, deactivate, and toggle when T has it.
template <class T>
void qRegisterPhysicCollisionMethods(qCMetaClass& a_roMetaClass, unsigned int a_uFirstId)
{
    qCTStr<char> const sSaved = g_sCurrentCategory;
    g_sCurrentCategory = "Active"_qs;
    qTRegisterMethod(a_roMetaClass, &T::Sc_SetCollisionActive, a_uFirstId, "Sc_SetCollisionActive"_qs)
        .SetHelp("Activate the collision, while game is running"_qs);
    qTRegisterMethod(a_roMetaClass, &T::Sc_IsCollisionActive, a_uFirstId + 1, "Sc_IsCollisionActive"_qs);
    qTRegisterMethod(a_roMetaClass, &T::Sc_ActivateCollision, a_uFirstId + 2, "Sc_ActivateCollision"_qs);
    qTRegisterMethod(a_roMetaClass, &T::Sc_DeactivateCollision, a_uFirstId + 3, "Sc_DeactivateCollision"_qs);
    if constexpr (requires(T& t) { t.Sc_ToggleCollisionActivation(); })
        qTRegisterMethod(a_roMetaClass, &T::Sc_ToggleCollisionActivation, a_uFirstId + 4,
                         "Sc_ToggleCollisionActivation"_qs);
    g_sCurrentCategory = sSaved;
}

// The colour rule of the static objects' drawings: the filter's flag mix,
// the disabled colour for an inactive object under the third switch or for
// one not active on start when no switch is set.
qCColor qPhysicStaticDebugColor(qCPhysicFilter const& a_roFilter, bool a_bActive, bool a_bActiveOnStart,
                                qCDebugDrawInfo const& a_roInfo);

class qCPhysicStaticBoxGo : public qCMatrixGo
{
    qDECLARE_CLASS(qCPhysicStaticBoxGo, qCMatrixGo, 43623202)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);   // "Static collision box", 1.3
    unsigned int GetClassId() const override { return c_uClassId; }

    qCPhysicStaticBoxGo() = default;
    ~qCPhysicStaticBoxGo() override;

    // Half extent; the filter from minor 3 (two bare words before); the
    // active-on-start switch from minor 2. Non-finite sizes are refused.
    bool Serialize(qISerializer& a_roSerializer) override;
    void OnGameRegister() override;
    void OnGameUnregister() override;
    void GameStart() override;
    void GameStop() override { qCMatrixGo::GameStop(); }
    void SetInitialPos(qCVec3 const& a_v) override;
    void SetInitialRot(qCQuaternion const& a_q) override;
    void OffsetEnginePos(qCVec3 const& a_vOffset, bool a_bUnused) override;
    void GetWorldOBox(qCOBox3& a_roBox) const override;
    void DebugDraw(qCImRenderer const& a_roRenderer, qCDebugDrawInfo const& a_roInfo) const override;
    qIMetaClass const* GetGoStateType() const override;
    void SaveGoState(qIGoState& a_roState) const override;
    void LoadGoState(qIGoState const& a_roState) override;

    // Registered: the box is made again, keeping its active flag and filter.
    void SetHalfExtent(qCVec3 const& a_v);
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

    qCPhysicFilter m_oFilter = qCPhysicFilter::DefaultStatic;
    qCVec3 m_v3HalfExtent{1.0f, 1.0f, 1.0f};
    bool m_bActiveOnStart = true;
    qIStaticBox* m_pObject = nullptr;

private:
    void _Create();
    void _Destroy();
    void _Place();
};

class qCPhysicStaticExtentGo : public qCDynMatrixGo
{
    qDECLARE_CLASS(qCPhysicStaticExtentGo, qCDynMatrixGo, 43623208)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);   // "Static collision extent", 1.2
    unsigned int GetClassId() const override { return c_uClassId; }

    qCPhysicStaticExtentGo() = default;
    ~qCPhysicStaticExtentGo() override;

    // The extent; the filter from minor 2 (two bare words before); the
    // active-on-start switch from minor 1.
    bool Serialize(qISerializer& a_roSerializer) override;
    bool OnLoadingChangedClassHierarchy(qCSerializationChangeInfo& a_roInfo) override;
    void OnGameRegister() override;
    void OnGameUnregister() override;
    void GameStart() override;
    void GameStop() override { qCDynMatrixGo::GameStop(); }
    void SetInitialPos(qCVec3 const& a_v) override;
    void SetInitialRot(qCQuaternion const& a_q) override;
    void SetPos(qCVec3 const& a_v) override;
    void SetRot(qCQuaternion const& a_q) override;
    void GetWorldOBox(qCOBox3& a_roBox) const override;
    void DebugDraw(qCImRenderer const& a_roRenderer, qCDebugDrawInfo const& a_roInfo) const override;
    qIMetaClass const* GetGoStateType() const override;
    void SaveGoState(qIGoState& a_roState) const override;
    void LoadGoState(qIGoState const& a_roState) override;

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

    qCPhysicFilter m_oFilter = qCPhysicFilter::DefaultStatic;
    qCExtentUnion m_oExtent;
    bool m_bCollisionActiveOnStart = true;
    qIRigidObject* m_pObject = nullptr;

private:
    void _Place();
    void _Destroy();
    unsigned int m_uCreatedKind = 0;            // the kind the object was made for: its destroyer's
};

class qCPhysicStaticShapeListGo : public qCPosRotGo
{
    qDECLARE_CLASS(qCPhysicStaticShapeListGo, qCPosRotGo, 43623201)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);   // "Static shape list", 1.1
    unsigned int GetClassId() const override { return c_uClassId; }

    qCPhysicStaticShapeListGo();
    ~qCPhysicStaticShapeListGo() override;

    bool Serialize(qISerializer& a_roSerializer) override;      // the component, then the scale from minor 1
    // Also the former name "qCBasicStaticShapeList".
    bool OnLoadingChangedClassHierarchy(qCSerializationChangeInfo& a_roInfo) override;
    void OnGameRegister() override;
    void SetInitialPos(qCVec3 const& a_v) override;
    void SetInitialRot(qCQuaternion const& a_q) override;
    void SetInitialScale(qCVec3 const& a_v);
    void GetWorldOBox(qCOBox3& a_roBox) const override;         // untouched while the mesh is not loaded
    void BuildShortName(qCTString<char>& a_rsOut) const override;

    void Sc_SetCollisionActive(bool a_b) { m_oShapeList.SetActive(a_b); }
    // Without a world there is no collision to be active.
    bool Sc_IsCollisionActive() const { return m_oShapeList.IsActive() && qGetPhysicWorld(GetScene()); }
    void Sc_ActivateCollision() { m_oShapeList.SetActive(true); }
    void Sc_DeactivateCollision() { m_oShapeList.SetActive(false); }

    qCGoCptStaticShapeList m_oShapeList;
    qCVec3 m_vInitialScale{1.0f, 1.0f, 1.0f};

private:
    void _Place();
};

class qCStaticColMeshGO : public qCStaticMeshGO
{
    qDECLARE_CLASS(qCStaticColMeshGO, qCStaticMeshGO, 48781717)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);   // "Static collision mesh", 1.1
    unsigned int GetClassId() const override { return c_uClassId; }

    qCStaticColMeshGO();
    ~qCStaticColMeshGO() override;

    bool Serialize(qISerializer& a_roSerializer) override;      // the component, then the link from minor 1
    void OnGameRegister() override;
    void SetVisible(bool a_bVisible) override;
    void SetPos(qCVec3 const& a_v) override;                    // pushes only a real change
    void SetRot(qCQuaternion const& a_q) override;
    void SetInitialScale(qCVec3 const& a_v) override;
    void _SetScale(qCVec3 const& a_v) override;
    qCVec3 GetScaleMin() const override { return qCVec3(0.01f, 0.01f, 0.01f); }
    void GetWorldOBox(qCOBox3& a_roBox) const override;
    void GameCheck(qSGameCheck::EType a_eType, qCGameReport& a_roReport) const override
    {
        qCGameObject::GameCheck(a_eType, a_roReport);
    }
    void SetColGeometryRef(qCResourceRef const& a_roRef);

    void Sc_SetColActive(bool a_b) { m_oShapeList.SetActive(a_b); }
    bool Sc_IsColActive() const { return m_oShapeList.IsActive() && qGetPhysicWorld(GetScene()); }
    void Sc_ActiveateCol() { m_oShapeList.SetActive(true); }
    void Sc_DeactiveateCol() { m_oShapeList.SetActive(false); }
    void Sc_ToggleColActivation() { m_oShapeList.SetActive(!m_oShapeList.IsActive()); }

    qCGoCptStaticShapeList m_oShapeList;
    bool m_bLinkCollisionToVisibility = true;
    bool m_bRegistering = false;                // no transform pushes while the base registers

private:
    void _Place();
};
