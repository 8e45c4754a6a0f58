// The entity animation components on the skinned strip: single, quad-direction
// and two-speed animatics, the layer node, the clip, root motion and the
// bloc that switches a component from a timeline, with their stored forms
// and registrations. Eight cycles differ only by their root translation
// (front +z, back -z, left +x, right -x; slow 1 s, fast 0.5 s and twice as
// far), so the root translation of a pose shows the blend weights; "Walk"
// moves the root 1 m along +z over 1 s.
#include "Common/GameEntity/qGameEntity_testutil.h"

#include <cmath>
#include <memory>

#include "Common/Animatic/qAnimatic.h"
#include "Common/Cinematic/qFloatRampCineBloc.h"
#include "Common/GameEntity/qActivateEntityCpntCineBloc.h"
#include "Common/GameEntity/qEntityCpnt3dGraphicObject.h"
#include "Common/GameEntity/qEntityAnimationTexts_testutil.h"
#include "Common/GameEntity/qEntityCpntAnimClip.h"
#include "Common/GameEntity/qEntityCpntAnimLayerNode.h"
#include "Common/GameEntity/qEntityCpntAnimatic.h"
#include "Common/GameEntity/qEntityCpntAnimaticPlayer.h"
#include "Common/GameEntity/qEntityCpntQuadDirAnimatic.h"
#include "Common/GameEntity/qEntityCpntRootMotion.h"
#include "Common/GameEntity/qEntityHandWritten_testutil.h"
#include "Common/Render/qAnimQuadDirBlendNode.h"
#include "Common/Render/qSkinnedStrip_testutil.h"
#include "Common/Resource/qArchiveManager.h"
#include "Common/Resource/qLibrary.h"
#include "Common/Serialization/qObjectFile_testutil.h"

namespace qEntityCpntAnimationTest
{
// Published as a direction angle it means straight back, half a turn from the front. A quarter of
// it is the half angle from which a quarter turn's quaternion is built.
constexpr float c_fAnimPi = 3.1415927f;

// Publishes the character-move values: strafe angle, animation rate, speed ratio.
class qCAnimationTestMoveSettings : public qIEntityCpntSettings
{
    qDECLARE_CLASS(qCAnimationTestMoveSettings, qIEntityCpntSettings, 921103)
    static void StaticConstructor(qCMetaClass& a_roMetaClass) { a_roMetaClass.SetVersion(qMakeClassVersion(1, 0)); }
    unsigned int GetClassId() const override { return c_uClassId; }
    // Defined further down, because creating the component needs its complete type, which in turn
    // needs these settings.
    qIEntityCpnt* NewCpnt() const override;
};

// A value source worked by hand: a test publishes a number and whatever picked that value id on
// this component receives it within the call. It keeps no last value, so a listener sees only what
// is published after it was connected.
class qCAnimationTestMove : public qIEntityCpnt
{
    qDECLARE_CLASS(qCAnimationTestMove, qIEntityCpnt, 921104)
    static void StaticConstructor(qCMetaClass&) {}
    unsigned int GetClassId() const override { return c_uClassId; }
    // The three ids follow each other, so the distance to the first one is the index into the
    // signals: 263038140 gives 0 and 263038142 gives 2. A new value must continue the row and
    // enlarge the array.
    static constexpr int c_iAngle = 263038140, c_iRate = 263038141, c_iRatio = 263038142;

    explicit qCAnimationTestMove(qCAnimationTestMoveSettings const& a_ro) : qIEntityCpnt(a_ro) {}
    // Ids outside the three are passed to the base class, so values that the base offers stay
    // reachable.
    tEntityValueSignal* GrabValueSignal(int a_iId) override
    {
        if (a_iId >= c_iAngle && a_iId <= c_iRatio)
            return &m_aoSignals[a_iId - c_iAngle];
        return qIEntityCpnt::GrabValueSignal(a_iId);
    }
    // The id must be one of the three above, since it is turned into an array index directly.
    void Publish(int a_iId, float a_f) { m_aoSignals[a_iId - c_iAngle].Call(qCEntityValueUnion(a_f)); }

    tEntityValueSignal m_aoSignals[3];
};

inline qIEntityCpnt* qCAnimationTestMoveSettings::NewCpnt() const { return new qCAnimationTestMove(*this); }

// Creates the object through its registered class, the way the loader's objects are made. The
// caller owns it until it is added to an entity's settings or to a timeline; otherwise it has to
// be given to _DestroyObject.
template <class T>
T* AnimNew()
{
    return qCTRegisterClass<T>::MetaClass()->template CreateObjectPtrT<T>();
}

// Adds named settings to the entity and hands back the pointer for further fields. Without a_bAuto
// the component stays off after the spawn until a test activates it.
template <class T>
T* AnimAdd(qCEntitySettings& a_ro, char const* a_szName, bool a_bAuto = false)
{
    T* const p = AnimNew<T>();
    p->m_oCpntId.SetName(qCTStr<char>(a_szName));
    p->m_bAutoActivate = a_bAuto;
    a_ro.m_vpCpntSettings.AddParam(p);
    return p;
}

// Stores a name only; the component is looked up when the entity is spawned. The order in which
// components are added therefore does not matter to the pickers, and an empty name picks nothing.
void AnimPick(qCEntityCpntPicker& a_ro, char const* a_szName) { a_ro.m_oCpntName.SetName(qCTStr<char>(a_szName)); }

void AnimPickValue(qCEntityCpntValuePicker& a_ro, char const* a_szCpnt, int a_iValueId)
{
    a_ro.m_oCpntId.SetName(qCTStr<char>(a_szCpnt));
    a_ro.m_iValueId = a_iValueId;
}

// For calls made directly on a node or a bloc, outside a scene frame. Only the delta is set; the
// other members keep their defaults.
qSTime AnimFrame(float a_fDelta)
{
    qSTime o;
    o.m_fDelta = a_fDelta;
    return o;
}

// Reads the pose without an update, so a check does not advance the animation. Key 0 is the root.
// A pose without keys gives 99 in each coordinate, far from the -2 to 2 the cycles can show, so an
// empty pose cannot pass as a blend.
qCVec3 AnimRootOf(qIAnimNode& a_ro)
{
    qCLocalAnimPose o;
    a_ro.Compute(o);
    return o.m_vKeys.GetLength() ? o.m_vKeys[0].m_v3Translation : qCVec3(99.0f, 99.0f, 99.0f);
}

bool AnimEmptyPose(qIAnimNode& a_ro)
{
    qCLocalAnimPose o;
    a_ro.Compute(o);
    return o.m_vKeys.GetLength() == 0;
}

// Both arguments are copied first, so an expression that computes a pose runs once and not once
// per coordinate. A tolerance of 0 demands equal values.
#define EXPECT_VEC3_NEAR(a, b, tol)                 \
    do                                              \
    {                                               \
        qCVec3 const _a = (a), _b = (b);            \
        EXPECT_NEAR(_a.m_fX, _b.m_fX, tol);         \
        EXPECT_NEAR(_a.m_fY, _b.m_fY, tol);         \
        EXPECT_NEAR(_a.m_fZ, _b.m_fZ, tol);         \
    } while (0)

// The order carries meaning. The value indexes the names and the loaded animations, its remainder
// by 4 gives the direction, and from FastFront on the cycle is a fast one. Tests also add 0 to 7
// to SlowFront to fill the arrays of the quad-direction settings.
enum EAnim
{
    SlowFront,
    SlowBack,
    SlowLeft,
    SlowRight,
    FastFront,
    FastBack,
    FastLeft,
    FastRight,
    Walk,
    AnimCount
};

// One entity "Rig" with the strip "Body"; each test adds its components and
// spawns. Animations are put into the settings' references after
// registration, as an uncooked load gives them (the tree has no cooked data).
struct AnimationRig : ::testing::Test
{
    // Prepares files, managers, animations and the body, but leaves the entity unspawned, because
    // each test still has to add its own components and then call Spawn.
    AnimationRig()
    {
        static char const* const aszNames[AnimCount] = {"SlowFront", "SlowBack", "SlowLeft", "SlowRight", "FastFront",
                                                        "FastBack",  "FastLeft", "FastRight", "Walk"};
        m_bWritten = qCSkinnedStripFixture::WriteGeometry(m_oTree, "Models/Strip.qgeo");
        // Indexed by the remainder by 4. FastLeft is 6, so it takes entry 2, +x, doubled because
        // it is fast: its root stays at (2, 0, 0) for 0.5 s.
        qCVec3 const aDirs[4] = {qCVec3(0, 0, 1), qCVec3(0, 0, -1), qCVec3(1, 0, 0), qCVec3(-1, 0, 0)};
        for (unsigned int u = 0; u < AnimCount; ++u)
        {
            qCSkinnedStripFixture::tKeysPerBone oKeys;
            if (u == Walk)
                oKeys["Root"] = {{0.0f, qCSkinnedStripFixture::ZTurn(0.0f, qCVec3(0, 0, 0))},
                                 {1.0f, qCSkinnedStripFixture::ZTurn(0.0f, qCVec3(0, 0, 1))}};
            else
            {
                bool const bFast = u >= FastFront;
                qCVec3 const v = aDirs[u % 4] * (bFast ? 2.0f : 1.0f);
                float const fEnd = bFast ? 0.5f : 1.0f;
                // Both keys hold the same translation, so the root does not depend on the time
                // within the cycle. A blend of two cycles then shows their weights, whatever their
                // phases are.
                oKeys["Root"] = {{0.0f, qCSkinnedStripFixture::ZTurn(0.0f, v)}, {fEnd, qCSkinnedStripFixture::ZTurn(0.0f, v)}};
            }
            m_bWritten = m_bWritten && qCSkinnedStripFixture::WriteAnimation(m_oTree, std::string("Anims/") + aszNames[u] + ".qanm",
                                                                             oKeys, qSAnimationKeyFormat::Plain);
        }
        m_oTree.Add("EngineSettings.ini", "[Debug]\nUseRscCache=0\n");
        g_oArchiveManager.Init(qCTStr<char>(m_oTree.Path().c_str()));
        g_oArchiveManager.ScanArchives(qCTStr<char>((m_oTree / "EngineSettings.ini").c_str()));
        g_oLibraryManager.Init(&g_oArchiveManager);
        qCRscRequest const oRequest(qCRscRequest::c_uNoCooking);
        for (unsigned int u = 0; u < AnimCount; ++u)
            m_apAnims[u] = qCAnimation::Request(
                qCResourceRef("Anims"_qs, qCTStr<char>((std::string(aszNames[u]) + ".qanm").c_str()), qCTRegisterClass<qCAnimation>::MetaClass()),
                oRequest);
        m_pSettings = &m_pScene->AddSettingsGo("Rig").GrabEntitySettings();
        m_pBody = AnimAdd<qCEntityCpnt3dGraphicObjectSettings>(*m_pSettings, "Body", true);
        m_pBody->m_rrGeometry = qCTResourceRef<qCGeometry>("Models"_qs, "Strip.qgeo"_qs);
    }
    // The entity and the scene go first, while the managers still run. The animation pointers are
    // emptied by hand, because as members they would otherwise be released only after the managers
    // had shut down.
    ~AnimationRig() override
    {
        if (m_pEntity)
            m_pEntity->DestroyEntity();
        m_pScene->Frame(0.01f);
        m_pScene.reset();
        for (qCTResourcePtr<qCAnimation>& p : m_apAnims)
            p._Set(nullptr);
        qCGeometry::FlushPendingLibraries();
        g_oLibraryManager.ShutDown();
        g_oArchiveManager.ShutDown();
    }
    // Also makes the new player the body's anim node. Tests in which a layer poses the body must
    // not go through here, which is why LayerRig adds its players itself.
    qCEntityCpntAnimaticPlayerSettings* AddPlayer(char const* a_szName = "Player")
    {
        AnimPick(m_pBody->m_oAnimNode, a_szName);
        return AnimAdd<qCEntityCpntAnimaticPlayerSettings>(*m_pSettings, a_szName, true);
    }
    // No blend time, so the node shows alone at full weight as soon as it is activated and its
    // root can be compared directly. The timeline lasts 1 s whatever the animation; a test that
    // needs another length sets it afterwards.
    qCEntityCpntAnimaticSettings* AddSingle(char const* a_szName, EAnim a_eAnim, bool a_bLoop)
    {
        qCEntityCpntAnimaticSettings* const p = AnimAdd<qCEntityCpntAnimaticSettings>(*m_pSettings, a_szName);
        p->m_bLoop = a_bLoop;
        p->m_fBlendDuration = 0.0f;
        p->m_oCinematic.m_fDuration = 1.0f;
        m_vInject.push_back({&p->m_oAnimation, a_eAnim});
        return p;
    }
    // Only notes where the animation belongs; Spawn puts it in. The reference must stay at the
    // same address until then, which holds for members of settings that were created on the heap.
    void Inject(qCTResourceRef<qCAnimation>& a_rr, EAnim a_e) { m_vInject.push_back({&a_rr, a_e}); }
    // Registers first, then fills in the geometry and the noted animations, and spawns last, so
    // the components find their resources in the settings. Whatever a test adds to the settings
    // has to be added before this call.
    void Spawn()
    {
        m_pScene->RegisterAll();
        qCRscRequest const oRequest(qCRscRequest::c_uNoCooking);
        m_pBody->m_rrGeometry.m_ptrResource = qCGeometry::Request(
            qCResourceRef("Models"_qs, "Strip.qgeo"_qs, qCTRegisterClass<qCGeometry>::MetaClass()), oRequest);
        for (auto const& r : m_vInject)
            r.first->m_ptrResource = m_apAnims[r.second];
        m_pEntity = m_pScene->Spawn(*m_pSettings, qCEntitySpawnData());
    }
    template <class T>
    T* Cpnt(char const* a_sz) const
    {
        return m_pEntity->FindFirstEntityCpntT<T>(qCHashId(qCTStr<char>(a_sz), 0), false);
    }

    qSEntityTestWarnings m_oWarnings;
    qCTestResourceTree m_oTree;
    bool m_bWritten = false;
    qCTResourcePtr<qCAnimation> m_apAnims[AnimCount];
    std::unique_ptr<qCEntityTestScene> m_pScene = std::make_unique<qCEntityTestScene>();
    qCEntitySettings* m_pSettings = nullptr;
    qCEntityCpnt3dGraphicObjectSettings* m_pBody = nullptr;
    std::vector<std::pair<qCTResourceRef<qCAnimation>*, EAnim>> m_vInject;
    qCEntity* m_pEntity = nullptr;
};
} // namespace qEntityCpntAnimationTest

using namespace qEntityCpntAnimationTest;
using namespace qEntityAnimationTexts;

qIMPLEMENT_CLASS(qCAnimationTestMoveSettings);
qIMPLEMENT_CLASS(qCAnimationTestMove);

TEST(qEntityCpntAnimation, RegistrationTable)
{
    struct
    {
        qIMetaClass const* m_pClass;
        unsigned int m_uId;
        char const* m_szLabel;          // null: none
        unsigned int m_uMinor;
        // A class that this class must derive from, directly or further up.
        qIMetaClass const* m_pKind;
    } const aRows[] = {
        {qCTRegisterClass<qCEntityCpntAnimaticSettings>::ms_pMetaClass, 262773781, "Animatic", 5,
         qCTRegisterClass<qIEntityCpntAnimaticNodeSettings>::ms_pMetaClass},
        {qCTRegisterClass<qCEntityCpntAnimatic>::ms_pMetaClass, 262773778, nullptr, 0,
         qCTRegisterClass<qIEntityCpntAnimaticNode>::ms_pMetaClass},
        {qCTRegisterClass<qCEntityCpntQuadDirAnimaticSettings>::ms_pMetaClass, 263029962, "Quad Dir Animatic", 5,
         qCTRegisterClass<qIEntityCpntAnimaticNodeSettings>::ms_pMetaClass},
        {qCTRegisterClass<qCEntityCpntQuadDirAnimatic>::ms_pMetaClass, 263029959, nullptr, 0,
         qCTRegisterClass<qIEntityCpntAnimaticNode>::ms_pMetaClass},
        {qCTRegisterClass<qCEntityCpntQuadDirTwoSpeedAnimaticSettings>::ms_pMetaClass, 263234796, "Quad Dir Two Speed Animatic", 3,
         qCTRegisterClass<qIEntityCpntAnimaticNodeSettings>::ms_pMetaClass},
        {qCTRegisterClass<qCEntityCpntQuadDirTwoSpeedAnimatic>::ms_pMetaClass, 263234799, nullptr, 0,
         qCTRegisterClass<qIEntityCpntAnimaticNode>::ms_pMetaClass},
        {qCTRegisterClass<qCEntityCpntAnimLayerNodeSettings>::ms_pMetaClass, 262781183, "Anim Layer Node", 3,
         qCTRegisterClass<qIEntityCpntAnimNodeSettings>::ms_pMetaClass},
        {qCTRegisterClass<qCEntityCpntAnimLayerNode>::ms_pMetaClass, 262781181, nullptr, 0,
         qCTRegisterClass<qIEntityCpntAnimNode>::ms_pMetaClass},
        {qCTRegisterClass<qCEntityCpntAnimClipSettings>::ms_pMetaClass, 265213113, "Anim Clip", 5,
         qCTRegisterClass<qIEntityCpntSettings>::ms_pMetaClass},
        {qCTRegisterClass<qCEntityCpntAnimClip>::ms_pMetaClass, 210606682, nullptr, 0, qCTRegisterClass<qIEntityCpnt>::ms_pMetaClass},
        {qCTRegisterClass<qCEntityCpntRootMotionSettings>::ms_pMetaClass, 266158977, "Root Motion", 2,
         qCTRegisterClass<qIEntityCpntSettings>::ms_pMetaClass},
        {qCTRegisterClass<qCEntityCpntRootMotion>::ms_pMetaClass, 266158981, nullptr, 0, qCTRegisterClass<qIEntityCpnt>::ms_pMetaClass},
        {qCTRegisterClass<qCActivateEntityCpntCineBloc>::ms_pMetaClass, 264606764, "Activate Entity Cpnt", 0,
         qCTRegisterClass<qICineBloc>::ms_pMetaClass},
        {qCTRegisterClass<qCAnimQuadDirBlendNode>::ms_pMetaClass, 263057995, nullptr, 0, qCTRegisterClass<qIAnimNode>::ms_pMetaClass},
        {qCTRegisterClass<qCAnimQuadDirTwoSpeedBlendNode>::ms_pMetaClass, 263229485, nullptr, 0,
         qCTRegisterClass<qIAnimNode>::ms_pMetaClass},
        {qCTRegisterClass<qCAnimatic>::ms_pMetaClass, 109162378, "Animatic", 5, qCTRegisterClass<qISerializable>::ms_pMetaClass},
    };
    for (auto const& r : aRows)
    {
        SCOPED_TRACE(r.m_uId);
        ASSERT_NE(r.m_pClass, nullptr);
        EXPECT_EQ(r.m_pClass->GetId(), r.m_uId);
        EXPECT_TRUE(r.m_pClass->IsKindOf(*r.m_pKind));
        if (r.m_szLabel)
        {
            EXPECT_STREQ(r.m_pClass->GetLabel().m_sz, r.m_szLabel);
            EXPECT_EQ(r.m_pClass->GetVersion().m_uValue >> 16, r.m_uMinor);
        }
    }
    // Priorities: 900 for the animatics and the layer node, the base's for the others.
    struct
    {
        // The objects are created in the table and each is destroyed at the end of its own turn of
        // the loop, after its id, priority and default were read.
        qIEntityCpntSettings* m_p;
        int m_iPriority;
    } const aPriorities[] = {
        {AnimNew<qCEntityCpntAnimaticSettings>(), 900},       {AnimNew<qCEntityCpntQuadDirAnimaticSettings>(), 900},
        {AnimNew<qCEntityCpntQuadDirTwoSpeedAnimaticSettings>(), 900}, {AnimNew<qCEntityCpntAnimLayerNodeSettings>(), 900},
        {AnimNew<qCEntityCpntAnimClipSettings>(), 0},          {AnimNew<qCEntityCpntRootMotionSettings>(), 0},
    };
    for (auto const& r : aPriorities)
    {
        SCOPED_TRACE(r.m_p->GetMetaClass()->GetId());
        EXPECT_EQ(r.m_p->GetPriority(), r.m_iPriority);
        EXPECT_FALSE(r.m_p->GetDefaultAutoActivate());
        qISerializer::_DestroyObject(r.m_p);
    }
}

// The flag's value is remembered when it is published, but the choice between the two animations
// is made at activation. The test therefore publishes first and activates afterwards, in both
// directions.
TEST_F(AnimationRig, SingleAnimaticPlaysItsAnimationOrTheAlternate)
{
    ASSERT_TRUE(m_bWritten);
    AddPlayer();
    AnimAdd<qCEntityTestPublisherSettings>(*m_pSettings, "Flag");
    qCEntityCpntAnimaticSettings* const pOnce = AddSingle("Once", SlowFront, false);
    AnimPickValue(pOnce->m_oUseAlternateAnimation, "Flag", qCEntityTestPublisher::c_iValueId);
    Inject(pOnce->m_oAlternateAnimation, SlowBack);
    qCEntityCpntAnimaticSettings* const pBack = AddSingle("Backward", SlowLeft, true);
    // Only the sign of the speed decides that the animation runs backwards. Looping lets it keep
    // the time set below when it is activated.
    pBack->m_fPlaySpeed = -1.0f;
    Spawn();
    qCEntityCpntAnimatic* const p = Cpnt<qCEntityCpntAnimatic>("Once");
    qCEntityCpntAnimaticPlayer* const pPlayer = Cpnt<qCEntityCpntAnimaticPlayer>("Player");
    qCEntityTestPublisher* const pFlag = Cpnt<qCEntityTestPublisher>("Flag");
    ASSERT_TRUE(p && pPlayer && pFlag);
    EXPECT_EQ(p->m_oPlayNode.m_pAnimation.Get(), m_apAnims[SlowFront].Get());
    EXPECT_FALSE(p->m_oPlayNode.m_bLoop);

    // The alternate is chosen at activation only.
    pFlag->Publish(qCEntityValueUnion(true));
    EXPECT_EQ(p->m_oPlayNode.m_pAnimation.Get(), m_apAnims[SlowFront].Get());
    qIEntityCpnt::SafeActivate(p);
    EXPECT_FALSE(p->IsActivated());
    EXPECT_EQ(pPlayer->GetCurAnimaticNode(), p);
    EXPECT_EQ(p->m_oPlayNode.m_pAnimation.Get(), m_apAnims[SlowBack].Get());
    m_pScene->Frame(0.05f);
    // The root at -z belongs to SlowBack, so the alternate is not merely stored in the play node
    // but also sampled.
    EXPECT_VEC3_NEAR(AnimRootOf(p->GrabAnimNode()), qCVec3(0, 0, -1), 1e-5f);
    pFlag->Publish(qCEntityValueUnion(false));
    m_pScene->Frame(0.05f);
    EXPECT_EQ(p->m_oPlayNode.m_pAnimation.Get(), m_apAnims[SlowBack].Get());
    qIEntityCpnt::SafeActivate(p);
    EXPECT_EQ(p->m_oPlayNode.m_pAnimation.Get(), m_apAnims[SlowFront].Get());
    EXPECT_EQ(p->GetAnimaticTime(), 0.0f);

    // Finished when time + dt x rate reaches the duration; never when looping.
    struct
    {
        // 0.75 + 0.25 is exactly 1 and counts as finished, so reaching the end is enough; 0.9 +
        // 0.05 = 0.95 is not. The last row shows that a node at its end is finished even for a
        // step of 0.
        float m_fTime;
        float m_fDt;
        bool m_bFinished;
    } const aCases[] = {{0.5f, 0.25f, false}, {0.75f, 0.25f, true}, {0.9f, 0.05f, false}, {1.0f, 0.0f, true}};
    for (auto const& r : aCases)
    {
        p->SetCurAnimaticTime(r.m_fTime);
        EXPECT_EQ(p->IsAnimaticFinished(r.m_fDt), r.m_bFinished) << r.m_fTime << " " << r.m_fDt;
    }
    qCEntityCpntAnimatic* const pLoop = Cpnt<qCEntityCpntAnimatic>("Backward");
    pLoop->SetCurAnimaticTime(0.99f);
    EXPECT_FALSE(pLoop->IsAnimaticFinished(10.0f));

    // A negative speed: reversed, its timeline runs mirrored.
    EXPECT_TRUE(pLoop->IsAnimaticReverse());
    EXPECT_FALSE(p->IsAnimaticReverse());
    pLoop->SetCurAnimaticTime(0.5f);
    qIEntityCpnt::SafeActivate(pLoop);
    m_pScene->Frame(0.1f);
    // The animation goes from 0.5 to 0.4 in 0.1 s. Its timeline of 1 s runs forward on the
    // mirrored time, 1 - 0.4 = 0.6.
    EXPECT_NEAR(pLoop->GetAnimaticTime(), 0.4f, 1e-5f);
    EXPECT_NEAR(pLoop->m_oCinematic.m_oPlayer.m_fCurTime, 0.6f, 1e-5f);
}

TEST_F(AnimationRig, RootMotionOfTheWalkMovesTheEntityWithoutAJump)
{
    ASSERT_TRUE(m_bWritten);
    AddPlayer();
    qCEntityCpntAnimaticSettings* const pWalk = AddSingle("Walk", Walk, true);
    pWalk->m_bExtractRootMotion = true;
    pWalk->m_fRootMotionScale = 1.0f;
    // Switched on with the entity, it receives the body's root motion and applies it to the
    // entity's position. Without it the extracted motion would reach nobody.
    qCEntityCpntRootMotionSettings* const pMotion = AnimAdd<qCEntityCpntRootMotionSettings>(*m_pSettings, "Motion", true);
    (void)pMotion;
    Spawn();
    qCEntityCpntAnimatic* const p = Cpnt<qCEntityCpntAnimatic>("Walk");
    ASSERT_TRUE(p);
    EXPECT_EQ(p->m_oPlayNode.m_uRootMotion, static_cast<unsigned int>(qSRootMotion::XY));
    qIEntityCpnt::SafeActivate(p);
    for (int i = 0; i < 5; ++i)
        m_pScene->Frame(0.1f);
    // Walk covers 1 m in 1 s, so five frames of 0.1 s carry the entity 0.5 m along +z.
    qCVec3 const vAfterHalf = m_pEntity->GetPosition();
    EXPECT_VEC3_NEAR(vAfterHalf, qCVec3(0, 0, 0.5f), 1e-3f);
    // Activated again at 0.5 s: the reference restarts there, no jump back.
    p->m_oPlayNode.m_fPreviousTime = 0.0f;
    qIEntityCpnt::SafeActivate(p);
    // The previous time was set to 0 before the activation. Had it stayed there, the next frame
    // would have extracted the motion from 0 to 0.6 s and moved the entity 0.6 m instead of 0.1 m.
    EXPECT_EQ(p->m_oPlayNode.m_fPreviousTime, p->m_oPlayNode.m_fTime);
    m_pScene->Frame(0.1f);
    EXPECT_VEC3_NEAR(m_pEntity->GetPosition(), vAfterHalf + qCVec3(0, 0, 0.1f), 1e-3f);
    // Deactivated, the root motion component stops the motion at once.
    qIEntityCpnt::SafeDeactivate(Cpnt<qCEntityCpntRootMotion>("Motion"));
    qCVec3 const vStopped = m_pEntity->GetPosition();
    m_pScene->Frame(0.1f);
    // Compared without tolerance: the animation still plays, but the entity must not move at all.
    EXPECT_VEC3_NEAR(m_pEntity->GetPosition(), vStopped, 0.0f);
}


TEST(qEntityCpntAnimation, OlderSingleAnimaticsTakeTheEmbeddedAnimatic)
{
    for (unsigned int uMinor : {0u, 1u})
    {
        SCOPED_TRACE(uMinor);
        std::string const s = OlderSingleText(uMinor);
        qCEntityCpntAnimaticSettings* const p = AnimNew<qCEntityCpntAnimaticSettings>();
        ASSERT_TRUE(qTestLoadText(s, *p)) << s;
        EXPECT_STREQ(p->m_oCpntId.m_sName.m_sz, "Walk");
        EXPECT_STREQ(p->m_oGraphicObject.m_oCpntName.m_sName.m_sz, "Body");
        // The minor 0 record carries neither a player nor a blend time, so the player stays
        // unnamed and the blend keeps its default of 0.2 s. Minor 1 stores both.
        EXPECT_STREQ(p->m_oAnimaticPlayer.m_oCpntName.m_sName.m_sz, uMinor == 1 ? "Player" : "");
        EXPECT_EQ(p->m_fBlendDuration, uMinor == 1 ? 0.5f : 0.2f);
        EXPECT_EQ(p->m_oAnimaticStartTimeRef.GetHashId().m_uId, 0u);
        EXPECT_FALSE(p->m_bLoop);
        EXPECT_STREQ(p->m_oAnimation.m_sStreamId.m_sz, "Walk.qanm");
        EXPECT_EQ(p->m_fPlaySpeed, 3.0f);
        EXPECT_EQ(p->m_oCinematic.m_fDuration, 2.5f);
        EXPECT_FALSE(p->m_bExtractRootMotion);
        EXPECT_EQ(p->m_fRootMotionScale, 1.0f);
        // Written again: the current form, which loads to the same fields.
        std::string const sAgain = qTestSaveText(*p);
        // The header names the class id, version 1.5 and the node base, so an old record is
        // brought to the current form simply by loading and saving it.
        EXPECT_NE(sAgain.find("[262773781](1.5)<[264351039]"), std::string::npos);
        qCEntityCpntAnimaticSettings* const pAgain = AnimNew<qCEntityCpntAnimaticSettings>();
        ASSERT_TRUE(qTestLoadText(sAgain, *pAgain));
        EXPECT_EQ(qTestSaveText(*pAgain), sAgain);
        EXPECT_EQ(pAgain->m_fPlaySpeed, 3.0f);
        qISerializer::_DestroyObject(pAgain);
        qISerializer::_DestroyObject(p);
        // Cut short inside the embedded animatic: the load fails.
        qCEntityCpntAnimaticSettings* const pCut = AnimNew<qCEntityCpntAnimaticSettings>();
        // The text ends right before the play speed of 3, in the middle of the embedded animatic.
        // Its fields up to there are present, yet the load as a whole must report failure.
        EXPECT_FALSE(qTestLoadText(s.substr(0, s.find("f|=3\n")), *pCut));
        qISerializer::_DestroyObject(pCut);
    }
    // Each later minor, cut from the current text: minor 4 lacks the scale,
    // 3 the extraction flag too, 2 the alternate too.
    struct
    {
        // A field that a minor lacks keeps the default of a new object: a scale of 1, no
        // extraction, an empty alternate. The speed of 2 is stored in all three and shows that the
        // fields around the cut are still read in their places.
        unsigned int m_uMinor;
        bool m_bExtract;
        char const* m_szAlt;
    } const aCases[] = {{4, true, "Alt.qanm"}, {3, false, "Alt.qanm"}, {2, false, ""}};
    for (auto const& r : aCases)
    {
        SCOPED_TRACE(r.m_uMinor);
        std::string const s = OlderSingleCutText(r.m_uMinor);
        qCEntityCpntAnimaticSettings* const p = AnimNew<qCEntityCpntAnimaticSettings>();
        ASSERT_TRUE(qTestLoadText(s, *p)) << s;
        EXPECT_EQ(p->m_bExtractRootMotion, r.m_bExtract);
        EXPECT_EQ(p->m_fRootMotionScale, 1.0f);
        EXPECT_EQ(p->m_fPlaySpeed, 2.0f);
        EXPECT_STREQ(p->m_oAlternateAnimation.m_sStreamId.m_sz, r.m_szAlt);
        qISerializer::_DestroyObject(p);
    }
}

TEST_F(AnimationRig, QuadDirectionFollowsItsAngleValue)
{
    ASSERT_TRUE(m_bWritten);
    AddPlayer();
    AnimAdd<qCEntityTestPublisherSettings>(*m_pSettings, "Dir");
    AnimAdd<qCEntityTestPublisherSettings>(*m_pSettings, "Speed");
    qCEntityCpntQuadDirAnimaticSettings* const pQuad = AnimAdd<qCEntityCpntQuadDirAnimaticSettings>(*m_pSettings, "Quad");
    pQuad->m_fBlendDuration = 0.0f;
    pQuad->m_oCinematic.m_fDuration = 1.0f;
    AnimPickValue(pQuad->m_oDirectionAngle, "Dir", qCEntityTestPublisher::c_iValueId);
    pQuad->m_oDirectionAngle.m_oDefaultValue.SetValue(1.0f);     // not applied at Link
    AnimPickValue(pQuad->m_oPlaySpeed, "Speed", qCEntityTestPublisher::c_iValueId);
    pQuad->m_oPlaySpeed.m_oDefaultValue.SetValue(2.0f);          // applied at Link
    // Fills the array in the order front, back, left, right, which is also the order of the slow
    // cycles in the enumeration.
    for (unsigned int u = 0; u < 4; ++u)
        Inject(pQuad->m_aoAnims[u], static_cast<EAnim>(SlowFront + u));
    Spawn();
    qCEntityCpntQuadDirAnimatic* const p = Cpnt<qCEntityCpntQuadDirAnimatic>("Quad");
    qCEntityTestPublisher* const pDir = Cpnt<qCEntityTestPublisher>("Dir");
    ASSERT_TRUE(p && pDir);
    // The two defaults are treated differently: the angle stays 0 although its default is 1, while
    // the speed starts at its default of 2. That speed makes the first frame of 0.1 s advance the
    // time by 0.2.
    EXPECT_EQ(p->m_oQuadDirNode.m_fTargetAngle, 0.0f);
    EXPECT_EQ(p->m_oQuadDirNode.GetSpeed(), 2.0f);
    qIEntityCpnt::SafeActivate(p);
    m_pScene->Frame(0.1f);
    EXPECT_NEAR(p->GetAnimaticTime(), 0.2f, 1e-5f);
    EXPECT_VEC3_NEAR(AnimRootOf(p->GrabAnimNode()), qCVec3(0, 0, 1), 1e-5f);

    struct
    {
        // Radians, growing from front over left to back. An angle between two directions splits
        // the weight: a quarter of pi lies halfway from front (0, 0, 1) to left (1, 0, 0) and
        // gives (0.5, 0, 0.5).
        float m_fAngle;
        qCVec3 m_vRoot;
    } const aCases[] = {
        {0.7853982f, qCVec3(0.5f, 0, 0.5f)},   // front with 0.5 of left
        {2.3561945f, qCVec3(0.5f, 0, -0.5f)},  // left with 0.5 of back
        {1.5707964f, qCVec3(1, 0, 0)},
    };
    for (auto const& r : aCases)
    {
        SCOPED_TRACE(r.m_fAngle);
        pDir->Publish(qCEntityValueUnion(r.m_fAngle));
        EXPECT_EQ(p->m_oQuadDirNode.m_fTargetAngle, r.m_fAngle);
        // The angle turns toward its target by at most 2 pi x 0.1 = 0.63 rad a frame. Ten frames
        // are more than any of these turns needs, so the current angle ends exactly on the target.
        for (int i = 0; i < 10; ++i)
            m_pScene->Frame(0.1f);
        EXPECT_EQ(p->m_oQuadDirNode.m_fCurAngle, r.m_fAngle);
        EXPECT_VEC3_NEAR(AnimRootOf(p->GrabAnimNode()), r.m_vRoot, 1e-5f);
    }

    // Front to back: through a side at 2 pi rad/s, never jumping.
    pDir->Publish(qCEntityValueUnion(0.0f));
    for (int i = 0; i < 10; ++i)
        m_pScene->Frame(0.1f);
    pDir->Publish(qCEntityValueUnion(c_fAnimPi));
    qCVec3 vPrev = AnimRootOf(p->GrabAnimNode());
    float fSide = 0.0f;
    // A frame of 0.05 s turns the angle by 0.314 rad, a tenth of the way, so the back is reached
    // after ten frames and two are left over. Between neighbouring directions the weight changes
    // by about 0.2 a frame, which moves the root by about 0.28 and stays under the bound of 0.35.
    // Switching from front to back at once would move it by 2.
    for (int i = 0; i < 12; ++i)
    {
        m_pScene->Frame(0.05f);
        qCVec3 const v = AnimRootOf(p->GrabAnimNode());
        qCVec3 const d = v - vPrev;
        EXPECT_LT(std::sqrt(d.m_fX * d.m_fX + d.m_fZ * d.m_fZ), 0.35f) << i;
        fSide = std::fabs(v.m_fX) > fSide ? std::fabs(v.m_fX) : fSide;
        vPrev = v;
    }
    EXPECT_EQ(fSide, 1.0f);                                     // one side shown alone on the way
    EXPECT_VEC3_NEAR(vPrev, qCVec3(0, 0, -1), 1e-5f);
    // A negative speed marks the node reversed.
    Cpnt<qCEntityTestPublisher>("Speed")->Publish(qCEntityValueUnion(-1.0f));
    EXPECT_TRUE(p->IsAnimaticReverse());
    EXPECT_EQ(p->m_oQuadDirNode.GetSpeed(), -1.0f);
}

// The array has four places whatever the stored count says. Surplus elements are read and dropped,
// missing ones are emptied, and a count that the text cannot supply fails the load.
TEST(qEntityCpntAnimation, FixedArraysKeepTheirFirstElements)
{
    qCEntityCpntQuadDirAnimaticSettings* const pSource = AnimNew<qCEntityCpntQuadDirAnimaticSettings>();
    char const* const aszNames[4] = {"F.qanm", "B.qanm", "L.qanm", "R.qanm"};
    for (unsigned int u = 0; u < 4; ++u)
        pSource->m_aoAnims[u] = qCTResourceRef<qCAnimation>("Anims"_qs, qCTStr<char>(aszNames[u]));
    std::string const s = qTestSaveText(*pSource);
    qISerializer::_DestroyObject(pSource);
    size_t const uCount = s.find("u|Array.Length=4\n");
    ASSERT_NE(uCount, std::string::npos) << s;
    // Elements are written unnamed: archive, then path.
    std::string const sLast = "s|=Anims\ns|=R.qanm\n";
    // Searched from the count onward, so the match is the fourth element, and its start and end
    // are the two cutting points for the texts below.
    size_t const uLineStart = s.find(sLast, uCount);
    ASSERT_NE(uLineStart, std::string::npos) << s;
    size_t const uLast = uLineStart + sLast.size();
    // Count and content are changed together: one element more with 5, and one fewer with 3 below.
    // The fields after the array thus stay where the reader expects them.
    std::string const sFive = qTestReplace(s.substr(0, uLast) + "s|=Anims\ns|=X.qanm\n" + s.substr(uLast),
                                           "u|Array.Length=4\n", "u|Array.Length=5\n");
    std::string const sThree = qTestReplace(s.substr(0, uLineStart) + s.substr(uLast), "u|Array.Length=4\n", "u|Array.Length=3\n");
    struct
    {
        char const* m_szCase;
        std::string m_sText;
        bool m_bLoads;
        // The expected stream name of the fourth element. It is empty both where the data has only
        // three and in the rows that do not load, where it is not looked at.
        char const* m_szRight;
    } const aCases[] = {
        {"five", sFive, true, "R.qanm"},
        {"three", sThree, true, ""},
        {"2^32-1", qTestReplace(s, "u|Array.Length=4\n", "u|Array.Length=4294967295\n"), false, ""},
        {"nine, input ends", qTestReplace(s, "u|Array.Length=4\n", "u|Array.Length=9\n"), false, ""},
    };
    for (auto const& r : aCases)
    {
        SCOPED_TRACE(r.m_szCase);
        qCEntityCpntQuadDirAnimaticSettings* const p = AnimNew<qCEntityCpntQuadDirAnimaticSettings>();
        p->m_aoAnims[3] = qCTResourceRef<qCAnimation>("Anims"_qs, "Stale.qanm"_qs);   // what the data lacks is emptied
        bool const bLoaded = qTestLoadText(r.m_sText, *p);
        EXPECT_EQ(bLoaded, r.m_bLoads) << r.m_sText;
        if (bLoaded)
        {
            EXPECT_STREQ(p->m_aoAnims[0].m_sStreamId.m_sz, "F.qanm");
            EXPECT_STREQ(p->m_aoAnims[2].m_sStreamId.m_sz, "L.qanm");
            EXPECT_STREQ(p->m_aoAnims[3].m_sStreamId.m_sz, r.m_szRight);
            EXPECT_EQ(p->m_aoAnims[3].IsEmpty(), r.m_szRight[0] == 0);
            // Saving writes the array's real length again, not the count that was loaded.
            EXPECT_NE(qTestSaveText(*p).find("u|Array.Length=4\n"), std::string::npos);
        }
        qISerializer::_DestroyObject(p);
    }
}

TEST_F(AnimationRig, TwoSpeedsFollowTheCharacterMoveValues)
{
    ASSERT_TRUE(m_bWritten);
    AddPlayer();
    AnimAdd<qCAnimationTestMoveSettings>(*m_pSettings, "Move");
    qCEntityCpntQuadDirTwoSpeedAnimaticSettings* const pTwo = AnimAdd<qCEntityCpntQuadDirTwoSpeedAnimaticSettings>(*m_pSettings, "Two");
    pTwo->m_fBlendDuration = 0.0f;
    // Equals the length of the fast cycles, because the time this animatic reports is that of its
    // fast set.
    pTwo->m_oCinematic.m_fDuration = 0.5f;
    pTwo->m_fRatioBlendTime = 0.2f;
    AnimPickValue(pTwo->m_oDirectionAngle, "Move", qCAnimationTestMove::c_iAngle);
    AnimPickValue(pTwo->m_oPlaySpeed, "Move", qCAnimationTestMove::c_iRate);
    AnimPickValue(pTwo->m_oSpeedRatio, "Move", qCAnimationTestMove::c_iRatio);
    // Places 0 to 3 take the slow cycles and 4 to 7 the fast ones, each in the order front, back,
    // left, right.
    for (unsigned int u = 0; u < 8; ++u)
        Inject(pTwo->m_aoAnims[u], static_cast<EAnim>(SlowFront + u));
    qCEntityCpntQuadDirTwoSpeedAnimaticSettings* const pNoTime = AnimAdd<qCEntityCpntQuadDirTwoSpeedAnimaticSettings>(*m_pSettings, "NoTime");
    pNoTime->m_fRatioBlendTime = 0.0f;
    Spawn();
    qCEntityCpntQuadDirTwoSpeedAnimatic* const p = Cpnt<qCEntityCpntQuadDirTwoSpeedAnimatic>("Two");
    qCAnimationTestMove* const pMove = Cpnt<qCAnimationTestMove>("Move");
    ASSERT_TRUE(p && pMove);
    qCAnimQuadDirTwoSpeedBlendNode const& ro = p->m_oTwoSpeedNode;
    // The ratio's speed is the inverse of its blend time, 1 / 0.2 = 5. A blend time of 0 has no
    // inverse and gives the speed 1, as the next check shows.
    EXPECT_EQ(ro.m_oRatio.m_fSpeed, 5.0f);
    EXPECT_EQ(Cpnt<qCEntityCpntQuadDirTwoSpeedAnimatic>("NoTime")->m_oTwoSpeedNode.m_oRatio.m_fSpeed, 1.0f);
    qIEntityCpnt::SafeActivate(p);
    EXPECT_EQ(Cpnt<qCEntityCpntAnimaticPlayer>("Player")->GetCurAnimaticNode(), p);

    // A trace of 30 steps of 0.04 s: the move turns left and speeds up from
    // a walk to a run, then slows down again.
    float fPrevRatio = 0.0f, fPrevAngle = 0.0f;
    // Each turn publishes the three move values, runs one frame and compares the node with values
    // computed from the step number alone, so an early error cannot hide in values carried along.
    for (int i = 0; i < 30; ++i)
    {
        SCOPED_TRACE(i);
        float const fTarget = i < 15 ? 1.0f : 0.2f;
        pMove->Publish(qCAnimationTestMove::c_iAngle, i < 10 ? 0.0f : 1.2f);
        pMove->Publish(qCAnimationTestMove::c_iRate, 1.0f);
        pMove->Publish(qCAnimationTestMove::c_iRatio, fTarget);
        // Read before the frame, because the set that leads a step is chosen by the ratio the step
        // starts with. In the third step the ratio goes from 0.4 to 0.6, and the slow set still
        // leads.
        bool const bFastLeads = ro.m_oRatio.m_fCurrent > 0.5f;
        m_pScene->Frame(0.04f);
        float const r = ro.m_oRatio.m_fCurrent;
        // The ratio moves by dt / blend time (0.2) at most, toward its target.
        EXPECT_LE(std::fabs(r - fPrevRatio), 0.2f + 1e-5f);
        EXPECT_EQ(r > fPrevRatio, fTarget > fPrevRatio && r != fPrevRatio);
        // Both sets share the lead's angle; the follower's phase was the leader's.
        qCAnimQuadDirBlendNode const& roLead = bFastLeads ? ro.m_oFast : ro.m_oSlow;
        qCAnimQuadDirBlendNode const& roFollow = bFastLeads ? ro.m_oSlow : ro.m_oFast;
        // The follower's angle is put in place and not turned toward a target, so its target and
        // its current angle are the same number.
        EXPECT_EQ(roFollow.m_fTargetAngle, roFollow.m_fCurAngle);
        // Rates L / D, from this step's ratio.
        float const fCycle = (1.0f - r) * 1.0f + r * 0.5f;
        // With r = 0.2 the cycle is 0.8 x 1 + 0.2 x 0.5 = 0.9, which gives expected speeds of 0.9
        // for the slow set and 1.8 for the fast one.
        EXPECT_NEAR(ro.m_oSlow.GetSpeed(), fCycle, 1e-6f);
        EXPECT_NEAR(ro.m_oFast.GetSpeed(), fCycle / 0.5f, 1e-6f);
        // The golden values, by hand: the ratio moves 0.2 a step, the
        // leader's angle 2 pi x 0.04 a step from step 10 until it holds 1.2.
        float const fRatio = i < 15 ? std::min(1.0f, 0.2f * float(i + 1)) : std::max(0.2f, 1.0f - 0.2f * float(i - 14));
        // Traced: step 0 gives 0.2, step 4 reaches 1 and holds it, step 15 falls to 0.8, and step
        // 18 arrives at 0.2 and stays there.
        EXPECT_NEAR(r, fRatio, 1e-5f);
        float const fAngle = i < 10 ? 0.0f : std::min(1.2f, 6.2831855f * 0.04f * float(i - 9));
        // Traced: step 10 gives 0.251, step 13 gives 1.005, and step 14 would give 1.257 but is
        // held at the target of 1.2.
        EXPECT_NEAR(roLead.m_fCurAngle, fAngle, 1e-5f);
        // The animatic time is the fast set's.
        EXPECT_EQ(p->GetAnimaticTime(), ro.m_oFast.GetCurTime());
        fPrevRatio = r;
        fPrevAngle = ro.m_oSlow.m_fCurAngle;
    }
    // Hand-checked points: the ratio reached 1 after five steps of 0.2 and
    // came down to 0.2 after four more; the angle reached 1.2 after five steps.
    EXPECT_NEAR(fPrevRatio, 0.2f, 1e-5f);
    EXPECT_NEAR(fPrevAngle, 1.2f, 1e-6f);
    EXPECT_NEAR(ro.m_oFast.m_fCurAngle, 1.2f, 1e-6f);

    // r exactly 0.5: the slow set leads; r = 0 keeps the fast set in phase
    // without updating it.
    p->m_oTwoSpeedNode.ForceLerpRatio(0.0f);
    pMove->Publish(qCAnimationTestMove::c_iRatio, 0.0f);
    // An angle the slow set never has. It must be gone after the frame, which shows that the
    // follower takes over the leader's angle even while its weight is 0.
    p->m_oTwoSpeedNode.m_oFast.m_fCurAngle = -2.0f;
    m_pScene->Frame(0.04f);
    float const fSlow = ro.m_oSlow.GetCurTime();
    m_pScene->Frame(0.04f);
    // The follower is set to the phase the leader had before the step, so the slow time read ahead
    // of this frame is the one to compare. Half of it is the same phase in a cycle half as long.
    EXPECT_NEAR(ro.m_oFast.GetCurTime(), fSlow * 0.5f, 1e-6f);
    EXPECT_EQ(ro.m_oFast.m_fCurAngle, ro.m_oSlow.m_fCurAngle);
    p->m_oTwoSpeedNode.ForceLerpRatio(0.5f);
    pMove->Publish(qCAnimationTestMove::c_iRatio, 0.5f);
    p->m_oTwoSpeedNode.m_oFast.m_fCurAngle = -2.0f;
    m_pScene->Frame(0.04f);
    // Had the fast set led, its -2 would have been passed to the slow set instead of being
    // replaced by the slow set's angle.
    EXPECT_EQ(ro.m_oFast.m_fCurAngle, ro.m_oSlow.m_fCurAngle);

    // Speed 0 freezes time, angle and ratio; the player still steps the
    // timeline, by 0.
    pMove->Publish(qCAnimationTestMove::c_iRate, 0.0f);
    pMove->Publish(qCAnimationTestMove::c_iRatio, 1.0f);
    pMove->Publish(qCAnimationTestMove::c_iAngle, -1.0f);
    m_pScene->Frame(0.04f);     // the timeline catches up with the animation time
    // Taken after the one catching-up frame. The three frames that follow must leave these values
    // exactly as they are, although the published angle and ratio both differ from the current
    // ones.
    float const fFast = ro.m_oFast.GetCurTime(), fAngle = ro.m_oSlow.m_fCurAngle, fTimeline = p->m_oCinematic.m_oPlayer.m_fCurTime;
    for (int i = 0; i < 3; ++i)
        m_pScene->Frame(0.04f);
    EXPECT_EQ(ro.m_oFast.GetCurTime(), fFast);
    EXPECT_EQ(ro.m_oSlow.m_fCurAngle, fAngle);
    EXPECT_EQ(ro.m_oRatio.m_fCurrent, 0.5f);
    EXPECT_TRUE(p->IsStarted());
    EXPECT_EQ(p->m_oCinematic.m_oPlayer.m_fCurTime, fTimeline);
    // SetCurAnimaticTime sets the fast time and the slow one in phase.
    p->SetCurAnimaticTime(0.25f);
    EXPECT_EQ(ro.m_oFast.GetCurTime(), 0.25f);
    // 0.25 s is half of the fast cycle, and half of the slow one is 0.5 s.
    EXPECT_NEAR(ro.m_oSlow.GetCurTime(), 0.5f, 1e-6f);
    EXPECT_FALSE(p->IsAnimaticFinished(100.0f));
}

namespace qEntityCpntAnimationTest
{
// Players "Base" and "Upper" (auto-activated), "Loco" (slow front) played by
// Base and "Act" (slow left) played by Upper, both looping.
struct LayerRig : AnimationRig
{
    // Neither player is made the body's anim node here; each test decides which node poses the
    // body. The two animatics name their players, so that activating one does not replace the
    // other.
    void AddPlayers()
    {
        AnimAdd<qCEntityCpntAnimaticPlayerSettings>(*m_pSettings, "Base", true);
        AnimAdd<qCEntityCpntAnimaticPlayerSettings>(*m_pSettings, "Upper", true);
        AnimPick(AddSingle("Loco", SlowFront, true)->m_oAnimaticPlayer, "Base");
        AnimPick(AddSingle("Act", SlowLeft, true)->m_oAnimaticPlayer, "Upper");
    }
    // a_bAuto switches the layer on with the entity, which also lets it begin at full weight. A
    // layer activated later starts from 0 and needs a_fBlend seconds.
    qCEntityCpntAnimLayerNodeSettings* AddLayer(char const* a_szName, char const* a_szBase, char const* a_szLayer, bool a_bAuto,
                                                float a_fBlend = 0.5f)
    {
        qCEntityCpntAnimLayerNodeSettings* const p = AnimAdd<qCEntityCpntAnimLayerNodeSettings>(*m_pSettings, a_szName, a_bAuto);
        AnimPick(p->m_oBaseAnimNode, a_szBase);
        AnimPick(p->m_oLayerAnimNode, a_szLayer);
        p->m_fBlendDuration = a_fBlend;
        return p;
    }
    void PlayBoth()
    {
        qIEntityCpnt::SafeActivate(Cpnt<qCEntityCpntAnimatic>("Loco"));
        qIEntityCpnt::SafeActivate(Cpnt<qCEntityCpntAnimatic>("Act"));
    }
    // Tells whether the node's timeline runs. It needs both that the node is its player's current
    // one and that this player does not sleep, so false alone does not say which of the two is
    // missing.
    bool Awake(char const* a_szNode) const { return Cpnt<qCEntityCpntAnimatic>(a_szNode)->IsStarted(); }
    bool Dormant(char const* a_szPlayer) const { return Cpnt<qCEntityCpntAnimaticPlayer>(a_szPlayer)->m_bDormant; }
};
} // namespace qEntityCpntAnimationTest

// The weight and the sleep are separate. Sleep switches at once with the layer's activation and
// acts on the timelines; the weight fades and decides how much of each pose is seen.
TEST_F(LayerRig, ALayerFadesAndPutsTheHiddenInputToSleep)
{
    ASSERT_TRUE(m_bWritten);
    AddPlayers();
    AddLayer("Layer", "Base", "Upper", true);
    AnimPick(m_pBody->m_oAnimNode, "Layer");
    Spawn();
    qCEntityCpntAnimLayerNode* const p = Cpnt<qCEntityCpntAnimLayerNode>("Layer");
    ASSERT_TRUE(p);
    // Auto-activated at the entity's start: full weight at once.
    EXPECT_EQ(p->m_oLerpNode.m_oFollower.m_fCurrent, 1.0f);
    EXPECT_TRUE(Dormant("Base"));
    EXPECT_FALSE(Dormant("Upper"));
    PlayBoth();
    EXPECT_FALSE(Awake("Loco"));        // its player sleeps: not started
    EXPECT_TRUE(Awake("Act"));
    m_pScene->Frame(0.05f);
    // The root of SlowLeft alone: at full weight nothing of the sleeping base shows.
    EXPECT_VEC3_NEAR(AnimRootOf(p->GrabAnimNode()), qCVec3(1, 0, 0), 1e-5f);

    // Deactivated: the base wakes, the layer sleeps, the weight fades over 0.5 s.
    qIEntityCpnt::SafeDeactivate(p);
    EXPECT_FALSE(Dormant("Base"));
    EXPECT_TRUE(Dormant("Upper"));
    EXPECT_TRUE(Awake("Loco"));
    EXPECT_FALSE(Awake("Act"));
    m_pScene->Frame(0.1f);
    m_pScene->Frame(0.1f);
    // Two frames of 0.1 s out of a blend of 0.5 s take away 0.4, which leaves 0.6 for the layer.
    // The root shows it as 0.6 of left and 0.4 of front.
    EXPECT_NEAR(p->m_oLerpNode.m_fRatio, 0.6f, 1e-5f);
    EXPECT_VEC3_NEAR(AnimRootOf(p->GrabAnimNode()), qCVec3(0.6f, 0, 0.4f), 1e-5f);
    for (int i = 0; i < 5; ++i)
        m_pScene->Frame(0.1f);
    EXPECT_VEC3_NEAR(AnimRootOf(p->GrabAnimNode()), qCVec3(0, 0, 1), 1e-5f);
    // Activated later: it fades in over the blend time.
    qIEntityCpnt::SafeActivate(p);
    EXPECT_EQ(p->m_oLerpNode.m_oFollower.m_fCurrent, 0.0f);
    m_pScene->Frame(0.1f);
    EXPECT_NEAR(p->m_oLerpNode.m_fRatio, 0.2f, 1e-5f);
    // The base is asleep although the layer has only a fifth of the weight. Its pose is still
    // blended in, only its timeline has stopped.
    EXPECT_TRUE(Dormant("Base"));
    // Dormant itself: both inputs sleep; woken, they take the active states again.
    p->GoDormant(true);
    // Going to sleep overrides the active state for both inputs. Waking does not restore
    // remembered flags but applies the rule for an active layer again: the base sleeps and the
    // layer's input runs.
    EXPECT_TRUE(Dormant("Base"));
    EXPECT_TRUE(Dormant("Upper"));
    p->GoDormant(false);
    EXPECT_TRUE(Dormant("Base"));
    EXPECT_FALSE(Dormant("Upper"));
    EXPECT_TRUE(Awake("Act"));
}

TEST_F(LayerRig, InvalidInputsGiveAnEmptyPoseAndWeightsMustMatchTheSkeleton)
{
    ASSERT_TRUE(m_bWritten);
    AddPlayers();
    // Neither case can give a meaningful blend: one layer has the same node for both inputs, the
    // other names itself as an input.
    AddLayer("Same", "Upper", "Upper", false);
    AddLayer("Self", "Base", "Self", false);
    // Layers that take each other as inputs: each would recurse for ever.
    AddLayer("Ring1", "Ring2", "Upper", false);
    AddLayer("Ring2", "Base", "Ring1", false);
    AddLayer("Outer", "Upper", "Inner", false);
    AddLayer("Inner", "Base", "Outer", false);
    qCEntityCpntAnimLayerNodeSettings* const pBones = AddLayer("Bones", "Base", "Upper", false);
    pBones->m_bUseBoneWeights = true;
    // One weight for each of the strip's three bones, root first. The set below has two and
    // therefore does not fit the skeleton.
    for (float f : {0.0f, 1.0f, 1.0f})
        pBones->m_vfBoneWeights.AddParam(f);
    qCEntityCpntAnimLayerNodeSettings* const pMismatch = AddLayer("Mismatch", "Base", "Upper", false);
    pMismatch->m_bUseBoneWeights = true;
    for (float f : {1.0f, 1.0f})
        pMismatch->m_vfBoneWeights.AddParam(f);
    AddLayer("Fine", "Base", "Ring1", false);       // leads into a cycle, but not back to itself
    // The body shows the base player directly, so the frames of the scene do not advance these
    // layers. The test updates and computes them by hand.
    AnimPick(m_pBody->m_oAnimNode, "Base");
    Spawn();
    for (char const* sz : {"Same", "Self", "Ring1", "Ring2", "Outer", "Inner"})
    {
        SCOPED_TRACE(sz);
        qCEntityCpntAnimLayerNode* const p = Cpnt<qCEntityCpntAnimLayerNode>(sz);
        ASSERT_TRUE(p);
        // An invalid layer loses both inputs, not just the offending one, and everything called on
        // it below must then work with none.
        EXPECT_EQ(p->m_pBaseNode, nullptr);
        EXPECT_EQ(p->m_pLayerNode, nullptr);
        EXPECT_TRUE(AnimEmptyPose(p->GrabAnimNode()));
        qIEntityCpnt::SafeActivate(p);
        p->GrabAnimNode().Update(AnimFrame(0.1f));
        p->GoDormant(true);
        p->GoDormant(false);
        EXPECT_TRUE(AnimEmptyPose(p->GrabAnimNode()));
    }
    // Allowed, because Ring1 has been left without inputs and gives an empty pose, so computing
    // this layer comes to an end.
    EXPECT_EQ(Cpnt<qCEntityCpntAnimLayerNode>("Fine")->m_pLayerNode, Cpnt<qCEntityCpntAnimLayerNode>("Ring1"));
    qCEntityCpntAnimLayerNode* const pB = Cpnt<qCEntityCpntAnimLayerNode>("Bones");
    qCEntityCpntAnimLayerNode* const pM = Cpnt<qCEntityCpntAnimLayerNode>("Mismatch");
    EXPECT_TRUE(pB->m_oLerpNode.m_bWeighted);
    EXPECT_FALSE(pM->m_oLerpNode.m_bWeighted);
    // With per-bone weights the base stays awake while the layer is active.
    PlayBoth();
    qIEntityCpnt::SafeActivate(pB);
    EXPECT_FALSE(Dormant("Base"));
    EXPECT_FALSE(Dormant("Upper"));
    // One update of 1 s is longer than the 0.5 s blend, so the layer has its full weight when the
    // root is read.
    pB->GrabAnimNode().Update(AnimFrame(1.0f));
    // Root weight 0 keeps the base's root; the mismatched set covers the whole body.
    EXPECT_VEC3_NEAR(AnimRootOf(pB->GrabAnimNode()), qCVec3(0, 0, 1), 1e-5f);
    // The flag, not the weights taken, keeps the base awake.
    qIEntityCpnt::SafeActivate(pM);
    EXPECT_FALSE(Dormant("Base"));
    pM->GrabAnimNode().Update(AnimFrame(1.0f));
    // Weights of the wrong count are ignored and the layer acts on every bone, so the root is that
    // of Act.
    EXPECT_VEC3_NEAR(AnimRootOf(pM->GrabAnimNode()), qCVec3(1, 0, 0), 1e-5f);
}

TEST_F(LayerRig, NestedLayersPassDormancyOnAndAZeroBlendJumps)
{
    ASSERT_TRUE(m_bWritten);
    AddPlayers();
    AnimAdd<qCEntityCpntAnimaticPlayerSettings>(*m_pSettings, "Top", true);
    AnimPick(AddSingle("Wave", SlowBack, true)->m_oAnimaticPlayer, "Top");
    // Inner is switched on with the entity and Outer is not, so at first the chain shows the Upper
    // player through both. With no blend time each later change of state shows in full after one
    // update.
    AddLayer("Inner", "Base", "Upper", true, 0.0f);
    AddLayer("Outer", "Inner", "Top", false, 0.0f);
    AnimPick(m_pBody->m_oAnimNode, "Outer");
    Spawn();
    qCEntityCpntAnimLayerNode* const pOuter = Cpnt<qCEntityCpntAnimLayerNode>("Outer");
    qCEntityCpntAnimLayerNode* const pInner = Cpnt<qCEntityCpntAnimLayerNode>("Inner");
    PlayBoth();
    qIEntityCpnt::SafeActivate(Cpnt<qCEntityCpntAnimatic>("Wave"));
    // Outer inactive: Inner (awake) shows Upper. A zero-delta update with
    // no blend time leaves no NaN.
    EXPECT_TRUE(Awake("Act"));
    EXPECT_FALSE(Awake("Loco"));
    // A step of 0 over a blend time of 0 is the case where a plain division would be 0 / 0. The
    // root checked next would fail on such a result, since no comparison with it is true.
    pOuter->GrabAnimNode().Update(AnimFrame(0.0f));
    EXPECT_VEC3_NEAR(AnimRootOf(pOuter->GrabAnimNode()), qCVec3(1, 0, 0), 1e-5f);
    // Outer activated later, with no blend time: the weight jumps to 1 at
    // the next update, a zero-delta one included.
    qIEntityCpnt::SafeActivate(pOuter);
    // Outer now hides its base, which is Inner itself and not a player. Inner has to hand the
    // sleep on to its own inputs, or Act's timeline would run unseen.
    EXPECT_TRUE(pInner->m_bDormant);
    EXPECT_FALSE(Awake("Act"));         // Inner passed the sleep on
    EXPECT_FALSE(Awake("Loco"));
    EXPECT_TRUE(Awake("Wave"));
    pOuter->GrabAnimNode().Update(AnimFrame(0.0f));
    EXPECT_EQ(pOuter->m_oLerpNode.m_fRatio, 1.0f);
    EXPECT_VEC3_NEAR(AnimRootOf(pOuter->GrabAnimNode()), qCVec3(0, 0, -1), 1e-5f);
    // Deactivated: Inner wakes and gives Upper its timeline back.
    qIEntityCpnt::SafeDeactivate(pOuter);
    EXPECT_FALSE(pInner->m_bDormant);
    EXPECT_TRUE(Awake("Act"));
    // Waking Inner does not wake everything below it: Inner is active, so its own base, and Loco
    // with it, stays asleep.
    EXPECT_FALSE(Awake("Loco"));
    EXPECT_FALSE(Awake("Wave"));
    m_pScene->Frame(0.1f);
    EXPECT_EQ(pOuter->m_oLerpNode.m_fRatio, 0.0f);
    EXPECT_VEC3_NEAR(AnimRootOf(pOuter->GrabAnimNode()), qCVec3(1, 0, 0), 1e-5f);
}

namespace qEntityCpntAnimationTest
{
// Parts "In" (once, slow front, 1 s), "Loop" (looping slow left), "Out"
// (once, slow back) and "LoopIn" (looping); a recorder "Next" follows.
struct ClipRig : AnimationRig
{
    // Supplies the four parts, the player they share and the component a clip switches on at its
    // end. The parts have no blend, so the player's current node tells which one is playing.
    void AddParts()
    {
        AddPlayer();
        qEntityTestAddRecorder(*m_pSettings, "Next");
        AddSingle("In", SlowFront, false);
        AddSingle("Loop", SlowLeft, true);
        AddSingle("Out", SlowBack, false);
        AddSingle("LoopIn", SlowRight, true);
    }
    // An empty name leaves that part out. A loop duration of 0 holds the loop until something
    // outside ends it.
    qCEntityCpntAnimClipSettings* AddClip(char const* a_szName, char const* a_szIn, char const* a_szLoop, char const* a_szOut,
                                          float a_fLoop)
    {
        qCEntityCpntAnimClipSettings* const p = AnimAdd<qCEntityCpntAnimClipSettings>(*m_pSettings, a_szName);
        AnimPick(p->m_oActivateOnEnd, "Next");
        AnimPick(p->m_oAnimaticIn, a_szIn);
        AnimPick(p->m_oAnimaticLoop, a_szLoop);
        AnimPick(p->m_oAnimaticOut, a_szOut);
        p->m_fLoopDuration = a_fLoop;
        return p;
    }
    qIEntityCpntAnimaticNode* Playing() const { return Cpnt<qCEntityCpntAnimaticPlayer>("Player")->GetCurAnimaticNode(); }
    // Looked up by the common node base, so that it can be compared with what Playing returns.
    qIEntityCpntAnimaticNode* Node(char const* a_sz) const { return Cpnt<qIEntityCpntAnimaticNode>(a_sz); }
};

} // namespace qEntityCpntAnimationTest

TEST_F(ClipRig, AClipPlaysInLoopAndOutThenItsFollowUp)
{
    ASSERT_TRUE(m_bWritten);
    AddParts();
    AddClip("Empty", "", "", "", 0.0f);
    AddClip("Full", "In", "Loop", "Out", 0.25f);
    Spawn();
    qCEntityCpntAnimClip* const pEmpty = Cpnt<qCEntityCpntAnimClip>("Empty");
    qCEntityCpntAnimClip* const pFull = Cpnt<qCEntityCpntAnimClip>("Full");
    ASSERT_TRUE(pEmpty && pFull);
    qEntityTestTakeLog();
    // Without parts: over within its activation, and the follow-up is on.
    qIEntityCpnt::SafeActivate(pEmpty);
    EXPECT_FALSE(pEmpty->IsActivated());
    // A null state pointer is how a clip shows that it is not running; it is cleared on a normal
    // end as well as on a deactivation from outside.
    EXPECT_EQ(pEmpty->m_pfState, nullptr);
    EXPECT_TRUE(qEntityTestCpnt(*m_pEntity, "Next")->IsActivated());
    // Set back to off, because the second half of the test waits for the same component to come
    // on.
    qIEntityCpnt::SafeDeactivate(qEntityTestCpnt(*m_pEntity, "Next"));
    qEntityTestTakeLog();

    qIEntityCpnt::SafeActivate(pFull);
    EXPECT_TRUE(pFull->IsActivated());
    EXPECT_EQ(Playing(), Node("In"));
    typedef void (qCEntityCpntAnimClip::*tState)(qStateEvent::EType, qSTime const&);
    struct
    {
        int m_iFrame;           // after that many frames of 0.1 s
        // Compared as a pointer to the member function that handles the clip's current part.
        tState m_pfState;
        char const* m_szPlaying;
        float m_fLoopLeft;
    } const aSteps[] = {
        {9, &qCEntityCpntAnimClip::StateAnimIn, "In", 0.25f},       // the loop time does not count yet
        {10, &qCEntityCpntAnimClip::StateAnimLoop, "Loop", 0.25f},  // 0.9 + 0.1 reaches the end
        {12, &qCEntityCpntAnimClip::StateAnimLoop, "Loop", 0.05f},
        {13, &qCEntityCpntAnimClip::StateAnimOut, "Out", -0.05f},
        {21, &qCEntityCpntAnimClip::StateAnimOut, "Out", -0.05f},
    };
    // Counts on from row to row, so m_iFrame is the total since the activation. Each part is ended
    // by a check that looks one step ahead. Out begins in frame 13 and is advanced in that same
    // frame, so it stands at 0.9 after frame 21 and frame 22 ends it.
    int iFrames = 0;
    for (auto const& r : aSteps)
    {
        SCOPED_TRACE(r.m_iFrame);
        for (; iFrames < r.m_iFrame; ++iFrames)
            m_pScene->Frame(0.1f);
        EXPECT_TRUE(pFull->m_pfState == r.m_pfState);
        EXPECT_EQ(Playing(), Node(r.m_szPlaying));
        // The remaining loop time goes down while the loop plays: 0.25, then 0.05 after two
        // frames. At -0.05 it has run out and the out part starts; from there the value is left as
        // it is.
        EXPECT_NEAR(pFull->m_fLoopTimeLeft, r.m_fLoopLeft, 1e-5f);
        EXPECT_FALSE(qEntityTestCpnt(*m_pEntity, "Next")->IsActivated());
    }
    m_pScene->Frame(0.1f);      // Out: 0.9 + 0.1 reaches its end
    EXPECT_FALSE(pFull->IsActivated());
    EXPECT_EQ(pFull->m_pfState, nullptr);
    EXPECT_TRUE(qEntityTestCpnt(*m_pEntity, "Next")->IsActivated());
}

TEST_F(ClipRig, AHeldLoopEndsOnlyFromOutsideAndALoopingInNeverEnds)
{
    ASSERT_TRUE(m_bWritten);
    AddParts();
    AddClip("Hold", "", "Loop", "Out", 0.0f);
    // The in part loops, and a looping animatic is never finished, so this clip cannot get as far
    // as its loop time of 0.1 s.
    AddClip("Stuck", "LoopIn", "Loop", "Out", 0.1f);
    Spawn();
    qCEntityCpntAnimClip* const pHold = Cpnt<qCEntityCpntAnimClip>("Hold");
    qIEntityCpnt::SafeActivate(pHold);
    for (int i = 0; i < 30; ++i)
        m_pScene->Frame(0.1f);
    EXPECT_TRUE(pHold->m_pfState == &qCEntityCpntAnimClip::StateAnimLoop);
    // Three seconds have passed and the value is still exactly 0: a held loop does not count down.
    EXPECT_EQ(pHold->m_fLoopTimeLeft, 0.0f);
    // Deactivated from outside: no out part, no follow-up.
    qIEntityCpnt::SafeDeactivate(pHold);
    EXPECT_EQ(pHold->m_pfState, nullptr);
    // Ending the clip from outside does not stop what the player shows; the loop plays on until
    // another node is activated.
    EXPECT_EQ(Playing(), Node("Loop"));
    m_pScene->Frame(0.1f);
    EXPECT_EQ(Playing(), Node("Loop"));
    EXPECT_FALSE(qEntityTestCpnt(*m_pEntity, "Next")->IsActivated());

    qCEntityCpntAnimClip* const pStuck = Cpnt<qCEntityCpntAnimClip>("Stuck");
    qIEntityCpnt::SafeActivate(pStuck);
    for (int i = 0; i < 30; ++i)
        m_pScene->Frame(0.1f);
    EXPECT_TRUE(pStuck->m_pfState == &qCEntityCpntAnimClip::StateAnimIn);
    EXPECT_EQ(Playing(), Node("LoopIn"));
}

TEST(qEntityCpntAnimation, OlderClipsDropTheirExtras)
{
    for (unsigned int uMinor : {0u, 1u, 3u})
    {
        SCOPED_TRACE(uMinor);
        std::string const s = OlderClipText(uMinor);
        for (bool bRenamed : {false, true})
        {
            // Only the class name in the header is replaced, the id in brackets stays. The record
            // must load all the same, so the class is found by its id.
            std::string const sText = bRenamed ? qTestReplace(s, "qCEntityCpntAnimClipSettings[", "qCEntityCpntBasicAttackSettings[") : s;
            qCEntityCpntAnimClipSettings* const p = AnimNew<qCEntityCpntAnimClipSettings>();
            ASSERT_TRUE(qTestLoadText(sText, *p)) << sText;
            EXPECT_STREQ(p->m_oCpntId.m_sName.m_sz, "Attack");
            EXPECT_EQ(p->m_oActivateOnEnd.GetHashId().m_uId, 0u);
            EXPECT_STREQ(p->m_oAnimaticIn.m_oCpntName.m_sName.m_sz, "In");
            EXPECT_STREQ(p->m_oAnimaticLoop.m_oCpntName.m_sName.m_sz, "Loop");
            EXPECT_STREQ(p->m_oAnimaticOut.m_oCpntName.m_sName.m_sz, "Out");
            EXPECT_EQ(p->m_fLoopDuration, 0.75f);
            qISerializer::_DestroyObject(p);
            // The first item missing fails the load.
            qCEntityCpntAnimClipSettings* const pCut = AnimNew<qCEntityCpntAnimClipSettings>();
            // Searched from the end, so the cut falls before the last 0.75 in the text, the loop
            // duration.
            EXPECT_FALSE(qTestLoadText(sText.substr(0, sText.rfind("f|=0.75")), *pCut));
            qISerializer::_DestroyObject(pCut);
        }
    }
}

// The matrix is sent by hand for most of the test, so the position changes within the call and can
// be compared for each row without running a frame.
TEST_F(AnimationRig, RootMotionMovesAlongTheFacingOrTheDirectionValue)
{
    ASSERT_TRUE(m_bWritten);
    m_pBody->m_fBaseScale = 2.0f;
    AnimAdd<qCEntityTestPublisherSettings>(*m_pSettings, "Dir");
    AnimAdd<qCEntityTestPublisherSettings>(*m_pSettings, "K");
    qCEntityCpntRootMotionSettings* const pSettings = AnimAdd<qCEntityCpntRootMotionSettings>(*m_pSettings, "Motion", true);
    AnimPickValue(pSettings->m_oDirection, "Dir", qCEntityTestPublisher::c_iValueId);
    AnimPickValue(pSettings->m_oMotionScale, "K", qCEntityTestPublisher::c_iValueId);
    AddPlayer();
    qCEntityCpntAnimaticSettings* const pStep = AddSingle("Step", SlowFront, false);
    qCBasicFloatRampCineBloc* const pRamp = AnimNew<qCBasicFloatRampCineBloc>();
    pRamp->m_sBlocName = "MOVE_ANIM"_qs;
    pRamp->SetDuration(1.0f);
    pStep->m_oCinematic.AddBloc(*pRamp);
    Spawn();
    qCEntityCpnt3dGraphicObject* const pGfx = Cpnt<qCEntityCpnt3dGraphicObject>("Body");
    qCEntityCpntRootMotion* const p = Cpnt<qCEntityCpntRootMotion>("Motion");
    ASSERT_TRUE(pGfx && p && p->IsActivated());
    EXPECT_EQ(p->m_pGraphicObject, pGfx);
    qCEntityTestPublisher* const pDir = Cpnt<qCEntityTestPublisher>("Dir");
    qCEntityTestPublisher* const pK = Cpnt<qCEntityTestPublisher>("K");
    float const h = std::sqrt(0.5f);
    // Root translation (0.5, 7, 1) scaled by 2: x = 1, z = 2; the height is not used.
    struct
    {
        char const* m_szCase;
        bool m_bUseDirection;
        qCVec3 m_vDirection;
        float m_fK;
        // The result is the forward part of 2 along the direction plus the side part of 1. For +z
        // the side points to -x, giving (-1, 0, 2); for +x it points to +z, giving (2, 0, 1).
        // Climbing at 45 degrees shortens the side part to 0.707. A direction as short as 0.001 is
        // not brought to length 1, so its move is just as small.
        qCVec3 m_vMove;
    } const aCases[] = {
        {"facing +z", false, qCVec3(0, 0, 0), 1.0f, qCVec3(-1, 0, 2)},
        {"direction +x", true, qCVec3(1, 0, 0), 1.0f, qCVec3(2, 0, 1)},
        {"normalised", true, qCVec3(0, 0, 3), 1.0f, qCVec3(-1, 0, 2)},
        {"climbing", true, qCVec3(0, 1, 1), 1.0f, qCVec3(-h, 2 * h, 2 * h)},
        {"tiny, kept", true, qCVec3(0.001f, 0, 0), 1.0f, qCVec3(0.002f, 0, 0.001f)},
        {"no scale", false, qCVec3(0, 0, 0), 0.0f, qCVec3(0, 0, 0)},
        {"reversed", false, qCVec3(0, 0, 0), -1.0f, qCVec3(1, 0, -2)},
        // Not a number: the step is skipped, the entity keeps a position.
        {"scale not a number", false, qCVec3(0, 0, 0), std::nanf(""), qCVec3(0, 0, 0)},
        {"direction not a number", true, qCVec3(std::nanf(""), 0, 1), 1.0f, qCVec3(0, 0, 0)},
        {"infinite scale", false, qCVec3(0, 0, 0), INFINITY, qCVec3(0, 0, 0)},
    };
    qCMatrix4 m;
    // Row 3 holds the translation. Its height of 7 must not turn up in any of the moves.
    m.SetRow(3, qCVec3(0.5f, 7.0f, 1.0f));
    for (auto const& r : aCases)
    {
        SCOPED_TRACE(r.m_szCase);
        // Read from the settings whenever motion arrives, so it can be changed between rows
        // without a new entity.
        pSettings->m_bUseDirectionValue = r.m_bUseDirection;
        pDir->Publish(qCEntityValueUnion(r.m_vDirection));
        pK->Publish(qCEntityValueUnion(r.m_fK));
        qCVec3 const vBefore = m_pEntity->GetPosition();
        pGfx->ManualRootMotion(m);
        EXPECT_VEC3_NEAR(m_pEntity->GetPosition() - vBefore, r.m_vMove, 1e-5f);
    }
    // Facing +x (a quarter turn): local +z goes to +x.
    pSettings->m_bUseDirectionValue = false;
    pK->Publish(qCEntityValueUnion(1.0f));
    // The quaternion holds half the angle, hence pi / 4 for a quarter turn about y. The move must
    // equal that of the row with direction +x.
    m_pEntity->SetOrientation(qCQuaternion(0.0f, std::sin(c_fAnimPi / 4.0f), 0.0f, std::cos(c_fAnimPi / 4.0f)));
    qCVec3 vBefore = m_pEntity->GetPosition();
    pGfx->ManualRootMotion(m);
    EXPECT_VEC3_NEAR(m_pEntity->GetPosition() - vBefore, qCVec3(2, 0, 1), 1e-5f);

    // A "MOVE_ANIM" step moves the entity in the player's post-update.
    qCEntityCpntAnimatic* const pNode = Cpnt<qCEntityCpntAnimatic>("Step");
    qIEntityCpnt::SafeActivate(pNode);
    // The first frame brings the timeline from 0 to 0.1. Only the second is measured, so the ramp
    // is taken between 0.1 and 0.2.
    m_pScene->Frame(0.1f);
    vBefore = m_pEntity->GetPosition();
    m_pScene->Frame(0.1f);
    float const fRamp = pNode->m_pMoveAnimBloc->EvaluateAtCinematicTime(0.2f) - pNode->m_pMoveAnimBloc->EvaluateAtCinematicTime(0.1f);
    ASSERT_GT(fRamp, 0.0f);
    // The entity still faces +x, so the forward motion goes there, and the body's base scale of 2
    // doubles it.
    EXPECT_VEC3_NEAR(m_pEntity->GetPosition() - vBefore, qCVec3(2.0f * fRamp, 0, 0), 1e-5f);
    // Deactivated: no motion at once, though the graphic object keeps sending.
    qIEntityCpnt::SafeDeactivate(p);
    vBefore = m_pEntity->GetPosition();
    pGfx->ManualRootMotion(m);
    m_pScene->Frame(0.1f);
    EXPECT_VEC3_NEAR(m_pEntity->GetPosition(), vBefore, 0.0f);
    // Switching the component off takes its connection out of the signal, which is why a later
    // matrix has no effect even when sent directly.
    EXPECT_EQ(pGfx->m_oRootMotionSignal.m_vCalls.GetLength(), 0u);
}

TEST(qEntityCpntAnimation, TheBlocsDurationAndShortName)
{
    qCActivateEntityCpntCineBloc* const p = AnimNew<qCActivateEntityCpntCineBloc>();
    EXPECT_EQ(p->GetDuration(), 1.0f);
    EXPECT_TRUE(p->CanSetDuration());
    p->SetDuration(-3.0f);                  // no bound
    EXPECT_EQ(p->GetDuration(), -3.0f);
    p->m_bActivateOnly = true;
    // Activate-only reports a duration of 0 and refuses changes, but the stored value is kept: the
    // reload further down still finds -3.
    EXPECT_EQ(p->GetDuration(), 0.0f);
    EXPECT_FALSE(p->CanSetDuration());
    qCTString<char> s;
    p->BuildShortName(s);
    // Without a picked component the class label is the short name; once one is picked, its name
    // is used instead.
    EXPECT_STREQ(s.m_sz, "Activate Entity Cpnt");
    AnimPick(p->m_oCpnt, "Target");
    p->BuildShortName(s);
    EXPECT_STREQ(s.m_sz, "Target");
    // Stored: base, activate-only, duration, picker; re-saved identically.
    std::string const sText = qTestSaveText(*p);
    qCActivateEntityCpntCineBloc* const pLoaded = AnimNew<qCActivateEntityCpntCineBloc>();
    ASSERT_TRUE(qTestLoadText(sText, *pLoaded));
    EXPECT_TRUE(pLoaded->m_bActivateOnly);
    EXPECT_EQ(pLoaded->m_fDuration, -3.0f);
    EXPECT_EQ(qTestSaveText(*pLoaded), sText);
    qISerializer::_DestroyObject(pLoaded);
    qISerializer::_DestroyObject(p);
}

// The bloc as written by hand: the timeline bloc's part (start, enabled,
// name, line), then activate-only, duration and the picker; the rows set
// the flag and the duration apart.
TEST(qEntityCpntAnimation, AHandWrittenBlocLoadsFieldByField)
{
    for (bool bActivateOnly : {false, true})
    {
        SCOPED_TRACE(bActivateOnly);
        // The values follow the order of the fields, without names. Duration and flag change
        // together, so a reader that derived one from the other would be caught by one of the two
        // rows.
        std::string const sBody = std::string("f|=0.5\nb|=0\ns|=Flash\nu|=3\nb|=") + (bActivateOnly ? "1" : "0") + "\nf|=" +
                                  (bActivateOnly ? "2.5" : "0.75") + "\n" + qEntityHandPicker("Target");
        qCActivateEntityCpntCineBloc* const p = AnimNew<qCActivateEntityCpntCineBloc>();
        ASSERT_TRUE(qTestLoadText(qEntityHandRecord("qCActivateEntityCpntCineBloc[264606764](1.0)<[20520188]", sBody,
                                                    {"qICineBloc[20520188](1.4)<[1941868]"}),
                                  *p));
        EXPECT_EQ(p->m_fStartTime, 0.5f);
        EXPECT_FALSE(p->m_bEnabled);
        EXPECT_STREQ(p->m_sBlocName.m_sz, "Flash");
        EXPECT_EQ(p->m_uLine, 3u);
        EXPECT_EQ(p->m_bActivateOnly, bActivateOnly);
        // The member is read rather than GetDuration, which gives 0 for an activate-only bloc and
        // would hide the 2.5.
        EXPECT_EQ(p->m_fDuration, bActivateOnly ? 2.5f : 0.75f);
        EXPECT_STREQ(p->m_oCpnt.GetHashId().m_sName.m_sz, "Target");
        qISerializer::_DestroyObject(p);
    }
}

TEST_F(AnimationRig, TheBlocSwitchesAComponentAtDispatch)
{
    ASSERT_TRUE(m_bWritten);
    AddPlayer();
    qEntityTestAddRecorder(*m_pSettings, "Target");
    qEntityTestAddRecorder(*m_pSettings, "Blink");
    qCEntityCpntAnimaticSettings* const pCine = AddSingle("Cine", SlowFront, false);
    qCActivateEntityCpntCineBloc* const pOn = AnimNew<qCActivateEntityCpntCineBloc>();
    pOn->m_fStartTime = 0.2f;
    pOn->m_bActivateOnly = true;
    AnimPick(pOn->m_oCpnt, "Target");
    // Added first, so it is bloc 0 when the component's own timeline is looked into below.
    pCine->m_oCinematic.AddBloc(*pOn);
    qCActivateEntityCpntCineBloc* const pBlink = AnimNew<qCActivateEntityCpntCineBloc>();
    pBlink->m_fStartTime = 0.52f;
    // Shorter than a frame of 0.1 s: from 0.52 to 0.57 it lies wholly between two frames, and both
    // its ends fall into the same step.
    pBlink->m_fDuration = 0.05f;
    AnimPick(pBlink->m_oCpnt, "Blink");
    pCine->m_oCinematic.AddBloc(*pBlink);
    Spawn();
    qCEntityCpntAnimatic* const pNode = Cpnt<qCEntityCpntAnimatic>("Cine");
    ASSERT_TRUE(pNode);
    // The spawned node has a timeline of its own with its own blocs. A target is resolved in that
    // copy, while the bloc kept in the settings, checked below, has none.
    qCActivateEntityCpntCineBloc* const pOwnOn = static_cast<qCActivateEntityCpntCineBloc*>(pNode->m_oCinematic.m_vpBlocs[0]);
    EXPECT_EQ(pOwnOn->m_pCpnt, qEntityTestCpnt(*m_pEntity, "Target"));
    // The settings' own timeline (registered, settings as its user) gives the
    // picker its owner and resolves nothing.
    EXPECT_EQ(pOn->m_oCpnt.m_pOwner, pCine);
    EXPECT_EQ(pOn->m_pCpnt, nullptr);
    qIEntityCpnt::SafeActivate(pNode);
    qEntityTestTakeLog();
    for (int i = 0; i < 3; ++i)
        m_pScene->Frame(0.1f);
    EXPECT_TRUE(qEntityTestCpnt(*m_pEntity, "Target")->IsActivated());
    m_pScene->Frame(0.1f);
    m_pScene->Frame(0.1f);
    EXPECT_TRUE(qEntityTestCpnt(*m_pEntity, "Target")->IsActivated());   // activate-only: stays on
    qEntityTestTakeLog();
    m_pScene->Frame(0.1f);      // 0.5 to 0.6: the blink is entered and left in one step
    std::vector<std::string> const v = qEntityTestTakeLog();
    std::vector<std::string> vBlink;
    for (std::string const& s : v)
        if (s.find("Blink") != std::string::npos)
            vBlink.push_back(s);
    // Entering and leaving each send a message, and both arrive in the order they were sent. The
    // component is therefore switched on and off again and not skipped.
    EXPECT_EQ(vBlink, (std::vector<std::string>{"on Blink", "off Blink"}));
    EXPECT_FALSE(qEntityTestCpnt(*m_pEntity, "Blink")->IsActivated());

    // A timeline without an entity component among its users resolves
    // nothing: its messages change nothing.
    qCCinematic oLone;
    oLone.m_oContext.m_pScene = m_pScene.get();
    oLone.m_oContext.AddUser(qCTypedPtr(pCine, pCine->GetMetaClass()));
    qCActivateEntityCpntCineBloc* const pLone = AnimNew<qCActivateEntityCpntCineBloc>();
    AnimPick(pLone->m_oCpnt, "Blink");
    oLone.AddBloc(*pLone);
    oLone.LoadBlocsData();
    EXPECT_EQ(pLone->m_pCpnt, nullptr);
    EXPECT_EQ(pLone->m_oCpnt.m_pOwner, pCine);
    qCMessenger& roMessenger = m_pScene->GrabMessenger();
    unsigned int const uQueued = roMessenger.GetCount();
    pLone->_Entering(AnimFrame(0.0f));
    // A message is queued even when no target was found; the missing component only matters on
    // delivery, where nothing happens.
    EXPECT_EQ(roMessenger.GetCount(), uQueued + 1);
    roMessenger.Dispatch();
    EXPECT_FALSE(qEntityTestCpnt(*m_pEntity, "Blink")->IsActivated());
    // With the component's user: unloading between entering and delivery
    // cancels the message.
    oLone.UnloadBlocsData();
    // The node is added next to the settings, not in their place. Users are looked at when the
    // blocs' data is loaded, so the data is unloaded before and loaded again after.
    oLone.m_oContext.AddUser(qCTypedPtr(pNode, pNode->GetMetaClass()));
    oLone.LoadBlocsData();
    EXPECT_EQ(pLone->m_pCpnt, qEntityTestCpnt(*m_pEntity, "Blink"));
    pLone->_Entering(AnimFrame(0.0f));
    EXPECT_EQ(roMessenger.GetCount(), 1u);
    oLone.UnloadBlocsData();
    // An undelivered message would otherwise reach a bloc that has given up its target. Unloading
    // takes it out of the queue, so the dispatch below has nothing to deliver.
    EXPECT_EQ(roMessenger.GetCount(), 0u);
    roMessenger.Dispatch();
    EXPECT_FALSE(qEntityTestCpnt(*m_pEntity, "Blink")->IsActivated());
    // Loaded again, a message is delivered: the component goes on.
    oLone.LoadBlocsData();
    pLone->_Entering(AnimFrame(0.0f));
    roMessenger.Dispatch();
    EXPECT_TRUE(qEntityTestCpnt(*m_pEntity, "Blink")->IsActivated());
    // The timeline is a local and goes at the end of this test, while the entity and the scene go
    // later, in the fixture. Its data is given up while both still exist.
    oLone.UnloadBlocsData();
}

TEST_F(AnimationRig, ChangingTheAnimationSetsTheTimelinesDuration)
{
    ASSERT_TRUE(m_bWritten);
    AddPlayer();
    qCEntityCpntAnimaticSettings* const p = AddSingle("Once", SlowFront, false);
    // Deliberately different from the 0.5 s of the animation set below, so the change is visible.
    p->m_oCinematic.m_fDuration = 4.0f;
    Spawn();
    p->m_oAnimation = qCTResourceRef<qCAnimation>("Anims"_qs, "FastBack.qanm"_qs);
    // Loads the newly referenced animation and takes over its length for the timeline. The new
    // reference alone changes nothing before this call.
    p->MainAnimChange();
    ASSERT_NE(p->m_oAnimation.GetResource(), nullptr);
    EXPECT_EQ(p->m_oCinematic.m_fDuration, 0.5f);
    // An empty reference loads nothing and keeps the duration.
    p->m_oAnimation = qCTResourceRef<qCAnimation>();
    p->MainAnimChange();
    EXPECT_EQ(p->m_oAnimation.GetResource(), nullptr);
    EXPECT_EQ(p->m_oCinematic.m_fDuration, 0.5f);
}

TEST(qEntityCpntAnimation, OlderRootMotionsAndLayersKeepTheirDefaults)
{
    for (unsigned int uMinor : {0u, 1u})
    {
        SCOPED_TRACE(uMinor);
        qCEntityCpntRootMotionSettings* const p = AnimNew<qCEntityCpntRootMotionSettings>();
        std::string const s = OlderRootMotionText(uMinor);
        ASSERT_TRUE(qTestLoadText(s, *p)) << s;
        EXPECT_STREQ(p->m_oGraphicObject.m_oCpntName.m_sName.m_sz, "Body");
        EXPECT_FALSE(p->m_bUseDirectionValue);
        EXPECT_STREQ(p->m_oMotionScale.m_oCpntId.m_sName.m_sz, uMinor == 1 ? "K" : "");
        // The fallback for the motion scale is 1, so a record without a scale, or one whose value
        // has not been published, moves the entity by the plain root motion.
        EXPECT_EQ(p->m_oMotionScale.m_oDefaultValue.m_fValue, 1.0f);
        qISerializer::_DestroyObject(p);
    }
    for (unsigned int uMinor : {0u, 1u, 2u})
    {
        SCOPED_TRACE(uMinor);
        qCEntityCpntAnimLayerNodeSettings* const p = AnimNew<qCEntityCpntAnimLayerNodeSettings>();
        std::string const s = OlderLayerText(uMinor);
        ASSERT_TRUE(qTestLoadText(s, *p)) << s;
        EXPECT_STREQ(p->m_oCpntId.m_sName.m_sz, "Layer");
        // Minor 0 has no graphic object and minors 0 and 1 have no layer weight, which then stays
        // at 1. The flag for bone weights is read in all three, even though no weights come with
        // it.
        EXPECT_STREQ(p->m_oGraphicObject.m_oCpntName.m_sName.m_sz, uMinor >= 1 ? "Body" : "");
        EXPECT_TRUE(p->m_bUseBoneWeights);
        EXPECT_EQ(p->m_vfBoneWeights.GetLength(), 0u);
        EXPECT_EQ(p->m_fLayerWeight, uMinor >= 2 ? 0.5f : 1.0f);
        qISerializer::_DestroyObject(p);
    }
}

TEST(qEntityCpntAnimation, OlderQuadDirectionAnimaticsLoad)
{
    for (unsigned int uMinor : {0u, 1u, 2u, 3u, 4u})
    {
        SCOPED_TRACE(uMinor);
        qCEntityCpntQuadDirAnimaticSettings* const p = AnimNew<qCEntityCpntQuadDirAnimaticSettings>();
        std::string const s = OlderQuadDirText(uMinor);
        ASSERT_TRUE(qTestLoadText(s, *p)) << s;
        EXPECT_STREQ(p->m_oCpntId.m_sName.m_sz, "Quad");
        EXPECT_STREQ(p->m_oGraphicObject.m_oCpntName.m_sName.m_sz, uMinor <= 3 ? "Body" : "");
        EXPECT_EQ(p->m_fBlendDuration, 0.25f);
        // Minor 0 does not store a turning speed and gets the default of 2 pi rad/s, a full turn
        // in a second.
        EXPECT_EQ(p->m_fAngleSpeed, uMinor >= 1 ? 3.5f : 6.2831855f);
        EXPECT_STREQ(p->m_aoAnims[3].m_sStreamId.m_sz, "R.qanm");
        EXPECT_EQ(p->m_fReserved, 0.0f);
        qISerializer::_DestroyObject(p);
    }
    for (unsigned int uMinor : {0u, 1u, 2u})
    {
        SCOPED_TRACE(uMinor);
        qCEntityCpntQuadDirTwoSpeedAnimaticSettings* const p = AnimNew<qCEntityCpntQuadDirTwoSpeedAnimaticSettings>();
        std::string const s = OlderTwoSpeedText(uMinor);
        ASSERT_TRUE(qTestLoadText(s, *p)) << s;
        EXPECT_STREQ(p->m_oCpntId.m_sName.m_sz, "Two");
        EXPECT_STREQ(p->m_oAnimaticPlayer.m_oCpntName.m_sName.m_sz, uMinor <= 1 ? "Player" : "");
        EXPECT_EQ(p->m_fAngleSpeed, 3.5f);
        // Where minor 0 lacks the ratio's blend time, the default of 0.2 s applies. The last of
        // the eight animations is checked because it is read after the fields that differ, and it
        // would be wrong if one of them were misread.
        EXPECT_EQ(p->m_fRatioBlendTime, uMinor >= 1 ? 0.5f : 0.2f);
        EXPECT_STREQ(p->m_aoAnims[7].m_sStreamId.m_sz, "A7.qanm");
        qISerializer::_DestroyObject(p);
    }
}

// Records of the current forms written by hand, a different value in each
// field, so a reader that takes two fields in each other's place fails.
namespace
{
// Compares the hash of the name and not the text, the same way components are found on the entity.
bool PickerNamed(qCEntityCpntPicker const& a_ro, char const* a_sz) { return a_ro.GetHashId().m_uId == qCHashId(qCTStr<char>(a_sz), 0).m_uId; }

bool ValueNamed(qCEntityCpntValuePicker const& a_ro, char const* a_sz, int a_iValueId)
{
    return a_ro.m_oCpntId.m_uId == qCHashId(qCTStr<char>(a_sz), 0).m_uId && a_ro.m_iValueId == a_iValueId;
}

// Two unnamed strings, the archive and then the path, as a resource reference is stored.
std::string HandAnim(char const* a_szPath) { return std::string("s|=Anims\ns|=") + a_szPath + "\n"; }

// A record of a_szClass under the animatic-node base: its own fields follow
// the node's graphic object "Body", player "Player", start reference "Ref",
// a 0.75 s blend and a 2.5 s timeline without blocs.
std::string HandAnimaticNode(char const* a_szClass, unsigned int a_uId, unsigned int a_uMinor, std::string const& a_sOwn)
{
    // The timeline follows as a nested record: no blocs, a duration of 2.5 and a flag. The class's
    // own fields start right after its closing brace.
    std::string const sNode = qEntityHandPicker("Body") + qEntityHandPicker("Player") + qEntityHandPicker("Ref") +
                              "f|=0.75\n=C8\n{\nu|Vector.Length=0\nf|=2.5\nb|=0\n}\n";
    // Besides the record's own class, the header has to name the two bases in between and the
    // timeline's class, each with its version, since a reader decides by these versions which
    // fields to expect.
    return qEntityHandRecord(qEntityHandClass(a_szClass, a_uId, a_uMinor, 264351039), qEntityHandSettingsBase() + sNode + a_sOwn,
                             {"qIEntityCpntAnimaticNodeSettings[264351039](1.1)<[262770537]",
                              "qIEntityCpntAnimNodeSettings[262770537](1.0)<[207651625]", "qCCinematic[20520020](1.2)<[1941868]"});
}

// Checks the part that the three animatic forms share, so each block below only has to look at the
// fields of its own class.
void ExpectHandAnimaticNode(qIEntityCpntAnimaticNodeSettings const& a_ro)
{
    EXPECT_TRUE(PickerNamed(a_ro.m_oGraphicObject, "Body"));
    EXPECT_TRUE(PickerNamed(a_ro.m_oAnimaticPlayer, "Player"));
    EXPECT_TRUE(PickerNamed(a_ro.m_oAnimaticStartTimeRef, "Ref"));
    EXPECT_EQ(a_ro.m_fBlendDuration, 0.75f);
    EXPECT_EQ(a_ro.m_oCinematic.m_fDuration, 2.5f);
}
} // namespace

TEST(qEntityCpntAnimation, HandWrittenCurrentFormsLoadFieldByField)
{
    {
        qCEntityCpntAnimaticSettings* const p = AnimNew<qCEntityCpntAnimaticSettings>();
        // In order: loop, extraction, motion scale, speed, animation, the value that selects the
        // alternate, and the alternate. Loop and extraction differ, and so do the two numbers, so
        // swapping neighbours shows.
        std::string const sOwn = "b|=0\nb|=1\nf|=0.5\nf|=-2\n" + HandAnim("W.qanm") + qEntityHandValuePicker("Alt", 11, 2) +
                                 HandAnim("A.qanm");
        ASSERT_TRUE(qTestLoadText(HandAnimaticNode("qCEntityCpntAnimaticSettings", 262773781, 5, sOwn), *p));
        ExpectHandAnimaticNode(*p);
        EXPECT_FALSE(p->m_bLoop);
        EXPECT_TRUE(p->m_bExtractRootMotion);
        EXPECT_EQ(p->m_fRootMotionScale, 0.5f);
        EXPECT_EQ(p->m_fPlaySpeed, -2.0f);
        EXPECT_STREQ(p->m_oAnimation.m_sStreamId.m_sz, "W.qanm");
        EXPECT_TRUE(ValueNamed(p->m_oUseAlternateAnimation, "Alt", 11));
        EXPECT_STREQ(p->m_oAlternateAnimation.m_sStreamId.m_sz, "A.qanm");
        qISerializer::_DestroyObject(p);
    }
    {
        qCEntityCpntQuadDirAnimaticSettings* const p = AnimNew<qCEntityCpntQuadDirAnimaticSettings>();
        // The angle is stored ahead of the rate here; the two-speed form below has the rate first.
        // The two records cannot share one reader for these fields.
        std::string const sOwn = qEntityHandValuePicker("Dir", 21, 0) + qEntityHandValuePicker("Rate", 22, 0) +
                                 "b|=0\nf|=3.5\nu|Array.Length=4\n" + HandAnim("F.qanm") + HandAnim("B.qanm") + HandAnim("L.qanm") +
                                 HandAnim("R.qanm") + "f|=0.125\n";
        ASSERT_TRUE(qTestLoadText(HandAnimaticNode("qCEntityCpntQuadDirAnimaticSettings", 263029962, 5, sOwn), *p));
        ExpectHandAnimaticNode(*p);
        EXPECT_TRUE(ValueNamed(p->m_oDirectionAngle, "Dir", 21));
        EXPECT_TRUE(ValueNamed(p->m_oPlaySpeed, "Rate", 22));
        EXPECT_FALSE(p->m_bLoop);
        EXPECT_EQ(p->m_fAngleSpeed, 3.5f);
        char const* const aszAnims[] = {"F.qanm", "B.qanm", "L.qanm", "R.qanm"};
        for (unsigned int u = 0; u < 4; ++u)
            EXPECT_STREQ(p->m_aoAnims[u].m_sStreamId.m_sz, aszAnims[u]);
        EXPECT_EQ(p->m_fReserved, 0.125f);
        qISerializer::_DestroyObject(p);
    }
    {
        qCEntityCpntQuadDirTwoSpeedAnimaticSettings* const p = AnimNew<qCEntityCpntQuadDirTwoSpeedAnimaticSettings>();
        char const* const aszAnims[] = {"SF.qanm", "SB.qanm", "SL.qanm", "SR.qanm", "FF.qanm", "FB.qanm", "FL.qanm", "FR.qanm"};
        std::string sOwn = qEntityHandValuePicker("Rate", 31, 0) + qEntityHandValuePicker("Dir", 32, 0) +
                           qEntityHandValuePicker("Ratio", 33, 0) + "b|=0\nf|=3.5\nf|=0.5\nu|Array.Length=8\n";
        for (char const* sz : aszAnims)
            sOwn += HandAnim(sz);
        // Two trailing numbers that are stored after the animations. They are read into reserved
        // fields and checked like the rest, so the record is consumed to its end.
        sOwn += "f|=0.25\nf|=0.375\n";
        ASSERT_TRUE(qTestLoadText(HandAnimaticNode("qCEntityCpntQuadDirTwoSpeedAnimaticSettings", 263234796, 3, sOwn), *p));
        ExpectHandAnimaticNode(*p);
        EXPECT_TRUE(ValueNamed(p->m_oPlaySpeed, "Rate", 31));
        EXPECT_TRUE(ValueNamed(p->m_oDirectionAngle, "Dir", 32));
        EXPECT_TRUE(ValueNamed(p->m_oSpeedRatio, "Ratio", 33));
        EXPECT_FALSE(p->m_bLoop);
        EXPECT_EQ(p->m_fAngleSpeed, 3.5f);
        EXPECT_EQ(p->m_fRatioBlendTime, 0.5f);
        for (unsigned int u = 0; u < 8; ++u)
            EXPECT_STREQ(p->m_aoAnims[u].m_sStreamId.m_sz, aszAnims[u]);
        EXPECT_EQ(p->m_fReserved1, 0.25f);
        EXPECT_EQ(p->m_fReserved2, 0.375f);
        qISerializer::_DestroyObject(p);
    }
    {
        qCEntityCpntAnimLayerNodeSettings* const p = AnimNew<qCEntityCpntAnimLayerNodeSettings>();
        // Elements of a vector carry their index in the text, unlike those of the fixed arrays
        // above, which are unnamed. The count comes first in both.
        std::string const sOwn = qEntityHandPicker("Body") + "f|=0.75\n" + qEntityHandPicker("Base") + qEntityHandPicker("Top") +
                                 "b|=1\ns|=Upper\nu|Vector.Length=2\nf|Vector[0]=0.5\nf|Vector[1]=0.25\nf|=0.625\n";
        ASSERT_TRUE(qTestLoadText(qEntityHandRecord(qEntityHandClass("qCEntityCpntAnimLayerNodeSettings", 262781183, 3, 262770537),
                                                    qEntityHandSettingsBase() + sOwn,
                                                    {"qIEntityCpntAnimNodeSettings[262770537](1.0)<[207651625]"}),
                                  *p));
        EXPECT_TRUE(PickerNamed(p->m_oGraphicObject, "Body"));
        EXPECT_EQ(p->m_fBlendDuration, 0.75f);
        EXPECT_TRUE(PickerNamed(p->m_oBaseAnimNode, "Base"));
        EXPECT_TRUE(PickerNamed(p->m_oLayerAnimNode, "Top"));
        EXPECT_TRUE(p->m_bUseBoneWeights);
        EXPECT_STREQ(p->m_sBoneSetName.m_sz, "Upper");
        ASSERT_EQ(p->m_vfBoneWeights.GetLength(), 2u);
        EXPECT_EQ(p->m_vfBoneWeights[0], 0.5f);
        EXPECT_EQ(p->m_vfBoneWeights[1], 0.25f);
        EXPECT_EQ(p->m_fLayerWeight, 0.625f);
        qISerializer::_DestroyObject(p);
    }
    {
        qCEntityCpntAnimClipSettings* const p = AnimNew<qCEntityCpntAnimClipSettings>();
        // Four pickers of the same kind in a row. Their names are the only thing that tells them
        // apart, so each has to differ.
        std::string const sOwn =
            qEntityHandPicker("Next") + qEntityHandPicker("In") + qEntityHandPicker("Loop") + qEntityHandPicker("Out") + "f|=0.75\n";
        ASSERT_TRUE(qTestLoadText(qEntityHandSettings("qCEntityCpntAnimClipSettings", 265213113, 5, sOwn), *p));
        EXPECT_TRUE(PickerNamed(p->m_oActivateOnEnd, "Next"));
        EXPECT_TRUE(PickerNamed(p->m_oAnimaticIn, "In"));
        EXPECT_TRUE(PickerNamed(p->m_oAnimaticLoop, "Loop"));
        EXPECT_TRUE(PickerNamed(p->m_oAnimaticOut, "Out"));
        EXPECT_EQ(p->m_fLoopDuration, 0.75f);
        qISerializer::_DestroyObject(p);
    }
    {
        qCEntityCpntRootMotionSettings* const p = AnimNew<qCEntityCpntRootMotionSettings>();
        // The flag stands between the graphic object and the two values. It is set to 1, so that
        // finding it true cannot come from the default, which is false.
        std::string const sOwn = qEntityHandPicker("Body") + "b|=1\n" + qEntityHandValuePicker("Dir", 41, 3) +
                                 qEntityHandValuePicker("K", 42, 0);
        ASSERT_TRUE(qTestLoadText(qEntityHandSettings("qCEntityCpntRootMotionSettings", 266158977, 2, sOwn), *p));
        EXPECT_TRUE(PickerNamed(p->m_oGraphicObject, "Body"));
        EXPECT_TRUE(p->m_bUseDirectionValue);
        EXPECT_TRUE(ValueNamed(p->m_oDirection, "Dir", 41));
        EXPECT_TRUE(ValueNamed(p->m_oMotionScale, "K", 42));
        qISerializer::_DestroyObject(p);
    }
}
