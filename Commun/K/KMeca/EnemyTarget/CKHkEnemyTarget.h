// The enemy target: a board into which the heroes must throw a number of
// enemies. Each accepted hit spins it a number of full turns and counts
// down; the last one fires the completion trigger and ends its counter.
// Leaving the zone before completion restarts the challenge. After
// completion each hit may spawn a bonus. Heroes lock it as a throw target
// while they stand in its zone, in front of it.
#pragma once

#include <cstdint>

#include "Commun/K/KMeca/Hook/IKHkMeca.h"
#include "K/KBasic/CVector3.h"
#include "K/KCore/CTriggerStarter.h"

class CKHkCounter;
class CKSoundDictionaryID;
class CKTargetCpnt;
class CSGLeaf;
class IKBoundingVolume;

class CKHkEnemyTarget : public IKHkMecaZonable
{
public:
    static constexpr unsigned c_uClassID = 235;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);  // 15042
    static constexpr unsigned short c_usSetEnemiesThrown = 0x907;
    static constexpr unsigned short c_usGetEnemiesThrown = 0x908;
    static constexpr uint32_t c_u32FlagTouchLatch = 1u << 4;
    static constexpr uint32_t c_u32FlagCompleted = 1u << 5;
    static constexpr uint32_t c_u32AccessorIsFull = 152;
    static constexpr uint32_t c_u32AccessorIsFullToo = 3;
    static constexpr uint32_t c_u32AccessorEnemiesLeft = 153;
    static constexpr uint32_t c_u32GameStateCompleted = 154;
    static constexpr unsigned c_uComponentTarget = 134;
    static constexpr float c_fTurn = 6.2831855f;

    CKHkEnemyTarget() = default;
    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKHkMecaZonable::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassID() const override { return c_uClassID; }
    // While activated: 0x907 (the count thrown as the data value itself) and
    // 0x908 (the count thrown written through the pointer).
    unsigned MessageProc(unsigned short a_usMessage, void* a_pData) override;
    // The zonable base's record, then the target's for every type. 0 when
    // the file ends first, a reference names another kind or a float is not finite.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    int PostLoad(ESerializationType a_eType) override;
    void SetDefaultState(bool a_bRestart) override;
    int SetGameState(SApplyGameState const* a_pState) override;  // kind 154: completed when 1
    int GetInfo(IKInfo* a_pInfo, EGetInfoRequestType a_eType) override;
    void Start() override;
    void Restart() override;
    void Update(IKTime* a_pTime) override;
    void SectorNowValid() override;
    void SectorNowInvalid() override;
    IKComponent* GetComponent(unsigned a_uIdent) override;
    void KGLObjectAttached(CSGLeaf* a_pLeaf) override;
    void EnterActivateState() override;
    void EnterDesactivateState() override;
    // 4 while enemies are needed, 1 after, for a hero in the zone and in front; else 0.
    int32_t ExtIsLockable(CVector3 const* a_pHeroPosition) const override;
    bool ExtFillLockMatrix(CMatrix34* a_pMatrix) const override;

    // An enemy touched the board; one enemy counts once while it keeps touching.
    void ExtEnemyTouched(IKHook const* a_pEnemy);

    bool IsCompleted() const { return (m_u32Flags & c_u32FlagCompleted) != 0; }
    bool IsFullAccessor(unsigned) const { return IsCompleted() || m_uEnemiesLeft == 0; }
    uint32_t GetNbEnemyLeftAccessor(unsigned) const { return m_uEnemiesLeft; }

    uint8_t m_uEnemiesLeft = 0;
    float m_fSpinAngle = 0.0f;
    CVector3 m_vRestAt{0.0f, 0.0f, 0.0f};
    IKHook const* m_pLastEnemy = nullptr;  // not owned
    uint8_t m_uTurnsPerHit = 0;
    uint8_t m_uEnemiesNeeded = 0;
    int32_t m_iBonusKind = -1;
    float m_fLockAngle = 0.0f;
    float m_fSpinSpeed = 0.0f;
    IKBoundingVolume* m_pHitVolume = nullptr;
    CKSoundDictionaryID* m_pSounds = nullptr;
    CKHkCounter* m_pCounter = nullptr;
    CSGLeaf* m_pFrontNode = nullptr;
    CTriggerStarter m_oTriggerHit;
    CTriggerStarter m_oTriggerFull;
    CKTargetCpnt* m_pTargetCpnt = nullptr;

private:
    void InitCounter();
    void PutUpright();
    void SetVolumeAwake(bool a_bAwake);
    void ParkVolume(CSGLeaf* a_pParent, bool a_bAwake);
};
