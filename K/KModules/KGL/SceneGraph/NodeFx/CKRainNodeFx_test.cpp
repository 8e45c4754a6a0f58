// Rain: where the curtain goes each frame, its texture scroll, the fade row
// by row through the mesh's alpha, and the file form.
#include "K/KModules/KGL/SceneGraph/NodeFx/CKRainNodeFx.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "K/KBasic/CMatrix34.h"
#include "K/KModules/KGL/Geometry/CGeometry.h"
#include "K/KModules/KGL/KTestNodeFx.h"
#include "K/KModules/KGL/Main/CScreen.h"
#include "K/KModules/KGL/Material/CMaterial.h"
#include "SceneLib/world/LpClump.h"
#include "SceneLib/world/LpGeometry.h"

namespace
{
// Keeps each object the rain hands over for drawing, so a test can tell from an empty list that
// nothing was extracted.
class CRainAccumulator : public IAccumulator
{
public:
    void AddRendableObject(IRendableObject* a_pObject) override { m_Added.push_back(a_pObject); }
    std::vector<IRendableObject*> m_Added;
};

// Rain over a mesh of four faces of a_uBlock vertices each, every alpha
// 255, extracted without a view test; the camera movable at (1, 2, 3).
struct SRainScene
{
    explicit SRainScene(uint32_t a_uBlock = 6)
    {
        // The default of 6 vertices a face gives 24 in all, which the grid set below splits into
        // three rows of two per face.
        geometry.m_pAtomic = LpAtomicCreate();
        LpGeometry* pMesh = LpGeometryCreate(LwInt32(4 * a_uBlock), 1, GeometryPrelit);
        for (uint32_t v = 0; v < 4 * a_uBlock; ++v)
        {
            pMesh->preLitColors[v] = LwRGBA{LwUInt8(v), 0, 0, 255};
        }
        LpGeometryTriangleSetVertexIndices(pMesh, &pMesh->triangles[0], 0, 1, 2);
        LpAtomicSetGeometry(geometry.m_pAtomic, pMesh, 0);
        // The atomic keeps the mesh alive after this call; Alphas() still reads it through the
        // geometry.
        LpGeometryDestroy(pMesh);
        rain.AttachGeometry(&geometry);
        rain.m_ui32Flags = 0x20;  // extracted without the view test
        rain.m_ui32RainFlags = CKRainNodeFx::eRainActive;
        rain.m_fHeight = 10.0f;
        rain.m_fScrollSpeed = 0.5f;
        // The matrix is set directly because these tests do not go through PostLoad, except the
        // one that checks it.
        rain.m_pTextureMatrix = &texture;
        rain.m_i8LastRow = 2;  // three rows of two
        rain.m_ui8LastColumn = 1;
        g_spCameraMovable->LocalMatrix().pos = {1.0f, 2.0f, 3.0f};
        for (IAccumulator*& p : apAccumulators)
        {
            // All slots share one accumulator, so an object is seen whichever slot it is sent to.
            p = &accumulator;
        }
    }
    ~SRainScene()
    {
        // The geometry is a member of this struct, so the rain has to let go of it before either
        // is destroyed.
        rain.DetachAllGeometries();
        rain.Destroy();
        geometry.Destroy();
    }
    bool Update()
    {
        // Cleared first, so the result speaks for this update alone.
        accumulator.m_Added.clear();
        rain.UpdateAndExtract(apAccumulators, &clock);
        return !accumulator.m_Added.empty();
    }
    std::vector<uint8_t> Alphas()
    {
        LpGeometry* pMesh = geometry.FindLpGeometry();
        std::vector<uint8_t> alphas;
        for (LwInt32 v = 0; v < LpGeometryGetNumVertices(pMesh); ++v)
        {
            alphas.push_back(pMesh->preLitColors[v].alpha);
        }
        return alphas;
    }

    // Declared first, so it is built before the other members and destroyed after them. The
    // constructor body already needs the camera movable.
    kgl::CGraphicWorld w;
    // The state 0 is running. The three deltas differ so that a scroll by the wrong one shows: the
    // game delta 0.1 moves V by 0.05, while 0.2 would move it by 0.1.
    kgl::CFxClock clock{0, 0.1f, 0.2f, 0.3f};
    CGeometry geometry;
    CKRainNodeFx rain;
    CMatrix34 texture;
    CRainAccumulator accumulator;
    IAccumulator* apAccumulators[c_u32AccumulatorCount] = {};
};
}  // namespace

TEST(CKRainNodeFxTest, TheCurtainFollowsTheCameraOrItsPositionWhileTheTimeRuns)
{
    struct SCase
    {
        char const* m_szCase;
        uint32_t m_u32Flags;
        bool m_bFollow;
        int32_t m_i32State;
        CVector3 m_vWant;
        bool m_bExtracted;
    };
    // Each case starts at (7, 8, 9), so that value in the wanted column means not moved. Above the
    // camera is (1, 2 + 10, 3) = (1, 12, 3). Following takes the given position as it is, without
    // the height, and needs both the flag and the pointer.
    SCase const aCases[] = {
        {"off", 0, false, 0, CVector3(7, 8, 9), false},
        {"above the camera", 0x1, false, 0, CVector3(1, 12, 3), true},
        {"follow flag without a position", 0x3, false, 0, CVector3(1, 12, 3), true},
        {"following", 0x3, true, 0, CVector3(-5, -6, -7), true},
        {"a position without the flag", 0x1, true, 0, CVector3(1, 12, 3), true},
        {"paused: not moved, still drawn", 0x1, false, 1, CVector3(7, 8, 9), true},
        {"stopped", 0x1, false, 2, CVector3(7, 8, 9), true},
    };
    CVector3 const vFollow(-5, -6, -7);
    for (SCase const& c : aCases)
    {
        SRainScene s;
        s.rain.LocalMatrix().pos = {7, 8, 9};
        s.rain.m_ui32RainFlags = c.m_u32Flags;
        s.rain.m_pFollowPosition = c.m_bFollow ? &vFollow : nullptr;
        // A value other than 0, so that the reset in a running update can be seen.
        s.rain.m_ui32StateWord = 5;
        s.rain.m_fVOffset = 0.25f;
        s.clock.m_i32State = c.m_i32State;
        EXPECT_EQ(s.Update(), c.m_bExtracted) << c.m_szCase;
        LwV3d const& pos = s.rain.LocalMatrix().pos;
        EXPECT_EQ(CVector3(pos), c.m_vWant) << c.m_szCase;
        // Each case with flags has the active bit, so testing for non-zero flags is enough here.
        bool const bRan = c.m_u32Flags && c.m_i32State == 0;
        EXPECT_EQ(s.rain.m_ui32StateWord, bRan ? 0u : 5u) << c.m_szCase;
        // v - 0.5 x 0.1 of the game delta; the texture matrix translated to (u, v, 0).
        EXPECT_FLOAT_EQ(s.rain.m_fVOffset, bRan ? 0.2f : 0.25f) << c.m_szCase;
        // Where no update ran, the matrix keeps the 0 it started with.
        EXPECT_FLOAT_EQ(s.texture.pos.y, bRan ? 0.2f : 0.0f) << c.m_szCase;
        // The position from before the move is saved only on the camera path; when following it
        // stays at its default.
        bool const bSaved = bRan && !(c.m_bFollow && (c.m_u32Flags & 0x2));
        EXPECT_EQ(s.rain.m_vSavedPosition, bSaved ? CVector3(7, 8, 9) : CVector3()) << c.m_szCase;
    }
}

TEST(CKRainNodeFxTest, TheTextureOffsetWrapsWhenItLeavesTheSquare)
{
    struct SCase
    {
        float m_fU, m_fV, m_fWantV;
    };
    // v - 0.5 x 0.1 = v - 0.05
    SCase const aCases[] = {{0.0f, -0.97f, 0.0f},  // -1.02
                            {0.0f, -0.9f, -0.95f},
                            {0.0f, 1.06f, 0.0f},  // 1.01
                            {1.5f, 0.5f, 0.0f},   // u outside
                            {-1.0f, 0.5f, 0.45f},
                            {0.0f, std::nanf(""), 0.0f},  // a NaN offset starts again, or it would stay
                            {std::nanf(""), 0.5f, 0.0f}};
    for (SCase const& c : aCases)
    {
        SRainScene s;
        s.rain.m_fUOffset = c.m_fU;
        s.rain.m_fVOffset = c.m_fV;
        s.Update();
        EXPECT_NEAR(s.rain.m_fVOffset, c.m_fWantV, 1e-6) << c.m_fU << " " << c.m_fV;
        // U goes into the matrix unchanged, so a NaN there stays while V goes back to 0.
        EXPECT_EQ(std::isnan(s.texture.pos.x), std::isnan(c.m_fU));
        EXPECT_NEAR(s.texture.pos.y, c.m_fWantV, 1e-6);
        EXPECT_EQ(s.texture.pos.z, 0.0f);
    }
}

TEST(CKRainNodeFxTest, AFadeLowersEachFaceRowByRowThenRestoresTheAlphas)
{
    SRainScene s;
    // Each row gets its own alpha, so a restore from the wrong row would show. The count of 6
    // leaves out the literal's terminating zero. With a last row of 2 only the first three values
    // are used.
    std::memcpy(s.rain.m_au8RowAlphas, "\x0B\x16\x21\x2C\x37\x42", 6);
    s.rain.m_ui32RainFlags = CKRainNodeFx::eRainActive | CKRainNodeFx::eRainDisappearing;
    // Face f's rows r are vertices 6f + 2r and 6f + 2r + 1; the last row (2) goes first.
    for (int i = 0; i < 50; ++i)
    {
        ASSERT_TRUE(s.Update()) << i;
    }
    std::vector<uint8_t> alphas = s.Alphas();
    for (uint32_t f = 0; f < 4; ++f)
    {
        // 255 - 50 * 5 = 5, so the last row is still lit and holds back the row before it.
        EXPECT_EQ(alphas[6 * f + 4], 5) << f << ": 50 steps of 5";
        EXPECT_EQ(alphas[6 * f + 2], 255) << f << ": the row below untouched";
    }
    // This step takes the last row from 5 to 0. With nothing lit there, the loop goes on to row 1
    // in the same update and lowers it to 250.
    ASSERT_TRUE(s.Update()) << "update 51";
    alphas = s.Alphas();
    for (uint32_t f = 0; f < 4; ++f)
    {
        EXPECT_EQ(alphas[6 * f + 5], 0) << f << ": the last row gone after 51 updates";
        EXPECT_EQ(alphas[6 * f + 3], 250) << f << ": the next row starts in the same update";
    }
    // Rows 1 and 0 each need 50 more: the fade ends on update 151.
    for (int i = 52; i < 151; ++i)
    {
        // Row 1 reaches 0 on update 101, which also takes row 0 to 250. After update 150 row 0 has
        // had 50 steps and stands at 5.
        ASSERT_TRUE(s.Update()) << i;
    }
    EXPECT_EQ(s.Alphas()[1], 5);
    // The fade step switches the rain off and returns false, and the update leaves before
    // extraction.
    EXPECT_FALSE(s.Update()) << "the last update extracts nothing";
    EXPECT_EQ(s.rain.m_ui32RainFlags, 0u);
    // Each face is back to 11, 22, 33 by row, two vertices a row, and not to the 255 the mesh
    // began with.
    EXPECT_EQ(s.Alphas(), (std::vector<uint8_t>{11, 11, 22, 22, 33, 33, 11, 11, 22, 22, 33, 33,
                                                11, 11, 22, 22, 33, 33, 11, 11, 22, 22, 33, 33}));
    // This time the update returns at its first test, since the active flag is gone.
    EXPECT_FALSE(s.Update()) << "off";
}

TEST(CKRainNodeFxTest, GridsGameCodeSetsPastTheMeshOrTheRowAlphasAreClipped)
{
    struct SCase
    {
        char const* m_szCase;
        int8_t m_i8LastRow;
        uint8_t m_u8LastColumn;
    };
    // On this mesh of 12 vertices a face has 3. A last row of 9 is cut to 5, and for face 3 that
    // row starts at 9 + 5 = 14, past the end. It counts as empty, so the fade moves on to row 2 at
    // vertex 11. With 201 columns, row 1 starts past the mesh and row 0 is cut at its last vertex.
    SCase const aCases[] = {{"rows past the six alphas", 9, 0}, {"columns past the mesh", 1, 200},
                            {"both", 127, 255}, {"no row", -1, 1}};
    for (SCase const& c : aCases)
    {
        SRainScene s(3);
        s.rain.m_i8LastRow = c.m_i8LastRow;
        s.rain.m_ui8LastColumn = c.m_u8LastColumn;
        s.rain.m_ui32RainFlags = CKRainNodeFx::eRainActive | CKRainNodeFx::eRainDisappearing;
        std::vector<uint8_t> const before = s.Alphas();
        // One step from 255 leaves face 3 lit, so the rain is still drawn. With no row at all the
        // fade does nothing and the rain stays on.
        EXPECT_TRUE(s.Update()) << c.m_szCase;
        if (c.m_i8LastRow < 0)
        {
            EXPECT_EQ(s.Alphas(), before) << c.m_szCase << ": nothing faded";
            // Both calls must also leave the mesh alone when the last row is negative.
            s.rain.RestoreAlpha();
            s.rain.SetFaceOff(CKRainNodeFx::eFace1);
            EXPECT_EQ(s.Alphas(), before) << c.m_szCase;
            continue;
        }
        EXPECT_NE(s.Alphas(), before) << c.m_szCase;
        // These calls have no expectation of their own; they run the restore and both face
        // switches over the same oversized grids.
        s.rain.RestoreAlpha();
        s.rain.SetFaceOff(CKRainNodeFx::eFace3);
        s.rain.SetFaceOn(CKRainNodeFx::eFace2);
    }
    // Faces switched off and on where the two calls start them.
    SRainScene s;
    // One row of two vertices, so each call touches just the first two vertices of the quarter it
    // starts on.
    s.rain.m_i8LastRow = 0;
    s.rain.m_ui8LastColumn = 1;
    s.rain.SetFaceOff(CKRainNodeFx::eFace1);  // the third quarter
    s.rain.SetFaceOff(CKRainNodeFx::eFace0);
    s.rain.SetFaceOn(CKRainNodeFx::eFace0);
    std::vector<uint8_t> want(24, 255);
    // Switching eFace1 off starts at 2 * 6 = 12. Face 0 went off and on again, so it is back at
    // 255.
    want[12] = want[13] = 0;
    EXPECT_EQ(s.Alphas(), want);
}

TEST(CKRainNodeFxTest, PostLoadTakesTheMaterialsTextureMatrix)
{
    SRainScene s;
    CMaterial material;
    CMatrix34 matrix;
    material.SetFirstPassTransformMatrix(&matrix);
    s.geometry.m_pMaterial = &material;
    // Clears the scene's own matrix, so the pointer found afterwards can only come from PostLoad.
    s.rain.m_pTextureMatrix = nullptr;
    EXPECT_EQ(s.rain.PostLoad(eSerializationLevel), 1);
    EXPECT_EQ(s.rain.m_pTextureMatrix, &matrix);
    // The material is a local declared after the scene and is destroyed before it, so the geometry
    // must not still point to it when the scene is torn down.
    s.geometry.m_pMaterial = nullptr;
}

TEST(CKRainNodeFxTest, LoadSaveLoadKeepsTheRainFieldsAndOtherTypesReadNothing)
{
    kgl::CGraphicWorld w;
    float const afFields[2] = {0.75f, 40.0f};
    // A node part with flags 0x20, then scroll speed and height as two floats. No texture
    // reference follows, which Load accepts when the file has no loading interface.
    kwn::Bytes const bytes = kgl::FxWrite(
        [&](IKFile* f) { return kgl::WriteTestNodePart(f, 0x20) && f->Write(afFields, 8) == 8; });
    CKRainNodeFx first;
    // Set beforehand to show that Load clears the flags.
    first.m_ui32RainFlags = 3;
    ASSERT_EQ(kgl::FxRead(bytes, [&](IKFile* f) { return first.Load(f, eSerializationLevel); }), 1);
    EXPECT_EQ(first.m_fScrollSpeed, 0.75f);
    EXPECT_EQ(first.m_fHeight, 40.0f);
    EXPECT_EQ(first.m_ui32RainFlags, 0u);
    EXPECT_EQ(first.m_ui32Flags, 0x20u);
    kwn::Bytes const saved = kgl::FxWrite([&](IKFile* f) { return first.Save(f, eSerializationLevel) == 1; });
    // Just the two floats: the node adds no bytes here and no texture is written.
    EXPECT_EQ(saved.size(), 8u);
    // Since the saved bytes lack a node part, one is put in front before they can be loaded again.
    kwn::Bytes again = kgl::FxWrite([](IKFile* f) { return kgl::WriteTestNodePart(f, 0); });
    again.insert(again.end(), saved.begin(), saved.end());
    CKRainNodeFx second;
    ASSERT_EQ(kgl::FxRead(again, [&](IKFile* f) { return second.Load(f, eSerializationLevel); }), 1);
    EXPECT_EQ(second.m_fScrollSpeed, 0.75f);
    EXPECT_EQ(second.m_fHeight, 40.0f);
    EXPECT_EQ(kgl::FxWrite([&](IKFile* f) { return second.Save(f, eSerializationLevel) == 1; }), saved);

    // Type 1 reads no byte at all and writes none.
    CKRainNodeFx other;
    // The file is opened by hand here so that the bytes left can be counted after Load.
    CFileInMem block;
    block.Create(const_cast<uint8_t*>(bytes.data()), unsigned(bytes.size()));
    CKFileMem file;
    ASSERT_TRUE(file.Open(reinterpret_cast<char const*>(&block), IKFile::eOpenRead, nullptr));
    EXPECT_EQ(other.Load(&file, ESerializationType(1)), 1);
    EXPECT_EQ(KFileBytesLeft(&file), bytes.size());
    // Still 0 and not the 0x20 in the bytes, so the node part was not read either.
    EXPECT_EQ(other.m_ui32Flags, 0u);
    EXPECT_EQ(kgl::FxWrite([&](IKFile* f) { return other.Save(f, ESerializationType(1)) == 1; }), kwn::Bytes());
    // Cut short: fails.
    kwn::Bytes cut = bytes;
    // Leaves two of the four bytes of the height, so the node part and the speed still read and
    // the last field fails.
    cut.resize(cut.size() - 2);
    CKRainNodeFx shortFile;
    EXPECT_EQ(kgl::FxRead(cut, [&](IKFile* f) { return shortFile.Load(f, eSerializationLevel); }), 0);
    for (CKRainNodeFx* p : {&first, &second, &other, &shortFile})
    {
        p->Destroy();
    }
}
