/*
 * Checks font layout, painting, clipping, buffering and error handling of character sets without a
 * display. The device's render state and 2D draw entries are replaced by recording functions, so a
 * draw can be compared by vertices, indices and the states in force at that moment. The fixture
 * supplies the current camera, its raster and a set, and puts the device back afterwards. Text is
 * either drawn at once or gathered in the global _ltgBuffer, which several tests read directly to
 * see what is pending. Where a text is split over several draws, one CharsetProcessString call
 * over the whole text supplies the expected positions.
 */
#include "SceneLib/tool/charse/LtCharset.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "SceneLib/src/LwCamera.h"
#include "SceneLib/src/LwDevice.h"
#include "SceneLib/src/LwEngine.h"
#include "SceneLib/src/LwImageTestHost.h"

namespace {

// Stands in for the device's render states and 2D indexed draw.
struct CharsetRecorder {
    // Holds copies, because the print buffer is reused after a draw and the render states are put
    // back once it is done.
    struct Draw {
        std::vector<_LwNull2DVertex> m_vertices;
        std::vector<LwUInt16> m_indices;
        std::map<LwInt32, void *> m_states;
    };
    // The device calls plain function pointers without an object, so the records are static. They
    // outlive a test and are cleared in SetUp.
    static inline std::map<LwInt32, void *> s_states;
    static inline std::vector<Draw> s_draws;
    static LwBool Set(LwInt32 iState, void *pValue) {
        s_states[iState] = pValue;
        return 1;
    }
    // Reading a state that was never set inserts it with a null value, so even a read of an
    // unexpected state changes the map and shows up in a comparison of the whole map.
    static LwBool Get(LwInt32 iState, void *pValue) {
        *static_cast<void **>(pValue) = s_states[iState];
        return 1;
    }
    static LwBool DrawIndexed(LwInt32 iPrimType, _LwNull2DVertex *pVertices, LwInt32 iNumVertices, LwUInt16 *pIndices,
                              LwInt32 iNumIndices) {
        EXPECT_EQ(iPrimType, PrimTriList);
        s_draws.push_back({std::vector<_LwNull2DVertex>(pVertices, pVertices + iNumVertices),
                           std::vector<LwUInt16>(pIndices, pIndices + iNumIndices), s_states});
        return 1;
    }
};

// The last pixel column is 99 and the last row 59; these are the clip limits the tests expect.
constexpr LwInt32 charsetTestW = 100, charsetTestH = 60;

struct LtCharsetTest : ::testing::Test {
    LwTestEngine m_engine;
    LwCamera *m_pCamera = nullptr;
    LwRaster *m_pTarget = nullptr;
    LwRaster *m_pSet = nullptr;
    LwDevice m_savedDevice = {};
    void SetUp() override {
        ASSERT_TRUE(m_engine.m_bStart);
        // The whole device structure is saved before its entries are replaced, so TearDown can
        // restore it with one assignment.
        m_savedDevice = LwEngineInstance->m_dDevice;
        LwEngineInstance->m_dDevice.m_fpRenderStateSet = CharsetRecorder::Set;
        LwEngineInstance->m_dDevice.m_fpRenderStateGet = CharsetRecorder::Get;
        LwEngineInstance->m_dDevice.m_fpIm2DRenderIndexedPrimitive = CharsetRecorder::DrawIndexed;
        CharsetRecorder::s_states.clear();
        CharsetRecorder::s_draws.clear();
        // The seven states that printing changes start with distinct values, 101 to 120. A state
        // restored with another one's value, or not restored, is then noticed.
        for (LwInt32 s : {1, 6, 8, 9, 10, 11, 20}) {
            CharsetRecorder::s_states[s] = reinterpret_cast<void *>(intptr_t(100 + s));
        }
        m_pCamera = LwCameraCreate();
        MakeTarget(charsetTestW, charsetTestH);
        // The near plane at 0.5 makes the expected inverseCameraZ of the vertices 1 / 0.5 = 2.
        LwCameraSetNearClipPlane(m_pCamera, 0.5f);
        LwEngineInstance->m_pCurCamera = m_pCamera;
        // The set's raster is made directly because LtCharsetCreate answers null on this device.
        m_pSet = LwRasterCreate(128, 128, 0, 4 | 0x500);
        ASSERT_NE(m_pSet, nullptr);
        // Takes a code that the setup may have left, so that a later check sees the error of its
        // own call.
        LwTakeErrorCode();
    }
    // Replaces the camera's raster. Tests that print long lines call it again for a wider target,
    // so that clipping does not remove characters.
    void MakeTarget(LwInt32 iW, LwInt32 iH) {
        if (m_pTarget) {
            LwRasterDestroy(m_pTarget);
        }
        m_pTarget = LwRasterCreate(iW, iH, 0, lwRASTERTYPECAMERA);
        ASSERT_NE(m_pTarget, nullptr);
        LwCameraSetRaster(m_pCamera, m_pTarget);
    }
    // Runs for tests that never opened the print buffer too, so LtCharsetClose must accept a
    // closed one. The camera lets go of its raster before either is destroyed, and m_pSet is null
    // when the test has destroyed the set itself.
    void TearDown() override {
        LtCharsetClose();
        LwEngineInstance->m_pCurCamera = nullptr;
        LwCameraSetRaster(m_pCamera, nullptr);
        LwCameraDestroy(m_pCamera);
        LwRasterDestroy(m_pTarget);
        if (m_pSet) {
            LwRasterDestroy(m_pSet);
        }
        LwEngineInstance->m_dDevice = m_savedDevice;
    }
    // Undoes u = (texel + 0.5) / 128, so expected coordinates can be written as whole texels: 45.5
    // / 128 gives 45.
    static float Texel(float fCoord) { return fCoord * 128.0f - 0.5f; }
};

// Needs no engine: the font is built in and its layout does not depend on a raster.
TEST(LtCharsetFont, LayoutAndGlyphTable) {
    CharsetLayout layout = {};
    LwInt32 iSize = 0;
    const LwUInt8 *pBits = _ltCharsetClassicFontGet(&layout, &iSize);
    EXPECT_EQ(iSize, 128);
    // An 8 x 14 glyph sits in a 9 x 15 cell. 14 cells per row take 126 of the 128 texels, and 91
    // glyphs need 7 rows, 105 texels high. The memcmp relies on CharsetLayout being seven LwInt32
    // in this order.
    const LwInt32 aExpected[7] = {8, 14, 9, 15, 91, 14, 7};
    EXPECT_EQ(memcmp(&layout, aExpected, sizeof aExpected), 0);
    // A glyph is 15 bytes, one per cell row, and the table starts at the blank, code 32. 'A' is
    // 65, so glyph 33, at byte 495.
    const LwUInt8 aA[15] = {0, 0, 0x08, 0x1C, 0x36, 0x63, 0x63, 0x7F, 0x63, 0x63, 0x63, 0, 0, 0, 0};
    EXPECT_EQ(memcmp(pBits + 15 * (65 - 32), aA, 15), 0);
    for (LwInt32 r = 0; r < 15; ++r) {
        EXPECT_EQ(pBits[r], 0) << "the blank";
    }
    // The last row of each cell stays empty as a gap to the cell below. Apart from the blank, a
    // glyph must have at least one bit set.
    for (LwInt32 k = 0; k < 91; ++k) {
        EXPECT_EQ(pBits[15 * k + 14], 0) << k;
        if (k != 0) {
            LwInt32 iInk = 0;
            for (LwInt32 r = 0; r < 15; ++r) {
                iInk |= pBits[15 * k + r];
            }
            EXPECT_NE(iInk, 0) << "glyph " << k << " is empty";
        }
    }
    CharsetLayout other = {};
    // A zeroed raster is enough, since the description is the same for every set.
    LwRaster raster = {};
    EXPECT_EQ(LtCharsetGetDesc(&raster, &other), &raster);
    EXPECT_EQ(memcmp(&other, aExpected, sizeof aExpected), 0);
    EXPECT_EQ(LtCharsetGetDesc(nullptr, &other), nullptr);
    EXPECT_EQ(LtCharsetGetDesc(&raster, nullptr), nullptr);
}

TEST_F(LtCharsetTest, CreateIsRefusedByTheNullDeviceAndNullsAreReported) {
    const LwRGBA white = {255, 255, 255, 255}, black = {0, 0, 0, 255};
    EXPECT_EQ(LtCharsetCreate(&white, &black), nullptr);
    // The refused creation may leave a code behind; it is taken here so the next check sees only
    // the null argument's error.
    LwTakeErrorCode();
    EXPECT_EQ(LtCharsetCreate(nullptr, &black), nullptr);
    EXPECT_EQ(LwTakeErrorCode(), E_LW_NULLP);
    EXPECT_EQ(LtCharsetSetColors(m_pSet, &white, nullptr), nullptr);
    EXPECT_EQ(LwTakeErrorCode(), E_LW_NULLP);
    EXPECT_EQ(LtCharsetDestroy(nullptr), 0);
    EXPECT_EQ(LwTakeErrorCode(), E_LW_NULLP);
}

// Glyph 33 lies in column 33 % 14 = 5 and row 33 / 14 = 2, so its cell starts at texel (5 * 9, 2 *
// 15) = (45, 30).
TEST_F(LtCharsetTest, GlyphAIsPaintedInItsCell) {
    const LwRGBA fg = {200, 10, 20, 255}, bg = {1, 2, 3, 4};
    {
        LwTestRasterPixels pixels(m_pSet);
        ASSERT_EQ(LtCharsetSetColors(m_pSet, &fg, &bg), m_pSet);
        const LwUInt8 aRows[15] = {0, 0, 0x08, 0x1C, 0x36, 0x63, 0x63, 0x7F, 0x63, 0x63, 0x63, 0, 0, 0, 0};
        LwInt32 iForeground = 0;
        for (LwInt32 r = 0; r < 15; ++r) {
            for (LwInt32 c = 0; c < 9; ++c) {
                const LwUInt8 *pPixel = pixels.m_pixels.data() + (30 + r) * m_pSet->m_iStride + (45 + c) * 4;
                // Bit 0 is the leftmost pixel: 0x08 sets column 3. Column 8 is the gap between
                // cells and must hold the background.
                const bool bSet = c < 8 && (aRows[r] >> c & 1);
                iForeground += bSet;
                const LwRGBA &want = bSet ? fg : bg;
                EXPECT_EQ(memcmp(pPixel, &want, 4), 0) << "row " << r << " column " << c;
            }
        }
        // The set bits of the rows add up to 1 + 3 + 4 + 8 + 7 + 12 = 35, which confirms that the
        // loop really met foreground pixels.
        EXPECT_EQ(iForeground, 35);
    }
}

TEST_F(LtCharsetTest, QuadsAreClippedAtEachEdge) {
    const LwInt32 kA = 5, rA = 2;  // 'A' = glyph 33
    // Screen edges of the visible part in pixels, then the matching left, right, top and bottom
    // edges in texels. At scale 1 both must shrink by the same amount: at x = 95 the glyph would
    // end at 103, is cut at 99, and keeps 4 pixels and 4 texels.
    struct Case {
        LwInt32 x, y;
        float x0, x1, y0, y1;
        float tl, tr, tt, tb;
    };
    const Case cases[] = {
        {10, 10, 10, 18, 10, 24, 9.f * kA, 9.f * kA + 8, 15.f * rA, 15.f * rA + 14},
        // right edge: ends at W - 1, texel span = pixel span
        {95, 10, 95, 99, 10, 24, 9.f * kA, 9.f * kA + 4, 15.f * rA, 15.f * rA + 14},
        // left edge: starts at 0, left texel advanced by the cut
        {-3, 10, 0, 5, 10, 24, 9.f * kA + 3, 9.f * kA + 8, 15.f * rA, 15.f * rA + 14},
        // top edge
        {10, -4, 10, 18, 0, 10, 9.f * kA, 9.f * kA + 8, 15.f * rA + 4, 15.f * rA + 14},
        // bottom edge: ends at H - 1
        {10, 50, 10, 18, 50, 59, 9.f * kA, 9.f * kA + 8, 15.f * rA, 15.f * rA + 9},
    };
    for (const Case &c : cases) {
        CharsetRecorder::s_draws.clear();
        ASSERT_EQ(LtCharsetPrint(m_pSet, "A", c.x, c.y, 1.0f), m_pSet) << c.x << "," << c.y;
        ASSERT_EQ(CharsetRecorder::s_draws.size(), 1u);
        const auto &d = CharsetRecorder::s_draws[0];
        ASSERT_EQ(d.m_vertices.size(), 4u);
        // Two triangles share the diagonal from vertex 0, top left, to vertex 2, bottom right.
        EXPECT_EQ(d.m_indices, (std::vector<LwUInt16>{0, 1, 2, 0, 2, 3}));
        // Corner order is top left, bottom left, bottom right, top right. Screen positions are
        // compared exactly below; texels get a tolerance because Texel recomputes them from the
        // divided value.
        const float aWant[4][4] = {
            {c.x0, c.y0, c.tl, c.tt}, {c.x0, c.y1, c.tl, c.tb}, {c.x1, c.y1, c.tr, c.tb}, {c.x1, c.y0, c.tr, c.tt}};
        for (LwInt32 v = 0; v < 4; ++v) {
            const _LwNull2DVertex &vx = d.m_vertices[size_t(v)];
            EXPECT_EQ(vx.screenX, aWant[v][0]) << c.x << "," << c.y << " vertex " << v;
            EXPECT_EQ(vx.screenY, aWant[v][1]) << c.x << "," << c.y << " vertex " << v;
            EXPECT_NEAR(Texel(vx.u), aWant[v][2], 1e-3) << c.x << "," << c.y << " vertex " << v;
            EXPECT_NEAR(Texel(vx.v), aWant[v][3], 1e-3) << c.x << "," << c.y << " vertex " << v;
            // Text lies at the near end of the depth range, and its vertices are opaque white, so
            // the colours come from the set's texture.
            EXPECT_EQ(vx.screenZ, LwIm2DGetNearScreenZ());
            EXPECT_EQ(vx.inverseCameraZ, 2.0f);
            EXPECT_EQ(vx.red + vx.green + vx.blue + vx.alpha, 4 * 255.0f);
        }
    }
}

// The two ways of printing answer differently. An empty text gives the set from LtCharsetPrint but
// null from LtCharsetPrintBuffered; a text wholly off the raster gives null from the first and the
// set from the second.
TEST_F(LtCharsetTest, EmptyAndOffScreenTexts) {
    ASSERT_EQ(LtCharsetOpen(), 1);
    EXPECT_EQ(LtCharsetPrint(m_pSet, "", 0, 0, 1.0f), m_pSet);
    EXPECT_EQ(LtCharsetPrintBuffered(m_pSet, "", 0, 0, 0, 1.0f), nullptr);
    // Each place only just misses the raster. From x = -16 two characters end exactly at 0,
    // because the advance is the glyph width 8; with the cell width 9 the 'B' would reach pixel 2.
    const LwInt32 aPlaces[][2] = {{charsetTestW, 10}, {10, charsetTestH}, {10, -14}, {-16, 10}};
    for (const auto &p : aPlaces) {
        EXPECT_EQ(LtCharsetPrint(m_pSet, "AB", p[0], p[1], 1.0f), nullptr) << p[0] << "," << p[1];
        EXPECT_EQ(LtCharsetPrintBuffered(m_pSet, "AB", p[0], p[1], 0, 1.0f), m_pSet);
        // Clipped characters take no room, and the buffer does not remember the set either, so the
        // flush below has nothing to draw.
        EXPECT_EQ(_ltgBuffer.bufferedCount, 0);
        EXPECT_EQ(_ltgBuffer.bufferedCharset, nullptr);
    }
    EXPECT_TRUE(CharsetRecorder::s_draws.empty());
    EXPECT_EQ(LtCharsetBufferFlush(), 1);
    EXPECT_TRUE(CharsetRecorder::s_draws.empty());
}

TEST_F(LtCharsetTest, DrawSetsSevenStatesAndRestoresThem) {
    const auto before = CharsetRecorder::s_states;
    ASSERT_EQ(LtCharsetPrint(m_pSet, "Hi", 1, 1, 1.0f), m_pSet);
    ASSERT_EQ(CharsetRecorder::s_draws.size(), 1u);
    // The recorder copied the states inside the draw call, so these are the values in force while
    // drawing, not the restored ones. State 1 holds the set's raster.
    const auto &during = CharsetRecorder::s_draws[0].m_states;
    const std::map<LwInt32, void *> want = {{6, nullptr},
                                            {8, nullptr},
                                            {9, reinterpret_cast<void *>(intptr_t(1))},
                                            {1, m_pSet},
                                            {10, reinterpret_cast<void *>(intptr_t(5))},
                                            {11, reinterpret_cast<void *>(intptr_t(6))},
                                            {20, reinterpret_cast<void *>(intptr_t(1))}};
    for (const auto &kv : want) {
        EXPECT_EQ(during.at(kv.first), kv.second) << "state " << kv.first;
    }
    // Comparing the whole map covers keys as well as values: touching an eighth state would add an
    // entry and fail here.
    EXPECT_EQ(CharsetRecorder::s_states, before);
}

// A text longer than the free room: the part that fits is drawn at once, and
// every character sits where one unbroken call would have put it.
TEST_F(LtCharsetTest, LongBufferedTextIsSplitWithoutMovingCharacters) {
    // 1000 characters at 8 * 0.3 = 2.4 pixels take 2400 pixels, so nothing is clipped and the
    // counts equal the text lengths.
    MakeTarget(4000, 60);
    ASSERT_EQ(LtCharsetOpen(), 1);
    const float fScale = 0.3f;  // fractional advances expose a restart at a rounded position
    const std::string sFirst(1000, 'x');
    ASSERT_EQ(LtCharsetPrintBuffered(m_pSet, sFirst.c_str(), 3, 5, 0, fScale), m_pSet);
    EXPECT_EQ(_ltgBuffer.bufferedCount, 1000);
    EXPECT_TRUE(CharsetRecorder::s_draws.empty());
    std::string sText;
    for (LwInt32 i = 0; i < 90; ++i) {
        // Changing characters give neighbouring quads different u values, so a skipped or repeated
        // character at the split is noticed.
        sText += char('0' + i % 40);
    }
    const LwInt32 iX = 7;
    ASSERT_EQ(LtCharsetPrintBuffered(m_pSet, sText.c_str(), iX, 20, 0, fScale), m_pSet);
    ASSERT_EQ(CharsetRecorder::s_draws.size(), 1u);
    // 1000 characters leave room for 24. The buffer is filled to 1024 and drawn, and the remaining
    // 66 of the 90 become the new pending part.
    EXPECT_EQ(CharsetRecorder::s_draws[0].m_vertices.size(), 4u * 1024);
    EXPECT_EQ(CharsetRecorder::s_draws[0].m_indices.size(), 6u * 1024);
    EXPECT_EQ(_ltgBuffer.bufferedCount, 90 - 24);
    EXPECT_EQ(_ltgBuffer.bufferedCharset, m_pSet);

    // The reference: the same text placed by one call, with no split.
    std::vector<_LwNull2DVertex> whole(4 * sText.size());
    std::vector<LwUInt16> wholeIndices(6 * sText.size());
    ASSERT_EQ(CharsetProcessString(sText.c_str(), LwUInt32(sText.size()), m_pSet, iX, 20, whole.data(),
                                   wholeIndices.data(), 0, 0, fScale),
              LwInt32(sText.size()));
    // Joins the 24 characters drawn at the end of the first batch, after the 1000 of the first
    // text, with the 66 still in the buffer.
    std::vector<_LwNull2DVertex> got(CharsetRecorder::s_draws[0].m_vertices.begin() + 4 * 1000,
                                     CharsetRecorder::s_draws[0].m_vertices.end());
    got.insert(got.end(), _ltgBuffer.bufferVertices, _ltgBuffer.bufferVertices + 4 * _ltgBuffer.bufferedCount);
    ASSERT_EQ(got.size(), whole.size());
    for (size_t v = 0; v < got.size(); ++v) {
        EXPECT_EQ(got[v].screenX, whole[v].screenX) << v;
        EXPECT_EQ(got[v].u, whole[v].u) << v;
    }
    // The pending part counts its vertices from the start of the buffer.
    EXPECT_EQ(_ltgBuffer.bufferIndices[6 * 65 + 2], 4 * 65 + 2);
    ASSERT_EQ(LtCharsetBufferFlush(), 1);
    ASSERT_EQ(CharsetRecorder::s_draws.size(), 2u);
    EXPECT_EQ(CharsetRecorder::s_draws[1].m_indices.size(), 6u * 66);
}

// One draw can use only one raster, so characters of a second set force out those of the first.
// Further texts of the same set just join the batch, with their indices continuing at 4 per
// character.
TEST_F(LtCharsetTest, AnotherSetFlushesThePendingOnes) {
    LwRaster *pOther = LwRasterCreate(128, 128, 0, 4 | 0x500);
    ASSERT_EQ(LtCharsetOpen(), 1);
    ASSERT_EQ(LtCharsetPrintBuffered(m_pSet, "ab", 0, 0, 0, 1.0f), m_pSet);
    ASSERT_EQ(LtCharsetPrintBuffered(m_pSet, "c", 0, 20, 0, 1.0f), m_pSet);
    EXPECT_TRUE(CharsetRecorder::s_draws.empty());
    ASSERT_EQ(LtCharsetPrintBuffered(pOther, "d", 0, 40, 0, 1.0f), pOther);
    ASSERT_EQ(CharsetRecorder::s_draws.size(), 1u);
    EXPECT_EQ(CharsetRecorder::s_draws[0].m_states.at(1), m_pSet);
    EXPECT_EQ(CharsetRecorder::s_draws[0].m_indices,
              (std::vector<LwUInt16>{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7, 8, 9, 10, 8, 10, 11}));
    EXPECT_EQ(_ltgBuffer.bufferedCount, 1);
    EXPECT_EQ(_ltgBuffer.bufferedCharset, pOther);
    EXPECT_EQ(LtCharsetBufferFlush(), 1);
    ASSERT_EQ(CharsetRecorder::s_draws.size(), 2u);
    EXPECT_EQ(CharsetRecorder::s_draws[1].m_states.at(1), pOther);
    // The flush before this one emptied the buffer; a second flush still succeeds and draws
    // nothing.
    EXPECT_EQ(LtCharsetBufferFlush(), 1);
    EXPECT_EQ(CharsetRecorder::s_draws.size(), 2u);
    LwRasterDestroy(pOther);
}

// Pending characters of a destroyed set would be drawn with the freed raster.
TEST_F(LtCharsetTest, DestroyingASetWithPendingCharactersWarnsAndDropsThem) {
    ASSERT_EQ(LtCharsetOpen(), 1);
    ASSERT_EQ(LtCharsetPrintBuffered(m_pSet, "abc", 0, 0, 0, 1.0f), m_pSet);
    EXPECT_EQ(LtCharsetDestroy(m_pSet), 1);
    // Keeps TearDown from destroying the set a second time.
    m_pSet = nullptr;
    EXPECT_NE(std::string(_lwdbGetDiagnostic())
                  .find("The character set being destroyed still has characters buffered for printing. "
                        "LtCharsetBufferFlush should be called prior to destroying a character set if there may "
                        "be any buffered characters left."),
              std::string::npos);
    // The destroyed set's characters are discarded rather than drawn, so the flush that follows
    // has nothing to do.
    EXPECT_EQ(_ltgBuffer.bufferedCount, 0);
    EXPECT_EQ(LtCharsetBufferFlush(), 1);
    EXPECT_TRUE(CharsetRecorder::s_draws.empty());
}

TEST_F(LtCharsetTest, NothingHappensWithoutCameraRasterOrBuffer) {
    EXPECT_EQ(LtCharsetPrintBuffered(m_pSet, "abc", 0, 0, 0, 1.0f), nullptr) << "buffer not open";
    // Flushing a buffer that is not open counts as success.
    EXPECT_EQ(LtCharsetBufferFlush(), 1);
    ASSERT_EQ(LtCharsetOpen(), 1);
    LwCameraSetRaster(m_pCamera, nullptr);
    EXPECT_EQ(LtCharsetPrint(m_pSet, "abc", 0, 0, 1.0f), nullptr);
    EXPECT_EQ(LtCharsetPrintBuffered(m_pSet, "abc", 0, 0, 0, 1.0f), nullptr);
    LwCameraSetRaster(m_pCamera, m_pTarget);
    LwEngineInstance->m_pCurCamera = nullptr;
    EXPECT_EQ(LtCharsetPrint(m_pSet, "abc", 0, 0, 1.0f), nullptr);
    EXPECT_EQ(LtCharsetPrintBuffered(m_pSet, "abc", 0, 0, 0, 1.0f), nullptr);
    _LwNull2DVertex aVertices[4];
    LwUInt16 aIndices[6];
    // CharsetProcessString looks for the camera and its raster itself, since they give the clip
    // limits; without them it writes no quads and answers 0.
    EXPECT_EQ(CharsetProcessString("A", 1, m_pSet, 0, 0, aVertices, aIndices, 0, 0, 1.0f), 0);
    LwEngineInstance->m_pCurCamera = m_pCamera;
    LwCameraSetRaster(m_pCamera, nullptr);
    EXPECT_EQ(CharsetProcessString("A", 1, m_pSet, 0, 0, aVertices, aIndices, 0, 0, 1.0f), 0);
    LwCameraSetRaster(m_pCamera, m_pTarget);
    EXPECT_EQ(_ltgBuffer.bufferedCount, 0);
    EXPECT_TRUE(CharsetRecorder::s_draws.empty());
}

// 16-bit indices number the vertices of at most 16384 quads: a longer text is
// drawn in pieces, each indexing its own vertices, placed as in one call.
TEST_F(LtCharsetTest, TextBeyondSixteenBitIndicesIsDrawnInPieces) {
    MakeTarget(4000, 60);
    // A character advances 8 * 0.02 = 0.16 pixels, so the text takes 3200 pixels and none of it is
    // clipped.
    const float fScale = 0.02f;  // 20000 characters within 4000 pixels
    const std::string sText(20000, 'A');
    ASSERT_EQ(LtCharsetPrint(m_pSet, sText.c_str(), 1, 1, fScale), m_pSet);
    ASSERT_EQ(CharsetRecorder::s_draws.size(), 2u);
    std::vector<_LwNull2DVertex> whole(4 * sText.size());
    std::vector<LwUInt16> wholeIndices(6 * sText.size());
    ASSERT_EQ(CharsetProcessString(sText.c_str(), LwUInt32(sText.size()), m_pSet, 1, 1, whole.data(),
                                   wholeIndices.data(), 0, 0, fScale),
              20000);
    // Counts the quads of the draws already compared, so each draw is matched with its own part of
    // the reference.
    size_t uFirst = 0;
    for (const auto &d : CharsetRecorder::s_draws) {
        const size_t uQuads = d.m_vertices.size() / 4;
        ASSERT_EQ(d.m_indices.size(), 6 * uQuads);
        // Each piece numbers its vertices from 0. The first holds 16384 quads and ends at 65535,
        // the largest 16-bit index; the second holds 3616 and ends at 14463.
        EXPECT_EQ(d.m_indices.back(), 4 * uQuads - 1);
        // A sample is enough here. 997 leaves remainder 1 when divided by 4, so successive samples
        // go through the four corners in turn.
        for (size_t v = 0; v < d.m_vertices.size(); v += 997) {
            EXPECT_EQ(d.m_vertices[v].screenX, whole[4 * uFirst + v].screenX) << uFirst << "+" << v;
        }
        uFirst += uQuads;
    }
    EXPECT_EQ(CharsetRecorder::s_draws[0].m_vertices.size(), 4u * 16384);
    EXPECT_EQ(uFirst, sText.size());
}

TEST_F(LtCharsetTest, AllocationFailures) {
    // Makes larger requests fail. The limit is static, so it has to be set back to 0 below before
    // memory can be had again.
    LwTestMemory::s_uRefuseAbove = 100;
    EXPECT_EQ(LtCharsetOpen(), 0);
    // A failed open must leave the buffer marked closed, so that it can be opened again later, as
    // happens below.
    EXPECT_EQ(_ltgBuffer.bufferOpen, 0);
    // Three characters need 12 vertices of 52 bytes and 18 indices of 2 bytes, asked for as one
    // block of 660 bytes; that number must appear in the diagnostic.
    EXPECT_EQ(LtCharsetPrint(m_pSet, "abc", 0, 0, 1.0f), nullptr);  // 624 + 36 bytes
    LwError error;
    LwErrorGet(&error);
    EXPECT_EQ(error.m_iErrorCode, E_LW_NOMEM);
    EXPECT_NE(std::string(_lwdbGetDiagnostic()).find("660"), std::string::npos);
    LwTestMemory::s_uRefuseAbove = 0;
    const size_t uLive = LwTestMemory::s_Live.size();
    ASSERT_EQ(LtCharsetOpen(), 1);
    ASSERT_EQ(LwTestMemory::s_Requests.back().m_uHint, 0x240180u);
    // Opening makes exactly two allocations that stay live, and closing gives both back.
    EXPECT_EQ(LwTestMemory::s_Live.size(), uLive + 2);
    LtCharsetClose();
    EXPECT_EQ(LwTestMemory::s_Live.size(), uLive);
}

}  // namespace

namespace {

// Positions and scales far outside the raster, or not numbers at all, give
// quads inside the raster or none, never an overflowing computation.
TEST_F(LtCharsetTest, ExtremePositionsAndScalesStayOnTheRaster) {
    const LwInt32 iMin = std::numeric_limits<LwInt32>::min(), iMax = std::numeric_limits<LwInt32>::max();
    struct Case {
        LwInt32 x, y;
        float fScale;
    };
    // Several cases cross the integer limits. From iMin, an 8 pixel glyph at scale 3e8 is 2.4e9
    // wide and so reaches over the whole raster; iMax - 7 plus 8 is one more than an LwInt32
    // holds. Others use a scale that is negative, infinite or not a number.
    const Case cases[] = {
        {iMin, iMin, 3e8f}, {0, iMin, 2e8f},   {iMin, 0, 3e8f},   {iMax, iMax, 1.0f},  {iMax - 7, 0, 1.0f},
        {0, 0, NAN},        {0, 0, INFINITY}, {0, 0, -INFINITY}, {0, 0, 1e30f},       {-5, -5, -3.0f},
    };
    for (const Case &c : cases) {
        CharsetRecorder::s_draws.clear();
        // The result is ignored because both outcomes are allowed: with no draw recorded the loops
        // below check nothing.
        LtCharsetPrint(m_pSet, "AB", c.x, c.y, c.fScale);
        for (const auto &d : CharsetRecorder::s_draws) {
            for (const _LwNull2DVertex &v : d.m_vertices) {
                // Written as a range that must hold, so a coordinate that is not a number fails as
                // well.
                EXPECT_TRUE(v.screenX >= 0 && v.screenX <= charsetTestW - 1) << c.x << "," << c.y << " " << c.fScale;
                EXPECT_TRUE(v.screenY >= 0 && v.screenY <= charsetTestH - 1) << c.x << "," << c.y << " " << c.fScale;
            }
        }
    }
}

}  // namespace
