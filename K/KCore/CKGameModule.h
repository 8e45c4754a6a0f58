// The leaves of the game structure. A module is a part of a stage the player
// completes: for each of its level objects it knows the game state to give
// while the module is left and once it is done. A spawn point is a place the
// game (re)starts from: its stage, the sector to load first, an optional
// camera beacon and effect, and triggers fired on arrival.
#pragma once

#include "K/KCore/CTriggerStarter.h"
#include "K/KCore/IKFxData.h"
#include "K/KCore/IKGameObject.h"

class CKGameStage;
class IKGameManager;
class IKGameStructure;
struct CVector3;

// Messages of the game structure's objects.
enum EKGameMessage : unsigned short
{
    eGameMessageModuleDone = 512,
    eGameMessageSpawnMakeCurrent = 514,
    eGameMessageSpawnGoTo = 515,
    eGameMessageSpawnShow = 516,
    eGameMessageSpawnHide = 517,
    eGameMessageSpawnLock = 518,
    eGameMessageSpawnUnlock = 519,
};

class CKGameModule : public IKGameObject
{
public:
    static constexpr unsigned c_uIdent = KMakeIdent(12, 205);
    struct STarget
    {
        IKSerializable* m_pTarget;
        uint32_t m_u32Kind;
        uint32_t m_u32LeftValue;
        uint32_t m_u32DoneValue;
    };

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKGameObject::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassType() const override { return 12; }
    unsigned GetClassID() const override { return 205; }
    unsigned MessageProc(unsigned short a_u16Message, void* a_pData) override;
    int Save(IKFile* a_pFile, ESerializationType a_eType) override;
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    int PostLoad(ESerializationType a_eType) override;
    // Accessor 2: whether the module is done (bool).
    int GetInfo(IKInfo* a_pInfo, EGetInfoRequestType a_eType) override;
    bool DoneAccessor(unsigned) const { return IsDone(); }
    bool GetMatchesThisLevel() override;
    void InitializeGameData() override;
    void InitializeLevelData() override;
    void DestroyLevelData() override;

    virtual void ApplyLeft();
    virtual void ApplyDone();
    IKGameManager* GetGameManager() const;
    IKGameStructure* GetGameStructure() const;
    bool IsDone() const { return GetStateBit(); }

    CKGameStage* m_pStage = nullptr;
    TKGameArray<STarget> m_aTargets;

private:
    void Apply(bool a_bDone);
};

class CKGameSpawnPoint : public IKGameObject
{
public:
    static constexpr unsigned c_uIdent = KMakeIdent(12, 198);
    static constexpr uint32_t c_u32NoBeacon = 0xFFFFFFFF;

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKGameObject::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassType() const override { return 12; }
    unsigned GetClassID() const override { return 198; }
    // 514 makes it current; 515 also sends the game there; 516-519 reach the
    // host's fast-travel list as kinds 0-3. 0 when handled, else 1.
    unsigned MessageProc(unsigned short a_u16Message, void* a_pData) override;
    int Save(IKFile*, ESerializationType) override { return 1; }  // writes nothing
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    int PostLoad(ESerializationType a_eType) override;
    int GetInfo(IKInfo*, EGetInfoRequestType) override { return 1; }
    bool GetMatchesThisLevel() override;
    void InitializeGameData() override;
    void InitializeLevelData() override;
    // Both belong to the level: a spawn point applied after it went fires nothing of it.
    void DestroyLevelData() override
    {
        m_pFxData = nullptr;
        m_oTriggerStarter = CTriggerStarter{};
    }

    // The beacon's three coordinates, in tenths of a unit; out unchanged without beacon service or beacon.
    virtual void GetCameraPosition(CVector3& a_rOut);
    virtual bool HasCameraPosition() { return m_u32CameraBeacon != c_u32NoBeacon; }
    virtual IKSerializable* GetCameraTarget() { return nullptr; }
    // The effect (through the effect service, owned by the spawn point), then
    // the triggers; bit 0 of its sector's flags.
    virtual bool ApplyToLevel();
    void SetCurrentAndStartLoading();
    IKGameStructure* GetGameStructure() const;

    CKGameStage* m_pStage = nullptr;
    int32_t m_i32Sector = -2;
    uint32_t m_u32CameraBeacon = c_u32NoBeacon;  // four byte indices
    IKFxData* m_pFxData = nullptr;  // effect data of another kind is read as none
    CTriggerStarter m_oTriggerStarter;
};
