// The particle geometry (10, 1): a geometry whose atomic is a particle tank
// or a standard-particle emitter. Drawn with culling off and blended through
// the tank's own blend settings. Files carry it only while the program-wide
// switch is on; with it off a load reads nothing and leaves no atomic.
#pragma once

#include <cstdint>

#include "K/KModules/KGL/Geometry/CGeometry.h"

// Off in the program: particle geometries are then skipped at load.
extern bool g_bLoadParticleGeometry;

class CParticleGeometry : public CGeometry
{
public:
    static constexpr unsigned c_uClassID = 1;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);

    // Particle data flags: bits 0-8 per-particle arrays, 9-15 constants, 16
    // opens the data block without adding to it.
    static constexpr uint32_t c_u32PerParticleBits = 0x1FF;
    static constexpr uint32_t c_u32DataBits = 0x1FFFF;

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || CGeometry::IsKindOfClass(a_uIdent);
    }
    void Destroy() override;  // under the renderer's update-and-extract mutex
    unsigned GetClassID() const override { return c_uClassID; }
    // 1 at once with the switch off; else the geometry, then (type 0) the
    // particle block. 0 on bad data, leaving no atomic made here.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;

    void Render(IKTime* a_pTime) override;  // the atomic's own callback with culling off
    void UpdateProperties() override;       // accumulator column 6 (7 for blend 2), tank blend functions
    void GetRenderingProperties(bool& a_rbTranslucent, unsigned char& a_rucAlpha, bool& a_rbAlphaTest,
                                CMaterial::EBlendMode& a_reBlendMode) override;
    LwSphere const* GetWorldUpdatedBoundingSphere(CNode const* a_pNode) override;
    // Null without atomic; a tank's geometry, or the geometry of an emitter's
    // tank, made by one zero-step update when the emitter has none yet.
    LpGeometry* FindLpGeometry() override;
    virtual bool UnlockGeometry();  // the tank unlocked; true without atomic

    // The tank's local sphere from its active particles' matrix positions /
    // positions: the bounds' midpoint, (largest distance + 1) x 1.1.
    void ComputeBoundingSphereWithFlagMatrix();
    void ComputeBoundingSphereWithFlagPosition();

    uint32_t m_ui32ParticleDataFlags = 0;

private:
    int LoadParticleBlock(IKFile* a_pFile);
    bool LoadTankData(IKFile* a_pFile);
    void SetTankBlendFunctions(LpAtomic* a_pTank);
    void ComputeBoundingSphere(uint32_t a_u32Kind);
};
