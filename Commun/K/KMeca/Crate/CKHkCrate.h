// Crate stacks on crate beacons. A fixed set of crate hooks and a fixed pool
// of crate leaves serve many more beacons: the component hands the hooks to
// the beacons the camera sees, nearest first, each hook builds its stack from
// pooled leaves, lets crates above a broken one fall and land, turns the top
// into a ground, and writes what broke into the beacon's bits, so a broken
// crate stays broken wherever its hook goes. Nothing is allocated after load.
#pragma once

#include <cstdint>

#include "Commun/K/KMeca/Hook/IKHkMeca.h"
#include "K/KBasic/CVector3.h"
#include "K/KCore/IKBaseGroup.h"
#include "K/KCore/IKModule.h"
#include "K/KServices/KServiceCamera/CKCameraQuakeDatas.h"

class CDynamicGround;
class CKBeaconSet;
class CKGrpCrate;
class CKMecaOutlet;
class CKSoundDictionaryID;
class CKSrvBeacon;
class CParticlesNodeFx;
class CSGBranch;
class CSGLeaf;
class ICollisionMesh;
class IKBoundingVolume;
class IKProjectileType;

// The crate beacons' dynamic field: crates left (3 bits), bonuses left (3), attached.
namespace kcrate
{
constexpr uint32_t c_u32FieldLeft = 0;
constexpr uint32_t c_u32FieldBonuses = 3;
constexpr uint32_t c_u32FieldAttached = 6;
constexpr uint32_t c_u32FieldBits = 7;
constexpr uint32_t c_u32NoBeacon = 0xFFFFFFFFu;
constexpr unsigned c_uMaxCrates = 7;
constexpr unsigned c_uLayouts = 8;

// The crate word of a record: count, bonuses, layout, kind index.
inline unsigned WordCount(uint16_t a_u16Word) { return a_u16Word & 7u; }
inline unsigned WordBonuses(uint16_t a_u16Word) { return (a_u16Word >> 3) & 7u; }
inline unsigned WordLayout(uint16_t a_u16Word) { return (a_u16Word >> 6) & 7u; }
inline unsigned WordKind(uint16_t a_u16Word) { return (a_u16Word >> 9) & 3u; }
}  // namespace kcrate

class CKCrateCpnt : public IKComponent
{
public:
    static constexpr unsigned c_uClassType = 6;
    static constexpr unsigned c_uClassID = 5;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);  // 326
    enum EFlag : uint16_t
    {
        eFlagResetOnFirstLoad = 0x01,
        eFlagObstaclesDue = 0x02,
        eFlagBreakQuake = 0x04,
        eFlagImpactQuake = 0x08,
        eFlagChain = 0x10,
    };
    enum ESound : unsigned
    {
        eSoundLanding = 4,
        eSoundImpact = 5,
    };

    CKCrateCpnt();
    ~CKCrateCpnt() override = default;
    CKCrateCpnt(CKCrateCpnt const&) = delete;
    CKCrateCpnt& operator=(CKCrateCpnt const&) = delete;

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKComponent::IsKindOfClass(a_uIdent);
    }
    void Destroy() override;  // the pool forgotten, both quakes' keys freed
    unsigned GetClassType() const override { return c_uClassType; }
    unsigned GetClassID() const override { return c_uClassID; }
    // Contacts 0x300/0x301 (3 at the first pair without a crate's volume),
    // beacon records 0x1000/0x1001 and the beacon service's 0x1002 to 0x1004; others 1.
    unsigned MessageProc(unsigned short a_usMessage, void* a_pData) override;
    int RecursiveRegistration(ESerializationType a_eType) override;
    int Save(IKFile* a_pFile, ESerializationType a_eType) override;
    // Type 0 only; 0 at the first short read or a reference of another kind.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    int PostLoad(ESerializationType a_eType) override;  // 0 when the pool's chain loops

    virtual void OnStart();
    virtual void OnUpdate(IKTime* a_pTime);
    virtual bool OnCollision(IKBoundingVolume const* a_pHitter, IKBoundingVolume const* a_pCrate);
    virtual void AddCrateBrake(CVector3 const* a_pPosition, CVector3 const* a_pImpact);
    virtual void AddCrateImpact(CVector3 const* a_pPosition);

    void StartChainDestruction(CVector3 const& a_vPosition);
    void SetBeaconsPathfinding(bool a_bPut) const;
    void ResetBeacons(unsigned char a_u8Sector) const;
    // Steps 3 to 7 of the frame over the seen sets (nearest first) and the
    // unseen ones, chained through m_pNext; a_pLeaderGround is spared.
    void PlaceOnSets(CKSrvBeacon const* a_pService, CKBeaconSet* a_pSeen, CKBeaconSet* a_pUnseen,
                     ICollisionMesh const* a_pLeaderGround);

    CSGLeaf* TakeLeaf();               // the pool's head; null when it is empty
    void GiveLeaf(CSGLeaf* a_pLeaf);   // hidden, at the head, its volume ours and asleep
    IKBoundingVolume* LeafVolume(CSGLeaf const* a_pLeaf) const;  // its first child volume

    CKGrpCrate* m_pCrateGroup = nullptr;
    CParticlesNodeFx* m_pBreakFx = nullptr;
    CKSoundDictionaryID* m_pSounds = nullptr;
    IKProjectileType* m_pDebrisType = nullptr;
    CSGLeaf* m_lFreeCrates = nullptr;  // linked through the leaves' sibling links
    CKCameraQuakeDatas m_aQuakes[2];
    uint8_t m_uBeaconType = 0;
    float m_fCrateHeight = 0.0f;
    float m_fGravity = 0.0f;
    float m_fLandingSpeed = 0.0f;
    float m_fChainRadius = 0.0f;
    float m_fChainMaxDelay = 0.0f;
    float m_fDebrisSpeed = 0.0f;
    uint8_t m_uDebrisCount = 0;
    float m_aLayoutPositions[kcrate::c_uLayouts][kcrate::c_uMaxCrates][2] = {};  // x, z
    float m_aLayoutAngles[kcrate::c_uLayouts][kcrate::c_uMaxCrates] = {};
    int32_t m_aiBonusKinds[4] = {-1, -1, -1, -1};
    uint16_t m_usCrateFlags = 0;
    uint8_t m_bBeaconsChanged = 0;
    CKMecaOutlet* m_pOutlet;  // the live services unless a test puts its own

private:
    unsigned Contacts(void* a_pList, bool a_bProjectiles);
};

class CKHkCrate : public IKHkMeca
{
public:
    static constexpr unsigned c_uClassID = 112;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);  // 7170
    static constexpr unsigned c_uKindIdent = c_uIdent;  // what the crate group takes
    static constexpr uint32_t c_u32CountShift = 4;
    static constexpr uint32_t c_u32CountMask = 0x70;
    static constexpr uint32_t c_u32FlagChain = 0x80;
    static constexpr unsigned short c_usProjectileContacts = 0x301;

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKHkMeca::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassType() const override { return c_uClassType; }
    unsigned GetClassID() const override { return c_uClassID; }
    unsigned MessageProc(unsigned short a_usMessage, void* a_pData) override;
    int RecursiveRegistration(ESerializationType a_eType) override;
    int Save(IKFile* a_pFile, ESerializationType a_eType) override;  // type 0: ground, component
    // The hook's record; type 0 then the ground and the component. The stack emptied.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    void Start() override;  // the base's, the ground off
    void Update(IKTime* a_pTime) override;

    void AttachToBeacon(uint32_t a_u32Accessor);
    void DetachFromBeacon();
    bool IsAttachedToBeacon() const { return m_oBeaconAccessor != kcrate::c_u32NoBeacon; }
    void ComputeCollision(IKBoundingVolume const* a_pHitter, IKBoundingVolume const* a_pCrate);
    void BrakeCrate(unsigned a_uSlot, CVector3 const* a_pImpact);
    void FreeAllCrates();
    void BrakeAllCrates();

    unsigned StackCount() const { return (m_u32Flags & c_u32CountMask) >> c_u32CountShift; }
    bool IsChainRunning() const { return (m_u32Flags & c_u32FlagChain) != 0; }
    CSGBranch* Node() const;
    CDynamicGround* Ground() const { return m_pStackGround; }

    CKCrateCpnt* m_pCrateCpnt = nullptr;
    float m_afFallSpeeds[kcrate::c_uMaxCrates] = {};
    CSGLeaf* m_apCrates[kcrate::c_uMaxCrates] = {};
    CDynamicGround* m_pStackGround = nullptr;
    float m_fChainTimer = 0.0f;
    uint32_t m_oBeaconAccessor = kcrate::c_u32NoBeacon;

private:
    void SetStackCount(unsigned a_uCount);
    void BindGround(CSGLeaf* a_pNode);
    void RaiseGround(float a_fHeight);
    void SwitchGround(bool a_bOn);
    void Fill();
    void Fall(float a_fDt);
    // The broken crate's world position, taken while it still hangs in the stack.
    CVector3 Brake(unsigned a_uSlot, CVector3 const* a_pImpact);
    void ReleaseBonuses(unsigned a_uCount, uint16_t a_u16Word, CVector3 const& a_vAt);
};

class CKGrpCrate : public IKGroup<CKHkCrate>
{
public:
    static constexpr unsigned c_uClassType = 4;
    static constexpr unsigned c_uClassID = 60;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);  // 3844
    static constexpr int32_t c_i32Priority = int32_t(0x80000009u);

    CKGrpCrate() { m_i32Priority = c_i32Priority; }
    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKGroup<CKHkCrate>::IsKindOfClass(a_uIdent);
    }
    void Destroy() override { m_pFirstHook = nullptr; }
    unsigned GetClassType() const override { return c_uClassType; }
    unsigned GetClassID() const override { return c_uClassID; }
    unsigned MessageProc(unsigned short, void*) override { return 1; }
    int RecursiveRegistration(ESerializationType a_eType) override;
    int Save(IKFile* a_pFile, ESerializationType a_eType) override;  // the component's reference
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;  // the group's record, then the component
    void Start() override;
    void Stop() override {}
    void Pause() override {}
    void Resume() override {}
    void Update(IKTime* a_pTime) override;
    int GetParentClassID() const override { return 11; }
    int GetGroupType() const override { return 0; }
    void HookAdded(IKHook* a_pHook) override;  // woken at once: crate hooks always update

    void DetachAllHooksFromBeacon();
    void DetachAllHooksFromBeacon(unsigned char a_u8Sector);

    CKCrateCpnt* m_pCrateCpnt = nullptr;

private:
    void DetachHooks(bool a_bAll, unsigned char a_u8Sector);
};
