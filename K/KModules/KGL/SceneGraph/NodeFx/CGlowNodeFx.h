// The glow node (11, 11): a node effect that fills the sprites of its
// particle tank, one glow at the node or one per stored point, fading and
// shrinking as they turn away from the camera, flickering at random. It owns
// no mirror entity.
#pragma once

#include <cstdint>

#include "K/KModules/KGL/SceneGraph/NodeFx/INodeFx.h"

class CTexture;

class CGlowNodeFx : public INodeFx
{
public:
    static constexpr unsigned c_uIdent = KMakeIdent(11, 11);

    enum EGlowFlag : uint32_t
    {
        eFlagFacing = 0x80,
        eFlagPerPoint = 0x100,
        eFlagSizeFollows = 0x200,
        eFlagAlphaFollows = 0x400,
        eFlagRotationFollows = 0x800,
        eFlagWorldPlacement = 0x1000,
        eFlagFlicker = 0x2000,
        eFlagUniformFlicker = 0x4000,
    };

    ~CGlowNodeFx() override;
    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || INodeFx::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassID() const override { return 11; }
    void Destroy() override;  // the point arrays, then the node's
    int RecursiveRegistration(ESerializationType a_eType) override { return CNode::RecursiveRegistration(a_eType); }
    int Save(IKFile*, ESerializationType) override { return 1; }  // writes nothing
    // The node, then the glow's fields; a count the file cannot hold fails,
    // and a failed load keeps no array.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    // Extracted as a node effect; then, when stamped this frame and the time
    // runs, the tank's sprites.
    void UpdateAndExtract(IAccumulator** a_ppAccumulators, IKTime* a_pTime) override;
    void UplyParams() {}

    CTexture* m_pTexture = nullptr;
    CVector3* m_pPositions = nullptr;     // one allocation: positions, normals, world normals
    CVector3* m_pNormals = nullptr;
    CVector3* m_pWorldNormals = nullptr;
    float m_fSize = 0.0f;
    uint32_t m_ui32PointCount = 0;
    uint8_t m_au8Color[4] = {0, 0, 0, 0};  // R, G, B, A
    float m_fSizeFlickerThreshold = 0.0f;
    float m_fSizeFlickerAmplitude = 0.0f;
    float m_fAlphaFlickerThreshold = 0.0f;
    uint8_t m_ui8AlphaFlickerBase = 0;
    uint8_t m_ui8AlphaFlickerRange = 0;

private:
    void FreePoints();
    void UpdatePerPoint(struct LpAtomic* a_pTank, CVector3 const& a_vCamera, uint32_t a_uCount);
    void UpdateSingle(struct LpAtomic* a_pTank, CVector3 const& a_vCamera);
    void FlickerSingle(struct LpAtomic* a_pTank);
};
