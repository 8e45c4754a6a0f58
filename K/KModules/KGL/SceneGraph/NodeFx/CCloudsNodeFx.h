// The clouds (11, 33): a field of up to 100 clusters of textured particles
// around the camera, made at random from the current weather preset. The
// weather sets and changes the preset; the field is data the clouds' tank
// update draws from. It owns no mirror entity and its frame update is empty.
#pragma once

#include <cstdint>

#include "K/KModules/KGL/SceneGraph/NodeFx/INodeFx.h"

class CGeometry;

// Words 0 to 12 of a weather preset, 52 bytes.
struct SCloudsWeatherPreset
{
    float m_fHeight = 0.0f;         // of the field above the camera
    float m_fCentreSpread = 0.0f;   // vertical, of the cluster centres
    float m_fSizeBase = 0.0f;
    float m_fSizeSpread = 0.0f;
    float m_fSpreadXZ = 0.0f;       // of the particles around their cluster
    float m_fSpreadY = 0.0f;
    float m_fUnused = 0.0f;
    float m_fRotation = 0.0f;       // of the field around y, radians
    uint32_t m_ui32Clusters = 0;
    uint32_t m_ui32PerCluster = 0;  // particles per cluster, base
    uint32_t m_ui32PerClusterSpread = 0;
    uint8_t m_au8ColorPlusX[4] = {0, 0, 0, 0};   // R, G, B, A
    uint8_t m_au8ColorMinusX[4] = {0, 0, 0, 0};
};
static_assert(sizeof(SCloudsWeatherPreset) == 52, "a weather preset is 13 words");

class CCloudsNodeFx : public INodeFx
{
public:
    static constexpr unsigned c_uIdent = KMakeIdent(11, 33);
    static constexpr uint32_t c_u32MaxClusters = 100;
    static constexpr uint32_t c_u32MaxParticles = 10;  // per cluster
    static constexpr uint8_t c_u8FlagOn = 0x1;

    struct SParticle
    {
        float m_afOffset[3];
        float m_fSize;
        float m_fU;
        float m_fV;
    };
    struct SCluster
    {
        float m_afCentre[3];
        float m_fAlpha;
        uint32_t m_ui32Count;
        SParticle m_aParticles[c_u32MaxParticles];
    };

    CCloudsNodeFx();

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || INodeFx::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassID() const override { return 33; }
    void Destroy() override { CNode::Destroy(); }
    int RecursiveRegistration(ESerializationType a_eType) override { return CNode::RecursiveRegistration(a_eType); }
    int PostLoad(ESerializationType a_eType) override { return CNode::PostLoad(a_eType); }
    int Save(IKFile* a_pFile, ESerializationType a_eType) override { return CNode::Save(a_pFile, a_eType); }
    // The node, then the half width, the setting word and the base preset;
    // type 0 also the particle geometry. All three presets become the base.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    void UpdateAndExtract(IAccumulator**, IKTime*) override {}

    void ActivateClouds(bool a_bOn);
    void CreateRandomCluster(uint32_t a_uIndex, bool a_bAtEdge, bool a_bVisible);  // above 99: nothing
    void SetPreset(SCloudsWeatherPreset const* a_pPreset);
    void ChangePreset(SCloudsWeatherPreset const* a_pPreset, float a_fDuration);
    void AskRemoveLastClusters(uint32_t a_uCount);
    void CloudsUpdate(IKTime*) {}
    // Every cluster's particles written into the clouds' tank around the main
    // camera; clusters and particles beyond the tank are left out.
    void ParticlesUpdate();

    // M - N + trunc(2 q N / 65536), at most 10, at least 1.
    static uint32_t ClusterParticleCount(uint32_t a_u32Base, uint32_t a_u32Spread, uint32_t a_u32Q);

    CGeometry* m_pParticleGeometry = nullptr;
    SCluster m_aClusters[c_u32MaxClusters];
    SCloudsWeatherPreset m_Current;
    SCloudsWeatherPreset m_Base;
    SCloudsWeatherPreset m_Target;
    float m_fHalfWidth = 0.0f;
    uint32_t m_ui32SettingWord = 0;
    uint32_t m_ui32WantedClusters = 0;
    uint32_t m_ui32ClusterCount = 0;
    float m_fBlend = 1.0f;
    float m_fBlendSpeed = 0.0f;
    uint8_t m_ui8Flags = 0;
};
