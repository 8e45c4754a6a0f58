// The mesh controller and bone attach blocs on the skinned strip of the
// animated-mesh kit: control taken on entering and given back on leaving,
// the last of two controllers posing, the start marker's placement and its
// restoration, and an attachment applied only while its bloc is active.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Common/CinematicGame/qCCineBlocObjectAnim.h"
#include "Common/CinematicGame/qCCinematicGo_testutil.h"
#include "Common/Game/qStaticMesh_testutil.h"
#include "Common/Render/q3dAnimGraphicObject.h"

namespace
{
class MeshControlBlocs : public qCStaticMeshSceneTest
{
protected:
    void TearDown() override
    {
        for (std::unique_ptr<qCCinematic>& rp : m_vpCinematics)
        {
            rp->m_oPlayer.Stop();
            rp->UnloadBlocsData();
        }
        m_vpCinematics.clear();
        qCStaticMeshSceneTest::TearDown();
    }
    qCAnimatedMeshGo& AddStrip()
    {
        qCAnimatedMeshGo* const p = Add<qCAnimatedMeshGo>("Strip.qgeo");
        p->SetGoName("Strip"_qs);
        return *p;
    }
    qCCineTestPlacedGo& AddPlaced(char const* a_szName, qCVec3 const& a_v)
    {
        qCCineTestPlacedGo* const p = qCTRegisterClass<qCCineTestPlacedGo>::MetaClass()->CreateObjectPtrT<qCCineTestPlacedGo>();
        p->SetGoName(qCTStr<char>(a_szName));
        p->SetInitialPos(a_v);
        m_oLevel.AddGameObject(*p);
        return *p;
    }
    qCCinematic& NewCinematic()
    {
        m_vpCinematics.push_back(std::make_unique<qCCinematic>());
        qCCinematic& ro = *m_vpCinematics.back();
        ro.m_fDuration = 10.0f;
        ro.m_oContext.m_pScene = &m_oScene;
        ro.m_oContext.m_pLevel = &m_oLevel;
        return ro;
    }
    template <class T>
    T& AddBloc(qCCinematic& a_roCinematic, float a_fStart, float a_fDuration)
    {
        T* const p = qCTRegisterClass<T>::MetaClass()->template CreateObjectPtrT<T>();
        // The controller's own "m_fStartTime" is its animation's: the bloc's is the base's.
        static_cast<qICineBloc*>(p)->m_fStartTime = a_fStart;
        p->m_fDuration = a_fDuration;
        a_roCinematic.AddBloc(*p);
        return *p;
    }
    qCAnimatedMeshGoControllerCineBloc& AddController(qCCinematic& a_roCinematic, float a_fStart, float a_fDuration,
                                                      char const* a_szAnim)
    {
        auto& ro = AddBloc<qCAnimatedMeshGoControllerCineBloc>(a_roCinematic, a_fStart, a_fDuration);
        ro.m_pTarget.SetTargetName("level:Strip"_qs);
        ro.m_rrAnim = AnimRef(a_szAnim);
        return ro;
    }
    static qCTResourceRef<qCAnimation> AnimRef(char const* a_szName)
    {
        return qCTResourceRef<qCAnimation>("Anims"_qs, qCTStr<char>(a_szName));
    }
    static void Play(qCCinematic& a_ro)
    {
        a_ro.LoadBlocsData();
        a_ro.m_oPlayer.Restart(false, 0.0f, true);
    }
    static void Step(qCCinematic& a_ro, float a_fDelta) { a_ro.m_oPlayer.Update(qSTime{a_fDelta, 0.0f}); }
    static qCAnimBlendNode& Node(qCAnimatedMeshGo& a_ro) { return a_ro._GetAnimObject()->m_oBlendNode; }

    std::vector<std::unique_ptr<qCCinematic>> m_vpCinematics;
};
} // namespace

// Control is the bloc's from entering to leaving; it poses the strip at
// its own time times the speed, plus its start time.
TEST_F(MeshControlBlocs, TheControllerPosesTheMeshWhileItIsInside)
{
    qCAnimatedMeshGo& roStrip = AddStrip();
    Register();
    qCCinematic& roCine = NewCinematic();
    auto& ro = AddController(roCine, 1.0f, 2.0f, "Long.qanm");
    ro.m_fAnimSpeed = 0.5f;
    ro.m_fStartTime = 0.25f;
    Play(roCine);
    EXPECT_EQ(roStrip.GetActiveController(), nullptr);
    Step(roCine, 1.5f);
    EXPECT_EQ(roStrip.GetActiveController(), &ro);
    ASSERT_NE(Node(roStrip).GetCurAnimation(), nullptr);
    EXPECT_EQ(Node(roStrip).GetCurAnimation(), ro.m_rrAnim.GetResource());
    EXPECT_FLOAT_EQ(Node(roStrip).GetAnimationTime(*ro.m_rrAnim.GetResource()), 0.5f);
    Step(roCine, 2.0f);
    EXPECT_EQ(roStrip.GetActiveController(), nullptr);
    EXPECT_EQ(ro.m_pControlledMesh, nullptr);
}

// A cinematic unloaded while its controller is inside (its owner left the
// game without an exit) gives the mesh back: else the mesh would answer to a
// bloc that may be deleted, and never play on its own again.
TEST_F(MeshControlBlocs, UnloadedWhileInsideGivesTheMeshBack)
{
    qCAnimatedMeshGo& roStrip = AddStrip();
    Register();
    qCCinematic& roCine = NewCinematic();
    auto& ro = AddController(roCine, 0.0f, 2.0f, "Long.qanm");
    Play(roCine);
    ASSERT_EQ(roStrip.GetActiveController(), &ro);
    roCine.UnloadBlocsData();
    EXPECT_EQ(roStrip.GetActiveController(), nullptr);
    EXPECT_EQ(ro.m_pControlledMesh, nullptr);
}

// Two controllers over one span: the one that entered last poses; the
// other's updates do nothing, and its leaving leaves the other in control.
TEST_F(MeshControlBlocs, TheLastOfTwoControllersPoses)
{
    qCAnimatedMeshGo& roStrip = AddStrip();
    Register();
    qCCinematic& roCine = NewCinematic();
    auto& roFirst = AddController(roCine, 0.0f, 2.0f, "Long.qanm");
    auto& roSecond = AddController(roCine, 1.0f, 3.0f, "Bend.qanm");
    Play(roCine);
    EXPECT_EQ(roStrip.GetActiveController(), &roFirst);
    Step(roCine, 1.5f);
    EXPECT_EQ(roStrip.GetActiveController(), &roSecond);
    EXPECT_EQ(Node(roStrip).GetCurAnimation(), roSecond.m_rrAnim.GetResource());
    Step(roCine, 1.0f);
    EXPECT_EQ(roStrip.GetActiveController(), &roSecond) << "the first one's leaving takes nothing";
    EXPECT_EQ(roFirst.m_pControlledMesh, nullptr);
}

// With a start marker and restoration the mesh stands on the marker during
// the bloc and goes back after it; without the marker nothing moves.
TEST_F(MeshControlBlocs, TheStartMarkerPlacesAndTheEndRestores)
{
    qCAnimatedMeshGo& roStrip = AddStrip();
    AddPlaced("Mark", qCVec3(3.0f, 0.0f, -2.0f));
    Register();
    roStrip.SetCurPos(qCVec3(1.0f, 0.0f, 0.0f));
    struct Case
    {
        char const* szMarker;
        bool bRestore;
        float fDuringX, fAfterX;
    } const aCases[] = {{"level:Mark", true, 3.0f, 1.0f}, {"level:Mark", false, 3.0f, 3.0f}, {"", true, 1.0f, 1.0f}};
    for (Case const& c : aCases)
    {
        SCOPED_TRACE(testing::Message() << c.szMarker << " " << c.bRestore);
        roStrip.SetCurPos(qCVec3(1.0f, 0.0f, 0.0f));
        qCCinematic& roCine = NewCinematic();
        auto& ro = AddController(roCine, 0.0f, 1.0f, "Long.qanm");
        ro.m_pStartTransform.SetTargetName(qCTStr<char>(c.szMarker));
        ro.m_bRestoreTransform = c.bRestore;
        Play(roCine);
        EXPECT_EQ(roStrip.GetPos().m_fX, c.fDuringX);
        Step(roCine, 2.0f);
        EXPECT_EQ(roStrip.GetPos().m_fX, c.fAfterX);
    }
}

// Without an animation reference the bloc takes no control; one that names
// a missing file still does (the mesh decides what a missing animation shows).
TEST_F(MeshControlBlocs, OnlyANamedAnimationTakesControl)
{
    qCAnimatedMeshGo& roStrip = AddStrip();
    Register();
    qCCinematic& roCine = NewCinematic();
    AddController(roCine, 0.0f, 1.0f, "").m_rrAnim = qCTResourceRef<qCAnimation>();
    Play(roCine);
    EXPECT_EQ(roStrip.GetActiveController(), nullptr);
    qCCinematic& roMissing = NewCinematic();
    auto& ro = AddController(roMissing, 0.0f, 1.0f, "Missing.qanm");
    Play(roMissing);
    EXPECT_EQ(roStrip.GetActiveController(), &ro);
}

// The attachment holds the cup on the strip's "Mid" bone only while the bloc
// is active and only when it could apply on entering.
TEST_F(MeshControlBlocs, TheBoneAttachmentAppliesOnlyWhileActive)
{
    qCAnimatedMeshGo& roStrip = AddStrip();
    roStrip.SetInitialPos(qCVec3(5.0f, 0.0f, 0.0f));
    qCCineTestPlacedGo& roCup = AddPlaced("Cup", qCVec3(0.0f, 0.0f, 0.0f));
    Register();
    for (char const* szBone : {"Mid", "NoSuchBone"})
    {
        SCOPED_TRACE(szBone);
        roCup.SetCurPos(qCVec3(0.0f, 0.0f, 0.0f));
        qCCinematic& roCine = NewCinematic();
        auto& ro = AddBloc<qCGoBoneAttachCineBloc>(roCine, 1.0f, 1.0f);
        ro.m_oAttach.m_pBoneOwner.SetTargetName("level:Strip"_qs);
        ro.m_oAttach.m_sBoneName = qCTStr<char>(szBone);
        ro.m_oAttach.m_pAttached.SetTargetName("level:Cup"_qs);
        Play(roCine);
        ro.OnPostGameRegister();
        Step(roCine, 0.5f);
        EXPECT_EQ(roCup.GetPos().m_fX, 0.0f) << "not yet";
        Step(roCine, 1.0f);
        bool const bBone = std::string(szBone) == "Mid";
        EXPECT_EQ(ro.m_bCanApply, bBone);
        EXPECT_NEAR(roCup.GetPos().m_fX, bBone ? 5.0f : 0.0f, 1e-4f);
        EXPECT_NEAR(roCup.GetPos().m_fY, bBone ? 1.0f : 0.0f, 1e-4f);
        Step(roCine, 1.0f);
        EXPECT_FALSE(ro.m_bCanApply);
        roCup.SetCurPos(qCVec3(0.0f, 0.0f, 0.0f));
        Step(roCine, 0.5f);
        EXPECT_EQ(roCup.GetPos().m_fX, 0.0f) << "left alone after the bloc";
    }
}
