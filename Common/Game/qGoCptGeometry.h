// The geometry component: one geometry resource shown in the game scene's
// scene graph through one node and one 3D object built at registration, with
// per-sub-mesh material replacements and shader-parameter overrides, shadow
// and self-illumination flags, a local scale and sliding texture coordinates.
// Main thread only. The component is never copied (its overrides cannot be).
#pragma once

#include "Common/Engine/qGoComponent.h"
#include "Common/Engine/qGoPtr.h"
#include "Common/Kernel/qCall.h"
#include "Common/Math/qBox3.h"
#include "Common/Math/qOBox3.h"
#include "Common/Math/qQuaternion.h"
#include "Common/Math/qVec2.h"
#include "Common/Math/qVec3.h"
#include "Common/Math/qVec4.h"
#include "Common/Render/qAnimation.h"
#include "Common/Render/qGeometry.h"
#include "Common/Render/qMaterial.h"
#include "Common/Resource/qResource.h"

class qCBasic3dGraphNode;
class qCFrustum;
class qCGfxId;
class qCGraphic3dObject;
class qCRenderPass;
class qCTexture;
class qCVec2ShaderParam;
class qI3dGraphNode;
struct qSTime;

class qCGoCptGeometry : public qCGoComponent
{
    qDECLARE_CLASS(qCGoCptGeometry, qCGoComponent, 3862826)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);   // "Geometry component", 1.13

public:
    unsigned int GetClassId() const override { return c_uClassId; }

    static constexpr unsigned int c_uMatOverrides = 16;
    static constexpr int c_iSlidingUvPriority = 20;
    static constexpr unsigned int c_uSlidingUvStepId = 3862826;

    // Stored.
    qCTResourceRef<qCGeometry> m_rrGeometry;            // also holds the loaded geometry while registered
    qCVec3 m_vScale{1.0f, 1.0f, 1.0f};
    bool m_bConstrainedUniformScale = true;
    bool m_bRestrictedUniformScale = false;
    bool m_bCastsShadow = true;
    bool m_bReceivesShadow = true;
    bool m_bSelfIllum = false;
    bool m_bReserved = true;                            // stored, never read
    qCTString<char> m_sRenderPassName;
    qCVec2 m_vSlidingUvSpeed;
    qCTVector<qCTResourceRef<qCMaterial>> m_vrrMaterials;   // entry i replaces sub-mesh i's material

    qCGoCptGeometry() = default;
    qCGoCptGeometry(qCGoCptGeometry const&) = delete;
    qCGoCptGeometry& operator=(qCGoCptGeometry const&) = delete;
    ~qCGoCptGeometry() override;

    // The stored items in order, with the older minors' forms (see the .cpp).
    bool Serialize(qISerializer& a_roSerializer) override;
    // The default short name without a geometry, else its file name without ".fbx".
    void BuildShortName(qCTString<char>& a_rsOut) const override;
    // A named geometry that loads as not found is reported (level 1, on the owner).
    void GameCheck(qSGameCheck::EType a_eCheck, qCGameReport& a_roReport) const override;
    void DebugDraw(qCImRenderer const& a_roRenderer, qCDebugDrawInfo const& a_roInfo) const override;

    // Loads the geometry and materials, builds the node under the scene's
    // root (with an animated 3D object when the geometry has bones), applies
    // the overrides and places the node at the owner's initial transform.
    void OnGameRegister() override;
    // Releases the node, 3D object, geometry and loaded materials; references,
    // flags, overrides and their parameters stay for the next registration.
    void OnGameUnregister() override;

    // Appearance.
    void SetVisible(bool a_bVisible);
    bool IsVisible() const { return m_bVisible; }
    void SetCastsShadow(bool a_b);
    void SetReceivesShadow(bool a_b);
    void SetSelfIllum(bool a_b);
    // Forced pass, replacement materials and the "UvSlide" parameter onto the
    // 3D object's override slots 0 to 15; joins the sliding-UV step when moving.
    void ApplyOverrideToMaterial();
    // The caller's array must hold 16 entries; the count is not used.
    void SetExternalMaterialOverrides(qCTResourceRef<qCMaterial> const* a_prrMaterials, unsigned int a_uCount);
    qCTResourceRef<qCMaterial> const& GetMatOverride(unsigned int a_uIndex) const;   // a shared empty one past the list
    qCTResourceRef<qCMaterial>& GrabMatOverride(unsigned int a_uIndex);              // grows the list
    void _EnsureOverrideLength(unsigned int a_uLength);
    unsigned int _GetMaxOverrideLength() const { return m_vrrMaterials.GetLength(); }
    qCMaterialOverride& GrabMaterialOverride(unsigned int a_uIndex) { return m_aoMatOverrides[a_uIndex]; }   // 0 to 15
    qCRenderPass* GetRenderPass() const { return m_pRenderPass; }

    // Pixel-shader values of one sub-mesh (0 to 15; others are ignored): the
    // parameter is made on first use and updated after; while registered, a
    // 3D object's empty slot of that sub-mesh then takes the override. An id
    // held by a parameter of another kind is replaced by one of the new kind.
    void OverrideShaderParam(unsigned int a_uIndex, qCGfxId const& a_roId, int a_iValue);
    void OverrideShaderParam(unsigned int a_uIndex, qCGfxId const& a_roId, float a_fValue);
    void OverrideShaderParam(unsigned int a_uIndex, qCGfxId const& a_roId, qCVec2 const& a_vValue);
    void OverrideShaderParam(unsigned int a_uIndex, qCGfxId const& a_roId, qCVec3 const& a_vValue);
    void OverrideShaderParam(unsigned int a_uIndex, qCGfxId const& a_roId, qCVec4 const& a_vValue);
    void OverrideShaderParam(unsigned int a_uIndex, qCGfxId const& a_roId, qCColor const& a_cValue);
    void OverrideShaderParam(unsigned int a_uIndex, qCGfxId const& a_roId, qCTResourcePtr<qCTexture> const& a_pValue);

    // Transform. Translation and rotation go to the node only (nothing is
    // kept without one); each marks the node changed only on a real difference.
    void SetTranslation(qCVec3 const& a_v);
    void SetRotation(qCQuaternion const& a_q);
    // Equal values do nothing; else stored, copied to the node, then the
    // scale-changed callback. The uniform flags are not enforced here.
    void SetScale(qCVec3 const& a_v);
    qCVec3 const& GetScale() const { return m_vScale; }
    void SetUniformScale(float a_f) { SetScale(qCVec3(a_f, a_f, a_f)); }
    float GetUniformScale() const { return m_vScale.m_fX; }
    void SetContrainedToUniformScale(bool a_b);
    void SetRestrictedToUniformScale(bool a_b);
    void SetScaleChangedCallback(qCTCall1<qCGoCptGeometry&> const& a_oCall) { m_oScaleChanged = a_oCall; }
    // Whether the node follows the owner's transform changes by itself.
    void SetFollowGoTransform(bool a_b);
    bool IsFollowingGoTransform() const { return m_bFollowGoTransform; }
    void Reparent(qI3dGraphNode* a_pParent);             // null: detached only

    // Queries.
    bool IsEmpty() const { return !m_pNode && !m_rrGeometry.GetResource(); }
    bool IsNotEmpty() const { return !IsEmpty(); }
    unsigned int GetMeshCount() const;                   // of the loaded geometry; 0 without one
    qCTVector<qCMesh*> GetMeshes() const;                // of the loaded geometry; empty without one
    qCBox3 GetGeometryBox() const;                       // inverted without a loaded geometry
    qCBox3 GetLocalBox() const;                          // the geometry's box; the null box without one
    qCBox3 GetWorldBox() const;                          // the 3D object's; inverted without one
    // With a 3D object: its local box and the node's world matrix; without,
    // the inverted box and the matrix left as it was.
    void GetWorldOBox(qCOBox3& a_roBox) const;
    bool IntersectsFunctionsAvailable() const { return m_pNode && m_rrGeometry.GetResource(); }
    bool IntersectsFrustum(qCFrustum const& a_roFrustum) const;
    // The fraction along start→end of the first front-facing triangle hit
    // (or of the world box's entry when the node's axes are not orthogonal).
    bool IntersectsRay(qCVec3 const& a_vStart, qCVec3 const& a_vEnd, float& a_rfFraction) const;

    qCBasic3dGraphNode* GetNode() const { return m_pNode; }
    qCGraphic3dObject* GetGraphic3dObject() const { return m_pGraphic; }
    bool IsGraphicReady() const { return m_pGraphic && m_bGraphicReady; }
    bool IsAnimated() const { return m_bAnimated; }
    bool IsInSlidingUvStep() const { return m_bInSlidingUvStep; }
    qCVec2ShaderParam* GetSlidingUvParam() const { return m_pSlidingUvParam; }

    // The sliding-UV step's call: "UvSlide" = speed × game time.
    void _UpdateSlidingUvs(qSTime const& a_roTime);

    // Run time. The 3D object is the component's own when it built it (a node
    // exists); one handed in by a test of a caller without a node is not.
    qCGraphic3dObject* m_pGraphic = nullptr;
    bool m_bGraphicReady = false;
    bool m_bActive = true;                               // read by the animation tester

private:
    template <class P, class V>
    void _OverrideParam(unsigned int a_uIndex, qCGfxId const& a_roId, V const& a_roValue);
    void _HandleGeometryLoad();
    void _DestroyNode();
    void _OnGoInitTransformChanged(unsigned int a_uBits);
    void _OnGoCurTransformChanged(unsigned int a_uBits);
    void _RegisterTransformCallbacks(bool a_bRegister);
    void _LeaveSlidingUvStep();

    qCRenderPass* m_pRenderPass = nullptr;               // not owned
    qCMaterialOverride m_aoMatOverrides[c_uMatOverrides];
    qCBasic3dGraphNode* m_pNode = nullptr;               // owned
    qCTResourceRef<qCMaterial> const* m_prrExternalMaterials = nullptr;   // 16 entries, the caller's
    qCVec2ShaderParam* m_pSlidingUvParam = nullptr;      // owned by override 0's vertex set
    qCTCall1<qCGoCptGeometry&> m_oScaleChanged;
    bool m_bVisible = true;
    bool m_bAnimated = false;
    bool m_bFollowGoTransform = false;
    bool m_bInSlidingUvStep = false;
};

class qCAnimGraphic3dObject;

class qCGoCptGeometryAnim : public qCGoCptGeometry
{
    qDECLARE_CLASS(qCGoCptGeometryAnim, qCGoCptGeometry, 5159192)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);   // "Geometry animated component", 1.1

public:
    unsigned int GetClassId() const override { return c_uClassId; }

    // The geometry component's registration, then a named animation loaded;
    // unregistration lets the animation go first.
    void OnGameRegister() override;
    void OnGameUnregister() override;
    // The 3D object as the animated kind; null while the component is not animated.
    qCAnimGraphic3dObject* GrabAnim3dObject();
    qCAnimGraphic3dObject const* GetAnim3dObject() const;
    // The bone's model-space matrix in the drawn pose (the lent one when set);
    // false, the output untouched, without a skeleton, such a bone or its matrix.
    bool ComputeBoneMatrixLocal(qCTStr<char> const& a_rsBone, qCMatrix4& a_rOut) const;
    // The same through the node's world matrix; false without a node.
    bool ComputeBoneMatrixInWorld(qCTStr<char> const& a_rsBone, qCMatrix4& a_rOut) const;

    qCTResourceRef<qCAnimation> m_rrAnimation;
    bool m_bFlag = false;

    bool Serialize(qISerializer& a_roSerializer) override;   // the geometry part, animation, flag (minor 1)
    // "qCGoCptGeometryAnm" data stored under this class's id reads as this class.
    bool OnLoadingChangedClassHierarchy(qCSerializationChangeInfo& a_roInfo) override;
};
