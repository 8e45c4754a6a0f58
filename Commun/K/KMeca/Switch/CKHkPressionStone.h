// The pressure stone: a plate that sinks while a hero of the allowed indices,
// an enemy or a mechanism stands on its ground, fires one trigger when a
// leader pressed it and another when anything else did, and a third when it
// has risen again. A message or a switch forces it down; without its rise
// bit a pressed stone stays down while forced.
#pragma once

#include <cstdint>

#include "Commun/K/KMeca/Hook/IKHkMeca.h"
#include "K/KCore/CTriggerStarter.h"

class CKSoundDictionaryID;
class CSGMovable;
class ICollisionMesh;
class IKHkEnemy;
class IKHkHero;

class CKHkPressionStone : public IKHkMeca
{
public:
    static constexpr unsigned c_uClassID = 21;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);  // 1346
    static constexpr unsigned short c_usForce = 0x996;
    static constexpr uint32_t c_u32FlagMayRise = 0x10;      // data
    static constexpr uint32_t c_u32FlagByHeroes = 0x20;     // data
    static constexpr uint32_t c_u32FlagByEnemies = 0x40;    // data
    static constexpr uint32_t c_u32FlagByMecas = 0x80;      // data
    static constexpr uint32_t c_u32FlagPressed = 0x100;
    static constexpr uint32_t c_u32FlagForced = 0x200;
    static constexpr uint32_t c_u32FlagReleasedFired = 0x800;
    static constexpr uint32_t c_u32AccessorIsOn = 154;
    static constexpr uint32_t c_u32GameStatePressed = 155;
    static constexpr float c_fMecaReach = 0.25f;  // horizontal, from the stone's node

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKHkMeca::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassID() const override { return c_uClassID; }
    // 0x996 (one byte), while activated: forced down (non-zero) or not.
    unsigned MessageProc(unsigned short a_usMessage, void* a_pData) override;
    // The mechanism's record, then for every type: plate, two grounds,
    // sounds, three trigger starters, depth and speeds, hero mask. 0 when
    // the file ends first, a reference names another kind or a float is not finite.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    int PostLoad(ESerializationType a_eType) override;
    void SetDefaultState(bool a_bRestart) override;
    int SetGameState(SApplyGameState const* a_pState) override;  // kind 155: pressed and forced when 1
    int GetInfo(IKInfo* a_pInfo, EGetInfoRequestType a_eType) override;  // 154: pressed
    void Update(IKTime* a_pTime) override;
    void SectorNowValid() override;
    void KGLObjectAttached(CSGLeaf* a_pLeaf) override;

    bool IsHeroOnMe();
    bool IsEnemyOnMe();
    bool IsMecaOnMe();
    bool IsOnAccessor(unsigned) const { return IsPressed(); }
    bool IsPressed() const { return (m_u32Flags & c_u32FlagPressed) != 0; }
    bool IsForced() const { return (m_u32Flags & c_u32FlagForced) != 0; }
    // At rest: fully up or fully down.
    bool IsAtRest() const { return m_fDepth == 0.0f || m_fDepth == m_fPressedDepth; }

    float m_fDepth = 0.0f;
    IKHkHero* m_pPressingHero = nullptr;    // not owned
    IKHkEnemy* m_pPressingEnemy = nullptr;  // not owned
    IKHkMeca* m_pPressingMeca = nullptr;    // not owned
    CSGMovable* m_pPlate = nullptr;
    ICollisionMesh* m_apGrounds[2] = {nullptr, nullptr};
    CKSoundDictionaryID* m_pSounds = nullptr;
    CTriggerStarter m_oTriggerLeader;
    CTriggerStarter m_oTriggerOther;
    CTriggerStarter m_oTriggerReleased;
    float m_fPressedDepth = 0.0f;
    float m_fRiseSpeed = 0.0f;
    float m_fPressSpeed = 0.0f;
    uint16_t m_uHeroMask = 0;

private:
    void PlacePlate();
};
