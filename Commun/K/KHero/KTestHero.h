// A test hero and a test hero group for the hero hook's tests, the
// malformed-input harness and the benchmark. The hero's tables: IA 3 rows,
// fight 2 (equal priorities), dynamics 3 ("Idle" always wanted, "Walk" while
// the stick script pushes, "Fall" on demand), animation 4; every state and
// evaluate function logs its call when logging is on. The dynamics states
// read a stick script and move the hero's scene node by stick x speed x dt.
// The group answers every query of the hero group with fixed counts. A
// writer gives the hero's level data row by row. Tests only.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Commun/K/KHero/IKGrpHero.h"
#include "Commun/K/KHero/IKHkHero.h"
#include "Commun/K/KHero/KHeroData.h"
#include "K/KBasic/KReference.h"
#include "K/KCore/IKFile.h"
#include "K/KCore/IKFxData.h"
#include "K/KCore/KTestClasses.h"
#include "K/KModules/KGL/SceneGraph/CSGLeaf.h"

namespace khero
{
enum EEngine
{
    eIA = 0,
    eFight = 1,
    eDynamics = 2,
    eAnim = 3,
    eEngineCount = 4,
};
inline constexpr char const* c_aszEngines[eEngineCount] = {"IA", "Fight", "Dyn", "Anim"};
inline constexpr uint8_t c_au8Rows[eEngineCount] = {3, 2, 3, 4};
// Row names per engine, in table order.
inline constexpr char const* c_aaszRows[eEngineCount][4] = {
    {"Follow", "Player", "Goal", ""},
    {"Guard", "Strike", "", ""},
    {"Idle", "Walk", "Fall", ""},
    {"Stand", "Run", "Jump", "Land"},
};
enum EDynamicsRow
{
    eIdle = 0,
    eWalk = 1,
    eFall = 2,
};
inline constexpr char const* c_aszEvents[3] = {"update", "enter", "leave"};

// One frame of the stick script: stick x, z and speed, and whether the
// hero falls (the dynamics' "Fall" wants to run).
struct SStick
{
    float m_fX = 0.0f;
    float m_fZ = 0.0f;
    float m_fSpeed = 0.0f;
    bool m_bFall = false;
};

// An ident no class of the game takes.
inline constexpr unsigned c_uTestHeroType = 2;
inline constexpr unsigned c_uTestHeroId = 980;

class CTestHero : public TKTestClass<c_uTestHeroType, c_uTestHeroId, IKHkHero>
{
public:
    // Each (engine, row): whether its evaluate answers true, and what its
    // update returns (-1: its own index).
    bool m_aabWant[eEngineCount][4] = {};
    int m_aaiReturn[eEngineCount][4] = {{-1, -1, -1, -1}, {-1, -1, -1, -1}, {-1, -1, -1, -1}, {-1, -1, -1, -1}};
    bool m_bLog = true;
    bool m_bLogEvaluate = false;
    bool m_bLogSteps = false;
    bool m_bImpact = false;
    bool m_bCanTakeControl = true;
    bool m_bGroundDeath = false;  // the answer to a ground-death question
    std::vector<std::string> m_Log;
    std::vector<SStick> const* m_pScript = nullptr;
    unsigned m_uFrame = 0;
    uint32_t m_u32Calls = 0;  // every state and evaluate call, logged or not

    CTestHero() { m_aabWant[eDynamics][eIdle] = true; }

    void Write(std::string a_s)
    {
        if (m_bLog)
        {
            m_Log.push_back(std::move(a_s));
        }
    }
    // A step with the three flag words at its call.
    void Step(char const* a_szName)
    {
        if (m_bLogSteps && m_bLog) [[unlikely]]
        {
            LogStep(a_szName);
        }
    }
    [[gnu::noinline]] void LogStep(char const* a_szName)
    {
        {
            char sz[96];
            std::snprintf(sz, sizeof sz, "%s dyn=%08x ctrl=%08x state=%08x", a_szName, m_u32DynamicFlags,
                          m_u32ControlFlags, m_u32StateFlags);
            m_Log.push_back(sz);
        }
    }

    SStick CurrentStick() const
    {
        return m_pScript && m_uFrame < m_pScript->size() ? (*m_pScript)[m_uFrame] : SStick{};
    }

    template <int TEngine, int TRow>
    uint8_t State(IKTime* a_pTime, STATE_EVENT a_eEvent, uint8_t a_u8Index)
    {
        ++m_u32Calls;
        if (m_bLog)
        {
            Write(std::string(c_aszEngines[TEngine]) + "." + c_aaszRows[TEngine][TRow] + " " + c_aszEvents[a_eEvent] +
                  " " + std::to_string(a_u8Index));
        }
        if (TEngine == eDynamics && a_eEvent == eStateUpdate && a_pTime)
        {
            // Idle and Walk move the node by the script's stick.
            SStick const stick = CurrentStick();
            float const fStep = stick.m_fSpeed * a_pTime->GetDelta(IKTime::eGame);
            m_vPosition.x += stick.m_fX * fStep;
            m_vPosition.z += stick.m_fZ * fStep;
            if (CSGLeaf* pLeaf = GetSceneLeaf())
            {
                pLeaf->WorldMatrix().pos = m_vPosition;
            }
        }
        int const iReturn = m_aaiReturn[TEngine][TRow];
        return a_eEvent == eStateUpdate && iReturn >= 0 ? uint8_t(iReturn) : a_u8Index;
    }
    template <int TEngine, int TRow>
    bool Evaluate(IKTime*, uint8_t a_u8Index)
    {
        ++m_u32Calls;
        if (m_bLog && m_bLogEvaluate)
        {
            Write(std::string(c_aszEngines[TEngine]) + "." + c_aaszRows[TEngine][TRow] + " evaluate " +
                  std::to_string(a_u8Index));
        }
        if (TEngine == eDynamics && TRow == eWalk && m_pScript)
        {
            SStick const stick = CurrentStick();
            return stick.m_fX != 0.0f || stick.m_fZ != 0.0f;
        }
        if (TEngine == eDynamics && TRow == eFall && m_pScript)
        {
            return CurrentStick().m_bFall;
        }
        return m_aabWant[TEngine][TRow];
    }

    void ChildFirstTimeInitializeDatas() override { Write("ChildFirstTimeInitializeDatas"); }
    void ChildInitializeLeaderTracker() override { Write("ChildInitializeLeaderTracker"); }
    bool ExtIsGroundDeath() override { return m_bGroundDeath; }
    bool ChildIsExternCanTakeControl(EHeroTakeControlPriority a_ePriority) const override
    {
        const_cast<CTestHero*>(this)->Write("ChildIsExternCanTakeControl " + std::to_string(unsigned(a_ePriority)));
        return m_bCanTakeControl;
    }
    void ChildTransformPadActions() override {}
    uint8_t m_u8Material = 0;  // what the ground-material test answers
    uint8_t ChildTestGroundMaterial() override { return m_u8Material; }
    bool ChildTestImpactFlag() override
    {
        Step("ChildTestImpactFlag");
        return m_bImpact;
    }
    uint8_t ChildTestTrackLeadMode() override { return 0; }
    void ChildUpdateBoundings() override { Step("ChildUpdateBoundings"); }
    void ChildParticleManager(IKTime*) override { Step("ChildParticleManager"); }
    void ChildTrailManager(IKTime*) override { Step("ChildTrailManager"); }
    void ChildVibrationManager(IKTime*) override { Step("ChildVibrationManager"); }
    void ChildSoundManager(IKTime*) override { Step("ChildSoundManager"); }
    void ChildOtherFxManager(IKTime*) override { Step("ChildOtherFxManager"); }
    void ChildReleaseControl() override
    {
        char sz[96];
        std::snprintf(sz, sizeof sz, "ChildReleaseControl ctrl=%08x state=%08x controller=%d", m_u32ControlFlags,
                      m_u32StateFlags, m_pController ? 1 : 0);
        Write(sz);
    }
    bool Teleport(CVector3 const& a_vPosition, CVector3 const&, bool, bool, int16_t, bool) override
    {
        char sz[64];
        std::snprintf(sz, sizeof sz, "Teleport %g %g %g", a_vPosition.x, a_vPosition.y, a_vPosition.z);
        Write(sz);
        return true;
    }
    bool m_bArrived = false;  // what the go-to steps report
    bool GoToStaticPosWithPF(IKTime*, CVector3 const&, CVector3 const&, bool) override
    {
        Write("GoToStaticPosWithPF");
        return m_bArrived;
    }
    bool GoToStaticPos(CVector3 const&, CVector3 const&, CVector3 const&, bool) override
    {
        Write("GoToStaticPos");
        return m_bArrived;
    }
    // The placement's ground test: the point is grounded at this height when
    // the predicate accepts it; without one, nothing is ground.
    std::function<bool(CPFPoint&)> m_PlaceOnGround;
    CPFCharacter m_LastPlaceCharacter;  // the character of the last test
    bool PutPosOnGroundIfPFAndGroundAreValid(CGroundContactDatasInOut&, CPFPoint& a_rPoint,
                                             CPFCharacter const& a_Character, bool, uint8_t*) override
    {
        m_LastPlaceCharacter = a_Character;
        return m_PlaceOnGround && m_PlaceOnGround(a_rPoint);
    }
    bool IsNextGrid(int16_t a_i16A, int16_t a_i16B) const override
    {
        return a_i16A != a_i16B && a_i16A != -1 && a_i16B != -1;
    }
    uint16_t GetChildGroundDontLandFlag() const override { return 0; }
    void GetChildTargetPosition(STargetPosition*) const override
    {
        const_cast<CTestHero*>(this)->Write("GetChildTargetPosition");
    }

    uint8_t ComputeSpeedMode(float a_fSpeed) override
    {
        Step("ComputeSpeedMode");
        return IKHkHero::ComputeSpeedMode(a_fSpeed);
    }
    void TestBoundingsCollisions(IKTime* a_pTime) override
    {
        Step("TestBoundingsCollisions");
        IKHkHero::TestBoundingsCollisions(a_pTime);
    }
    void TestGroundFlags(IKTime* a_pTime) override
    {
        Step("TestGroundFlags");
        IKHkHero::TestGroundFlags(a_pTime);
    }
    void IAManager(IKTime* a_pTime) override
    {
        Step("IAManager");
        IKHkHero::IAManager(a_pTime);
    }
    void FightManager(IKTime* a_pTime) override
    {
        Step("FightManager");
        IKHkHero::FightManager(a_pTime);
    }
    void DynamicManager(IKTime* a_pTime) override
    {
        Step("DynamicManager");
        IKHkHero::DynamicManager(a_pTime);
    }
    bool TeleportBehindCamera(bool, bool) override
    {
        Step("TeleportBehindCamera");
        return false;
    }
    void ConstructObjectMatrix(IKTime* a_pTime) override
    {
        Step("ConstructObjectMatrix");
        IKHkHero::ConstructObjectMatrix(a_pTime);
    }
    void AnimationManager(IKTime* a_pTime) override
    {
        Step("AnimationManager");
        IKHkHero::AnimationManager(a_pTime);
    }
    void UpdateBoundings() override
    {
        Step("UpdateBoundings");
        IKHkHero::UpdateBoundings();
    }
    // The effects' own steps run only when asked: the shadow calls they
    // make every frame would fill the other tests' logs.
    bool m_bRealFx = false;
    void FxAndSoundManager(IKTime* a_pTime) override
    {
        Step("FxAndSoundManager");
        if (m_bRealFx)
        {
            IKHkHero::FxAndSoundManager(a_pTime);
        }
    }
    void ActiveShadow(bool a_bOn) override
    {
        if (m_bRealFx)
        {
            IKHkHero::ActiveShadow(a_bOn);
            return;
        }
        Write(a_bOn ? "ActiveShadow on" : "ActiveShadow off");
    }
    void LockFxAndSound() override
    {
        Write("LockFxAndSound");
        if (m_bRealFx)
        {
            IKHkHero::LockFxAndSound();
        }
    }
    void ResetObjectMatrix() override
    {
        Write("ResetObjectMatrix");
        IKHkHero::ResetObjectMatrix();
    }
};

template <int TEngine, int TRow>
FHeroState TestState()
{
    return KHeroState(&CTestHero::State<TEngine, TRow>);
}
template <int TEngine, int TRow>
FHeroEvaluate TestEvaluate()
{
    return KHeroEvaluate(&CTestHero::Evaluate<TEngine, TRow>);
}

// The tables, in table order (not priority order).
inline SHeroIAStateProperties const* IATable()
{
    static SHeroIAStateProperties const s_a[3] = {
        {TestState<eIA, 0>(), TestEvaluate<eIA, 0>(), 10},
        {TestState<eIA, 1>(), TestEvaluate<eIA, 1>(), 30},
        {TestState<eIA, 2>(), TestEvaluate<eIA, 2>(), 20},
    };
    return s_a;
}
inline SHeroFightStateProperties const* FightTable()
{
    static SHeroFightStateProperties const s_a[2] = {
        {TestState<eFight, 0>(), TestEvaluate<eFight, 0>(), 5},
        {TestState<eFight, 1>(), TestEvaluate<eFight, 1>(), 5},
    };
    return s_a;
}
inline SHeroDynamicStateProperties const* DynamicTable()
{
    static SHeroDynamicStateProperties const s_a[3] = {
        {TestState<eDynamics, 0>(), TestEvaluate<eDynamics, 0>(), 0},
        {TestState<eDynamics, 1>(), TestEvaluate<eDynamics, 1>(), 10},
        {TestState<eDynamics, 2>(), TestEvaluate<eDynamics, 2>(), 20},
    };
    return s_a;
}
inline SHeroAnimStateProperties const* AnimTable()
{
    static SHeroAnimStateProperties const s_a[4] = {
        {TestState<eAnim, 0>(), TestEvaluate<eAnim, 0>(), 100, 1},
        {TestState<eAnim, 1>(), TestEvaluate<eAnim, 1>(), 101, 200},
        {TestState<eAnim, 2>(), TestEvaluate<eAnim, 2>(), 102, 40},
        {TestState<eAnim, 3>(), TestEvaluate<eAnim, 3>(), 103, 7},
    };
    return s_a;
}
// Sorted order of each table's rows (highest priority first, ties in table order).
inline constexpr int c_aaiSorted[eEngineCount][4] = {{1, 2, 0, -1}, {0, 1, -1, -1}, {2, 1, 0, -1}, {1, 2, 3, 0}};

// Counts the group gives every hero.
struct SGroupCounts
{
    uint8_t m_u8Heros = 2;
    uint8_t m_u8HotSpots = 2;
    uint8_t m_u8Particles = 1;
    uint8_t m_u8Boundings = 3;
    uint8_t m_u8Objects = 1;
    uint8_t m_u8Trails = 1;
    uint8_t m_u8SpeedModes = 2;
    uint8_t m_u8Jumps = 2;
    uint8_t m_u8Inputs = 6;
    uint8_t m_u8Players = 1;
    uint8_t m_au8States[eEngineCount] = {3, 2, 3, 4};
    uint8_t m_u8GlobalBounding = 0;  // the volume the global sphere is
};

class CTestHeroGroup : public TKTestClass<4, 86, IKGrpHero>
{
public:
    inline static SGroupCounts s_NextCounts;  // what groups made from now on give
    SGroupCounts m_Counts = s_NextCounts;
    std::vector<std::string> m_Log;
    unsigned m_auAnswers[8] = {};  // by the low byte of the group message
    IKHkHero* m_apTable[2] = {};

    CTestHeroGroup()
    {
        m_ppHeros = m_apTable;
        m_u8HeroCount = 2;
    }
    ~CTestHeroGroup() override
    {
        if (m_ppHeros == m_apTable)
        {
            m_ppHeros = nullptr;
        }
    }
    // The fixed table is the test's own array, never freed.
    void Destroy() override
    {
        bool const bFixed = m_ppHeros == m_apTable;
        if (bFixed)
        {
            m_ppHeros = nullptr;
        }
        IKGrpHero::Destroy();
        if (bFixed)
        {
            m_ppHeros = m_apTable;
        }
    }
    // Plain: the fixed table, its own short level data and recorded
    // messages. Otherwise the group's own behaviour throughout.
    bool m_bPlain = true;

    // After the group's basic data: the hero count and the heroes.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override
    {
        if (!m_bPlain)
        {
            if (m_ppHeros == m_apTable)
            {
                m_ppHeros = nullptr;
            }
            return IKGrpHero::Load(a_pFile, a_eType);
        }
        if (IKBaseGroup::Load(a_pFile, a_eType) != 1)
        {
            return 0;
        }
        if (a_eType != eSerializationLevel)
        {
            return 1;
        }
        uint8_t u8Count = 0;
        if (!KFileReadExact(a_pFile, &u8Count, 1) || u8Count > 2)
        {
            return 0;
        }
        m_u8HeroCount = u8Count;
        for (uint8_t i = 0; i < u8Count; ++i)
        {
            if (!KReadTypedReference(a_pFile, m_apTable[i], IKHkHero::c_uIdent))
            {
                return 0;
            }
        }
        return 1;
    }
    unsigned MessageProc(unsigned short a_u16Id, void* a_pData) override
    {
        if (!m_bPlain)
        {
            return IKGrpHero::MessageProc(a_u16Id, a_pData);
        }
        char sz[48];
        std::snprintf(sz, sizeof sz, "group %04x %d", unsigned(a_u16Id), int(reinterpret_cast<intptr_t>(a_pData)));
        m_Log.push_back(sz);
        return m_auAnswers[a_u16Id & 7];
    }

    void ChildFirstTimeInitializeDatas() override {}
    void ChildChangeLeader(uint8_t a_u8Leader) override
    {
        m_Log.push_back("ChildChangeLeader " + std::to_string(a_u8Leader));
    }
    uint8_t GetChildNumberOfHeros() const override { return m_Counts.m_u8Heros; }
    uint8_t GetChildNumberOfHotSpots(uint8_t) const override { return m_Counts.m_u8HotSpots; }
    uint8_t GetChildNumberOfParticles(uint8_t) const override { return m_Counts.m_u8Particles; }
    uint8_t GetChildNumberOfBoundings(uint8_t) const override { return m_Counts.m_u8Boundings; }
    uint8_t GetChildNumberOfObjects(uint8_t) const override { return m_Counts.m_u8Objects; }
    uint8_t GetChildNumberOfTrails(uint8_t) const override { return m_Counts.m_u8Trails; }
    uint8_t GetChildNumberOfPlayers() const override { return m_Counts.m_u8Players; }
    char const* GetChildInputName() const override { return "Hero"; }
    uint8_t GetChildNumberOfInputs() const override { return m_Counts.m_u8Inputs; }
    uint8_t GetChildNumberOfInputActions() const override { return 4; }
    uint8_t GetChildNumberOfInputCombos() const override { return 2; }
    uint8_t GetChildInputCommonIndex(uint8_t a_u8Action) const override { return a_u8Action; }
    uint8_t GetChildNumberOfSpeedModes(uint8_t) const override { return m_Counts.m_u8SpeedModes; }
    uint8_t GetChildNumberOfClassicSpeedModes(uint8_t) const override { return m_Counts.m_u8SpeedModes; }
    uint8_t GetChildNumberOfJumps(uint8_t) const override { return m_Counts.m_u8Jumps; }
    SHeroDynamicStateProperties const* GetChildDynamicStateProperties() const override { return DynamicTable(); }
    uint8_t GetChildNumberOfDynamicStates() const override { return m_Counts.m_au8States[eDynamics]; }
    uint16_t GetChildNumberOfAnims() const override { return 4; }
    uint16_t GetChildNumberOfSounds() const override { return 0; }
    SHeroAnimStateProperties const* GetChildAnimStateProperties() const override { return AnimTable(); }
    uint8_t GetChildNumberOfAnimStates() const override { return m_Counts.m_au8States[eAnim]; }
    SHeroIAStateProperties const* GetChildIAStateProperties() const override { return IATable(); }
    uint8_t GetChildNumberOfIAStates() const override { return m_Counts.m_au8States[eIA]; }
    SHeroFightStateProperties const* GetChildFightStateProperties() const override { return FightTable(); }
    uint8_t GetChildNumberOfFightStates() const override { return m_Counts.m_au8States[eFight]; }
    // The effects' tables: first indices by kind, the ground materials.
    uint8_t m_u8ParticleFirst = 0;
    uint16_t m_au16SoundFirst[7] = {};
    std::vector<SHeroGroundMaterialProperties> m_Materials;
    uint8_t m_u8SwimFirstSpeedMode = 0;
    uint8_t GetChildCommonParticleFirstIndex(uint8_t, uint8_t) const override { return m_u8ParticleFirst; }
    uint16_t GetChildCommonSoundFirstIndex(uint8_t a_u8Kind) const override
    {
        return a_u8Kind < 7 ? m_au16SoundFirst[a_u8Kind] : 0xFF;
    }
    uint8_t GetChildNumberOfGroundMaterial() const override { return uint8_t(m_Materials.size()); }
    SHeroGroundMaterialProperties const* GetChildGroundMaterialProperties(uint8_t a_u8Material) const override
    {
        return a_u8Material < m_Materials.size() ? &m_Materials[a_u8Material] : nullptr;
    }
    uint8_t GetChildGlobalBoundingIndex(uint8_t) const override { return m_Counts.m_u8GlobalBounding; }
    uint8_t GetChildSwimFirstSpeedMode(uint8_t) const override { return m_u8SwimFirstSpeedMode; }
    void TransformLeaderPadActions() override
    {
        if (!m_bPlain)
        {
            IKGrpHero::TransformLeaderPadActions();
        }
    }
    int32_t FindNextLeader(int32_t a_i32Start, FHeroTest a_pfTest = nullptr) override
    {
        if (!m_bPlain)
        {
            return IKGrpHero::FindNextLeader(a_i32Start, a_pfTest);
        }
        for (int32_t i = 1; i <= m_u8HeroCount; ++i)
        {
            int32_t const iCandidate = (a_i32Start + i) % m_u8HeroCount;
            if (m_apTable[iCandidate] && !m_apTable[iCandidate]->IsLeader())
            {
                return iCandidate;
            }
        }
        return -1;
    }
    void AttachVirtualMovableToLeader(IKHkHero* a_pHero) override
    {
        if (!m_bPlain)
        {
            IKGrpHero::AttachVirtualMovableToLeader(a_pHero);
        }
        m_Log.push_back("attach " + std::to_string(a_pHero->m_u8HeroIndex));
    }
};

// The hero group with its own behaviour throughout, as a class of its own.
class CTestGrpHero : public CTestHeroGroup
{
public:
    static constexpr unsigned c_uIdent = KMakeIdent(4, 87);
    CTestGrpHero()
    {
        m_bPlain = false;
        m_ppHeros = nullptr;
        m_u8HeroCount = 0;
    }
    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKGrpHero::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassID() const override { return 87; }
};

// ---- Level data -----------------------------------------------------------------

// A hero that plays on ground: gravity pulls it down towards a negative
// fall speed, it steps a hand high. The ground tests start from it.
inline SHeroTuning GroundHeroTuning()
{
    SHeroTuning t = {};
    t.m_fStepHeight = 0.35f;
    t.m_fAccelerationOnGround = 20.0f;
    t.m_fAccelerationInAir = 10.0f;
    t.m_fGravity = 20.0f;
    t.m_fMaxFallSpeed = -30.0f;
    t.m_fStepDownReferenceSpeed = 5.0f;
    t.m_fJumpDelayAfterHit = 0.5f;
    t.m_fLateJumpDelay = 0.2f;
    t.m_fEdgeTestHeight = 0.5f;
    t.m_fEdgeSlideRadius = 0.3f;
    t.m_fRollReferenceSpeed = 4.0f;
    t.m_fSlopeSlideDelay = 0.5f;
    t.m_fSlopeSlideSpeed = 6.0f;
    t.m_fSlopePushSpeed = 2.0f;
    t.m_fSlopeSlideAcceleration = 1000.0f;
    t.m_fWaterLineHeight = 1.0f;
    t.m_fBuoyancyGain = 10.0f;
    t.m_fBuoyancyDepthFactor = 2.0f;
    t.m_fDefaultBodyHeight = 1.8f;
    t.m_fWaypointBrakingDistance = 1.0f;
    t.m_fDisplayCatchUpSpeed = 2.0f;
    t.m_fBounceAirControlSpeed = 1.0f;
    t.m_fImpulseGainPerDamage = 0.5f;
    return t;
}
inline constexpr SHeroImpulse c_GroundHeroImpulse = {4.0f, 3.0f, 8.0f};

// The ground tuning with what a group in a level needs besides: how far
// followers keep from their leader and how they close in.
inline SHeroTuning LevelHeroTuning()
{
    SHeroTuning t = GroundHeroTuning();
    t.m_fComfortRadiusOuter = 3.0f;
    t.m_fComfortRadiusInner = 1.0f;
    t.m_fArrivalDistanceMoving = 1.5f;
    t.m_fArrivalDistanceStatic = 0.5f;
    t.m_fSlowApproachDistance = 1.0f;
    t.m_fDecelerationStepMoving = 0.5f;
    t.m_fMinApproachSpeed = 1.0f;
    t.m_fCatchUpDistanceFactor = 20.0f;
    t.m_fBlockedTeleportJumpDistance = 0.5f;
    t.m_fEdgeCheckHeight = 0.5f;
    t.m_fJumpTransitionTimeLimit = 1.0f;
    t.m_fLeaderFootstepVolume = 0.75f;
    t.m_fFollowerFootstepVolume = 0.25f;
    return t;
}

// What the writer puts in each row; every value differs from its neighbours.
struct SHeroRowsData
{
    IKSerializable* m_pGroup = nullptr;
    uint8_t m_au8Indices[3] = {1, 0, 0};  // hero, leader, player
    SHeroInitialState m_Initial{{1.5f, 0.0f, -2.5f}, {0.0f, 0.0f, 1.0f}, 0, 0};
    std::vector<IKSerializable*> m_aRefs[5];  // hot spots, particles, volumes, objects, trails
    IKSerializable* m_apSingles[3] = {};       // shadow component, animation dictionary, sound dictionary
    uint8_t m_au8Feet[2] = {0, 1};
    float m_afWave[2] = {0.25f, 6.0f};  // base interval, maximum speed
    float m_fSplashDuration = 0.5f;
    uint8_t m_au8Abilities[21] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21};
    uint8_t m_u8SpeedModes = 2;
    uint8_t m_u8Jumps = 2;
    uint8_t m_u8Radii = 3;
    float m_fFirst = 100.0f;  // the floats of rows 39 to 71 count up from here
    // When given, the impulse and rows 43 to 71 are these instead.
    std::optional<SHeroImpulse> m_Impulse;
    std::optional<SHeroTuning> m_Tuning;
    // Speed-mode rows written as given, in place of the first counting ones;
    // the floats after them count on as if those had been written.
    std::vector<SHeroSpeedMode> m_SpeedModeRows;
    uint32_t m_u32PFClass = 5;
    uint16_t m_au16Rates[6] = {901, 902, 903, 904, 905, 906};
    uint8_t m_au8Angles[10] = {31, 32, 33, 34, 35, 36, 37, 38, 39, 40};
    float m_fPFThreshold = 0.5f;
    uint32_t m_au32PFCharacter[2] = {0x0000002F, 0};  // word, then the size's bits
    uint32_t m_u32PFFlags = 1;
    int8_t m_i8BodyHotSpot = 1;
};

inline bool Put(IKFile* a_pFile, void const* a_pData, unsigned a_uSize)
{
    return a_pFile->Write(a_pData, a_uSize) == a_uSize;
}
template <class T>
bool PutValue(IKFile* a_pFile, T const& a_Value)
{
    return Put(a_pFile, &a_Value, sizeof a_Value);
}

// The hook's basic data: life flags, sector, next life, next hook, hook life, scene leaf.
inline bool WriteHookBasics(IKFile* a_pFile, IKSerializable* a_pLeaf, IKSerializable* a_pNextHook = nullptr,
                            int32_t a_i32Sector = 0, IKSerializable* a_pNextLife = nullptr, uint32_t a_u32Flags = 0)
{
    return PutValue(a_pFile, a_u32Flags) && PutValue(a_pFile, a_i32Sector) && KWriteReference(a_pFile, a_pNextLife) &&
           KWriteReference(a_pFile, a_pNextHook) && KWriteReference(a_pFile, nullptr) && KWriteReference(a_pFile, a_pLeaf);
}

// The 76 rows of a hero's level data.
inline bool WriteHeroRows(IKFile* a_pFile, SHeroRowsData const& a_D)
{
    bool bOk = KWriteReference(a_pFile, a_D.m_pGroup) && Put(a_pFile, a_D.m_au8Indices, 3) &&
               Put(a_pFile, &a_D.m_Initial.m_vPosition, 12) && Put(a_pFile, &a_D.m_Initial.m_vDirection, 12) &&
               PutValue(a_pFile, a_D.m_Initial.m_u8LeaderIndex) && PutValue(a_pFile, a_D.m_Initial.m_u8PlayerIndex);
    for (auto const& refs : a_D.m_aRefs)
    {
        bOk = bOk && PutValue(a_pFile, uint8_t(refs.size()));
        for (IKSerializable* pRef : refs)
        {
            bOk = bOk && KWriteReference(a_pFile, pRef);
        }
    }
    for (IKSerializable* pRef : a_D.m_apSingles)
    {
        bOk = bOk && KWriteReference(a_pFile, pRef);
    }
    // Rows 14 to 17: the feet, the wave's data, the splash's (one key per curve).
    uint8_t const au8FxHead[6] = {0x65, 0xCA, 0xA4, 0x02, 0, 0};
    bOk = bOk && Put(a_pFile, a_D.m_au8Feet, 2) && Put(a_pFile, au8FxHead, 6) && Put(a_pFile, a_D.m_afWave, 8) &&
          Put(a_pFile, au8FxHead, 6) && PutValue(a_pFile, a_D.m_fSplashDuration);
    for (int c = 0; c < 4; ++c)
    {
        float const afKey[2] = {0.0f, 1.0f + float(c)};
        bOk = bOk && PutValue(a_pFile, uint32_t(1)) && Put(a_pFile, afKey, 8);
    }
    bOk = bOk && Put(a_pFile, a_D.m_au8Abilities, 21);
    // Rows 39 to 71: every float counts up, the bytes of the records after them.
    float f = a_D.m_fFirst;
    for (uint8_t i = 0; bOk && i < a_D.m_u8SpeedModes; ++i)
    {
        if (i < a_D.m_SpeedModeRows.size())
        {
            SHeroSpeedMode const& m = a_D.m_SpeedModeRows[i];
            float const afFloats[7] = {m.m_afEntrySpeeds[0], m.m_afEntrySpeeds[1], m.m_afEntrySpeeds[2],
                                       m.m_fAnimNormalHorizontalSpeed, m.m_afUnread[0], m.m_afUnread[1],
                                       m.m_fAlternativeSpeed};
            uint8_t const au8Bytes[5] = {m.m_u8StickThreshold, m.m_u8InitiallyEnabled, m.m_au8PitchSwitches[0],
                                         m.m_au8PitchSwitches[1], m.m_au8PitchSwitches[2]};
            bOk = Put(a_pFile, afFloats, sizeof afFloats) && Put(a_pFile, m.m_au16TurnRates, 4) &&
                  Put(a_pFile, au8Bytes, 5);
            f += 7.0f;
            continue;
        }
        for (int k = 0; k < 7; ++k, f += 1.0f)
        {
            bOk = bOk && PutValue(a_pFile, f);
        }
        uint16_t const au16Turns[2] = {uint16_t(180 + i), uint16_t(90 + i)};
        uint8_t const au8Bytes[5] = {uint8_t(50 + i), uint8_t(i == 0 ? 1 : 0), 1, 2, 3};
        bOk = bOk && Put(a_pFile, au16Turns, 4) && Put(a_pFile, au8Bytes, 5);
    }
    for (uint8_t i = 0; bOk && i < a_D.m_u8Jumps; ++i, f += 1.0f)
    {
        bOk = PutValue(a_pFile, f) && PutValue(a_pFile, uint8_t(i == 0 ? 0 : 1));
    }
    for (uint8_t i = 0; bOk && i < a_D.m_u8Radii; ++i, f += 1.0f)
    {
        bOk = PutValue(a_pFile, f);
    }
    if (a_D.m_Impulse)
    {
        bOk = bOk && PutValue(a_pFile, *a_D.m_Impulse);
    }
    for (uint8_t i = 0; bOk && !a_D.m_Impulse && i < 3; ++i, f += 1.0f)
    {
        bOk = PutValue(a_pFile, f);
    }
    if (a_D.m_Tuning)
    {
        bOk = bOk && PutValue(a_pFile, *a_D.m_Tuning);
    }
    for (uint8_t i = 0; bOk && !a_D.m_Tuning && i < 45; ++i, f += 1.0f)  // rows 43 to 71
    {
        bOk = PutValue(a_pFile, f);
    }
    float const afSize[1] = {0.75f};
    return bOk && PutValue(a_pFile, a_D.m_u32PFClass) && Put(a_pFile, a_D.m_au16Rates, 12) &&
           Put(a_pFile, a_D.m_au8Angles, 10) && PutValue(a_pFile, a_D.m_fPFThreshold) &&
           PutValue(a_pFile, a_D.m_au32PFCharacter[0]) && Put(a_pFile, afSize, 4) &&
           PutValue(a_pFile, a_D.m_u32PFFlags) && PutValue(a_pFile, a_D.m_i8BodyHotSpot);
}

// A group's place in the level's tree: its sector, next sibling, parent,
// bundle and first child group (all none by default).
struct SGroupLinks
{
    int32_t m_i32Sector = 0;
    IKSerializable* m_pSibling = nullptr;
    IKSerializable* m_pParent = nullptr;
    IKSerializable* m_pBundle = nullptr;
    IKSerializable* m_pFirstChild = nullptr;
};

// A group's basics: life flags, sector, no next life, its links, the first hook.
inline bool WriteGroupBasics(IKFile* a_pFile, IKSerializable* a_pFirstHook, SGroupLinks const& a_Links = {},
                             uint32_t a_u32Flags = 0)
{
    IKSerializable* apRefs[3] = {a_Links.m_pParent, nullptr, a_Links.m_pBundle};  // parent, group life, bundle
    bool bOk = PutValue(a_pFile, a_u32Flags) && PutValue(a_pFile, a_Links.m_i32Sector) &&
               KWriteReference(a_pFile, nullptr) && KWriteReference(a_pFile, a_Links.m_pSibling);
    for (IKSerializable* p : apRefs)
    {
        bOk = bOk && KWriteReference(a_pFile, p);
    }
    return bOk && KWriteReference(a_pFile, a_Links.m_pFirstChild) && KWriteReference(a_pFile, a_pFirstHook);
}

// The plain test group's level data after its basics: the hero count and the heroes.
inline bool WriteGroupData(IKFile* a_pFile, std::vector<IKSerializable*> const& a_Heroes,
                           IKSerializable* a_pFirstHook)
{
    bool bOk = WriteGroupBasics(a_pFile, a_pFirstHook) && PutValue(a_pFile, uint8_t(a_Heroes.size()));
    for (IKSerializable* pHero : a_Heroes)
    {
        bOk = bOk && KWriteReference(a_pFile, pHero);
    }
    return bOk;
}

// The hero group's own record, after its basics.
struct SGroupRecord
{
    uint8_t m_u8Stored = 0x5A;
    std::vector<IKSerializable*> m_Heroes;
    IKSerializable* m_pMovable = nullptr;
    float m_af[5] = {12.5f, 0.75f, 3.0f, 0.25f, 1.5f};  // switch distance and time, radius, margin, height
    uint16_t m_au16[2] = {90, 0x0006};                  // view angle, forbidden ground types
    uint8_t m_u8Places = 6;
};
// The record with a_u8Count as its hero count (the references as listed).
inline bool WriteGroupRecord(IKFile* a_pFile, SGroupRecord const& a_R, uint8_t a_u8Count)
{
    bool bOk = PutValue(a_pFile, a_R.m_u8Stored) && PutValue(a_pFile, a_u8Count);
    for (IKSerializable* pHero : a_R.m_Heroes)
    {
        bOk = bOk && KWriteReference(a_pFile, pHero);
    }
    return bOk && KWriteReference(a_pFile, a_R.m_pMovable) && Put(a_pFile, a_R.m_af, 20) &&
           Put(a_pFile, a_R.m_au16, 4) && PutValue(a_pFile, a_R.m_u8Places);
}
}  // namespace khero
