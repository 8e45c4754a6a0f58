// Input displays through the recording 2D module: one to four keys, a gap in
// a combo, keys past the table in data, a key without a picture (its blank key
// and label), force-keyboard under a pad atlas; the description's stored
// form at every minor.
#include "Common/Engine/qUIGameInputDisplay.h"

#include "Common/Engine/qGameInputDef.h"
#include "Common/Math/qImRenderer_testutil.h"
#include "Common/Serialization/qObjectFile_testutil.h"
#include "Common/Ui/qUi_testutil.h"

#include <limits>
#include <string>
#include <vector>

namespace
{
// Checks the display by the text of its recorded draw calls, and the description by loading
// hand-built records and by its editor drawing. The fixture puts its own definition list, with a
// pad and a keyboard atlas, behind the global pointer for the length of one test. Draws then makes
// a display, draws it once and returns the log, so tests compare whole strings with a golden text
// or with each other. Raw key numbers are cast without a check, which lets a combo hold values
// past the table.
qSInputKey::EType Key(unsigned int a_u) { return static_cast<qSInputKey::EType>(a_u); }

class InputDisplay : public qCUiTest
{
public:
    InputDisplay()
    {
        // The old pointer is kept before it is replaced, so the destructor can put it back and
        // later tests do not see this list.
        m_pWasList = g_pCGameInputDefList;
        g_pCGameInputDefList = &m_oList;
        for (qCTexture* p : {&m_oPadTexture, &m_oKeyTexture})
        {
            // The size must not be zero: DrawPicture multiplies the atlas fractions by it, and all
            // corners would be logged as (0, 0).
            p->_SetDimensions(qCUInt2(256, 128));
            p->SetResourceState(qIResource::Loaded);
        }
        qCGameInputAtlas* const pPad = m_oList.AddInputAtlas();
        pPad->SetDefaultPadLayout();
        pPad->m_pTexture._Set(&m_oPadTexture);
        qCGameInputAtlas* const pKeys = m_oList.AddInputAtlas();
        pKeys->SetDefaultKeyboardLayout();
        pKeys->m_pTexture._Set(&m_oKeyTexture);
        m_oList.Initialize(pPad, pKeys, false);
        qCGameInputCombo const oNone;
        // The keyboard combo comes before the pad combo, so "One" shows Space on a keyboard and
        // key 94 on a pad.
        m_oList.AddInputDef("One"_qs, qCGameInputCombo(qSInputKey::KEY_Space), qCGameInputCombo(Key(94)));
        m_oList.AddInputDef("Two"_qs, oNone, qCGameInputCombo(Key(94), Key(95)));
        m_oList.AddInputDef("Three"_qs, oNone, qCGameInputCombo(Key(94), Key(95), Key(96)));
        m_oList.AddInputDef("Four"_qs, oNone, qCGameInputCombo(Key(94), Key(95), Key(96), Key(97)));
        m_oList.AddInputDef("Gap"_qs, oNone, qCGameInputCombo(Key(94), qSInputKey::KEY_Count, Key(96)));
        // 200 is past the table and becomes an empty place. The last filled place is the second,
        // so key 95 is drawn in the lower right corner of the two-key layout with a "+".
        m_oList.AddInputDef("Damaged"_qs, oNone, qCGameInputCombo(Key(200), Key(95)));
        m_oList.AddInputDef("Letter"_qs, qCGameInputCombo(qSInputKey::KEY_A), qCGameInputCombo(qSInputKey::KEY_A));
        m_oList.AddInputDef("Return"_qs, qCGameInputCombo(qSInputKey::KEY_Return), qCGameInputCombo(Key(94)));
        m_o2d.m_bLogQuads = true;
        m_o2d.m_pNamedTexture = &m_oPadTexture;
        m_o2d.m_szTextureName = "pad";
    }
    ~InputDisplay() override
    {
        // The atlases let go of the textures while both still exist. Members die in reverse order,
        // so the textures go before m_oList, which would otherwise be left with pointers to dead
        // objects.
        m_oList.GetDefaultPadAtlas()->m_pTexture._Set(nullptr);
        m_oList.GetKeyboardAtlas()->m_pTexture._Set(nullptr);
        m_oList.Clear();
        g_pCGameInputDefList = m_pWasList;
    }
    // The display's draw calls at (16, 32) in a 64 by 48 box.
    std::string Draws(char const* a_szId, bool a_bForceKeyboard)
    {
        qCUIGameInputDisplay* const p = new qCUIGameInputDisplay();
        m_pDesktop->AddChild(*p);
        p->_SetPosition(qCInt2(16, 32));
        p->SetSize(64, 48, true);
        p->SetInputId(qCTStr<char>(a_szId));
        // Has to come before the picture colour is set, because SetTextColor overwrites that one
        // too.
        p->SetTextColor(qCColor(1.0f, 0.5f, 0.25f, 1.0f));
        p->m_cPictureColor = qCColor(0.75f, 0.75f, 0.75f, 1.0f);
        p->m_bForceKeyboard = a_bForceKeyboard;
        p->m_fAlpha = 0.5f;
        m_oLog.m_vLines.clear();
        qCUiDrawer oDrawer;
        oDrawer.m_i2WindowOrigin = oDrawer.m_i2ClientOrigin = p->ComputeScreenPosition();
        oDrawer.m_oUiClip = qCIntRect(16, 32, 64, 48);
        p->Draw(oDrawer);
        // Sends out quads still waiting in the buffer; without it they could be missing from the
        // returned text.
        m_o2d.Flush2DTextureBuffer();
        p->DestroyAndDelete();
        return m_oLog.Text();
    }

    qCGameInputDefList m_oList;
    qCGameInputDefList* m_pWasList = nullptr;
    qCTexture m_oPadTexture, m_oKeyTexture;
};
} // namespace

TEST_F(InputDisplay, DrawsEachLayoutThroughTheDrawer)
{
    struct Case
    {
        char const* m_szId;
        bool m_bForceKeyboard;
    } const aCases[] = {
        {"One", false}, {"Two", false},     {"Three", false},  {"Four", false}, {"Gap", false},
        {"Damaged", false}, {"Letter", true}, {"Return", true}, {"Nope", false},
    };
    // One golden text covers all the cases, each under its own heading. "Nope" is not in the list,
    // so its heading has no draw calls below it.
    std::string sAll;
    for (Case const& c : aCases)
        sAll += std::string("== ") + c.m_szId + (c.m_bForceKeyboard ? " (keyboard)" : "") + "\n" +
                Draws(c.m_szId, c.m_bForceKeyboard);
    ExpectGolden("InputDisplayDraws", sAll);
}

TEST_F(InputDisplay, KeyboardModeAndRebindingShowAtTheNextDraw)
{
    std::string const sPad = Draws("One", false);
    m_oList.SetKeyboardMode(true);
    m_oList._RecomputeCurrentController();
    std::string const sSpace = Draws("One", false);
    // Shows that the mode really changed; otherwise the next check could not tell a switch from no
    // switch.
    EXPECT_NE(sSpace, sPad);
    EXPECT_EQ(sSpace, Draws("One", true));   // the keyboard atlas and combo either way
    ASSERT_TRUE(m_oList.SetKeyboardInputDef("One"_qs, qCGameInputCombo(qSInputKey::KEY_Return)));
    // "One" now holds the same keyboard key as "Return", so the current and the forced keyboard
    // paths must log the same.
    EXPECT_EQ(Draws("One", false), Draws("Return", true));
}

TEST(InputDisplayDesc, ReadsEachMinorsFieldsAndKeepsTheRestAtDefaults)
{
    qCUIGameInputDisplayDesc oWritten;
    std::string const sSaved = qTestSaveText(oWritten);
    // The base element's part (it ends with its children and one text), then
    // the fields in stored order.
    std::string const sBaseEnd = "u|Vector.Length=0\ns|=\n";
    ASSERT_NE(sSaved.find(sBaseEnd), std::string::npos) << sSaved;
    // Keeps the real header and base part up to where the class's own fields begin, so each case
    // only appends those. The check above matters, as a failed find would make this length
    // meaningless.
    std::string const sHead = sSaved.substr(0, sSaved.find(sBaseEnd) + sBaseEnd.size());
    struct Case
    {
        unsigned int m_uMinor;
        float m_fOne, m_fTwo;
        bool m_bForce;
        float m_fRed;
        char const* m_szStyle;
    } const aCases[] = {
        {0, 1.0f, 0.5f, false, 1.0f, ""},      {1, 1.0f, 0.5f, false, 1.0f, "Keys"},
        {2, 0.75f, 0.5f, false, 1.0f, "Keys"}, {3, 0.75f, 0.5f, false, 0.25f, "Keys"},
        {4, 0.75f, 0.3f, false, 0.25f, "Keys"}, {5, 0.75f, 0.3f, true, 0.25f, "Keys"},
    };
    for (Case const& c : aCases)
    {
        std::string s = qTestReplace(sHead, "(1.5)", "(1." + std::to_string(c.m_uMinor) + ")");
        s += "s|=Hero Jump\n";
        // These blocks follow the reading order of Serialize, not the order of the minors, so a
        // change there has to be repeated here.
        if (c.m_uMinor >= 2)
            s += "f|=0.75\n";
        if (c.m_uMinor >= 4)
            s += "f|=0.3\n";
        if (c.m_uMinor >= 5)
            s += "b|=1\n";
        if (c.m_uMinor >= 3)
            s += "f|=0.25\nf|=0.5\nf|=0.125\nf|=0.75\n";
        if (c.m_uMinor >= 1)
            s += "s|=Keys\n";
        s += "}\n";
        qCUIGameInputDisplayDesc o;
        ASSERT_TRUE(qTestLoadText(s, o)) << c.m_uMinor << "\n" << s;
        EXPECT_STREQ(o.m_sInputId.m_sz, "Hero Jump") << c.m_uMinor;
        EXPECT_EQ(o.m_fOneKeyScale, c.m_fOne) << c.m_uMinor;
        EXPECT_EQ(o.m_fTwoKeysScale, c.m_fTwo) << c.m_uMinor;
        EXPECT_EQ(o.m_bForceKeyboard, c.m_bForce) << c.m_uMinor;
        EXPECT_EQ(o.m_cPictureColor.m_fR, c.m_fRed) << c.m_uMinor;
        // The colour's channels in their stored order: red, green, blue, alpha.
        bool const bColour = c.m_uMinor >= 3;
        // The four channels hold different values, so two channels read in the wrong order would
        // show up here.
        EXPECT_EQ(o.m_cPictureColor.m_fG, bColour ? 0.5f : 1.0f) << c.m_uMinor;
        EXPECT_EQ(o.m_cPictureColor.m_fB, bColour ? 0.125f : 1.0f) << c.m_uMinor;
        EXPECT_EQ(o.m_cPictureColor.m_fA, bColour ? 0.75f : 1.0f) << c.m_uMinor;
        EXPECT_STREQ(o.m_sTextStyleName.m_sz, c.m_szStyle) << c.m_uMinor;
    }
    // Scales that are not numbers (binary data can hold them) keep their defaults.
    qCUIGameInputDisplayDesc oNonFinite;
    oNonFinite.m_fOneKeyScale = std::numeric_limits<float>::quiet_NaN();
    oNonFinite.m_fTwoKeysScale = std::numeric_limits<float>::infinity();
    bool bSaved = false;
    // Serialize tests the scales after writing them, so the bytes still hold the NaN and the
    // infinity, and the load has to replace them.
    std::vector<unsigned char> const vBytes = qTestSaveBinary(oNonFinite, &bSaved);
    ASSERT_TRUE(bSaved);
    qCUIGameInputDisplayDesc oBad;
    ASSERT_TRUE(qTestLoadBinary(vBytes, oBad));
    EXPECT_EQ(oBad.m_fOneKeyScale, 1.0f);
    EXPECT_EQ(oBad.m_fTwoKeysScale, 0.5f);
    // A record cut short fails.
    qCUIGameInputDisplayDesc oCut;
    // The record ends after the one-key scale, while minor 5 expects the two-keys scale next, so
    // that read fails and Serialize returns false.
    EXPECT_FALSE(qTestLoadText(qTestReplace(sHead, "(1.5)", "(1.5)") + "s|=X\nf|=1\n}\n", oCut));
}

TEST(InputDisplayDesc, EditorDrawingOutlinesTheBoxAndCentresTheInputIdInCyan)
{
    // Half the 400 by 200 parent at (100, 50), at 0.02 units per pixel, y up.
    qCUIGameInputDisplayDesc oDesc;
    oDesc.m_oPos.m_fPosX = oDesc.m_oPos.m_fPosY = 0.0f;
    oDesc.m_sInputId = "Jump"_qs;
    qCRecordingImRenderer oRenderer;
    oDesc.DebugDrawSelf(qCIntRect(0, 0, 1920, 1080), qCIntRect(100, 50, 400, 200), oRenderer, qCDebugDrawInfo());
    // The box is 200 by 100 pixels: x runs from 100 * 0.02 = 2 to 300 * 0.02 = 6, and y from -50 *
    // 0.02 = -1 to -150 * 0.02 = -3.
    EXPECT_EQ(oRenderer.Log(), "Line (2|-1|0) (6|-1|0) c(0 1 1 1) [WDT s1]\n"
                               "Line (6|-1|0) (6|-3|0) c(0 1 1 1) [WDT s1]\n"
                               "Line (6|-3|0) (2|-3|0) c(0 1 1 1) [WDT s1]\n"
                               "Line (2|-3|0) (2|-1|0) c(0 1 1 1) [WDT s1]\n"
                               "TextInBox \"Jump\" (2|-1|0) (6|-3|0) h1 v1 j0 size 0.02 wrap\n");
    for (auto const& ro : oRenderer.m_vDrawn)
    {
        EXPECT_EQ(ro.m_oOptions.m_cColor, qColors::Cyan) << ro.m_sLine;
        EXPECT_TRUE(ro.m_oOptions.m_m4Transform.IsRotationIdentity()) << ro.m_sLine;
    }
}
