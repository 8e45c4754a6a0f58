// The boss arena's trap (2, 261): a heavy weight armed by one message and
// brought down by another on an accelerating motion; the boss that runs into
// it calls Impact, which sets off an explosion and a sound and, during the
// descent, makes the weight wobble on its curve before it rises with the hit
// speeds. The boss decides its own damage. And the food baskets' group
// (4, 103): bonus holders on the beacons of kind 42.
#pragma once

#include <cstdint>

#include "Commun/K/KMeca/BonusHolder/CKHkBonusHolder.h"
#include "Commun/K/KMeca/Hook/IKHkMeca.h"
#include "Commun/K/Tools/TStateTable.h"
#include "Corlan2/K/KR5Enemy/KR5Boss/IR5BossTrap.h"
#include "K/KBasic/CSmoothedValue.h"
#include "K/KServices/KServiceFx/Effects/CKExplosionNodeFx.h"

class CKMecaOutlet;
class CKSoundDictionaryID;
class CSGHotSpot;
class CSGLeaf;
class IKBoundingVolume;

class CKHkR5BossTrap : public IKHkMeca, public IR5BossTrap
{
public:
    static constexpr unsigned c_uClassID = 261;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);  // 16706
    static constexpr unsigned short c_u16Arm = 0x996;
    static constexpr unsigned short c_u16PutDown = 0x997;
    static constexpr unsigned short c_u16Disarm = 0x998;
    static_assert(c_u16PutDown == IR5BossTrap::c_u16MsgDrop, "the boss drops the trap with its put-down message");

    enum EState : uint8_t
    {
        eStateStatic = 0,
        eStateActivate = 1,
        eStatePutDown = 2,
        eStatePutUp = 3,
        eStateOscillation = 4,
        eStateCount = 5,
    };
    struct SKey
    {
        float m_fTime;  // a fraction of the oscillation duration
        float m_fValue;
    };

    CKHkR5BossTrap();
    ~CKHkR5BossTrap() override { FreeCurve(); }
    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKHkMeca::IsKindOfClass(a_uIdent);
    }
    void Destroy() override;  // the base's, the explosion data's and the curve
    unsigned GetClassType() const override { return c_uClassType; }
    unsigned GetClassID() const override { return c_uClassID; }
    // 0x996 arms, 0x997 puts down from rest or armed, 0x998 disarms an armed
    // trap: only while activated in a loaded sector (0 then); else the base's.
    unsigned MessageProc(unsigned short a_usMessage, void* a_pData) override;
    int RecursiveRegistration(ESerializationType a_eType) override;
    int Save(IKFile* a_pFile, ESerializationType a_eType) override { return IKHkMeca::Save(a_pFile, a_eType); }
    // The hook's record; type 0 then references, explosion, rest, speeds and
    // the curve (its count checked against the bytes left). 0 at the first
    // short read, or when a value or key is not finite.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    int PostLoad(ESerializationType a_eType) override;  // the state table, no state
    void SetDefaultState(bool) override { m_u8Hit = 0; }
    int SetGameState(SApplyGameState const*) override { return 1; }
    void Restart() override;
    void Update(IKTime* a_pTime) override;
    void SectorNowValid() override;
    void KGLObjectAttached(CSGLeaf* a_pLeaf) override;

    uint8_t GetBossTrapState() const override;  // the current state; 0 before the first
    void Impact() override;
    CVector3 GetBossTrapPosition() const override;  // the trap's node in the world

    virtual uint8_t UpdateStateStatic(IKTime* a_pTime, STATE_EVENT a_eEvent, unsigned char a_u8State);
    virtual uint8_t UpdateStateActivate(IKTime* a_pTime, STATE_EVENT a_eEvent, unsigned char a_u8State);
    virtual uint8_t UpdateStatePutDown(IKTime* a_pTime, STATE_EVENT a_eEvent, unsigned char a_u8State);
    virtual uint8_t UpdateStatePutUp(IKTime* a_pTime, STATE_EVENT a_eEvent, unsigned char a_u8State);
    virtual uint8_t UpdateStateOscillation(IKTime* a_pTime, STATE_EVENT a_eEvent, unsigned char a_u8State);

    // The curve's offset e seconds after the impact: its keys' times are
    // fractions of the oscillation's duration, linear between keys, 0 past
    // the duration.
    float GetOscillationValue(float a_fElapsed) const;
    uint8_t GetState() const { return m_States.GetCurrent(); }
    void ChangeState(uint8_t a_u8State);

    CKSoundDictionaryID* m_pSounds = nullptr;  // 0: the impact
    CSGLeaf* m_pWeight = nullptr;
    CSmoothedCVector3AcceleratedLinear m_Motion;
    CSGHotSpot* m_pHotSpot = nullptr;
    IKBoundingVolume* m_pVolume = nullptr;
    CKExplosionFxData m_oExplosion;
    CVector3 m_vRest;
    float m_fDownAcceleration = 0.0f;
    float m_fDownMaxSpeed = 0.0f;
    float m_fUpAcceleration = 0.0f;
    float m_fUpMaxSpeed = 0.0f;
    float m_fHitUpAcceleration = 0.0f;
    float m_fHitUpMaxSpeed = 0.0f;
    float m_fDropDepth = 0.0f;
    float m_fDownHoldTime = 0.0f;
    float m_fHoldTimer = 0.0f;
    CVector3 m_vImpact;
    SKey* m_pCurve = nullptr;  // owned
    uint32_t m_u32KeyCount = 0;
    float m_fOscillationDuration = 0.0f;
    float m_fImpactTime = 0.0f;
    float m_fClock = 0.0f;  // the game clock of the last update, when there is no time manager
    TStateTable<CKHkR5BossTrap> m_States;
    uint8_t m_u8Hit = 0;
    CKMecaOutlet* m_pOutlet;  // the live services unless a test puts its own

private:
    bool InitStateTable();
    void FreeCurve();
    CVector3 WeightPosition() const;
    void PlaceWeight(CVector3 const& a_v);
    float Now() const;
};

class CKGrpR5FoodBasket : public IKGrpBonusHolder
{
public:
    static constexpr unsigned c_uClassID = 103;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);  // 6596
    static constexpr uint8_t c_u8BeaconKind = 42;

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKGrpBonusHolder::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassID() const override { return c_uClassID; }
    uint8_t GetMecaBeaconID(unsigned) const override { return c_u8BeaconKind; }
};
