// Clouds and rain: the clouds' random clusters, preset calls, file form and
// tank; the rain's placement, scroll, fade and file form.
#include "K/KModules/KGL/SceneGraph/NodeFx/CCloudsNodeFx.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/KGlobal.h"
#include "K/KModules/KGL/Geometry/CGeometry.h"
#include "K/KModules/KGL/KTestNodeFx.h"
#include "K/KModules/KGL/Main/CScreen.h"
#include "K/KModules/KGL/SceneGraph/NodeFx/CKRainNodeFx.h"
#include "K/KModules/KGL/SceneGraph/NodeFx/CTrailNodeFx.h"
#include "SceneLib/plugin/ptank/LpPTank.h"
#include "SceneLib/src/LwCamera.h"
#include "SceneLib/src/LwFrame.h"
#include "SceneLib/world/LpClump.h"
#include "SceneLib/world/LpGeometry.h"

namespace
{
// Tests the clouds by replaying the random generator, by comparing presets byte for byte and by
// reading the tank back after an update. CloudsPreset makes a preset with float words that count
// up, CloudsFile turns it into a record, and CloudsSame compares two of them. The kind check here
// is shared with the rain and trail nodes: it asks a whole range of idents, then makes the class
// through the factory, alone and as an array. Each test sets up a kgl::CGraphicWorld before it
// makes a node.
template <class T>
void CloudsCheckKinds(unsigned a_uOwn)
{
    T node;
    unsigned const auKinds[] = {a_uOwn, 1291, 331, 587, 523, 203, 12};
    // Sweeping the whole range also catches a node that claims a kind it should not have, which
    // asking the listed kinds alone would miss.
    for (unsigned u = 0; u < 4096; ++u)
    {
        bool const bListed = std::find(std::begin(auKinds), std::end(auKinds), u) != std::end(auKinds);
        EXPECT_EQ(node.IsKindOfClass(u), bListed) << a_uOwn << " asked " << u;
    }
    EXPECT_EQ(T::c_uIdent, a_uOwn);
    T* pMade = KCreateClassAs<T>(a_uOwn);
    ASSERT_NE(pMade, nullptr) << a_uOwn << " registered with the factory";
    KDeleteClass(pMade);
    unsigned short uSize = 0;
    // The array form reports the size of one element through uSize, which must match the full
    // class and not a base of it.
    IKBaseClass* pArray = KTCreateArrayClass<T>(2, &uSize);
    ASSERT_NE(pArray, nullptr);
    EXPECT_EQ(uSize, sizeof(T));
    KTDeleteArrayClass<T>(pArray);
}

// Neighbouring float words differ by one, so a shifted or swapped word shows up in a comparison:
// a_fFirst 2 gives 2, 3 and so on up to 9.
SCloudsWeatherPreset CloudsPreset(float a_fFirst)
{
    SCloudsWeatherPreset p;
    // Walks the eight floats from m_fHeight on as one array, which holds while they stay adjacent
    // at the front of the preset.
    float* pWords = &p.m_fHeight;
    for (int i = 0; i < 8; ++i)
    {
        pWords[i] = a_fFirst + float(i);
    }
    p.m_ui32Clusters = 3;
    p.m_ui32PerCluster = 4;
    p.m_ui32PerClusterSpread = 2;
    std::memcpy(p.m_au8ColorPlusX, "\xC8\x64\x00\xFF", 4);
    std::memcpy(p.m_au8ColorMinusX, "\x00\x64\xC8\x80", 4);
    return p;
}

// The clouds' record: node part, half width, setting word, the preset in
// its three runs, and for type 0 the geometry handle.
kwn::Bytes CloudsFile(SCloudsWeatherPreset const& a_Preset, bool a_bHandle, IKSerializable* a_pGeometry = nullptr)
{
    // The half width is not set here, so the value the load test expects comes from the test
    // helpers.
    kgl::SCloudsFile data;
    data.m_u32Setting = 0x55;
    data.m_Preset = a_Preset;
    data.m_pGeometry = a_pGeometry;
    // The node part has to come first because Load hands the file to CNode::Load before it reads a
    // cloud field.
    return kgl::FxWrite([&](IKFile* f) { return kgl::WriteTestNodePart(f, 0) && kgl::WriteTestCloudsPart(f, data, a_bHandle); });
}

bool CloudsSame(SCloudsWeatherPreset const& a_A, SCloudsWeatherPreset const& a_B)
{
    // A byte comparison works because the preset is 13 four-byte members in 52 bytes, with no
    // padding that could differ.
    return std::memcmp(&a_A, &a_B, sizeof a_A) == 0;
}
}  // namespace

TEST(CCloudsNodeFxTest, WeatherNodesAnswerExactlyTheirKinds)
{
    kgl::CGraphicWorld w;
    // 2123 is 33 x 64 + 11, from the pair (11, 33) the clouds are registered with.
    CloudsCheckKinds<CCloudsNodeFx>(2123);
    CloudsCheckKinds<CKRainNodeFx>(1995);
    CloudsCheckKinds<CTrailNodeFx>(1739);
}

TEST(CCloudsNodeFxTest, ClusterParticleCountsStayBetweenOneAndTen)
{
    struct SCase
    {
        uint32_t m_u32Base, m_u32Spread, m_u32Q, m_u32Want;
    };
    // The last row would come out as 1 if the base were read as a signed 32-bit number, since
    // 0xFFFFFFFF would then be -1.
    SCase const aCases[] = {
        {15, 0, 0, 10},           // 15
        {1, 3, 0, 1},             // -2
        {4, 2, 0x8000, 4},        // 4 - 2 + 2
        {4, 2, 0xFFFF, 5},        // 4 - 2 + trunc(3.99994)
        {2, 2, 0, 1},             // 0
        {0, 0xFFFFFFFFu, 0, 1},   // hugely negative
        {0xFFFFFFFFu, 0, 0, 10},  // no wrap to a small count
    };
    for (SCase const& c : aCases)
    {
        EXPECT_EQ(CCloudsNodeFx::ClusterParticleCount(c.m_u32Base, c.m_u32Spread, c.m_u32Q), c.m_u32Want)
            << c.m_u32Base << " " << c.m_u32Spread << " " << c.m_u32Q;
    }
    // The same through a cluster: the count is the first value drawn.
    kgl::CGraphicWorld w;
    CCloudsNodeFx clouds;
    // The spread is still 0 here, so the draw has no influence: 15 is cut to 10 whatever q is.
    clouds.m_Current.m_ui32PerCluster = 15;
    clouds.CreateRandomCluster(0, false, true);
    EXPECT_EQ(clouds.m_aClusters[0].m_ui32Count, 10u);
    clouds.m_Current.m_ui32PerCluster = 1;
    clouds.m_Current.m_ui32PerClusterSpread = 3;
    // The first q below 0x5555 keeps 1 - 3 + trunc(6q / 65536) at -2 or -1:
    // the cluster is made right before it is drawn.
    std::srand(1);
    // Counts the draws up to and including the first q that is small enough.
    uint32_t q = 0;
    uint32_t uDraws = 0;
    do
    {
        q = KRand() & 0xFFFF;
        ++uDraws;
    } while (q >= 0x5555);
    // Seeding again and throwing away uDraws - 1 values puts that q next in line. If the third
    // draw was the first to fit, two are dropped and CreateRandomCluster takes the third for its
    // count.
    std::srand(1);
    for (uint32_t i = 1; i < uDraws; ++i)
    {
        KRand();
    }
    clouds.CreateRandomCluster(1, false, false);
    EXPECT_EQ(clouds.m_aClusters[1].m_ui32Count, 1u);
    // A cluster made invisible starts with alpha 0 but still has its particles.
    EXPECT_EQ(clouds.m_aClusters[1].m_fAlpha, 0.0f);
}

TEST(CCloudsNodeFxTest, AClusterDrawsItsCentreThenEachParticleInOrder)
{
    kgl::CGraphicWorld w;
    CCloudsNodeFx clouds;
    clouds.m_fHalfWidth = 40.0f;
    clouds.m_Current.m_fCentreSpread = 6.0f;
    // With a spread of 0 the count is 2 for any draw, though the draw is still used up.
    clouds.m_Current.m_ui32PerCluster = 2;
    // Written out again here so that the expected values do not come from the code under test.
    auto Signed = [] { return 1.0f - 2.0f * float(KRand() & 0xFFFF) / 65535.0f; };
    // Both ways are needed because the edge case skips the draw for x, and y, z and the particles
    // then take values one draw earlier in the sequence.
    for (bool bAtEdge : {false, true})
    {
        std::srand(9);
        KRand();  // the count
        float const fX = bAtEdge ? -40.0f : Signed() * 40.0f;
        float const fY = Signed() * 6.0f;
        float const fZ = Signed() * 40.0f;
        float afParticle[2][6];
        for (auto& p : afParticle)
        {
            for (int k = 0; k < 4; ++k)
            {
                p[k] = Signed();  // size, then x, y, z
            }
            p[4] = (KRand() & 0x8000) ? 0.5f : 0.0f;
            p[5] = (KRand() & 0x8000) ? 0.5f : 0.0f;
        }
        // The same seed as for the expected values, so the cluster sees the same sequence from its
        // count on.
        std::srand(9);
        // 99 is the last valid index; index 100 is tried further down.
        clouds.CreateRandomCluster(99, bAtEdge, true);
        CCloudsNodeFx::SCluster const& c = clouds.m_aClusters[99];
        EXPECT_EQ(c.m_ui32Count, 2u);
        EXPECT_EQ(c.m_fAlpha, 1.0f);
        EXPECT_FLOAT_EQ(c.m_afCentre[0], fX) << bAtEdge;
        EXPECT_FLOAT_EQ(c.m_afCentre[1], fY) << bAtEdge;
        EXPECT_FLOAT_EQ(c.m_afCentre[2], fZ) << bAtEdge;
        for (int j = 0; j < 2; ++j)
        {
            CCloudsNodeFx::SParticle const& p = c.m_aParticles[j];
            // Listed in the order of the draws, not in the order of the members, to line up with
            // afParticle.
            float const afGot[6] = {p.m_fSize, p.m_afOffset[0], p.m_afOffset[1], p.m_afOffset[2], p.m_fU, p.m_fV};
            for (int k = 0; k < 6; ++k)
            {
                EXPECT_FLOAT_EQ(afGot[k], afParticle[j][k]) << j << " " << k;
            }
        }
    }
    // The copy of the last cluster shows that a call with index 100 neither writes to it nor
    // redirects to it.
    CCloudsNodeFx::SCluster const before = clouds.m_aClusters[99];
    clouds.CreateRandomCluster(100, false, true);  // ignored: nothing past the 100 clusters
    EXPECT_EQ(std::memcmp(&before, &clouds.m_aClusters[99], sizeof before), 0);
}

TEST(CCloudsNodeFxTest, PresetCallsOfTheWeather)
{
    kgl::CGraphicWorld w;
    CCloudsNodeFx clouds;
    SCloudsWeatherPreset const base = CloudsPreset(1.0f);
    clouds.SetPreset(&base);
    EXPECT_TRUE(CloudsSame(clouds.m_Base, base) && CloudsSame(clouds.m_Current, base));
    EXPECT_EQ(clouds.m_fBlend, 1.0f);

    // Off still rebuilds the clusters and hides the node.
    clouds.m_Current = CloudsPreset(7.0f);
    // A changed current preset and an unfinished blend give ActivateClouds something to put back.
    clouds.m_fBlend = 0.25f;
    clouds.ActivateClouds(false);
    EXPECT_TRUE(CloudsSame(clouds.m_Current, base)) << "back on the base preset";
    EXPECT_EQ(clouds.m_fBlend, 1.0f);
    EXPECT_EQ(clouds.m_ui32ClusterCount, 3u);
    EXPECT_EQ(clouds.m_ui32WantedClusters, 3u);
    // Base 4 and spread 2 give 2 to 5 particles: 4 - 2 + 0 at the lowest draw, 4 - 2 + 3 at the
    // highest.
    EXPECT_GE(clouds.m_aClusters[2].m_ui32Count, 2u);
    // Relies on the constructor having zeroed the clusters, since index 3 was never rolled.
    EXPECT_EQ(clouds.m_aClusters[3].m_ui32Count, 0u) << "only the preset's clusters";
    EXPECT_TRUE(clouds.IsHidden());
    EXPECT_EQ(clouds.m_ui8Flags & 1, 0);
    clouds.ActivateClouds(true);
    EXPECT_FALSE(clouds.IsHidden());
    EXPECT_EQ(clouds.m_ui8Flags & 1, 1);

    // Values that CloudsPreset(20) does not contain, so a target that took over the new sizes
    // would be noticed.
    clouds.m_Target.m_fSizeBase = -3.0f;
    clouds.m_Target.m_fSizeSpread = -4.0f;
    clouds.m_fBlend = 0.3f;
    SCloudsWeatherPreset const next = CloudsPreset(20.0f);
    clouds.ChangePreset(&next, 0.0f);
    // A duration of 0 is raised to 0.01, and 1 / 0.01 is 100.
    EXPECT_FLOAT_EQ(clouds.m_fBlendSpeed, 100.0f);
    // 1 - 0.3: the blend is mirrored when the target changes.
    EXPECT_FLOAT_EQ(clouds.m_fBlend, 0.7f);
    EXPECT_EQ(clouds.m_Target.m_fSizeBase, -3.0f) << "words 2 and 3 kept";
    EXPECT_EQ(clouds.m_Target.m_fSizeSpread, -4.0f);
    SCloudsWeatherPreset want = next;
    want.m_fSizeBase = -3.0f;
    want.m_fSizeSpread = -4.0f;
    EXPECT_TRUE(CloudsSame(clouds.m_Target, want));
    EXPECT_TRUE(CloudsSame(clouds.m_Current, base)) << "the current preset is not blended";
    clouds.m_fBlend = 1.5f;
    clouds.ChangePreset(&next, 4.0f);
    // 1 - 1.5 is negative and is raised to 0.
    EXPECT_EQ(clouds.m_fBlend, 0.0f);
    EXPECT_FLOAT_EQ(clouds.m_fBlendSpeed, 0.25f);

    // Three clusters were wanted since ActivateClouds: 3 - 2 leaves 1, and one more leaves 0.
    clouds.AskRemoveLastClusters(2);
    EXPECT_EQ(clouds.m_ui32WantedClusters, 1u);
    clouds.AskRemoveLastClusters(1);
    EXPECT_EQ(clouds.m_ui32WantedClusters, 0u);
    clouds.Destroy();
}

TEST(CCloudsNodeFxTest, LoadReadsTheHandleForTypeZeroOnlyAndSaveWritesNoCloudField)
{
    kgl::CGraphicWorld w;
    SCloudsWeatherPreset const preset = CloudsPreset(2.0f);
    CGeometry geometry;
    // Type 1 stands for the records without a geometry handle.
    for (ESerializationType eType : {eSerializationLevel, ESerializationType(1)})
    {
        CCloudsNodeFx clouds;
        kwn::Bytes const bytes = CloudsFile(preset, eType == eSerializationLevel, &geometry);
        CFileInMem block;
        block.Create(const_cast<uint8_t*>(bytes.data()), unsigned(bytes.size()));
        CKFileMem file;
        ASSERT_TRUE(file.Open(reinterpret_cast<char const*>(&block), IKFile::eOpenRead, nullptr));
        ASSERT_EQ(clouds.Load(&file, eType), 1) << eType;
        // Bytes left over would mean that Load and the record disagree on whether the handle is
        // there.
        EXPECT_EQ(KFileBytesLeft(&file), 0u) << eType << ": every byte read, none past";
        EXPECT_EQ(clouds.m_pParticleGeometry, eType == eSerializationLevel ? &geometry : nullptr);
        EXPECT_EQ(clouds.m_fHalfWidth, 50.0f);
        EXPECT_EQ(clouds.m_ui32SettingWord, 0x55u);
        EXPECT_TRUE(CloudsSame(clouds.m_Base, preset) && CloudsSame(clouds.m_Current, preset) &&
                    CloudsSame(clouds.m_Target, preset));
        // Each named word where the file puts it: words 0 to 7 are 2 to 9.
        SCloudsWeatherPreset const& b = clouds.m_Base;
        float const afNamed[8] = {b.m_fHeight,   b.m_fCentreSpread, b.m_fSizeBase, b.m_fSizeSpread,
                                  b.m_fSpreadXZ, b.m_fSpreadY,      b.m_fUnused,   b.m_fRotation};
        for (int i = 0; i < 8; ++i)
        {
            EXPECT_EQ(afNamed[i], 2.0f + float(i)) << "word " << i;
            // Found from the end of the record: the preset is the last 52 bytes, followed by 8
            // bytes of handle in the level form only.
            size_t const uPreset = bytes.size() - 52 - (eType == eSerializationLevel ? 8 : 0);
            uint8_t au8Word[4];
            std::memcpy(au8Word, bytes.data() + uPreset + 4 * i, 4);
            // Comparing with the raw bytes ties each member name to its place in the file, which a
            // mere round trip would not show.
            EXPECT_EQ(std::memcmp(au8Word, &afNamed[i], 4), 0) << "word " << i << " at its place in the file";
        }
        EXPECT_EQ(b.m_ui32Clusters, 3u);
        EXPECT_EQ(b.m_ui32PerCluster, 4u);
        EXPECT_EQ(b.m_ui32PerClusterSpread, 2u);
        EXPECT_EQ(b.m_au8ColorPlusX[0], 0xC8);
        EXPECT_EQ(b.m_au8ColorMinusX[2], 0xC8);
        EXPECT_EQ(b.m_au8ColorMinusX[3], 0x80);
        EXPECT_EQ(clouds.m_fBlend, 1.0f);
        EXPECT_EQ(clouds.m_fBlendSpeed, 0.0f);
        EXPECT_EQ(clouds.m_ui8Flags, 0);
        // The node part only, and the node part writes nothing.
        EXPECT_EQ(kgl::FxWrite([&](IKFile* f) { return clouds.Save(f, eType) == 1; }), kwn::Bytes());
        clouds.Destroy();
    }
    // A handle of another kind, or a record cut short, fails.
    CCloudsNodeFx wrongKind;
    CSGLeaf leaf;
    // The leaf is a valid object, but not a CGeometry, so the typed reference refuses it after the
    // other fields have been read.
    EXPECT_EQ(kgl::FxRead(CloudsFile(preset, true, &leaf),
                          [&](IKFile* f) { return wrongKind.Load(f, eSerializationLevel); }),
              0);
    // Without a handle the last byte belongs to the second colour, so the cut makes the final read
    // of the preset come up short.
    kwn::Bytes cut = CloudsFile(preset, false);
    cut.resize(cut.size() - 1);
    CCloudsNodeFx shortFile;
    EXPECT_EQ(kgl::FxRead(cut, [&](IKFile* f) { return shortFile.Load(f, ESerializationType(1)); }), 0);
    wrongKind.Destroy();
    shortFile.Destroy();
}

TEST(CCloudsNodeFxTest, ParticlesAreWrittenAroundTheMainCamera)
{
    kgl::CGraphicWorld w;
    w.m_Graphic.Update(nullptr);
    // Taken through the same calls as in ParticlesUpdate, so the expected positions are relative
    // to wherever the camera stands.
    CVector3 const vCamera(LwFrameGetLTM(LwCameraGetFrame(g_spLwCamera))->pos);
    CGeometry geometry;
    // Three sprites for four particles: the fourth is left out.
    geometry.m_pAtomic = LpPTankAtomicCreate(3, lpPTANKDFLAGPOSITION | lpPTANKDFLAGPRTCOLOR | lpPTANKDFLAGSIZE |
                                                    lpPTANKDFLAGVTX2TEXCOORDS,
                                             0);
    CCloudsNodeFx clouds;
    clouds.m_pParticleGeometry = &geometry;
    clouds.m_fHalfWidth = 10.0f;
    SCloudsWeatherPreset& p = clouds.m_Current;
    // Fills the colours; the float words that ParticlesUpdate reads are then set one by one to
    // easy numbers.
    p = CloudsPreset(0.0f);
    p.m_fHeight = 100.0f;
    p.m_fSizeBase = 4.0f;
    p.m_fSizeSpread = 2.0f;
    p.m_fSpreadXZ = 3.0f;
    p.m_fSpreadY = 5.0f;
    p.m_fRotation = 3.14159265f / 2.0f;  // sin 1, cos 0
    // The clusters are filled by hand, so the count is set directly instead of through
    // ActivateClouds, which would roll them.
    clouds.m_ui32ClusterCount = 2;
    CCloudsNodeFx::SCluster& c = clouds.m_aClusters[0];
    c = {{5.0f, 7.0f, -2.0f}, 0.5f, 2, {}};
    // Only the second particle has offsets, a size and a u, which is why the checks below look at
    // slot 1.
    c.m_aParticles[1] = {{1.0f, -1.0f, 0.5f}, 0.5f, 0.5f, 0.0f};
    clouds.m_aClusters[1] = c;

    clouds.ParticlesUpdate();
    LpPTankPiece positions = {}, sizes = {}, uvs = {}, colors = {};
    ASSERT_TRUE(LpPTankAtomicLock(geometry.m_pAtomic, &positions, lpPTANKDFLAGPOSITION, lpPTANKLOCKFORWRITE));
    ASSERT_TRUE(LpPTankAtomicLock(geometry.m_pAtomic, &sizes, lpPTANKDFLAGSIZE, lpPTANKLOCKFORWRITE));
    ASSERT_TRUE(LpPTankAtomicLock(geometry.m_pAtomic, &uvs, lpPTANKDFLAGVTX2TEXCOORDS, lpPTANKLOCKFORWRITE));
    ASSERT_TRUE(LpPTankAtomicLock(geometry.m_pAtomic, &colors, lpPTANKDFLAGPRTCOLOR, lpPTANKLOCKFORWRITE));
    auto At = [](LpPTankPiece const& a_Piece, uint32_t a_u) {
        return static_cast<uint8_t*>(a_Piece.data) + size_t(a_Piece.stride) * a_u;
    };
    // Slot 1 is the second particle of the first cluster.
    LwV3d const& pos = *reinterpret_cast<LwV3d*>(At(positions, 1));
    // x = Cx + cx sin a + cz cos a + ox s, y = Cy + h + cy + oy t, z = Cz + cx cos a - cz sin a + oz s
    EXPECT_NEAR(pos.x, vCamera.x + 5.0f + 3.0f, 1e-4);
    EXPECT_NEAR(pos.y, vCamera.y + 100.0f + 7.0f - 5.0f, 1e-4);
    EXPECT_NEAR(pos.z, vCamera.z + 2.0f + 1.5f, 1e-4);
    LwV2d const& size = *reinterpret_cast<LwV2d*>(At(sizes, 1));
    // Base 4 plus 0.5 times the spread of 2.
    EXPECT_FLOAT_EQ(size.x, 5.0f);
    EXPECT_FLOAT_EQ(size.y, 5.0f);
    LwTexCoords const* pUv = reinterpret_cast<LwTexCoords*>(At(uvs, 1));
    EXPECT_EQ(pUv[0].u, 0.5f);
    EXPECT_EQ(pUv[0].v, 0.0f);
    // The second corner lies half a texture further in u and v.
    EXPECT_EQ(pUv[1].u, 1.0f);
    EXPECT_EQ(pUv[1].v, 0.5f);
    // m = (10 + 5) / 20 = 0.75 of the +x colour; alpha (0.25 128 + 0.75 255) x 0.5
    uint8_t const* pColor = At(colors, 1);
    // Red is 0.75 x 200 and blue 0.25 x 200. Alpha is cut twice: 223.25 becomes 223, and half of
    // that, 111.5, becomes 111.
    EXPECT_EQ(pColor[0], 150);
    EXPECT_EQ(pColor[1], 100);
    EXPECT_EQ(pColor[2], 50);
    EXPECT_EQ(pColor[3], 111);
    // The second cluster's first particle fills the last sprite.
    LwV3d const& last = *reinterpret_cast<LwV3d*>(At(positions, 2));
    // This particle has no offset, so its x is the cluster centre alone.
    EXPECT_NEAR(last.x, vCamera.x + 5.0f, 1e-4);
    LpPTankAtomicUnlock(geometry.m_pAtomic);
    // The node drops its pointer before either object is destroyed; the geometry is a local of
    // this test.
    clouds.m_pParticleGeometry = nullptr;
    clouds.Destroy();
    geometry.Destroy();
}
