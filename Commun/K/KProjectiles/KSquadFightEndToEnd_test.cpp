// A fight level: a fight-zone root with one zone holding two squads that
// share a pool of 8 test enemies, each squad on a two-key choreography, the
// members walking to their places through the move component; beside it a
// corridor formation of 3 rows x 4 soldiers whose fallen soldiers jump into
// a squad of their own, throwing ballistic soldiers and helmets and dropping
// kind-2 bonuses. The leader walks into the zone, members are killed by
// test hits, the leader leaves and comes back, then strikes the corridor's
// front end until it dies. Each frame's squads (counters, accessors,
// members with their places), zone, corridor, live projectiles and bonuses
// and the triggers of the frame match the reviewed trace beside this test
// (written anew with Q_UPDATE_GOLDENS set).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "Commun/K/KBonus/KTestBonus.h"
#include "Commun/K/KEnemy/CKHkCorridorEnemy.h"
#include "Commun/K/KEnemy/KTestCorridor.h"
#include "Commun/K/KProjectiles/KTestProjectileTypes.h"
#include "Commun/K/KSquad/KTestSquad.h"
#include "Common/Kernel/qFile_testutil.h"
#include "K/KModules/KGL/SceneGraph/CAnimatedNode.h"
#include "K/KModules/KGL/SceneGraph/CSGBranch.h"
#include "K/KModules/KGL/SceneGraph/KBoundingVolume.h"
#include "K/KServices/KServiceCollision/CKSrvCollision.h"
#include "K/KServices/KServiceProjectiles/CKSrvProjectiles.h"

// Runs a scripted level at a fixed time step and compares the text it yields with a stored
// reference. SetUp links fixture members by raw pointers and passes squads, thrown objects and
// formation through memory files into their loaders. Each frame, Frame places the leader, marks
// the test hits and updates zone, squads, formation and projectiles; Line must follow once,
// because it prints the state and also clears the frame's triggers. ParseSquadFightTrace turns
// both texts into rows of numbers, so tiny float differences pass. TearDown and the squad's
// destructor cut the raw links before the members are destroyed.
char const* qTestSourceDir();

namespace
{
using ksquadtest::SPos;
using ksquadtest::SRecordingStarter;
using ksquadtest::SSquadData;
using ksquadtest::SSquadPool;

// At 30 frames a second the run lasts 30 seconds: the walk in takes seconds 1 to 2, the absence 12
// to 14, the walk to the corridor 16 to 19, and the strikes begin at 20. The frame ranges must
// keep this order, since LevelLeaderAt tests them one after another.
constexpr int c_iLevelFrames = 900;
constexpr float c_fLevelDt = 1.0f / 30.0f;
constexpr int c_iEnterFrom = 30, c_iEnterTo = 60;   // the leader walks into the zone
constexpr int c_iLeaveFrame = 360, c_iBackFrame = 420;
constexpr int c_iToCorridorFrom = 480, c_iToCorridorTo = 570;
constexpr int c_iStrikesFrom = 600, c_iStrikeEvery = 20, c_iStrikeFrames = 4;
CVector3 const c_vCorridorBase(20.0f, 0.0f, 10.0f);

// The frames of the test hits: (frame, squad 0 or 1, killed or only dead).
struct SLevelHit
{
    int m_iFrame;
    int m_iSquad;
    bool m_bKilled;
};
// The hits all fall between c_iEnterTo and c_iLeaveFrame, while the leader is in the zone.
// HitFirst skips a squad without members, so a hit moved to a moment when its squad is empty is
// lost. Six of the seven entries are kills, the number the test expects in m_Kills; change the two
// together.
constexpr SLevelHit c_aLevelHits[] = {
    {120, 0, true}, {150, 1, true}, {180, 0, true}, {210, 1, true}, {240, 0, false}, {270, 0, true}, {300, 1, true},
};

// Owner of the striking volume: its strikes are ordinary ones.
class CLevelStriker : public IKSerializable
{
public:
    unsigned GetClassType() const override { return 12; }
    unsigned GetClassID() const override { return 1958; }
    unsigned MessageProc(unsigned short a_u16Message, void* a_pData) override
    {
        if (a_u16Message == CKHkCorridorEnemy::c_u16MsgHitOwner)
        {
            // The hit record belongs to the sender and is filled in place. Returning 0 marks the
            // message as handled here, while every other message gets 1. The count lets the test
            // prove that strikes really reached this owner.
            static_cast<CKHkCorridorEnemy::SHitRecord*>(a_pData)->m_u8Strength = 1;
            ++m_iStrikes;
            return 0;
        }
        return 1;
    }
    int m_iStrikes = 0;
};

// The contact of the striking volume with the formation's body at a point.
class CLevelContact final : public ICollision
{
public:
    CLevelContact(IKBoundingVolume* a_p1, IKBoundingVolume* a_p2, CVector3 a_vPoint)
        : m_p1(a_p1), m_p2(a_p2), m_vPoint(a_vPoint)
    {
    }
    IKBoundingVolume* GetBoundingVolume1() const override { return m_p1; }
    IKBoundingVolume* GetBoundingVolume2() const override { return m_p2; }
    bool HasContactSet() const override { return true; }
    bool AreResponseParamsActive(uint32_t) const override { return true; }
    bool IsResponseParamsMaskEqualTo(uint32_t) const override { return true; }
    float GetUDeltaTime() const override { return 1.0f; }
    float GetdInterpenetration() const override { return 0.0f; }
    CVector3 const* GetNormale12() const override { return &m_vPoint; }
    // The pointer leads into this object, so it is good only as long as the contact lives, which
    // in Frame is a single call.
    CVector3 const* GetWorldContactPoint() const override { return &m_vPoint; }
    int GetCollisionType() const override { return 0; }
    IKBoundingVolume* m_p1;
    IKBoundingVolume* m_p2;
    CVector3 m_vPoint;
};

// Where the leader stands at a frame.
CVector3 LevelLeaderAt(int a_iFrame, float a_fCorridorFrontZ)
{
    auto lerp = [](CVector3 const& a, CVector3 const& b, float t) {
        return CVector3(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t);
    };
    CVector3 const vOut(0.0f, 0.0f, -20.0f), vIn(0.0f, 0.0f, -4.0f);
    if (a_iFrame < c_iEnterFrom)
    {
        return vOut;
    }
    // The end frame is excluded, so the factor runs from 0 at frame 30 to 29/30 at frame 59;
    // halfway, at frame 45, z is -12. Frame 60 falls to the circle, which starts exactly at vIn.
    if (a_iFrame < c_iEnterTo)
    {
        return lerp(vOut, vIn, float(a_iFrame - c_iEnterFrom) / float(c_iEnterTo - c_iEnterFrom));
    }
    if (a_iFrame < c_iLeaveFrame || (a_iFrame >= c_iBackFrame && a_iFrame < c_iToCorridorFrom))
    {
        // A slow circle inside the zone: the faces and the following anchor turn with it.
        float const t = float(a_iFrame - c_iEnterTo) * c_fLevelDt * 0.5f;
        // The circle has radius 2 around (0, 0, -2). At frame 60 t is 0, giving (0, 0, -4), so the
        // walk in joins it without a jump. t grows by 1/60 a frame and keeps counting during the
        // absence: frame 420 has t = 6 and puts the leader near (-0.56, 0, -3.92).
        return CVector3(2.0f * std::sin(t), 0.0f, -4.0f + 2.0f * (1.0f - std::cos(t)));
    }
    if (a_iFrame < c_iBackFrame)
    {
        // Frames 360 to 419: the leader jumps out in one frame instead of walking, and jumps back
        // the same way at frame 420.
        return vOut;
    }
    // The goal is 1.5 in front of the formation as it stands now, so the leader follows when the
    // formation marches.
    CVector3 const vFront(c_vCorridorBase.x, 0.0f, a_fCorridorFrontZ - 1.5f);
    if (a_iFrame < c_iToCorridorTo)
    {
        // The recursion is one level deep: frame 479 lies in the circle's range and returns there.
        // At frame 480 the factor is 0, so the leader stands where it stood at 479 and then walks
        // on without a jump.
        CVector3 const vFrom = LevelLeaderAt(c_iToCorridorFrom - 1, a_fCorridorFrontZ);
        return lerp(vFrom, vFront, float(a_iFrame - c_iToCorridorFrom) / float(c_iToCorridorTo - c_iToCorridorFrom));
    }
    return vFront;
}

// Numbers of a trace line; words (trigger names) compare by their hash.
std::vector<std::vector<double>> ParseSquadFightTrace(std::string const& a_sText)
{
    std::vector<std::vector<double>> rows;
    std::istringstream lines(a_sText);
    std::string sLine;
    while (std::getline(lines, sLine))
    {
        std::istringstream values(sLine);
        std::vector<double> row;
        std::string sWord;
        while (values >> sWord)
        {
            char* pEnd = nullptr;
            double const d = std::strtod(sWord.c_str(), &pEnd);
            // A word counts as a number only if strtod consumes all of it. Other words become 1e7
            // plus a hash below 1000003, a whole number well above the ordinary values of the
            // trace. The hash need not be the same on every platform, because both texts are
            // parsed in the same process.
            row.push_back(pEnd && *pEnd == '\0' ? d : double(std::hash<std::string>{}(sWord) % 1000003u) + 1e7);
        }
        rows.push_back(row);
    }
    return rows;
}

// A squad of the level with its choreography of two keys and its starters.
struct SLevelSquad
{
    CKChoreoKey m_aKeys[2];
    CKChoreography m_Choreo;
    CKGrpSquad m_Squad;
    SRecordingStarter m_Spawn, m_Kill, m_Empty;
    char m_cName = 'A';

    SLevelSquad() = default;
    // The choreography points at m_aKeys and the squad's triggers at the starters of this same
    // object, so a copy would point into the original.
    SLevelSquad(SLevelSquad const&) = delete;
    ~SLevelSquad()
    {
        // Members are destroyed in reverse order, so the three starters are gone before m_Squad
        // is. Emptying the triggers here keeps the squad's destruction from meeting them.
        for (CTriggerStarter* p : {&m_Squad.m_SpawnTrigger, &m_Squad.m_KillTrigger, &m_Squad.m_EmptyTrigger})
        {
            p->m_ppEvents = nullptr;
            p->m_ui32Count = 0;
        }
        // The members live in the pool's m_Enemies, not in the squad, so the list is dropped
        // instead of being left to the squad's destruction.
        m_Squad.m_pFirstHook = nullptr;
    }
    // The data is taken by value because each state gets this object's choreography written into
    // it. The result is true only if both LoadFrom and PostLoad return 1; PostLoad is not called
    // after a failed load.
    bool Load(SSquadData d, std::vector<SPos> const& a_Key0, std::vector<SPos> const& a_Key1, float a_fKey0,
              float a_fKey1)
    {
        ksquadtest::FillKey(m_aKeys[0], a_Key0, a_fKey0, 1);
        ksquadtest::FillKey(m_aKeys[1], a_Key1, a_fKey1, 2);
        m_Choreo.m_apKeys[0] = &m_aKeys[0];
        m_Choreo.m_apKeys[1] = &m_aKeys[1];
        // An empty second list gives a choreography of one key, as squad F uses; its second key is
        // filled but not counted.
        m_Choreo.m_u8KeyCount = a_Key1.empty() ? 1 : 2;
        for (ksquadtest::SStateData& s : d.m_States)
        {
            s.m_pChoreography = &m_Choreo;
        }
        bool const bLoaded = ksquadtest::LoadFrom(m_Squad, ksquadtest::SquadFile(d)) == 1 &&
                             m_Squad.PostLoad(eSerializationLevel) == 1;
        m_Spawn.Install(m_Squad.m_SpawnTrigger);
        m_Kill.Install(m_Squad.m_KillTrigger);
        m_Empty.Install(m_Squad.m_EmptyTrigger);
        return bLoaded;
    }
    // The squad's counters and accessors, then each member: where it stands and the place it holds.
    std::string Line(SSquadPool const& a_Pool) const
    {
        CKGrpSquad& q = const_cast<CKGrpSquad&>(m_Squad);
        CKGrpSquad::SEntry const& e = q.m_aEntries[0];
        char sz[256];
        // Only entry 0 is printed, which is enough because each squad of the level is given one
        // entry. The first number after the name is 1 for an awake squad and 0 for a sleeping one.
        std::snprintf(sz, sizeof sz, " | %c %d %u %u %u %u %d %d %d %d %d %d %.4f %.4f %d %d %d %d", m_cName,
                      q.IsAsleep() ? 0 : 1, unsigned(e.m_u16Spawned), unsigned(e.m_u8Alive),
                      unsigned(e.m_u8Requests), q.GetMemberNb(-1), q.GetEnemyNbAccessor(0),
                      q.GetEnemyTotalNbAccessor(0), q.GetSpawnedEnemyNbAccessor(0),
                      q.GetSpawnedEnemyTotalNbAccessor(0), q.GetMaxNbOfEnemyPosAccessor(0),
                      q.IsCurrentStateAccessor(0) ? 1 : 0, double(q.GetLeaderSquadDistAccessor(0)),
                      double(q.GetAnchorLeaderDistAccessor(0)), q.GetNbEnemyToKillNbAccessor(0),
                      q.GetNbEnemyToKillTotalNbAccessor(0), q.GetStartNbEnemyToSpawnAccessor(0),
                      q.GetStartTotalNbEnemyToSpawnAccessor(0));
        std::string s = sz;
        for (IKHkEnemy const* p = q.FirstMember(); p; p = static_cast<IKHkEnemy const*>(p->m_pNext))
        {
            // A member is named by its index in the pool, not by its address, so the trace is the
            // same from run to run. a_Pool must be the pool the squad draws on, or the pointer
            // subtraction has no meaning. Each member is formatted on its own, so a long list
            // cannot outgrow sz.
            std::snprintf(sz, sizeof sz, " m %d %.4f %.4f %d", int(static_cast<ksquadtest::CSquadEnemy const*>(p) -
                                                                   a_Pool.m_Enemies.data()),
                          double(p->m_vPosition.x), double(p->m_vPosition.z), p->m_i32SquadPlaceIndex);
            s += sz;
        }
        return s;
    }
};

class CSquadLevelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fixed seed makes draws from std::rand repeat from run to run, which a comparison with
        // a stored trace needs.
        std::srand(152);
        m_W.m_Camera.m_vCurrentPosition = {0, 6, -26};
        m_W.m_Camera.m_vFinalTarget = {0, 0, 0};
        m_W.m_Camera.m_fFinalFieldOfView = 60.0f;
        m_W.m_Leader.m_apRefs[1] = &m_LeaderLeaf;
        m_W.m_Game.m_apLevelObjects[3] = &m_BonusGroup;
        // The corridor is not loaded yet, but frame 0 lies before c_iEnterFrom, where the front's
        // position is not used, so 0 will do.
        PlaceLeader(LevelLeaderAt(0, 0.0f));

        // The enemies walk to their places: one move component for the pool.
        CKHkMoveCpnt::STuning& t = m_Shared.m_Cpnt.m_Move.m_Tuning;
        t.m_fRadius = 0.3f;
        t.m_fWalkAnimSpeed = t.m_fRunAnimSpeed = t.m_fStepAnimSpeed = 1.0f;
        t.m_fFastRunSpeed = 5.0f;
        t.m_fRunSpeed = 3.5f;
        t.m_fWalkSpeed = 1.5f;
        t.m_fFastAcceleration = 10.0f;
        t.m_fRunAcceleration = 6.0f;
        t.m_fWalkAcceleration = 4.0f;
        t.m_fFastTurnRate = t.m_fRunTurnRate = t.m_fWalkTurnRate = 4.0f;
        t.m_fWalkThreshold = 0.2f;
        t.m_fRunThreshold = 0.7f;
        t.m_fRunningTurnLimit = 1.5f;
        t.m_fStartRunTurnLimit = 1.0f;
        t.m_fArrivalRadius = 1.0f;
        t.m_fPathDistance = 3.0f;
        t.m_fStaticWeight = 2.0f;
        t.m_fDynamicWeight = 1.0f;
        t.m_fDestinationWeight = 1.0f;
        // The tuning is copied, not shared: values set through t after this line would reach only
        // the shared pool.
        m_Fallen.m_Cpnt.m_Move.m_Tuning = t;

        // Squad A: a fixed anchor turned toward the leader, unlimited, respawning at one alive.
        SSquadData a;
        a.m_States.resize(1);
        a.m_States[0].m_Anchor.pos = {-3.0f, 0.0f, 2.0f};
        a.m_States[0].m_u32Orientation = CKGrpSquad::eOrientLeader;
        a.m_Entries.push_back({&m_Shared.m_Pool, 0, -1, 1});
        a.m_Respawns = {{{-6.0f, 0.0f, 6.0f}, {0, 0, -1}, 0, 0.0f}, {{-7.0f, 0.0f, -2.0f}, {1, 0, 0}, 1, 0.0f}};
        a.m_Anchors = {{-3.0f, 0.0f, -6.0f}};
        m_A.m_cName = 'A';
        // A failed ASSERT leaves SetUp at once; gtest then skips the test body but still runs
        // TearDown, which therefore has to cope with a level built only in part.
        ASSERT_TRUE(m_A.Load(a, {{{-1, 0, 1}, {0, 0, -1}, 0, 0}, {{1, 0, 1}, {0, 0, -1}, 0, 1}, {{0, 0, 2}, {0, 0, -1}, 0, 1}},
                             {{{-2, 0, 0}, {1, 0, 0}, 0, 1}, {{2, 0, 0}, {-1, 0, 0}, 0, 0}, {{0, 0, 3}, {0, 0, -1}, 0, 2}},
                             2.0f, 3.0f));
        // Squad B: follows the leader, faces it, four to spawn in all, respawning at one alive.
        SSquadData b;
        b.m_States.resize(1);
        b.m_States[0].m_u8Follow = 1;
        b.m_States[0].m_u8Face = 1;
        // Squad B draws on the same pool as squad A. With three places each, the two take 3 + 3 of
        // the 8 enemies and leave 2, the number the test checks on entering.
        b.m_Entries.push_back({&m_Shared.m_Pool, 0, 4, 1});
        b.m_Respawns = {{{6.0f, 0.0f, 6.0f}, {0, 0, -1}, 0, 0.0f}};
        m_B.m_cName = 'B';
        ASSERT_TRUE(m_B.Load(b, {{{-2, 0, 3}, {0, 0, 1}, 0, 0}, {{2, 0, 3}, {0, 0, 1}, 0, 0}, {{0, 0, 4}, {0, 0, 1}, 0, 1}},
                             {{{-3, 0, 2}, {0, 0, 1}, 0, 0}, {{3, 0, 2}, {0, 0, 1}, 0, 1}}, 1.5f, 2.5f));
        // The fallen soldiers' squad: spawned only by the formation, placed before its front.
        SSquadData f;
        f.m_States.resize(1);
        f.m_States[0].m_Anchor.pos = {c_vCorridorBase.x, 0.0f, c_vCorridorBase.z - 3.0f};
        f.m_States[0].m_u8Auto = 0;
        f.m_Entries.push_back({&m_Fallen.m_Pool, 0, -1, 0});
        m_F.m_cName = 'F';
        ASSERT_TRUE(m_F.Load(f, {{{-1.5f, 0, 0}, {0, 0, -1}, 0, 0}, {{-0.5f, 0, 0}, {0, 0, -1}, 0, 0},
                                 {{0.5f, 0, 0}, {0, 0, -1}, 0, 0}, {{1.5f, 0, 0}, {0, 0, -1}, 0, 0}},
                             {}, 100.0f, 0.0f));
        // This squad is not a child of the zone, so the leader's coming and going does not wake
        // it; it is woken by hand and the Frame loop can update it from the start.
        m_W.m_World.m_Core.KAwakeGroup(&m_F.m_Squad, true);

        // The zone under its root.
        m_Zone.m_ActivationBox.SetCenterAndExtent({0, 0, 0}, {8, 2, 8});
        m_Zone.m_AreaBox.SetCenterAndExtent({0, 0, 0}, {12, 3, 12});
        // The zone begins asleep, so the squads stay empty until the root's update finds the
        // leader close enough.
        m_Zone.m_u32Flags |= eLifeAsleep;
        m_Zone.AttachChild(&m_B.m_Squad);
        m_Zone.AttachChild(&m_A.m_Squad);
        m_Root.AttachChild(&m_Zone);

        // The kind-2 bonus pool of the game's bonus group.
        m_BonusCpnt.m_fCatchDistance = 1.0f;
        m_BonusCpnt.m_fHoverHeight = 0.5f;
        m_BonusCpnt.m_fCatchRadius = 0.25f;
        m_BonusCpnt.m_fCatchDuration = 0.5f;
        m_BonusCpnt.m_fAttractionSpeed = 20.0f;
        m_BonusCpnt.m_fAttractionSmoothing = 0.5f;
        m_BonusCpnt.m_fRiseSpeed = 2.0f;
        m_BonusCpnt.UpdateRotationMatrix(0.0f);
        m_BonusPool.m_pComponent = &m_BonusCpnt;
        m_BonusPool.m_u32BonusType = 2;
        // The test comes before the decrement, so the body sees 5 down to 0 and the unsigned index
        // is not used after it wraps; an empty vector gives no pass at all.
        for (size_t i = m_Bonuses.size(); i-- > 0;)
        {
            CKHkBasicBonus& bonus = m_Bonuses[i];
            // The bonuses keep raw pointers to the leaves, so neither vector may be resized after
            // this loop.
            bonus.m_apRefs[1] = &m_BonusLeaves[i];
            m_BonusLeaves[i].m_ui32Flags |= CSGLeaf::eFlagHidden;
            bonus.m_pPool = &m_BonusPool;
            bonus.m_pParameters = &m_BonusCpnt;
            m_BonusPool.AddHookToList(&bonus);
        }
        m_BonusGroup.m_pFirstChild = &m_BonusPool;
        m_BonusGroup.Start();

        // The ballistic soldiers and helmets, dying of age.
        for (int k = 0; k < 2; ++k)
        {
            kproj::SBallisticData d;
            // The capacity is also the number of nodes handed over below, so it must not exceed
            // the 16 in each row of m_aaThrownNodes.
            d.m_u8Capacity = k == 0 ? 16 : 8;
            d.m_u32Flags = CKProjectileTypeBallisticPFX::eFlagDieOld;
            // With steps of 1/30 the soldiers last about 30 frames and the helmets about 45, short
            // enough for all of them to be gone well before the last frame if the formation dies
            // in time.
            d.m_afTuning[3] = k == 0 ? 1.0f : 1.5f;  // lifetime
            for (unsigned i = 0; i < d.m_u8Capacity; ++i)
            {
                d.m_Nodes.push_back(&m_aaThrownNodes[k][i]);
            }
            CKTestMemFile out;
            // The data is written to one memory file and read from a second one made of its bytes,
            // so the projectile type is set up by its own Load and not field by field.
            kproj::WriteBallistic(&out, d, false);
            CKTestMemFile in(out.m_Bytes);
            ASSERT_EQ(m_aThrown[k].Load(&in, eSerializationLevel), 1);
            m_apThrown[k] = &m_aThrown[k];
        }
        m_Projectiles.m_ppTypes = m_apThrown;
        m_Projectiles.m_ui8TypeCount = 2;

        // The formation: 6 soldiers a row, 3 hits an end, 2 to 3 fallen a row
        // outside the hit file +- 1.
        kcorridor::SCorridorData c;
        c.m_pLeaf = &m_Node;
        c.m_apLinks[4] = &m_Top;
        c.m_apLinks[5] = &m_TopVolume;
        c.m_apLinks[6] = &m_Body;
        c.m_apLinks[7] = &m_Roof;
        c.m_apLinks[8] = &m_F.m_Squad;
        c.m_apLinks[9] = &m_aThrown[0];
        c.m_apLinks[10] = &m_aThrown[1];
        c.m_Tuning = kcorridor::CorridorTuning();
        c.m_au8Bytes[0] = 6;
        c.m_au8Bytes[1] = 3;
        c.m_au8Bytes[6] = 2;
        c.m_au8Bytes[7] = 2;
        c.m_au8Bytes[8] = 3;
        for (CAnimatedNode& r : m_aRows)
        {
            c.m_Rows.push_back(&r);
        }
        for (int e = 0; e < 2; ++e)
        {
            c.m_apEnds[e][0] = &m_aFigures[e];
            c.m_apEnds[e][1] = &m_aSpears[e];
            c.m_apEnds[e][2] = &m_aSpearVolumes[e];
        }
        // Wait, march a row forward, thrust both ends, march back.
        c.m_Actions = {{0, 0, 1.0f}, {1, 0, 1.0f}, {2, 2, 0.0f}, {1, 0, -1.0f}};
        c.m_vBase = c_vCorridorBase;
        CKTestMemFile out;
        kcorridor::WriteCorridorData(&out, c);
        CKTestMemFile in(out.m_Bytes);
        ASSERT_EQ(m_Corridor.Load(&in, eSerializationLevel), 1);
        m_Corridor.PostLoad(eSerializationLevel);
        for (IKBoundingVolume* p : {&m_Body, &m_TopVolume, &m_Roof, &m_aSpearVolumes[0], &m_aSpearVolumes[1]})
        {
            // The volumes are plain fixture members, so their owner is set by hand; it ties a
            // contact on one of them to the formation.
            static_cast<IKBoundingVolume*>(p)->m_pOwner = &m_Corridor;
        }
        // The fist's owner is the striker, the link by which the hit message finds the object that
        // answers with the strength.
        m_Fist.m_pOwner = &m_Striker;
        m_Corridor.m_DeathTrigger.m_ppEvents = m_apDeath;
        m_Corridor.m_DeathTrigger.m_ui32Count = 1;
        m_Node.AttachChild(&m_aFigures[0]);
        m_Node.AttachChild(&m_aFigures[1]);
        m_Corridor.Start();
        m_Corridor.SectorNowValid();
    }
    void TearDown() override
    {
        m_Body.m_pCollisionResults = nullptr;
        m_Corridor.m_DeathTrigger.m_ppEvents = nullptr;
        m_Corridor.m_DeathTrigger.m_ui32Count = 0;
        // The service is stopped while its type table is still in place; only then is the table, a
        // fixture array, taken away and the two types destroyed.
        m_Projectiles.Stop();
        m_Projectiles.m_ppTypes = nullptr;
        m_Projectiles.m_ui8TypeCount = 0;
        m_aThrown[0].Destroy();
        m_aThrown[1].Destroy();
        for (CKHkBasicBonus& bonus : m_Bonuses)
        {
            bonus.m_apRefs[1] = nullptr;
        }
        m_BonusGroup.m_pFirstChild = nullptr;
        m_BonusPool.m_pFirstHook = nullptr;
        // Squads, zone and pools are fixture members that happen to be linked as children. The
        // links are cut so that a parent's destruction does not reach objects it does not own.
        m_Root.m_pFirstChild = nullptr;
        m_Zone.m_pFirstChild = nullptr;
        m_W.m_Game.m_apLevelObjects[3] = nullptr;
        m_W.m_Leader.m_apRefs[1] = nullptr;
    }

    void PlaceLeader(CVector3 const& a_v)
    {
        m_W.PlaceLeader(a_v);
        m_LeaderLeaf.LocalMatrix().pos = a_v;
        // The world matrix is written as well as the local one, so readers see the new place in
        // the same frame without a scene graph update.
        m_LeaderLeaf.WorldMatrix().pos = a_v;
    }
    // Frame calls this before m_Corridor.Update, so the leader's goal and the contact point both
    // use the front as it was left by the previous frame.
    float FrontZ() const { return m_Node.LocalMatrix().pos.z; }

    // The members of a squad walk one frame toward their places, in the key's move mode.
    void Walk(CKGrpSquad& a_rSquad, SSquadPool& a_rPool, std::vector<float>& a_rAngles,
              std::vector<CVector3>& a_rVelocities, std::vector<bool>& a_rWalking)
    {
        // Angles and velocities are kept per pool enemy and shared by A and B, but each squad has
        // its own marks of who walked last frame. With one common set, the walk of A would wipe
        // the marks of B's members, and B would restart from rest every frame.
        std::vector<bool> now(a_rPool.m_Enemies.size(), false);
        for (IKHkEnemy* p = a_rSquad.FirstMember(); p; p = static_cast<IKHkEnemy*>(p->m_pNext))
        {
            size_t const i = size_t(static_cast<ksquadtest::CSquadEnemy*>(p) - a_rPool.m_Enemies.data());
            if (!a_rWalking[i])
            {
                a_rAngles[i] = 0.0f;  // a fresh spawn stands still
                a_rVelocities[i] = g_nullVector;
            }
            now[i] = true;
            // The low two bits hold the mode; the value 3 is brought down to 2, so Move gets 0, 1
            // or 2.
            uint8_t const u8Mode = uint8_t(std::min(p->m_u32SquadFlags & 3u, 2u));
            a_rPool.m_Cpnt.m_Move.Move(p->m_vPosition, a_rAngles[i], a_rVelocities[i], p->m_SquadPlace.m_vTarget,
                                       p->m_SquadPlace.m_vDirection, c_fLevelDt, nullptr, nullptr, u8Mode, nullptr);
        }
        // The marks are replaced as a whole, so an enemy that has left the squad loses its mark
        // and starts from rest if it is drawn again.
        a_rWalking = now;
    }
    // The first member of a squad is hit: dead, killed or not.
    static void HitFirst(CKGrpSquad& a_rSquad, bool a_bKilled)
    {
        IKHkEnemy* p = a_rSquad.FirstMember();
        if (!p)
        {
            return;
        }
        p->m_u32Flags |= IKHkEnemy::eLifeCleared08;
        // The killed bit is cleared explicitly for a hit that only fells, so a bit left over from
        // earlier use of a pooled enemy cannot turn it into a kill.
        p->m_u32Flags = a_bKilled ? p->m_u32Flags | IKHkEnemy::eLifeKilled
                                  : p->m_u32Flags & ~uint32_t(IKHkEnemy::eLifeKilled);
    }
    bool Striking(int a_iFrame) const
    {
        // Each window is 4 frames long and opens every 20: frames 600 to 603, 620 to 623 and so
        // on. The first opens 30 frames after the leader has reached the front.
        return a_iFrame >= c_iStrikesFrom && (a_iFrame - c_iStrikesFrom) % c_iStrikeEvery < c_iStrikeFrames;
    }

    // One frame in the order the game runs it.
    void Frame(int a_iFrame)
    {
        m_Time.m_afDeltas[IKTime::eGame] = c_fLevelDt;
        m_Time.m_afTotals[IKTime::eGame] += c_fLevelDt;
        PlaceLeader(LevelLeaderAt(a_iFrame, FrontZ()));
        for (SLevelHit const& h : c_aLevelHits)
        {
            if (h.m_iFrame == a_iFrame)
            {
                // The flags are set before the updates below, so the squad can see the hit in this
                // same frame.
                HitFirst(h.m_iSquad == 0 ? m_A.m_Squad : m_B.m_Squad, h.m_bKilled);
            }
        }
        // The root goes before the squads because it wakes them: at frame 420 the leader is back
        // after being away, and the test expects three fresh spawns in each squad by the end of
        // that very frame.
        m_Root.Update(&m_Time);
        for (SLevelSquad* q : {&m_A, &m_B, &m_F})
        {
            if (!q->m_Squad.IsAsleep())
            {
                q->m_Squad.Update(&m_Time);
            }
        }
        Walk(m_A.m_Squad, m_Shared, m_SharedAngles, m_SharedVelocities, m_SharedWalkingA);
        Walk(m_B.m_Squad, m_Shared, m_SharedAngles, m_SharedVelocities, m_SharedWalkingB);
        // The formation updates after this walk, so a soldier who joins the squad there is printed
        // by Line in this frame but takes his first step in the next.
        Walk(m_F.m_Squad, m_Fallen, m_FallenAngles, m_FallenVelocities, m_FallenWalking);
        // Right of the centre line: hit file int(3 + 1.6) = 4, so files 1 and 2 can fall.
        CLevelContact contact(&m_Fist, &m_Body, CVector3(c_vCorridorBase.x + 1.6f, 1.0f, FrontZ() + 0.5f));
        m_Body.m_pCollisionResults = Striking(a_iFrame) ? &contact : nullptr;
        m_Corridor.Update(&m_Time);
        // The contact is a local of this function, so the pointer must be cleared before it
        // returns, or the body would keep the address of a dead object.
        m_Body.m_pCollisionResults = nullptr;
        // Projectiles come last, so those thrown by the formation in this frame already get their
        // first step.
        m_Projectiles.UpdateAllProjectiles(c_fLevelDt);
    }

    std::string Line(int a_iFrame)
    {
        CVector3 const l = m_W.m_Leader.m_vPosition;
        char sz[256];
        std::snprintf(sz, sizeof sz, "%3d %.4f %.4f | Z %d %d %d", a_iFrame, double(l.x), double(l.z),
                      m_Zone.IsActiveAccessor(0) ? 1 : 0, m_Zone.IsLeaderInAreaAccessor(0) ? 1 : 0,
                      m_Zone.GetTotalNbOfEnemyAccessor(0));
        std::string s = sz;
        s += m_A.Line(m_Shared) + m_B.Line(m_Shared) + m_F.Line(m_Fallen);
        unsigned uBonuses = 0;
        for (IKHkBonus const* p = m_BonusPool.m_pActive; p; p = p->m_pNextBonus)
        {
            ++uBonuses;
        }
        CKHkCorridorEnemy const& c = m_Corridor;
        std::snprintf(sz, sizeof sz, " | C %.4f %u %u %u %.4f %u %u %u | P %u %u %u | K %zu |", double(c.m_fOffset),
                      unsigned(c.m_u8FirstRow), unsigned(c.m_u8LastRow), unsigned(c.m_u8State),
                      double(c.m_fTiltAngle), unsigned(c.m_u8TopAlpha), unsigned(c.m_aEnds[0].m_u8Hits),
                      unsigned(c.m_aEnds[1].m_u8Hits), unsigned(m_aThrown[0].m_ui8ActiveCount),
                      unsigned(m_aThrown[1].m_ui8ActiveCount), uBonuses, m_W.m_Game.m_Kills.size());
        s += sz;
        // The starters of the frame, read and cleared.
        for (SLevelSquad* q : {&m_A, &m_B, &m_F})
        {
            for (auto [pStarter, szWhat] : {std::pair{&q->m_Spawn, "spawn"}, std::pair{&q->m_Kill, "kill"},
                                            std::pair{&q->m_Empty, "empty"}})
            {
                // Take clears the starter, so a second Line in a frame would miss its triggers,
                // and a frame without Line would pass them on to the next.
                if (pStarter->Take())
                {
                    s += std::string(" ") + q->m_cName + szWhat;
                }
            }
        }
        if (m_DeathEvent.TakeEvent())
        {
            s += " Cdeath";
        }
        return s + "\n";
    }

    ksquadtest::SSquadWorld m_W;
    CSGLeaf m_LeaderLeaf;
    kil::CTestTime m_Time;
    // The angle, velocity and walking vectors below are indexed by pool position, so their sizes,
    // 8 and 4, must follow these two. The pools are declared before the squads and so outlive
    // them.
    SSquadPool m_Shared{8};
    SSquadPool m_Fallen{4};
    std::vector<float> m_SharedAngles = std::vector<float>(8, 0.0f), m_FallenAngles = std::vector<float>(4, 0.0f);
    std::vector<CVector3> m_SharedVelocities = std::vector<CVector3>(8), m_FallenVelocities = std::vector<CVector3>(4);
    std::vector<bool> m_SharedWalkingA = std::vector<bool>(8, false), m_SharedWalkingB = std::vector<bool>(8, false),
                      m_FallenWalking = std::vector<bool>(4, false);
    SLevelSquad m_A, m_B, m_F;
    CKGrpFightZone m_Zone;
    CKFightZoneSectorGrpRoot m_Root;
    CKBonusCpnt m_BonusCpnt;
    kbonus::CCountingPool m_BonusPool;
    CKGrpBonus m_BonusGroup;
    // Leaves and bonuses are paired by index in SetUp, so both vectors need the same length.
    std::vector<CSGLeaf> m_BonusLeaves = std::vector<CSGLeaf>(6);
    std::vector<CKHkBasicBonus> m_Bonuses = std::vector<CKHkBasicBonus>(6);
    CSGBranch m_aaThrownNodes[2][16];
    CKProjectileTypeBallisticPFX m_aThrown[2];
    IKProjectileType* m_apThrown[2] = {};
    CKSrvProjectiles m_Projectiles;
    CNode m_Node;
    CAnimatedNode m_aRows[3];
    CAnimatedNode m_aFigures[2];
    CNode m_aSpears[2];
    CAnimatedNode m_Top;
    CKAABB m_Body, m_TopVolume, m_Roof, m_aSpearVolumes[2];
    CKAABB m_Fist;
    CLevelStriker m_Striker;
    CKComparedData m_DeathEvent;
    CKComparedData* m_apDeath[1] = {&m_DeathEvent};
    CKHkCorridorEnemy m_Corridor;
};
}  // namespace

TEST_F(CSquadLevelTest, TheLevelMatchesTheReviewedTrace)
{
    std::string sTrace;
    int iDeaths = 0;
    int iMostFallen = 0;
    for (int i = 0; i < c_iLevelFrames; ++i)
    {
        Frame(i);
        std::string const sLine = Line(i);
        sTrace += sLine;
        iDeaths += sLine.find("Cdeath") != std::string::npos;
        iMostFallen = std::max(iMostFallen, int(m_F.m_Squad.GetMemberNb(-1)));
        // What a reviewer checks, whatever the golden file says.
        if (i == c_iEnterFrom - 1 || i == c_iBackFrame - 1)
        {
            // Frame 29 is the last before the leader sets out, and frame 419 the last of his
            // absence; by then the squads must have given back whatever they had drawn.
            EXPECT_EQ(m_Shared.InPool(), 8u) << "frame " << i << ": outside the zone every enemy is in its pool";
            EXPECT_TRUE(m_A.m_Squad.IsAsleep() && m_B.m_Squad.IsAsleep()) << "frame " << i;
        }
        if (i == c_iEnterTo || i == c_iBackFrame)
        {
            // On the return the count is 3 again and not the earlier total plus 3, which shows
            // that leaving the zone resets it.
            EXPECT_EQ(m_A.m_Squad.m_aEntries[0].m_u16Spawned, 3u) << "frame " << i << ": fresh counters";
            EXPECT_EQ(m_B.m_Squad.m_aEntries[0].m_u16Spawned, 3u) << "frame " << i;
            EXPECT_EQ(m_Shared.InPool(), 2u) << "frame " << i << ": both squads draw on one pool";
        }
    }
    // Six test hits kill (one only fells its member); the formation dies
    // once, toppled onto the leader's side and faded out; its throws have
    // landed; its fallen soldiers filled their squad's four-enemy pool.
    EXPECT_EQ(m_W.m_Game.m_Kills.size(), 6u);
    EXPECT_EQ(iDeaths, 1);
    EXPECT_EQ(m_Corridor.m_u8State, CKHkCorridorEnemy::eStateDead);
    // A quarter turn with a positive sign: a fall to the other side would give the same size with
    // a minus and fail here.
    EXPECT_NEAR(m_Corridor.m_fTiltAngle, 3.14159265f / 2.0f, 1e-4f);
    EXPECT_EQ(m_Corridor.m_u8TopAlpha, 0u);
    EXPECT_EQ(m_aThrown[0].m_ui8ActiveCount + m_aThrown[1].m_ui8ActiveCount, 0);
    EXPECT_EQ(iMostFallen, 4);
    EXPECT_GT(m_Striker.m_iStrikes, 0);
    std::string const sPath = std::string(qTestSourceDir()) + "/KSquadFightEndToEnd_golden.txt";
    std::vector<std::vector<double>> const got = ParseSquadFightTrace(sTrace);
    std::vector<std::vector<double>> const want = ParseSquadFightTrace(qReferenceText(sPath, sTrace));
    // This has to be an ASSERT: the loops below index both tables by the size of got, so a shorter
    // reference would be read past its end.
    ASSERT_EQ(want.size(), got.size()) << sPath << " (Q_UPDATE_GOLDENS=1 writes it)";
    for (size_t i = 0; i < got.size(); ++i)
    {
        // Members and triggers add columns, so a missing enemy or an extra trigger shows up as a
        // different row length before any value is compared.
        ASSERT_EQ(want[i].size(), got[i].size()) << "frame " << i;
        for (size_t k = 0; k < got[i].size(); ++k)
        {
            // The slack matters only for values printed with four decimals. Counters and word
            // hashes are whole numbers, so any difference is at least 1 and fails. The first
            // mismatch ends the test, since later frames would mostly repeat its effect.
            ASSERT_NEAR(want[i][k], got[i][k], 1e-4) << "frame " << i << " column " << k;
        }
    }
}
