// The game manager's interface (12, 47): the one object that owns the flow of
// a game. Declared here with its operations so the game loop and the core
// manager can reach it; its common behaviour, the concrete managers and the
// members past the level are built with the game manager itself.
#pragma once

#include <cstdint>

#include "K/KBasic/CVector3.h"
#include "K/KCore/IKBaseClass.h"

class CSGLeaf;

enum EMCReturnState : int  // memory-card results, given by the saving manager
{
};

class IKGameManager : public IKUpdatable
{
public:
    static constexpr unsigned c_uClassType = 12;
    static constexpr unsigned c_uClassID = 47;

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == KMakeIdent(c_uClassType, c_uClassID) || IKUpdatable::IsKindOfClass(a_uIdent);
    }
    unsigned GetSerializationFlags() const override { return 0; }
    void DestroyGame() override {}
    void Stop() override {}
    void Pause() override {}
    void Resume() override {}
    void SectorLoaded(int) override {}
    void SectorUnload(int) override {}
    void Update(IKTime* a_pTime) override = 0;

    virtual int InitializeManager() = 0;
    virtual void DestroyManager() = 0;
    virtual void StartGame() = 0;
    virtual void ExitLevel(uint32_t a_u32Level) = 0;
    virtual void ExitGame() = 0;
    virtual void NewGame() = 0;
    virtual void StartSlotSelector(bool a_bLoad) = 0;
    virtual bool UpdateSlotSelector(bool a_bLoad, uint32_t* a_pu32Slot) = 0;
    virtual void StopSlotSelector(bool a_bLoad) = 0;
    virtual unsigned GetPlayerClassIndent() = 0;
    virtual IKSerializable* GetLoadingLevelVideo(int) { return nullptr; }
    virtual void ApplyDefaultOptions() {}
    virtual CSGLeaf* GetLeaderLeaf() = 0;
    virtual CVector3 GetLeaderPosition() = 0;
    virtual CVector3 GetLeaderPositionOnGround() = 0;
    virtual CVector3 GetLeaderDirection() = 0;
    virtual CVector3 GetLeaderTargetedDirection() = 0;
    virtual bool CheckAndRepairServiceCameraTargetedLeaf() { return true; }
    virtual float GetPFCellSize() { return 1.0f; }
    virtual unsigned GetGameStructureClassIdent() = 0;
    virtual unsigned GetGameSpawnPointClassIdent() { return KMakeIdent(12, 198); }
    virtual unsigned GetGameStageClassIdent() { return KMakeIdent(12, 202); }
    virtual unsigned GetGameModuleClassIdent() { return KMakeIdent(12, 205); }
    virtual unsigned GetGameStateClassIdent() { return KMakeIdent(12, 203); }
    virtual bool ExtIsPadUpDownInverted() { return false; }
    virtual bool ExtIsPadLeftRightInverted() { return false; }
    virtual float GetPathFindingFixedCellSize() { return 1.0f; }
    virtual uint32_t GetKGLSpecificGameProperty(uint32_t) { return 0; }
    virtual uint32_t GetKSLSpecificGameProperty(uint32_t) { return 0; }
    virtual uint32_t GetKILSpecificGameProperty(uint32_t) { return 0; }
    virtual void PreSaveGameOnMemcard() {}
    virtual void PostSaveGameOnMemcard(EMCReturnState) {}
    virtual void PreLoadGameFromMemcard() {}
    virtual void PostLoadGameFromMemcard(EMCReturnState) {}
    virtual void PreSaveOptionsOnMemcard() {}
    virtual void PostSaveOptionsOnMemcard(EMCReturnState) {}

    // What the game loop calls of the manager: the first frame after a start
    // or restart, and a pending exit (true: the loop is finished).
    virtual void UpdateInitialize() = 0;
    virtual bool LoopExitGame() = 0;

    IKSerializable* m_apLevelObjects[5] = {nullptr, nullptr, nullptr, nullptr, nullptr};
    IKUpdatable* m_pLevel = nullptr;  // the level object of the yellow pages, taken at initialisation
    int32_t m_i32CurrentLevel = -1;   // the loaded level's number, -1 for none
};
