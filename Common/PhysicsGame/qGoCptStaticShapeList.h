// The static shape-list component: static collision for its owner, made from
// a collision mesh (shared through the physics module, or one box bounding
// it) or from a hand-set box or cylinder. It follows its owner's transform
// and scale, switches on and off, and may carry what stands on it through a
// platform attach point. Without a physics world it makes nothing. Main
// thread only.
#pragma once

#include "Common/Engine/qGoComponent.h"
#include "Common/Physics/qCollisionMesh.h"
#include "Common/Physics/qPlatform.h"
#include "Common/Reflection/qComposedMetaType.h"

// Stored as an unsigned 32-bit value; the enumeration class gives the editor
// its labels.
struct qSPhysCpntShapeType
{
    enum EType : unsigned int
    {
        AutoBox = 0,
        AutoSphere = 1,             // treated as an auto box
        AutoCylinder = 2,           // treated as an auto box
        AutoSharedShapeList = 3,
        ManualBox = 4,
        ManualCylinder = 5,
    };
};
template <> inline constexpr unsigned int qTEnumClassId<qSPhysCpntShapeType::EType> = 6057354;
void qEnumStaticConstructor(qCEnumMetaClass& a_roMetaClass, qSPhysCpntShapeType::EType*);

class qCGoCptStaticShapeList : public qITransformedGoCpt
{
    qDECLARE_CLASS(qCGoCptStaticShapeList, qITransformedGoCpt, 6057353)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);   // "Physic shape component", 1.9
    unsigned int GetClassId() const override { return c_uClassId; }

    static constexpr unsigned int c_uMinor = 9;

    qCGoCptStaticShapeList() = default;
    qCGoCptStaticShapeList(qCGoCptStaticShapeList const&) = delete;
    ~qCGoCptStaticShapeList() override;

    // From minor 5 the transformed part (the plain component before), the
    // mesh, 1 the initial switch, 2 to 5 two bare filter words, 6 the filter,
    // 3 a bool that makes an auto box, 4 the type, 7 the cylinder, 8 the box,
    // 9 its offset.
    bool Serialize(qISerializer& a_roSerializer) override;
    bool OnLoadingChangedClassHierarchy(qCSerializationChangeInfo& a_roInfo) override;
    void OnGameRegister() override;
    void OnGameUnregister() override;
    void GameCheck(qSGameCheck::EType a_eType, qCGameReport& a_roReport) const override;
    void GoTransformChanged(unsigned int a_uBits, bool a_bInitial) override;
    void DebugDraw(qCImRenderer const& a_roRenderer, qCDebugDrawInfo const& a_roInfo) const override;

    // The matrix's row lengths are the scale: placed unscaled, then scaled.
    void SetTransform(qCMatrix4 const& a_m);
    void SetTranslation(qCVec3 const& a_v);
    void SetActive(bool a_bActive);                         // a change reaches the current object
    bool IsActive() const { return m_bActive; }
    void SetContactFollowMovement(bool a_b);
    void ComputeBounding(qCBox3& a_roBox) const;            // untouched when there is nothing to bound

    // 1, 2 and anything past 5 behave as the auto box.
    qSPhysCpntShapeType::EType GetEffectiveType() const;
    qIRigidObject* GetCurrentObject() const;
    qCCollisionMesh* GetMesh() const { return m_pMesh.Get(); }

    qCTResourceRef<qCCollisionMesh> m_rrCollisionMesh;
    qCPhysicFilter m_oFilter = qCPhysicFilter::DefaultStatic;
    qSPhysCpntShapeType::EType m_eShapeType = qSPhysCpntShapeType::AutoSharedShapeList;
    qCVec3 m_vManualBoxHalfExtent{1.0f, 1.0f, 1.0f};
    qCVec3 m_vManualBoxOffset{0.0f, 0.0f, 0.0f};            // in the owner's frame; the manual box only
    float m_fCylinderRadius = 1.0f;
    float m_fCylinderHalfHeight = 1.0f;
    bool m_bInitiallyActive = true;
    bool m_bActive = true;
    bool m_bContactFollowMovement = false;
    qCPlatformAttachPoint m_oAttachPoint;
    qCMatrix4 m_mCurrent = qCMatrix4::Identity;             // the owner's transform as last applied
    qCBox3 m_oBounds;                                       // the mesh's, kept for the auto box
    qCVec3 m_vScale{1.0f, 1.0f, 1.0f};

    qIStaticBox* m_pAutoBox = nullptr;
    qIRigidObject* m_pManual = nullptr;                     // the manual box or cylinder
    qIStaticSharedShapeList* m_pSharedList = nullptr;

private:
    void _CreateObject();
    void _DestroyObject();
    void _CreateSharedList(qIPhysicWorld& a_roWorld);
    void _OnMeshEvent(qCRscEvent& a_roEvent);
    void _ApplyTransform(qCMatrix4 const& a_m);
    void _ApplyScale(qCVec3 const& a_v);
    qCMatrix4 _OwnerMatrix(bool a_bCurrent) const;          // with the manual box's offset

    qCTResourcePtr<qCCollisionMesh> m_pMesh;                // type 3 while registered
    bool m_bMeshMissing = false;                            // the last request gave the default box
};
