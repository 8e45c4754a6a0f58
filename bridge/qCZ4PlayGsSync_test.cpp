// The play state's copy driven directly: a game-engine world with a renderer
// root, leaves hung under it by hand, their data made by the bridge, then the
// copy operations; the engine nodes, light configurations, poses, the game's
// camera and the audio listener are read back.
#include "bridge/qCZ4PlayGsSync.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Common/Audio/qAudio_testutil.h"
#include "Common/Basis/qCamera.h"
#include "Common/Render/q3dAnimGraphicObject.h"
#include "Common/Render/q3dObject.h"
#include "Common/Render/qAnimRig_testutil.h"
#include "Common/Render/qRenderLight.h"
#include "K/KModules/KGL/KRenderFrame.h"
#include "K/KModules/KGL/KTestAnimated.h"
#include "K/KModules/KGL/Main/CScreen.h"
#include "K/KModules/KGL/SceneGraph/CAnimatedNode.h"
#include "K/KModules/KGL/SceneGraph/CSGLight.h"
#include "K/KModules/KGL/SceneGraph/CZoneNode.h"
#include "bridge/qCZ4Game.h"
#include "bridge/qCZ4LightBlocGo.h"
#include "bridge/qCZ4Bridge_testutil.h"

namespace
{
constexpr float c_fSyncPi = 3.14159265358979f;

// The audio singleton for the test's life: records the listener it is given.
class SyncListenerModule : public qCScopedRecordingAudioModule
{
public:
    void Set3dListenner(qCVec3 const& a_vPosition, qCVec3 const& a_vForward, qCVec3 const& a_vUp,
                        qCVec3 const& a_vVelocity) override
    {
        m_vListeners.push_back({a_vPosition, a_vForward, a_vUp, a_vVelocity});
    }
    std::vector<std::array<qCVec3, 4>> m_vListeners;
};

::testing::AssertionResult SyncNear(qCVec3 const& a_v, qCVec3 const& a_vExpected, float a_fTolerance = 1e-5f)
{
    if (std::fabs(a_v.m_fX - a_vExpected.m_fX) <= a_fTolerance && std::fabs(a_v.m_fY - a_vExpected.m_fY) <= a_fTolerance &&
        std::fabs(a_v.m_fZ - a_vExpected.m_fZ) <= a_fTolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a_v.m_fX << ", " << a_v.m_fY << ", " << a_v.m_fZ << "), not ("
                                         << a_vExpected.m_fX << ", " << a_vExpected.m_fY << ", " << a_vExpected.m_fZ << ")";
}

::testing::AssertionResult SyncNearColor(qCColor const& a_c, qCColor const& a_cExpected)
{
    float const af[4] = {a_c.m_fR - a_cExpected.m_fR, a_c.m_fG - a_cExpected.m_fG, a_c.m_fB - a_cExpected.m_fB,
                         a_c.m_fA - a_cExpected.m_fA};
    for (float f : af)
        if (!(std::fabs(f) <= 1e-5f))
            return ::testing::AssertionFailure() << "(" << a_c.m_fR << ", " << a_c.m_fG << ", " << a_c.m_fB << ", "
                                                 << a_c.m_fA << "), not (" << a_cExpected.m_fR << ", " << a_cExpected.m_fG
                                                 << ", " << a_cExpected.m_fB << ", " << a_cExpected.m_fA << ")";
    return ::testing::AssertionSuccess();
}

// A quaternion and its opposite are one rotation.
::testing::AssertionResult SyncSameRotation(qCQuaternion const& a_q, qCQuaternion const& a_qExpected)
{
    float const fDot = a_q.m_fX * a_qExpected.m_fX + a_q.m_fY * a_qExpected.m_fY + a_q.m_fZ * a_qExpected.m_fZ +
                       a_q.m_fW * a_qExpected.m_fW;
    if (std::fabs(std::fabs(fDot) - 1.0f) <= 1e-5f)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a_q.m_fX << ", " << a_q.m_fY << ", " << a_q.m_fZ << ", " << a_q.m_fW
                                         << "), not (" << a_qExpected.m_fX << ", " << a_qExpected.m_fY << ", "
                                         << a_qExpected.m_fZ << ", " << a_qExpected.m_fW << ")";
}

// A game-engine matrix: rows right, up, at and the position.
void SyncSetRows(LwMatrix& a_rm, qCVec3 const& a_vRight, qCVec3 const& a_vUp, qCVec3 const& a_vAt, qCVec3 const& a_vPos)
{
    a_rm.right = LwV3d{a_vRight.m_fX, a_vRight.m_fY, a_vRight.m_fZ};
    a_rm.up = LwV3d{a_vUp.m_fX, a_vUp.m_fY, a_vUp.m_fZ};
    a_rm.at = LwV3d{a_vAt.m_fX, a_vAt.m_fY, a_vAt.m_fZ};
    a_rm.pos = LwV3d{a_vPos.m_fX, a_vPos.m_fY, a_vPos.m_fZ};
}

// A turn of a_fDegrees about y, each axis a_fScale long, at the position.
void SyncSetTurn(LwMatrix& a_rm, float a_fDegrees, float a_fScale, qCVec3 const& a_vPos)
{
    float const c = std::cos(a_fDegrees * c_fSyncPi / 180.0f), s = std::sin(a_fDegrees * c_fSyncPi / 180.0f);
    SyncSetRows(a_rm, qCVec3(c, 0.0f, 0.0f - s) * a_fScale, qCVec3(0.0f, a_fScale, 0.0f), qCVec3(s, 0.0f, c) * a_fScale, a_vPos);
}

qCQuaternion SyncTurnQuaternion(float a_fDegrees)
{
    qCMatrix4 m;
    float const c = std::cos(a_fDegrees * c_fSyncPi / 180.0f), s = std::sin(a_fDegrees * c_fSyncPi / 180.0f);
    m.SetRow(0, qCVec3(c, 0.0f, 0.0f - s));
    m.SetRow(2, qCVec3(s, 0.0f, c));
    qCQuaternion q;
    q.SetFromMatrix(m);
    return q;
}

// A model of a_uMeshes meshes whose box is given.
qCTResourcePtr<qCGeometry> SyncModel(unsigned int a_uMeshes, qCBox3 const& a_oBox)
{
    qCTResourcePtr<qCGeometry> p = qZ4TestModel(a_uMeshes);
    p->m_oBox = a_oBox;
    return p;
}

qCBox3 const c_oSyncUnitBox(qCVec3(-0.5f, 0.0f, -0.5f), qCVec3(0.5f, 1.0f, 0.5f));

// A light box of the game scene: the same colour for its three lights,
// opaque, each along its own direction.
struct SyncLightBox
{
    SyncLightBox(qCBox3 const& a_oWorld, unsigned int a_uLevel, qCColor const& a_c)
    {
        m_oBox.m_uOcclusionLevel = a_uLevel;
        m_oBox.SetWorldBox(a_oWorld);
        Color(a_c);
    }
    void Color(qCColor const& a_c)
    {
        qCVec3 const avDirection[3] = {qCVec3(0, -1, 0), qCVec3(1, -1, 0), qCVec3(-1, 0, 0)};
        for (unsigned int n = 0; n < 3; ++n)
            m_oBox.SetLightConfig(qSLightConfig{a_c, avDirection[n]}, n);
    }
    qCZ4LightBlocGo m_oBox;
};
} // namespace

// The bridge with its game scene and a game, the game engine's graphics
// world with the renderer root; leaves are hung under the root by hand (the
// copy walks the game engine's lists, it is not told of attachments).
class qCZ4PlayGsSyncTest : public qCZ4BridgeLeafTest
{
protected:
    void SetUp() override
    {
        m_oScene._SetGame(&m_oGame);
        qCZ4BridgeLeafTest::SetUp();
    }
    void TearDown() override
    {
        for (CSGLeaf* p : m_vpLeaves)
            qCZ4Bridge::_GraphicNodeDestroyNow(*p);
        qCZ4Bridge::_GraphicNodeDestroyNow(_Root());   // the copy gave the root data too
        _Root().m_pFirstChild = nullptr;
        m_oScene.m_vpLightBlocs.Clear();
        qCZ4BridgeLeafTest::TearDown();
        m_oScene._SetGame(nullptr);
    }
    // Under the root, after the leaves hung before it; its data made.
    void _Hang(CSGLeaf& a_roLeaf)
    {
        CSGLeaf** pp = &_Root().m_pFirstChild;
        while (*pp)
            pp = &(*pp)->m_pNext;
        *pp = &a_roLeaf;
        a_roLeaf.m_pParent = &_Root();
        qCZ4Bridge::InitLeafAdditionnalData(&a_roLeaf);
        m_vpLeaves.push_back(&a_roLeaf);
    }
    // A leaf the fixture keeps past TearDown's clean-up of its data.
    template <class T>
    T& _Make()
    {
        m_vpOwned.push_back(std::make_unique<T>());
        return static_cast<T&>(*m_vpOwned.back());
    }
    void _Light(SyncLightBox& a_ro) { m_oScene.m_vpLightBlocs.AddParam(&a_ro.m_oBox); }
    qCRenderLightConfig& _Config(CSGLeaf const& a_ro, unsigned int a_uModel)
    {
        return *_NodeData(a_ro)->m_vpLightConfigs[a_uModel];
    }
    // An animated node with the three test bones named, its hierarchy made
    // here (and destroyed by _Unbone), drawn by a model whose skeleton's
    // bones are given.
    void _Bone(CAnimatedNode& a_ro, std::vector<char const*> const& a_vszNames, std::vector<char const*> const& a_vszSkeleton)
    {
        a_ro.m_pHierarchy = LpHAnimHierarchyCreate(3, kgl::c_aiTestBoneFlags, kgl::c_aiTestBoneIds, hAnimHierarchyLocalSpace, 48);
        size_t const uSize = CAnimatedNode::c_uBoneNameSize;
        char* const pRecords = static_cast<char*>(std::calloc(a_vszNames.size(), uSize));
        for (size_t u = 0; u < a_vszNames.size(); ++u)
            std::strcpy(pRecords + u * uSize, a_vszNames[u]);
        std::free(a_ro.m_pBoneNames);
        a_ro.m_pBoneNames = pRecords;
        a_ro.m_ui32BoneNamesCapacity = a_ro.m_ui32NbBoneNames = uint32_t(a_vszNames.size());
        _Hang(a_ro);
        qCTResourcePtr<qCGeometry> const pModel = SyncModel(1, c_oSyncUnitBox);
        pModel->m_pSkeleton = qAnimRigSkeleton({});
        for (char const* sz : a_vszSkeleton)
            pModel->m_pSkeleton->_AddBone(qCTStr<char>(sz));
        _NodeData(a_ro)->AddGraphicObject(pModel);
        m_vpBoned.push_back(&a_ro);
    }
    void _SetBone(CAnimatedNode& a_ro, unsigned int a_uBone, float a_fDegrees, qCVec3 const& a_vPos)
    {
        SyncSetTurn(a_ro.m_pHierarchy->matrices[a_uBone], a_fDegrees, 1.0f, a_vPos);
    }
    qCZ4AnimNodeAdditionnalData& _AnimData(CSGLeaf const& a_ro)
    {
        return *dynamic_cast<qCZ4AnimNodeAdditionnalData*>(a_ro.m_pAdditionnalData);
    }
    qCAnimGraphic3dObject& _Posed(CSGLeaf const& a_ro)
    {
        return *dynamic_cast<qCAnimGraphic3dObject*>(_AnimData(a_ro).m_vpGraphicObjects[0]);
    }
    void _Unbone()
    {
        for (CAnimatedNode* p : m_vpBoned)
        {
            LpHAnimHierarchyDestroy(p->m_pHierarchy);
            p->m_pHierarchy = nullptr;
            p->m_pFirstBoneChild = nullptr;
        }
        m_vpBoned.clear();
    }

    qCZ4Game m_oGame;
    qCZ4PlayGsSync m_oSync;
    std::vector<CSGLeaf*> m_vpLeaves;
    std::vector<CAnimatedNode*> m_vpBoned;
    std::vector<std::unique_ptr<CSGLeaf>> m_vpOwned;   // outlive TearDown's clean-up
};

// ---- Camera ----

TEST_F(qCZ4PlayGsSyncTest, TheGameEnginesCameraBecomesTheGamesCameraAndTheListener)
{
    CScreen* const pScreen = w.Screen();
    ASSERT_NE(pScreen, nullptr);
    ASSERT_NE(pScreen->m_pCameraMovable, nullptr);
    EXPECT_EQ(m_oSync.GetCurrentFOVHeight(), 1.0f);   // before any copy
    SyncListenerModule oAudio;
    struct
    {
        float m_fFocal;
        float m_fVertical;                  // degrees, 16:9
        qCVec3 m_vAt;                       // the look row, of any length
        qCVec3 m_vUp;
        qCVec3 m_vPos;
    } const aCases[] = {
        {90.0f, 58.7155f, qCVec3(0.0f, 0.0f, 2.0f), qCVec3(0.0f, 1.0f, 0.0f), qCVec3(1.0f, 2.0f, 3.0f)},
        {60.0f, 35.9834f, qCVec3(3.0f, 0.0f, 4.0f), qCVec3(0.0f, 0.8f, 0.6f), qCVec3(-4.0f, 0.5f, 10.0f)},
        {-90.0f, 58.7155f, qCVec3(0.0f, -1.0f, 0.0f), qCVec3(0.0f, 0.0f, 1.0f), qCVec3(0.0f, 0.0f, 0.0f)},
    };
    qCCamera& roCamera = m_oGame.GrabCamera();
    for (auto const& r : aCases)
    {
        SCOPED_TRACE(r.m_fFocal);
        pScreen->m_aCameraSettings[eCameraMovableMain].m_fFocal = r.m_fFocal;
        SyncSetRows(pScreen->m_pCameraMovable->WorldMatrix(), r.m_vUp.Cross(r.m_vAt), r.m_vUp, r.m_vAt, r.m_vPos);
        roCamera.SetNear(0.25f);
        roCamera.SetFar(321.0f);
        m_oSync._SynchronizeCamera();
        qCVec3 const vDir = r.m_vAt / r.m_vAt.GetNorm();
        EXPECT_NEAR(roCamera.m_fFovY, r.m_fVertical, 1e-3f);
        EXPECT_TRUE(SyncNear(roCamera.m_vPos, r.m_vPos));
        EXPECT_TRUE(SyncNear(roCamera.m_vTarget, r.m_vPos + vDir * 50.0f, 1e-4f));
        EXPECT_TRUE(SyncNear(roCamera.m_vRequiredUp, r.m_vUp));
        EXPECT_EQ(roCamera.m_fNear, 0.25f);
        EXPECT_EQ(roCamera.m_fFar, 321.0f);
        EXPECT_NEAR(m_oSync.GetCurrentFOVHeight(), std::tan(r.m_fVertical * c_fSyncPi / 180.0f), 1e-4f);
        ASSERT_FALSE(oAudio.m_vListeners.empty());
        std::array<qCVec3, 4> const& a = oAudio.m_vListeners.back();
        EXPECT_TRUE(SyncNear(a[0], r.m_vPos));
        EXPECT_TRUE(SyncNear(a[1], vDir));
        EXPECT_EQ(a[2], qCVec3(0.0f, 1.0f, 0.0f));
        EXPECT_EQ(a[3], qCVec3(0.0f, 0.0f, 0.0f));
    }
    EXPECT_EQ(oAudio.m_vListeners.size(), 3u);

    // Without a game there is no camera to copy into: nothing changes.
    m_oScene._SetGame(nullptr);
    pScreen->m_aCameraSettings[eCameraMovableMain].m_fFocal = 30.0f;
    m_oSync._SynchronizeCamera();
    EXPECT_EQ(oAudio.m_vListeners.size(), 3u);
    EXPECT_NEAR(roCamera.m_fFovY, 58.7155f, 1e-3f);
    EXPECT_NEAR(m_oSync.GetCurrentFOVHeight(), std::tan(58.7155f * c_fSyncPi / 180.0f), 1e-4f);
}

// ---- Scene graph ----

namespace
{
qCColor const c_cSyncLevel7(0.8f, 0.2f, 0.0f, 1.0f);
qCColor const c_cSyncLevel3(0.0f, 0.4f, 0.6f, 1.0f);
} // namespace

// The copy's edge cases, each on leaves of its own under the root, copied
// once: a scaled node, visibility, light boxes around a model, and an
// animated node the game engine did not process this render frame.
TEST_F(qCZ4PlayGsSyncTest, EdgeCasesOfTheLeafCopy)
{
    std::vector<std::unique_ptr<CSGLeaf>>& vpLeaves = m_vpOwned;
    auto const Node = [&](unsigned int a_uModels) -> CNode& {
        vpLeaves.push_back(std::make_unique<CNode>());
        CNode& ro = static_cast<CNode&>(*vpLeaves.back());
        _Hang(ro);
        for (unsigned int u = 0; u < a_uModels; ++u)
            _NodeData(ro)->AddGraphicObject(SyncModel(1, c_oSyncUnitBox));
        return ro;
    };
    // Its world position at (10, 0, 0): the sampling box is x 9..11, y -0.5..1.5, z -1..1.
    auto const LitNode = [&]() -> CNode& {
        CNode& ro = Node(1);
        SyncSetTurn(ro.LocalMatrix(), 0.0f, 1.0f, qCVec3(10.0f, 0.0f, 0.0f));
        SyncSetTurn(ro.WorldMatrix(), 0.0f, 1.0f, qCVec3(10.0f, 0.0f, 0.0f));
        // Something to clear: the configuration is made anew.
        qCRenderLight oStale;
        oStale.m_uType = qCRenderLight::Directional;
        _Config(ro, 0).AddDirectionalRenderLight(oStale);
        return ro;
    };
    auto const ExpectLights = [&](CSGLeaf const& a_ro, unsigned int a_uCount, qCColor const& a_c) {
        qCRenderLightConfig const& r = _Config(a_ro, 0);
        ASSERT_EQ(r.m_uDirectionalCount, a_uCount);
        for (unsigned int n = 0; n < a_uCount; ++n)
            EXPECT_TRUE(SyncNearColor(r.m_pDirectionalLights[n].m_cColor, a_c)) << "light " << n;
        for (unsigned int u = 0; u < _NodeData(a_ro)->m_vvpOverrides[0].GetLength(); ++u)
            EXPECT_EQ(_NodeData(a_ro)->m_vvpOverrides[0][u]->m_pLightConfig, &r);
    };
    qCBox3 const oWhole(qCVec3(8.0f, -1.0f, -2.0f), qCVec3(12.0f, 2.0f, 2.0f));
    qCBox3 const oRightHalf(qCVec3(10.0f, -1.0f, -2.0f), qCVec3(12.0f, 2.0f, 2.0f));
    SyncLightBox oLevel7Half(oRightHalf, 7, c_cSyncLevel7), oLevel7Whole(oWhole, 7, c_cSyncLevel7),
        oLevel3Whole(oWhole, 3, c_cSyncLevel3);

    // Each case sets its leaves up and answers its check, run after the copy.
    struct
    {
        char const* m_szCase;
        std::function<std::function<void()>()> m_fnSetUp;
    } const aCases[] = {
        {"axis lengths 2: scale 2, the rotation of the normalised axes",
         [&]() -> std::function<void()> {
             CNode* const p = &Node(1);
             SyncSetTurn(p->LocalMatrix(), 30.0f, 2.0f, qCVec3(1.0f, 2.0f, 3.0f));
             return [this, p]() {
                 qCBasic3dGraphNode const& r = _NodeData(*p)->m_oNode;
                 EXPECT_EQ(r.m_vTranslation, qCVec3(1.0f, 2.0f, 3.0f));
                 EXPECT_TRUE(SyncNear(r.m_vScale, qCVec3(2.0f, 2.0f, 2.0f)));
                 EXPECT_TRUE(SyncSameRotation(r.m_qRotation, SyncTurnQuaternion(30.0f)));
             };
         }},
        {"a hidden zone node stays visible, other hidden leaves do not",
         [&]() -> std::function<void()> {
             vpLeaves.push_back(std::make_unique<CZoneNode>());
             CSGLeaf* const pZone = vpLeaves.back().get();
             vpLeaves.push_back(std::make_unique<CSGLight>());
             CSGLeaf* const pLight = vpLeaves.back().get();
             _Hang(*pZone);
             _Hang(*pLight);
             CSGLeaf* const pNode = &Node(1);
             for (CSGLeaf* p : {pZone, pLight, pNode})
                 p->m_ui32Flags |= CSGLeaf::eFlagHidden;
             return [this, pZone, pLight, pNode]() {
                 EXPECT_TRUE(_Data(*pZone)->m_oNode.IsVisible());
                 EXPECT_FALSE(_Data(*pLight)->m_oNode.IsVisible());
                 EXPECT_FALSE(_Data(*pNode)->m_oNode.IsVisible());
                 EXPECT_FALSE(_Data(*pNode)->m_bVisible);
             };
         }},
        {"half in an opaque level-7 box, wholly in a level-3 box: half of each colour",
         [&]() -> std::function<void()> {
             _Light(oLevel7Half);
             _Light(oLevel3Whole);
             CSGLeaf* const p = &LitNode();
             return [&ExpectLights, p]() {
                 qCColor const cHalf((c_cSyncLevel7.m_fR + c_cSyncLevel3.m_fR) * 0.5f,
                                     (c_cSyncLevel7.m_fG + c_cSyncLevel3.m_fG) * 0.5f,
                                     (c_cSyncLevel7.m_fB + c_cSyncLevel3.m_fB) * 0.5f, 1.0f);
                 ExpectLights(*p, 3, cHalf);
             };
         }},
        {"wholly in the level-7 box: its colour only",
         [&]() -> std::function<void()> {
             _Light(oLevel7Whole);
             _Light(oLevel3Whole);
             CSGLeaf* const p = &LitNode();
             return [&ExpectLights, p]() { ExpectLights(*p, 3, c_cSyncLevel7); };
         }},
        {"in no light box: an empty configuration",
         [&]() -> std::function<void()> {
             CSGLeaf* const p = &LitNode();
             return [&ExpectLights, p]() { ExpectLights(*p, 0, qCColor()); };
         }},
        {"an animated node not processed this render frame keeps its pose",
         [&]() -> std::function<void()> {
             vpLeaves.push_back(std::make_unique<CAnimatedNode>());
             CAnimatedNode* const p = static_cast<CAnimatedNode*>(vpLeaves.back().get());
             _Bone(*p, {"Root", "Arm", "Leg"}, {"Bip:Root", "Bip:Arm", "Bip:Leg"});
             _SetBone(*p, 1, 0.0f, qCVec3(0.0f, 7.0f, 0.0f));
             p->m_ui16LastRenderFrame = uint16_t(g_ui16ThisRenderFrame - 1);
             return [this, p]() {
                 EXPECT_EQ(_Posed(*p).m_pManualPose, nullptr);
                 EXPECT_TRUE(_AnimData(*p).m_bBonesMapOutOfDate);
                 // Processed in the next copy's frame: posed from its bones.
                 p->m_ui16LastRenderFrame = g_ui16ThisRenderFrame;
                 m_oSync._SynchronizeSceneGraph();
                 EXPECT_EQ(_Posed(*p).m_pManualPose, &_AnimData(*p).m_oWorldPose);
                 ASSERT_EQ(_AnimData(*p).m_oWorldPose.m_vMatrices.GetLength(), 3u);
                 EXPECT_EQ(_AnimData(*p).m_oWorldPose.m_vMatrices[1].GetTranslation(), qCVec3(0.0f, 7.0f, 0.0f));
             };
         }},
    };
    for (auto const& r : aCases)
    {
        SCOPED_TRACE(r.m_szCase);
        std::function<void()> const fnCheck = r.m_fnSetUp();
        m_oSync._SynchronizeSceneGraph();
        fnCheck();
        m_oScene.m_vpLightBlocs.Clear();
    }
    _Unbone();
}

// A node whose engine node already stands where the game engine has it is
// left alone: its transform is not marked changed and its lights are not
// measured again, until the game engine asks for a light refresh.
TEST_F(qCZ4PlayGsSyncTest, AnUnchangedNodeIsNotCopiedAgainUntilALightRefreshIsAsked)
{
    CNode& oNode = _Make<CNode>();
    _Hang(oNode);
    _NodeData(oNode)->AddGraphicObject(SyncModel(1, c_oSyncUnitBox));
    SyncSetTurn(oNode.LocalMatrix(), 0.0f, 1.0f, qCVec3(1.0f, 2.0f, 3.0f));
    SyncSetTurn(oNode.WorldMatrix(), 0.0f, 1.0f, qCVec3(1.0f, 2.0f, 3.0f));
    SyncLightBox oBox(qCBox3(qCVec3(-10.0f), qCVec3(10.0f)), 0, c_cSyncLevel3);
    _Light(oBox);
    qCBasic3dGraphNode& roOut = _NodeData(oNode)->m_oNode;
    m_oSync._SynchronizeSceneGraph();
    EXPECT_EQ(oNode.m_bSyncNeeded, 0);
    EXPECT_EQ(roOut.m_vTranslation, qCVec3(1.0f, 2.0f, 3.0f));
    ASSERT_EQ(_Config(oNode, 0).m_uDirectionalCount, 3u);
    EXPECT_TRUE(SyncNearColor(_Config(oNode, 0).m_pDirectionalLights[0].m_cColor, c_cSyncLevel3));
    roOut.ForceUpdateWorldTransformRec();
    ASSERT_FALSE(roOut.IsWorldDirty());

    oBox.Color(c_cSyncLevel7);
    m_oSync._SynchronizeSceneGraph();
    EXPECT_FALSE(roOut.IsWorldDirty());
    EXPECT_TRUE(SyncNearColor(_Config(oNode, 0).m_pDirectionalLights[0].m_cColor, c_cSyncLevel3)) << "not lit again";

    // A light refresh: the lights are measured, the same transform marks nothing.
    oNode.m_bSyncNeeded = 1;
    m_oSync._SynchronizeSceneGraph();
    EXPECT_EQ(oNode.m_bSyncNeeded, 0);
    EXPECT_FALSE(roOut.IsWorldDirty());
    EXPECT_TRUE(SyncNearColor(_Config(oNode, 0).m_pDirectionalLights[0].m_cColor, c_cSyncLevel7));

    // Moved: copied and lit again.
    oBox.Color(c_cSyncLevel3);
    SyncSetTurn(oNode.LocalMatrix(), 0.0f, 1.0f, qCVec3(1.0f, 2.0f, 4.0f));
    m_oSync._SynchronizeSceneGraph();
    EXPECT_TRUE(roOut.IsWorldDirty());
    EXPECT_EQ(roOut.m_vTranslation, qCVec3(1.0f, 2.0f, 4.0f));
    EXPECT_TRUE(SyncNearColor(_Config(oNode, 0).m_pDirectionalLights[0].m_cColor, c_cSyncLevel3));
}

// Sky and backdrop models take the game engine's world transform whatever
// their local one, and carry their children with them.
TEST_F(qCZ4PlayGsSyncTest, ABackgroundLeafTakesItsWorldTransform)
{
    CGeometry oSky;
    _Name(oSky, "Decor/Sky_Dome.KIF");
    CNode& oNode = _Make<CNode>();
    oNode.m_pFirstGeometry = &oSky;
    _Hang(oNode);
    oNode.m_pFirstGeometry = nullptr;
    ASSERT_EQ(_NodeData(oNode)->m_vpModels.GetLength(), 1u);
    ASSERT_TRUE(qCZ4Bridge::IsLeafBackground(oNode));
    CSGLight& oChild = _Make<CSGLight>();
    oNode.m_pFirstChild = &oChild;
    oChild.m_pParent = &oNode;
    qCZ4Bridge::InitLeafAdditionnalData(&oChild);
    m_vpLeaves.push_back(&oChild);
    SyncSetTurn(oChild.LocalMatrix(), 0.0f, 1.0f, qCVec3(0.0f, 5.0f, 0.0f));

    SyncSetTurn(oNode.LocalMatrix(), 10.0f, 1.0f, qCVec3(1.0f, 1.0f, 1.0f));
    SyncSetTurn(oNode.WorldMatrix(), 45.0f, 3.0f, qCVec3(-2.0f, 7.0f, 9.0f));
    m_oSync._SynchronizeSceneGraph();
    qCBasic3dGraphNode const& r = _NodeData(oNode)->m_oNode;
    EXPECT_TRUE(SyncNear(r.m_vTranslation, qCVec3(-2.0f, 7.0f, 9.0f)));
    EXPECT_TRUE(SyncNear(r.m_vScale, qCVec3(3.0f, 3.0f, 3.0f)));
    EXPECT_TRUE(SyncSameRotation(r.m_qRotation, SyncTurnQuaternion(45.0f)));
    EXPECT_TRUE(r.IsVisible());
    EXPECT_EQ(_Data(oChild)->m_oNode.m_vTranslation, qCVec3(0.0f, 5.0f, 0.0f));

    oNode.m_ui32Flags |= CSGLeaf::eFlagHidden;
    m_oSync._SynchronizeSceneGraph();
    EXPECT_FALSE(r.IsVisible());
    oNode.m_pFirstChild = nullptr;
}

// A leaf hung on a bone of an animated node follows the pose matrix of the
// skeleton bone its game-engine bone maps to; bones that map to none leave
// their pose matrix alone.
TEST_F(qCZ4PlayGsSyncTest, ABoneAttachedLeafFollowsTheMappedBone)
{
    CAnimatedNode& oAnimated = _Make<CAnimatedNode>();
    // Game-engine bones Root, Arm, Tail; the skeleton's Arm first, no Tail.
    _Bone(oAnimated, {"Root", "Arm", "Tail"}, {"Bip:Arm", "Bip:Root", "Bip:Head"});
    oAnimated.m_ui16LastRenderFrame = g_ui16ThisRenderFrame;
    _SetBone(oAnimated, 0, 0.0f, qCVec3(0.0f, 1.0f, 0.0f));
    _SetBone(oAnimated, 1, 90.0f, qCVec3(5.0f, 0.0f, 0.0f));
    _SetBone(oAnimated, 2, 0.0f, qCVec3(0.0f, 0.0f, 9.0f));
    CNode& oHeld = _Make<CNode>();
    oHeld.m_pParent = &oAnimated;
    oHeld.m_ui8BoneIndex = 1;
    oAnimated.m_pFirstBoneChild = &oHeld;
    qCZ4Bridge::InitLeafAdditionnalData(&oHeld);
    m_vpLeaves.push_back(&oHeld);
    _Data(oHeld)->m_uBoneIndex = 1;
    SyncSetTurn(oHeld.LocalMatrix(), 0.0f, 1.0f, qCVec3(0.0f, 0.0f, 1.0f));

    m_oSync._SynchronizeSceneGraph();
    qCZ4AnimNodeAdditionnalData const& roData = _AnimData(oAnimated);
    ASSERT_EQ(roData.m_vuBonesMap.GetLength(), 3u);
    EXPECT_EQ(roData.m_vuBonesMap[1], 0u);
    EXPECT_EQ(roData.m_vuBonesMap[2], 0xFFFFFFFFu);
    ASSERT_EQ(roData.m_oWorldPose.m_vMatrices.GetLength(), 3u);
    EXPECT_EQ(roData.m_oWorldPose.m_vMatrices[0].GetTranslation(), qCVec3(5.0f, 0.0f, 0.0f));   // Arm
    EXPECT_EQ(roData.m_oWorldPose.m_vMatrices[1].GetTranslation(), qCVec3(0.0f, 1.0f, 0.0f));   // Root
    EXPECT_EQ(roData.m_oWorldPose.m_vMatrices[2], qCMatrix4::Identity);                        // no Tail
    // (0, 0, 1) turned a quarter about y is (1, 0, 0), then moved to x 5.
    qCBasic3dGraphNode const& r = _Data(oHeld)->m_oNode;
    EXPECT_TRUE(SyncNear(r.m_vTranslation, qCVec3(6.0f, 0.0f, 0.0f)));
    EXPECT_TRUE(SyncSameRotation(r.m_qRotation, SyncTurnQuaternion(90.0f)));

    // The bone moves: the leaf follows in the same copy.
    _SetBone(oAnimated, 1, 90.0f, qCVec3(5.0f, 2.0f, 0.0f));
    m_oSync._SynchronizeSceneGraph();
    EXPECT_TRUE(SyncNear(r.m_vTranslation, qCVec3(6.0f, 2.0f, 0.0f)));

    // A bone index past the map, or the parent unposed: the local matrix as it is.
    _Data(oHeld)->m_uBoneIndex = 7;
    m_oSync._SynchronizeSceneGraph();
    EXPECT_TRUE(SyncNear(r.m_vTranslation, qCVec3(0.0f, 0.0f, 1.0f)));
    _Unbone();
}

// Leaf matrices from game-engine data may hold axes of no length or values
// that are no numbers: the rows are kept as they are (the scale shows their
// lengths), the node keeps its rotation, and no value that is not a number
// reaches the engine node.
TEST_F(qCZ4PlayGsSyncTest, NaNOrZeroAxesKeepTheirRowsAndTheNodesRotation)
{
    float const fNaN = std::nanf("");
    float const fInf = INFINITY;
    struct
    {
        char const* m_szCase;
        qCVec3 m_vRight, m_vUp, m_vAt, m_vPos;
        qCVec3 m_vScale;                    // expected
        qCVec3 m_vTranslation;              // expected
    } const aCases[] = {
        {"a zero axis", qCVec3(0, 0, 0), qCVec3(0, 2, 0), qCVec3(0, 0, 2), qCVec3(1, 2, 3), qCVec3(0, 2, 2), qCVec3(1, 2, 3)},
        {"a very short axis", qCVec3(0.001f, 0, 0), qCVec3(0, 1, 0), qCVec3(0, 0, 1), qCVec3(4, 5, 6),
         qCVec3(0.001f, 1, 1), qCVec3(4, 5, 6)},
        {"an axis of NaN", qCVec3(fNaN, 0, 0), qCVec3(0, 1, 0), qCVec3(0, 0, 1), qCVec3(1, 1, 1), qCVec3(7, 7, 7), qCVec3(1, 1, 1)},
        {"an infinite axis", qCVec3(fInf, 0, 0), qCVec3(0, 1, 0), qCVec3(0, 0, 1), qCVec3(2, 2, 2), qCVec3(7, 7, 7), qCVec3(2, 2, 2)},
        {"a NaN position", qCVec3(1, 0, 0), qCVec3(0, 1, 0), qCVec3(0, 0, 1), qCVec3(fNaN, 0, 0), qCVec3(1, 1, 1), qCVec3(8, 8, 8)},
    };
    qCQuaternion const qBefore = SyncTurnQuaternion(20.0f);
    for (auto const& r : aCases)
    {
        SCOPED_TRACE(r.m_szCase);
        for (bool const bModel : {false, true})
        {
            SCOPED_TRACE(bModel ? "node with a model" : "leaf without model");
            m_vpOwned.push_back(std::make_unique<CNode>());
            CNode& roNode = static_cast<CNode&>(*m_vpOwned.back());
            _Hang(roNode);
            if (bModel)
                _NodeData(roNode)->AddGraphicObject(SyncModel(1, c_oSyncUnitBox));
            qCBasic3dGraphNode& roOut = _NodeData(roNode)->m_oNode;
            roOut.SetRotation(qBefore);
            roOut.SetScale(qCVec3(7, 7, 7));
            roOut.SetTranslation(qCVec3(8, 8, 8));
            SyncSetRows(roNode.LocalMatrix(), r.m_vRight, r.m_vUp, r.m_vAt, r.m_vPos);
            SyncSetTurn(roNode.WorldMatrix(), 0.0f, 1.0f, qCVec3(0, 0, 0));
            m_oSync._SynchronizeSceneGraph();
            EXPECT_EQ(roOut.m_qRotation, qBefore);
            EXPECT_TRUE(SyncNear(roOut.m_vScale, r.m_vScale, 1e-6f));
            EXPECT_EQ(roOut.m_vTranslation, r.m_vTranslation);
            _Root().m_pFirstChild = nullptr;    // the next case alone under the root
        }
    }
}

// ---- Light copy ----

// The sampling box is twice the model's box about its centre, moved by the
// node's world position; the world matrix's turn and scale play no part. A
// level-0 box covering x from 11 up covers a quarter of it.
TEST_F(qCZ4PlayGsSyncTest, TheSamplingBoxIsTwiceTheModelsBoxAtTheWorldPosition)
{
    SyncLightBox oBox(qCBox3(qCVec3(11.0f, -10.0f, -10.0f), qCVec3(30.0f, 10.0f, 10.0f)), 0, c_cSyncLevel3);
    _Light(oBox);
    // Model box x 0..1 about centre x 0.5: the sampling box is x 9.5..11.5 at x 10.
    qCBox3 const oOffCentre(qCVec3(0.0f, 0.0f, 0.0f), qCVec3(1.0f, 1.0f, 1.0f));
    struct
    {
        char const* m_szCase;
        float m_fDegrees, m_fScale;
        qCVec3 m_vWorld;
        float m_fCover;                     // of the sampling box
    } const aCases[] = {
        {"plain", 0.0f, 1.0f, qCVec3(10.0f, 0.0f, 0.0f), 0.25f},
        {"turned and scaled", 70.0f, 3.0f, qCVec3(10.0f, 0.0f, 0.0f), 0.25f},
        {"moved by 0.5", 0.0f, 1.0f, qCVec3(10.5f, 0.0f, 0.0f), 0.5f},
        {"model box alone would miss", 0.0f, 1.0f, qCVec3(9.75f, 0.0f, 0.0f), 0.125f},
    };
    for (auto const& r : aCases)
    {
        SCOPED_TRACE(r.m_szCase);
        CNode& oNode = _Make<CNode>();
        _Hang(oNode);
        _NodeData(oNode)->AddGraphicObject(SyncModel(1, oOffCentre));
        qCMatrix4 mWorld;
        mWorld.SetOrientation(SyncTurnQuaternion(r.m_fDegrees), qCVec3(r.m_fScale, r.m_fScale, r.m_fScale));
        mWorld.SetRow(3, r.m_vWorld);
        m_oSync.ApplyLightToGeometry(*_NodeData(oNode), 0, mWorld);
        qCRenderLightConfig const& roConfig = _Config(oNode, 0);
        ASSERT_EQ(roConfig.m_uDirectionalCount, 3u);
        qCColor const c(c_cSyncLevel3.m_fR * r.m_fCover, c_cSyncLevel3.m_fG * r.m_fCover, c_cSyncLevel3.m_fB * r.m_fCover,
                        r.m_fCover);
        EXPECT_TRUE(SyncNearColor(roConfig.m_pDirectionalLights[0].m_cColor, c));
        EXPECT_TRUE(SyncNear(roConfig.m_pDirectionalLights[0].m_vPosition, r.m_vWorld));
        qCZ4Bridge::_GraphicNodeDestroyNow(oNode);
        m_vpLeaves.pop_back();
        _Root().m_pFirstChild = nullptr;
    }
}

// Clones light their first model only; every other node each of its models.
TEST_F(qCZ4PlayGsSyncTest, ClonesLightTheirFirstModelOnly)
{
    SyncLightBox oBox(qCBox3(qCVec3(-10.0f), qCVec3(10.0f)), 0, c_cSyncLevel7);
    _Light(oBox);
    CNode& oNode = _Make<CNode>();
    CClone& oClone = _Make<CClone>();
    CAnimatedNode& oAnimated = _Make<CAnimatedNode>();
    CAnimatedClone& oAnimatedClone = _Make<CAnimatedClone>();
    struct
    {
        CNode* m_pNode;
        unsigned int m_uClassId;
        bool m_bSecondLit;
    } const aCases[] = {
        {&oNode, 3, true},
        {&oClone, 12, false},
        {&oAnimated, 21, true},
        {&oAnimatedClone, 22, false},
    };
    for (auto const& r : aCases)
    {
        SCOPED_TRACE(r.m_uClassId);
        ASSERT_EQ(r.m_pNode->GetClassID(), r.m_uClassId);
        _Hang(*r.m_pNode);
        qCZ4NodeAdditionnalData& roData = *_NodeData(*r.m_pNode);
        roData.AddGraphicObject(SyncModel(2, c_oSyncUnitBox));
        roData.AddGraphicObject(SyncModel(2, c_oSyncUnitBox));
        ASSERT_EQ(roData.m_vpModels.GetLength(), 2u);
        m_oSync.ApplyLightOnNode(*r.m_pNode, qCMatrix4::Identity);
        EXPECT_EQ(roData.m_vpLightConfigs[0]->m_uDirectionalCount, 3u);
        EXPECT_EQ(roData.m_vvpOverrides[0][1]->m_pLightConfig, roData.m_vpLightConfigs[0]);
        EXPECT_EQ(roData.m_vpLightConfigs[1]->m_uDirectionalCount, r.m_bSecondLit ? 3u : 0u);
        EXPECT_EQ(roData.m_vvpOverrides[1][1]->m_pLightConfig, r.m_bSecondLit ? roData.m_vpLightConfigs[1] : nullptr);
    }
}

// A converted model of more meshes than the graphic object has override
// slots: its first 32 overrides are lit, the others left as they were.
TEST_F(qCZ4PlayGsSyncTest, AtMostThirtyTwoOverridesOfAModelAreLit)
{
    ASSERT_EQ(qCMaterialOverrideSet::c_uCount, 32u);
    CNode& oNode = _Make<CNode>();
    _Hang(oNode);
    qCZ4NodeAdditionnalData& roData = *_NodeData(oNode);
    roData.AddGraphicObject(SyncModel(40, c_oSyncUnitBox));
    ASSERT_EQ(roData.m_vvpOverrides[0].GetLength(), 40u);
    qCMaterialOverrideSet& roSlots = roData.m_vpGraphicObjects[0]->GrabOverrides();
    for (qCMaterialOverride*& rp : roSlots.m_apOverrides)
        rp = nullptr;
    m_oSync.ApplyLightToGeometry(roData, 0, qCMatrix4::Identity);
    for (unsigned int u = 0; u < 40; ++u)
        EXPECT_EQ(roData.m_vvpOverrides[0][u]->m_pLightConfig, u < 32 ? roData.m_vpLightConfigs[0] : nullptr) << u;
    for (unsigned int u = 0; u < 32; ++u)
        EXPECT_EQ(roSlots.m_apOverrides[u], roData.m_vvpOverrides[0][u]) << u;
    // A model index past the node's models changes nothing.
    m_oSync.ApplyLightToGeometry(roData, 1, qCMatrix4::Identity);
}
