// What a person sees on a front-end screen: a two-key message box over a
// screen of four input displays whose atlas has a distinct, marked colour in
// each cell, in the project's system font, drawn on the software rasteriser
// and compared with a reviewed PNG (testdata/ConsolesMessageOverInputs.png;
// what to look for is listed beside it in the .txt of the same name).
#include <gtest/gtest.h>

#include "Common/ConsolesEngine/qConsolesStates_testutil.h"
#include "Common/ConsolesEngine/qModalSystemMessageGs.h"
#include "Common/Engine/qGameInputDef.h"
#include "Common/Engine/qUIGameInputDisplay.h"
#include "Common/Game/qUIGameButton.h"
#include "Common/GlEngine/qGl2dRenderModule_testutil.h"
#include "Common/Ui/q2dElementStyle.h"
#include "Common/Ui/qUiDrawer.h"

#include <memory>
#include <string>
#include <vector>

namespace
{
qSInputKey::EType Key(unsigned int a_u) { return static_cast<qSInputKey::EType>(a_u); }

// Positions and sizes are fractions of the parent: a width of 70/320 is 70 pixels of the 320-pixel
// frame. The pivot goes to 0, 0 so that the position gives the element's corner.
template <class T>
T& Place(qC2dElementDesc& a_roParent, char const* a_szName, float a_fX, float a_fY, float a_fW, float a_fH)
{
    T& r = *WindowDescTestAdd<T>(a_roParent, a_szName);
    r.m_oPos.SetPosX(a_fX);
    r.m_oPos.SetPosY(a_fY);
    r.m_oPivot.SetPosX(0.0f);
    r.m_oPivot.SetPosY(0.0f);
    r.m_fSizeX = a_fW;
    r.m_fSizeY = a_fH;
    return r;
}

// Returns the new label so that a caller can change it further, as the heading does with its
// alignment.
qC2dLabelDesc& Text(qC2dElementDesc& a_roParent, char const* a_szName, char const* a_szText, float a_fX, float a_fY,
                    float a_fW, float a_fH, qCColor const& a_roColor)
{
    qC2dLabelDesc& r = Place<qC2dLabelDesc>(a_roParent, a_szName, a_fX, a_fY, a_fW, a_fH);
    r.m_sText = qCTStr<char>(a_szText);
    r.m_oTextStyle.m_fSize = 0.09f;
    r.m_oTextStyle.m_cColor = a_roColor;
    return r;
}

// The level names are the ones the test passes to WindowDescTestRef, so both places must change
// together.
std::vector<qSWindowDescTestLevel> PictureLevels()
{
    return {
        {"Screen",
         [](qCGameLevel& l)
         {
             qC2dWindowDescGo& ro = WindowDescTestAddGo(l, "ScreenDesc", "SCREEN_ROOT");
             Text(ro.m_oRootElement, "HEADING", "Controls", 0.02f, 0.55f, 0.5f, 0.1f, qCColor(0.4f, 1.0f, 0.4f, 1.0f))
                 .m_oTextStyle.m_uHAlign = 0;
             // One to four keys, left to right, in boxes of 70 by 50.
             char const* const aszIds[] = {"One", "Two", "Three", "Four"};
             // The left edges fall at 8, 88, 168 and 248 pixels. Each box is 70 wide, which leaves
             // gaps of 10 and ends the last one at 318, just inside the frame.
             for (unsigned int u = 0; u < 4; ++u)
             {
                 auto& r = Place<qCUIGameInputDisplayDesc>(ro.m_oRootElement, aszIds[u], 0.025f + 0.25f * float(u),
                                                           0.68f, 70.0f / 320.0f, 50.0f / 180.0f);
                 // Must match a name given to AddInputDef in SetUp.
                 r.m_sInputId = qCTStr<char>(aszIds[u]);
                 // The test registers a style of this name before it creates the screen.
                 r.m_sTextStyleName = "KeyText";
             }
         }},
        {"Message",
         [](qCGameLevel& l)
         {
             qC2dWindowDescGo& ro = WindowDescTestAddGo(l, "MessageDesc", "MESSAGE_ROOT");
             // The test's first frame after the push is longer than this, so the box is fully
             // shown when it is drawn.
             ro.m_oRootElement.m_fShowHideTime = 0.25f;
             qC2dElementDesc& r = ro.m_oRootElement;
             // These three labels start empty; their texts are the ones the test gives to
             // Initialize.
             Text(r, "TITLE_LABEL", "", 0.0f, 0.02f, 1.0f, 0.1f, qCColor(1.0f, 0.85f, 0.2f, 1.0f));
             Text(r, "SUBTITLE_LABEL", "", 0.0f, 0.13f, 1.0f, 0.1f, qCColor(0.5f, 0.8f, 1.0f, 1.0f));
             Text(r, "MESSAGE_LABEL", "", 0.0f, 0.24f, 1.0f, 0.1f, qColors::White);
             // The button and the text inside fill this frame, since their sizes of 1 are
             // fractions of it. It spans 48 to 128 pixels across, and the cancel frame 192 to 272.
             qC2dElementDesc& rOk = Place<qC2dElementDesc>(r, "OK_FRAME", 0.15f, 0.37f, 0.25f, 0.12f);
             Place<qCUIGameButtonDesc>(rOk, "OK_GAMEBUTTON", 0.0f, 0.0f, 1.0f, 1.0f);
             Text(rOk, "OK_TEXT", "Yes", 0.0f, 0.0f, 1.0f, 1.0f, qCColor(0.3f, 1.0f, 0.3f, 1.0f));
             qC2dElementDesc& rCancel = Place<qC2dElementDesc>(r, "CANCEL_FRAME", 0.6f, 0.37f, 0.25f, 0.12f);
             Place<qCUIGameButtonDesc>(rCancel, "CANCEL_GAMEBUTTON", 0.0f, 0.0f, 1.0f, 1.0f);
             Text(rCancel, "CANCEL_TEXT", "No", 0.0f, 0.0f, 1.0f, 1.0f, qCColor(1.0f, 0.35f, 0.35f, 1.0f));
         }},
    };
}

// The state kit used as a part: its recording modules are replaced by the
// GL ones once it is built.
struct qSConsolesKit : qCConsolesStateTest
{
    qSConsolesKit() : qCConsolesStateTest(PictureLevels()) {}
    // Needed only because googletest leaves TestBody pure virtual; without it the kit could not be
    // created as a plain object.
    void TestBody() override {}
};

class ConsolesPicture : public qCGl2dModuleTest
{
protected:
    ConsolesPicture()
    {
        // Set in the constructor so that the size is in place before the base SetUp runs.
        m_iFrameWidth = 320;
        m_iFrameHeight = 180;
    }
    void SetUp() override
    {
        qCGl2dModuleTest::SetUp();
        // Without a context nothing below is built and the kit stays null; TearDown makes the same
        // check before it undoes this work.
        if (!HasContext())
            return;
        LoadSystemFont(m_oFont, m_oPage);
        // Must come before the two singleton writes below, or the kit's recording modules would
        // replace the GL ones.
        m_pKit = std::make_unique<qSConsolesKit>();
        *qCTSingleton<qI2dRenderModule>::_GrabPointer() = &m_o2d;
        *qCTSingleton<qIRenderModule>::_GrabPointer() = m_pModule.get();
        // The font belongs to this fixture and is destroyed before the base class's modules, so
        // TearDown has to clear these pointers again.
        m_o2d.m_pDefaultFont = &m_oFont;
        m_pModule->m_pDefaultFont._Set(&m_oFont);
        m_pKit->m_oMgr.GetSkin()->SetFont(&m_oFont);
        // The desktop has the size of the frame, so one interface unit is one pixel.
        m_pKit->m_pDesktop->SetSize(320, 180, true);

        // An 8 by 4 atlas of 8-pixel cells, each its own colour with a white
        // top-left corner, so a wrong cell, corner order or flip shows.
        std::vector<qCColor4u> v(64 * 32);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 64; ++x)
            {
                // Eight cells a row, counted from the first row. Pixel x 20, y 9 is in cell 10,
                // column 2 of row 1, and gets red 114, green 100, blue 180; x 17, y 9 lies in that
                // cell's marked corner and is white. Over all 32 cells the channels stay between
                // 40 and 249, so the casts to a byte lose nothing.
                int const iCell = (y / 8) * 8 + x / 8;
                bool const bMark = x % 8 < 3 && y % 8 < 3;
                v[size_t(y) * 64 + x] = bMark ? qCColor4u(255, 255, 255, 255)
                                              : qCColor4u(uint8_t(60 + (iCell % 8) * 27), uint8_t(40 + (iCell / 8) * 60),
                                                          uint8_t(230 - (iCell % 8) * 25), 255);
            }
        qCTexture& rAtlas = Texture(64, 32, v);
        // The global list is replaced for this test only; the old pointer is kept for TearDown to
        // put back.
        m_pWasList = g_pCGameInputDefList;
        g_pCGameInputDefList = &m_oList;
        // The layout and texture are set before Initialize receives the atlas, which TearDown
        // later finds again as the default pad atlas.
        qCGameInputAtlas* const pPad = m_oList.AddInputAtlas();
        pPad->SetDefaultPadLayout();
        pPad->m_pTexture._Set(&rAtlas);
        m_oList.Initialize(pPad);
        qCGameInputCombo const oNone;
        // The four names match the displays of the Screen level, with one to four keys in the
        // second combination and the first left empty.
        m_oList.AddInputDef("One"_qs, oNone, qCGameInputCombo(Key(99)));
        m_oList.AddInputDef("Two"_qs, oNone, qCGameInputCombo(Key(98), Key(108)));
        m_oList.AddInputDef("Three"_qs, oNone, qCGameInputCombo(Key(97), qSInputKey::KEY_A, Key(103)));
        m_oList.AddInputDef("Four"_qs, oNone, qCGameInputCombo(Key(100), Key(106), Key(102), Key(113)));
    }
    void TearDown() override
    {
        if (HasContext())
        {
            // The test does this itself at its end, but a failed ASSERT returns before that point.
            m_oScreen.DestroyGameUi();
            // The states leave while the kit's game, desktop and modules still exist and the
            // message box is still configured.
            if (m_pKit)
                m_pKit->m_oStack.PopAll(m_pKit->m_tFrame);
            // These settings are static and were given addresses inside the kit and this fixture,
            // so they are cleared before those objects go.
            qCModalSystemMessageGs::ConfigureUi(nullptr, qCResourceRef(), nullptr, qCIntRect(), {});
            qCModalSystemMessageGs::ConfigureKeys(nullptr, nullptr);
            // The atlas lets go of its texture before Clear empties the list it belongs to.
            m_oList.GetDefaultPadAtlas()->m_pTexture._Set(nullptr);
            m_oList.Clear();
            g_pCGameInputDefList = m_pWasList;
            // Flushed while the font page is still installed; it is uninstalled only at the end.
            m_o2d.Flush2DTextureBuffer();
            // The kit's skin points to the font, so the kit goes before the font is taken apart.
            m_pKit.reset();
            m_o2d.m_pDefaultFont = nullptr;
            m_pModule->m_pDefaultFont._Set(nullptr);
            m_oFont.m_rPageTexture._Set(nullptr);
            // Uninstalled after the font has dropped its page and before the base TearDown, while
            // the render module is still there.
            m_pModule->UninstallTexture(m_oPage);
        }
        qCGl2dModuleTest::TearDown();
    }

    qCTexture m_oPage;
    qCFont m_oFont;
    std::unique_ptr<qSConsolesKit> m_pKit;
    qCGameInputDefList m_oList;
    qCGameInputDefList* m_pWasList = nullptr;
    qC2dWindowDescHolder m_oScreen;
    qCInputKeyAction m_oOk, m_oCancel;
};
} // namespace

TEST_F(ConsolesPicture, AMessageBoxOverInputDisplaysAsReviewed)
{
    qSConsolesKit& k = *m_pKit;
    qCUIDesktop& rDesktop = *k.m_pDesktop;
    // The displays' "+" and key labels in white, which is also their
    // pictures' tint: the atlas shows in its own colours.
    qCTextStyle oKeyText;
    // The name is what links this style to the displays, so it must be registered before the
    // screen is created.
    oKeyText.m_sName = "KeyText";
    oKeyText.m_cColor = qColors::White;
    qC2dElementStyleMgr::GrabStyleManager().Register2dElemStyle(oKeyText);
    ASSERT_TRUE(m_oScreen.CreateGameUiFromLevel(k.m_oScene, WindowDescTestRef("Screen"), rDesktop, rDesktop.m_Rect));

    m_oOk.SetKeys(qSInputKey::KEY_Return, 0, 0);
    m_oCancel.SetKeys(qSInputKey::KEY_Esc, 0, 0);
    // Interface and keys must be configured before the push, because the window is expected to
    // exist as soon as Push returns.
    qCModalSystemMessageGs::ConfigureUi(&k.m_oScene, WindowDescTestRef("Message"), &rDesktop,
                                        qCIntRect(0, 0, 320, 180), {});
    qCModalSystemMessageGs::ConfigureKeys(&m_oOk, &m_oCancel);
    qCModalSystemMessageGs* const p = qSConsolesKit::NewState<qCModalSystemMessageGs>();
    p->Initialize("Quit"_qs, "Progress is kept"_qs, "Leave the game?"_qs, qCModalSystemMessageGs::OkCancel);
    k.m_oStack.Push(k.m_tFrame, *p);
    ASSERT_NE(p->GetWindow(), nullptr);
    // Past the fade-in: the box fully shown.
    k.Frame(0.3125f);
    k.Frame(c_fConsolesTestDt);

    qCUiDrawer oDrawer;
    oDrawer.m_oUiClip = qCIntRect(0, 0, 320, 180);
    rDesktop.DrawWithChildren(oDrawer);
    // Sends what the drawer has batched to the frame; ReadFrame below would miss it otherwise.
    m_o2d.Flush2DTextureBuffer();
    std::string const sReference = std::string(Q_TEST_SOURCE_DIR) + "/testdata/ConsolesMessageOverInputs.png";
    EXPECT_TRUE(qMatchesReferencePng(ReadFrame(), sReference, "ConsolesMessageOverInputs"));
    // The screen that uses the style goes first; then the style is unregistered so that it does
    // not stay behind for other tests.
    m_oScreen.DestroyGameUi();
    qC2dElementStyleMgr::GrabStyleManager().Unregister2dElemStyle(oKeyText);
}
