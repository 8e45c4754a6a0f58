/*
 * Each case takes a quantizer through init, add, resolve, match and term on small images whose
 * palettes can be worked out by hand. The palette is checked first, then the indices are checked
 * against it, since an index means nothing until a resolve has numbered the boxes. The fixture
 * holds the engine, the quantizer and the palette, but init and term are left to each case because
 * a new depth counts only from the next init. The last case covers refused arguments, colours
 * never added and a failed allocation.
 */
#include "SceneLib/driver/common/LwPalQuant.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>

#include "SceneLib/src/LwImageTestHost.h"

namespace {

struct LwPalQuantTest : ::testing::Test {
    LwTestEngine m_engine;
    LwPalQuant m_quant;
    LwRGBA m_aPalette[256];
    void SetUp() override {
        ASSERT_TRUE(m_engine.m_bStart);
        // The 0xCD filler makes an entry that resolve never wrote differ from one it cleared to
        // zero.
        memset(m_aPalette, 0xCD, sizeof m_aPalette);
    }
    // The depth is held outside the quantizer and survives term, so a case that sets 8 would
    // otherwise change how later cases group their colours.
    void TearDown() override { LwPalQuantSetMaxDepth(6); }
    // The index each pixel of the image matches, one byte each.
    std::vector<LwUInt8> Match(const LwImage *pImage) {
        // With a stride equal to the width there is no row padding, so element i of the result
        // belongs to pixel i of the source colours.
        std::vector<LwUInt8> indices(size_t(pImage->width * pImage->height));
        EXPECT_TRUE(LwPalQuantMatchImage(indices.data(), pImage->width, 8, 0, &m_quant, pImage));
        return indices;
    }
};

bool Same(const LwRGBA &a, const LwRGBA &b) {
    return a.red == b.red && a.green == b.green && a.blue == b.blue && a.alpha == b.alpha;
}

TEST_F(LwPalQuantTest, FewColoursGetOneEntryPerLeaf) {
    std::vector<LwRGBA> colours;
    for (LwInt32 i = 0; i < 100; ++i) {  // distinct in their top 6 bits, low bits clear
        // Every channel is a multiple of 4, so six levels lose nothing. For i = 57 the colour is
        // red 168, green 120, blue 0, alpha 244.
        colours.push_back({LwUInt8((i % 10) * 24), LwUInt8((i / 10) * 24), LwUInt8(i % 3 * 100), LwUInt8(252 - i % 2 * 8)});
    }
    LwImage *pImage = LwTestImage32(10, 10, colours);
    ASSERT_TRUE(LwPalQuantInit(&m_quant));
    ASSERT_TRUE(LwPalQuantAddImage(&m_quant, pImage, 1.0f));
    EXPECT_NE(std::string(_lwdbGetDiagnostic()).find("only 6 bits of color precision"), std::string::npos);
    EXPECT_EQ(LwPalQuantResolvePalette(m_aPalette, 256, &m_quant), 100);
    // Entries past the returned count must come back zeroed, not left with the filler.
    for (LwInt32 i = 100; i < 256; ++i) {
        EXPECT_TRUE(Same(m_aPalette[i], LwRGBA{0, 0, 0, 0})) << i;
    }
    std::vector<LwUInt8> indices = Match(pImage);
    std::set<LwUInt8> used(indices.begin(), indices.end());
    EXPECT_EQ(used.size(), 100u);
    for (size_t i = 0; i < indices.size(); ++i) {
        // Equality can be exact here because each leaf holds a single colour, so its mean is that
        // colour.
        EXPECT_TRUE(Same(m_aPalette[indices[i]], colours[i])) << i;
    }
    LwPalQuantTerm(&m_quant);
    LwImageDestroy(pImage);
}

TEST_F(LwPalQuantTest, ColoursOfOneCellShareTheirMean) {
    // 0 and 3 differ only in their two lowest bits, which six levels do not look at. Both fall in
    // one leaf, and their mean of 1.5 comes out as 1.
    LwImage *pImage = LwTestImage32(2, 1, {{0, 0, 0, 255}, {3, 3, 3, 255}});
    ASSERT_TRUE(LwPalQuantInit(&m_quant));
    LwPalQuantAddImage(&m_quant, pImage, 1.0f);
    EXPECT_EQ(LwPalQuantResolvePalette(m_aPalette, 256, &m_quant), 1);
    EXPECT_TRUE(Same(m_aPalette[0], LwRGBA{1, 1, 1, 255}));
    EXPECT_EQ(Match(pImage), (std::vector<LwUInt8>{0, 0}));
    LwPalQuantTerm(&m_quant);

    ASSERT_EQ(LwPalQuantSetMaxDepth(8), 8);
    ASSERT_TRUE(LwPalQuantInit(&m_quant));
    LwPalQuantAddImage(&m_quant, pImage, 1.0f);
    EXPECT_STREQ(_lwdbGetDiagnostic(), "Palettising image for maximum color quality.");
    EXPECT_EQ(LwPalQuantResolvePalette(m_aPalette, 256, &m_quant), 2);  // every colour its own leaf
    EXPECT_TRUE(Same(m_aPalette[1], LwRGBA{3, 3, 3, 255}));
    LwPalQuantTerm(&m_quant);
    LwImageDestroy(pImage);
}

TEST_F(LwPalQuantTest, WeightsPullTheSharedEntry) {
    LwImage *pDark = LwTestImage32(1, 1, {{0, 0, 0, 255}});
    LwImage *pBright = LwTestImage32(1, 1, {{200, 200, 200, 255}});
    ASSERT_TRUE(LwPalQuantInit(&m_quant));
    LwPalQuantAddImage(&m_quant, pDark, 1.0f);
    LwPalQuantAddImage(&m_quant, pBright, 3.0f);
    // One entry must serve both images: (1 * 0 + 3 * 200) / 4 = 150. The tolerance of 1 leaves
    // room for rounding through the weighted space.
    EXPECT_EQ(LwPalQuantResolvePalette(m_aPalette, 1, &m_quant), 1);
    for (LwUInt8 c : {m_aPalette[0].red, m_aPalette[0].green, m_aPalette[0].blue}) {
        EXPECT_NEAR(c, 150, 1);
    }
    EXPECT_EQ(m_aPalette[0].alpha, 255);
    LwPalQuantTerm(&m_quant);
    LwImageDestroy(pDark);
    LwImageDestroy(pBright);
}

TEST_F(LwPalQuantTest, ManyColoursAreCutIntoBoxes) {
    // A fixed seed gives the same colours on every run.
    std::mt19937 random(7);
    std::vector<LwRGBA> colours;
    for (LwInt32 i = 0; i < 1024; ++i) {
        LwUInt8 base = LwUInt8(i % 4 * 64);  // four clusters
        colours.push_back({LwUInt8(base + random() % 16), LwUInt8(base + random() % 16), LwUInt8(random() % 16),
                           255});
    }
    LwImage *pImage = LwTestImage32(32, 32, colours);
    ASSERT_TRUE(LwPalQuantInit(&m_quant));
    LwPalQuantAddImage(&m_quant, pImage, 1.0f);
    EXPECT_EQ(LwPalQuantResolvePalette(m_aPalette, 16, &m_quant), 16);
    std::vector<LwUInt8> indices = Match(pImage);
    std::set<LwUInt8> used(indices.begin(), indices.end());
    EXPECT_EQ(used.size(), 16u);
    for (size_t i = 0; i < indices.size(); ++i) {
        ASSERT_LT(indices[i], 16);
        const LwRGBA &entry = m_aPalette[indices[i]];
        // Cluster bases are 64 apart and spread over 16 values, so the nearest colours of two
        // clusters still differ by 49, well outside the tolerance.
        EXPECT_NEAR(entry.red, colours[i].red, 16) << i;  // never another cluster's entry
        EXPECT_NEAR(entry.green, colours[i].green, 16) << i;
    }
    LwPalQuantTerm(&m_quant);
    LwImageDestroy(pImage);
}

TEST_F(LwPalQuantTest, FourBitPackingPutsOddPixelsHigh) {
    LwImage *pImage = LwTestImagePalettised(3, 1, 4, {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}});
    ASSERT_TRUE(LwPalQuantInit(&m_quant));
    LwPalQuantAddImage(&m_quant, pImage, 1.0f);
    ASSERT_EQ(LwPalQuantResolvePalette(m_aPalette, 16, &m_quant), 3);
    std::vector<LwUInt8> indices = Match(pImage);
    // Three pixels fill one and a half bytes. The high half of the second byte starts as F to show
    // whether the match writes past the last pixel.
    LwUInt8 aPacked[2] = {0xFF, 0xF0};
    ASSERT_TRUE(LwPalQuantMatchImage(aPacked, 2, 4, 1, &m_quant, pImage));
    EXPECT_EQ(aPacked[0], LwUInt8(indices[1] << 4 | indices[0]));
    EXPECT_EQ(aPacked[1], LwUInt8(0xF0 | indices[2]));  // the untouched half stays
    LwPalQuantTerm(&m_quant);
    LwImageDestroy(pImage);
}

TEST_F(LwPalQuantTest, RefusesWhatItsTablesCannotHold) {
    EXPECT_EQ(LwPalQuantSetMaxDepth(0), 0);
    EXPECT_EQ(LwPalQuantSetMaxDepth(9), 0);
    EXPECT_EQ(LwTakeErrorCode(), E_LW_RANGE);
    EXPECT_EQ(LwPalQuantGetMaxDepth(), 6);
    EXPECT_EQ(LwPalQuantSetMaxDepth(0x101), 1);  // the low byte counts
    LwPalQuantSetMaxDepth(6);

    LwImage *pImage = LwTestImage32(2, 1, {{10, 10, 10, 255}, {250, 250, 250, 255}});
    ASSERT_TRUE(LwPalQuantInit(&m_quant));
    LwPalQuantAddImage(&m_quant, pImage, 1.0f);
    EXPECT_EQ(LwPalQuantResolvePalette(m_aPalette, 257, &m_quant), 0);
    EXPECT_EQ(LwTakeErrorCode(), E_LW_RANGE);
    // The refused call leaves the counted colours alone, so the same quantizer still resolves to
    // two entries.
    EXPECT_EQ(LwPalQuantResolvePalette(m_aPalette, 256, &m_quant), 2);
    // A colour never added walks to the nearest branch instead of a missing child.
    LwImage *pStranger = LwTestImage32(2, 1, {{240, 250, 255, 255}, {0, 0, 0, 0}});
    std::vector<LwUInt8> indices = Match(pStranger);
    EXPECT_EQ(indices[0], Match(pImage)[1]);
    // Transparent black is far from both colours, so only a valid index is asked for, not a
    // particular one.
    EXPECT_LT(indices[1], 2);
    LwPalQuantTerm(&m_quant);

    ASSERT_TRUE(LwPalQuantInit(&m_quant));
    LwTestMemory::s_iCount = 0;
    // The first allocation after the reset fails, so the add has to report it, and term must still
    // succeed on what is left.
    LwTestMemory::s_iFailAt = 1;
    EXPECT_FALSE(LwPalQuantAddImage(&m_quant, pImage, 1.0f));
    LwTestMemory::s_iFailAt = 0;
    EXPECT_TRUE(LwPalQuantTerm(&m_quant));
    for (LwImage *p : {pImage, pStranger}) {
        LwImageDestroy(p);
    }
}

}  // namespace
