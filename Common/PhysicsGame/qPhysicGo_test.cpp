// The physical game objects: registrations, the static box and extent (half
// extent changes, kinds, older stored forms, states, debug colours), the
// shape-list and collision-mesh objects, the dynamic box, the terrain (rows,
// sampling, stored form) and a level of every kind with and without a world.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Common/Engine/qGameLevel.h"
#include "Common/Kernel/qFile_testutil.h"
#include "Common/Kernel/qGlobalFunction.h"
#include "Common/Math/qDebugDrawFlags.h"
#include "Common/Math/qImRenderer_testutil.h"
#include "Common/Math/qTriangleMesh.h"
#include "Common/Kernel/qUnit.h"
#include "Common/PhysicsGame/qPhysicCharacterGoCpt.h"
#include "Common/PhysicsGame/qPhysicDynamicGo.h"
#include "Common/PhysicsGame/qPhysicStaticGo.h"
#include "Common/PhysicsGame/qTestCameraGo.h"
#include "Common/PhysicsGame/qPhysicsGame.h"
#include "Common/PhysicsGame/qPhysicsGame_testutil.h"
#include "Common/Reflection/qMetaClass.h"
#include "Common/Game/qGoCptGeometry.h"
#include "Common/Render/q2dGraphPlug.h"
#include "Common/Render/qGeometry.h"
#include "Common/Render/qMesh.h"
#include "Common/Render/qMeshBuffer.h"

namespace
{
// Brings the engine's registered global functions up once before the first test and takes them
// down after the last. Every test in the program therefore shares one start-up, and nothing here
// resets between tests.
class qCPhysicsGameStartUp : public testing::Environment
{
public:
    void SetUp() override
    {
        // Sort comes before InvokeAll. TearDown passes the same pair, 3700 and 7000, with false,
        // so both calls must change together or the functions brought up here are not the ones
        // taken down.
        qCGlobalFunction::Sort();
        qCGlobalFunction::InvokeAll(true, 3700, 7000);
    }
    void TearDown() override { qCGlobalFunction::InvokeAll(false, 3700, 7000); }
};
// Runs during static initialisation, before the tests are started. GoogleTest takes ownership of
// the environment and deletes it, so this pointer must not be deleted. It exists so that the
// registration call has a variable to initialise.
testing::Environment* const s_pPhysicsGameStartUp = testing::AddGlobalTestEnvironment(new qCPhysicsGameStartUp);

// Registers an object in the scene's world (or none) and lets it go at the end.
template <class T>
class qCPhysicsGameHolder
{
public:
    // SetScene must come before OnGameRegister, because registration makes the physical object
    // through the scene's world. The object is held by reference only: declare it before the
    // holder, so that the holder is destroyed first and can still unregister it.
    explicit qCPhysicsGameHolder(T& a_ro, bool a_bWorld = true) : m_oScene(a_bWorld), m_ro(a_ro)
    {
        m_ro.SetScene(&m_oScene.m_oScene);
        m_ro.OnGameRegister();
    }
    // Unregistering comes first, while the object still knows its scene and can give its body
    // back. The count then proves nothing was left in the world, so each test using a holder
    // checks for leaks without saying so. EXPECT is used because GoogleTest's ASSERT macros cannot
    // be used in a destructor.
    ~qCPhysicsGameHolder()
    {
        m_ro.OnGameUnregister();
        m_ro.SetScene(nullptr);
        EXPECT_EQ(m_oScene.World().CountObjects(), 0u);
    }
    // A member, so it is destroyed only after the destructor's body has run. The world is
    // therefore still there while the object lets its body go.
    qCPhysicsGameScene m_oScene;
    T& m_ro;
};
} // namespace

TEST(PhysicsGameRegistration, ObjectsComponentsAndStatesWithTheirVersions)
{
    // One row for each registered class. The minor is the second half of the stored version, so a
    // class at 1.3 has 3 here. Raising a version needs the row changed, and also the version texts
    // that later tests replace.
    struct Row
    {
        qIMetaClass const* pClass;
        unsigned int uId;
        char const* szLabel;
        unsigned int uMinor;
        qIMetaClass const* pBase;
    };
    Row const aRows[] = {
        {qCTRegisterClass<qCPhysicStaticBoxGo>::MetaClass(), 43623202, "Static collision box", 3,
         qCTRegisterClass<qCMatrixGo>::MetaClass()},
        {qCTRegisterClass<qCPhysicStaticBoxGoState>::MetaClass(), 115760501, "Static collision box state", 0,
         qCTRegisterClass<qIGoState>::MetaClass()},
        {qCTRegisterClass<qCPhysicStaticExtentGo>::MetaClass(), 43623208, "Static collision extent", 2,
         qCTRegisterClass<qCDynMatrixGo>::MetaClass()},
        {qCTRegisterClass<qCPhysicStaticExtentGoState>::MetaClass(), 115760502, "Static collision extent state", 0,
         qCTRegisterClass<qIGoState>::MetaClass()},
        {qCTRegisterClass<qCPhysicStaticShapeListGo>::MetaClass(), 43623201, "Static shape list", 1,
         qCTRegisterClass<qCPosRotGo>::MetaClass()},
        {qCTRegisterClass<qCStaticColMeshGO>::MetaClass(), 48781717, "Static collision mesh", 1,
         qCTRegisterClass<qCStaticMeshGO>::MetaClass()},
        {qCTRegisterClass<qCGoCptStaticShapeList>::MetaClass(), 6057353, "Physic shape component", 9,
         qCTRegisterClass<qITransformedGoCpt>::MetaClass()},
        {qCTRegisterClass<qCPhysicDynamicBoxGo>::MetaClass(), 48613232, "Dynamic box", 2,
         qCTRegisterClass<qCMatrixGo>::MetaClass()},
        {qCTRegisterClass<qCPhysicTerrainGo>::MetaClass(), 246976292, "Terrain Col", 0,
         qCTRegisterClass<qCPosRotGo>::MetaClass()},
        {qCTRegisterClass<qCPhysicTerrainGoCpt>::MetaClass(), 246978425, "Terrain Col component", 4,
         qCTRegisterClass<qITransformedGoCpt>::MetaClass()},
    };
    for (Row const& r : aRows)
    {
        // Must stop here on null: the lines below dereference the pointer. It ends the whole test,
        // so the rows after a failing one are not checked.
        ASSERT_NE(r.pClass, nullptr);
        SCOPED_TRACE(r.szLabel);
        EXPECT_EQ(r.pClass->GetId(), r.uId);
        EXPECT_STREQ(r.pClass->GetLabel().m_sz, r.szLabel);
        EXPECT_EQ(qGetClassInfo(*r.pClass).m_uMinor, r.uMinor);
        // Compared by address, which works because the expected base comes from the same
        // qCTRegisterClass lookup as the class itself.
        EXPECT_EQ(r.pClass->GetSuperClass(), r.pBase);
        EXPECT_NE(static_cast<qCMetaClass const*>(r.pClass)->m_pfDefaultConstruct, nullptr) << "a static constructor of its own";
    }
    EXPECT_EQ(_qForceLoadPhysicsGame(), nullptr);
}

// What an editor lists: each class's own attributes in order, at their
// members, with their units, and the collision script methods under "Active".
TEST(PhysicsGameRegistration, AttributesInOrderWithUnitsAndCollisionMethodsUnderActive)
{
    // An expected attribute. A null pUnit is itself an expectation, that the attribute has no
    // unit, while a null pDisplay or szLabel means that the value is not looked at.
    struct Attribute
    {
        char const* szName;
        unsigned long uOffset;
        qCUnit const* pUnit;            // what the value is computed in
        qCUnit const* pDisplay = nullptr;   // checked when set
        char const* szLabel = nullptr;  // checked when set
        char const* szCategory = "";
    };
    // An empty list is an expectation too: the class must register nothing of that sort itself.
    struct Row
    {
        qIMetaClass const* pClass;
        std::vector<Attribute> vAttributes;
        std::vector<char const*> vMethods;
    };
    // These objects are never registered in a scene. They exist only so that the offsets of their
    // members can be measured.
    qCPhysicStaticBoxGo const oBox;
    qCPhysicStaticExtentGo const oExtent;
    qCPhysicStaticBoxGoState const oBoxState;
    qCPhysicStaticExtentGoState const oExtentState;
    qCGoCptStaticShapeList const oShapes;
    qCPhysicDynamicBoxGo const oDynamic;
    qCPhysicCharacterGoCpt const oCharacter;
    qCBasicCamGo const oCam;
    qCSphericalCameraGo const oSpherical;
    char const* const szSpherical = "Spherical Camera";
    std::vector<char const*> const vCollision = {"Sc_SetCollisionActive", "Sc_IsCollisionActive", "Sc_ActivateCollision",
                                                 "Sc_DeactivateCollision", "Sc_ToggleCollisionActivation"};
    // Takes an offset from a live object and one of its members. The classes have virtual
    // functions, so they are not standard-layout types, for which alone the language guarantees
    // offsetof.
    auto const At = [](auto const& o, auto const& m) { return qPhysicsGameOffset(o, m); };
    // The order inside each row matters, since attributes and methods are compared index by index.
    // Adding, removing or moving a registration fails here until its row is changed to match.
    Row const aRows[] = {
        {qCTRegisterClass<qCPhysicStaticBoxGo>::MetaClass(),
         {{"m_oFilter", At(oBox, oBox.m_oFilter), nullptr},
          {"m_v3HalfExtent", At(oBox, oBox.m_v3HalfExtent), &qCUnit::M},
          {"m_bActiveOnStart", At(oBox, oBox.m_bActiveOnStart), nullptr}},
         vCollision},
        {qCTRegisterClass<qCPhysicStaticExtentGo>::MetaClass(),
         {{"m_oFilter", At(oExtent, oExtent.m_oFilter), nullptr},
          {"m_oExtent", At(oExtent, oExtent.m_oExtent), &qCUnit::M},
          {"m_bCollisionActiveOnStart", At(oExtent, oExtent.m_bCollisionActiveOnStart), nullptr}},
         vCollision},
        {qCTRegisterClass<qCPhysicStaticBoxGoState>::MetaClass(), {{"m_bActive", At(oBoxState, oBoxState.m_bActive), nullptr}}, {}},
        {qCTRegisterClass<qCPhysicStaticExtentGoState>::MetaClass(),
         {{"m_bActive", At(oExtentState, oExtentState.m_bActive), nullptr}},
         {}},
        {qCTRegisterClass<qCPhysicStaticShapeListGo>::MetaClass(),
         {},
         {"Sc_SetCollisionActive", "Sc_IsCollisionActive", "Sc_ActivateCollision", "Sc_DeactivateCollision"}},
        {qCTRegisterClass<qCStaticColMeshGO>::MetaClass(),
         {},
         {"Sc_SetColActive", "Sc_IsColActive", "Sc_ActiveateCol", "Sc_DeactiveateCol", "Sc_ToggleColActivation"}},
        {qCTRegisterClass<qCGoCptStaticShapeList>::MetaClass(),
         {{"m_oFilter", At(oShapes, oShapes.m_oFilter), nullptr},
          {"m_bInitiallyActive", At(oShapes, oShapes.m_bInitiallyActive), nullptr, nullptr, "Initially active"}},
         {}},
        {qCTRegisterClass<qCPhysicDynamicBoxGo>::MetaClass(),
         {{"m_v3HalfExtent", At(oDynamic, oDynamic.m_v3HalfExtent), &qCUnit::M},
          {"m_bActiveOnStart", At(oDynamic, oDynamic.m_bActiveOnStart), nullptr},
          {"m_fWeight", At(oDynamic, oDynamic.m_fWeight), &qCUnit::Kg}},
         vCollision},
        {qCTRegisterClass<qCPhysicTerrainGoCpt>::MetaClass(), {}, {}},
        {qCTRegisterClass<qCPhysicCharacterGoCpt>::MetaClass(),
         {{"m_fWidth", At(oCharacter, oCharacter.m_fWidth), &qCUnit::M},
          {"m_fHeight", At(oCharacter, oCharacter.m_fHeight), &qCUnit::M},
          {"m_fGravity", At(oCharacter, oCharacter.m_fGravity), &qCUnit::M_S2, &qCUnit::G},
          {"m_fFallSpeed", At(oCharacter, oCharacter.m_fFallSpeed), &qCUnit::M_S},
          {"m_fStepHeight", At(oCharacter, oCharacter.m_fStepHeight), &qCUnit::M},
          {"m_fMaxSlope", At(oCharacter, oCharacter.m_fMaxSlope), &qCUnit::Rad},
          {"m_fJumpUpSpeed", At(oCharacter, oCharacter.m_fJumpUpSpeed), &qCUnit::M_S},
          {"m_fJumpForceForward", At(oCharacter, oCharacter.m_fJumpForceForward), &qCUnit::M_S},
          {"m_bUseBuiltInCharacter", At(oCharacter, oCharacter.m_bUseBuiltInCharacter), nullptr}},
         {}},
        // Registered in an order of their own, not the stored one.
        {qCTRegisterClass<qCBasicCamGo>::MetaClass(),
         {{"m_pTarget", At(oCam, oCam.m_pTarget), nullptr},
          {"m_fTargetRadius", At(oCam, oCam.m_fTargetRadius), &qCUnit::M},
          {"m_v3CamPosOffset", At(oCam, oCam.m_v3CamPosOffset), &qCUnit::M},
          {"m_v3CamTgtOffset", At(oCam, oCam.m_v3CamTgtOffset), &qCUnit::M},
          {"m_fCamPosSmooth", At(oCam, oCam.m_fCamPosSmooth), &qCUnit::_S},
          {"m_fCamTgtSmooth", At(oCam, oCam.m_fCamTgtSmooth), &qCUnit::_S},
          {"m_fSmoothIntensity", At(oCam, oCam.m_fSmoothIntensity), &qCUnit::_S},
          {"m_fCamHeightFov", At(oCam, oCam.m_fCamHeightFov), &qCUnit::Deg},
          {"m_fFreeLookSmooth", At(oCam, oCam.m_fFreeLookSmooth), &qCUnit::_S},
          {"m_v2FreeLookTgtAmplitude", At(oCam, oCam.m_v2FreeLookTgtAmplitude), &qCUnit::Rad},
          {"m_v2FreeLookPosAmplitude", At(oCam, oCam.m_v2FreeLookPosAmplitude), &qCUnit::Rad},
          {"m_bEnableManualOrientation", At(oCam, oCam.m_bEnableManualOrientation), nullptr},
          {"m_fManualOrientationFadeOutTime", At(oCam, oCam.m_fManualOrientationFadeOutTime), &qCUnit::S},
          {"m_bMoveWithLeftPad", At(oCam, oCam.m_bMoveWithLeftPad), nullptr},
          {"m_bAssignAudioListener", At(oCam, oCam.m_bAssignAudioListener), nullptr},
          {"m_bUsePhysicCollision", At(oCam, oCam.m_bUsePhysicCollision), nullptr}},
         {}},
        {qCTRegisterClass<qCSphericalCameraGo>::MetaClass(),
         {{"m_fSphericalRadiusNormal", At(oSpherical, oSpherical.m_fSphericalRadiusNormal), &qCUnit::M, nullptr, nullptr,
           szSpherical},
          {"m_fSphericalRadiusMin", At(oSpherical, oSpherical.m_fSphericalRadiusMin), &qCUnit::M, nullptr, nullptr,
           szSpherical},
          {"m_fSphericalSpeedX", At(oSpherical, oSpherical.m_fSphericalSpeedX), &qCUnit::Rad, nullptr, nullptr, szSpherical},
          {"m_fSphericalSpeedY", At(oSpherical, oSpherical.m_fSphericalSpeedY), &qCUnit::Rad, nullptr, nullptr, szSpherical},
          {"m_fLatitudeMinMax", At(oSpherical, oSpherical.m_fLatitudeMinMax), &qCUnit::Rad, nullptr, "Latitude Min Max",
           szSpherical}},
         {}},
    };
    for (Row const& r : aRows)
    {
        ASSERT_NE(r.pClass, nullptr);
        SCOPED_TRACE(r.pClass->GetName().m_sz);
        auto const& vpAttributes = r.pClass->GetAttributes();
        // The equal lengths are what make the indexing below valid for both lists. They also catch
        // an attribute that was registered but never listed in the row.
        ASSERT_EQ(vpAttributes.GetLength(), r.vAttributes.size());
        for (unsigned int u = 0; u < vpAttributes.GetLength(); ++u)
        {
            qIMetaAttribute const& ro = *vpAttributes[u];
            Attribute const& e = r.vAttributes[u];
            SCOPED_TRACE(e.szName);
            EXPECT_STREQ(ro.GetName().m_sz, e.szName);
            EXPECT_EQ(ro.GetAttributeOffset(0), e.uOffset);
            // Checked for every attribute, the ones without a unit included: giving m_oFilter a
            // unit, for example, would fail against its nullptr.
            EXPECT_EQ(ro.m_oUnit.m_pCompute, e.pUnit);
            // Matters where a value is shown in another unit than it is computed in. The
            // character's m_fGravity is computed in M_S2 and displayed in G, and is the one row
            // that sets this.
            if (e.pDisplay)
            {
                EXPECT_EQ(ro.m_oUnit.m_pDisplay, e.pDisplay);
            }
            if (e.szLabel)
            {
                EXPECT_STREQ(ro.GetLabel().m_sz, e.szLabel);
            }
            // EXPECT_STREQ treats a null string and an empty one as different, so a category that
            // was never set is turned into "" before the comparison.
            EXPECT_STREQ(ro.GetCategory().m_sz ? ro.GetCategory().m_sz : "", e.szCategory);
        }
        auto const& vpMethods = r.pClass->GetMethods();
        // Guards the index loop as above. For classes whose row has no methods it also proves that
        // none were registered.
        ASSERT_EQ(vpMethods.GetLength(), r.vMethods.size());
        for (unsigned int u = 0; u < vpMethods.GetLength(); ++u)
        {
            // Names are compared letter for letter, so the exact spelling of a script method is
            // part of what is fixed here. Correcting the spelling of one means changing the row as
            // well.
            EXPECT_STREQ(vpMethods[u]->GetName().m_sz, r.vMethods[u]);
            EXPECT_STREQ(vpMethods[u]->GetCategory().m_sz, "Active") << r.vMethods[u];
        }
    }
}

// ---------------------------------------------------------------- static box

TEST(PhysicsStaticBox, NewHalfExtentKeepsTheFlagAndTheFilter)
{
    // Declared before the holder, so that it outlives it. The body is followed through the test
    // world's log, where each entry names the kind and number of the body and then what was done
    // to it.
    qCPhysicStaticBoxGo o;
    o.m_oFilter.Set(0x0004, 0x0008);
    o.SetInitialPos(qCVec3(1.0f, 2.0f, 3.0f));
    qCPhysicsGameHolder oHolder(o);
    // The create entry shows the flags and mask in hexadecimal and then the half extent, here
    // still (1 1 1). The initial position was set before there was a body, so it has to arrive as
    // a separate transform after creation.
    EXPECT_EQ(PhysicsGameLog(), "box#1 create 0004/0008 (1 1 1), box#1 transform (1 2 3)");
    ASSERT_NE(o.m_pObject, nullptr);
    EXPECT_EQ(o.m_pObject->m_oUserPtr.m_pObject, &o);
    EXPECT_EQ(o.m_pObject->m_oUserPtr.m_pMetaClass, o.GetMetaClass());
    o.Sc_DeactivateCollision();
    // Remembers the length of the log, so that the check below sees only what SetHalfExtent adds.
    size_t const uAt = g_vsPhysicsTestLog.size();
    o.SetHalfExtent(qCVec3(2.0f, 3.0f, 4.0f));
    // The old body goes before the new one comes, and box#2 is a different object. Position,
    // filter and the switched-off flag all have to be carried over. If the last step were dropped,
    // the new body would not be told that collision was off.
    EXPECT_EQ(PhysicsGameLog(uAt),
              "box#1 destroy, box#2 create 0004/0008 (2 3 4), box#2 transform (1 2 3), box#2 activate 0");
    EXPECT_FALSE(o.Sc_IsCollisionActive());
    // m_pObject is read again here. A pointer kept from before SetHalfExtent would refer to the
    // destroyed box#1.
    EXPECT_EQ(o.m_pObject->GetFilter(), qCPhysicFilter(0x0004, 0x0008));
    // Toggling twice gives back the flag it started from.
    for (bool bStart : {false, true})
    {
        // Sets the flag outright, so each pass starts from a known value whatever the one before
        // left: off, on, off in the first pass and on, off, on in the second.
        o.Sc_SetCollisionActive(bStart);
        o.Sc_ToggleCollisionActivation();
        EXPECT_NE(o.Sc_IsCollisionActive(), bStart);
        o.Sc_ToggleCollisionActivation();
        EXPECT_EQ(o.Sc_IsCollisionActive(), bStart);
    }
    // Game start takes active-on-start; states keep only the flag.
    o.m_bActiveOnStart = false;
    // The loop above ended with collision on, so finding it off afterwards shows that GameStart
    // applied m_bActiveOnStart and did not just leave the flag alone.
    o.GameStart();
    EXPECT_FALSE(o.Sc_IsCollisionActive());
    qCPhysicStaticBoxGoState oState;
    o.SaveGoState(oState);
    EXPECT_FALSE(oState.m_bActive);
    // The state is turned round and the half extent is written straight to the member, so both now
    // differ from what was saved. Loading must bring back the flag and leave the 9s alone.
    oState.m_bActive = true;
    o.m_v3HalfExtent = qCVec3(9.0f, 9.0f, 9.0f);
    o.LoadGoState(oState);
    EXPECT_TRUE(o.Sc_IsCollisionActive());
    EXPECT_EQ(o.m_v3HalfExtent, qCVec3(9.0f, 9.0f, 9.0f));
    EXPECT_EQ(o.GetGoStateType(), qCTRegisterClass<qCPhysicStaticBoxGoState>::MetaClass());
    o.GameStop();
}

namespace
{
// The box's minor-1 layout: two bare filter words and no active switch.
class qCStaticBoxMinorOneWriter : public qCPhysicStaticBoxGo
{
public:
    // Calls qCMatrixGo::Serialize directly, passing over the box's own Serialize, and then writes
    // the older fields in their stored order. The class declares no id of its own, so the data is
    // still labelled as qCPhysicStaticBoxGo at the current version, which the test then changes.
    bool Serialize(qISerializer& s) override
    {
        // The two words differ, so reading them in the wrong order would give a filter other than
        // the expected 0x0030 and 0x0C00.
        unsigned short uFlags = 0x0030, uMask = 0x0C00;
        return qCMatrixGo::Serialize(s) && m_v3HalfExtent.Serialize(s, "") && s.Serialize(uFlags, "") &&
               s.Serialize(uMask, "");
    }
};
} // namespace

// Old data is made in two steps: the writer above gives the minor-1 body, and a replacement in the
// saved bytes gives the matching version. Both are needed, because the loader chooses what to read
// from the version.
TEST(PhysicsStaticBox, OlderStoredFormsAndRefusedSizes)
{
    qCStaticBoxMinorOneWriter oWriter;
    oWriter.m_v3HalfExtent = qCVec3(2.0f, 1.0f, 0.5f);
    for (bool bBinary : {false, true})
    {
        std::string s;
        ASSERT_TRUE(SaveObjectFileBytes(oWriter, bBinary, s));
        // In binary the class row is three words, id, major and minor, so 43623202, 1, 3 becomes
        // 43623202, 1, 1. In text it is the (1.3) after the id. Both patterns spell out the
        // current version and must follow it when it is raised.
        s = bBinary ? Replace(s, Word(43623202) + Word(1) + Word(3), Word(43623202) + Word(1) + Word(1))
                    : Replace(s, "qCPhysicStaticBoxGo[43623202](1.3)", "qCPhysicStaticBoxGo[43623202](1.1)");
        qCPhysicStaticBoxGo o;
        // Set before the load, so that a loader which turned the switch on for old data would be
        // noticed.
        o.m_bActiveOnStart = false;
        ASSERT_TRUE(PhysicsGameLoad(s, o));
        EXPECT_EQ(o.m_oFilter, qCPhysicFilter(0x0030, 0x0C00));
        EXPECT_EQ(o.m_v3HalfExtent, qCVec3(2.0f, 1.0f, 0.5f));
        EXPECT_FALSE(o.m_bActiveOnStart) << "minor 1 has no switch: the object keeps its own";
    }
    // The infinite size saves without complaint and is turned down on loading, so a successful
    // save does not show that the data can be read back.
    qCPhysicStaticBoxGo oBad;
    oBad.m_v3HalfExtent.m_fY = std::numeric_limits<float>::infinity();
    std::string s;
    ASSERT_TRUE(SaveObjectFileBytes(oBad, true, s));
    qCPhysicStaticBoxGo o;
    EXPECT_FALSE(PhysicsGameLoad(s, o));
}

// Each row sets the body's flag, active-on-start and two draw switches, then reads the colour from
// the recorded drawing. In these rows an inactive body shows as disabled only with
// m_bAlternateMode on. An object not active on start shows as disabled unless m_bEmphasis is on.
TEST(PhysicsStaticBox, DebugColoursFollowTheDisabledRule)
{
    struct Row
    {
        char const* szCase;
        bool bActive, bActiveOnStart, bThird, bFirst;
        qCColor c;
    };
    Row const aRows[] = {
        {"plain", true, true, false, false, qColors::Blue},
        {"inactive, third switch", false, true, true, false, qColors::Disable},
        {"inactive, no switch, active on start", false, true, false, false, qColors::Blue},
        {"not active on start, no switch", true, false, false, false, qColors::Disable},
        {"not active on start, first switch", true, false, false, true, qColors::Blue},
    };
    for (Row const& r : aRows)
    {
        SCOPED_TRACE(r.szCase);
        qCPhysicStaticBoxGo o;
        o.m_oFilter.Set(0x0001, 0xFFFE);
        o.m_bActiveOnStart = r.bActiveOnStart;
        o.m_v3HalfExtent = qCVec3(1.0f, 2.0f, 3.0f);
        qCPhysicsGameHolder oHolder(o);
        // Comes after registration because the flag belongs to the body, which does not exist
        // earlier.
        o.Sc_SetCollisionActive(r.bActive);
        qCDebugDrawInfo oInfo;
        oInfo.m_bAlternateMode = r.bThird;
        oInfo.m_bEmphasis = r.bFirst;
        qCRecordingImRenderer oRenderer;
        o.DebugDraw(oRenderer, oInfo);
        // Collects the recorded boxes whose line begins with the corners (-1 -2 -3) and (1 2 3),
        // which are minus and plus the half extent. Calling rfind with position 0 can match only
        // at the start of the line.
        std::vector<std::string> vBoxes;
        for (auto const& p : oRenderer.m_vDrawn)
            if (p.m_sLine.rfind("OBox (-1|-2|-3) (1|2|3)", 0) == 0)
                vBoxes.push_back(p.m_sLine);
        // The fill uses the row's colour at a quarter of its alpha, so an alpha of 1 becomes 0.25.
        // The outline keeps the full alpha.
        qCColor cFill = r.c;
        cFill.m_fA *= 0.25f;
        // Must be exactly two before they are indexed. Their order is checked as well: the filled
        // box is drawn first and the outline second.
        ASSERT_EQ(vBoxes.size(), 2u);
        EXPECT_NE(vBoxes[0].find(qCRecordingImRenderer::C(cFill) + " [DTB"), std::string::npos) << vBoxes[0];
        EXPECT_NE(vBoxes[1].find(qCRecordingImRenderer::C(r.c) + " [WDT "), std::string::npos) << vBoxes[1];
    }
}

// ------------------------------------------------------------------- extent

TEST(PhysicsStaticExtent, EachKindMakesItsShapeAndItsPartnerLetsItGo)
{
    // The entries expected when the shape is made and when it is let go. Both name the body's
    // kind, so a shape let go as another kind than it was made would show.
    struct Row
    {
        qSExtent::EType eKind;
        char const* szCreate;
        char const* szDestroy;
    };
    // A cone has no shape of its own here. It is made as a box from m_v3BoxHalfSize, so its row
    // expects (1 2 3), and the cone half height of 7 set below must not appear in the log.
    Row const aRows[] = {
        {qSExtent::Box, "box#1 create 0001/fffe (1 2 3)", "box#1 destroy"},
        {qSExtent::Sphere, "sphere#1 create 0001/fffe 1.500000", "sphere#1 destroy"},
        {qSExtent::Cylinder, "cylinder#1 create 0001/fffe 0.500000 2.000000", "cylinder#1 destroy"},
        {qSExtent::Cone, "box#1 create 0001/fffe (1 2 3)", "box#1 destroy"},
    };
    for (Row const& r : aRows)
    {
        SCOPED_TRACE(r.szCreate);
        qCPhysicStaticExtentGo o;
        o.m_oExtent.m_eKind = r.eKind;
        o.m_oExtent.m_v3BoxHalfSize = qCVec3(1.0f, 2.0f, 3.0f);
        o.m_oExtent.m_fSphereRadius = 1.5f;
        o.m_oExtent.m_fCylinderRadius = 0.5f;
        o.m_oExtent.m_fCylinderHalfHeight = 2.0f;
        o.m_oExtent.m_fConeHalfHeight = 7.0f;
        {
            // The holder lives in an inner block, so that unregistering happens at its end and the
            // destroy entry can be read afterwards.
            qCPhysicsGameHolder oHolder(o);
            // Each row expects its body to be number 1 in the first entry, so the log and the
            // numbering have to start afresh with each holder's scene. Using at() makes an empty
            // log throw instead of being read out of bounds.
            EXPECT_EQ(g_vsPhysicsTestLog.at(0), r.szCreate);
            EXPECT_EQ(o.m_pObject->m_oUserPtr.m_pObject, &o);
            // Changed after registration on purpose: the switch is read at GameStart, not when the
            // body is made.
            o.m_bCollisionActiveOnStart = false;
            o.GameStart();
            EXPECT_FALSE(o.Sc_IsCollisionActive());
            o.Sc_ToggleCollisionActivation();
            EXPECT_TRUE(o.Sc_IsCollisionActive());
            qCPhysicStaticExtentGoState oState;
            oState.m_bActive = false;
            o.LoadGoState(oState);
            EXPECT_FALSE(o.Sc_IsCollisionActive());
            // A kind changed after creation: the partner of the creator still lets it go.
            o.m_oExtent.m_eKind = qSExtent::Sphere;
            // m_eKind now says sphere while the body may be a box or a cylinder. The move must
            // still reach the existing body, and the destroy entry read after the block must still
            // name the kind that was created.
            o.SetPos(qCVec3(0.0f, 4.0f, 0.0f));
            // Only the part after the first space is compared, so the kind and number of the body
            // are left out and one expected text serves all four rows.
            EXPECT_EQ(g_vsPhysicsTestLog.back().substr(g_vsPhysicsTestLog.back().find(' ')), " transform (0 4 0)");
            o.GameStop();
        }
        EXPECT_EQ(g_vsPhysicsTestLog.back(), r.szDestroy);
    }
}

// ------------------------------------------------ shape list and mesh objects

TEST(PhysicsStaticShapeListGo, ScriptsSwitchTheComponentAndPlacementCarriesTheScale)
{
    qCPhysicsGameTree oTree;
    qCPhysicStaticShapeListGo o;
    // Set before registration, because the component makes its shape then. A manual box starts at
    // half extent (1 1 1), as the create entry shows.
    o.m_oShapeList.m_eShapeType = qSPhysCpntShapeType::ManualBox;
    o.SetInitialPos(qCVec3(1.0f, 0.0f, 0.0f));
    {
        qCPhysicsGameHolder oHolder(o);
        // The same transform is logged twice during registration. The comparison is exact, so a
        // change that pushes the placement once more or once less fails here.
        EXPECT_EQ(PhysicsGameLog(), "box#1 create 0001/fffe (1 1 1), box#1 transform (1 0 0), box#1 transform (1 0 0)");
        o.SetInitialScale(qCVec3(1.0f, 3.0f, 1.0f));
        // The scale reaches the existing body as an entry of its own and the number stays at 1, so
        // changing it does not make the shape again.
        EXPECT_EQ(g_vsPhysicsTestLog.back(), "box#1 scale (1 3 1)");
        o.Sc_DeactivateCollision();
        EXPECT_EQ(g_vsPhysicsTestLog.back(), "box#1 activate 0");
        EXPECT_FALSE(o.Sc_IsCollisionActive());
        o.Sc_ActivateCollision();
        EXPECT_TRUE(o.Sc_IsCollisionActive());
    }
    qCTString<char> sName;
    o.m_oShapeList.m_rrCollisionMesh.Set("Col"_qs, "rocks/big.col"_qs);
    // The holder is gone by now, so the new mesh reference touches no body. The short name is the
    // reference's file with its folder, and it can be built for an object in no scene.
    o.BuildShortName(sName);
    EXPECT_STREQ(sName.m_sz, "rocks/big.col");
}

TEST(PhysicsStaticColMeshGo, UnchangedPositionsPushNothingAndVisibilityLinksCollision)
{
    qCPhysicsGameTree oTree;
    qCStaticColMeshGO o;
    o.m_oShapeList.m_eShapeType = qSPhysCpntShapeType::ManualBox;
    qCPhysicsGameHolder oHolder(o);
    size_t uAt = g_vsPhysicsTestLog.size();
    // Writes the values the object already has. Nothing may reach the world, since a push would
    // mean work for a placement that did not change.
    o.SetPos(o.GetPos());
    o.SetRot(o.GetRot());
    EXPECT_EQ(PhysicsGameLog(uAt), "");
    o.SetPos(qCVec3(0.0f, 0.0f, 1.0f));
    // uAt has not moved since before the unchanged writes, so a single entry here also confirms
    // that those two added nothing.
    EXPECT_EQ(PhysicsGameLog(uAt), "box#1 transform (0 0 1)");
    uAt = g_vsPhysicsTestLog.size();
    o.SetScale(qCVec3(2.0f, 2.0f, 2.0f));
    // A new scale pushes the transform again first, at the unchanged position, and then the scale.
    EXPECT_EQ(PhysicsGameLog(uAt), "box#1 transform (0 0 1), box#1 scale (2 2 2)");
    // The link between visibility and collision has to be on by default for this to switch the
    // body off, as nothing above sets it.
    o.SetVisible(false);
    EXPECT_FALSE(o.Sc_IsColActive());
    EXPECT_EQ(g_vsPhysicsTestLog.back(), "box#1 activate 0");
    o.m_bLinkCollisionToVisibility = false;
    uAt = g_vsPhysicsTestLog.size();
    // With the link off, showing the object again leaves collision as it was, which is off. It
    // takes the script toggle below to bring it back.
    o.SetVisible(true);
    EXPECT_FALSE(o.Sc_IsColActive());
    EXPECT_EQ(PhysicsGameLog(uAt), "");
    o.Sc_ToggleColActivation();
    EXPECT_TRUE(o.Sc_IsColActive());
}

// -------------------------------------------------------------- dynamic box

TEST(PhysicsDynamicBox, PositionFollowsTheBodyAndNewHalfExtentKeepsTheFlag)
{
    // Like the static box this goes through the log, but the position is read in the other
    // direction: once there is a body, GetPos and GetRot answer from it and not from the stored
    // matrix.
    qCPhysicDynamicBoxGo o;
    o.m_fWeight = 3.0f;
    o.SetInitialPos(qCVec3(0.0f, 5.0f, 0.0f));
    // There is no body yet, so this answer comes from the object's own initial position.
    EXPECT_EQ(o.GetPos(), qCVec3(0.0f, 5.0f, 0.0f));
    qCPhysicsGameHolder oHolder(o);
    EXPECT_EQ(PhysicsGameLog(), "dynbox#1 create 0002/ffff (1 1 1) 3.000000, dynbox#1 transform (0 5 0)");
    // Unlike the static box, the dynamic one leaves the user pointer empty. Code that goes from a
    // body back to its game object finds none here.
    EXPECT_EQ(o.m_pObject->m_oUserPtr.m_pObject, nullptr);
    // The simulation moves the body: the object's position is the body's.
    qCMatrix4 m = qCMatrix4::Identity;
    // Row 3 of the matrix holds the translation, so the body is put at (1, 0.5, -2) and also
    // turned, which makes the rotation check more than a comparison of identities.
    m.SetRotation(qCVec3(0.0f, 1.0f, 0.0f));
    m.SetRow(3, qCVec3(1.0f, 0.5f, -2.0f));
    // Written straight into the test body, past the object's own setters, as a simulation step
    // would do it. The cast relies on the test world having made the body.
    static_cast<qCTPhysicsTestBody<qIDynamicBox>*>(o.m_pObject)->m_m = m;
    EXPECT_EQ(o.GetPos(), qCVec3(1.0f, 0.5f, -2.0f));
    qCQuaternion q;
    q.SetFromMatrix(m);
    EXPECT_EQ(o.GetRot(), q);
    o.m_bActiveOnStart = false;
    o.GameStart();
    EXPECT_FALSE(o.Sc_IsCollisionActive());
    // Done while collision is off, so the new body must take over the flag as well as the new
    // size. The mass of 3 is checked too, because it has to be passed again at every creation.
    o.SetHalfExtent(qCVec3(0.5f, 0.5f, 0.5f));
    EXPECT_FALSE(o.Sc_IsCollisionActive());
    EXPECT_EQ(static_cast<qCTPhysicsTestBody<qIDynamicBox>*>(o.m_pObject)->m_vHalfExtent, qCVec3(0.5f, 0.5f, 0.5f));
    EXPECT_EQ(static_cast<qCTPhysicsTestBody<qIDynamicBox>*>(o.m_pObject)->m_fMass, 3.0f);
    o.GameStop();
}

// ------------------------------------------------------------------ terrain

TEST(PhysicsTerrain, NoHeightsBadRowsOrCellsMakeNoTerrain)
{
    // uValues is kept apart from uLength and uRows so that a row can make them disagree.
    struct Row
    {
        char const* szCase;
        unsigned int uLength, uRows, uValues;
        qCVec2 vCell;
        bool bMade;
    };
    float const fNaN = std::numeric_limits<float>::quiet_NaN();
    // Three values by two rows need 6 heights, so 5 is refused. With no heights 0 x 0 does match a
    // count of 0, so emptiness needs a check of its own. NaN is neither above nor below zero, so a
    // test for cells of zero or less would let it through.
    Row const aRows[] = {
        {"no heights", 0, 0, 0, qCVec2(1.0f, 1.0f), false},
        {"values short of the rows", 3, 2, 5, qCVec2(1.0f, 1.0f), false},
        {"zero cell", 3, 2, 6, qCVec2(0.0f, 1.0f), false},
        {"negative cell", 3, 2, 6, qCVec2(1.0f, -1.0f), false},
        {"non-finite cell", 3, 2, 6, qCVec2(fNaN, 1.0f), false},
        {"fitting rows", 3, 2, 6, qCVec2(2.0f, 1.0f), true},
    };
    for (Row const& r : aRows)
    {
        SCOPED_TRACE(r.szCase);
        qCPhysicTerrainGo o;
        qCPhysicTerrainGoCpt& rc = o.m_oTerrain;
        rc.m_oLocalBox = qCBox3(qCVec3(-2.0f, -1.0f, -1.0f), qCVec3(2.0f, 3.0f, 1.0f));
        rc.ComputeWorldBox();
        rc.m_vCellSize = r.vCell;
        // The values and the two counts are separate fields and nothing ties them together on
        // assignment. That is why a terrain has to check that they agree before it is made.
        rc.m_vHeights.m_vElements.SetLength(r.uValues, true);
        rc.m_vHeights.m_uRowLength = r.uLength;
        rc.m_vHeights.m_uRowsCount = r.uRows;
        // Everything is filled in before this point, because registration is what tries to make
        // the terrain.
        qCPhysicsGameHolder oHolder(o);
        EXPECT_EQ(rc.m_pTerrain != nullptr, r.bMade);
        if (r.bMade)
        {
            // The terrain is placed at the middle of its world box: y is (-1 + 3) / 2 = 1, while x
            // and z are 0.
            EXPECT_EQ(PhysicsGameLog(),
                      "terrain#1 create 0001/fffe 3x2, terrain#1 cell 2.000000 1.000000, terrain#1 position (0 1 0)");
        }
    }
}

// Works on a bare component with no owner, scene or world, since SampleHeights needs only the
// world box, the cell size, the meshes and their matrix.
TEST(PhysicsTerrain, SamplingFillsRowsFromTheMeshesAboveTheBottom)
{
    qCPhysicTerrainGoCpt o;
    // A world box 10 wide along x with cells of 2: rows of 6.
    o.m_oLocalBox = qCBox3(qCVec3(0.0f, -1.0f, 0.0f), qCVec3(10.0f, 4.0f, 4.0f));
    // Sampling reads the world box, so it must be computed again after the local box is set. With
    // no owner to move it, the two are the same here.
    o.ComputeWorldBox();
    o.m_vCellSize = qCVec2(2.0f, 2.0f);
    // A 1 m box standing on the ground (y 0 to 1) over x 3.5..4.5, z 1.5..2.5,
    // placed by a translation of 4 along x.
    qSTriangleMesh oBox;
    oBox.BuildBox(qCVec3(-0.5f, 0.0f, 1.5f), qCVec3(0.5f, 1.0f, 2.5f), qColors::White, false);
    qSTriangleMesh const* apMeshes[] = {&oBox};
    qCMatrix4 m = qCMatrix4::Identity;
    m.SetRow(3, qCVec3(4.0f, 0.0f, 0.0f));
    o.SampleHeights(qCTBuffer<qSTriangleMesh const*>(apMeshes, 1), m);
    // Samples stand on both edges, so each count is the width divided by the cell, plus one: 10 /
    // 2 + 1 = 6 along x and 4 / 2 + 1 = 3 along z, which makes 18 values.
    ASSERT_EQ(o.m_vHeights.m_uRowLength, 6u);
    ASSERT_EQ(o.m_vHeights.m_uRowsCount, 3u);
    ASSERT_EQ(o.m_vHeights.m_vElements.GetLength(), 18u);
    for (unsigned int j = 0; j < 3; ++j)
        for (unsigned int i = 0; i < 6; ++i)
        {
            // Only the sample at x = 4, z = 2 (i = 2, j = 1) meets the box's top.
            float const fExpected = i == 2 && j == 1 ? 1.0f : -1.0f;
            // Values are stored row by row along x, so i = 2, j = 1 is element 2 + 1 * 6 = 8. The
            // neighbours at x = 2 and x = 6 miss the box, which spans 3.5 to 4.5, and keep the
            // bottom of -1 and not the ground height of 0.
            EXPECT_FLOAT_EQ(o.m_vHeights.m_vElements[i + j * 6], fExpected) << i << " " << j;
        }
    // No meshes: every sample keeps the bottom.
    o.SampleHeights(qCTBuffer<qSTriangleMesh const*>(), qCMatrix4::Identity);
    // Exact equality is right here, since an untouched sample is the world box's bottom itself and
    // not a computed hit.
    for (float f : o.m_vHeights.m_vElements)
        EXPECT_EQ(f, -1.0f);
    // A bad cell gives no rows at all.
    o.m_vCellSize = qCVec2(0.0f, 2.0f);
    // A cell of zero would mean a division by zero in the row count. The 18 values from before are
    // cleared, not kept, so a bad cell leaves the component without usable heights.
    o.SampleHeights(qCTBuffer<qSTriangleMesh const*>(apMeshes, 1), m);
    EXPECT_EQ(o.m_vHeights.m_vElements.GetLength(), 0u);
    EXPECT_EQ(o.m_vHeights.m_uRowLength, 0u);
    // Without a source the recompute does nothing.
    o.m_vCellSize = qCVec2(2.0f, 2.0f);
    // Fills the heights again first, so that there is something to lose if the recompute cleared
    // them before looking for its source.
    o.SampleHeights(qCTBuffer<qSTriangleMesh const*>(apMeshes, 1), m);
    o.RecomputeHeightMapFromGo();
    EXPECT_EQ(o.m_vHeights.m_vElements.GetLength(), 18u);
}

namespace
{
// The component's minor-3 layout: no local box.
class qCTerrainMinorThreeWriter : public qCPhysicTerrainGoCpt
{
public:
    // Writes the fields in their stored order after the base part, passing over the component's
    // own Serialize, and ends with the filter, where the minor-3 layout stops.
    bool Serialize(qISerializer& s) override
    {
        // Row length, row count and value count of an empty height map. They agree with each
        // other, 0 x 0 = 0, so the loader does not refuse the data.
        unsigned int uLength = 0, uRows = 0, uCount = 0;
        return qITransformedGoCpt::Serialize(s) && m_oWorldBox.Serialize(s, "") && m_oSource.Serialize(s, "") &&
               m_vCellSize.Serialize(s, "") && s.Serialize(uLength, "") && s.Serialize(uRows, "") &&
               s.Serialize(uCount, "") && m_oFilter.Serialize(s, "");
    }
};
} // namespace

TEST(PhysicsTerrain, StoredFormsAndTheLocalBoxOfOlderData)
{
    qCPhysicTerrainGo oSaved;
    qCPhysicTerrainGoCpt& r = oSaved.m_oTerrain;
    r.m_oLocalBox = qCBox3(qCVec3(-5.0f, 0.0f, -2.0f), qCVec3(5.0f, 3.0f, 2.0f));
    r.m_vCellSize = qCVec2(2.0f, 2.0f);
    r.m_vHeights.m_vElements.SetLength(6, true);
    r.m_vHeights.m_uRowLength = 3;
    r.m_vHeights.m_uRowsCount = 2;
    // Gives the heights 0, 0.5, 1, 1.5, 2 and 2.5. The last one is checked after loading, so a
    // list that was cut short or shifted would show.
    for (unsigned int u = 0; u < 6; ++u)
        r.m_vHeights.m_vElements[u] = float(u) * 0.5f;
    for (bool bBinary : {false, true})
    {
        std::string s;
        ASSERT_TRUE(SaveObjectFileBytes(oSaved, bBinary, s));
        qCPhysicTerrainGo o;
        ASSERT_TRUE(PhysicsGameLoad(s, o));
        EXPECT_EQ(o.m_oTerrain.m_vHeights.m_uRowLength, 3u);
        EXPECT_EQ(o.m_oTerrain.m_vHeights.m_vElements[5], 2.5f);
        EXPECT_EQ(o.m_oTerrain.m_oLocalBox, r.m_oLocalBox);
        // One value fewer than the rows hold: refused.
        std::string sShort = s;
        // Row length, row count and value count lie next to each other as words in binary, so 3,
        // 2, 6 can be found and turned into 3, 2, 5. Three by two is 6, not 5, and the load must
        // fail. This word pattern is for the binary form only.
        if (bBinary)
        {
            sShort = Replace(s, Word(3) + Word(2) + Word(6), Word(3) + Word(2) + Word(5));
            qCPhysicTerrainGo oShort;
            EXPECT_FALSE(PhysicsGameLoad(sShort, oShort));
        }
    }
    // Minor 3: the local box is the world box moved by minus the owner's position.
    qCPhysicTerrainGo oOwner;
    // Must be set before the load, because the missing local box is worked out from the owner's
    // position while the component is read.
    oOwner.SetInitialPos(qCVec3(10.0f, 1.0f, 0.0f));
    qCTerrainMinorThreeWriter oWriter;
    oWriter.m_oWorldBox = qCBox3(qCVec3(5.0f, 0.0f, -2.0f), qCVec3(15.0f, 3.0f, 2.0f));
    std::string s = Replace(SaveText(oWriter), "qCPhysicTerrainGoCpt[246978425](1.4)", "qCPhysicTerrainGoCpt[246978425](1.3)");
    qCPhysicTerrainGoCpt& rLoaded = oOwner.m_oTerrain;
    ASSERT_TRUE(PhysicsGameLoad(s, rLoaded));
    // World box minus owner position (10, 1, 0): x goes from 5..15 to -5..5, y from 0..3 to -1..2,
    // and z stays at -2..2.
    EXPECT_EQ(rLoaded.m_oLocalBox, qCBox3(qCVec3(-5.0f, -1.0f, -2.0f), qCVec3(5.0f, 2.0f, 2.0f)));
}

// ---------------------------------------------------------- a level of each

namespace
{
template <class T>
T& PhysicsLevelAdd(qCGameLevel& a_roLevel, char const* a_szName)
{
    // The object is named and added first, and the caller then sets it up through the returned
    // reference. That is enough here, because the level is only saved and belongs to no running
    // scene.
    T* const p = q2dGraphCreate<T>();
    p->SetGoName(qCTStr<char>(a_szName));
    a_roLevel.AddGameObject(*p);
    return *p;
}

// Loads the level into the scene, starts, runs 60 frames, answers the
// scripts' and casts' answers, stops and unloads.
std::string PhysicsLevelPlay(std::string const& a_sPath, qCPhysicsGameScene& a_roScene)
{
    // The level is local, so it has to be taken out of the scene before the function returns.
    // Checks in here are EXPECT, since a failing ASSERT returns without a value and this function
    // returns a string.
    qCGameLevel oLevel;
    EXPECT_TRUE(oLevel.LoadFromTextFile(qCTStr<char>(a_sPath.c_str()), nullptr, nullptr));
    EXPECT_EQ(oLevel.GetGameObjects().GetLength(), 6u);
    qCGameScene& roScene = a_roScene.m_oScene;
    roScene.AddLevel(oLevel, true);
    roScene.GameStart();
    // Sixty steps of 1/60 make one second of game time. The caller counts the world's updates
    // against the same 60.
    qSTime t;
    t.m_fDelta = 1.0f / 60.0f;
    for (int i = 0; i < 60; ++i)
        roScene.GameUpdate(t);
    std::string sAnswers;
    // Only the static box, the shape list and the dynamic box add a digit, in the level's order,
    // so the string has three digits for six objects. The box is toggled before it is read and so
    // reports the opposite of how it started.
    for (qCGameObject* p : oLevel.GetGameObjects())
    {
        if (auto* const pBox = dynamic_cast<qCPhysicStaticBoxGo*>(p))
            pBox->Sc_ToggleCollisionActivation(), sAnswers += pBox->Sc_IsCollisionActive() ? "1" : "0";
        if (auto* const pList = dynamic_cast<qCPhysicStaticShapeListGo*>(p))
            sAnswers += pList->Sc_IsCollisionActive() ? "1" : "0";
        if (auto* const pDyn = dynamic_cast<qCPhysicDynamicBoxGo*>(p))
            sAnswers += pDyn->Sc_IsCollisionActive() ? "1" : "0";
    }
    // The world may be null, and the && then skips the cast and gives a miss. The ray runs down
    // the y axis from 10 to -10, through the static box placed at (0, -1, 0).
    qIPhysicWorld* const pWorld = qGetPhysicWorld(&roScene);
    sAnswers += pWorld && pWorld->RayCast(qCPhysicFilter::All, qCVec3(0.0f, 10.0f, 0.0f), qCVec3(0.0f, -10.0f, 0.0f),
                                          nullptr, nullptr, nullptr)
                    ? " hit"
                    : " miss";
    // Stopping comes before the level is removed; the caller checks in the log that the world
    // stopped before the box was destroyed.
    roScene.GameStop();
    roScene.RemoveLevel(oLevel);
    return sAnswers;
}
} // namespace

// One level is saved and then loaded twice from the same file, first into a scene without a world
// and then into one with it. Any difference in the answers therefore comes from the world alone.
TEST(PhysicsLevel, EveryKindIsInertWithoutAWorldAndLogsWithOne)
{
    qCPhysicsGameTree oTree;
    qCTestFolder oFolder;
    std::string const sPath = oFolder / "Physics.level.ot";
    {
        qCGameLevel oLevel;
        PhysicsLevelAdd<qCPhysicStaticBoxGo>(oLevel, "Box").SetInitialPos(qCVec3(0.0f, -1.0f, 0.0f));
        PhysicsLevelAdd<qCPhysicStaticExtentGo>(oLevel, "Extent").m_oExtent.m_eKind = qSExtent::Sphere;
        qCPhysicStaticShapeListGo& roList = PhysicsLevelAdd<qCPhysicStaticShapeListGo>(oLevel, "List");
        roList.m_oShapeList.m_eShapeType = qSPhysCpntShapeType::AutoBox;
        roList.m_oShapeList.m_rrCollisionMesh.Set("Col"_qs, "rock.col"_qs);     // missing: the unit box
        qCStaticColMeshGO& roMesh = PhysicsLevelAdd<qCStaticColMeshGO>(oLevel, "ColMesh");
        roMesh.m_oShapeList.m_eShapeType = qSPhysCpntShapeType::ManualCylinder;
        PhysicsLevelAdd<qCPhysicDynamicBoxGo>(oLevel, "Dyn").SetInitialPos(qCVec3(0.0f, 5.0f, 0.0f));
        qCPhysicTerrainGo& roTerrain = PhysicsLevelAdd<qCPhysicTerrainGo>(oLevel, "Terrain");
        // Two rows of two with four values, and a cell size left at its default of 1 by 1, are
        // enough for a terrain to be made.
        roTerrain.m_oTerrain.m_vHeights.m_vElements.SetLength(4, true);
        roTerrain.m_oTerrain.m_vHeights.m_uRowLength = 2;
        roTerrain.m_oTerrain.m_vHeights.m_uRowsCount = 2;
        roTerrain.m_oTerrain.m_oLocalBox = qCBox3(qCVec3(-1.0f, 0.0f, -1.0f), qCVec3(1.0f, 1.0f, 1.0f));
        ASSERT_TRUE(oLevel.SaveToTextFile(qCTStr<char>(sPath.c_str()), false, nullptr, nullptr));
    }
    {
        qCPhysicsGameScene oScene(false);
        // Without bodies even the toggled box reports 0, because a toggle has no flag to change.
        // The empty log shows that no object went looking for a world elsewhere.
        EXPECT_EQ(PhysicsLevelPlay(sPath, oScene), "000 miss");
        EXPECT_TRUE(g_vsPhysicsTestLog.empty());
    }
    qCPhysicsGameScene oScene(true);
    // Keeps the 60 updates out of the log, which is searched below for creation, placement and
    // activation.
    oScene.World().m_bLogUpdates = false;
    EXPECT_EQ(PhysicsLevelPlay(sPath, oScene), "011 hit") << "the box switched off, the others on; the box is hit";
    // Kinds made and let go (the registration order numbers them).
    std::vector<std::string> vCreated, vDestroyed;
    std::string sBox;
    // Cuts each entry twice: "box#2 create ..." gives the name box#2 up to the space and the kind
    // box up to the #. The static box has to be recognised by its position (0 -1 0), because the
    // shape list also makes a box.
    for (std::string const& s : g_vsPhysicsTestLog)
    {
        std::string const sName = s.substr(0, s.find(' '));
        if (s.find(" create ") != std::string::npos)
            vCreated.push_back(sName.substr(0, sName.find('#')));
        if (s.find(" destroy") != std::string::npos)
            vDestroyed.push_back(sName.substr(0, sName.find('#')));
        if (s.find(" transform (0 -1 0)") != std::string::npos)
            sBox = sName;
    }
    // Sorted because only the kinds and their number are compared here, not the order in which the
    // level makes them and lets them go.
    std::sort(vCreated.begin(), vCreated.end());
    std::sort(vDestroyed.begin(), vDestroyed.end());
    // The two boxes are the static box and the shape list, the cylinder comes from the collision
    // mesh object and the sphere from the extent.
    EXPECT_EQ(vCreated, (std::vector<std::string>{"box", "box", "cylinder", "dynbox", "sphere", "terrain"}));
    EXPECT_EQ(vDestroyed, vCreated) << "every object let go at unload";
    // With an empty name the searches below would match entries of any body and prove nothing
    // about this one.
    ASSERT_FALSE(sBox.empty());
    EXPECT_EQ(oScene.World().CountObjects(), 0u);
    EXPECT_EQ(oScene.World().m_uUpdates, 60u);
    // Creation, placement, then activation at game start, in that order.
    std::string const sLog = PhysicsGameLog();
    // Compares positions in the joined log. A search that finds nothing gives npos, the largest
    // value, so a missing entry on the right side would pass. That is why the last one, "activate
    // 0", is checked for presence separately.
    EXPECT_LT(sLog.find(sBox + " create"), sLog.find(sBox + " transform (0 -1 0)"));
    EXPECT_LT(sLog.find(sBox + " transform (0 -1 0)"), sLog.find("world start"));
    // "activate 0" comes from the toggle in PhysicsLevelPlay, which runs after the game has
    // started and the 60 frames are done.
    EXPECT_LT(sLog.find("world start"), sLog.find(sBox + " activate 0"));
    EXPECT_NE(sLog.find(sBox + " activate 0"), std::string::npos);
    EXPECT_LT(sLog.find("world stop"), sLog.find(sBox + " destroy"));
}

TEST(PhysicsStoredForms, FormerBasesAndNamesStillLoad)
{
    // An extent stored when its base was the plain matrix object.
    qCPhysicStaticExtentGo oExtent;
    oExtent.m_oExtent = qCExtentUnion(qCVec3(1.0f, 2.0f, 3.0f));
    oExtent.m_bCollisionActiveOnStart = false;
    // Only the base id in the class row changes, from 5488630, the id of qCDynMatrixGo, to
    // 5488629, the id of qCMatrixGo. The loader must accept a stored base other than the one the
    // class has now.
    std::string const sExtent = Replace(SaveText(oExtent), "qCPhysicStaticExtentGo[43623208](1.2)<[5488630]",
                                        "qCPhysicStaticExtentGo[43623208](1.2)<[5488629]");
    qCPhysicStaticExtentGo oLoaded;
    ASSERT_TRUE(PhysicsGameLoad(sExtent, oLoaded));
    EXPECT_EQ(oLoaded.m_oExtent.m_v3BoxHalfSize, qCVec3(1.0f, 2.0f, 3.0f));
    EXPECT_FALSE(oLoaded.m_bCollisionActiveOnStart);
    // A shape list stored under its former class name.
    qCPhysicStaticShapeListGo oList;
    oList.m_vInitialScale = qCVec3(1.0f, 2.0f, 1.0f);
    oList.m_oShapeList.m_eShapeType = qSPhysCpntShapeType::ManualCylinder;
    // The id after the bracket stays the same and only the name changes. Keeping the bracket in
    // the pattern ties the replacement to a class name followed by its id.
    std::string const sList = Replace(SaveText(oList), "qCPhysicStaticShapeListGo[", "qCBasicStaticShapeList[");
    qCPhysicStaticShapeListGo oListLoaded;
    ASSERT_TRUE(PhysicsGameLoad(sList, oListLoaded));
    EXPECT_EQ(oListLoaded.m_vInitialScale, qCVec3(1.0f, 2.0f, 1.0f));
    EXPECT_EQ(oListLoaded.m_oShapeList.m_eShapeType, qSPhysCpntShapeType::ManualCylinder);
}

TEST(PhysicsTerrain, RecomputeSamplesTheSourcesGeometryAndMakesTheTerrain)
{
    qCPhysicsGameTree oTree;
    // The fixture geometry: a 1 m box standing on the ground at x 4, z 2.
    qCTResourcePtr<qCGeometry> pGeometry = qCGeometry::Request(
        qCResourceRef(g_DynamicArchiveId, qCTStr<char>(), qCTRegisterClass<qCGeometry>::MetaClass(), false), qCRscRequest(0u));
    ASSERT_NE(pGeometry.Get(), nullptr);
    qCTResourcePtr<qCMesh> pMesh = qCMesh::RequestDynamic(qCRscRequest(0u));
    ASSERT_NE(pMesh.Get(), nullptr);
    pMesh->m_pMeshBuffer = qCMeshBuffer::RequestDynamic(qCRscRequest(0u));
    // Centred on its own origin, so it reaches from -0.5 to 0.5 on each axis. The source object's
    // position has to lift it onto the ground.
    pMesh->m_pMeshBuffer->GrabSingle()->BuildCenteredBox(qCVec3(1.0f, 1.0f, 1.0f), qColors::White, false);
    pGeometry->_AddMesh(pMesh);
    qCPosRotGo oSource;
    qCGoCptGeometry oGeometry;
    oGeometry.m_rrGeometry.m_ptrResource = pGeometry;
    // The component is a local that the object only refers to. It has to be removed again before
    // the two are destroyed, which the end of the test does.
    oSource.AddExistingComponent(oGeometry, "Geometry"_qs);
    // Moves the centred box to x 3.5..4.5, y 0..1 and z 1.5..2.5, the same place as in the direct
    // sampling test, so the same heights are expected.
    oSource.SetInitialPos(qCVec3(4.0f, 0.5f, 2.0f));
    {
        // An inner block, so the terrain that points at the source is gone before the source is
        // taken apart.
        qCPhysicTerrainGo o;
        qCPhysicTerrainGoCpt& r = o.m_oTerrain;
        r.m_oLocalBox = qCBox3(qCVec3(0.0f, -1.0f, 0.0f), qCVec3(10.0f, 4.0f, 4.0f));
        r.ComputeWorldBox();
        r.m_vCellSize = qCVec2(2.0f, 2.0f);
        qCPhysicsGameHolder oHolder(o);
        EXPECT_EQ(r.m_pTerrain, nullptr) << "no heights yet";
        // Fills the pointer directly, without a lookup through a level. It is set after
        // registration, so the recompute below is what samples and makes the terrain.
        r.m_oSource._SetResolved(qSGoPtrResolvingChangeReason::Registration, oSource);
        o.Sc_RecomputeHeightMapFromGo();
        ASSERT_NE(r.m_pTerrain, nullptr);
        // Registration made nothing, so this creation is the very first entry. The size of 6x3
        // follows from the box and the cell as before: 10 / 2 + 1 and 4 / 2 + 1.
        EXPECT_EQ(g_vsPhysicsTestLog.front(), "terrain#1 create 0001/fffe 6x3");
        qCPhysicsTestTerrain const& rMade = *static_cast<qCPhysicsTestTerrain const*>(r.m_pTerrain);
        ASSERT_EQ(rMade.m_vfHeights.size(), 18u);
        for (unsigned int j = 0; j < 3; ++j)
            for (unsigned int i = 0; i < 6; ++i)
                EXPECT_FLOAT_EQ(rMade.m_vfHeights[i + j * 6], i == 2 && j == 1 ? 1.0f : -1.0f) << i << " " << j;
        // The range given to the terrain is the world box's bottom and top, -1 and 4, and not that
        // of the sampled heights, which end at 1.
        EXPECT_EQ(rMade.m_fMin, -1.0f);
        EXPECT_EQ(rMade.m_fMax, 4.0f);
        // Sampling again lets the former terrain go first.
        o.Sc_RecomputeHeightMapFromGo();
        // If the first terrain were never let go, the search would give npos, which is not less
        // than anything, and the check would fail.
        EXPECT_EQ(PhysicsGameLog().find("terrain#1 destroy") < PhysicsGameLog().find("terrain#2 create"), true);
    }
    oSource.RemoveComponent(oGeometry);
    oGeometry.m_rrGeometry.Unload();
}

namespace
{
// A matrix object's stored text, written by hand: the class rows given, the
// game-object part at its defaults (identity matrix), then the class's own lines.
std::string HandWrittenMatrixGo(std::string const& a_sOwnClasses, unsigned int a_uOwnCount, std::string const& a_sTail)
{
    // The seven base rows written here are added to the caller's own. With two own classes the
    // header says 9 and the base rows are numbered from 2. The caller's rows must be numbered from
    // 0, match the count and each end with a line break.
    std::string s = "//QPROJECT qCTextSaver\n//V1.12\n//FLAGS=0\n*Classes=" + std::to_string(a_uOwnCount + 7) + "\n" +
                    a_sOwnClasses;
    unsigned int const u = a_uOwnCount;
    s += "*Class" + std::to_string(u) + "=qCMatrixGo[5488629](1.0)<[6034]\n";
    s += "*Class" + std::to_string(u + 1) + "=qCGameObject[6034](1.11)<[6033]\n";
    s += "*Class" + std::to_string(u + 2) + "=qIGameObject[6033](1.0)<[45427]\n";
    s += "*Class" + std::to_string(u + 3) + "=qIGameComposite[45427](1.0)<[45428]\n";
    s += "*Class" + std::to_string(u + 4) + "=qIGameAtom[45428](1.1)<[836570]\n";
    s += "*Class" + std::to_string(u + 5) + "=qISynchronizable[836570](1.1)<[1941868]\n";
    s += "*Class" + std::to_string(u + 6) + "=qISerializable[1941868](1.0)\n";
    s += "*Objects=0\nObject=C0\n{\nb|SyncAllowed=0\ns|=\ns|=\nb|=0\nb|=1\nb|=1\nb|=1\nu|=0\nu|=0\nb|=0\n";
    // Sixteen values of a 4 by 4 matrix. Indices 0, 5, 10 and 15 are the diagonal and get 1, which
    // makes the identity.
    for (unsigned int i = 0; i < 16; ++i)
        s += std::string("f|value[]=") + (i % 5 == 0 ? "1" : "0") + "\n";
    s += "f|=0\nf|=0\nf|=0\nf|=1\n";
    return s + a_sTail + "}\n";
}
} // namespace

// Files this code did not write, one value per field, so that two fields
// swapped in a Serialize fail here even though a save and reload agree.
TEST(PhysicsStoredForms, HandWrittenCurrentFormsLoadFieldByField)
{
    // Box 1.3: half extent, the filter's own form (format, preset, flags, mask), active on start.
    qCPhysicStaticBoxGo oBox;
    // Numbers are decimal in the text form: 48 is 0x0030 and 3072 is 0x0C00. The three sizes all
    // differ, so two of them read in the wrong order would show.
    ASSERT_TRUE(PhysicsGameLoad(HandWrittenMatrixGo("*Class0=qCPhysicStaticBoxGo[43623202](1.3)<[5488629]\n", 1,
                                                    "f|=1.5\nf|=2.5\nf|=3.5\nu|=1\nu|=4294967295\nu|=48\nu|=3072\nb|=0\n"),
                                oBox));
    EXPECT_EQ(oBox.m_v3HalfExtent, qCVec3(1.5f, 2.5f, 3.5f));
    EXPECT_EQ(oBox.m_oFilter.m_uFlags, 0x0030);
    EXPECT_EQ(oBox.m_oFilter.m_uMask, 0x0C00);
    EXPECT_FALSE(oBox.m_bActiveOnStart);

    // Extent 1.2: the extent union (a box kind), the filter, active on start.
    qCPhysicStaticExtentGo oExtent;
    // Passes two class rows, because the extent's base qCDynMatrixGo lies between it and the
    // matrix object. The filter's 32 and 1024 are 0x0020 and 0x0400.
    ASSERT_TRUE(PhysicsGameLoad(
        HandWrittenMatrixGo("*Class0=qCPhysicStaticExtentGo[43623208](1.2)<[5488630]\n"
                            "*Class1=qCDynMatrixGo[5488630](1.0)<[5488629]\n",
                            2, "u|=1\ni|=0\nf|=1.25\nf|=2.25\nf|=3.25\nu|=1\nu|=4294967295\nu|=32\nu|=1024\nb|=0\n"),
        oExtent));
    EXPECT_EQ(oExtent.m_oExtent.m_v3BoxHalfSize, qCVec3(1.25f, 2.25f, 3.25f));
    EXPECT_EQ(oExtent.m_oFilter.m_uFlags, 0x0020);
    EXPECT_EQ(oExtent.m_oFilter.m_uMask, 0x0400);
    EXPECT_FALSE(oExtent.m_bCollisionActiveOnStart);

    // Dynamic box 1.2: half extent, active on start, weight.
    qCPhysicDynamicBoxGo oDynamic;
    // The weight of 4.5 is the last value in the tail, after the switch. Reading the two in the
    // wrong order would not give these results.
    ASSERT_TRUE(PhysicsGameLoad(HandWrittenMatrixGo("*Class0=qCPhysicDynamicBoxGo[48613232](1.2)<[5488629]\n", 1,
                                                    "f|=1.5\nf|=2.5\nf|=3.5\nb|=0\nf|=4.5\n"),
                                oDynamic));
    EXPECT_EQ(oDynamic.m_v3HalfExtent, qCVec3(1.5f, 2.5f, 3.5f));
    EXPECT_FALSE(oDynamic.m_bActiveOnStart);
    EXPECT_EQ(oDynamic.m_fWeight, 4.5f);

    // Terrain component 1.4: world box, source, cell size, heights, filter, local box.
    std::string const sTerrain =
        "//QPROJECT qCTextSaver\n//V1.12\n//FLAGS=0\n*Classes=6\n"
        "*Class0=qCPhysicTerrainGoCpt[246978425](1.4)<[194963452]\n"
        "*Class1=qITransformedGoCpt[194963452](1.1)<[3845428]\n*Class2=qCGoComponent[3845428](1.3)<[45428]\n"
        "*Class3=qIGameAtom[45428](1.1)<[836570]\n*Class4=qISynchronizable[836570](1.1)<[1941868]\n"
        "*Class5=qISerializable[1941868](1.0)\n*Objects=0\nObject=C0\n{\nb|SyncAllowed=0\nb|=0\n"
        "f|=1\nf|=2\nf|=3\nf|=4\nf|=5\nf|=6\ni|=2\ns|=\nf|=13\nf|=14\n"
        "u|RowLength=2\nu|RowsCount=1\nu|Values=2\nf|=15\nf|=16\n"
        "u|=1\nu|=4294967295\nu|=48\nu|=3072\nf|=7\nf|=8\nf|=9\nf|=10\nf|=11\nf|=12\n}\n";
    // The numbers 1 to 16 are each used once for the boxes, cell and heights, so a value that ends
    // up in the wrong field can be recognised. The row length of 2 and row count of 1 agree with
    // the 2 values, without which the load would be refused.
    qCPhysicTerrainGoCpt oTerrain;
    ASSERT_TRUE(PhysicsGameLoad(sTerrain, oTerrain));
    EXPECT_EQ(oTerrain.m_oWorldBox.m_v3Min, qCVec3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(oTerrain.m_oWorldBox.m_v3Max, qCVec3(4.0f, 5.0f, 6.0f));
    EXPECT_EQ(oTerrain.m_vCellSize, qCVec2(13.0f, 14.0f));
    EXPECT_EQ(oTerrain.m_vHeights.m_uRowLength, 2u);
    EXPECT_EQ(oTerrain.m_vHeights.m_uRowsCount, 1u);
    ASSERT_EQ(oTerrain.m_vHeights.m_vElements.GetLength(), 2u);
    EXPECT_EQ(oTerrain.m_vHeights.m_vElements[0], 15.0f);
    EXPECT_EQ(oTerrain.m_vHeights.m_vElements[1], 16.0f);
    EXPECT_EQ(oTerrain.m_oFilter.m_uFlags, 0x0030);
    EXPECT_EQ(oTerrain.m_oFilter.m_uMask, 0x0C00);
    // Comes from the file's own last six values. Had the loader derived it from the world box, as
    // it does for minor 3, it would not be 7 to 12.
    EXPECT_EQ(oTerrain.m_oLocalBox.m_v3Min, qCVec3(7.0f, 8.0f, 9.0f));
    EXPECT_EQ(oTerrain.m_oLocalBox.m_v3Max, qCVec3(10.0f, 11.0f, 12.0f));
}
