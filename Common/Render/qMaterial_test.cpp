/*
 * Checks the material and its override without a graphics device: a recording render module writes
 * its calls into a log, and temporary folders stand in for the archives. Plain tests cover
 * defaults, labels, change flags and reflection, while the fixtures start the archive and library
 * managers for whatever loads shaders or textures. Stored bodies are written as text by
 * _MaterialText, whose version gates must mirror those in qCMaterial::Serialize. Where a test
 * counts installs, it clears the log just before the call in question.
 */
#include "Common/Kernel/qAssertion.h"
#include "Common/Kernel/qColor.h"
#include "Common/Reflection/qComposedMetaType.h"
#include "Common/Reflection/qMetaAttribute.h"
#include "Common/Reflection/qMetaProperty.h"
#include "Common/Reflection/qVariant.h"
#include "Common/Reflection/qVariant_testutil.h"
#include "Common/Render/qMaterial.h"
#include "Common/Render/qRenderModule_testutil.h"
#include "Common/Render/qRenderResource_testutil.h"
#include "Common/Resource/qResource_testutil.h"

#include "Common/Serialization/qObjectFile_testutil.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Asks for a material with an empty stream name in the dynamic archive, which needs no file. The
// library's default request also installs it, so the tests get one that the render module has
// already seen.
qCTResourcePtr<qCMaterial> _NewDynamicMaterial()
{
    qCResourceRef const oDynamic(g_DynamicArchiveId, qCTStr<char>(), qCTRegisterClass<qCMaterial>::MetaClass());
    return qCMaterial::Request(oDynamic, g_oMaterialLibrary.GetDefaultRscRequest());
}

// Loads by type find their library once the library manager runs; the root
// is empty, so a shader asked for is the shader library's default.
class qCMaterialTest : public ::testing::Test
{
protected:
    // The archive manager must run first, because the library manager is given a pointer to it.
    // TearDown stops them in the opposite order for the same reason.
    void SetUp() override
    {
        g_oArchiveManager.Init(qCTStr<char>(m_oTree.Path().c_str()));
        g_oLibraryManager.Init(&g_oArchiveManager);
    }
    void TearDown() override
    {
        g_oLibraryManager.ShutDown();
        g_oArchiveManager.ShutDown();
    }

    qCTestResourceTree m_oTree;
    qSRenderCallLog m_oLog;
    // Holds a reference to m_oLog, so it must be declared after it: members are destroyed in
    // reverse order, and the log has to outlive the module.
    qCRecordingRenderModule m_oModule{m_oLog};
};

// A material stored under class version 1.<minor>: alpha a_sAlpha, the old
// shader name (up to 1.5), the shader reference's stream (from 1.6), and
// every other stored value differing from its default where it is kept.
std::string _MaterialText(unsigned int a_uMinor, std::string const& a_sAlpha, std::string const& a_sOld,
                          std::string const& a_sStream)
{
    // The class table names each class with its id and version, and the minor under test goes into
    // the first line: 17 gives "(1.17)". The object body opens with the alpha mode, the first
    // value Serialize reads after the base class.
    std::string s = "//QPROJECT qCTextSaver\n//V1.12\n//FLAGS=0\n*Classes=5\n*Class0=qCMaterial[5822](1." +
                    std::to_string(a_uMinor) +
                    ")<[6070]\n*Class1=qIResource[6070](1.1)<[126890]\n*Class2=qIApiObject[126890](1.0)<[1941868]\n"
                    "*Class3=qISerializable[1941868](1.0)\n*Class4=qCShaderParamSet[40046466](1.0)<[1941868]\n"
                    "*Objects=0\nObject=C0\n{\nu|=" + a_sAlpha + "\n";
    // Adds lines only when the version stores them. The calls below follow the order of Serialize,
    // so a new field there needs its line at the same place here.
    auto fnAdd = [&s](bool a_bKept, char const* a_szLines)
    {
        if (a_bKept)
            s += a_szLines;
    };
    if (a_uMinor <= 5)
        s += "s|=" + a_sOld + "\ns|=Second\n";
    fnAdd(a_uMinor <= 16, "f|=1\nf|=0\nf|=0\nf|=1\n");
    fnAdd(a_uMinor <= 6, "b|=1\n");
    fnAdd(a_uMinor <= 16, "b|=1\nb|=1\n");
    // The slots are written as absent, so no reference follows any of them: one bool for 1.0,
    // eight up to 1.16.
    if (a_uMinor <= 16)
        for (unsigned int u = 0; u < (a_uMinor == 0 ? 1u : 8u); ++u)
            s += "b|=0\n";
    // A parameter set of length 0, enough to keep the later values in place. Parameters that hold
    // a value are covered by the round trip further down.
    fnAdd(a_uMinor >= 3, "=C4\n{\n// typeof(_qCVector)\nu|Vector.Length=0\n}\n");
    fnAdd(a_uMinor >= 4, "f|=0.5\nf|=0.25\n");
    fnAdd(a_uMinor == 5 || a_uMinor == 6, "b|=1\n");
    // A reference is stored as two strings, archive and stream. With no stream the archive is left
    // empty too, so that the loaded reference counts as empty and falls back to the diffuse
    // shader.
    if (a_uMinor >= 6)
        s += (a_sStream.empty() ? "s|=\ns|=" : "s|=shaders\ns|=") + a_sStream + "\n";
    // The first tri-bool is casts (1, True), the second receives (0, False). They differ, so a
    // swapped order would show.
    fnAdd(a_uMinor >= 7, "u|=1\nu|=0\n");
    fnAdd(a_uMinor >= 8, "b|=1\n");
    // 7 is no culling mode. It shows that loading keeps unknown values as they are, like the 9
    // among the texture coordinate modes below.
    fnAdd(a_uMinor >= 9, "u|=7\n");
    fnAdd(a_uMinor >= 10, "s|=Glass\n");
    fnAdd(a_uMinor >= 11, "b|=1\n");
    fnAdd(a_uMinor >= 12, "u|=2\nu|=9\nu|=1\nu|=0\n");
    fnAdd(a_uMinor >= 13, "b|=0\n");
    fnAdd(a_uMinor >= 14, "u|=3\nu|=4\n");
    fnAdd(a_uMinor >= 15, "b|=1\n");
    fnAdd(a_uMinor >= 16, "b|=0\n");
    return s + "}\n";
}
} // namespace

TEST(qCMaterial, DefaultsLabelsAndRegistration)
{
    // Built directly, without a library or managers, so the values seen are those of the member
    // initialisers.
    qCMaterial const o;
    EXPECT_EQ(o.m_uChangeFlags, 0u);
    EXPECT_EQ(o.m_pForceRenderPass, nullptr);
    EXPECT_EQ(o.m_fSpecExponentMul, 1.0f);
    EXPECT_EQ(o.m_fSpecIntensityMul, 1.0f);
    EXPECT_EQ(o.m_oDefinitionPair.m_uX, 1u);
    EXPECT_EQ(o.m_oDefinitionPair.m_uY, 1u);
    EXPECT_EQ(o.m_uFaceCulling, 2u);
    EXPECT_EQ(o.m_uAlphaMode, 0u);
    EXPECT_EQ(o.m_auTexCoordModes[0], 1u);
    // The OR of the three is 0 only when each of them is 0.
    EXPECT_EQ(o.m_auTexCoordModes[1] | o.m_auTexCoordModes[2] | o.m_auTexCoordModes[3], 0u);
    EXPECT_TRUE(o.m_oShaderRef.IsEmpty());
    EXPECT_EQ(o.m_pShader.Get(), nullptr);
    EXPECT_EQ(o.m_oParams.GetParamCount(), 0u);
    EXPECT_FALSE(o.m_bSelfIlluminated || o.m_bWireframe || o.m_bUsesTbnInput);
    EXPECT_TRUE(o.m_bFogAllowed && o.m_bUsesVertexColor);
    EXPECT_EQ(o.m_oCastsShadows, qCTriBool::Default);
    EXPECT_EQ(o.m_oReceivesShadows, qCTriBool::Default);
    EXPECT_EQ(o.m_sForceRenderPassName.GetLength(), 0u);

    // 3 lies in the gap between Blend and Additive, and 99 is far outside. Both must get the
    // default labels instead of failing.
    struct
    {
        unsigned int m_u;
        char const* m_szAlpha;
        char const* m_szTexCoord;
    } const aLabels[] = {{0, "Opaque", "None"}, {1, "Binary", "Mesh"}, {2, "Blend", "Screen"},
                         {3, "Opaque", "None"}, {4, "Additive", "None"}, {99, "Opaque", "None"}};
    for (auto const& c : aLabels)
    {
        EXPECT_STREQ(qCMaterial::GetAlphaModeLabel(c.m_u), c.m_szAlpha) << c.m_u;
        EXPECT_STREQ(qCMaterial::GetTexCoordModeLabel(c.m_u), c.m_szTexCoord) << c.m_u;
    }

    EXPECT_EQ(qCTRegisterClass<qCMaterial>::MetaClass()->GetLabel(), "Material"_qs);
    // Stored files identify the class by this number, as the class table in _MaterialText shows,
    // so it has to stay the same.
    EXPECT_EQ(qCMaterial::c_uClassId, 5822u);
    EXPECT_EQ(qCTRegisterClass<qCMaterialOverride>::MetaClass()->GetLabel(), "Material Override"_qs);
    EXPECT_EQ(qCMaterialOverride::c_uClassId, 40143663u);
    EXPECT_EQ(g_oMaterialLibrary.GetDefaultRscRequest(), qCRscRequest::DefaultMaterial);
    // The pointer is asserted first because the next line reads through it.
    ASSERT_NE(TryGetResourceFileExtensions(*qCTRegisterClass<qCMaterial>::MetaClass()), nullptr);
    EXPECT_EQ(*TryGetResourceFileExtensions(*qCTRegisterClass<qCMaterial>::MetaClass()), "*.mat.ot"_qs);
}

TEST(qCMaterial, SettersFlagOnlyAChangedValueUntilTheNextLock)
{
    qCMaterial o;
    // Each case sets a value that differs from the default, otherwise the first call would raise
    // no flag. The lambdas capture nothing, which is what lets them convert to plain function
    // pointers.
    struct
    {
        char const* m_szName;
        void (*m_pSet)(qCMaterial&);
        unsigned int m_uFlag;
    } const aCases[] = {
        {"alpha", [](qCMaterial& m) { m.SetAlphaMode(qCMaterial::AlphaMode::Blend); }, 0x40},
        {"culling", [](qCMaterial& m) { m.SetFaceCulling(qCMaterial::NoCulling); }, 0x20},
        {"texcoord", [](qCMaterial& m) { m.SetTexCoordMode(qCMaterial::TexCoordMode::Screen, 3); }, 0x100},
        {"casts", [](qCMaterial& m) { m.SetCastsShadows(qCTriBool::True); }, 0x02},
        {"receives", [](qCMaterial& m) { m.SetReceivesShadow(qCTriBool::False); }, 0x80},
    };
    for (auto const& c : aCases)
    {
        SCOPED_TRACE(c.m_szName);
        // The setters add their bits with OR, so the flags are cleared by hand to see the bit of
        // this one call.
        o.m_uChangeFlags = 0;
        c.m_pSet(o);
        EXPECT_EQ(o.m_uChangeFlags, c.m_uFlag);
        o.m_uChangeFlags = 0;
        c.m_pSet(o);                        // the same value again
        EXPECT_EQ(o.m_uChangeFlags, 0u);
    }
    o.SetTexCoordMode(qCMaterial::TexCoordMode::Screen, 4);    // no fifth mode
    o.SetAlphaMode(qCMaterial::AlphaMode::Opaque);              // unchanged: the default
    o.SetFaceCulling(qCMaterial::CullBack);
    o.m_uChangeFlags = 0;
    o.SetAlphaMode(qCMaterial::AlphaMode::Additive);
    EXPECT_EQ(o.m_uChangeFlags, 0x40u);
    // Raises all 32 bits, so the 0 after Lock proves that the flags are reset as a whole, not one
    // by one.
    o.InvalidateAllLockFlags();
    EXPECT_EQ(o.m_uChangeFlags, 0xFFFFFFFFu);
    o.Lock();
    EXPECT_EQ(o.m_uChangeFlags, 0u);
    o.Unlock();
    EXPECT_FALSE(o.m_bLocked);
}

TEST_F(qCMaterialTest, ShaderNamesAndReferences)
{
    qCMaterial o;
    o.SetShaderName("u_Diffuse"_qs);
    EXPECT_EQ(o.m_oShaderRef.m_sArchiveId, "shaders"_qs);
    EXPECT_EQ(o.m_oShaderRef.m_sStreamId, "u_Diffuse.px.ot"_qs);
    // Exactly the shader bit: setting the name must not mark anything else as changed.
    EXPECT_EQ(o.m_uChangeFlags, 0x08u);
    ASSERT_NE(o.m_pShader.Get(), nullptr);  // no "shaders" archive here: the shader library's default

    // Built by hand to equal the reference that SetShaderName made, which exercises the early
    // return of SetShaderRef.
    qCResourceRef const oSame(c_sShadersArchive, "u_Diffuse.px.ot"_qs, qCTRegisterClass<qCShader>::MetaClass());
    qCShader* const pBefore = o.m_pShader.Get();
    o.SetShaderRef(oSame);                  // the same reference: kept
    EXPECT_EQ(o.m_pShader.Get(), pBefore);
    // The reference has a class but no names, so it counts as empty. The old shader has to go as
    // well, or the material would still draw with it.
    o.SetShaderRef(qCResourceRef(qCTRegisterClass<qCShader>::MetaClass()));   // empty: no shader left
    EXPECT_TRUE(o.m_oShaderRef.IsEmpty());
    EXPECT_EQ(o.m_pShader.Get(), nullptr);
    // The stored reference is empty now, so the same value as before counts as different and loads
    // again.
    o.SetShaderRef(oSame);
    EXPECT_NE(o.m_pShader.Get(), nullptr);

    o.m_oParams.AddParamFloat("u_gloss");
    o.Clear();
    EXPECT_TRUE(o.m_oShaderRef.IsEmpty());
    EXPECT_EQ(o.m_pShader.Get(), nullptr);
    EXPECT_EQ(o.m_oParams.GetParamCount(), 0u);
}

TEST_F(qCMaterialTest, TheDefaultIsPurpleEmissiveWithoutShadowsAndUnlockingReinstalls)
{
    qSRenderCallLog& oLog = m_oLog;
    qCTResourcePtr<qCMaterial> const p = _NewDynamicMaterial();
    ASSERT_NE(p.Get(), nullptr);
    // The default request installs the material, which the reinstall check further down depends
    // on.
    EXPECT_EQ(p->m_uInstallState, 1u);
    p->LoadDefault();
    EXPECT_TRUE(p->m_bDefaultLoaded);
    EXPECT_EQ(p->m_oShaderRef.m_sStreamId, "u_EmissiveColor.px.ot"_qs);
    EXPECT_NE(p->m_pShader.Get(), nullptr);
    auto* const pColor = dynamic_cast<qCVec4ShaderParam*>(p->m_oParams._FindParam("u_color"));
    ASSERT_NE(pColor, nullptr);
    EXPECT_EQ(pColor->m_tValue, qCVec4(qColors::Purple));
    EXPECT_EQ(p->m_oCastsShadows, qCTriBool::False);
    EXPECT_EQ(p->m_oReceivesShadows, qCTriBool::False);

    // Creating and installing the material has already written to the log. From here on it holds
    // just what Unlock causes.
    oLog.m_s.clear();
    p->Lock();
    p->SetAlphaMode(qCMaterial::AlphaMode::Binary);
    EXPECT_EQ(p->m_uChangeFlags, 0x40u);    // the render module reads what changed while it installs
    p->Unlock();
    // The whole log is compared, so a second install or any other recorded call would fail the
    // test as well. The trailing space belongs to the recorded entry.
    EXPECT_EQ(oLog.m_s, "InstallMaterial ");
    // Taken out of the render module on purpose, so that the next Lock and Unlock run with install
    // state 0.
    EXPECT_TRUE(p->UninstallResource(false));
    oLog.m_s.clear();
    p->Lock();
    p->Unlock();                            // not installed: nothing to redo
    EXPECT_EQ(oLog.m_s, "");

    p->Unload();
    EXPECT_TRUE(p->m_oShaderRef.IsEmpty());
    EXPECT_EQ(p->m_oParams.GetParamCount(), 0u);
    EXPECT_FALSE(p->m_bDefaultLoaded);
}

TEST(qCMaterialOverride, EmptyWhileBothSetsAreEmptyAndTheSecondPointerNull)
{
    qCMaterialOverride o;
    EXPECT_TRUE(o.IsEmpty());
    // Each set is filled on its own in turn, since either one alone must make the override count
    // as not empty.
    o.m_oPxParams.AddParamVec4("tint");
    EXPECT_TRUE(o.IsNotEmpty());
    o.Clear();
    EXPECT_TRUE(o.IsEmpty());
    o.m_oVxParams.AddParamFloat("bend");
    EXPECT_FALSE(o.IsEmpty());
    o.Clear();
    o.m_pFirst = &o;                        // the first pointer does not count
    EXPECT_TRUE(o.IsEmpty());
    // Set last because Clear does not reset the pointers; the override stays not empty from here
    // on.
    o.m_pSecond = &o;
    EXPECT_FALSE(o.IsEmpty());

    // The editor reaches both sets, each at its own member.
    qCMetaClass const& roClass = *static_cast<qCMetaClass const*>(qCTRegisterClass<qCMaterialOverride>::MetaClass());
    struct
    {
        unsigned int m_uId;
        char const* m_szLabel;
        qCShaderParamSet const* m_pSet;
    } const aSets[] = {{40143704, "Vertex", &o.m_oVxParams}, {40143706, "Pixel", &o.m_oPxParams}};
    // The registered offset is compared with the member's real distance from the object. Two
    // swapped offsets would still give the right labels but fail here.
    for (auto const& r : aSets)
    {
        qIMetaAttribute const* const p = roClass.FindAttribute(r.m_uId, false);
        ASSERT_NE(p, nullptr) << r.m_szLabel;
        EXPECT_EQ(p->GetLabel(), qCTStr<char>(r.m_szLabel));
        EXPECT_EQ(p->GetAttributeOffset(0), static_cast<unsigned long>(reinterpret_cast<char const*>(r.m_pSet) -
                                                                       reinterpret_cast<char const*>(&o)));
    }
}

namespace
{
// Counts at file scope because the failure handler is a plain function and cannot carry state of
// its own.
unsigned int s_uMaterialFailures = 0;
bool _qMaterialCountFailure(qCAssertParam const&)
{
    ++s_uMaterialFailures;
    return true;
}
} // namespace

TEST_F(qCMaterialTest, EditorCullingForcedPassAndTheShadersParameters)
{
    qCMaterial o;
    // The handler is global to the process, so the old one is kept and put back before the count
    // is checked. The counter is reset too, as it outlives a single test.
    qAssertion::tFailurePf const pfOld = qAssertion::GetFailureFunction();
    qAssertion::SetFailureFunction(&_qMaterialCountFailure);
    s_uMaterialFailures = 0;
    o.UiSetFaceCulling(1);
    EXPECT_EQ(o.UiGetFaceCulling(), 1);
    EXPECT_EQ(o.m_uChangeFlags, 0x20u);
    // The two values next to the valid range of 0 to 2, one on each side. One failure each gives
    // the 2 expected below, so the valid call with 1 must have caused none.
    for (int i : {-1, 3})
    {
        o.UiSetFaceCulling(i);              // an assertion failure; the value stays
        EXPECT_EQ(o.UiGetFaceCulling(), 1) << i;
    }
    qAssertion::SetFailureFunction(pfOld);
    EXPECT_EQ(s_uMaterialFailures, 2u);

    // Any non-null address will do: it is compared, and no pass is ever read through it.
    qCRenderPass* const pSomePass = reinterpret_cast<qCRenderPass*>(&o);
    o.SetForceRenderPassName("Glass"_qs);
    o.m_pForceRenderPass = pSomePass;
    o.SetForceRenderPassName("Glass"_qs);   // the same name keeps the cached pass
    EXPECT_EQ(o.m_pForceRenderPass, pSomePass);
    o.SetForceRenderPassName("Water"_qs);
    EXPECT_STREQ(o.m_sForceRenderPassName.m_sz, "Water");
    EXPECT_EQ(o.m_pForceRenderPass, nullptr);

    // No shader: no parameter and no entry.
    qCShaderCompileParam const oKey = qCShaderCompileParam::Default;
    EXPECT_FALSE(o.IsParameterPresentInShader(qCGfxId("u_gloss"), oKey));
    EXPECT_EQ(o.GetShaderEntry(), nullptr);
    o.SetShaderName("u_Diffuse"_qs);
    ASSERT_NE(o.m_pShader.Get(), nullptr);
    EXPECT_EQ(o.GetShaderEntry(), o.m_pShader->m_pArchiveEntry);
    // The parameter is added to the variant by hand. IsParameterPresentInShader must reach that
    // same variant through the same key, which is why oKey is used for both.
    qCShaderVariant* const pVariant = o.m_pShader->GetVariant(oKey).Get();
    ASSERT_NE(pVariant, nullptr);
    pVariant->m_oParams.AddParamFloat("u_gloss");
    EXPECT_TRUE(o.IsParameterPresentInShader(qCGfxId("u_gloss"), oKey));
    // The variant exists but lacks this name, a different way to false than the missing shader
    // above.
    EXPECT_FALSE(o.IsParameterPresentInShader(qCGfxId("u_rough"), oKey));
}

TEST_F(qCMaterialTest, StoredBodyAtEveryGateAndItsShaderNames)
{
    struct qSCase
    {
        unsigned int m_uMinor;
        char const* m_szAlpha;
        char const* m_szOld;
        char const* m_szStream;
        char const* m_szExpectedStream;
        unsigned int m_uExpectedAlpha;
    };
    // The old name matters up to 1.5 and the stream from 1.6, so each row fills just the one its
    // version stores. The rows with both empty end at the diffuse shader, 1.5 by way of the empty
    // name and 1.16 by way of the empty reference.
    qSCase const aCases[] = {
        {0, "2", "Rock.gl.vx", "", "Rock.px.ot", 2},
        {5, "3", "Water.gl.px", "", "Water.px.ot", 0},   // a stored 3 reads as Opaque
        {5, "1", "", "", "u_Diffuse.px.ot", 1},
        {5, "1", "NoDot", "", "NoDot.px.ot", 1},
        {6, "4", "", "Sky.px", "Sky.px.ot", 4},
        {16, "7", "", "", "u_Diffuse.px.ot", 7},         // unknown modes keep their value
        {17, "2", "", "X.vx", "X.px.ot", 2},
        {17, "2", "", "X.px.ot", "X.px.ot", 2},
        {17, "2", "", "Y.px.vx.px", "Y.px.ot", 2},
    };
    for (qSCase const& c : aCases)
    {
        // Names the version and the shader in a failure message, as all rows run through the same
        // checks.
        SCOPED_TRACE(std::to_string(c.m_uMinor) + " " + c.m_szOld + c.m_szStream);
        qCMaterial o;
        ASSERT_TRUE(qTestLoadText(_MaterialText(c.m_uMinor, c.m_szAlpha, c.m_szOld, c.m_szStream), o));
        // The archive must be right for old files too, although up to 1.5 they store a bare name
        // and no archive.
        EXPECT_EQ(o.m_oShaderRef.m_sArchiveId, "shaders"_qs);
        EXPECT_STREQ(o.m_oShaderRef.m_sStreamId.m_sz, c.m_szExpectedStream);
        EXPECT_NE(o.m_pShader.Get(), nullptr);
        EXPECT_EQ(o.m_uAlphaMode, c.m_uExpectedAlpha);
        unsigned int const u = c.m_uMinor;
        // Casts shadows: the old bool up to 1.6, the tri-bool from 1.7.
        EXPECT_EQ(o.m_oCastsShadows, qCTriBool(qCTriBool::True));
        // Three sources: the bool of 1.5 and 1.6 is stored as 1, the tri-bool from 1.7 as 0, and
        // older files store nothing, which leaves Default.
        EXPECT_EQ(o.m_oReceivesShadows, u == 5 || u == 6 ? qCTriBool(qCTriBool::True)
                                        : u >= 7        ? qCTriBool(qCTriBool::False)
                                                        : qCTriBool(qCTriBool::Default));
        // The checks down to the fog flag work in pairs: from the version that stores a field its
        // text value is expected, before it the member's default. A gate that is off by one shifts
        // all later values, so rows beyond the wrong gate tend to fail in several places.
        EXPECT_EQ(o.m_fSpecExponentMul, u >= 4 ? 0.5f : 1.0f);
        EXPECT_EQ(o.m_bUsesTbnInput, u >= 8);
        EXPECT_EQ(o.m_uFaceCulling, u >= 9 ? 7u : 2u);
        EXPECT_STREQ(o.m_sForceRenderPassName.m_sz, u >= 10 ? "Glass" : "");
        EXPECT_EQ(o.m_bSelfIlluminated, u >= 11);
        EXPECT_EQ(o.m_auTexCoordModes[1], u >= 12 ? 9u : 0u);
        // The default is true and the text stores 0, so the flag turns false from 1.13 on. The fog
        // flag works the same way from 1.16.
        EXPECT_EQ(o.m_bUsesVertexColor, u < 13);
        EXPECT_EQ(o.m_oDefinitionPair.m_uY, u >= 14 ? 4u : 1u);
        EXPECT_EQ(o.m_bWireframe, u >= 15);
        EXPECT_EQ(o.m_bFogAllowed, u < 16);
        EXPECT_STREQ(qCMaterial::GetAlphaModeLabel(o.m_uAlphaMode), c.m_uExpectedAlpha == 7 ? "Opaque" : qCMaterial::GetAlphaModeLabel(c.m_uExpectedAlpha));
    }

    // Saving leaves the material as it was, even a mode a load would change.
    qCMaterial oThree;
    // The setter does not check the range, so 3 can be stored in memory. Loading would turn it
    // into Opaque; saving must write it unchanged.
    oThree.SetAlphaMode(3);
    std::string const sThree = qTestSaveText(oThree);
    EXPECT_EQ(oThree.m_uAlphaMode, 3u);
    EXPECT_EQ(qTestSaveText(oThree), sThree);

    // The current version saves, loads and saves the same bytes; a clone too.
    qCMaterial oLoaded;
    ASSERT_TRUE(qTestLoadText(_MaterialText(17, "2", "", "X.px.ot"), oLoaded));
    // Gives the parameter set some content, since the text from _MaterialText holds an empty one.
    oLoaded.m_oParams.AddParamFloat("u_gloss")->SetValue(0.75f);
    std::string const sSaved = qTestSaveText(oLoaded);
    qCMaterial oAgain;
    ASSERT_TRUE(qTestLoadText(sSaved, oAgain));
    // Comparing the saved texts covers every stored field at once, with no need to list them here.
    EXPECT_EQ(qTestSaveText(oAgain), sSaved);
    // The source is a local object that the library does not know; the overload that takes a
    // pointer copies its values into a new dynamic material.
    qCTResourcePtr<qCMaterial> const pClone = qCMaterial::RequestClone(&oAgain, g_oMaterialLibrary.GetDefaultRscRequest());
    ASSERT_NE(pClone.Get(), nullptr);
    EXPECT_NE(pClone.Get(), &oAgain);
    EXPECT_EQ(qTestSaveText(*pClone), sSaved);
}

TEST_F(qCMaterialTest, UnreadableFileFailsTheLoad)
{
    // Present on disk but without the header of an object file, so the failure comes from reading
    // the content. The second path below does not exist at all, and both must end in false.
    m_oTree.Add("Bad.mat.ot", "not an object file");
    qCArchiveEntry oEntry;
    oEntry.m_sSourcePath = qCTStr<char>((m_oTree.Path() + "/Bad.mat.ot").c_str());
    qCMaterial o;
    // Attached by hand, since LoadFromEntry takes its path from the entry. The entry is a local
    // the material does not own, so it is detached again at the end.
    o.m_pArchiveEntry = &oEntry;
    EXPECT_FALSE(o.LoadFromEntry());
    oEntry.m_sSourcePath = qCTStr<char>((m_oTree.Path() + "/Missing.mat.ot").c_str());
    EXPECT_FALSE(o.LoadFromEntry());
    o.m_pArchiveEntry = nullptr;
}

TEST_F(qCMaterialTest, TextureOperationsReachEveryTextureParameter)
{
    qCMaterial o;
    qCTResourcePtr<qCTexture> apTextures[2];
    for (qCTResourcePtr<qCTexture>& rp : apTextures)
    {
        rp = qCTexture::RequestEmpty(qCUInt2(2, 2), qCRscRequest(1));
        ASSERT_NE(rp.Get(), nullptr);
    }
    // Already clamped to the edge, so the operation has to skip this one.
    apTextures[1]->SetUvClampMode(1);
    o.m_oParams.AddParamTexture("u_diffuse")->SetValue(apTextures[0]);
    // Stands between the two textures to show that the loop passes over other parameter types and
    // goes on.
    o.m_oParams.AddParamFloat("u_gloss");
    o.m_oParams.AddParamTexture("u_normal")->SetValue(apTextures[1]);
    m_oLog.m_s.clear();
    o.SetAllTextureClampModeEdge();
    EXPECT_EQ(apTextures[0]->m_uUvClampMode, 1u);
    EXPECT_EQ(apTextures[1]->m_uUvClampMode, 1u);
    // Only the texture that changed installs again.
    EXPECT_EQ(m_oLog.m_s.find("InstallTexture"), m_oLog.m_s.rfind("InstallTexture"));
    EXPECT_NE(m_oLog.m_s.find("InstallTexture"), std::string::npos);
}

class qCMaterialMapTest : public qCRenderResourceTreeTest
{
protected:
    qSRenderCallLog m_oLog;
    qCRecordingRenderModule m_oModule{m_oLog};
};

TEST_F(qCMaterialMapTest, AutoAssignFindsTheTexturesNamedAfterTheMaterial)
{
    AddSource("Rocks/Rock.mat.ot");
    AddSource("Rocks/Rock_Normal.png");
    AddSource("Rocks/Rock_Roughness.png");
    // The scan comes after the files are added, so that the archive manager has entries for them
    // when the test looks them up.
    Scan();
    qCMaterial o;
    // The material is not loaded; it only borrows the entry, from which UiAutoAssignMap takes the
    // archive "Rocks" and the base name "Rock".
    o.m_pArchiveEntry =
        g_oArchiveManager.FindArchiveEntry(qCResourceRef("Rocks"_qs, "Rock.mat.ot"_qs, qCTRegisterClass<qCMaterial>::MetaClass()));
    ASSERT_NE(o.m_pArchiveEntry, nullptr);
    // The three slots must exist beforehand, because the function fills parameters and does not
    // create them.
    qCTextureShaderParam* const pDiffuse = o.m_oParams.AddParamTexture("u_diffuse");
    qCTextureShaderParam* const pNormal = o.m_oParams.AddParamTexture("u_normal");
    qCTextureShaderParam* const pSpec = o.m_oParams.AddParamTexture("u_specmap");
    o.UiAutoAssignMap();
    // The diffuse slot stays empty and so cannot replace the base name, which leaves the
    // material's own name for the other two.
    EXPECT_EQ(pDiffuse->GetValue().Get(), nullptr);      // no "Rock.png"
    ASSERT_NE(pNormal->GetValue().Get(), nullptr);
    EXPECT_STREQ(pNormal->GetValue()->GetStreamId().m_sz, "Rock_Normal.png");
    EXPECT_TRUE(pNormal->m_bModified);
    ASSERT_NE(pSpec->GetValue().Get(), nullptr);         // no "_Specmap": the roughness map
    EXPECT_STREQ(pSpec->GetValue()->GetStreamId().m_sz, "Rock_Roughness.png");
    o.m_oParams.Clear();
    o.m_pArchiveEntry = nullptr;
}

TEST(qCMaterial, ReflectionReachesTheShaderTheMultipliersAndTheTwoFlags)
{
    qCMetaClass const& roClass = *static_cast<qCMetaClass const*>(qCTRegisterClass<qCMaterial>::MetaClass());
    qCMaterial o;
    qIMetaProperty const* const pShader = roClass.FindProperty(40131773, false);
    ASSERT_NE(pShader, nullptr);
    EXPECT_EQ(pShader->GetLabel(), "Shader"_qs);
    // The property was registered with a null setter, so the write is refused.
    EXPECT_FALSE(pShader->SetValue(&o, qTOwnedVariant<qCShader*>(nullptr), 0xFFFFFFFFu, 0));   // read-only

    struct
    {
        unsigned int m_uId;
        char const* m_szLabel;
        // A pointer to member lets one loop check both multipliers, each in its own field. Had the
        // two setters been swapped, the first round would already fail.
        float const qCMaterial::*m_pfMember;
    } const aMultipliers[] = {{22893485, "Spec exp multiplier", &qCMaterial::m_fSpecExponentMul},
                              {22893495, "Spec intensity multiplier", &qCMaterial::m_fSpecIntensityMul}};
    for (auto const& r : aMultipliers)
    {
        qIMetaProperty const* const p = roClass.FindProperty(r.m_uId, false);
        ASSERT_NE(p, nullptr) << r.m_szLabel;
        EXPECT_EQ(p->GetLabel(), qCTStr<char>(r.m_szLabel)) << r.m_szLabel;
        // Runs the real setter, with its Lock and Unlock, on a material that is not installed.
        EXPECT_TRUE(p->SetValue(&o, qTOwnedVariant(2.5f), 0xFFFFFFFFu, 0)) << r.m_szLabel;
        EXPECT_EQ(o.*r.m_pfMember, 2.5f) << r.m_szLabel;
    }

    // The two flags, each reached at its own member.
    qIMetaAttribute const* const pTbn = roClass.FindAttribute(107344035, false);
    qIMetaAttribute const* const pColor = roClass.FindAttribute(127664113, false);
    ASSERT_NE(pTbn, nullptr);
    ASSERT_NE(pColor, nullptr);
    // Each flag is set to the opposite of its default, so a write that missed its member would
    // show. The fog flag is declared next to them and must keep its default.
    EXPECT_TRUE(pTbn->SetValue(&o, qTOwnedVariant(true), 0xFFFFFFFFu, 0));
    EXPECT_TRUE(pColor->SetValue(&o, qTOwnedVariant(false), 0xFFFFFFFFu, 0));
    EXPECT_TRUE(o.m_bUsesTbnInput);
    EXPECT_FALSE(o.m_bUsesVertexColor);
    EXPECT_TRUE(o.m_bFogAllowed);
}
