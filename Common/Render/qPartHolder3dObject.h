// A scene object that owns one particle tank and one material: game code
// fills the tank directly and the object draws it as one particle primitive
// from the render cache's holder list. Main thread only. Base of the
// particle emitter object.
#pragma once

#include "Common/Render/q3dObject.h"
#include "Common/Render/qMaterial.h"
#include "Common/Render/qParticleTank.h"

class qCTexture;

class qCPartHolder3dObject : public qI3dObject
{
    qDECLARE_CLASS(qCPartHolder3dObject, qI3dObject, 7864456)

public:
    static void StaticConstructor(qCMetaClass&) {}
    unsigned int GetClassId() const override { return c_uClassId; }
    qCPartHolder3dObject();                 // with a tank of its own
    ~qCPartHolder3dObject() override = default;

    unsigned int RequestParticle() { return m_pTank->RequestParticle(); }
    unsigned int RequestParticle(qCVec3 const& a_vPos, float a_fHalfSize)
    {
        return m_pTank->RequestParticle(a_vPos, a_fHalfSize);
    }
    qCParticleTankSprite& GrabParticle(unsigned int a_u) { return m_pTank->m_vSprites[a_u]; }
    qCParticleTankSprite const& GetParticle(unsigned int a_u) const { return m_pTank->m_vSprites[a_u]; }
    void KillParticle(unsigned int a_u);    // the bounds empty with the last one
    void ClearParticles();
    void RecomputeParticlesBounding();
    unsigned int GetLivingParticleCount() const { return m_pTank->m_uLivingCount; }
    void SetMaxParticleSize(float a_fSize);
    // The texture on "u_diffuse" of the held material, or of a new additive,
    // two-sided vertex-colour material.
    void CreateOrSetDefaultMaterial(qCTResourcePtr<qCTexture> const& a_rpTexture);
    void InsertToPipeline(qIDrawPrimitiveHandler& a_roHandler, qI3dGraphNode& a_roNode);
    bool Serialize(qISerializer& a_roSerializer, char const* a_szName);   // the tank; bounds follow it
    // The render cache's function for its holder list (installed at start-up).
    static void _InsertFromRenderCache(qI3dObject& a_roObject, qIDrawPrimitiveHandler& a_roHandler,
                                       qI3dGraphNode& a_roNode);

    qCTResourcePtr<qCMaterial> m_pMaterial;
    qCTResourcePtr<qCParticleTank> m_pTank;
    qCParticleRenderData m_oRenderData;     // what the primitive points at
};

// The lighting, receives and casts flags of a particle primitive drawn with
// this material on this node.
void qParticlePrimitiveFlags(qCMaterial const& a_roMaterial, qI3dGraphNode const& a_roNode, bool& a_rbLighting,
                             bool& a_rbReceives, bool& a_rbCasts);
