// The HUD: its two screens and the heart and shield elements, the per-frame
// update from the profile, and the game engine's events.
#include "bridge/qCZ4Hud.h"

#include "Common/Engine/qGameScene.h"
#include "Common/Engine/qGameUiDesktop.h"
#include "Common/Engine/qUIGameInputDisplay.h"
#include "Common/Kernel/qStringFormat.h"
#include "Common/Math/qMatrix2.h"
#include "Common/Math/qVec2.h"
#include "Common/Render/qTexture.h"
#include "Common/Ui/qUIButton.h"
#include "Common/Ui/qUIGauge.h"
#include "Common/Ui/qUIPicture.h"
#include "Common/Ui/qUIWindow.h"
#include "bridge/qCZ4Game.h"
#include "bridge/qCZ4Profile.h"
#include "bridge/qIZ4FrontEndHost.h"
#include "bridge/qZ4GameInputDef.h"

// Finds the windows of a front and a back screen by identifier and keeps plain pointers to them,
// each of which may be null. Create builds the screens, registers this object as the HUD callback
// and resets it. Engine events then show or hide windows and store targets such as the fury ratio
// or the time left for a grade. Update reads the profile every frame, eases or counts down those
// stored values and writes them to the windows. Destroy drops the pointers and the life elements
// before the screens they point into, then unregisters the callback.
qIMPLEMENT_CLASS(qCZ4HudLifeElementGameUi);
qIMPLEMENT_CLASS(qCZ4Hud);

qCResourceRef const c_rrZ4FrontHudUiDescLevel("Ui"_qs, "InGame/FrontHudUiDesc.level.ot"_qs, nullptr);
qCResourceRef const c_rrZ4BackHudUiDescLevel("Ui"_qs, "InGame/BackHudUiDesc.level.ot"_qs, nullptr);
qCResourceRef const c_rrZ4HudHeartElementUiDescLevel("Ui"_qs, "InGame/HudHeartElementUiDesc.level.ot"_qs, nullptr);
qCResourceRef const c_rrZ4HudShieldElementUiDescLevel("Ui"_qs, "InGame/HudShieldElementUiDesc.level.ot"_qs, nullptr);

// One row per tip: the first number is how many hits follow, and the rest of the row past that
// count is unused padding. Row 0 has two hits, codes 0 and 3, which qZ4InputOfHit turns into jump
// and kick.
unsigned char const sg_uiR5TipsBonusHitsList[c_uZ4TipCount][7] = {
    {2, 0, 3, 0, 0, 0, 0}, {3, 3, 2, 1, 0, 0, 0}, {3, 3, 2, 0, 0, 0, 0}, {5, 3, 2, 4, 0, 1, 0},
    {4, 6, 3, 2, 1, 0, 0}, {4, 6, 3, 2, 0, 0, 0}, {6, 6, 3, 2, 4, 0, 1}, {1, 5, 0, 0, 0, 0, 0},
    {4, 0, 1, 2, 3, 0, 0}, {4, 0, 2, 0, 2, 0, 0}, {4, 0, 1, 3, 0, 0, 0}};

namespace
{
constexpr unsigned int c_uShieldCount = 3;
// Health and shield points are both counted in quarters, so one element shows 0 to 4 of them.
constexpr unsigned int c_uQuartersPerHeart = 4;
constexpr unsigned char c_ucFlameHit = 6;
constexpr float c_fFuryShown = 0.01f;
constexpr float c_fFurySpeed = 10.0f;                       // per second
// Below this a reward duration counts as none, which keeps Update from dividing by zero.
constexpr float c_fDurationEpsilon = 1e-7f;
qCColor const c_cTipCurrent(1.0f, 1.0f, 1.0f, 1.0f);
// Passed hits differ from coming ones only in alpha: both are the same grey, but a passed hit is
// also see-through.
qCColor const c_cTipPassed(0.4f, 0.4f, 0.4f, 0.4f);
qCColor const c_cTipComing(0.4f, 0.4f, 0.4f, 1.0f);

// Accepts null because a screen that failed to load, or that lacks an identifier, leaves its
// handle null. It differs from qZ4ShowNow only in the second argument of _SetVisible.
void qZ4Show(qCUIWindow* a_p, bool a_bShow)
{
    if (a_p)
        a_p->_SetVisible(a_bShow, false);
}

void qZ4ShowNow(qCUIWindow* a_p, bool a_bShow)
{
    if (a_p)
        a_p->_SetVisible(a_bShow, true);
}

bool qZ4IsVisible(qCUIWindow const* a_p)
{
    return a_p && a_p->IsVisible();
}

// a_rsScratch keeps its buffer from frame to frame: labels are written every frame.
void qZ4SetText(qCUIWindow* a_p, unsigned int a_uValue, char const* a_szFormat, qCTString<char>& a_rsScratch)
{
    if (!a_p)
        return;
    a_rsScratch.ReduceLength(0);
    qStringBlindFormat(a_rsScratch, a_szFormat, a_uValue);
    a_p->SetTitle(a_rsScratch);
}

void qZ4PlacePos(qCUIWindow* a_p, int a_iX, int a_iY)
{
    if (a_p)
        a_p->_SetPosition(qCInt2(a_iX, a_iY));
}

// The game input label of a tip's hit code (the flame code has none).
int qZ4InputOfHit(unsigned char a_ucCode)
{
    // Code 0 and any unlisted code fall through to jump. The flame code would too, so callers must
    // test for it first, as OnNewBonusTip does.
    switch (a_ucCode)
    {
    case 1: return qSZ4GameInputDef::HeroPunch;
    case 2: return qSZ4GameInputDef::HeroGrab;
    case 3: return qSZ4GameInputDef::HeroKick;
    case 4: return qSZ4GameInputDef::HeroSwitch;
    case 5: return qSZ4GameInputDef::AttackSnibbet;
    default: return qSZ4GameInputDef::HeroJump;
    }
}

template <class T>
T* qZ4Find(qCUIWindow const* a_pRoot, char const* a_szId)
{
    // A null root gives null, so a search inside a window that was itself not found needs no extra
    // check.
    return a_pRoot ? a_pRoot->FindChildByIdentifierRecT<T>(qCTStr<char>(a_szId)) : nullptr;
}

qCUIWindow* qZ4Find(qCUIWindow const* a_pRoot, char const* a_szId)
{
    return a_pRoot ? a_pRoot->FindChildByIdentifierRec(qCTStr<char>(a_szId)) : nullptr;
}
} // namespace

// ---- Life element --------------------------------------------------------------------

void qCZ4HudLifeElementGameUi::GameUiCreated(qCUIWindow& a_roWindow)
{
    // Five pictures stand for the values 0 to 4 quarters. One that is missing from the level stays
    // null and is skipped by Setup.
    for (unsigned int k = 0; k < 5; ++k)
    {
        qCTString<char> sId;
        qStringBlindFormat(sId, "LIFE_{0}_FRAME", k);
        m_apPictures[k] = a_roWindow.FindChildByIdentifierRec(sId);
    }
}

void qCZ4HudLifeElementGameUi::GameUiDestroying()
{
    for (qCUIWindow*& rp : m_apPictures)
        rp = nullptr;
}

void qCZ4HudLifeElementGameUi::Setup(unsigned int a_uCount)
{
    // Update calls this every frame, so the early return is what keeps the animation from
    // restarting while the value stands still.
    if (a_uCount == m_uShown)
        return;
    // The direction has to be read before m_uShown is overwritten: going from 2 to 4 plays the up
    // animation, from 3 to 1 the down one.
    qCTStr<char> const sAnim = m_uShown < a_uCount ? qZ4dAnims::LifeGaugeUp : qZ4dAnims::LifeGaugeDown;
    m_uShown = a_uCount;
    for (unsigned int k = 0; k < 5; ++k)
    {
        qCUIWindow* const p = m_apPictures[k];
        if (!p)
            continue;
        // Only the picture whose index equals the count is shown. A count above 4 would match none
        // and leave the element blank, so Update caps it.
        p->_SetVisible(k == a_uCount, false);
        if (k == a_uCount)
            p->PlayAnimation(sAnim, false);
    }
}

// ---- Screens -------------------------------------------------------------------------

qCZ4Hud::~qCZ4Hud()
{
    // Released here only when Destroy never ran (its lists are empty after it).
    for (qCZ4HudLifeElementGameUi* p : m_vpHearts)
        delete p;
    for (qCZ4HudLifeElementGameUi* p : m_vpShields)
        delete p;
}

void qCZ4Hud::Create(qCZ4Game& a_roGame)
{
    // Set before anything else because _NewLifeElement and AddHeartPoint give up while it is null.
    m_pGame = &a_roGame;
    // The disabled menu colour with its own alpha, used for ladder grades not yet reached.
    // _TintLadder reads it further down, so it must be ready by then.
    m_cUnreached = qCColor(c_cZ4Menu_Disabled.m_fR, c_cZ4Menu_Disabled.m_fG, c_cZ4Menu_Disabled.m_fB, c_fUnreachedAlpha);
    qCGameScene* const pScene = a_roGame.GetGameScene();
    qCGameUiDesktop* const pDesktop = a_roGame.GetGameDesktop();
    if (pScene && pDesktop)
    {
        qCIntRect const oRect = pDesktop->GetRootRect();
        if (qCUIWindow* const pLayer = pDesktop->GetGameUiLayer(qSZ4GameUiLayer::GetId(qSZ4GameUiLayer::InGameTopHud)))
            m_oFrontHolder.CreateGameUiFromLevel(*pScene, c_rrZ4FrontHudUiDescLevel, *pLayer, oRect);
        if (qCUIWindow* const pLayer = pDesktop->GetGameUiLayer(qSZ4GameUiLayer::GetId(qSZ4GameUiLayer::InGame)))
            m_oBackHolder.CreateGameUiFromLevel(*pScene, c_rrZ4BackHudUiDescLevel, *pLayer, oRect);
    }

    if (qCUIWindow const* const pFront = m_oFrontHolder.GetWindow())
    {
        m_pLifeFrame = qZ4Find(pFront, "LIFE_FRAME");
        if (m_pLifeFrame)
        {
            int iX = 0;
            // Shields are made first, side by side from x = 0. AddHeartPoint later moves them to
            // the right of the hearts. A shield that could not be created takes no room in the
            // row.
            for (unsigned int u = 0; u < c_uShieldCount; ++u)
                if (qCZ4HudLifeElementGameUi* const p = _NewLifeElement(c_rrZ4HudShieldElementUiDescLevel, iX))
                {
                    m_vpShields.AddParam(p);
                    iX += p->GetWindow()->GetWidth();
                }
            // One call adds every heart the profile asks for. Further passes only try again for
            // hearts that could not be created, and lay the shields out anew.
            for (unsigned int u = 0; u < a_roGame.GrabProfile().m_uLifeContainers; ++u)
                AddHeartPoint();
        }
        m_pHelmetLabel = qZ4Find<qCUILabel>(pFront, "HELMET_LABEL");
        m_pHelmetFrame = qZ4Find(pFront, "HELMET_FRAME");
        qZ4ShowNow(qZ4Find(pFront, "SLOW_BLACK_FADE_PICTURE"), false);
        qZ4ShowNow(qZ4Find(pFront, "FAST_BLACK_FADE_PICTURE"), false);
    }

    if (qCUIWindow const* const pBack = m_oBackHolder.GetWindow())
    {
        m_pLockFrame = qZ4Find(pBack, "LOCK_FRAME");
        m_pLockLabel = qZ4Find<qCUILabel>(pBack, "LOCK_LABEL");
        m_pPotionAnimated = qZ4Find(pBack, "POTION_ANIMATED");
        m_pPotionFrame = qZ4Find(pBack, "POTION_FRAME");
        m_pPotionGauge = qZ4Find<qCUIGauge>(pBack, "POTION_GAUGE");
        m_pSpamInputFrame = qZ4Find(pBack, "SPAM_INPUT_FRAME");
        m_pSpamInput = qZ4Find(pBack, "SPAM_INPUT");
        m_pComboGauge = qZ4Find<qCUIGauge>(pBack, "COMBO_GAUGE");
        m_apCurrentCombo[0] = qZ4Find(pBack, "CURRENT_COMBO_SPINNER");
        m_apCurrentCombo[1] = qZ4Find(pBack, "CURRENT_COMBO_MONOLITH");
        m_apCurrentCombo[2] = qZ4Find(pBack, "CURRENT_COMBO_SHIELD");
        if (m_pSpamInput)
            m_pSpamInput->PlayAnimation("SpamInput"_qs, true);
        qZ4ShowNow(m_pSpamInputFrame, false);
        m_pVideoBackground = qZ4Find(pBack, "VIDEO_BLACK_BCKGRND_PICTURE");
        // The black background may have been asked for before the screen existed; the stored flag
        // applies that request here.
        qZ4ShowNow(m_pVideoBackground, m_bScreenBlack);
        m_pColorization = qZ4Find<qCUIPicture>(pBack, "KAL_BLACK_BCKGRND_PICTURE");
        char const* const aszFlames[] = {"FLAME1_FRAME", "FLAME2_FRAME", "FLAME3_FRAME"};
        for (unsigned int u = 0; u < 3; ++u)
        {
            m_apFlameFrames[u] = qZ4Find(pBack, aszFlames[u]);
            // Each flame frame holds windows with these same two identifiers, so the search starts
            // at the frame and not at the screen's root.
            m_apFlamePictures[u] = qZ4Find(m_apFlameFrames[u], "FLAME_ANIM_PIC");
            m_apFlameGauges[u] = qZ4Find<qCUIGauge>(m_apFlameFrames[u], "FLAME_GAUGE");
        }
        m_pCanonAim = qZ4Find(pBack, "CANON_AIM");
        m_pTipFrame = qZ4Find(pBack, "BONUS_TIP_FRAME");
        m_pTipButton = qZ4Find(pBack, "BONUS_TIP_BUTTON");
        m_pTipSwitch = qZ4Find(pBack, "BONUS_TIP_SWITCH");
        m_pTipCorlan = qZ4Find(pBack, "BONUS_TIP_CORLAN");
        m_pTipGrummet = qZ4Find(pBack, "BONUS_TIP_GRUMMET");
        char const* const aszBonuses[] = {"BONUS_TIP_HEALTH", "BONUS_TIP_MULTIPLIER", "BONUS_TIP_SHIELD", "BONUS_TIP_POTION"};
        for (unsigned int u = 0; u < 4; ++u)
            m_apTipBonuses[u] = qZ4Find(pBack, aszBonuses[u]);
        m_apTipCombos[0] = qZ4Find(pBack, "BONUS_TIP_TORNADO");
        m_apTipCombos[1] = qZ4Find(pBack, "BONUS_TIP_MONOLITH");
        m_apTipCombos[2] = qZ4Find(pBack, "BONUS_TIP_SPHERE");
        // Keeps a reference to the logo's texture so that OnNewBonusTip can request it for flame
        // hits. It is emptied first, so a screen without the logo does not keep the reference of
        // an earlier one.
        m_oFlameTexture = qCResourceRef();
        if (qCUIPicture const* const pLogo = qZ4Find<qCUIPicture>(pBack, "FLAME_LOGO"))
            if (qCTexture const* const pTexture = pLogo->m_rTexture.Get())
                m_oFlameTexture = pTexture->ComputeResourceRef();
        // This window serves only as a measure: its width is the gap between two hits of a tip.
        qCUIWindow const* const pMargin = qZ4Find(pBack, "BONUS_TIP_BUTTON_MARGIN");
        m_iTipGap = pMargin ? pMargin->GetWidth() : 0;
        m_pTimerFrame = qZ4Find(pBack, "TIMER_FRAME");
        m_pTimerGauge = qZ4Find<qCUIGauge>(pBack, "TIMER_GAUGE");
        m_pGradeFrame = qZ4Find(pBack, "CHALLENGE_GRADE_FRAME");
        m_pCheckMark = qZ4Find(m_pGradeFrame, "CHEKMARK_PICTURE");
        qZ4ShowNow(m_pCheckMark, false);
        char const* const aszGrades[] = {"CHALLENGE_BRONZE_PICTURE", "CHALLENGE_SILVER_PICTURE", "CHALLENGE_GOLD_PICTURE"};
        char const* const aszLadder[] = {"CUR_GRADE_BRONZE_PICTURE", "CUR_GRADE_SILVER_PICTURE", "CUR_GRADE_GOLD_PICTURE"};
        for (unsigned int u = 0; u < qSZ4Grades::Count; ++u)
            m_apGrades[u] = qZ4Find(m_pGradeFrame, aszGrades[u]);
        m_pRewardLabel = qZ4Find<qCUILabel>(m_pGradeFrame, "CHALLENGE_REWARD_LABEL");
        m_pBaseFrame = qZ4Find(pBack, "CHALLENGE_BASE_FRAME");
        for (unsigned int u = 0; u < qSZ4Grades::Count; ++u)
            m_apLadder[u] = qZ4Find<qCUIPicture>(m_pBaseFrame, aszLadder[u]);
        qZ4ShowNow(m_pRewardLabel, false);
        for (qCUIWindow* p : m_apGrades)
            qZ4ShowNow(p, false);
        _TintLadder();
        qZ4ShowNow(m_pBaseFrame, false);
        qZ4ShowNow(m_pGradeFrame, false);
        m_pTitleLabel = qZ4Find(pBack, "CHALLENGE_TITLE_LABEL");
        qZ4ShowNow(m_pTitleLabel, false);
        m_apMultipliers[0] = qZ4Find(pBack, "MULTI_X3");
        m_apMultipliers[1] = qZ4Find(pBack, "MULTI_X6");
        m_apMultipliers[2] = qZ4Find(pBack, "MULTI_X9");
    }

    // Registered once all handles are looked up, and ResetHUD comes last because it works on those
    // handles.
    qCZ4HudBridge::SetHudCallback(this);
    static_cast<qIZ4HudCallback*>(this)->ResetHUD();
}

// Returns null when the game, scene, desktop or life frame is missing, or when the level cannot be
// built. Otherwise the caller owns the element and must store it in m_vpHearts or m_vpShields,
// which Destroy and the destructor empty.
qCZ4HudLifeElementGameUi* qCZ4Hud::_NewLifeElement(qCResourceRef const& a_roLevel, int a_iX)
{
    qCGameScene* const pScene = m_pGame ? m_pGame->GetGameScene() : nullptr;
    qCGameUiDesktop* const pDesktop = m_pGame ? m_pGame->GetGameDesktop() : nullptr;
    if (!pScene || !pDesktop || !m_pLifeFrame)
        return nullptr;
    qCZ4HudLifeElementGameUi* const p = new qCZ4HudLifeElementGameUi;
    if (!p->CreateGameUiFromLevel(*pScene, a_roLevel, *m_pLifeFrame, pDesktop->GetRootRect()))
    {
        delete p;
        return nullptr;
    }
    // Only x is chosen here; y stays as the level placed it.
    qZ4PlacePos(p->GetWindow(), a_iX, p->GetWindow()->GetPos().m_iY);
    return p;
}

void qCZ4Hud::AddHeartPoint()
{
    if (!m_pGame)
        return;
    // The target is the profile's container count, not one more heart, so repeated calls do no
    // harm. Hearts are only added: a lower count in the profile removes none.
    unsigned int const uContainers = m_pGame->GrabProfile().m_uLifeContainers;
    while (m_vpHearts.GetLength() < uContainers)
    {
        qCZ4HudLifeElementGameUi* const p = _NewLifeElement(c_rrZ4HudHeartElementUiDescLevel, 0);
        if (!p)
            break;                                          // no heart screen: none is tried again this frame
        // The list length is the new heart's index, so this must run before AddParam. With hearts
        // 40 wide, the third one lands at x = 80.
        qZ4PlacePos(p->GetWindow(), static_cast<int>(m_vpHearts.GetLength()) * p->GetWindow()->GetWidth(),
                    p->GetWindow()->GetPos().m_iY);
        m_vpHearts.AddParam(p);
    }
    _LayShields();
}

void qCZ4Hud::_LayShields()
{
    // Starts right after the last heart, taking the first heart's width for all of them: three
    // hearts 40 wide put the first shield at x = 120. Without hearts the shields start at 0.
    int iX = m_vpHearts.GetLength() ? static_cast<int>(m_vpHearts.GetLength()) * m_vpHearts[0]->GetWindow()->GetWidth() : 0;
    for (qCZ4HudLifeElementGameUi* p : m_vpShields)
    {
        qCUIWindow* const pWindow = p->GetWindow();
        qZ4PlacePos(pWindow, iX, pWindow->GetPos().m_iY);
        iX += pWindow->GetWidth();
    }
}

void qCZ4Hud::_TintLadder()
{
    for (qCUIPicture* p : m_apLadder)
        if (p)
        {
            // Puts the ladder back to its starting state, every grade unreached and hidden.
            // OnBaseChallengeLadderUp raises the tints and ShowBaseChallengeFrame shows the
            // pictures again.
            p->m_cTint = m_cUnreached;
            p->_SetVisible(false, true);
        }
}

void qCZ4Hud::Destroy()
{
    m_pVideoBackground = nullptr;
    m_pSpamInputFrame = nullptr;
    // Windows are hidden while their handles are still set; once a handle is null, the helper does
    // nothing.
    qZ4ShowNow(m_pCheckMark, false);
    m_pCheckMark = nullptr;
    for (qCUIWindow*& rp : m_apGrades)
    {
        qZ4ShowNow(rp, false);
        rp = nullptr;
    }
    _TintLadder();
    for (qCUIPicture*& rp : m_apLadder)
        rp = nullptr;
    m_pBaseFrame = nullptr;
    m_pLifeFrame = nullptr;
    m_pRewardLabel = nullptr;
    m_pHelmetLabel = nullptr;
    m_pHelmetFrame = nullptr;
    // The life elements were created inside the front screen's LIFE_FRAME, so they are taken down
    // before the front holder destroys that screen.
    for (qCTVector<qCZ4HudLifeElementGameUi*>* pv : {&m_vpHearts, &m_vpShields})
    {
        for (qCZ4HudLifeElementGameUi* p : *pv)
        {
            p->DestroyGameUi();
            delete p;
        }
        pv->Clear();
    }
    // Must come before _ForgetBack, which nulls the tip frame this call hides, and before the back
    // holder goes, because the hit windows are children of a window in that screen.
    ClearTipBonus();
    _ForgetBack();
    m_oBackHolder.DestroyGameUi();
    m_oFrontHolder.DestroyGameUi();
    // Clears the callback only while it still points here, so a HUD registered since then stays
    // connected.
    if (qCZ4HudBridge::GetHudCallback() == this)
        qCZ4HudBridge::SetHudCallback(nullptr);
    m_pGame = nullptr;
}

// Every handle into the screens, so that no call after Destroy reaches a
// window that went with them.
void qCZ4Hud::_ForgetBack()
{
    m_pLockFrame = m_pPotionAnimated = m_pPotionFrame = m_pSpamInput = nullptr;
    m_pLockLabel = m_pRewardLabel = nullptr;
    m_pPotionGauge = m_pComboGauge = m_pTimerGauge = nullptr;
    m_pColorization = nullptr;
    m_pCanonAim = m_pTipFrame = m_pTipButton = m_pTipSwitch = m_pTipCorlan = m_pTipGrummet = nullptr;
    m_pTimerFrame = m_pGradeFrame = m_pTitleLabel = nullptr;
    for (qCUIWindow** ap : {m_apCurrentCombo, m_apFlameFrames, m_apFlamePictures, m_apTipCombos, m_apMultipliers})
        for (unsigned int u = 0; u < 3; ++u)
            ap[u] = nullptr;
    // Kept apart from the loop above because gauges have another pointer type, and the bonuses
    // below because there are four of them, not three.
    for (qCUIGauge*& rp : m_apFlameGauges)
        rp = nullptr;
    for (qCUIWindow*& rp : m_apTipBonuses)
        rp = nullptr;
}

// ---- Frame ---------------------------------------------------------------------------

void qCZ4Hud::Update(qCZ4Profile const& a_roProfile, qSTime const& a_rt)
{
    // Lets a container gained during play show up on the next frame.
    if (m_vpHearts.GetLength() < a_roProfile.m_uLifeContainers)
        AddHeartPoint();
    // Health is handed out from the first heart on: 10 quarters over three hearts give 4, 4 and 2.
    // The test before subtracting keeps the unsigned rest from wrapping below zero.
    unsigned int uLeft = a_roProfile.m_uHealth;
    for (qCZ4HudLifeElementGameUi* p : m_vpHearts)
    {
        p->Setup(uLeft < c_uQuartersPerHeart ? uLeft : c_uQuartersPerHeart);
        uLeft = uLeft >= c_uQuartersPerHeart ? uLeft - c_uQuartersPerHeart : 0;
    }
    uLeft = a_roProfile.m_uShield;
    for (qCZ4HudLifeElementGameUi* p : m_vpShields)
    {
        p->Setup(uLeft < c_uQuartersPerHeart ? uLeft : c_uQuartersPerHeart);
        uLeft = uLeft >= c_uQuartersPerHeart ? uLeft - c_uQuartersPerHeart : 0;
    }

    if (m_pHelmetLabel && m_pHelmetFrame)
    {
        // The bounce plays only when the number changes, while the label is rewritten every frame.
        if (a_roProfile.m_uHelmets != m_uHelmetsShown)
        {
            m_uHelmetsShown = a_roProfile.m_uHelmets;
            m_pHelmetFrame->PlayAnimation("HelmetBounce"_qs, false);
        }
        qZ4SetText(m_pHelmetLabel, a_roProfile.m_uHelmets, "{0}", m_sScratch);
    }

    // The share of the way to the target covered in this frame. At 0.02 seconds it is 0.2, so a
    // move from 0 to 1 reads 0.2, then 0.36. The cap at 1 makes frames of 0.1 seconds or longer
    // land on the target instead of overshooting.
    float const k = c_fFurySpeed * a_rt.m_fDelta < 1.0f ? c_fFurySpeed * a_rt.m_fDelta : 1.0f;
    m_fFurySmoothed = (1.0f - k) * m_fFurySmoothed + k * m_fFuryTarget;
    // Only a visible gauge is touched. Once hidden here because the ratio is near zero, it stays
    // hidden until OnKNotifyPunchLevel shows it again.
    if (qCUIGauge* const pGauge = _FuryGauge(m_uPunchLevel); pGauge && pGauge->IsVisible())
    {
        pGauge->m_fPrimary = m_fFurySmoothed;
        pGauge->_SetVisible(m_fFuryTarget > c_fFuryShown && m_fFurySmoothed > c_fFuryShown, false);
    }

    unsigned int const auMultipliers[] = {3, 6, 9};
    for (unsigned int u = 0; u < 3; ++u)
        qZ4Show(m_apMultipliers[u], a_roProfile.m_uComboMultiplier == auMultipliers[u]);

    // With no grade on display the frame is put away and Update ends here, so code that must run
    // every frame belongs above this test.
    if (!(m_fGradeRemaining > 0.0f))
    {
        HideChallengeEventFrame();
        return;
    }
    // Clamped to exactly zero, which the equality test further down relies on to run the closing
    // step once.
    m_fGradeRemaining = m_fGradeRemaining - a_rt.m_fDelta > 0.0f ? m_fGradeRemaining - a_rt.m_fDelta : 0.0f;
    if (m_fRewardDuration > c_fDurationEpsilon)
    {
        // The reward counts down with the time left: 500 over 4 seconds reads 125 when 1 second
        // remains. The fraction is cut off.
        float const fShown = static_cast<float>(m_uRewardAmount) * m_fGradeRemaining / m_fRewardDuration;
        qZ4SetText(m_pRewardLabel, static_cast<unsigned int>(fShown), "{0}", m_sScratch);
    }
    // The remaining time falls, so the check mark appears in the last part of the display, at the
    // point set when the grade was shown.
    if (m_fGradeRemaining <= m_fCheckMarkTime && m_pCheckMark && !m_pCheckMark->IsVisible())
        qZ4Show(m_pCheckMark, true);
    if (m_fGradeRemaining == 0.0f)
    {
        qZ4Show(m_pCheckMark, false);
        qZ4Show(m_pRewardLabel, false);
        // Cleared so that a later grade without a reward does not write to the label. The grade
        // frame itself is hidden by the next Update, through HideChallengeEventFrame.
        m_fRewardDuration = 0.0f;
        for (qCUIWindow* p : m_apGrades)
            qZ4Show(p, false);
    }
}

qCUIGauge* qCZ4Hud::_FuryGauge(unsigned int a_uLevel) const
{
    // Levels 0 to 2 use the gauge of the same index. At level 3 all three flame pictures are lit
    // and no gauge is left to fill, so callers must accept null.
    switch (a_uLevel)
    {
    case 1: return m_apFlameGauges[1];
    case 2: return m_apFlameGauges[2];
    case 3: return nullptr;
    default: return m_apFlameGauges[0];
    }
}

// ---- Owners' operations --------------------------------------------------------------

void qCZ4Hud::SetScreenBlackAtFirstFrameAndNow()
{
    // The flag serves a Create that has yet to run, the call below a screen that already exists.
    m_bScreenBlack = true;
    qZ4ShowNow(m_pVideoBackground, true);
}

void qCZ4Hud::SetFrontVisible(bool a_bVisible)
{
    m_oFrontHolder.SetVisibleRightNow(a_bVisible);
}

void qCZ4Hud::ActiveVideoBackground()
{
    qZ4ShowNow(m_pVideoBackground, true);
    m_oFrontHolder.SetVisibleRightNow(false);
}

void qCZ4Hud::DeactiveVideoBackground()
{
    qZ4ShowNow(m_pVideoBackground, false);
    m_oFrontHolder.SetVisibleRightNow(true);
}

void qCZ4Hud::OnHidePotion()
{
    // Acts only on a visible potion, so the flag set below means that this call hid it.
    // OnShowPotion relies on that to leave a potion hidden for another reason alone.
    if (!qZ4IsVisible(m_pPotionFrame))
        return;
    m_bPotionHiddenByBands = true;
    qZ4FrontEnd::StopPotionSounds();
    static_cast<qIZ4HudCallback*>(this)->OnKHidePotion();
    qZ4Show(m_pSpamInputFrame, false);
}

void qCZ4Hud::OnShowPotion()
{
    if (m_pPotionFrame && !m_pPotionFrame->IsVisible() && m_bPotionHiddenByBands)
        static_cast<qIZ4HudCallback*>(this)->OnKShowPotion();
    // Dropped whether or not the potion was shown, so one hide allows at most one restore.
    m_bPotionHiddenByBands = false;
}

void qCZ4Hud::OnShowSpamInput()
{
    qZ4Show(m_pSpamInputFrame, true);
    UpdateComboGauge(0.0f);
}

void qCZ4Hud::OnHideSpamInput()
{
    qZ4Show(m_pSpamInputFrame, false);
}

void qCZ4Hud::OnBaseChallengeInit()
{
    // Makes the next OnKShowChallengeTimer show the ladder. That call clears the flag, so later
    // timers show no ladder until this runs again.
    m_bShowLadder = true;
    for (qCUIPicture* p : m_apLadder)
        if (p)
            p->m_cTint = m_cUnreached;
}

void qCZ4Hud::OnBaseChallengeLadderUp(qSZ4Grades::EType a_eGrade)
{
    for (unsigned int u = 0; u < qSZ4Grades::Count; ++u)
        if (m_apLadder[u])
            m_apLadder[u]->m_cTint = static_cast<int>(u) <= static_cast<int>(a_eGrade) ? qColors::White : m_cUnreached;
}

void qCZ4Hud::ShowBaseChallengeFrame()
{
    qZ4Show(m_pBaseFrame, true);
    qZ4Show(m_pTitleLabel, true);
    for (qCUIPicture* p : m_apLadder)
        qZ4Show(p, true);
}

void qCZ4Hud::HideBaseChallengeFrame()
{
    qZ4Show(m_pBaseFrame, false);
    qZ4Show(m_pTitleLabel, false);
    for (qCUIPicture* p : m_apLadder)
        qZ4Show(p, false);
}

void qCZ4Hud::DisplayChallengeNewGrade(qSZ4Grades::EType a_eGrade, float a_fDuration)
{
    qZ4ShowNow(m_pGradeFrame, true);
    // A visible reward label means a reward is counting down. A plain grade must not replace its
    // picture or restart its time.
    if (qZ4IsVisible(m_pRewardLabel))
        return;
    // The unsigned cast turns a negative grade into a large number, so one test guards both ends
    // of the array.
    if (static_cast<unsigned int>(a_eGrade) < qSZ4Grades::Count)
        qZ4Show(m_apGrades[a_eGrade], true);
    m_fGradeRemaining = a_fDuration;
    m_fCheckMarkTime = c_fCheckMarkPart * a_fDuration;
}

void qCZ4Hud::DisplayChallengeReward(qSZ4Grades::EType a_eGrade, float a_fDuration, bool, unsigned int a_uAmount)
{
    qZ4ShowNow(m_pGradeFrame, true);
    if (static_cast<unsigned int>(a_eGrade) < qSZ4Grades::Count)
        qZ4Show(m_apGrades[a_eGrade], true);
    m_fGradeRemaining = a_fDuration;
    m_fCheckMarkTime = c_fCheckMarkPart * a_fDuration;
    qZ4Show(m_pRewardLabel, true);
    qZ4SetText(m_pRewardLabel, a_uAmount, "{0}", m_sScratch);
    m_uRewardAmount = a_uAmount;
    // Equal to the remaining time at this moment, so the countdown in Update starts at the full
    // amount.
    m_fRewardDuration = a_fDuration;
}

void qCZ4Hud::HideChallengeEventFrame()
{
    // Update calls this on every frame without a grade; the frame's visibility shows whether there
    // is anything left to hide.
    if (!qZ4IsVisible(m_pGradeFrame))
        return;
    for (qCUIWindow* p : m_apGrades)
        qZ4Show(p, false);
    qZ4Show(m_pRewardLabel, false);
    qZ4Show(m_pCheckMark, false);
    qZ4Show(m_pGradeFrame, false);
}

bool qCZ4Hud::IsAnActiveChallenge() const
{
    // The timer frame's visibility is the only record of a running challenge, so without the back
    // screen the answer is false.
    return qZ4IsVisible(m_pTimerFrame);
}

// ---- The game engine's events --------------------------------------------------------

void qCZ4Hud::OnKHideLock()
{
    qZ4Show(m_pLockFrame, false);
}

void qCZ4Hud::OnKShowLock()
{
    qZ4Show(m_pLockFrame, true);
}

void qCZ4Hud::OnKRefreshLockValue(unsigned int a_uValue)
{
    qZ4SetText(m_pLockLabel, a_uValue, "X {0}", m_sScratch);
}

void qCZ4Hud::OnKShowChallengeTimer()
{
    qZ4Show(m_pTimerFrame, true);
    if (m_bShowLadder)
    {
        ShowBaseChallengeFrame();
        m_bShowLadder = false;
    }
}

void qCZ4Hud::OnKHideChallengeTimer()
{
    qZ4Show(m_pTimerFrame, false);
    HideBaseChallengeFrame();
}

void qCZ4Hud::OnKChallengeTimerUpdate(float a_fRatio)
{
    if (m_pTimerGauge)
        m_pTimerGauge->m_fPrimary = a_fRatio;
}

void qCZ4Hud::OnKNotifyPunchLevel(unsigned int a_uLevel, float a_fRatio)
{
    // Stays 0 without a game, in which case the loop below shows no gauge.
    unsigned int uMax = 0;
    if (m_pGame)
    {
        qCZ4Profile& roProfile = m_pGame->GrabProfile();
        uMax = roProfile.m_uMaxPunchLevel;
        roProfile.m_uPunchLevel = a_uLevel;
    }
    m_uPunchLevel = a_uLevel;
    for (unsigned int u = 0; u < 3; ++u)
    {
        // Pictures stand for levels reached, the gauge for the one being filled. Level 2 lights
        // the first two pictures and shows the third gauge, provided the profile's maximum is at
        // least 3.
        qZ4Show(m_apFlamePictures[u], a_uLevel >= u + 1);
        qZ4Show(m_apFlameGauges[u], a_uLevel == u && uMax > u);
    }
    // Update eases the primary value towards this target, while the secondary value below jumps to
    // it at once.
    m_fFuryTarget = a_fRatio;
    if (qCUIGauge* const pGauge = _FuryGauge(a_uLevel))
        pGauge->m_fSecondary = a_fRatio;
}

void qCZ4Hud::OnKHidePotion()
{
    qZ4Show(m_pPotionFrame, false);
    if (m_pPotionAnimated)
        m_pPotionAnimated->StopAnimation();
    qZ4FrontEnd::SetTribalPotionInPause(true);
}

void qCZ4Hud::OnKShowPotion()
{
    qZ4Show(m_pPotionFrame, true);
    if (m_pPotionAnimated)
        m_pPotionAnimated->PlayAnimation("PotionActiveLoop"_qs, true);
    qZ4FrontEnd::SetTribalPotionInPause(false);
}

void qCZ4Hud::OnKUpdatePotionRatio(float a_fRatio)
{
    // Both values move together here, without the easing that the fury gauge gets.
    if (m_pPotionGauge)
        m_pPotionGauge->m_fPrimary = m_pPotionGauge->m_fSecondary = a_fRatio;
}

void qCZ4Hud::OnKHideCanonAim()
{
    qZ4Show(m_pCanonAim, false);
}

void qCZ4Hud::OnKShowCanonAim()
{
    qZ4Show(m_pCanonAim, true);
}

void qCZ4Hud::OnKUpdatePosCanonAim(float a_fX, float a_fY)
{
    if (!m_pCanonAim || !m_pCanonAim->m_pParent)
        return;
    qCVec2 const v2Pos(a_fX, a_fY);
    qCInt2 const& i2Size = m_pCanonAim->m_pParent->GetSize();
    // The position is a fraction of the parent's size with 0.5 as the centre. In a parent 1280
    // wide, x = 0.75 moves the aim 320 to the right. The offset goes into the animation matrix and
    // leaves the window's own position alone.
    m_pCanonAim->m_m2Anim = qCMatrix2(1.0f, 0.0f, 0.0f, 1.0f, (v2Pos.m_fX - 0.5f) * static_cast<float>(i2Size.m_iX),
                                      (v2Pos.m_fY - 0.5f) * static_cast<float>(i2Size.m_iY));
}

void qCZ4Hud::OnNewBonusTip(unsigned char a_ucTip, unsigned int a_uHero, unsigned int a_uBonus)
{
    // Runs before the range check, so an invalid tip still removes the one on display.
    ClearTipBonus();
    if (a_ucTip >= c_uZ4TipCount)
        return;
    qZ4Show(m_pTipFrame, true);
    m_uTip = a_ucTip;
    unsigned char const* const pucRow = sg_uiR5TipsBonusHitsList[a_ucTip];
    if (m_pTipButton)
        for (unsigned int u = 0; u < pucRow[0]; ++u)
        {
            unsigned char const ucCode = pucRow[1 + u];
            qCUIWindow* pHit = nullptr;
            if (ucCode == c_ucFlameHit)
            {
                qCUIPicture* const p = new qCUIPicture;
                qCTResourcePtr<qCTexture> const rTexture =
                    qCTexture::Request(m_oFlameTexture, g_oTextureLibrary.GetDefaultRscRequest());
                p->SetTexture(rTexture.Get());
                pHit = p;
            }
            else
            {
                qCUIGameInputDisplay* const p = new qCUIGameInputDisplay;
                p->SetInputId(qSZ4GameInputDef::GetLabel(qZ4InputOfHit(ucCode)));
                if (m_pTipSwitch)
                    p->SetFont(m_pTipSwitch->GetFont());
                pHit = p;
            }
            m_vpTipHits.AddParam(pHit);
            // As children of the tip button the hits appear and vanish with it. They are also kept
            // in m_vpTipHits, for placing them and for deleting them in ClearTipBonus.
            m_pTipButton->AddChild(*pHit);
            pHit->SetSize(m_pTipButton->GetWidth(), m_pTipButton->GetHeight(), true);
            pHit->_SetVisible(true, false);
        }
    m_uTipHit = 0;
    UpdateInputTipPos();
    m_uTipHero = a_uHero;
    // UpdateInputTipPos has already run this once, but with the hero of the previous tip. It is
    // repeated now that the new one is stored.
    static_cast<qIZ4HudCallback*>(this)->OnPlayerSwitch();
    for (unsigned int u = 0; u < 4; ++u)
        qZ4Show(m_apTipBonuses[u], a_uBonus == u);
    for (unsigned int u = 0; u < 3; ++u)
        qZ4Show(m_apTipCombos[u], a_ucTip == 8 + u);
    if (m_pTipGrummet)
        m_pTipGrummet->BringToFront();
    if (m_pTipCorlan)
        m_pTipCorlan->BringToFront();
}

void qCZ4Hud::OnSuccessBonusTip()
{
    ClearTipBonus();
}

void qCZ4Hud::OnFailureBonusTip()
{
    ClearTipBonus();
}

void qCZ4Hud::OnUpdateCurrentBonusTip(unsigned char a_ucHit)
{
    m_uTipHit = a_ucHit;
    UpdateInputTipPos();
}

void qCZ4Hud::UpdateInputTipPos()
{
    // Hits sit one button width plus the gap apart: a width of 48 and a gap of 8 give x = 0, 56
    // and 112.
    int const iStep = (m_pTipButton ? m_pTipButton->GetWidth() : 0) + m_iTipGap;
    for (unsigned int u = 0; u < m_vpTipHits.GetLength(); ++u)
    {
        qCUIWindow* const p = m_vpTipHits[u];
        qZ4PlacePos(p, static_cast<int>(u) * iStep, 0);
        qCColor const& c = u == m_uTipHit ? c_cTipCurrent : (u < m_uTipHit ? c_cTipPassed : c_cTipComing);
        // A flame hit is a picture and takes the colour as its tint; input displays take it as
        // text colour.
        if (qCUIPicture* const pPicture = dynamic_cast<qCUIPicture*>(p))
            pPicture->m_cTint = c;
        else
            p->SetTextColor(c);
    }
    // The current hit also decides whether the buttons or the switch hint is shown, so that choice
    // is made again after each step.
    static_cast<qIZ4HudCallback*>(this)->OnPlayerSwitch();
}

void qCZ4Hud::OnPlayerSwitch()
{
    int const iLeader = qZ4FrontEnd::GetHeroLeader();
    if (iLeader < 0)
        return;
    // Hero 0 or 1 must be the leader, while 2 accepts either. Tips 3 and 6 are the rows that
    // contain a hero switch, so from their fourth hit on the buttons stay up whoever leads.
    bool const bRightLeads = (iLeader == 0 && m_uTipHero == 0) || (iLeader == 1 && m_uTipHero == 1) || m_uTipHero == 2 ||
                             (m_uTipHit > 2 && (m_uTip == 3 || m_uTip == 6));
    if (bRightLeads)
    {
        qZ4Show(m_pTipCorlan, false);
        qZ4Show(m_pTipGrummet, false);
        qZ4Show(m_pTipSwitch, false);
        qZ4Show(m_pTipButton, true);
    }
    else
    {
        // Only 0 and 1 arrive here with a meaning: 0 shows the first window and hides the second,
        // 1 does the reverse.
        qZ4Show(m_pTipCorlan, (m_uTipHero & 1u) == 0);
        qZ4Show(m_pTipGrummet, ((m_uTipHero + 1) & 2u) != 0);
        qZ4Show(m_pTipSwitch, true);
        qZ4Show(m_pTipButton, false);
    }
}

void qCZ4Hud::ClearTipBonus()
{
    qZ4Show(m_pTipFrame, false);
    // The list is emptied straight after the windows are deleted, so that UpdateInputTipPos cannot
    // reach them.
    for (qCUIWindow* p : m_vpTipHits)
        p->DestroyAndDelete();
    m_vpTipHits.Clear();
}

void qCZ4Hud::ResetHUD()
{
    // Target and smoothed value are zeroed together; otherwise the gauge would go on easing from
    // the old ratio.
    m_fFuryTarget = m_fFurySmoothed = 0.0f;
    for (qCUIGauge* p : m_apFlameGauges)
        if (p)
        {
            p->m_fPrimary = p->m_fSecondary = 0.0f;
            p->_SetVisible(false, false);
        }
    qZ4Show(m_pCanonAim, false);
    qZ4Show(m_pPotionFrame, false);
    ClearTipBonus();
    // ClearTipBonus hides the same frame, but with the other visibility argument.
    qZ4ShowNow(m_pTipFrame, false);
    qZ4ShowNow(m_pCheckMark, false);
    for (qCUIWindow* p : m_apGrades)
        qZ4ShowNow(p, false);
    _TintLadder();
    qZ4ShowNow(m_pTitleLabel, false);
    qZ4ShowNow(m_pBaseFrame, false);
}

void qCZ4Hud::UpdateComboGauge(float a_fRatio)
{
    if (m_pComboGauge)
        m_pComboGauge->m_fPrimary = a_fRatio;
}

void qCZ4Hud::SetCurrentCombo(ER5Combos a_eCombo)
{
    for (unsigned int u = 0; u < 3; ++u)
        qZ4Show(m_apCurrentCombo[u], static_cast<unsigned int>(a_eCombo) == u);
}

void qCZ4Hud::UpdateScreenColorization(CColor a_c)
{
    if (m_pColorization)
        m_pColorization->m_cTint = C2C(a_c);
}
