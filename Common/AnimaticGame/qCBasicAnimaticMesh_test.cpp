// The basic animatic mesh's settings: identity, the stored form at every
// minor, copies, and what registration loads and releases.
#include "Common/AnimaticGame/qCBasicAnimaticMesh.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Common/AnimaticGame/qCBasicAnimaticMesh_testutil.h"
#include "Common/Cinematic/qCinematic_testutil.h"
#include "Common/Engine/qAnimDictionnary.h"
#include "Common/Reflection/qMetaClass.h"
#include "Common/Serialization/qObjectFile_testutil.h"

namespace
{
testing::Environment* const s_pStartUp = testing::AddGlobalTestEnvironment(new qCCineReflectionStartUp);

std::string Str(qCTStr<char> const& a_rs) { return a_rs.m_sz ? a_rs.m_sz : ""; }

// The dictionary the first settings held: keys of the set and of files.
std::string MeshSettingsDictionaryText()
{
    qCAnimDictionnary o;
    o.AddEntry("Static"_qs, "Idle"_qs);
    o.AddEntry("Wave"_qs);
    o.m_vEntries[1].m_rrAnimation.Set("Anims"_qs, "Wave.qanm"_qs);
    o.m_rrAnimSet.Set("Sets"_qs, "Figurine.aset"_qs);
    return qTestSaveText(o);
}

void Fill(qCBasicAnimaticMeshSettings& a_ro)
{
    a_ro.m_rrGeometry = qCTResourceRef<qCGeometry>("Models"_qs, "Figurine.qgeo"_qs);
    a_ro.m_rrMaterial = qCTResourceRef<qCMaterial>("Materials"_qs, "Figurine.mat.ot"_qs);
    a_ro.m_rrExtraMaterial = qCTResourceRef<qCMaterial>("Materials"_qs, "Glow.mat.ot"_qs);
    a_ro.m_fBaseScale = 2.5f;
    a_ro.m_bNoShadowInLowPerf = true;
}
} // namespace

TEST(qCBasicAnimaticMeshSettings, ClassAndDefaults)
{
    qIMetaClass const* const pClass = qCTRegisterClass<qCBasicAnimaticMeshSettings>::MetaClass();
    ASSERT_NE(pClass, nullptr);
    EXPECT_EQ(pClass->GetId(), 207501310u);
    EXPECT_EQ(pClass->GetVersion(), qMakeClassVersion(1, 3));
    EXPECT_STREQ(pClass->GetLabel().m_sz, "Basic Animatic Mesh Settings");
    // Made as a loader makes it: through the class.
    auto* const p = pClass->CreateObjectPtrT<qCBasicAnimaticMeshSettings>();
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->m_rrGeometry.IsEmpty());
    EXPECT_TRUE(p->m_rrMaterial.IsEmpty());
    EXPECT_TRUE(p->m_rrExtraMaterial.IsEmpty());
    EXPECT_EQ(p->m_fBaseScale, 1.0f);
    EXPECT_FALSE(p->m_bNoShadowInLowPerf);
    qISerializer::_DestroyObject(p);
}

// Saved whole, then rewritten as each older minor: what the version lacks
// keeps its default, and minor 0's animation dictionary is read and dropped.
TEST(qCBasicAnimaticMeshSettings, StoredFieldsOfEveryMinor)
{
    qCBasicAnimaticMeshSettings oSaved;
    Fill(oSaved);
    std::string const sFull = qTestSaveText(oSaved);
    ASSERT_NE(sFull.find("[207501310](1.3)"), std::string::npos) << sFull;
    std::string const sExtra = "s|=Materials\ns|=Glow.mat.ot\n";
    std::string const sFlag = "b|=1\n";
    ASSERT_NE(sFull.find("s|=Models\ns|=Figurine.qgeo\ns|=Materials\ns|=Figurine.mat.ot\n" + sExtra + "f|=2.5\n" + sFlag),
              std::string::npos)
        << sFull;

    for (bool bBinary : {false, true})
    {
        qCBasicAnimaticMeshSettings o;
        ASSERT_TRUE(bBinary ? qTestLoadBinary(qTestSaveBinary(oSaved), o) : qTestLoadText(sFull, o));
        SCOPED_TRACE(bBinary ? "binary" : "text");
        EXPECT_EQ(o.m_rrGeometry, oSaved.m_rrGeometry);
        EXPECT_EQ(o.m_rrMaterial, oSaved.m_rrMaterial);
        EXPECT_EQ(o.m_rrExtraMaterial, oSaved.m_rrExtraMaterial);
        EXPECT_EQ(o.m_fBaseScale, 2.5f);
        EXPECT_TRUE(o.m_bNoShadowInLowPerf);
        // What was read saves the same again.
        if (bBinary)
            EXPECT_EQ(qTestSaveBinary(o), qTestSaveBinary(oSaved));
        else
            EXPECT_EQ(qTestSaveText(o), sFull);
    }

    // As each minor wrote it; the flag, last, also left in: the loader reads
    // no further than the minor says.
    for (unsigned int uMinor = 0; uMinor <= 3; ++uMinor)
    for (bool bFlagLeftIn : {false, true})
    {
        SCOPED_TRACE("minor " + std::to_string(uMinor) + (bFlagLeftIn ? ", flag left in" : ""));
        std::string s = qTestReplace(sFull, "(1.3)", "(1." + std::to_string(uMinor) + ")");
        if (uMinor < 3 && !bFlagLeftIn)
            s = qTestReplace(s, "f|=2.5\n" + sFlag, "f|=2.5\n");
        if (uMinor < 2)
            s = qTestReplace(s, sExtra, "");
        qCBasicAnimaticMeshSettings o;
        if (uMinor == 0)
        {
            // Its dictionary is needed to reach the scale: without it the read fails.
            EXPECT_FALSE(qTestLoadText(s, o)) << s;
            s = qMeshSettingsWithDictionary(s, MeshSettingsDictionaryText());
        }
        ASSERT_TRUE(qTestLoadText(s, o)) << s;
        EXPECT_EQ(Str(o.m_rrGeometry.m_sStreamId), "Figurine.qgeo");
        EXPECT_EQ(Str(o.m_rrMaterial.m_sStreamId), "Figurine.mat.ot");
        EXPECT_EQ(Str(o.m_rrExtraMaterial.m_sStreamId), uMinor >= 2 ? "Glow.mat.ot" : "");
        EXPECT_EQ(o.m_rrExtraMaterial.IsEmpty(), uMinor < 2);
        EXPECT_EQ(o.m_fBaseScale, 2.5f);
        EXPECT_EQ(o.m_bNoShadowInLowPerf, uMinor >= 3);
    }

    // Data cut anywhere in the last fields (and what closes them) stops the load.
    std::vector<unsigned char> const vFull = qTestSaveBinary(oSaved);
    for (size_t uDrop = 1; uDrop <= 12; ++uDrop)
    {
        std::vector<unsigned char> v(vFull.begin(), vFull.end() - static_cast<long>(uDrop));
        qCBasicAnimaticMeshSettings o;
        EXPECT_FALSE(qTestLoadBinary(v, o)) << uDrop;
    }
}


// Registration requests what the references name (the geometry with the
// default request, the materials with the material one) and nothing for an
// empty reference; unregistration releases all. A copy takes the references,
// the scale and the flag, never a loaded resource.
TEST(qCBasicAnimaticMeshSettings, RegistrationLoadsWhatIsNamedAndCopiesTakeNoResource)
{
    qCMeshSettingsResourceScope oResources;
    qCBasicAnimaticMeshSettings o;
    Fill(o);
    o.m_rrExtraMaterial = qCTResourceRef<qCMaterial>();
    o.OnGameRegister();
    ASSERT_NE(o.m_rrGeometry.GetResource(), nullptr);
    ASSERT_NE(o.m_rrMaterial.GetResource(), nullptr);
    EXPECT_EQ(o.m_rrExtraMaterial.GetResource(), nullptr);
    EXPECT_EQ(o.m_rrGeometry.GetResource()->m_oRequest, qCRscRequest::Default);
    EXPECT_EQ(o.m_rrMaterial.GetResource()->m_oRequest, qCRscRequest::DefaultMaterial);

    qCBasicAnimaticMeshSettings oCopy(o);
    qCBasicAnimaticMeshSettings oAssigned;
    Fill(oAssigned);
    oAssigned.OnGameRegister();
    oAssigned = o;
    for (qCBasicAnimaticMeshSettings const* p : {&oCopy, &oAssigned})
    {
        EXPECT_EQ(p->m_rrGeometry, o.m_rrGeometry);
        EXPECT_EQ(p->m_rrMaterial, o.m_rrMaterial);
        EXPECT_TRUE(p->m_rrExtraMaterial.IsEmpty());
        EXPECT_EQ(p->m_fBaseScale, 2.5f);
        EXPECT_TRUE(p->m_bNoShadowInLowPerf);
        EXPECT_EQ(p->m_rrGeometry.GetResource(), nullptr);
        EXPECT_EQ(p->m_rrMaterial.GetResource(), nullptr);
        EXPECT_EQ(p->m_rrExtraMaterial.GetResource(), nullptr);
    }

    o.OnGameUnregister();
    EXPECT_EQ(o.m_rrGeometry.GetResource(), nullptr);
    EXPECT_EQ(o.m_rrMaterial.GetResource(), nullptr);
    EXPECT_FALSE(o.m_rrGeometry.IsEmpty()) << "the references stay";
}
