// The sphere physics engine: the sub-step rule against a hand-rolled
// reference, sleeping, owners, contact records, the partitioning giving the
// same contacts as the plain lists, ray casts and the unsafe cases.
#include "Common/Engine/qPhysicEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "Common/Engine/qPhysicEmitter.h"
#include "Common/Math/qImRenderer_testutil.h"
#include "Common/Math/qOBox3.h"
#include "Common/Math/qQuadTree3.h"

namespace
{
// Only the delta and the time are set here; the other fields keep what qSTime gives them at
// construction.
qSTime PhysicTestTime(float a_fDelta, float a_fTime = 0.0f)
{
    qSTime t;
    t.m_fDelta = a_fDelta;
    t.m_fTime = a_fTime;
    return t;
}

// Records every contact its sphere hears, then behaves as a plain sphere.
class qCPhysicTestSphere : public qCDynamicSphere
{
public:
    // Not owned, and null turns recording off. Several spheres may share one log, as the
    // partitioning test does, so the vector has to outlive their last contact.
    std::vector<qCCollisionInfo>* m_pLog = nullptr;
    void Collide(qCCollisionInfo& a_roInfo) override
    {
        // The copy is taken before the base class gets the record, which it receives by non-const
        // reference, so the log holds it as it was delivered.
        if (m_pLog)
            m_pLog->push_back(a_roInfo);
        qCDynamicSphere::Collide(a_roInfo);
    }
};

// A collision callback target: counts and optionally disables the sphere.
struct qSPhysicTestListener
{
    std::vector<qCCollisionInfo> m_vInfos;
    bool m_bDisableSelf = false;
    void OnCollide(qCCollisionInfo const& a_roInfo)
    {
        m_vInfos.push_back(a_roInfo);
        // Disabling happens inside the collision callback, that is, in the middle of the contact
        // search of the sphere's own sub-step.
        if (m_bDisableSelf)
            a_roInfo.m_pSelf->SetEnabled(false);
    }
};

// Builds a box with its centre in row 3 of the matrix and bounds symmetric about it. Register the
// result only once it sits in its final variable, since the engine knows objects by address.
qCStaticOBox PhysicTestBox(qCVec3 const& a_vCentre, qCVec3 const& a_vHalf)
{
    qCStaticOBox o;
    o.m_mTransform.m_af[3][0] = a_vCentre.m_fX;
    o.m_mTransform.m_af[3][1] = a_vCentre.m_fY;
    o.m_mTransform.m_af[3][2] = a_vCentre.m_fZ;
    o.m_oLocalBounds = qCBox3(-a_vHalf, a_vHalf);
    return o;
}
}   // namespace

// Runs the same 60 frames of 1/30 s twice, by hand and in the engine, and compares position and
// contact count frame by frame. Nothing pushes the sphere out of the box: without drag it would
// reach the top face after about 1.26 s and leave below after about 1.43 s, so contacts show up
// only in some middle frames.
TEST(qCPhysicEngine, SubStepsFollowTheReferenceRuleOntoAStaticBox)
{
    // The hand-rolled rule: sub-steps of at most 0.95 r of travel, speed capped
    // at 100; drag, then position, then gravity; a contact while the sphere
    // dips into the top face of the box (y from -1 to 0, wide in x and z).
    float const r = 0.25f;
    qCVec3 p(0.0f, 3.0f, 0.0f), v(2.0f, 4.0f, -1.0f);
    float const fMass = 2.0f;
    std::vector<qCVec3> vReference;
    std::vector<int> viReferenceContacts;
    for (int iFrame = 0; iFrame < 60; ++iFrame)
    {
        float fRemaining = 1.0f / 30.0f;
        int iContacts = 0;
        while (fRemaining > 0.0f)
        {
            // The cap of 100 goes into the step length only, never into the velocity itself. With
            // 0.95 r = 0.2375 the shortest step is therefore 0.002375 s.
            float const fSpeed = std::min(v.GetNorm(), 100.0f);
            float fStep;
            // At the starting speed of about 4.58 a frame covers 0.153, less than 0.2375, so one
            // step takes it whole; above 7.125 a frame is split. A speed of zero also lands in
            // this branch, which keeps the division below from dividing by zero.
            if (0.95f * r > fRemaining * fSpeed)
            {
                fStep = fRemaining;
                fRemaining = 0.0f;
            }
            else
            {
                fStep = 0.95f * r / fSpeed;
                // This branch is taken only when the remaining time covers at least 0.2375 of
                // travel, so the step is no longer than what remains, and the loop ends once the
                // rest fits into one step.
                fRemaining -= fStep;
            }
            // The order of these three lines is part of the rule: gravity added here acts on the
            // position one step later. Adding it before the move would shift a full 1/30 s step by
            // 9.8 / 900, about 0.011, a thousand times the tolerance checked below.
            v -= v * ((v.GetNorm() * 0.07f * fStep) / fMass);
            p += v * fStep;
            v += qCVec3(0.0f, -9.8f, 0.0f) * fStep;
            if (p.m_fY < r && p.m_fY > -1.0f - r)   // within r of the slab, or inside it
                ++iContacts;
        }
        vReference.push_back(p);
        viReferenceContacts.push_back(iContacts);
    }

    qCPhysicEngine oEngine;
    // Centre -0.5 and half height 0.5 put the faces at y = 0 and y = -1. The half width of 500 is
    // far beyond the few units the sphere travels, so the reference may leave x and z out of its
    // contact test.
    qCStaticOBox oBox = PhysicTestBox(qCVec3(0.0f, -0.5f, 0.0f), qCVec3(500.0f, 0.5f, 500.0f));
    qCPhysicTestSphere oSphere;
    std::vector<qCCollisionInfo> vLog;
    oSphere.m_pLog = &vLog;
    oSphere.m_fRadius = r;
    oSphere.m_fMass = fMass;
    oSphere.m_vPosition = qCVec3(0.0f, 3.0f, 0.0f);
    oSphere.m_vVelocity = qCVec3(2.0f, 4.0f, -1.0f);
    // A speed cannot be as low as a negative threshold, so the sphere stays awake for all 60
    // frames.
    oSphere.m_fSleepThreshold = -3.0f;
    oSphere.SetOwner(&oSphere);   // two unset owners would never meet
    oEngine.RegisterObject(oBox);
    ASSERT_TRUE(oEngine.RegisterObject(oSphere));
    int iContactFrames = 0;
    for (int iFrame = 0; iFrame < 60; ++iFrame)
    {
        vLog.clear();
        oEngine.Update(PhysicTestTime(1.0f / 30.0f, iFrame / 30.0f));
        qCVec3 const d = oSphere.m_vPosition - vReference[iFrame];
        // An assertion, not an expectation: once one frame differs, each later one would differ as
        // well and only bury the first.
        ASSERT_LT(std::fabs(d.m_fX) + std::fabs(d.m_fY) + std::fabs(d.m_fZ), 1e-5f) << "frame " << iFrame;
        // A contact is reported once per sub-step, so a frame split in two can log two records;
        // the reference counts sub-steps in the same way.
        ASSERT_EQ(static_cast<int>(vLog.size()), viReferenceContacts[iFrame]) << "frame " << iFrame;
        iContactFrames += vLog.empty() ? 0 : 1;
        // The flag speaks for the whole frame: one touching sub-step is enough to make it false.
        EXPECT_EQ(oSphere.m_bNoContact, vLog.empty());
        for (qCCollisionInfo const& o : vLog)
        {
            EXPECT_EQ(o.m_pOther, &oBox);
            EXPECT_GE(o.m_vContact.m_fY, -1.0f);   // on the box or inside it
            EXPECT_LE(o.m_vContact.m_fY, 0.0f);
            EXPECT_LT(o.m_tTime.m_fDelta, 1.0f / 30.0f + 1e-7f);
        }
    }
    EXPECT_GT(iContactFrames, 0);   // it went through the face, reported each time
}

// Each frame of 0.5 s takes that much off a timer of 3 s, so a resting sphere freezes in frame 6
// (6 x 0.5 = 3). Both numbers are exact in binary, so rounding cannot move the result by a frame.
TEST(qCPhysicEngine, SleepFollowsTheThresholdAndDelay)
{
    struct
    {
        char const* m_szName;
        float m_fThreshold;
        qCVec3 m_vVelocity;
        int m_iFrozenAtFrame;   // -1: never within the 20 frames
    } const aCases[] = {
        {"at rest sleeps after 3 s of sub-step time", 0.5f, qCVec3(0.0f, 0.0f, 0.0f), 6},
        {"at the threshold counts as rest", 0.5f, qCVec3(0.5f, 0.0f, 0.0f), 6},
        {"above the threshold stays awake", 0.5f, qCVec3(0.6f, 0.0f, 0.0f), -1},
        {"threshold -3 never sleeps", -3.0f, qCVec3(0.0f, 0.0f, 0.0f), -1},
    };
    for (auto const& c : aCases)
    {
        qCPhysicEngine oEngine;
        // Without drag, and without gravity below, the speed stays exactly at the value in the
        // table. Otherwise the cases at 0.5 and 0.6 would drift across the threshold.
        oEngine.m_fDragCoefficient = 0.0f;
        qCDynamicSphere oSphere;
        oSphere.m_fGravityFactor = 0.0f;
        oSphere.m_fSleepThreshold = c.m_fThreshold;
        oSphere.m_vVelocity = c.m_vVelocity;
        ASSERT_TRUE(oEngine.RegisterObject(oSphere));
        EXPECT_EQ(oSphere.m_fSleepTimer, 3.0f) << c.m_szName;
        int iFrozen = -1;
        qCVec3 vFrozenAt;
        // Frames count from 1 and the loop stops at the first frozen one, so a positive iFrozen is
        // the frame of falling asleep and -1 means it stayed awake.
        for (int iFrame = 1; iFrame <= 20 && iFrozen < 0; ++iFrame)
        {
            oEngine.Update(PhysicTestTime(0.5f));
            if (oSphere.IsFrozen())
            {
                iFrozen = iFrame;
                vFrozenAt = oSphere.m_vPosition;
            }
        }
        EXPECT_EQ(iFrozen, c.m_iFrozenAtFrame) << c.m_szName;
        if (iFrozen > 0)
        {
            // The second case still has a velocity of 0.5 when it freezes; if it were still being
            // moved, this frame would carry it on by 0.25.
            oEngine.Update(PhysicTestTime(0.5f));
            EXPECT_EQ(oSphere.m_vPosition, vFrozenAt) << c.m_szName;   // frozen: its step ends at once
            oSphere.SetEnabled(false);
            oSphere.SetEnabled(true);
            EXPECT_EQ(oSphere.m_fSleepTimer, 3.0f) << c.m_szName;   // re-enabling wakes it
        }
    }
}

TEST(qCPhysicEngine, AFrameDeltaOfZeroOrLessMovesNothingButClearsContact)
{
    // For all three values "remaining > 0" is false, NaN included because it compares false with
    // everything. A guard written as "delta <= 0" would let NaN through.
    for (float const fDelta : {0.0f, -0.1f, std::numeric_limits<float>::quiet_NaN()})
    {
        qCPhysicEngine oEngine;
        qCDynamicSphere oSphere;
        oSphere.m_vVelocity = qCVec3(1.0f, 2.0f, 3.0f);
        ASSERT_TRUE(oEngine.RegisterObject(oSphere));
        // Stands for a contact left from an earlier frame; Update has to clear it even when there
        // is no time to simulate.
        oSphere.m_bNoContact = false;
        oEngine.Update(PhysicTestTime(fDelta));
        EXPECT_TRUE(oSphere.m_bNoContact) << fDelta;
        EXPECT_EQ(oSphere.m_vPosition, qCVec3::Null) << fDelta;
        // Gravity must not act either: the velocity is compared exactly.
        EXPECT_EQ(oSphere.m_vVelocity, qCVec3(1.0f, 2.0f, 3.0f)) << fDelta;
    }
}

// Two resting spheres of radius 0.5 go through one frame per case. Each makes a single sub-step,
// and a contact found in either step gives a record to both, hence two records for each sphere or
// none.
TEST(qCPhysicEngine, OwnersCoincidentCentresAndRecordsPerFrame)
{
    // Only the two addresses matter, as distinct owners; the values are not read.
    int const iOwnerA = 0, iOwnerB = 0;
    struct
    {
        char const* m_szName;
        void const* m_pOwner1;
        void const* m_pOwner2;
        qCVec3 m_vSecond;
        size_t m_uRecordsEach;
        // Points from the other sphere to sphere 1. With the other at x = 0.5 that is (0 - 0.5) /
        // 0.5 = -1; for coincident centres there is no direction to derive, and the x axis stands
        // in.
        qCVec3 m_vFirstNormal;
    } const aCases[] = {
        {"two unset owners never meet", nullptr, nullptr, qCVec3(0.5f, 0.0f, 0.0f), 0, qCVec3::Null},
        {"the same owner never meets", &iOwnerA, &iOwnerA, qCVec3(0.5f, 0.0f, 0.0f), 0, qCVec3::Null},
        // Each sphere's step finds the other: two records for each per frame.
        {"other owners meet in both steps", &iOwnerA, &iOwnerB, qCVec3(0.5f, 0.0f, 0.0f), 2, qCVec3(-1.0f, 0.0f, 0.0f)},
        {"coincident centres take the x axis", &iOwnerA, nullptr, qCVec3::Null, 2, qCVec3::UnitX},
    };
    for (auto const& c : aCases)
    {
        qCPhysicEngine oEngine;
        qCPhysicTestSphere o1, o2;
        std::vector<qCCollisionInfo> v1, v2;
        o1.m_pLog = &v1;
        o2.m_pLog = &v2;
        o1.m_pOwner = c.m_pOwner1;
        o2.m_pOwner = c.m_pOwner2;
        o2.m_vPosition = c.m_vSecond;
        for (qCPhysicTestSphere* p : {&o1, &o2})
        {
            // Without gravity the spheres stay in place, so the step of the second one finds the
            // same geometry as that of the first.
            p->m_fGravityFactor = 0.0f;
            ASSERT_TRUE(oEngine.RegisterObject(*p));
        }
        oEngine.Update(PhysicTestTime(1.0f / 60.0f));
        // These must be assertions, since the code below reads element 0 of both logs.
        ASSERT_EQ(v1.size(), c.m_uRecordsEach) << c.m_szName;
        ASSERT_EQ(v2.size(), c.m_uRecordsEach) << c.m_szName;
        if (c.m_uRecordsEach == 0)
            continue;
        // The first record of sphere 1 is from its own step: it moves first.
        EXPECT_EQ(v1[0].m_vNormal, c.m_vFirstNormal) << c.m_szName;
        // Both objects of a contact get the same normal with opposite sign, each pointing from the
        // other object to itself.
        EXPECT_EQ(v2[0].m_vNormal, -c.m_vFirstNormal) << c.m_szName;
        EXPECT_EQ(v1[0].m_pSelf, &o1);
        EXPECT_EQ(v1[0].m_pOther, &o2);
        EXPECT_EQ(v2[0].m_pOther, &o1);
        // Depth: the whole overlap along n, the moving sphere pushed along -n x depth... against n.
        float const fDepth = c.m_vSecond == qCVec3::Null ? 1.0f : 0.5f;
        // The radii sum to 1, so centres 0.5 apart overlap by 0.5 and coincident ones by 1. In the
        // 0.5 case the push of sphere 1 is (-1) x (-0.5) = +0.5 along x, and that of sphere 2 is
        // -0.5.
        EXPECT_EQ(v1[0].m_vPush, c.m_vFirstNormal * -fDepth) << c.m_szName;
        EXPECT_EQ(v2[0].m_vPush, c.m_vFirstNormal * fDepth) << c.m_szName;
    }
}

// Both static spheres overlap the moving one by 1 - 0.3 = 0.7. The callback of the first contact
// disables the sphere, and the search must stop there, before the second static sphere is tested.
TEST(qCPhysicEngine, ACallbackThatDisablesTheSphereEndsItsStep)
{
    qCPhysicEngine oEngine;
    qSPhysicTestListener oListener;
    oListener.m_bDisableSelf = true;
    qCDynamicSphere oSphere;
    oSphere.m_fGravityFactor = 0.0f;
    oSphere.SetOwner(&oSphere);
    oSphere.SetCollisionCall(tPhysicCollisionCall(&oListener, &qSPhysicTestListener::OnCollide));
    qCStaticSphere oFirst, oSecond;
    std::vector<qCCollisionInfo> vSecond;
    qSPhysicTestListener oSecondListener;
    oSecond.SetCollisionCall(tPhysicCollisionCall(&oSecondListener, &qSPhysicTestListener::OnCollide));
    oFirst.m_vCentre = qCVec3(0.3f, 0.0f, 0.0f);
    oSecond.m_vCentre = qCVec3(-0.3f, 0.0f, 0.0f);
    // The order of registration matters here: the first static sphere has to be met before the
    // second for the checks below to hold.
    oEngine.RegisterObject(oFirst);
    oEngine.RegisterObject(oSecond);
    ASSERT_TRUE(oEngine.RegisterObject(oSphere));
    oEngine.Update(PhysicTestTime(1.0f / 60.0f));
    EXPECT_EQ(oListener.m_vInfos.size(), 1u);
    EXPECT_TRUE(oSecondListener.m_vInfos.empty());
    EXPECT_FALSE(oSphere.IsEnabled());
    // The first contact is still delivered to both sides, although the moving sphere was disabled
    // during its half.
    EXPECT_TRUE(oFirst.m_bCollided);
    EXPECT_FALSE(oSecond.m_bCollided);
}

TEST(qCPhysicEngine, RepulseXZWithTheDepthConventionEndsTheOverlap)
{
    // Overlap 0.2 along x: the static sphere's push is n x depth, and leaving
    // by it in x and z makes the two just touch.
    qCPhysicEngine oEngine;
    qCStaticSphere oStatic;
    oStatic.m_vCentre = qCVec3(0.0f, 0.0f, 0.0f);
    struct qSRepulse
    {
        qCStaticSphere* m_p;
        // The factor 1 applies the whole overlap at once, so one contact is enough to separate the
        // two.
        void On(qCCollisionInfo const& a_ro) { m_p->RepulseXZFromCollision(a_ro, 1.0f); }
    } oRepulse{&oStatic};
    oStatic.SetCollisionCall(tPhysicCollisionCall(&oRepulse, &qSRepulse::On));
    qCDynamicSphere oSphere;
    oSphere.m_fGravityFactor = 0.0f;
    // Both centres end up at height 0.3, so the normal lies wholly in x and the overlap is 1 - 0.8
    // = 0.2. A difference in height would leave part of it in y, which an XZ repulsion does not
    // resolve.
    oSphere.m_vPosition = qCVec3(0.8f, 0.3f, 0.0f);
    oSphere.SetOwner(&oSphere);
    oStatic.m_vCentre = qCVec3(0.0f, 0.3f, 0.0f);
    oEngine.RegisterObject(oStatic);
    ASSERT_TRUE(oEngine.RegisterObject(oSphere));
    oEngine.Update(PhysicTestTime(1.0f / 60.0f));
    // The push of the static sphere is +0.2 along x and it moves the opposite way, from 0 to -0.2.
    // The distance becomes 0.8 + 0.2 = 1, the sum of the radii.
    EXPECT_NEAR(oStatic.m_vCentre.m_fX, -0.2f, 1e-6f);
    EXPECT_EQ(oStatic.m_vCentre.m_fY, 0.3f);
    EXPECT_NEAR((oSphere.m_vPosition - oStatic.m_vCentre).GetNorm(), 1.0f, 1e-6f);
}

// Plays one scene with the plain lists and once more with a quad tree, then compares all contacts.
// Normals are compared without tolerance, so the partitioning may change which pairs are examined
// but not the motion or the result.
TEST(qCPhysicEngine, APartitioningGivesTheSameContactsAsThePlainLists)
{
    // Objects appear as indices into vpAll, because the two runs create their own objects and
    // addresses could not be compared. A tuple also brings the ordering that the sort needs.
    typedef std::tuple<int, int, int, float, float, float> tContact;   // frame, self, other, normal
    auto Run = [](bool a_bTree) -> std::vector<tContact> {
        // Declared before the engine and so destroyed after it: the engine still takes its agents
        // out of the tree when it goes. The boxes and spheres come later and unregister themselves
        // first.
        std::unique_ptr<qCQuadTree3> pTree;
        qCPhysicEngine oEngine;
        if (a_bTree)
        {
            pTree = std::make_unique<qCQuadTree3>(qSPhysicAgentKind::Count);
            pTree->SetRootBounding(qCBox2(qCVec2(-32.0f, -32.0f), qCVec2(32.0f, 32.0f)));
            oEngine.SetPartitioning(pTree.get());
        }
        // Held by pointer so that growing the vector does not move a box the engine already lists
        // by address.
        std::vector<std::unique_ptr<qCStaticOBox>> vpBoxes;
        std::vector<qIPhysicalObject const*> vpAll;
        for (int i = 0; i < 6; ++i)
        {
            vpBoxes.push_back(std::make_unique<qCStaticOBox>(
                PhysicTestBox(qCVec3(i * 3.0f - 8.0f, -0.5f, (i % 3) * 2.0f), qCVec3(1.5f, 0.5f, 1.0f))));
            oEngine.RegisterObject(*vpBoxes.back());
            vpAll.push_back(vpBoxes.back().get());
        }
        qCStaticSphere oStatic;
        oStatic.m_vCentre = qCVec3(1.0f, 0.5f, 1.0f);
        oEngine.RegisterObject(oStatic);
        vpAll.push_back(&oStatic);
        qCStaticOCylinder oCylinder;
        oCylinder.SetPosition(qCVec3(-3.0f, 0.5f, 3.0f));
        oEngine.RegisterObject(oCylinder);
        vpAll.push_back(&oCylinder);
        std::vector<qCCollisionInfo> vLog;
        std::vector<std::unique_ptr<qCPhysicTestSphere>> vpSpheres;
        for (int i = 0; i < 24; ++i)
        {
            auto p = std::make_unique<qCPhysicTestSphere>();
            p->m_pLog = &vLog;
            // Each sphere is its own owner, so spheres can meet one another as well as the static
            // shapes.
            p->m_pOwner = p.get();
            p->m_fRadius = 0.3f + 0.05f * (i % 4);
            p->m_vPosition = qCVec3((i % 6) * 1.7f - 6.0f, 1.0f + (i % 5) * 0.4f, (i / 6) * 1.1f - 0.5f);
            // Start values come from integer formulas of i, so both runs begin identically. For
            // example i = 1 gives radius 0.35 and velocity (7 % 5 - 2, 0, 3 - 2) = (0, 0, 1).
            p->m_vVelocity = qCVec3(((i * 7) % 5) - 2.0f, 0.0f, ((i * 3) % 5) - 2.0f);
            EXPECT_TRUE(oEngine.RegisterObject(*p)) << i;
            // The raw pointer has to be stored before the move on the next line, which leaves p
            // empty. The sphere itself keeps its address.
            vpAll.push_back(p.get());
            vpSpheres.push_back(std::move(p));
        }
        std::vector<tContact> vContacts;
        for (int iFrame = 0; iFrame < 90; ++iFrame)
        {
            vLog.clear();
            oEngine.Update(PhysicTestTime(1.0f / 60.0f));
            for (qCCollisionInfo const& o : vLog)
            {
                int const iSelf = static_cast<int>(std::find(vpAll.begin(), vpAll.end(), o.m_pSelf) - vpAll.begin());
                int const iOther = static_cast<int>(std::find(vpAll.begin(), vpAll.end(), o.m_pOther) - vpAll.begin());
                vContacts.emplace_back(iFrame, iSelf, iOther, o.m_vNormal.m_fX, o.m_vNormal.m_fY, o.m_vNormal.m_fZ);
            }
        }
        // A tree may report the contacts of a frame in another order than the lists do; sorting
        // leaves only the set of contacts to compare.
        std::sort(vContacts.begin(), vContacts.end());
        return vContacts;
    };
    std::vector<tContact> const vPlain = Run(false);
    std::vector<tContact> const vTree = Run(true);
    // Guards against two empty or nearly empty runs that would agree without showing anything.
    EXPECT_GT(vPlain.size(), 100u);
    EXPECT_EQ(vPlain, vTree);
}

// Casts along segments with known entry points, through the engine and through an explicit agent,
// which have to agree. Only static boxes count as hits: the sphere at x = 2 lies on the first ray
// in front of both boxes and is passed over.
TEST(qCPhysicEngine, RayCastsHitOnlyStaticBoxesNearerFirst)
{
    qCPhysicEngine oPlain;
    EXPECT_EQ(oPlain.CreateRayCastAgent(), nullptr);
    // The null last argument shows that the entry fraction is optional.
    EXPECT_EQ(oPlain.RayCast(qCVec3::Null, qCVec3(20.0f, 0.0f, 0.0f), nullptr), nullptr);

    qCQuadTree3 oTree(qSPhysicAgentKind::Count);
    oTree.SetRootBounding(qCBox2(qCVec2(-32.0f, -32.0f), qCVec2(32.0f, 32.0f)));
    qCPhysicEngine oEngine;
    oEngine.SetPartitioning(&oTree);
    qCStaticOBox oNear = PhysicTestBox(qCVec3(5.0f, 0.0f, 0.0f), qCVec3(0.5f, 0.5f, 0.5f));
    qCStaticOBox oFar = PhysicTestBox(qCVec3(10.0f, 0.0f, 0.0f), qCVec3(0.5f, 0.5f, 0.5f));
    // A turned box: its frame matters (entered at x = 15 - 1 along the ray).
    qCStaticOBox oTurned = PhysicTestBox(qCVec3(15.0f, 0.0f, 5.0f), qCVec3(0.5f, 0.5f, 1.0f));
    // Row 2 becomes (1, 0, 0), so the local z axis, with half length 1, runs along world x and the
    // box spans 14 to 16. If the rotation were ignored, the ray would enter at 14.5 and t would be
    // 0.725 instead of 0.7.
    oTurned.m_mTransform.m_af[0][0] = 0.0f;
    oTurned.m_mTransform.m_af[0][2] = -1.0f;
    oTurned.m_mTransform.m_af[2][0] = 1.0f;
    oTurned.m_mTransform.m_af[2][2] = 0.0f;
    qCStaticSphere oSphere;
    oSphere.m_vCentre = qCVec3(2.0f, 0.0f, 0.0f);
    qCStaticOCylinder oCylinder;
    oCylinder.SetPosition(qCVec3(2.0f, 0.0f, 3.0f));
    // Registered far first: the order of the walk must not decide.
    oEngine.RegisterObject(oFar);
    oEngine.RegisterObject(oNear);
    oEngine.RegisterObject(oTurned);
    oEngine.RegisterObject(oSphere);
    oEngine.RegisterObject(oCylinder);

    struct
    {
        char const* m_szName;
        qCVec3 m_vFrom, m_vTo;
        qIPhysicalObject const* m_pHit;
        // Fraction of the whole segment, not a distance. The near box begins at x = 4.5, giving
        // 4.5 / 20 = 0.225; from the other end the far box begins at 10.5, 9.5 along the way,
        // giving 0.475.
        float m_fT;
    } const aCases[] = {
        {"through both boxes: the nearer", qCVec3(0.0f, 0.0f, 0.0f), qCVec3(20.0f, 0.0f, 0.0f), &oNear, 4.5f / 20.0f},
        {"backwards: the other one first", qCVec3(20.0f, 0.0f, 0.0f), qCVec3(0.0f, 0.0f, 0.0f), &oFar, 9.5f / 20.0f},
        {"only a sphere and a cylinder on the way", qCVec3(2.0f, -5.0f, 0.0f), qCVec3(2.0f, 5.0f, 3.0f), nullptr, -1.0f},
        {"the turned box in its own frame", qCVec3(0.0f, 0.0f, 5.0f), qCVec3(20.0f, 0.0f, 5.0f), &oTurned, 14.0f / 20.0f},
    };
    for (auto const& c : aCases)
    {
        // Starts at a value no hit can give, so a miss that wrote to t would show up.
        float t = -1.0f;
        EXPECT_EQ(oEngine.RayCast(c.m_vFrom, c.m_vTo, &t), c.m_pHit) << c.m_szName;
        EXPECT_NEAR(t, c.m_fT, 1e-6f) << c.m_szName;
        qCRayCastAgent* const pAgent = oEngine.CreateRayCastAgent();
        ASSERT_NE(pAgent, nullptr);
        float t2 = -1.0f;
        EXPECT_EQ(pAgent->RayCast(c.m_vFrom, c.m_vTo, &t2), c.m_pHit) << c.m_szName;
        EXPECT_EQ(t2, t) << c.m_szName;
        // Given back to another engine every other time: it goes through its own.
        (&c - aCases) % 2 ? oPlain.DestroyRayCastAgent(pAgent) : oEngine.DestroyRayCastAgent(pAgent);
    }
    unsigned int const uAgents = oTree.GetAgentCount();
    // The five registered shapes are all that is left: each cast and each explicit agent must have
    // taken its own entry out of the tree again.
    EXPECT_EQ(uAgents, 5u);   // temporary agents all gone
    EXPECT_EQ(oEngine.m_vpRayCastAgents.GetLength(), 0u);
}

TEST(qCPhysicEngine, UnsafeInputsAndLifetimesAreHandled)
{
    // Radius not positive: refused (its sub-steps would have no length).
    for (float const fRadius : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()})
    {
        qCPhysicEngine oEngine;
        qCDynamicSphere oSphere;
        oSphere.m_fRadius = fRadius;
        // A refusal must leave no trace: the sphere gets no engine and the list stays empty. NaN
        // belongs here too, as it is not greater than zero.
        EXPECT_FALSE(oEngine.RegisterObject(oSphere)) << fRadius;
        EXPECT_EQ(oSphere.GetEngine(), nullptr);
        EXPECT_EQ(oEngine.m_vpDynamicSpheres.GetLength(), 0u);
    }
    // Mass not positive: no drag. A non-finite velocity or a huge delta ends the frame.
    {
        qCPhysicEngine oEngine;
        qCDynamicSphere oNoMass, oNaN, oTiny;
        // Drag divides by the mass, so zero needs its own path. The velocity then stays exactly
        // 10, and 0.5 s of it gives x = 5; the tolerance covers the sum of about eleven sub-steps.
        oNoMass.m_fMass = 0.0f;
        oNoMass.m_fGravityFactor = 0.0f;
        oNoMass.m_vVelocity = qCVec3(10.0f, 0.0f, 0.0f);
        oNaN.m_vVelocity = qCVec3(std::numeric_limits<float>::quiet_NaN(), 0.0f, 0.0f);
        // A step here lasts about 0.95e-20 / 50 = 1.9e-22 s, too little to change 0.5 in a float,
        // so the remaining time would never shrink. Only c_uMaxSubStepsPerFrame ends such a frame.
        oTiny.m_fRadius = 1e-20f;
        oTiny.m_vVelocity = qCVec3(50.0f, 0.0f, 0.0f);
        for (qCDynamicSphere* p : {&oNoMass, &oNaN, &oTiny})
        {
            p->m_fSleepThreshold = -3.0f;
            ASSERT_TRUE(oEngine.RegisterObject(*p));
        }
        oEngine.Update(PhysicTestTime(0.5f));
        EXPECT_EQ(oNoMass.m_vVelocity, qCVec3(10.0f, 0.0f, 0.0f));
        EXPECT_NEAR(oNoMass.m_vPosition.m_fX, 5.0f, 1e-4f);
        // There is nothing to compare afterwards; the call just has to return instead of stepping
        // through 1e30 seconds.
        oEngine.Update(PhysicTestTime(1e30f));
    }
    // Destroyed while registered: the engine forgets it, agent included.
    {
        qCQuadTree3 oTree(qSPhysicAgentKind::Count);
        qCPhysicEngine oEngine;
        oEngine.SetPartitioning(&oTree);
        {
            qCDynamicSphere oSphere;
            qCStaticSphere oStatic;
            qCGrindBar oBar;
            ASSERT_TRUE(oEngine.RegisterObject(oSphere));
            oEngine.RegisterObject(oStatic);
            oEngine.RegisterObject(oBar);
            // Three objects are registered but only two agents exist: the grind bar takes none in
            // the partitioning.
            EXPECT_EQ(oTree.GetAgentCount(), 2u);
            // If the copy kept the agent pointer, the destructors of both spheres would try to
            // release the same agent.
            qCDynamicSphere oCopy(oSphere);   // a copy is not registered
            EXPECT_EQ(oCopy.GetEngine(), nullptr);
            EXPECT_EQ(oCopy.m_pAgent, nullptr);
        }
        EXPECT_EQ(oEngine.m_vpDynamicSpheres.GetLength(), 0u);
        EXPECT_EQ(oEngine.m_vpStaticSpheres.GetLength(), 0u);
        EXPECT_EQ(oEngine.m_vpGrindBars.GetLength(), 0u);
        EXPECT_EQ(oTree.GetAgentCount(), 0u);
        // Any pointer left in the lists would now refer to a destroyed object and be used here.
        oEngine.Update(PhysicTestTime(0.1f));
    }
    // The engine destroyed first: its objects forget it.
    {
        // The tree and the objects are declared outside the inner scope, so that they outlive the
        // engine.
        qCQuadTree3 oTree(qSPhysicAgentKind::Count);
        qCDynamicSphere oSphere;
        qCStaticOBox oBox;
        qCGrindBar oBar;
        qCRayCastAgent* pRay = nullptr;
        {
            auto pEngine = std::make_unique<qCPhysicEngine>();
            pEngine->SetPartitioning(&oTree);
            ASSERT_TRUE(pEngine->RegisterObject(oSphere));
            pEngine->RegisterObject(oBox);
            pEngine->RegisterObject(oBar);
            pRay = pEngine->CreateRayCastAgent();
            ASSERT_NE(pRay, nullptr);
            // Destroyed before pEngine's target at the end of the scope. Had it taken over the
            // lists, its destructor would unregister objects that belong to the other engine.
            qCPhysicEngine const oCopy(*pEngine);   // settings only
            EXPECT_EQ(oCopy.m_vpDynamicSpheres.GetLength(), 0u);
            EXPECT_EQ(oCopy.GetPartitioning(), nullptr);
        }
        EXPECT_EQ(oSphere.GetEngine(), nullptr);
        EXPECT_EQ(oSphere.m_pAgent, nullptr);
        EXPECT_EQ(oBox.GetEngine(), nullptr);
        EXPECT_EQ(oBar.m_pBarEngine, nullptr);
        // A ray-cast agent too: out of the partitioning, it finds nothing and
        // is its owner's to delete.
        EXPECT_EQ(pRay->m_pEngine, nullptr);
        EXPECT_EQ(pRay->RayCast(qCVec3::Null, qCVec3(1.0f, 0.0f, 0.0f), nullptr), nullptr);
        EXPECT_EQ(oTree.GetAgentCount(), 0u);
        // With its engine gone there is nothing left to pass the agent to, so the caller deletes
        // it directly.
        delete pRay;
    }
    // A static sphere without an agent: nothing to update.
    qCStaticSphere oLone;
    oLone.UpdatePartitioningAgent();
    // Unregistering what another engine holds changes nothing.
    qCPhysicEngine oA, oB;
    qCStaticSphere oHeld;
    oA.RegisterObject(oHeld);
    oB.UnregisterObject(oHeld);
    // The object's own link and oA's list are checked together, since a half-done removal would
    // leave them contradicting each other.
    EXPECT_EQ(oHeld.GetEngine(), &oA);
    EXPECT_EQ(oA.m_vpStaticSpheres.GetLength(), 1u);
}

TEST(qCPhysicEngine, StaticHelpersAnswerAsTheirGeometry)
{
    qCVec3 const a(0, 0, 0), b(1, 0, 0), c(0, 0, 1);   // n = (a - b) x (a - c) = (0, -1, 0)
    // With a at the origin the test reduces to n . p > 0: here (-1) x (-1) = 1, in the next line
    // -1, and for the point in the plane 0.
    EXPECT_TRUE(qCPhysicEngine::HalfSpaceTest(qCVec3(0, -1, 0), a, b, c));
    EXPECT_FALSE(qCPhysicEngine::HalfSpaceTest(qCVec3(0, 1, 0), a, b, c));
    EXPECT_FALSE(qCPhysicEngine::HalfSpaceTest(qCVec3(3, 0, 3), a, b, c));   // on the plane: not strictly
    float t = -1.0f;
    // The normal has length 5, so it need not be a unit vector. The line crosses y = 0 halfway, at
    // (2, 0, 0), exactly one radius from the centre.
    EXPECT_TRUE(qCPhysicEngine::IntersectionLineCircle(qCVec3(2, -1, 0), qCVec3(2, 1, 0), qCVec3::Null,
                                                       qCVec3(0, 5, 0), 2.0f, 0.01f, t));
    EXPECT_FLOAT_EQ(t, 0.5f);
    // The crossing (1, 0, 0) lies inside the circle but 1 away from its edge, far beyond the
    // tolerance of 0.01: the edge is tested, not the disc.
    EXPECT_FALSE(qCPhysicEngine::IntersectionLineCircle(qCVec3(1, -1, 0), qCVec3(1, 1, 0), qCVec3::Null,
                                                        qCVec3(0, 1, 0), 2.0f, 0.01f, t));
    EXPECT_FALSE(qCPhysicEngine::IntersectionLineCircle(qCVec3(2, 0, -1), qCVec3(2, 0, 1), qCVec3::Null,
                                                        qCVec3(0, 1, 0), 2.0f, 0.01f, t));   // parallel
}

TEST(qCPhysicEngine, DebugDrawingFollowsTheSwitches)
{
    qCPhysicEngine oEngine;
    qCDynamicSphere oMoving, oFrozen;
    // Moved aside so that the two spheres can be told apart by position in the recorded text.
    oFrozen.m_vPosition = qCVec3(2, 0, 0);
    qCStaticOBox oBox = PhysicTestBox(qCVec3(0, -1, 0), qCVec3(1, 0.5f, 1));
    oBox.m_cDebugColor = qCColor(1.0f, 0.0f, 0.0f, 1.0f);
    qCGrindBar oBar;
    ASSERT_TRUE(oEngine.RegisterObject(oMoving));
    ASSERT_TRUE(oEngine.RegisterObject(oFrozen));
    oEngine.RegisterObject(oBox);
    oEngine.RegisterObject(oBar);
    // Sets the sleeping state directly, without running the frames that would lead to it.
    oFrozen.m_fSleepTimer = -1.0f;
    qCRecordingImRenderer oRenderer;
    qCDebugDrawInfo const oInfo;
    oEngine.DebugDraw(oRenderer, oInfo);
    EXPECT_EQ(oRenderer.Log(), "");   // objects are off by default
    oEngine.m_bObjectsImRDraw = true;
    oEngine.DebugDraw(oRenderer, oInfo);
    std::string const sState = oRenderer.Log();
    EXPECT_NE(sState.find("at (0|0|0) r0.5 c(0 1 0 1)"), std::string::npos) << sState;   // moving: green
    EXPECT_NE(sState.find("at (2|0|0) r0.5 c(0 1 1 1)"), std::string::npos) << sState;   // frozen: cyan
    oRenderer.Clear();
    // Without state colours the frozen sphere is drawn in its own white and no longer in cyan.
    oEngine.SetStateImRDraw(false);
    oEngine.DebugDraw(oRenderer, oInfo);
    std::string const sOwn = oRenderer.Log();
    EXPECT_NE(sOwn.find("at (2|0|0) r0.5 c(1 1 1 1)"), std::string::npos) << sOwn;      // its own colour
    EXPECT_NE(sOwn.find("c(1 0 0 1)"), std::string::npos) << sOwn;                      // the box
    oRenderer.Clear();
    // The object switch is still on from above, so an empty log shows that this one overrides it.
    oEngine.m_bDebugDraw = false;
    oEngine.DebugDraw(oRenderer, oInfo);
    EXPECT_EQ(oRenderer.Log(), "");
}

// Takes one engine through a second tree, no tree at all and back to the first, checking agent
// counts, contacts and a ray cast after each move. Contacts go on without a partitioning, through
// the plain lists, while ray casts then find nothing.
TEST(qCPhysicEngine, ChangingThePartitioningMovesTheRegisteredObjects)
{
    auto pFirst = std::make_unique<qCQuadTree3>(qSPhysicAgentKind::Count);
    qCQuadTree3 oSecond(qSPhysicAgentKind::Count);
    qCPhysicEngine oEngine;
    oEngine.SetPartitioning(pFirst.get());
    qCDynamicSphere oSphere;
    oSphere.m_fGravityFactor = 0.0f;
    oSphere.m_fSleepThreshold = -3.0f;
    oSphere.SetOwner(&oSphere);
    qCStaticSphere oTouched;
    oTouched.m_vCentre = qCVec3(0.0f, 0.0f, 0.5f);
    // Spans x from 0.3 to 0.7 and so reaches into the sphere of radius 0.5 at the origin. Only its
    // being disabled prevents a contact, and that state has to survive each new agent.
    qCStaticOBox oDisabled = PhysicTestBox(qCVec3(0.5f, 0.0f, 0.0f), qCVec3(0.2f));
    oDisabled.SetEnabled(false);
    qCStaticOBox oAimed = PhysicTestBox(qCVec3(5.0f, 0.0f, 0.0f), qCVec3(0.5f));   // out of the sphere's reach
    ASSERT_TRUE(oEngine.RegisterObject(oSphere));
    oEngine.RegisterObject(oTouched);
    oEngine.RegisterObject(oDisabled);
    oEngine.RegisterObject(oAimed);
    // A ray-cast agent made in the first partitioning moves with the objects.
    qCRayCastAgent* const pRay = oEngine.CreateRayCastAgent();
    ASSERT_NE(pRay, nullptr);
    qCVec3 const vFrom(3.0f, 0.0f, 0.0f), vTo(7.0f, 0.0f, 0.0f);
    // Four objects and the ray-cast agent; the disabled box holds an agent too.
    ASSERT_EQ(pFirst->GetAgentCount(), 5u);
    // Into another partitioning, out of any, and back: the contacts and the
    // casts stay the same each time.
    struct
    {
        qIPartitioning* m_pPartitioning;
        // Agent counts expected in pFirst and oSecond after the switch: all five in the current
        // tree and none in the other.
        unsigned int m_uFirst, m_uSecond;
    } const aSteps[] = {{&oSecond, 0, 5}, {nullptr, 0, 0}, {pFirst.get(), 5, 0}};
    for (auto const& c : aSteps)
    {
        oEngine.SetPartitioning(c.m_pPartitioning);
        EXPECT_EQ(pFirst->GetAgentCount(), c.m_uFirst);
        EXPECT_EQ(oSecond.GetAgentCount(), c.m_uSecond);
        EXPECT_EQ(oSphere.m_pAgent != nullptr, c.m_pPartitioning != nullptr);
        // Cleared before each Update, so that a contact from the previous step cannot pass for one
        // from this step.
        oSphere.m_bCollided = oTouched.m_bCollided = false;
        oEngine.Update(PhysicTestTime(0.01f));
        EXPECT_TRUE(oSphere.m_bCollided) << c.m_uSecond;
        EXPECT_TRUE(oTouched.m_bCollided) << c.m_uSecond;
        EXPECT_FALSE(oDisabled.m_bCollided) << c.m_uSecond;
        float t = -1.0f;
        EXPECT_EQ(pRay->RayCast(vFrom, vTo, &t), c.m_pPartitioning ? &oAimed : nullptr) << c.m_uSecond;
        // The box begins at x = 4.5 and the ray at 3 with length 4, so t = 1.5 / 4 = 0.375.
        // Without a partitioning t keeps its -1.
        EXPECT_FLOAT_EQ(t, c.m_pPartitioning ? 1.5f / 4.0f : -1.0f) << c.m_uSecond;
    }
    // Nothing of the engine's stays behind in a partitioning it left, which
    // may then go.
    oEngine.SetPartitioning(&oSecond);
    EXPECT_EQ(pFirst->GetAgentCount(), 0u);
    // Valid only because the engine has already moved to oSecond; while it still used this tree,
    // its agents would be left pointing into freed memory.
    pFirst.reset();
    EXPECT_EQ(pRay->RayCast(vFrom, vTo, nullptr), &oAimed);
    oEngine.DestroyRayCastAgent(pRay);
    oEngine.UnregisterObject(oAimed);
    oEngine.UnregisterObject(oTouched);
    oEngine.UnregisterObject(oDisabled);
    oEngine.UnregisterObject(oSphere);
    EXPECT_EQ(oSecond.GetAgentCount(), 0u);
}

TEST(qCPhysicEngine, AVelocityThatIsNotANumberStopsTheSphereWhereItIs)
{
    // 3e38 is itself finite, but its square overflows a float, so the computed speed becomes
    // infinite. Checking the components alone would miss it.
    for (float const f : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), 3e38f})
    {
        qCPhysicEngine oEngine;
        qCDynamicSphere oSphere;
        oSphere.m_fGravityFactor = 0.0f;
        oSphere.m_fSleepThreshold = -3.0f;
        oSphere.m_vPosition = qCVec3(1.0f, 2.0f, 3.0f);
        oSphere.m_vVelocity = qCVec3(f, f, 0.0f);
        ASSERT_TRUE(oEngine.RegisterObject(oSphere));
        oEngine.Update(PhysicTestTime(0.1f));
        // The position must be spared before anything else: once NaN is added to it, no later
        // velocity could bring it back.
        EXPECT_EQ(oSphere.m_vPosition, qCVec3(1.0f, 2.0f, 3.0f)) << f;
        EXPECT_EQ(oSphere.m_vVelocity, qCVec3::Null) << f;
        // A later good velocity moves it again.
        oSphere.SetSpeed(qCVec3(1.0f, 0.0f, 0.0f));
        oEngine.Update(PhysicTestTime(0.1f));
        // 0.1 s at speed 1 leads to nearly 1.1; the lower bound of 1.05 leaves room for drag.
        EXPECT_GT(oSphere.m_vPosition.m_fX, 1.05f) << f;
        EXPECT_TRUE(std::isfinite(oSphere.m_vPosition.m_fX)) << f;
    }
}
