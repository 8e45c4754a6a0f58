// System message boxes on a real state stack: kinds over keys, the opening
// delay, the kind-1 layout, a missing screen and a screen without pieces.
#include "Common/ConsolesEngine/qModalSystemMessageGs.h"

#include "Common/ConsolesEngine/qConsolesStates_testutil.h"
#include "Common/Game/qUIGameButton.h"
#include "Common/Ui/qUIButton.h"

#include <cmath>
#include <string>

namespace
{
std::vector<qSWindowDescTestLevel> MessageBoxLevels()
{
    return {
        {"Message",
         [](qCGameLevel& l)
         {
             qC2dWindowDescGo& ro = WindowDescTestAddGo(l, "MessageDesc", "MESSAGE_ROOT");
             ro.m_oRootElement.m_fShowHideTime = 0.25f;
             for (char const* sz : {"TITLE_LABEL", "SUBTITLE_LABEL", "MESSAGE_LABEL"})
                 WindowDescTestAdd<qC2dLabelDesc>(ro.m_oRootElement, sz);
             // Frames by their left edges: OK at 0.25, cancel at 0.75 of 640.
             qC2dElementDesc* const pOk = WindowDescTestAdd<qC2dElementDesc>(ro.m_oRootElement, "OK_FRAME");
             pOk->m_oPos.SetPosX(0.25f);
             pOk->m_oPivot.SetPosX(0.0f);
             pOk->m_fSizeX = 0.1f;
             WindowDescTestAdd<qCUIGameButtonDesc>(*pOk, "OK_GAMEBUTTON");
             qC2dElementDesc* const pCancel = WindowDescTestAdd<qC2dElementDesc>(ro.m_oRootElement, "CANCEL_FRAME");
             pCancel->m_oPos.SetPosX(0.75f);
             pCancel->m_oPivot.SetPosX(0.0f);
             pCancel->m_fSizeX = 0.1f;
             WindowDescTestAdd<qCUIGameButtonDesc>(*pCancel, "CANCEL_GAMEBUTTON");
         }},
        {"Bare", [](qCGameLevel& l) { WindowDescTestAddGo(l, "BareDesc", "BARE_ROOT"); }},
        // A fade time a stored screen may carry that no timer can run down.
        {"NegativeFade", [](qCGameLevel& l)
         { WindowDescTestAddGo(l, "NegativeDesc", "NEGATIVE_ROOT").m_oRootElement.m_fShowHideTime = -1.0f; }},
    };
}

struct qSAnswerLog
{
    void OnPause(bool a_b) { m_s += a_b ? "pause;" : "resume;"; }
    void OnAnswer(qCModalSystemMessageGs const&, bool a_b) { m_s += a_b ? "yes;" : "no;"; }
    std::string m_s;
};

class ModalSystemMessage : public qCConsolesStateTest
{
public:
    ModalSystemMessage() : qCConsolesStateTest(MessageBoxLevels())
    {
        m_oOk.SetKeys(qSInputKey::KEY_Return, 0, 0);
        m_oCancel.SetKeys(qSInputKey::KEY_Esc, 0, 0);
        m_oOk.AddToModule(1);
        m_oCancel.AddToModule(1);
        Configure("Message");
    }
    ~ModalSystemMessage() override
    {
        m_oStack.PopAll(m_tTime);
        qCModalSystemMessageGs::ConfigureUi(nullptr, qCResourceRef(), nullptr, qCIntRect(), {});
        qCModalSystemMessageGs::ConfigureKeys(nullptr, nullptr);
    }
    void Configure(char const* a_szLevel)
    {
        qCModalSystemMessageGs::ConfigureUi(&m_oScene, WindowDescTestRef(a_szLevel), m_pDesktop, m_pDesktop->m_Rect,
                                            qCTCall1<bool>(&m_oLog, &qSAnswerLog::OnPause));
        qCModalSystemMessageGs::ConfigureKeys(&m_oOk, &m_oCancel);
    }
    qCModalSystemMessageGs* Push(qCModalSystemMessageGs::EType a_eType)
    {
        qCModalSystemMessageGs* const p = NewState<qCModalSystemMessageGs>();
        p->Initialize("Title"_qs, "Sub"_qs, "Text"_qs, a_eType);
        p->m_oAnswerCall = qCTCall2<qCModalSystemMessageGs const&, bool>(&m_oLog, &qSAnswerLog::OnAnswer);
        m_oStack.Push(m_tFrame, *p);
        return p;
    }
    // Frames of c_fConsolesTestDt until the stack is empty; the count, at most 40.
    unsigned int FramesToPop()
    {
        unsigned int u = 0;
        while (m_oStack.GetCount() && u < 40)
        {
            Frame(c_fConsolesTestDt);
            ++u;
        }
        return u;
    }

    qCInputKeyAction m_oOk, m_oCancel;
    qSAnswerLog m_oLog;
};
} // namespace

TEST_F(ModalSystemMessage, KindsAnswerTheirKeys)
{
    struct Case
    {
        qCModalSystemMessageGs::EType m_eType;
        uint32_t m_uKey;
        bool m_bCloses;
        char const* m_szLog;
    } const aCases[] = {
        {qCModalSystemMessageGs::OkCancel, qSInputKey::KEY_Return, true, "pause;yes;resume;"},
        {qCModalSystemMessageGs::OkCancel, qSInputKey::KEY_Esc, true, "pause;no;resume;"},
        {qCModalSystemMessageGs::OkOnly, qSInputKey::KEY_Return, true, "pause;yes;resume;"},
        {qCModalSystemMessageGs::OkOnly, qSInputKey::KEY_Esc, false, "pause;"},
        {qCModalSystemMessageGs::NoButton, qSInputKey::KEY_Return, false, "pause;"},
        {qCModalSystemMessageGs::NoButton, qSInputKey::KEY_Esc, false, "pause;"},
    };
    for (Case const& c : aCases)
    {
        m_oLog.m_s.clear();
        qCModalSystemMessageGs* const p = Push(c.m_eType);
        ASSERT_NE(p->GetWindow(), nullptr);
        // A key in the opening frames (the fade-in, 0.25 s) is ignored.
        Frame(c_fConsolesTestDt, {c.m_uKey});
        Frame(c_fConsolesTestDt);
        EXPECT_EQ(m_oStack.GetCount(), 1u);
        Frame(0.3125f);
        Frame(c_fConsolesTestDt, {c.m_uKey});
        Frame(c_fConsolesTestDt);
        std::string const sCase = std::to_string(c.m_eType) + " key " + std::to_string(c.m_uKey);
        if (c.m_bCloses)
        {
            // Closing lasts the fade-out, 0.25 s: four frames, the key's and the next before these.
            EXPECT_EQ(FramesToPop(), 2u) << sCase;
        }
        else
        {
            EXPECT_EQ(FramesToPop(), 40u) << sCase;
            ASSERT_EQ(m_oStack.GetCount(), 1u);
            EXPECT_EQ(m_oLog.m_s, c.m_szLog) << sCase;
            // Closed by code: the answer (false) still comes, once, at exit.
            m_oStack.PopAll(m_tFrame);
            EXPECT_EQ(m_oLog.m_s, std::string(c.m_szLog) + "no;resume;") << sCase;
            continue;
        }
        EXPECT_EQ(m_oLog.m_s, c.m_szLog) << sCase;
        EXPECT_EQ(m_pDesktop->GetFirstChild(), nullptr) << sCase;
    }
}

TEST_F(ModalSystemMessage, TextsAndTheKindOneLayout)
{
    qCModalSystemMessageGs* const p = Push(qCModalSystemMessageGs::OkOnly);
    qCUIWindow* const pWindow = p->GetWindow();
    ASSERT_NE(pWindow, nullptr);
    EXPECT_STREQ(pWindow->FindChildByIdentifierRecT<qCUILabel>("TITLE_LABEL"_qs)->m_sTitle.m_sz, "Title");
    EXPECT_STREQ(pWindow->FindChildByIdentifierRecT<qCUILabel>("SUBTITLE_LABEL"_qs)->m_sTitle.m_sz, "Sub");
    EXPECT_STREQ(pWindow->FindChildByIdentifierRecT<qCUILabel>("MESSAGE_LABEL"_qs)->m_sTitle.m_sz, "Text");
    qCUIWindow* const pOk = pWindow->FindChildByIdentifierRec("OK_FRAME"_qs);
    qCUIWindow* const pCancel = pWindow->FindChildByIdentifierRec("CANCEL_FRAME"_qs);
    EXPECT_EQ(pOk->GetPos().m_iX, (160 + 480) / 2);
    EXPECT_EQ(pOk->m_LastRect.m_i2TopLeft.m_iX, (160 + 480) / 2);
    EXPECT_FALSE(pCancel->IsVisible());
    // The OK button by mouse or code answers like the key.
    Frame(0.3125f);
    pWindow->FindChildByIdentifierRecT<qCUIGameButton>("OK_GAMEBUTTON"_qs)->ManualPress();
    FramesToPop();
    EXPECT_EQ(m_oLog.m_s, "pause;yes;resume;");
}

TEST_F(ModalSystemMessage, WithoutAScreenOrItsPiecesKeysStillAnswer)
{
    struct Case
    {
        char const* m_szLevel;   // null: not configured
        qCModalSystemMessageGs::EType m_eType;
        bool m_bBuilt;
        unsigned int m_uFramesToPop;
    } const aCases[] = {
        {nullptr, qCModalSystemMessageGs::OkCancel, false, 1u},   // 0.1 s after the key: its frame and one more
        // No labels, frames or buttons: texts and moves skipped; the root's
        // fade time, 0, closes it in the key's frame.
        {"Bare", qCModalSystemMessageGs::OkOnly, true, 0u},
        {"Bare", qCModalSystemMessageGs::NoButton, true, 40u},
    };
    for (Case const& c : aCases)
    {
        m_oLog.m_s.clear();
        if (c.m_szLevel)
            Configure(c.m_szLevel);
        else
            qCModalSystemMessageGs::ConfigureUi(nullptr, qCResourceRef(), nullptr, qCIntRect(),
                                                qCTCall1<bool>(&m_oLog, &qSAnswerLog::OnPause));
        EXPECT_EQ(qCModalSystemMessageGs::IsConfigured(), c.m_bBuilt);
        qCModalSystemMessageGs* const p = Push(c.m_eType);
        EXPECT_EQ(p->GetWindow() != nullptr, c.m_bBuilt);
        Frame(c_fConsolesTestDt, {qSInputKey::KEY_Return});
        EXPECT_EQ(FramesToPop(), c.m_uFramesToPop) << (c.m_szLevel ? c.m_szLevel : "none") << " " << c.m_eType;
        m_oStack.PopAll(m_tFrame);
        EXPECT_EQ(m_oLog.m_s, c.m_eType == qCModalSystemMessageGs::NoButton ? "pause;no;resume;" : "pause;yes;resume;");
    }
}

// Once closing, the box keeps the answer it closes with: a click on the
// fading OK button after cancel does not turn "no" into "yes".
TEST_F(ModalSystemMessage, AnAnswerGivenStaysTheAnswer)
{
    qCModalSystemMessageGs* const p = Push(qCModalSystemMessageGs::OkCancel);
    qCUIGameButton* const pOk = p->GetWindow()->FindChildByIdentifierRecT<qCUIGameButton>("OK_GAMEBUTTON"_qs);
    ASSERT_NE(pOk, nullptr);
    Frame(0.3125f);
    p->Cancel();
    Frame(c_fConsolesTestDt);
    pOk->ManualPress();
    EXPECT_EQ(FramesToPop(), 3u) << "the closing fade was not started again";
    EXPECT_EQ(m_oLog.m_s, "pause;no;resume;");
}

// A screen whose fade time is not a finite duration opens and closes at
// once: the box neither ignores its keys nor stays up (with the game paused).
// The text form refuses to store NaN and infinity: those are set on the
// built window, as a binary screen could give them.
TEST_F(ModalSystemMessage, AFadeTimeThatCannotRunDownCountsAsNone)
{
    struct Row
    {
        char const* m_szLevel;
        float m_fSetOnWindow;   // 0: as stored
    } const aRows[] = {{"NegativeFade", 0.0f}, {"Message", std::nanf("")}, {"Message", HUGE_VALF}};
    for (Row const& r : aRows)
    {
        m_oLog.m_s.clear();
        Configure(r.m_szLevel);
        qCModalSystemMessageGs* const p = Push(qCModalSystemMessageGs::OkCancel);
        ASSERT_NE(p->GetWindow(), nullptr) << r.m_szLevel;
        if (r.m_fSetOnWindow != 0.0f)
            p->GetWindow()->m_fFadeDuration = r.m_fSetOnWindow;
        Frame(0.3125f);
        Frame(c_fConsolesTestDt, {qSInputKey::KEY_Return});
        EXPECT_LE(FramesToPop(), 1u) << r.m_szLevel << " " << r.m_fSetOnWindow;
        m_oStack.PopAll(m_tFrame);
        EXPECT_EQ(m_oLog.m_s, "pause;yes;resume;") << r.m_szLevel << " " << r.m_fSetOnWindow;
    }
}
