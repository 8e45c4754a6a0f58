/*
 * Checks the shader variant key from its raw bits up to the define list, the debug text and the
 * validity rule. Small helpers build a key from an exact number and turn its output into standard
 * strings and vectors, which the tests compare with literals. Many expectations are positions in
 * the define list or bit numbers, so they pin the order of the tables as well as their content.
 * Each test builds its own keys, so the tests can run in any order.
 */
#include "Common/Render/qShaderCompileParam.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Copies the list so that it can be compared whole.
std::vector<std::string> _Defines(qCShaderCompileParam const& a_oKey)
{
    qCShaderCompileParamOut oOut;
    a_oKey.BuildCompileParams(oOut);
    std::vector<std::string> v;
    for (unsigned int i = 0; i < oOut.GetCount(); ++i)
        v.push_back(oOut.GetDefines()[i]);
    // Checks the null terminator for every list the tests build. It is an EXPECT because gtest's
    // ASSERT macros need a function that returns void.
    EXPECT_EQ(oOut.GetDefines()[oOut.GetCount()], nullptr);
    return v;
}

std::string _Debug(qCShaderCompileParam const& a_oKey)
{
    qCTString<char> s;
    a_oKey.BuildParamsDebugString(s);
    return std::string(s.m_sz, s.GetLength());
}

// The constructor puts in the default shadow quality, and SetFromProgramUid then overwrites the
// whole word, so _Key(0) really is 0.
qCShaderCompileParam _Key(unsigned long long a_uKey)
{
    qCShaderCompileParam o;
    o.SetFromProgramUid(a_uKey);
    return o;
}
} // namespace

TEST(qCShaderCompileParam, TheDefaultKeyCarriesTheSettingsShadowQuality)
{
    // 0x10 is ShadowQuality 1 at bit 4; another default in the render settings changes this
    // number.
    EXPECT_EQ(qCShaderCompileParam().GetProgramUid(), 0x10ull);
    EXPECT_EQ(qCShaderCompileParam::Default.GetProgramUid(), 0x10ull);   // built during static initialisation
    qCShaderCompileParam o;
    o.SetFromProgramUid(0);
    EXPECT_EQ(o.GetProgramUid(), 0ull);

    // Slot 7 falls back to slot 0 and sets bit 0. Slot 2 then adds bit 2, and 1 + 4 gives 5.
    o.SetShadow(7, true);
    EXPECT_EQ(o.GetProgramUid(), 1ull);
    o.SetShadow(2, true);
    EXPECT_EQ(o.GetProgramUid(), 5ull);
    o.SetFromProgramUid(0);
    // Slot 9 also falls back to slot 0, and kind 10 & 7 is 2.
    o.SetLightType(9, 10);
    EXPECT_EQ(o.GetField(24, 3), 2u);
    // 27 + 4 * 3 is bit 39. Slot 4 would come to bit 43, which is BinaryDiscard, and that is why
    // it must write nothing.
    o.SetLightSpecular(3, true);
    EXPECT_EQ(o.GetField(39, 1), 1u);
    const unsigned long long uBefore = o.GetProgramUid();
    o.SetLightSpecular(4, true);            // no slot 4: nothing written
    EXPECT_EQ(o.GetProgramUid(), uBefore);
}

TEST(qCShaderCompileParam, DefinesAndDebugText)
{
    qCShaderCompileParam oSkinned;          // shadow quality 1
    oSkinned.SetField(qCShaderCompileParam::c_uSkinningBit, 1, 1);
    oSkinned.SetField(qCShaderCompileParam::c_uLightCountBit, 3, 1);
    oSkinned.SetLightType(0, 2);
    const std::vector<std::string> vExpected = {
        "-DSH_SKINNING",  "-DSH_SHADOW0=0", "-DSH_SHADOW1=0", "-DSH_SHADOW2=0",
        "-DSH_SHADOW3=0", "-DSH_SHADOWQUALITY=1", "-DSH_LIGHTS=1", "-DSH_LIGHT0=2",
        "-DSH_LIGHT1=0",  "-DSH_LIGHT2=0", "-DSH_LIGHT3=0"};
    EXPECT_EQ(_Defines(oSkinned), vExpected);
    EXPECT_EQ(_Debug(oSkinned), "/SKINNING/SHADOWQUALITY=1/LIGHTS=1/LIGHT0=2");
    // Key 0 still yields ten defines, but each contains "=0" and is left out of the text.
    EXPECT_EQ(_Debug(_Key(0)), "");

    // Every flag set: the flag defines in their fixed order, then the ten valued ones.
    const std::vector<std::string> vAll = _Defines(_Key(0xFFFFFFFFFFFull & ~(0x7ull << 4) & ~(0x777ull << 24) & ~(0x7ull << 36)));
    // 19 flags, four shadows, the quality, the light count and four light kinds. The mask clears
    // the quality and the kinds, so those stay inside their tables. ASSERT stops the test before
    // the indexing below could run past a shorter list.
    ASSERT_EQ(vAll.size(), 29u);
    EXPECT_EQ(vAll[0], "-DSH_SKINNING");
    EXPECT_EQ(vAll[6], "-DSH_INSTANCEWORLD");
    EXPECT_EQ(vAll[15], "-DSH_USERFLAG1");
    EXPECT_EQ(vAll[18], "-DSH_USERFLAG4");
    EXPECT_EQ(vAll[19], "-DSH_SHADOW0=1");

    // Values past the tables (as a variant-list file may hold) add no define for that field.
    qCShaderCompileParam oWide = _Key(0);
    oWide.SetField(4, 3, 5);
    oWide.SetLightType(1, 7);
    const std::vector<std::string> vWide = _Defines(oWide);
    // Ten valued defines less the quality of 5 and the slot 1 kind of 7. The light count therefore
    // moves up to index 4, and slot 2 follows slot 0 at index 6.
    ASSERT_EQ(vWide.size(), 8u);
    EXPECT_EQ(vWide[4], "-DSH_LIGHTS=0");
    EXPECT_EQ(vWide[6], "-DSH_LIGHT2=0");
}

TEST(qCShaderCompileParam, ConfigurationValidity)
{
    // Takes the light count, the single bits to set by number, and pairs of slot and kind.
    // Everything else is 0, the shadow quality included.
    auto Make = [](unsigned int a_uLc, std::initializer_list<unsigned int> a_Bits,
                   std::initializer_list<std::pair<unsigned int, unsigned int>> a_Kinds) {
        qCShaderCompileParam o = _Key(0);
        o.SetField(21, 3, a_uLc);
        for (unsigned int u : a_Bits)
            o.SetField(u, 1, 1);
        for (auto const& r : a_Kinds)
            o.SetLightType(r.first, r.second);
        return o;
    };
    struct SCase
    {
        char const* m_szWhat;
        qCShaderCompileParam m_oKey;
        bool m_bValid;
    };
    // Most rows break one rule. The particle rows differ only in their count: 7 is not lit and
    // passes, 1 is lit and fails. The screen quad's count of 6 would pass too; its shadow bit is
    // what fails it.
    const SCase aCases[] = {
        {"plain", Make(0, {}, {}), true},
        {"specular1 with one light", Make(1, {31}, {}), false},
        {"specular1 with two lights", Make(2, {31}, {{0, 1}, {1, 1}}), true},
        {"specular0 unlit", Make(0, {27}, {}), false},
        {"slot 1 without slot 0", Make(2, {}, {{1, 1}}), false},
        {"slot 3 without slot 2", Make(4, {}, {{0, 1}, {1, 1}, {3, 1}}), false},
        {"particles with default lights", Make(7, {19}, {}), true},
        {"particles lit", Make(1, {19}, {}), false},
        {"screen quad with a shadow", Make(6, {20, 0}, {}), false},
        {"skinned and instanced", Make(0, {7, 42}, {}), false},
        {"a shadow unlit", Make(0, {0}, {}), false},
        {"a shadow lit", Make(1, {0}, {{0, 1}}), true},
    };
    for (SCase const& c : aCases)
        EXPECT_EQ(c.m_oKey.IsConfigurationValid(false), c.m_bValid) << c.m_szWhat;
}

TEST(qCShaderCompileParam, DescriptionsByExactName)
{
    EXPECT_EQ(qCShaderCompileParam::GetParamDescriptionsCount(), 32u);
    EXPECT_EQ(qCShaderCompileParam::FindParamDescription("lightcount"), nullptr);
    EXPECT_EQ(qCShaderCompileParam::FindParamDescription("LightCoun"), nullptr);
    qSShaderParamDesc const* p = qCShaderCompileParam::FindParamDescription("LightCount");
    // The lines below dereference p, so a null must end the test here.
    ASSERT_NE(p, nullptr);
    // The distance between the two pointers is the row's index.
    EXPECT_EQ(p - qCShaderCompileParam::GetParamDescriptions(), 19);
    EXPECT_EQ(p->m_uFirstBit, 21u);
    EXPECT_EQ(p->m_uWidth, 3u);
    // The rows tile bits 0 to 43 without gaps.
    unsigned int uNext = 0;
    // uNext is the first bit not yet covered. A gap or an overlap shows at the row where it
    // starts, and the message gives that row.
    for (unsigned int i = 0; i < 32; ++i)
    {
        EXPECT_EQ(g_oShaderParamDescs[i].m_uFirstBit, uNext) << i;
        uNext += g_oShaderParamDescs[i].m_uWidth;
    }
    EXPECT_EQ(uNext, 44u);
}
