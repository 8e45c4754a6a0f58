// The game's five render settings records side by side: identity, defaults,
// reset, extrapolating blends, stored forms of every minor, and how a stack
// blends them for the pipeline.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "Common/Reflection/qMetaClass.h"
#include "Common/Render/qRenderPipeline.h"
#include "Common/Serialization/qObjectFile_testutil.h"
#include "bridge/qCZ4AmbientLightingSettings.h"
#include "bridge/qCZ4DynamicLightSettings.h"
#include "bridge/qCZ4FogSettings.h"
#include "bridge/qCZ4GameRenderSettings.h"
#include "bridge/qCZDeferredLightingSettings.h"

namespace
{
// Appends the addresses of the four components in the order R, G, B, A, so a colour takes four
// consecutive positions in the list that Floats builds.
void Push(std::vector<float*>& a_rv, qCColor& a_c)
{
    a_rv.insert(a_rv.end(), {&a_c.m_fR, &a_c.m_fG, &a_c.m_fB, &a_c.m_fA});
}
void Push(std::vector<float*>& a_rv, qCVec2& a_v)
{
    a_rv.insert(a_rv.end(), {&a_v.m_fX, &a_v.m_fY});
}

// Every float of a record, in declaration order (the test's own list).
std::vector<float*> Floats(qIRenderPipelineSettings& a_ro)
{
    // The pointers lead into the record itself, so they can be written through as well as read,
    // and they hold just as long as the record lives. A record of a type not handled below gives
    // an empty list.
    std::vector<float*> v;
    if (auto* p = dynamic_cast<qCZ4AmbientLightingSettings*>(&a_ro))
    {
        Push(v, p->m_cSkyColor);
        Push(v, p->m_cGroundColor);
        v.push_back(&p->m_fRatio);
        Push(v, p->m_cSunColor);
        // The first three groups fill positions 0 to 12 (sky 0-3, ground 4-7, ratio 8, sun colour
        // 9-12), so these four are 13 to 16. The older-minor test drops and compares by these
        // positions.
        v.insert(v.end(), {&p->m_fSunSpecularPower, &p->m_fSunAnglePower, &p->m_fSunYaw, &p->m_fSunPitch});
    }
    else if (auto* p = dynamic_cast<qCZDeferredLightingSettings*>(&a_ro))
        v = {&p->m_fLightFadeStartDist, &p->m_fLightFadeEndDist};
    else if (auto* p = dynamic_cast<qCZ4FogSettings*>(&a_ro))
    {
        Push(v, p->m_cFogColor);
        Push(v, p->m_v2FogRange);
        Push(v, p->m_v2FogHeightRange);
        Push(v, p->m_v2FogWorldHeightRange);
        Push(v, p->m_cNearColor);
        Push(v, p->m_v2NearRange);
    }
    else if (auto* p = dynamic_cast<qCZ4DynamicLightSettings*>(&a_ro))
    {
        // Grouped by array here, ambient then diffuse then specular, which is not the order the
        // record is stored in; the stored order has its own test below.
        for (float* pf : {p->m_afAmbientIntensity, p->m_afDiffuseIntensity, p->m_afSpecularIntensity})
            v.insert(v.end(), {pf, pf + 1, pf + 2});
    }
    else if (auto* p = dynamic_cast<qCZ4GameRenderSettings*>(&a_ro))
        v = {&p->m_fStartDisappearDist, &p->m_fMaxCameraDist, &p->m_fSsaoRtSizeFactor, &p->m_fDofRtSizeFactor};
    return v;
}

std::vector<float> Values(qIRenderPipelineSettings& a_ro)
{
    // Copies the numbers out, so the result stays as it was when the record is changed afterwards.
    // The tests use it for snapshots before and after a call.
    std::vector<float> v;
    for (float* pf : Floats(a_ro))
        v.push_back(*pf);
    return v;
}

// Distinct values that no default holds.
void Fill(qIRenderPipelineSettings& a_ro, float a_fSeed)
{
    // The n-th float, counted from 1, becomes the seed plus n times 1.25: seed 0.5 gives 1.75,
    // 3.0, 4.25, 5.5 and so on. With the seeds used here these are multiples of a quarter, which a
    // float holds exactly, so tests can compare with plain equality.
    float f = a_fSeed;
    for (float* pf : Floats(a_ro))
        *pf = (f += 1.25f);
}

// What one record class is expected to report. The defaults follow the order of Floats, so a float
// added there needs its value at the same position here.
struct qSRecordRow
{
    qIMetaClass const* m_pClass;
    char const* m_szLabel;
    unsigned int m_uId;
    unsigned int m_uMajor, m_uMinor;
    std::vector<float> m_vDefaults;
};

// The rows are built on the first call, which comes from a test body, so the meta class pointers
// are read after static initialisation and not during it.
std::vector<qSRecordRow> const& Records()
{
    // The ambient row has to stay first, because the older-minor test takes its defaults from
    // index 0.
    static std::vector<qSRecordRow> const s_v = {
        {qCTRegisterClass<qCZ4AmbientLightingSettings>::ms_pMetaClass, "Z4 Ambient Lighting Settings", 256752704, 1, 2,
         {1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 1, 1, 0, 1.5707964f}},
        {qCTRegisterClass<qCZDeferredLightingSettings>::ms_pMetaClass, "Z4 Deferred Lighting Settings", 269910927, 1, 0,
         {35, 45}},
        {qCTRegisterClass<qCZ4FogSettings>::ms_pMetaClass, "Z4 Fog Settings", 256755891, 1, 0,
         {0, 0, 0, 1, 100, 1000, -1000, -100, -1000, -100, 0, 0, 0, 1, 0, 1}},
        {qCTRegisterClass<qCZ4DynamicLightSettings>::ms_pMetaClass, "Z4 Dynamic Light Settings", 260891159, 1, 0,
         {1, 0, 0, 0, 1, 1, 0, 0, 0}},
        {qCTRegisterClass<qCZ4GameRenderSettings>::ms_pMetaClass, "Z4 Game Render Settings", 269441333, 1, 1,
         {90, 100, 1, 1}},
    };
    return s_v;
}

// A saved text file rewritten as older data: the value lines at the given
// positions (0 the first after the enabled flag) dropped, or every value
// line replaced, and the class's version set.
std::string OlderText(std::string const& a_sText, unsigned int a_uId, char const* a_szVersion,
                      std::vector<size_t> const& a_vDropped, std::vector<std::string> const* a_pvReplaced = nullptr)
{
    // The saved text names the class as its id in square brackets with the version in round ones
    // after it, so this pattern ends right where the version begins.
    std::string const sId = "[" + std::to_string(a_uId) + "](";
    size_t const uVersion = a_sText.find(sId);
    EXPECT_NE(uVersion, std::string::npos);
    std::string sOut = a_sText;
    // Exactly three characters are overwritten, which suits versions with one digit on each side
    // of the dot, such as 1.2 becoming 1.0.
    sOut.replace(uVersion + sId.size(), 3, a_szVersion);
    // The value lines begin after the line with the first bool behind the opening brace, which is
    // the enabled flag. It stays in place, so position 0 is the first float.
    size_t const uOpen = sOut.find("{\n"), uFirst = sOut.find('\n', sOut.find("b|=", uOpen)) + 1;
    size_t const uClose = sOut.find("}\n", uFirst);
    std::vector<std::string> vLines;
    // Each line is kept with its newline, so the lines that survive can be joined again unchanged.
    for (size_t u = uFirst; u < uClose;)
    {
        size_t const uEnd = sOut.find('\n', u);
        vLines.push_back(sOut.substr(u, uEnd - u + 1));
        u = uEnd + 1;
    }
    // When replacements are given they win and the dropped positions are not looked at. Old lines
    // beyond the end of the replacement list vanish, so an empty list removes every value line.
    std::string sBody;
    for (size_t u = 0; u < vLines.size(); ++u)
        if (a_pvReplaced)
            sBody += u < a_pvReplaced->size() ? (*a_pvReplaced)[u] + "\n" : "";
        else if (std::find(a_vDropped.begin(), a_vDropped.end(), u) == a_vDropped.end())
            sBody += vLines[u];
    return sOut.substr(0, uFirst) + sBody + sOut.substr(uClose);
}

// Owns one record made through its meta class, and gives it back the same way when the scope ends,
// so a test can create records of a type it knows just from the table row.
struct qSRecord
{
    explicit qSRecord(qIMetaClass const& a_ro) : m_p(a_ro.CreateObjectPtrT<qIRenderPipelineSettings>()) {}
    ~qSRecord() { m_p->GetMetaClass()->DestroyObject(m_p); }
    qIRenderPipelineSettings& operator*() const { return *m_p; }
    qIRenderPipelineSettings* m_p;
};
} // namespace

TEST(qCZ4RenderSettingsRecords, IdentityDefaultsAndResetKeepingTheEnabledFlag)
{
    for (qSRecordRow const& r : Records())
    {
        SCOPED_TRACE(r.m_szLabel);
        ASSERT_NE(r.m_pClass, nullptr);
        qSRecord o(*r.m_pClass);
        ASSERT_NE(o.m_p, nullptr);
        EXPECT_EQ(o.m_p->GetClassId(), r.m_uId);
        EXPECT_STREQ(r.m_pClass->GetLabel().m_sz, r.m_szLabel);
        EXPECT_EQ(r.m_pClass->GetVersion(), qMakeClassVersion(r.m_uMajor, r.m_uMinor));
        EXPECT_TRUE(o.m_p->m_bEnable);
        EXPECT_EQ(Values(*o), r.m_vDefaults) << "constructed";
        // Every listed float is moved off its default and the flag is switched off first, so a
        // field that ResetToDefault leaves out shows up as a difference.
        Fill(*o, 3.0f);
        o.m_p->m_bEnable = false;
        o.m_p->ResetToDefault();
        EXPECT_EQ(Values(*o), r.m_vDefaults) << "reset";
        EXPECT_FALSE(o.m_p->m_bEnable) << "the reset keeps the flag";
    }
}

TEST(qCZ4RenderSettingsRecords, BlendsEveryFieldAndExtrapolatesOutsideZeroToOne)
{
    for (qSRecordRow const& r : Records())
        for (float t : {-0.5f, 0.25f, 1.5f})
        {
            SCOPED_TRACE(std::string(r.m_szLabel) + " t=" + std::to_string(t));
            qSRecord a(*r.m_pClass), b(*r.m_pClass);
            // With t = 1.5 the first float goes from 1.25 towards 8.25 and past it: 1.25 * -0.5 +
            // 8.25 * 1.5 = 11.75. With t = -0.5 it lands on the other side, at -2.25. A clamped
            // factor would give 8.25 and 1.25.
            Fill(*a, 0.0f);
            Fill(*b, 7.0f);
            // A yaw far past a full turn stays a plain number.
            if (auto* p = dynamic_cast<qCZ4AmbientLightingSettings*>(b.m_p))
                p->m_fSunYaw = 20.0f;
            // Both snapshots are taken before the blend, because LerpTo writes its result into a.
            std::vector<float> const va = Values(*a), vb = Values(*b);
            a.m_p->LerpTo(*b, t);
            std::vector<float> const v = Values(*a);
            for (size_t u = 0; u < v.size(); ++u)
                EXPECT_FLOAT_EQ(v[u], va[u] * (1.0f - t) + vb[u] * t) << "field " << u;
        }
}

TEST(qCZ4RenderSettingsRecords, RoundTripThroughTextAndBinaryFiles)
{
    for (qSRecordRow const& r : Records())
    {
        SCOPED_TRACE(r.m_szLabel);
        qSRecord o(*r.m_pClass);
        Fill(*o, 0.5f);
        // A new record starts enabled, so a false flag after loading can only have come from the
        // stored data.
        o.m_p->m_bEnable = false;
        std::string const sText = qTestSaveText(*o);
        std::vector<unsigned char> const vBinary = qTestSaveBinary(*o);
        qSRecord oText(*r.m_pClass), oBinary(*r.m_pClass);
        // Stops the test when loading fails, since the comparisons below would then say nothing
        // about the stored values. The text is printed to show what was refused.
        ASSERT_TRUE(qTestLoadText(sText, *oText)) << sText;
        ASSERT_TRUE(qTestLoadBinary(vBinary, *oBinary));
        EXPECT_EQ(Values(*oText), Values(*o));
        EXPECT_EQ(Values(*oBinary), Values(*o));
        EXPECT_FALSE(oText.m_p->m_bEnable);
        EXPECT_FALSE(oBinary.m_p->m_bEnable);
    }
}
TEST(qCZ4RenderSettingsRecords, OlderMinorsKeepTheDefaultsOfWhatTheyLack)
{
    qCZ4AmbientLightingSettings oAmbient;
    Fill(oAmbient, 0.5f);
    std::string const sAmbient = qTestSaveText(oAmbient);
    std::vector<float> const vSaved = Values(oAmbient);
    // Row 0 is the ambient record.
    std::vector<float> const vDefaults = Records()[0].m_vDefaults;
    {
        // Minor 0: sky, ground and ratio only.
        qCZ4AmbientLightingSettings o;
        // Positions 9 to 16 are the sun colour, both powers, yaw and pitch. The load has to
        // succeed with eight lines fewer, so the reader must go by the version and not ask for
        // them.
        ASSERT_TRUE(qTestLoadText(OlderText(sAmbient, 256752704, "1.0", {9, 10, 11, 12, 13, 14, 15, 16}), o));
        std::vector<float> vExpected(vSaved.begin(), vSaved.begin() + 9);
        vExpected.insert(vExpected.end(), vDefaults.begin() + 9, vDefaults.end());
        EXPECT_EQ(Values(o), vExpected);
    }
    {
        // Minor 1: everything but the specular power.
        qCZ4AmbientLightingSettings o;
        // Position 13 sits between the sun colour and the angle power. A reader that still asked
        // for it would take the angle power's line instead and shift everything behind it.
        ASSERT_TRUE(qTestLoadText(OlderText(sAmbient, 256752704, "1.1", {13}), o));
        std::vector<float> vExpected = vSaved;
        vExpected[13] = 1.0f;
        EXPECT_EQ(Values(o), vExpected);
    }
    qCZ4GameRenderSettings oGame;
    Fill(oGame, 0.5f);
    qCZ4GameRenderSettings oLoaded;
    // Position 3 is the last of the four floats. The fill left 5.5 in it, so the 1 expected below
    // is the default and not the saved value.
    ASSERT_TRUE(qTestLoadText(OlderText(qTestSaveText(oGame), 269441333, "1.0", {3}), oLoaded));
    EXPECT_EQ(oLoaded.m_fSsaoRtSizeFactor, oGame.m_fSsaoRtSizeFactor);
    EXPECT_EQ(oLoaded.m_fDofRtSizeFactor, 1.0f) << "minor 0 has no depth-of-field factor";
}

TEST(qCZ4RenderSettingsRecords, DynamicLightValuesComeInTheirStoredOrder)
{
    qCZ4DynamicLightSettings oDefault;
    std::vector<std::string> vWritten;
    // The numbers 1 to 9 tell the position of each line, so the value found in a field says which
    // line it was read from.
    for (int i = 1; i <= 9; ++i)
        vWritten.push_back("f|=" + std::to_string(i));
    std::string const sStored = OlderText(qTestSaveText(oDefault), 260891159, "1.0", {}, &vWritten);
    qCZ4DynamicLightSettings o;
    ASSERT_TRUE(qTestLoadText(sStored, o)) << sStored;
    // Stored: a0, d0, s0, a1, d2, s1, a2, d1, s2.
    EXPECT_EQ(o.m_afAmbientIntensity[0], 1.0f);
    EXPECT_EQ(o.m_afDiffuseIntensity[0], 2.0f);
    EXPECT_EQ(o.m_afSpecularIntensity[0], 3.0f);
    EXPECT_EQ(o.m_afAmbientIntensity[1], 4.0f);
    // The fifth line goes to diffuse index 2 and the eighth to index 1, the reverse of what the
    // other two arrays do. The defaults could not show a mix-up, as both elements are 1 there.
    EXPECT_EQ(o.m_afDiffuseIntensity[2], 5.0f);
    EXPECT_EQ(o.m_afSpecularIntensity[1], 6.0f);
    EXPECT_EQ(o.m_afAmbientIntensity[2], 7.0f);
    EXPECT_EQ(o.m_afDiffuseIntensity[1], 8.0f);
    EXPECT_EQ(o.m_afSpecularIntensity[2], 9.0f);
    // The version put in is the current one and the flag line was left alone, so the whole text
    // can be compared and not just the values.
    EXPECT_EQ(qTestSaveText(o), sStored) << "written back in the same order";
}

TEST(qCZ4RenderSettingsRecords, AShortRecordFailsAndKeepsTheDefaultsOfWhatWasNotRead)
{
    for (qSRecordRow const& r : Records())
    {
        SCOPED_TRACE(r.m_szLabel);
        qSRecord oSaved(*r.m_pClass);
        Fill(*oSaved, 0.5f);
        std::vector<float> const vSaved = Values(*oSaved);
        std::string const sText = qTestSaveText(*oSaved);
        // The version stays the current one, so the missing lines count as an error here and not
        // as the mark of an older minor.
        std::string const sVersion = "1." + std::to_string(r.m_uMinor);
        std::vector<std::string> const vNone;
        qSRecord oEmpty(*r.m_pClass);
        // The pointer to an empty list selects replacement, which leaves the flag line and no
        // values at all.
        EXPECT_FALSE(qTestLoadText(OlderText(sText, r.m_uId, sVersion.c_str(), {}, &vNone), *oEmpty));
        EXPECT_EQ(Values(*oEmpty), r.m_vDefaults);
        // The last float missing: it keeps its default.
        qSRecord oShort(*r.m_pClass);
        // The last position is also the last stored line for the dynamic lights, whose stored
        // order differs elsewhere but ends on specular index 2 as well.
        EXPECT_FALSE(qTestLoadText(OlderText(sText, r.m_uId, sVersion.c_str(), {vSaved.size() - 1}), *oShort));
        EXPECT_EQ(Values(*oShort).back(), r.m_vDefaults.back());
    }
}

namespace
{
// Keeps the values the stack hands over.
class qCAppliedPipeline : public qCRenderPipeline
{
public:
    void ApplySettings(qIRenderPipelineSettings const& a_ro) override
    {
        // Records of other types fall through the cast and are ignored. The ambient one is copied,
        // so it can be examined after the stack has finished.
        if (auto const* p = dynamic_cast<qCZ4AmbientLightingSettings const*>(&a_ro))
            m_oAmbient = *p;
    }
    qCZ4AmbientLightingSettings m_oAmbient;
};

// Lists records without owning them: the test declares the records before the owners, so they
// outlive the pointers kept here.
class qCListOwner : public qIRenderPipelineSettingsOwner
{
public:
    qCTVector<qIRenderPipelineSettings*> const& GetSettings() const override { return m_vp; }
    qCTVector<qIRenderPipelineSettings*> m_vp;
};
} // namespace

TEST(qCZ4RenderSettingsRecords, TheStackBlendsUsersInPushOrderAndSkipsDisabledRecords)
{
    qCAppliedPipeline oPipeline;
    qCZ4AmbientLightingSettings oA, oB, oOff;
    oA.m_fRatio = 3.0f;
    oA.m_fSunYaw = 2.0f;
    oB.m_fRatio = -5.0f;
    oB.m_fSunYaw = 10.0f;
    // A value far from the others, so that blending the disabled record by mistake would be plain
    // in the result.
    oOff.m_fRatio = 100.0f;
    oOff.m_bEnable = false;
    qCListOwner oOwnerA, oOwnerB;
    oOwnerA.m_vp.AddParam(&oA);
    oOwnerB.m_vp.AddParam(&oOff);
    oOwnerB.m_vp.AddParam(&oB);
    qCRenderPipelineSettingsUser oUserA, oUserB;
    oUserA.SetOwner(&oOwnerA);
    oUserB.SetOwner(&oOwnerB);
    float const s = 0.5f, t = 0.25f;
    oUserA.SetIntensity(s);
    oUserB.SetIntensity(t);
    // Passing true puts the user on the pipeline's stack, and the order of these two calls is the
    // order of blending. Nothing reaches m_oAmbient until the stack itself is applied.
    oUserA.ApplyToPipeline(oPipeline, true);
    oUserB.ApplyToPipeline(oPipeline, true);
    oPipeline.GrabSettingsStack().ApplyToPipeline(oPipeline);
    float const d = 1.0f;
    // The blend starts from the default ratio 1. User A at 0.5 makes it 1 * 0.5 + 3 * 0.5 = 2,
    // then user B at 0.25 makes it 2 * 0.75 - 5 * 0.25 = 0.25. Swapping the users would give a
    // different number.
    EXPECT_FLOAT_EQ(oPipeline.m_oAmbient.m_fRatio, (d * (1 - s) + 3.0f * s) * (1 - t) + -5.0f * t);
    EXPECT_FLOAT_EQ(oPipeline.m_oAmbient.m_fSunYaw, (0.0f * (1 - s) + 2.0f * s) * (1 - t) + 10.0f * t);

    // The disabled record alone changes nothing.
    oUserA.ApplyToPipeline(oPipeline, false);
    // Index 1 is oB, so the disabled record is all that is left with this owner, and at full
    // intensity it would show up as 100 if it were blended.
    oOwnerB.m_vp.Remove(1);
    oUserB.SetIntensity(1.0f);
    oPipeline.GrabSettingsStack().ApplyToPipeline(oPipeline);
    // The first pass left 0.25 here, so finding 1 means the stack handed the defaults over again
    // even with no enabled record to blend.
    EXPECT_EQ(oPipeline.m_oAmbient.m_fRatio, 1.0f);
    EXPECT_EQ(oPipeline.m_oAmbient.m_fSunYaw, 0.0f);
}
