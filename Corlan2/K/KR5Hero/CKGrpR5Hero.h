// The game's hero group: Corlan, Grummet and the dog Snibbet described to the
// hero base, the leader switch on the player's key (delay, cooldown, refusal
// sound, the fury meter handed over), the beacons Snibbet can lead to and the
// three combo components. One player, so one leader; Snibbet never leads.
#pragma once

#include <cstdint>

#include "Commun/K/KHero/IKGrpHero.h"
#include "K/KBasic/CVector3.h"

class CKExtendedMarkerBeacon;
class CKHkR5Hero;
class CKSound;
class CKSoundDictionaryID;

class CKGrpR5Hero : public IKGrpHero
{
public:
    static constexpr unsigned c_uClassType = 4;
    static constexpr unsigned c_uClassID = 86;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);  // 5508
    static constexpr uint32_t c_u32BeaconStartCapacity = 20;
    static constexpr float c_fNoBeaconDistance = 1.0e5f;  // the square root of 1e10
    // The combo components' idents, checked when their references load.
    static constexpr unsigned c_uComboTwisterIdent = KMakeIdent(6, 60);
    static constexpr unsigned c_uComboMonolithRainIdent = KMakeIdent(6, 61);
    static constexpr unsigned c_uComboLightningIdent = KMakeIdent(6, 63);
    // Hero flag bits of the switch freeze.
    static constexpr uint32_t c_u32FreezeStatus = (1u << 4) | (1u << 11);
    static constexpr uint32_t c_u32PadFrozen = 1u << 11;
    static constexpr uint32_t c_u32NextLeader = 1u << 12;
    enum ESwitchSound : uint32_t
    {
        eSoundSwitchAccepted = 0,
        eSoundSwitchRefused = 1,
    };

    CKGrpR5Hero();
    ~CKGrpR5Hero() override;

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKGrpHero::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassType() const override { return c_uClassType; }
    unsigned GetClassID() const override { return c_uClassID; }
    int GetParentClassID() const override { return 1; }
    int GetGroupType() const override { return 0; }

    void Destroy() override;
    // 2 or 3 from the base passed on; else 0 when the base or the group took it.
    unsigned MessageProc(unsigned short a_u16Id, void* a_pData) override;
    int RecursiveRegistration(ESerializationType a_eType) override;
    // The base record, then (type 0) the group's own; 0 at the first short
    // read or when the beacon count cannot fit in what is left of the file.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    int Save(IKFile* a_pFile, ESerializationType a_eType) override;
    int PostLoad(ESerializationType a_eType) override;  // the refusal sound is made 2D
    void SetDefaultState(bool a_bState) override;        // to every beacon
    int GetInfo(IKInfo* a_pInfo, EGetInfoRequestType a_eType) override;
    void Start() override;
    void Restart() override;
    void Update(IKTime* a_pTime) override;
    void TransformLeaderPadActions() override;

    void ChildFirstTimeInitializeDatas() override {}
    void ChildChangeLeader(uint8_t a_u8NewLeader) override;  // nothing outside the table
    uint8_t GetChildNumberOfHeros() const override { return 3; }
    uint8_t GetChildNumberOfHotSpots(uint8_t a_u8Hero) const override;
    uint8_t GetChildNumberOfParticles(uint8_t a_u8Hero) const override;
    uint8_t GetChildNumberOfBoundings(uint8_t a_u8Hero) const override;
    uint8_t GetChildNumberOfObjects(uint8_t a_u8Hero) const override;
    uint8_t GetChildNumberOfTrails(uint8_t a_u8Hero) const override;
    uint8_t GetChildNumberOfPlayers() const override { return 1; }
    char const* GetChildInputName() const override;
    uint8_t GetChildNumberOfInputs() const override { return 15; }
    uint8_t GetChildNumberOfInputActions() const override { return 12; }
    uint8_t GetChildNumberOfInputCombos() const override { return 3; }
    uint8_t GetChildInputCommonIndex(uint8_t a_u8CommonAction) const override;  // 255 past 6
    uint8_t GetChildNumberOfSpeedModes(uint8_t a_u8Hero) const override;
    uint8_t GetChildNumberOfClassicSpeedModes(uint8_t a_u8Hero) const override;
    uint8_t GetChildNumberOfJumps(uint8_t a_u8Hero) const override;
    SHeroDynamicStateProperties const* GetChildDynamicStateProperties() const override;
    uint8_t GetChildNumberOfDynamicStates() const override;
    uint16_t GetChildNumberOfAnims() const override { return 66; }
    uint16_t GetChildNumberOfSounds() const override { return 30; }
    SHeroAnimStateProperties const* GetChildAnimStateProperties() const override;
    uint8_t GetChildNumberOfAnimStates() const override;
    SHeroIAStateProperties const* GetChildIAStateProperties() const override;
    uint8_t GetChildNumberOfIAStates() const override;
    SHeroFightStateProperties const* GetChildFightStateProperties() const override;
    uint8_t GetChildNumberOfFightStates() const override;
    // The one common particle (kind 0); 255 (none) for Snibbet and other kinds.
    uint8_t GetChildCommonParticleFirstIndex(uint8_t a_u8Hero, uint8_t a_u8Kind) const override;
    uint16_t GetChildCommonSoundFirstIndex(uint8_t a_u8Kind) const override;  // 0xFF past 6
    uint8_t GetChildNumberOfGroundMaterial() const override { return 2; }
    SHeroGroundMaterialProperties const* GetChildGroundMaterialProperties(uint8_t a_u8Material) const override;
    uint8_t GetChildGlobalBoundingIndex(uint8_t a_u8Hero) const override;  // 255: none
    uint8_t GetChildSwimFirstSpeedMode(uint8_t a_u8Hero) const override;

    // The active beacon nearest a_vPosition that Snibbet can reach both ways,
    // seen by the camera when a_bInView, facing it when a_fFacingAngle > 0;
    // its distance, 1e5 and null when there is none.
    float GetNearestSnibbetBeacon(CVector3 const& a_vPosition, CKExtendedMarkerBeacon*& a_rpBeacon, bool a_bInView,
                                  float a_fFacingAngle) const;
    // Both human heroes stand on ground that lets them switch.
    bool CheckAllHeroGroundAllowSwitch() const;

    CKHkR5Hero* GetR5Hero(uint8_t a_u8Index) const;  // null outside the table
    float GetSwitchCountdown() const { return m_fSwitchCountdown; }
    float GetSwitchCooldownLeft() const { return m_fSwitchCooldownLeft; }
    uint32_t GetBeaconCount() const { return m_u32BeaconCount; }
    uint32_t GetBeaconCapacity() const { return m_u32BeaconCapacity; }
    CKExtendedMarkerBeacon* GetBeacon(uint32_t a_u32Index) const
    {
        return a_u32Index < m_u32BeaconCount ? m_ppBeacons[a_u32Index] : nullptr;
    }

    // Loaded.
    CKSoundDictionaryID* m_pSoundDictionary = nullptr;  // 0 accepted, 1 refused
    IKSerializable* m_pSecondReference = nullptr;       // registered, saved, not used
    float m_fSwitchDelayFight = 0.0f;
    float m_fSwitchDelay = 0.0f;
    float m_fSwitchCooldown = 0.0f;
    float m_fBiteMaxTime = 0.0f;
    IKSerializable* m_pComboTwister = nullptr;
    IKSerializable* m_pComboMonolithRain = nullptr;
    IKSerializable* m_pComboLightning = nullptr;

private:
    void FreeBeacons();
    void PlaySwitchSound(uint32_t a_u32Sound, bool a_bUnlessPlaying);
    void FreezeForSwitch(IKHkHero* a_pLeader);
    static void ReleaseSwitchFreeze(IKHkHero* a_pHero);
    void HandOverFury(IKHkHero* a_pOld, IKHkHero* a_pNew) const;
    IKHkHero* FirstOwnLeader() const;
    IKHkHero* OtherHumanHero(IKHkHero const* a_pHero) const;
    bool AnyHeroInFightMode() const;
    void SwitchPendingUpdate(IKTime* a_pTime);

    CKExtendedMarkerBeacon** m_ppBeacons = nullptr;
    uint32_t m_u32BeaconCapacity = c_u32BeaconStartCapacity;
    uint32_t m_u32BeaconCount = 0;
    float m_fSwitchCountdown = 0.0f;     // 0: no switch pending
    float m_fSwitchCooldownLeft = 0.0f;
};
