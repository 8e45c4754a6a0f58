// The sliding door: one or two leaves moving along an axis of the door node,
// blocking the way with two collision meshes until fully open. Level logic
// opens and closes it by message and game state; pairs of detection zones
// (one on each side) can drive it instead, through a per-level table of what
// each hero situation does. It never moves a hero.
#pragma once

#include <cstdint>

#include "Commun/K/KMeca/Hook/IKHkMeca.h"
#include "K/KBasic/CVector3.h"
#include "K/KCore/CTriggerStarter.h"

class CKDetectorBase;
class CKSound;
class CKSoundDictionaryID;
class CSGLeaf;
class ICollisionMesh;
class IKLife;

class CKHkDoor : public IKHkMeca
{
public:
    static constexpr unsigned c_uClassID = 101;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);  // 6466
    static constexpr uint8_t c_u8MaxPairs = 10;  // the hero-state word holds 10 x 3 bits
    static constexpr unsigned short c_usOpen = 0x996;
    static constexpr unsigned short c_usDetector = 0x997;
    static constexpr uint32_t c_u32AccessorIsOpened = 153;
    static constexpr uint32_t c_u32GameStateOpen = 154;

    enum EDoorHeroState : uint8_t
    {
        eInA = 0,
        eInB = 1,
        eLeftA = 2,
        eLeftB = 3,
        eAToB = 4,
        eBToA = 5,
        eNone = 6,
    };
    enum EDoorAction : uint8_t
    {
        eActionOpen = 0,
        eActionCloseBehindCamera = 1,
    };
    // Life flag bits of the door, past the mechanism's.
    enum EDoorFlag : uint32_t
    {
        eAxisShift = 4,  // bits 4-6: the move axis
        eAxisMask = 7u << eAxisShift,
        eDefaultOpen = 1u << 7,
        eDefaultDetector = 1u << 8,
        eStateOpen = 1u << 9,
        eStateDetector = 1u << 10,
        eOpenRequested = 1u << 11,
        eDetectorOn = 1u << 12,
        eFreshDetection = 1u << 13,
        eCloseBehindCamera = 1u << 14,
        eSituationShift = 15,  // bits 15-17
        eSituationMask = 7u << eSituationShift,
        eEndSignalled = 1u << 18,
    };
    enum ESound : uint32_t
    {
        eSoundMove = 0,
        eSoundEnd = 1,
    };

    ~CKHkDoor() override { FreeDetectors(); }
    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKHkMeca::IsKindOfClass(a_uIdent);
    }
    void Destroy() override;  // the base's, then the detector lists
    unsigned GetClassType() const override { return c_uClassType; }
    unsigned GetClassID() const override { return c_uClassID; }
    // 0x996 opens (byte not 0) or closes, 0x997 turns the detector logic on
    // or off; both only while activated, and answer 0 with their byte.
    unsigned MessageProc(unsigned short a_usMessage, void* a_pData) override;
    int RecursiveRegistration(ESerializationType a_eType) override;
    // Every type: the hook's record, then the door's. 0 when the file ends
    // first, a reference names another kind, the pairs exceed 10, or the
    // distance or speed is not finite or the speed below 0.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    int PostLoad(ESerializationType a_eType) override;
    void SetDefaultState(bool a_bRestart) override;
    int SetGameState(SApplyGameState const* a_pState) override;  // 154: open and detector; 1
    int GetInfo(IKInfo* a_pInfo, EGetInfoRequestType a_eType) override;  // 153: open requested
    void Start() override;
    void Restart() override;
    void Update(IKTime* a_pTime) override;
    void SectorNowValid() override;
    void SectorNowInvalid() override;
    void KGLObjectAttached(CSGLeaf* a_pLeaf) override;
    void ReleaseMemory() override { FreeDetectors(); }

    void InitHeroState();             // every pair and the situation to none; fresh detection
    void StartOpened(bool a_bOpen);   // just short of open (finishes next update), or closed
    void SetDoorAction(uint8_t a_u8Situation, uint8_t a_u8Action);
    void UpdateDetectors();
    uint8_t ComputeSituation() const;

    bool IsOpenedAccessor(unsigned) const { return (m_u32Flags & eOpenRequested) != 0; }
    uint8_t GetPairState(uint8_t a_u8Pair) const { return uint8_t((m_u32HeroStates >> (3u * a_u8Pair)) & 7u); }
    void SetPairState(uint8_t a_u8Pair, uint8_t a_u8State);
    uint8_t GetSituation() const { return uint8_t((m_u32Flags & eSituationMask) >> eSituationShift); }

    uint32_t m_u32HeroStates = 0;
    float m_fOpening = 0.0f;
    CVector3 m_vClosedPosition;
    CVector3 m_vMoveDirection;
    uint8_t m_u8PairCount = 0;
    uint16_t m_u16ActionTable = 0;
    float m_fOpeningDistance = 0.0f;
    float m_fSpeed = 0.0f;
    CSGLeaf* m_pSecondLeaf = nullptr;
    ICollisionMesh* m_apMeshes[2] = {nullptr, nullptr};
    IKLife* m_apBlocking[2] = {nullptr, nullptr};
    CKDetectorBase** m_ppZoneA = nullptr;  // owned lists, not their detectors
    CKDetectorBase** m_ppZoneB = nullptr;
    CKSoundDictionaryID* m_pSounds = nullptr;
    CTriggerStarter m_OpenedTrigger;
    CTriggerStarter m_ClosedTrigger;

private:
    CSGLeaf* Node() const;
    CKSound* Sound(uint32_t a_u32Index) const;
    void LoopMoveSound();
    void EndMovementSounds();
    void PlaceLeaves(float a_fOpening);
    void OpenTransition();
    void CloseTransition();
    void SetMeshesActive(bool a_bActive);
    void ComputeMoveDirection();
    bool LeaderTooFar() const;
    void FreeDetectors();
};
