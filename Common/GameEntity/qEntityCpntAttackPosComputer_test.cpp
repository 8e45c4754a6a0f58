// The attack-position computer and the look-at component: what they publish
// or turn to from the positions of their entity and its target.
#include "Common/GameEntity/qEntityCpntGpn_testutil.h"

#include "Common/GameEntity/qEntityCpntAttackPosComputer.h"
#include "Common/GameEntity/qEntityCpntGpnDetector.h"
#include "Common/GameEntity/qEntityCpntLookAt.h"
#include "Common/Math/qGlobalPositioningNode.h"

#include <cmath>

namespace qEntityCpntAttackPosTest
{
// The last value of each id the computer publishes, and the has-target log.
struct AttackPosCatch
{
    // Records what the computer publishes and compares it with positions worked out by hand, then
    // drives a look-at component from test publishers and checks the heading it aims for.
    // AttackPosCatch puts one Tap on each of the five value signals. AttackPosField builds the
    // world: a test calls Start, spawns its targets and then calls On, so the values of the first
    // activation are caught too. LookAtField wires three publishers to the look-at's pickers, so a
    // test publishes by component name, steps the world and reads the angle.
    struct Tap
    {
        AttackPosCatch* m_pOwner;
        int m_iId;
        void On(qCEntityValueUnion const& a_ro)
        {
            // The five ids follow each other from 272381004, so the id is turned into an index by
            // subtraction: 272381007, has-target, lands in slot 3.
            m_pOwner->m_aLast[m_iId - 272381004] = a_ro;
            // Has-target is also logged in order, since the last value alone would hide a loss and
            // regain between two checks: "TFT" is found, lost, found.
            if (m_iId == 272381007)
                m_pOwner->m_sHasTarget += a_ro.m_bValue ? 'T' : 'F';
        }
    };
    // The signals are given the addresses of these taps, so the catch must stay where it is once
    // Attach has run.
    Tap m_aTaps[5];
    qCEntityValueUnion m_aLast[5];
    std::string m_sHasTarget;
    void Attach(qIEntityCpnt& a_ro)
    {
        for (int i = 0; i < 5; ++i)
        {
            m_aTaps[i] = Tap{this, 272381004 + i};
            a_ro.GrabValueSignal(272381004 + i)->Add(&m_aTaps[i], &Tap::On);
        }
    }
    qCVec3 AttackPos() const { return m_aLast[0].m_v3Value; }
    qCVec3 TargetPos() const { return m_aLast[1].m_v3Value; }
    qCVec3 Direction() const { return m_aLast[2].m_v3Value; }
    bool InRange() const { return m_aLast[4].m_bValue; }
};

// Attacker at the origin with a node, a detector "Det" (closest within 10)
// and the computer "A" (not auto, defaults); targets of radius 0.5.
struct AttackPosField
{
    // Sets up the kinds only; nothing is spawned until Start, so a test could still change
    // m_pSettings before then.
    AttackPosField()
    {
        m_pAttacker = &m_oWorld.AddGpnKind("Attacker", 0.5f);
        qCEntityCpntGpnDetectorSettings* const pDet = qCGpnTestWorld::AddCpnt<qCEntityCpntGpnDetectorSettings>(*m_pAttacker, "Det");
        pDet->m_eDetectionType = qSGpnDetectionType::Closest;
        pDet->m_oMaxRadiusPicker.m_oDefaultValue.SetValue(10.0f);
        m_pSettings = qCGpnTestWorld::AddCpnt<qCEntityCpntAttackPosComputerSettings>(*m_pAttacker, "A", false);
        // The picker finds the detector by component name, so this must match the "Det" given
        // above.
        m_pSettings->m_oDetectorPicker.m_oCpntName.SetName("Det"_qs);
        m_pTarget = &m_oWorld.AddGpnKind("Target", 0.5f);
    }
    void Start()
    {
        m_oWorld.Start();
        m_pA = m_oWorld.Spawn(*m_pAttacker, qCVec3());
        m_pCpnt = qCGpnTestWorld::Cpnt<qCEntityCpntAttackPosComputer>(*m_pA, "A");
        // Attached while the computer is still inactive, so the values published by its activation
        // are not missed.
        m_oCatch.Attach(*m_pCpnt);
    }
    void On() { qIEntityCpnt::SafeActivate(m_pCpnt); }

    // Members are destroyed in reverse order of declaration, so the world goes before the catch,
    // and values published while it is torn down still reach living taps.
    AttackPosCatch m_oCatch;                                   // outlives the entities' last values
    qCGpnTestWorld m_oWorld;
    qCEntitySettings* m_pAttacker;
    qCEntitySettings* m_pTarget;
    qCEntityCpntAttackPosComputerSettings* m_pSettings;
    qCEntity* m_pA = nullptr;
    qCEntityCpntAttackPosComputer* m_pCpnt = nullptr;
};

void ExpectVec(qCVec3 const& a_v, float a_fX, float a_fY, float a_fZ)
{
    EXPECT_NEAR(a_v.m_fX, a_fX, 1e-5f);
    EXPECT_NEAR(a_v.m_fY, a_fY, 1e-5f);
    EXPECT_NEAR(a_v.m_fZ, a_fZ, 1e-5f);
}
} // namespace qEntityCpntAttackPosTest

using namespace qEntityCpntAttackPosTest;

TEST(qCEntityCpntAttackPosComputer, EdgeCases)
{
    {
        SCOPED_TRACE("radius 0.5 at 3.0: u = 2.5, out of range, attack point 1.5 from T");
        AttackPosField f;
        f.Start();
        f.m_oWorld.Spawn(*f.m_pTarget, qCVec3(3.0f, 0.0f, 0.0f));
        f.On();
        EXPECT_EQ(f.m_oCatch.m_sHasTarget, "T");
        ExpectVec(f.m_oCatch.TargetPos(), 3.0f, 0.0f, 0.0f);
        ExpectVec(f.m_oCatch.Direction(), 1.0f, 0.0f, 0.0f);
        ExpectVec(f.m_oCatch.AttackPos(), 1.5f, 0.0f, 0.0f);
        EXPECT_FALSE(f.m_oCatch.InRange());
        // Within the band once it comes 2 from the edge.
        f.m_pA->SetPosition(qCVec3(0.6f, 0.0f, 0.0f));
        // The computer reads the new position only in its step. The distance is now 3 - 0.6 = 2.4,
        // so u = 1.9, which lies between 0 and 2.
        f.m_oWorld.Step();
        EXPECT_TRUE(f.m_oCatch.InRange());
    }
    {
        SCOPED_TRACE("inside the target's radius: u = 0, in range, attack point still r + 1 from T");
        AttackPosField f;
        f.Start();
        f.m_oWorld.Spawn(*f.m_pTarget, qCVec3(0.0f, 0.0f, 0.2f));
        f.On();
        // The distance 0.2 less the radius 0.5 is negative and stops at 0, which the default
        // minimum of 0 still accepts.
        EXPECT_TRUE(f.m_oCatch.InRange());
        // A distance of 0.2 is enough for a unit direction (0, 0, 1), so the point is 0.2 - 1.5 =
        // -1.3, on the far side of the attacker.
        ExpectVec(f.m_oCatch.AttackPos(), 0.0f, 0.0f, -1.3f);
    }
    {
        SCOPED_TRACE("straight above: direction nearly zero, attack point about T");
        AttackPosField f;
        f.Start();
        f.m_oWorld.Spawn(*f.m_pTarget, qCVec3(0.0f, 4.0f, 0.001f));
        f.On();
        // The horizontal offset 0.001 has a square of 1e-6, under the 3e-6 limit, so the direction
        // stays (0, 0, 0.001) and is not scaled to length 1.
        EXPECT_LT(f.m_oCatch.Direction().GetSquareNorm(), 3e-6f);
        ExpectVec(f.m_oCatch.AttackPos(), 0.0f, 4.0f, 0.001f - 0.001f * 1.5f);
        // The height of 4 does not count towards the distance, so u is 0.
        EXPECT_TRUE(f.m_oCatch.InRange());
    }
    {
        SCOPED_TRACE("a first node of a foreign owner: no target, even with an entity behind it");
        AttackPosField f;
        f.Start();
        qCGlobalPositioningNode oForeign;
        oForeign.m_v3Position = qCVec3(1.0f, 0.0f, 0.0f);
        oForeign.UpdatePosition();
        // At distance 1 this node comes before the real target at 3 in a closest-first detection,
        // and the computer does not go on to the second node.
        f.m_oWorld.m_pGpn->AddGpn(0, oForeign);
        f.m_oWorld.Spawn(*f.m_pTarget, qCVec3(3.0f, 0.0f, 0.0f));
        f.m_oWorld.Step();
        f.On();
        EXPECT_EQ(f.m_oCatch.m_sHasTarget, "");                // no change of target, so no has-target value
        EXPECT_EQ(f.m_pCpnt->GetTarget(), nullptr);
        // With no target, the published attack point is the attacker's own position, here the
        // origin.
        ExpectVec(f.m_oCatch.AttackPos(), 0.0f, 0.0f, 0.0f);
        // The node is declared after the field and so destroyed before it; it is taken out of the
        // world while it still exists.
        f.m_oWorld.m_pGpn->RemoveGpn(0, oForeign);
    }
}

TEST(qCEntityCpntAttackPosComputer, KeepsItsTargetUntilItsNodeComponentStops)
{
    AttackPosField f;
    f.Start();
    qCEntity* const pFar = f.m_oWorld.Spawn(*f.m_pTarget, qCVec3(5.0f, 0.0f, 0.0f));
    f.On();
    EXPECT_EQ(f.m_oCatch.m_sHasTarget, "T");
    // A closer one does not take the target away.
    qCEntity* const pNear = f.m_oWorld.Spawn(*f.m_pTarget, qCVec3(-2.0f, 0.0f, 0.0f));
    f.m_oWorld.Step();
    // While a target is held the detector is not asked again, so the one at distance 2 goes
    // unnoticed.
    ExpectVec(f.m_oCatch.TargetPos(), 5.0f, 0.0f, 0.0f);
    // The target's node component stops: has-target false at once, then the near one at the next step.
    qIEntityCpnt::SafeDeactivate(qCGpnTestWorld::Cpnt<qIEntityCpnt>(*pFar, "Gpn"));
    EXPECT_EQ(f.m_oCatch.m_sHasTarget, "TF");
    // The deactivation handler publishes has-target only, so the last target position is still the
    // old one until a step runs.
    ExpectVec(f.m_oCatch.TargetPos(), 5.0f, 0.0f, 0.0f);
    f.m_oWorld.Step();
    EXPECT_EQ(f.m_oCatch.m_sHasTarget, "TFT");
    ExpectVec(f.m_oCatch.TargetPos(), -2.0f, 0.0f, 0.0f);
    EXPECT_EQ(f.m_pCpnt->GetTarget(), qCGpnTestWorld::Cpnt<qCEntityCpntGpn>(*pNear, "Gpn"));
    // Deactivation drops the target and publishes the no-target values.
    qIEntityCpnt::SafeDeactivate(f.m_pCpnt);
    // Deactivating the computer changes the target to null, which adds one more F to the log.
    EXPECT_EQ(f.m_oCatch.m_sHasTarget, "TFTF");
    // The no-target position is that of the attacker, which stands at the origin.
    ExpectVec(f.m_oCatch.TargetPos(), 0.0f, 0.0f, 0.0f);
    // No listener may be left behind on the near target, or its later deactivation would call into
    // a computer that has dropped it.
    EXPECT_EQ(qCGpnTestWorld::Cpnt<qIEntityCpnt>(*pNear, "Gpn")->m_oDeactivatedSignal.GetCount(), 0u);
}

namespace qEntityCpntAttackPosTest
{
// An entity with publishers "Dir", "Pos", "Has" and the look-at "L" reading them.
struct LookAtField
{
    explicit LookAtField(bool a_bClamp = true)
    {
        qCEntitySettings& ro = m_oWorld.AddKind("Looker");
        for (char const* sz : {"Dir", "Pos", "Has"})
            qCGpnTestWorld::AddCpnt<qCEntityTestPublisherSettings>(ro, sz);
        qCEntityCpntLookAtSettings* const p = qCGpnTestWorld::AddCpnt<qCEntityCpntLookAtSettings>(ro, "L");
        // Each picker needs both the name of a publisher and the id of its value; the names here
        // must match those added above.
        for (auto [pPicker, sz] : {std::pair{&p->m_oLookDirValuePicker, "Dir"}, {&p->m_oTargetPosValuePicker, "Pos"},
                                  {&p->m_oHasTargetPosValuePicker, "Has"}})
        {
            pPicker->m_oCpntId.SetName(qCTStr<char>(sz));
            pPicker->m_iValueId = qCEntityTestPublisher::c_iValueId;
        }
        p->m_oTurnSettings.m_bClampToTarget = a_bClamp;
        m_oWorld.Start();
        // Placed away from the origin so that a target point and a direction cannot be mixed up
        // unnoticed, and facing -Z, a yaw of pi or -pi.
        m_pEntity = m_oWorld.Spawn(ro, qCVec3(1.0f, 0.0f, 1.0f), qCVec3(0.0f, 0.0f, -1.0f));
        m_pLook = qCGpnTestWorld::Cpnt<qCEntityCpntLookAt>(*m_pEntity, "L");
    }
    template <class V>
    void Publish(char const* a_szName, V const& a_v)
    {
        qCGpnTestWorld::Cpnt<qCEntityTestPublisher>(*m_pEntity, a_szName)->Publish(qCEntityValueUnion(a_v));
    }
    float Yaw() const { return m_pEntity->GetOrientation().ComputeAtXZAngle(); }

    qCGpnTestWorld m_oWorld{false};
    qCEntity* m_pEntity = nullptr;
    qCEntityCpntLookAt* m_pLook = nullptr;
};
} // namespace qEntityCpntAttackPosTest

TEST(qCEntityCpntLookAt, EdgeCases)
{
    float const fPi = 3.1415927f;
    {
        SCOPED_TRACE("activation keeps the facing; a zero direction keeps the target heading");
        LookAtField f;
        // The absolute value is compared because pi and -pi are the same heading, -Z.
        EXPECT_NEAR(std::fabs(f.m_pLook->m_oCurAngle.m_fTargetAngle), fPi, 1e-5f);
        f.Publish("Dir", qCVec3(1.0f, 0.0f, 0.0f));
        f.m_oWorld.Step();
        // This direction has no horizontal part, so the heading of +X set one step before must
        // stay the aim.
        f.Publish("Dir", qCVec3(0.0f, 3.0f, 0.0f));
        // Turning takes many steps: the target angle is set at once, but the entity's yaw needs
        // time to settle on it.
        for (int i = 0; i < 200; ++i)
            f.m_oWorld.Step();
        EXPECT_NEAR(f.m_pLook->m_oCurAngle.m_fTargetAngle, fPi / 2.0f, 1e-6f);
        EXPECT_NEAR(f.Yaw(), fPi / 2.0f, 1e-3f);
        EXPECT_EQ(f.m_pEntity->GetPosition().m_fX, 1.0f);
    }
    {
        SCOPED_TRACE("a target point at the entity keeps the heading; one straight above gives +pi/2");
        LookAtField f;
        f.Publish("Has", true);
        // Only 0.001 away from the entity at (1, 0, 1), which counts as being at the entity.
        f.Publish("Pos", qCVec3(1.0f, 0.0f, 1.001f));
        f.m_oWorld.Step();
        EXPECT_NEAR(std::fabs(f.m_pLook->m_oCurAngle.m_fTargetAngle), fPi, 1e-5f);
        f.Publish("Pos", qCVec3(1.0f, 5.0f, 1.0f));
        f.m_oWorld.Step();
        EXPECT_NEAR(f.m_pLook->m_oCurAngle.m_fTargetAngle, fPi / 2.0f, 1e-6f);
        // At a height of 5 the same small offset of 0.001 does count: it points to -X, so the
        // expected heading changes from pi/2 to -pi/2.
        f.Publish("Pos", qCVec3(0.999f, 5.0f, 1.0f));
        f.m_oWorld.Step();
        EXPECT_NEAR(f.m_pLook->m_oCurAngle.m_fTargetAngle, -fPi / 2.0f, 1e-6f);
        // Seen from (1, 0, 1) this point lies straight along +Z, a heading of 0, while the
        // direction published next would give -pi/2.
        f.Publish("Pos", qCVec3(1.0f, 0.0f, 4.0f));               // a real point: +Z
        f.Publish("Dir", qCVec3(-1.0f, 0.0f, 0.0f));              // ignored while the point is used
        f.m_oWorld.Step();
        EXPECT_NEAR(f.m_pLook->m_oCurAngle.m_fTargetAngle, 0.0f, 1e-6f);
    }
    {
        SCOPED_TRACE("a point or direction that is not a number keeps the heading, and later ones still turn it");
        LookAtField f;
        float const fInf = INFINITY;
        // Has-target has not been published yet, so this first bad value goes in through the
        // direction; the next two go in through the point.
        f.Publish("Dir", qCVec3(fInf, 0.0f, fInf));
        f.m_oWorld.Step();
        f.Publish("Has", true);
        f.Publish("Pos", qCVec3(fInf, 0.0f, 1.0f));
        f.m_oWorld.Step();
        f.Publish("Pos", qCVec3(std::nanf(""), 0.0f, 1.0f));
        f.m_oWorld.Step();
        EXPECT_NEAR(std::fabs(f.m_pLook->m_oCurAngle.m_fTargetAngle), fPi, 1e-5f);
        f.Publish("Pos", qCVec3(1.0f, 0.0f, 4.0f));
        for (int i = 0; i < 200; ++i)
            f.m_oWorld.Step();
        // Both the look-at's own angle and the entity's yaw are checked, since a value that is not
        // a number left in either would never settle.
        EXPECT_NEAR(f.m_pLook->m_oCurAngle.m_fCurAngle, 0.0f, 1e-3f);
        EXPECT_NEAR(f.Yaw(), 0.0f, 1e-3f);
    }
    {
        SCOPED_TRACE("without the clamp the entity overshoots and swings back");
        LookAtField f(false);
        f.Publish("Dir", qCVec3(1.0f, 0.0f, 0.0f));
        float fMax = -10.0f;
        for (int i = 0; i < 150; ++i)
        {
            f.m_oWorld.Step();
            float const a = f.Yaw();
            if (a > 0.0f && a > fMax)
                fMax = a;
        }
        EXPECT_GT(fMax, fPi / 2.0f + 1e-3f);
        EXPECT_NEAR(f.Yaw(), fPi / 2.0f, 0.05f);
    }
}
