// The rolling barrel launcher: its records, the firing schedule across the
// period's wrap, the pool, the barrels' speed, bounce and explosions, and
// the hit answer, against a recording outlet.
#include "Commun/K/KMeca/RollingBarrel/CKHkRollingBarrel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <vector>

#include "Commun/K/KHero/KHeroHitProperties.h"
#include "Commun/K/KMeca/KTestMeca.h"
#include "Commun/K/KMeca/RollingBarrel/KTestRollingBarrel.h"
#include "Commun/K/KMeca/Outlet/KTestMecaOutlet.h"
#include "Commun/K/KMeca/RollingBarrel/KTestRollingBarrel.h"
#include "K/KCore/CGround.h"
#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/KTestFile.h"
#include "K/KModules/KGL/KTestAnimated.h"
#include "K/KModules/KGL/KTestGraphic.h"
#include "K/KModules/KGL/Path/CKFlaggedPath.h"
#include "K/KModules/KGL/Path/KPath.h"
#include "K/KModules/KGL/SceneGraph/CSGBranch.h"
#include "K/KModules/KGL/SceneGraph/KBoundingVolume.h"
#include "K/KModules/KGL/SceneGraph/NodeFx/INodeFx.h"
#include "K/KModules/KSL/CKSoundDictionary.h"
#include "K/KServices/KServiceShadow/CKShadowCpnt.h"

namespace
{
using kmeca::CRecordingOutlet;
using kmeca::PutValue;
using kmeca::WriteBarrelCpnt;

// A launcher over a pool of a_u8Barrels barrels (volumes only), fire times
// 0.5 and 1.5 in a period of 2, on a line down from (0, 10, 0) to (10, 0, 0)
// and up to (20, 5, 0).
struct SBarrelRig
{
    // Everything is built here except the barrels' nodes and sounds, so a test can fire at once.
    // The radius (0.5) and pop duration (0.4) come from the record writer's defaults.
    explicit SBarrelRig(uint8_t a_u8Barrels = 4)
        : m_Volumes(a_u8Barrels), m_Stopper()
    {
        std::vector<IKSerializable*> refs;
        // By reference, since the record needs the addresses of the vector's own elements; a
        // copy's address would dangle after the loop. Each barrel takes four references in the
        // order root node, mesh node, volume, sounds, and only the third is given.
        for (CKBoundingSphere& v : m_Volumes)
        {
            refs.insert(refs.end(), {nullptr, nullptr, &v, nullptr});
        }
        CKTestMemFile file;
        // The six floats are three (time, scale) points: (0, 1), (0.5, 0.5) and (1, 1). Their
        // times are fractions of the pop duration, not seconds.
        EXPECT_TRUE(WriteBarrelCpnt(&file, eSerializationLevel, a_u8Barrels, refs, 3,
                                    {0.0f, 1.0f, 0.5f, 0.5f, 1.0f, 1.0f}));
        CKTestMemFile in(file.m_Bytes);
        EXPECT_EQ(m_Cpnt.Load(&in, eSerializationLevel), 1);
        m_Cpnt.PostLoad(eSerializationLevel);
        EXPECT_TRUE(kmeca::LoadTestLine(m_Line, {CVector3(0, 10, 0), CVector3(10, 0, 0), CVector3(20, 5, 0)}));
        m_Path.m_pPath = &m_Line;
        CKHkRollingBarrel& l = m_Launcher;
        l.m_pOutlet = &m_Outlet;
        l.m_pBarrelCpnt = &m_Cpnt;
        l.m_pPath = &m_Path;
        l.m_fPeriod = 2.0f;
        // The launcher's destructor frees this with delete[], so it has to be an array from new[],
        // not the address of a local or a member.
        l.m_pfFireTimes = new float[2]{0.5f, 1.5f};
        l.m_uiFireTimeCapacity = l.m_uiFireTimeCount = 2;
        l.m_fStartSpeed = 2.0f;
        l.m_fMaxSpeed = 6.0f;
        l.m_fClimbDeceleration = 4.0f;
        l.m_fDescentAcceleration = 3.0f;
        // Called once the outlet, component, path and speeds are in place, so that the launcher
        // starts with its test wiring and not with the live services.
        l.Start();
        m_Stopper.m_ui16BVProperties = 0x1;
    }
    void Frames(int a_iCount)
    {
        for (int i = 0; i < a_iCount; ++i)
        {
            m_Launcher.Update(&m_Clock);
        }
    }
    // Counts the log lines that begin with "explode", wherever the explosion happened; rfind with
    // position 0 matches a prefix only.
    int Explosions() const
    {
        int i = 0;
        for (std::string const& s : m_Outlet.m_Log)
        {
            i += s.rfind("explode", 0) == 0;
        }
        return i;
    }

    kgl::CGraphicWorld m_World;
    // Declared before the clock because members are initialised in declaration order and the clock
    // is built from this value.
    float m_fDt = 0.1f;
    kgl::CTestAnimClock m_Clock{m_fDt};
    // Sized once in the constructor and never grown: the component keeps pointers to these
    // elements, and a reallocation would leave them dangling. Declared before the component and
    // the launcher, so it is destroyed after both.
    std::vector<CKBoundingSphere> m_Volumes;
    CKBoundingSphere m_Stopper;
    CKRollingBarrelCpnt m_Cpnt;
    CKLine m_Line;
    CKFlaggedPath m_Path;
    CRecordingOutlet m_Outlet;
    CKHkRollingBarrel m_Launcher;
};
}  // namespace

// Checks the identifiers, then that Load refuses a count which the file cannot back, for the
// launcher's fire times and for the component's barrels and pop points.
TEST(CKHkRollingBarrelTest, RegistrationAndRecords)
{
    CKTestWorld w;
    // An identifier is the class number times 64 plus the type: 256 * 64 + 2 = 16386 and 54 * 64 +
    // 6 = 3462. The parents checked below follow the same rule: 3458 is type 2, number 54, and
    // 2566 is type 6, number 40.
    for (auto const& [uType, uId, uIdent] : {std::tuple{2u, 256u, 16386u}, std::tuple{6u, 54u, 3462u}})
    {
        EXPECT_EQ(KMakeIdent(uType, uId), uIdent);
        IKBaseClass* pCreated = InternKCreateClassTI(uType, uId);
        ASSERT_NE(pCreated, nullptr) << uIdent;
        EXPECT_TRUE(pCreated->IsKindOfClass(uIdent));
        EXPECT_TRUE(pCreated->IsKindOfClass(uType == 2 ? 3458u : 2566u));
        KDeleteClass(pCreated);
    }
    CKHkRollingBarrel launcher;
    EXPECT_FALSE(launcher.ExtIsHitable());
    CKTestMemFile out;
    EXPECT_EQ(launcher.Save(&out, eSerializationLevel), 1);
    EXPECT_TRUE(out.m_Bytes.empty());

    // The launcher's fire times: counts checked against the bytes left.
    struct SCase
    {
        uint32_t m_u32Count;
        size_t m_uWritten;
        int m_iResult;
    };
    // A count of 9 asks for 36 bytes, but after it come only two times and four speeds, 24 bytes,
    // so Load must return 0. With count 0 the speeds follow the count directly.
    for (SCase const& c : {SCase{0, 0, 1}, SCase{2, 2, 1}, SCase{0xFFFFFFFF, 2, 0}, SCase{9, 2, 0}})
    {
        kmeca::SBarrelLauncherRecord r;
        r.m_u32FireTimes = c.m_u32Count;
        for (size_t i = 0; i < c.m_uWritten; ++i)
        {
            r.m_FireTimes.push_back(float(i));
        }
        float const afSpeeds[4] = {1.0f, 2.0f, 3.0f, 4.0f};
        std::copy(std::begin(afSpeeds), std::end(afSpeeds), r.m_afSpeeds);
        CKTestMemFile file;
        // The launcher's Load reads the hook's basic record first; without it every later field
        // would be read from the wrong offset.
        kmeca::WriteHookBasics(&file);
        kmeca::WriteBarrelLauncher(&file, r);
        CKHkRollingBarrel loaded;
        CKTestMemFile in(file.m_Bytes);
        EXPECT_EQ(loaded.Load(&in, eSerializationLevel), c.m_iResult) << c.m_u32Count;
        if (c.m_iResult == 1)
        {
            EXPECT_EQ(loaded.m_uiFireTimeCount, c.m_u32Count);
            // The last float of the record: it is right only if exactly the declared number of
            // fire times was read before the speeds.
            EXPECT_EQ(loaded.m_fDescentAcceleration, 4.0f);
        }
    }

    // The component: barrel counts against the references left, pop counts against the bytes.
    kgl::CGraphicWorld g;
    CKBoundingSphere v;
    struct SCpntCase
    {
        char const* m_szWhat;
        uint8_t m_u8Count;
        size_t m_uRefs;
        uint32_t m_u32Points;
        size_t m_uFloats;
        int m_iResult;
    };
    // 255 barrels would need 1020 references where 8 are written. 50 curve points would need 400
    // bytes where four floats are written, followed by the explosion and bounce values. No barrel
    // at all is a valid record.
    for (SCpntCase const& c : {SCpntCase{"no barrel", 0, 0, 2, 4, 1}, SCpntCase{"255, too few", 255, 8, 0, 0, 0},
                               SCpntCase{"points 0xFFFFFFFF", 1, 4, 0xFFFFFFFF, 4, 0},
                               SCpntCase{"points beyond", 1, 4, 50, 4, 0}, SCpntCase{"one of each", 1, 4, 1, 2, 1}})
    {
        std::vector<IKSerializable*> refs(c.m_uRefs, nullptr);
        // Index 2 of each group of four is the barrel's volume; the root, the mesh and the sounds
        // stay null.
        for (size_t i = 2; i < refs.size(); i += 4)
        {
            refs[i] = &v;
        }
        CKTestMemFile file;
        ASSERT_TRUE(WriteBarrelCpnt(&file, eSerializationLevel, c.m_u8Count, refs, c.m_u32Points,
                                    std::vector<float>(c.m_uFloats, 0.5f)));
        CKRollingBarrelCpnt cpnt;
        CKTestMemFile in(file.m_Bytes);
        EXPECT_EQ(cpnt.Load(&in, eSerializationLevel), c.m_iResult) << c.m_szWhat;
        if (c.m_iResult == 1)
        {
            EXPECT_EQ(cpnt.m_ucBarrelCount, c.m_u8Count) << c.m_szWhat;
            EXPECT_EQ(cpnt.m_uiPopPointCount, c.m_u32Points) << c.m_szWhat;
            // A later record repeats the point count alone: the curve stays.
            CKTestMemFile later;
            // A record of this type holds no barrel count, references or points, yet still holds
            // the point count. With 0xFFFFFFFF there, a Load that checked or allocated from it
            // would fail, so the result 1 shows that it is read and dropped.
            ASSERT_TRUE(WriteBarrelCpnt(&later, eSerializationGame, 0, {}, 0xFFFFFFFF, {}));
            CKTestMemFile laterIn(later.m_Bytes);
            EXPECT_EQ(cpnt.Load(&laterIn, eSerializationGame), 1) << c.m_szWhat;
            EXPECT_EQ(cpnt.m_uiPopPointCount, c.m_u32Points) << c.m_szWhat;
        }
    }
}

// First a long run that counts firings over nearly two periods, then single steps placed at the
// edges of the window a step covers.
TEST(CKHkRollingBarrelTest, TheScheduleFiresEachTimeOnceAcrossTheWrap)
{
    SBarrelRig rig(8);
    rig.m_Path.m_pPath = nullptr;  // the barrels stay where they are fired
    rig.m_Launcher.m_pPath = nullptr;
    rig.m_Launcher.MessageProc(CKHkRollingBarrel::c_usStartSchedule, nullptr);
    // A step that never lands on a fire time: each fires in the frame that crosses it.
    float const fDt = 0.03f;
    // 130 steps of 0.03 make 3.9 seconds, so with a period of 2 the fire times fall at 0.5, 1.5,
    // 2.5 and 3.5: four firings, well within the pool of 8.
    std::vector<float> firings;
    for (int i = 1; i <= 130; ++i)
    {
        // UpdateBarrelTimer is called alone, so no barrel rolls or is released and the number in
        // use can only rise. Its rise over one step is the number fired in that step.
        uint8_t const u8Before = rig.m_Cpnt.m_ucBarrelsInUse;
        rig.m_Launcher.UpdateBarrelTimer(fDt);
        for (int k = u8Before; k < rig.m_Cpnt.m_ucBarrelsInUse; ++k)
        {
            firings.push_back(float(i) * fDt);
        }
    }
    ASSERT_EQ(firings.size(), 4u);
    for (size_t i = 0; i < firings.size(); ++i)
    {
        // Each firing belongs to the first step that reaches its time: 0.5 is passed at step 17,
        // that is 0.51. The upper bound is therefore one step late, and 1e-4 allows for rounding
        // in the summed timer.
        EXPECT_GE(firings[i], 0.5f + float(i) - 1e-4f) << i;
        EXPECT_LE(firings[i], 0.5f + float(i) + fDt + 1e-4f) << i;
    }

    // The cases fix a window open at the old timer and closed at the new one, so a time on a frame
    // boundary fires once, not twice or never. From 0.5 by 0.1 nothing fires, from 0.4 by 0.1 one
    // does. Over the wrap the window has two parts: 1.8 + 0.8 gives 0.6, covering 1.8 to 2 and 0
    // to 0.6, which holds 0.5 but not 1.5.
    struct SCase
    {
        float m_fTimer;
        float m_fDt;
        int m_iFired;
    };
    // Crossing 0.5 in the frame that wraps; a fire time equal to the old timer; both crossed at once;
    // a frame ending exactly on a fire time, without and with the wrap (0.4 + 0.1 is 0.5 in float).
    for (SCase const& c : {SCase{1.8f, 0.8f, 1}, SCase{0.5f, 0.1f, 0}, SCase{1.9f, 0.3f, 0}, SCase{1.4f, 0.7f, 1},
                           SCase{0.4f, 1.2f, 2}, SCase{0.4f, 0.1f, 1}, SCase{1.75f, 0.75f, 1}})
    {
        // A new rig for each case, since the count in use must start at zero. No start message is
        // sent: the timer step fires without one when called directly.
        SBarrelRig one(8);
        one.m_Launcher.m_fTimer = c.m_fTimer;
        one.m_Launcher.UpdateBarrelTimer(c.m_fDt);
        EXPECT_EQ(one.m_Cpnt.m_ucBarrelsInUse, c.m_iFired) << c.m_fTimer << " + " << c.m_fDt;
    }
}

// Follows one barrel down the first segment, round the corner and up the second to the path's end.
TEST(CKHkRollingBarrelTest, BarrelsKeepTheirSpeedLimitsBounceWhereThePathClimbsAndExplodeAtTheEnd)
{
    // A fixed seed makes whatever draws from the C random generator repeat from run to run.
    std::srand(5);
    SBarrelRig rig;
    rig.m_Launcher.MessageProc(CKHkRollingBarrel::c_usFire, nullptr);  // while the schedule is off
    ASSERT_EQ(rig.m_Launcher.m_ucActiveCount, 1);
    SBarrel const* b = rig.m_Launcher.m_apActive[0];
    float fPrevious = b->m_fSpeed;
    bool bClimbed = false;
    // The path is about 14.1 + 11.2 = 25.3 long. Even at the lowest speed, 2, a frame covers 0.2,
    // so about 127 frames reach the end; 200 is only a guard against a barrel that never gets
    // there.
    for (int i = 0; i < 200 && rig.m_Launcher.m_ucActiveCount; ++i)
    {
        // Taken before the frame: the frame that passes the corner starts on the descent and may
        // still gain speed, so only frames that begin on the climb are held to a speed that does
        // not grow.
        bool const bClimbing = b->m_vDirection.y > 0.0f;
        rig.Frames(1);
        // Checked before the speed is read, because in the last frame the barrel explodes and goes
        // back to the pool, where its speed no longer means anything.
        if (!rig.m_Launcher.m_ucActiveCount)
        {
            break;
        }
        // The limits are the rig's start and maximum speeds. The start speed is also the floor
        // uphill, which keeps a barrel from stalling or rolling back on the climb.
        EXPECT_GE(b->m_fSpeed, 2.0f);
        EXPECT_LE(b->m_fSpeed, 6.0f);
        if (bClimbing)
        {
            bClimbed = true;
            EXPECT_LE(b->m_fSpeed, fPrevious);
        }
        fPrevious = b->m_fSpeed;
    }
    EXPECT_TRUE(bClimbed);
    EXPECT_EQ(rig.m_Outlet.Count("sound 0"), 1);  // one turn upward, one bounce
    ASSERT_EQ(rig.m_Outlet.m_Pitches.size(), 1u);
    EXPECT_GE(rig.m_Outlet.m_Pitches[0], 0.8f);
    EXPECT_LE(rig.m_Outlet.m_Pitches[0], 1.2f);
    // Past the end: an explosion at the end raised by the radius, the barrel back in the pool.
    EXPECT_EQ(rig.m_Launcher.m_ucActiveCount, 0);
    EXPECT_EQ(rig.m_Cpnt.m_ucBarrelsInUse, 0);
    // The logged explosion holds the owner type 1, the properties 0x244 in hexadecimal, then the
    // position: the path's end (20, 5, 0) raised by the radius 0.5.
    EXPECT_EQ(rig.m_Outlet.Count("explode 1 244 20 5.5 0"), 1);
}

// Two ways for barrels to go before the path's end: a touch explodes them, while Stop only hands
// them back.
TEST(CKHkRollingBarrelTest, AStoppingVolumeExplodesItWhereItIsAndStopReturnsAllQuietly)
{
    SBarrelRig rig;
    rig.m_Launcher.FireABarrel();
    rig.m_Launcher.FireABarrel();
    rig.Frames(5);
    SBarrel* pFirst = rig.m_Launcher.m_apActive[0];
    // Copied before the collision pass, which releases the barrel; the expected position is worked
    // out from this distance afterwards.
    float const fAt = pFirst->m_fDistance;
    rig.m_Outlet.m_Palette = {{nullptr, &rig.m_Stopper, CVector3()}};  // every volume touches it
    // Called directly and not through Update, so the barrels do not move between reading the
    // distance and exploding.
    rig.m_Launcher.UpdateBarrelsCollision();
    rig.m_Outlet.m_Palette.clear();
    // Both go in a single pass. Killing one moves the last rolling barrel into its slot, so a walk
    // that stepped past the slot afterwards would miss the second.
    EXPECT_EQ(rig.Explosions(), 2);
    CVector3 vAt;
    CVector3 vTangent;
    rig.m_Line.ComputePositionOnPath(&vAt, fAt, &vTangent);
    char sz[64];
    // Compared as text, so the format must match the outlet's log exactly, down to %g for each
    // coordinate; 0.5 is the radius.
    std::snprintf(sz, sizeof sz, "explode 1 244 %g %g %g", double(vAt.x), double(vAt.y + 0.5f), double(vAt.z));
    EXPECT_EQ(rig.m_Outlet.Count(sz), 2) << sz;  // fired together, both where they stood
    EXPECT_EQ(rig.m_Cpnt.m_ucBarrelsInUse, 0);

    rig.m_Launcher.FireABarrel();
    rig.m_Launcher.FireABarrel();
    rig.m_Launcher.FireABarrel();
    rig.Frames(2);
    rig.m_Launcher.Stop();
    // Still the two from before: Stop releases the three rolling barrels without an explosion.
    EXPECT_EQ(rig.Explosions(), 2);
    EXPECT_EQ(rig.m_Launcher.m_ucActiveCount, 0);
    EXPECT_EQ(rig.m_Cpnt.m_ucBarrelsInUse, 0);
}

// Two limits apply, the component's pool and the launcher's 16 slots. A pool of 20 lets the slots
// run out first.
TEST(CKHkRollingBarrelTest, ThePoolAndTheSixteenRollingSlots)
{
    SBarrelRig rig(20);
    for (int i = 0; i < 18; ++i)
    {
        rig.m_Launcher.FireABarrel();
    }
    EXPECT_EQ(rig.m_Launcher.m_ucActiveCount, 16);
    EXPECT_EQ(rig.m_Cpnt.m_ucBarrelsInUse, 16);  // the refused ones stay in the pool
    // Releasing from the middle swaps with the last taken; killing moves the last rolling into the gap.
    SBarrel* pThird = rig.m_Launcher.m_apActive[2];
    SBarrel* pLast = rig.m_Launcher.m_apActive[15];
    rig.m_Launcher.KillABarrel(pThird);
    EXPECT_EQ(rig.m_Launcher.m_apActive[2], pLast);
    // The pool keeps its taken barrels in front. Releasing one of 16 swaps it to index 15 and
    // drops the count to 15, so it becomes the first free barrel and the next GetBarrel returns
    // it.
    EXPECT_EQ(rig.m_Cpnt.m_ppBarrels[15], pThird);
    EXPECT_EQ(rig.m_Cpnt.m_ucBarrelsInUse, 15);
    EXPECT_EQ(rig.m_Cpnt.GetBarrel(), pThird);

    // An empty pool fires nothing.
    SBarrelRig empty(0);
    // GetBarrel returns null here, so firing must stop before it touches a barrel or a slot.
    empty.m_Launcher.FireABarrel();
    EXPECT_EQ(empty.m_Launcher.m_ucActiveCount, 0);

    // Pop scale: 1 at 0, 0.5 at half the duration, 0 past it.
    for (auto const& [fTime, fScale] : {std::pair{0.0f, 1.0f}, std::pair{0.1f, 0.75f}, std::pair{0.2f, 0.5f},
                                        std::pair{0.3f, 0.75f}, std::pair{0.5f, 0.0f}})
    {
        // Time is divided by the duration 0.4 and the curve read linearly: 0.1 becomes 0.25,
        // halfway between scales 1 and 0.5, so 0.75. At 0.5 the time is past the duration and the
        // scale is 0, not the last point's 1.
        EXPECT_FLOAT_EQ(rig.m_Cpnt.GetPopScaleValueY(fTime), fScale) << fTime;
    }
}

// The answer is written into the structure the sender passes; the return value is 0 even when it
// has been filled in.
TEST(CKHkRollingBarrelTest, TheHitAnswer)
{
    SBarrelRig rig;
    SHeroHitProperties hit;
    hit.m_pVolume = &rig.m_Stopper;
    // The position is set in the world matrix by hand, so the hit position read back below shows
    // that it comes from the touched volume.
    rig.m_Stopper.WorldMatrix().pos = {1.0f, 2.0f, 3.0f};
    EXPECT_EQ(rig.m_Launcher.MessageProc(CKHkRollingBarrel::c_usHeroHit, &hit), 0u);
    EXPECT_EQ(hit.m_afValues[0], 10.0f);
    EXPECT_EQ(hit.m_afValues[1], 2.0f);
    EXPECT_EQ(hit.m_afValues[2], 1.0f);
    EXPECT_EQ(hit.m_u8Byte0, 1);
    EXPECT_EQ(hit.m_vHitPosition.z, 3.0f);
    // Deactivated, it still answers.
    uint8_t u8Off = 0;
    rig.m_Launcher.MessageProc(IKHkMeca::c_usActivation, &u8Off);
    // The return value is 0 here too, so the active count is what shows that the barrel was fired.
    EXPECT_EQ(rig.m_Launcher.MessageProc(CKHkRollingBarrel::c_usFire, nullptr), 0u);
    EXPECT_EQ(rig.m_Launcher.m_ucActiveCount, 1);
}

// Both level records with a value of their own in every field (each
// barrel's four references included): two fields read in each other's
// place fail here.
TEST(CKHkRollingBarrelTest, EveryFieldOfBothRecordsLandsInItsOwnPlace)
{
    kgl::CGraphicWorld g;
    CSGBranch aRoots[2], aMeshes[2];
    CKBoundingSphere aVolumes[2];
    CKSoundDictionaryID aSounds[2];
    CKShadowCpnt shadow;
    CParticlesNodeFx bounce;
    kmeca::SBarrelCpntRecord r;
    r.m_u8Count = 2;
    r.m_fRadius = 0.75f;
    r.m_fHalfWidth = 0.375f;
    // Four references a barrel, all of the first barrel's before the second's. Distinct objects
    // show up a swap within a barrel or between the two.
    r.m_Refs = {&aRoots[0], &aMeshes[0], &aVolumes[0], &aSounds[0], &aRoots[1], &aMeshes[1], &aVolumes[1], &aSounds[1]};
    r.m_pShadowCpnt = &shadow;
    r.m_fPopDuration = 0.625f;
    r.m_u32PopPoints = 2;
    r.m_PopFloats = {0.0f, 1.25f, 1.0f, 0.5f};
    r.m_pBounceFx = &bounce;
    float const afBounce[5] = {0.8f, 1.2f, 30.0f, 2.0f, 0.9f};
    std::copy(std::begin(afBounce), std::end(afBounce), r.m_afBounce);
    CKTestMemFile cpntFile;
    ASSERT_TRUE(WriteBarrelCpnt(&cpntFile, r));
    CKRollingBarrelCpnt cpnt;
    CKTestMemFile cpntIn(cpntFile.m_Bytes);
    ASSERT_EQ(cpnt.Load(&cpntIn, eSerializationLevel), 1);
    // The whole record was consumed: a field skipped or read twice would leave the position off
    // the end even if the values happened to match.
    EXPECT_EQ(cpntIn.m_uPosition, cpntFile.m_Bytes.size());
    ASSERT_EQ(cpnt.m_ucBarrelCount, 2);
    EXPECT_EQ(cpnt.m_fBarrelRadius, 0.75f);
    EXPECT_EQ(cpnt.m_fBarrelHalfWidth, 0.375f);
    for (int i = 0; i < 2; ++i)
    {
        SBarrel const& b = *cpnt.m_ppBarrels[i];
        EXPECT_EQ(b.m_pRootNode, static_cast<CSGLeaf*>(&aRoots[i])) << i;
        EXPECT_EQ(b.m_pMeshNode, static_cast<CSGLeaf*>(&aMeshes[i])) << i;
        EXPECT_EQ(b.m_pVolume, &aVolumes[i]) << i;
        EXPECT_EQ(b.m_pSounds, &aSounds[i]) << i;
    }
    EXPECT_EQ(cpnt.m_pShadowCpnt, &shadow);
    EXPECT_EQ(cpnt.m_fPopDuration, 0.625f);
    ASSERT_EQ(cpnt.m_uiPopPointCount, 2u);
    // One scale and one time are enough to prove that the floats are read in pairs: reading all
    // the times first would give 1 here and 1.25 for the second time.
    EXPECT_EQ(cpnt.m_pPopCurve[0].m_fScale, 1.25f);
    EXPECT_EQ(cpnt.m_pPopCurve[1].m_fTime, 1.0f);
    EXPECT_EQ(cpnt.m_pBounceFx, &bounce);
    EXPECT_EQ(cpnt.m_fBouncePitchMin, 0.8f);
    EXPECT_EQ(cpnt.m_fBouncePitchMax, 1.2f);
    EXPECT_EQ(cpnt.m_fBounceMaxDistance, 30.0f);
    EXPECT_EQ(cpnt.m_fBounceMinDistance, 2.0f);
    EXPECT_EQ(cpnt.m_fBounceVolume, 0.9f);

    CKFlaggedPath path;
    kmeca::SBarrelLauncherRecord l;
    l.m_pCpnt = &cpnt;
    l.m_pPath = &path;
    l.m_fPeriod = 2.5f;
    l.m_u32FireTimes = 2;
    l.m_FireTimes = {0.25f, 1.75f};
    // In file order: start speed, maximum speed, climb deceleration, descent acceleration.
    float const afSpeeds[4] = {1.5f, 6.0f, 0.5f, 3.5f};
    std::copy(std::begin(afSpeeds), std::end(afSpeeds), l.m_afSpeeds);
    CKTestMemFile file;
    ASSERT_TRUE(kmeca::WriteHookBasics(&file) && kmeca::WriteBarrelLauncher(&file, l));
    CKHkRollingBarrel launcher;
    CKTestMemFile in(file.m_Bytes);
    ASSERT_EQ(launcher.Load(&in, eSerializationLevel), 1);
    EXPECT_EQ(in.m_uPosition, file.m_Bytes.size());
    EXPECT_EQ(launcher.m_pBarrelCpnt, &cpnt);
    EXPECT_EQ(launcher.m_pPath, &path);
    EXPECT_EQ(launcher.m_fPeriod, 2.5f);
    ASSERT_EQ(launcher.m_uiFireTimeCount, 2u);
    EXPECT_EQ(launcher.m_pfFireTimes[0], 0.25f);
    EXPECT_EQ(launcher.m_pfFireTimes[1], 1.75f);
    EXPECT_EQ(launcher.m_fStartSpeed, 1.5f);
    EXPECT_EQ(launcher.m_fMaxSpeed, 6.0f);
    EXPECT_EQ(launcher.m_fClimbDeceleration, 0.5f);
    EXPECT_EQ(launcher.m_fDescentAcceleration, 3.5f);
}

// The ground found under each rolling barrel, as a test gives it.
class CGroundOutlet : public CRecordingOutlet
{
public:
    // Gives the same prepared ground whatever is asked, and keeps the search settings and the
    // first point for the test to check. With no point given, it keeps a default vector.
    void GroundContact(CGroundContactDatasIn const& a_In, CGroundContactDatasInOut* a_pOut, CVector3 const* a_pPoints,
                       unsigned a_uCount) override
    {
        m_In = a_In;
        m_vAsked = a_uCount ? a_pPoints[0] : CVector3();
        *a_pOut = m_Ground;
    }
    CGroundContactDatasIn m_In;
    CVector3 m_vAsked;
    CGroundContactDatasInOut m_Ground;
};

// A rolling barrel's shadow lies on the ground found under it, follows it
// there, and goes where there is no ground or one that casts no shadow.
TEST(CKHkRollingBarrelTest, TheShadowLiesOnTheGroundUnderTheRollingBarrel)
{
    kgl::CGraphicWorld g;
    CSGBranch root, mesh;
    CKBoundingSphere volume;
    CKShadowCpnt shadow;
    kmeca::SBarrelCpntRecord r;
    r.m_u8Count = 1;
    r.m_Refs = {&root, &mesh, &volume, nullptr};
    r.m_pShadowCpnt = &shadow;
    CKTestMemFile file;
    ASSERT_TRUE(WriteBarrelCpnt(&file, r));
    CKRollingBarrelCpnt cpnt;
    CKTestMemFile in(file.m_Bytes);
    ASSERT_EQ(cpnt.Load(&in, eSerializationLevel), 1);
    // The ground search's tolerances are derived from the radius here, so the checks on them below
    // depend on this call.
    cpnt.PostLoad(eSerializationLevel);
    CKLine line;
    ASSERT_TRUE(kmeca::LoadTestLine(line, {CVector3(0, 10, 0), CVector3(10, 0, 0)}));
    CKFlaggedPath path;
    path.m_pPath = &line;
    CGroundOutlet outlet;
    CGround ground;
    ground.m_ui16Flags = 1;
    outlet.m_Ground.m_pMesh = &ground;
    outlet.m_Ground.m_i32State = CGroundContactDatasInOut::eStateAbove;
    outlet.m_Ground.m_v3Projection = CVector3(1.0f, 0.25f, 2.0f);
    outlet.m_Ground.m_v3Normal = CVector3(0.0f, 0.6f, 0.8f);
    outlet.m_Ground.m_fDistance = 0.75f;
    CKHkRollingBarrel launcher;
    launcher.m_pOutlet = &outlet;
    launcher.m_pBarrelCpnt = &cpnt;
    launcher.m_pPath = &path;
    launcher.m_fStartSpeed = 2.0f;
    // Equal to the start speed, so the barrel keeps a steady 2. The six updates of this test move
    // it 1.2 along a path of about 14, so it never reaches the end and explodes.
    launcher.m_fMaxSpeed = 2.0f;
    launcher.Start();
    launcher.FireABarrel();
    SBarrel const& b = *launcher.m_apActive[0];
    kgl::CTestAnimClock clock{0.1f};
    launcher.Update(&clock);
    // Searched under the barrel with the radius' tolerances, walkable grounds only.
    LwV3d const& at = root.LocalMatrix().pos;
    EXPECT_EQ(outlet.m_vAsked.x, at.x);
    EXPECT_EQ(outlet.m_vAsked.y, at.y);
    // The radius, 0.5, and twice the radius.
    EXPECT_EQ(outlet.m_In.m_fFirstDepthTolerance, 0.5f);
    EXPECT_EQ(outlet.m_In.m_fSecondDepthTolerance, 1.0f);
    EXPECT_EQ(outlet.m_In.m_ui32IncludeMask, 1u);
    EXPECT_EQ(outlet.m_In.m_ui32ExcludeMask, 8u);
    EXPECT_EQ(b.m_oShadowGround.m_u8InUse, 1);
    EXPECT_EQ(b.m_oShadowGround.m_vPoint.x, 1.0f);
    EXPECT_EQ(b.m_oShadowGround.m_vPoint.y, 0.25f);
    EXPECT_EQ(b.m_oShadowGround.m_vPoint.z, 2.0f);
    EXPECT_EQ(b.m_oShadowGround.m_vNormal.z, 0.8f);
    EXPECT_EQ(b.m_oShadowGround.m_fHeight, 0.75f);
    // It follows the ground found later.
    outlet.m_Ground.m_v3Projection = CVector3(3.0f, 0.5f, 2.0f);
    launcher.Update(&clock);
    EXPECT_EQ(b.m_oShadowGround.m_vPoint.x, 3.0f);
    struct SCase
    {
        char const* m_szWhat;
        bool m_bGround;
        uint16_t m_u16Flags;
        uint8_t m_u8InUse;
    };
    // The cases run in order on the same barrel, each one turning the shadow from on to off or
    // back. 0x41 keeps bit 0x1, which the search's include mask asks for, and adds 0x40, which
    // marks a ground that casts no shadow.
    for (SCase const& c : {SCase{"a ground casting no shadow", true, 0x41, 0}, SCase{"back on a plain one", true, 1, 1},
                           SCase{"no ground", false, 1, 0}, SCase{"a ground again", true, 1, 1}})
    {
        // Emptied so that the count below covers this one update alone.
        outlet.m_Log.clear();
        ground.m_ui16Flags = c.m_u16Flags;
        outlet.m_Ground.m_pMesh = c.m_bGround ? &ground : nullptr;
        launcher.Update(&clock);
        EXPECT_EQ(b.m_oShadowGround.m_u8InUse, c.m_u8InUse) << c.m_szWhat;
        EXPECT_EQ(outlet.Count(c.m_u8InUse ? "shadow on" : "shadow off"), 1) << c.m_szWhat;
    }
}

// Resizing the barrels sizes each volume (a box's half extents, the bounding
// radius) and raises volume and body to the new radius.
TEST(CKHkRollingBarrelTest, ANewRadiusOrWidthResizesEveryBarrel)
{
    kgl::CGraphicWorld g;
    CSGBranch mesh;
    CKAABB box;
    CKBoundingSphere sphere;
    kmeca::SBarrelCpntRecord r;
    r.m_u8Count = 2;
    // One barrel has a box and a mesh, the other only a sphere, so both kinds of volume are sized
    // in one pass and the null references have to be skipped.
    r.m_Refs = {nullptr, &mesh, &box, nullptr, nullptr, nullptr, &sphere, nullptr};
    CKTestMemFile file;
    ASSERT_TRUE(WriteBarrelCpnt(&file, r));
    CKRollingBarrelCpnt cpnt;
    CKTestMemFile in(file.m_Bytes);
    ASSERT_EQ(cpnt.Load(&in, eSerializationLevel), 1);
    cpnt.SetBarrelHalfWidth(0.5f);
    cpnt.SetBarrelRadius(2.0f);
    // The box's cross-section is the square inscribed in the barrel's circle: half its side is the
    // radius times the cosine of 45 degrees, here about 1.414.
    float const fSide = 2.0f * 0.70710677f;
    EXPECT_EQ(box.m_v3HalfExtents.x, 0.5f);
    EXPECT_FLOAT_EQ(box.m_v3HalfExtents.y, fSide);
    EXPECT_FLOAT_EQ(box.m_v3HalfExtents.z, fSide);
    // Half the box's diagonal: the square root of 0.5 squared plus twice 1.414 squared, or of
    // 4.25, about 2.06. The sphere takes this same bounding radius, not the barrel's radius of 2.
    float const fRadius = std::sqrt(0.25f + 2.0f * fSide * fSide);
    EXPECT_FLOAT_EQ(box.m_fRadius, fRadius);
    EXPECT_FLOAT_EQ(sphere.m_fRadius, fRadius);
    for (CSGLeaf* pNode : {static_cast<CSGLeaf*>(&box), static_cast<CSGLeaf*>(&sphere), static_cast<CSGLeaf*>(&mesh)})
    {
        EXPECT_EQ(pNode->LocalMatrix().pos.y, 2.0f);
        EXPECT_EQ(pNode->LocalMatrix().pos.x, 0.0f);
    }
    // PostLoad is not called in this test, so these values come from the resizing itself: the new
    // radius and twice it.
    EXPECT_EQ(cpnt.m_oGroundIn.m_fFirstDepthTolerance, 2.0f);
    EXPECT_EQ(cpnt.m_oGroundIn.m_fSecondDepthTolerance, 4.0f);
}
