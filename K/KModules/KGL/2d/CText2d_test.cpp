// 2D texts on the null device: variables and words, the layout's lines and
// alignments, drawing through a recording font (words, CTM, colours),
// scrolling, sizes, the host reports, the stored form and its limits.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "K/KCore/IKTime.h"
#include "K/KModules/KGL/2d/CScene2d.h"
#include "K/KModules/KGL/2d/CText2d.h"
#include "K/KModules/KGL/KTest2d.h"
#include "SceneLib/tool/2d/Lt2dBrush.h"

namespace
{
using kgl::C2dWorld;
using kgl::Shown;

constexpr CColor c_Text2dWhite{255, 255, 255, 255};
constexpr CColor c_Text2dRed{255, 0, 0, 255};

// A clock whose game step the test sets.
class CText2dTestTime : public IKTime
{
public:
    double KGetExactTime() const override { return 0.0; }
    int Initialize() override { return 1; }
    void Destroy() override {}
};

std::string Text2dWord(IKText2d const& a_rText, uint32_t a_u32Word)
{
    std::string s;
    for (uint16_t const* p = a_rText.GetWord(a_u32Word); *p; ++p)
    {
        s += static_cast<char>(*p);
    }
    return s;
}

std::vector<std::string> Text2dWords(IKText2d const& a_rText)
{
    std::vector<std::string> words;
    for (uint32_t i = 0; i < a_rText.m_u32WordCount; ++i)
    {
        words.push_back(Text2dWord(a_rText, i));
    }
    return words;
}

// A text over the world's dictionary and font 0: f = 0.05, s = 0.1, white
// with a red highlight, shown.
void Text2dSetUp(C2dWorld& a_W, CText2d& a_rText, CVector2 a_vBox, uint8_t a_u8HAlign = 0, uint8_t a_u8VAlign = 3)
{
    a_rText.m_pLocManager = &a_W.m_Loc;
    a_rText.m_vBoxSize = a_vBox;
    a_rText.m_fSizeFactor = 25.6f;
    a_rText.m_fLineSpacing = 0.1f;
    a_rText.m_u8HAlign = a_u8HAlign;
    a_rText.m_u8VAlign = a_u8VAlign;
    a_rText.m_pBrush = Lt2dBrushCreate();
    a_rText.SetColor(c_Text2dWhite);
    a_rText.m_HighlightColor = c_Text2dRed;
    a_rText.m_u8Flags |= IKNode2d::c_u8Enabled;
    a_rText.m_vPos = CVector2{0.0f, 1.0f};
    ASSERT_TRUE(a_rText.SetFontId(0));
}

std::vector<std::string> ShownColours()
{
    std::vector<std::string> v;
    for (kgl::SShown const& r : Shown())
    {
        v.push_back(r.m_sText + (r.m_Colour.red == 255 && r.m_Colour.green == 0 ? " red" : " white"));
    }
    return v;
}

TEST(CText2d, VariablesBecomeWordsAndOnlyTheirValuesAreHighlighted)
{
    C2dWorld w(1280, 720, {u"Score: %SCORE% pts", u"%SCORE% and %LIVES%", u"%NOPE% word", u"50% off", u"%LIVES%x y"});
    ASSERT_TRUE(w.Ready());
    struct SCase
    {
        unsigned m_uId;
        std::vector<std::string> m_Words;
        std::vector<std::string> m_Drawn;
    };
    SCase const aCases[] = {
        {0, {"Score:", "120", "pts"}, {"Score: white", "120 red", "pts white"}},
        {1, {"120", "and", "3"}, {"120 red", "and white", "3 red"}},
        {2, {"", "word"}, {" red", "word white"}},     // an unknown name writes nothing
        {3, {"50%", "off"}, {"50% white", "off white"}},  // an unclosed '%' stays text
        // A value inside a word is not where a word starts: no highlight, and
        // the later words wait for it.
        {4, {"3x", "y"}, {"3x red", "y white"}},
    };
    for (SCase const& r : aCases)
    {
        CText2d t;
        Text2dSetUp(w, t, CVector2{1.0f, 0.5f});
        ASSERT_TRUE(t.SetTextId(r.m_uId));
        EXPECT_EQ(t.m_i32TextId, static_cast<int32_t>(r.m_uId));
        EXPECT_EQ(Text2dWords(t), r.m_Words) << r.m_uId;
        Shown().clear();
        EXPECT_TRUE(t.RenderText(nullptr));
        EXPECT_EQ(ShownColours(), r.m_Drawn) << r.m_uId;
        EXPECT_EQ(t.m_pBrush->flatColor.green, 255) << "back to the text colour";
    }
    // Without a highlight colour of its own nothing switches.
    CText2d t;
    Text2dSetUp(w, t, CVector2{1.0f, 0.5f});
    t.m_HighlightColor = c_Text2dWhite;
    t.SetTextId(0);
    Shown().clear();
    t.RenderText(nullptr);
    EXPECT_EQ(ShownColours(), (std::vector<std::string>{"Score: white", "120 white", "pts white"}));
    // A disabled text, or one without a font, draws nothing.
    t.m_u8Flags = 0;
    EXPECT_FALSE(t.RenderText(nullptr));
    t.DestroyFont();
    EXPECT_FALSE(t.IKText2d::Render(t.m_vPos, 0.0f, 0, 0, nullptr));
    EXPECT_FALSE(t.ComputeWordsPosInBox());
    EXPECT_EQ(t.m_u32VisibleLines, 0u);
}

TEST(CText2d, LayoutLinesAndAlignments)
{
    C2dWorld w(1280, 720);
    ASSERT_TRUE(w.Ready());
    // 16:9: A' = 4/3; f = 0.05 and glyphs half a height: a space 0.025, "ab" 0.05.
    float const fA2 = 0.75f * 1.7777778f, fIndent = fA2 * 0.025f, fStep = fA2 * 0.05f + fIndent;
    float const fWb = 0.5f * 1.7777778f;  // a 0.5 box: 0.8888889 toolkit units
    struct SCase
    {
        char const* m_szText;
        uint8_t m_u8HAlign, m_u8VAlign;
        std::vector<float> m_X;
        float m_fY;  // of the first word
    };
    float const fTop = 1.0f - 0.055f;
    SCase const aCases[] = {
        {"ab cd", 0, 3, {fIndent, fIndent + fStep}, fTop},
        {"ab cd", 2, 3, {fWb - 2 * fStep, fWb - fStep}, fTop},  // the last word ends a space before Wb
        {"ab cd", 1, 3, {(fWb - 2 * fStep + fIndent) / 2, (fWb - 2 * fStep + fIndent) / 2 + fStep}, fTop},
        {"ab cd ef", 5, 3, {fIndent, (fIndent + fWb - fStep) / 2, fWb - fStep}, fTop},
        {"ab", 5, 3, {fIndent}, fTop},  // justified alone: stays at the indent
        {"ab", 0, 4, {fIndent}, fTop - 0.14f},  // free height 0.19 - 0.05
        {"ab", 0, 1, {fIndent}, fTop - 0.07f},
        {"ab", 0, 5, {fIndent}, fTop},  // spread needs two lines
        {"ab", 7, 0, {fIndent}, fTop},  // other values: left and top
    };
    for (SCase const& r : aCases)
    {
        CText2d t;
        Text2dSetUp(w, t, CVector2{0.5f, 0.2f}, r.m_u8HAlign, r.m_u8VAlign);
        t.SetText(r.m_szText);
        EXPECT_EQ(t.m_u32VisibleLines, 4u) << "(0.005 + 0.19) / 0.055 = 3.545";
        ASSERT_EQ(t.m_u32WordCount, r.m_X.size());
        for (size_t i = 0; i < r.m_X.size(); ++i)
        {
            EXPECT_NEAR(t.m_avWordPos[i].x, r.m_X[i], 1e-4f) << r.m_szText << " " << int(r.m_u8HAlign) << " " << i;
            EXPECT_EQ(t.m_au16WordLine[i], 0u);
        }
        EXPECT_NEAR(t.m_avWordPos[0].y, r.m_fY, 1e-4f) << r.m_szText << " " << int(r.m_u8VAlign);
    }

    // A word wider than the box stands alone at (0, 0), undrawn; the next starts a new line.
    CText2d t;
    Text2dSetUp(w, t, CVector2{0.1f, 0.5f});
    t.SetText("WWWWWWWW ab");
    ASSERT_EQ(t.m_u32WordCount, 2u);
    EXPECT_EQ(t.m_au8WordAlone[0], 1);
    EXPECT_EQ(t.m_avWordPos[0].x, 0.0f);
    EXPECT_EQ(t.m_avWordPos[0].y, 0.0f);
    EXPECT_EQ(t.m_au16WordLine[1], 1u);
    EXPECT_EQ(t.m_au8WordAlone[1], 0);
    EXPECT_NEAR(t.m_avWordPos[1].y, 1.0f - 2 * 0.055f, 1e-4f);
    Shown().clear();
    t.RenderText(nullptr);
    ASSERT_EQ(Shown().size(), 1u);
    EXPECT_EQ(Shown()[0].m_sText, "ab");

    // Spread over two lines: the last line moves down by the whole free height.
    CText2d spread;
    Text2dSetUp(w, spread, CVector2{0.1f, 0.5f}, 0, 5);
    spread.SetText("ab cd");
    ASSERT_EQ(spread.m_au16WordLine[1], 1u);
    float const fFree = 0.5f - 0.01f - (0.005f + 2 * 0.05f);
    EXPECT_NEAR(spread.m_avWordPos[0].y, fTop, 1e-4f);
    EXPECT_NEAR(spread.m_avWordPos[1].y, fTop - 0.055f - fFree, 1e-4f);
}

TEST(CText2d, LineCountsAndTheirLimits)
{
    C2dWorld w(640, 480);
    ASSERT_TRUE(w.Ready());
    struct SCase
    {
        float m_fHeight, m_fFactor, m_fSpacing;
        uint32_t m_u32Lines;
    };
    SCase const aCases[] = {
        {0.2f, 25.6f, 0.1f, 4u},
        {0.115f, 25.6f, 0.1f, 2u},
        {0.0f, 25.6f, 0.1f, 0u},     // rounds from -0.09
        {0.2f, 0.0f, 0.1f, 0u},      // f = 0: no division
        {0.2f, -25.6f, 0.1f, 0u},    // negative size
        {0.2f, 25.6f, -1.0f, 0u},    // f + g = 0
        {0.2f, 25.6f, -3.0f, 0u},    // a negative count
        {-1.0f, 25.6f, 0.1f, 0u},
    };
    for (SCase const& r : aCases)
    {
        CText2d t;
        Text2dSetUp(w, t, CVector2{0.5f, r.m_fHeight});
        t.SetTextSize(r.m_fFactor);
        t.m_fLineSpacing = r.m_fSpacing;
        t.SetText("ab cd");
        EXPECT_EQ(t.m_u32VisibleLines, r.m_u32Lines) << r.m_fHeight << " " << r.m_fFactor << " " << r.m_fSpacing;
    }
}

TEST(CText2d, DrawingPlacesWordsAndScrollsOnceAPeriod)
{
    C2dWorld w(1280, 720);
    ASSERT_TRUE(w.Ready());
    CText2d t;
    Text2dSetUp(w, t, CVector2{0.1f, 0.115f});  // one word a line, two lines shown
    t.m_fScrollPeriod = 1.0f;
    t.m_fAngle = 0.0f;
    t.SetText("ab cd ef gh");
    ASSERT_EQ(t.m_u32VisibleLines, 2u);
    ASSERT_EQ(t.m_au16WordLine[3], 3u);
    CText2dTestTime time;
    time.m_afDeltas[IKTime::eGame] = 0.6f;
    std::vector<uint32_t> firstLines;
    std::vector<std::string> drawn;
    for (int i = 0; i < 8; ++i)
    {
        Shown().clear();
        t.RenderText(&time);
        firstLines.push_back(t.m_u32FirstVisibleLine);
        std::string s;
        for (kgl::SShown const& r : Shown())
        {
            s += r.m_sText + " ";
            // Each shown line sits where the first one would: the scroll moves the text up.
            EXPECT_NEAR(r.m_Ctm.pos.y, 0.945f - 0.055f * float(&r - &Shown()[0]), 1e-4f);
            EXPECT_NEAR(r.m_Ctm.pos.x, 0.75f * 1.7777778f * 0.025f, 1e-4f);
            EXPECT_NEAR(r.m_Ctm.right.x, 0.75f * 1.7777778f, 1e-4f);
            EXPECT_NEAR(r.m_Ctm.up.y, 1.0f, 1e-4f);
            EXPECT_NEAR(r.m_fHeight, 0.05f, 1e-4f);
        }
        drawn.push_back(s);
    }
    EXPECT_EQ(firstLines, (std::vector<uint32_t>{0, 1, 1, 2, 2, 2, 2, 2}));
    EXPECT_EQ(drawn[0], "ab cd ");
    EXPECT_EQ(drawn[1], "ab cd ");  // the step shows from the next frame
    EXPECT_EQ(drawn[7], "ef gh ");

    // Anchors move the box: centred both ways, rotated by the node's angle.
    t.SetText("ab");
    t.m_vPos = CVector2{0.5f, 0.5f};
    t.m_u8HAnchor = 1;
    t.m_u8VAnchor = 1;
    t.m_fAngle = 90.0f;
    Shown().clear();
    t.RenderText(nullptr);
    ASSERT_EQ(Shown().size(), 1u);
    LwMatrix const& m = Shown()[0].m_Ctm;
    EXPECT_NEAR(m.pos.x, (0.5f - 0.05f) * 1.7777778f + 0.75f * 1.7777778f * 0.025f, 1e-4f);
    EXPECT_NEAR(m.pos.y, 0.5f - 1.0f + 0.0575f + 0.945f, 1e-4f);
    EXPECT_NEAR(m.right.x, 0.0f, 1e-4f);
    EXPECT_NEAR(std::fabs(m.right.y), 0.75f * 1.7777778f, 1e-4f);
}

TEST(CText2d, SizesAutoSizeScaleAndTheBox)
{
    C2dWorld w(1280, 720);
    ASSERT_TRUE(w.Ready());
    CText2d t;
    Text2dSetUp(w, t, CVector2{0.5f, 0.2f});
    t.SetText("ab cde");
    CVector2 v;
    t.GetTextSize(v);
    EXPECT_NEAR(v.x, 0.025f + (0.05f + 0.025f) + (0.075f + 0.025f), 1e-4f);
    EXPECT_NEAR(v.y, 0.05f + 2 * 0.005f, 1e-4f);
    EXPECT_EQ(t.GetTextLength(), 5u);
    t.AutoSize();
    EXPECT_TRUE(t.m_bAutoSize);
    EXPECT_EQ(t.m_u8HAlign, 1);
    EXPECT_EQ(t.m_u8VAlign, 1);
    EXPECT_NEAR(t.m_vBoxSize.x, v.x, 1e-4f);
    // A new size on an auto-sized text: the box follows, still centred.
    t.m_u8HAlign = t.m_u8VAlign = 0;
    t.SetTextSize(51.2f);
    EXPECT_NEAR(t.m_fFontSize, 0.1f, 1e-4f);
    EXPECT_NEAR(t.m_vBoxSize.x, 2 * v.x, 1e-4f);
    EXPECT_NEAR(t.m_vBoxSize.y, 2 * v.y, 1e-4f);
    EXPECT_EQ(t.m_u8HAlign, 1);
    EXPECT_EQ(t.m_u8VAlign, 1);
    EXPECT_TRUE(t.m_bAutoSize);
    t.Scale(CVector2{0.5f, 2.0f});
    EXPECT_FALSE(t.m_bAutoSize);
    EXPECT_NEAR(t.m_vBoxSize.x, v.x, 1e-4f);

    // The box by anchor.
    t.m_vBoxSize = CVector2{0.4f, 0.2f};
    t.m_vPos = CVector2{0.5f, 0.5f};
    struct SCase
    {
        uint8_t m_u8H, m_u8V;
        CBox2D m_Box;
    };
    SCase const aCases[] = {
        {0, 0, {0.5f, 0.3f, 0.9f, 0.5f}},
        {1, 1, {0.3f, 0.4f, 0.7f, 0.6f}},
        {2, 2, {0.1f, 0.5f, 0.5f, 0.7f}},
        {3, 3, {0.5f, 0.5f, 0.5f, 0.5f}},
    };
    for (SCase const& r : aCases)
    {
        t.m_u8HAnchor = r.m_u8H;
        t.m_u8VAnchor = r.m_u8V;
        CBox2D box;
        t.GetBoundingBox(box);
        EXPECT_FLOAT_EQ(box.m_fMinX, r.m_Box.m_fMinX);
        EXPECT_FLOAT_EQ(box.m_fMinY, r.m_Box.m_fMinY);
        EXPECT_FLOAT_EQ(box.m_fMaxX, r.m_Box.m_fMaxX);
        EXPECT_FLOAT_EQ(box.m_fMaxY, r.m_Box.m_fMaxY);
    }
}

TEST(CText2d, HostHearsBeforeTheTextChanges)
{
    C2dWorld w(1280, 720, {u"zero", u"one"});
    ASSERT_TRUE(w.Ready());
    CText2d t;
    Text2dSetUp(w, t, CVector2{0.5f, 0.2f});
    t.m_u8Flags = 0;
    w.m_W.m_Host.m_Names[&t] = "box";
    ASSERT_TRUE(t.SetTextId(0));
    t.Enable();
    t.Disable();
    t.SetTextId(1);
    EXPECT_EQ(w.m_W.m_Host.m_Texts,
              (std::vector<std::string>{"text id box 0 -1", "enable box 0", "disable box 1", "text id box 1 0"}));
    // A missing string: the id stays -1 and the answer is false.
    EXPECT_FALSE(t.SetTextId(0xFFFFFFFFu));
    EXPECT_EQ(t.m_i32TextId, -1);
    EXPECT_FALSE(t.RefreshText());
}

TEST(CText2d, ReachCodesRefreshLayOutAndRefetchTheFont)
{
    C2dWorld w(1280, 720, {u"%SCORE% pts"});
    ASSERT_TRUE(w.Ready());
    CScene2d main;
    CText2d t;
    Text2dSetUp(w, t, CVector2{0.5f, 0.2f});
    main.AddNode(&t);
    w.m_pManager->m_pMainScene = &main;
    ASSERT_TRUE(t.SetTextId(0));
    // A variable set: every enabled text refreshes.
    ASSERT_TRUE(w.m_Loc.SetVarValue("SCORE", 7));
    EXPECT_EQ(Text2dWords(t), (std::vector<std::string>{"7", "pts"}));
    t.m_u8Flags = 0;
    w.m_Loc.SetVarValue("SCORE", 8);
    EXPECT_EQ(Text2dWord(t, 0), "7") << "a hidden text waits";
    t.m_u8Flags = IKNode2d::c_u8Enabled;
    // A new font of twice the height keeps the size; the factor halves.
    Lt2dFont* pOld = w.m_pManager->m_apFonts[0];
    w.m_pManager->m_apFonts[0] = kgl::RecordingFont();
    w.m_pManager->m_apFonts[0]->height = 2.0f * 720.0f;
    w.m_pManager->UpdateLocalizedData(false, nullptr);
    EXPECT_EQ(t.m_pFont, w.m_pManager->m_apFonts[0]);
    EXPECT_NEAR(t.m_fFontSize, 0.05f, 1e-4f);
    EXPECT_FLOAT_EQ(t.m_fSizeFactor, 12.8f);
    Lt2dFontDestroy(pOld);
    // The screen changed: laid out again at the new aspect.
    t.m_avWordPos[0].x = -1.0f;
    w.m_pManager->ChangeCam(w.m_W.Screen()->m_pMainCamera);
    ASSERT_TRUE(w.m_pManager->UpdateScreen());
    EXPECT_NEAR(t.m_avWordPos[0].x, 0.75f * 1.7777778f * 0.025f, 1e-4f);
    main.RemoveNode(&t);
}

TEST(CText2d, OverlongTextsWordsAndVariablesStayInTheirTables)
{
    std::u16string sLong(400, u'a');
    std::u16string sWords;
    for (int i = 0; i < 70; ++i)
    {
        sWords += u"w ";
    }
    std::u16string sVars;
    for (int i = 0; i < 12; ++i)
    {
        sVars += u"%LIVES% ";
    }
    std::u16string sGrowth(300, u'a');
    for (int i = 0; i < 10; ++i)
    {
        sGrowth += u"%X%";  // 330 units, 400 once replaced
    }
    C2dWorld w(1280, 720, {sLong, sWords, sVars, sGrowth});
    ASSERT_TRUE(w.Ready());
    CText2d t;
    Text2dSetUp(w, t, CVector2{0.5f, 0.2f});
    ASSERT_TRUE(t.SetTextId(0));
    EXPECT_EQ(t.m_u32TextLength, 349u);
    EXPECT_EQ(t.m_awText[349], 0);
    ASSERT_TRUE(t.SetTextId(1));
    EXPECT_EQ(t.m_u32WordCount, 60u);
    EXPECT_EQ(Text2dWord(t, 59).substr(0, 3), "w w") << "the rest stays in the last word";
    ASSERT_TRUE(t.SetTextId(2));
    EXPECT_EQ(t.m_u32VarCount, 10u);
    EXPECT_EQ(Text2dWord(t, 9), "3");
    EXPECT_EQ(Text2dWord(t, 10), "%LIVES%") << "pairs past the tenth stay text";
    ASSERT_TRUE(t.SetTextId(3));
    EXPECT_EQ(t.m_u32TextLength, 349u);
    EXPECT_EQ(t.m_awText[349], 0);
    // 8-bit texts keep what the table holds too.
    std::string const sNarrow(500, 'b');
    t.SetText(sNarrow.c_str());
    EXPECT_EQ(t.m_u32TextLength, 349u);
}

TEST(CText2d, StoredFormRoundTripsAndCutFilesFail)
{
    C2dWorld w(1280, 720, {u"Score: %SCORE% pts"});
    ASSERT_TRUE(w.Ready());
    CScene2d scene;
    CText2d t;
    Text2dSetUp(w, t, CVector2{0.5f, 0.2f}, 2, 4);
    t.m_fScrollPeriod = 0.75f;
    t.SetTextId(0);
    t.m_bAutoSize = true;
    std::vector<IKSerializable*> objects = {&scene, &w.m_Loc};
    CKTestSavingInterface saving;
    saving.m_pObjects = &objects;
    CKTestLoadingInterface loading;
    loading.m_pObjects = &objects;
    CKTestMemFile file;
    file.m_pSavingInterface = &saving;
    kgl::SNode2dData node;
    node.m_u8Kind = 1;
    node.m_u8Flags = IKNode2d::c_u8Enabled;
    node.m_pOwner = &scene;
    node.m_fX = 0.25f;
    ASSERT_TRUE(kgl::WriteTestNode2d(&file, node));
    ASSERT_TRUE(kgl::SaveWithStream(&file, t));

    auto const load = [&](CText2d& a_rOut, std::vector<unsigned char> const& a_Bytes) {
        return kgl::LoadWithStream(
            w.m_W, a_Bytes, [&](IKFile* f) { return a_rOut.Load(f, eSerializationLevel); }, &loading);
    };
    CText2d loaded;
    ASSERT_EQ(load(loaded, file.m_Bytes), 1);
    EXPECT_EQ(loaded.m_u8Kind, 1);
    EXPECT_EQ(loaded.m_pOwner, &scene);
    EXPECT_EQ(loaded.m_vPos.x, 0.25f);
    EXPECT_EQ(loaded.m_pLocManager, &w.m_Loc);
    EXPECT_EQ(loaded.m_vBoxSize.x, 0.5f);
    EXPECT_EQ(loaded.m_i32TextId, 0);
    EXPECT_EQ(Text2dWords(loaded), (std::vector<std::string>{"Score:", "120", "pts"}));
    EXPECT_EQ(loaded.m_i32FontId, 0);
    EXPECT_EQ(loaded.m_pFont, nullptr) << "fetched on reach code 6";
    EXPECT_NEAR(loaded.m_fFontSize, 0.05f, 1e-4f);
    EXPECT_EQ(loaded.m_Color, c_Text2dWhite);
    EXPECT_EQ(loaded.m_HighlightColor, c_Text2dRed);
    ASSERT_NE(loaded.m_pBrush, nullptr);
    EXPECT_EQ(loaded.m_pBrush->flatColor.red, 255);
    EXPECT_EQ(loaded.m_u8HAlign, 2);
    EXPECT_EQ(loaded.m_u8VAlign, 4);
    EXPECT_TRUE(loaded.m_bAutoSize);
    EXPECT_EQ(loaded.m_fScrollPeriod, 0.75f);
    EXPECT_EQ(loaded.m_fScrollTimer, 0.0f);

    // Saved again, it reads back the same bytes.
    CKTestMemFile again;
    again.m_pSavingInterface = &saving;
    ASSERT_TRUE(kgl::WriteTestNode2d(&again, node));
    ASSERT_TRUE(kgl::SaveWithStream(&again, loaded));
    EXPECT_EQ(again.m_Bytes, file.m_Bytes);

    // Every cut fails; nothing leaks (LSan). A length below -1 fails too.
    for (size_t uLength = 1; uLength < file.m_Bytes.size(); ++uLength)
    {
        CText2d cut;
        EXPECT_NE(load(cut, std::vector<unsigned char>(file.m_Bytes.begin(), file.m_Bytes.begin() + long(uLength))), 1)
            << uLength;
    }
    size_t const uLengthAt = 4 + 3 * 4 + 12 + 4 + 8 + 4 + 4;  // the node part, dictionary, box, lines, id
    std::vector<unsigned char> bad = file.m_Bytes;
    int32_t const i32Bad = -2;
    std::memcpy(bad.data() + uLengthAt, &i32Bad, 4);
    CText2d badText;
    EXPECT_NE(load(badText, bad), 1);

    // A stored text longer than the table keeps 349 units and reads on after the rest.
    std::vector<unsigned char> longer(file.m_Bytes.begin(), file.m_Bytes.begin() + long(uLengthAt));
    int32_t const i32Long = 400;
    longer.insert(longer.end(), reinterpret_cast<unsigned char const*>(&i32Long),
                  reinterpret_cast<unsigned char const*>(&i32Long) + 4);
    for (int i = 0; i < 400; ++i)
    {
        longer.push_back(i < 349 ? 'a' : 'z');
        longer.push_back(0);
    }
    longer.insert(longer.end(), file.m_Bytes.begin() + long(uLengthAt + 4 + 2 * 14), file.m_Bytes.end());
    CText2d longText;
    ASSERT_EQ(load(longText, longer), 1);
    EXPECT_EQ(longText.m_u32TextLength, 349u);
    EXPECT_EQ(Text2dWord(longText, 0), std::string(349, 'a'));
    EXPECT_EQ(longText.m_HighlightColor, c_Text2dRed);
    EXPECT_EQ(longText.m_fScrollPeriod, 0.75f);
}

// The text part's stored order, written here field by field with a different
// value in each (the brush chunk by the toolkit's writer), so that two fields
// exchanged in the reader fail.
TEST(CText2d, LoadsEachFieldFromItsPlace)
{
    C2dWorld w(1280, 720, {u"x"});
    ASSERT_TRUE(w.Ready());
    CScene2d scene;
    std::vector<IKSerializable*> objects = {&scene, &w.m_Loc};
    CKTestLoadingInterface loading;
    loading.m_pObjects = &objects;
    CKTestSavingInterface saving;
    saving.m_pObjects = &objects;
    CKTestMemFile file;
    file.m_pSavingInterface = &saving;  // the node part's references as handles
    kgl::SNode2dData node;
    node.m_u8Kind = 1;
    node.m_pOwner = &scene;
    ASSERT_TRUE(kgl::WriteTestNode2d(&file, node));
    auto const u32 = [&](uint32_t a_u) { file.Write(&a_u, 4); };
    auto const f32 = [&](float a_f) { file.Write(&a_f, 4); };
    u32(1);  // the dictionary
    f32(0.5f);
    f32(0.25f);
    u32(7);  // visible lines
    u32(3);  // text id
    u32(5);
    uint16_t const aw16Text[5] = {'a', 'b', ' ', 'c', 'd'};
    file.Write(aw16Text, sizeof aw16Text);
    u32(9);  // the first font id, overwritten by the second
    Lt2dBrush* pBrush = Lt2dBrushCreate();
    LwRGBA const green{0, 200, 0, 255};
    Lt2dBrushSetRGBA(pBrush, &green, &green, &green, &green);
    ASSERT_TRUE(kgl::WithFileStream(&file, [pBrush](LwStream* a_pStream) {
        return Lt2dBrushStreamWrite(pBrush, a_pStream) != nullptr;
    }));
    Lt2dBrushDestroy(pBrush);
    u32(2);  // the font id that stays
    f32(0.06f);
    f32(0.011f);
    u32(0x04030201u);
    u32(0x08070605u);
    f32(30.5f);
    f32(0.2f);
    uint8_t const au8Align[3] = {5, 4, 1};
    file.Write(au8Align, 3);
    f32(1.25f);

    CText2d t;
    ASSERT_EQ(kgl::LoadWithStream(
                  w.m_W, file.m_Bytes, [&](IKFile* f) { return t.Load(f, eSerializationLevel); }, &loading),
              1);
    EXPECT_EQ(t.m_pOwner, &scene);
    EXPECT_EQ(t.m_pLocManager, &w.m_Loc);
    EXPECT_EQ(t.m_vBoxSize.x, 0.5f);
    EXPECT_EQ(t.m_vBoxSize.y, 0.25f);
    EXPECT_EQ(t.m_u32VisibleLines, 7u);
    EXPECT_EQ(t.m_i32TextId, 3);
    EXPECT_EQ(Text2dWords(t), (std::vector<std::string>{"ab", "cd"}));
    ASSERT_NE(t.m_pBrush, nullptr);
    EXPECT_EQ(t.m_pBrush->flatColor.green, 200);
    EXPECT_EQ(t.m_i32FontId, 2);
    EXPECT_EQ(t.m_fFontSize, 0.06f);
    EXPECT_EQ(t.m_fSpaceWidth, 0.011f);
    EXPECT_EQ(t.m_Color, (CColor{1, 2, 3, 4}));
    EXPECT_EQ(t.m_HighlightColor, (CColor{5, 6, 7, 8}));
    EXPECT_EQ(t.m_fSizeFactor, 30.5f);
    EXPECT_EQ(t.m_fLineSpacing, 0.2f);
    EXPECT_EQ(t.m_u8HAlign, 5);
    EXPECT_EQ(t.m_u8VAlign, 4);
    EXPECT_TRUE(t.m_bAutoSize);
    EXPECT_EQ(t.m_fScrollPeriod, 1.25f);
    EXPECT_EQ(t.m_u32FirstVisibleLine, 0u);
    EXPECT_EQ(t.m_fScrollTimer, 0.0f);
}
}  // namespace
