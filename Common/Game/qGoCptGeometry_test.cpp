// The geometry components' stored forms: the current minor in text and
// binary, and the older minors' scale and material forms; the per-sub-mesh
// shader-parameter overrides.
#include "Common/Game/qGoCptGeometry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Common/Kernel/qStream.h"
#include "Common/Serialization/qSynchronizable.h"
#include "Common/Render/q3dObject.h"
#include "Common/Render/qGfxId.h"
#include "Common/Render/qMaterial.h"
#include "Common/Render/qShaderParam.h"
#include "Common/Render/qShaderParamSet.h"

namespace
{
// Returns the text form as a string copy, so the tests can search it, edit it and load it back.
// The save is checked with EXPECT, which doesn't stop the test: after a failed save the caller
// still gets whatever the stream holds.
std::string GeometryCptText(qISerializable& a_ro)
{
    qCMemoryTextStream o;
    EXPECT_TRUE(qISerializable::SaveContentToTextStream(a_ro, o));
    return o.m_sContent.m_sz;
}

// Hands the load's result back instead of checking it, because the tests use this both for data
// that must load and for data that must be refused.
bool GeometryCptLoad(qISerializable& a_ro, std::string const& a_s)
{
    qCMemoryTextStream o;
    o.m_sContent = a_s.c_str();
    return qISerializable::LoadContentFromTextStream(a_ro, o);
}
}   // namespace

// Fills a component, loads it back from text and from binary and runs the same checks on both
// copies. The saved text is then edited by hand into an older minor and into a cut file.
TEST(qCGoCptGeometry, StoredFormRoundTripsAndOlderMinorsRead)
{
    qCGoCptGeometryAnim o;
    o.m_rrGeometry.Set("Models"_qs, "Strip.qgeo"_qs);
    o.m_vScale = qCVec3(1.0f, 2.0f, 3.0f);
    // The flags set here are the opposite of their defaults, so an item lost on the way shows up
    // as a wrong value. m_bReceivesShadow is left at its default, true.
    o.m_bCastsShadow = false;
    o.m_bSelfIllum = true;
    o.m_sRenderPassName = "Glow";
    o.m_vSlidingUvSpeed = qCVec2(0.5f, -1.0f);
    // With three entries and just index 1 set, both kinds of empty entry are covered: entry 0 must
    // survive because it holds the position of entry 1, while entry 2 has nothing after it and
    // goes. The loaded length is therefore 2.
    o.m_vrrMaterials.SetLength(3, true);
    o.m_vrrMaterials[1].Set("Materials"_qs, "Red.qmat"_qs);
    o.m_bConstrainedUniformScale = false;
    o.m_bRestrictedUniformScale = true;
    o.m_bReserved = false;
    o.m_rrAnimation.Set("Anims"_qs, "Bend.qanm"_qs);
    o.m_bFlag = true;
    std::string const s = GeometryCptText(o);
    qCGoCptGeometryAnim oText, oBinary;
    ASSERT_TRUE(GeometryCptLoad(oText, s)) << s;
    qCMemoryBinaryStream oStream;
    ASSERT_TRUE(qISerializable::SaveContentToBinaryStream(o, oStream));
    ASSERT_TRUE(qISerializable::LoadContentFromBinaryStream(oBinary, oStream));
    for (qCGoCptGeometryAnim const* p : {&oText, &oBinary})
    {
        EXPECT_TRUE(p->m_rrGeometry == o.m_rrGeometry);
        EXPECT_EQ(p->m_vScale, qCVec3(1.0f, 2.0f, 3.0f));
        EXPECT_FALSE(p->m_bCastsShadow);
        EXPECT_TRUE(p->m_bReceivesShadow);
        EXPECT_TRUE(p->m_bSelfIllum);
        EXPECT_STREQ(p->m_sRenderPassName.m_sz, "Glow");
        EXPECT_EQ(p->m_vSlidingUvSpeed.m_fY, -1.0f);
        ASSERT_EQ(p->m_vrrMaterials.GetLength(), 2u);   // trailing empty entry dropped
        EXPECT_TRUE(p->m_vrrMaterials[1] == o.m_vrrMaterials[1]);
        EXPECT_FALSE(p->m_bConstrainedUniformScale);
        EXPECT_TRUE(p->m_bRestrictedUniformScale);
        EXPECT_FALSE(p->m_bReserved);
        EXPECT_TRUE(p->m_rrAnimation == o.m_rrAnimation);
        EXPECT_TRUE(p->m_bFlag);
    }

    // Minor 0 of the animated part: no flag. Cut data fails.
    std::string sOld = s;
    // 33 is the length of the searched class line, name, id and version together. The literal has
    // to match the current version: once that rises, find gives npos and replace throws
    // std::out_of_range.
    sOld.replace(sOld.find("qCGoCptGeometryAnim[5159192](1.1)"), 33, "qCGoCptGeometryAnim[5159192](1.0)");
    // Searched from the end because flags stored earlier, such as m_bSelfIllum, give the same line
    // "b|=1". The last one belongs to m_bFlag, and 5 is the line's length with its newline.
    sOld.replace(sOld.rfind("b|=1\n"), 5, "");
    qCGoCptGeometryAnim oOld;
    ASSERT_TRUE(GeometryCptLoad(oOld, sOld)) << sOld;
    EXPECT_FALSE(oOld.m_bFlag);
    qCGoCptGeometryAnim oCut;
    // The text stops just before the render pass name, so the items up to there are whole and the
    // next read finds no input. The load has to report that rather than keep defaults for the
    // rest.
    EXPECT_FALSE(GeometryCptLoad(oCut, s.substr(0, s.find("s|=Glow"))));
}

TEST(qCGoCptGeometry, MinorOneScaleIsOneFloat)
{
    qCGoCptGeometry o;
    o.m_rrGeometry.Set("Models"_qs, "Box.qgeo"_qs);
    std::string s = GeometryCptText(o);
    // Keep the component part and the reference; then one float for the scale.
    size_t const uScale = s.find("f|=1\nf|=1\nf|=1\n");
    ASSERT_NE(uScale, std::string::npos) << s;
    // Everything from the scale on is dropped, since minor 1 ends with it. The shadow flag and
    // materials checked below must then come from the defaults.
    std::string sOld = s.substr(0, uScale) + "f|=2.5\n";
    sOld.replace(sOld.find("qCGoCptGeometry[3862826](1.13)"), 30, "qCGoCptGeometry[3862826](1.1)");
    qCGoCptGeometry oOld;
    ASSERT_TRUE(GeometryCptLoad(oOld, sOld)) << sOld;
    EXPECT_EQ(oOld.m_vScale, qCVec3(2.5f));
    EXPECT_TRUE(oOld.m_bCastsShadow);
    EXPECT_EQ(oOld.m_vrrMaterials.GetLength(), 0u);
}

// Sub-meshes 0 to 15 take pixel-shader values, each id made once and then
// updated; past 15 nothing happens. Only while registered does a graphic
// object's empty slot take the override; a slot already taken is kept.
TEST(qCGoCptGeometry, ShaderParamOverridesPerSubMesh)
{
    qCGoCptGeometry o;
    qCGraphic3dObject oGraphic;
    qCMaterialOverride oOwn;
    // Slot 3 is taken by a foreign override before the component does anything, to show later that
    // the component doesn't replace it.
    oGraphic.GrabOverrides().m_apOverrides[3] = &oOwn;
    o.m_pGraphic = &oGraphic;

    // This value comes before registration, so the graphic's slot must stay empty. The same id is
    // set again below with 0.75, which must replace 0.25 instead of adding a second parameter.
    o.OverrideShaderParam(2, qCGfxId("u_Strength"), 0.25f);
    EXPECT_EQ(oGraphic.GrabOverrides().m_apOverrides[2], nullptr) << "not registered: no slot taken";
    o.OnGameRegister();
    o.OverrideShaderParam(2, qCGfxId("u_Strength"), 0.75f);
    o.OverrideShaderParam(2, qCGfxId("u_objectColor"), qCColor(0.1f, 0.2f, 0.3f, 0.4f));
    // 15 is the last sub-mesh accepted and 16, further down, the first one ignored, so the two
    // calls pin the limit from both sides.
    o.OverrideShaderParam(15, qCGfxId("u_objectColor"), qCColor(1.0f, 0.5f, 0.0f, 1.0f));
    o.OverrideShaderParam(3, qCGfxId("u_Strength"), 2.0f);
    o.OverrideShaderParam(16, qCGfxId("u_Strength"), 9.0f);
    // The largest unsigned value guards the range check against wrapping: a check on index + 1
    // would compute 0 here and let the call through.
    o.OverrideShaderParam(0xFFFFFFFFu, qCGfxId("u_Strength"), 9.0f);

    qCShaderParamSet const& ro2 = o.GrabMaterialOverride(2).m_oPxParams;
    ASSERT_EQ(ro2.GetParamCount(), 2u) << "the same id twice is one parameter";
    qCFloatShaderParam const* const pStrength = dynamic_cast<qCFloatShaderParam const*>(ro2._FindParam(qCGfxId("u_Strength")));
    ASSERT_NE(pStrength, nullptr);
    EXPECT_EQ(pStrength->GetValue(), 0.75f);
    EXPECT_TRUE(pStrength->m_bModified);
    // A colour is kept as a four-float parameter with red, green, blue and alpha in that order,
    // hence the cast to the vector type.
    qCVec4ShaderParam const* const pColor = dynamic_cast<qCVec4ShaderParam const*>(ro2._FindParam(qCGfxId("u_objectColor")));
    ASSERT_NE(pColor, nullptr);
    EXPECT_EQ(pColor->GetValue(), qCVec4(0.1f, 0.2f, 0.3f, 0.4f));
    EXPECT_EQ(oGraphic.GrabOverrides().m_apOverrides[2], &o.GrabMaterialOverride(2));
    EXPECT_EQ(oGraphic.GrabOverrides().m_apOverrides[15], &o.GrabMaterialOverride(15));
    EXPECT_EQ(oGraphic.GrabOverrides().m_apOverrides[3], &oOwn) << "a taken slot is kept";
    // The value for sub-mesh 3 is still recorded in the component's own override, even though the
    // graphic goes on using oOwn in that slot.
    EXPECT_EQ(o.GrabMaterialOverride(3).m_oPxParams.GetParamCount(), 1u);
    for (unsigned int u : {0u, 1u, 4u, 14u})
        EXPECT_EQ(o.GrabMaterialOverride(u).m_oPxParams.GetParamCount(), 0u) << u;
    for (unsigned int u = 16; u < qCMaterialOverrideSet::c_uCount; ++u)
        EXPECT_EQ(oGraphic.GrabOverrides().m_apOverrides[u], nullptr) << "past 15 nothing: " << u;
    o.OnGameUnregister();
    // The component is declared first and so destroyed last, after the graphic. Clearing the
    // pointer keeps it from outliving the object it points to.
    o.m_pGraphic = nullptr;
}

namespace
{
// Older data of one minor, written by hand after the component part a saved
// component gives (its class line set to that minor). The materials part
// is given whole.
std::string GeometryCptOld(unsigned int a_uMinor, std::string const& a_sMaterials)
{
    qCGoCptGeometry o;
    o.m_rrGeometry.Set("Models"_qs, "Box.qgeo"_qs);
    std::string const sSaved = GeometryCptText(o);
    // Keeps the class line and the component part, and cuts at the geometry reference. Everything
    // after it, including the closing brace, is written by hand below in the order the loader
    // reads it.
    std::string s = sSaved.substr(0, sSaved.find("s|=Models\n"));
    s.replace(s.find("qCGoCptGeometry[3862826](1.13)"), 30,
              "qCGoCptGeometry[3862826](1." + std::to_string(a_uMinor) + ")");
    s += "s|=Models\ns|=Box.qgeo\n";
    // Three forms of the scale: three floats from minor 8, one float for minors 1 to 7, and none
    // at all for minor 0.
    if (a_uMinor >= 8)
        s += "f|=2\nf|=3\nf|=4\n";
    else if (a_uMinor >= 1)
        s += "f|=2\n";
    // In order: casts shadow off, receives shadow on, self illumination on, then the render pass
    // name.
    if (a_uMinor >= 2)
        s += "b|=0\nb|=1\nb|=1\ns|=Glow\n";
    if (a_uMinor >= 3)
        s += "f|=0.5\nf|=-1\n";
    // Minors 4 and 5 alone carry this integer and its two strings, which the loader has to read
    // past. If it didn't, minor 5 would take them for its material reference.
    if (a_uMinor == 4 || a_uMinor == 5)
        s += "i|=2\ns|=scene:Crate\ns|=dropped\n";
    s += a_sMaterials;
    // A flag of minors 7 to 10 that the loader reads and drops. It is 1 while the next flag is 0,
    // so for minors 8 to 10 a loader that forgot it would read m_bConstrainedUniformScale as true
    // and fail the test.
    if (a_uMinor >= 7 && a_uMinor <= 10)
        s += "b|=1\n";
    // The last three flags came one minor at a time: constrained scale at 8, restricted scale at
    // 9, m_bReserved at 10. Their values 0, 1, 0 are the opposite of the defaults.
    if (a_uMinor >= 8)
        s += "b|=0\n";
    if (a_uMinor >= 9)
        s += "b|=1\n";
    if (a_uMinor >= 10)
        s += "b|=0\n";
    return s + "}\n";
}

// Writes material references as two strings apiece, without any count. An empty name gives two
// empty strings, which is an empty reference: {"A", ""} becomes "Mats", "A", "", "".
std::string GeometryCptRefs(std::initializer_list<char const*> a_lsNames)
{
    std::string s;
    for (char const* sz : a_lsNames)
        s += *sz ? std::string("s|=Mats\ns|=") + sz + "\n" : std::string("s|=\ns|=\n");
    return s;
}

// Joins the material names with commas and shows an empty entry as "-", so one string comparison
// checks count, positions and names. (A, empty, B) gives "A,-,B", and no entries give an empty
// string.
std::string GeometryCptNames(qCGoCptGeometry const& a_ro)
{
    std::string s;
    for (unsigned int u = 0; u < a_ro.m_vrrMaterials.GetLength(); ++u)
        s += std::string(u ? "," : "") + (a_ro.m_vrrMaterials[u].IsEmpty() ? "-" : a_ro.m_vrrMaterials[u].m_sStreamId.m_sz);
    return s;
}
}   // namespace

// Every minor: the scale's three forms, the items each minor lacks left at
// their defaults, the dropped items read past, the material forms.
TEST(qCGoCptGeometry, EveryOlderMinorReads)
{
    for (unsigned int uMinor = 0; uMinor <= 13; ++uMinor)
    {
        SCOPED_TRACE(uMinor);
        std::string sMaterials;
        char const* szExpected = "";
        // Minor 5 holds a single reference, minors 6 to 11 four without a count, minor 12 a count
        // before them, and minor 13 a vector with its own length. Below 5 no materials are stored.
        // Where four are read, the empty last one is dropped, leaving three.
        if (uMinor == 5)
            sMaterials = GeometryCptRefs({"A"}), szExpected = "A";
        else if (uMinor >= 6 && uMinor <= 11)
            sMaterials = GeometryCptRefs({"A", "", "B", ""}), szExpected = "A,-,B";
        else if (uMinor == 12)
            sMaterials = "u|=4\n" + GeometryCptRefs({"A", "", "B", ""}), szExpected = "A,-,B";
        else if (uMinor == 13)
            sMaterials = "// typeof(_qCVector)\nu|Vector.Length=3\n" + GeometryCptRefs({"A", "", "B"}), szExpected = "A,-,B";
        std::string const s = GeometryCptOld(uMinor, sMaterials);
        qCGoCptGeometry o;
        ASSERT_TRUE(GeometryCptLoad(o, s)) << s;
        qCVec3 const vScale = uMinor >= 8 ? qCVec3(2, 3, 4) : (uMinor >= 1 ? qCVec3(2, 2, 2) : qCVec3(1, 1, 1));
        EXPECT_EQ(o.m_vScale, vScale);
        EXPECT_EQ(o.m_bCastsShadow, uMinor < 2);
        EXPECT_TRUE(o.m_bReceivesShadow);
        EXPECT_EQ(o.m_bSelfIllum, uMinor >= 2);
        // EXPECT_STREQ treats a null pointer and "" as different, so a null m_sz is turned into ""
        // before comparing.
        EXPECT_STREQ(o.m_sRenderPassName.m_sz ? o.m_sRenderPassName.m_sz : "", uMinor >= 2 ? "Glow" : "");
        EXPECT_EQ(o.m_vSlidingUvSpeed, uMinor >= 3 ? qCVec2(0.5f, -1.0f) : qCVec2());
        EXPECT_EQ(GeometryCptNames(o), szExpected);
        EXPECT_EQ(o.m_bConstrainedUniformScale, uMinor < 8);
        EXPECT_EQ(o.m_bRestrictedUniformScale, uMinor >= 9);
        EXPECT_EQ(o.m_bReserved, uMinor < 10);
        // The last item missing fails (a string at the end reads as empty
        // text: only the minors ending on a flag or a number are tried).
        std::string const sBody = s.substr(0, s.size() - 2);
        // Finds where the last item starts. The search begins before the body's final newline,
        // otherwise it would find that one; for "b|=1\nb|=0\n" the result points at "b|=0".
        size_t const uLast = sBody.rfind('\n', sBody.size() - 2) + 1;
        // Leaves out minors 0, 2, 4, 5 and 6, whose data ends on a string. The others end on a
        // float or a flag and must fail without it.
        if (sBody.compare(uLast, 2, "s|") != 0)
        {
            qCGoCptGeometry oCut;
            EXPECT_FALSE(GeometryCptLoad(oCut, sBody.substr(0, uLast) + "}\n")) << sBody.substr(uLast);
        }
    }
}

// Minor 12: at most 16 entries kept at their positions, the rest read and
// dropped; the items after the array still read.
TEST(qCGoCptGeometry, MinorTwelveKeepsSixteenEntries)
{
    std::string sSixteen, sSeventeen;
    for (unsigned int u = 0; u < 17; ++u)
    {
        // Names sit at the edges: A at 0, P at 15, the last position kept, and Q at 16, the first
        // one dropped. P also keeps the empty entries before it from being trimmed as trailing.
        char const* const sz = u == 0 ? "A" : (u == 15 ? "P" : (u == 16 ? "Q" : ""));
        (u < 16 ? sSixteen : sSeventeen) += GeometryCptRefs({sz});
    }
    // Up to here sSeventeen holds just the entry for index 16; putting the first sixteen in front
    // makes it the full list.
    sSeventeen = sSixteen + sSeventeen;
    struct
    {
        unsigned int m_uCount;
        std::string m_sRefs;
        char const* m_szExpected;
    } const aCases[] = {
        {0, "", ""},
        {3, GeometryCptRefs({"A", "", "B"}), "A,-,B"},
        {16, sSixteen, "A,-,-,-,-,-,-,-,-,-,-,-,-,-,-,P"},
        {17, sSeventeen, "A,-,-,-,-,-,-,-,-,-,-,-,-,-,-,P"},
    };
    for (auto const& r : aCases)
    {
        SCOPED_TRACE(r.m_uCount);
        qCGoCptGeometry o;
        ASSERT_TRUE(GeometryCptLoad(o, GeometryCptOld(12, "u|=" + std::to_string(r.m_uCount) + "\n" + r.m_sRefs)));
        EXPECT_EQ(GeometryCptNames(o), r.m_szExpected);
        // Minor 12 stores the flags 0, 1, 0 after the materials. If the seventeenth reference were
        // left unread, its strings would stand where these flags are expected.
        EXPECT_TRUE(o.m_bRestrictedUniformScale) << "the items after the array read in place";
        EXPECT_FALSE(o.m_bReserved);
    }
}

// Trailing empty entries are not written: (A, empty, empty) stores one.
TEST(qCGoCptGeometry, SavingDropsTrailingEmptyEntries)
{
    qCGoCptGeometry o;
    o.m_vrrMaterials.SetLength(3, true);
    o.m_vrrMaterials[0].Set("Mats"_qs, "A"_qs);
    std::string const s = GeometryCptText(o);
    // The "b|=" at the end of the pattern shows that the flags follow directly after the one
    // entry, so no empty reference was written behind it.
    EXPECT_NE(s.find("u|Vector.Length=1\ns|=Mats\ns|=A\nb|="), std::string::npos) << s;
    qCGoCptGeometry oLoaded;
    ASSERT_TRUE(GeometryCptLoad(oLoaded, s));
    EXPECT_EQ(GeometryCptNames(oLoaded), "A");
}

namespace
{
// Answers every read of a minor-12 component: the class versions as given,
// unsigned values from a list (0 past it), every other value its default,
// and a fixed amount of input left. Counts the strings asked for and fails
// once far too many were.
class qCGeometryCptCountingLoader : public qISerializer
{
public:
    qCGeometryCptCountingLoader(std::initializer_list<unsigned int> a_lsCounts, unsigned long long a_uLeft)
        : m_vuCounts(a_lsCounts), m_uLeft(a_uLeft)
    {
        m_bUseLoadInfoStack = true;
        PushLoadInfo();
        // Minor 12 here is what leads the component's Serialize to the material form with a plain
        // count. The other three entries give the versions of the classes whose parts are read
        // along with it.
        AddLoadedClassInfo(qCGoCptGeometry::c_uClassId, "qCGoCptGeometry"_qs, qSClassInfo(1, 12));
        AddLoadedClassInfo(qCGoComponent::c_uClassId, "qCGoComponent"_qs, qSClassInfo(1, 3));
        AddLoadedClassInfo(qIGameAtom::c_uClassId, "qIGameAtom"_qs, qSClassInfo(1, 1));
        AddLoadedClassInfo(qISynchronizable::c_uClassId, "qISynchronizable"_qs, qSClassInfo(1, 1));
    }
    bool IsSaving() const override { return false; }
    // The amount stays the same however much has been read, so the tests compare the count with an
    // exact, known number.
    unsigned long long GetRemainingInput() override { return m_uLeft; }
    using qISerializer::Serialize;
    bool Serialize(qISerializable*&, char const*) override { return false; }
    bool Serialize(qISerializable& a_ro, char const*) override { return a_ro.Serialize(*this); }
    bool Serialize(int&, char const*) override { return true; }
    // The first unsigned value asked for gets the test's count. The index moves on past the end of
    // the list as well, and those reads give 0.
    bool Serialize(unsigned int& a_ru, char const*) override
    {
        a_ru = m_uNext < m_vuCounts.size() ? m_vuCounts[m_uNext] : 0u;
        ++m_uNext;
        return true;
    }
    bool Serialize(long long&, char const*) override { return true; }
    bool Serialize(unsigned long long&, char const*) override { return true; }
    bool Serialize(float&, char const*) override { return true; }
    bool Serialize(bool& a_rb, char const*) override
    {
        a_rb = false;
        return true;
    }
    bool Serialize(unsigned char&, char const*) override { return true; }
    bool Serialize(qCTString<char>& a_rs, char const*) override
    {
        a_rs.Clear();
        // The 100000th string fails. Without this stop, a loader that looped on a count of
        // 0xFFFFFFFF would keep the test running for billions of reads.
        return ++m_uStrings < 100000;
    }
    bool Serialize(qCTString<wchar_t>&, char const*) override { return true; }
    bool Serialize(char*, unsigned int, char const*) override { return true; }
    bool Serialize(wchar_t*, unsigned int, char const*) override { return true; }
    bool Serialize(void*, unsigned int, char const*) override { return true; }

    std::vector<unsigned int> m_vuCounts;
    unsigned long long m_uLeft;
    size_t m_uNext = 0;
    unsigned int m_uStrings = 0;
};
}   // namespace

// A minor-12 count beyond the input left is refused at once: no loop runs
// on it (reads that never fail would otherwise go on for the whole count).
TEST(qCGoCptGeometry, MinorTwelveCountIsBoundedByTheInputLeft)
{
    struct
    {
        // The limit is inclusive: 1000 entries with 1000 left load, 1001 are refused.
        unsigned int m_uCount;
        unsigned long long m_uLeft;
        bool m_bLoads;
    } const aCases[] = {
        {3, 1000, true},
        {0xFFFFFFFFu, 1000, false},
        {1001, 1000, false},
        {1000, 1000, true},
    };
    for (auto const& r : aCases)
    {
        SCOPED_TRACE(r.m_uCount);
        qCGeometryCptCountingLoader oLoader({r.m_uCount}, r.m_uLeft);
        qCGoCptGeometry o;
        EXPECT_EQ(o.Serialize(oLoader), r.m_bLoads);
        // A reference takes two strings, so 1000 entries may ask for 2000, with 10 spare for the
        // component's other strings. A refused count must stay below 10 in all, which shows the
        // check comes before the loop.
        EXPECT_LT(oLoader.m_uStrings, r.m_bLoads ? 2 * r.m_uCount + 10 : 10u) << "strings read";
    }
}

// The old class name is this class only under this class's id: the same
// name stored under another class's id is not taken for it.
TEST(qCGoCptGeometry, OldAnimatedNameRenamedOnlyUnderItsOwnId)
{
    qCGoCptGeometryAnim o;
    o.m_rrAnimation.Set("Anims"_qs, "Bend.qanm"_qs);
    std::string const s = GeometryCptText(o);
    ASSERT_NE(s.find("qCGoCptGeometryAnim[5159192]"), std::string::npos) << s;
    struct
    {
        // The first case is the old name with the right id, the second the old name with another
        // id, and the third leaves the text as saved, to show that the edit itself doesn't break
        // loading.
        char const* m_szClass;
        bool m_bLoads;
    } const aCases[] = {
        {"qCGoCptGeometryAnm[5159192]", true},
        {"qCGoCptGeometryAnm[9192]", false},
        {"qCGoCptGeometryAnim[5159192]", true},
    };
    for (auto const& r : aCases)
    {
        SCOPED_TRACE(r.m_szClass);
        std::string sOld = s;
        // 28 covers the name and the bracketed id but not the version behind them, so the stored
        // minor stays as it was.
        sOld.replace(sOld.find("qCGoCptGeometryAnim[5159192]"), 28, r.m_szClass);
        qCGoCptGeometryAnim oLoaded;
        EXPECT_EQ(GeometryCptLoad(oLoaded, sOld), r.m_bLoads);
        if (r.m_bLoads)
        {
            EXPECT_STREQ(oLoaded.m_rrAnimation.m_sStreamId.m_sz, "Bend.qanm");
        }
    }
}

TEST(qCGoCptGeometry, ReflectionRowsAndRoundTrip)
{
    qIMetaClass const& ro = *qCTRegisterClass<qCGoCptGeometry>::MetaClass();
    // The id and version are the same numbers the class line carries in the stored text,
    // "[3862826](1.13)". The tests above search for that text, so a new minor means changing their
    // literals too.
    EXPECT_EQ(ro.GetId(), 3862826u);
    EXPECT_STREQ(ro.GetLabel().m_sz, "Geometry component");
    EXPECT_EQ(ro.GetVersion(), qMakeClassVersion(1, 13));
    EXPECT_TRUE(ro.IsKindOf(*qCTRegisterClass<qCGoComponent>::MetaClass()));

    qCGoCptGeometry o;
    o.m_rrGeometry.Set("Models"_qs, "Rock.qgeo"_qs);
    o.m_vScale = qCVec3(1.5f, 2.0f, 2.5f);
    o.m_bReceivesShadow = false;
    o.m_sRenderPassName = "Glow";
    o.m_vSlidingUvSpeed = qCVec2(0.25f, 0.5f);
    o.m_vrrMaterials.SetLength(2, true);
    o.m_vrrMaterials[1].Set("Mats"_qs, "B"_qs);
    std::string const s = GeometryCptText(o);
    qCMemoryBinaryStream oStream;
    ASSERT_TRUE(qISerializable::SaveContentToBinaryStream(o, oStream));
    qCGoCptGeometry oText, oBinary;
    ASSERT_TRUE(GeometryCptLoad(oText, s));
    ASSERT_TRUE(qISerializable::LoadContentFromBinaryStream(oBinary, oStream));
    // The pointers aren't const because saving takes a non-const object.
    for (qCGoCptGeometry* p : {&oText, &oBinary})
    {
        // Saving the loaded copies again and comparing the text covers all stored items at once,
        // for the binary form too. It wouldn't notice an item that the text form leaves out.
        EXPECT_EQ(GeometryCptText(*p), s);
        EXPECT_EQ(GeometryCptNames(*p), "-,B");
    }
}
