// The automatic cable car: the plain car's ride, but the rider may flip the
// cabin upside down with the action button and must then balance it with the
// stick; the upside-down cabin tilts away ever faster and rolls back upright
// at its limit. While riding, a point above the cabin is tested against the
// level, and touching a ground or crossing a ground edge knocks the rider
// out. A warning sign blinks beside the cabin on command; a gauge shows the
// tilt.
#pragma once

#include <cstdint>

#include "Commun/K/KMeca/Telepher/CKHkTelepher.h"

class CKHkTelepherAuto : public CKHkTelepher
{
public:
    static constexpr unsigned c_uClassID = 246;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);  // 15746
    static constexpr unsigned short c_usWarning = 0x996;
    static constexpr unsigned short c_usContextAction = 0x2603;
    static constexpr unsigned short c_usHeroHit = 0xC32;
    static constexpr uint32_t c_u32FlagUpsideDown = 0x40;
    static constexpr uint32_t c_u32FlagWarningAbove = 0x80;   // shown over the inverted cabin
    static constexpr uint32_t c_u32FlagWarningBelow = 0x100;  // shown under the upright cabin
    static constexpr uint32_t c_u32FlagRolling = 0x200;
    static constexpr float c_fRollChosen = 1000.0f;  // the tilt while a roll's direction is chosen
    enum EAutoSound : uint8_t
    {
        eAutoSoundFlip = 0,
        eAutoSoundTilt = 1,
    };
    // What the car answers a rider it knocked out.
    static constexpr float c_afHitValues[3] = {15.0f, 0.0f, 30.0f};

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || CKHkTelepher::IsKindOfClass(a_uIdent);
    }
    void Destroy() override;
    unsigned GetClassID() const override { return c_uClassID; }
    // 0x996 (warning), 0x2603 (contextual action), 0xC32 (the knocked-out
    // rider's hit) while activated and loaded.
    unsigned MessageProc(unsigned short a_usMessage, void* a_pData) override;
    // The car's record, then its own. The blink curve is read for the level
    // record only; other records carry its count alone, which is read and
    // dropped. 0 when the file ends first, a float is not finite or the
    // curve is longer than the bytes left.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    void SectorNowValid() override;
    void SectorNowInvalid() override;
    void KGLObjectAttached(CSGLeaf* a_pLeaf) override;

    uint8_t UpdateStateOff(IKTime* a_pTime, STATE_EVENT a_eEvent, unsigned char a_u8State) override;
    uint8_t UpdateStateEnterIntoCabin(IKTime* a_pTime, STATE_EVENT a_eEvent, unsigned char a_u8State) override;
    uint8_t UpdateStateLeaveCabin(IKTime* a_pTime, STATE_EVENT a_eEvent, unsigned char a_u8State) override;
    uint8_t UpdateStateMove(IKTime* a_pTime, STATE_EVENT a_eEvent, unsigned char a_u8State) override;
    uint8_t UpdateStateJumpFromNacelle(IKTime* a_pTime, STATE_EVENT a_eEvent, unsigned char a_u8State) override;
    void NacelleDynamic(IKTime* a_pTime) override;
    // Within m_fEndMargin of the end everything is accepted; elsewhere a
    // tested point touching a ground or crossing a ground edge knocks the
    // rider out and the position is refused.
    bool CheckNewPos(CVector3 const& a_vPosition, IKTime* a_pTime) override;

    // The stick's push on the cabin (rider only), and the flip on the action button.
    float ScanPAD();
    void UpdateWarningNode(IKTime* a_pTime);
    void ReleaseHero();  // knocks the rider out of the cabin
    float const* GetWarningAlphaOscillation() const { return m_aWarningBlink; }

    CSmoothedFloat32Linear m_oTiltInput;
    float m_fTilt = 0.0f;
    float m_fWarningTime = 0.0f;
    CVector3 m_vHitDir;
    CSGLeaf* m_pGauge = nullptr;
    CSGLeaf* m_pGaugeNeedle = nullptr;
    CSGLeaf* m_pWarningNode = nullptr;
    float m_fRollSpeed = 0.0f;
    float m_fTiltInputMax = 0.0f;
    float m_fTiltInputRate = 0.0f;
    float m_fTiltFall = 0.0f;
    float m_fTiltMax = 0.0f;
    float m_fHitRadius = 0.0f;
    float m_fHitHeightOffset = 0.0f;
    float m_fEndMargin = 0.0f;
    float m_fWarningOffset1 = 0.0f;
    float m_fWarningOffset2 = 0.0f;
    float m_fWarningDuration = 0.0f;
    uint32_t m_uContextAction = 0;
    float* m_aWarningBlink = nullptr;  // owned; (normalised time, value) pairs
    uint32_t m_uWarningBlinkCount = 0;
    CKSoundDictionaryID* m_pAutoSounds = nullptr;

private:
    CKSound* AutoSound(uint8_t a_u8Index) const;
    void StopAutoSound(uint8_t a_u8Index);
    void Roll(IKTime* a_pTime, float a_fStick);
    void Tilt(IKTime* a_pTime, float a_fStick);
    void ShowGauge();
    bool NearTheEnd() const;
};
