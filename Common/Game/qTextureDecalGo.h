// The texture decal: a level object that lays a texture onto the static meshes
// in front of it. The box in front of the object picks the receiving
// triangles; lifted off the surface and textured by their place in the box,
// they become the decal's own mesh, drawn through the decal's own node. The
// mesh is computed when the decal registers, or once at cook time and kept in
// the level data. Projection lives in qTextureDecalProjection.cpp. Main thread only.
#pragma once

#include "Common/Engine/qGameObject.h"
#include "Common/Engine/qGoStateBuffer.h"
#include "Common/Kernel/qColor.h"
#include "Common/Math/qMatrix4.h"
#include "Common/Math/qQuaternion.h"
#include "Common/Math/qTriangleMesh.h"
#include "Common/Math/qVec2.h"
#include "Common/Math/qVec3.h"
#include "Common/Render/qGeometry.h"
#include "Common/Render/qMaterial.h"
#include "Common/Render/qMeshBuffer.h"
#include "Common/Render/qTexture.h"
#include "Common/Resource/qResource.h"

class qCBasic3dGraphNode;
class qCGraphic3dObject;
class qCRenderPass;

class qCDecalGoState : public qIGoState
{
    qDECLARE_CLASS(qCDecalGoState, qIGoState, 124881075)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);   // "Texture decal state", 1.0
    unsigned int GetClassId() const override { return c_uClassId; }
    bool Serialize(qISerializer& a_roSerializer) override;       // the base, then the visibility

    bool m_bVisible = true;
};

class qCDecalGo : public qCGameObject
{
    qDECLARE_CLASS(qCDecalGo, qCGameObject, 8369232)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);   // "Texture decal", 1.13
    unsigned int GetClassId() const override { return c_uClassId; }

    static constexpr unsigned int c_uMinor = 13;
    static constexpr float c_fMinHalfSize = 0.01f;               // below it a decal has no mesh
    // Texture request bit added to the library's default: the decal's
    // texture never wraps past its rectangle.
    static constexpr unsigned int c_uTextureRequestBits = 0x80;

    qCDecalGo();
    qCDecalGo(qCDecalGo const&) = delete;
    qCDecalGo& operator=(qCDecalGo const&) = delete;
    ~qCDecalGo() override;

    // The object-data rows (placement, look, the baked-mesh block), then
    // the shadow flags, texture rectangle, force quad and material whatever
    // that flag says. A mesh that follows is always read; it is kept only
    // from cooked data with the bake flag set.
    bool Serialize(qISerializer& a_roSerializer) override;
    void BuildShortName(qCTString<char>& a_rsOut) const override;   // the texture's file name appended
    void OnGameRegister() override;                     // texture, material, buffers, node under the root
    void OnPostGameRegister() override;                 // the mesh built
    void OnGameUnregister() override;                   // node, 3D object and geometry freed
    void GameCheck(qSGameCheck::EType a_eCheck, qCGameReport& a_roReport) const override;
    void SetVisible(bool a_bVisible) override;          // and the node's
    void DebugDraw(qCImRenderer const& a_roRenderer, qCDebugDrawInfo const& a_roInfo) const override;
    // The fixed box (-0.15, -0.15, 0)-(0.15, 0.15, 0.3) whatever the size.
    void GetWorldOBox(qCOBox3& a_roBox) const override;
    qIMetaClass const* GetGoStateType() const override;
    void SaveGoState(qIGoState& a_roState) const override;
    void LoadGoState(qIGoState const& a_roState) override;
    qCVec3 GetInitialPos() const override { return m_v3InitialPos; }
    void SetInitialPos(qCVec3 const& a_v) override;     // a registered decal builds again
    qCQuaternion GetInitialRot() const override { return m_qInitialRot; }
    void SetInitialRot(qCQuaternion const& a_q) override;

    // Projection (qTextureDecalProjection.cpp). Fills the mesh in world
    // space; false, the mesh empty, for a decal too small or without depth.
    // With a_bLoadGeometries (cooking) a receiver's unloaded geometry is
    // requested; otherwise only geometries held since registration are used.
    bool _BuildTriangleMesh(qSTriangleMesh& a_roMesh, bool a_bLoadGeometries) const;
    // Puts the computed (or baked) mesh in the mesh buffer and shows the
    // node when the mesh has triangles and the decal is visible.
    void BuildMeshAndUpdate3dNode();
    // The decal's frame: the world matrix while registered, else the initial transform.
    qCMatrix4 ComputeDecalMatrix() const;
    float GetHalfWidth() const { return m_fSize * m_v2TexRectSize.m_fX; }
    float GetHalfHeight() const { return m_fSize * m_fAspectRatio * m_v2TexRectSize.m_fY; }

    // Run-time state, read by tests and the editor.
    qCBasic3dGraphNode* GetNode() const { return m_pNode; }
    qCGraphic3dObject* GetGraphic3dObject() const { return m_pGraphic; }
    qCRenderPass* GetRenderPass() const { return m_pRenderPass; }
    qCMeshBuffer* GetMeshBuffer() const { return m_pMeshBuffer.Get(); }
    qCGeometry* GetGeometry() const { return m_pGeometry.Get(); }
    qCMaterial* GetMaterial() const { return m_pMaterial.Get(); }
    qCTexture* GetTexture() const { return m_pTexture.Get(); }
    qCMaterialOverride const& GetMaterialOverride() const { return m_oMatOverride; }
    qSTriangleMesh const& GetBakedMesh() const { return m_oBakedMesh; }
    bool IsBaked() const { return m_bBaked; }
    unsigned int GetBuildCount() const { return m_uBuildCount; }
    qCMatrix4 const& GetWorldMatrix() const { return m_m4World; }

    // Script methods beside the game object's.
    void Sc_SetDecalVisible(bool a_b) { SetVisible(a_b); }
    void Sc_ToggleDecalVisibility() { SetVisible(!IsVisible()); }
    void Sc_ShowDecal() { SetVisible(true); }
    void Sc_HideDecal() { SetVisible(false); }
    bool Sc_IsDecalVisible() const { return IsVisible(); }

    // Stored.
    bool m_bBake = true;                                // cooking stores the computed mesh
    bool m_bVertexColors = false;                       // the receivers' vertex colours tint the decal
    qCColor m_cColor{1.0f, 1.0f, 1.0f, 1.0f};
    float m_fSize = 1.0f;                               // half-width before the rectangle scale
    float m_fAspectRatio = 1.0f;
    float m_fDepth = 1.0f;                              // along local +Z
    float m_fNormalOffset = 0.05f;                      // lift; half of it is the flatness tolerance
    float m_fAngle = 0.0872665f;                        // facing tolerance, radians
    qCTResourceRef<qCTexture> m_rrTexture;
    qCTResourceRef<qCMaterial> m_rrMaterial;
    qCTString<char> m_sRenderPassName;
    bool m_bRunTimeBuild = false;                       // receivers from the whole scene, rebuilt at every registration
    qCVec2 m_v2TexRectSize{1.0f, 1.0f};
    qCVec2 m_v2TexRectCenter{0.5f, 0.5f};
    bool m_bForceQuad = false;
    bool m_bCastsShadow = false;
    bool m_bReceivesShadow = true;
    bool m_bSelfIllum = false;

private:
    void _ApplyPassOverrideToMaterial();
    bool _SerializeBakedBlock(qISerializer& a_roSerializer);
    void _DestroyNode();
    void _UpdateWorldMatrix();

    qCBasic3dGraphNode* m_pNode = nullptr;              // owned while registered
    qCGraphic3dObject* m_pGraphic = nullptr;            // owned while registered
    qCRenderPass* m_pRenderPass = nullptr;              // not owned
    qCTResourcePtr<qCMeshBuffer> m_pMeshBuffer;
    qCTResourcePtr<qCGeometry> m_pGeometry;
    qCTResourcePtr<qCMaterial> m_pMaterial;
    qCTResourcePtr<qCTexture> m_pTexture;
    qCMaterialOverride m_oMatOverride;
    qSTriangleMesh m_oBakedMesh;
    bool m_bBaked = false;                              // the baked mesh still waits for its first build
    unsigned int m_uBuildCount = 0;
    qCVec3 m_v3InitialPos{0.0f, 0.0f, 0.0f};
    qCQuaternion m_qInitialRot;
    qCMatrix4 m_m4World;
};
