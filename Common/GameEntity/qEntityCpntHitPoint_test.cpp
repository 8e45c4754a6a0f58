// Hits, damage and hit points on one entity: the published values in order,
// the feedback, death and damage siblings, hits sent from inside a hit, and
// the count kept by a spawner across entities.
#include "Common/GameEntity/qEntityCpntBasicDamage.h"
#include "Common/GameEntity/qEntityCpntHitPoint.h"
#include "Common/GameEntity/qEntityCpntHittable.h"
#include "Common/GameEntity/qEntityCpntLogic_testutil.h"

#include <cmath>

namespace qEntityCpntHitPointTest
{
using tWorld = qCEntityLogicWorld;

// Hittable H (on-hit recorder O), hit points P (death recorder D, damage
// recorder G); the probe hears P's four values and H's position and normal.
qCEntityCpntHitPointSettings* BuildTarget(tWorld& a_ro, bool a_bDeathRecorder = true)
{
    a_ro.Rec("O");
    // With false the name D stays free, so that a test can add its own component under it; the
    // death picker below names D either way.
    if (a_bDeathRecorder)
        a_ro.Rec("D");
    a_ro.Rec("G");
    qCEntityCpntHittableSettings* const pH = a_ro.Add<qCEntityCpntHittableSettings>("H");
    pH->m_bAutoActivate = true;
    qEntityLogicPick(pH->m_oActivateOnHit, "O");
    qCEntityCpntHitPointSettings* const pP = a_ro.Add<qCEntityCpntHitPointSettings>("P");
    qEntityLogicPick(pP->m_oHittablePicker, "H");
    qEntityLogicPick(pP->m_oActivateOnDeath, "D");
    qEntityLogicPick(pP->m_oActivateOnDamage, "G");
    // Relies on the four value ids of the hit-point component being consecutive, from ratio to
    // text.
    for (int i = 266330337; i <= 266330340; ++i)
        a_ro.Listen("P", i);
    return pP;
}

// A hit of that damage with a feedback; logs the feedback read back.
void Strike(tWorld& a_ro, float a_fDamage, bool a_bFeedback = true)
{
    // Damage and feedback live on this stack frame and the hit only points to them, which holds
    // because the hit is delivered before OnHit returns here.
    qCBasicDamage oDamage;
    oDamage.m_fValue = a_fDamage;
    qCBasicDamageFeedback oFeedback;
    qCEntityHitData oHit;
    oHit.m_pDamage = &oDamage;
    // Without a feedback the component has to skip its report, and nothing is logged below.
    oHit.m_pFeedback = a_bFeedback ? &oFeedback : nullptr;
    oHit.m_v3Position = qCVec3(1.0f, 2.0f, 3.0f);
    oHit.m_v3Normal = qCVec3(0.0f, 0.0f, -1.0f);
    // Enters at the entity, so the hit takes the whole path: entity signal, active hittables, then
    // the hit points listening to them.
    a_ro.m_pEntity->OnHit(oHit);
    if (a_bFeedback)
    {
        char ac[64];
        std::snprintf(ac, sizeof(ac), "feedback %g %s", static_cast<double>(oFeedback.m_fDamageDealt),
                      oFeedback.m_bDestroyed ? "destroyed" : "alive");
        // Logged after OnHit returns, so this line follows everything the hit set off, stored hits
        // included.
        g_vsEntityTestLog.push_back(ac);
    }
}

// The expected lists show an off right after each on for such a recorder, which lets a case see
// the same sibling activated several times.
void OneShot(tWorld& a_ro, char const* a_szName) { a_ro.RecCpnt(a_szName)->m_bOneShot = true; }
} // namespace qEntityCpntHitPointTest

using namespace qEntityCpntHitPointTest;

TEST(qCEntityCpntHitPoint, HitsDamageAndDeath)
{
    // Each case has a name, a step that builds the settings, a step that acts on the running
    // entity, and the expected log. Cases that never call Take expect a leading bar, which stands
    // before all that the acting step logs.
    qSEntityLogicCase const aCases[] = {
        {"a hit of 30: 0.7, 70, 100 and the text in order, then the damage sibling, then the hittable's",
         [](tWorld& a) { BuildTarget(a); },
         [](tWorld& a) {
             a.On("P");
             // Activating P publishes its starting values; taking the log here leaves only what
             // the hit causes.
             a.Take();
             Strike(a, 30.0f);
         },
         {"P.266330337=0.7", "P.266330338=70", "P.266330339=100", "P.266330340='70/100'", "on G", "on O", "feedback 30 alive"}},
        {"150 on 70: 0, death, feedback (70, destroyed); every further hit activates death again",
         [](tWorld& a) { BuildTarget(a); },
         [](tWorld& a) {
             a.On("P");
             // Two hits follow the Take below, so each of the three siblings must be seen twice.
             OneShot(a, "D");
             OneShot(a, "G");
             OneShot(a, "O");
             Strike(a, 30.0f);
             a.Take();
             // 70 - 150 is -80, clamped to 0, and the amount lost is the smaller of 70 and 150.
             // Death comes first in the log because the setter activates it before publishing.
             Strike(a, 150.0f);
             // The count is already 0 and stays there, yet death is activated again since the
             // setter looks at the value and not at the change.
             Strike(a, 5.0f, false);
         },
         {"on D", "off D", "P.266330337=0", "P.266330338=0", "P.266330339=100", "P.266330340='0/100'", "on G", "off G", "on O",
          "off O", "feedback 70 destroyed", "on D", "off D", "P.266330337=0", "P.266330338=0", "P.266330339=100",
          "P.266330340='0/100'", "on G", "off G", "on O", "off O"}},
        {"a negative damage heals past the maximum",
         [](tWorld& a) { BuildTarget(a); },
         [](tWorld& a) {
             a.On("P");
             a.Take();
             // 100 + 50 gives 150 and a ratio of 1.5, as only the lower end is clamped. The amount
             // lost is the smaller of 100 and -50, hence -50.
             Strike(a, -50.0f);
         },
         {"P.266330337=1.5", "P.266330338=150", "P.266330339=100", "P.266330340='150/100'", "on G", "on O", "feedback -50 alive"}},
        // Level data's NaN: the count is 0, never NaN for good, and the
        // feedback reports what was there, not the NaN.
        {"a damage that is not a number leaves 0, and the feedback says all was dealt",
         [](tWorld& a) { BuildTarget(a); },
         [](tWorld& a) {
             a.On("P");
             a.Take();
             // 100 minus this value is not a number and fails the test against 0, so the count
             // becomes 0. The comparison in _AmountLost fails as well and returns the old 100.
             Strike(a, std::nanf(""));
         },
         {"on D", "P.266330337=0", "P.266330338=0", "P.266330339=100", "P.266330340='0/100'", "on G", "on O", "feedback 100 destroyed"}},
        {"a maximum of 0 publishes a ratio of 0; a stored 0 activates death at once",
         [](tWorld& a) { BuildTarget(a)->m_fMaxHitPoints = 0.0f; },
         [](tWorld& a) { a.On("P"); },
         {"|", "on D", "P.266330337=0", "P.266330338=0", "P.266330339=0", "P.266330340='0/0'"}},
        {"an inactive hit-point component counts nothing; the hittable still passes the hit",
         [](tWorld& a) { BuildTarget(a); },
         [](tWorld& a) { Strike(a, 30.0f); },
         {"|", "on O", "feedback 0 alive"}},
        {"no active hittable: the hit reaches nothing",
         [](tWorld& a) { BuildTarget(a); },
         [](tWorld& a) {
             // H is auto-activated, so it has to be switched off. It then no longer listens to the
             // entity, and the feedback keeps its defaults, 0 and alive.
             a.Off("H");
             a.On("P");
             a.Take();
             Strike(a, 30.0f);
         },
         {"feedback 0 alive"}},
        {"two hittables both pass a hit, each to its own sibling",
         [](tWorld& a) {
             BuildTarget(a);
             a.Rec("O2");
             // P picks only H, so the second hittable passes the hit on to its own sibling without
             // lowering the count again: 70, not 40.
             qCEntityCpntHittableSettings* const p = a.Add<qCEntityCpntHittableSettings>("H2");
             p->m_bAutoActivate = true;
             qEntityLogicPick(p->m_oActivateOnHit, "O2");
         },
         [](tWorld& a) {
             a.On("P");
             a.Take();
             Strike(a, 30.0f);
         },
         {"P.266330337=0.7", "P.266330338=70", "P.266330339=100", "P.266330340='70/100'", "on G", "on O", "on O2",
          "feedback 30 alive"}},
        {"the hittable publishes position then normal before its listeners",
         [](tWorld& a) {
             // P is left inactive here, so the log holds the hittable's own values and sibling
             // only.
             BuildTarget(a);
             a.Listen("H", 267443180);
             a.Listen("H", 267443177);
         },
         [](tWorld& a) {
             a.Take();
             Strike(a, 1.0f, false);
         },
         {"H.267443180=(1, 2, 3)", "H.267443177=(0, 0, -1)", "on O"}},
    };
    for (qSEntityLogicCase const& c : aCases)
        qEntityLogicRun(c);
}

TEST(qCEntityCpntHitPoint, LooseHitPointsSkipsTheDamageSibling)
{
    tWorld a;
    BuildTarget(a);
    a.Start();
    a.On("P");
    a.Take();
    qCEntityCpntHitPoint* const p = a.CpntT<qCEntityCpntHitPoint>("P");
    // 100 - 30 leaves 70, and the whole amount is reported as lost.
    EXPECT_EQ(p->LooseHitPoints(30.0f), 30.0f);
    // Only 70 are left, so 70 is the answer; the count reaches 0 and death is activated.
    EXPECT_EQ(p->LooseHitPoints(100.0f), 70.0f);
    // There is no "on G" in either half, which is what separates this call from a hit.
    EXPECT_EQ(a.Take(), (std::vector<std::string>{"P.266330337=0.7", "P.266330338=70", "P.266330339=100", "P.266330340='70/100'",
                                                  "on D", "P.266330337=0", "P.266330338=0", "P.266330339=100",
                                                  "P.266330340='0/100'"}));
    // What was there is lost, whatever amount that is not a number is asked.
    EXPECT_EQ(p->LooseHitPoints(std::nanf("")), 0.0f);
    // The old count was 0, so nothing could be lost, and the setter turns the result back into 0.
    EXPECT_EQ(p->GetHitPoints(), 0.0f);
}

// Basic damage as the death sibling of its own entity: it hits its hittable
// while that hittable's listeners run. Such a hit waits for the outer one.
TEST(qCEntityCpntBasicDamage, EdgeCases)
{
    qSEntityLogicCase const aCases[] = {
        {"damage -50 as death sibling: 150 on 70 gives 0, then 50; the outer feedback reads (70, destroyed)",
         [](tWorld& a) {
             // Leaves D to the damage component added next, which thereby becomes the death
             // sibling.
             BuildTarget(a, false);
             a.Add<qCEntityCpntBasicDamageSettings>("D")->m_fDamageValue = -50.0f;
         },
         [](tWorld& a) {
             a.On("P");
             // The outer hit and the stored one both reach these recorders after the Take, so both
             // must show twice.
             OneShot(a, "G");
             OneShot(a, "O");
             Strike(a, 30.0f);
             a.Take();
             // The count falls to 0 and D sends its -50 while the hittable's signal is still
             // calling, so that hit is stored. The outer hit first finishes with its values, G and
             // O; then 0 + 50 gives 50 and a ratio of 0.5. The outer feedback was filled before
             // that and keeps 70, destroyed.
             Strike(a, 150.0f);
         },
         {"P.266330337=0", "P.266330338=0", "P.266330339=100", "P.266330340='0/100'", "on G", "off G", "on O", "off O",
          "P.266330337=0.5", "P.266330338=50", "P.266330339=100", "P.266330340='50/100'", "on G", "off G", "on O", "off O",
          "feedback 70 destroyed"}},
        {"damage 0 on the own entity: hit points told, no damage-dealt sibling",
         [](tWorld& a) {
             BuildTarget(a);
             a.Rec("Dealt");
             a.Rec("Killed");
             // No damage value is set, and the expected count of 100 shows that the default takes
             // nothing away. The hit is still sent, so G and O are activated.
             qCEntityCpntBasicDamageSettings* const p = a.Add<qCEntityCpntBasicDamageSettings>("B");
             qEntityLogicPick(p->m_oActivateOnDamageDealt, "Dealt");
             qEntityLogicPick(p->m_oActivateOnDestroyed, "Killed");
         },
         [](tWorld& a) {
             a.On("P");
             a.Take();
             a.On("B");
             // Shows that the damage component has switched itself off once its hit is done.
             g_vsEntityTestLog.push_back(a.Cpnt("B")->IsActivated() ? "B on" : "B off");
         },
         {"P.266330337=1", "P.266330338=100", "P.266330339=100", "P.266330340='100/100'", "on G", "on O", "B off"}},
        {"damage 100 on the own entity: dealt and destroyed siblings",
         [](tWorld& a) {
             BuildTarget(a);
             a.Rec("Dealt");
             a.Rec("Killed");
             qCEntityCpntBasicDamageSettings* const p = a.Add<qCEntityCpntBasicDamageSettings>("B");
             // Exactly the starting count: 100 - 100 is 0, so the hit both deals damage and
             // destroys. The two siblings of B come after G and O, the dealt one before the
             // destroyed one.
             p->m_fDamageValue = 100.0f;
             qEntityLogicPick(p->m_oActivateOnDamageDealt, "Dealt");
             qEntityLogicPick(p->m_oActivateOnDestroyed, "Killed");
         },
         [](tWorld& a) {
             a.On("P");
             a.Take();
             a.On("B");
         },
         {"on D", "P.266330337=0", "P.266330338=0", "P.266330339=100", "P.266330340='0/100'", "on G", "on O", "on Dealt",
          "on Killed"}},
        {"without an active hittable it does nothing and deactivates",
         [](tWorld& a) {
             BuildTarget(a);
             a.Add<qCEntityCpntBasicDamageSettings>("B")->m_fDamageValue = 10.0f;
         },
         [](tWorld& a) {
             // With H off nobody listens to the entity's hits, so neither the count nor a sibling
             // moves, and the log holds only the state of B.
             a.Off("H");
             a.On("P");
             a.Take();
             a.On("B");
             g_vsEntityTestLog.push_back(a.Cpnt("B")->IsActivated() ? "B on" : "B off");
         },
         {"B off"}},
    };
    for (qSEntityLogicCase const& c : aCases)
        qEntityLogicRun(c);
}

TEST(qCEntityCpntBasicDamage, ADeathThatHitsTheDeadAgainStopsAtTheCap)
{
    qSEntityTestWarnings oWarnings;
    tWorld a;
    BuildTarget(a, false);
    // Each hit on a count of 0 activates D again, and D sends another hit, so without a limit on
    // stored hits this would never end.
    a.Add<qCEntityCpntBasicDamageSettings>("D")->m_fDamageValue = 10.0f;
    a.Start();
    a.On("P");
    a.Take();
    // 100 - 150 ends at 0 and starts the chain; the feedback read at the end is that of this first
    // hit.
    Strike(a, 150.0f);
    std::vector<std::string> const v = a.Take();
    // The outer hit and 64 stored ones each publish the count 0 once.
    EXPECT_EQ(std::count(v.begin(), v.end(), std::string("P.266330338=0")), 65);
    // The amount is the 100 that were there before the first hit; the later hits do not write to
    // this feedback.
    EXPECT_EQ(v.back(), "feedback 100 destroyed");
    // Reaching the limit must not pass silently: at least one warning is counted.
    EXPECT_GE(g_uEntityTestWarnings, 1u);
}

#include "Common/GameEntity/qEntitySpawnerGo.h"
#include "Common/Reflection/qMetaMethod.h"

namespace qEntityCpntHitPointTest
{
// A spawner with no sector whose own settings hold an auto-activated
// hittable and savable hit points.
struct qSHitPointSpawnerWorld
{
    qSHitPointSpawnerWorld()
    {
        m_pContext = qCTRegisterClass<qCEntitySceneContext>::MetaClass()->CreateObjectPtrT<qCEntitySceneContext>();
        m_oScene.AddSceneContext(*m_pContext);
        m_pSpawner = qCTRegisterClass<qCEntitySpawnerGo>::MetaClass()->CreateObjectPtrT<qCEntitySpawnerGo>();
        m_pSpawner->SetGoName("Sp"_qs);
        m_oLevel.AddGameObject(*m_pSpawner);
        // The components are added before the level joins the scene and the game starts, since the
        // spawner's first entity is expected to exist right after GameStart.
        qCEntitySettings& ro = m_pSpawner->GrabEntitySettings();
        qCEntityCpntHittableSettings* const pH = qEntityLogicAdd<qCEntityCpntHittableSettings>(ro, "H");
        pH->m_bAutoActivate = true;
        qCEntityCpntHitPointSettings* const pP = qEntityLogicAdd<qCEntityCpntHitPointSettings>(ro, "P");
        qEntityLogicPick(pP->m_oHittablePicker, "H");
        pP->m_bAutoActivate = true;
        // Savable settings are what give the spawner a persistent data for P, the one that Stored
        // reads.
        pP->m_bSavable = true;
        m_oScene.AddLevel(m_oLevel, true);
        m_oScene.GameStart();
    }
    ~qSHitPointSpawnerWorld()
    {
        // Takes down in the reverse order of the constructor: game, level, then context.
        m_oScene.GameStop();
        m_oScene.RemoveLevel(m_oLevel);
        m_oScene.DestroySceneContext(*m_pContext);
    }
    void Frame()
    {
        qSTime t;
        t.m_fDelta = 0.04f;
        m_oScene._GameUpdate(t);
    }
    float HitPoints() const
    {
        qCEntity* const p = m_pSpawner->GetEntity();
        // -1 stands for no entity; a real count is clamped at 0, so the two cannot be confused.
        return p ? p->FindFirstEntityCpntT<qCEntityCpntHitPoint>(qCHashId(), false)->GetHitPoints() : -1.0f;
    }
    void Hit(float a_fDamage)
    {
        qCBasicDamage oDamage;
        oDamage.m_fValue = a_fDamage;
        qCEntityHitData oHit;
        oHit.m_pDamage = &oDamage;
        // Sends no feedback, so the tests using it judge by the count and the store.
        m_pSpawner->GetEntity()->OnHit(oHit);
    }
    // Through the spawner's sub-object and the reflected method, as a game call does.
    void ResetThroughSubObject()
    {
        qCTVector<int> vIds;
        m_pSpawner->GetSubOjectsIds(vIds);
        // One savable component means one sub-object. A failed ASSERT leaves only this helper, not
        // the test that called it.
        ASSERT_EQ(vIds.GetLength(), 1u);
        qISerializable* const pData = m_pSpawner->GetSubOjectFromId(vIds[0]);
        ASSERT_NE(pData, nullptr);
        // Looked up by id on the object's own class, so the test also covers the registration in
        // StaticConstructor.
        qIMetaMethod const* const pMethod =
            static_cast<qCMetaClass const*>(pData->GetMetaClass())->FindMethod(qCEntityCpntHitPointPersistentData::c_uResetMethodId, true);
        ASSERT_NE(pMethod, nullptr);
        qCVariant oResult;
        EXPECT_TRUE(pMethod->Invoke(pData, qCTBuffer<qCVariant>(), &oResult));
    }
    // Reads the raw stored value, which may be negative. The data is fetched anew each time
    // because a spawn from the starting state replaces it.
    float Stored() const { return static_cast<qCEntityCpntHitPointPersistentData*>(m_pSpawner->m_vPersistentDatas[0])->m_fHitPoints; }

    qCGameScene m_oScene;
    qCGameLevel m_oLevel;
    qCEntitySceneContext* m_pContext = nullptr;
    qCEntitySpawnerGo* m_pSpawner = nullptr;
};
} // namespace qEntityCpntHitPointTest

TEST(qCEntityCpntHitPoint, TheCountLivesOnInTheSpawnersData)
{
    qSHitPointSpawnerWorld w;
    // The spawner has made its entity by itself at game start.
    ASSERT_TRUE(w.m_pSpawner->Sc_IsSpawned());
    ASSERT_EQ(w.m_pSpawner->m_vPersistentDatas.GetLength(), 1u);
    EXPECT_EQ(w.HitPoints(), 100.0f);
    w.Hit(30.0f);
    // 100 - 30 is written to the spawner's data during the hit, not when the entity goes away.
    EXPECT_EQ(w.Stored(), 70.0f);

    // Respawn, or Despawn then Spawn: the new entity starts where the old one stopped.
    w.m_pSpawner->Despawn();
    // A frame runs after the despawn and before the next spawn.
    w.Frame();
    ASSERT_NE(w.m_pSpawner->Respawn(), nullptr);
    // The new component begins at the stored 70 because InternActivate prefers the data over the
    // maximum.
    EXPECT_EQ(w.HitPoints(), 70.0f);
    w.m_pSpawner->Despawn();
    w.Frame();
    ASSERT_NE(w.m_pSpawner->Spawn(), nullptr);
    EXPECT_EQ(w.HitPoints(), 70.0f);

    // The store keeps the value before the clamp.
    w.Hit(100.0f);
    EXPECT_EQ(w.HitPoints(), 0.0f);
    // 70 - 100 is stored as -30, while the component shows 0.
    EXPECT_EQ(w.Stored(), -30.0f);

    // The reset while active restores the maximum and stores it.
    w.ResetThroughSubObject();
    EXPECT_EQ(w.HitPoints(), 100.0f);
    // The reset passes through the setter, so the negative value in the store is replaced too.
    EXPECT_EQ(w.Stored(), 100.0f);

    // With no entity the reset does nothing.
    w.Hit(30.0f);
    w.m_pSpawner->Despawn();
    w.Frame();
    ASSERT_FALSE(w.m_pSpawner->Sc_IsSpawned());
    w.ResetThroughSubObject();
    // Deactivation cleared the callback, so the method finds nothing to call and the 70 from the
    // hit stays.
    EXPECT_EQ(w.Stored(), 70.0f);

    // Sc_Despawn then Sc_Spawn resets from the starting state: a new data, at the maximum.
    ASSERT_NE(w.m_pSpawner->Spawn(), nullptr);
    // The reset without an entity left no trace: the next one still starts at 70.
    EXPECT_EQ(w.HitPoints(), 70.0f);
    w.m_pSpawner->Sc_Despawn();
    w.Frame();
    w.m_pSpawner->Sc_Spawn();
    // The new data was filled by InitPersistentData with the maximum, so the 70 is gone.
    EXPECT_EQ(w.HitPoints(), 100.0f);
}
