// Textured quad: the tank prepared at load and at the start, the particle
// written each update (followed point, turning, size flicker, colour), and a
// node whose particle geometries were not loaded; data round trip.
#include "K/KServices/KServiceFx/Effects/CKQuadNodeFx.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "K/KCore/KTestFile.h"
#include "K/KCore/KTestLoading.h"
#include "K/KModules/KGL/Geometry/CParticleGeometry.h"
#include "K/KModules/KGL/KTestGeometry.h"
#include "K/KModules/KGL/KTestNodeFx.h"
#include "K/KModules/KGL/SceneGraph/CNode.h"
#include "SceneLib/plugin/ptank/LpPTank.h"
#include "SceneLib/world/LpClump.h"

namespace quadtest
{
// Runs the quad effect on a real one-particle tank, or on a geometry loaded without an atomic, and
// reads the results back out of the tank. SQuadWorld writes a particle geometry to memory, loads
// it with the global switch set as asked, and connects node, effect and data, so a test only has
// to call StartFx, UpdateFx and StopFx. First copies particle 0's entry for comparison. The
// remaining tests cover registration for saving and the stored form of the data.
constexpr float c_fQuadDt = 0.125f;
// The four arrays UpdateFx writes. The tank is created with them all, so none of the writes is
// skipped for lack of an array.
constexpr uint32_t c_u32Kinds = lpPTANKDFLAGPOSITION | lpPTANKDFLAGPRTCOLOR | lpPTANKDFLAGSIZE | lpPTANKDFLAG2DROTATE;

// A quad on a node whose particle geometry is read from a file with the
// program's switch as told: on, a one-particle tank; off, no atomic.
struct SQuadWorld
{
    explicit SQuadWorld(bool a_bLoadParticles) : m_bSaved(g_bLoadParticleGeometry)
    {
        // Has to be set before the Load below, which creates the tank or leaves it out. The old
        // value was saved first and comes back in the destructor, so one test does not change the
        // next.
        g_bLoadParticleGeometry = a_bLoadParticles;
        kgl::SGeometryData geometry;
        geometry.m_u32Flags = CGeometry::eFlagNoAtomic | 1u << CGeometry::eFlagBlendShift;
        kgl::SParticleData particles;
        particles.m_u32DataFlags = c_u32Kinds;
        particles.m_u32Creation = c_u32Kinds;
        particles.m_u32Max = 1;
        // Room for one particle but none active, so the count of 1 seen later must come from the
        // effect.
        particles.m_u32Active = 0;
        particles.m_sTexture.clear();
        // Written with handles and read through the level's loading
        // interface, which the tank's texture name needs.
        kwn::CHandleWriter handles;
        CKTestMemFile out;
        out.m_pSavingInterface = &handles;
        bool const bWritten =
            kgl::WriteTestGeometry(&out, geometry) && kgl::WriteTestParticleBlock(&out, true, particles);
        // If writing failed, the file is empty and the load has nothing to read; the tests that
        // assert m_iGeometryLoaded then end there.
        CKTestMemFile file(bWritten ? out.m_Bytes : kwn::Bytes(), &m_World.m_Loading);
        m_iGeometryLoaded = m_Geometry.Load(&file, eSerializationLevel);
        m_Node.AttachGeometry(&m_Geometry);
        m_Quad.m_pNode = &m_Node;
        // Only after the geometry is attached and the node set, or PostLoad would find no tank to
        // prepare.
        m_Quad.PostLoad(eSerializationLevel);
        // Width and height differ, so swapping them would show.
        m_Data.m_fWidth = 2.0f;
        m_Data.m_fHeight = 4.0f;
        m_Data.m_fTurnSpeed = 1.5f;
        m_Data.m_u8TurnFactor = 2;
        m_Data.m_Color = CColor{10, 20, 30, 40};
        // Points into this object, so a test moves the quad by changing m_vFollowed.
        m_Data.m_pFollowedPoint = &m_vFollowed;
        m_Quad.SetFxData(&m_Data);
    }
    ~SQuadWorld()
    {
        m_Node.DetachAllGeometries();
        m_Node.Destroy();
        m_Geometry.Destroy();
        g_bLoadParticleGeometry = m_bSaved;
    }
    LpAtomic* Tank() { return m_Geometry.m_pAtomic; }
    // Needs a tank: with the switch off Tank returns null, and neither this nor First may be
    // called.
    LpPTankAtomicData& Record() { return *_lpPTankAtomicRecord(Tank()); }
    template <class T>
    T First(LwUInt32 a_uKind)
    {
        // Locked without the write flag, as the value is only copied out. It stays zero when the
        // tank lacks the kind.
        LpPTankPiece piece;
        T value{};
        if (LpPTankAtomicLock(Tank(), &piece, a_uKind, 0) && piece.data)
        {
            std::memcpy(&value, piece.data, sizeof value);
        }
        return value;
    }

    bool m_bSaved;
    kwn::CLoadingWorld m_World;
    kgl::CSceneHost m_Host;
    kgl::CFxClock m_Clock{IKTime::eRunning, c_fQuadDt, c_fQuadDt, c_fQuadDt};
    CParticleGeometry m_Geometry;
    CNode m_Node;
    CKQuadFxData m_Data;
    CKQuadNodeFx m_Quad;
    CVector3 m_vFollowed{1.0f, 2.0f, 3.0f};
    int m_iGeometryLoaded = 0;
};

TEST(CKQuadNodeFxTest, LoadAndStartPrepareTheTankForOneTexturedParticle)
{
    SQuadWorld s(true);
    ASSERT_EQ(s.m_iGeometryLoaded, 1);
    ASSERT_NE(s.Tank(), nullptr);
    ASSERT_TRUE(LpAtomicIsPTank(s.Tank()));
    EXPECT_EQ(CVector3(s.Tank()->boundingSphere.center), CVector3());
    EXPECT_EQ(s.Tank()->boundingSphere.radius, FLT_MAX);
    // The new sphere counts only if the atomic works out its world sphere again, which this bit
    // asks for.
    EXPECT_TRUE(s.Tank()->object.object.internalFlags & AtomicWorldSphereDirty);
    // The number is spelled out here and below instead of using the effect's constant, so a change
    // to that constant makes the test fail.
    EXPECT_TRUE(s.Record().data.format.contentFlags & 0x2000);
    LwRGBA const& constant = *LpPTankAtomicGetConstantColor(s.Tank());
    // Four bytes can add up to 1020 only if all of them are 255.
    EXPECT_EQ(constant.red + constant.green + constant.blue + constant.alpha, 4 * 255);
    EXPECT_EQ(s.m_Geometry.GetBlendMode(), CMaterial::eBlendAdditive);

    // Hidden and turned beforehand, so the checks below show that the start undoes both.
    s.m_Node.m_ui32Flags |= CSGLeaf::eFlagHidden;
    s.m_Quad.m_fAngle = 5.0f;
    s.m_Quad.StartFx();
    EXPECT_EQ(s.m_Quad.m_u8State, 0);
    EXPECT_FALSE(s.m_Node.IsHidden());
    EXPECT_EQ(s.m_Quad.m_fAngle, 0.0f);
    EXPECT_TRUE(s.Record().data.format.contentFlags & 0x80000);
    EXPECT_TRUE(s.Record().instanceFlags & 0x800000);
    EXPECT_EQ(LpPTankAtomicGetActiveParticlesCount(s.Tank()), 1);
    LwTexCoords const* pCorners = LpPTankAtomicGetConstantVtx2TexCoords(s.Tank());
    EXPECT_EQ(pCorners[0].u + pCorners[0].v, 0.0f);
    EXPECT_EQ(pCorners[1].u, 1.0f);
    EXPECT_EQ(pCorners[1].v, 1.0f);

    s.m_Quad.StopFx();
    EXPECT_EQ(s.m_Quad.m_u8State, IKFx::eStateStopped);
    EXPECT_TRUE(s.m_Node.IsHidden());
}

TEST(CKQuadNodeFxTest, EachUpdateWritesTheFollowedPointTheAngleTheSizeAndTheColour)
{
    struct SCase
    {
        uint8_t m_u8TurnFactor;
        uint8_t m_u8RandomSize;
    };
    // Turning with flicker, neither of them, and flicker alone.
    SCase const aCases[] = {{2, 1}, {0, 0}, {0, 1}};
    for (SCase const& c : aCases)
    {
        SCOPED_TRACE(testing::Message() << "turn factor " << int(c.m_u8TurnFactor) << " random " << int(c.m_u8RandomSize));
        SQuadWorld s(true);
        s.m_Data.m_u8TurnFactor = c.m_u8TurnFactor;
        s.m_Data.m_u8RandomSize = c.m_u8RandomSize;
        s.m_Data.m_fSizeJitter = 0.5f;
        s.m_Quad.StartFx();
        // The draws the updates will make, from the same seed.
        std::srand(77);
        float afJitter[4];
        for (float& e : afJitter)
        {
            // The effect draws through KRand, so this holds as long as KRand takes its values from
            // std::rand. One draw is used per update.
            e = float(std::rand() & 0xFFFF) / 65535.0f * 2.0f * 0.5f - 0.5f;
        }
        // Rewinds the sequence, so the updates get the same four values.
        std::srand(77);
        for (int f = 0; f < 4; ++f)
        {
            SCOPED_TRACE(f);
            s.m_vFollowed.x = float(f);
            s.m_Quad.UpdateFx(&s.m_Clock);
            float const fFactor = c.m_u8RandomSize ? 1.0f + afJitter[f] : 1.0f;
            // After f + 1 updates; with factor 2 the fourth gives 4 x 2 x 0.125 x 1.5 = 1.5
            // radians.
            float const fAngle = float(f + 1) * float(c.m_u8TurnFactor) * c_fQuadDt * 1.5f;
            EXPECT_EQ(s.First<CVector3>(lpPTANKDFLAGPOSITION), CVector3(float(f), 2.0f, 3.0f));
            LwV2d const size = s.First<LwV2d>(lpPTANKDFLAGSIZE);
            EXPECT_EQ(size.x, 2.0f * fFactor);
            EXPECT_EQ(size.y, 4.0f * fFactor);
            // A jitter of 0.5 keeps the factor within 0.5 to 1.5, which for a width of 2 means 1
            // to 3.
            EXPECT_GE(size.x, 1.0f);
            EXPECT_LE(size.x, 3.0f);
            EXPECT_FLOAT_EQ(s.First<float>(lpPTANKDFLAG2DROTATE), fAngle);
            // The colour bytes 10, 20, 30, 40 are 0A 14 1E 28 in memory, read here as one
            // little-endian number.
            EXPECT_EQ(s.First<uint32_t>(lpPTANKDFLAGPRTCOLOR), 0x281E140Au);
            EXPECT_EQ(LpPTankAtomicGetActiveParticlesCount(s.Tank()), 1);
            EXPECT_TRUE(s.Record().instanceFlags & 0x800000);
        }
        // No followed point: the particle stays where it was.
        s.m_Data.m_pFollowedPoint = nullptr;
        s.m_Quad.UpdateFx(&s.m_Clock);
        // x is still the 3 from the loop's last pass.
        EXPECT_EQ(s.First<CVector3>(lpPTANKDFLAGPOSITION), CVector3(3.0f, 2.0f, 3.0f));
        EXPECT_EQ(s.m_Quad.m_u8State, 0) << "it never stops by itself";
    }
}

TEST(CKQuadNodeFxTest, WithoutLoadedParticleGeometriesItRunsOnWithoutTank)
{
    SQuadWorld s(false);
    ASSERT_EQ(s.m_iGeometryLoaded, 1);
    ASSERT_EQ(s.Tank(), nullptr);
    s.m_Node.m_ui32Flags |= CSGLeaf::eFlagHidden;
    s.m_Quad.StartFx();
    EXPECT_EQ(s.m_Quad.m_u8State, 0);
    EXPECT_FALSE(s.m_Node.IsHidden());
    s.m_Quad.UpdateFx(&s.m_Clock);
    s.m_Quad.UpdateFx(&s.m_Clock);
    // Two updates of 2 x 0.125 x 1.5 make 0.75, so the angle advances although there is nothing to
    // write it to.
    EXPECT_EQ(s.m_Quad.m_fAngle, 2.0f * 2.0f * c_fQuadDt * 1.5f);
    s.m_Quad.StopFx();
    EXPECT_EQ(s.m_Quad.m_u8State, IKFx::eStateStopped);
    EXPECT_TRUE(s.m_Node.IsHidden());

    // A leaf with no geometry at all, and a null node.
    CSGLeaf leaf;
    CKQuadNodeFx bare;
    bare.m_pNode = &leaf;
    // The first pass uses the empty leaf, the second the null node set at the end of the loop
    // body.
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_EQ(bare.PostLoad(eSerializationLevel), 1);
        bare.SetFxData(&s.m_Data);
        bare.StartFx();
        bare.UpdateFx(&s.m_Clock);
        // The same in both passes, because StartFx puts the angle back to 0.
        EXPECT_EQ(bare.m_fAngle, 2.0f * c_fQuadDt * 1.5f);
        bare.StopFx();
        bare.m_pNode = nullptr;
    }
    leaf.Destroy();
}

// Records what registers for saving.
class CRegisterLog : public CKTestSavingInterface
{
public:
    int RegisterSerializableObject(IKSerializable* a_pObject, IKSerializable*) override
    {
        // Keeps the order and any duplicates, so the test can check that there was exactly one
        // call.
        m_Registered.push_back(a_pObject);
        return 1;
    }
    std::vector<IKSerializable*> m_Registered;
};

TEST(CKQuadNodeFxTest, RegistersItselfForSavingAndNotItsNode)
{
    SQuadWorld s(true);
    CRegisterLog log;
    // Swapped in only after the scene is built, so nothing from its setup lands in the log.
    s.m_World.m_World.m_pPages->SetSavingInterface(&log);
    EXPECT_EQ(s.m_Quad.RecursiveRegistration(eSerializationLevel), 1);
    // The log is destroyed before s, so the pages get the world's own interface back first.
    s.m_World.m_World.m_pPages->SetSavingInterface(&s.m_World.m_Saving);
    ASSERT_EQ(log.m_Registered.size(), 1u);
    EXPECT_EQ(log.m_Registered[0], &s.m_Quad);
}

TEST(CKQuadNodeFxTest, DataRoundTrip)
{
    CKQuadFxData data, back;
    data.m_u8Variant = 2;
    data.m_fWidth = 1.25f;
    data.m_fHeight = 2.5f;
    data.m_fTurnSpeed = -3.0f;
    data.m_u8TurnFactor = 4;
    data.m_u8RandomSize = 1;
    data.m_fSizeJitter = 0.75f;
    data.m_Color = CColor{5, 6, 7, 8};
    kwn::Bytes bytes = kgl::FxWrite([&](IKFile* f) { return data.Save(f, eSerializationLevel) == 1; });
    // Six bytes ahead of the width, three floats, two single bytes, the jitter and the colour: 28
    // in all.
    ASSERT_EQ(bytes.size(), 6u + 4 + 4 + 4 + 1 + 1 + 4 + 4);
    EXPECT_EQ(kgl::FxRead(bytes, [&](IKFile* f) { return back.Load(f, eSerializationLevel); }), 1);
    EXPECT_EQ(kgl::FxWrite([&](IKFile* f) { return back.Save(f, eSerializationLevel) == 1; }), bytes);
    EXPECT_EQ(back.m_u8Variant, 2);
    EXPECT_EQ(back.m_fWidth, 1.25f);
    EXPECT_EQ(back.m_fHeight, 2.5f);
    EXPECT_EQ(back.m_fTurnSpeed, -3.0f);
    EXPECT_EQ(back.m_u8TurnFactor, 4);
    EXPECT_EQ(back.m_u8RandomSize, 1);
    EXPECT_EQ(back.m_fSizeJitter, 0.75f);
    EXPECT_EQ(back.m_Color, (CColor{5, 6, 7, 8}));
    // The pointer is not stored; a loaded object waits for its owner to set it.
    EXPECT_EQ(back.m_pFollowedPoint, nullptr);
    for (size_t uCut = 1; uCut < bytes.size(); ++uCut)
    {
        // Here uCut is the number of bytes kept, 1 to 27, so a record one byte short must fail as
        // well.
        kwn::Bytes cut(bytes.begin(), bytes.begin() + long(uCut));
        CKQuadFxData partial;
        EXPECT_EQ(kgl::FxRead(cut, [&](IKFile* f) { return partial.Load(f, eSerializationLevel); }), 0) << uCut;
    }
}
}  // namespace quadtest
