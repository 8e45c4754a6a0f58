// The common game manager (12, 236): the base of the game's own manager. It
// resets the input configurations when the game starts, answers the common
// queries on the current leader, offers one usable object per frame to a
// leader on behalf of the objects around it, saves the game at a spawn point
// on request, and gives the player operations neutral answers that the
// game's manager overrides. Main thread only.
#pragma once

#include <cstdint>

#include "Commun/K/KHero/IKHkHero.h"
#include "Commun/K/KHero/KHeroData.h"
#include "Commun/K/KHero/KHeroStates.h"
#include "K/KBasic/CVector3.h"
#include "K/KCore/IKGameManager.h"

class IKGrpHero;

// While it lives, it is who the heroes' ground effects tell about the player,
// where the heroes find the usable object offered this frame and where a
// restarting hero starts.
class IKCommonGameManager : public IKGameManager,
                            public IKHeroPlayerReports,
                            public IKHeroUsableOffers,
                            public IKHeroInitialStates
{
public:
    static constexpr unsigned c_uClassType = 12;
    static constexpr unsigned c_uClassID = 236;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);  // 15116
    static constexpr unsigned short c_u16MsgSaveAtSpawnPoint = 0x2604;

    IKCommonGameManager()
    {
        KSetHeroPlayerReports(this);
        KSetHeroUsableOffers(this);
        KSetHeroInitialStates(this);
    }
    ~IKCommonGameManager() override;
    IKCommonGameManager(IKCommonGameManager const&) = delete;
    IKCommonGameManager& operator=(IKCommonGameManager const&) = delete;

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKGameManager::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassType() const override { return c_uClassType; }
    unsigned GetClassID() const override { return c_uClassID; }

    void Start() override;
    void Update(IKTime* a_pTime) override;
    void Restart() override;
    int InitializeManager() override { return BasicInitializeManager(); }
    void DestroyManager() override { BasicDestroyManager(); }
    void StartGame() override { BasicStartGame(); }
    void ExitLevel(uint32_t) override { BasicExitLevel(0); }
    void ExitGame() override { BasicExitGame(); }
    void NewGame() override { BasicNewGame(); }
    // The game file: the game manager's data, then u32 n and n u32 class ids
    // (the usable-object priority list, first = highest rank). 0 when the
    // file ends first or n cannot be in the file.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    void DestroyGame() override;
    void Destroy() override { BasicDestroy(); }
    unsigned MessageProc(unsigned short a_u16Id, void* a_pData) override;  // always 1
    int GetInfo(IKInfo*, EGetInfoRequestType) override { return 1; }
    void StartSlotSelector(bool) override {}
    bool UpdateSlotSelector(bool, uint32_t*) override { return true; }
    void StopSlotSelector(bool) override {}

    // The first leader of the hero group; null, or the null vector, without one.
    CSGLeaf* GetLeaderLeaf() override;
    CVector3 GetLeaderPosition() override;
    CVector3 GetLeaderPositionOnGround() override;
    CVector3 GetLeaderDirection() override;
    CVector3 GetLeaderTargetedDirection() override;

    // Player operations: neutral until the game's manager gives them a meaning.
    void ExtPlayerKillPlayer() override {}
    void ExtPlayerTakeDamage(unsigned char) override {}
    virtual bool ExtPlayerIsDead() const { return false; }
    virtual unsigned char ExtPlayerGetTotalHealth() const { return 255; }
    virtual void ExtPlayerWithdrawMoney(unsigned int) {}
    virtual unsigned int ExtPlayerGetMoney() const { return 0; }
    virtual void ExtAnEnemyHasBeenKilled(unsigned char) {}
    SHeroInitialState const* ExtGetHeroInitialState(unsigned char) const override { return nullptr; }
    virtual void ExtShowLock(unsigned int) {}
    virtual void ExtHideLock(bool) {}
    virtual bool ExtIsLockHidden() const { return false; }
    virtual void ExtRefreshLockValue(unsigned int) {}
    virtual void ExtPlayerShowHealth() const {}
    virtual void ExtPlayerShowMoney() const {}

    // An object a leader could use offers itself for this frame; true when
    // it is now the offer. The leader position must be below the number of
    // leaders (false otherwise).
    bool ExtAddUsableObject(IKSerializable* a_pObject, EHeroTakeControlPriority a_ePriority, unsigned char a_u8Leader);
    IKSerializable* GetUsableObjectOffer(uint32_t& a_ru32Priority) const override
    {
        a_ru32Priority = m_u8UsablePriority;
        return m_pUsableObject;
    }
    void InternResetHeroControlInfos()
    {
        m_pUsableObject = nullptr;
        m_u8UsablePriority = 0;
    }
    IKGrpHero* GetHeroGroup() const;  // the second of the level objects
    IKHkHero* GetFirstLeader() const;

    uint32_t* m_pu32PriorityList = nullptr;  // class ids
    uint32_t m_u32PriorityCount = 0;
    uint32_t m_u32PriorityCapacity = 0;
    IKSerializable* m_pUsableObject = nullptr;
    uint8_t m_u8UsablePriority = 0;
};
