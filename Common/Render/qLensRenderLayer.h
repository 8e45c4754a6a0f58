// The lens render layer: screen-space flare quads grouped by (material,
// texture, occlusion flag), one dynamic mesh and one additive draw per
// group. The layer does not own its quads: owners remove them before it goes.
#pragma once

#include "Common/Containers/qFreeList.h"
#include "Common/Containers/qNodeList.h"
#include "Common/Render/qMaterial.h"
#include "Common/Render/qMeshBuffer.h"
#include "Common/Render/qRenderPipeline.h"
#include "Common/Render/qRenderTarget.h"
#include "Common/Render/qShaderParamSet.h"
#include "Common/Render/qTexture.h"

class qCCamera;
class qCLensMaterialRenderQuadList;
class qCLensRenderLayer;
class qCTextureShaderParam;

class qILensRenderQuad : public qCTNodeListNode<qILensRenderQuad, 0>
{
public:
    qILensRenderQuad() = default;
    qILensRenderQuad(qILensRenderQuad const&) = delete;
    qILensRenderQuad& operator=(qILensRenderQuad const&) = delete;
    virtual ~qILensRenderQuad();            // leaves its layer if it is still in one

    // Appends the quad's clip-space geometry (mesh, view-projection, camera,
    // aspect, depth target, occlusion flag); the base appends nothing.
    virtual void BuildMesh(qSTriangleMesh&, qCMatrix4 const&, qCCamera const&, float,
                           qCTResourcePtr<qCRenderTarget> const&, bool) const
    {
    }

    // Told by a layer that is destroyed with the quad still in it, once the
    // quad has left it: an owner that remembers the layer forgets it here.
    virtual void _OnLayerDestroyed(qCLensRenderLayer&) {}

    // Each stores, then moves the quad to the list of its new key.
    void SetMaterial(qCTResourcePtr<qCMaterial> const& a_pMaterial);
    void SetTexture(qCTResourcePtr<qCTexture> const& a_pTexture);
    void SetMaterialAndTexture(qCTResourcePtr<qCMaterial> const& a_pMaterial, qCTResourcePtr<qCTexture> const& a_pTexture);

    qCLensRenderLayer* m_pLayer = nullptr;
    qCLensMaterialRenderQuadList* m_pQuadList = nullptr;
    qCTResourcePtr<qCMaterial> m_pMaterial;
    qCTResourcePtr<qCTexture> m_pTexture;
};

class qCLensMaterialRenderQuadList
{
public:
    qCLensMaterialRenderQuadList() = default;

    // Rebuilds the mesh from every quad and draws it once, additively.
    void Render(qCMatrix4 const& a_mViewProj, qCCamera const& a_roCamera, float a_fAspect,
                qCTResourcePtr<qCRenderTarget> const& a_rpDepth);

    bool m_bOcclusion = false;
    qCTResourcePtr<qCMaterial> m_pMaterial;
    qCTResourcePtr<qCTexture> m_pTexture;
    qCShaderParamSet m_oParams;
    qCTextureShaderParam* m_pTextureParam = nullptr;
    qCTNodeList<qILensRenderQuad, 0> m_lQuads;
    qCTResourcePtr<qCMeshBuffer> m_pMesh;   // made on the first render
};

class qCLensRenderLayer : public qCDependantRenderLayer
{
    qDECLARE_CLASS(qCLensRenderLayer, qCDependantRenderLayer, 75659930)

public:
    static void StaticConstructor(qCMetaClass&) {}
    unsigned int GetClassId() const override { return c_uClassId; }

    qCLensRenderLayer();
    qCLensRenderLayer(qCLensRenderLayer const&) = delete;
    ~qCLensRenderLayer() override;          // every quad must have left

    void Render(qCRenderPipeline& a_roPipeline, qCGfxView const& a_roView) override;

    void AddQuad(qILensRenderQuad& a_roQuad, bool a_bOcclusion);   // at the head of its list
    void RemoveQuad(qILensRenderQuad& a_roQuad);                   // an emptied list is freed
    void SetDepthBuffer(qCTResourcePtr<qCRenderTarget> const& a_rpTarget) { m_pDepthBuffer = a_rpTarget; }

    qCLensMaterialRenderQuadList* _TryFindMatQuadList(qCTResourcePtr<qCMaterial> const& a_pMaterial,
                                                      qCTResourcePtr<qCTexture> const& a_pTexture) const;
    qCLensMaterialRenderQuadList& _FindOrCreateMatQuadList(qCTResourcePtr<qCMaterial> const& a_pMaterial,
                                                           qCTResourcePtr<qCTexture> const& a_pTexture, bool a_bOcclusion);
    void _QuadMaterialOrTextureChanged(qILensRenderQuad& a_roQuad);
    // Move a quad of this layer to the list of the new key without storing it
    // in the quad; a quad of no or another layer is left alone.
    void _ChangeQuadMaterial(qILensRenderQuad& a_roQuad, qCTResourcePtr<qCMaterial> const& a_pMaterial);
    void _ChangeQuadTexture(qILensRenderQuad& a_roQuad, qCTResourcePtr<qCTexture> const& a_pTexture);

    qCTFreeList<qCLensMaterialRenderQuadList> m_oQuadLists;
    qCCamera const* m_pCamera = nullptr;    // borrowed
    qCTResourcePtr<qCRenderTarget> m_pDepthBuffer;

private:
    void _MoveQuad(qILensRenderQuad& a_roQuad, qCLensMaterialRenderQuadList& a_roTo);
};
