// The 3D text component and object on the recording render module: the
// text built in the default font with a material made for it, placed and
// scaled by its owner, rebuilt on text changes and sentence reloads, its
// boxes and check; the object's stored forms, camera step and placement.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Common/Engine/qGame.h"
#include "Common/Engine/qGameReport.h"
#include "Common/Engine/qGameScene.h"
#include "Common/Game/q3dTextGo.h"
#include "Common/Localization/qLocalText_testutil.h"
#include "Common/Math/qOBox3.h"
#include "Common/Reflection/qMetaMethod.h"
#include "Common/Render/qFont_testutil.h"
#include "Common/Render/qGeometry.h"
#include "Common/Render/qMaterial.h"
#include "Common/Render/qMesh.h"
#include "Common/Render/qMeshBuffer.h"
#include "Common/Render/qRenderModule_testutil.h"
#include "Common/Render/qSceneGraph.h"
#include "Common/Render/qShaderParamSet.h"
#include "Common/Serialization/qObjectFile_fuzz.h"
#include "Common/Serialization/qObjectFile_seeds.h"
#include "Common/Serialization/qObjectFile_testutil.h"

namespace
{
// Glyphs 8 units wide and a line 32 high, on a page texture of its own.
struct q3dTextFont : qCTestFont
{
    q3dTextFont() : qCTestFont(8.0f, 32) { m_rPageTexture._Set(&m_oPage); }
    ~q3dTextFont() override { m_rPageTexture._Set(nullptr); }
    qCTexture m_oPage;
};

qCQuaternion q3dTextYTurn(float a_fDegrees)
{
    float const f = a_fDegrees * 3.14159265f / 360.0f;
    return qCQuaternion(0.0f, std::sin(f), 0.0f, std::cos(f));
}

bool q3dTextNear(qCVec3 const& a_v0, qCVec3 const& a_v1) { return (a_v0 - a_v1).GetNorm() < 1e-4f; }

// A text table "Texts/Notes~LTK.xls" (ids "Greeting", "Short"; French
// "Bonjour", "Salut"), the
// recording render module with the test font as its default, a game and
// its scene, and text objects made through reflection.
class q3dTextTest : public qCLocalTextFilesTest
{
protected:
    void SetUp() override
    {
        qCLocalTextFilesTest::SetUp();
        m_oTree.Add("Texts/Notes~LTK.xls");
        std::string const sCooked = qStartCookedLocalText(m_oTree, c_oNotesRef);
        ASSERT_FALSE(sCooked.empty());
        WriteList(sCooked, {"Greeting", "Short"});   // the ids
        WriteList(sCooked + ".FR", {"Bonjour", "Salut"});
        WriteList(sCooked + ".EN", {"Hello", "Hi"});
        WriteList(sCooked + ".RAW", {"*g", "*s"});
        m_oRender.m_pDefaultFont._Set(&m_oFont);
        m_oScene._SetGame(&m_oGame);
    }
    void TearDown() override
    {
        for (qC3dTextGo* p : m_vpObjects)
        {
            if (p->IsGameRegistered())
                p->OnGameUnregister();
            qISerializer::_DestroyObject(p);
        }
        m_oRender.m_pDefaultFont._Set(nullptr);
        qCLocalSentence::EnableTextReloadedCallbacks(false);
        g_oLibraryManager.ShutDown();
        g_oArchiveManager.ShutDown();
    }
    qC3dTextGo& New(char const* a_szText)
    {
        qC3dTextGo* const p = qCTRegisterClass<qC3dTextGo>::ms_pMetaClass->CreateObjectPtrT<qC3dTextGo>();
        p->m_oText.m_sText = a_szText;
        p->SetGame(&m_oGame);
        p->SetScene(&m_oScene);
        m_vpObjects.push_back(p);
        return *p;
    }
    qC3dTextGo& Registered(char const* a_szText, bool a_bFace = false)
    {
        qC3dTextGo& r = New(a_szText);
        r.m_bFaceCamera = a_bFace;
        r.OnGameRegister();
        return r;
    }

    qCResourceRef const c_oNotesRef{"Texts"_qs, "Notes~LTK.xls"_qs, nullptr};
    qCTestResourceTree m_oTree;
    qSRenderCallLog m_oLog;
    qCRecordingRenderModule m_oRender{m_oLog};
    q3dTextFont m_oFont;
    qIGame m_oGame;
    qCGameScene m_oScene;
    std::vector<qC3dTextGo*> m_vpObjects;
};
} // namespace

TEST_F(q3dTextTest, ReflectionAndStoredForms)
{
    qCMetaClass const* const pText = dynamic_cast<qCMetaClass const*>(qCTRegisterClass<qCGoCpt3dText>::ms_pMetaClass);
    qCMetaClass const* const pGo = dynamic_cast<qCMetaClass const*>(qCTRegisterClass<qC3dTextGo>::ms_pMetaClass);
    ASSERT_NE(pText, nullptr);
    ASSERT_NE(pGo, nullptr);
    EXPECT_EQ(pText->GetId(), 105202886u);
    EXPECT_EQ(qGetClassInfo(*pText), qSClassInfo(1, 3));
    EXPECT_EQ(pGo->GetId(), 105202593u);
    EXPECT_EQ(qGetClassInfo(*pGo), qSClassInfo(1, 1));
    EXPECT_STREQ(pGo->GetLabel().m_sz, "3d text");
    EXPECT_TRUE(pGo->HasFlag(qIMetaItem::c_uFlagOption2));
    struct
    {
        unsigned int m_uId;
        char const* m_szName;
        unsigned int m_uArguments;
    } const aMethods[] = {{15157840, "Sc_Show", 0}, {15157841, "Sc_Hide", 0}, {15157842, "Sc_SetText", 1}};
    for (auto const& m : aMethods)
    {
        qIMetaMethod const* const p = dynamic_cast<qIMetaMethod const*>(pGo->FindMethod(m.m_uId, false));
        ASSERT_NE(p, nullptr) << m.m_szName;
        EXPECT_STREQ(p->GetName().m_sz, m.m_szName);
        EXPECT_EQ(p->GetArgumentsCount(), m.m_uArguments) << m.m_szName;
    }

    // Every stored field survives text and binary, saved twice the same.
    qC3dTextGo& r = New("Two\nlines");
    r.SetInitialPos(qCVec3(1.0f, 2.0f, 3.0f));
    r.m_bFaceCamera = true;
    r.m_oText.m_fSize = 2.5f;
    r.m_oText.m_cColor = qCColor(0.25f, 0.5f, 0.75f, 1.0f);
    r.m_oText.m_v3Offset = qCVec3(0.0f, 1.0f, 0.0f);
    r.m_oText.m_oSentence.Set("Texts"_qs, "Notes~LTK.xls"_qs, "Greeting"_qs);
    for (bool bBinary : {false, true})
    {
        std::string s;
        ASSERT_TRUE(SaveObjectFileBytes(r, bBinary, s));
        qC3dTextGo& rBack = New("");
        ASSERT_TRUE(LoadObjectFileBytesAs(reinterpret_cast<uint8_t const*>(s.data()), s.size(), bBinary, rBack));
        EXPECT_EQ(rBack.GetInitialPos(), qCVec3(1.0f, 2.0f, 3.0f));
        EXPECT_TRUE(rBack.m_bFaceCamera);
        EXPECT_STREQ(rBack.m_oText.m_sText.m_sz, "Two\nlines");
        EXPECT_EQ(rBack.m_oText.m_fSize, 2.5f);
        EXPECT_TRUE(rBack.m_oText.m_cColor == qCColor(0.25f, 0.5f, 0.75f, 1.0f));
        EXPECT_EQ(rBack.m_oText.m_v3Offset, qCVec3(0.0f, 1.0f, 0.0f));
        EXPECT_STREQ(rBack.m_oText.m_oSentence.GetId().m_sz, "Greeting");
        qC3dTextGo& rFresh = New("");
        EXPECT_TRUE(SavesTheSameTwice(rBack, rFresh, bBinary));
    }

    // Minor-0 objects carry one more bool before the face-camera flag.
    std::string const sText = SaveText(r);
    std::string sOld = qTestReplace(sText, "qC3dTextGo[105202593](1.1)", "qC3dTextGo[105202593](1.0)");
    size_t const uFace = sOld.rfind("b|=1\n");
    ASSERT_NE(uFace, std::string::npos);
    sOld.insert(uFace, "b|=0\n");
    qC3dTextGo& rOld = New("");
    ASSERT_TRUE(qUiLoadObject(sOld, rOld, false));
    EXPECT_TRUE(rOld.m_bFaceCamera);
    // Without it the flag would be the dropped bool.
    std::string sDropped = sOld;
    sDropped.replace(uFace, 5, "b|=1\n");
    sDropped.replace(sDropped.rfind("b|=1\n"), 5, "b|=0\n");
    qC3dTextGo& rDropped = New("");
    ASSERT_TRUE(qUiLoadObject(sDropped, rDropped, false));
    EXPECT_FALSE(rDropped.m_bFaceCamera);
}

TEST_F(q3dTextTest, TheDefaultFontAndAMaterialMadeForTheText)
{
    qC3dTextGo& r = Registered("AB");
    qCGoCpt3dText& t = r.m_oText;
    ASSERT_TRUE(t.m_bBuilt);
    EXPECT_EQ(t.GetUsedFont(), &m_oFont);
    qCMaterial const* const pMaterial = t.m_pMaterial.Get();
    ASSERT_NE(pMaterial, nullptr);
    EXPECT_EQ(pMaterial->m_uAlphaMode, qCMaterial::AlphaMode::Blend);
    EXPECT_TRUE(pMaterial->m_bSelfIlluminated);
    EXPECT_NE(std::string(pMaterial->m_oShaderRef.m_sStreamId.m_sz).find("u_DiffuseVxColor"), std::string::npos);
    qCTextureShaderParam const* const pDiffuse =
        dynamic_cast<qCTextureShaderParam const*>(pMaterial->m_oParams._FindParam(qCGfxId("u_diffuse")));
    ASSERT_NE(pDiffuse, nullptr);
    EXPECT_EQ(pDiffuse->m_tValue.Get(), &m_oFont.m_oPage);

    // One quad a glyph in the text's colour, the buffer's layers cut to what a text needs.
    qCMeshBuffer const* const pBuffer = t.m_pMeshBuffer.Get();
    ASSERT_NE(pBuffer, nullptr);
    EXPECT_EQ(pBuffer->m_uLayerMask, 0x2Fu);
    EXPECT_EQ(pBuffer->GetVertexCount(), 8u);
    EXPECT_EQ(t.m_pMesh->m_pMeshBuffer.Get(), pBuffer);
    EXPECT_EQ(t.m_pMesh->m_pMaterial.Get(), pMaterial);
    ASSERT_EQ(t.m_pGeometry->GetMeshCount(), 1u);
    EXPECT_EQ(t.m_oGraphic.GetGeometry(), t.m_pGeometry.Get());
    EXPECT_EQ(t.m_oNode.GetParent(), &m_oScene.GrabSceneGraph().GrabRootNode());
    // Upright, left to right: x from 0 to 16, y from -32 to 0 in font units.
    EXPECT_EQ(t.m_oGraphic.GetLocalBounds(), qCBox3(qCVec3(0.0f, -32.0f, 0.0f), qCVec3(16.0f, 0.0f, 0.0f)));

    r.OnGameUnregister();
    EXPECT_FALSE(t.m_bBuilt);
    EXPECT_EQ(t.m_pMaterial.Get(), nullptr);
    EXPECT_EQ(t.m_pGeometry.Get(), nullptr);
    EXPECT_EQ(t.m_oNode.GetParent(), nullptr);
    EXPECT_EQ(t.m_oGraphic.GetNode(), nullptr);
}

TEST_F(q3dTextTest, PlacedScaledAndCentredByItsOwner)
{
    qC3dTextGo& r = New("AB");
    r.m_oText.m_fSize = 2.0f;   // a line of 32: scale 0.0625, the text 1 x 2
    r.m_oText.m_v3Offset = qCVec3(0.0f, 0.0f, 5.0f);
    r.SetInitialRot(q3dTextYTurn(30.0f));
    r.SetInitialPos(qCVec3(10.0f, 0.0f, 0.0f));
    r.OnGameRegister();
    qCGoCpt3dText& t = r.m_oText;
    ASSERT_TRUE(t.m_bBuilt);
    qCMatrix4 const& m = t.m_oNode.m_mLocal;
    qCQuaternion const q = q3dTextYTurn(30.0f);
    qCVec3 const vX = q.ComputeRight() * 0.0625f, vY = q.ComputeUp() * 0.0625f;
    EXPECT_TRUE(q3dTextNear(m.GetRow(0), vX));
    EXPECT_TRUE(q3dTextNear(m.GetRow(1), vY));
    EXPECT_TRUE(q3dTextNear(m.GetRow(2), q.ComputeAt() * 0.0625f));
    EXPECT_TRUE(q3dTextNear(m.GetTranslation(), qCVec3(10.0f, 0.0f, 0.0f) + vX * -8.0f + vY * 16.0f + qCVec3(0.0f, 0.0f, 5.0f)));

    // The oriented box is the text's own box under the node: turned 30 degrees.
    qCOBox3 oBox;
    r.GetWorldOBox(oBox);
    EXPECT_EQ(oBox.m_b3Box, t.m_oGraphic.GetLocalBounds());
    EXPECT_TRUE(q3dTextNear(oBox.m_m4Transform.GetRow(0), vX));
    qCBox3 oWorld;
    t.GetWorldBox(oWorld);
    EXPECT_TRUE(q3dTextNear((oWorld.m_v3Min + oWorld.m_v3Max) * 0.5f, qCVec3(10.0f, 0.0f, 5.0f)));

    // SetPos moves a fixed text at once.
    r.SetPos(qCVec3(0.0f, 4.0f, 0.0f));
    EXPECT_TRUE(q3dTextNear(t.m_oNode.m_mLocal.GetTranslation(),
                            qCVec3(0.0f, 4.0f, 0.0f) + vX * -8.0f + vY * 16.0f + qCVec3(0.0f, 0.0f, 5.0f)));

    // A font without a line height places nothing: the node keeps its matrix.
    qCMatrix4 const mKept = t.m_oNode.m_mLocal;
    m_oFont.m_oBmFont.m_uLineHeight = 0;
    r.SetPos(qCVec3(50.0f, 50.0f, 50.0f));
    EXPECT_EQ(t.m_oNode.m_mLocal, mKept);
    for (unsigned int u = 0; u < 3; ++u)
        EXPECT_TRUE(std::isfinite(t.m_oNode.m_mLocal.GetRow(u).GetNorm()));
    m_oFont.m_oBmFont.m_uLineHeight = 32;
}

TEST_F(q3dTextTest, TextChangesRebuildAndKeepThePlacement)
{
    // Unbuilt: UpdateText only stores, and the box is the small cube round the owner.
    qC3dTextGo& rIdle = New("");
    rIdle.SetInitialPos(qCVec3(1.0f, 2.0f, 3.0f));
    rIdle.OnGameRegister();
    EXPECT_FALSE(rIdle.m_oText.m_bBuilt);
    rIdle.Sc_SetText("Later");
    EXPECT_FALSE(rIdle.m_oText.m_bBuilt);
    EXPECT_STREQ(rIdle.m_oText.m_sText.m_sz, "Later");
    qCOBox3 oBox;
    rIdle.GetWorldOBox(oBox);
    EXPECT_EQ(oBox.m_b3Box, qCBox3(qCVec3(0.75f, 1.75f, 2.75f), qCVec3(1.25f, 2.25f, 3.25f)));
    rIdle.OnGameUnregister();
    rIdle.OnGameRegister();   // a new registration builds the stored text
    EXPECT_TRUE(rIdle.m_oText.m_bBuilt);

    // Built: a new text rebuilds under the node's last matrix.
    qC3dTextGo& r = Registered("AB");
    qCMatrix4 const mPlaced = r.m_oText.m_oNode.m_mLocal;
    qCGeometry const* const pOld = r.m_oText.m_pGeometry.Get();
    r.Sc_SetText("ABCD");
    ASSERT_TRUE(r.m_oText.m_bBuilt);
    EXPECT_NE(r.m_oText.m_pGeometry.Get(), pOld);
    EXPECT_EQ(r.m_oText.m_pMeshBuffer->GetVertexCount(), 16u);
    EXPECT_EQ(r.m_oText.m_oNode.m_mLocal, mPlaced);
    // An empty text removes the shown one; a later text waits for the next registration.
    r.Sc_SetText("");
    EXPECT_FALSE(r.m_oText.m_bBuilt);
    r.Sc_SetText("Back");
    EXPECT_FALSE(r.m_oText.m_bBuilt);

    // Hidden and shown through the node.
    qC3dTextGo& rShown = Registered("AB");
    rShown.Sc_Hide();
    EXPECT_FALSE(rShown.m_oText.m_oNode.IsVisible());
    rShown.Sc_Show();
    EXPECT_TRUE(rShown.m_oText.m_oNode.IsVisible());
}

TEST_F(q3dTextTest, AFoundSentenceOverridesThePlainTextAndReloadsRebuild)
{
    qCLocalSentence::EnableTextReloadedCallbacks(true);
    qC3dTextGo& r = New("plain");
    r.m_oText.m_oSentence.Set("Texts"_qs, "Notes~LTK.xls"_qs, "Short"_qs);
    r.OnGameRegister();
    ASSERT_NE(r.m_oText.m_oSentence.GetIndex(), qCLocalSentence::c_uNoIndex);
    EXPECT_STREQ(r.m_oText.GetText().m_sz, "Salut");
    EXPECT_EQ(r.m_oText.m_pMeshBuffer->GetVertexCount(), 20u);   // five glyphs
    // UpdateText changes the plain text; the sentence is still what shows.
    r.Sc_SetText("changed");
    EXPECT_STREQ(r.m_oText.m_sText.m_sz, "changed");
    EXPECT_STREQ(r.m_oText.GetText().m_sz, "Salut");

    // A language change reloads the table: the text is built again.
    qCGeometry const* const pOld = r.m_oText.m_pGeometry.Get();
    qLocal::ChangeKindCurrentLanguage("LTK"_qs, qSLanguage::EN);
    EXPECT_STREQ(r.m_oText.GetText().m_sz, "Hi");
    EXPECT_NE(r.m_oText.m_pGeometry.Get(), pOld);
    EXPECT_EQ(r.m_oText.m_pMeshBuffer->GetVertexCount(), 8u);
    qLocal::ChangeKindCurrentLanguage("LTK"_qs, qSLanguage::FR);
    r.OnGameUnregister();
}

TEST_F(q3dTextTest, ABadSentenceIsReportedWithItsOwner)
{
    qC3dTextGo& r = New("x");
    r.m_oText.m_oSentence.Set("Texts"_qs, "Notes~LTK.xls"_qs, ""_qs);
    qCGameReport oReport;
    r.m_oText.GameCheck(qSGameCheck::PreStart, oReport);
    ASSERT_EQ(oReport.GetEntryCount(), 1u);
    qCGameReportEntry const& rEntry = oReport.GetEntry(0);
    EXPECT_EQ(rEntry.m_eLevel, qSGameReportLevel::Warn);
    EXPECT_EQ(std::string(rEntry.m_sMessage.m_sz).rfind("Text ", 0), 0u);
    EXPECT_NE(std::string(rEntry.m_sMessage.m_sz).find(" error : Sentence ID is empty"), std::string::npos);
    EXPECT_EQ(rEntry.m_pAtom, static_cast<qIGameAtom const*>(&r));
    // A good sentence and a plain text report nothing.
    qC3dTextGo& rGood = New("x");
    rGood.m_oText.m_oSentence.Set("Texts"_qs, "Notes~LTK.xls"_qs, "Greeting"_qs);
    rGood.OnGameRegister();
    New("plain").m_oText.GameCheck(qSGameCheck::PreStart, oReport);
    rGood.m_oText.GameCheck(qSGameCheck::PreStart, oReport);
    EXPECT_EQ(oReport.GetEntryCount(), 1u);
}

TEST_F(q3dTextTest, FacingTheCameraRunsAStepThatTurnsTheText)
{
    m_oGame.m_oCamera.SetPos(qCVec3(10.0f, 0.0f, 0.0f));
    m_oGame.m_oCamera.SetLookAt(qCVec3::Null, false);
    qC3dTextGo& r = Registered("AB", true);
    EXPECT_TRUE(r.IsStepLinked());
    EXPECT_EQ(r.GetPriority(), 201);
    bool bInMain = false;
    for (qIScheduleStep* s = g_oMainScheduler.m_oSteps.GetFirst(); !g_oMainScheduler.m_oSteps.IsEnd(s); s = s->GetNext())
        bInMain = bInMain || s == static_cast<qIScheduleStep*>(&r);
    EXPECT_TRUE(bInMain);
    // Each run puts the text in the screen's plane: its axes those of the inverted view.
    for (qCVec3 const& vCamera : {qCVec3(10.0f, 0.0f, 0.0f), qCVec3(0.0f, 0.0f, -10.0f)})
    {
        m_oGame.m_oCamera.SetPos(vCamera);
        m_oGame.m_oCamera.SetLookAt(qCVec3::Null, false);
        r.StepRun(qSTime());
        qCMatrix4 mView;
        m_oGame.m_oCamera.ComputeInvertedViewMatrix(mView);
        EXPECT_TRUE(q3dTextNear(r.m_oText.m_oNode.m_mLocal.GetRow(0), mView.GetRow(0) * 0.03125f));
        EXPECT_TRUE(q3dTextNear(r.m_oText.m_oNode.m_mLocal.GetRow(1), mView.GetRow(1) * 0.03125f));
    }
    r.OnGameUnregister();
    EXPECT_FALSE(r.IsStepLinked());

    // A fixed text joins no scheduler; it is placed once at registration.
    qC3dTextGo& rFixed = Registered("AB");
    EXPECT_FALSE(rFixed.IsStepLinked());
    EXPECT_TRUE(q3dTextNear(rFixed.m_oText.m_oNode.m_mLocal.GetTranslation(), qCVec3(-0.25f, 0.5f, 0.0f)));
}

TEST_F(q3dTextTest, ShortNamesPutBlanksForLineFeeds)
{
    qCTString<char> s;
    qC3dTextGo& r = New("First line\nSecond");
    r.BuildShortName(s);
    EXPECT_STREQ(s.m_sz, "First line Second");
    qCTString<char> sEmpty;
    qC3dTextGo& rEmpty = New("");
    rEmpty.SetGoName("Sign"_qs);
    rEmpty.BuildShortName(sEmpty);
    EXPECT_STREQ(sEmpty.m_sz, "Sign");
}
