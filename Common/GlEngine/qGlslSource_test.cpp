/*
 * Checks the text building and the texture unit table without a GL context, comparing results with
 * literal expectations. The source cases run through a table and are judged by part count and by
 * the joined text. The unit test is one long sequence on a single object, so each expectation
 * depends on the calls before it.
 */
#include "Common/GlEngine/qGlslSource.h"

#include <gtest/gtest.h>

#include <string>

#include "Common/Render/qShaderCompileParam.h"

namespace
{
// Joins the parts in index order with nothing between them, so a missing newline at the end of a
// part shows up in the comparison.
std::string _Joined(qCGlslSourceParts const& a_roParts)
{
    std::string s;
    for (unsigned int i = 0; i < a_roParts.m_uCount; ++i)
        s += a_roParts.m_aszParts[i];
    return s;
}
} // namespace

TEST(qGlslSource, TheHeaderAndDefinesGoBeforeASourceWithoutItsOwnVersion)
{
    struct SCase
    {
        std::vector<char const*> vDefines;
        char const* szSource;
        unsigned int uParts;
        char const* szExpected;
    };
    const SCase aCases[] = {
        {{"-DSH_LIGHT0=2", "-DSH_SKINNING", "-DQ_GLSL=1"}, "void main(){}", 3,
         "#version 150\n#define SH_LIGHT0 2\n#define SH_SKINNING\n#define Q_GLSL 1\nvoid main(){}"},
        // Every '=' of the block becomes a blank, a value's too.
        {{"-DA=B=C"}, "x", 3, "#version 150\n#define A B C\nx"},
        {{}, "x", 2, "#version 150\nx"},                         // no define: no block
        {{"-DSH_SKINNING"}, "#version 120\nvoid main(){}", 1, "#version 120\nvoid main(){}"},
        {{"-DSH_SKINNING"}, "#versio", 3, "#version 150\n#define SH_SKINNING\n#versio"},
        {{"-D", "-"}, "x", 3, "#version 150\n#define \n#define \nx"},   // short defines read nothing past their end
    };
    for (SCase const& rCase : aCases)
    {
        // The cases are const, so the list is copied before the terminator goes in. With no
        // defines the list still holds that one null pointer, which ends the loop at once.
        std::vector<char const*> vDefines = rCase.vDefines;
        vDefines.push_back(nullptr);
        qCGlslSourceParts oParts;
        qGlslAssembleSource(qCTStr<char>(rCase.szSource), vDefines.data(), oParts);
        // Checked apart from the text, because the joined string can't show how it was divided.
        EXPECT_EQ(oParts.m_uCount, rCase.uParts) << rCase.szSource;
        EXPECT_EQ(_Joined(oParts), rCase.szExpected);
    }
}

TEST(qGlslSource, TheGlslDefineComesLastAndOnlyWhenAsked)
{
    qCShaderCompileParam oKey;
    oKey.SetFromProgramUid(1ull << qCShaderCompileParam::c_uSkinningBit);
    qCShaderCompileParamOut oPlain, oWithGlsl;
    qGlslBuildVariantDefines(oKey, false, oPlain);
    qGlslBuildVariantDefines(oKey, true, oWithGlsl);
    // Stops the test on a mismatch, since the indexing below relies on exactly one extra define.
    ASSERT_EQ(oWithGlsl.GetCount(), oPlain.GetCount() + 1);
    for (unsigned int i = 0; i < oPlain.GetCount(); ++i)
    {
        EXPECT_STREQ(oWithGlsl.GetDefines()[i], oPlain.GetDefines()[i]);
        EXPECT_STRNE(oPlain.GetDefines()[i], "-DQ_GLSL=1");
    }
    EXPECT_STREQ(oWithGlsl.GetDefines()[oPlain.GetCount()], "-DQ_GLSL=1");
}

TEST(qGlslSource, OutputNamesAndUniformNames)
{
    EXPECT_STREQ(c_aszGlslFragOutputs[0], "fragOutColor");
    EXPECT_STREQ(c_aszGlslFragOutputs[1], "fragOutColor2");
    EXPECT_STREQ(c_aszGlslFragOutputs[3], "fragOutColor4");
    // Writable arrays, not literals, because the cut stores its terminator in the name itself.
    char aszName[][16] = {"lights[0]", "a[1][2]", "plain", "[0]"};
    char const* aszCut[] = {"lights", "a", "plain", ""};
    for (unsigned int i = 0; i < 4; ++i)
    {
        qGlslCutUniformName(aszName[i]);
        EXPECT_STREQ(aszName[i], aszCut[i]);
    }
}

TEST(qCGlslTextureUnits, LocationsKeepTheirUnitUntilTheResetAndLocationsOutsideTheTableGetNone)
{
    qCGlslTextureUnits oUnits;
    for (int i : {0, 1, 2047})
        EXPECT_EQ(oUnits.m_aiUnits[i], -1);
    EXPECT_EQ(oUnits.GetUnit(5), 0);
    EXPECT_EQ(oUnits.GetUnit(9), 1);
    EXPECT_EQ(oUnits.GetUnit(5), 0);        // the same location, the same unit
    EXPECT_EQ(oUnits.GetCount(), 2u);
    EXPECT_EQ(oUnits.GetHighestLocation(), 9u);
    // The last valid location gets unit 2: units follow the order of first use, not the location's
    // value.
    EXPECT_EQ(oUnits.GetUnit(2047), 2);
    EXPECT_EQ(oUnits.GetUnit(2048), -1);    // past the table: no unit, nothing written
    EXPECT_EQ(oUnits.GetUnit(100000), -1);
    EXPECT_EQ(oUnits.GetUnit(-1), -1);
    // The three refused locations used up no unit.
    EXPECT_EQ(oUnits.GetCount(), 3u);
    EXPECT_EQ(oUnits.GetHighestLocation(), 2047u);

    oUnits.Reset();
    EXPECT_EQ(oUnits.GetCount(), 0u);
    // Location 9 held unit 1 before the reset, so 0 proves that its old entry is gone.
    EXPECT_EQ(oUnits.GetUnit(9), 0);        // a new program starts again at unit 0
    EXPECT_EQ(oUnits.m_aiUnits[5], -1);
}
