// Test support (never in the program): the HUD's four screens as the level
// writer stores them, every element the HUD looks up in place; a_sWithout
// names one element left out (renamed), for the missing-element tests. Beside
// them the message-box screen as the picture and the benchmark lay it out.
#pragma once

#include "Common/Engine/q2dWindowDesc_testutil.h"
#include "Common/Engine/qUIGameInputDisplay.h"
#include "Common/Ui/q2dGaugeDesc.h"
#include "Common/Ui/q2dLabelDesc.h"

#include <functional>
#include <string>
#include <vector>

namespace qZ4HudTest
{
using qTNamed = std::function<char const*(char const*)>;

// Adds a plain element under a_roParent and gives it a rectangle. Position and size are fractions
// of the parent, so an element at 0,0 with size 1,1 covers it exactly. The name goes through
// a_rNamed first, so a left-out element is still created and returned, only under another name,
// and callers can hang children on it as usual.
inline qC2dElementDesc* HudAdd(qC2dElementDesc& a_roParent, qTNamed const& a_rNamed, char const* a_sz, float a_fX, float a_fY,
                     float a_fW, float a_fH)
{
    qC2dElementDesc* const p = WindowDescTestAdd<qC2dElementDesc>(a_roParent, a_rNamed(a_sz));
    p->m_oPos.SetPosX(a_fX);
    p->m_oPos.SetPosY(a_fY);
    p->m_fSizeX = a_fW;
    p->m_fSizeY = a_fH;
    return p;
}

// Counterpart of HudAdd for elements whose type matters more than their place: T picks the
// description class, and position and size keep their defaults unless the caller sets them through
// the returned pointer.
template <class T>
T* AddT(qC2dElementDesc& a_roParent, qTNamed const& a_rNamed, char const* a_sz)
{
    return WindowDescTestAdd<T>(a_roParent, a_rNamed(a_sz));
}

// The four screens; a_sWithout names one element left out of them.
inline std::vector<qSWindowDescTestLevel> HudLevels(std::string const& a_sWithout)
{
    // Holds its own copy of a_sWithout because the builders below keep Named and run after
    // HudLevels has returned. A name that matches nothing leaves the screens complete. Only the
    // matching element is renamed: leaving out POTION_FRAME still builds POTION_ANIMATED and
    // POTION_GAUGE beneath it. A name used in several places, such as LIFE_0_FRAME on the heart
    // and shield screens, is left out in all of them.
    qTNamed const Named = [a_sWithout](char const* sz) { return a_sWithout == sz ? "LEFT_OUT" : sz; };
    // Makes the builder shared by the heart and shield screens, which differ only in object name
    // and root width. a_szGo is kept as a bare pointer, so it must outlive the builder; the string
    // literals passed below do.
    auto const Life = [Named](char const* a_szGo, float a_fWidth)
    {
        return [Named, a_szGo, a_fWidth](qCGameLevel& l)
        {
            qC2dWindowDescGo& ro = WindowDescTestAddGo(l, a_szGo, "LIFE_ROOT");
            ro.m_oRootElement.m_fSizeX = a_fWidth;
            ro.m_oRootElement.m_fSizeY = 0.8f;
            // Each picture covers its element but for a gap on the right and below.
            for (unsigned int k = 0; k < 5; ++k)
                if (qC2dElementDesc* const p =
                        AddT<qC2dPictureDesc>(ro.m_oRootElement, Named, ("LIFE_" + std::to_string(k) + "_FRAME").c_str()))
                    p->m_fSizeX = p->m_fSizeY = 0.8f;
        };
    };
    return {
        {"InGame/FrontHudUiDesc",
         [Named](qCGameLevel& l)
         {
             // Root names skip Named here and in the other screens, so a_sWithout cannot take out
             // a root.
             qC2dWindowDescGo& ro = WindowDescTestAddGo(l, "FrontHudDesc", "FRONT_ROOT");
             HudAdd(ro.m_oRootElement, Named, "LIFE_FRAME", 0.0f, 0.0f, 1.0f, 0.2f);
             // Takes the right-hand quarter of the screen (0.75 + 0.25 = 1) and overlaps
             // LIFE_FRAME, which spans the full width at the same height.
             qC2dElementDesc* const pHelmet = HudAdd(ro.m_oRootElement, Named, "HELMET_FRAME", 0.75f, 0.0f, 0.25f, 0.2f);
             // Over the whole frame: an element's position defaults to its parent's centre.
             if (qC2dLabelDesc* const pLabel = AddT<qC2dLabelDesc>(*pHelmet, Named, "HELMET_LABEL"))
             {
                 pLabel->m_oPos.SetPosX(0.0f);
                 pLabel->m_oPos.SetPosY(0.0f);
                 pLabel->m_fSizeX = pLabel->m_fSizeY = 1.0f;
                 pLabel->m_oTextStyle.m_fSize = 0.1f;
             }
             AddT<qC2dPictureDesc>(ro.m_oRootElement, Named, "SLOW_BLACK_FADE_PICTURE");
             AddT<qC2dPictureDesc>(ro.m_oRootElement, Named, "FAST_BLACK_FADE_PICTURE");
         }},
        {"InGame/BackHudUiDesc",
         [Named](qCGameLevel& l)
         {
             qC2dWindowDescGo& ro = WindowDescTestAddGo(l, "BackHudDesc", "BACK_ROOT");
             qC2dElementDesc& r = ro.m_oRootElement;
             AddT<qC2dElementDesc>(r, Named, "LOCK_FRAME");
             AddT<qC2dLabelDesc>(r, Named, "LOCK_LABEL");
             qC2dElementDesc* const pPotion = AddT<qC2dElementDesc>(r, Named, "POTION_FRAME");
             AddT<qC2dElementDesc>(*pPotion, Named, "POTION_ANIMATED");
             AddT<qCUIGaugeDesc>(*pPotion, Named, "POTION_GAUGE");
             qC2dElementDesc* const pSpam = AddT<qC2dElementDesc>(r, Named, "SPAM_INPUT_FRAME");
             AddT<qCUIGameInputDisplayDesc>(*pSpam, Named, "SPAM_INPUT");
             AddT<qCUIGaugeDesc>(r, Named, "COMBO_GAUGE");
             for (char const* sz : {"CURRENT_COMBO_SPINNER", "CURRENT_COMBO_MONOLITH", "CURRENT_COMBO_SHIELD",
                                    "VIDEO_BLACK_BCKGRND_PICTURE", "KAL_BLACK_BCKGRND_PICTURE"})
                 AddT<qC2dPictureDesc>(r, Named, sz);
             // The three flames reuse the same child names, so a child is told apart only by the
             // frame it sits in, and leaving out FLAME_GAUGE removes it from all three.
             for (char const* sz : {"FLAME1_FRAME", "FLAME2_FRAME", "FLAME3_FRAME"})
             {
                 qC2dElementDesc* const pFlame = AddT<qC2dElementDesc>(r, Named, sz);
                 AddT<qC2dElementDesc>(*pFlame, Named, "FLAME_ANIM_PIC");
                 AddT<qCUIGaugeDesc>(*pFlame, Named, "FLAME_GAUGE");
             }
             // Centred on both axes: 0.4 plus half of 0.2 is 0.5.
             HudAdd(r, Named, "CANON_AIM", 0.4f, 0.4f, 0.2f, 0.2f);
             // Fills the lower half of the screen; its children's fractions are of that half, so
             // the button's height of 0.2 comes to 0.1 of the root.
             qC2dElementDesc* const pTip = HudAdd(r, Named, "BONUS_TIP_FRAME", 0.0f, 0.5f, 1.0f, 0.5f);
             HudAdd(*pTip, Named, "BONUS_TIP_BUTTON", 0.0f, 0.0f, 0.1f, 0.2f);
             // A quarter of the button's width (0.025 against 0.1), placed lower than the button,
             // which ends at 0.2.
             HudAdd(*pTip, Named, "BONUS_TIP_BUTTON_MARGIN", 0.0f, 0.5f, 0.025f, 0.1f);
             AddT<qC2dLabelDesc>(*pTip, Named, "BONUS_TIP_SWITCH");
             for (char const* sz : {"BONUS_TIP_CORLAN", "BONUS_TIP_GRUMMET", "BONUS_TIP_HEALTH", "BONUS_TIP_MULTIPLIER",
                                    "BONUS_TIP_SHIELD", "BONUS_TIP_POTION", "BONUS_TIP_SPHERE", "BONUS_TIP_MONOLITH",
                                    "BONUS_TIP_TORNADO", "FLAME_LOGO"})
                 AddT<qC2dPictureDesc>(*pTip, Named, sz);
             qC2dElementDesc* const pTimer = AddT<qC2dElementDesc>(r, Named, "TIMER_FRAME");
             AddT<qCUIGaugeDesc>(*pTimer, Named, "TIMER_GAUGE");
             // Centred across (0.4 to 0.6) and reaching from 0.6 to 0.9 down, so it lies over part
             // of BONUS_TIP_FRAME.
             qC2dElementDesc* const pGrade = HudAdd(r, Named, "CHALLENGE_GRADE_FRAME", 0.4f, 0.6f, 0.2f, 0.3f);
             for (char const* sz : {"CHEKMARK_PICTURE", "CHALLENGE_BRONZE_PICTURE", "CHALLENGE_SILVER_PICTURE",
                                    "CHALLENGE_GOLD_PICTURE"})
                 AddT<qC2dPictureDesc>(*pGrade, Named, sz);
             AddT<qC2dLabelDesc>(*pGrade, Named, "CHALLENGE_REWARD_LABEL");
             qC2dElementDesc* const pBase = AddT<qC2dElementDesc>(r, Named, "CHALLENGE_BASE_FRAME");
             for (char const* sz : {"CUR_GRADE_BRONZE_PICTURE", "CUR_GRADE_SILVER_PICTURE", "CUR_GRADE_GOLD_PICTURE"})
                 AddT<qC2dPictureDesc>(*pBase, Named, sz);
             AddT<qC2dLabelDesc>(r, Named, "CHALLENGE_TITLE_LABEL");
             for (char const* sz : {"MULTI_X3", "MULTI_X6", "MULTI_X9"})
                 AddT<qC2dPictureDesc>(r, Named, sz);
         }},
        {"InGame/HudHeartElementUiDesc", Life("HeartDesc", 0.1f)},
        {"InGame/HudShieldElementUiDesc", Life("ShieldDesc", 0.05f)}};
}

// The message-box screen: the subtitle box across the upper middle with its
// left-aligned label covering it, the helmet notice's box and label, and the
// input display the text icons take as their style; both boxes hidden.
inline qSWindowDescTestLevel MessageBoxLevel()
{
    return {"InGame/MessageBoxHudUiDesc", [](qCGameLevel& l)
            {
                // Passes names through unchanged: this screen has no left-out variant, but HudAdd
                // and AddT still want a naming function.
                qTNamed const Named = [](char const* sz) { return sz; };
                qC2dWindowDescGo& ro = WindowDescTestAddGo(l, "MessageBoxHudDesc", "MSG_ROOT");
                // Each row pairs a box with its label, and afY gives that box's top by the same
                // index. Another box needs an entry in both arrays and a higher loop bound.
                char const* const aszBoxes[][2] = {{"MSG_SUBTITLE", "MSG_SUBTITLE_TEXT"}, {"MSG_CASQUE", "MSG_CASQUE_TEXT"}};
                float const afY[] = {0.35f, 0.75f};
                for (unsigned int u = 0; u < 2; ++u)
                {
                    // Leaves a margin of 0.05 on either side (0.05 + 0.9 = 0.95). The boxes span
                    // 0.35 to 0.55 and 0.75 to 0.95 down, so they do not overlap.
                    qC2dElementDesc* const pBox = HudAdd(ro.m_oRootElement, Named, aszBoxes[u][0], 0.05f, afY[u], 0.9f, 0.2f);
                    // Only the box's flag is cleared; the label's own flag keeps its default.
                    pBox->m_bVisible = false;
                    qC2dLabelDesc* const pText = AddT<qC2dLabelDesc>(*pBox, Named, aszBoxes[u][1]);
                    pText->m_oPos.SetPosX(0.0f);
                    pText->m_oPos.SetPosY(0.0f);
                    pText->m_fSizeX = pText->m_fSizeY = 1.0f;
                    pText->m_oTextStyle.m_fSize = 0.12f;
                    pText->m_oTextStyle.m_uHAlign = 0;
                }
                // Sits under the root beside the boxes, not inside one, so their hidden flag is
                // not set on it or on a parent of it.
                AddT<qCUIGameInputDisplayDesc>(ro.m_oRootElement, Named, "HIT_CONTROL");
            }};
}

} // namespace qZ4HudTest
