// Test support (never in the program): receiving geometries for decals,
// written by the mesh writers into a temporary tree and cooked there, static
// meshes that receive decals placed in levels of a game scene, and decals
// laid on them.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Common/Engine/qGameLevel.h"
#include "Common/Engine/qGameScene.h"
#include "Common/Engine/qGoGraph.h"
#include "Common/Game/qGoCptGeometry_testutil.h"
#include "Common/Game/qStaticMeshGO.h"
#include "Common/Game/qTextureDecalGo.h"
#include "Common/Render/qRenderModule_testutil.h"
#include "Common/Render/qSkinnedStrip_testutil.h"

namespace qDecalTest
{
// One flat quad facing +Y at height y over [x0, x1] × [z0, z1], wound so that
// its normal points up, in the given vertex colour.
inline void AddFloorQuad(qSTriangleMesh& a_ro, float a_fX0, float a_fX1, float a_fZ0, float a_fZ1, float a_fY,
                         qCColor const& a_c = qCColor(1.0f, 1.0f, 1.0f, 1.0f))
{
    qSVertex* const p = a_ro.AddQuads(1);
    qCVec3 const av[4] = {qCVec3(a_fX0, a_fY, a_fZ0), qCVec3(a_fX0, a_fY, a_fZ1), qCVec3(a_fX1, a_fY, a_fZ1),
                          qCVec3(a_fX1, a_fY, a_fZ0)};
    for (unsigned int i = 0; i < 4; ++i)
    {
        p[i].m_v3Position = av[i];
        p[i].m_v3Normal = qCVec3(0.0f, 1.0f, 0.0f);
        p[i].m_cColor = a_c;
    }
}

// The geometry of one mesh holding the triangles, written as a ".qgeo".
inline bool WriteMeshGeometry(qCTestResourceTree& a_roTree, std::string const& a_sPath,
                              void (*a_pfBuild)(qSTriangleMesh&))
{
    qCGeometry oGeometry;
    qCTResourcePtr<qCMesh> pMesh = qCMesh::RequestDynamic(qCRscRequest(0u));
    pMesh->m_sName = "Receiver"_qs;
    pMesh->m_pMeshBuffer = qCMeshBuffer::RequestDynamic(qCRscRequest(0u));
    a_pfBuild(*pMesh->m_pMeshBuffer->GrabSingle());
    pMesh->m_pMeshBuffer->RecomputeBBox();
    oGeometry._AddMesh(pMesh);
    oGeometry.RecomputeBBox();
    bool const bWritten = !qCSkinnedStripFixture::Write(a_roTree, a_sPath, oGeometry).empty();
    oGeometry.Unload();
    return bWritten;
}

// The 4 × 4 floor round the origin at height 0: two triangles.
inline void BuildFloor(qSTriangleMesh& a_ro) { AddFloorQuad(a_ro, -2.0f, 2.0f, -2.0f, 2.0f, 0.0f); }
// A step smaller than a decal of size 0.5 over it: the low half (x < 0) at
// 0, the high half at 0.3, over [-0.4, 0.4] in x and z.
inline void BuildStep(qSTriangleMesh& a_ro)
{
    AddFloorQuad(a_ro, -0.4f, 0.0f, -0.4f, 0.4f, 0.0f);
    AddFloorQuad(a_ro, 0.0f, 0.4f, -0.4f, 0.4f, 0.3f);
}
// A 4 × 4 wall in the plane z = 0 facing -Z: a decal with the identity
// rotation looks at it along +Z, with an exact frame.
inline void BuildWall(qSTriangleMesh& a_ro)
{
    qSVertex* const p = a_ro.AddQuads(1);
    qCVec3 const av[4] = {qCVec3(-2.0f, -2.0f, 0.0f), qCVec3(-2.0f, 2.0f, 0.0f), qCVec3(2.0f, 2.0f, 0.0f),
                          qCVec3(2.0f, -2.0f, 0.0f)};
    for (unsigned int i = 0; i < 4; ++i)
    {
        p[i].m_v3Position = av[i];
        p[i].m_v3Normal = qCVec3(0.0f, 0.0f, -1.0f);
        p[i].m_cColor = qCColor(1.0f, 1.0f, 1.0f, 1.0f);
    }
}
// The floor with half-grey, half-transparent vertex colours.
inline void BuildTintedFloor(qSTriangleMesh& a_ro)
{
    AddFloorQuad(a_ro, -2.0f, 2.0f, -2.0f, 2.0f, 0.0f, qCColor(0.5f, 0.25f, 1.0f, 0.5f));
}
// The floor whose second triangle has a vertex normal at NaN: only the first is sound.
inline void BuildNanFloor(qSTriangleMesh& a_ro)
{
    BuildFloor(a_ro);
    a_ro.m_vVertices[3].m_v3Normal.m_fX = std::nanf("");
}

// The decal looking down (its default rotation) from the given point.
inline qCQuaternion Tilted(float a_fRadians)
{
    qCQuaternion q;
    q.SetFromEuler(qCVec3(1.5707964f + a_fRadians, 0.0f, 0.0f));
    return q;
}
} // namespace qDecalTest

// Geometries "Floor", "Step", "TintedFloor", "NanFloor" and "Wall" in the tree,
// receivers and decals added to two levels of one scene.
class qCDecalSceneTest : public testing::Test
{
protected:
    void SetUp() override
    {
        using namespace qDecalTest;
        ASSERT_TRUE(WriteMeshGeometry(m_oTree, "Models/Floor.qgeo", &BuildFloor));
        ASSERT_TRUE(WriteMeshGeometry(m_oTree, "Models/Step.qgeo", &BuildStep));
        ASSERT_TRUE(WriteMeshGeometry(m_oTree, "Models/TintedFloor.qgeo", &BuildTintedFloor));
        ASSERT_TRUE(WriteMeshGeometry(m_oTree, "Models/NanFloor.qgeo", &BuildNanFloor));
        ASSERT_TRUE(WriteMeshGeometry(m_oTree, "Models/Wall.qgeo", &BuildWall));
        m_oTree.AddFolder("Textures");   // an archive without the decals' textures
        m_oTree.Add("EngineSettings.ini", "[Debug]\nUseRscCache=0\n");
        m_bLibraries = true;
        ASSERT_TRUE(qGeometryCptStartTree(m_oTree, {"Floor.qgeo", "Step.qgeo", "TintedFloor.qgeo", "NanFloor.qgeo", "Wall.qgeo"}));
    }
    void TearDown() override
    {
        for (qCGameLevel* p : {&m_oLevel, &m_oOther})
            if (p->m_pScene)
                m_oScene.RemoveLevel(*p);
        if (m_bLibraries)
            qGeometryCptStopTree();
    }
    qCStaticMeshGO* AddReceiver(char const* a_szGeometry, qCGameLevel* a_pLevel = nullptr, bool a_bReceives = true)
    {
        qCStaticMeshGO* const p = q2dGraphCreate<qCStaticMeshGO>();
        p->Ui_GetGeoCpt().m_rrGeometry.Set("Models"_qs, qCTStr<char>(a_szGeometry));
        p->m_bReceivesDecals = a_bReceives;
        (a_pLevel ? *a_pLevel : m_oLevel).AddGameObject(*p);
        return p;
    }
    qCDecalGo* AddDecal(qCVec3 const& a_vPos, float a_fSize = 0.5f, qCGameLevel* a_pLevel = nullptr)
    {
        qCDecalGo* const p = q2dGraphCreate<qCDecalGo>();
        p->SetInitialPos(a_vPos);
        p->m_fSize = a_fSize;
        (a_pLevel ? *a_pLevel : m_oLevel).AddGameObject(*p);
        return p;
    }
    void Register(qCGameLevel* a_pLevel = nullptr) { m_oScene.AddLevel(a_pLevel ? *a_pLevel : m_oLevel, true); }
    void Unregister(qCGameLevel* a_pLevel = nullptr) { m_oScene.RemoveLevel(a_pLevel ? *a_pLevel : m_oLevel); }
    // The triangles a registered receiver holds, to trust a projection on it.
    static unsigned int ReceiverTriangles(qCStaticMeshGO const& a_ro)
    {
        qCGeometry const* const p = a_ro.GetGeoCpt().m_rrGeometry.GetResource();
        if (!p || p->GetMeshCount() == 0 || !p->m_vpMeshes[0]->m_pMeshBuffer.Get())
            return 0;
        return p->m_vpMeshes[0]->m_pMeshBuffer->GetTriangleCount();
    }
    static qSTriangleMesh const* DecalMesh(qCDecalGo const& a_ro)
    {
        qCMeshBuffer const* const p = a_ro.GetMeshBuffer();
        return p && p->m_oInstances.m_vpMeshes.GetLength() ? p->m_oInstances.m_vpMeshes[0] : nullptr;
    }
    static unsigned int DecalTriangles(qCDecalGo const& a_ro)
    {
        qSTriangleMesh const* const p = DecalMesh(a_ro);
        return p ? p->GetNbTriangles() : 0;
    }

    // Installs succeed through it: without a module a loaded buffer falls
    // back to the default box.
    qSRenderCallLog m_oLog;
    qCRecordingRenderModule m_oRender{m_oLog};
    qCTestResourceTree m_oTree;
    bool m_bLibraries = false;
    qCGameScene m_oScene;
    qCGameLevel m_oLevel;
    qCGameLevel m_oOther;
};
