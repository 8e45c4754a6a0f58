// The potion stone (2, 227) and its tuning component (6, 41). While a potion
// may be drunk and Corlan leads near it, the stone plays its appearing
// animation, puts a potion bonus out half-way (the tuning's ratio) and
// crackles with electric arcs; otherwise it plays the animation backwards
// and takes the bonus back. The stone drives its node's animation time
// itself. It owns only its arc places; everything else is level data.
#pragma once

#include <cstdint>

#include "Commun/K/KMeca/Hook/IKHkMeca.h"
#include "Commun/K/KMeca/Hook/IKMecaCpnt.h"
#include "K/KBasic/CVector3.h"
#include "K/KCore/CTriggerStarter.h"
#include "K/KServices/KServiceFx/Effects/CKElectricArcNodeFx.h"

class CAnimatedNode;
class CAnimation;
class CAnimationDictionary;
class CKSoundDictionaryID;
class IKBoundingVolume;
class IKFx;
class IKHkBonus;

class CKR5PotionStoneCpnt : public IKMecaCpnt
{
public:
    static constexpr unsigned c_uClassID = 41;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);  // 2630

    ~CKR5PotionStoneCpnt() override { ArcData.Destroy(); }
    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKMecaCpnt::IsKindOfClass(a_uIdent);
    }
    void Destroy() override;  // the base's, then the arc data
    unsigned GetClassID() const override { return c_uClassID; }
    unsigned MessageProc(unsigned short, void*) override { return 1; }
    // Type 0: radius, spawn ratio, the arc data; other types read nothing.
    // 0 at the first short read.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    int GetInfo(IKInfo*, EGetInfoRequestType) override { return 1; }

    float fActivationRadius = 0.0f;
    float fSpawnRatio = 0.0f;
    CKElectricArcFxData ArcData;
};

class CKHkR5PotionStone : public IKHkMeca
{
public:
    static constexpr unsigned c_uClassID = 227;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);  // 14530
    static constexpr unsigned short c_u16Enable = 0x996;       // one byte: enabled or not
    static constexpr unsigned short c_u16GameState = 0x200;    // {u32 kind, u32 value}
    static constexpr uint32_t c_u32GameStateDisabled = 500;    // value 0 enables
    static constexpr uint32_t c_u32FlagClosing = 1u << 4;
    static constexpr uint32_t c_u32FlagDefaultEnabled = 1u << 5;
    static constexpr uint32_t c_u32FlagEnabled = 1u << 6;
    static constexpr uint32_t c_u32PotionBonusKind = 1;
    static constexpr uint32_t c_uArcRecordSize = 32;

    enum ESound : uint8_t
    {
        eSoundAppear = 0,
        eSoundBonusOut = 1,
        eSoundArc = 2,
    };

    struct SStoneArc
    {
        float fSpread = 0.0f;
        IKFx* pArcNode = nullptr;  // taken from the effect service while an arc runs
        float fPause = 0.0f;
        float fTimer = 0.0f;
        CVector3 vStart;
        CVector3 vEnd;
        uint8_t bFollowHero = 0;  // nothing sets it
    };

    CKHkR5PotionStone() = default;
    ~CKHkR5PotionStone() override { FreeArcs(); }
    CKHkR5PotionStone(CKHkR5PotionStone const&) = delete;
    CKHkR5PotionStone& operator=(CKHkR5PotionStone const&) = delete;

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKHkMeca::IsKindOfClass(a_uIdent);
    }
    void Destroy() override;  // the base's, then the arc places
    unsigned GetClassID() const override { return c_uClassID; }
    unsigned MessageProc(unsigned short a_u16Id, void* a_pData) override;
    // Type 0: the mechanism's record, six references (another class reads as
    // null), the spawn trigger, the arc places and the sound odds. 0 at the
    // first short read; the arc places are then freed.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    int PostLoad(ESerializationType a_eType) override;  // the base's, then the trigger's
    void SetDefaultState(bool) override;                // enabled from the loaded default
    int SetGameState(SApplyGameState const* a_pState) override;  // kind 500 only: 1
    int GetInfo(IKInfo* a_pInfo, EGetInfoRequestType a_eType) override;
    void Start() override;
    void Restart() override;
    void Stop() override;  // every arc given back at once
    void Update(IKTime* a_pTime) override;
    void SectorNowValid() override;
    void SectorNowInvalid() override;  // the bonus taken back

    void RequestSound(uint8_t a_u8Sound);
    void AwakeBV();
    void AsleepBV();
    void StopSpawning() { m_u32Flags |= c_u32FlagClosing; }
    // Whether a step of x (backwards when below 0) leaves the current cycle;
    // false without an animation, true for a cycle of no length.
    bool IsCurrentAnimFinished(float a_fStep) const;
    bool IsEnabled() const { return (m_u32Flags & c_u32FlagEnabled) != 0; }
    bool IsClosing() const { return (m_u32Flags & c_u32FlagClosing) != 0; }

    CAnimatedNode* pAnimatedNode = nullptr;
    IKHkBonus* pSpawnedBonus = nullptr;
    IKSerializable* pExtraRef = nullptr;
    CAnimationDictionary* pAnims = nullptr;
    CKSoundDictionaryID* pSounds = nullptr;
    IKBoundingVolume* pBoundingVolume = nullptr;
    uint8_t ui8CurrentAnim = 0;
    uint8_t ui8RequestedAnim = 0;
    CKR5PotionStoneCpnt* pStoneCpnt = nullptr;
    CTriggerStarter SpawnTrigger;
    SStoneArc* aArcs = nullptr;
    uint8_t ui8ArcCount = 0;
    uint8_t ui8ArcSoundOdds = 0;

private:
    bool LoadOwnRecord(IKFile* a_pFile);
    void FreeArcs();
    void SetEnabled(bool a_bEnabled);
    void TakeBonusBack();
    void ResetAnimation();
    CVector3 Position() const;
    CAnimation* Animation(uint8_t a_u8Index) const;
    // The time within the current cycle; a time on a cycle's boundary is the
    // end of the play while closing (it runs back from there), its start otherwise.
    float CycleTime(bool a_bClosing) const;
    void UpdateSpawning();
    void UpdateDespawning();
    void UpdateAnim(float a_fStep);
    void UpdateElectricArcsEffect(float a_fStep);
};
