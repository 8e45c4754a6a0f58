// The physics interfaces: their registrations, the objects' activation and
// filter rules, the scene context's attachment and call order, and the
// nearest-hit casts of the world and of qCPhysicRayCast.
#include <gtest/gtest.h>

#include <cmath>

#include "Common/Engine/qGameScene_testutil.h"
#include "Common/Kernel/qGlobalFunction.h"
#include "Common/Math/qDebugDrawFlags.h"
#include "Common/Physics/qCollisionMesh.h"
#include "Common/Physics/qPhysics.h"
#include "Common/Physics/qPhysics_testutil.h"
#include "Common/Physics/qPlatform.h"
#include "Common/Reflection/qMetaClass.h"
#include "Common/Reflection/qMetaProperty.h"

qIMPLEMENT_CLASS(qCSceneTestGo);
qIMPLEMENT_CLASS(qCSceneTestMultiGo);

namespace
{
// GoogleTest runs an environment's SetUp once before the first test and its TearDown after the
// last. Every test here therefore finds the functions of the 3700 to 7000 range already called
// with true, and the same range is called with false at the end. The two ranges must stay equal,
// or something started would not be stopped.
class qCPhysicsStartUp : public testing::Environment
{
public:
    void SetUp() override
    {
        // The sort has to come before InvokeAll. By the time SetUp runs, static initialisation of
        // the program is over, so registrations made there are already in the list.
        qCGlobalFunction::Sort();
        qCGlobalFunction::InvokeAll(true, 3700, 7000);
    }
    void TearDown() override { qCGlobalFunction::InvokeAll(false, 3700, 7000); }
};
// The variable exists so that its initialiser registers the environment before main runs.
// GoogleTest owns the object from then on and deletes it, so nothing here may.
testing::Environment* const s_pPhysicsStartUp = testing::AddGlobalTestEnvironment(new qCPhysicsStartUp);
} // namespace

// Table test: each row pins one interface's id, name and base, and checks that a lookup by id
// answers the very same metaclass object. The ids are written out as literals, so a changed id in
// a declaration fails here.
TEST(PhysicsRegistration, InterfacesWithTheirIdsAndBasesNeverBuiltFromData)
{
    struct Row
    {
        qIMetaClass const* pClass;
        unsigned int uId;
        char const* szName;
        // Null means the base is not compared, as in the row of qIPhysicObject; it does not claim
        // that the class has none.
        qIMetaClass const* pBase;
    };
    // These three are fetched ahead of the table because each serves both as a row of its own and
    // as the expected base of other rows.
    qIMetaClass const* const pObject = qCTRegisterClass<qIPhysicObject>::MetaClass();
    qIMetaClass const* const pRigid = qCTRegisterClass<qIRigidObject>::MetaClass();
    qIMetaClass const* const pBody = qCTRegisterClass<qIDynamicBody>::MetaClass();
    Row const aRows[] = {
        {qCTRegisterClass<qIPhysicWorld>::MetaClass(), 21165608, "qIPhysicWorld", qCTRegisterClass<qISerializable>::MetaClass()},
        {qCTRegisterClass<qIPhysicSceneContext>::MetaClass(), 22044925, "qIPhysicSceneContext",
         qCTRegisterClass<qIGameSceneContext>::MetaClass()},
        {pObject, 21165692, "qIPhysicObject", nullptr},
        {pRigid, 21165693, "qIRigidObject", pObject},
        {qCTRegisterClass<qIStaticBox>::MetaClass(), 21165699, "qIStaticBox", pRigid},
        {qCTRegisterClass<qIStaticSphere>::MetaClass(), 21165698, "qIStaticSphere", pRigid},
        {qCTRegisterClass<qIStaticCylinder>::MetaClass(), 21165707, "qIStaticCylinder", pRigid},
        {qCTRegisterClass<qIStaticConvex>::MetaClass(), 21165700, "qIStaticConvex", pRigid},
        {qCTRegisterClass<qIStaticTriangleMesh>::MetaClass(), 21165704, "qIStaticTriangleMesh", pRigid},
        {qCTRegisterClass<qIStaticShapeList>::MetaClass(), 21165702, "qIStaticShapeList", pRigid},
        {qCTRegisterClass<qIStaticSharedShapeList>::MetaClass(), 21165703, "qIStaticSharedShapeList", pRigid},
        {qCTRegisterClass<qIPhysicTerrain>::MetaClass(), 246990146, "qIPhysicTerrain", pRigid},
        {qCTRegisterClass<qIGhostBox>::MetaClass(), 263660639, "qIGhostBox", pRigid},
        {qCTRegisterClass<qIGhostSphere>::MetaClass(), 263660708, "qIGhostSphere", pRigid},
        {qCTRegisterClass<qIGhostCylinder>::MetaClass(), 263660729, "qIGhostCylinder", pRigid},
        {pBody, 21165694, "qIDynamicBody", pRigid},
        {qCTRegisterClass<qIDynamicBox>::MetaClass(), 21165695, "qIDynamicBox", pBody},
        {qCTRegisterClass<qIDynamicSphere>::MetaClass(), 21165696, "qIDynamicSphere", pBody},
        {qCTRegisterClass<qIDynamicCapsule>::MetaClass(), 22161686, "qIDynamicCapsule", pBody},
        {qCTRegisterClass<qIDynamicConvex>::MetaClass(), 23407329, "qIDynamicConvex", pBody},
        {qCTRegisterClass<qIPhysicCharacter>::MetaClass(), 21165697, "qIPhysicCharacter", pObject},
        {qCTRegisterClass<qISoftRope>::MetaClass(), 21165701, "qISoftRope", pObject},
    };
    // Pins the table's size, so adding or dropping a row needs this number changed as well.
    EXPECT_EQ(sizeof(aRows) / sizeof(aRows[0]), 22u);
    for (Row const& r : aRows)
    {
        // An ASSERT and not an EXPECT: the lines below dereference the pointer, so a null must end
        // the test here.
        ASSERT_NE(r.pClass, nullptr);
        SCOPED_TRACE(r.szName);
        EXPECT_EQ(r.pClass->GetId(), r.uId);
        EXPECT_STREQ(r.pClass->GetName().m_sz, r.szName);
        EXPECT_EQ(qCMetaClassLister::GrabInstance().TryFindMetaClass(r.uId), r.pClass);
        if (r.pBase)
        {
            EXPECT_EQ(r.pClass->GetSuperClass(), r.pBase);
        }
        // Abstract shows in two ways that must agree: the flag is set, and both construct
        // functions are null, so reflection has nothing to call to build an instance.
        EXPECT_TRUE(r.pClass->HasFlag(qIMetaItem::c_uFlagAbstract));
        // The construct pointers are read through qCMetaClass. The cast is unchecked and relies on
        // each listed class being registered with that type.
        qCMetaClass const* const p = static_cast<qCMetaClass const*>(r.pClass);
        EXPECT_EQ(p->m_pfDefaultConstruct, nullptr);
        EXPECT_EQ(p->m_pfCopyConstruct, nullptr);
    }
    EXPECT_EQ(_qForceLoadPhysics(), nullptr);
}

// EXPECT_DEATH runs its statement in a child process, so the stop ends only the child and the loop
// goes on to the next call. The empty pattern accepts whatever the child prints. The suffix
// DeathTest makes GoogleTest run this suite ahead of the ordinary ones.
TEST(PhysicsRegistrationDeathTest, ReflectedConstructionOfAnInterfaceStopsTheProgram)
{
    // Real, aligned storage, so that the calls are not handed a bad address that could itself be
    // the cause of the death. It stays uninitialised and serves as both target and source of the
    // copy.
    alignas(16) unsigned char ab[256];
    for (qIMetaClass const* p : {qCTRegisterClass<qIPhysicObject>::MetaClass(), qCTRegisterClass<qIStaticBox>::MetaClass(),
                                 qCTRegisterClass<qIPhysicWorld>::MetaClass(), qCTRegisterClass<qISoftRope>::MetaClass(),
                                 qCTRegisterClass<qIPlatformAttachable>::MetaClass()})
    {
        qCMetaClass const& r = *static_cast<qCMetaClass const*>(p);
        EXPECT_DEATH(r.DefaultConstructObject(ab), "") << r.GetName().m_sz;
        EXPECT_DEATH(r.CopyConstructObject(ab, ab), "") << r.GetName().m_sz;
    }
}

TEST(PhysicsRegistration, WorldValueTypesMeshAndPlatformClasses)
{
    qIMetaClass const* const pWorld = qCTRegisterClass<qIPhysicWorld>::MetaClass();
    EXPECT_STREQ(pWorld->GetLabel().m_sz, "Physic world");
    // Looks the property up by its registered name; the round trip below then goes through the
    // world's own setter and getter, not through reflection.
    qIMetaProperty const* const pGravity = static_cast<qCMetaClass const*>(pWorld)->FindPropertyByName("Gravity", false);
    ASSERT_NE(pGravity, nullptr);
    qCPhysicsTestWorld oWorld;
    oWorld.SetGravity(qCVec3(0.0f, -3.0f, 0.0f));
    EXPECT_EQ(oWorld.GetGravity(), qCVec3(0.0f, -3.0f, 0.0f));

    struct Row
    {
        qIMetaClass const* pClass;
        unsigned int uId;
        bool bAbstract;
    };
    // bAbstract is used twice: as the expected flag and as whether the default construct function
    // is null. A concrete row such as qCPhysicFilter thus demands a function, while
    // qIPlatformAttachable demands none.
    Row const aRows[] = {
        {qCTRegisterClass<qCPhysicFilter>::MetaClass(), 207475000, false},
        {qCTRegisterClass<qCPhysicFlagSet>::MetaClass(), 207474449, false},
        {qCTRegisterClass<qCCollisionMesh>::MetaClass(), 3184747, false},
        {qCTRegisterClass<qIPlatformAttachable>::MetaClass(), 248541027, true},
        {qCTRegisterClass<qCPlatformAttachPoint>::MetaClass(), 248541898, false},
        {qCTRegisterClass<qCPlatformingSceneContext>::MetaClass(), 234277126, false},
    };
    for (Row const& r : aRows)
    {
        ASSERT_NE(r.pClass, nullptr);
        SCOPED_TRACE(r.uId);
        EXPECT_EQ(r.pClass->GetId(), r.uId);
        EXPECT_EQ(r.pClass->HasFlag(qIMetaItem::c_uFlagAbstract), r.bAbstract);
        qCMetaClass const* const p = static_cast<qCMetaClass const*>(r.pClass);
        EXPECT_EQ(p->m_pfDefaultConstruct == nullptr, r.bAbstract);
    }
    EXPECT_STREQ(qCTRegisterClass<qCCollisionMesh>::MetaClass()->GetLabel().m_sz, "Collision mesh");
    EXPECT_EQ(qCTRegisterClass<qIPlatformAttachable>::MetaClass()->GetSuperClass(), qCTRegisterClass<qCPosRotGo>::MetaClass());
    EXPECT_EQ(qCTRegisterClass<qCPlatformingSceneContext>::MetaClass()->GetSuperClass(),
              qCTRegisterClass<qIGameSceneContext>::MetaClass());
}

// --------------------------------------------------------------- objects

TEST(PhysicsObject, ActivateAndSetFilterReachTheBackEndOnlyOnAChange)
{
    g_vsPhysicsTestLog.clear();
    qCPhysicsTestWorld oWorld;
    qIStaticBox* const p = oWorld.CreateStaticBox(qCPhysicFilter::DefaultStatic, qCVec3(1.0f, 1.0f, 1.0f), nullptr);
    EXPECT_EQ(p->GetWorld(), &oWorld);
    EXPECT_EQ(p->GetFilter(), qCPhysicFilter::DefaultStatic);
    EXPECT_TRUE(p->m_bActive);
    EXPECT_EQ(p->m_oUserPtr.m_pObject, nullptr);
    // Drops whatever creation logged, so that the next check sees only what the calls below cause.
    g_vsPhysicsTestLog.clear();
    p->Activate(true);                                  // already active
    // A copy that differs in m_uPresetId alone. SetFilter must treat it as no change, since the
    // preset id takes no part in the comparison.
    qCPhysicFilter oOtherPreset = qCPhysicFilter::DefaultStatic;
    oOtherPreset.m_uPresetId = 7;
    p->SetFilter(oOtherPreset);                         // equal words
    EXPECT_TRUE(g_vsPhysicsTestLog.empty());
    // Four calls, three log entries: the first Activate(false) changes the state and is logged,
    // the second finds it already false and is dropped, and each filter differs from the one
    // before it in at least one word.
    p->Activate(false);
    p->Activate(false);
    p->SetFilter(qCPhysicFilter(0x0001, 0xFFFF));       // the mask differs
    p->SetFilter(qCPhysicFilter(0x0004, 0xFFFF));       // the flags differ
    EXPECT_EQ(g_vsPhysicsTestLog,
              (std::vector<std::string>{"box#1 activate 0", "box#1 filter 0001/ffff", "box#1 filter 0004/ffff"}));
    EXPECT_FALSE(p->m_bActive);
    // The destroyer frees the object, so p must not be used from here on; the checks below read
    // only the log and the world.
    oWorld.DestroyStaticBox(p);
    EXPECT_EQ(g_vsPhysicsTestLog.back(), "box#1 destroy");
    EXPECT_EQ(oWorld.CountObjects(), 0u);
}

// --------------------------------------------------------- scene context

namespace
{
// Logs its start, step and stop into the scene's log, beside the objects.
class qCPhysicsSceneLogWorld : public qCPhysicsTestWorld
{
public:
    void GameStart() override { g_vsSceneTestLog.push_back("world start"); }
    void GameStop() override { g_vsSceneTestLog.push_back("world stop"); }
    void Update(qSTime const&) override { g_vsSceneTestLog.push_back("world update"); }
};

class qCPhysicsSceneLogContext : public qIPhysicSceneContext
{
public:
    // The world is a member of the context and lives exactly as long as it does, so a scene must
    // let go of the context before the context is destroyed.
    qIPhysicWorld* GetPhysicWorld() override { return &m_oWorld; }
    qCPhysicsSceneLogWorld m_oWorld;
};

// Answers the first position of an entry, so two results can be compared as an order in time. An
// absent entry is reported as a failure at once; the largest size_t returned then only keeps the
// caller's comparison defined, and the test fails whichever side it stands on.
size_t PhysicsLogIndex(std::string const& a_s)
{
    for (size_t u = 0; u < g_vsSceneTestLog.size(); ++u)
        if (g_vsSceneTestLog[u] == a_s)
            return u;
    ADD_FAILURE() << a_s << " not logged";
    return ~size_t(0);
}
} // namespace

TEST(PhysicsSceneContext, AttachSetsTheWorldAndRegistersTheFlagOnceOverTwoScenes)
{
    // The flag manager is a global shared by all tests of the process, and an earlier one may have
    // registered the flag. Removing it first gives the count below a known start.
    g_oDebugDrawFlagMgr.UnregisterFlag(qIPhysicSceneContext::c_iDebugDrawFlag);
    unsigned int const uFlags = g_oDebugDrawFlagMgr.m_vFlags.GetLength();
    qCGameScene oScene1, oScene2;
    qCPhysicsTestSceneContext oContext1, oContext2;
    oScene1.AddSceneContext(oContext1);
    EXPECT_EQ(oScene1._GetPhysicWorld(), &oContext1.m_oWorld);
    EXPECT_EQ(qGetPhysicWorld(&oScene1), &oContext1.m_oWorld);
    ASSERT_TRUE(g_oDebugDrawFlagMgr.IsFlagRegistered(22044925));
    qCDebugDrawFlag const* const pFlag = g_oDebugDrawFlagMgr._FindFlag(22044925);
    ASSERT_NE(pFlag, nullptr);
    EXPECT_STREQ(pFlag->m_sName.m_sz, "Physic");
    EXPECT_STREQ(pFlag->m_sIcon.m_sz, "Editor/Icon/icon_colmesh.png");
    // Switched on between the two attachments on purpose: if the second scene registered the flag
    // anew, the switch would be expected to fall back, and the check after it would show that.
    g_oDebugDrawFlagMgr._FindFlag(22044925)->m_bActive = true;
    oScene2.AddSceneContext(oContext2);
    EXPECT_EQ(oScene2._GetPhysicWorld(), &oContext2.m_oWorld);
    EXPECT_EQ(g_oDebugDrawFlagMgr.m_vFlags.GetLength(), uFlags + 1) << "registered once";
    EXPECT_TRUE(g_oDebugDrawFlagMgr.IsFlagActive(22044925)) << "the second scene leaves the switch alone";
    // Detaching clears the pointer of this scene only; the second scene keeps its own world until
    // its own context is removed.
    oScene1.RemoveSceneContext(oContext1);
    EXPECT_EQ(oScene1._GetPhysicWorld(), nullptr);
    EXPECT_EQ(oScene2._GetPhysicWorld(), &oContext2.m_oWorld);
    oScene2.RemoveSceneContext(oContext2);
    EXPECT_EQ(qGetPhysicWorld(&oScene2), nullptr);
    EXPECT_EQ(qGetPhysicWorld(nullptr), nullptr);
    // Takes the flag out again, so the global list does not carry this test's active switch into
    // later tests.
    g_oDebugDrawFlagMgr.UnregisterFlag(qIPhysicSceneContext::c_iDebugDrawFlag);
}

// One object and one world write to the same log, and the three checks compare their positions.
// The order comes from the context's hooks: PreGameStart, PostGameUpdate and PreGameStop.
TEST(PhysicsSceneContext, WorldStartsBeforeTheObjectsStepsAfterThemAndStopsBeforeThem)
{
    g_vsSceneTestLog.clear();
    qCGameScene oScene;
    qCPhysicsSceneLogContext oContext;
    oScene.AddSceneContext(oContext);
    qCGameLevel oLevel;
    SceneTestAdd(oLevel, "Ubox");
    oScene.AddLevel(oLevel, true);
    oScene.GameStart();
    qSTime t;
    t.m_fDelta = 1.0f / 60.0f;
    oScene.GameUpdate(t);
    oScene.GameStop();
    EXPECT_LT(PhysicsLogIndex("world start"), PhysicsLogIndex("start Ubox"));
    EXPECT_LT(PhysicsLogIndex("update Ubox"), PhysicsLogIndex("world update"));
    EXPECT_LT(PhysicsLogIndex("world stop"), PhysicsLogIndex("stop Ubox"));
    // Locals are destroyed in reverse order, so the level and the context go before the scene.
    // Both are taken out by hand here so that the scene is not left holding either of them.
    oScene.RemoveLevel(oLevel);
    oScene.RemoveSceneContext(oContext);
}

// ------------------------------------------------------------ nearest hit

namespace
{
// The five ways to ask for a nearest hit. One row of expectations is run through each of them by
// PhysicsCast.
enum class ECast
{
    Plain,
    Ignore,
    Request,
    RequestIgnore,
    Nearest,
};

// Brings the five casts to one signature. The list a_rv reaches only the two ignore forms; the
// others drop it silently, so the caller must not expect ignoring from them.
bool PhysicsCast(qCPhysicsTestWorld& a_ro, ECast a_e, qCTBuffer<qIPhysicObject*> const& a_rv, qCVec3 const& a_vFrom,
                 qCVec3 const& a_vTo, qCVec3* a_pPoint, qCVec3* a_pNormal, qIPhysicObject** a_ppObject)
{
    qCPhysicRaycastFilter const oRequest(1, 2, 3);
    switch (a_e)
    {
    case ECast::Plain:
        return a_ro.RayCast(qCPhysicFilter::All, a_vFrom, a_vTo, a_pPoint, a_pNormal, a_ppObject);
    case ECast::Ignore:
        return a_ro.RayCast(qCPhysicFilter::All, a_vFrom, a_vTo, a_rv, a_pPoint, a_pNormal, a_ppObject);
    case ECast::Request:
        return a_ro.RayCastRequest(oRequest, a_vFrom, a_vTo, a_pPoint, a_pNormal, a_ppObject);
    case ECast::RequestIgnore:
        return a_ro.RayCastRequest(oRequest, a_vFrom, a_vTo, a_rv, a_pPoint, a_pNormal, a_ppObject);
    case ECast::Nearest:
    {
        float f = -1.0f;
        qCPhysicRayCast oCast(a_ro);
        bool const b = oCast.RayCastNearest(qCPhysicFilter::All, a_vFrom, a_vTo, &f, a_pNormal, a_ppObject);
        // Written only on a hit, so that after a miss the point still holds the caller's marker
        // value, as it does with the world forms.
        if (b && a_pPoint)
            *a_pPoint = qCVec3(f, f, f);    // the fraction, where the others give the point
        return b;
    }
    }
    return false;
}
} // namespace

TEST(PhysicsNearestHit, FourWorldFormsAndTheRayCastObject)
{
    qCPhysicsTestWorld oWorld;
    qIStaticBox* const pA = oWorld.CreateStaticBox(qCPhysicFilter::All, qCVec3(1.0f, 1.0f, 1.0f), nullptr);
    qIStaticBox* const pB = oWorld.CreateStaticBox(qCPhysicFilter::All, qCVec3(1.0f, 1.0f, 1.0f), nullptr);
    // B is turned a quarter about z: qCPhysicRayCast turns its normal, the world forms do not.
    qCMatrix4 mTurn = qCMatrix4::Identity;
    // 1.5707964 is a quarter turn in radians. About z it takes the side normal (1, 0, 0) to (0, 1,
    // 0), which is the value expected of qCPhysicRayCast further down.
    mTurn.SetRotation(qCVec3(0.0f, 0.0f, 1.5707964f));
    pB->SetTransform(mTurn);
    qIPhysicObject* apIgnore[] = {pA, pB};
    // The buffer covers just the first of the two entries. pB lies directly behind it in the
    // array, so a cast that read past the count would skip pB too and fail the last row.
    qCTBuffer<qIPhysicObject*> const vIgnoreA(apIgnore, 1);
    qCTBuffer<qIPhysicObject*> const vNone;
    qCVec3 const vFrom(1.0f, 2.0f, 3.0f), vTo(5.0f, -2.0f, 11.0f);
    qCVec3 const vUp(0.0f, 1.0f, 0.0f), vSide(1.0f, 0.0f, 0.0f);
    struct Row
    {
        char const* szCase;
        std::vector<qSPhysicsTestHit> vHits;
        bool bIgnoreA;
        bool bHit;
        qIPhysicObject* pObject;
        float fFraction;
        qCVec3 vNormal;             // as the world forms report it
    };
    // Hits are listed in the order they are reported. In "smaller wins" 0.75 is kept, 0.25
    // replaces it, and 0.5 is turned down. In the tie the second 0.5 is not smaller than the
    // first, so pA stays.
    std::vector<Row> const vRows = {
        {"no hit", {}, false, false, nullptr, 0.0f, {}},
        {"only ignored", {{pA, vUp, 0.2f}, {pA, vUp, 0.7f}}, true, false, nullptr, 0.0f, {}},
        {"fraction 0", {{pA, vUp, 0.5f}, {pB, vSide, 0.0f}}, false, true, pB, 0.0f, vSide},
        {"fraction 1", {{pA, vUp, 1.0f}}, false, true, pA, 1.0f, vUp},
        {"smaller wins", {{pA, vUp, 0.75f}, {pB, vSide, 0.25f}, {pA, vUp, 0.5f}}, false, true, pB, 0.25f, vSide},
        {"ties keep the first", {{pA, vUp, 0.5f}, {pB, vSide, 0.5f}}, false, true, pA, 0.5f, vUp},
        {"ignored nearer skipped", {{pA, vUp, 0.1f}, {pB, vSide, 0.6f}}, true, true, pB, 0.6f, vSide},
    };
    for (Row const& r : vRows)
        for (ECast e : {ECast::Plain, ECast::Ignore, ECast::Request, ECast::RequestIgnore, ECast::Nearest})
        {
            // Rows that need pA ignored make sense only for the two ignore forms. The other five
            // rows run through all five forms, with an empty list where one is taken, which gives
            // 5 * 5 + 2 * 2 = 29 casts.
            bool const bIgnoring = e == ECast::Ignore || e == ECast::RequestIgnore;
            if (r.bIgnoreA && !bIgnoring)
                continue;
            SCOPED_TRACE(std::string(r.szCase) + " form " + std::to_string(int(e)));
            oWorld.m_vHits = r.vHits;
            qCVec3 vPoint(-7.0f, -7.0f, -7.0f), vNormal(-8.0f, -8.0f, -8.0f);
            // A marker address that is neither null nor one of the boxes, so both a written null
            // and a written object would show. It is compared and never dereferenced.
            qIPhysicObject* pObject = reinterpret_cast<qIPhysicObject*>(&vPoint);
            bool const b = PhysicsCast(oWorld, e, r.bIgnoreA ? vIgnoreA : vNone, vFrom, vTo, &vPoint, &vNormal, &pObject);
            EXPECT_EQ(b, r.bHit);
            if (!r.bHit)
            {
                EXPECT_EQ(vPoint, qCVec3(-7.0f, -7.0f, -7.0f));
                EXPECT_EQ(vNormal, qCVec3(-8.0f, -8.0f, -8.0f));
                EXPECT_EQ(pObject, reinterpret_cast<qIPhysicObject*>(&vPoint));
                continue;
            }
            EXPECT_EQ(pObject, r.pObject);
            float const f = r.fFraction;
            if (e == ECast::Nearest)
            {
                EXPECT_EQ(vPoint.m_fX, f);
                // pA was never turned, so its normal comes back as reported. pB is hit only with
                // the side normal in these rows, so a single turned value is enough.
                qCVec3 const vTurned = r.pObject == pB ? qCVec3(0.0f, 1.0f, 0.0f) : r.vNormal;
                // A tolerance is needed because the float angle is not exactly a quarter turn,
                // which leaves a tiny remainder in x.
                EXPECT_NEAR(vNormal.m_fX, vTurned.m_fX, 1e-6f);
                EXPECT_NEAR(vNormal.m_fY, vTurned.m_fY, 1e-6f);
                continue;
            }
            EXPECT_EQ(vNormal, r.vNormal) << "passed through";
            // The weighted form gives the end points without rounding, which the two checks below
            // rely on. For fraction 0.25 it yields x = 5 * 0.25 + 1 * 0.75 = 2, y = -0.5 + 1.5 = 1
            // and z = 2.75 + 2.25 = 5.
            EXPECT_EQ(vPoint, qCVec3(vTo.m_fX * f + vFrom.m_fX * (1.0f - f), vTo.m_fY * f + vFrom.m_fY * (1.0f - f),
                                     vTo.m_fZ * f + vFrom.m_fZ * (1.0f - f)));
            if (f == 0.0f)
            {
                EXPECT_EQ(vPoint, vFrom);
            }
            if (f == 1.0f)
            {
                EXPECT_EQ(vPoint, vTo);
            }
        }
    // Null outputs are fine; the request forms go through their own per-hit cast.
    oWorld.m_vHits = {{pA, vUp, 0.5f}};
    // Compared as a difference, since the rows above have already made request casts on this
    // world.
    unsigned int const uRequests = oWorld.m_uRequestCasts;
    EXPECT_TRUE(oWorld.RayCastRequest(qCPhysicRaycastFilter(0, 0, 0), vFrom, vTo, nullptr, nullptr, nullptr));
    EXPECT_EQ(oWorld.m_uRequestCasts, uRequests + 1);
    EXPECT_TRUE(oWorld.RayCast(qCPhysicFilter::All, vFrom, vTo, nullptr, nullptr, nullptr));
    oWorld.DestroyStaticBox(pA);
    oWorld.DestroyStaticBox(pB);
}

// Both casts see the same two hits but ignore opposite boxes, so their answers must differ. An
// ignore list held in one shared place would be overwritten by the inner cast and give the outer
// one the wrong box.
TEST(PhysicsNearestHit, NestedCastsKeepTheirOwnIgnoreLists)
{
    // A cast started from inside another's callback: each keeps its own list.
    struct qCNestingWorld : public qCPhysicsTestWorld
    {
        void RayCastEach(qCPhysicFilter const& a_roFilter, qCVec3 const& a_vFrom, qCVec3 const& a_vTo,
                         tRayCastCallback a_pf, void* a_pData) override
        {
            // Only the outermost call starts a second cast. That one enters this same override at
            // depth 1 and skips the block; without the test the casts would nest without end.
            if (m_iDepth++ == 0)
            {
                // A local array is enough, because the inner cast has finished with it before
                // RayCast returns.
                qIPhysicObject* apIgnore[] = {m_pInner};
                m_bInner = RayCast(a_roFilter, a_vFrom, a_vTo, qCTBuffer<qIPhysicObject*>(apIgnore, 1), nullptr,
                                   nullptr, &m_pInnerHit);
            }
            // Runs at both depths. The inner cast is thus complete before the outer one receives
            // its first hit, which is when a mixed-up list would do harm.
            qCPhysicsTestWorld::RayCastEach(a_roFilter, a_vFrom, a_vTo, a_pf, a_pData);
            --m_iDepth;
        }
        int m_iDepth = 0;
        qIPhysicObject* m_pInner = nullptr;
        qIPhysicObject* m_pInnerHit = nullptr;
        bool m_bInner = false;
    } oWorld;
    qIStaticBox* const pA = oWorld.CreateStaticBox(qCPhysicFilter::All, qCVec3(1.0f, 1.0f, 1.0f), nullptr);
    qIStaticBox* const pB = oWorld.CreateStaticBox(qCPhysicFilter::All, qCVec3(1.0f, 1.0f, 1.0f), nullptr);
    oWorld.m_pInner = pA;
    oWorld.m_vHits = {{pA, qCVec3(), 0.1f}, {pB, qCVec3(), 0.9f}};
    qIPhysicObject* apOuter[] = {pB};
    qIPhysicObject* pHit = nullptr;
    // The outer cast ignores pB at 0.9 and keeps pA at 0.1; the inner one ignores pA and is left
    // with pB, although it is farther away.
    EXPECT_TRUE(oWorld.RayCast(qCPhysicFilter::All, qCVec3(), qCVec3(1.0f, 0.0f, 0.0f),
                               qCTBuffer<qIPhysicObject*>(apOuter, 1), nullptr, nullptr, &pHit));
    EXPECT_EQ(pHit, pA);
    EXPECT_TRUE(oWorld.m_bInner);
    EXPECT_EQ(oWorld.m_pInnerHit, pB);
    oWorld.DestroyStaticBox(pA);
    oWorld.DestroyStaticBox(pB);
}
