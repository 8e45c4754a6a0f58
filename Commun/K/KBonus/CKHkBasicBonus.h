// The bonus hooks: the abstract bonus and its one concrete kind, the basic
// bonus (2, 114). A bonus lives in its pool's lists only: the pool
// spawns it, updates it and takes it back; it never runs as a life of its
// own. It flies, lands, hovers and turns, is caught, then reaches its
// catcher, and tells the host's mirror of it about every spawn and despawn.
#pragma once

#include <cstdint>

#include "Commun/K/KHero/IKBonusEntityCpnt.h"
#include "K/KBasic/CVector3.h"
#include "K/KCore/CKBeaconAccessor.h"
#include "K/KCore/CGround.h"
#include "K/KCore/IKHook.h"

class CKBonusCpnt;
class CKGrpBonusPool;
class IKBonusCpnt;

class IKHkBonus : public IKHook
{
public:
    static constexpr unsigned c_uClassType = 2;
    // The abstract bonus has no ident of its own: pools hold basic bonuses.
    static constexpr unsigned c_uKindIdent = KMakeIdent(2, 114);

    unsigned GetClassType() const override { return c_uClassType; }
    // Type 0: the hook's, then the next-bonus reference (a bonus or null).
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;

    virtual void Despawn() = 0;
    virtual void Spawn(CVector3 const& a_vPosition, float a_fLifetime) = 0;
    virtual void Catched(IKHook* a_pCatcher, CKBeaconAccessor const* a_pBeacon) = 0;
    virtual bool IsCatched() const = 0;
    virtual void FastSpawn(CKBeaconAccessor const& a_Beacon) = 0;
    virtual void FastSpawn(CVector3 const& a_vPosition) = 0;
    virtual void FastDespawn() = 0;
    virtual void OnSectorUnload() = 0;

    IKHkBonus* m_pNextBonus = nullptr;  // in the pool's current list
};

class CKHkBasicBonus : public IKHkBonus, public IKBonusEntityCpntHolder
{
public:
    static constexpr unsigned c_uClassID = 114;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);  // 7298
    static constexpr float c_fGravity = 12.0f;
    static constexpr float c_fCatchDelay = 0.3f;
    static constexpr float c_fMinFlightTime = 0.1f;
    static constexpr float c_fFlyToHeight = 0.5f;  // above the catcher's node
    static constexpr float c_fBounce = 1.5f;

    // The behaviour fields, kept in the hook's flag word above the life's bits.
    enum EStaticTranslation : uint32_t
    {
        eStaticStill = 0,
        eStaticHover = 1,
        eStaticBallistic = 2,
        eStaticThrown = 3,
    };
    enum EScale : uint32_t
    {
        eScaleNormal = 0,
        eScaleKept = 1,
        eScaleGrows = 2,
        eScaleKeptToo = 3,
    };
    enum EDynamicRotation : uint32_t
    {
        eDynRotScale = 0,
        eDynRotMatrix = 1,
        eDynRotMatrixTurned = 2,
        eDynRotNothing = 3,
    };
    enum EDynamicTranslation : uint32_t
    {
        eDynCollect = 0,
        eDynFlyTo = 1,
        eDynRise = 2,
        eDynVanish = 3,
    };
    static constexpr unsigned c_uStaticTranslationShift = 16;  // 2 bits
    static constexpr unsigned c_uStaticRotationShift = 18;     // 1 bit
    static constexpr unsigned c_uScaleShift = 19;              // 2 bits
    static constexpr unsigned c_uDynamicRotationShift = 21;    // 2 bits
    static constexpr unsigned c_uDynamicTranslationShift = 23; // 2 bits
    static constexpr uint32_t c_u32FastSpawned = 1u << 25;
    static constexpr uint32_t c_u32Riding = 1u << 26;
    static constexpr uint32_t c_u32BehaviourMask = 0x07FF0000u;

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKHkBonus::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassID() const override { return c_uClassID; }
    void Destroy() override {}
    int RecursiveRegistration(ESerializationType a_eType) override;
    int Save(IKFile*, ESerializationType) override { return 1; }
    // Type 0: the abstract bonus's, then pool, component and catcher (of
    // their kinds or null), four times and the velocity (finite, else 0).
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    void Update(IKTime* a_pTime) override;  // the pool's call, once a frame
    SKMirrorEntitySettings const* GetMirrorEntitySettings() const override;

    void Despawn() override;
    void Spawn(CVector3 const& a_vPosition, float a_fLifetime) override;
    // Ignored during the catch delay. A beacon is marked collected.
    void Catched(IKHook* a_pCatcher, CKBeaconAccessor const* a_pBeacon) override;
    bool IsCatched() const override { return m_pCatcher != nullptr; }
    // A beacon naming nothing in the beacon service shows nothing.
    void FastSpawn(CKBeaconAccessor const& a_Beacon) override;
    void FastSpawn(CVector3 const& a_vPosition) override;
    void FastDespawn() override;
    void OnSectorUnload() override;

    void PlayCatchSound();
    // A throw of horizontal offset (x, z) and upward speed y, to land on the
    // ground below (a_pHint: the contact to search from).
    void InitSpeedAndLanding(CVector3 const& a_vThrow, CGroundContactDatasInOut const* a_pHint);
    void InitSpeedAndTarget(CVector3 const& a_vThrow, IKHook* a_pTarget);  // flies to the hook at once
    void SetBehaviour(uint32_t a_u32StaticRotation, uint32_t a_u32StaticTranslation, uint32_t a_u32Scale,
                      uint32_t a_u32DynamicRotation, uint32_t a_u32DynamicTranslation);

    uint32_t GetField(unsigned a_uShift, uint32_t a_u32Mask) const { return (m_u32Flags >> a_uShift) & a_u32Mask; }
    uint32_t StaticTranslation() const { return GetField(c_uStaticTranslationShift, 3); }
    uint32_t StaticRotation() const { return GetField(c_uStaticRotationShift, 1); }
    uint32_t ScaleMode() const { return GetField(c_uScaleShift, 3); }
    uint32_t DynamicRotation() const { return GetField(c_uDynamicRotationShift, 3); }
    uint32_t DynamicTranslation() const { return GetField(c_uDynamicTranslationShift, 3); }
    bool IsFastSpawned() const { return (m_u32Flags & c_u32FastSpawned) != 0; }
    bool IsRiding() const { return (m_u32Flags & c_u32Riding) != 0; }
    bool IsShown() const;  // a node that is not hidden

    CKGrpBonusPool* m_pPool = nullptr;
    IKBonusCpnt* m_pParameters = nullptr;
    IKHook* m_pCatcher = nullptr;
    float m_fLifetime = 0.0f;
    float m_fHeightOffset = 0.0f;
    float m_fAge = 0.0f;
    float m_fCatchDelay = 0.0f;
    CVector3 m_vVelocity;
    CGroundContactDatasInOut m_GroundContact;

private:
    CKBonusCpnt* Tuning() const;  // the parameters when they are a CKBonusCpnt
    void BehaviourFromComponent();
    void SetField(unsigned a_uShift, uint32_t a_u32Mask, uint32_t a_u32Value);
    void Hide();
    void LeavePlatform();  // back under the common sector root at the same world position
    bool SeekGround(CVector3 const& a_vPoint, CGroundContactDatasInOut const* a_pHint);
    void Arrive();         // a replacement catcher, or the effect, the sound and the despawn
    void ApplyAndDespawn(bool a_bSound);
    void Orient(bool a_bCaught);
};
