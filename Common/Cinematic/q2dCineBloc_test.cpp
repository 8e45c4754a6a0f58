// The 2D element blocs on a 1280 by 720 desktop 0 with inner margins of 5
// (the toolkit's test font: 8 pixels a character, 16-pixel lines), laid out
// without drawing: placements, fades, the window's life, older data.
#include "Common/Cinematic/q2dCineBloc.h"
#include "Common/Cinematic/qCinematic_testutil.h"
#include "Common/Reflection/qMetaProperty.h"
#include "Common/Reflection/qVariant.h"
#include "Common/Serialization/qObjectFile_fuzz.h"
#include "Common/Serialization/qObjectFile_seeds.h"
#include "Common/Ui/qUIButton.h"
#include "Common/Ui/qUi_testutil.h"

// A window of no height: its aspect counts as 1.
class qCCineTest2dFlat : public qICineBloc2dElement
{
    qDECLARE_CLASS(qCCineTest2dFlat, qICineBloc2dElement, 920948)
    static void StaticConstructor(qCMetaClass& a_roMetaClass) { a_roMetaClass.SetVersion(qMakeClassVersion(1, 0)); }
    unsigned int GetClassId() const override { return c_uClassId; }
    qCUIWindow* Create2dElement(qCUIWindow& a_roParent) override
    {
        qCUIWindow* const p = a_roParent.AddWindow();
        // The width of 40 differs from the expected 180, so a test can tell that the result came
        // from the aspect and not from the starting width.
        p->SetSize(40, 0, true);
        return p;
    }
};
qIMPLEMENT_CLASS(qCCineTest2dFlat);

namespace
{
class q2dCineBlocTest : public qCUiTest
{
public:
    q2dCineBlocTest()
    {
        // With margins of 5 on each side the inner area is 1270 by 710, the base of the expected
        // positions; expected sizes use the full 1280 by 720.
        m_pDesktop->SetSize(1280, 720, true);
        m_pDesktop->m_InnerMargin = qCUIMargin(5, 5, 5, 5);
        // Taken before any bloc is active, so the tests count windows relative to whatever the
        // base fixture has put on the desktop.
        m_uBaseline = Count();
    }
    // Stopping makes active blocs drop their windows. This body runs before the members and the
    // base fixture are destroyed, so the desktop still exists at that point.
    ~q2dCineBlocTest() override { m_oCinematic.m_oPlayer.Stop(); }

    unsigned int Count() const
    {
        unsigned int u = 0;
        for (qCUIWindow* p = m_pDesktop->GetFirstChild(); p; p = p->GetNextSibling())
            ++u;
        return u;
    }
    // The bloc has no window yet. Fields a test changes before Restart therefore count from the
    // first placement on, without going through the setters.
    qCCineBloc2dText& AddText(char const* a_szText)
    {
        qCCineBloc2dText* const p = qCineTestNew<qCCineBloc2dText>();
        p->m_sText = qCTStr<char>(a_szText);
        m_oCinematic.AddBloc(*p);
        return *p;
    }

    qCCinematic m_oCinematic;
    unsigned int m_uBaseline = 0;
};
} // namespace

TEST_F(q2dCineBlocTest, Placements)
{
    // "abcd" is 32 by 16 in the test font; 200 characters are 1600 wide.
    struct
    {
        char const* m_szName;
        char const* m_szText;
        float m_fPosX, m_fPosY, m_fSizeX, m_fSizeY;
        qEGfxAlign::Type m_eRef, m_ePivot;
        // Expected position and size in pixels, then the label's expected zoom. For "height only",
        // 0.25 x 720 = 180 high and aspect 2 makes it 360 wide.
        int m_iX, m_iY, m_iW, m_iH;
        float m_fZoom;
    } const aCases[] = {
        // The top-left corner at the centre of the inner area: (0.5 x 1270, 0.5 x 710).
        {"defaults", "abcd", 0.5f, 0.5f, 0.0f, 0.0f, qEGfxAlign::Left, qEGfxAlign::Left, 635, 355, 32, 16, 1.0f},
        {"centred", "abcd", 0.0f, 0.0f, 0.0f, 0.0f, qEGfxAlign::Center, qEGfxAlign::Center, 635 - 16, 355 - 8, 32, 16, 1.0f},
        {"right, bottom", "abcd", 0.0f, 0.0f, 0.0f, 0.0f, qEGfxAlign::Right, qEGfxAlign::Right, 1270 - 32, 710 - 16, 32, 16, 1.0f},
        // Half the full width, natural aspect 2: 640 by 320.
        {"width only", "abcd", 0.0f, 0.0f, 0.5f, 0.0f, qEGfxAlign::Left, qEGfxAlign::Left, 0, 0, 640, 320, 1.0f},
        {"height only", "abcd", 0.0f, 0.0f, 0.0f, 0.25f, qEGfxAlign::Left, qEGfxAlign::Left, 0, 0, 360, 180, 1.0f},
        {"both sizes", "abcd", 0.0f, 0.0f, 0.5f, 0.25f, qEGfxAlign::Left, qEGfxAlign::Left, 0, 0, 640, 180, 1.0f},
        // 1600 wide, pivot centred at x 0: shrunk to the inner width at x 0, the zoom lowered first.
        {"too wide", nullptr, 0.0f, 0.5f, 0.0f, 0.0f, qEGfxAlign::Left, qEGfxAlign::Center, 0, 355 - 8, 1270, 16, 0.8f},
    };
    // 200 characters of 8 pixels are 1600 wide, more than the desktop. With the pivot centred at x
    // 0 the left edge would be at -800, which triggers the shrinking.
    std::string const sLong(200, 'w');
    for (auto const& r : aCases)
    {
        SCOPED_TRACE(r.m_szName);
        qCCineBloc2dText& roBloc = AddText(r.m_szText ? r.m_szText : sLong.c_str());
        roBloc.m_fPosX = r.m_fPosX;
        roBloc.m_fPosY = r.m_fPosY;
        roBloc.m_fSizeX = r.m_fSizeX;
        roBloc.m_fSizeY = r.m_fSizeY;
        // One alignment serves both axes. Right therefore also stands for the bottom, as
        // AlignFactor gives 1 for anything but its first two values.
        roBloc.m_eHReference = roBloc.m_eVReference = r.m_eRef;
        roBloc.m_eHPivot = roBloc.m_eVPivot = r.m_ePivot;
        // Time 1 lies in the middle of the default duration of 2, so the bloc is active and its
        // window has been placed.
        m_oCinematic.m_oPlayer.Restart(false, 1.0f, true);
        qCUILabel const* const pLabel = static_cast<qCUILabel const*>(roBloc.GetWindow());
        ASSERT_NE(pLabel, nullptr);
        EXPECT_EQ(pLabel->m_pParent, m_pDesktop);
        EXPECT_EQ(pLabel->GetPos().m_iX, r.m_iX);
        EXPECT_EQ(pLabel->GetPos().m_iY, r.m_iY);
        EXPECT_EQ(pLabel->GetWidth(), r.m_iW);
        EXPECT_EQ(pLabel->GetHeight(), r.m_iH);
        // In the "too wide" case the zoom is 1280 / 1600 = 0.8, taken from the full width, while
        // the window itself ends at the inner width of 1270.
        EXPECT_FLOAT_EQ(pLabel->GetTextZoom(), r.m_fZoom);
        // Stopped first, so the bloc gives up its window while still part of the cinematic. Once
        // removed, it is the test's to destroy.
        m_oCinematic.m_oPlayer.Stop();
        m_oCinematic.RemoveBloc(roBloc);
        qISerializer::_DestroyObject(&roBloc);
    }
    EXPECT_EQ(Count(), m_uBaseline);
}

TEST_F(q2dCineBlocTest, FadesAndAWindowOnlyWhileActive)
{
    qCCineBloc2dText& roBloc = AddText("abcd");
    // With the default duration of 2 the bloc runs from 1 to 3, fading during the first and the
    // last 0.5.
    roBloc.m_fStartTime = 1.0f;
    // Long enough for the cinematic to go on after the bloc has ended, so that its leaving can be
    // seen.
    m_oCinematic.m_fDuration = 10.0f;
    m_oCinematic.m_oPlayer.Restart(false, 0.0f, true);
    EXPECT_EQ(roBloc.GetWindow(), nullptr);
    EXPECT_EQ(Count(), m_uBaseline);
    struct
    {
        float m_fTime;                          // of the cinematic; the bloc starts at 1
        // Expected alpha: at 1.25 the local time is 0.25, and 0.25 / 0.5 = 0.5. At 2.75 it is
        // 1.75, and 1 - 0.25 / 0.5 = 0.5. At exactly 3 the window is still there, fully faded.
        float m_fAlpha;
    } const aCases[] = {{1.0f, 0.0f}, {1.25f, 0.5f}, {1.5f, 1.0f}, {2.5f, 1.0f}, {2.75f, 0.5f}, {3.0f, 0.0f}};
    float fTime = 0.0f;
    for (auto const& r : aCases)
    {
        // The player takes a time step, not a time, so the difference from the previous row is
        // passed.
        m_oCinematic.m_oPlayer.Update(qSTime{r.m_fTime - fTime, 0.0f});
        fTime = r.m_fTime;
        ASSERT_NE(roBloc.GetWindow(), nullptr) << r.m_fTime;
        EXPECT_FLOAT_EQ(roBloc.GetWindow()->m_fAlpha, r.m_fAlpha) << r.m_fTime;
        EXPECT_EQ(Count(), m_uBaseline + 1);
    }
    // Moves on to 3.25, past the bloc's end.
    m_oCinematic.m_oPlayer.Update(qSTime{0.25f, 0.0f});
    EXPECT_EQ(roBloc.GetWindow(), nullptr);
    EXPECT_EQ(Count(), m_uBaseline);
    // A fade of 0 keeps it opaque; one longer than the bloc never divides by 0 either.
    roBloc.m_fFadeDuration = 0.0f;
    // Called directly: the alpha depends only on the duration, the fade and the given time, not on
    // a window.
    EXPECT_EQ(roBloc.ComputeAlpha(0.0f), 1.0f);
    EXPECT_EQ(roBloc.ComputeAlpha(2.0f), 1.0f);
}

TEST_F(q2dCineBlocTest, TextsAndShortNames)
{
    qCCineBloc2dText& roBloc = AddText("literal");
    qCTString<char> s;
    // With no localized text set, the short name is the literal text.
    roBloc.BuildShortName(s);
    EXPECT_STREQ(s.m_sz, "literal");
    // A localized text that did not load shows the literal text.
    roBloc.m_rrLocalText = qCTResourceRef<qCLocalText>("Nowhere"_qs, "Missing~LTK.xls"_qs);
    // Runs the blocs' LoadData. The named table does not exist, so no sentence can be taken from
    // it.
    m_oCinematic.LoadBlocsData();
    EXPECT_STREQ(roBloc.GetShownText().m_sz, "literal");
    m_oCinematic.m_oPlayer.Restart(false, 0.0f, true);
    ASSERT_NE(roBloc.GetWindow(), nullptr);
    // The same fallback must reach the label, whose title holds the shown text.
    EXPECT_STREQ(roBloc.GetWindow()->m_sTitle.m_sz, "literal");
    m_oCinematic.m_oPlayer.Stop();
    m_oCinematic.UnloadBlocsData();
}

TEST(qICineBloc2dElement, StoredFormsAndOlderData)
{
    qCCineBloc2dText* const p = qCineTestNew<qCCineBloc2dText>();
    p->m_fPosX = 0.5f;
    p->m_fPosY = 0.5f;
    p->m_fSizeX = 0.25f;
    // Right is stored as 2, which makes this row stand out among the alignment rows that hold 0.
    p->m_eHPivot = qEGfxAlign::Right;
    // Differs from the default of true, so both the reading back and the later absence of this row
    // can be seen.
    p->m_bMustFitParent = false;
    p->m_sText = "hello"_qs;
    p->m_fTextZoom = 2.0f;
    std::string const s = SaveText(*p);
    qCCineBloc2dText* const pBack = qCineTestNew<qCCineBloc2dText>();
    ASSERT_TRUE(LoadObjectFileBytes(reinterpret_cast<uint8_t const*>(s.data()), s.size(), *pBack)) << s;
    EXPECT_EQ(pBack->m_fSizeX, 0.25f);
    EXPECT_EQ(pBack->m_eHPivot, qEGfxAlign::Right);
    EXPECT_FALSE(pBack->m_bMustFitParent);
    EXPECT_STREQ(pBack->m_sText.m_sz, "hello");
    EXPECT_EQ(pBack->m_fTextZoom, 2.0f);
    // Element minor 0: centred alignments, positions moved by -0.5; sizes and must-fit absent.
    std::string sOld = Replace(s, "qICineBloc2dElement[38834579](1.2)", "qICineBloc2dElement[38834579](1.0)");
    // Takes out exactly the seven rows that minor 0 did not have: width 0.25, height 0, the two
    // references, the two pivots with Right as 2, and must-fit. Were one left in, each later field
    // would read the wrong row.
    sOld = Replace(sOld, "f|=0.25\nf|=0\nu|=0\nu|=0\nu|=2\nu|=0\nb|=0\n", "");
    qCCineBloc2dText* const pOld = qCineTestNew<qCCineBloc2dText>();
    ASSERT_TRUE(LoadObjectFileBytes(reinterpret_cast<uint8_t const*>(sOld.data()), sOld.size(), *pOld)) << sOld;
    // The stored 0.5 minus 0.5; with the centre reference this is the same place as before.
    EXPECT_EQ(pOld->m_fPosX, 0.0f);
    EXPECT_EQ(pOld->m_fPosY, 0.0f);
    EXPECT_EQ(pOld->m_eHReference, qEGfxAlign::Center);
    EXPECT_EQ(pOld->m_eVReference, qEGfxAlign::Center);
    EXPECT_EQ(pOld->m_eHPivot, qEGfxAlign::Center);
    EXPECT_EQ(pOld->m_eVPivot, qEGfxAlign::Center);
    // The saved object had false here, but its row is gone, so the default stays.
    EXPECT_TRUE(pOld->m_bMustFitParent);
    EXPECT_EQ(pOld->m_fSizeX, 0.0f);
    for (qCCineBloc2dText* pDone : {p, pBack, pOld})
        qISerializer::_DestroyObject(pDone);
}

TEST_F(q2dCineBlocTest, AWindowOfNoHeightCountsAsSquare)
{
    qCCineTest2dFlat* const p = qCineTestNew<qCCineTest2dFlat>();
    // Only the height is given: 0.25 x 720 = 180. The width is then the aspect times 180, and
    // without the rule for no height the aspect would divide by zero.
    p->m_fSizeY = 0.25f;
    m_oCinematic.AddBloc(*p);
    m_oCinematic.m_oPlayer.Restart(false, 0.5f, true);
    ASSERT_NE(p->GetWindow(), nullptr);
    EXPECT_EQ(p->GetWindow()->GetHeight(), 180);
    EXPECT_EQ(p->GetWindow()->GetWidth(), 180);
}

TEST_F(q2dCineBlocTest, SettersPlaceAgainAndRebuild)
{
    qCCineBloc2dText& roText = AddText("abcd");
    // Local time 0.25 in a fade of 0.5, so a rebuilt window can be told from a new opaque one.
    m_oCinematic.m_oPlayer.Restart(false, 0.25f, true);     // alpha 0.5
    qCUIWindow const* const pFirst = roText.GetWindow();
    ASSERT_NE(pFirst, nullptr);
    // Left reference, left pivot and offset 0 put the left edge at 0 at once, without waiting for
    // an update.
    roText.SetPosX(0.0f);
    EXPECT_EQ(roText.GetWindow()->GetPos().m_iX, 0);
    roText.SetSizeX(0.5f);                                    // a new window, same alpha, half the width
    ASSERT_NE(roText.GetWindow(), nullptr);
    EXPECT_EQ(roText.GetWindow()->GetWidth(), 640);
    EXPECT_FLOAT_EQ(roText.GetWindow()->m_fAlpha, 0.5f);
    // Still one window more than the baseline: the old one was destroyed, not left beside the new
    // one.
    EXPECT_EQ(Count(), m_uBaseline + 1);
    m_oCinematic.m_oPlayer.Stop();
    roText.SetSizeX(0.25f);                                   // inactive: no window to rebuild
    EXPECT_EQ(roText.GetWindow(), nullptr);
    EXPECT_EQ(Count(), m_uBaseline);
    // A picture without texture keeps the toolkit's size, scaled by its zoom.
    qCCineBloc2dPicture* const pPicture = qCineTestNew<qCCineBloc2dPicture>();
    m_oCinematic.AddBloc(*pPicture);
    m_oCinematic.m_oPlayer.Restart(false, 0.25f, true);
    ASSERT_NE(pPicture->GetWindow(), nullptr);
    // Taken from the window itself, so the test does not depend on the size the toolkit chooses
    // for a picture without texture.
    qCInt2 const i2Natural = pPicture->GetWindow()->GetSize();
    pPicture->SetZoom(2.0f);
    ASSERT_NE(pPicture->GetWindow(), nullptr);
    EXPECT_EQ(pPicture->GetWindow()->GetWidth(), 2 * i2Natural.m_iX);
    EXPECT_EQ(pPicture->GetWindow()->GetHeight(), 2 * i2Natural.m_iY);
    m_oCinematic.m_oPlayer.Stop();
    EXPECT_EQ(Count(), m_uBaseline);
}

namespace
{
// The element's fields, each with its own value, after the bloc base's.
std::string q2dElementFields()
{
    return "f|=0.5\nb|=1\ns|=Title\nu|=2\n"
           "f|=0.125\nf|=0.375\nf|=4.5\nf|=0.75\nf|=0.25\nf|=0.625\nu|=1\nu|=2\nu|=0\nu|=1\nb|=0\n";
}

void q2dExpectElement(qICineBloc2dElement const& a_ro)
{
    EXPECT_EQ(a_ro.m_fStartTime, 0.5f);
    EXPECT_STREQ(a_ro.m_sBlocName.m_sz, "Title");
    EXPECT_EQ(a_ro.m_uLine, 2u);
    EXPECT_EQ(a_ro.m_fPosX, 0.125f);
    EXPECT_EQ(a_ro.m_fPosY, 0.375f);
    EXPECT_EQ(a_ro.m_fDuration, 4.5f);
    EXPECT_EQ(a_ro.m_fFadeDuration, 0.75f);
    EXPECT_EQ(a_ro.m_fSizeX, 0.25f);
    EXPECT_EQ(a_ro.m_fSizeY, 0.625f);
    // The stored 1, 2, 0, 1 in reading order. Neighbours differ, so two adjacent reads exchanged
    // by mistake would fail here.
    EXPECT_EQ(a_ro.m_eHReference, qEGfxAlign::Center);
    EXPECT_EQ(a_ro.m_eVReference, qEGfxAlign::Right);
    EXPECT_EQ(a_ro.m_eHPivot, qEGfxAlign::Left);
    EXPECT_EQ(a_ro.m_eVPivot, qEGfxAlign::Center);
    EXPECT_FALSE(a_ro.m_bMustFitParent);
}
} // namespace

// Files written by hand, a different value in each field, read field by field.
TEST(qICineBloc2dElement, ReadsHandWrittenFilesFieldByField)
{
    // Class rows run from the derived class to its base, each naming its parent's id after "<".
    // The text's own rows follow the element's: text, zoom, four colour parts, the table's archive
    // and stream, the sentence, then the font's archive and stream.
    std::string const sText = qCineTestTextFile(
        qCineTestBlocRows({"qCCineBloc2dText[38834598](1.2)<[38834579]", "qICineBloc2dElement[38834579](1.2)<[20520188]"}),
        q2dElementFields() + "s|=hello\nf|=1.5\nf|r=0.25\nf|g=0.5\nf|b=0.75\nf|a=0.875\n"
                             "s|=Texts\ns|=Cine~LTK.xls\nu|=3\ns|=Fonts\ns|=Big.fnt\n");
    qCCineBloc2dText* const pText = qCineTestNew<qCCineBloc2dText>();
    // Only the names of the table and the font are read. Nothing here calls LoadData, so neither
    // resource has to exist.
    ASSERT_TRUE(LoadObjectFileBytes(reinterpret_cast<uint8_t const*>(sText.data()), sText.size(), *pText)) << sText;
    q2dExpectElement(*pText);
    EXPECT_STREQ(pText->m_sText.m_sz, "hello");
    EXPECT_EQ(pText->m_fTextZoom, 1.5f);
    EXPECT_EQ(pText->m_cColor.m_fR, 0.25f);
    EXPECT_EQ(pText->m_cColor.m_fG, 0.5f);
    EXPECT_EQ(pText->m_cColor.m_fB, 0.75f);
    EXPECT_EQ(pText->m_cColor.m_fA, 0.875f);
    EXPECT_STREQ(pText->m_rrLocalText.m_sArchiveId.m_sz, "Texts");
    EXPECT_STREQ(pText->m_rrLocalText.m_sStreamId.m_sz, "Cine~LTK.xls");
    EXPECT_EQ(pText->m_uSentence, 3u);
    EXPECT_STREQ(pText->m_rrFont.m_sArchiveId.m_sz, "Fonts");
    EXPECT_STREQ(pText->m_rrFont.m_sStreamId.m_sz, "Big.fnt");

    // The picture class is at 1.0 while its element base is at 1.2; each class's version decides
    // only about its own rows.
    std::string const sPicture = qCineTestTextFile(
        qCineTestBlocRows({"qCCineBloc2dPicture[38835313](1.0)<[38834579]", "qICineBloc2dElement[38834579](1.2)<[20520188]"}),
        q2dElementFields() + "s|=Tex\ns|=A.png\nf|=2.5\n");
    qCCineBloc2dPicture* const pPicture = qCineTestNew<qCCineBloc2dPicture>();
    ASSERT_TRUE(LoadObjectFileBytes(reinterpret_cast<uint8_t const*>(sPicture.data()), sPicture.size(), *pPicture))
        << sPicture;
    q2dExpectElement(*pPicture);
    EXPECT_STREQ(pPicture->m_rrTexture.m_sArchiveId.m_sz, "Tex");
    EXPECT_STREQ(pPicture->m_rrTexture.m_sStreamId.m_sz, "A.png");
    EXPECT_EQ(pPicture->m_fZoom, 2.5f);
    qISerializer::_DestroyObject(pText);
    qISerializer::_DestroyObject(pPicture);
}

// The picture's texture and zoom are editor properties that rebuild its window.
TEST_F(q2dCineBlocTest, ThePicturesEditorPropertiesRebuildIt)
{
    qIMetaClass const& roClass = *qCTRegisterClass<qCCineBloc2dPicture>::MetaClass();
    // Gives null for an unknown name, so the assertions below report a missing property instead of
    // the test crashing on it.
    auto const Find = [&roClass](char const* a_szName) -> qIMetaProperty const*
    {
        for (qIMetaProperty const* p : roClass.GetProperties())
            if (p->GetName().Equals(qCTStr<char>(a_szName, true, true)))
                return p;
        return nullptr;
    };
    qIMetaProperty const* const pTexture = Find("GetTexRef/SetTexRef");
    qIMetaProperty const* const pZoom = Find("GetZoom/SetZoom");
    ASSERT_NE(pTexture, nullptr);
    ASSERT_NE(pZoom, nullptr);
    EXPECT_STREQ(pTexture->GetLabel().m_sz, "Texture");
    EXPECT_STREQ(pZoom->GetLabel().m_sz, "Zoom");
    // The property must carry the typed texture reference, not a general one, for a value of that
    // type to be set further down.
    EXPECT_EQ(pTexture->GetType(), qTGetMetaType<qCTResourceRef<qCTexture>>());
    EXPECT_EQ(pZoom->GetType(), qTGetMetaType<float>());

    qCCineBloc2dPicture* const pPicture = qCineTestNew<qCCineBloc2dPicture>();
    m_oCinematic.AddBloc(*pPicture);
    m_oCinematic.m_oPlayer.Restart(false, 0.25f, true);
    ASSERT_NE(pPicture->GetWindow(), nullptr);
    // Measured at the default zoom of 1, the base for the factor of 3 checked below.
    qCInt2 const i2Natural = pPicture->GetWindow()->GetSize();
    float fZoom = 3.0f;
    qCVariant oZoom;
    oZoom.Construct(&fZoom, *qTGetMetaType<float>(), false);
    // The test calls neither SetZoom nor RebuildWindow itself: the new width below shows that
    // setting the property went through the accessor.
    ASSERT_TRUE(pZoom->SetValue(pPicture, oZoom, 0xFFFFFFFFu, 0));
    EXPECT_EQ(pPicture->GetZoom(), 3.0f);
    ASSERT_NE(pPicture->GetWindow(), nullptr);
    EXPECT_EQ(pPicture->GetWindow()->GetWidth(), 3 * i2Natural.m_iX);
    qCTResourceRef<qCTexture> oTexture("Tex"_qs, "A.png"_qs);
    qCVariant oRef;
    oRef.Construct(&oTexture, *qTGetMetaType<qCTResourceRef<qCTexture>>(), false);
    ASSERT_TRUE(pTexture->SetValue(pPicture, oRef, 0xFFFFFFFFu, 0));
    // Only the reference's name is checked; the texture itself is never loaded in this test.
    EXPECT_STREQ(pPicture->GetTexRef().m_sStreamId.m_sz, "A.png");
    qCVariant oRead;
    // Reads back through the getter and gives the zoom set above, unchanged by the texture edit in
    // between.
    pZoom->_GetValue(pPicture, oRead, 0xFFFFFFFFu, 0);
    EXPECT_EQ(oRead.GetValue<float>(), 3.0f);
    m_oCinematic.m_oPlayer.Stop();
}
