// Group and pad steering: what each publishes per step from its inputs.
#include "Common/GameEntity/qEntityCpntGpn_testutil.h"

#include "Common/GameEntity/qEntityCpntGpnDetector.h"
#include "Common/GameEntity/qEntityCpntGroupSteering.h"
#include "Common/GameEntity/qEntityCpntPadSteering.h"

namespace qEntityCpntSteeringTest
{
// Counts and keeps the last Vec3 a signal carries.
struct SteeringCatch
{
    // Starts at a value no test expects, so a signal that was not received cannot pass for the
    // zero vector.
    qCVec3 m_v = qCVec3(9.0f, 9.0f, 9.0f);
    int m_iCount = 0;
    void On(qCEntityValueUnion const& a_ro)
    {
        // Reads the union as a Vec3 without checking its kind, so connect this only to signals
        // that carry one.
        m_v = a_ro.m_v3Value;
        ++m_iCount;
    }
};

// Kind "Agent" at the origin: node, detector "Det" (around, within 10) and
// group steering "G" of the type, with a maximum speed of 2.
struct GroupField
{
    // Takes a plain int so that types outside the valid range can be tried as well.
    explicit GroupField(int a_iType)
    {
        m_pAgent = &m_oWorld.AddGpnKind("Agent", 0.5f);
        qCGpnTestWorld::AddCpnt<qCEntityCpntGpnDetectorSettings>(*m_pAgent, "Det")->m_oMaxRadiusPicker.m_oDefaultValue.SetValue(10.0f);
        m_pGroup = qCGpnTestWorld::AddCpnt<qCEntityCpntGroupSteeringSettings>(*m_pAgent, "G");
        m_pGroup->m_eSteeringType = a_iType;
        // The tests compute their expected vectors with the same maximum speed of 2 and arrival
        // velocity of (0, 0, 1), so these values and the comparisons must change together.
        m_pGroup->m_oMaxSpeedValuePicker.m_oDefaultValue.SetValue(2.0f);
        m_pGroup->m_oArrivalSpeedValuePicker.m_oDefaultValue.SetValue(qCVec3(0.0f, 0.0f, 1.0f));
        m_pOther = &m_oWorld.AddGpnKind("Other", 0.5f);
    }
    void Start()
    {
        // Changes to the settings belong before this call, as the agent is spawned right after it.
        // The catcher is connected last, so it counts only what is published from then on.
        m_oWorld.Start();
        m_pEntity = m_oWorld.Spawn(*m_pAgent, qCVec3());
        m_pCpnt = qCGpnTestWorld::Cpnt<qCEntityCpntGroupSteering>(*m_pEntity, "G");
        m_pCpnt->GrabValueSignal(272972647)->Add(&m_oCatch, &SteeringCatch::On);
    }
    // What the agent's detector lists now, and the agent's own node.
    qCGpnPtrVector Detected() const
    {
        // Asks the detector afresh instead of reading the steering component's state. The order of
        // the result matters, as v[0] is taken as the node that seek, flee and the arrivals
        // follow.
        qCGpnPtrVector v;
        qCGpnTestWorld::Cpnt<qCEntityCpntGpnDetector>(*m_pEntity, "Det")->ComputeDetecteds(v, nullptr);
        return v;
    }
    qCGlobalPositioningNode const& Node() const { return qCGpnTestWorld::Cpnt<qCEntityCpntGpn>(*m_pEntity, "Gpn")->GetGpn(); }

    qCGpnTestWorld m_oWorld;
    qCEntitySettings* m_pAgent;
    qCEntitySettings* m_pOther;
    qCEntityCpntGroupSteeringSettings* m_pGroup;
    qCEntity* m_pEntity = nullptr;
    qCEntityCpntGroupSteering* m_pCpnt = nullptr;
    SteeringCatch m_oCatch;
};
} // namespace qEntityCpntSteeringTest

using namespace qEntityCpntSteeringTest;

// Checks the wiring rather than the steering formulas: the expected vectors come from the same
// steering functions, called with the component's own definition, node and detected list. Each
// type gets a fresh GroupField, so no entity or count carries over from one to the next.
TEST(qCEntityCpntGroupSteering, EdgeCases)
{
    // No neighbour: (0, 0, 0) at every step, whatever the type.
    for (int iType = -1; iType <= 8; ++iType)
    {
        SCOPED_TRACE(iType);
        GroupField f(iType);
        f.Start();
        for (int i = 1; i <= 3; ++i)
        {
            f.m_oWorld.Step();
            // The count equals the step number, so a zero result is published too, and exactly
            // once per step.
            EXPECT_EQ(f.m_oCatch.m_iCount, i);
            EXPECT_EQ(f.m_oCatch.m_v.GetSquareNorm(), 0.0f);
        }
    }
    // Seek, flee and the arrivals follow the first node the detector lists;
    // types outside 1-7 flee.
    struct
    {
        // The behaviour is named apart from the type because several types share one: -1 and 8 are
        // both expected to flee.
        int m_iType;
        char const* m_szBehaviour;
    } const aTypes[] = {{qSSteeringType::Seek, "seek"},     {qSSteeringType::Flee, "flee"},
                        {qSSteeringType::Arrival, "arrival"}, {qSSteeringType::ArrivalAtSpeed, "arrival at speed"},
                        {-1, "flee"},                       {8, "flee"}};
    for (auto const& t : aTypes)
    {
        SCOPED_TRACE(t.m_iType);
        GroupField f(t.m_iType);
        f.Start();
        // The two stand 3 and 4 units away, inside the detector's radius of 10, and in different
        // directions, so that following the wrong one gives another vector.
        f.m_oWorld.Spawn(*f.m_pOther, qCVec3(3.0f, 0.0f, 0.0f));
        f.m_oWorld.Spawn(*f.m_pOther, qCVec3(0.0f, 0.0f, -4.0f));
        f.m_oWorld.Step();
        qCGpnPtrVector const v = f.Detected();
        // Two entries also mean that the agent's own node is not among them.
        ASSERT_EQ(v.GetLength(), 2u);
        qCGlobalPositioningNode const& n = f.Node();
        qCSteeringDef const& d = f.m_pGroup->m_oSteeringDef;
        std::string const s = t.m_szBehaviour;
        // The last branch takes any name the others do not match, so a new behaviour needs its own
        // branch here.
        auto const fExpected = [&](qCVec3 const& a_vTarget) {
            return s == "seek" ? qSteeringSeek(d, n, a_vTarget, 2.0f)
                   : s == "flee" ? qSteeringFlee(d, n, a_vTarget, 2.0f)
                   : s == "arrival" ? qSteeringArrival(d, n, a_vTarget, 2.0f)
                                    : qSteeringArrivalAtSpeed(d, n, a_vTarget, 2.0f, qCVec3(0.0f, 0.0f, 1.0f));
        };
        qCVec3 const vFirst = fExpected(v[0]->m_v3Position);
        // A squared norm above 1e-4 puts the two answers more than 0.01 apart, far beyond the 1e-6
        // tolerance below, so a match with v[0] cannot be a match with v[1].
        ASSERT_GT((vFirst - fExpected(v[1]->m_v3Position)).GetSquareNorm(), 1e-4f);   // the two would differ
        EXPECT_NEAR(f.m_oCatch.m_v.m_fX, vFirst.m_fX, 1e-6f);
        EXPECT_NEAR(f.m_oCatch.m_v.m_fZ, vFirst.m_fZ, 1e-6f);
        // A maximum speed of 1e-7 gives the zero vector.
        f.m_pGroup->m_oMaxSpeedValuePicker.m_oDefaultValue.SetValue(1e-7f);
        // The speed was changed on the settings of an already spawned component, so it is linked
        // anew before the next step.
        f.m_pCpnt->Unlink();
        f.m_pCpnt->Link();
        f.m_oWorld.Step();
        EXPECT_EQ(f.m_oCatch.m_v.GetSquareNorm(), 0.0f);
    }
    // The four neighbour behaviours get every detected node; the other
    // entities move, so that alignment and evade have velocities to read.
    struct
    {
        int m_iType;
        qCVec3 (*m_pfBehaviour)(qCSteeringDef const&, qCGlobalPositioningNode const&, qCGpnPtrVector const&);
    } const aGroupTypes[] = {{qSSteeringType::Evade, &qSteeringEvade},
                             {qSSteeringType::Separation, &qSteeringSeparation},
                             {qSSteeringType::Cohesion, &qSteeringCohesion},
                             {qSSteeringType::Alignment, &qSteeringAlignement}};
    for (auto const& t : aGroupTypes)
    {
        SCOPED_TRACE(t.m_iType);
        GroupField f(t.m_iType);
        f.Start();
        // These start about 3.2 and 4.1 units away, well within the radius of 10.
        qCEntity* const pA = f.m_oWorld.Spawn(*f.m_pOther, qCVec3(3.0f, 0.0f, 1.0f));
        qCEntity* const pB = f.m_oWorld.Spawn(*f.m_pOther, qCVec3(-1.0f, 0.0f, -4.0f));
        pA->SetVelocity(qCVec3(0.0f, 0.0f, -2.0f));
        pB->SetVelocity(qCVec3(1.0f, 0.0f, 0.5f));
        f.m_oWorld.Step();
        f.m_oWorld.Step();
        qCGpnPtrVector const v = f.Detected();
        ASSERT_EQ(v.GetLength(), 2u);
        qCGlobalPositioningNode const& n = f.Node();
        qCSteeringDef const& d = f.m_pGroup->m_oSteeringDef;
        // Passes the whole list, where the types above take a single target position.
        qCVec3 const vExpected = t.m_pfBehaviour(d, n, v);
        for (auto const& o : aGroupTypes)                       // each behaviour gives its own answer here
        {
            if (o.m_iType != t.m_iType)
            {
                // A squared norm above 1e-6 means more than 0.001 apart, a thousand times the
                // tolerance below. If another behaviour gave nearly the same vector, the test
                // could not tell which one had run.
                ASSERT_GT((o.m_pfBehaviour(d, n, v) - vExpected).GetSquareNorm(), 1e-6f) << o.m_iType;
            }
        }
        EXPECT_NEAR(f.m_oCatch.m_v.m_fX, vExpected.m_fX, 1e-6f);
        EXPECT_NEAR(f.m_oCatch.m_v.m_fY, vExpected.m_fY, 1e-6f);
        EXPECT_NEAR(f.m_oCatch.m_v.m_fZ, vExpected.m_fZ, 1e-6f);
    }
    // Without a positioning-node component: zero even with neighbours.
    GroupField f(qSSteeringType::Seek);
    // No component has this name, so the picker finds no node; it is set before Start so that the
    // spawned agent is built with it.
    f.m_pGroup->m_oGpnPicker.m_oCpntName.SetName("Nothing"_qs);
    f.Start();
    f.m_oWorld.Spawn(*f.m_pOther, qCVec3(3.0f, 0.0f, 0.0f));
    f.m_oWorld.Step();
    EXPECT_EQ(f.m_oCatch.m_v.GetSquareNorm(), 0.0f);
    EXPECT_EQ(qSSteeringType::GetLabel(3), "Arrival At Speed"_qs);
    // An index without a label gives an empty string.
    EXPECT_EQ(qSSteeringType::GetLabel(8).GetLength(), 0u);
}

// ComputeSteering is static and takes all its inputs as arguments, so these cases need no world or
// entity. The result is the wanted velocity minus the current one, divided by the wanted speed.
TEST(qCEntityCpntPadSteering, EdgeCases)
{
    struct
    {
        char const* m_szWhat;
        // The pad's length picks the wanted speed: slow up to the slow ratio, fast from the fast
        // ratio, linear between. A length of 0.6 between 0.3 and 0.9 is half way, so 2 + 0.5 x 3 =
        // 3.5.
        float m_fSlowRatio, m_fFastRatio;
        qCVec3 m_vPad, m_vVelocity;
        float m_fSlow, m_fFast;
        // At the slow ratio the wanted velocity is 2 along z and the current one 1, which gives (2
        // - 1) / 2 = 0.5. With the stick at rest the wanted velocity is zero but the speed is
        // still 2, so (2, 0, 1) gives (-1, 0, -0.5).
        qCVec3 m_vExpected;
    } const aCases[] = {
        {"stick at rest while moving: -v / w", 0.3f, 0.9f, {0, 0, 0}, {2, 0, 1}, 2.0f, 5.0f, {-1.0f, 0, -0.5f}},
        {"equal ratios: the fast speed", 0.5f, 0.5f, {0.1f, 0, 0}, {0, 0, 0}, 2.0f, 5.0f, {1.0f, 0, 0}},
        {"at the slow ratio: the slow speed", 0.3f, 0.9f, {0, 0, 0.3f}, {0, 0, 1}, 2.0f, 5.0f, {0, 0, 0.5f}},
        {"at the fast ratio: the fast speed", 0.3f, 0.9f, {0.9f, 0, 0}, {0, 0, 0}, 2.0f, 5.0f, {1.0f, 0, 0}},
        {"half way: 3.5", 0.3f, 0.9f, {0.6f, 0, 0}, {0, 0, 0}, 2.0f, 5.0f, {1.0f, 0, 0}},
        {"the y component is normalised with the rest", 0.0f, 1.0f, {0, 0.8f, 0.6f}, {0, 0, 0}, 0.0f, 10.0f,
         {0, 0, 0.6f}},
        {"a wanted speed of 1e-7 or less: the plain difference", 0.3f, 0.9f, {1, 0, 0}, {3, 7, 0}, 0.0f, 0.0f,
         {-3.0f, 0, 0}},
    };
    for (auto const& c : aCases)
    {
        SCOPED_TRACE(c.m_szWhat);
        qCEntityCpntPadSteeringSettings o;
        o.m_fSlowPadRatio = c.m_fSlowRatio;
        o.m_fFastPadRatio = c.m_fFastRatio;
        qCVec3 const v = qCEntityCpntPadSteering::ComputeSteering(o, c.m_vPad, c.m_fSlow, c.m_fFast, c.m_vVelocity);
        EXPECT_NEAR(v.m_fX, c.m_vExpected.m_fX, 1e-6f);
        // Compared exactly: y must be zero even where the pad has a y of 0.8 or the velocity one
        // of 7.
        EXPECT_EQ(v.m_fY, 0.0f);
        EXPECT_NEAR(v.m_fZ, c.m_vExpected.m_fZ, 1e-6f);
    }
    // Divided by the wanted speed, to the last bit: 0.1 / 5 is not 0.1 x (1 / 5) in floats.
    qCEntityCpntPadSteeringSettings o;
    o.m_fSlowPadRatio = o.m_fFastPadRatio = 0.5f;                  // the fast speed, 5
    qCVec3 const v = qCEntityCpntPadSteering::ComputeSteering(o, qCVec3(0.0f, 0.0f, 0.0f), 2.0f, 5.0f, qCVec3(-0.1f, 0.0f, 0.0f));
    // Volatile makes the division happen at run time on float operands, so the compiler cannot
    // fold it into a constant.
    volatile float fDifference = 0.1f, fSpeed = 5.0f;
    EXPECT_EQ(v.m_fX, fDifference / fSpeed);
}

TEST(qCEntityCpntPadSteering, PublishesEveryStepFromItsPickers)
{
    qCGpnTestWorld w(false);
    qCEntitySettings& ro = w.AddKind("Pad");
    // Speeds and ratios are left at their defaults, so the expected 0.5 rests on a full stick
    // giving a default fast speed of 5.
    qCEntityCpntPadSteeringSettings* const p = qCGpnTestWorld::AddCpnt<qCEntityCpntPadSteeringSettings>(ro, "PS");
    p->m_oPadValuePicker.m_oDefaultValue.SetValue(qCVec3(0.0f, 0.0f, 1.0f));
    w.Start();
    qCEntity* const pEntity = w.Spawn(ro, qCVec3());
    SteeringCatch oCatch;
    qCGpnTestWorld::Cpnt<qIEntityCpnt>(*pEntity, "PS")->GrabValueSignal(265455012)->Add(&oCatch, &SteeringCatch::On);
    pEntity->SetVelocity(qCVec3(0.0f, 0.0f, 2.5f));
    w.Step();
    w.Step();
    // Two steps, two signals: one is published per step although the inputs stay the same.
    EXPECT_EQ(oCatch.m_iCount, 2);
    EXPECT_NEAR(oCatch.m_v.m_fZ, 0.5f, 1e-6f);                 // (5 - 2.5) / 5
}
