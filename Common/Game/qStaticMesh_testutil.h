// Test support (never in the program): the skinned strip (with a 2 s
// animation of Mid beside the strip's 1 s bend) and an unskinned unit box,
// written into a temporary tree and cooked there; static and
// animated meshes added to a level and registered in a game scene.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "Common/Engine/qGameLevel.h"
#include "Common/Engine/qGameScene.h"
#include "Common/Engine/qGoGraph.h"
#include "Common/Render/qSkinnedStrip_testutil.h"
#include "Common/Game/qGoCptGeometry_testutil.h"

// Writes a small resource tree to disk, starts the libraries on it and takes everything down again
// around each test. SetUp leaves the scene empty: a test calls Add for its meshes, Register to put
// their level into the scene, then Start to begin the game. Flags record how far this got, so
// TearDown undoes just the stages reached, in reverse order.
class qCStaticMeshSceneTest : public testing::Test
{
protected:
    void SetUp() override
    {
        qCGeometry oBox;
        qCTResourcePtr<qCMesh> pMesh = qCMesh::RequestDynamic(qCRscRequest(0u));
        pMesh->m_sName = "Box"_qs;
        pMesh->m_pMeshBuffer = qCMeshBuffer::RequestDynamic(qCRscRequest(0u));
        pMesh->m_pMeshBuffer->GrabSingle()->AddBox(qCVec3(-0.5f, -0.5f, -0.5f), qCVec3(0.5f, 0.5f, 0.5f), qColors::White, false);
        pMesh->m_pMeshBuffer->RecomputeBBox();
        oBox._AddMesh(pMesh);
        oBox.RecomputeBBox();
        ASSERT_FALSE(qCSkinnedStripFixture::Write(m_oTree, "Models/Box.qgeo", oBox).empty());
        oBox.Unload();
        ASSERT_TRUE(qCSkinnedStripFixture::WriteGeometry(m_oTree, "Models/Strip.qgeo"));
        // Both keys keep the bind translation of bone 1, so they differ in their turn alone: 0 at
        // 0 s, 90 at 2 s.
        qCSkinnedStripFixture::tKeysPerBone const oLong = {
            {"Mid",
             {{0.0f, qCSkinnedStripFixture::ZTurn(0.0f, qCSkinnedStripFixture::BindTranslation(1))},
              {2.0f, qCSkinnedStripFixture::ZTurn(90.0f, qCSkinnedStripFixture::BindTranslation(1))}}}};
        ASSERT_TRUE(qCSkinnedStripFixture::WriteAnimation(m_oTree, "Anims/Long.qanm", oLong, qSAnimationKeyFormat::Plain));
        ASSERT_TRUE(qCSkinnedStripFixture::WriteAnimation(m_oTree, "Anims/Bend.qanm", qCSkinnedStripFixture::Bend(),
                                                          qSAnimationKeyFormat::Plain));
        m_oTree.Add("EngineSettings.ini", "[Debug]\nUseRscCache=0\n");
        // Set before the start is asserted: a failed ASSERT leaves SetUp at once, yet TearDown
        // still runs and has to stop the libraries. A failure further up leaves it false, and
        // TearDown then skips them.
        m_bLibraries = true;
        ASSERT_TRUE(qGeometryCptStartTree(m_oTree, {"Box.qgeo", "Strip.qgeo"}));
    }
    void TearDown() override
    {
        if (m_bStarted)
            m_oScene.GameStop();
        if (m_bIn)
            m_oScene.RemoveLevel(m_oLevel);
        if (m_bLibraries)
        {
            g_oAnimationLibrary.FlushPendingResources();
            qGeometryCptStopTree();
        }
    }
    // T must offer Ui_GetGeoCpt(). The name is "Box.qgeo" or "Strip.qgeo"; null leaves the
    // geometry reference as T's creation set it.
    template <class T>
    T* Add(char const* a_szGeometry)
    {
        T* const p = q2dGraphCreate<T>();
        if (a_szGeometry)
            p->Ui_GetGeoCpt().m_rrGeometry.Set("Models"_qs, qCTStr<char>(a_szGeometry));
        m_oLevel.AddGameObject(*p);
        return p;
    }
    void Register()
    {
        m_oScene.AddLevel(m_oLevel, true);
        m_bIn = true;
    }
    void Start()
    {
        m_oScene.GameStart();
        m_bStarted = true;
    }
    static qCTResourcePtr<qCAnimation> Anim(char const* a_szName)
    {
        return qCAnimation::Request(
            qCResourceRef(qCTStr<char>("Anims"), qCTStr<char>(a_szName), qCTRegisterClass<qCAnimation>::MetaClass()),
            qCRscRequest::Default);
    }

    // Members are destroyed in reverse order, so the level goes first, then the scene, and the
    // tree outlasts both.
    qCTestResourceTree m_oTree;
    bool m_bLibraries = false;
    qCGameScene m_oScene;
    qCGameLevel m_oLevel;
    bool m_bIn = false;
    bool m_bStarted = false;
};
