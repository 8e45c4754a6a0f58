// The fog box (11, 26): a node effect with a pool of fog spots ("subs"),
// each a matrix a game object takes and moves; each taken sub is shown by
// one mirror entity the host keeps at the sub's place. The particle-tank fog
// parameters are stored and saved; nothing here draws.
#pragma once

#include <cstdint>
#include <vector>

#include "K/KBasic/CMatrix34.h"
#include "K/KModules/KGL/SceneGraph/NodeFx/INodeFx.h"

class CTexture;

class CFogBoxNodeFx : public INodeFx
{
public:
    static constexpr unsigned c_uIdent = KMakeIdent(11, 26);
    static constexpr uint32_t c_u32UvCount = 72;
    static constexpr uint32_t c_u32ColorKeyCount = 8;
    static constexpr uint32_t c_u32ResetSubsFlag = 0x200;
    static constexpr uint32_t c_u32NoIndex = 0xFFFFFFFFu;

    struct SSub
    {
        CMatrix34* m_pMatrix = nullptr;  // owned
        IKSerializable* m_pOwner = nullptr;
        float m_fValue = 1.0f;
    };
    struct SColorKey
    {
        float m_fKey = 1.0f;
        float m_fValue = 0.0f;
        uint32_t m_u32Color1 = 0xFFFFFFFFu;
        uint32_t m_u32Color2 = 0xFFFFFFFFu;
    };
    struct SParticle
    {
        float m_afStart[3];
        float m_afCurrent[3];
        float m_fSpeed;
    };

    CFogBoxNodeFx() = default;
    ~CFogBoxNodeFx() override;

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || INodeFx::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassID() const override { return 26; }
    void Destroy() override;  // the node's, every entity despawned, the tables and every sub's matrix
    unsigned MessageProc(unsigned short a_u16Id, void* a_pData) override;  // 0x1A00, 0x1A01 handled: 0
    int RecursiveRegistration(ESerializationType a_eType) override { return CNode::RecursiveRegistration(a_eType); }
    int Save(IKFile* a_pFile, ESerializationType a_eType) override;  // type 0: the fog's fields only
    // The node; type 0: the fog's fields. Tables longer than the fog's own
    // keep their first entries; a failed load keeps no sub or table.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    int PostLoad(ESerializationType a_eType) override;
    int GetInfo(IKInfo*, EGetInfoRequestType) override { return 1; }
    char const* GetModelName() const override;  // the node's name; empty without one
    void UpdateAndExtract(IAccumulator**, IKTime*) override {}

    bool HasEntity() const override { return !m_Entities.empty(); }
    bool HasEntity(qCSpawnable const* a_pEntity) const override { return GetEntityIndex(a_pEntity) != c_u32NoIndex; }
    CVector3 GetEntityPos(qCSpawnable const* a_pEntity) const override;  // its sub's position, as stored
    CVector3 GetEntityDir(qCSpawnable const* a_pEntity) const override;  // its sub's "at" row
    // Without settings nothing, asked again next time; components are not checked.
    void CreateEntity(CVector3 const& a_vPosition, CVector3 const& a_vDirection) override;
    // An entity that ended itself: its slot kept, null, so that no later
    // entity made at its address is taken for it.
    void RemoveEntity(qCSpawnable const* a_pEntity) override;

    virtual SKMirrorEntitySettings const* GetMirrorEntitySettings();  // by the node's name

    // The owner's sub (its value updated), a new one (identity, entity made),
    // or null when the pool is full.
    CMatrix34* InternSwitchOn(IKSerializable* a_pOwner, float a_fValue);
    void ExternSwitchOn();                   // the entity of sub number (entity count)
    void ExternSwitchOff(uint32_t a_uIndex);  // despawned and removed; the sub stays taken
    uint32_t GetEntityIndex(qCSpawnable const* a_pEntity) const;
    uint32_t ResetAllDynamicSubs();  // owners forgotten; the sub count
    void ReInitializeData();
    void ResetColor() {}
    void UpdateFogBoxNodeFx() {}
    void InitUpdate() {}

    // The particle-tank fog, on the tank of the fog's geometry (nothing of the
    // system runs them). Records past the particle table and sprites past the
    // tank are left out.
    void PositionInitialize();      // at random in the box, with a random speed
    void WindPositionInitialize();  // the same; nothing without a geometry
    void RegularlyInitialize();     // on the grid, once per sub in use
    void TrajectoryInitialize();    // circles: angles around, radii at random
    void RotationInitialize();      // nothing without the rotations
    // The next frame of the texture animation (columns x rows frames, at most
    // the frame table's) as the tank's texture-coordinate pair.
    void AdvanceAnimUV();

    float m_fBoundingRadius = 0.0f;
    SSub* m_pSubs = nullptr;
    uint32_t m_ui32SubsInUse = 0;
    uint32_t m_ui32SubCount = 0;
    CTexture* m_pTexture = nullptr;
    CGeometry* m_pGeometry = nullptr;
    uint32_t m_ui32ParticlesPerSub = 0;
    uint32_t m_ui32ParticleCount = 0;
    uint32_t m_ui32SettingWord1 = 0;
    CVector3 m_vHalfExtents;
    float m_afParticleSize[2] = {0.0f, 0.0f};
    float m_fRestartMarker = 0.0f;
    uint32_t m_ui32SettingWord2 = 0;
    float m_afUvs[2 * c_u32UvCount] = {};
    static constexpr uint32_t c_u32FrameCount = 36;
    // Frame f shows pairs 2f and 2f + 1 of the table (its two corners).
    uint8_t m_au8FrameTable[c_u32FrameCount] = {0,  2,  4,  6,  8,  10, 12, 14, 16, 18, 20, 22,
                                                24, 26, 28, 30, 32, 34, 36, 38, 40, 42, 44, 46,
                                                48, 50, 52, 54, 56, 58, 60, 62, 64, 66, 68, 70};
    uint8_t m_ui8AnimFrame = 0;
    uint8_t m_ui8AnimColumns = 0;
    uint8_t m_ui8AnimRows = 0;
    uint8_t m_ui8Distribution = 0;
    uint8_t m_ui8SettingByte = 0;
    uint8_t m_au8Grid[3] = {0, 0, 0};
    uint32_t m_ui32SettingWord3 = 0;
    SColorKey m_aColorKeys[c_u32ColorKeyCount];
    std::vector<SParticle> m_Particles;  // distribution other than 1
    float m_afDistance[2] = {0.0f, 0.0f};  // base, spread
    float m_afSecondRotation[2] = {0.0f, 0.0f};
    float m_afFirstRotation[2] = {0.0f, 0.0f};
    std::vector<float> m_Rotations;  // first, second per particle; never made by the fog box
    std::vector<float> m_Angles;  // distribution 1
    std::vector<float> m_Radii;   // distribution 1
    uint32_t m_aui32SettingWords[3] = {0, 0, 0};
    float m_fReferenceLevel = 0.0f;
    float m_afLevel[3] = {0.0f, 0.0f, 0.0f};  // level, factor, extra
    std::vector<qCSpawnable*> m_Entities;      // entity i shows sub i
    SKMirrorEntitySettings const* m_pEntitySettings = nullptr;

private:
    void FreeFog();
};
