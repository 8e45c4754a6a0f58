/*
 * Checks the height map from several sides: interpolation over its tiles, the clamping setters,
 * the text and binary stored forms, and the 3D editor adapters. The tests share a one-tile ramp
 * whose four heights differ, so a swapped index or axis changes a result. The storage tests save a
 * map to text held in memory, edit that text or load it as it stands, and compare the loaded grid
 * with its heights. One rule recurs throughout: a map of X by Z tiles holds (X + 1) * (Z + 1)
 * heights, x running fastest.
 */
#include "Common/Math/qHeightMap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "Common/Math/qImRenderer_testutil.h"
#include "Common/Math/qOBox3.h"
#include "Common/Reflection/qMetaClass.h"
#include "Common/Serialization/qBinaryLoader.h"
#include "Common/Serialization/qBinarySaver.h"
#include "Common/Serialization/qTextLoader.h"
#include "Common/Serialization/qTextSaver.h"

namespace
{
// One tile of size 2, heights 0, 1, 2, 3 at (0, 0), (1, 0), (0, 1), (1, 1).
qCHeightMap HeightMapTest_Ramp()
{
    qCHeightMap o(qCVec2(2.0f, 2.0f), qCUInt2(1, 1));
    for (unsigned int u = 0; u < 4; ++u)
        o.m_vfHeights[u] = static_cast<float>(u);
    return o;
}

// A failed save is recorded by the EXPECT but does not stop the caller, which then goes on with
// whatever text the stream holds.
std::string HeightMapTest_SaveText(qCHeightMap& a_ro)
{
    qCMemoryTextStream oStream;
    qCTextSaver oSaver;
    EXPECT_TRUE(oSaver.Open(oStream) && oSaver.ProcessObjectAndPointers(a_ro, "Object"));
    return oStream.m_sContent.m_sz;
}

// Returns the loader's verdict instead of asserting it, because the malformed cases expect false.
// Processing is not attempted when Open fails.
bool HeightMapTest_LoadText(std::string const& a_s, qCHeightMap& a_ro)
{
    qCMemoryTextStream oStream;
    oStream.m_sContent = a_s.c_str();
    qCTextLoader oLoader;
    return oLoader.Open(oStream) && oLoader.ProcessObjectAndPointers(a_ro, "Object");
}

// Replaces the first occurrence only. A pattern that is absent fails the test, so a change in the
// text format cannot leave a case running on unedited text unnoticed.
std::string HeightMapTest_Replace(std::string s, std::string const& a_sFrom, std::string const& a_sTo)
{
    size_t const u = s.find(a_sFrom);
    EXPECT_NE(u, std::string::npos) << a_sFrom << " in\n" << s;
    if (u != std::string::npos)
        s.replace(u, a_sFrom.size(), a_sTo);
    return s;
}

// The subject refers to the caller's map and holds no copy: the Move calls in EditorAdapters
// change that very map. The map must therefore outlive the subject. The index selects a height for
// the point adapters; the tests of the whole-map adapters pass 0.
qCSubject HeightMapTest_Subject(qCHeightMap& a_ro, unsigned int a_uIndex)
{
    qCSubject o;
    o.m_oValue.Construct(&a_ro, *qCTRegisterClass<qCHeightMap>::ms_pMetaClass, false);
    o.m_uIndex = a_uIndex;
    return o;
}
} // namespace

// The middle of the ramp's tile weighs all four heights equally: (0 + 1 + 2 + 3) / 4 = 1.5. Along
// x the height rises 1 over 2 units, along z 2 over 2, hence the slope (0.5, 1). The normal is
// (-0.5, 1, -1) divided by its length 1.5.
TEST(qCHeightMap, InterpolatesHeightSlopeAndNormal)
{
    qCHeightMap const o = HeightMapTest_Ramp();
    qCHeightMapPosition p;
    // False means the point lies on the map; the position is filled in either way.
    EXPECT_FALSE(o.UpdatePosition(p, qCVec2(1.0f, 1.0f)));
    EXPECT_FLOAT_EQ(o.ComputeHeight(p), 1.5f);
    EXPECT_EQ(o.ComputeSlope(p), qCVec2(0.5f, 1.0f));
    qCVec3 const n = o.ComputeNormal(p);
    EXPECT_NEAR(n.m_fX, -1.0f / 3.0f, 1e-6f);
    EXPECT_NEAR(n.m_fY, 2.0f / 3.0f, 1e-6f);
    EXPECT_NEAR(n.m_fZ, -2.0f / 3.0f, 1e-6f);
    EXPECT_EQ(o.ComputePositionXZ(p), qCVec2(1.0f, 1.0f));

    // With no heights set the map is level, so the tangents must be exactly the x and z axes and
    // the normal exactly +Y, wherever in a tile the point falls.
    qCHeightMap const oFlat(qCVec2(1.0f, 1.0f), qCUInt2(3, 3));
    qCVec3 vTx, vTz;
    oFlat.UpdatePosition(p, qCVec2(1.3f, 2.2f));
    oFlat.ComputeTangents(p, vTx, vTz);
    EXPECT_EQ(oFlat.ComputeSlope(p), qCVec2(0.0f, 0.0f));
    EXPECT_EQ(vTx, qCVec3(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(vTz, qCVec3(0.0f, 0.0f, 1.0f));
    EXPECT_EQ(oFlat.ComputeNormal(p), qCVec3(0.0f, 1.0f, 0.0f));
}

TEST(qCHeightMap, PositionEdgeCases)
{
    // Three by two tiles have 4 x 3 = 12 heights. A point off the map is still given a valid tile
    // and ratio, each axis clamped by itself: x = -4 becomes tile 0 with ratio 0, while z = 1.5
    // keeps tile 1 and ratio 0.5. The far edge counts as outside and is expressed as ratio 1 of
    // the last tile, not ratio 0 of a tile beyond it.
    qCHeightMap const o(qCVec2(1.0f, 1.0f), qCUInt2(3, 2));
    struct
    {
        char const* m_szName;
        qCVec2 m_vXZ;
        bool m_bOutside;
        uint32_t m_uTileX, m_uTileZ;
        float m_fRatioX, m_fRatioZ;
    } const aCases[] = {
        {"inside", {1.25f, 0.5f}, false, 1, 0, 0.25f, 0.5f},
        {"on the far edge", {3.0f, 2.0f}, true, 2, 1, 1.0f, 1.0f},
        {"just inside the far edge", {2.999999f, 1.5f}, false, 2, 1, 0.999999f, 0.5f},
        {"outside on x only", {-4.0f, 1.5f}, true, 0, 1, 0.0f, 0.5f},
        {"NaN is outside at the low edge", {std::nanf(""), 0.5f}, true, 0, 0, 0.0f, 0.5f},
    };
    for (auto const& c : aCases)
    {
        qCHeightMapPosition p;
        EXPECT_EQ(o.UpdatePosition(p, c.m_vXZ), c.m_bOutside) << c.m_szName;
        EXPECT_EQ(p.m_uTileX, c.m_uTileX) << c.m_szName;
        EXPECT_EQ(p.m_uTileZ, c.m_uTileZ) << c.m_szName;
        EXPECT_NEAR(p.m_fRatioX, c.m_fRatioX, 1e-5f) << c.m_szName;
        EXPECT_NEAR(p.m_fRatioZ, c.m_fRatioZ, 1e-5f) << c.m_szName;
        // Callers read heights through the stored indices without a further check, so even a
        // clamped position must stay in range. The last point of this map has index 2 * 4 + 3 = 11
        // of 12.
        EXPECT_LT(p.m_uIndex11, o.m_vfHeights.GetLength()) << c.m_szName;
    }
    // A tile size that makes u round up to the count just inside the edge.
    qCHeightMap oTiny(qCVec2(0.1f, 0.1f), qCUInt2(3, 1));
    oTiny.m_v2Size.m_fX = 0.30000001f;
    qCHeightMapPosition p;
    oTiny.UpdatePosition(p, qCVec2(0.3f, 0.05f));
    EXPECT_EQ(p.m_uTileX, 2u);
    EXPECT_LT(p.m_uIndex11, oTiny.m_vfHeights.GetLength());
}

TEST(qCHeightMap, SettersClampAndReset)
{
    qCHeightMap o(qCVec2(1.0f, 1.0f), qCUInt2(2, 2));
    // A count of 0 is raised to 1 on both axes, which leaves 2 x 2 points, and the second argument
    // fills the new heights. The extent follows the count: 1 tile of size 1, where it was 2.
    o.SetTilesCount(qCUInt2(0, 0), 7.0f);
    EXPECT_EQ(o.m_u2TilesCount, qCUInt2(1, 1));
    ASSERT_EQ(o.m_vfHeights.GetLength(), 4u);
    EXPECT_EQ(o.m_vfHeights[3], 7.0f);
    EXPECT_EQ(o.m_v2Size, qCVec2(1.0f, 1.0f));
    // Only the x size is raised, to the lower limit of 0.1; 5 passes unchanged. The extent is
    // recomputed at once from tile size times count.
    o.SetTileSize(qCVec2(0.0f, 5.0f));
    EXPECT_EQ(o.m_v2TileSize, qCVec2(0.1f, 5.0f));
    EXPECT_EQ(o.m_v2Size, qCVec2(0.1f, 5.0f));
    // The corner is an offset on every point. The heights are all 7, so the box is flat at y = 1 +
    // 7 = 8 and runs from the corner to (10 + 0.1, 20 + 5) in x and z. Point 3, the last one, is
    // its far end.
    o.m_v3Corner = qCVec3(10.0f, 1.0f, 20.0f);
    qCBox3 b;
    o.ComputeBoundingBox(b);
    EXPECT_EQ(b, qCBox3(qCVec3(10.0f, 8.0f, 20.0f), qCVec3(10.1f, 8.0f, 25.0f)));
    EXPECT_EQ(o.GetPoint(3u), qCVec3(10.1f, 8.0f, 25.0f));
    // An object made through the reflection data must be a usable map by itself: 4 x 4 tiles of
    // size 1 with 5 x 5 = 25 heights. It is given back through the same metaclass that created it.
    qCHeightMap* const pReflected = static_cast<qCHeightMap*>(qCTRegisterClass<qCHeightMap>::ms_pMetaClass->CreateObject());
    ASSERT_NE(pReflected, nullptr);
    EXPECT_EQ(pReflected->m_vfHeights.GetLength(), 25u);
    EXPECT_EQ(pReflected->m_v2Size, qCVec2(4.0f, 4.0f));
    qCTRegisterClass<qCHeightMap>::ms_pMetaClass->DestroyObject(pReflected);
}

TEST(qCHeightMap, StoresARawBlockAndReadsMinorZeroVectors)
{
    qCHeightMap oSaved = HeightMapTest_Ramp();
    oSaved.m_v3Corner = qCVec3(1.0f, 2.0f, 3.0f);
    std::string const sText = HeightMapTest_SaveText(oSaved);
    EXPECT_NE(sText.find("Bytes"), std::string::npos);
    // Starts from a different grid of 36 heights, so the values checked below can only come from
    // the stored text.
    qCHeightMap oLoaded(qCVec2(1.0f, 1.0f), qCUInt2(5, 5));
    ASSERT_TRUE(HeightMapTest_LoadText(sText, oLoaded));
    EXPECT_EQ(oLoaded.m_vfHeights.GetLength(), 4u);
    EXPECT_EQ(oLoaded.m_vfHeights[3], 3.0f);
    EXPECT_EQ(oLoaded.m_v3Corner, qCVec3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(oLoaded.m_v2Size, qCVec2(2.0f, 2.0f));
    // Saving again gives the same file.
    EXPECT_EQ(HeightMapTest_SaveText(oLoaded), sText);
}

TEST(qCHeightMap, MalformedStoredMapsAreRefusedOrMendedWholeOrNotAtAll)
{
    qCHeightMap oSaved = HeightMapTest_Ramp();
    // The ramp's extent and its tile size are both stored as 2, 2. The tile size case below
    // therefore includes the "u|=" that follows in its pattern, which picks the pair directly
    // before the tile counts.
    std::string const sText = HeightMapTest_SaveText(oSaved);
    // Runs from the marker to the end of the text, closing brace included, which is why the
    // replacement vectors below end in a brace of their own.
    std::string const sBlock = sText.substr(sText.find("// typeof(qCTVector<t_Object>)"));
    // The refused cases leave the last two fields empty, since the loop does not read them. Two
    // tiles by one need 3 * 2 = 6 heights where 4 are stored; a count of 4294967295 plus 1 wraps
    // to 0 in 32 bits, so a plain product would not reveal it. The mended cases all end as one
    // tile with the ramp's four heights.
    struct
    {
        char const* m_szName;
        std::string m_sFile;
        bool m_bLoads;
        qCUInt2 m_u2Count;
        qCVec2 m_vTileSize;
    } const aCases[] = {
        {"more tiles than heights", HeightMapTest_Replace(sText, "u|=1\nu|=1\n", "u|=2\nu|=1\n"), false, {}, {}},
        {"a count of 2^32 - 1", HeightMapTest_Replace(sText, "u|=1\nu|=1\n", "u|=4294967295\nu|=4294967295\n"), false, {}, {}},
        {"a height count past 2^24", HeightMapTest_Replace(sText, "u|=4\n", "u|=16777217\n"), false, {}, {}},
        {"counts of 0 become 1", HeightMapTest_Replace(sText, "u|=1\nu|=1\n", "u|=0\nu|=0\n"), true, {1, 1}, {2.0f, 2.0f}},
        {"tile sizes of -1 and 0 become 0.1", HeightMapTest_Replace(sText, "f|=2\nf|=2\nu|=", "f|=-1\nf|=0\nu|="), true, {1, 1},
         {0.1f, 0.1f}},
        {"minor 0 heights as a float vector",
         HeightMapTest_Replace(HeightMapTest_Replace(sText, "(1.1)", "(1.0)"), sBlock,
                               "u|Vector.Length=4\nf|Vector[0]=0\nf|Vector[1]=1\nf|Vector[2]=2\nf|Vector[3]=3\n}\n"),
         true, {1, 1}, {2.0f, 2.0f}},
        {"minor 0 with too few heights",
         HeightMapTest_Replace(HeightMapTest_Replace(sText, "(1.1)", "(1.0)"), sBlock, "u|Vector.Length=1\nf|Vector[0]=0\n}\n"),
         false, {}, {}},
    };
    for (auto const& c : aCases)
    {
        // Nine heights in a 2 x 2 grid match none of the accepted results, so a load that did
        // nothing would show.
        qCHeightMap oLoaded(qCVec2(1.0f, 1.0f), qCUInt2(2, 2));
        ASSERT_EQ(HeightMapTest_LoadText(c.m_sFile, oLoaded), c.m_bLoads) << c.m_szName << "\n" << c.m_sFile;
        if (!c.m_bLoads)
        {
            // Whatever the loader leaves, the grid and its heights agree.
            EXPECT_EQ(oLoaded.m_vfHeights.GetLength(),
                      (oLoaded.m_u2TilesCount.m_uX + 1) * (oLoaded.m_u2TilesCount.m_uY + 1)) << c.m_szName;
            continue;
        }
        // Every accepted case has one tile by one, so the extent must equal the tile size, mended
        // or not.
        EXPECT_EQ(oLoaded.m_u2TilesCount, c.m_u2Count) << c.m_szName;
        EXPECT_EQ(oLoaded.m_v2TileSize, c.m_vTileSize) << c.m_szName;
        EXPECT_EQ(oLoaded.m_v2Size, c.m_vTileSize) << c.m_szName;
        ASSERT_EQ(oLoaded.m_vfHeights.GetLength(), 4u) << c.m_szName;
        EXPECT_EQ(oLoaded.m_vfHeights[3], 3.0f) << c.m_szName;
        // Minor 0 data saves again as a raw block.
        EXPECT_NE(HeightMapTest_SaveText(oLoaded).find("Bytes"), std::string::npos) << c.m_szName;
    }
}

TEST(qCHeightMap, EditorAdapters)
{
    qCHeightMap o = HeightMapTest_Ramp();
    qCRecordingImRenderer oRenderer;
    qCDebugDrawInfo oInfo;
    oInfo.m_cColor = qColors::Red;

    qCOBox3 oBox(qCMatrix4::Identity, qCBox3());
    ASSERT_TRUE(qCHeightMapPick3dAdapter().GetBoundingBox(HeightMapTest_Subject(o, 0), oBox));
    EXPECT_EQ(oBox.m_b3Box, qCBox3(qCVec3(0.0f, 0.0f, 0.0f), qCVec3(2.0f, 3.0f, 2.0f)));
    // Point 3 lies at (2, 3, 2), and its pick box reaches 0.2 to each side. Index 4 is one past
    // the last height and must be refused.
    ASSERT_TRUE(qCHeightMapPtPick3dAdapter().GetBoundingBox(HeightMapTest_Subject(o, 3), oBox));
    EXPECT_EQ(oBox.m_b3Box, qCBox3(qCVec3(1.8f, 2.8f, 1.8f), qCVec3(2.2f, 3.2f, 2.2f)));
    EXPECT_FALSE(qCHeightMapPtPick3dAdapter().GetBoundingBox(HeightMapTest_Subject(o, 4), oBox));

    // The map draws first, then the point, and the log below depends on that order. One tile gives
    // two lines along z and two along x, in white despite the red in oInfo; the point takes the
    // red, as a box reaching 0.1 around (2, 1, 0).
    qCHeightMapDraw3dAdapter().Draw(HeightMapTest_Subject(o, 0), oRenderer, oInfo);
    qCHeightMapPtDraw3dAdapter().Draw(HeightMapTest_Subject(o, 1), oRenderer, oInfo);   // not emphasised: nothing
    oInfo.m_bSecondaryEmphasis = true;
    qCHeightMapPtDraw3dAdapter().Draw(HeightMapTest_Subject(o, 1), oRenderer, oInfo);
    EXPECT_EQ(oRenderer.Log(), "LineWC (0|0|0) (0|2|2) w1 c(1 1 1 1) [WDT s1]\n"
                               "LineWC (2|1|0) (2|3|2) w1 c(1 1 1 1) [WDT s1]\n"
                               "LineWC (0|0|0) (2|1|0) w1 c(1 1 1 1) [WDT s1]\n"
                               "LineWC (0|2|2) (2|3|2) w1 c(1 1 1 1) [WDT s1]\n"
                               "AABox (1.9|0.9|-0.1) (2.1|1.1|0.1) c(1 0 0 1) [WDT s1]\n");

    // Moves are relative. The map shifts its corner by the whole vector, while a point takes only
    // the y part: 2 + 0.5 = 2.5, with both 9s ignored. GetFreedom reports the same limit by
    // leaving y as the only free axis.
    qCHeightMapMove3dAdapter().Move(HeightMapTest_Subject(o, 0), qCVec3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(o.m_v3Corner, qCVec3(1.0f, 2.0f, 3.0f));
    qCHeightMapPtMove3dAdapter const oPtMove;
    oPtMove.Move(HeightMapTest_Subject(o, 2), qCVec3(9.0f, 0.5f, 9.0f));
    EXPECT_EQ(o.m_vfHeights[2], 2.5f);
    EXPECT_EQ(o.m_v3Corner, qCVec3(1.0f, 2.0f, 3.0f));
    qCAxisFreedom const oFreedom = oPtMove.GetFreedom(HeightMapTest_Subject(o, 2));
    EXPECT_FALSE(oFreedom.m_abFree[0] || oFreedom.m_abFree[2]);
    EXPECT_TRUE(oFreedom.m_abFree[1]);
}

TEST(qCHeightMap, AHandWrittenFileReadsFieldByField)
{
    // Corner (1, 2, 3), a stored extent of (99, 98) that the grid overrides,
    // tile size (2, 4), two tiles by one, then six heights 0.5, 1 .. 3 as raw
    // little-endian floats.
    auto const fLetters = [](std::initializer_list<float> a_lf) {
        std::string s;
        for (float f : a_lf)
        {
            // The bytes are taken in the host's order, so this needs a little-endian machine to
            // match the stored form.
            unsigned char ab[4];
            std::memcpy(ab, &f, 4);
            for (unsigned char u : ab)
            {
                s += static_cast<char>('a' + (u & 15));
                s += static_cast<char>('a' + (u >> 4));
            }
        }
        return s + "z";
    };
    std::string const sFile = "//QPROJECT qCTextSaver\n//V1.12\n//FLAGS=0\n*Classes=2\n"
                              "*Class0=qCHeightMap[2376392](1.1)<[1941868]\n*Class1=qISerializable[1941868](1.0)\n"
                              "*Objects=0\nObject=C0\n{\n"
                              "f|=1\nf|=2\nf|=3\nf|=99\nf|=98\nf|=2\nf|=4\nu|=2\nu|=1\nu|=6\nBytes(bin)="
        + fLetters({0.5f, 1.0f, 1.5f, 2.0f, 2.5f, 3.0f}) + "\n}\n";
    qCHeightMap o;
    ASSERT_TRUE(HeightMapTest_LoadText(sFile, o));
    EXPECT_EQ(o.m_v3Corner, qCVec3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(o.m_v2TileSize, qCVec2(2.0f, 4.0f));
    EXPECT_EQ(o.m_u2TilesCount, qCUInt2(2, 1));
    // Two tiles of 2 and one of 4 give (4, 4), not the stored (99, 98).
    EXPECT_EQ(o.m_v2Size, qCVec2(4.0f, 4.0f));
    ASSERT_EQ(o.m_vfHeights.GetLength(), 6u);
    // The last height is 0.5 * 6 = 3, which with the corner's y of 2 gives the 5 expected of the
    // point below.
    for (unsigned int u = 0; u < 6; ++u)
        EXPECT_EQ(o.m_vfHeights[u], 0.5f * float(u + 1)) << u;
    // Point (2, 1) is height 5: x = 2 tiles of 2 past the corner, z = 1 tile of 4.
    EXPECT_EQ(o.GetPoint(qCUInt2(2, 1)), qCVec3(5.0f, 5.0f, 7.0f));
}

// Tiles are taken without bounds: a map past 4096 x 4096 tiles (past 2^24
// heights) saved to a binary file loads again whole.
TEST(qCHeightMap, ALargeMapLoadsFromABinaryFileAsItWasSaved)
{
    // 4098 x 4097 points are 16,789,506 heights, just above 2^24 = 16,777,216. Each of the two
    // maps takes about 67 MB.
    qCHeightMap oSaved(qCVec2(1.0f, 1.0f), qCUInt2(4097, 4096));
    ASSERT_GT(oSaved.m_vfHeights.GetLength(), 1u << 24);
    // The step is one more than the 4098 points of a row, so the marks move along by one column
    // per row and a shifted or repeated row would show.
    for (unsigned int u = 0; u < oSaved.m_vfHeights.GetLength(); u += 4099)
        oSaved.m_vfHeights[u] = static_cast<float>(u);
    unsigned int const uLast = oSaved.m_vfHeights.GetLength() - 1;
    // Marks the very end, which a load that stopped short would miss.
    oSaved.m_vfHeights[uLast] = -1.0f;
    qCMemoryBinaryStream oStream;
    qCBinarySaver oSaver;
    ASSERT_TRUE(oSaver.Open(oStream) && oSaver.ProcessObjectAndPointers(oSaved, "Object"));
    qCHeightMap oLoaded;
    qCBinaryLoader oLoader;
    ASSERT_TRUE(oLoader.Open(oStream) && oLoader.ProcessObjectAndPointers(oLoaded, "Object"));
    EXPECT_EQ(oLoaded.m_u2TilesCount, qCUInt2(4097, 4096));
    ASSERT_EQ(oLoaded.m_vfHeights.GetLength(), oSaved.m_vfHeights.GetLength());
    // The lengths were asserted equal above, so the comparison stays inside both buffers.
    EXPECT_EQ(std::memcmp(oLoaded.m_vfHeights.GetData(), oSaved.m_vfHeights.GetData(), size_t(uLast + 1) * 4), 0);
    EXPECT_EQ(oLoaded.m_vfHeights[uLast], -1.0f);
}
