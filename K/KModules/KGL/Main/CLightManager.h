// The light manager (13, 36) and light sets (13, 37). A set lights one region
// of a level with five components (one ambient, four directional) recomputed
// every frame from the scene lights whose boxes reach its box; the manager
// owns the level's sets and the scene library's five light objects through
// which a set is applied to drawing. Under the null device those objects stay
// black and, during the frame, out of the world.
#pragma once

#include <cstdint>

#include "K/KBasic/CBBox.h"
#include "K/KModules/KGL/Main/IRendableObject.h"

class CLightComponent;
class CSGLeaf;
class CSGLight;
struct LpLight;

class CLightSet : public IKSerializable
{
public:
    static constexpr unsigned c_uIdent = KMakeIdent(13, 37);
    static constexpr uint32_t c_u32Components = 5;
    static constexpr uint32_t c_u32InitialLevels = 10;
    static constexpr uint32_t c_u32ListGrowth = 10;  // levels and per-level lists grow by this

    enum EMode : uint32_t
    {
        eModeEverything = 0,  // every accumulated light counts fully
        eModeFixedBox = 1,
        eModeFollowLeaf = 2,
        eModeFollowCamera = 3,
    };

    // One occlusion level: the lights accumulated at it and their ratios,
    // two lists of one count. Emptying keeps the room.
    struct SLevel
    {
        float* m_pRatios = nullptr;
        CSGLight const** m_ppLights = nullptr;
        uint32_t m_u32Count = 0;
        uint32_t m_u32Capacity = 0;
    };

    CLightSet() = default;
    ~CLightSet() override;
    CLightSet(CLightSet const&) = delete;
    CLightSet& operator=(CLightSet const&) = delete;

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKSerializable::IsKindOfClass(a_uIdent);
    }
    void Destroy() override {}
    unsigned GetClassType() const override { return 13; }
    unsigned GetClassID() const override { return 37; }
    int RecursiveRegistration(ESerializationType a_eType) override;
    int Save(IKFile* a_pFile, ESerializationType a_eType) override;
    // Mode, local box, followed leaf, five components; type 0 then starts the
    // per-frame data and blackens the components. 0 when short or of a wrong kind.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;

    bool InitializeData();  // exactly ten empty levels; false when out of memory
    void PreUpdate(IKTime* a_pTime);
    void Update(IKTime* a_pTime);
    void AccumulateLight(CSGLight const* a_pLight);
    float ComputeIntersectionRatio(CBBox const& a_Box) const;
    void UpdateLightSetWorldPosition();
    void RecursiveComputeLighSetParams(unsigned a_uLevel, uint32_t a_eBoxType);
    void SetFollowedLeaf(CSGLeaf const* a_pLeaf);
    void SetFollowCamera();
    bool ResizeOcclusionLevelVectors(unsigned a_uLevel);  // until there are a_uLevel + 1 levels

    uint32_t GetMode() const { return m_ui32Mode & 3; }
    uint32_t GetLevelCount() const { return m_u32NbLevels; }
    SLevel const& GetLevel(uint32_t a_u32Level) const { return m_pLevels[a_u32Level]; }

    uint32_t m_ui32Mode = eModeEverything;
    SLevel* m_pLevels = nullptr;
    uint32_t m_u32NbLevels = 0;
    int32_t m_ai32HighestLevel[2] = {-1, -1};  // per light box type; -1: nothing accumulated
    CLightComponent* m_apComponents[c_u32Components] = {};
    CBBox m_oLocalBox{{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};
    CBBox m_oWorldBox{{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};
    float m_fWorldBoxVolume = 0.0f;
    CSGLeaf* m_pFollowedLeaf = nullptr;

private:
    void EmptyLevels(uint32_t a_u32Levels);
    void FreeLevels();
};

class CLightManager : public IRendableObject
{
public:
    static constexpr unsigned c_uIdent = KMakeIdent(13, 36);
    static constexpr unsigned c_uDirectionalLights = 4;

    CLightManager();   // becomes g_pLightManager
    ~CLightManager() override;  // g_pLightManager cleared when it is this one
    CLightManager(CLightManager const&) = delete;
    CLightManager& operator=(CLightManager const&) = delete;

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IRendableObject::IsKindOfClass(a_uIdent);
    }
    void Destroy() override;  // the base's, then the set array
    unsigned GetClassID() const override { return 36; }
    int RecursiveRegistration(ESerializationType a_eType) override;
    int Save(IKFile*, ESerializationType) override { return 1; }
    // The renderable part; type 0: N, then N sets (N = 0 keeps the array).
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    int PostLoad(ESerializationType) override { return 1; }
    unsigned GetSerializationFlags() const override { return 0; }
    void PreUpdate(IKTime* a_pTime) override;
    void UpdateAndExtract(IAccumulator** a_ppAccumulators, IKTime* a_pTime) override;
    void Render(IKTime*) override {}
    bool CanBeUpdated() override;  // not while the renderer's 3D pass is suspended

    virtual void InitializeManager();
    virtual void DestroyManager();
    void AccumulateLight(CSGLight const* a_pLight);
    void ApplyLightSet(CLightSet const* a_pSet);
    // The lights the player group keeps lit by: the ambient light object and
    // the array of the four directional light objects, which the manager owns
    // from InitializeManager to DestroyManager. Either may be null before.
    void GetPersistentLights(void** a_ppLights, void** a_ppAux);

    uint32_t GetLightSetCount() const { return m_u32NbLightSets; }
    CLightSet* GetLightSet(uint32_t a_u32Index) const
    {
        return a_u32Index < m_u32NbLightSets ? m_ppLightSets[a_u32Index] : nullptr;
    }
    LpLight* GetAmbientLight() const { return m_pAmbientLight; }
    LpLight* GetDirectionalLight(unsigned a_u) const { return a_u < c_uDirectionalLights ? m_apDirectionalLights[a_u] : nullptr; }
    CLightSet const* GetAppliedLightSet() const { return m_pAppliedLightSet; }

    CLightSet** m_ppLightSets = nullptr;  // malloc'd
    uint32_t m_u32LightSetsCapacity = 2;
    uint32_t m_u32NbLightSets = 0;
    CLightSet const* m_pAppliedLightSet = nullptr;
    LpLight* m_pAmbientLight = nullptr;
    LpLight* m_apDirectionalLights[c_uDirectionalLights] = {};
};

extern CLightManager* g_pLightManager;
