// Bonus holders: small breakable objects on beacons, placed by the spawnable
// mechanisms' pass. A holder's content lives in its beacon's 8 persistent
// bits, so an emptied holder stays empty when its hook serves elsewhere. A hit
// knocks bonuses out in a fan and an emptied holder bursts; a leader standing
// on one squashes it. And the bonus spitter, which throws a component's
// bonuses on a message.
#pragma once

#include <cstdint>

#include "Commun/K/KMeca/Hook/IKHkMeca.h"
#include "Commun/K/KMeca/SpawnableMeca/IKGrpSpawnableMeca.h"
#include "K/KBasic/CVector3.h"
#include "K/KCore/IKModule.h"
#include "K/KServices/KServiceFx/Effects/CKExplosionNodeFx.h"

class CAnimationDictionary;
class CKBonusSpitterCpnt;
class CKMecaOutlet;
class CKSoundDictionaryID;
class CParticlesNodeFx;
class CSGHotSpot;
class CSGLeaf;
class ICollisionMesh;
class IKBoundingVolume;
class IKGrpBonusHolder;

class CKBonusHolderCpnt : public IKComponent
{
public:
    static constexpr unsigned c_uClassType = 6;
    static constexpr unsigned c_uClassID = 66;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);  // 4230

    CKBonusHolderCpnt();
    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKComponent::IsKindOfClass(a_uIdent);
    }
    void Destroy() override {}
    unsigned GetClassType() const override { return c_uClassType; }
    unsigned GetClassID() const override { return c_uClassID; }
    int RecursiveRegistration(ESerializationType a_eType) override;
    int Save(IKFile*, ESerializationType) override { return 1; }  // writes nothing
    int PostLoad(ESerializationType) override { return 1; }
    // Type 0: radius, speeds, fan, kind, sparkle height and node, the explosion; 0 at the first short read.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;

    void PlayFX(CVector3 a_vPosition, bool a_bImpulse);  // the sparkle, raised by its height

    float m_fHolderRadius = 0.0f;
    float m_fBonusUpSpeed = 0.0f;
    float m_fBonusSpeed = 0.0f;
    float m_fBonusFan = 0.0f;  // degrees
    int32_t m_iHolderBonusKind = -1;
    float m_fFxHeight = 0.0f;
    CParticlesNodeFx* m_pSparkleFx = nullptr;
    CKExplosionFxData m_oBreakFx;
    CKMecaOutlet* m_pOutlet;  // the live services unless a test puts its own
};

class CKHkBonusHolder : public IKHkSpawnableMeca
{
public:
    static constexpr unsigned c_uClassID = 268;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);  // 17154
    static constexpr uint32_t c_u32FlagHit = 1u << 4;
    static constexpr uint32_t c_u32FlagStoodOn = 1u << 5;
    static constexpr unsigned short c_usHitQuery = 0x403;
    static constexpr uint8_t c_u8AllOfIt = 255;
    static constexpr uint16_t c_u16Attacking = 0x2;
    enum EAnim : unsigned
    {
        eAnimIdle = 0,
        eAnimHit = 1,
        eAnimStoodOn = 2,
    };

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKHkSpawnableMeca::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassType() const override { return c_uClassType; }
    unsigned GetClassID() const override { return c_uClassID; }
    // The spawnable record; type 0 then the eight references (kinds checked).
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    void Start() override;
    void Restart() override;
    void Update(IKTime* a_pTime) override;
    void LifeAwaked() override;
    void LifeAsleeped() override;
    void KGLObjectAttached(CSGLeaf* a_pLeaf) override;

    void HideBonusHolder();
    // The content's 8 bits of the hook's beacon; false when the beacon has none.
    bool GetContent(uint32_t& a_ru32Content) const;
    void SetContent(uint32_t a_u32Content) const;

    CKBonusHolderCpnt* m_pHolderCpnt = nullptr;
    ICollisionMesh* m_pHolderMesh = nullptr;
    IKBoundingVolume* m_pHolderVolume = nullptr;
    CSGHotSpot* m_pBonusHotSpot = nullptr;
    CSGHotSpot* m_pVolumeHotSpot = nullptr;
    IKSerializable* m_pExtraRef = nullptr;
    CSGLeaf* m_pHolderLeaf = nullptr;
    CAnimationDictionary* m_pHolderAnims = nullptr;
    CKSoundDictionaryID* m_pHolderSounds = nullptr;

private:
    CKMecaOutlet* Outlet() const;
    void Show(bool a_bShown);
    void Hit(IKSerializable* a_pHitter, uint32_t a_u32Content);
    void ThrowBonuses(unsigned a_uCount);
    void UpdateStoodOn(float a_fDt);
};

// The abstract group of holders: its concrete classes name the beacon kind.
class IKGrpBonusHolder : public IKGrpSpawnableMeca
{
public:
    static constexpr unsigned c_uClassID = 102;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);  // 6532
    static constexpr uint32_t c_u32FlagRefillOnLoad = 1u << 6;

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKGrpSpawnableMeca::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassID() const override { return c_uClassID; }
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;  // the spawnable group's, then the component
    void Restart() override;                                         // and every holder refilled
    void SectorLoaded(int a_iSector) override;                       // refilled with group bit 6
    bool IsDoingPathfinding() override { return true; }
    bool IsRestartPathfinding() override { return (m_u32Flags & c_u32FlagRefillOnLoad) != 0; }
    void UpdatePathfinding(CKBeaconAccessor const* a_pAccessor, void* a_pRecord) override;

    // Each beacon's content from its record, in every loaded sector for 0, else in that one.
    void InitBeaconPersitantValue(int a_iSector);

    CKBonusHolderCpnt* m_pGroupCpnt = nullptr;
};

class CKHkBonusSpitter : public IKHkMeca
{
public:
    static constexpr unsigned c_uClassID = 14;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);  // 898
    static constexpr unsigned short c_usSpit = 0x996;

    CKHkBonusSpitter();
    // Its own key and the hook's kinds, not the mechanism base's.
    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKHook::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassType() const override { return c_uClassType; }
    unsigned GetClassID() const override { return c_uClassID; }
    unsigned MessageProc(unsigned short a_usMessage, void* a_pData) override;  // 0x996 spits, after the base's
    // The hook's record; type 0 then component, origin, sounds and the pitch range.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    void SetDefaultState(bool a_bRestart) override;  // the queue emptied
    void Start() override;
    void Update(IKTime* a_pTime) override;

    CKBonusSpitterCpnt* m_pSpitCpnt = nullptr;
    CSGLeaf* m_pSpitOrigin = nullptr;
    CKSoundDictionaryID* m_pSpitSounds = nullptr;
    float m_fPitchMin = 1.0f;
    float m_fPitchMax = 1.0f;
    CKMecaOutlet* m_pOutlet;  // the live services unless a test puts its own
};
