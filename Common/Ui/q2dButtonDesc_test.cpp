// The button element and the picture button: the stored form at every minor,
// resources asked for after a load, the built button's flags, clicks turned
// into element events, forced and pad presses, the hover look and the title's
// scale, driven through scripted mouse frames on the recording 2D module.
#include "Common/Kernel/qPlatform.h"
#include "Common/Math/qImRenderer_testutil.h"
#include "Common/Render/qFont_testutil.h"
#include "Common/Render/qRenderModule_testutil.h"
#include "Common/Render/qRenderResource_testutil.h"
#include "Common/Ui/q2dButtonDesc.h"
#include "Common/Ui/qUIPictureButton.h"
#include "Common/Ui/qUiStored_testutil.h"
#include "Common/Ui/qUi_testutil.h"

#include <limits>

namespace
{
// The base description at minor 11: position and size 0.5, named "n".
std::string const c_sButtonDescBase =
    "b|=0\nb|=0\nf|=0.5\nf|=0.5\nb|=0\nb|=0\nb|=0\nf|=0.5\nf|=0.5\nb|=0\nb|=0\nf|=0\nf|=0\ns|=n\nb|=1\nb|=0\nf|=0\n"
    "s|=\nf|=0\nu|=0\n// typeof(_qCVector)\nu|Vector.Length=0\ns|=\n";

// Wraps a body into a complete text file: the header with the three classes and their versions,
// then one object with the base's fields followed by the button's. Serialize branches on the minor
// given here, so a_sBody has to hold exactly the groups of that minor, in stream order.
std::string ButtonFixture(char const* a_szMinor, std::string const& a_sBody)
{
    return std::string("//QPROJECT qCTextSaver\n//V1.12\n//FLAGS=0\n*Classes=3\n*Class0=qC2dButtonDesc[126437327](1.") +
           a_szMinor +
           ")<[126437069]\n*Class1=qC2dElementDesc[126437069](1.11)<[1941868]\n*Class2=qISerializable[1941868](1.0)\n"
           "*Objects=0\nObject=C0\n{\n" + c_sButtonDescBase + a_sBody + "}\n";
}

// Sentence none, font ui/Title.fnt; then by minor.
std::string const c_sHead = "u|Version=2\ns|=\ns|=\nu|Index=4294967295\ns|Id=\ns|=ui\ns|=Title.fnt\n";
// The fallback text, then two colours of four floats each: 1 0 0 1 and 0 1 0 1. Each group is a
// string of its own, so a case can leave out what its minor lacks.
std::string const c_sTexts = "s|=Play\nf|=1\nf|=0\nf|=0\nf|=1\nf|=0\nf|=1\nf|=0\nf|=1\n";   // red, green
std::string const c_sZoom = "f|=0.5\n";
// Two references, each a folder and a file name; the second is the hover picture and stays empty.
std::string const c_sPictures = "s|=ui\ns|=Pic.png\ns|=\ns|=\n";
std::string const c_sPictureColors = "f|=0\nf|=0\nf|=1\nf|=1\nf|=1\nf|=1\nf|=0\nf|=0.5\n";   // blue, translucent yellow
// Each rectangle is a corner followed by a size, so these are the left and the right half of the
// texture, not two overlapping ranges.
std::string const c_sUvs = "// typeof(qCFloatRect)\nf|=0\nf|=0\nf|=0.5\nf|=1\n// typeof(qCFloatRect)\nf|=0.5\nf|=0\nf|=0.5\nf|=1\n";

qCColor const c_cYellowHalf(1.0f, 1.0f, 0.0f, 0.5f);

// Element events and value changes go into one list, so a test can check their order as well as
// their number.
struct qSButtonDescCalls
{
    std::vector<std::string> m_vEvents;
    unsigned int m_uValues = 0;
    void OnElement(qC2dElementEvent& a_ro)
    {
        // Four decimals make fractions such as 20/41 comparable as text.
        m_vEvents.push_back(qUiFormat("%s %.4f %.4f", a_ro.GetId().m_sz, a_ro.m_vPosition.m_fX, a_ro.m_vPosition.m_fY));
    }
    void OnValue(qCUIValueEvent& a_ro)
    {
        // A change that is not validated adds 100, so a total of 1 means exactly one change and
        // that it was validated.
        m_uValues += a_ro.m_bValidated ? 1 : 100;
        m_vEvents.push_back("value");
    }
};

// Textures that count as loaded without any file behind them. They are static and outlive a test,
// so every call sets their size and state anew. The index must be 0 or 1.
qCTexture& qButtonDescTestTexture(unsigned int a_uIndex, unsigned int a_uSide)
{
    static qCTexture s_aTextures[2];
    qCTexture& r = s_aTextures[a_uIndex];
    r._SetDimensions(qCUInt2(a_uSide, a_uSide));
    r.SetResourceState(qIResource::Loaded);
    r.m_uInstallState = 1;
    return r;
}

// The button element at (100, 100), 200 x 50 on the 640 x 480 desktop.
class qCButtonDescTest : public qCUiTest
{
public:
    qCButtonDescTest() { m_oRender.m_pDefaultFont._Set(&m_oFont); }
    // Takes the font back out of the render module before the fixture's members are destroyed.
    ~qCButtonDescTest() override { m_oRender.m_pDefaultFont._Set(nullptr); }

    // Names, places, builds and lays out the description, and returns the window made for it. The
    // window goes with a_roDesc.Destroy, which the tests call themselves, so the reference must
    // not be used after that.
    qCUIPictureButton& Build(qC2dButtonDesc& a_roDesc, char const* a_szName)
    {
        // Has to precede the build, where the name decides whether the press call is bound.
        a_roDesc.m_sName = a_szName;
        // Position and size are fractions of the parent, written as pixels over the desktop's 640
        // x 480.
        a_roDesc.m_oPos.m_fPosX = 100.0f / 640.0f;
        a_roDesc.m_oPos.m_fPosY = 100.0f / 480.0f;
        a_roDesc.m_fSizeX = 200.0f / 640.0f;
        a_roDesc.m_fSizeY = 50.0f / 480.0f;
        a_roDesc.SetCall(qCTCall1<qC2dElementEvent&, void>(&m_oCalls, &qSButtonDescCalls::OnElement), qCTStr<char>(), false);
        a_roDesc.Build(*m_pDesktop);
        // Turns the fractions into pixels, 200 / 640 of a 640-pixel root being 200, and runs the
        // button's title scale as well.
        a_roDesc.UpdateWindowsRectRec(qCIntRect(0, 0, 640, 480));
        auto* const p = dynamic_cast<qCUIPictureButton*>(a_roDesc.m_pWindow);
        EXPECT_NE(p, nullptr);
        EXPECT_EQ(p->m_Rect, qCIntRect(100, 100, 200, 50));
        // Value changes are recorded apart from element events, because a forced press raises the
        // second without the first.
        p->m_OnValueChanged = qCTCall1<qCUIValueEvent&>(&m_oCalls, &qSButtonDescCalls::OnValue);
        return *p;
    }

    qSButtonDescCalls m_oCalls;
};
} // namespace

TEST(qC2dButtonDesc, EveryMinorLoadsWithTheDefaultsOfWhatItLacksAndSavesAtFive)
{
    // One row for each minor: the body, then the values expected after loading it, with the
    // member's default wherever the minor lacks the group. Minor 3 has the same body as 2, which
    // checks that no group begins there.
    struct
    {
        char const* m_szMinor;
        std::string m_sBody;
        char const* m_szText;
        qCColor m_cText, m_cHoverText;
        float m_fZoom;
        qCColor m_cPicture, m_cHoverPicture;
        qCFloatRect m_rUvs, m_rHoverUvs;
    } const aCases[] = {
        {"0", c_sHead + c_sPictures, "", qColors::Black, qColors::White, 0.9f, qColors::White, qColors::White,
         qCFloatRect(0, 0, 1, 1), qCFloatRect(0, 0, 1, 1)},
        {"1", c_sHead + c_sTexts + c_sPictures, "Play", qColors::Red, qColors::Green, 0.9f, qColors::White,
         qColors::White, qCFloatRect(0, 0, 1, 1), qCFloatRect(0, 0, 1, 1)},
        {"2", c_sHead + c_sTexts + c_sZoom + c_sPictures, "Play", qColors::Red, qColors::Green, 0.5f, qColors::White,
         qColors::White, qCFloatRect(0, 0, 1, 1), qCFloatRect(0, 0, 1, 1)},
        {"3", c_sHead + c_sTexts + c_sZoom + c_sPictures, "Play", qColors::Red, qColors::Green, 0.5f, qColors::White,
         qColors::White, qCFloatRect(0, 0, 1, 1), qCFloatRect(0, 0, 1, 1)},
        {"4", c_sHead + c_sTexts + c_sZoom + c_sPictures + c_sPictureColors, "Play", qColors::Red, qColors::Green, 0.5f,
         qColors::Blue, c_cYellowHalf, qCFloatRect(0, 0, 1, 1), qCFloatRect(0, 0, 1, 1)},
        {"5", c_sHead + c_sTexts + c_sZoom + c_sPictures + c_sPictureColors + c_sUvs, "Play", qColors::Red,
         qColors::Green, 0.5f, qColors::Blue, c_cYellowHalf, qCFloatRect(0, 0, 0.5f, 1), qCFloatRect(0.5f, 0, 0.5f, 1)},
    };
    for (auto const& c : aCases)
    {
        SCOPED_TRACE(c.m_szMinor);
        std::string const sFile = ButtonFixture(c.m_szMinor, c.m_sBody);
        qC2dButtonDesc oDesc;
        ASSERT_TRUE(qUiLoadObject(sFile, oDesc, false));
        EXPECT_EQ(oDesc.m_rrFont.m_sStreamId, "Title.fnt"_qs);
        EXPECT_EQ(oDesc.m_rrPic.m_sStreamId, "Pic.png"_qs);
        // The empty pair of names in the file must come back as an empty reference, which is what
        // keeps the request step from asking for it.
        EXPECT_TRUE(oDesc.m_rrPicHover.IsEmpty());
        EXPECT_EQ(oDesc._GetText(), qCTStr<char>(c.m_szText));
        EXPECT_EQ(oDesc.m_oTextColor, c.m_cText);
        EXPECT_EQ(oDesc.m_oTextColorHover, c.m_cHoverText);
        EXPECT_EQ(oDesc.m_fTextZoom, c.m_fZoom);
        EXPECT_EQ(oDesc.m_oPictureColor, c.m_cPicture);
        EXPECT_EQ(oDesc.m_oPictureColorHover, c.m_cHoverPicture);
        EXPECT_EQ(oDesc.m_oPictureUvs, c.m_rUvs);
        EXPECT_EQ(oDesc.m_oPictureUvsHover, c.m_rHoverUvs);

        // Saved at minor 5, through text and binary, and read back the same.
        std::string const sText = SaveText(oDesc);
        // The minor a file was loaded with is not kept: a description read at 0 is also written at
        // 5.
        EXPECT_NE(sText.find("qC2dButtonDesc[126437327](1.5)"), std::string::npos);
        qC2dButtonDesc oText, oBinary;
        ASSERT_TRUE(qUiLoadObject(sText, oText, false));
        ASSERT_TRUE(qUiLoadObject(SaveBinary(oDesc), oBinary, true));
        // Comparing the saved texts covers every stored field at once, the base's included, even
        // those with no check of their own above.
        EXPECT_EQ(SaveText(oText), sText);
        EXPECT_EQ(SaveText(oBinary), sText);
        // An older file gains groups when saved, so a minor 5 file is the one that can come back
        // character for character.
        if (std::string(c.m_szMinor) == "5")
        {
            EXPECT_EQ(sText, sFile);
        }

        // Any cut fails the object.
        qC2dButtonDesc oCut;
        // Cuts at the last float and closes the object there. At minor 5 that removes the final
        // number of the hover rectangle, at minor 2 the zoom and the pictures after it. The minor
        // 0 body has no float, so there the cut falls into the base's fields.
        EXPECT_FALSE(qUiLoadObject(sFile.substr(0, sFile.rfind("f|=")) + "}\n", oCut, false));
    }
}

class qCButtonDescResourceTest : public qCRenderResourceTreeTest
{
};

TEST_F(qCButtonDescResourceTest, ALoadAsksForTheFontAndPicturesItNames)
{
    AddSource("ui/Pic.png");
    AddSource("ui/Over.png");
    Scan();
    // Twice as wide as high, so that the picture's ratio of 2 differs from the fallback of 1.
    ASSERT_TRUE(WriteRgba(TextureRef("ui", "Pic.png"), 64, 32));
    ASSERT_TRUE(WriteRgba(TextureRef("ui", "Over.png"), 64, 32));
    qC2dButtonDesc oSome, oAll;
    // Minor 0 is enough, since the references to font and pictures are in every minor.
    ASSERT_TRUE(qUiLoadObject(ButtonFixture("0", c_sHead + c_sPictures), oSome, false));
    EXPECT_NE(oSome.m_pPic.Get(), nullptr);
    EXPECT_EQ(oSome.m_pPicHover.Get(), nullptr);           // empty: nothing asked
    EXPECT_FLOAT_EQ(oSome.GetDefaultAspectRatio(), 2.0f);
    ASSERT_TRUE(qUiLoadObject(ButtonFixture("0", c_sHead + "s|=ui\ns|=Pic.png\ns|=ui\ns|=Over.png\n"), oAll, false));
    EXPECT_NE(oAll.m_pPicHover.Get(), nullptr);
    // No Title.fnt is among the sources, so this checks that the font was asked for, not that it
    // loaded.
    EXPECT_NE(oAll.m_pFont.Get(), nullptr);
    // Leaving the tree, everything is let go.
    oAll.OnGameUnregister();
    EXPECT_EQ(oAll.m_pPic.Get(), nullptr);
    EXPECT_EQ(oAll.m_pPicHover.Get(), nullptr);
    EXPECT_EQ(oAll.m_pFont.Get(), nullptr);
    // With the picture let go the ratio is the fallback again, though m_rrPic still names the
    // file.
    EXPECT_FLOAT_EQ(oAll.GetDefaultAspectRatio(), 1.0f);
    oSome.OnGameUnregister();
}

// The editor's preview: parent at (100, 50) 400x200 on a 1080-pixel root, so
// the element's half of it runs x 2..6, y -1..-3 in world units; the title is
// zoom 0.9 of the 100-pixel height over a 16-pixel line: size 0.1125.
TEST_F(qCButtonDescResourceTest, ThePreviewDrawsThePictureAskedForThenTheTitleCentredOnIt)
{
    AddSource("ui/Pic.png");
    Scan();
    ASSERT_TRUE(WriteRgba(TextureRef("ui", "Pic.png"), 64, 32));
    qSRenderCallLog oLog;
    qCRecordingRenderModule oRender(oLog);
    qCTestFont oFont(8.0f, 16);
    oRender.m_pDefaultFont._Set(&oFont);
    qC2dButtonDesc oDesc;
    oDesc.m_oPos.m_fPosX = oDesc.m_oPos.m_fPosY = 0.0f;
    // Written straight to the member, past Ui_SetPic, so nothing has been requested yet and the
    // preview has to do it.
    oDesc.m_rrPic = TextureRef("ui", "Pic.png");
    // The right half of the texture. With a corner other than zero, taking the size for the far
    // corner would show: u would end at 0.5 instead of 1.
    oDesc.m_oPictureUvs = qCFloatRect(0.5f, 0.0f, 0.5f, 1.0f);
    oDesc.m_oPictureColor = qCColor(0.0f, 1.0f, 0.0f, 0.5f);
    oDesc.m_oTextColor = qColors::Red;
    oDesc.m_sTempText = "Go"_qs;
    ASSERT_EQ(oDesc.m_pPic.Get(), nullptr);
    qCRecordingImRenderer oRenderer;
    oDesc.DebugDrawSelf(qCIntRect(0, 0, 1920, 1080), qCIntRect(100, 50, 400, 200), oRenderer, qCDebugDrawInfo());
    ASSERT_NE(oDesc.m_pPic.Get(), nullptr);
    ASSERT_EQ(oRenderer.m_vDrawn.size(), 2u) << oRenderer.Log();
    // A pixel is 0.02 units and y points up: the left edge at 100 gives 2, the right edge at 300
    // gives 6, the top at 50 gives -1 and the bottom at 150 gives -3.
    std::string const sQuad = "Quad (2|-1|0)uv0.5,0 (6|-1|0)uv1,0 (6|-3|0)uv1,1 (2|-3|0)uv0.5,1 c(0 1 0 0.5)";
    EXPECT_EQ(oRenderer.m_vDrawn[0].m_sLine.substr(0, sQuad.size()), sQuad);
    // No own font is set, so the line height of 16 behind this size comes from the default font.
    EXPECT_EQ(oRenderer.m_vDrawn[1].m_sLine, "TextInBox \"Go\" (2|-1|0) (6|-3|0) h1 v1 j0 size 0.1125 nowrap");
    EXPECT_EQ(oRenderer.m_vDrawn[1].m_oOptions.m_cColor, qColors::Red);

    // Turned: both about the rectangle's centre (4, -2).
    oDesc.m_fRotation = 0.5f;
    qCRecordingImRenderer oTurned;
    oDesc.DebugDrawSelf(qCIntRect(0, 0, 1920, 1080), qCIntRect(100, 50, 400, 200), oTurned, qCDebugDrawInfo());
    ASSERT_EQ(oTurned.m_vDrawn.size(), 2u);
    for (auto const& r : oTurned.m_vDrawn)
    {
        EXPECT_FALSE(r.m_oOptions.m_m4Transform.IsRotationIdentity());
        // Turning about any other point would move the centre. A rotation that is not the identity
        // and still leaves (4, -2) in place proves the pivot, for the picture and the title alike.
        qCVec3 const vCentre = r.m_oOptions.m_m4Transform.TransformPoint(qCVec3(4.0f, -2.0f, 0.0f));
        EXPECT_NEAR(vCentre.m_fX, 4.0f, 1e-5f);
        EXPECT_NEAR(vCentre.m_fY, -2.0f, 1e-5f);
    }

    // Without a picture, nothing: not even the title.
    qC2dButtonDesc oBare;
    // The text and the default font are both there, so the missing picture alone keeps the title
    // from being drawn.
    oBare.m_sTempText = "Go"_qs;
    qCRecordingImRenderer oNone;
    oBare.DebugDrawSelf(qCIntRect(0, 0, 1920, 1080), qCIntRect(100, 50, 400, 200), oNone, qCDebugDrawInfo());
    EXPECT_TRUE(oNone.m_vDrawn.empty());
    oDesc.OnGameUnregister();
    // oFont is declared after oRender and so destroyed before it; the module must not still point
    // at it then.
    oRender.m_pDefaultFont._Set(nullptr);
}

TEST_F(qCButtonDescTest, AButtonWithoutNameShowsTheNormalCursorAndRaisesNothing)
{
    qC2dButtonDesc oDesc;
    qCUIPictureButton& r = Build(oDesc, "");
    EXPECT_FALSE(r.m_OnPress.IsSet());
    EXPECT_FALSE(r.HasFlag(qCUIWindow::c_uFlagNavigable));
    EXPECT_FALSE(r.m_bShowHandCursor);
    EXPECT_FALSE(r.m_bHoverFollowsFocus);
    EXPECT_TRUE(r.HasFlag(qCUIWindow::c_uFlagTabStop));
    EXPECT_EQ(r.m_InnerMargin, qCUIMargin(0, 0, 0, 0));
    // The cursor type is shared platform state. It is set to a known value so that the frames
    // below would show any change.
    qPlatform::SetCursorType(static_cast<qPlatform::qCursor::EType>(0));
    // Up, down, up over the same spot: one complete click.
    for (unsigned int uHeld : {0u, 1u, 0u})
        Run(qSUiFrame(0.1f, qCInt2(150, 120), uHeld));
    EXPECT_EQ(qPlatform::GetCursorType(), static_cast<qPlatform::qCursor::EType>(0));
    EXPECT_EQ(m_oCalls.m_vEvents, std::vector<std::string>{"value"});   // the click itself still completes
    m_oCalls.m_vEvents.clear();
    // Goes straight for the press call, which is not bound here, and unlike the click it does not
    // raise a value change.
    r.ForcePress();
    EXPECT_TRUE(m_oCalls.m_vEvents.empty());
    // A press call reaching an element without name raises nothing either.
    qCUIEvent oEvent(r);
    // Called directly, because without a bound press call no click would reach the name test
    // inside it.
    oDesc._OnButtonPressed(oEvent);
    EXPECT_TRUE(m_oCalls.m_vEvents.empty());
    oDesc.Destroy(false);
}

TEST_F(qCButtonDescTest, ANamedButtonRaisesAnElementEventForEachCompletedClick)
{
    qC2dButtonDesc oDesc;
    qCUIPictureButton& r = Build(oDesc, "PLAY");
    EXPECT_TRUE(r.HasFlag(qCUIWindow::c_uFlagNavigable));
    EXPECT_FALSE(r.HasFlag(qCUIWindow::c_uFlagClip));
    qPlatform::SetCursorType(static_cast<qPlatform::qCursor::EType>(0));
    // No mouse button is held: hovering alone brings the hand cursor and the focus.
    Run(qSUiFrame(0.1f, qCInt2(150, 120)));
    EXPECT_EQ(qPlatform::GetCursorType(), static_cast<qPlatform::qCursor::EType>(1));
    EXPECT_EQ(m_oMgr.GetFocus(), &r);                      // the mouse takes the focus to it
    Run(qSUiFrame(0.1f, qCInt2(150, 120), qSUiFrame::L));
    // Released 5 pixels below the press, and the event carries the release position: (150 - 100) /
    // 200 = 0.25 and (125 - 100) / 50 = 0.5. The press position would have given 0.4 for y.
    Run(qSUiFrame(0.1f, qCInt2(150, 125), 0));
    // The element event, then the validated value change.
    ASSERT_EQ(m_oCalls.m_vEvents, (std::vector<std::string>{"PLAY 0.2500 0.5000", "value"}));
    EXPECT_EQ(m_oCalls.m_uValues, 1u);

    // A press released outside raises nothing.
    Run(qSUiFrame(0.1f, qCInt2(150, 120), qSUiFrame::L));
    Run(qSUiFrame(0.1f, qCInt2(400, 300), qSUiFrame::L));
    Run(qSUiFrame(0.1f, qCInt2(400, 300), 0));
    Run(qSUiFrame(0.1f, qCInt2(150, 120), 0));
    EXPECT_EQ(m_oCalls.m_vEvents.size(), 2u);
    EXPECT_EQ(m_oCalls.m_uValues, 1u);

    // Without an element call nothing is raised.
    oDesc.m_oCall = qCTCall1<qC2dElementEvent&, void>();
    r.ForcePress();
    EXPECT_EQ(m_oCalls.m_vEvents.size(), 2u);
    // The window's press call holds the address of oDesc, so the window goes before oDesc leaves
    // the scope.
    oDesc.Destroy(false);
}

TEST_F(qCButtonDescTest, AForcedPressIsACentreClickAndAWindowOfNoSizeGivesZero)
{
    qC2dButtonDesc oDesc;
    qCUIPictureButton& r = Build(oDesc, "GO");
    // Odd sizes show that the centre is a whole pixel: 41 / 2 is 20, and 20 / 41 is 0.4878 rather
    // than 0.5.
    r.SetSize(41, 21, true);
    r.ForcePress();
    // A size of zero in one direction must zero that coordinate alone; the other is still divided
    // as usual.
    r.SetSize(0, 21, true);
    r.ForcePress();
    r.SetSize(41, 0, true);
    r.ForcePress();
    EXPECT_EQ(m_oCalls.m_vEvents,
              (std::vector<std::string>{"GO 0.4878 0.4762", "GO 0.0000 0.4762", "GO 0.4878 0.0000"}));   // 20/41, 10/21
    EXPECT_EQ(m_oCalls.m_uValues, 0u);                     // a forced press is no click
    oDesc.Destroy(false);
}

TEST_F(qCButtonDescTest, ThePadActionPressesTheFocusedPictureButtonOnly)
{
    qC2dButtonDesc oDesc;
    qCUIPictureButton& r = Build(oDesc, "GO");
    // A plain window that can be navigated to and has the focus, but is no picture button: the
    // action must report that it did nothing.
    qCUIWindow* const pOther = m_pDesktop->AddWindow();
    pOther->SetFlag(qCUIWindow::c_uFlagNavigable, true);
    pOther->SetFocus();
    EXPECT_FALSE(m_pDesktop->HandleChildrenKeyboardNavigationAndAction(qCVec2(0.0f, 0.0f), true));
    r.SetFocus();
    // The right window has the focus, but the action is not given, so nothing may be pressed.
    EXPECT_FALSE(m_pDesktop->HandleChildrenKeyboardNavigationAndAction(qCVec2(0.0f, 0.0f), false));
    EXPECT_TRUE(m_oCalls.m_vEvents.empty());
    EXPECT_TRUE(m_pDesktop->HandleChildrenKeyboardNavigationAndAction(qCVec2(0.0f, 0.0f), true));
    // No mouse takes part, so the position is the button's centre. Unlike 41 x 21, a size of 200 x
    // 50 halves evenly and gives 0.5 for both.
    EXPECT_EQ(m_oCalls.m_vEvents, std::vector<std::string>{"GO 0.5000 0.5000"});
    oDesc.Destroy(false);
    pOther->DestroyAndDelete();
}

TEST_F(qCButtonDescTest, TheHoverLookFollowsTheFocusAndFallsBackToTheNormalPicture)
{
    qCTexture& rPicture = qButtonDescTestTexture(0, 64);
    qCTexture& rHover = qButtonDescTestTexture(1, 64);
    m_o2d.m_bLogQuads = true;
    // Gives the normal picture a name in the log, which sets it apart from the hover picture,
    // logged as "other".
    m_o2d.m_pNamedTexture = &rPicture;
    m_o2d.m_szTextureName = "picture";
    qC2dButtonDesc oDesc;
    oDesc.m_sTempText = "Go"_qs;
    oDesc.m_oTextColor = qColors::Red;
    oDesc.m_oTextColorHover = qColors::Green;
    oDesc.m_oPictureColor = qColors::Blue;
    oDesc.m_oPictureColorHover = c_cYellowHalf;
    oDesc.m_oPictureUvs = qCFloatRect(0.0f, 0.0f, 0.5f, 1.0f);
    oDesc.m_oPictureUvsHover = qCFloatRect(0.5f, 0.0f, 0.5f, 1.0f);
    // Has to be set before the build, which hands the pointer to the button.
    oDesc.m_pPic._Set(&rPicture);
    qCUIPictureButton& r = Build(oDesc, "GO");
    EXPECT_EQ(r.m_pPicture.Get(), &rPicture);
    EXPECT_EQ(r.m_sTitle, "Go"_qs);
    EXPECT_EQ(r.m_rFont, nullptr);                         // no own font: inherited
    // Draws once and keeps just the lines of the two pictures. The title's glyphs are logged as
    // "quad null" and would otherwise be part of every comparison.
    auto const Frame = [&]() {
        m_oLog.m_vLines.clear();
        Draw();
        std::string s;
        for (std::string const& rLine : m_oLog.m_vLines)
            if (rLine.rfind("quad picture", 0) == 0 || rLine.rfind("quad other", 0) == 0)
                s += rLine + "\n";
        return s;
    };
    std::string const sNormal = "quad picture 100.00 100.00 300.00 150.00 uv 0.000 0.000 0.500 1.000 (0.00 0.00 1.00 1.00)\n";
    EXPECT_EQ(Frame(), sNormal);
    // Focused with no hover picture: the normal picture in the hover colour.
    r.SetFocus();
    // The UVs remain those of the normal picture: the hover rectangle is used together with the
    // hover picture, while the hover colour applies without it.
    EXPECT_EQ(Frame(), "quad picture 100.00 100.00 300.00 150.00 uv 0.000 0.000 0.500 1.000 (1.00 1.00 0.00 0.50)\n");
    r.m_pHoverPicture._Set(&rHover);
    EXPECT_EQ(Frame(), "quad other 100.00 100.00 300.00 150.00 uv 0.500 0.000 1.000 1.000 (1.00 1.00 0.00 0.50)\n");
    // The mouse-over flag counts only for a button whose hover does not follow the focus.
    r.ForceLostFocus();
    r.SetFlag(qCUIWindow::c_uFlagMouseOver, true);
    EXPECT_EQ(Frame(), sNormal);
    r.m_bHoverFollowsFocus = false;
    EXPECT_EQ(Frame().substr(0, 10), "quad other");
    oDesc.m_pPic._Set(nullptr);
    oDesc.Destroy(false);
}

TEST_F(qCButtonDescTest, TheTitleIsDrawnCentredInTheTextColourOfTheLook)
{
    qC2dButtonDesc oDesc;
    oDesc.m_sTempText = "Go"_qs;
    oDesc.m_oTextColor = qColors::Red;
    oDesc.m_oTextColorHover = qColors::Green;
    qCUIPictureButton& r = Build(oDesc, "GO");
    // Set by hand after the layout pass, which leaves the scale alone when the description has no
    // own font.
    r.m_fTextScale = 2.0f;
    m_o2d.m_bLogQuads = true;
    m_oLog.m_vLines.clear();
    Draw();
    // "Go" at scale 2 is two glyphs of 16 x 32, centred in 200 x 50 at (100, 100).
    std::string const sGlyphs = "quad null 184.00 109.00 200.00 141.00 uv 0.000 0.000 0.000 0.000 (1.00 0.00 0.00 1.00)\n"
                                "quad null 200.00 109.00 216.00 141.00 uv 0.000 0.000 0.000 0.000 (1.00 0.00 0.00 1.00)\n";
    // Two glyphs are 32 wide and 32 high, so the left edge is 100 + (200 - 32) / 2 = 184 and the
    // top is 100 + (50 - 32) / 2 = 109.
    EXPECT_NE(m_oLog.Text().find(sGlyphs), std::string::npos) << m_oLog.Text();
    r.SetFocus();
    m_oLog.m_vLines.clear();
    Draw();
    // The same place as before and another colour: the focus changes the look of the title, not
    // its layout.
    EXPECT_NE(m_oLog.Text().find("quad null 184.00 109.00 200.00 141.00 uv 0.000 0.000 0.000 0.000 (0.00 1.00 0.00 1.00)"),
              std::string::npos)
        << m_oLog.Text();
    oDesc.Destroy(false);
}

TEST_F(qCButtonDescTest, TheTitleScaleComesFromTheOwnFontOnly)
{
    qC2dButtonDesc oDesc;
    oDesc.m_fTextZoom = 0.5f;
    qCUIPictureButton& r = Build(oDesc, "GO");
    EXPECT_EQ(r.m_fTextScale, 1.0f);                       // no own font, whatever the height
    qCTestFont oOwn(8.0f, 20);
    // Without this state UpdateWindowsRect would return before computing a scale.
    oOwn.SetResourceState(qIResource::Loaded);
    // Set after the build, which is enough, as the layout pass reads the font from the description
    // and not from the button.
    oDesc.m_pFont._Set(&oOwn);
    oDesc.UpdateWindowsRectRec(qCIntRect(0, 0, 640, 480));
    EXPECT_FLOAT_EQ(r.m_fTextScale, 50.0f * 0.5f / 20.0f);
    // A zoom that is not a number keeps the last scale.
    oDesc.m_fTextZoom = std::numeric_limits<float>::quiet_NaN();
    oDesc.UpdateWindowsRectRec(qCIntRect(0, 0, 640, 480));
    EXPECT_FLOAT_EQ(r.m_fTextScale, 1.25f);
    oDesc.Destroy(false);
    // oOwn is declared after oDesc and destroyed first, so the description must let go of it here.
    oDesc.m_pFont._Set(nullptr);
}

TEST_F(qCButtonDescTest, ALanguageReloadRetitlesTheBuiltButton)
{
    qC2dButtonDesc oDesc;
    oDesc.m_sTempText = "Before"_qs;
    qCRscEvent oEvent;
    oEvent.m_uKind = qCRscEvent::Reloaded;
    oDesc._OnLanguageReloaded(oEvent);                    // not built: nothing
    qCUIPictureButton& r = Build(oDesc, "GO");
    oDesc.m_sTempText = "After"_qs;
    // The text has already changed, so a title still reading "Before" shows that this kind of
    // event is ignored.
    oEvent.m_uKind = qCRscEvent::Reloading;
    oDesc._OnLanguageReloaded(oEvent);
    EXPECT_EQ(r.m_sTitle, "Before"_qs);
    oEvent.m_uKind = qCRscEvent::Reloaded;
    oDesc._OnLanguageReloaded(oEvent);
    EXPECT_EQ(r.m_sTitle, "After"_qs);
    qCTString<char> sShort;
    oDesc.BuildShortName(sShort);
    EXPECT_EQ(sShort, "GO"_qs);
    // With the name gone and no sentence set, the short name has to come from m_sTempText.
    oDesc.m_sName.Clear();
    oDesc.BuildShortName(sShort);
    EXPECT_EQ(sShort, "After"_qs);
    oDesc.Destroy(false);
}
