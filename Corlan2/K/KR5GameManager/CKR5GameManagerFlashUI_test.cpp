// The game manager's interface messages over the Flash test world: which
// groups of slots answer in which state, the characters' and post cards'
// name checks, the chapter and video pages, volume steps on an 11-frame
// gauge, the post-card purchase, the characters screen, the diamond-helmet
// names, refreshes without a menu and the help state's return.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "Corlan2/K/KR5GameManager/KTestR5FlashUI.h"

namespace
{
using r5fui::CR5FuiKit;

// A stage of the level-stage table with n helmets, the first k found.
struct SR5FuiStage
{
    // Builds the stage from two counts. SR5FuiStage(4, 3) gives four resident helmets with name
    // texts 900 to 903, of which the first three also carry the state flag that means found. A
    // count of 0 leaves the stage without helmets.
    SR5FuiStage(unsigned a_uHelmets, unsigned a_uFound, uint32_t a_uFirstName = 900)
    {
        for (unsigned u = 0; u < a_uHelmets; ++u)
        {
            m_Helmets.emplace_back();
            m_Helmets[u].m_u32Flags = c_u32GameObjectResident | (u < a_uFound ? c_u32GameObjectState : 0);
            m_Helmets[u].m_uNameTextId = a_uFirstName + u;
            // The address goes into the stage while the container is still growing, so earlier
            // helmets must not move when a later one is added.
            m_Stage.m_vDiamondHelmets.Add(&m_Helmets[u]);
        }
    }
    // A deque keeps its elements in place when it grows at the end, which the pointers held by
    // m_Stage rely on. A vector could reallocate and leave them dangling. For the same reason a
    // copy of this struct would still point at the helmets of its source.
    std::deque<CKR5DiamondHelmet> m_Helmets;
    CKR5GameStage m_Stage;
};

int32_t R5FuiText(CKFlashText const* a_pText)
{
    return a_pText->m_i32TextId;
}
}  // namespace

TEST(CKR5GameManagerFlashUI, SlotGroupsAnswerByState)
{
    CR5FuiKit k;
    ASSERT_TRUE(k.m_bWorld && k.m_bLoc && k.m_bManager);
    k.Install();
    struct SCase
    {
        // m_bMenus is the expected reaction to slot 22 and m_bMenusLate the one to slot 164. Slot
        // 173 and the HUD slots must answer in every listed state, so they need no column.
        uint8_t m_u8State;
        bool m_bMenus, m_bMenusLate;
    };
    for (SCase const& c : std::vector<SCase>{{eR5GMOpening, true, true},
                                             {eR5GMPause, true, true},
                                             {eR5GMIdle, true, true},
                                             {eR5GMInGame, false, false}})
    {
        k.m_Manager.ChangeState(c.m_u8State);
        // Cleared after ChangeState, so that only the slots sent below can account for the flags,
        // the opening state and the warnings compared at the end of the turn.
        k.m_Manager.m_u32RequestFlags = 0;
        k.m_Manager.m_eMenuOutGameOpeningState = eMenuOpeningTitle;
        k.m_Hud.m_Warned.clear();
        k.SendSlot(22);   // group 1: ready for the demo video
        k.SendSlot(164);  // group 2: the menu level, opening after a game
        k.SendSlot(173);  // group 3: selection cancelled
        for (unsigned u = 180; u <= 189; ++u)
        {
            k.SendSlot(u);  // group 3: the HUD's notifications (187 and 188 are not compared)
        }
        EXPECT_EQ((k.m_Manager.m_u32RequestFlags & R5GMFlag::c_u32DemoReady) != 0, c.m_bMenus) << int(c.m_u8State);
        EXPECT_EQ(k.m_Manager.m_eMenuOutGameOpeningState == eMenuOpeningGame, c.m_bMenusLate) << int(c.m_u8State);
        EXPECT_NE(k.m_Manager.m_u32RequestFlags & R5GMFlag::c_u32SelectionCancelled, 0u) << int(c.m_u8State);
        // The whole list is compared, so the order of the warnings counts as well, and an entry
        // for 187 or 188 would fail the test.
        EXPECT_EQ(k.m_Hud.m_Warned, (std::vector<unsigned>{180, 181, 182, 183, 184, 185, 186, 189})) << int(c.m_u8State);
    }
    // A name in no slot, an object that is not a Flash object, no object: nothing.
    k.m_Manager.ChangeState(eR5GMOpening);
    // The opening state is one in which all the groups above react, so a zero result here comes
    // from the name or the object and not from the state.
    k.m_Manager.m_u32RequestFlags = 0;
    EXPECT_EQ(k.Send("slot12"), 0u);
    // A bare listener has the type that MessageProc accepts but is no Flash object, so the manager
    // must find that out before it looks for a name in it.
    kgl::CFlashListener notFlash;
    EXPECT_EQ(k.m_Manager.MessageProc(0x2300, &notFlash), 0u);
    EXPECT_EQ(k.m_Manager.MessageProc(0x2300, nullptr), 0u);
    EXPECT_EQ(k.m_Manager.m_u32RequestFlags, 0u);
}

TEST(CKR5GameManagerFlashUI, CharacterAndPostCardNamesAreCheckedWithoutASlot)
{
    // Three helmets found out of four put the limit between characters 03 and 04, the two that the
    // table asks for.
    SR5FuiStage stage(4, 3);
    CR5FuiKit k;
    ASSERT_TRUE(k.m_bWorld && k.m_bManager);
    CKFlashText* pCharacters = k.TextPair(&k.m_Out, 31);
    CKFlashAnimation* pCost = k.AddAnimation(&k.m_Out, "/grPostCardsUI_Cost/", 2);
    k.Install();
    k.m_pStructure->m_aStages.Add(&stage.m_Stage);
    // The card tables count from 0: index 1 is PostCard02 with a cost of 77, and index 0 is
    // PostCard01, which is marked as bought.
    k.m_Manager.m_auPostCardCosts[1] = 77;
    k.m_pStructure->m_abPostCardsBought[0] = 1;
    struct SCase
    {
        uint8_t m_u8State;
        char const* m_szName;
        uint32_t m_uKey;
        int32_t m_i32Text;
        uint32_t m_uCostFrame, m_uCostVar;
    };
    // The key is the number in the name for characters (Perso03 gives 3) but one less for cards
    // (PostCard02 gives 1). A locked character gives key 0. Key 99 and text -1 are the values
    // seeded before each message, so a row that expects them says that nothing was written.
    std::vector<SCase> const cases = {
        {eR5GMOpening, "ONPERSOSUI_PERSO03", 3, 29, 0, 0},      // three found: unlocked, any case
        {eR5GMOpening, "onPersosUI_Perso04", 0, 709, 0, 0},     // locked: its own locked text
        {eR5GMPostCardSouvenir, "onPostCardUI_PostCard02", 1, -1, 1, 77},  // buyable, not bought
        {eR5GMPostCardSouvenir, "onpostcardui_postcard01", 0, -1, 0, 0},   // bought already
        {eR5GMInGame, "onPersosUI_Perso03", 99, -1, 0, 0},      // in play: not checked
        {eR5GMOpening, "onPersosUI_Perso24", 99, -1, 0, 0},     // no such character
    };
    for (SCase const& c : cases)
    {
        k.m_Manager.ChangeState(c.m_u8State);
        // Each row starts from the same marks. Without them the frame 1 and the cost 77 of the
        // first card row would still stand when the bought card is checked, which expects 0 for
        // both.
        k.m_Manager.m_uKeyFrameIndex = 99;
        pCharacters->m_i32TextId = -1;
        pCost->SetAnimationCurrentFrameIndex(0, false);
        k.m_Loc.SetVarValue(14u, 0u);
        k.Send(c.m_szName);
        EXPECT_EQ(k.m_Manager.m_uKeyFrameIndex, c.m_uKey) << c.m_szName;
        EXPECT_EQ(R5FuiText(pCharacters), c.m_i32Text) << c.m_szName;
        EXPECT_EQ(CR5FuiKit::Frame(pCost), c.m_uCostFrame) << c.m_szName;
        EXPECT_EQ(k.Var(14), c.m_uCostVar) << c.m_szName;
    }
}

TEST(CKR5GameManagerFlashUI, ChapterPagesWrapAndStayInsideTheChapters)
{
    CR5FuiKit k;
    ASSERT_TRUE(k.m_bWorld && k.m_bManager);
    // Thirteen entries let the index equal the text number 1 to 12; entry 0 stays null and is not
    // used.
    std::vector<CKFlashText*> pairs(13, nullptr);
    for (unsigned u = 1; u <= 12; ++u)
    {
        pairs[u] = k.TextPair(&k.m_Out, u);
    }
    k.Install();
    for (unsigned u = 0; u < CKR5GameManager::c_uChapterCount; ++u)
    {
        // Each chapter gets its own title number, so a title tells its page: page p shows 300 + 3p
        // to 302 + 3p, for example 306 to 308 on page 2.
        k.m_Manager.m_auChapterTitleTextIds[u] = 300 + u;
    }
    k.m_Manager.ChangeState(eR5GMOpening);
    // Reads three neighbouring titles. Starting at 10 these are the titles of the page being
    // turned to, starting at 7 those of the page on view.
    auto const titles = [&](unsigned a_uFirst) {
        return std::vector<int32_t>{R5FuiText(pairs[a_uFirst]), R5FuiText(pairs[a_uFirst + 1]),
                                    R5FuiText(pairs[a_uFirst + 2])};
    };
    struct SCase
    {
        unsigned m_uSlot;
        uint32_t m_uPage;
        std::vector<int32_t> m_NextTitles;
    };
    // Forward 0 -> 1 -> 2 -> 0, then back 0 -> 2 -> 1.
    std::vector<SCase> const cases = {{6, 1, {303, 304, 305}}, {6, 2, {306, 307, 308}}, {6, 0, {300, 301, 302}},
                                      {8, 2, {306, 307, 308}}, {8, 1, {303, 304, 305}}};
    // The rows build on each other: nothing resets the page between them, so their order matters.
    // The last row leaves page 1, which the check after the loop needs.
    for (SCase const& c : cases)
    {
        k.SendSlot(c.m_uSlot);
        EXPECT_EQ(k.m_Manager.m_uPageIndex, c.m_uPage) << c.m_uSlot;
        EXPECT_EQ(titles(10), c.m_NextTitles) << c.m_uSlot;
    }
    // The next page becomes the visible one.
    k.SendSlot(7);
    // Page 1 holds chapters 3 to 5, hence 303 to 305, now in the visible texts 7 to 9.
    EXPECT_EQ(titles(7), (std::vector<int32_t>{303, 304, 305}));

    // A page index left by the videos screen shows no chapter past the last
    // and starts none.
    k.m_Manager.m_uPageIndex = 3;
    // Page 3 would begin at chapter 3 x 3 = 9, past the last one, so the visible titles must stay
    // those of page 1.
    k.m_Manager.FUIUpdateChapterUI(0, false);
    EXPECT_EQ(titles(7), (std::vector<int32_t>{303, 304, 305})) << "unchanged";
    k.m_Manager.m_uKeyFrameIndex = 0;
    k.SendSlot(10);
    EXPECT_EQ(k.m_Manager.GetCurrentState(), eR5GMOpening) << "chapter 9 does not exist";
    // The chapter is three times the page plus the column: 3 x 2 + 2 = 8, the last one that
    // exists. With page 3 and column 0 above it was 9, and the state did not change.
    k.m_Manager.m_uPageIndex = 2;
    k.m_Manager.m_uKeyFrameIndex = 2;
    k.SendSlot(10);
    EXPECT_EQ(k.m_Manager.m_eMenuOutGameOpeningState, eMenuOpeningGame) << "chapter 8 starts";
}

TEST(CKR5GameManagerFlashUI, VideoPagesWrapAtTheirOwnCount)
{
    CR5FuiKit k;
    ASSERT_TRUE(k.m_bWorld && k.m_bManager);
    std::vector<CKFlashText*> pairs(31, nullptr);
    for (unsigned u = 19; u <= 30; ++u)
    {
        pairs[u] = k.TextPair(&k.m_Out, u);
    }
    k.Install();
    // Sized once and never grown, so the pointers to its elements in the manager's list stay valid
    // for the whole loop.
    std::vector<CKR5Video> videos(7);
    k.m_Manager.ChangeState(eR5GMOpening);
    struct SCase
    {
        unsigned m_uVideos, m_uSlot;
        uint32_t m_uFrom, m_uPage, m_uColumn;
    };
    // The expected pages count full groups of three: seven videos give 7 / 3 = 2 pages, so page 1
    // wraps to 0 in both directions, and two videos give none, which leaves page 0. Slot 135 ends
    // on column 0 and slot 137 on column 2, whatever the number of videos.
    std::vector<SCase> const cases = {
        {7, 135, 0, 1, 0}, {7, 135, 1, 0, 0}, {7, 137, 0, 1, 2}, {7, 137, 1, 0, 2},
        {2, 135, 0, 0, 0}, {2, 137, 0, 0, 2},  // fewer than three: page 0 either way
        {0, 137, 0, 0, 2},                     // none at all
    };
    for (SCase const& c : cases)
    {
        k.m_Manager.m_vSouvenirVideos.m_u32Count = 0;
        for (unsigned u = 0; u < c.m_uVideos; ++u)
        {
            videos[u].m_uTitleTextId = 500 + u;
            k.m_Manager.m_vSouvenirVideos.Add({&videos[u], nullptr, nullptr});
        }
        // The page is set for each row, so unlike the chapter rows these do not depend on their
        // order.
        k.m_Manager.m_uPageIndex = c.m_uFrom;
        k.SendSlot(c.m_uSlot);
        EXPECT_EQ(k.m_Manager.m_uPageIndex, c.m_uPage) << c.m_uVideos << " videos, slot " << c.m_uSlot;
        EXPECT_EQ(k.m_Manager.m_uKeyFrameIndex, c.m_uColumn) << c.m_uVideos << " videos, slot " << c.m_uSlot;
        if (c.m_uVideos == 7)
        {
            // Text 28 has to follow the page in either direction: 500 on page 0 and 500 + 3 = 503
            // on page 1.
            EXPECT_EQ(R5FuiText(pairs[28]), int32_t(500 + 3 * c.m_uPage)) << "title of the page's first video";
        }
    }
    // The videos are declared after the kit and so are destroyed before it. Emptying the list
    // keeps the manager from holding pointers to them at that point.
    k.m_Manager.m_vSouvenirVideos.m_u32Count = 0;
}

TEST(CKR5GameManagerFlashUI, VolumeStepsOnAnElevenFrameGauge)
{
    CR5FuiKit k;
    ASSERT_TRUE(k.m_bWorld && k.m_bManager);
    CKFlashAnimation* pSound = k.AddAnimation(&k.m_Out, "/grOptionsUI_SoundVol/", 11);
    CKFlashAnimation* pMusic = k.AddAnimation(&k.m_Out, "/grOptionsUI_MusicVol/", 1);
    k.Install();
    ASSERT_EQ(pSound->GetAnimationFrameNb(), 11u);
    k.m_Manager.ChangeState(eR5GMOpening);
    // The refresh puts the gauge in line with the volume before the first step. Eleven frames make
    // ten steps of 0.1, so 0.5 belongs to frame 5.
    k.m_Manager.m_oTempOptionsData.m_fSoundsVolume = 0.5f;
    k.m_Manager.FUIUpdateOptionsUISoundVol();
    ASSERT_EQ(CR5FuiKit::Frame(pSound), 5u) << "the frame nearest 10 x 0.5";
    struct SCase
    {
        unsigned m_uSlot;
        float m_fVolume;
        uint32_t m_uFrame;
    };
    // Each row goes on from the volume and frame left by the one before: one step down from 0.5,
    // then up to the top. The last row repeats slot 61 at frame 10 to show that the volume stays
    // at 1.0.
    std::vector<SCase> const cases = {{60, 0.4f, 4}, {61, 0.5f, 5}, {61, 0.6f, 6}, {61, 0.7f, 7}, {61, 0.8f, 8},
                                      {61, 0.9f, 9}, {61, 1.0f, 10}, {61, 1.0f, 10}};
    for (SCase const& c : cases)
    {
        k.SendSlot(c.m_uSlot);
        EXPECT_FLOAT_EQ(k.m_Manager.m_oTempOptionsData.m_fSoundsVolume, c.m_fVolume) << c.m_uSlot;
        EXPECT_EQ(CR5FuiKit::Frame(pSound), c.m_uFrame) << c.m_uSlot;
    }
    // Gauge and volume are both set to the bottom, as a step changes the two together and they
    // should agree before it.
    pSound->SetAnimationCurrentFrameIndex(0, false);
    k.m_Manager.m_oTempOptionsData.m_fSoundsVolume = 0.0f;
    k.SendSlot(60);
    EXPECT_FLOAT_EQ(k.m_Manager.m_oTempOptionsData.m_fSoundsVolume, 0.0f) << "no step below the first frame";
    // A one-frame gauge has no steps; a missing one does nothing.
    k.m_Manager.m_oTempOptionsData.m_fMusicVolume = 0.25f;
    k.m_Manager.m_oTempOptionsData.m_fSpeechVolume = 0.25f;
    // The music gauge has a single frame, so 1 - 1 = 0 steps to share the volume over, and no
    // speech gauge was added at all. Both volumes start at 0.25, a value that no tenth step would
    // land on.
    for (unsigned uSlot : {62u, 63u, 64u, 65u})
    {
        k.SendSlot(uSlot);
    }
    EXPECT_FLOAT_EQ(k.m_Manager.m_oTempOptionsData.m_fMusicVolume, 0.25f);
    EXPECT_FLOAT_EQ(k.m_Manager.m_oTempOptionsData.m_fSpeechVolume, 0.25f);
    EXPECT_EQ(CR5FuiKit::Frame(pMusic), 0u);
}

TEST(CKR5GameManagerFlashUI, PostCardPurchase)
{
    // m_iAnswer is what the message box replies, with -1 in the row where no question is expected.
    // The card frames read 0 for not yet on offer, 1 for buyable and 2 for bought.
    struct SCase
    {
        char const* m_szWhat;
        uint32_t m_uMoney;
        int m_iAnswer;
        bool m_bBoughtBefore;
        std::vector<std::string> m_Boxes;
        bool m_bBought;
        uint32_t m_uMoneyAfter;
        uint32_t m_uCardFrame, m_uNextFrame;
        std::vector<std::string> m_Posted;
    };
    // The card costs 10, so 9 is just too little and 30 leaves 20. Buying only marks the card: the
    // start message and the next video are expected only in the last row, where the card was owned
    // already, and there the money stays at 30.
    std::vector<SCase> const cases = {
        {"too poor", 9, -1, false, {"ok T402"}, false, 9, 1, 0, {}},
        {"answered no", 30, 6, false, {"yes/no T401"}, false, 30, 1, 0, {}},
        {"answered yes", 30, 5, false, {"yes/no T401"}, true, 20, 2, 1, {}},
        {"bought before", 30, 5, true, {}, true, 30, 2, 1, {"BtnPostCardUI_StartPostCard"}},
    };
    for (SCase const& c : cases)
    {
        // A purchase changes the money, the bought marks and the logged boxes, so each case gets a
        // kit of its own.
        CR5FuiKit k;
        ASSERT_TRUE(k.m_bWorld && k.m_bManager);
        std::vector<CKFlashAnimation*> cards;
        for (char const* sz : {"/grPostCardUI_PostCard01/", "/grPostCardUI_PostCard02/", "/grPostCardUI_PostCard03/"})
        {
            cards.push_back(k.AddAnimation(&k.m_Out, sz, 3));
        }
        k.AddAnimation(&k.m_Out, "/grPostCardsUI_Cost/", 2);
        k.AddPost(&k.m_Out, "BtnPostCardUI_StartPostCard");
        k.Install();
        r5fui::CR5FuiVideo postCardVideo;
        k.m_Manager.m_pPostCardVideo = &postCardVideo;
        // These numbers reappear in the expected boxes: 401 in the yes/no question and 402 in the
        // refusal for lack of money.
        k.m_Manager.m_auPostCardTextIds[1] = 401;
        k.m_Manager.m_auPostCardTextIds[2] = 402;
        k.m_Manager.m_auPostCardCosts[1] = 10;
        k.m_pStructure->m_uHelmets = c.m_uMoney;
        k.m_pStructure->m_uPlayerHealth = 4;  // money is withdrawn from a living player
        // With card 01 owned, card 02 is the one on offer and card 03 is not. Once card 02 is
        // bought, card 03 moves from frame 0 to frame 1.
        k.m_pStructure->m_abPostCardsBought[0] = 1;
        k.m_pStructure->m_abPostCardsBought[1] = c.m_bBoughtBefore;
        k.m_Manager.ChangeState(eR5GMPostCardSouvenir);
        k.m_Manager.FUIUpdatePostCardsUI();
        k.Posted();
        // Naming the card selects it by setting the key index to 1. Slot 145 carries no card
        // number and acts on that key, so this message has to come first.
        k.Send("onPostCardUI_PostCard02");
        // The reply must be in place before slot 145, because the box is shown and answered while
        // that message is handled.
        k.m_Box.m_iAnswer = c.m_iAnswer;
        k.SendSlot(145);
        EXPECT_EQ(k.m_Box.m_Boxes, c.m_Boxes) << c.m_szWhat;
        EXPECT_EQ(k.m_pStructure->m_abPostCardsBought[1] != 0, c.m_bBought) << c.m_szWhat;
        EXPECT_EQ(k.m_pStructure->m_uHelmets, c.m_uMoneyAfter) << c.m_szWhat;
        EXPECT_EQ(k.Var(13), c.m_uMoneyAfter) << c.m_szWhat;
        EXPECT_EQ(CR5FuiKit::Frame(cards[1]), c.m_uCardFrame) << c.m_szWhat;
        EXPECT_EQ(CR5FuiKit::Frame(cards[2]), c.m_uNextFrame) << c.m_szWhat << ": the next card buyable";
        EXPECT_EQ(k.Posted(), c.m_Posted) << c.m_szWhat;
        EXPECT_EQ(k.m_Manager.m_pNextVideo, c.m_Posted.empty() ? nullptr : static_cast<IKVideo*>(&postCardVideo)) << c.m_szWhat;
        // The video is local to this turn and is destroyed before the kit, so the manager must
        // drop both pointers to it first.
        k.m_Manager.m_pPostCardVideo = nullptr;
        k.m_Manager.m_pNextVideo = nullptr;
    }
}

TEST(CKR5GameManagerFlashUI, CharactersScreenShowsTheUnlockRules)
{
    SR5FuiStage complete(2, 2), partial(10, 8);
    CR5FuiKit k;
    ASSERT_TRUE(k.m_bWorld && k.m_bManager);
    struct SCase
    {
        unsigned m_uCharacter;
        uint32_t m_uFrame;
    };
    // Ten of twelve helmets found: the first stage's two, eight of the second's ten.
    std::vector<SCase> const cases = {{1, 1}, {8, 1}, {9, 1}, {10, 0}, {17, 1}, {18, 0}, {19, 0}, {23, 0}};
    // Only the characters in the table get an animation, so the screen also has to cope with those
    // that have none, such as character 2.
    std::vector<CKFlashAnimation*> animations;
    for (SCase const& c : cases)
    {
        char sz[32];
        // Two digits with a leading zero, as in the names the manager looks up: character 1
        // becomes Perso01.
        std::snprintf(sz, sizeof sz, "/grPersosUI_Perso%02u/", c.m_uCharacter);
        animations.push_back(k.AddAnimation(&k.m_Out, sz, 2));
    }
    CKFlashText* pText = k.TextPair(&k.m_Out, 31);
    k.Install();
    k.m_pStructure->m_aStages.Add(&complete.m_Stage);
    k.m_pStructure->m_aStages.Add(&partial.m_Stage);
    // The same two stages are entered twice: m_aStages is the structure's list, while this table
    // is indexed by level number, starting here at 1.
    k.m_Manager.m_apLevelStages[1] = &complete.m_Stage;
    k.m_Manager.m_apLevelStages[2] = &partial.m_Stage;
    k.m_Manager.ChangeState(eR5GMOpening);
    k.m_Manager.m_apSouvenirs[1] = &complete.m_Helmets[0];  // any game object: its flags say unlocked
    // Bit 0x2 is the unlocked mark of a souvenir entry. Entry 1 is the one for the characters
    // screen, and slot 123 answers an unlocked entry by setting bit 0x4 on it.
    complete.m_Helmets[0].m_u32Flags |= 0x2;
    k.SendSlot(123);
    for (size_t i = 0; i < cases.size(); ++i)
    {
        EXPECT_EQ(CR5FuiKit::Frame(animations[i]), cases[i].m_uFrame) << "character " << cases[i].m_uCharacter;
    }
    EXPECT_EQ(R5FuiText(pText), 29);
    EXPECT_NE(complete.m_Helmets[0].m_u32Flags & 0x4, 0u) << "marked seen";
    k.m_Manager.m_apSouvenirs[1] = nullptr;
}

TEST(CKR5GameManagerFlashUI, DiamondHelmetNamesStopBeforeTheHitsText)
{
    for (bool bInGame : {false, true})
    {
        // More helmets than the five name texts, so a loop over all seven would run into the text
        // that follows the names.
        SR5FuiStage stage(7, 4);
        CR5FuiKit k;
        ASSERT_TRUE(k.m_bWorld && k.m_bManager);
        CKR5FlashInterface* pMenu = bInGame ? static_cast<CKR5FlashInterface*>(&k.m_In) : &k.m_Out;
        // The two menus number their texts differently. The names start at 1 in the game and at 13
        // outside it, so the hits text is 1 + 5 = 6 or 13 + 5 = 18.
        unsigned const uFirst = bInGame ? 1 : 13;
        std::vector<CKFlashText*> names;
        for (unsigned j = 0; j <= 5; ++j)
        {
            names.push_back(k.TextPair(pMenu, uFirst + j));  // the sixth is the hits text
        }
        // 4242 is no name number of this stage (900 to 906), so a sixth name written here would be
        // seen.
        names[5]->m_i32TextId = 4242;
        std::vector<CKFlashAnimation*> marks;
        for (unsigned j = 1; j <= 7; ++j)
        {
            char sz[48];
            std::snprintf(sz, sizeof sz, "/grStatisticsUI_CocheCasque%02u/", j);
            marks.push_back(k.AddAnimation(pMenu, sz, 2));
        }
        k.Install();
        k.m_Manager.m_apLevelStages[3] = &stage.m_Stage;
        // The state selects the menu that is refreshed: pause the in-game one, opening the one
        // outside the game.
        k.m_Manager.ChangeState(bInGame ? eR5GMPause : eR5GMOpening);
        k.SendSlot(154);  // stage 3
        for (unsigned j = 0; j < 5; ++j)
        {
            // Names appear for found and missing helmets alike: the fifth helmet is not found, yet
            // its name 904 is shown.
            EXPECT_EQ(R5FuiText(names[j]), int32_t(900 + j)) << bInGame << " helmet " << j;
        }
        EXPECT_EQ(R5FuiText(names[5]), 4242) << bInGame << ": the hits text keeps its text";
        for (unsigned j = 0; j < 7; ++j)
        {
            // The marks have no limit of five. All seven are checked, with the first four at frame
            // 1 for the found helmets.
            EXPECT_EQ(CR5FuiKit::Frame(marks[j]), j < 4 ? 1u : 0u) << bInGame << " mark " << j;
        }
    }
}

TEST(CKR5GameManagerFlashUI, RefreshesWithoutAMenuDoNothing)
{
    SR5FuiStage stage(1, 1);
    CR5FuiKit k;
    ASSERT_TRUE(k.m_bWorld && k.m_bManager);
    std::vector<CKFlashAnimation*> animations;
    for (char const* sz : {"/grOptionsUI_Subtitles/", "/grOptionsUI_Vibration/", "/grOptionsUI_SoundVol/",
                           "/grHitsUI_BouclierCombo01/", "/grPostCardUI_PostCard01/", "/grPersosUI_Perso01/",
                           "/grLoadingUI_Stats/", "/grStatisticsUI_CocheCasque01/"})
    {
        animations.push_back(k.AddAnimation(&k.m_Out, sz, 11));
        // Frame 7 is the starting mark: a refresh that moved the animation to any other frame
        // would show in the comparison below.
        animations.back()->SetAnimationCurrentFrameIndex(7, false);
    }
    CKFlashText* pOutput = k.TextPair(&k.m_Out, 0);
    pOutput->m_i32TextId = 4242;
    k.AddPost(&k.m_Out, "BtnOptionsUI_StartPS2");
    k.Install();
    // Gives the refreshes something to show. If one went ahead without a menu, the 55 helmets, for
    // instance, would turn up in variable 13, which has to stay 0.
    k.m_Manager.m_apLevelStages[1] = &stage.m_Stage;
    k.m_pStructure->m_abCombosAcquired[2] = 1;
    k.m_pStructure->m_uHelmets = 55;
    k.m_Manager.m_oTempOptionsData.m_i32ScreenOffsetX = 8;
    for (uint8_t u8State : {uint8_t(eR5GMIdle), uint8_t(eR5GMVideo), uint8_t(eR5GMDead), uint8_t(eR5GMNoState)})
    {
        k.m_Manager.ChangeState(u8State);
        // The precondition of the whole loop. If one of these states had a menu, the refreshes
        // would be entitled to write, so the test stops here.
        ASSERT_EQ(k.m_Manager.FUIGetUIParent(), nullptr);
        // The names sent below would select character 1 or card 0, so a key that is still 5 shows
        // that neither was taken.
        k.m_Manager.m_uKeyFrameIndex = 5;
        k.m_Manager.FUIStartOptionsUI();
        k.m_Manager.FUIUpdateOptionsUI();
        k.m_Manager.FUIUpdateOptionsUICentring();
        k.m_Manager.FUIUpdateHitsUI();
        k.m_Manager.FUIUpdatePostCardsUI();
        k.m_Manager.FUIUpdatePersosUI();
        k.m_Manager.FUIUpdateSelector(0, true);
        k.m_Manager.FUIUpdateDHelmUI(1);
        k.m_Manager.FUIUpdateSouvenirUI();
        k.m_Manager.FUIUpdateHitsUIVideo(3);
        k.m_Manager.FUIUpdatePersosVideo("onPersosUI_Perso01");
        k.m_Manager.FUIUpdatePostCards("onPostCardUI_PostCard01");
        // Checked once after all the refreshes, so a failure names the animation and the state but
        // not the call that moved it.
        for (CKFlashAnimation const* p : animations)
        {
            EXPECT_EQ(CR5FuiKit::Frame(p), 7u) << p->m_szName << " in state " << int(u8State);
        }
        EXPECT_EQ(R5FuiText(pOutput), 4242) << int(u8State);
        EXPECT_TRUE(k.Posted().empty()) << int(u8State);
        EXPECT_EQ(k.Var(13), 0u) << int(u8State);
        EXPECT_EQ(k.Var(16), 0u) << int(u8State);
        EXPECT_EQ(k.m_Manager.m_uKeyFrameIndex, 5u) << int(u8State);
    }
}

TEST(CKR5GameManagerFlashUI, HelpStateAndItsReturn)
{
    CR5FuiKit k;
    ASSERT_TRUE(k.m_bWorld && k.m_bManager);
    k.Install();
    k.m_Manager.ChangeState(eR5GMPause);
    k.SendSlot(92);
    EXPECT_EQ(k.m_Manager.GetCurrentState(), eR5GMTipsBonusHelp);
    EXPECT_NE(k.m_Manager.m_u32RequestFlags & R5GMFlag::c_u32HelpHeld, 0u);
    // Taken away by hand, so that the second slot 92 would be noticed if it raised the flag again.
    k.m_Manager.m_u32RequestFlags &= ~R5GMFlag::c_u32HelpHeld;
    k.SendSlot(92);
    EXPECT_EQ(k.m_Manager.m_u32RequestFlags & R5GMFlag::c_u32HelpHeld, 0u) << "already helping: nothing";
    k.m_Manager.m_u8TipsBonusHelpReturnState = eR5GMPause;
    k.SendSlot(93);
    EXPECT_EQ(k.m_Manager.GetCurrentState(), eR5GMPause);
    // Kept as written: a return state of 255 leaves no current state.
    k.m_Manager.m_u8TipsBonusHelpReturnState = eR5GMNoState;
    // The state is already pause here and not help: slot 93 goes to the stored return state
    // whatever state it is sent in.
    k.SendSlot(93);
    EXPECT_EQ(k.m_Manager.GetCurrentState(), eR5GMNoState);
}

TEST(CKR5GameManagerFlashUI, OptionsScreenEditsTheTemporaryOptions)
{
    CR5FuiKit k;
    ASSERT_TRUE(k.m_bWorld && k.m_bManager);
    CKFlashAnimation* pVibration = k.AddAnimation(&k.m_Out, "/grOptionsUI_Vibration/", 2);
    CKFlashText* pOutput = k.TextPair(&k.m_Out, 0);
    k.AddPost(&k.m_Out, "BtnOptionsUI_StartPS2");
    k.Install();
    k.m_Manager.m_aOutputConfigTextIds[0] = 60;
    // Entry 2 is left unset because it is not shown: the rows below expect the third output
    // setting, number 2, to take its text from entry 3, which is 63.
    k.m_Manager.m_aOutputConfigTextIds[1] = 61;
    k.m_Manager.m_aOutputConfigTextIds[3] = 63;
    k.m_Manager.ChangeState(eR5GMOpening);
    // Only the saved options are changed, so finding a 1 in the temporary ones proves that slot 21
    // copied them.
    k.m_Manager.m_oOptionsData.m_uLanguage = 1;
    k.SendSlot(21);
    EXPECT_EQ(k.Posted(), std::vector<std::string>{"BtnOptionsUI_StartPS2"});
    EXPECT_EQ(k.m_Manager.m_oTempOptionsData.m_uLanguage, 1u) << "the options copied";
    // The frames run against the value: vibration 0 shows frame 1 and vibration 1 shows frame 0.
    EXPECT_EQ(CR5FuiKit::Frame(pVibration), 1u) << "vibration off";
    k.m_Loc.m_ui16NbLanguages = 3;
    struct SLanguage
    {
        unsigned m_uSlot;
        uint32_t m_uLanguage;
    };
    // Slot 55 steps forward and slot 54 back among three languages, from the copied 1: forward to
    // 2, round to 0, back round to 2, then 1. Each row needs the one before it.
    for (SLanguage const& c : std::vector<SLanguage>{{55, 2}, {55, 0}, {54, 2}, {54, 1}})
    {
        k.SendSlot(c.m_uSlot);
        EXPECT_EQ(k.m_Manager.m_oTempOptionsData.m_uLanguage, c.m_uLanguage) << c.m_uSlot;
    }
    // With a count of 0 there is nothing to wrap around, and a remainder by it would be a division
    // by zero, so the language must stay as it is.
    k.m_Loc.m_ui16NbLanguages = 0;
    k.SendSlot(55);
    EXPECT_EQ(k.m_Manager.m_oTempOptionsData.m_uLanguage, 1u) << "no languages: no move";
    k.SendSlot(66);
    EXPECT_EQ(k.m_Manager.m_oTempOptionsData.m_u8Vibration, 1);
    EXPECT_EQ(CR5FuiKit::Frame(pVibration), 0u) << "vibration on";
    struct SCase
    {
        unsigned m_uSlot;
        uint32_t m_uOutput;
        int32_t m_i32Text;
    };
    // Three settings that wrap both ways: slot 59 goes 0, 1, 2 and back to 0, then slot 58 steps
    // back from 0 to 2.
    for (SCase const& c : std::vector<SCase>{{59, 1, 61}, {59, 2, 63}, {59, 0, 60}, {58, 2, 63}})
    {
        k.SendSlot(c.m_uSlot);
        EXPECT_EQ(k.m_Manager.m_oTempOptionsData.m_uOutputConfiguration, c.m_uOutput) << c.m_uSlot;
        EXPECT_EQ(R5FuiText(pOutput), c.m_i32Text) << c.m_uSlot;
    }
    EXPECT_EQ(k.m_Manager.m_oOptionsData.m_u8Vibration, 0) << "not saved yet";
    // Up to here the edits lived in the temporary copy alone. Slot 74 copies them to the real
    // options and raises the request to save them.
    k.SendSlot(74);
    EXPECT_EQ(k.m_Manager.m_oOptionsData.m_u8Vibration, 1);
    EXPECT_NE(k.m_Manager.m_u32RequestFlags & IKGameManager::c_u32RequestSaveOptions, 0u);
}

TEST(CKR5GameManagerFlashUI, StatisticsFromTheStructure)
{
    SR5FuiStage stage(5, 2);
    CR5FuiKit k;
    ASSERT_TRUE(k.m_bWorld && k.m_bManager);
    k.Install();
    k.m_pStructure->m_aStages.Add(&stage.m_Stage);
    k.m_pStructure->m_uEnemiesKilled = 17;
    // 3725.5 seconds are 1 hour, 2 minutes and 5 seconds (3600 + 120 + 5); the half second is
    // dropped. Variables 5, 6 and 7 take the three parts.
    k.m_pStructure->m_fPlayTime = 3725.5f;
    k.m_pStructure->m_uHelmets = 42;
    k.m_Manager.ChangeState(eR5GMPause);
    k.SendSlot(35);
    std::vector<uint32_t> vars;
    // In this order: the kills, hours, minutes, seconds, the helmets found and in total (2 of 5),
    // and the helmets held as money.
    for (unsigned u : {4u, 5u, 6u, 7u, 9u, 10u, 13u})
    {
        vars.push_back(k.Var(u));
    }
    EXPECT_EQ(vars, (std::vector<uint32_t>{17, 1, 2, 5, 2, 5, 42}));
}

// Every slot's name as an incoming message in every state, over menus with
// partly filled pairs, souvenir videos without entries or videos, save slots
// without saves and a helmet-less stage: nothing reads outside its tables.
TEST(CKR5GameManagerFlashUI, EverySlotInEveryStateIsSafe)
{
    SR5FuiStage stage(0, 0);
    CR5FuiKit k;
    ASSERT_TRUE(k.m_bWorld && k.m_bManager);
    for (unsigned u : {0u, 1u, 7u, 12u, 18u, 21u, 25u, 30u, 31u, 33u, 38u, 43u})
    {
        k.TextPair(&k.m_Out, u);
    }
    for (unsigned u : {0u, 1u, 6u, 8u})
    {
        k.TextPair(&k.m_In, u);
    }
    k.AddAnimation(&k.m_Out, "/grOptionsUI_SoundVol/", 11);
    k.AddAnimation(&k.m_In, "/grOptionsUI_SoundVol/", 11);
    k.AddAnimation(&k.m_Out, "/grOptionsUI_SpeechVol/", 1);
    k.Install();
    r5fui::CR5FuiVideo video;
    CKR5Video noVideo;
    // Two kinds of hole in the list: an entry without a video object, and one whose object has no
    // video to play.
    k.m_Manager.m_vSouvenirVideos.Add({nullptr, nullptr, nullptr});
    k.m_Manager.m_vSouvenirVideos.Add({&noVideo, nullptr, nullptr});
    k.m_Manager.m_vDemoVideos.Add(&video);
    k.m_Manager.m_pHitsVideo = &video;
    k.m_Manager.m_pMenuVideo = &video;
    k.m_Manager.m_apLevelStages[1] = &stage.m_Stage;
    k.m_Loc.m_ui16NbLanguages = 0;
    // The loop runs one turn past the last state, and that extra turn stands for eR5GMNoState,
    // whose value lies outside the counted range.
    for (unsigned uState = 0; uState <= eR5GMStateCount; ++uState)
    {
        uint8_t const u8State = uState == eR5GMStateCount ? uint8_t(eR5GMNoState) : uint8_t(uState);
        for (unsigned uSlot = 0; uSlot < CKR5GameManager::c_uFUIMessageIdCount; ++uSlot)
        {
            // Set again for each slot, because a slot may itself change the state, and the next
            // one would then be tried in the wrong one.
            k.m_Manager.ChangeState(u8State);
            k.m_Manager.m_uKeyFrameIndex = uSlot % 40;  // columns, characters and cards past their ends too
            // The two remainders differ, 40 for the key and 7 for the page, so the slots meet many
            // pairings of key and page, including pages beyond the last chapter page 2.
            k.m_Manager.m_uPageIndex = uSlot % 7;
            k.m_Manager.m_i32SlotSelection = -1;
            // The result is the only value compared. A read outside a table would show itself as a
            // crash or through a memory checker.
            EXPECT_EQ(k.SendSlot(uSlot), 0u) << int(u8State) << " " << uSlot;
        }
    }
    // The videos are declared after the kit and go first, so the lists and pointers to them are
    // emptied before that.
    k.m_Manager.m_vSouvenirVideos.m_u32Count = 0;
    k.m_Manager.m_vDemoVideos.m_u32Count = 0;
    k.m_Manager.m_pHitsVideo = k.m_Manager.m_pMenuVideo = nullptr;
}

TEST(CKR5GameManagerFlashUI, ComboVideosAndTheirTexts)
{
    CR5FuiKit k;
    ASSERT_TRUE(k.m_bWorld && k.m_bManager);
    std::vector<CKFlashAnimation*> shields;
    for (char const* sz : {"/grHitsUI_BouclierCombo01/", "/grHitsUI_BouclierCombo02/", "/grHitsUI_BouclierCombo03/"})
    {
        shields.push_back(k.AddAnimation(&k.m_Out, sz, 2));
    }
    CKFlashText* pHits = k.TextPair(&k.m_Out, 18);
    k.Install();
    r5fui::CR5FuiVideo hits, menu;
    hits.m_ui32Flags |= IKVideo::eFlagLoaded;
    k.m_Manager.m_pHitsVideo = &hits;
    k.m_Manager.m_pMenuVideo = &menu;
    // Fourteen texts for the keys 0 to 13, numbered so that the text shown gives the key: 600 +
    // key.
    for (unsigned u = 0; u < 14; ++u)
    {
        k.m_Manager.m_aHitsTextIds[u] = 600 + u;
    }
    k.m_pStructure->m_abCombosAcquired[0] = 1;  // combo 03
    k.m_Manager.ChangeState(eR5GMOpening);
    menu.m_Log.clear();  // the title menu's own video
    // A mark that differs from -1, so the check below proves that opening the screen cleared the
    // text.
    pHits->m_i32TextId = 4242;
    k.SendSlot(90);
    // The film is cut into stretches of 500 frames, one for each key, and opens at key 13: 500 x
    // 13 + 1 = 6501. The menu's own video pauses meanwhile.
    EXPECT_EQ(hits.m_Log, std::vector<std::string>{"play 6501"});
    EXPECT_EQ(menu.m_Log, std::vector<std::string>{"pause"});
    EXPECT_EQ(R5FuiText(pHits), -1);
    // Acquired entry 0 belongs to combo 03, so the third shield is the one that changes to frame
    // 1.
    EXPECT_EQ((std::vector<uint32_t>{CR5FuiKit::Frame(shields[0]), CR5FuiKit::Frame(shields[1]),
                                     CR5FuiKit::Frame(shields[2])}),
              (std::vector<uint32_t>{0, 0, 1}));
    struct SCase
    {
        unsigned m_uSlot;
        uint32_t m_uKey;
    };
    // 97-106 the keys 0-9; 107-109 the combos 01-03 when acquired, else key 13.
    for (SCase const& c : std::vector<SCase>{{97, 0}, {106, 9}, {107, 13}, {108, 13}, {109, 12}})
    {
        k.SendSlot(c.m_uSlot);
        EXPECT_EQ(k.m_Manager.m_uKeyFrameIndex, c.m_uKey) << c.m_uSlot;
        // For slot 109 the key is 12, as combo 03 is acquired: frame 500 x 12 + 1 = 6001 and text
        // 612. Slots 107 and 108 fall back to key 13, the opening stretch at 6501.
        EXPECT_EQ(hits.m_i32GotoTarget, int32_t(500 * c.m_uKey + 1)) << c.m_uSlot;
        EXPECT_EQ(R5FuiText(pHits), int32_t(600 + c.m_uKey)) << c.m_uSlot;
    }
    hits.m_Log.clear();
    menu.m_Log.clear();
    // Slot 91 undoes slot 90: the combo film stops and the menu video goes on from its pause.
    k.SendSlot(91);
    EXPECT_EQ(hits.m_Log, std::vector<std::string>{"stop"});
    EXPECT_EQ(menu.m_Log, std::vector<std::string>{"resume"});
    k.m_Manager.m_pHitsVideo = k.m_Manager.m_pMenuVideo = nullptr;
}

TEST(CKR5GameManagerFlashUI, SouvenirScreensFollowTheirLocks)
{
    struct SCase
    {
        bool m_bUnlocked;
        std::vector<int32_t> m_Texts;  // captions 38-40, lock texts 41-43
        std::vector<std::string> m_Posted;
    };
    // Text 29 fills whichever half does not apply: the lock texts when the entries are unlocked,
    // the captions when they are locked.
    std::vector<SCase> const cases = {
        {true,
         {653, 652, 651, 29, 29, 29},
         {"BtnSouvenirsUI_GotoVideos", "BtnSouvenirsUI_GotoPerso", "BtnSouvenirsUI_GotoPostCard"}},
        {false,
         {29, 29, 29, 741, 742, 743},
         {"BtnSouvenirsUI_ShowLockedVideos", "BtnSouvenirsUI_ShowLockedPerso", "BtnSouvenirsUI_ShowLockedPostCard"}},
    };
    for (SCase const& c : cases)
    {
        CR5FuiKit k;
        ASSERT_TRUE(k.m_bWorld && k.m_bManager);
        std::vector<CKFlashText*> texts;
        for (unsigned u = 38; u <= 43; ++u)
        {
            texts.push_back(k.TextPair(&k.m_Out, u));
        }
        for (std::string const& s : c.m_Posted)
        {
            k.AddPost(&k.m_Out, s.c_str());
        }
        k.Install();
        CKR5Video aEntries[3];
        for (unsigned u = 0; u < 3; ++u)
        {
            // Bit 0x2 makes an entry unlocked. Bit 0x4, the seen mark, starts clear, so finding it
            // at the end means that a slot has set it.
            aEntries[u].m_u32Flags = c_u32GameObjectResident | (c.m_bUnlocked ? 0x2u : 0u);
            k.m_Manager.m_apSouvenirs[u] = &aEntries[u];
        }
        k.m_Manager.ChangeState(eR5GMOpening);
        k.SendSlot(36);
        std::vector<int32_t> shown;
        for (CKFlashText const* p : texts)
        {
            shown.push_back(R5FuiText(p));
        }
        EXPECT_EQ(shown, c.m_Texts) << c.m_bUnlocked;
        // Sent only after the texts were read, so those show what slot 36 did alone. The three
        // slots match the posted names in order: videos, characters, post cards.
        for (unsigned uSlot : {122u, 123u, 126u})
        {
            k.SendSlot(uSlot);
        }
        EXPECT_EQ(k.Posted(), c.m_Posted) << c.m_bUnlocked;
        for (unsigned u = 0; u < 3; ++u)
        {
            // A locked screen is refused and so not marked as seen; the mark follows the lock in
            // all three entries.
            EXPECT_EQ((aEntries[u].m_u32Flags & 0x4) != 0, c.m_bUnlocked) << "seen " << u;
            k.m_Manager.m_apSouvenirs[u] = nullptr;
        }
    }
}

TEST(CKR5GameManagerFlashUI, VideosScreenStartsOnlyUnlockedVideos)
{
    struct SCase
    {
        char const* m_szWhat;
        uint32_t m_uPage, m_uColumn;
        std::vector<std::string> m_Boxes, m_Posted;
        bool m_bNext;
    };
    // The entry is three times the page plus the column: 1 and 2 are the unlocked and a locked
    // video, 3 x 1 + 0 = 3 is the null entry, and 3 x 1 + 1 = 4 is one past a list of four.
    std::vector<SCase> const cases = {
        {"unlocked", 0, 1, {}, {"BtnVideoUI_StartVideo"}, true},
        {"locked", 0, 2, {"ok T639"}, {}, true},
        {"no entry", 1, 0, {"ok T639"}, {}, false},
        {"past the list", 1, 1, {}, {}, false},
    };
    for (SCase const& c : cases)
    {
        CR5FuiKit k;
        ASSERT_TRUE(k.m_bWorld && k.m_bManager);
        k.AddPost(&k.m_Out, "BtnVideoUI_StartVideo");
        k.Install();
        r5fui::CR5FuiVideo video;
        CKR5Video aEntries[3];
        for (CKR5Video& r : aEntries)
        {
            r.m_pVideo = &video;
            k.m_Manager.m_vSouvenirVideos.Add({&r, nullptr, nullptr});
        }
        aEntries[1].m_u32Flags |= 0x2;  // only the second is unlocked
        k.m_Manager.m_vSouvenirVideos.Add({nullptr, nullptr, nullptr});
        k.m_Manager.ChangeState(eR5GMOpening);
        k.m_Manager.m_uPageIndex = c.m_uPage;
        k.m_Manager.m_uKeyFrameIndex = c.m_uColumn;
        k.SendSlot(139);
        EXPECT_EQ(k.m_Box.m_Boxes, c.m_Boxes) << c.m_szWhat;
        EXPECT_EQ(k.Posted(), c.m_Posted) << c.m_szWhat;
        // Set again so that slot 140 starts from the row's own selection, whatever slot 139 did
        // with it.
        k.m_Manager.m_uPageIndex = c.m_uPage;
        k.m_Manager.m_uKeyFrameIndex = c.m_uColumn;
        k.SendSlot(140);
        // The lock matters to slot 139 only, which posts the start or shows the box. Slot 140
        // takes the entry's video as it is, so the locked row expects a next video too.
        EXPECT_EQ(k.m_Manager.m_pNextVideo, c.m_bNext ? static_cast<IKVideo*>(&video) : nullptr) << c.m_szWhat;
        EXPECT_EQ(k.m_Manager.GetCurrentState(), c.m_bNext ? eR5GMVideoSouvenir : eR5GMOpening) << c.m_szWhat;
        // The state is left while the video still exists; only then are the pointers to it
        // removed.
        k.m_Manager.ChangeState(eR5GMNoState);
        k.m_Manager.m_pNextVideo = nullptr;
        for (CKR5Video& r : aEntries)
        {
            r.m_pVideo = nullptr;
        }
        k.m_Manager.m_vSouvenirVideos.m_u32Count = 0;
    }
}

// The save slots and the memory card tell the menus what goes on: loading on
// the title menu, saving on the pause menu (started for it when it is not
// running), a failed load, a loaded game, and options saved from a menu.
TEST(CKR5GameManagerFlashUI, SaveSlotsAndTheMemoryCardPostToTheirMenus)
{
    CR5FuiKit k;
    ASSERT_TRUE(k.m_bWorld && k.m_bManager);
    char const* const aszNames[] = {"BtnMainUI_StartLoading",   "BtnMainUI_StopLoading",  "BtnMainUI_StartGameUI",
                                    "BtnOptionsUI_Quit"};
    for (char const* sz : aszNames)
    {
        k.AddPost(&k.m_Out, sz);
    }
    for (char const* sz : {"BtnSavingUI_RestartUI", "BtnPauseUI_StartSavingUI", "BtnPauseUI_StopSaving"})
    {
        k.AddPost(&k.m_In, sz);
    }
    k.Install();
    struct SCase
    {
        char const* m_szWhat;
        // A plain function pointer is enough because the lambdas below capture nothing: each gets
        // the manager as its argument.
        void (*m_pfAct)(CKR5GameManager&);
        std::vector<std::string> m_Posted;
    };
    // The rows share one kit and run in order. The last one relies on the opening state that the
    // row before it has entered, so that its empty list comes from the result code and not from
    // the state.
    SCase const aCases[] = {
        {"loading starts", [](CKR5GameManager& m) { m.StartSlotSelector(true); }, {"BtnMainUI_StartLoading"}},
        {"saving starts over a stopped pause menu",
         [](CKR5GameManager& m) {
             // Stopped by hand, since whether the menu is running decides between the two messages
             // for saving.
             m.m_pFlashMenuInGame->StopInterface();
             m.StartSlotSelector(false);
         },
         {"BtnPauseUI_StartSavingUI (in-game)"}},
        {"saving starts over a running pause menu",
         [](CKR5GameManager& m) {
             m.m_pFlashMenuInGame->StartInterface();
             m.StartSlotSelector(false);
         },
         {"BtnSavingUI_RestartUI (in-game)"}},
        {"saving stops", [](CKR5GameManager& m) { m.StopSlotSelector(false); }, {"BtnPauseUI_StopSaving (in-game)"}},
        {"loading stops", [](CKR5GameManager& m) { m.StopSlotSelector(true); }, {}},
        {"a failed load", [](CKR5GameManager& m) { m.PostLoadGameFromMemcard(eMCNoSave); }, {"BtnMainUI_StopLoading"}},
        {"a loaded game", [](CKR5GameManager& m) { m.PostLoadGameFromMemcard(eMCDone); }, {"BtnMainUI_StartGameUI"}},
        {"options saved",
         [](CKR5GameManager& m) {
             // The options message goes to the menu of the current state, so the state is set to
             // one that uses the menu outside the game.
             m.ChangeState(eR5GMOpening);
             m.PostSaveOptionsOnMemcard(eMCNoSave);
         },
         {"BtnOptionsUI_Quit"}},
        {"options not saved", [](CKR5GameManager& m) { m.PostSaveOptionsOnMemcard(eMCNoProject); }, {}},
    };
    for (SCase const& c : aCases)
    {
        // Reset for each row, because the row with the loaded game moves the opening on to the
        // game menu.
        k.m_Manager.m_eMenuOutGameOpeningState = eMenuOpeningTitle;
        k.ClearPosted();
        c.m_pfAct(k.m_Manager);
        EXPECT_EQ(k.Posted(), c.m_Posted) << c.m_szWhat;
    }
    EXPECT_EQ(k.m_Manager.m_eMenuOutGameOpeningState, eMenuOpeningTitle) << "options saving leaves the opening alone";
    // Repeated outside the table, as the loop's reset wipes out the opening set by the loaded-game
    // row before it can be compared.
    k.m_Manager.PostLoadGameFromMemcard(eMCDone);
    EXPECT_EQ(k.m_Manager.m_eMenuOutGameOpeningState, eMenuOpeningGame) << "a loaded game opens the game menu";
}
