// The counter: a number the level computes (the sum of other objects'
// integer accessors) shown to the player, either through the game manager's
// lock display (2D) or as up to three digit models hung under an anchor node
// that faces the camera, fade in as the leader comes near and fade out and
// grow when the counter ends (3D). It runs by itself from its detector, or
// is driven by another mechanism through its Ext operations. The digits come
// from CKNumber, a projectile type used as a pool of digit models.
#pragma once

#include <cstdint>

#include "Commun/K/KMeca/Hook/IKHkMeca.h"
#include "Commun/K/Tools/KTools.h"
#include "Commun/K/Tools/TStateTable.h"
#include "K/KBasic/CVector3.h"
#include "K/KCore/CTriggerStarter.h"
#include "K/KServices/KServiceProjectiles/IKProjectileType.h"

class CKSoundDictionaryID;
class CSGBranch;
class CSGLeaf;
class IKCommonGameManager;

// The pool of digit models: nodes in groups of ten, node index = digit + 10 x group.
class CKNumber : public IKProjectileType
{
public:
    static constexpr unsigned c_uClassID = 248;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);  // 15884
    static constexpr uint8_t c_u8NoNode = 255;

    struct SNode
    {
        CSGLeaf* m_pNode = nullptr;  // not owned
        uint8_t m_u8DigitTag = 0;
        uint8_t m_bVisible = 0;
    };

    CKNumber() = default;
    ~CKNumber() override { Destroy(); }
    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKProjectileType::IsKindOfClass(a_uIdent);
    }
    void Destroy() override;  // the base's arrays, the nodes and the in-use marks
    unsigned GetClassID() const override { return c_uClassID; }
    int RecursiveRegistration(ESerializationType a_eType) override;  // type 0: the nodes, then itself
    // The base's record; type 0: per node a reference (null or a scene leaf)
    // and a digit tag, each node hidden, then the ten widths. Every type: the
    // in-use marks made anew. 0 when the file ends first or a reference
    // names another kind; nothing is kept then.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;

    void UpdateProjectilePosition(uint8_t, float) override {}
    void UpdateProjectileCollision(uint8_t, float) override {}
    bool IsProjectileNeedToBeKilled(uint8_t a_u8Index) override;
    void KillProjectile(uint8_t a_u8Index) override;
    void ApplyTransform(uint8_t) override {}
    void FireFrom(CVector3 const&, CVector3 const&, float, IKSerializable*, CMatrix34*) override {}
    // Takes the first free model of the requested digit and shows it at the
    // position; the other arguments are not used. Fewer than ten nodes, or
    // every model of the digit in use: nothing (m_uLastIndex keeps its value).
    void FireAt(CVector3 const& a_v3Position, CVector3 const& a_v3Target, float a_fValue, IKSerializable* a_pOwner,
                CVector3 const* a_pv3Offset, float a_fSecondValue) override;
    void ComputeBoundingCollision(uint8_t) override {}

    // Each of these does nothing for an index outside the pool.
    void SetNumberVisible(uint8_t a_u8Index, bool a_bVisible);
    void AttachToBranch(uint8_t a_u8Index, CSGBranch* a_pBranch);
    void DettachFromBranch(uint8_t a_u8Index);
    void SetNumberSize(uint8_t a_u8Index, float a_fSize);
    void SetNumberPos(uint8_t a_u8Index, CVector3 const& a_vPosition);
    void SetNodeAlpha(uint8_t a_u8Index, unsigned char a_u8Alpha);
    void FreeNumber(uint8_t a_u8Index);  // the node no longer in use

    uint8_t GetNodeCount() const { return m_aNodes ? m_ui8Capacity : 0; }
    CSGLeaf* GetNode(uint8_t a_u8Index) const { return a_u8Index < GetNodeCount() ? m_aNodes[a_u8Index].m_pNode : nullptr; }
    bool IsUsed(uint8_t a_u8Index) const { return a_u8Index < GetNodeCount() && m_abUsed && m_abUsed[a_u8Index]; }

    SNode* m_aNodes = nullptr;  // owned, one per node
    float m_afDigitWidths[10] = {};
    uint8_t m_uRequestedDigit = 0;
    uint8_t m_uLastIndex = 0;
    uint8_t* m_abUsed = nullptr;  // owned, one per node

private:
    void FreeArrays();
};

class CKHkCounter : public IKHkMecaZonable
{
public:
    static constexpr unsigned c_uClassID = 241;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);  // 15426
    static constexpr unsigned short c_usSetValue = 0x996;
    static constexpr unsigned short c_usLockFade = 0x997;
    static constexpr unsigned short c_usStandBy = 0x99C;
    static constexpr unsigned short c_usModeOff = 0x99D;
    static constexpr unsigned short c_usActivateModeOff = 0x99E;
    static constexpr uint32_t c_u32AccessorValue = 153;
    static constexpr uint32_t c_u32AccessorIsActived = 154;
    static constexpr uint32_t c_u32AccessorIsVisible = 155;
    static constexpr uint32_t c_u32GameStateOn = 1;
    static constexpr float c_fEndingDelay = 0.2f;
    static constexpr float c_fEndingFadeSpeed = 900.0f;  // alpha per second
    static constexpr float c_fEndingGrowth = 0.7f;       // scale per second
    static constexpr uint8_t c_u8NoSlot = 255;

    enum EState : uint8_t
    {
        eStateModeOFF = 0,
        eStateStandBy = 1,
        eStateVisible = 2,
        eStateEnding = 3,
        eStateCompleted = 4,
        eStateCount = 5,
    };

    // One counted accessor: the object and argument from the record, the
    // accessor it answered at post-load (empty: the entry adds nothing).
    struct SAccessorEntry
    {
        IKSerializable* m_pObject = nullptr;  // not owned
        uint32_t m_u32Argument = 0;
        uint32_t m_u32AccessorId = 0;
        SKAccessor m_Accessor;
    };

    CKHkCounter() = default;
    ~CKHkCounter() override { ReleaseMemory(); }
    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKHkMecaZonable::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassID() const override { return c_uClassID; }
    unsigned MessageProc(unsigned short a_usMessage, void* a_pData) override;
    // The zonable base's record; type 0 then the counter's own. 0 when the
    // file ends first, a reference names another kind, a distance or size is
    // not finite, or the table cannot be made; the table is freed then.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    int PostLoad(ESerializationType a_eType) override;  // type 0: each entry asks its object for the accessor
    void SetDefaultState(bool a_bRestart) override;
    int SetGameState(SApplyGameState const* a_pState) override;  // kind 1 only
    int GetInfo(IKInfo* a_pInfo, EGetInfoRequestType a_eType) override;
    void Start() override;
    void Restart() override;
    void Stop() override;
    void Update(IKTime* a_pTime) override;
    void SectorNowValid() override;
    void SectorNowInvalid() override;
    void ReleaseMemory() override;  // the accessor table

    virtual uint8_t CounterStateModeOFF(IKTime* a_pTime, STATE_EVENT a_eEvent, unsigned char a_u8State);
    virtual uint8_t CounterStateStandBy(IKTime* a_pTime, STATE_EVENT a_eEvent, unsigned char a_u8State);
    virtual uint8_t CounterStateVisible(IKTime* a_pTime, STATE_EVENT a_eEvent, unsigned char a_u8State);
    virtual uint8_t CounterStateEnding(IKTime* a_pTime, STATE_EVENT a_eEvent, unsigned char a_u8State);
    virtual uint8_t CounterStateCompleted(IKTime* a_pTime, STATE_EVENT a_eEvent, unsigned char a_u8State);

    // The switches a driving mechanism makes.
    void ExtCounterModeStandBy();  // to 1 unless in 4
    void ExtCounterHide();         // to 1 unless in 4
    void ExtCounterShow();         // from 1 only, to 2
    void ExtCounterFinish();       // to 3 unless in 4
    void ExtCounterModeOFF();      // to 0, unless deactivated in 4
    void ExtCounterSetPosition(CVector3 const& a_vPosition);
    void ModuleInit_StateON();   // to 0 from any state
    void ModuleInit_StateOFF();  // to 4 from any state, then deactivated

    // The sum of the entries' accessors, last entry first, in 32 bits.
    uint32_t GetTotalAccessedValue() const;
    // 0 for the null vector; else the horizontal direction's angle about y
    // in [0, 2pi): acos x, or 2pi - acos x when z is negative.
    static float GetYAngleFromVector(CVector3 const& a_v);

    uint8_t GetState() const { return m_States.GetCurrent(); }
    uint8_t GetStateCount() const { return m_u8StateCount; }
    uint32_t ACCES_GetValue(unsigned) const { return m_uValue; }
    bool ACCES_IsActived(unsigned) const { return IsActivated(); }
    bool ACCES_IsVisible(unsigned) const { return m_bVisible != 0; }

    void Mode3D_MoveAndRotateDigits();
    void Mode3D_ShowAllNumber();
    void Mode3D_HideAllNumber();
    void Mode3D_SetDigitsPos();
    void Mode3D_SetDigitsAlpha(uint8_t a_u8Alpha);
    void Mode3D_SetDigitsSize();  // every shown digit takes m_fDigitSize

    CKSoundDictionaryID* m_pSounds = nullptr;
    uint32_t m_uAccessorCount = 0;
    SAccessorEntry* m_aAccessors = nullptr;  // owned
    CKNumber* m_pNumber = nullptr;
    CTriggerStarter m_oTrigger;
    float m_fShowDistance = 0.0f;
    uint32_t m_uValue = 0;
    uint8_t m_aDigits[3] = {};
    uint8_t m_bFadeLocked = 0;
    CSGLeaf* m_pAnchor = nullptr;
    float m_fFadeDistance = 0.0f;
    float m_fDigitSize = 0.0f;
    float m_fEndingTime = 0.0f;
    float m_fInitDigitSize = 0.0f;
    uint8_t m_aDigitSlots[3] = {c_u8NoSlot, c_u8NoSlot, c_u8NoSlot};
    uint8_t m_uAlpha = 255;
    uint8_t m_bStateOn = 1;
    uint8_t m_bSectorInitDone = 0;
    uint8_t m_bVisible = 0;
    uint8_t m_bDriven = 0;
    uint8_t m_b3DMode = 0;

private:
    bool InitStateTable();
    void Switch(uint8_t a_u8State);
    void SplitValue();
    bool AnyDigitShown() const;
    void GiveDigitBack(uint8_t a_u8Slot);
    void PlaySound(uint8_t a_u8Index);
    static IKCommonGameManager* GameManager();

    TStateTable<CKHkCounter> m_States;
    uint8_t m_u8StateCount = 255;  // 255 made, 5 loaded
    IKTime* m_pTime = nullptr;     // the frame's time, for switches made outside Update
};
