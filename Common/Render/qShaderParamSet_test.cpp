/*
 * Exercises qCShaderParamSet and its parameter objects: lookups by id as the set grows and is
 * cleared, setters and their modified marks, texture find-or-add, the reset done by
 * SetAllModified, and array copies bounded by capacity. Each test builds its own sets, so nothing
 * passes from one test to the next. Results are read through the pointers the Add calls returned,
 * so the tests also require that later additions leave a parameter at its address.
 */
#include "Common/Render/qShaderParamSet.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// The length is passed explicitly, so a zero character inside the formatted text would show up as
// a difference from the expected literal.
std::string _Value(qIShaderParam const& a_ro)
{
    qCTString<char> s;
    a_ro.FormatValue(s);
    return std::string(s.m_sz, s.GetLength());
}
} // namespace

TEST(qCShaderParamSet, LookupsFindByIdAfterEveryChange)
{
    qCShaderParamSet oSet;
    EXPECT_EQ(oSet._FindParam("a"), nullptr);              // empty
    qCFloatShaderParam* const pA = oSet.AddParamFloat("a");
    EXPECT_EQ(oSet._FindParam("a"), pA);
    // Added after a lookup: the next lookup rebuilds and finds it.
    qCVec3ShaderParam* const pB = oSet.AddParamVec3("b");
    // No lookup stands between adding "b" and "c", so a single rebuild has to pick up both.
    qCMatrix4ShaderParam* const pC = oSet.AddParamMatrix4("c");
    EXPECT_EQ(oSet._FindParam("b"), pB);
    EXPECT_EQ(oSet._FindParam("c"), pC);
    EXPECT_EQ(oSet._FindParam("a"), pA);
    EXPECT_EQ(oSet._FindParam("d"), nullptr);
    EXPECT_EQ(oSet._FindParamDirect("c"), pC);

    // Ids below the first and above the last key, compared unsigned.
    qCShaderParamSet oWide;
    for (char const* sz : {"abc", "ABC", "time", "world", "viewPos"})
        oWide.AddParamInt(qCGfxId(qCTStr<char>(sz)));
    for (char const* sz : {"abc", "ABC", "time", "world", "viewPos"})
        ASSERT_NE(oWide._FindParam(qCGfxId(qCTStr<char>(sz))), nullptr) << sz;
    EXPECT_EQ(oWide._FindParam(qCGfxId()), nullptr);

    // Lookups have already run on this set, so Clear must also drop what they search: a stale
    // entry would still find "a".
    oSet.Clear();
    EXPECT_EQ(oSet._FindParam("a"), nullptr);
    EXPECT_EQ(oSet.GetParamCount(), 0u);
}

TEST(qCShaderParamSet, SettersMarkModifiedAndIgnoreAbsentIds)
{
    qCShaderParamSet oSet;
    qCFloatShaderParam* const pF = oSet.AddParamFloat("f");
    qCVec4ShaderParam* const pV = oSet.AddParamVec4("v");
    // A new parameter starts unmarked, so the mark seen after the next call comes from the setter.
    EXPECT_FALSE(pF->m_bModified);
    EXPECT_EQ(oSet.SetParamFloat("f", 2.5f), pF);
    EXPECT_TRUE(pF->m_bModified);
    EXPECT_EQ(pF->m_tValue, 2.5f);
    EXPECT_EQ(oSet.SetParamFloat("missing", 1.0f), nullptr);
    EXPECT_EQ(oSet.SetParamVec4("f", qCVec4()), nullptr);  // another type under that id
    EXPECT_EQ(pF->m_tValue, 2.5f);

    // Red, green and blue land in x, y and z: the blue 0.75 is read back as m_fZ, and the green
    // 0.5 survives the way back to a colour.
    EXPECT_EQ(oSet.SetParamVec4("v", qCColor(0.25f, 0.5f, 0.75f, 1.0f)), pV);
    EXPECT_EQ(pV->m_tValue.m_fZ, 0.75f);
    EXPECT_EQ(pV->GetValueColor().m_fG, 0.5f);

    oSet.SetAllClear();
    EXPECT_FALSE(pF->m_bModified);
    EXPECT_FALSE(pV->m_bModified);
}

// A texture parameter is added once, and only under an absent id: an id that
// a parameter of another type holds gets no second parameter.
TEST(qCShaderParamSet, FindOrAddTextureAddsUnderAnAbsentIdOnly)
{
    qCShaderParamSet oSet;
    qCFloatShaderParam* const pF = oSet.AddParamFloat("u_diffuse");
    // Repeated because a refused call must leave nothing behind that the next call could find.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(oSet.FindOrAddParamTexture("u_diffuse"), nullptr) << i;
    EXPECT_EQ(oSet.GetParamCount(), 1u);
    EXPECT_EQ(oSet._FindParam("u_diffuse"), pF);

    qCTextureShaderParam* const pT = oSet.FindOrAddParamTexture("u_normal");
    ASSERT_NE(pT, nullptr);
    EXPECT_EQ(oSet.FindOrAddParamTexture("u_normal"), pT);
    EXPECT_EQ(oSet.GetParamCount(), 2u);
}

TEST(qCShaderParamSet, ZeroingGivesZerosAndTheIdentityAllModified)
{
    qCShaderParamSet oSet;
    qCFloatShaderParam* const pF = oSet.AddParamFloat("f");
    qCMatrix4ShaderParam* const pM = oSet.AddParamMatrix4("m");
    qCFloatArrayShaderParam* const pA = oSet.AddParamFloatArray("a", 4);
    EXPECT_EQ(pM->m_tValue.m_af[1][1], 1.0f);            // identity when added
    oSet.SetParamFloat("f", 3.0f);
    qCMatrix4 oScale;
    // One changed cell lies on the diagonal and one off it, so a reset that only wrote zeros or
    // only wrote the diagonal would be caught.
    oScale.m_af[0][0] = 5.0f;
    oScale.m_af[0][1] = 1.0f;
    oSet.SetParamMatrix4("m", oScale);
    float const af[] = {1.0f, 2.0f};
    oSet.SetParamFloatArray("a", qCTBuffer<float const>(af, 2));
    // The setters marked the parameters; clearing here makes the marks checked below the work of
    // SetAllModified alone.
    oSet.SetAllClear();

    // This call resets values as well as setting marks: "f" goes from 3 to 0.
    oSet.SetAllModified();
    EXPECT_EQ(pF->m_tValue, 0.0f);
    EXPECT_TRUE(pF->m_bModified);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(pM->m_tValue.m_af[r][c], r == c ? 1.0f : 0.0f);
    EXPECT_TRUE(pM->m_bModified);
    EXPECT_EQ(pA->GetUsedCount(), 0u);                    // arrays: emptied, mark untouched
    EXPECT_EQ(pA->m_vtValues[0], 0.0f);
    EXPECT_FALSE(pA->m_bModified);
}

TEST(qCShaderParamArray, CopiesStopAtTheCapacity)
{
    qCShaderParamSet oSet;
    qCFloatArrayShaderParam* const pA = oSet.AddParamFloatArray("a", 3);
    EXPECT_EQ(_Value(*pA), "[]");
    float const af[] = {1.0f, 2.0f, 3.0f, 4.0f, 5.0f};
    struct SCase
    {
        unsigned int m_uCount;
        unsigned int m_uUsed;
    };
    // Below, at and above the capacity of 3, then empty. Five values keep the first three, and the
    // empty copy follows a full one, so it has to bring the count down from 3 to 0.
    for (SCase const c : {SCase{2, 2}, SCase{3, 3}, SCase{5, 3}, SCase{0, 0}})
    {
        // The previous case left the mark set; each copy, even one of no elements, has to set it
        // again.
        pA->m_bModified = false;
        oSet.SetParamFloatArray("a", qCTBuffer<float const>(af, c.m_uCount));
        EXPECT_EQ(pA->GetUsedCount(), c.m_uUsed) << c.m_uCount;
        EXPECT_EQ(pA->GetCapacity(), 3u);
        EXPECT_TRUE(pA->m_bModified);
    }
    oSet.SetParamFloatArray("a", qCTBuffer<float const>(af, 2));
    // Only used elements are printed: the third slot exists but does not appear.
    EXPECT_EQ(_Value(*pA), "[1, 2]");

    qCVec4ArrayShaderParam* const pC = oSet.AddParamVec4Array("c", 8);
    qCColor const oRed(1.0f, 0.0f, 0.0f, 1.0f);
    // Writing one element raises the used count to its index plus one: index 1 gives 2, index 5
    // gives 6.
    pC->SetValueColor(1, oRed);
    EXPECT_EQ(pC->GetUsedCount(), 2u);
    pC->SetValueColor(5, oRed);
    EXPECT_EQ(pC->GetUsedCount(), 6u);
    pC->SetValueColor(2, oRed);
    EXPECT_EQ(pC->GetUsedCount(), 6u);                    // never lowered
    pC->SetValueColor(8, oRed);                           // beyond the array: ignored
    EXPECT_EQ(pC->GetUsedCount(), 6u);
    EXPECT_EQ(pC->GetValueColor(5).m_fR, 1.0f);

    qCColor aColors[10];
    oSet.SetParamVec4Array("c", qCTBuffer<qCColor const>(aColors, 10));
    EXPECT_EQ(pC->GetUsedCount(), 8u);
    oSet.SetParamVec4Array("c", qCTBuffer<qCColor const>(aColors, 0));
    EXPECT_EQ(pC->GetUsedCount(), 0u);
}
