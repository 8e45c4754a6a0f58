// The corridor enemy: its data, script and states, moves and spears, hits
// counted once per contact, rows felled at either end, death with its
// toppling, fading top object, messages and the leader's power seam.
#include "Commun/K/KEnemy/CKHkCorridorEnemy.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "Commun/K/KEnemy/KTestCorridor.h"
#include "Commun/K/KGameManager/IKLeaderPowerState.h"
#include "Commun/K/KHero/KHeroHitProperties.h"
#include "Commun/K/KSquad/CKGrpSquad.h"
#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/IKGameManager.h"
#include "K/KCore/KGlobal.h"
#include "K/KCore/KTestFile.h"
#include "K/KModules/KGL/Animation/CAnimationDictionary.h"
#include "K/KModules/KGL/Geometry/CGeometry.h"
#include "K/KModules/KGL/Material/CMaterial.h"
#include "K/KModules/KGL/KTestGraphic.h"
#include "K/KModules/KGL/SceneGraph/CAnimatedNode.h"
#include "K/KModules/KGL/SceneGraph/KBoundingVolume.h"
#include "K/KModules/KGL/SceneGraph/NodeFx/INodeFx.h"
#include "K/KModules/KIL/KTestInput.h"
#include "K/KModules/KSL/CKSoundDictionary.h"
#include "K/KServices/KServiceCollision/CKSrvCollision.h"
#include "K/KServices/KServicePathFinding/CKSrvPathFinding.h"
#include "K/KServices/KServicePathFinding/KTestPathFinding.h"
#include "K/KServices/KServiceProjectiles/IKProjectileType.h"

namespace
{
using kcorridor::SCorridorData;
using C = CKHkCorridorEnemy;
constexpr float c_fCorrPi = 3.14159265f;

// The leader as the corridor sees it, and the game's power seam as a double.
class CCorridorTestManager : public CDefaultGameManager, public IKLeaderPowerState
{
public:
    CVector3 GetLeaderPosition() override { return m_vLeader; }
    CVector3 GetLeaderDirection() override { return m_vDirection; }
    bool IsPotionPowerOn() const override { return m_bPower; }
    bool IsLeaderUnderCombo() const override { return m_bCombo; }
    // Bits are ORed in and never cleared here, so m_u32Flags holds whatever was raised since the
    // manager was built. A test that compares it with 0 therefore proves that no frame so far has
    // set a flag.
    void SetLeaderFightFlags(uint32_t a_u32Bits) override { m_u32Flags |= a_u32Bits; }

    // The default leader stands on the formation's centre line, x = 1, well ahead of the front end
    // at z = 2, and looks along +z towards it.
    CVector3 m_vLeader{1.0f, 0.0f, -10.0f};
    CVector3 m_vDirection{0.0f, 0.0f, 1.0f};
    bool m_bPower = false;
    bool m_bCombo = false;
    uint32_t m_u32Flags = 0;
};

// A volume's owner that answers the formation's hit message with a strength.
class CCorridorStriker : public IKSerializable
{
public:
    unsigned GetClassType() const override { return 12; }
    unsigned GetClassID() const override { return 931; }
    // Plays the struck party in the hit exchange. The record travels both ways: the formation puts
    // in a strength and reads back whatever the owner leaves there. Answering 0 marks the message
    // as handled; other messages get 1.
    unsigned MessageProc(unsigned short a_u16Message, void* a_pData) override
    {
        if (a_u16Message != C::c_u16MsgHitOwner)
        {
            return 1;
        }
        auto* pRecord = static_cast<C::SHitRecord*>(a_pData);
        m_pSender = pRecord->m_pSender;
        // The incoming strength has to be saved before the next line overwrites it, otherwise a
        // test could not tell what the formation had proposed.
        m_u8Seen = pRecord->m_u8Strength;
        pRecord->m_u8Strength = m_u8Strength;
        ++m_iMessages;
        return 0;
    }
    uint8_t m_u8Strength = 1;
    uint8_t m_u8Seen = 0;
    IKSerializable* m_pSender = nullptr;
    int m_iMessages = 0;
};

// A collision record between the body and another volume at a point.
class CCorridorPair final : public ICollision
{
public:
    // Holds bare pointers to both volumes and copies the point. The record has to outlive the
    // frame that reads it, which is why Touch keeps it on the stack around a single update.
    CCorridorPair(IKBoundingVolume* a_p1, IKBoundingVolume* a_p2, CVector3 a_vPoint)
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
    // The contact point doubles as the normal, so a test built on this record can say nothing
    // about directions taken from the normal.
    CVector3 const* GetNormale12() const override { return &m_vPoint; }
    CVector3 const* GetWorldContactPoint() const override { return &m_vPoint; }
    int GetCollisionType() const override { return 0; }
    IKBoundingVolume* m_p1;
    IKBoundingVolume* m_p2;
    CVector3 m_vPoint;
};

// A projectile type that counts what is fired from it.
class CCorridorProjectiles : public IKProjectileType
{
public:
    void UpdateProjectilePosition(uint8_t, float) override {}
    void UpdateProjectileCollision(uint8_t, float) override {}
    bool IsProjectileNeedToBeKilled(uint8_t) override { return false; }
    void KillProjectile(uint8_t) override {}
    void ApplyTransform(uint8_t) override {}
    void FireFrom(CVector3 const& a_vFrom, CVector3 const& a_vDirection, float a_fSpeed, IKSerializable*,
                  CMatrix34* a_pMatrix) override
    {
        // The matrix is noted merely as given or not given. Its pointer is not kept, because
        // nothing here says how long the caller's matrix lives.
        m_Fired.push_back({a_vFrom, a_vDirection, a_fSpeed, a_pMatrix != nullptr});
    }
    // Shots fired through this call leave no trace, so the counts in m_Fired speak for FireFrom
    // alone.
    void FireAt(CVector3 const&, CVector3 const&, float, IKSerializable*, CVector3 const*, float) override {}
    void ComputeBoundingCollision(uint8_t) override {}
    struct SShot
    {
        CVector3 m_vFrom, m_vDirection;
        float m_fSpeed;
        bool m_bMatrix;
    };
    std::vector<SShot> m_Fired;
};

// A formation of 3 rows x 4 soldiers loaded from its data, under a leader
// manager with the power seam, with a collision service for its volumes.
struct SCorridorWorld
{
    // Builds the formation by the same path as real data: describe it, write it to memory, load it
    // back, then start it. The default script is a single wait of one second, which loops, so
    // tests about hits are not disturbed by moves or attacks.
    explicit SCorridorWorld(std::vector<C::SAction> a_Actions = {{0, 0, 1.0f}}, uint32_t a_u32Flags = 0)
    {
        // The manager and the collision service are registered before loading and starting, so the
        // formation finds them from its first call onwards.
        m_Graphic.m_World.m_pPages->SetKGameManager(&m_Manager);
        m_Graphic.m_World.m_pPages->SetServiceCollision(&m_Collision);
        SCorridorData d = Data(std::move(a_Actions), a_u32Flags);
        CKTestMemFile file;
        kcorridor::WriteCorridorData(&file, d);
        CKTestMemFile in(file.m_Bytes);
        m_iLoaded = m_C.Load(&in, eSerializationLevel);
        m_C.PostLoad(eSerializationLevel);
        // The volumes belong to the formation while the fist belongs to the striker. That
        // ownership separates the two sides of a contact, and it is how the hit message finds
        // m_Striker.
        for (IKBoundingVolume* p : {&m_Body, &m_TopVolume, &m_Roof, &m_aSpearVolumes[0], &m_aSpearVolumes[1]})
        {
            static_cast<IKBoundingVolume*>(p)->m_pOwner = &m_C;
        }
        m_Fist.m_pOwner = &m_Striker;
        m_Material.m_ui32Flags = 0;
        m_TopGeometry.m_pMaterial = &m_Material;
        // A colour with four different components lets the fading test show that alpha changes
        // while red stays at 10.
        m_TopGeometry.m_Color = {10, 20, 30, 255};
        m_Top.m_pFirstGeometry = &m_TopGeometry;
        if (m_iLoaded == 1)
        {
            // The trigger borrows the fixture's one-element array instead of loading its events,
            // so the destructor must take the pointer and the count back before m_C goes away.
            m_C.m_DeathTrigger.m_ppEvents = m_apEvents;
            m_C.m_DeathTrigger.m_ui32Count = 1;
            // With the figures under the formation's node, their local z counts from the node, and
            // a test gets a world position by adding NodeZ().
            m_Node.AttachChild(&m_aFigures[0]);
            m_Node.AttachChild(&m_aFigures[1]);
            m_C.Start();
            // Start has to come first. It is the sector becoming valid that sets the script
            // running, so after this line the formation is already in its first action.
            m_C.SectorNowValid();
        }
    }
    ~SCorridorWorld()
    {
        // Everything cleared here points at fixture members or at a stack object, none of which
        // the volume, the node or the trigger may go on using or release. This body runs before
        // the members are destroyed, so the links are gone in time.
        m_Body.m_pCollisionResults = nullptr;
        m_Top.m_pFirstGeometry = nullptr;
        m_C.m_DeathTrigger.m_ppEvents = nullptr;
        m_C.m_DeathTrigger.m_ui32Count = 0;
        // m_Graphic is declared before the manager and the collision service and so is destroyed
        // after them. Without these two calls its pages would be left pointing at dead objects.
        m_Graphic.m_World.m_pPages->SetKGameManager(nullptr);
        m_Graphic.m_World.m_pPages->SetServiceCollision(nullptr);
    }
    // Returns a description that borrows the fixture's own objects, so it is good only while the
    // fixture lives. Tests call it again to get valid data and then spoil or replace one part.
    // Links 0 to 3 and 8, the animations, the sounds and the squad, are not filled in, so this
    // formation runs without them.
    SCorridorData Data(std::vector<C::SAction> a_Actions, uint32_t a_u32Flags)
    {
        SCorridorData d;
        d.m_u32LifeFlags = a_u32Flags;
        d.m_pLeaf = &m_Node;
        d.m_apLinks[4] = &m_Top;
        d.m_apLinks[5] = &m_TopVolume;
        d.m_apLinks[6] = &m_Body;
        d.m_apLinks[7] = &m_Roof;
        d.m_apLinks[9] = &m_Soldiers;
        d.m_apLinks[10] = &m_Helmets;
        d.m_pComponent = &m_Cpnt;
        d.m_Tuning = kcorridor::CorridorTuning();
        for (CAnimatedNode& r : m_aRows)
        {
            d.m_Rows.push_back(&r);
        }
        // The slots of an end are the figure, the spear and the spear's volume, in that order.
        // Slot 3, a mesh, is left out.
        for (int e = 0; e < 2; ++e)
        {
            d.m_apEnds[e][0] = &m_aFigures[e];
            d.m_apEnds[e][1] = &m_aSpears[e];
            d.m_apEnds[e][2] = &m_aSpearVolumes[e];
        }
        d.m_Actions = std::move(a_Actions);
        // The component's effects are set directly here and do not pass through a file; reading
        // them from data has its own test.
        m_Cpnt.m_pHitSparks = &m_aFx[0];
        m_Cpnt.m_pRowDust = &m_aFx[1];
        m_Cpnt.m_pWalkingDust = &m_aFx[2];
        m_Cpnt.m_pAttackDust = &m_aFx[3];
        return d;
    }
    // The default step of 1/8 s is exact in binary, so adding steps up gives no rounding error and
    // delays such as 0.25 or 0.5 s are met on an exact frame: 0.5 s takes 4 frames.
    void Frame(float a_fStep = 0.125f)
    {
        m_Time.m_afDeltas[IKTime::eGame] = a_fStep;
        m_C.Update(&m_Time);
    }
    // One frame with the fist touching the body at the point.
    void Touch(CVector3 const& a_vPoint, float a_fStep = 0.125f)
    {
        CCorridorPair pair(&m_Fist, &m_Body, a_vPoint);
        // The volume sees the contact for this one update. Clearing the pointer afterwards keeps
        // it from naming a dead stack object, and makes a following plain Frame() a frame without
        // contact, which is what ends a touch.
        m_Body.m_pCollisionResults = &pair;
        Frame(a_fStep);
        m_Body.m_pCollisionResults = nullptr;
    }
    float NodeZ() const { return m_Node.LocalMatrix().pos.z; }
    // Reads the event and clears it, so adding up the results after each frame counts the frames
    // on which it fired. An event fired twice within one frame would count once.
    bool TriggerFired()
    {
        bool const b = m_Event.HasOccurred();
        m_Event.ClearEvent();
        return b;
    }

    kgl::CGraphicWorld m_Graphic;
    CCorridorTestManager m_Manager;
    CKSrvCollision m_Collision;
    kil::CTestTime m_Time;
    CNode m_Node;
    CAnimatedNode m_aRows[3];
    CAnimatedNode m_aFigures[2];
    CNode m_aSpears[2];
    CAnimatedNode m_Top;
    CMaterial m_Material;
    CGeometry m_TopGeometry;
    CKAABB m_Body, m_TopVolume, m_Roof, m_aSpearVolumes[2];
    CKAABB m_Fist;
    CCorridorStriker m_Striker;
    CParticlesNodeFx m_aFx[4];
    CKCorridorEnemyCpnt m_Cpnt;
    CCorridorProjectiles m_Soldiers, m_Helmets;
    CKComparedData m_Event;
    CKComparedData* m_apEvents[1] = {&m_Event};
    // Declared after the nodes, volumes, effects and projectile types it points to, so it is
    // destroyed before them and does not outlive what it uses.
    C m_C;
    int m_iLoaded = 0;
};
}  // namespace

TEST(CKHkCorridorEnemyTest, RegistrationRowsAndKinds)
{
    kgl::CGraphicWorld graphic;
    EXPECT_EQ(C::c_uIdent, 15682u);
    // The identifier packs both factory arguments: 245 x 64 + 2 = 15682. The kind refused below is
    // built the same way, 80 x 64 + 2 = 5122, so it shares the type 2 but not the class.
    auto* pHook = dynamic_cast<C*>(InternKCreateClassTI(2, 245));
    ASSERT_NE(pHook, nullptr);
    EXPECT_TRUE(pHook->IsKindOfClass(15682));
    EXPECT_TRUE(pHook->IsKindOfClass(eIdentIKHook));
    EXPECT_TRUE(pHook->IsKindOfClass(eIdentIKLife));
    EXPECT_FALSE(pHook->IsKindOfClass(5122)) << "not an enemy hook";
    EXPECT_EQ(pHook->m_u8State, C::eStateNone);
    KDeleteClass(pHook);
    auto* pCpnt = dynamic_cast<CKCorridorEnemyCpnt*>(InternKCreateClassTI(6, 1));
    ASSERT_NE(pCpnt, nullptr);
    // 70 is the component's own identifier, 1 x 64 + 6. The refused 390 is 6 x 64 + 6: the same
    // type with another class number, which must not match.
    for (unsigned u : {70u, 6u, 12u})
    {
        EXPECT_TRUE(pCpnt->IsKindOfClass(u)) << u;
    }
    EXPECT_FALSE(pCpnt->IsKindOfClass(390));
    KDeleteClass(pCpnt);
}

TEST(CKHkCorridorEnemyTest, ComponentReadsItsEffectsInFileOrderAndRefusesOthers)
{
    kgl::CGraphicWorld graphic;
    CParticlesNodeFx a[4];
    CKAABB notAnEffect;
    // The file's order is row dust, hit sparks, walking dust, attack dust. Four separate objects
    // are used so that two swapped reads would show up.
    IKSerializable* const apFile[4] = {&a[0], &a[1], &a[2], &a[3]};
    CKTestMemFile file;
    ASSERT_TRUE(kcorridor::WriteCorridorCpnt(&file, apFile));
    CKCorridorEnemyCpnt c;
    CKTestMemFile in(file.m_Bytes);
    ASSERT_EQ(c.Load(&in, eSerializationLevel), 1);
    EXPECT_EQ(c.m_pRowDust, &a[0]);
    EXPECT_EQ(c.m_pHitSparks, &a[1]);
    EXPECT_EQ(c.m_pWalkingDust, &a[2]);
    EXPECT_EQ(c.m_pAttackDust, &a[3]);
    // Tries each length from an empty file to one byte short. None may load, so no trailing part
    // of the component's data is optional.
    for (size_t uCut = 0; uCut < file.m_Bytes.size(); ++uCut)
    {
        CKCorridorEnemyCpnt refused;
        CKTestMemFile cut(std::vector<unsigned char>(file.m_Bytes.begin(), file.m_Bytes.begin() + long(uCut)));
        EXPECT_EQ(refused.Load(&cut, eSerializationLevel), 0) << uCut;
    }
    // The second entry is a valid object of the wrong kind and the file is complete, so the
    // refusal can come only from the kind check on the link.
    IKSerializable* const apBad[4] = {&a[0], &notAnEffect, &a[2], &a[3]};
    CKTestMemFile bad;
    kcorridor::WriteCorridorCpnt(&bad, apBad);
    CKTestMemFile badIn(bad.m_Bytes);
    EXPECT_EQ(c.Load(&badIn, eSerializationLevel), 0);
}

TEST(CKHkCorridorEnemyTest, LoadLandsEveryFieldAndRefusesBadData)
{
    // The second action differs from the first in kind, selector and sign, so a swapped field or a
    // lost minus sign would be seen.
    SCorridorWorld w({{0, 0, 1.0f}, {1, 2, -2.0f}});
    ASSERT_EQ(w.m_iLoaded, 1);
    C const& c = w.m_C;
    EXPECT_EQ(c.m_pTopObject, &w.m_Top);
    EXPECT_EQ(c.m_pBodyVolume, &w.m_Body);
    EXPECT_EQ(c.m_pSoldierProjectile, &w.m_Soldiers);
    EXPECT_EQ(c.m_pComponent, &w.m_Cpnt);
    EXPECT_EQ(c.m_Tuning.m_fRowSpacing, 2.0f);
    EXPECT_EQ(c.m_Tuning.m_fTopAnimSpeedFactor, 1.0f);
    EXPECT_EQ(c.m_fEndAttackDelay, 0.5f);
    EXPECT_EQ(c.m_u8Soldiers, 4);
    EXPECT_EQ(c.m_u8HitsPerEnd, 3);
    EXPECT_EQ(c.m_u8TopHitProperties, 2);
    EXPECT_EQ(c.m_u8MaxSpawns, 3);
    ASSERT_EQ(c.m_u32RowCount, 3u);
    EXPECT_EQ(c.m_ppRows[2], &w.m_aRows[2]);
    EXPECT_EQ(c.m_aEnds[1].m_pSpear, &w.m_aSpears[1]);
    ASSERT_EQ(c.m_u32ActionCount, 2u);
    EXPECT_EQ(c.m_pActions[1].m_u8Kind, 1);
    EXPECT_EQ(c.m_pActions[1].m_u8Selector, 2);
    EXPECT_EQ(c.m_pActions[1].m_fValue, -2.0f);
    // World coordinates throughout these tests count from this base: the front stands at z = 2,
    // the centre line at x = 1, and with 3 rows 2 apart the back lies at z = 8.
    EXPECT_EQ(c.m_vBasePosition, CVector3(1, 0, 2));
    EXPECT_EQ(c.m_u8LastRow, 2);
    EXPECT_EQ(c.m_u8State, C::eStateWait) << "the sector made it start its script";

    // Every cut of the data fails and keeps no array.
    SCorridorData const good = w.Data({{0, 0, 1.0f}}, 0);
    CKTestMemFile full;
    ASSERT_TRUE(kcorridor::WriteCorridorData(&full, good));
    // A fresh formation is used for each length, so nothing kept from an earlier attempt can hide
    // an array left behind by a failed load.
    for (size_t uCut = 0; uCut < full.m_Bytes.size(); ++uCut)
    {
        C refused;
        CKTestMemFile cut(std::vector<unsigned char>(full.m_Bytes.begin(), full.m_Bytes.begin() + long(uCut)));
        ASSERT_EQ(refused.Load(&cut, eSerializationLevel), 0) << uCut;
        EXPECT_EQ(refused.m_ppRows, nullptr);
        EXPECT_EQ(refused.m_pActions, nullptr);
    }
    // Counts and classes the formation cannot live with.
    CKGrpSquad notLoadedSquad;
    // Takes a copy of the good data and applies one change to it, so each case below differs from
    // loadable data in a single respect and a refusal can be put down to that change.
    auto with = [&good](auto a_fChange) {
        SCorridorData b = good;
        a_fChange(b);
        return b;
    };
    struct SBad
    {
        char const* m_szWhat;
        SCorridorData m_Data;
    };
    // The 256 rows are null links, and so are the 255 rows accepted further down, so it is the
    // count that gets refused and not the missing rows. Row numbers are held in bytes,
    // m_u8FirstRow and m_u8LastRow; with 255 rows the last index is 254.
    SBad const aBad[] = {
        {"no rows", with([](SCorridorData& b) { b.m_Rows.clear(); })},
        {"256 rows", with([](SCorridorData& b) { b.m_Rows.assign(256, nullptr); })},
        {"no actions", with([](SCorridorData& b) { b.m_Actions.clear(); })},
        {"a squad that is a projectile type", with([&](SCorridorData& b) { b.m_apLinks[8] = &w.m_Soldiers; })},
        {"a soldier type that is a volume", with([&](SCorridorData& b) { b.m_apLinks[9] = &w.m_Body; })},
        {"a component of another kind", with([&](SCorridorData& b) { b.m_pComponent = &w.m_aFx[0]; })},
        {"a row that is a plain node", with([&](SCorridorData& b) { b.m_Rows[1] = &w.m_aSpears[0]; })},
        {"a body that is a node", with([&](SCorridorData& b) { b.m_apLinks[6] = &w.m_Node; })},
        {"an end mesh that is a volume", with([&](SCorridorData& b) { b.m_apEnds[0][3] = &w.m_Roof; })},
    };
    for (SBad const& b : aBad)
    {
        C refused;
        CKTestMemFile bytes;
        kcorridor::WriteCorridorData(&bytes, b.m_Data);
        CKTestMemFile in(bytes.m_Bytes);
        EXPECT_EQ(refused.Load(&in, eSerializationLevel), 0) << b.m_szWhat;
        EXPECT_EQ(refused.m_ppRows, nullptr) << b.m_szWhat;
    }
    // 255 rows and a squad of the squad kind are fine.
    SBad const aGood[] = {
        {"255 rows", with([](SCorridorData& b) { b.m_Rows.assign(255, nullptr); })},
        {"a squad", with([&](SCorridorData& b) { b.m_apLinks[8] = &notLoadedSquad; })},
    };
    // The squad in these cases was never loaded itself. The formation's load looks at the kind of
    // the linked object, so an empty squad passes.
    for (SBad const& g : aGood)
    {
        C accepted;
        CKTestMemFile bytes;
        kcorridor::WriteCorridorData(&bytes, g.m_Data);
        CKTestMemFile in(bytes.m_Bytes);
        EXPECT_EQ(accepted.Load(&in, eSerializationLevel), 1) << g.m_szWhat;
    }
}

// The tuning block written float by float in the file's order, a different
// value in each of the 33 slots, the nine bytes and the eleven links each
// their own: a field read from another place fails by name.
TEST(CKHkCorridorEnemyTest, EachStoredFieldComesFromItsPlaceInTheFile)
{
    SCorridorWorld w({{0, 0, 1.0f}});
    ASSERT_EQ(w.m_iLoaded, 1);
    SCorridorData d = w.Data({{0, 0, 1.0f}}, 0);
    float afTuning[33];
    // Slots get 0.5, 1.0 and so on up to 16.5. The values differ from one another and are exact in
    // a float, so the comparisons below can ask for equality; the 99 of the end-attack delay lies
    // outside that range and cannot be mistaken for a slot.
    for (int i = 0; i < 33; ++i)
    {
        afTuning[i] = 0.5f * float(i + 1);
    }
    // The copy below treats the tuning as 33 floats in a row. A field added to the structure stops
    // the build here until the array, the list of names and the loops grow with it.
    static_assert(sizeof afTuning == sizeof d.m_Tuning, "the tuning block");
    std::memcpy(static_cast<void*>(&d.m_Tuning), afTuning, sizeof afTuning);
    d.m_fEndAttackDelay = 99.0f;
    uint8_t const au8Bytes[9] = {11, 12, 13, 14, 15, 16, 17, 18, 19};
    std::memcpy(d.m_au8Bytes, au8Bytes, 9);
    CAnimationDictionary rowAnims, endAnims, topAnims;
    CKSoundDictionaryID sounds;
    CKGrpSquad squad;
    d.m_apLinks[0] = &rowAnims;
    d.m_apLinks[1] = &endAnims;
    d.m_apLinks[2] = &topAnims;
    d.m_apLinks[3] = &sounds;
    d.m_apLinks[8] = &squad;
    CKTestMemFile file;
    ASSERT_TRUE(kcorridor::WriteCorridorData(&file, d));
    C c;
    CKTestMemFile in(file.m_Bytes);
    ASSERT_EQ(c.Load(&in, eSerializationLevel), 1);
    C::STuning const& t = c.m_Tuning;
    // The names are listed in file order, so position i must name the field read from slot i. When
    // a field is inserted in the file, it has to be inserted at the same place here, or every
    // later slot fails.
    float const afNamed[33] = {
        t.m_fRowSpacing,     t.m_fFileSpacing,        t.m_fBodyHeight,       t.m_fMoveStartDelay,
        t.m_fMoveSpeed,      t.m_fForwardLimit,       t.m_fBackwardLimit,    t.m_fAttackDelay,
        t.m_fSpearSpeed,     t.m_fSpearReach,         t.m_fSpearHeight,      t.m_fSpearVolumeHeight,
        t.m_fTopHeight,      t.m_fTopLength,          t.m_fTopFollowSpeed,   t.m_fTiltStiffness,
        t.m_fTiltDamping,    t.m_fTiltAngle,          t.m_fTopMargin,        t.m_fHitWaveSpeed,
        t.m_fThrowSpread,    t.m_fSecondVolleySpread, t.m_fThrowBaseSpeed,   t.m_fThrowBonusA,
        t.m_fThrowBonusB,    t.m_fThrowDistanceFactor, t.m_fHelmetMinSpeed,  t.m_fHelmetMaxSpeed,
        t.m_fHitWaveRange,   t.m_fHitPitchVariation,  t.m_fTopHitPitchVariation, t.m_fEndWalkAnimSpeed,
        t.m_fTopAnimSpeedFactor};
    for (int i = 0; i < 33; ++i)
    {
        EXPECT_EQ(afNamed[i], afTuning[i]) << "tuning slot " << i;
    }
    EXPECT_EQ(c.m_fEndAttackDelay, 99.0f);
    uint8_t const au8Named[9] = {c.m_u8Soldiers,       c.m_u8HitsPerEnd,      c.m_u8EndHitReaction,
                                 c.m_u8EndHitProperties, c.m_u8TopHitReaction, c.m_u8TopHitProperties,
                                 c.m_u8BonusSpread,    c.m_u8MinSpawns,       c.m_u8MaxSpawns};
    for (int i = 0; i < 9; ++i)
    {
        EXPECT_EQ(au8Named[i], au8Bytes[i]) << "byte " << i;
    }
    EXPECT_EQ(c.m_pRowAnimations, &rowAnims);
    EXPECT_EQ(c.m_pEndAnimations, &endAnims);
    EXPECT_EQ(c.m_pTopAnimations, &topAnims);
    EXPECT_EQ(c.m_pSounds, &sounds);
    EXPECT_EQ(c.m_pTopObject, &w.m_Top);
    EXPECT_EQ(c.m_pTopVolume, &w.m_TopVolume);
    EXPECT_EQ(c.m_pBodyVolume, &w.m_Body);
    EXPECT_EQ(c.m_pRoofVolume, &w.m_Roof);
    EXPECT_EQ(c.m_pSquad, &squad);
    EXPECT_EQ(c.m_pSoldierProjectile, &w.m_Soldiers);
    EXPECT_EQ(c.m_pHelmetProjectile, &w.m_Helmets);
    for (int e = 0; e < 2; ++e)
    {
        EXPECT_EQ(c.m_aEnds[e].m_pFigure, &w.m_aFigures[e]) << e;
        EXPECT_EQ(c.m_aEnds[e].m_pSpear, &w.m_aSpears[e]) << e;
        EXPECT_EQ(c.m_aEnds[e].m_pSpearVolume, &w.m_aSpearVolumes[e]) << e;
    }
    c.Destroy();
}

TEST(CKHkCorridorEnemyTest, ActionDurationsPerKindWithGuardedDivisors)
{
    // Worked out per entry: the wait is its own 1.25; one row takes 0.5 + 2/4 = 1.0; two rows back
    // take 0.5 + 4/4 = 1.5, so the sign of the value does not matter. Kind 2 gives 0.25 + 2 x 2/8
    // = 0.75, kind 3 gives 0.25 + 2/8 = 0.5, kind 4 gives 0.5 + 2/8 = 0.75. Kind 9 is unknown and
    // gives 0, as does index 7, which is past the end of the script.
    SCorridorWorld w({{0, 0, 1.25f}, {1, 0, 1.0f}, {1, 0, -2.0f}, {2, 2, 0}, {3, 1, 0}, {4, 0, 0}, {9, 0, 0}});
    ASSERT_EQ(w.m_iLoaded, 1);
    C& c = w.m_C;
    // Rows 2 apart at speed 4 after 0.5 s; spears reach 2 at 8 after 0.25 s; retract waits 0.5 s.
    float const afExpected[] = {1.25f, 1.0f, 1.5f, 0.75f, 0.5f, 0.75f, 0.0f, 0.0f};
    for (uint32_t i = 0; i < 8; ++i)
    {
        EXPECT_FLOAT_EQ(c.GetActionDuration(i), afExpected[i]) << i;
    }
    // No speed: only the delays pass (no division by zero, no infinity).
    c.m_Tuning.m_fMoveSpeed = 0.0f;
    // With both speeds at 0 the travel part drops out of each duration: moves keep 0.5, kinds 2
    // and 3 keep 0.25, and kind 4 keeps 0.5. The wait does not depend on a speed and stays at
    // 1.25.
    c.m_Tuning.m_fSpearSpeed = 0.0f;
    float const afGuarded[] = {1.25f, 0.5f, 0.5f, 0.25f, 0.25f, 0.5f};
    for (uint32_t i = 0; i < 6; ++i)
    {
        EXPECT_FLOAT_EQ(c.GetActionDuration(i), afGuarded[i]) << i;
    }
    struct SKind
    {
        uint8_t m_u8Kind;
        uint8_t m_u8State;
    };
    // A kind outside the known range leads to the dead state, as 5 and 255 show. The kind comes
    // from a byte in the data, so this choice covers values a script should not contain.
    SKind const aKinds[] = {{0, C::eStateWait},        {1, C::eStateMove},     {2, C::eStateStartAttack},
                            {3, C::eStateStartAttack}, {4, C::eStateEndAttack}, {5, C::eStateDead},
                            {255, C::eStateDead}};
    for (SKind const& k : aKinds)
    {
        EXPECT_EQ(C::GetFirstStateForAction(k.m_u8Kind), k.m_u8State) << int(k.m_u8Kind);
    }
}

TEST(CKHkCorridorEnemyTest, TheScriptLoops)
{
    SCorridorWorld w({{0, 0, 0.5f}, {0, 0, 0.25f}});
    ASSERT_EQ(w.m_iLoaded, 1);
    // 1/8 s a frame: 4 frames on the first wait, 2 on the second, again and again.
    int const aiAction[] = {0, 0, 0, 1, 1, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 1};
    // The change of action happens inside the frame that completes the duration. Frame 4 reaches
    // 0.5 s and already reports action 1, and frame 6 reports action 0 again. That is why the
    // first wait shows three zeros and the later ones show four.
    for (int i = 0; i < 16; ++i)
    {
        w.Frame();
        EXPECT_EQ(w.m_C.m_u8CurrentAction, aiAction[i]) << "frame " << i + 1;
        EXPECT_EQ(w.m_C.m_u8State, C::eStateWait);
    }
}

TEST(CKHkCorridorEnemyTest, MovesWalkClampSnapOrAreRefused)
{
    struct SCase
    {
        char const* m_szWhat;
        float m_fRows;
        float m_fForwardLimit;
        float m_fBackwardLimit;
        float m_fStartOffset;
        bool m_bPossible;
        float m_fEndOffset;
    };
    // The formation is 6 long and a row is 2. The outcomes agree with asking whether one more row
    // fits: with a front limit of 7, 0 + 2 + 6 = 8 is too far and the move is refused; with 10 it
    // fits, and the three rows asked for are cut to 10 - 6 = 4. Backwards, a limit of 1 has no
    // room for 2, while 3 has, and the clamped -3 is then rounded out to the full row at -4.
    SCase const aCases[] = {
        {"one row forward", 1.0f, 20.0f, 6.0f, 0.0f, true, 2.0f},
        {"two rows back", -2.0f, 20.0f, 6.0f, 0.0f, true, -4.0f},
        {"past the front limit: refused", 5.0f, 7.0f, 6.0f, 0.0f, false, 0.0f},
        {"past the back limit: refused", -1.0f, 20.0f, 1.0f, 0.0f, false, 0.0f},
        {"clamped at the front limit minus the length", 3.0f, 10.0f, 6.0f, 0.0f, true, 4.0f},
        {"clamped at -3, snapped away from zero to -4", -2.0f, 20.0f, 3.0f, 0.0f, true, -4.0f},
        {"0 rows tested as a backward move: refused near the back", 0.0f, 20.0f, 6.0f, -5.0f, false, -5.0f},
        {"0 rows tested as a backward move: possible", 0.0f, 20.0f, 6.0f, 0.0f, true, 0.0f},
    };
    for (SCase const& c : aCases)
    {
        // The leading wait leaves one frame in which to change the limits, and the long wait after
        // the move keeps the formation still while its final offset is checked.
        SCorridorWorld w({{0, 0, 0.125f}, {1, 0, c.m_fRows}, {0, 0, 100.0f}});
        ASSERT_EQ(w.m_iLoaded, 1);
        // The limits and the offset must be in place before the next frame, since whether a move
        // is possible is already decided when the move state is entered.
        w.m_C.m_Tuning.m_fForwardLimit = c.m_fForwardLimit;
        w.m_C.m_Tuning.m_fBackwardLimit = c.m_fBackwardLimit;
        w.m_C.m_fOffset = c.m_fStartOffset;
        w.Frame();  // the empty wait ends: the move starts
        ASSERT_EQ(w.m_C.m_u8State, C::eStateMove) << c.m_szWhat;
        EXPECT_EQ((w.m_C.m_u32Flags & C::eLifeMovePossible) != 0, c.m_bPossible) << c.m_szWhat;
        float const fDuration = w.m_C.GetActionDuration(1);
        int iFrames = 0;
        // The cap of 100 frames turns a move that does not end into a failed count instead of an
        // endless loop.
        while (w.m_C.m_u8CurrentAction == 1 && iFrames < 100)
        {
            w.Frame();
            ++iFrames;
        }
        // A refused move still uses up its time: five rows last 0.5 + 10/4 = 3 s, or 24 frames,
        // though nothing moves. The small subtraction keeps a quotient a hair above a whole number
        // from being rounded up by one frame.
        EXPECT_EQ(iFrames, int(std::ceil(fDuration / 0.125f - 1e-4f))) << c.m_szWhat << ": only the duration passes";
        EXPECT_FLOAT_EQ(w.m_C.m_fOffset, c.m_fEndOffset) << c.m_szWhat;
        // The refused cases are left out because m_fOffset was written directly. With a start
        // offset of -5 and no move, nothing has brought the node into line with it.
        if (c.m_bPossible)
        {
            EXPECT_FLOAT_EQ(w.NodeZ(), 2.0f + w.m_C.m_fOffset) << c.m_szWhat << ": the node stands at base + offset";
        }
    }
}

TEST(CKHkCorridorEnemyTest, SpearsSlideOutBobAndSlideBack)
{
    struct SCase
    {
        uint8_t m_u8Selector;
        bool m_abOut[2];  // end 0, end 1
    };
    // The selector names the end that stays in: 0 sends out end 1, 1 sends out end 0, and 2 sends
    // out both.
    SCase const aCases[] = {{0, {false, true}}, {1, {true, false}}, {2, {true, true}}};
    for (SCase const& c : aCases)
    {
        SCorridorWorld w({{0, 0, 0.125f}, {2, c.m_u8Selector, 0.0f}, {0, 0, 100.0f}});
        ASSERT_EQ(w.m_iLoaded, 1);
        w.Frame();  // into StartAttack
        ASSERT_EQ(w.m_C.m_u8State, C::eStateStartAttack);
        // Frame, then per end the spear's z (NaN: hidden, not looked at) and height.
        struct SStep
        {
            float m_afZ[2];
            float m_fHeight;
        };
        // The dip is half a sine wave over the 0.5 s delay: at 0.125 s the height is 1 - 0.3
        // sin(45 degrees), about 0.788, at 0.25 s it is 0.7, and at 0.375 s it is 0.788 again.
        float const fBob1 = 1.0f - 0.3f * std::sin(c_fCorrPi * 0.125f / 0.5f);
        // The z values are local to the node. End 0 starts from 0 and goes out to -2, end 1 starts
        // from the length 6 and goes out to 8, and at speed 8 a frame covers 1. Depths are
        // compared in steps 1 to 8 and only for ends that are out; heights are compared in steps 4
        // to 6 for both ends.
        SStep const aSteps[] = {
            {{0.0f, 6.0f}, 1.0f},     // 0.125: waiting for the attack delay
            {{-0.0f, 6.0f}, 1.0f},    // 0.25: out from the ends
            {{-1.0f, 7.0f}, 1.0f},    // 0.375: sliding at 8 a second
            {{-2.0f, 8.0f}, 1.0f},    // 0.5: fully out, EndAttack next
            {{-2.0f, 8.0f}, fBob1},   // bobbing during the end-attack delay
            {{-2.0f, 8.0f}, 0.7f},
            {{-2.0f, 8.0f}, fBob1},
            {{-2.0f, 8.0f}, 1.0f},    // 0.5 after: sliding back
            {{-1.0f, 7.0f}, 1.0f},
            {{0.0f, 6.0f}, 1.0f},     // back in
        };
        for (size_t i = 0; i < std::size(aSteps); ++i)
        {
            w.Frame();
            for (int e = 0; e < 2; ++e)
            {
                // Step 0 is still waiting for the attack delay and by step 9 the spear is back in.
                // Its position is not defined by this test at either of them, so both are left
                // out.
                bool const bMoves = c.m_abOut[e] && i >= 1 && i < 9;
                LwV3d const& p = w.m_aSpears[e].LocalMatrix().pos;
                if (bMoves)
                {
                    EXPECT_NEAR(p.z, aSteps[i].m_afZ[e], 1e-5f) << int(c.m_u8Selector) << " step " << i << " end " << e;
                    EXPECT_FALSE(w.m_aSpears[e].IsHidden()) << i;
                }
                if (i >= 4 && i <= 6)
                {
                    EXPECT_NEAR(p.y, aSteps[i].m_fHeight, 1e-5f) << "both spears bob, step " << i;
                }
            }
        }
        // Ten frames are 1.25 s: 0.25 of delay and 0.25 of sliding out, then 0.5 of bobbing and
        // 0.25 of sliding back. The script must have moved on to the long wait exactly then.
        EXPECT_EQ(w.m_C.m_u8CurrentAction, 2) << int(c.m_u8Selector);
        for (int e = 0; e < 2; ++e)
        {
            EXPECT_TRUE(w.m_aSpears[e].IsHidden()) << e;
            EXPECT_FALSE(w.m_C.m_aEnds[e].m_bSpearsOut) << e;
            EXPECT_EQ(w.m_aSpearVolumes[e].m_ui8BVFlags & CKSrvCollision::c_u8FlagAwakeForProjectiles, 0) << e;
        }
    }
}

TEST(CKHkCorridorEnemyTest, ZeroDelaysAndSpeedsNeitherSlideNorBob)
{
    SCorridorWorld w({{0, 0, 0.125f}, {2, 2, 0.0f}, {0, 0, 100.0f}});
    ASSERT_EQ(w.m_iLoaded, 1);
    // These two values are the divisors of the slide and of the bob. At zero they could give an
    // infinity or a NaN, which would spread into the spear's matrix, hence the finite checks on
    // each frame.
    w.m_C.m_Tuning.m_fSpearSpeed = 0.0f;
    w.m_C.m_fEndAttackDelay = 0.0f;
    for (int i = 0; i < 4; ++i)
    {
        w.Frame();
        for (CNode const& spear : w.m_aSpears)
        {
            EXPECT_TRUE(std::isfinite(spear.LocalMatrix().pos.y)) << i;
            EXPECT_TRUE(std::isfinite(spear.LocalMatrix().pos.z)) << i;
        }
    }
    // Four frames suffice: one for the opening wait, two for the attack delay of 0.25 s that is
    // left, and one for a retract that lasts no time.
    EXPECT_EQ(w.m_C.m_u8CurrentAction, 2) << "attack and retract took their delays only";
}

TEST(CKHkCorridorEnemyTest, AContactCountsOneHitAndStrengthNeedsThePower)
{
    CVector3 const vFront{1.0f, 1.0f, 2.5f};
    {
        SCorridorWorld w;
        ASSERT_EQ(w.m_iLoaded, 1);
        // The touch is repeated without a free frame in between, so the formation must remember
        // the fist as still touching. Otherwise the counter of 3 would run out within these five
        // frames.
        for (int i = 0; i < 5; ++i)
        {
            w.Touch(vFront);
        }
        EXPECT_EQ(w.m_C.m_aEnds[0].m_u8Hits, 2) << "five frames of one contact: one hit";
        EXPECT_EQ(w.m_C.m_aEnds[1].m_u8Hits, 3);
        EXPECT_EQ(w.m_Striker.m_iMessages, 1);
        EXPECT_EQ(w.m_Striker.m_pSender, &w.m_C);
        // The formation offers a strength of 1 before asking, and the owner may then replace it.
        EXPECT_EQ(w.m_Striker.m_u8Seen, 1);
        EXPECT_NE(w.m_C.m_u32Flags & C::eLifeHitFromEnd0, 0u);
        w.Frame();  // the contact ends
        w.Touch(vFront);
        EXPECT_EQ(w.m_C.m_aEnds[0].m_u8Hits, 1) << "a new contact";
        w.Frame();
        // The column reaches from z = 2 to 8 with its middle at 5. The point at 7.5 lies behind
        // the middle and charges end 1; the earlier point at 2.5 charged end 0.
        w.Touch({1.0f, 1.0f, 7.5f});
        EXPECT_EQ(w.m_C.m_aEnds[1].m_u8Hits, 2) << "behind half the length: end 1";
        EXPECT_EQ(w.m_C.m_u32Flags & C::eLifeHitFromEnd0, 0u);
    }
    struct SCase
    {
        uint8_t m_u8Strength;
        bool m_bPower;
        bool m_bCombo;
        uint8_t m_u8Hits;
        uint8_t m_u8FirstRow;
    };
    // In the first case the contact reaches the formation and leaves both the counter and the row
    // alone. In the powered cases the hit count reads 3 because it was refilled when the row fell,
    // so m_u8FirstRow is what shows the effect.
    SCase const aCases[] = {
        {255, false, false, 3, 0},  // a strike without the power changes nothing
        {255, true, false, 3, 1},   // with the potion's power it fells the row (the counter starts again)
        {255, false, true, 3, 1},   // as in a combo
        {1, true, true, 2, 0},      // any other strength counts one
        {7, false, false, 2, 0},
    };
    for (SCase const& c : aCases)
    {
        SCorridorWorld w;
        ASSERT_EQ(w.m_iLoaded, 1);
        w.m_Striker.m_u8Strength = c.m_u8Strength;
        w.m_Manager.m_bPower = c.m_bPower;
        w.m_Manager.m_bCombo = c.m_bCombo;
        w.Touch(vFront);
        EXPECT_EQ(w.m_C.m_aEnds[0].m_u8Hits, c.m_u8Hits) << int(c.m_u8Strength) << c.m_bPower << c.m_bCombo;
        EXPECT_EQ(w.m_C.m_u8FirstRow, c.m_u8FirstRow) << int(c.m_u8Strength) << c.m_bPower << c.m_bCombo;
    }
}

TEST(CKHkCorridorEnemyTest, FellingTheFrontRowMovesTheNodeNotTheRows)
{
    SCorridorWorld w;
    ASSERT_EQ(w.m_iLoaded, 1);
    // The count per end is what a counter is refilled with, while m_u8Hits is what is left of the
    // current one. Both have to be lowered for the next single hit to fell a row.
    w.m_C.m_u8HitsPerEnd = 1;
    w.m_C.m_aEnds[0].m_u8Hits = 1;
    w.m_C.m_aEnds[1].m_u8Hits = 1;
    // Rows and figures store their z relative to the node, so when the node moves by a row their
    // local values must change by the same amount the other way for them to stay put in the world.
    // This sum is what must not change.
    auto worldZ = [&w](CSGLeaf const& a_Leaf) { return w.NodeZ() + a_Leaf.LocalMatrix().pos.z; };
    float const fRow1 = worldZ(w.m_aRows[1]);
    float const fRow2 = worldZ(w.m_aRows[2]);
    float const fBackFigure = worldZ(w.m_aFigures[1]);
    w.Touch({1.0f, 1.0f, 2.5f});
    EXPECT_EQ(w.m_C.m_u8FirstRow, 1);
    EXPECT_FLOAT_EQ(w.NodeZ(), 4.0f) << "one row forward";
    EXPECT_FLOAT_EQ(w.m_C.m_fOffset, 2.0f);
    EXPECT_TRUE(w.m_aRows[0].IsHidden());
    EXPECT_FLOAT_EQ(worldZ(w.m_aRows[1]), fRow1);
    EXPECT_FLOAT_EQ(worldZ(w.m_aRows[2]), fRow2);
    EXPECT_FLOAT_EQ(worldZ(w.m_aFigures[1]), fBackFigure);
    // The formation has 4 soldiers per row and fires two volleys: 4 x 2 = 8 shots.
    EXPECT_EQ(w.m_Soldiers.m_Fired.size(), 8u) << "a volley per soldier, then the second one";
    // The hit lies on the centre line, so its file is 4 / 2 + 0 = 2, and one file on either side
    // makes files 1, 2 and 3.
    EXPECT_EQ(w.m_Helmets.m_Fired.size(), 3u) << "hit file 2 +- 1";
    EXPECT_EQ(w.m_C.m_pTouching, nullptr) << "the touch list starts again";
    // The back row falls at end 1: the rows left stay, the back figure steps forward.
    w.Frame();
    // The node now stands at 4 and two rows are left, so the column ends at 8 with its middle at
    // 6. The point at 7 therefore belongs to end 1.
    w.Touch({1.0f, 1.0f, 7.0f});
    EXPECT_EQ(w.m_C.m_u8LastRow, 1);
    EXPECT_TRUE(w.m_aRows[2].IsHidden());
    EXPECT_FLOAT_EQ(worldZ(w.m_aRows[1]), fRow1);
    // A row lost at the back leaves the node where it is. The back figure alone steps forward by
    // the row spacing of 2, to stand behind the new last row.
    EXPECT_FLOAT_EQ(worldZ(w.m_aFigures[1]), fBackFigure - 2.0f);
    EXPECT_EQ(w.m_C.m_u8State, C::eStateWait);
}

TEST(CKHkCorridorEnemyTest, TheLastRowKillsToppleFadesAndFiresOnce)
{
    struct SCase
    {
        CVector3 m_vLeader;
        float m_fTarget;
    };
    // A leader in front gives a target of a quarter turn, a leader behind gives three quarters of
    // a turn, which is a quarter turn the other way with angles counted from 0 to 2 pi.
    SCase const aCases[] = {{{1, 0, -10}, c_fCorrPi / 2.0f}, {{1, 0, 30}, 3.0f * c_fCorrPi / 2.0f}};
    for (SCase const& c : aCases)
    {
        SCorridorWorld w;
        ASSERT_EQ(w.m_iLoaded, 1);
        w.m_Manager.m_vLeader = c.m_vLeader;
        w.m_C.m_u8HitsPerEnd = 1;
        w.m_C.m_aEnds[0].m_u8Hits = 1;
        int iFired = 0;
        for (int iRow = 0; iRow < 3; ++iRow)
        {
            // The point is taken from the node each time because the front moves back by one row
            // with each fall. The plain frame that follows ends the contact, so the next touch
            // counts as a new one.
            w.Touch({1.0f, 1.0f, w.NodeZ() + 0.5f});
            iFired += w.TriggerFired();
            w.Frame();
            iFired += w.TriggerFired();
        }
        ASSERT_EQ(w.m_C.m_u8State, C::eStateDead);
        EXPECT_TRUE(w.m_C.IsDead(0));
        EXPECT_TRUE(w.m_Node.IsHidden());
        EXPECT_FLOAT_EQ(w.m_C.m_fTiltTarget, c.m_fTarget);
        EXPECT_EQ(w.m_Top.m_pParent, &w.m_Node) << "re-hung beside end 0's figure";
        // Two frames have run since the fall.
        EXPECT_EQ(w.m_C.m_u8TopAlpha, 245);
        EXPECT_EQ(w.m_TopGeometry.m_Color.alpha, 245);
        EXPECT_EQ(w.m_TopGeometry.m_Color.red, 10) << "the colour stays: only the alpha fades";
        // Starts at 2 for the two frames already run. Alpha reaches 0 with frame 51, since 51 x 5
        // = 255, and the object is hidden on frame 52.
        int iFrames = 2;
        while (!w.m_Top.IsHidden() && iFrames < 100)
        {
            w.Frame();
            iFired += w.TriggerFired();
            ++iFrames;
            if (c.m_fTarget < c_fCorrPi)
            {
                // The fall may not swing past lying flat. The limit is a ceiling at a quarter turn
                // for one side and, in the other branch, a floor at three quarters for the other
                // side.
                EXPECT_LE(w.m_C.m_fTiltAngle, c_fCorrPi / 2.0f + 1e-5f);
            }
            else
            {
                EXPECT_GE(w.m_C.m_fTiltAngle, 3.0f * c_fCorrPi / 2.0f - 1e-5f);
            }
        }
        EXPECT_EQ(iFrames, 52) << "255 / 5 frames to fade, then hidden";
        EXPECT_EQ(iFired, 1);
        EXPECT_NEAR(w.m_C.m_fTiltAngle, c.m_fTarget, 0.05f) << "toppled onto the leader's far side";
    }
}

TEST(CKHkCorridorEnemyTest, FallenSoldiersFilesComeFromTheSameRandomSequence)
{
    struct SCase
    {
        uint8_t m_u8Soldiers;
        int m_iHit;
        int m_iHalf;
        int m_iCount;
    };
    // The cases cover the ways to run short of files. With 8 soldiers and files 3 to 5 blocked, 1,
    // 2 and 6 remain. With 4 soldiers and file 2 blocked, only file 1 is left for the two asked
    // for. With half a spread of 10 around file 3, all 6 files are blocked.
    SCase const aCases[] = {{8, 4, 1, 3}, {4, 2, 0, 2}, {5, 0, 0, 4}, {1, 0, 0, 3}, {6, 3, 10, 2}};
    for (SCase const& c : aCases)
    {
        std::srand(17);
        std::vector<int> expected;
        // A row of one soldier must make no draw at all, or the comparison of the next random
        // number below would fail.
        if (c.m_u8Soldiers >= 2)
        {
            for (int n = 0; n < c.m_iCount; ++n)
            {
                // Each soldier gets at most 11 draws and is dropped if none of them hits a free
                // file. This bound is what ends the search when too few files are left.
                for (int iTry = 0; iTry < 11; ++iTry)
                {
                    // The low 16 random bits scale the range n - 2, so the product shifted by 16
                    // stays below n - 2. For 8 soldiers this gives files 1 to 6, and the outermost
                    // files 0 and 7 are not drawn. For 2 soldiers the range is 0 and the result is
                    // file 1.
                    int const f = 1 + (((c.m_u8Soldiers - 2) * int(KRand() & 0xFFFF)) >> 16);
                    bool bFree = f < c.m_u8Soldiers && (f < c.m_iHit - c.m_iHalf || f > c.m_iHit + c.m_iHalf);
                    for (int e : expected)
                    {
                        bFree = bFree && e != f;
                    }
                    if (bFree)
                    {
                        expected.push_back(f);
                        break;
                    }
                }
            }
        }
        // Takes the next number after the expected draws. If DrawFallenFiles drew once too often
        // or too seldom, its own next number would differ, even where the chosen files happen to
        // agree.
        uint32_t const u32After = KRand();
        std::srand(17);
        uint8_t au8Files[16] = {};
        int const iFound = C::DrawFallenFiles(c.m_u8Soldiers, c.m_iHit, c.m_iHalf, c.m_iCount, au8Files);
        ASSERT_EQ(iFound, int(expected.size())) << int(c.m_u8Soldiers);
        for (int i = 0; i < iFound; ++i)
        {
            EXPECT_EQ(au8Files[i], expected[size_t(i)]) << int(c.m_u8Soldiers) << " " << i;
            EXPECT_TRUE(au8Files[i] < c.m_iHit - c.m_iHalf || au8Files[i] > c.m_iHit + c.m_iHalf);
        }
        EXPECT_EQ(KRand(), u32After) << "the same number of draws";
        if (c.m_u8Soldiers == 1 || c.m_iHalf == 10)
        {
            EXPECT_EQ(iFound, 0) << "no file to jump from";
        }
    }
}

TEST(CKHkCorridorEnemyTest, MessagesAccessorAndGameState)
{
    SCorridorWorld w;
    ASSERT_EQ(w.m_iLoaded, 1);
    C& c = w.m_C;
    // Messages.
    EXPECT_EQ(c.MessageProc(0x1304, nullptr), 1u);
    EXPECT_EQ(c.MessageProc(0x0C33, nullptr), 1u);
    // The flags are wiped by hand so that the awake bit found after the message can come only from
    // the re-initialisation.
    w.m_Body.m_ui8BVFlags = 0;
    EXPECT_EQ(c.MessageProc(C::c_u16MsgReInit, nullptr), 0u);
    EXPECT_NE(w.m_Body.m_ui8BVFlags & CKSrvCollision::c_u8FlagAwakeForProjectiles, 0);
    EXPECT_EQ(c.m_u8State, C::eStateWait);
    EXPECT_FALSE(w.m_Node.IsHidden());
    // The accessor: kind 50 only.
    CKAccessorPointerInfoData other(51);
    EXPECT_EQ(c.GetInfo(&other, eGetInfoAccessor), 1);
    EXPECT_EQ(other.m_pfAccessor, nullptr);
    CKAccessorPointerInfoData dead(50);
    ASSERT_EQ(c.GetInfo(&dead, eGetInfoAccessor), 0);
    ASSERT_NE(dead.m_pfAccessor, nullptr);
    EXPECT_EQ(dead.m_u32Result, uint32_t(eValueBool));
    // The accessor reads the formation at the moment it is called. The same pointer gives false
    // here and true after the kill, with no second GetInfo.
    EXPECT_FALSE(dead.m_pfAccessor(&c, 0).m_au8[0]);
    EXPECT_EQ(c.MessageProc(C::c_u16MsgInstantKill, nullptr), 0u);
    EXPECT_TRUE(dead.m_pfAccessor(&c, 0).m_au8[0]);
    EXPECT_TRUE(w.m_Node.IsHidden());
    EXPECT_EQ(w.m_Body.m_ui8BVFlags & CKSrvCollision::c_u8FlagAwakeForProjectiles, 0);
    // Game state 100: the dead bit; then the sector's re-initialisation starts dead.
    struct SState
    {
        uint32_t m_u32Kind;
        uint32_t m_u32Value;
        int m_iAnswer;
        bool m_bDeadBit;
    };
    // The order matters. Kind 19 comes while the dead bit is set, to show that a state the
    // formation does not take leaves the bit alone and answers 0. The value 2 then shows that the
    // bit is cleared for a value other than 1.
    SState const aStates[] = {{100, 0, 1, false}, {100, 1, 1, true}, {19, 0, 0, true}, {100, 2, 1, false}};
    for (SState const& s : aStates)
    {
        SApplyGameState const state{s.m_u32Kind, s.m_u32Value};
        EXPECT_EQ(c.SetGameState(&state), s.m_iAnswer) << s.m_u32Kind << " " << s.m_u32Value;
        EXPECT_EQ((c.m_u32Flags & C::eLifeDead) != 0, s.m_bDeadBit) << s.m_u32Kind << " " << s.m_u32Value;
    }
    SApplyGameState const deadState{100, 1};
    c.SetGameState(&deadState);
    c.ReInitSectorizedData();
    EXPECT_EQ(c.m_u8State, C::eStateDead);
    EXPECT_TRUE(w.m_Node.IsHidden());
}

TEST(CKHkCorridorEnemyTest, ThePowerWithdrawsTheSpearsAndLetsTheLeaderCharge)
{
    struct SCase
    {
        bool m_bPower;
        bool m_bCombo;
        CVector3 m_vLeader;
        CVector3 m_vDirection;
        bool m_bFlag;
    };
    // The formation covers x from -1 to 3 and z from 2 to 8. A leader at z 1 is just ahead of it,
    // one at z 9 is just behind it, and one at x 4 is outside its width. The flag needs the power
    // together with a place before an end and a look towards the column.
    SCase const aCases[] = {
        {false, false, {1, 0, 1}, {0, 0, 1}, false},  // no power: the spears stay
        {true, false, {1, 0, 1}, {0, 0, 1}, true},    // at the front, facing in
        {false, true, {1, 0, 9}, {0, 0, -1}, true},   // at the back, facing in
        {true, false, {1, 0, 1}, {0, 0, -1}, false},  // at the front facing out
        {true, false, {4, 0, 1}, {0, 0, 1}, false},   // beside the formation
    };
    for (SCase const& c : aCases)
    {
        // The spears have to be out at the start, otherwise finding them hidden would prove
        // nothing about the power.
        SCorridorWorld w({{0, 0, 100.0f}}, C::eLifeSpearsStartOut);
        ASSERT_EQ(w.m_iLoaded, 1);
        w.m_Manager.m_bPower = c.m_bPower;
        w.m_Manager.m_bCombo = c.m_bCombo;
        w.m_Manager.m_vLeader = c.m_vLeader;
        w.m_Manager.m_vDirection = c.m_vDirection;
        w.Frame();
        // Withdrawing the spears depends on the power alone. In the last two cases both spears go
        // in although the leader's position or facing keeps the fight flag from being set.
        bool const bPowered = c.m_bPower || c.m_bCombo;
        for (int e = 0; e < 2; ++e)
        {
            EXPECT_EQ(w.m_aSpears[e].IsHidden(), bPowered) << e;
            EXPECT_EQ((w.m_aSpearVolumes[e].m_ui8BVFlags & CKSrvCollision::c_u8FlagAwakeForProjectiles) != 0,
                      !bPowered)
                << e;
        }
        EXPECT_EQ(w.m_Manager.m_u32Flags, c.m_bFlag ? C::c_u32LeaderFightFlag : 0u)
            << c.m_vLeader.z << " " << c.m_vDirection.z;
    }
}

TEST(CKHkCorridorEnemyTest, WithoutThePowerSeamThereIsNoPower)
{
    kgl::CGraphicWorld graphic;
    // This manager does not implement the power seam. The static calls must then answer false and
    // drop the flags, as they must at the end of the test, where there is no manager at all.
    CDefaultGameManager plain;
    graphic.m_World.m_pPages->SetKGameManager(&plain);
    EXPECT_EQ(IKLeaderPowerState::Get(), nullptr);
    EXPECT_FALSE(IKLeaderPowerState::PotionPowerOn());
    EXPECT_FALSE(IKLeaderPowerState::LeaderUnderCombo());
    IKLeaderPowerState::LeaderFightFlags(0x200);  // goes nowhere
    CCorridorTestManager seam;
    seam.m_bCombo = true;
    graphic.m_World.m_pPages->SetKGameManager(&seam);
    EXPECT_EQ(IKLeaderPowerState::Get(), &seam);
    EXPECT_TRUE(IKLeaderPowerState::LeaderUnderCombo());
    IKLeaderPowerState::LeaderFightFlags(0x200);
    EXPECT_EQ(seam.m_u32Flags, 0x200u);
    // Both managers are declared after the graphic world and are destroyed before it, so the
    // pointer has to be withdrawn before the test ends.
    graphic.m_World.m_pPages->SetKGameManager(nullptr);
    EXPECT_FALSE(IKLeaderPowerState::PotionPowerOn());
}

TEST(CKHkCorridorEnemyTest, ZeroAndNaNTuningRunWithoutHanging)
{
    float const afValues[] = {0.0f, std::numeric_limits<float>::quiet_NaN(), -1.0f};
    for (float fValue : afValues)
    {
        // Index -1 spoils all 33 floats and the end-attack delay at once; 0 to 32 spoil one float
        // each while the rest stay good. With three values that makes 102 runs, and a bad value
        // cannot hide behind another that stops the formation earlier.
        for (int iField = -1; iField < 33; ++iField)
        {
            SCorridorWorld w({{1, 0, 1.0f}, {2, 2, 0.0f}, {0, 0, 0.1f}, {1, 0, -1.0f}, {3, 0, 0.0f}, {4, 2, 0.0f}});
            ASSERT_EQ(w.m_iLoaded, 1);
            // Walks the tuning as an array of floats. This rests on the structure being exactly 33
            // floats without gaps, which the static_assert in the test of the stored fields
            // guards.
            auto* pf = reinterpret_cast<float*>(&w.m_C.m_Tuning);
            if (iField < 0)
            {
                for (int i = 0; i < 33; ++i)
                {
                    pf[i] = fValue;
                }
                w.m_C.m_fEndAttackDelay = fValue;
            }
            else
            {
                pf[iField] = fValue;
            }
            // The fixture already started the formation with good values. It is set up again so
            // that whatever is derived from the tuning at the start also meets the bad value.
            w.m_C.ReInitData();
            w.m_C.SectorNowValid();
            for (int i = 0; i < 300; ++i)
            {
                // Touches come at frames 5, 45, 85 and so on, with free frames between them, so
                // each is a new contact. This brings the hits, waves and falling rows into the run
                // as well.
                if (i % 40 == 5)
                {
                    w.Touch({1.0f, 1.0f, 2.5f});
                }
                else
                {
                    // Every seventh frame of this branch lasts no time, which also tries any
                    // division by the frame's length.
                    w.Frame(i % 7 == 0 ? 0.0f : 1.0f / 60.0f);
                }
            }
            // The script has six actions, so 5 is the last valid index. Reaching this line at all
            // is the other half of the test.
            EXPECT_LE(w.m_C.m_u8CurrentAction, 5) << iField << " " << fValue;
        }
    }
}

TEST(CKHkCorridorEnemyTest, VolumesSitOnTheFormation)
{
    SCorridorWorld w;
    ASSERT_EQ(w.m_iLoaded, 1);
    // 4 soldiers 1 apart: half width 2; 3 rows 2 apart: length 6; the top at 1.
    struct SVolume
    {
        char const* m_szWhat;
        CKAABB const* m_pVolume;
        CVector3 m_vPosition;
        CVector3 m_vHalf;
    };
    // The body's centre and half sizes give x from -2 to 2 and z from 0 to 6 relative to the node:
    // the full width and length, beginning at the front row. The top's box has its centre at z =
    // 1, the margin at which the top object rests while the leader is ahead of the formation.
    SVolume const aVolumes[] = {
        {"body", &w.m_Body, {0, 1, 3}, {2, 1, 3}},
        {"top", &w.m_TopVolume, {0, 1.5f, 1}, {2, 1.5f, 0.5f}},
        {"spear 0", &w.m_aSpearVolumes[0], {0, 0, 1}, {2, 0.25f, 1}},
        {"spear 1", &w.m_aSpearVolumes[1], {0, 0, 1}, {2, 0.25f, 1}},
        {"roof", &w.m_Roof, {0, 1.5f, 1}, {2, 1.5f, 3}},
    };
    for (SVolume const& v : aVolumes)
    {
        LwV3d const& p = v.m_pVolume->LocalMatrix().pos;
        EXPECT_EQ(CVector3(p), v.m_vPosition) << v.m_szWhat;
        EXPECT_EQ(v.m_pVolume->m_v3HalfExtents, v.m_vHalf) << v.m_szWhat;
        // The radius belongs to the sphere around the box and has to be refreshed together with
        // the half sizes. For the body it is the root of 4 + 1 + 9, about 3.74.
        float const fRadius = std::sqrt(v.m_vHalf.x * v.m_vHalf.x + v.m_vHalf.y * v.m_vHalf.y + v.m_vHalf.z * v.m_vHalf.z);
        EXPECT_FLOAT_EQ(v.m_pVolume->m_fRadius, fRadius) << v.m_szWhat;
    }
}

TEST(CKHkCorridorEnemyTest, TheTopObjectFollowsTheLeaderAndTilts)
{
    SCorridorWorld w({{0, 0, 100.0f}});
    ASSERT_EQ(w.m_iLoaded, 1);
    C& c = w.m_C;
    struct SCase
    {
        float m_fLeaderZ;  // world; the node stands at 2
        float m_fTarget;   // clamped to the margin 1 .. length 6 - 1
    };
    // The leader's z is turned into a distance along the column before it is clamped: 6 - 2 = 4
    // stays, 30 - 2 = 28 becomes 5, and -3 - 2 = -5 becomes 1.
    SCase const aCases[] = {{6.0f, 4.0f}, {30.0f, 5.0f}, {-3.0f, 1.0f}};
    for (SCase const& s : aCases)
    {
        // Position, angle and speed are put back for each case, so each starts from rest and its
        // numbers do not depend on the case before.
        c.m_Top.m_fCurrent = 1.0f;
        c.m_fTiltAngle = c.m_fTiltSpeed = 0.0f;
        w.m_Manager.m_vLeader = {1.0f, 0.0f, s.m_fLeaderZ};
        w.Frame();
        EXPECT_FLOAT_EQ(c.m_Top.m_fTarget, s.m_fTarget) << s.m_fLeaderZ;
        float const fCurrent = s.m_fTarget > 1.0f ? 1.25f : 1.0f;  // 2 a second for 1/8 s
        EXPECT_FLOAT_EQ(c.m_Top.m_fCurrent, fCurrent) << s.m_fLeaderZ;
        EXPECT_FLOAT_EQ(w.m_Top.LocalMatrix().pos.z, fCurrent);
        if (s.m_fTarget > 1.0f)
        {
            // Behind its target: it leans to 2 pi - 0.3; the spring's error, wrapped, is +0.3.
            EXPECT_FLOAT_EQ(c.m_fTiltTarget, 2.0f * c_fCorrPi - 0.3f);
            // The speed is changed first and the angle then moves with the new speed: -0.125 x 40
            // x 0.3 = -1.5, then 0.125 x -1.5 = -0.1875, wrapped to just below 2 pi. Damping does
            // not show because the speed was 0 before this frame.
            EXPECT_NEAR(c.m_fTiltSpeed, -0.125f * 40.0f * 0.3f, 1e-5f);
            EXPECT_NEAR(c.m_fTiltAngle, 2.0f * c_fCorrPi - 0.125f * 0.125f * 40.0f * 0.3f, 1e-5f);
            EXPECT_NEAR(w.m_Top.LocalMatrix().up.y, std::cos(c.m_fTiltAngle), 1e-5f) << "turned about its right axis";
        }
        else
        {
            EXPECT_EQ(c.m_fTiltTarget, 0.0f);
            EXPECT_EQ(c.m_fTiltAngle, 0.0f) << "at rest on its target";
        }
    }
    // A small error with no speed snaps onto the target.
    c.m_fTiltTarget = 1.0f;
    c.m_fTiltAngle = 1.005f;
    c.m_fTiltSpeed = 0.005f;
    // Error and speed are both 0.005. Without the snap the spring would go on trembling about its
    // target by ever smaller amounts.
    c.RunTiltSpring(0.125f);
    EXPECT_EQ(c.m_fTiltAngle, 1.0f);
    EXPECT_EQ(c.m_fTiltSpeed, 0.0f);
}

TEST(CKHkCorridorEnemyTest, HeroesHitByTheTopOrAnEndGetTheirProperties)
{
    SCorridorWorld w({{0, 0, 100.0f}});
    ASSERT_EQ(w.m_iLoaded, 1);
    khero::CTestHero hero;
    struct SCase
    {
        bool m_bTop;
        float m_fHeroZ;  // world; the node stands at 2, the margin is 1
        uint8_t m_u8Reaction;
        float m_fTiltSpeed;
        float m_fHitZ;
    };
    // In all four cases the hit position lies 1 away from the hero along z, towards the middle of
    // the column at z = 5: 2.5 gives 3.5, 6 gives 5, 1 gives 2 and 9 gives 8. Only a hit by the
    // top changes the tilt speed, and its sign follows the same direction.
    SCase const aCases[] = {
        {true, 2.5f, 8, 0.3f * 5.0f, 3.5f},    // on the front part: pushed on along the column
        {true, 6.0f, 8, 0.3f * -5.0f, 5.0f},   // past the margin: pushed back
        {false, 1.0f, 7, 0.0f, 2.0f},
        {false, 9.0f, 7, 0.0f, 8.0f},
    };
    for (SCase const& s : aCases)
    {
        w.m_C.m_fTiltSpeed = 0.0f;
        // A hit by the top leaves this bit set and the volume asleep. Both are undone so that each
        // case begins as if no hero had been struck.
        w.m_C.m_u32Flags &= ~uint32_t(C::eLifeTopJustHit);
        w.m_Collision.AwakeForAllCollisions(&w.m_TopVolume);
        hero.m_vPosition = {1.0f, 0.0f, s.m_fHeroZ};
        SHeroHitProperties hit;
        hit.m_pHero = &hero;
        // The volume named in the message is what separates the two kinds of hit; the hero and the
        // formation are the same in both.
        hit.m_pVolume = s.m_bTop ? static_cast<IKBoundingVolume*>(&w.m_TopVolume) : &w.m_aSpearVolumes[0];
        ASSERT_EQ(w.m_C.MessageProc(C::c_u16MsgHeroHit, &hit), 0u);
        EXPECT_EQ(hit.m_u8Byte0, s.m_u8Reaction) << s.m_fHeroZ;
        EXPECT_EQ(hit.m_pHero, &hero);
        EXPECT_FLOAT_EQ(w.m_C.m_fTiltSpeed, s.m_fTiltSpeed) << s.m_fHeroZ;
        EXPECT_EQ(hit.m_vHitPosition, CVector3(1.0f, 0.0f, s.m_fHitZ)) << s.m_fHeroZ;
        bool const bAwake = (w.m_TopVolume.m_ui8BVFlags & CKSrvCollision::c_u8FlagAwakeForPairs) != 0;
        EXPECT_EQ(bAwake, !s.m_bTop) << s.m_fHeroZ;
        if (s.m_bTop)
        {
            EXPECT_EQ(hit.m_u8Byte1, 1);
            // The first update after the hit still leaves the volume asleep and the second one
            // wakes it. A hero thrown by the top thus has one whole update in which it cannot be
            // struck again.
            w.m_C.UpdateBoundingPositionAndSize();
            EXPECT_EQ(w.m_TopVolume.m_ui8BVFlags & CKSrvCollision::c_u8FlagAwakeForPairs, 0) << "asleep once more";
            w.m_C.UpdateBoundingPositionAndSize();
            EXPECT_NE(w.m_TopVolume.m_ui8BVFlags & CKSrvCollision::c_u8FlagAwakeForPairs, 0) << "then woken";
        }
    }
}

TEST(CKHkCorridorEnemyTest, HitWavesRunThroughTheRowsAndLeave)
{
    SCorridorWorld w({{0, 0, 100.0f}});
    ASSERT_EQ(w.m_iLoaded, 1);
    C& c = w.m_C;
    // Ten hits per end keep the rows standing, so the first wave can cross the whole column.
    c.m_u8HitsPerEnd = 10;
    c.m_aEnds[0].m_u8Hits = c.m_aEnds[1].m_u8Hits = 10;
    for (uint32_t r = 0; r < 3; ++r)
    {
        // The rows are set to the idle animation by hand, so that a row the wave did not affect
        // can be told from one it did.
        c.m_pu8RowAnims[r] = C::eAnimIdle;
    }
    // From the front at 10 a second: rows 0 and 1 lie within the range of 4, row 2 does not.
    w.Touch({1.0f, 1.0f, 2.5f});
    ASSERT_NE(c.m_pWaves, nullptr);
    // The wave is created and moved within the same frame: 10 x 0.125 = 1.25.
    EXPECT_FLOAT_EQ(c.m_pWaves->m_fPosition, 1.25f);
    EXPECT_EQ(c.m_aEnds[0].m_u8Anim, C::eAnimHit);
    int iFrames = 1;
    while (c.m_pWaves && iFrames < 20)
    {
        w.Frame();
        ++iFrames;
    }
    // After 4 frames the wave is at 5, still inside the length of 6; the fifth takes it to 6.25
    // and it is removed. Row 2 stands exactly at 4, the range, and is not counted as within it.
    EXPECT_EQ(iFrames, 5) << "gone at the back, 6 along";
    EXPECT_EQ(c.m_pu8RowAnims[0], C::eAnimHit);
    EXPECT_EQ(c.m_pu8RowAnims[1], C::eAnimHit);
    EXPECT_EQ(c.m_pu8RowAnims[2], C::eAnimIdle);
    // After the front row fell, a wave from the back stops at the new front.
    c.DestroyRow(0, {1.0f, 1.0f, 2.5f});
    ASSERT_EQ(c.m_u8FirstRow, 1);
    // A frame without contact, so that the touch after it is taken as a new hit.
    w.Frame();
    w.Touch({1.0f, 1.0f, 7.5f});
    ASSERT_NE(c.m_pWaves, nullptr);
    // Positions go on being measured from where row 0 stood, even after it fell. A wave from the
    // back therefore still starts at 6, and the front row left now stands at 2.
    EXPECT_FLOAT_EQ(c.m_pWaves->m_fPosition, 6.0f - 1.25f);
    iFrames = 1;
    while (c.m_pWaves && iFrames < 20)
    {
        w.Frame();
        ++iFrames;
    }
    // After 3 frames the wave is at 6 - 3.75 = 2.25, still behind the front at 2; the fourth takes
    // it to 1, past the front, and it is removed.
    EXPECT_EQ(iFrames, 4) << "gone at row 1, 2 along";
}

TEST(CKHkCorridorEnemyTest, TheFootprintMarksAShrunkBoxAndClearsIt)
{
    SCorridorWorld w({{0, 0, 100.0f}});
    ASSERT_EQ(w.m_iLoaded, 1);
    // The cell size is a global, and UpdatePFConstant derives further values from it, so it is set
    // first and the grids are built afterwards.
    g_fPFFixedCellSize = 1.0f;
    CKSrvPathFinding::UpdatePFConstant();
    CPFGrid::InitializePalette();
    CKSrvPathFinding service;
    ASSERT_EQ(service.InitializeService(), 1);
    kpftest::CKTestPFGraph graph;
    graph.AddNode({-4, 0, -2}, std::vector<std::string>(14, "00000000000000"));
    ASSERT_TRUE(graph.Publish());
    // The service borrows the builder's node array and does not copy it. The same array is then
    // seen by both, which is how the marks made through the service can be read from the builder's
    // graph.
    service.m_Graph.m_ppNodes = graph.m_Graph.m_ppNodes;
    service.m_Graph.m_u32Count = graph.m_Graph.m_u32Count;
    w.m_Graphic.m_World.m_pPages->SetServicePathFinding(&service);
    auto marked = [&graph]() {
        std::vector<std::pair<int, int>> cells;
        CPFGrid const& grid = graph.Node(0).m_Area.m_Grid;
        for (uint8_t z = 0; z < grid.m_u8Height; ++z)
        {
            // Rows of cells are scanned outside and columns inside, matching the loops that fill
            // the expected list. The vectors are compared in order, so the two must stay alike.
            for (uint8_t x = 0; x < grid.m_u8Width; ++x)
            {
                if (grid.GetElement(CPFCellIndex{x, z}) & CPFGrid::c_u8DynamicBit)
                {
                    cells.push_back({x, z});
                }
            }
        }
        return cells;
    };
    // Half width 2 about x 1.05, length 6 from z 2.05: without the 0.1 margins
    // the box would reach cells x 7 and z 10.
    w.m_C.m_vBasePosition = {1.05f, 0.0f, 2.05f};
    // The new base position takes effect when the formation is set up again, so both calls have to
    // precede the frame that marks the cells.
    w.m_C.ReInitData();
    w.m_C.SectorNowValid();
    w.Frame();
    std::vector<std::pair<int, int>> expected;
    // The grid starts at x -4 and z -2. With the margins the box covers x -0.85 to 2.95, which is
    // 3.15 to 6.95 in cells, and z 2.15 to 7.95, which is 4.15 to 9.95. That makes columns 3 to 6
    // and rows 4 to 9.
    for (int z = 4; z <= 9; ++z)
    {
        for (int x = 3; x <= 6; ++x)
        {
            expected.push_back({x, z});
        }
    }
    EXPECT_EQ(marked(), expected);
    EXPECT_EQ(w.m_C.m_i16PathNode, 0);
    w.m_C.UpdateDynamicPF(false);
    EXPECT_TRUE(marked().empty());
    // An update marks the footprint again after it was cleared, so the kill below starts from a
    // marked grid and has something to remove.
    w.Frame();
    EXPECT_EQ(marked().size(), expected.size());
    w.m_C.InstantKill();
    EXPECT_TRUE(marked().empty()) << "a dead formation stands in nobody's way";
    // The service is declared after the fixture and is destroyed first, so the pages must let go
    // of it before the test ends.
    w.m_Graphic.m_World.m_pPages->SetServicePathFinding(nullptr);
    service.m_Graph.Initialize();  // the builder owns the array
}

TEST(CKHkCorridorEnemyTest, HitRowsBlendByTheirDistanceFromTheHitEnd)
{
    struct SCase
    {
        float m_fRange;
        bool m_bFromFront;
        float m_afWeights[3];
    };
    // With a range of 4 the raw weights are 1, 0.5 and 0, and the outer two are pulled in to 0.99
    // and 0.01. With a range of 8 the third row lies 4 from the hit end and keeps 1 - 4/8 = 0.5.
    SCase const aCases[] = {
        {4.0f, true, {0.99f, 0.5f, 0.01f}},   // 1 - rows x 2 / 4, kept within 0.01 .. 0.99
        {4.0f, false, {0.01f, 0.5f, 0.99f}},  // counted from the back
        {8.0f, true, {0.99f, 0.75f, 0.5f}},
        {0.0f, true, {0.99f, 0.99f, 0.99f}},  // no range: no division, the hit pose all but whole
    };
    for (SCase const& c : aCases)
    {
        SCorridorWorld w({{0, 0, 100.0f}});
        ASSERT_EQ(w.m_iLoaded, 1);
        w.m_C.m_Tuning.m_fHitWaveRange = c.m_fRange;
        // The flag left by the last hit decides which end the rows are counted from. It is set
        // directly here, so no touch and no wave is needed.
        w.m_C.m_u32Flags = c.m_bFromFront ? w.m_C.m_u32Flags | C::eLifeHitFromEnd0
                                          : w.m_C.m_u32Flags & ~uint32_t(C::eLifeHitFromEnd0);
        for (uint32_t r = 0; r < 3; ++r)
        {
            // The blend is worked out for rows that play the hit animation, so all three are put
            // into it by hand before the frame.
            w.m_C.m_pu8RowAnims[r] = C::eAnimHit;
        }
        w.Frame();
        for (int r = 0; r < 3; ++r)
        {
            // Under manual blending the weight given stays as it is and does not run on with time,
            // so m_fBlendTime can be compared with it directly.
            EXPECT_EQ(w.m_aRows[r].GetBlendingKind(), uint32_t(CAnimatedNode::eBlendManual)) << r;
            EXPECT_FLOAT_EQ(w.m_aRows[r].m_fBlendTime, c.m_afWeights[r]) << c.m_fRange << " row " << r;
        }
    }
}
