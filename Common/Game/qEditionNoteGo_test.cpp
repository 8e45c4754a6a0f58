// The edition note: stored form, label, the text's matrix with and without
// facing the camera, and its place in the main scheduler.
#include "Common/Game/qEditionNoteGo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Common/Engine/qGame.h"
#include "Common/Engine/qGameScene.h"
#include "Common/Engine/qGameObjectCategory.h"
#include "Common/Kernel/qStream.h"
#include "Common/Math/qOBox3.h"
#include "Common/Reflection/qMetaAttribute.h"
#include "Common/Render/qFont_testutil.h"
#include "Common/Render/qGeometry.h"
#include "Common/Render/qRenderModule_testutil.h"
#include "Common/Render/qTexture.h"

namespace
{
// Checks the edition note from four sides: what it registers and stores, how it reads hand-written
// data, which label it gives, and where its text ends up. Notes are created through the meta
// class, as reflection does, and given back with _DestroyObject. The placement tests set the game
// before OnGameRegister, because the matrix asks the note for its camera, and unregister before
// destroying. Expected matrices are computed beside the note from the same cameras or rotation,
// then compared row by row.
qCEditionNoteGo* EditionNoteNew()
{
    return qCTRegisterClass<qCEditionNoteGo>::ms_pMetaClass->CreateObjectPtrT<qCEditionNoteGo>();
}

// A quaternion holds the half angle, hence 360 and not 180. For 90 degrees f is about 0.785, which
// gives (0, 0.707, 0, 0.707) with the scalar part last.
qCQuaternion EditionNoteYTurn(float a_fDegrees)
{
    float const f = a_fDegrees * 3.14159265f / 360.0f;
    return qCQuaternion(0.0f, std::sin(f), 0.0f, std::cos(f));
}

// Compares the first three columns of the leading rows, within 1e-6. Passing 3 rows leaves the
// translation in row 3 out.
bool EditionNoteSameRows(qCMatrix4 const& a_m0, qCMatrix4 const& a_m1, unsigned int a_uRows)
{
    for (unsigned int r = 0; r < a_uRows; ++r)
        for (unsigned int c = 0; c < 3; ++c)
            if (std::fabs(a_m0.m_af[r][c] - a_m1.m_af[r][c]) > 1e-6f)
                return false;
    return true;
}
}   // namespace

TEST(qCEditionNoteGo, RegistrationAndStoredForm)
{
    qCMetaClass const* const pClass = dynamic_cast<qCMetaClass const*>(qCTRegisterClass<qCEditionNoteGo>::ms_pMetaClass);
    ASSERT_NE(pClass, nullptr);
    EXPECT_EQ(pClass->GetId(), 105202594u);
    EXPECT_STREQ(pClass->GetLabel().m_sz, "Edition note");
    EXPECT_EQ(pClass->GetSuperClass()->GetId(), 5488628u);
    EXPECT_EQ(qGetClassInfo(*pClass), qSClassInfo(1, 0));
    EXPECT_STREQ(qIGameObject::GetMetaClassCategory(*pClass).m_sLabel.m_sz, "Level building");
    for (unsigned int const uId : {105202596u, 105202597u, 105202595u})
        EXPECT_NE(pClass->FindAttribute(uId, false), nullptr) << uId;
    EXPECT_EQ(qGetClassInfo(*qCTRegisterClass<qCGoCpt3dText>::ms_pMetaClass), qSClassInfo(1, 3));
    EXPECT_EQ(qCTRegisterClass<qCGoCpt3dText>::ms_pMetaClass->GetId(), 105202886u);

    qCEditionNoteGo* const p = EditionNoteNew();
    p->SetGoName("Note"_qs);
    p->m_sUrl = "http://example.invalid/wiki";
    p->m_sDescription = "Bridge here";
    // Both flags are the opposite of their defaults, so a load that skipped them would fail the
    // checks below.
    p->m_b3dTextVisible = false;
    p->m_bFaceCamera = true;
    p->m_o3dText.m_sText = "Look\nhere";
    p->m_o3dText.m_fSize = 2.0f;
    p->m_o3dText.m_v3Offset = qCVec3(0.0f, 1.0f, 0.0f);
    p->SetInitialPos(qCVec3(1.0f, 2.0f, 3.0f));
    qCMemoryTextStream oText;
    ASSERT_TRUE(qISerializable::SaveContentToTextStream(*p, oText));
    qCMemoryBinaryStream oBinary;
    ASSERT_TRUE(qISerializable::SaveContentToBinaryStream(*p, oBinary));
    // One pass reads the text form and one the binary form, each into a fresh note, so nothing
    // left by the first pass can hide a field missing from the second.
    for (bool const bBinary : {false, true})
    {
        qCEditionNoteGo* const pLoaded = EditionNoteNew();
        qCMemoryTextStream oIn;
        oIn.m_sContent = oText.m_sContent;
        ASSERT_TRUE(bBinary ? qISerializable::LoadContentFromBinaryStream(*pLoaded, oBinary)
                            : qISerializable::LoadContentFromTextStream(*pLoaded, oIn))
            << oText.m_sContent.m_sz;
        EXPECT_STREQ(pLoaded->m_sUrl.m_sz, "http://example.invalid/wiki");
        EXPECT_STREQ(pLoaded->m_sDescription.m_sz, "Bridge here");
        EXPECT_FALSE(pLoaded->m_b3dTextVisible);
        EXPECT_TRUE(pLoaded->m_bFaceCamera);
        EXPECT_STREQ(pLoaded->m_o3dText.m_sText.m_sz, "Look\nhere");
        EXPECT_EQ(pLoaded->m_o3dText.m_fSize, 2.0f);
        EXPECT_EQ(pLoaded->m_o3dText.m_v3Offset, qCVec3(0.0f, 1.0f, 0.0f));
        EXPECT_EQ(pLoaded->GetInitialPos(), qCVec3(1.0f, 2.0f, 3.0f));
        // The constructor has already attached the text. Loading must fill that same member in
        // place and not add a second component.
        ASSERT_EQ(pLoaded->GetComponents().GetLength(), 1u);
        EXPECT_EQ(pLoaded->GetComponents()[0], &pLoaded->m_o3dText);
        qISerializer::_DestroyObject(pLoaded);
    }
    // Binary data cut inside the description: refused.
    qCEditionNoteGo* const pCut = EditionNoteNew();
    qCMemoryBinaryStream oCut;
    // The description is the last field and "Bridge here" has 11 characters, so dropping 6 bytes
    // ends the data within it. The load has to report the failure and not accept a shortened
    // string.
    oCut.m_vContent.CopyFrom(oBinary.m_vContent.m_ptData, oBinary.m_vContent.GetLength() - 6);
    EXPECT_FALSE(qISerializable::LoadContentFromBinaryStream(*pCut, oCut));
    qISerializer::_DestroyObject(pCut);
    qISerializer::_DestroyObject(p);
}

// A note written by hand after the game-object part, a value of its own in
// each field: the matrix (16 floats), the rotation, the extent (a cylinder),
// the text component (as its writer puts it), text visible, face camera, URL,
// description. Two fields read in each other's place fail.
TEST(qCEditionNoteGo, AHandWrittenNoteFillsEachField)
{
    // A saved note lends the pieces that are not written by hand: the head up to the first matrix
    // value, and the block of the text component.
    qCEditionNoteGo* const pFresh = EditionNoteNew();
    pFresh->m_o3dText.m_sText = "Hand";
    qCMemoryTextStream oFresh;
    ASSERT_TRUE(qISerializable::SaveContentToTextStream(*pFresh, oFresh));
    qISerializer::_DestroyObject(pFresh);
    std::string const sFresh = oFresh.m_sContent.m_sz;
    size_t const uText = sFresh.find("=C9\n{");
    // The 2 takes in the closing brace and its line feed. If the first search failed, this value
    // would be meaningless; the assertion below stops the test before it is used.
    size_t const uTextEnd = sFresh.find("}\n", uText) + 2;
    ASSERT_NE(uText, std::string::npos) << sFresh;
    std::string sText = sFresh.substr(0, sFresh.find("f|value[]="));
    // The matrix gets 1 to 16 in row order, so element [r][c] must read r * 4 + c + 1: row 2,
    // column 3 holds 12. A transposed or shifted read shows at once.
    for (int i = 1; i <= 16; ++i)
        sText += "f|value[]=" + std::to_string(i) + "\n";
    // These lines follow the order of the Serialize chain, base part first. Radius 2.5 and half
    // height 4 differ, as do the two flags and the two strings, so an exchange within a pair is
    // caught. The last brace closes the note.
    sText += "f|=0.1\nf|=0.2\nf|=0.3\nf|=0.9\nu|=1\ni|=2\nf|=2.5\nf|=4\n" + sFresh.substr(uText, uTextEnd - uText) +
             "b|=0\nb|=1\ns|=http://wiki/note\ns|=Bridge\n}\n";
    qCEditionNoteGo* const p = EditionNoteNew();
    qCMemoryTextStream oIn;
    oIn.m_sContent = sText.c_str();
    ASSERT_TRUE(qISerializable::LoadContentFromTextStream(*p, oIn)) << sText;
    for (unsigned int r = 0; r < 4; ++r)
        for (unsigned int c = 0; c < 4; ++c)
            EXPECT_EQ(p->GetInitialMatrix().m_af[r][c], static_cast<float>(r * 4 + c + 1)) << r << c;
    // The squares of these four numbers add up to 0.95, so this is no unit quaternion, and it does
    // not match the matrix either. The check passes only if loading takes the rotation as stored,
    // neither normalising it nor deriving it from the matrix.
    EXPECT_EQ(p->GetInitialRot(), qCQuaternion(0.1f, 0.2f, 0.3f, 0.9f));
    EXPECT_EQ(p->m_oExtent.m_eKind, qSExtent::Cylinder);
    EXPECT_EQ(p->m_oExtent.m_fCylinderRadius, 2.5f);
    EXPECT_EQ(p->m_oExtent.m_fCylinderHalfHeight, 4.0f);
    EXPECT_STREQ(p->m_o3dText.m_sText.m_sz, "Hand");
    EXPECT_FALSE(p->m_b3dTextVisible);
    EXPECT_TRUE(p->m_bFaceCamera);
    EXPECT_STREQ(p->m_sUrl.m_sz, "http://wiki/note");
    EXPECT_STREQ(p->m_sDescription.m_sz, "Bridge");
    qISerializer::_DestroyObject(p);
}

TEST(qCEditionNoteGo, LabelIsTheTextOnOneLineElseTheName)
{
    qCEditionNoteGo* const p = EditionNoteNew();
    // The name is set before both checks, so the first also shows that a text wins over it, and
    // the second that it returns once the text is empty.
    p->SetGoName("Note"_qs);
    qCTString<char> s, sEmpty;
    p->m_o3dText.m_sText = "First line\nSecond";
    p->BuildShortName(s);
    EXPECT_STREQ(s.m_sz, "First line Second");
    p->m_o3dText.m_sText = "";
    p->BuildShortName(sEmpty);
    EXPECT_STREQ(sEmpty.m_sz, "Note");
    qISerializer::_DestroyObject(p);
}

TEST(qCEditionNoteGo, TheTextMatrixFacesTheCameraOnlyWhenAsked)
{
    qIGame oGame;
    // The two cameras look at the origin from different sides, so their inverted views differ and
    // taking the wrong one fails the comparison.
    oGame.m_oCamera.SetPos(qCVec3(10.0f, 5.0f, 0.0f));
    oGame.m_oCamera.SetLookAt(qCVec3::Null, false);
    oGame.m_oFreeCamera.SetPos(qCVec3(0.0f, 0.0f, -10.0f));
    oGame.m_oFreeCamera.SetLookAt(qCVec3::Null, false);
    struct
    {
        char const* m_szName;
        bool m_bFace, m_bFree;
    } const aCases[] = {{"own rotation", false, false}, {"main camera", true, false}, {"free camera", true, true}};
    for (auto const& c : aCases)
    {
        qCEditionNoteGo* const p = EditionNoteNew();
        // A quarter turn keeps the note's own axes away from the identity, so a matrix left at its
        // default cannot pass the first case.
        p->SetInitialRot(EditionNoteYTurn(90.0f));
        p->SetInitialPos(qCVec3(1.0f, 2.0f, 3.0f));
        p->m_bFaceCamera = c.m_bFace;
        p->SetGame(&oGame);
        oGame.m_bFreeCam = c.m_bFree;
        p->OnGameRegister();
        EXPECT_EQ(p->IsStepLinked(), c.m_bFace) << c.m_szName;
        if (c.m_bFace)
        {
            EXPECT_EQ(p->GetPriority(), 201) << c.m_szName;
            bool bInMain = false;
            // The scheduler lists qIScheduleStep nodes. The note has two bases and its step part
            // may lie at another address than the note, so the cast must come before the
            // comparison.
            for (qIScheduleStep* s = g_oMainScheduler.m_oSteps.GetFirst(); !g_oMainScheduler.m_oSteps.IsEnd(s); s = s->GetNext())
                bInMain = bInMain || s == static_cast<qIScheduleStep*>(p);
            EXPECT_TRUE(bInMain) << c.m_szName;
        }
        qCMatrix4 mExpected;
        if (c.m_bFace)
            (c.m_bFree ? oGame.m_oFreeCamera : oGame.m_oCamera).ComputeInvertedViewMatrix(mExpected);
        else
        {
            qCQuaternion const q = EditionNoteYTurn(90.0f);
            mExpected.SetRow(0, q.ComputeRight());
            mExpected.SetRow(1, q.ComputeUp());
            mExpected.SetRow(2, q.ComputeAt());
        }
        qCMatrix4 const m = p->_ComputeTextMatrix();
        // Only the axes are compared: when facing, row 3 of the expected matrix is the camera's
        // position. The note's own position is checked separately.
        EXPECT_TRUE(EditionNoteSameRows(m, mExpected, 3)) << c.m_szName;
        EXPECT_EQ(m.GetTranslation(), qCVec3(1.0f, 2.0f, 3.0f)) << c.m_szName;
        // The unbuilt text is not placed: its box stays the small cube.
        p->StepRun(qSTime());
        qCOBox3 oBox;
        p->GetWorldOBox(oBox);
        // The cube reaches 0.25 each way from the note's position (1, 2, 3): from 1 - 0.25 = 0.75
        // to 1 + 0.25 = 1.25 on the first axis.
        EXPECT_EQ(oBox.m_b3Box, qCBox3(qCVec3(0.75f, 1.75f, 2.75f), qCVec3(1.25f, 2.25f, 3.25f))) << c.m_szName;
        p->OnGameUnregister();
        EXPECT_FALSE(p->IsStepLinked()) << c.m_szName;
        qISerializer::_DestroyObject(p);
    }
}

TEST(qCEditionNoteGo, ABuiltTextSitsUnderTheTextMatrixScaledAndCentred)
{
    qSRenderCallLog oLog;
    qCRecordingRenderModule oRender(oLog);
    struct qSNoteFont : qCTestFont
    {
        qSNoteFont() : qCTestFont(8.0f, 16) { m_rPageTexture._Set(&m_oPage); }
        // The page is a member of this struct and dies before the base that points to it, so the
        // pointer is emptied while the page still exists.
        ~qSNoteFont() override { m_rPageTexture._Set(nullptr); }
        qCTexture m_oPage;
    } oFont;
    oRender.m_pDefaultFont._Set(&oFont);
    qIGame oGame;
    qCGameScene oScene;
    oScene._SetGame(&oGame);
    qCEditionNoteGo* const p = EditionNoteNew();
    p->m_o3dText.m_sText = "Note";   // 32 x 16 font units
    p->m_o3dText.m_fSize = 0.5f;     // a line of 16: scale 1/32
    p->SetInitialRot(EditionNoteYTurn(90.0f));
    p->SetInitialPos(qCVec3(1.0f, 2.0f, 3.0f));
    p->SetGame(&oGame);
    p->SetScene(&oScene);
    p->OnGameRegister();
    ASSERT_TRUE(p->m_o3dText.m_bBuilt);
    qCMatrix4 const m = p->_ComputeTextMatrix();
    qCMatrix4 const& rNode = p->m_o3dText.m_oNode.m_mLocal;
    float const s = 1.0f / 32.0f;
    for (unsigned int r = 0; r < 3; ++r)
        EXPECT_LT((rNode.GetRow(r) - m.GetRow(r) * s).GetNorm(), 1e-6f) << r;
    // The text runs from 0 to 32 across and from 0 down to -16, so its middle is (16, -8). Moving
    // it by -16 and +8 units, scaled by 1/32 to -0.5 and +0.25 along the note's axes, puts that
    // middle on the note's position.
    qCVec3 const vCentred = m.GetTranslation() + m.GetRow(0) * (s * -16.0f) + m.GetRow(1) * (s * 8.0f);
    EXPECT_LT((rNode.GetTranslation() - vCentred).GetNorm(), 1e-5f);
    // The note's box is now the text's: 32 x 16 units under the node.
    qCOBox3 oBox;
    p->GetWorldOBox(oBox);
    // The box stays in unscaled font units; the factor 1/32 comes in through the node's world
    // transform, checked next.
    EXPECT_EQ(oBox.m_b3Box, qCBox3(qCVec3(0.0f, -16.0f, 0.0f), qCVec3(32.0f, 0.0f, 0.0f)));
    EXPECT_EQ(oBox.m_m4Transform, p->m_o3dText.m_oNode.GetWorldTransform());
    p->OnGameUnregister();
    EXPECT_FALSE(p->m_o3dText.m_bBuilt);
    qISerializer::_DestroyObject(p);
    qCGeometry::FlushPendingLibraries();   // the released text mesh and material go before the test's module
    // oFont is declared after oRender and is destroyed first, so the module must let go of it
    // here.
    oRender.m_pDefaultFont._Set(nullptr);
}
