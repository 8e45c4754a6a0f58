// Particle geometries: the load switch, a tank made and filled from a
// level's file, bounds from the particles, the blend set-up on a tank and on
// an emitter's tank, the world sphere, drawing with culling off, and the
// tank an emitter gets on demand.
#include "K/KModules/KGL/Geometry/CParticleGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "K/KCore/KTestFile.h"
#include "K/KCore/KTestKwn.h"
#include "K/KCore/KTestLoading.h"
#include "K/KModules/KGL/KTestGeometry.h"
#include "K/KModules/KGL/KTestGraphic.h"
#include "K/KModules/KGL/Main/CRenderer.h"
#include "SceneLib/plugin/prtstd/LpPrtStdTestHost.h"
#include "SceneLib/plugin/ptank/LpPTank.h"
#include "SceneLib/src/LwDevice.h"
#include "SceneLib/src/LwEngine.h"
#include "SceneLib/src/LwTexture.h"

namespace
{
// The switch on for one test, restored after.
struct SParticleSwitch
{
    // The old value is saved in the initializer list, before the body overwrites the global. As
    // the destructor restores it, a test that leaves early through a failed ASSERT does not leak
    // its setting into the next one.
    explicit SParticleSwitch(bool a_bOn) : m_bSaved(g_bLoadParticleGeometry) { g_bLoadParticleGeometry = a_bOn; }
    ~SParticleSwitch() { g_bLoadParticleGeometry = m_bSaved; }
    bool m_bSaved;
};

// A level of one particle geometry (10, 1) and one plain geometry (10, 2)
// with its atomic, and a current dictionary holding the texture "spark".
struct SParticleLevel
{
    SParticleLevel()
    {
        m_pDictionary = LwTexDictionaryCreate();
        m_pSpark = LwTextureCreate(nullptr);
        LwTextureSetName(m_pSpark, "spark");
        LwTexDictionaryAddTexture(m_pDictionary, m_pSpark);
        LwTexDictionarySetCurrent(m_pDictionary);
    }
    // The level goes first, while the texture its tanks may refer to still exists. The dictionary
    // is then taken out of the current slot before it is destroyed, so the slot keeps no dangling
    // pointer. m_World is torn down after this body.
    ~SParticleLevel()
    {
        m_World.m_Loading.UnloadKLevel();
        LwTexDictionarySetCurrent(nullptr);
        LwTexDictionaryDestroy(m_pDictionary);
    }
    int Load(kgl::SGeometryData const& a_Geometry, kgl::SParticleData const& a_Particles)
    {
        kwn::SLevelClass particles(10, 1), geometries(10, 2);
        // Capturing by value gives the lambda its own copies of both structures. The geometry part
        // is written before the particle block, the order in which Load reads them.
        particles.m_Level = {{&m_Source, [=](IKFile* f) {
                                  return kgl::WriteTestGeometry(f, a_Geometry) &&
                                         kgl::WriteTestParticleBlock(
                                             f, a_Geometry.m_u32Flags & CGeometry::eFlagNoAtomic, a_Particles);
                              }}};
        kgl::SGeometryData plain;
        geometries.m_Level = {{&m_Plain, [plain](IKFile* f) { return kgl::WriteTestGeometry(f, plain); }}};
        kwn::CLevelWriter writer({particles, geometries});
        m_World.Put("LVL002\\LVL02.KWN", writer.Level());
        return m_World.m_Loading.ImportKLevel(2);
    }
    // One particle geometry read from a_Bytes with the level's loading interface.
    int Read(kwn::Bytes const& a_Bytes, CParticleGeometry& a_rGeometry, int* a_piLeft = nullptr)
    {
        CKTestMemFile file(a_Bytes, &m_World.m_Loading);
        int iResult = a_rGeometry.Load(&file, eSerializationLevel);
        // What is left is the size minus the read position: 0 says that Load consumed the whole
        // buffer, a positive number that it stopped short.
        if (a_piLeft)
        {
            *a_piLeft = int(a_Bytes.size()) - file.Tell();
        }
        return iResult;
    }
    CParticleGeometry* Particles() { return dynamic_cast<CParticleGeometry*>(m_World.m_Loading.GetInstance(10, 1, 0)); }
    CGeometry* Plain() { return dynamic_cast<CGeometry*>(m_World.m_Loading.GetInstance(10, 2, 0)); }

    kwn::CLoadingWorld m_World;
    kgl::CSceneHost m_Host;
    LwTexDictionary* m_pDictionary = nullptr;
    LwTexture* m_pSpark = nullptr;
    CParticleGeometry m_Source;  // stand-ins for the written objects' handles
    CGeometry m_Plain;
};

// The geometry part brings no atomic, so the atomic has to come from the particle block. The shift
// binds tighter than the |: blend 2 becomes 2 << eFlagBlendShift and is then joined with the flag,
// while blend 0 adds no bit.
kgl::SGeometryData TankGeometry(uint32_t a_u32Blend)
{
    kgl::SGeometryData g;
    g.m_u32Flags = CGeometry::eFlagNoAtomic | a_u32Blend << CGeometry::eFlagBlendShift;
    return g;
}
}  // namespace

// Both ways in are tried: through a level, where the unread particle bytes must not disturb the
// plain geometry, and straight through Load, where the file position shows that nothing was
// consumed. Load answers 1, since a skipped object is no failure.
TEST(CParticleGeometryTest, WithTheSwitchOffALoadReadsNothingAndTheNextObjectStillLoads)
{
    SParticleSwitch off(false);
    SParticleLevel level;
    ASSERT_EQ(level.Load(TankGeometry(1), kgl::SParticleData()), 1);
    ASSERT_NE(level.Particles(), nullptr);
    EXPECT_EQ(level.Particles()->m_pAtomic, nullptr);
    EXPECT_EQ(level.Particles()->FindLpGeometry(), nullptr);
    EXPECT_EQ(level.Particles()->m_ui32RenderingFlags, 0u) << "not even the geometry part was read";
    ASSERT_NE(level.Plain(), nullptr);
    EXPECT_NE(level.Plain()->m_pAtomic, nullptr);

    // A file of its own: the first byte is still unread.
    CKTestMemFile file;
    ASSERT_TRUE(kgl::WriteTestGeometry(&file, TankGeometry(1)) && kgl::WriteTestParticleBlock(&file, true, {}));
    // Writing left the position at the end. Starting again from 0 makes the Tell() below
    // meaningful: a Load that read the geometry part would have moved it.
    file.Seek(0, IKFile::eSeekBegin);
    CParticleGeometry geometry;
    EXPECT_EQ(geometry.Load(&file, eSerializationLevel), 1);
    EXPECT_EQ(file.Tell(), 0);
}

namespace
{
kwn::Bytes ParticleBytes(kgl::SGeometryData const& a_Geometry, kgl::SParticleData const& a_Particles)
{
    kwn::CHandleWriter handles;  // references as the loading interface reads them
    CKTestMemFile file;
    file.m_pSavingInterface = &handles;
    bool bOk = kgl::WriteTestGeometry(&file, a_Geometry) &&
               kgl::WriteTestParticleBlock(&file, a_Geometry.m_u32Flags & CGeometry::eFlagNoAtomic, a_Particles);
    // EXPECT and not ASSERT, because a fatal googletest assertion returns without a value and so
    // needs a void function.
    EXPECT_TRUE(bOk);
    return file.m_Bytes;
}

// The tank's entries of data bit a_uBit hold the file's bytes (the first
// a_uTankSize of each particle's entry).
void ExpectTankArray(LpAtomic* a_pTank, unsigned a_uBit, unsigned a_uTankSize, unsigned a_uCount)
{
    LpPTankPiece piece;
    // The lock names a single kind, so piece.data is that kind's first entry and piece.stride the
    // distance to the next particle's. Stepping by the stride lets one loop read both separate
    // arrays and interleaved records.
    ASSERT_TRUE(LpPTankAtomicLock(a_pTank, &piece, 1u << a_uBit, 0)) << a_uBit;
    ASSERT_NE(piece.data, nullptr);
    unsigned const uFileSize = kgl::c_auParticleArrayBytes[a_uBit];
    for (unsigned p = 0; p < a_uCount; ++p)
    {
        // The tank side steps by its stride, the file's pattern by uFileSize, the full entry as
        // written. Where the tank keeps fewer bytes, as for bit 7, the next particle still starts
        // a whole file entry further on.
        for (unsigned k = 0; k < a_uTankSize; ++k)
        {
            ASSERT_EQ(static_cast<uint8_t const*>(piece.data)[size_t(p) * piece.stride + k],
                      kgl::ParticleDataByte(a_uBit, size_t(p) * uFileSize + k))
                << "bit " << a_uBit << " particle " << p << " byte " << k;
        }
    }
}

void ExpectConstant(void const* a_pValue, unsigned a_uBit)
{
    // The size table starts at data bit 9, the first constant, so bit 12 is entry 3. A bit below 9
    // would wrap the unsigned index.
    unsigned const uSize = kgl::c_auParticleConstantBytes[a_uBit - 9];
    for (unsigned k = 0; k < uSize; ++k)
    {
        ASSERT_EQ(static_cast<uint8_t const*>(a_pValue)[k], kgl::ParticleDataByte(a_uBit, k)) << a_uBit << " " << k;
    }
}
}  // namespace

TEST(CParticleGeometryTest, ATankIsMadeFromTheFileAndFilledWithEveryArrayAndConstant)
{
    SParticleSwitch on(true);
    struct Case
    {
        char const* m_szName;
        uint32_t m_u32Creation;
        uint32_t m_u32Data;
        uint32_t m_u32Blend;
    };
    // 0x1F7 is 0x1FF without bit 3, the matrices. 0x7FFF sets bits 0 to 14 and so lacks bit 15.
    // 0x10001 is bit 0 plus bit 16, which brings no bytes, and 0x1FF has the nine arrays but no
    // constant.
    Case const cases[] = {
        {"separate arrays but matrices, additive", 0x1F7, 0x1FFFF, 2},
        {"interleaved records, opaque", 0x1F7 | lpPTANKDFLAGINTERLEAVED, 0x1FFFF, 0},
        {"matrices in place of positions, sizes and rotations", 0x1FF, 0x1FFFF, 1},
        {"two-pair constant last", 0x1F7, 0x7FFF, 1},
        {"bit 16 reads no data", 0x1, 0x10001, 3},
        {"arrays the tank lacks are read and dropped", 0x1, 0x1FF, 1},
    };
    SParticleLevel level;
    // Counted once the level, its dictionary and the texture exist, so a difference at the end
    // comes from the cases.
    size_t const uLive = LwTestMemory::s_Live.size();
    for (Case const& c : cases)
    {
        SCOPED_TRACE(c.m_szName);
        kgl::SParticleData data;
        data.m_u32Creation = c.m_u32Creation;
        data.m_u32DataFlags = c.m_u32Data;
        CParticleGeometry geometry;
        int iLeft = -1;
        ASSERT_EQ(level.Read(ParticleBytes(TankGeometry(c.m_u32Blend), data), geometry, &iLeft), 1);
        EXPECT_EQ(iLeft, 0);
        LpAtomic* pTank = geometry.m_pAtomic;
        ASSERT_TRUE(pTank && LpAtomicIsPTank(pTank));
        EXPECT_EQ(geometry.m_ui32ParticleDataFlags, c.m_u32Data);
        EXPECT_EQ(LpPTankAtomicGetMaximumParticlesCount(pTank), 3);
        EXPECT_EQ(LpPTankAtomicGetActiveParticlesCount(pTank), 2);
        EXPECT_EQ(pTank->boundingSphere.center.y, 2.0f);
        EXPECT_EQ(pTank->boundingSphere.radius, 4.0f);
        EXPECT_EQ(pTank->worldSphere.radius, 4.0f);
        EXPECT_EQ(pTank->interpolator.flags & InterpolatorDirtySphere, 0);
        uint32_t const u32Kinds = LpPTankAtomicGetDataFormat(pTank)->contentFlags;
        for (unsigned uBit = 0; uBit < 9; ++uBit)
        {
            // An array is compared when both the file and the tank have it. In the last case the
            // arrays that the tank lacks are covered by iLeft instead: they must have been
            // consumed for it to be 0.
            if ((c.m_u32Data & u32Kinds) & (1u << uBit))
            {
                ExpectTankArray(pTank, uBit, uBit == 7 ? 16 : kgl::c_auParticleArrayBytes[uBit], 3);
            }
        }
        LpPTankData const& d = _lpPTankAtomicRecord(pTank)->data;
        // Bit 9 can speak for the constants because each case has either all of bits 9 to 14 or
        // none of them.
        if (c.m_u32Data & (1u << 9))
        {
            ExpectConstant(&d.constantSize, 9);
            ExpectConstant(&d.constantColor, 10);
            ExpectConstant(&d.constantMatrix, 11);
            ExpectConstant(&d.constantRotate, 12);
            ExpectConstant(d.constantVtxColor, 13);
            // Bits 14 and 15 fill the same field. When both are set the bytes of 15 are what
            // remains; data 0x7FFF has no bit 15 and leaves those of 14.
            ExpectConstant(d.constantTexCoords, c.m_u32Data & (1u << 15) ? 15 : 14);
        }
        else
        {
            EXPECT_EQ(d.constantSize.x, 1.0f) << "the tank's defaults stay";
        }
        EXPECT_EQ(LpPTankAtomicGetTexture(pTank), level.m_pSpark);
        EXPECT_EQ(d.sourceBlend, CMaterial::m_saeSrcBlendFunction[c.m_u32Blend]);
        EXPECT_EQ(d.destinationBlend, CMaterial::m_saeDstBlendFunction[c.m_u32Blend]);
        EXPECT_EQ(d.vertexAlphaOn, c.m_u32Blend != 0);
        geometry.Destroy();
        EXPECT_EQ(geometry.m_pAtomic, nullptr);
        EXPECT_EQ(level.m_pSpark->referenceCount, 1) << "the tank's reference went with it";
    }
    EXPECT_EQ(LwTestMemory::s_Live.size(), uLive);
}

// Three groups of bad blocks: cut short, with a maximum count that does not fit, and with a kind
// left unfilled. Load must return 0, leave m_pAtomic null and free what it had made, which the
// live count confirms.
TEST(CParticleGeometryTest, ACountTheFileCannotFillOrACutFileMakesNoTank)
{
    SParticleSwitch on(true);
    SParticleLevel level;
    size_t const uLive = LwTestMemory::s_Live.size();
    kwn::CHandleWriter handles;
    CKTestMemFile head;
    head.m_pSavingInterface = &handles;
    ASSERT_TRUE(kgl::WriteTestGeometry(&head, TankGeometry(1)));
    size_t const uHead = head.m_Bytes.size();  // the particle block starts here
    kgl::SParticleData data;
    kwn::Bytes const whole = ParticleBytes(TankGeometry(1), data);
    // The cut runs from no block at all (n == uHead) to one byte short, so reading breaks off at
    // each possible place in the block while the geometry part stays whole.
    for (size_t n = uHead; n < whole.size(); ++n)
    {
        CParticleGeometry geometry;
        EXPECT_EQ(level.Read(kwn::Bytes(whole.begin(), whole.begin() + long(n)), geometry), 0) << n;
        EXPECT_EQ(geometry.m_pAtomic, nullptr) << n;
        geometry.Destroy();
    }
    // The maximum count rewritten in a file of three particles' bytes.
    struct Case
    {
        char const* m_szName;
        uint32_t m_u32Max;
        uint32_t m_u32Data;
    };
    // The buffer holds three particles, so 4 already asks for too much. 0x40000000 entries of a
    // size divisible by four come to a multiple of 2^32, so a 32-bit product would be 0 and seem
    // to fit the bytes left. The last case is one past the limit.
    Case const cases[] = {
        {"a maximum the arrays cannot back", 4, 0x1FF},
        {"a maximum whose arrays overflow 32 bits", 0x40000000, 0x1},
        {"above the largest tank", uint32_t(lpPTANKGENMAXCOUNT) + 1, 0x1},
    };
    for (Case const& c : cases)
    {
        SCOPED_TRACE(c.m_szName);
        data.m_u32DataFlags = c.m_u32Data;
        data.m_u32Creation = 0x1;
        kwn::Bytes bytes = ParticleBytes(TankGeometry(1), data);
        CParticleGeometry accepted;
        // The unchanged bytes must load first; that makes the patched count the one cause of the
        // refusal below.
        EXPECT_EQ(level.Read(bytes, accepted), 1) << "as written";
        accepted.Destroy();
        // The maximum count sits 4 bytes into the particle block. Patching the finished bytes
        // leaves the arrays at three particles.
        std::memcpy(bytes.data() + uHead + 4, &c.m_u32Max, 4);
        CParticleGeometry refused;
        EXPECT_EQ(level.Read(bytes, refused), 0);
        EXPECT_EQ(refused.m_pAtomic, nullptr);
        refused.Destroy();
    }
    // A kind the tank keeps that the file does not fill: its storage would be drawn unwritten.
    for (auto [u32Creation, u32Data] : {std::pair{0x3u, 0x1u}, std::pair{0x0u, 0x10000u}, std::pair{0x8u, 0x1u}})
    {
        data.m_u32Max = 3;
        data.m_u32Creation = u32Creation;
        data.m_u32DataFlags = u32Data;
        CParticleGeometry refused;
        EXPECT_EQ(level.Read(ParticleBytes(TankGeometry(1), data), refused), 0) << u32Creation << " " << u32Data;
        EXPECT_EQ(refused.m_pAtomic, nullptr);
        refused.Destroy();
    }
    EXPECT_EQ(LwTestMemory::s_Live.size(), uLive);
}

namespace
{
// A tank of four particles made here, its positions (or matrix positions) given.
LpAtomic* ParticleTank(uint32_t a_u32Kind, std::vector<LwV3d> const& a_Positions, LwInt32 a_iActive)
{
    // The capacity is four, so a_Positions may hold no more; the writes below do not check. The
    // geometry that receives the tank frees it in Destroy.
    LpAtomic* pTank = LpPTankAtomicCreate(4, a_u32Kind, 0);
    if (!pTank)
    {
        return nullptr;
    }
    LpPTankPiece piece;
    LpPTankAtomicLock(pTank, &piece, a_u32Kind, lpPTANKLOCKFORWRITE);
    for (size_t i = 0; i < a_Positions.size(); ++i)
    {
        auto* p = static_cast<uint8_t*>(piece.data) + i * size_t(piece.stride);
        if (a_u32Kind == lpPTANKDFLAGMATRIX)
        {
            // All but pos is zero, so the bounds can match those of the plain positions when they
            // are taken from pos.
            LwMatrix m = {};
            m.pos = a_Positions[i];
            std::memcpy(p, &m, sizeof m);
        }
        else
        {
            std::memcpy(p, &a_Positions[i], sizeof(LwV3d));
        }
    }
    LpPTankAtomicUnlock(pTank);
    LpPTankAtomicSetActiveParticlesCount(pTank, a_iActive);
    return pTank;
}
}  // namespace

TEST(CParticleGeometryTest, TheBoundingSphereCoversTheActiveParticlesWithAMargin)
{
    kwn::CLoadingWorld world;  // the scene library with the tank plug-in
    float const fCorner = (std::sqrt(3.0f) + 1.0f) * 1.1f;
    struct Case
    {
        char const* m_szName;
        uint32_t m_u32Kind;
        std::vector<LwV3d> m_Positions;
        LwInt32 m_iActive;
        LwV3d m_vCenter;
        float m_fRadius;
    };
    // The first two points span -1 to 1 on each axis: midpoint 0, largest distance sqrt(3), radius
    // (1.732 + 1) x 1.1, about 3.005. The third lies inside. The fourth is past the active count
    // of 3 and would enlarge the sphere if it were counted.
    std::vector<LwV3d> const spread = {{-1, -1, -1}, {1, 1, 1}, {0.5f, -0.25f, 0}, {100, 100, 100}};
    // Without active particles the radius is 0 and not 1.1, so the margin is not applied to an
    // empty tank. Off centre, x runs from 2 to 4: midpoint 3, distance 1 and (1 + 1) x 1.1 = 2.2.
    Case const cases[] = {
        {"no active particle", lpPTANKDFLAGPOSITION, spread, 0, {0, 0, 0}, 0.0f},
        {"a corner of the spread", lpPTANKDFLAGPOSITION, spread, 3, {0, 0, 0}, fCorner},
        {"the same from matrices", lpPTANKDFLAGMATRIX, spread, 3, {0, 0, 0}, fCorner},
        {"off centre", lpPTANKDFLAGPOSITION, {{2, 0, 0}, {4, 0, 0}}, 2, {3, 0, 0}, 2.2f},
    };
    for (Case const& c : cases)
    {
        SCOPED_TRACE(c.m_szName);
        CParticleGeometry geometry;
        geometry.m_pAtomic = ParticleTank(c.m_u32Kind, c.m_Positions, c.m_iActive);
        ASSERT_NE(geometry.m_pAtomic, nullptr);
        // A wrong sphere and a set dirty mark are planted first, so values left untouched cannot
        // pass, not even in the case that expects zeros.
        geometry.m_pAtomic->boundingSphere = {{9, 9, 9}, 9};
        geometry.m_pAtomic->interpolator.flags |= InterpolatorDirtySphere;
        if (c.m_u32Kind == lpPTANKDFLAGMATRIX)
        {
            geometry.ComputeBoundingSphereWithFlagMatrix();
        }
        else
        {
            geometry.ComputeBoundingSphereWithFlagPosition();
        }
        LwSphere const& s = geometry.m_pAtomic->boundingSphere;
        EXPECT_NEAR(s.center.x, c.m_vCenter.x, 1e-6f);
        EXPECT_NEAR(s.center.y, c.m_vCenter.y, 1e-6f);
        EXPECT_NEAR(s.center.z, c.m_vCenter.z, 1e-6f);
        EXPECT_NEAR(s.radius, c.m_fRadius, 1e-5f);
        EXPECT_EQ(geometry.m_pAtomic->interpolator.flags & InterpolatorDirtySphere, 0);
        geometry.Destroy();
    }
}

// The accumulator index comes from a table: the conversion field picks the row, and the blend mode
// picks column 7 for blend 2 or column 6 otherwise. The tank receives its blend functions in each
// case, even where the index is fixed or the row does not exist.
TEST(CParticleGeometryTest, UpdatePropertiesTakesColumnSixOrSevenAndGivesTheTankItsBlend)
{
    kwn::CLoadingWorld world;
    uint32_t const c_uRow2 = 2u << CGeometry::eFlagConversionShift;
    struct Case
    {
        uint32_t m_u32Flags;
        unsigned m_uBlend;
        int m_iColumn;  // -1: the accumulator stays
    };
    Case const cases[] = {
        {0, 0, 6}, {0, 1, 6}, {0, 2, 7}, {0, 3, 6}, {c_uRow2, 2, 7}, {c_uRow2, 1, 6},
        {CGeometry::eFlagAccumulatorFixed, 2, -1},
        {3u << CGeometry::eFlagConversionShift, 1, -1},  // no such row
    };
    for (Case const& c : cases)
    {
        SCOPED_TRACE(testing::Message() << std::hex << c.m_u32Flags << " blend " << c.m_uBlend);
        CParticleGeometry geometry;
        geometry.m_pAtomic = ParticleTank(lpPTANKDFLAGPOSITION, {}, 0);
        // The low bits start at 0x1F, so the cases with column -1 can show that the index was left
        // alone.
        geometry.m_ui32RenderingFlags = c.m_u32Flags | c.m_uBlend << CGeometry::eFlagBlendShift | 0x1F;
        geometry.UpdateProperties();
        uint32_t const u32Row = (c.m_u32Flags & CGeometry::eFlagConversionMask) >> CGeometry::eFlagConversionShift;
        EXPECT_EQ(geometry.GetAccumulatorIndex(),
                  c.m_iColumn < 0 ? 0x1Fu : CRenderer::m_saaui32AccumulatorConversion[u32Row][c.m_iColumn]);
        EXPECT_EQ(uint32_t(geometry.GetBlendMode()), c.m_uBlend) << "the mode is the file's";
        EXPECT_TRUE(geometry.m_ui32RenderingFlags & CGeometry::eFlagWorldSphere);
        LwInt32 iSource = 0, iDestination = 0;
        LpPTankAtomicGetBlendModes(geometry.m_pAtomic, &iSource, &iDestination);
        EXPECT_EQ(iSource, CMaterial::m_saeSrcBlendFunction[c.m_uBlend]);
        EXPECT_EQ(iDestination, CMaterial::m_saeDstBlendFunction[c.m_uBlend]);
        EXPECT_EQ(LpPTankAtomicGetVertexAlpha(geometry.m_pAtomic), c.m_uBlend != 0);
        geometry.Destroy();
    }
    // Without atomic nothing changes.
    CParticleGeometry bare;
    bare.m_ui32RenderingFlags = 0x1F;
    bare.UpdateProperties();
    EXPECT_EQ(bare.m_ui32RenderingFlags, 0x1Fu);
}

// FindLpGeometry runs one update without a time step, in which the emitter's tank is made from
// maxParticles and stored in the link. UpdateProperties then writes the blend to both link and
// tank. Apart from the tank, the update must leave no trace on the emitter.
TEST(CParticleGeometryTest, AnEmitterGetsItsTankFromOneStillUpdateAndTakesTheBlendInItsLink)
{
    kwn::CLoadingWorld world;
    size_t const uLive = LwTestMemory::s_Live.size();
    {
        CParticleGeometry geometry;
        geometry.m_pAtomic = LpPrtStdTestAtomic(0x21, 0x42, 8);
        ASSERT_NE(geometry.m_pAtomic, nullptr);
        LpPrtStdEmitter* pEmitter = LpPrtStdAtomicGetEmitter(geometry.m_pAtomic);
        auto* pStandard = LpPrtStdTestBlock<LpPrtStdEmitterStandard>(pEmitter, PropEmitterBasics);
        auto* pLink = LpPrtStdTestBlock<LpPrtStdEmitterPTank>(pEmitter, PropEmitterTankLink);
        ASSERT_TRUE(pStandard && pLink);
        pStandard->maxParticles = 6;
        pStandard->emitCount = 4;
        // The additional bit 0x100 shows that the flag word is put back whole and not rebuilt from
        // the named flags. With emitting on and a count of 4, an update that really emitted would
        // show in numParticles.
        pEmitter->flags = EmitterFlagTank | EmitterFlagEmits | EmitterFlagDraws | 0x100;
        ASSERT_EQ(pLink->atomic, nullptr);
        ASSERT_EQ(LpAtomicGetFrame(geometry.m_pAtomic), nullptr);

        LpGeometry* pFound = geometry.FindLpGeometry();
        ASSERT_NE(pLink->atomic, nullptr) << "the update made the tank";
        EXPECT_EQ(pFound, LpAtomicGetGeometry(pLink->atomic));
        EXPECT_EQ(pEmitter->flags, EmitterFlagTank | EmitterFlagEmits | EmitterFlagDraws | 0x100u) << "restored";
        EXPECT_EQ(pEmitter->numParticles, 0) << "nothing emitted";
        EXPECT_EQ(LpAtomicGetFrame(geometry.m_pAtomic), nullptr) << "the temporary frame went";
        EXPECT_EQ(LpPTankAtomicGetMaximumParticlesCount(pLink->atomic), 6);
        LpAtomic* pTank = pLink->atomic;
        EXPECT_EQ(geometry.FindLpGeometry(), pFound) << "once";
        EXPECT_EQ(pLink->atomic, pTank);

        // The blend goes to the link and its tank; the world sphere is the node's.
        geometry.m_ui32RenderingFlags = 2u << CGeometry::eFlagBlendShift | CGeometry::eFlagWorldSphere;
        geometry.UpdateProperties();
        // The bit was set before the call, so it must have been cleared; for a plain tank the same
        // call sets it.
        EXPECT_FALSE(geometry.m_ui32RenderingFlags & CGeometry::eFlagWorldSphere);
        EXPECT_EQ(geometry.GetAccumulatorIndex(), CRenderer::m_saaui32AccumulatorConversion[0][7]);
        EXPECT_EQ(pLink->sourceBlend, CMaterial::m_saeSrcBlendFunction[2]);
        EXPECT_EQ(pLink->destinationBlend, CMaterial::m_saeDstBlendFunction[2]);
        LwInt32 iSource = 0, iDestination = 0;
        LpPTankAtomicGetBlendModes(pTank, &iSource, &iDestination);
        EXPECT_EQ(iSource, CMaterial::m_saeSrcBlendFunction[2]);
        EXPECT_EQ(iDestination, CMaterial::m_saeDstBlendFunction[2]);
        EXPECT_TRUE(geometry.UnlockGeometry());
        geometry.Destroy();
    }
    EXPECT_EQ(LwTestMemory::s_Live.size(), uLive) << "the emitter took its tank along";
}

TEST(CParticleGeometryTest, RenderTurnsCullingOffAroundTheTanksOwnDrawAndTheSphereStaysLocalUnderBit18)
{
    kwn::CLoadingWorld world;
    // Static because the callbacks below are lambdas turned into plain function pointers, which
    // cannot capture. Static data outlives the test, so it is cleared in case the test runs again
    // in the same process.
    static std::vector<std::pair<int, intptr_t>> s_States;
    s_States.clear();
    LwDevice& rDevice = LwEngineInstance->m_dDevice;
    LwRenderStateSetFunction const fpSaved = rDevice.m_fpRenderStateSet;
    // The hook records each state in order and passes nothing on to the device. It belongs to the
    // whole engine, so the saved function goes back right after the second Render.
    rDevice.m_fpRenderStateSet = [](LwInt32 a_iState, void* a_pValue) -> LwBool {
        s_States.emplace_back(a_iState, reinterpret_cast<intptr_t>(a_pValue));
        return 1;
    };
    CParticleGeometry geometry;
    geometry.Render(nullptr);
    EXPECT_TRUE(s_States.empty()) << "no atomic, no states";
    geometry.m_pAtomic = ParticleTank(lpPTANKDFLAGPOSITION, {{1, 2, 3}}, 1);
    ASSERT_NE(geometry.m_pAtomic, nullptr);
    static int s_iDrawnAt = -1;
    s_iDrawnAt = -1;
    // The tank's own draw is replaced by a callback noting how many states had been set by then. A
    // value of 1 puts one change before the draw and the other after it; -1 would mean no draw.
    LpAtomicSetRenderCallBack(geometry.m_pAtomic, [](LpAtomic* a_pAtomic) {
        s_iDrawnAt = int(s_States.size());
        return a_pAtomic;
    });
    geometry.Render(nullptr);
    rDevice.m_fpRenderStateSet = fpSaved;
    EXPECT_EQ(s_States, (std::vector<std::pair<int, intptr_t>>{{20, 1}, {20, 2}}));
    EXPECT_EQ(s_iDrawnAt, 1) << "between the two";

    // Bit 18: the world sphere is the local one, both marks cleared; without, the node's frame places it.
    LpAtomic* pAtomic = geometry.m_pAtomic;
    // The world sphere starts at zero with both marks set, so the call itself has to copy the
    // local sphere and clear them. Under this flag no node is needed, which is why null can be
    // passed.
    pAtomic->boundingSphere = {{1, 2, 3}, 4};
    pAtomic->worldSphere = {{0, 0, 0}, 0};
    pAtomic->interpolator.flags |= InterpolatorDirtySphere;
    pAtomic->object.object.internalFlags |= AtomicWorldSphereDirty;
    geometry.m_ui32RenderingFlags = CGeometry::eFlagWorldSphere;
    LwSphere const* pSphere = geometry.GetWorldUpdatedBoundingSphere(nullptr);
    // The result points into the atomic and is no copy, so it is invalid after geometry.Destroy().
    ASSERT_EQ(pSphere, &pAtomic->worldSphere);
    EXPECT_EQ(pSphere->center.z, 3.0f);
    EXPECT_EQ(pSphere->radius, 4.0f);
    EXPECT_EQ(pAtomic->interpolator.flags & InterpolatorDirtySphere, 0);
    EXPECT_EQ(pAtomic->object.object.internalFlags & AtomicWorldSphereDirty, 0);
    geometry.Destroy();
}

// At most one of the four idents can equal c_uIdent; the others have to be accepted by
// CGeometry::IsKindOfClass, which the override asks when its own comparison fails.
TEST(CParticleGeometryTest, KindsAndRenderingProperties)
{
    CParticleGeometry geometry;
    for (unsigned uIdent : {74u, 138u, 2701u, 12u})
    {
        EXPECT_TRUE(geometry.IsKindOfClass(uIdent)) << uIdent;
    }
    EXPECT_FALSE(geometry.IsKindOfClass(CSkinGeometry::c_uIdent));
    EXPECT_EQ(geometry.GetClassType(), 10u);
    EXPECT_EQ(geometry.GetClassID(), 1u);
    EXPECT_FALSE(g_bLoadParticleGeometry) << "off in the program";
    geometry.m_ui32RenderingFlags = 3u << CGeometry::eFlagBlendShift;
    // Each output starts at a value other than the expected one, so a parameter the call does not
    // write fails its check.
    bool bTranslucent = false, bAlphaTest = true;
    unsigned char ucAlpha = 0;
    CMaterial::EBlendMode eMode = CMaterial::eBlendOpaque;
    geometry.GetRenderingProperties(bTranslucent, ucAlpha, bAlphaTest, eMode);
    EXPECT_TRUE(bTranslucent);
    EXPECT_EQ(ucAlpha, 255);
    EXPECT_FALSE(bAlphaTest);
    EXPECT_EQ(eMode, CMaterial::eBlendSubstractive);
    EXPECT_TRUE(geometry.UnlockGeometry()) << "true without atomic";
}
