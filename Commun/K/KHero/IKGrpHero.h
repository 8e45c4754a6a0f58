// The hero group: owns the heroes (the hero table, indexed by hero index),
// keeps one leader per player with the other heroes following it, switches
// the leader on request and moves the camera and the listener to it, and
// every frame finds free places around each leader for its followers. The
// game's group answers the counts and state tables (the Child operations).
#pragma once

#include <cstdint>

#include "Commun/K/KHero/IKHkHero.h"
#include "Commun/K/KHero/KHeroStates.h"
#include "K/KBasic/CVector3.h"
#include "K/KCore/CGround.h"
#include "K/KCore/IKBaseGroup.h"
#include "K/KServices/KServicePathFinding/PFGraph/CPFCharacter.h"

class CKInputDico;
class CSGLeaf;
struct SHeroGroundMaterialProperties;

class IKGrpHero : public IKGroup<IKHkHero>
{
public:
    static constexpr unsigned c_uClassType = 4;
    static constexpr unsigned c_uClassID = 85;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);  // 5444

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKGroup<IKHkHero>::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassType() const override { return c_uClassType; }
    unsigned GetClassID() const override { return c_uClassID; }
    int GetParentClassID() const override { return 1; }
    int GetGroupType() const override { return 0; }

    virtual void ChildFirstTimeInitializeDatas() = 0;
    virtual void ChildChangeLeader(uint8_t a_u8NewLeader) = 0;
    virtual uint8_t GetChildNumberOfHeros() const = 0;
    virtual uint8_t GetChildNumberOfHotSpots(uint8_t a_u8Hero) const = 0;
    virtual uint8_t GetChildNumberOfParticles(uint8_t a_u8Hero) const = 0;
    virtual uint8_t GetChildNumberOfBoundings(uint8_t a_u8Hero) const = 0;
    virtual uint8_t GetChildNumberOfObjects(uint8_t a_u8Hero) const = 0;
    virtual uint8_t GetChildNumberOfTrails(uint8_t a_u8Hero) const = 0;
    virtual uint8_t GetChildNumberOfPlayers() const = 0;
    virtual char const* GetChildInputName() const = 0;
    virtual uint8_t GetChildNumberOfInputs() const = 0;
    virtual uint8_t GetChildNumberOfInputActions() const = 0;
    virtual uint8_t GetChildNumberOfInputCombos() const = 0;
    virtual uint8_t GetChildInputCommonIndex(uint8_t a_u8CommonAction) const = 0;
    virtual uint8_t GetChildNumberOfSpeedModes(uint8_t a_u8Hero) const = 0;
    virtual uint8_t GetChildNumberOfClassicSpeedModes(uint8_t a_u8Hero) const = 0;
    virtual uint8_t GetChildNumberOfJumps(uint8_t a_u8Hero) const = 0;
    virtual SHeroDynamicStateProperties const* GetChildDynamicStateProperties() const = 0;
    virtual uint8_t GetChildNumberOfDynamicStates() const = 0;
    virtual uint16_t GetChildNumberOfAnims() const = 0;
    virtual uint16_t GetChildNumberOfSounds() const = 0;
    virtual SHeroAnimStateProperties const* GetChildAnimStateProperties() const = 0;
    virtual uint8_t GetChildNumberOfAnimStates() const = 0;
    virtual SHeroIAStateProperties const* GetChildIAStateProperties() const = 0;
    virtual uint8_t GetChildNumberOfIAStates() const = 0;
    virtual SHeroFightStateProperties const* GetChildFightStateProperties() const = 0;
    virtual uint8_t GetChildNumberOfFightStates() const = 0;
    virtual uint8_t GetChildCommonParticleFirstIndex(uint8_t a_u8Hero, uint8_t a_u8Kind) const = 0;
    virtual uint16_t GetChildCommonSoundFirstIndex(uint8_t a_u8Kind) const = 0;
    virtual uint8_t GetChildNumberOfGroundMaterial() const = 0;
    virtual SHeroGroundMaterialProperties const* GetChildGroundMaterialProperties(uint8_t a_u8Material) const = 0;
    virtual uint8_t GetChildGlobalBoundingIndex(uint8_t a_u8Hero) const = 0;
    virtual uint8_t GetChildSwimFirstSpeedMode(uint8_t a_u8Hero) const = 0;
    // The pad's switch: a leader pressing the common switch action hands the
    // lead to the next eligible hero. Overridable.
    virtual void TransformLeaderPadActions();

    // A place around a leader that a follower may take.
    struct SPlace
    {
        CVector3 m_vPosition;
        float m_fScore = 0.0f;       // lower is better
        uint8_t m_u8Index = 0;       // on the ring; c_u8NoPlace for an extra place
        uint8_t m_u8Taken = 0;       // unusable, or given to a follower this frame
        uint8_t m_u8RaisedToWater = 0;
        uint8_t m_u8WasObstacle = 0;  // the cell's state before the placement marked it
        uint8_t m_u8OnValidNode = 0;
    };
    static constexpr uint8_t c_u8NoPlace = 255;
    // Group flags.
    enum : uint32_t
    {
        eGrpLeaderChangeLocked = 1u << 0,
        eGrpManualSwitchDisabled = 1u << 1,
        eGrpSwitchHeldBack = 1u << 2,
    };
    // Answers of MessageProcHero.
    enum : unsigned
    {
        eMsgDone = 0,
        eMsgNotHandled = 1,
        eMsgRefused = 2,
    };
    using FHeroTest = bool (IKHkHero::*)() const;

    IKGrpHero();
    ~IKGrpHero() override;
    IKGrpHero(IKGrpHero const&) = delete;
    IKGrpHero& operator=(IKGrpHero const&) = delete;

    // Level data after the group's basics: stored byte, hero count and
    // references, the virtual movable, the placement's parameters. 0 when the
    // file ends first or a reference names another kind.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    int Save(IKFile* a_pFile, ESerializationType a_eType) override;  // the hero count asked of the game's group
    int PostLoad(ESerializationType a_eType) override;
    int RecursiveRegistration(ESerializationType a_eType) override;
    void Start() override;
    void Restart() override;
    void Update(IKTime* a_pTime) override;
    void Destroy() override;
    int GetInfo(IKInfo*, EGetInfoRequestType) override { return 1; }
    unsigned MessageProc(unsigned short a_u16Id, void* a_pData) override;
    unsigned MessageProcHero(uint8_t a_u8Number, void* a_pData);

    void FirstTimeInitializeDatas();
    void InitializeDatas();
    void FreeMemory();
    void UpdateLeadersAndTrackersLists();
    void ChangeLeader(uint8_t a_u8Old, uint8_t a_u8New, bool a_bMoveCamera, bool a_bForceSmooth);
    bool ChangeCameraAndListenerTarget(CSGLeaf* a_pLeaf, bool a_bForceSmooth);
    virtual void AttachVirtualMovableToLeader(IKHkHero* a_pHero);
    // The next hero after a_i32Start (cycling) that may become a leader, or -1.
    virtual int32_t FindNextLeader(int32_t a_i32Start, FHeroTest a_pfTest = nullptr);
    void ComputePosAroundLeads();
    SPlace* GetBestFreePosAroundLead(IKHkHero* a_pHero);
    bool IsWantedPosOfAnother(uint8_t a_u8Place, uint8_t a_u8Hero, uint8_t a_u8Player) const;

    uint8_t ExtGetNumberOfHeros() const { return m_u8HeroCount; }
    IKHkHero* ExtGetHero(uint8_t a_u8Index) const  // null at or past the hero count
    {
        return m_ppHeros && a_u8Index < m_u8HeroCount ? m_ppHeros[a_u8Index] : nullptr;
    }
    IKHkHero* const* ExtGetLeadersList() const { return m_ppLeaders; }
    IKHkHero* const* ExtGetTrackersList() const { return m_ppTrackers; }
    IKHkHero* const* ExtGetLeadersAndTrackersList() const { return m_ppLeadersAndTrackers; }
    CSGLeaf* ExtGetLeaderVirtualMovable() const { return m_pVirtualMovable; }
    bool ExtGetManualSwitchDisabled() const { return m_u32GroupFlags & eGrpManualSwitchDisabled; }
    void ExtSetManualSwitchDisabled(bool a_bOn)
    {
        m_u32GroupFlags =
            a_bOn ? m_u32GroupFlags | eGrpManualSwitchDisabled : m_u32GroupFlags & ~eGrpManualSwitchDisabled;
    }
    uint8_t ExtGetNumberOfLeaders() const { return m_u8LeaderCount; }
    uint8_t ExtGetNumberOfTrackers() const { return m_u8TrackerCount; }
    // As FindNextLeader, with none as 255 for callers that keep a byte.
    uint8_t ExtFindNextLeader(int32_t a_i32Start, FHeroTest a_pfTest = nullptr)
    {
        int32_t const i32Next = FindNextLeader(a_i32Start, a_pfTest);
        return i32Next < 0 ? 255 : uint8_t(i32Next);
    }
    bool ExtChangeCameraAndListenerTarget(CSGLeaf* a_pLeaf, bool a_bForceSmooth)
    {
        return ChangeCameraAndListenerTarget(a_pLeaf, a_bForceSmooth);
    }
    // The places of a player, m_u8PlacesPerLeader of them; null past the players.
    SPlace* PlacesOfPlayer(uint8_t a_u8Player) const;

    uint8_t m_u8StoredValue = 0;
    IKHkHero** m_ppHeros = nullptr;  // the hero table, by hero index
    uint8_t m_u8HeroCount = 0;
    IKHkHero** m_ppLeaders = nullptr;             // one per player, then null
    IKHkHero** m_ppTrackers = nullptr;            // one per hero, then null
    IKHkHero** m_ppLeadersAndTrackers = nullptr;  // the hero table, then null
    CSGLeaf* m_pVirtualMovable = nullptr;
    uint8_t m_u8LeaderCount = 0;
    uint8_t m_u8TrackerCount = 0;
    uint8_t m_u8PlayerCount = 0;  // as allocated
    CGroundContactDatasInOut* m_pPlaceGrounds = nullptr;  // players x places
    SPlace* m_pPlaces = nullptr;                          // players x places
    SPlace* m_pExtraPlaces = nullptr;                     // one per hero
    uint8_t* m_pu8Choices = nullptr;                      // per hero; c_u8NoPlace: none
    float m_fPlacementRadius = 0.0f;  // current
    CVector3 m_vCameraAxis;           // as last stored
    uint8_t m_u8CurrentLeader = 0;
    uint8_t m_u8SelectedFollower = 0;
    // Loaded.
    float m_fCameraSmoothSwitchDistance = 0.0f;
    float m_fCameraSwitchTime = 0.0f;
    float m_fLoadedPlacementRadius = 0.0f;
    float m_fPlaceKeepingMargin = 0.0f;
    float m_fMaxPlaceHeightDifference = 0.0f;
    uint16_t m_u16LeaderViewAngle = 0;  // degrees
    uint16_t m_u16ForbiddenGroundTypes = 0;
    uint8_t m_u8PlacesPerLeader = 0;
    CKInputDico* m_pInputDico = nullptr;
    uint32_t m_u32GroupFlags = 0;

private:
    IKHkHero* HeroOrNull(uint32_t a_u32Index) const { return ExtGetHero(uint8_t(a_u32Index)); }
    void PlaceAroundLeader(IKHkHero* a_pLeader, CVector3 const& a_vBase, float a_fBaseAngle, float a_fStep,
                           float a_fHalfView);
    void AddExtraPlaces(IKHkHero* a_pLeader, SPlace* a_pPlaces, uint8_t a_u8Usable, uint8_t a_u8Wanted,
                        uint32_t a_u32Flags, float a_fRadius);
    // The placement character: the widest follower's flags and radius.
    bool PlaceOnGround(IKHkHero* a_pLeader, CGroundContactDatasInOut& a_rGround, CPFPoint& a_rPoint,
                       uint32_t a_u32Flags, float a_fRadius, bool a_bSameNode, uint8_t* a_pu8Raised) const;
};
