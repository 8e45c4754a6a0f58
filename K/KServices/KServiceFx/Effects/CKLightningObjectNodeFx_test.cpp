// The lightning object: its points in follow mode and hanging from the start,
// the painted prelights and the flags a stop clears, the start without a
// node; its data's round trip.
#include "K/KServices/KServiceFx/Effects/CKLightningObjectNodeFx.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "K/KCore/CKSrvCamera.h"
#include "K/KCore/KGlobal.h"
#include "K/KCore/KTestClasses.h"
#include "K/KModules/KGL/Animation/CAnimationDictionary.h"
#include "K/KModules/KGL/Geometry/CGeometry.h"
#include "K/KModules/KGL/KTestNodeFx.h"
#include "K/KBasic/KReference.h"
#include "K/KModules/KGL/SceneGraph/CAnimatedNode.h"
#include "SceneLib/world/LpClump.h"
#include "SceneLib/world/LpGeometry.h"

namespace bolttest
{
// Drives a lightning object through start, update and stop on a hand-built scene, then checks the
// node's matrix, the vertex colours, the flags and the stored bytes. SBoltScene wires camera,
// mesh, node and data together; a test sets the data's points and flags first, since StartFx acts
// on them, and then steps the object with a clock of c_fDt. ExpectFrame works out the matrix two
// points should give without asking the object. The last test builds no scene and goes through
// in-memory files instead.
constexpr float c_fDt = 0.125f;
// For results that pass through a square root and divisions. Sums and products of the step are
// compared exactly instead, because 0.125 is a power of two and adds up without rounding.
constexpr float c_fTolerance = 1e-5f;

// Nothing here moves the camera, so it keeps the orientation it was constructed with. The fixed
// (0, 0, 1) in ExpectFrame relies on that.
class CBoltCamera : public TKTestClass<1, 3, CKSrvCamera>
{
public:
    CSGLeaf* GetTarget() override { return nullptr; }
    void SetTarget(CSGLeaf*, float, bool) override {}
    void SetInputConfig(uint8_t) override {}
    void Destroy() override {}
    unsigned MessageProc(unsigned short, void*) override { return 1; }
    int RecursiveRegistration(ESerializationType) override { return 1; }
    int Save(IKFile*, ESerializationType) override { return 1; }
    int Load(IKFile*, ESerializationType) override { return 1; }
    int PostLoad(ESerializationType) override { return 1; }
    void SetDefaultState(bool) override {}
    void Start() override {}
    void Restart() override {}
    void Stop() override {}
    void Pause() override {}
    void Resume() override {}
    void Update(IKTime*) override {}
};

// A lightning object on an animated node whose first geometry has four
// prelit vertices; the camera looks along +z with +y up.
struct SBoltScene
{
    // The order counts: the mesh goes into the geometry, the geometry onto the node and the node
    // into the bolt before PostLoad, which sets the blend mode on the node's first geometry and
    // would otherwise find none.
    SBoltScene()
    {
        w.m_World.m_pPages->SetServiceCamera(&camera);
        geometry.m_pAtomic = LpAtomicCreate();
        LpGeometry* pMesh = LpGeometryCreate(4, 1, GeometryPositions | GeometryPrelit);
        for (unsigned i = 0; i < 4; ++i)
        {
            // Unlike both the paint colour and white, so a test can tell painted, whitened and
            // untouched vertices apart.
            pMesh->preLitColors[i] = LwRGBA{1, 2, 3, 4};
        }
        // One triangle with all corners on vertex 0 is enough: the tests look at vertex colours
        // and the node's matrix, not at a shape.
        LpGeometryTriangleSetVertexIndices(pMesh, &pMesh->triangles[0], 0, 0, 0);
        LpAtomicSetGeometry(geometry.m_pAtomic, pMesh, 0);
        // Gives up the creator's reference. The atomic keeps the mesh alive, and Prelight still
        // reads it later.
        LpGeometryDestroy(pMesh);
        material.m_ui32Flags |= CMaterial::eFlagBlending;  // a blend mode of its own is kept
        geometry.m_pMaterial = &material;
        node.AttachGeometry(&geometry);
        bolt.m_pNode = &node;
        bolt.PostLoad(eSerializationLevel);
        // Eight clock steps. Width and length below differ, so swapped scales would show in the
        // matrix.
        data.m_fDuration = 1.0f;
        data.m_fWidthScale = 2.0f;
        data.m_fLength = 3.0f;
        data.m_fAnimationSpeed = 0.5f;
        data.m_Color = LwRGBA{10, 20, 30, 40};
        bolt.SetFxData(&data);
    }
    ~SBoltScene()
    {
        // Detached first, so the node no longer refers to the geometry when that is destroyed; the
        // material goes after the geometry that points to it.
        node.DetachAllGeometries();
        geometry.Destroy();
        material.Destroy();
        node.Destroy();
        // The pages live in w, which is declared before the camera and outlives it, so the pointer
        // has to be taken out here.
        w.m_World.m_pPages->SetServiceCamera(nullptr);
    }
    bool Hidden() const { return (node.m_ui32Flags & CSGLeaf::eFlagHidden) != 0; }
    LwRGBA Prelight(unsigned a_u) { return geometry.FindLpGeometry()->preLitColors[a_u]; }

    kgl::CGraphicWorld w;
    CBoltCamera camera;
    kgl::CFxClock clock{IKTime::eRunning, c_fDt, c_fDt, c_fDt};
    CAnimatedNode node;
    CMaterial material;
    CGeometry geometry;
    CKLightningObjectFxData data;
    CKLightningObjectNodeFx bolt;
};

// The frame the object's points give: at the midpoint, at = unit(end - start)
// scaled by the length, right = at x camera at scaled by the width.
void ExpectFrame(LwMatrix const& a_m, CVector3 const& a_vStart, CVector3 const& a_vEnd, float a_fWidth, float a_fLength)
{
    // The points must differ, or the division below is by zero. Example: start (2, 5, 0) and end
    // (2, 2, 0) are 3 apart, so vAt is (0, -1, 0) and vRight (-1, 0, 0). With width 2 and length 3
    // the matrix has pos (2, 3.5, 0), at (0, -3, 0) and right (-2, 0, 0).
    float const fX = a_vEnd.x - a_vStart.x, fY = a_vEnd.y - a_vStart.y, fZ = a_vEnd.z - a_vStart.z;
    float const fDistance = std::sqrt(fX * fX + fY * fY + fZ * fZ);
    CVector3 const vAt(fX / fDistance, fY / fDistance, fZ / fDistance);
    // This has unit length only while vAt.z is 0, so callers keep both points at the same z.
    CVector3 const vRight(vAt.y, -vAt.x, 0.0f);  // at x (0, 0, 1)
    EXPECT_NEAR(a_m.pos.x, (a_vStart.x + a_vEnd.x) / 2, c_fTolerance);
    EXPECT_NEAR(a_m.pos.y, (a_vStart.y + a_vEnd.y) / 2, c_fTolerance);
    EXPECT_NEAR(a_m.pos.z, (a_vStart.z + a_vEnd.z) / 2, c_fTolerance);
    // The length is a parameter rather than fDistance because in follow mode the two differ.
    EXPECT_NEAR(a_m.at.x, vAt.x * a_fLength, c_fTolerance);
    EXPECT_NEAR(a_m.at.y, vAt.y * a_fLength, c_fTolerance);
    EXPECT_NEAR(a_m.at.z, vAt.z * a_fLength, c_fTolerance);
    EXPECT_NEAR(a_m.right.x, vRight.x * a_fWidth, c_fTolerance);
    EXPECT_NEAR(a_m.right.y, vRight.y * a_fWidth, c_fTolerance);
}

bool SameColor(LwRGBA a_A, LwRGBA a_B)
{
    return std::memcmp(&a_A, &a_B, 4) == 0;
}

TEST(CKLightningObjectNodeFxTest, FollowModeKeepsTheDataPointsPlusTheOffsetsDrawnAtStart)
{
    SBoltScene s;
    s.data.m_u8Flags = CKLightningObjectFxData::eFlagFollow | CKLightningObjectFxData::eFlagRandomOffsets;
    s.data.m_vStart = CVector3(1.0f, 0.0f, 0.0f);
    s.data.m_vEnd = CVector3(1.0f, 4.0f, 0.0f);
    s.data.m_vOffsetDirection = CVector3(1.0f, 0.0f, 0.0f);
    s.data.m_fOffsetRange = 2.0f;
    // Seeded again before the replay below, so KRand repeats the same two values, start offset
    // first. One more draw ahead of them inside StartFx would break the match.
    std::srand(5);
    s.bolt.StartFx();
    EXPECT_FALSE(s.Hidden());
    std::srand(5);
    // Maps the low 16 bits onto 0 to the offset range: 0 gives 0, 32768 about 1 and 65535 exactly
    // 2.
    float const fB = float(KRand() & 0xFFFF) / 65535.0f * 2.0f;
    float const fC = float(KRand() & 0xFFFF) / 65535.0f * 2.0f;
    // With equal offsets, swapping the two or using one for both ends would go unnoticed.
    ASSERT_NE(fB, fC);
    // The owner moves the points each frame; the offsets stay those drawn at start.
    CVector3 const aEnds[] = {{1.0f, 4.0f, 0.0f}, {1.0f, 2.0f, 0.0f}, {1.0f, 6.0f, 0.0f}};
    for (CVector3 const& vEnd : aEnds)
    {
        s.data.m_vEnd = vEnd;
        s.bolt.UpdateFx(&s.clock);
        // Both data points have x = 1 and the start has y = 0, so their distance is just vEnd.y.
        // The bolt's direction does include the offsets: with 0.5 and 1.5 and an end at y = 4 the
        // shifted points lie about 4.12 apart, yet the scale stays 4.
        float const fLength = vEnd.y;  // between the data's points, without the offsets
        EXPECT_EQ(s.data.m_fLength, fLength);
        CVector3 const vStart(1.0f + fB, 0.0f, 0.0f), vOffsetEnd(1.0f + fC, vEnd.y, 0.0f);
        EXPECT_NEAR(s.bolt.m_vStart.x, vStart.x, c_fTolerance);
        EXPECT_NEAR(s.bolt.m_vEnd.x, vOffsetEnd.x, c_fTolerance);
        ExpectFrame(s.node.LocalMatrix(), vStart, vOffsetEnd, 2.0f, fLength);
    }
    // Three updates of 0.5 x 0.125 give 0.1875, which a float holds exactly.
    EXPECT_EQ(s.node.m_fTime, 3 * 0.5f * c_fDt);  // the animation at half speed
}

TEST(CKLightningObjectNodeFxTest, WithoutFollowItHangsFromItsStartAlongTheCamerasUp)
{
    SBoltScene s;
    s.data.m_vStart = CVector3(2.0f, 5.0f, 0.0f);
    s.data.m_vEnd = CVector3(9.0f, 9.0f, 9.0f);  // not followed
    s.bolt.StartFx();
    s.bolt.UpdateFx(&s.clock);
    // The start moved down the camera's up axis by the length: y = 5 - 3 = 2. The data's own end
    // plays no part.
    EXPECT_EQ(s.bolt.m_vEnd, CVector3(2.0f, 2.0f, 0.0f));
    // Still the value set by the scene, since the length is written back only in follow mode.
    EXPECT_EQ(s.data.m_fLength, 3.0f);
    ExpectFrame(s.node.LocalMatrix(), CVector3(2.0f, 5.0f, 0.0f), CVector3(2.0f, 2.0f, 0.0f), 2.0f, 3.0f);
    // Its duration over: stopped and hidden.
    for (int i = 0; i < 7; ++i)
    {
        // With the update above these make eight, and 8 x 0.125 is exactly the duration of 1.
        // Reaching it does not stop the object; the ninth update does.
        s.bolt.UpdateFx(&s.clock);
    }
    EXPECT_FALSE(s.bolt.m_u8State & IKFx::eStateStopped);
    s.bolt.UpdateFx(&s.clock);
    EXPECT_TRUE(s.bolt.m_u8State & IKFx::eStateStopped);
    EXPECT_TRUE(s.Hidden());
}

TEST(CKLightningObjectNodeFxTest, StopRepaintsTheModelWhiteAndClearsTheOwnersFlags)
{
    SBoltScene s;
    uint8_t const u8All = CKLightningObjectFxData::eFlagRandomPhase | CKLightningObjectFxData::eFlagFollow |
                          CKLightningObjectFxData::eFlagRandomOffsets | CKLightningObjectFxData::eFlagPaint;
    s.data.m_u8Flags = u8All;
    s.bolt.StartFx();
    for (unsigned i = 0; i < 4; ++i)
    {
        EXPECT_TRUE(SameColor(s.Prelight(i), LwRGBA{10, 20, 30, 40})) << i;
    }
    s.bolt.StopFx();
    for (unsigned i = 0; i < 4; ++i)
    {
        // White, not the {1, 2, 3, 4} the mesh began with: the colours from before the paint are
        // not kept.
        EXPECT_TRUE(SameColor(s.Prelight(i), LwRGBA{255, 255, 255, 255})) << i;
    }
    // The random-phase bit comes from the level and survives. The other three are gone, so an
    // owner has to set them again before the next start.
    EXPECT_EQ(s.data.m_u8Flags, CKLightningObjectFxData::eFlagRandomPhase);
    EXPECT_TRUE(s.Hidden());
    // Without the paint bit the model keeps its colours.
    s.data.m_u8Flags = CKLightningObjectFxData::eFlagFollow;
    s.bolt.StartFx();
    s.bolt.StopFx();
    EXPECT_TRUE(SameColor(s.Prelight(0), LwRGBA{255, 255, 255, 255}));
    EXPECT_EQ(s.data.m_u8Flags, 0);
}

TEST(CKLightningObjectNodeFxTest, PostLoadBlendsItsGeometryAndANodelessObjectStopsAtItsFirstUpdate)
{
    SBoltScene s;
    // The scene's constructor has already run PostLoad.
    EXPECT_EQ(s.geometry.GetBlendMode(), CMaterial::EBlendMode(2));

    CKLightningObjectNodeFx bare;
    bare.SetFxData(&s.data);
    bare.m_u8State = IKFx::eStateReserved;  // as a reserving start leaves it
    s.data.m_u8Flags = CKLightningObjectFxData::eFlagFollow | CKLightningObjectFxData::eFlagRandomOffsets;
    bare.StartFx();
    // Without a node the start leaves even the state alone, so the reserved bit is still there.
    EXPECT_EQ(bare.m_u8State, IKFx::eStateReserved);
    bare.UpdateFx(&s.clock);
    // The stop adds its bit and keeps the reserved one.
    EXPECT_EQ(bare.m_u8State, IKFx::eStateReserved | IKFx::eStateStopped);
    // The flags are cleared although there is no node to hide or repaint.
    EXPECT_EQ(s.data.m_u8Flags, 0);
}

TEST(CKLightningObjectNodeFxTest, DataRoundTripsAndTheNodeTakesAnAnimatedNodeAndAnAnimationHolder)
{
    CKLightningObjectFxData data;
    data.m_u8Variant = 3;
    data.m_fDuration = 1.25f;
    data.m_fWidthScale = 0.5f;
    data.m_fLength = 7.0f;
    // The paint bit is set on purpose, to show that it does not reach the file.
    data.m_u8Flags = CKLightningObjectFxData::eFlagRandomPhase | CKLightningObjectFxData::eFlagPaint;
    data.m_fAnimationSpeed = 2.0f;
    data.m_Color = LwRGBA{9, 8, 7, 6};
    kwn::Bytes const first = kgl::FxWrite([&](IKFile* f) { return data.Save(f, eSerializationLevel) == 1; });
    // Six bytes ahead of the duration, three floats, the flag byte, the animation speed and the
    // colour: 27 in all.
    EXPECT_EQ(first.size(), 6u + 4 * 3 + 1 + 4 + 4);
    CKLightningObjectFxData read;
    ASSERT_EQ(kgl::FxRead(first, [&](IKFile* f) { return read.Load(f, eSerializationLevel); }), 1);
    EXPECT_EQ(read.m_u8Variant, 3);
    EXPECT_EQ(read.m_fDuration, 1.25f);
    EXPECT_EQ(read.m_fWidthScale, 0.5f);
    EXPECT_EQ(read.m_fLength, 7.0f);
    EXPECT_EQ(read.m_u8Flags, CKLightningObjectFxData::eFlagRandomPhase);  // the run-time bits are not stored
    EXPECT_EQ(read.m_fAnimationSpeed, 2.0f);
    EXPECT_TRUE(SameColor(read.m_Color, LwRGBA{9, 8, 7, 6}));
    kwn::Bytes const second = kgl::FxWrite([&](IKFile* f) { return read.Save(f, eSerializationLevel) == 1; });
    // The first save had the paint bit set and this one has not, so equal bytes show that Save
    // itself leaves that bit out.
    EXPECT_EQ(second, first);
    // Cut anywhere: no load.
    for (size_t uCut = 1; uCut < first.size(); ++uCut)
    {
        CKLightningObjectFxData cut;
        // uCut counts the bytes taken off the end, 1 to 26, so at least one byte is left to read.
        kwn::Bytes const part(first.begin(), first.end() - long(uCut));
        EXPECT_EQ(kgl::FxRead(part, [&](IKFile* f) { return cut.Load(f, eSerializationLevel); }), 0) << uCut;
    }

    // The node's record: an animated node (or none), then an animation dictionary (or none).
    CAnimatedNode animated;
    // Serves twice below as an object of the wrong kind, once as the node and once as the holder.
    CNode plain;
    CAnimationDictionary holder;
    struct SNodeCase
    {
        char const* m_szName;
        IKSerializable* m_pNode;
        IKSerializable* m_pHolder;
        int m_iResult;
    };
    // A missing reference is accepted, but one to an object of the wrong kind fails the load.
    SNodeCase const aNodes[] = {
        {"both", &animated, &holder, 1},
        {"neither", nullptr, nullptr, 1},
        {"a node that plays no animation", &plain, &holder, 0},
        {"a holder of another kind", &animated, &plain, 0},
    };
    for (SNodeCase const& c : aNodes)
    {
        SCOPED_TRACE(c.m_szName);
        // Written by hand rather than with Save, so the order, node first and then holder, is
        // checked independently.
        kwn::Bytes const record = kgl::FxWrite(
            [&](IKFile* f) { return KWriteReference(f, c.m_pNode) && KWriteReference(f, c.m_pHolder); });
        CKLightningObjectNodeFx bolt;
        EXPECT_EQ(kgl::FxRead(record, [&](IKFile* f) { return bolt.Load(f, eSerializationLevel); }), c.m_iResult);
        if (c.m_iResult == 1)
        {
            EXPECT_EQ(bolt.m_pNode, c.m_pNode ? &animated : nullptr);
            EXPECT_EQ(bolt.m_pAnimations, c.m_pHolder ? &holder : nullptr);
            kwn::Bytes const again = kgl::FxWrite([&](IKFile* f) { return bolt.Save(f, eSerializationLevel) == 1; });
            EXPECT_EQ(again, record);
        }
    }
    animated.Destroy();
    plain.Destroy();
}
}  // namespace bolttest
