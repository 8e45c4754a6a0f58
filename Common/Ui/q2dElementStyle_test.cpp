// Styles found by kind and name in registration order, the text style's
// defaults, and the edition parameters' stored form by minor.
#include "Common/Ui/q2dElementStyle.h"
#include "Common/Ui/qUiStored_testutil.h"
#include "Common/Render/qFont_testutil.h"
#include "Common/Render/qRenderModule_testutil.h"
#include "Common/Render/qRenderResource_testutil.h"

#include <gtest/gtest.h>

namespace
{
// Another style kind, as the split-picture style will be.
class qCTestSplitStyle : public qI2dElementStyle
{
    qDECLARE_CLASS(qCTestSplitStyle, qI2dElementStyle, 9043001)

public:
    // The implicit destructor overrides the base's pure one, so this is all the class needs to be
    // instantiated under its own id.
    unsigned int GetClassId() const override { return c_uClassId; }
};
} // namespace

qIMPLEMENT_CLASS(qCTestSplitStyle);

// The manager is shared by the whole process, so the test takes out all it registers; the closing
// length check also relies on no other test having left a style behind.
TEST(qC2dElementStyleMgr, StylesAreFoundByKindAndNameInRegistrationOrder)
{
    qC2dElementStyleMgr& rMgr = qC2dElementStyleMgr::GrabStyleManager();
    qCTextStyle oTitle, oSecondTitle;
    qCTestSplitStyle oFrame;
    // Two styles of one kind share a name, so only the order of registration can tell them apart.
    oTitle.m_sName = oSecondTitle.m_sName = "Title"_qs;
    oFrame.m_sName = "Frame"_qs;
    rMgr.Register2dElemStyle(oTitle);
    rMgr.Register2dElemStyle(oFrame);
    rMgr.Register2dElemStyle(oSecondTitle);

    EXPECT_EQ(rMgr.FindStyleT<qCTextStyle>("Title"_qs), &oTitle);
    EXPECT_EQ(rMgr.FindStyleT<qCTestSplitStyle>("Title"_qs), nullptr);   // a text style is not a split style
    EXPECT_EQ(rMgr.FindStyleT<qCTestSplitStyle>("Frame"_qs), &oFrame);
    EXPECT_EQ(rMgr.FindStyleT<qCTextStyle>("Frame"_qs), nullptr);
    // Asking for the abstract base kind matches any derived style, here the split one.
    EXPECT_EQ(rMgr.FindStyle(*qCTRegisterClass<qI2dElementStyle>::MetaClass(), "Frame"_qs), &oFrame);
    // Names are compared exactly, case included.
    EXPECT_EQ(rMgr.FindStyleT<qCTextStyle>("title"_qs), nullptr);

    rMgr.Unregister2dElemStyle(oTitle);
    // With the earlier entry gone, the search runs on to the one it was hiding.
    EXPECT_EQ(rMgr.FindStyleT<qCTextStyle>("Title"_qs), &oSecondTitle);
    rMgr.Unregister2dElemStyle(oSecondTitle);
    rMgr.Unregister2dElemStyle(oSecondTitle);   // absent: nothing
    EXPECT_EQ(rMgr.FindStyleT<qCTextStyle>("Title"_qs), nullptr);
    rMgr.Unregister2dElemStyle(oFrame);
    EXPECT_EQ(rMgr.m_vpStyles.GetLength(), 0u);
}

TEST(qCTextStyle, StartsWhiteOneLineInSeventyTwoAndCentred)
{
    qCTextStyle oStyle;
    EXPECT_EQ(oStyle.m_cColor, qColors::White);
    // 1/72 is 0.01388..., which has no exact float form, hence the tolerance.
    EXPECT_NEAR(oStyle.m_fSize, 0.0138889f, 1e-7f);
    EXPECT_FALSE(oStyle.m_bJustify);
    EXPECT_EQ(oStyle.m_uHAlign, 1u);
    EXPECT_EQ(oStyle.m_uVAlign, 1u);
    EXPECT_TRUE(std::is_abstract_v<qI2dElementStyle>);
    EXPECT_EQ(qCTRegisterClass<qCTextStyle>::MetaClass()->GetLabel(), "Text Style"_qs);
}

// Runs the same checks for a reference that is empty and for one that climbs out of the tree with
// "..": both leave m_pFont null, so the getters fall back to the render module's default.
TEST(qCTextStyle, AnEmptyOrRefusedFontReferenceTakesTheDefaultFont)
{
    qSRenderCallLog oLog;
    qCRecordingRenderModule oRender(oLog);
    qCTestFont oDefault(8.0f, 16);
    oRender.m_pDefaultFont._Set(&oDefault);
    for (char const* szStream : {"", "../../etc/Title.fnt"})
    {
        qCTextStyle oStyle;
        // For the empty string the reference stays as the constructor left it.
        if (*szStream)
            oStyle.m_rrFont = qCResourceRef("ui"_qs, qCTStr<char>(szStream), qCTRegisterClass<qCFont>::MetaClass());
        oStyle.OnGameRegister();
        EXPECT_EQ(oStyle.m_pFont.Get(), nullptr) << szStream;
        EXPECT_EQ(oStyle._GetFont(), &oDefault) << szStream;
        EXPECT_EQ(oStyle._GetFontPtr().Get(), &oDefault) << szStream;
        oStyle.OnGameUnregister();
    }
    // oDefault is declared after oRender and so is destroyed first; the module has to let go of
    // the font while it still exists.
    oRender.m_pDefaultFont._Set(nullptr);
}

TEST(qC2dElementEditionParam, OlderMinorsKeepTheDefaultsOfTheValuesTheyLack)
{
    // Each value differs from its default, so one that is lost in storing shows up as the default.
    qC2dElementEditionParam oParams;
    oParams.m_u2Size0 = qCUInt2(1280, 720);
    oParams.m_u2Size1 = qCUInt2(800, 600);
    oParams.m_u2Size2 = qCUInt2(640, 480);
    oParams.m_bFlag = true;
    oParams.m_fRatio = 0.5f;
    oParams.m_bFlag2 = false;
    for (bool bBinary : {false, true})
    {
        std::string const sFile = bBinary ? SaveBinary(oParams) : SaveText(oParams);
        qC2dElementEditionParam oRead;
        ASSERT_TRUE(qUiLoadObject(sFile, oRead, bBinary));
        EXPECT_EQ(oRead.m_u2Size0, qCUInt2(1280, 720));
        EXPECT_EQ(oRead.m_fRatio, 0.5f);
        EXPECT_TRUE(oRead.m_bFlag2);   // not stored
        // Saving the loaded object again has to give the same file, which also covers the values
        // not compared one by one.
        EXPECT_EQ(bBinary ? SaveBinary(oRead) : SaveText(oRead), sFile);
    }

    // Minor 2 lacks the first size, minor 0 also the flag and the ratio.
    std::string const sText = SaveText(oParams);
    // Builds an older file from the current one: the version is lowered and the two lines of the
    // first size, 1280 and 720, are taken out.
    std::string const sMinor2 = Replace(Replace(sText, "(1.3)", "(1.2)"), "u|=1280\nu|=720\n", "");
    // Fails if neither replacement found its text, in which case the load below would only repeat
    // the current minor.
    ASSERT_NE(sMinor2, sText);
    qC2dElementEditionParam oMinor2;
    ASSERT_TRUE(qUiLoadObject(sMinor2, oMinor2, false)) << sMinor2;
    EXPECT_EQ(oMinor2.m_u2Size0, qCUInt2(1920, 1080));
    EXPECT_EQ(oMinor2.m_u2Size1, qCUInt2(800, 600));
    EXPECT_EQ(oMinor2.m_u2Size2, qCUInt2(640, 480));
    EXPECT_TRUE(oMinor2.m_bFlag);
    EXPECT_EQ(oMinor2.m_fRatio, 0.5f);

    // Goes on from the minor 2 text, so the first size is already gone; the flag and ratio lines
    // follow it out.
    std::string const sMinor0 = Replace(Replace(sMinor2, "(1.2)", "(1.0)"), "b|=1\nf|=0.5\n", "");
    qC2dElementEditionParam oMinor0;
    ASSERT_TRUE(qUiLoadObject(sMinor0, oMinor0, false)) << sMinor0;
    EXPECT_EQ(oMinor0.m_u2Size2, qCUInt2(640, 480));
    EXPECT_FALSE(oMinor0.m_bFlag);
    EXPECT_EQ(oMinor0.m_fRatio, 0.95f);

    qC2dElementEditionParam oCut;
    // The cut falls between the two halves of m_u2Size2. By then 800 x 600 has been read into the
    // local, yet oCut must still show 1920 x 1080.
    EXPECT_FALSE(qUiLoadObject(sText.substr(0, sText.find("u|=480")), oCut, false));
    EXPECT_EQ(oCut.m_u2Size1, qCUInt2(1920, 1080));
}

TEST(qCTextStyle, TheStoredFormRoundTripsAndACutFileChangesNothing)
{
    qCTextStyle oStyle;
    oStyle.m_rrFont.Set("fonts"_qs, "menu/title.fnt"_qs);
    // These channels are exact in binary and print short, while 0.05 is not and appears in the
    // text as 0.0500000007.
    oStyle.m_cColor = qCColor(1.0f, 0.5f, 0.25f, 0.75f);
    oStyle.m_fSize = 0.05f;
    oStyle.m_bJustify = true;
    oStyle.m_uHAlign = 0;
    oStyle.m_uVAlign = 2;
    std::string const sText = SaveText(oStyle);
    // Font reference (archive, stream with the stored, escaped separator), colour, size, justify, h, v.
    EXPECT_NE(sText.find("s|=fonts\ns|=menu\\\\title.fnt\nf|=1\nf|=0.5\nf|=0.25\nf|=0.75\nf|=0.0500000007\nb|=1\nu|=0\nu|=2\n"),
              std::string::npos)
        << sText;
    for (bool bBinary : {false, true})
    {
        std::string const sFile = bBinary ? SaveBinary(oStyle) : sText;
        qCTextStyle oRead;
        ASSERT_TRUE(qUiLoadObject(sFile, oRead, bBinary));
        EXPECT_EQ(oRead.m_rrFont, oStyle.m_rrFont);
        // The separator is stored as an escaped backslash and has to come back as a forward slash.
        EXPECT_EQ(oRead.m_rrFont.m_sStreamId, "menu/title.fnt"_qs);
        EXPECT_EQ(oRead.m_cColor, oStyle.m_cColor);
        EXPECT_EQ(oRead.m_fSize, 0.05f);
        EXPECT_TRUE(oRead.m_bJustify);
        EXPECT_EQ(oRead.m_uHAlign, 0u);
        EXPECT_EQ(oRead.m_uVAlign, 2u);
        EXPECT_EQ(bBinary ? SaveBinary(oRead) : SaveText(oRead), sFile);
    }
    // An empty reference stays empty; a file cut before the alignments changes nothing.
    qCTextStyle oPlain, oEmpty;
    ASSERT_TRUE(qUiLoadObject(SaveText(oPlain), oEmpty, false));
    EXPECT_TRUE(oEmpty.m_rrFont.IsEmpty());
    qCTextStyle oCut;
    // Font, colour, size and justify are all read before the chain fails, so any of them showing
    // up in oCut would mean that a partial load had reached the object.
    EXPECT_FALSE(qUiLoadObject(sText.substr(0, sText.find("u|=0")), oCut, false));
    EXPECT_TRUE(oCut.m_rrFont.IsEmpty());
    EXPECT_EQ(oCut.m_cColor, qColors::White);
    EXPECT_FALSE(oCut.m_bJustify);
}

// A fixture of its own, under its own name, because googletest does not allow TEST and TEST_F to
// share a suite name.
class qCTextStyleResourceTest : public qCRenderResourceTreeTest
{
};

TEST_F(qCTextStyleResourceTest, ALoadAsksForTheFontItNames)
{
    Scan();
    qCTextStyle oStyle;
    oStyle.m_rrFont.Set("ui"_qs, "Title.fnt"_qs);
    std::string const sText = SaveText(oStyle);
    qCTextStyle oRead, oRefused, oEmpty, oPlain;
    // OnGameRegister is not called by the test: the request has to come from Serialize itself.
    ASSERT_TRUE(qUiLoadObject(sText, oRead, false));
    EXPECT_NE(oRead.m_pFont.Get(), nullptr) << "asked for at once";
    // A reference that would leave the resource tree, or none, asks for nothing.
    ASSERT_TRUE(qUiLoadObject(Replace(sText, "s|=Title.fnt", "s|=../Title.fnt"), oRefused, false));
    // A refused reference does not fail the load; the style is read in full and merely has no font
    // of its own.
    EXPECT_EQ(oRefused.m_pFont.Get(), nullptr);
    ASSERT_TRUE(qUiLoadObject(SaveText(oPlain), oEmpty, false));
    EXPECT_EQ(oEmpty.m_pFont.Get(), nullptr);
    // Only the loaded font is dropped. The reference stays, so a later OnGameRegister can ask for
    // it again.
    oRead.OnGameUnregister();
    EXPECT_EQ(oRead.m_pFont.Get(), nullptr);
}
