// The geometry components as far as the scene objects here need them: their
// whole stored forms (files written now load later), the built graphic
// object with its ready flag, and the appearance values. Registration builds
// no node or graphic object yet; whoever builds one hands it in.
#pragma once

#include "Common/Engine/qGoComponent.h"
#include "Common/Engine/qGoPtr.h"
#include "Common/Math/qBox3.h"
#include "Common/Math/qOBox3.h"
#include "Common/Math/qQuaternion.h"
#include "Common/Math/qVec2.h"
#include "Common/Math/qVec3.h"
#include "Common/Render/qAnimation.h"
#include "Common/Render/qGeometry.h"
#include "Common/Render/qMaterial.h"
#include "Common/Resource/qResource.h"

class qCGfxId;
class qCGraphic3dObject;

class qCGoCptGeometry : public qCGoComponent
{
    qDECLARE_CLASS(qCGoCptGeometry, qCGoComponent, 3862826)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);   // "Geometry component", 1.13

public:
    unsigned int GetClassId() const override { return c_uClassId; }

    qCTResourceRef<qCGeometry> m_rrGeometry;
    qCVec3 m_vScale{1.0f, 1.0f, 1.0f};
    bool m_bConstrainedUniformScale = true;
    bool m_bRestrictedUniformScale = false;
    bool m_bCastsShadow = true;
    bool m_bReceivesShadow = true;
    bool m_bSelfIllum = false;
    bool m_bReserved = true;
    qCTString<char> m_sRenderPassName;
    qCVec2 m_vSlidingUvSpeed;
    qCTVector<qCTResourceRef<qCMaterial>> m_vrrMaterials;

    // Run time: the graphic object and whether it is built and ready.
    qCGraphic3dObject* m_pGraphic = nullptr;            // not owned by the stand-in
    bool m_bGraphicReady = false;
    bool m_bActive = true;
    bool m_bVisible = true;
    bool m_bFollowGoTransform = false;
    qCVec3 m_vTranslation;
    qCQuaternion m_qRotation = qCQuaternion::Identity;
    qCBox3 m_oWorldBox;

    qCGoCptGeometry() = default;
    // The stored items in order, with the older minors' forms (see the .cpp).
    bool Serialize(qISerializer& a_roSerializer) override;

    qCGraphic3dObject* GetGraphic3dObject() const { return m_pGraphic; }
    bool IsGraphicReady() const { return m_pGraphic && m_bGraphicReady; }
    void SetVisible(bool a_bVisible) { m_bVisible = a_bVisible; }
    bool IsVisible() const { return m_bVisible; }
    void SetActive(bool a_bActive) { m_bActive = a_bActive; }
    void SetScale(qCVec3 const& a_v) { m_vScale = a_v; }
    qCBox3 const& GetWorldBox() const { return m_oWorldBox; }
    void GetWorldOBox(qCOBox3& a_roBox) const { a_roBox = qCOBox3(qCMatrix4::Identity, m_oWorldBox); }
    // Whether the geometry moves with its owner.
    void SetFollowGoTransform(bool a_b) { m_bFollowGoTransform = a_b; }
    bool IsFollowingGoTransform() const { return m_bFollowGoTransform; }
    // No geometry held: none named, or none loaded.
    bool IsEmpty() const { return m_rrGeometry.IsEmpty() || !m_rrGeometry.GetResource(); }
    // The held geometry's own bounding box; an empty box without one.
    qCBox3 GetLocalBox() const { return IsEmpty() ? qCBox3() : m_rrGeometry.GetResource()->m_oBox; }
    unsigned int GetMeshCount() const;                  // of the held geometry; 0 without one

    // Pixel-shader values of one sub-mesh (0 to 15; others are ignored): the
    // parameter is made on first use and updated after; while registered, a
    // graphic object's empty slot of that sub-mesh then takes the override.
    static constexpr unsigned int c_uMatOverrides = 16;
    void OverrideShaderParam(unsigned int a_uIndex, qCGfxId const& a_roId, float a_fValue);
    void OverrideShaderParam(unsigned int a_uIndex, qCGfxId const& a_roId, qCColor const& a_cValue);
    qCMaterialOverride& GrabMaterialOverride(unsigned int a_uIndex) { return m_aoMatOverrides[a_uIndex]; }   // 0 to 15

private:
    // The parameter of that id in override a_uIndex, made by a_fnAdd when absent.
    template <class P, class F>
    P* _OverrideParam(unsigned int a_uIndex, qCGfxId const& a_roId, F a_fnAdd);

    qCMaterialOverride m_aoMatOverrides[c_uMatOverrides];
};

class qCGoCptGeometryAnim : public qCGoCptGeometry
{
    qDECLARE_CLASS(qCGoCptGeometryAnim, qCGoCptGeometry, 5159192)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);   // "Geometry animated component", 1.1

public:
    unsigned int GetClassId() const override { return c_uClassId; }
    qCTResourceRef<qCAnimation> m_rrAnimation;
    bool m_bFlag = false;

    bool Serialize(qISerializer& a_roSerializer) override;   // the geometry part, animation, flag (minor 1)
    // "qCGoCptGeometryAnm" data reads as this class.
    bool OnLoadingChangedClassHierarchy(qCSerializationChangeInfo& a_roInfo) override;
};
