// The swipe attack on a field of positioning nodes: events and hits per
// activation and per target, the continuous mode, the hit point on the
// target's circle, foreign nodes, and an attack set off by its own death.
#include "Common/GameEntity/qEntityCpntGpn_testutil.h"

#include "Common/GameEntity/qEntityCpntBasicDamage.h"
#include "Common/GameEntity/qEntityCpntGpnDetector.h"
#include "Common/GameEntity/qEntityCpntHitPoint.h"
#include "Common/GameEntity/qEntityCpntHittable.h"
#include "Common/GameEntity/qEntityCpntSwipeAttack.h"
#include "Common/Math/qGlobalPositioningNode.h"

namespace qEntityCpntSwipeAttackTest
{
// Logs the attacker's events, with the hit's position and normal and the feedback.
struct SwipeEvents
{
    static double Z(float a_f) { return static_cast<double>(a_f) + 0.0; }   // no "-0"
    std::vector<std::string> m_v;
    void On(qCGameNamedEvent const& a_ro)
    {
        std::string s = a_ro.m_oName.m_sName.m_sz;
        if (a_ro.m_oPayload.m_uType == qSEntityAttackHitEvent::c_uPayloadType)
        {
            qSEntityAttackHitEvent const& ro = *reinterpret_cast<qSEntityAttackHitEvent const*>(static_cast<uintptr_t>(a_ro.m_oPayload.m_uValue));
            char ac[128];
            std::snprintf(ac, sizeof(ac), " (%g, %g, %g) (%g, %g, %g) %g", Z(ro.m_v3Position.m_fX),
                          Z(ro.m_v3Position.m_fY), Z(ro.m_v3Position.m_fZ),
                          Z(ro.m_v3Normal.m_fX), Z(ro.m_v3Normal.m_fY),
                          Z(ro.m_v3Normal.m_fZ), Z(ro.m_pFeedback->m_fDamageDealt));
            s += ac;
        }
        m_v.push_back(s);
    }
};

// Kind "Attacker": node, detector "Det" (around, within 5), damage "Dmg" (30)
// and swipe "S" (not auto). Kind "Target": node of radius 0.5, hittable and hit points.
struct SwipeField
{
    SwipeField()
    {
        m_pAttacker = &m_oWorld.AddGpnKind("Attacker", 0.5f);
        m_pDetector = qCGpnTestWorld::AddCpnt<qCEntityCpntGpnDetectorSettings>(*m_pAttacker, "Det");
        m_pDetector->m_oMaxRadiusPicker.m_oDefaultValue.SetValue(5.0f);
        qCGpnTestWorld::AddCpnt<qCEntityCpntBasicDamageSettings>(*m_pAttacker, "Dmg", false)->m_fDamageValue = 30.0f;
        m_pSwipe = qCGpnTestWorld::AddCpnt<qCEntityCpntSwipeAttackSettings>(*m_pAttacker, "S", false);
        m_pTarget = &AddTargetKind("Target");
    }
    qCEntitySettings& AddTargetKind(char const* a_szName)
    {
        qCEntitySettings& ro = m_oWorld.AddGpnKind(a_szName, 0.5f);
        qCGpnTestWorld::AddCpnt<qCEntityCpntHittableSettings>(ro, "H");
        qEntityLogicPickHittable(*qCGpnTestWorld::AddCpnt<qCEntityCpntHitPointSettings>(ro, "P"));
        return ro;
    }
    static void qEntityLogicPickHittable(qCEntityCpntHitPointSettings& a_ro) { a_ro.m_oHittablePicker.m_oCpntName.SetName("H"_qs); }
    void Start(qCVec3 const& a_vAt = qCVec3())
    {
        m_oWorld.Start();
        m_pA = m_oWorld.Spawn(*m_pAttacker, a_vAt);
        m_pA->m_oNamedEventSignal.Add(&m_oEvents, &SwipeEvents::On);
    }
    static float HitPoints(qCEntity& a_ro) { return qCGpnTestWorld::Cpnt<qCEntityCpntHitPoint>(a_ro, "P")->GetHitPoints(); }
    void Swipe() { qIEntityCpnt::SafeActivate(qCGpnTestWorld::Cpnt<qIEntityCpnt>(*m_pA, "S")); }
    std::vector<std::string> Take()
    {
        std::vector<std::string> v;
        v.swap(m_oEvents.m_v);
        return v;
    }

    qCGpnTestWorld m_oWorld;
    SwipeEvents m_oEvents;
    qCEntitySettings* m_pAttacker;
    qCEntitySettings* m_pTarget;
    qCEntityCpntGpnDetectorSettings* m_pDetector;
    qCEntityCpntSwipeAttackSettings* m_pSwipe;
    qCEntity* m_pA = nullptr;
};
} // namespace qEntityCpntSwipeAttackTest

using namespace qEntityCpntSwipeAttackTest;

TEST(qCEntityCpntSwipeAttack, EdgeCases)
{
    using tLog = std::vector<std::string>;
    {
        SCOPED_TRACE("no node: only ATTACK");
        SwipeField f;
        f.Start();
        f.Swipe();
        EXPECT_EQ(f.Take(), tLog{"ATTACK"});
        EXPECT_FALSE(qCGpnTestWorld::Cpnt<qIEntityCpnt>(*f.m_pA, "S")->IsActivated());
    }
    {
        SCOPED_TRACE("single: one ATTACK_HIT per target, then ATTACK; again at the next activation");
        SwipeField f;
        f.Start();
        qCEntity* const p1 = f.m_oWorld.Spawn(*f.m_pTarget, qCVec3(3.0f, 0.0f, 0.0f));
        qCEntity* const p2 = f.m_oWorld.Spawn(*f.m_pTarget, qCVec3(0.0f, 0.0f, -2.0f));
        f.m_oWorld.Spawn(*f.m_pTarget, qCVec3(9.0f, 0.0f, 0.0f));   // out of range
        f.Swipe();
        tLog v = f.Take();
        std::sort(v.begin(), v.end());
        EXPECT_EQ(v, (tLog{"ATTACK", "ATTACK_HIT (0, 0, -1.5) (0, 0, 1) 30", "ATTACK_HIT (2.5, 0, 0) (-1, 0, 0) 30"}));
        EXPECT_EQ(f.HitPoints(*p1), 70.0f);
        EXPECT_EQ(f.HitPoints(*p2), 70.0f);
        f.Swipe();
        EXPECT_EQ(f.HitPoints(*p1), 40.0f);
    }
    {
        SCOPED_TRACE("an entity with two nodes is hit once");
        SwipeField f;
        qCEntitySettings& roTwo = f.AddTargetKind("Two");
        qCGpnTestWorld::AddCpnt<qCEntityCpntGpnSettings>(roTwo, "Gpn2")->m_oRadiusPicker.m_oDefaultValue.SetValue(1.0f);
        f.Start();
        qCEntity* const p = f.m_oWorld.Spawn(roTwo, qCVec3(0.0f, 0.0f, 2.0f));
        f.Swipe();
        EXPECT_EQ(f.Take().size(), 2u);
        EXPECT_EQ(f.HitPoints(*p), 70.0f);
    }
    {
        SCOPED_TRACE("a co-located target is hit at node - (0, 0, r) with normal (0, 0, -1)");
        SwipeField f;
        f.Start(qCVec3(1.0f, 0.0f, 1.0f));
        f.m_oWorld.Spawn(*f.m_pTarget, qCVec3(1.001f, 0.0f, 1.0f));
        f.Swipe();
        EXPECT_EQ(f.Take(), (tLog{"ATTACK_HIT (1.001, 0, 0.5) (0, 0, -1) 30", "ATTACK"}));
    }
    {
        SCOPED_TRACE("nodes of non-entity owners are ignored");
        SwipeField f;
        f.Start();
        qCGlobalPositioningNode oForeign;
        oForeign.m_v3Position = qCVec3(1.0f, 0.0f, 0.0f);
        oForeign.m_fRadius = 0.5f;
        oForeign.m_bRadiusValid = true;
        oForeign.UpdatePosition();
        int iOwner = 0;
        oForeign.m_oOwner = qCTypedPtr(&iOwner, qTGetNativeMetaClass<int>());
        f.m_oWorld.m_pGpn->AddGpn(0, oForeign);
        qCEntity* const p = f.m_oWorld.Spawn(*f.m_pTarget, qCVec3(2.0f, 0.0f, 0.0f));
        f.Swipe();
        EXPECT_EQ(f.Take().size(), 2u);
        EXPECT_EQ(f.HitPoints(*p), 70.0f);
        f.m_oWorld.m_pGpn->RemoveGpn(0, oForeign);
    }
}

TEST(qCEntityCpntSwipeAttack, ContinuousHitsEachTargetOncePerActivation)
{
    SwipeField f;
    f.m_pSwipe->m_bSingleAttack = false;
    f.Start();
    qCEntity* const p1 = f.m_oWorld.Spawn(*f.m_pTarget, qCVec3(2.0f, 0.0f, 0.0f));
    f.Swipe();
    EXPECT_EQ(f.Take().size(), 2u);
    for (int i = 0; i < 3; ++i)
        f.m_oWorld.Step();
    EXPECT_TRUE(f.Take().empty());
    EXPECT_EQ(f.HitPoints(*p1), 70.0f);
    // A late-comer is hit at its first step.
    qCEntity* const p2 = f.m_oWorld.Spawn(*f.m_pTarget, qCVec3(-2.0f, 0.0f, 0.0f));
    f.m_oWorld.Step();
    EXPECT_EQ(f.Take().size(), 1u);
    EXPECT_EQ(f.HitPoints(*p2), 70.0f);
    f.m_oWorld.Step();
    EXPECT_EQ(f.HitPoints(*p2), 70.0f);
    // Off and on again: both are hit once more.
    qIEntityCpnt::SafeDeactivate(qCGpnTestWorld::Cpnt<qIEntityCpnt>(*f.m_pA, "S"));
    f.m_oWorld.Step();
    EXPECT_EQ(f.HitPoints(*p1), 70.0f);
    f.Swipe();
    EXPECT_EQ(f.HitPoints(*p1), 40.0f);
    EXPECT_EQ(f.HitPoints(*p2), 40.0f);
}

// The detected list is kept from step to step: a continuous swipe over
// targets it has already hit allocates nothing.
TEST(qCEntityCpntSwipeAttack, AContinuousStepOverHitTargetsAllocatesNothing)
{
    SwipeField f;
    f.m_pSwipe->m_bSingleAttack = false;
    f.Start();
    qCEntity* const p1 = f.m_oWorld.Spawn(*f.m_pTarget, qCVec3(2.0f, 0.0f, 0.0f));
    f.m_oWorld.Spawn(*f.m_pTarget, qCVec3(-2.0f, 0.0f, 0.0f));
    f.Swipe();
    f.m_oWorld.Step();
    EXPECT_EQ(f.Take().size(), 3u);
    uint64_t const uBefore = g_sTotalAlloc.load();
    for (int i = 0; i < 3; ++i)
        f.m_oWorld.Step();
    EXPECT_EQ(g_sTotalAlloc.load(), uBefore);
    EXPECT_TRUE(f.Take().empty());
    EXPECT_EQ(f.HitPoints(*p1), 70.0f);
}

// A continuous swipe that is the death sibling of its own entity, detecting
// its own node: its hit arrives while the entity's hit signal is calling.
TEST(qCEntityCpntSwipeAttack, AsItsOwnDeathItHitsItsOwnEntityOnce)
{
    SwipeField f;
    f.m_pSwipe->m_bSingleAttack = false;
    f.m_pDetector->m_bIgnoreOwnEntity = false;
    qCGpnTestWorld::AddCpnt<qCEntityCpntHittableSettings>(*f.m_pAttacker, "H");
    qCEntityCpntHitPointSettings* const pP = qCGpnTestWorld::AddCpnt<qCEntityCpntHitPointSettings>(*f.m_pAttacker, "P");
    pP->m_oHittablePicker.m_oCpntName.SetName("H"_qs);
    pP->m_oActivateOnDeath.m_oCpntName.SetName("S"_qs);
    f.Start();
    qCBasicDamage oDamage;
    oDamage.m_fValue = 90.0f;
    qCEntityHitData oHit;
    oHit.m_pDamage = &oDamage;
    f.m_pA->OnHit(oHit);
    EXPECT_EQ(f.HitPoints(*f.m_pA), 10.0f);
    f.m_pA->OnHit(oHit);                                        // death: the swipe strikes its own entity
    EXPECT_EQ(f.Take(), (std::vector<std::string>{"ATTACK_HIT (0, 0, -0.5) (0, 0, -1) 0", "ATTACK"}));
    EXPECT_EQ(f.HitPoints(*f.m_pA), 0.0f);
    for (int i = 0; i < 3; ++i)
        f.m_oWorld.Step();
    EXPECT_TRUE(f.Take().empty());
}

// A swipe set off by one of its entity's own events: its ATTACK_HIT waits for
// that event's call to end, when the hit record is gone, so it comes without
// a payload rather than with a pointer to nothing.
TEST(qCEntityCpntSwipeAttack, AnAttackFromInsideAnEventSendsItsHitWithoutPayload)
{
    SwipeField f;
    f.Start();
    f.m_oWorld.Spawn(*f.m_pTarget, qCVec3(2.0f, 0.0f, 0.0f));
    struct qSOnGo
    {
        SwipeField* m_pField;
        void On(qCGameNamedEvent const& a_ro)
        {
            if (a_ro.m_oName.m_uId == qCHashId("GO"_qs, 0).m_uId)
                m_pField->Swipe();
        }
    } oOnGo{&f};
    f.m_pA->m_oNamedEventSignal.Add(&oOnGo, &qSOnGo::On);
    f.m_pA->TriggerEvent(qCGameNamedEvent("GO"_qs));
    EXPECT_EQ(f.Take(), (std::vector<std::string>{"GO", "ATTACK_HIT", "ATTACK"}));
    f.m_pA->m_oNamedEventSignal.Remove(qCTCall1<qCGameNamedEvent const&>(&oOnGo, &qSOnGo::On));
}

// Entities come from pools, so the next entity made often takes the block of
// one just freed: a target destroyed during a continuous activation leaves
// the hit list, and one made in its place is hit like any newcomer.
TEST(qCEntityCpntSwipeAttack, ATargetMadeWhereADestroyedOneWasIsHit)
{
    SwipeField f;
    f.m_pSwipe->m_bSingleAttack = false;
    f.Start();
    qCEntity* const p1 = f.m_oWorld.Spawn(*f.m_pTarget, qCVec3(2.0f, 0.0f, 0.0f));
    f.Swipe();
    EXPECT_EQ(f.Take().size(), 2u);
    p1->DestroyEntity();
    f.m_oWorld.Step();
    qCEntity* const p2 = f.m_oWorld.Spawn(*f.m_pTarget, qCVec3(2.0f, 0.0f, 0.0f));
    f.m_oWorld.Step();
    EXPECT_EQ(f.Take(), (std::vector<std::string>{"ATTACK_HIT (1.5, 0, 0) (-1, 0, 0) 30"}));
    EXPECT_EQ(f.HitPoints(*p2), 70.0f);
    // Hit once, as any target: not again at the next step.
    f.m_oWorld.Step();
    EXPECT_TRUE(f.Take().empty());
    EXPECT_EQ(f.HitPoints(*p2), 70.0f);
    // The attacker goes first: its target's end later calls nothing freed
    // (address sanitizer).
    f.m_pA->DestroyEntity();
    f.m_oWorld.Step();
    EXPECT_EQ(p2->m_oDestroySignal.GetCount(), 0u);
    p2->DestroyEntity();
    f.m_oWorld.Step();
}
