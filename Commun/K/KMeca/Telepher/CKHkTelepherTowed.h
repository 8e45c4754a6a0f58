// The towed cable car: it does not move by itself. A rope with a handle
// hangs from the cabin; a second hero (the tower) grabs the handle and pulls
// the cabin along the cable by walking, leading the player for the ride.
// Pulling too far, too long beyond the warning distance, swimming, jumping
// or the action button make the tower let go; the cabin then rolls on the
// slope by itself. Its component holds the rope's warning particles.
#pragma once

#include <cstdint>

#include "Commun/K/KMeca/Hook/IKMecaCpnt.h"
#include "Commun/K/KMeca/Telepher/CKHkTelepher.h"
#include "K/KCore/CGround.h"

class CKDetectorBase;

class CKTelepherTowedCpnt : public IKMecaCpnt
{
public:
    static constexpr unsigned c_uClassID = 65;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);  // 4166

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKMecaCpnt::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassID() const override { return c_uClassID; }
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;  // null or a particle effect
    // Emits at a_pPosition; a_bImpulse makes it one burst.
    void PlayWarningFX(CVector3 const* a_pPosition, bool a_bImpulse);

    CParticlesNodeFx* m_pWarningFx = nullptr;  // not owned
};

class CKHkTelepherTowed : public CKHkTelepher
{
public:
    static constexpr unsigned c_uClassID = 159;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);  // 10178
    static constexpr unsigned short c_usContextAction = 0x2603;
    static constexpr unsigned short c_usBecomeLeader = 0xC33;
    static constexpr uint32_t c_u32FlagGrabbed = 0x40;  // a tower grabbed the handle during this update
    static constexpr float c_fHandleBackSpeed = 10.0f;  // the handle's climb back to the cabin, per second
    static constexpr float c_fHandleClimb = 2.0f;       // the free handle's height change on its ground, per second

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || CKHkTelepher::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassID() const override { return c_uClassID; }
    // 0x93F (grab or let go) and 0x940 (the tower gives up) from the tower,
    // 0x2603 (contextual action), while activated and loaded; the car's
    // messages first.
    unsigned MessageProc(unsigned short a_usMessage, void* a_pData) override;
    int RecursiveRegistration(ESerializationType a_eType) override;
    // The car's record, then its own. 0 when the file ends first or a float
    // is not finite; references of another kind are dropped.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    int PostLoad(ESerializationType a_eType) override;
    void Restart() override;
    void Update(IKTime* a_pTime) override;
    void SectorNowValid() override;
    void SectorNowInvalid() override;
    void KGLObjectAttached(CSGLeaf* a_pLeaf) override;

    uint8_t UpdateStateOff(IKTime* a_pTime, STATE_EVENT a_eEvent, unsigned char a_u8State) override;
    uint8_t UpdateStateEnterIntoCabin(IKTime* a_pTime, STATE_EVENT a_eEvent, unsigned char a_u8State) override;
    uint8_t UpdateStateLeaveCabin(IKTime* a_pTime, STATE_EVENT a_eEvent, unsigned char a_u8State) override;
    uint8_t UpdateStateMove(IKTime* a_pTime, STATE_EVENT a_eEvent, unsigned char a_u8State) override;
    uint8_t UpdateStateJumpFromNacelle(IKTime* a_pTime, STATE_EVENT a_eEvent, unsigned char a_u8State) override;
    void NacelleMove(IKTime* a_pTime) override;
    void NacelleDynamic(IKTime* a_pTime) override;

    void ReleaseTowingHeroControl();
    void ScanPlayerPad();
    void UpdateBackHandle(IKTime* a_pTime);
    void UpdateFreeHandle(IKTime* a_pTime);
    void CheckHandlerDistanceFromTelepher(IKTime* a_pTime);
    void UpdateRope(IKTime* a_pTime);
    void TakeTowingHeroAnimControl();
    // The rope's pull on the cabin (x, z) for this tower distance; none
    // without a break distance to scale it by.
    void PullForce(float const a_afDistance[2], float a_afForce[2]) const;
    // The tension loop's pitch at the squared distance; 1.0 when the warning
    // and break distances leave no band between them.
    float TensionPitch(float a_fDistance2) const;

    CGroundContactDatasInOut m_oHandleGround;
    IKHkHero* m_pTower = nullptr;
    float m_vHandleSpeed[2] = {};
    float m_fHandleHeight = 0.0f;
    uint8_t m_uTowerIndex = 1;
    uint32_t m_uContextActionFree = 0;
    uint32_t m_uContextActionTowed = 0;
    float m_fBreakDist2 = 0.0f;
    float m_fPullForce = 0.0f;
    float m_fHandleStiffness = 0.0f;
    float m_fHandleDamping = 0.0f;
    float m_fHandleHeightOffset = 0.0f;
    float m_fTowDamping = 0.0f;
    float m_fTowGain = 0.0f;
    float m_fWarnDist2 = 0.0f;
    float m_fRopeLength = 0.0f;
    float m_fWarnTime = 0.0f;
    float m_fGrabDistance = 0.0f;
    float m_fAloneSlope = 0.0f;
    float m_fAloneFriction = 0.0f;
    float m_fLetGoSpeedFactor = 0.0f;
    float m_fWarnTimer = 0.0f;
    CSGLeaf* m_pRope = nullptr;
    CSGLeaf* m_pHandle = nullptr;
    CSGHotSpot* m_pHandHotSpot = nullptr;
    CAnimationDictionary* m_pTowerAnims = nullptr;
    CKDetectorBase* m_pRideDetector = nullptr;
    CKSoundDictionaryID* m_pTowedSounds = nullptr;
    CKTelepherTowedCpnt* m_pTowedCpnt = nullptr;
    CTriggerStarter m_oTriggerTowStart;
    CTriggerStarter m_oTriggerTowEnd;

private:
    IKHkHero* HeroOfIndex(uint8_t a_u8Index) const;
    IKHkHero* GroupHero(void const* a_pData) const;  // the data when it is a hero of the group
    CKSound* TensionSound() const;
    void HideRopeAndHandle();
    bool HandleHidden() const;
    CVector3 RopeAttach() const;  // the rope's attach point above the cabin
    void SendBecomeLeader(uint8_t a_u8To, uint8_t a_u8InPlaceOf);
};
