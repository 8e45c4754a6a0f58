/*
 * Checks how a shader makes, files, reuses and drops its variants, using a render module that
 * writes its calls to a log instead of drawing. The fixture requests a dynamic shader; most tests
 * then give it an archive entry, because a dynamic shader builds its variants with the default
 * key. Tests clear the log just before the step they examine and compare the text exactly, so an
 * extra, missing or reordered install fails. Raw variant pointers are good only while the shader's
 * table still holds the variant.
 */
#include "Common/Render/qShader.h"
#include "Common/Render/qRenderModule_testutil.h"
#include "Common/Reflection/qMetaProperty.h"
#include "Common/Reflection/qVariant.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace
{
// A shader made in memory; with a_bFile it poses as one served from an
// archive entry (the entry is detached again before the shader goes).
class qCShaderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The dynamic archive id asks for a shader with no file behind it, so the tests need no
        // resource on disk.
        qCResourceRef const oDynamic(g_DynamicArchiveId, qCTStr<char>(), qCTRegisterClass<qCShader>::MetaClass());
        m_pShader = qCShader::Request(oDynamic, qCRscRequest::Default);
        ASSERT_NE(m_pShader.Get(), nullptr);
    }
    void TearDown() override
    {
        // TearDown also runs when the assertion in SetUp failed, and then there is no shader to
        // clean up.
        if (m_pShader.Get())
        {
            m_pShader->ClearAllVariants();
            // The entry is a member of this fixture and dies with it, so the shader must not keep
            // pointing at it.
            m_pShader->m_pArchiveEntry = nullptr;
        }
    }
    // Needed before GetVariant wherever a test expects the variant to carry the key it asked for.
    void PoseAsFile() { m_pShader->m_pArchiveEntry = &m_oEntry; }
    static qCShaderCompileParam Key(unsigned long long a_uKey)
    {
        qCShaderCompileParam o;
        o.SetFromProgramUid(a_uKey);
        return o;
    }

    // The order of these members matters. The module is built on the log, and destruction runs
    // backwards: the shader pointer goes first, while entry, module and log still exist.
    qSRenderCallLog m_oLog;
    qCRecordingRenderModule m_oModule{m_oLog};
    qCArchiveEntry m_oEntry;
    qCTResourcePtr<qCShader> m_pShader;
};
} // namespace

// Pins the numeric class ids, labels and file extensions under which the classes are registered,
// so an accidental change fails here.
TEST(qCShaderVariant, ClassesAreRegisteredWithTheirLibraries)
{
    EXPECT_EQ(qCTRegisterClass<qCShader>::MetaClass()->GetLabel(), "Shader"_qs);
    EXPECT_EQ(qCShader::c_uClassId, 40075118u);
    EXPECT_EQ(qCShaderVariant::c_uClassId, 40078239u);
    EXPECT_EQ(qCTRegisterClass<qCShaderVariant>::MetaClass()->GetLabel(), "qCShaderVariant"_qs);
    EXPECT_EQ(g_oShaderVariantLibrary.m_eHardwareContext, EHardwareRessourceContext::Graphics);
    ASSERT_NE(TryGetResourceFileExtensions(*qCTRegisterClass<qCShader>::MetaClass()), nullptr);
    EXPECT_EQ(*TryGetResourceFileExtensions(*qCTRegisterClass<qCShader>::MetaClass()), "*.px.ot;*.shader.ot;"_qs);

    // The variant's uniforms as the read-only property "UiGetParams", labelled
    // "Params", seen in place (sets are never copied).
    qIMetaProperty const* const pParams = qCTRegisterClass<qCShaderVariant>::MetaClass()->FindProperty(40131884, false);
    ASSERT_NE(pParams, nullptr);
    EXPECT_EQ(pParams->GetName(), "UiGetParams"_qs);
    EXPECT_EQ(pParams->GetLabel(), "Params"_qs);
    EXPECT_FALSE(pParams->HasSetter());
    EXPECT_EQ(pParams->GetType(), qCTRegisterClass<qCShaderParamSet>::MetaClass());
    // Declared before the value that will point into it, so it is destroyed after that value.
    qCShaderVariant oVariant;
    qCVariant oValue;
    pParams->_GetValue(&oVariant, oValue, 0, 0);
    // The value holds the address of the member itself and does not own it; a copy would have
    // another address.
    EXPECT_EQ(oValue.GetValuePtr(), &oVariant.m_oParams);
    EXPECT_FALSE(oValue.IsOwned());
}

// Asks for one key twice, empties the table by an uninstall, then asks again and expects a fresh
// install.
TEST_F(qCShaderTest, AKeyAskedTwiceMakesOneVariantAndAnUninstallDropsIt)
{
    PoseAsFile();
    m_oLog.m_s.clear();
    qCShaderVariant* const pFirst = m_pShader->GetVariant(Key(128)).Get();
    ASSERT_NE(pFirst, nullptr);
    EXPECT_EQ(m_pShader->GetVariant(Key(128)).Get(), pFirst);
    // Two requests leave a single install in the log: the second was answered from the table.
    EXPECT_EQ(m_oLog.m_s, "InstallShaderVariant(128) ");
    EXPECT_EQ(pFirst->m_pShader, m_pShader.Get());
    EXPECT_EQ(pFirst->m_oKey.m_uKey, 128u);
    EXPECT_NE(pFirst->m_pPlatformData, nullptr);
    EXPECT_FALSE(pFirst->m_bLocked);
    EXPECT_EQ(pFirst->m_uInstallState, 1u);

    // Dropping the table's pointer releases the variant, which uninstalls.
    EXPECT_TRUE(m_pShader->UninstallResource(false));
    // From here on pFirst points at a released variant. The test does not compare it with the new
    // one, since the allocator may hand out the same address again.
    EXPECT_EQ(m_pShader->m_vVariants.GetLength(), 0u);
    m_oLog.m_s.clear();
    qCShaderVariant* const pSecond = m_pShader->GetVariant(Key(128)).Get();
    ASSERT_NE(pSecond, nullptr);
    EXPECT_EQ(m_oLog.m_s, "InstallShaderVariant(128) ");
    EXPECT_EQ(m_pShader->m_vVariants.GetLength(), 1u);
}

// Keys asked again, between them keys that file new variants before, between
// and after the others and a table emptied: each answer is its key's variant.
TEST_F(qCShaderTest, EachKeyAnswersItsOwnVariantWhateverWasAskedBefore)
{
    PoseAsFile();
    // Key 300 comes first; 100 then files before it, 500 after it, 200 between them, 0 in front of
    // all and 900 at the end. A position remembered from an earlier request would thus point at
    // the wrong entry. The 15 requests name 6 different keys.
    unsigned long long const auKeys[] = {300, 300, 100, 300, 500, 100, 200, 500, 300, 300, 0, 200, 0, 0, 900};
    std::vector<std::pair<unsigned long long, qCShaderVariant*>> vSeen;
    for (unsigned long long const uKey : auKeys)
    {
        SCOPED_TRACE(uKey);
        qCShaderVariant* const p = m_pShader->GetVariant(Key(uKey)).Get();
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->m_oKey.m_uKey, uKey);
        // The first answer for a key is noted, and later requests for that key must return the
        // same pointer.
        auto const it = std::find_if(vSeen.begin(), vSeen.end(), [&](auto const& r) { return r.first == uKey; });
        if (it == vSeen.end())
            vSeen.emplace_back(uKey, p);
        else
            EXPECT_EQ(p, it->second);
    }
    EXPECT_EQ(m_pShader->m_vVariants.GetLength(), vSeen.size());
    m_pShader->ClearAllVariants();
    // Key 500 was answered before the table was emptied, so a remembered result would now be
    // stale; a new variant has to be made.
    qCShaderVariant* const pAfter = m_pShader->GetVariant(Key(500)).Get();
    ASSERT_NE(pAfter, nullptr);
    EXPECT_EQ(pAfter->m_oKey.m_uKey, 500u);
    EXPECT_EQ(m_pShader->m_vVariants.GetLength(), 1u);
}

// Two keys give two separate variants, both built with the default key, which is why the same
// install appears twice in the log. The table still files them under the keys asked for, so a
// later request can find them.
TEST_F(qCShaderTest, ADynamicShaderFilesEachKeyWithTheDefaultKeyVariant)
{
    m_oLog.m_s.clear();
    qCShaderVariant* const pA = m_pShader->GetVariant(Key(128)).Get();
    qCShaderVariant* const pB = m_pShader->GetVariant(Key(1ull << 21)).Get();
    ASSERT_TRUE(pA && pB);
    EXPECT_NE(pA, pB);
    unsigned long long const uDefault = qCShaderCompileParam::Default.m_uKey;
    EXPECT_EQ(pA->m_oKey.m_uKey, uDefault);
    EXPECT_EQ(pB->m_oKey.m_uKey, uDefault);
    std::string const sInstall = "InstallShaderVariant(" + std::to_string(uDefault) + ") ";
    EXPECT_EQ(m_oLog.m_s, sInstall + sInstall);
    ASSERT_EQ(m_pShader->m_vVariants.GetLength(), 2u);
    EXPECT_EQ(m_pShader->m_vVariants[0].m_Key, 128u);           // filed under the keys asked for, in order
    EXPECT_EQ(m_pShader->m_vVariants[1].m_Key, 1ull << 21);
}

TEST_F(qCShaderTest, AFailedShadowedInstallLowersTheQualityThenFallsBackUnlocked)
{
    PoseAsFile();
    qCShaderCompileParam oShadowed = Key(0);
    oShadowed.SetShadow(0, true);
    // Quality 2 at bit 4 adds 32 to shadow bit 0, giving 33 (0x21).
    oShadowed.SetField(qCShaderCompileParam::c_uShadowQualityBit, qCShaderCompileParam::c_uShadowQualityWidth, 2);
    unsigned long long const uAsked = oShadowed.m_uKey;      // shadow bit 0, quality 2 at bits 4-6
    ASSERT_EQ(uAsked, 0x21u);

    // A row gives the shadow bit, the quality from which installs fail, the expected log, the key
    // the variant ends up with and whether it is the fall-back.
    struct
    {
        bool m_bShadowed;
        unsigned int m_uFailFrom;
        char const* m_szLog;
        unsigned long long m_uKept;
        bool m_bDefault;
    } const aCases[] = {
        {true, 0, "InstallShaderVariant(33) InstallShaderVariant(17) InstallShaderVariant(1) ", 0x01, true},
        {true, 2, "InstallShaderVariant(33) InstallShaderVariant(17) ", 0x11, false},
        {false, 0, "InstallShaderVariant(32) ", 0x20, true},   // no shadow bit: no retry
    };
    for (auto const& c : aCases)
    {
        SCOPED_TRACE(c.m_szLog);
        // The first two rows ask for the same key, 33; without emptying the table the second would
        // get the first row's variant and log no install.
        m_pShader->ClearAllVariants();
        m_oModule.m_bFailVariants = true;
        m_oModule.m_uFailFromShadowQuality = c.m_uFailFrom;
        m_oLog.m_s.clear();
        // Clearing bit 0 turns 33 into 32: the quality stays but the shadow is gone.
        unsigned long long const uKey = c.m_bShadowed ? uAsked : uAsked & ~1ull;
        qCShaderVariant* const p = m_pShader->GetVariant(Key(uKey)).Get();
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(m_oLog.m_s, c.m_szLog);
        EXPECT_EQ(p->m_oKey.m_uKey, c.m_uKept);
        EXPECT_EQ(p->m_bDefaultLoaded, c.m_bDefault);
        EXPECT_FALSE(p->m_bLocked);                              // released on the fall-back too
        // Filed under the key asked for even when the variant's own key was lowered, so asking
        // again does not repeat the failed installs.
        EXPECT_EQ(m_pShader->m_vVariants.FindByKey(uKey) != nullptr, true);
    }
    m_oModule.m_bFailVariants = false;
}

// Takes a variant through a lost context and back, once with success and once with a failing
// install, then reinstalls the shader itself.
TEST_F(qCShaderTest, ReloadingKeepsTheInstallAndAContextRestoreInstallsAgain)
{
    PoseAsFile();
    qCShaderVariant* const p = m_pShader->GetVariant(Key(128)).Get();
    ASSERT_NE(p, nullptr);
    m_oLog.m_s.clear();
    // Uninstalling the variant this way frees its platform data but leaves it in the table, so p
    // stays usable for the restore.
    EXPECT_TRUE(p->UninstallResource(true));
    EXPECT_EQ(p->m_pPlatformData, nullptr);
    EXPECT_TRUE(p->ReinstallAfterHardwareContextRestored());
    EXPECT_FALSE(p->m_bContextLost);
    EXPECT_NE(p->m_pPlatformData, nullptr);
    EXPECT_EQ(m_oLog.m_s, "UninstallShaderVariant(128) InstallShaderVariant(128) ");

    m_oModule.m_bFailVariants = true;
    EXPECT_TRUE(p->UninstallResource(true));
    EXPECT_FALSE(p->ReinstallAfterHardwareContextRestored());
    // A failed restore leaves the flag set, marking the variant as still without its context.
    EXPECT_TRUE(p->m_bContextLost);
    m_oModule.m_bFailVariants = false;

    // An installed shader installs again when unlocked, without its
    // variants: the next draw rebuilds each from the current sources.
    m_oLog.m_s.clear();
    // Unlocking reinstalls the shader and empties its table, so p must not be used after this.
    m_pShader->Lock();
    m_pShader->Unlock();
    EXPECT_EQ(m_oLog.m_s, "InstallShader ");
    EXPECT_FALSE(m_pShader->m_bLocked);
    EXPECT_EQ(m_pShader->m_vVariants.GetLength(), 0u);
    m_oLog.m_s.clear();
    EXPECT_NE(m_pShader->GetVariant(Key(128)).Get(), nullptr);
    EXPECT_EQ(m_oLog.m_s, "InstallShaderVariant(128) ");
}
