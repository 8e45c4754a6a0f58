// The material folder's utilities: refraction and reflection coordinates
// through the screen's camera, bone matrices in their order of product, and
// the weighted software skin.
#include "K/KModules/KGL/Material/KPipes.h"

#include <gtest/gtest.h>

#include "K/KBasic/CVector3.h"
#include "K/KModules/KGL/KTestGraphic.h"
#include "K/KModules/KGL/Main/CScreen.h"
#include "SceneLib/plugin/hanim/LpHAnim.h"
#include "SceneLib/src/LwCamera.h"
#include "SceneLib/src/LwFrame.h"

namespace
{
LwMatrix PipesMatrix(LwV3d a_Right, LwV3d a_Up, LwV3d a_At, LwV3d a_Pos)
{
    LwMatrix m;
    LwMatrixSetIdentity(&m);
    m.right = a_Right;
    m.up = a_Up;
    m.at = a_At;
    m.pos = a_Pos;
    m.flags = 0;
    return m;
}

LwMatrix PipesTranslation(float a_fX, float a_fY, float a_fZ)
{
    return PipesMatrix({1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {a_fX, a_fY, a_fZ});
}

// A quarter turn about z: x goes to y.
LwMatrix PipesQuarterTurn(LwV3d a_Pos = {0, 0, 0})
{
    return PipesMatrix({0, 1, 0}, {-1, 0, 0}, {0, 0, 1}, a_Pos);
}

void ExpectV3d(LwV3d const& a_v, float a_fX, float a_fY, float a_fZ, char const* a_szWhat)
{
    EXPECT_NEAR(a_v.x, a_fX, 1e-5) << a_szWhat;
    EXPECT_NEAR(a_v.y, a_fY, 1e-5) << a_szWhat;
    EXPECT_NEAR(a_v.z, a_fZ, 1e-5) << a_szWhat;
}
}  // namespace

TEST(KPipesTest, RefractionCoordinatesGoThroughTheCamerasViewAndItsStride)
{
    kgl::CGraphicWorld w;
    ASSERT_NE(g_spLwCamera, nullptr);
    LwMatrix& rView = *LwCameraGetViewMatrix(g_spLwCamera);
    LwMatrix const saved = rView;
    // Vertices at a stride of 8 floats: position, normal, coordinates.
    float afData[16] = {1, 2, 0, 0, 0, 1, -7, -7,  // p (1, 2, 0), n (0, 0, 1)
                        2, 0, 4, 1, 0, 0, -7, -7};  // p (2, 0, 4), n (1, 0, 0)
    struct Case
    {
        char const* m_szWhat;
        LwMatrix m_View;
        float m_afUV[4];
    };
    // View a quarter turn and moved by (0, 0, 10): q = p turned, + 10 in z;
    // the normal only turns. Reference (0, 0, 10) goes to e = (0, 0, 20).
    // Vertex 0: q (-2, 1, 10), m (0, 0, 0.5), d 10, r (-2, 1, 15).
    // Vertex 1: q (0, 2, 14), m (0, 0.5, 0), d 6, r (0, 5, 14).
    Case const cases[] = {
        {"identity", PipesTranslation(0, 0, 0), {0.2f, 0.4f, 1.25f, 0.0f}},
        {"turned and moved", PipesQuarterTurn({0, 0, 10}), {-2.0f / 15.0f, 1.0f / 15.0f, 0.0f, 5.0f / 14.0f}},
    };
    for (Case const& c : cases)
    {
        rView = c.m_View;
        KSoftRefractUVs(afData, afData + 3, 2, 0.5f, CVector3(0, 0, 10), afData + 6, 8);
        EXPECT_NEAR(afData[6], c.m_afUV[0], 1e-5) << c.m_szWhat;
        EXPECT_NEAR(afData[7], c.m_afUV[1], 1e-5) << c.m_szWhat;
        EXPECT_NEAR(afData[14], c.m_afUV[2], 1e-5) << c.m_szWhat;
        EXPECT_NEAR(afData[15], c.m_afUV[3], 1e-5) << c.m_szWhat;
        EXPECT_EQ(afData[0], 1.0f) << "the positions are read, not written";
    }
    // A refracted point in the camera's plane divides by nothing: (0, 0).
    rView = PipesTranslation(0, 0, 0);
    float afFlat[8] = {1, 1, 0, 0, 0, 0, -7, -7};
    KSoftRefractUVs(afFlat, afFlat + 3, 1, 1.0f, CVector3(0, 0, 0), afFlat + 6, 8);
    EXPECT_EQ(afFlat[6], 0.0f);
    EXPECT_EQ(afFlat[7], 0.0f);
    rView = saved;
}

TEST(KPipesTest, ReflectionCoordinatesLookFromTheCamerasFrame)
{
    kgl::CGraphicWorld w;
    ASSERT_NE(g_spLwCamera, nullptr);
    LwFrame* pFrame = LwCameraGetFrame(g_spLwCamera);
    ASSERT_NE(pFrame, nullptr);
    LwV3d const eye = LwFrameGetLTM(pFrame)->pos;
    struct Case
    {
        char const* m_szWhat;
        LwV3d m_Offset;  // of the vertex from the eye
        LwV3d m_Normal;
        float m_fU, m_fV;
    };
    // w = the offset normalised, r = w - 2 (w . n) n.
    Case const cases[] = {
        {"straight ahead", {0, 0, 5}, {0, 0, -1}, 0.5f, 0.25f},      // r (0, 0, -1)
        {"aslant", {3, 4, 0}, {0, 1, 0}, 0.77f, 0.5f},               // w (0.6, 0.8, 0), r (0.6, -0.8, 0)
        {"at the eye", {0, 0, 0}, {0, 1, 0}, 0.5f, 0.5f},            // w stays zero
    };
    for (Case const& c : cases)
    {
        float afData[8] = {eye.x + c.m_Offset.x, eye.y + c.m_Offset.y, eye.z + c.m_Offset.z,
                           c.m_Normal.x,         c.m_Normal.y,         c.m_Normal.z,
                           -7,                   -7};
        KSoftReflectUVs(afData, afData + 3, 1, afData + 6, 8);
        EXPECT_NEAR(afData[6], c.m_fU, 1e-5) << c.m_szWhat;
        EXPECT_NEAR(afData[7], c.m_fV, 1e-5) << c.m_szWhat;
    }
}

TEST(KPipesTest, BoneMatricesAreSkinToBoneFirstAndStopAtTheSkinsBones)
{
    kgl::CGraphicWorld w;
    LwMatrix afSkinToBone[2] = {PipesQuarterTurn(), PipesQuarterTurn({1, 0, 0})};
    LpSkin skin{};
    skin.boneCount = 2;
    skin.skinToBone = afSkinToBone;
    LwMatrix afBones[3] = {PipesTranslation(0, 10, 0), PipesTranslation(0, 20, 0), PipesTranslation(0, 30, 0)};
    LwFrame* apFrames[3] = {LwFrameCreate(), LwFrameCreate(), LwFrameCreate()};
    LpHAnimNode aNodes[3] = {};
    for (int i = 0; i < 3; ++i)
    {
        ASSERT_NE(apFrames[i], nullptr);
        *LwFrameGetMatrix(apFrames[i]) = PipesTranslation(0, 0, float(100 * (i + 1)));
        LwFrameUpdateObjects(apFrames[i]);
        aNodes[i].frame = apFrames[i];
    }
    LpHAnimHierarchy hierarchy{};
    hierarchy.nodeCount = 3;
    hierarchy.matrices = afBones;
    hierarchy.nodes = aNodes;
    LwMatrix const atomic = PipesTranslation(5, 0, 0);
    struct Case
    {
        char const* m_szWhat;
        LwInt32 m_iFlags;
        LwV3d m_aPos[2];  // of each bone matrix; the rotation is the skin's quarter turn
    };
    // Skin-to-bone first: its own translation goes through nothing after it
    // but is added to; the other order would turn the bone's translation.
    Case const cases[] = {
        {"hierarchy matrices", 0, {{0, 10, 0}, {1, 20, 0}}},
        {"local space, then the atomic", hAnimHierarchyLocalSpace, {{5, 10, 0}, {6, 20, 0}}},
        {"no matrices: the nodes' frames", hAnimHierarchyNoMatrices, {{0, 0, 100}, {1, 0, 200}}},
    };
    for (Case const& c : cases)
    {
        hierarchy.flags = c.m_iFlags;
        g_aMatrixArray[2] = PipesTranslation(-1, -1, -1);
        KSkinPrepareAtomicMatrixWorldSpace(&atomic, &skin, &hierarchy);
        for (int i = 0; i < 2; ++i)
        {
            ExpectV3d(g_aMatrixArray[i].pos, c.m_aPos[i].x, c.m_aPos[i].y, c.m_aPos[i].z, c.m_szWhat);
            ExpectV3d(g_aMatrixArray[i].right, 0, 1, 0, c.m_szWhat);
        }
        ExpectV3d(g_aMatrixArray[2].pos, -1, -1, -1, "past the skin's bones: untouched");
    }
    g_aMatrixArray[0] = PipesTranslation(-1, -1, -1);
    KSkinPrepareAtomicMatrixWorldSpace(&atomic, &skin, nullptr);
    KSkinPrepareAtomicMatrixWorldSpace(&atomic, nullptr, &hierarchy);
    ExpectV3d(g_aMatrixArray[0].pos, -1, -1, -1, "no hierarchy or no skin: nothing");
    for (LwFrame* pFrame : apFrames)
    {
        LwFrameDestroy(pFrame);
    }
}

TEST(KPipesTest, TheSoftSkinWeighsItsBonesInOrderWhileTheWeightIsPositive)
{
    kgl::CGraphicWorld w;
    g_aMatrixArray[1] = PipesTranslation(1, 0, 0);
    g_aMatrixArray[2] = PipesQuarterTurn({0, 0, 3});
    g_aMatrixArray[3] = PipesTranslation(100, 0, 0);  // behind a zero weight: never used
    // Interleaved at a stride of 6: position, normal.
    float const afIn[12] = {1, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 1};
    float afOut[12] = {};
    LwMatrixWeights const aWeights[2] = {{0.25f, 0.75f, 0.0f, 0.9f}, {1.0f, 0.0f, 0.0f, 0.0f}};
    LwUInt32 const aIndices[2] = {0x03030201u, 0x00000002u};
    KSoftSkinGenericMatrixBlend(2, aWeights, aIndices, afOut, afIn, afOut + 3, afIn + 3, 6);
    // Vertex 0: 0.25 (2, 0, 0) + 0.75 (0, 1, 3); its normal 0.25 (1, 0, 0) + 0.75 (0, 1, 0).
    EXPECT_NEAR(afOut[0], 0.5f, 1e-6);
    EXPECT_NEAR(afOut[1], 0.75f, 1e-6);
    EXPECT_NEAR(afOut[2], 2.25f, 1e-6);
    EXPECT_NEAR(afOut[3], 0.25f, 1e-6);
    EXPECT_NEAR(afOut[4], 0.75f, 1e-6);
    EXPECT_NEAR(afOut[5], 0.0f, 1e-6);
    // Vertex 1: the quarter turn alone, (0, 2, 0) to (-2, 0, 3); the normal (0, 0, 1) untouched by it.
    EXPECT_NEAR(afOut[6], -2.0f, 1e-6);
    EXPECT_NEAR(afOut[7], 0.0f, 1e-6);
    EXPECT_NEAR(afOut[8], 3.0f, 1e-6);
    EXPECT_NEAR(afOut[11], 1.0f, 1e-6);

    // Without normals only the positions are written.
    float afPositions[3] = {};
    KSoftSkinGenericMatrixBlend(1, aWeights + 1, aIndices + 1, afPositions, afIn + 6, nullptr, nullptr, 3);
    EXPECT_NEAR(afPositions[0], -2.0f, 1e-6);
    EXPECT_NEAR(afPositions[2], 3.0f, 1e-6);
}
