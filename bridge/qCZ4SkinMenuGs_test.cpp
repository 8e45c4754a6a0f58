// The skin menu over a play state: the focus on the model in use, the hover
// colours, what each way of leaving writes and saves, and screens that each
// lack one identifier.
#include "bridge/qCZ4SkinMenuGs.h"

#include "bridge/qCZ4Bridge.h"
#include "bridge/qCZ4Profile.h"
#include "bridge/qCZ4ShopMenus_testutil.h"

#include <memory>
#include <string>

namespace
{
// Opens the skin menu over a play state, leaves it by key or button, and checks what reached the
// profile, the heroes and the saves manager. The model in use is kept twice, as the profile's flag
// and in the bridge, so the tests set both to the same value before a menu opens. This counter is
// hooked to a save helper's start signal and must outlive that connection. The last test builds a
// kit per row to leave one identifier out of the screen.
struct qSZ4SkinSaveCount
{
    void On(qCSaveHelper const&) { ++m_u; }
    unsigned int m_u = 0;
};

class Z4SkinMenu : public qZ4ShopMenusTest::qCKit
{
public:
    // Sets profile and bridge alike before the push. Otherwise a row that changes nothing could
    // find the heroes still on the model of the row before.
    qCZ4SkinMenuGs& Open(bool a_bNewInUse)
    {
        Profile().m_bHeroesUseNewModel = a_bNewInUse;
        qCZ4Bridge::SetCorlanAndGrummetUseNewModel(a_bNewInUse);
        qCZ4SkinMenuGs& ro = Push<qCZ4SkinMenuGs>();
        Frame();
        return ro;
    }
    static std::string Current(qCZ4SkinMenuGs const& a_ro)
    {
        qCUINavigable const* const p = a_ro.m_pZone ? a_ro.m_pZone->GetCurrent() : nullptr;
        return p ? std::string(p->m_sIdentifier.m_sz) : std::string("<none>");
    }
};
} // namespace

TEST_F(Z4SkinMenu, TheFocusStartsOnTheModelInUse)
{
    for (bool bNew : {false, true})
    {
        qCZ4SkinMenuGs& ro = Open(bNew);
        EXPECT_EQ(Current(ro), bNew ? "NEW_BUTTON" : "OLD_BUTTON");
        EXPECT_EQ(ro.GetChoice(), bNew);
        m_oGame.GrabStack().PopAll();
    }
}

TEST_F(Z4SkinMenu, TheHoveredModelIsWhiteAndTheOtherLightGray)
{
    qCZ4SkinMenuGs& ro = Open(false);
    ASSERT_NE(ro.m_pOldLabel, nullptr);
    ASSERT_NE(ro.m_pNewPicture, nullptr);
    // The rows run in sequence on one menu opened on the old model: right, left, right. The way
    // back and the repeat show that each hover recolours both sides, not just the one gaining the
    // focus.
    struct Case
    {
        uint32_t m_uKey;
        bool m_bNewWhite;
    } const aCases[] = {{qSInputKey::KEY_Right, true}, {qSInputKey::KEY_Left, false}, {qSInputKey::KEY_Right, true}};
    for (Case const& c : aCases)
    {
        Strike(c.m_uKey);
        qCColor const oNew = c.m_bNewWhite ? qColors::White : c_cZ4Skin_LightGray;
        qCColor const oOld = c.m_bNewWhite ? c_cZ4Skin_LightGray : qColors::White;
        EXPECT_EQ(ro.m_pNewLabel->m_cTextColor, oNew) << Current(ro);
        EXPECT_EQ(ro.m_pNewPicture->m_cTint, oNew) << Current(ro);
        EXPECT_EQ(ro.m_pOldLabel->m_cTextColor, oOld) << Current(ro);
        EXPECT_EQ(ro.m_pOldPicture->m_cTint, oOld) << Current(ro);
    }
}

TEST_F(Z4SkinMenu, LeavingWritesAppliesAndSavesTheProfileOnlyWhenTheChoiceChanged)
{
    // "validate" presses the button focused on entry, which is the model in use, so nothing is
    // written. "move cancel" hovers the other model and then leaves, which shows that hovering
    // alone is no choice.
    struct Case
    {
        bool m_bNewInUse;
        char const* m_szAction;             // "move": to the other model then validate
        bool m_bAfter;
        unsigned int m_uSaves;
    } const aCases[] = {
        {false, "validate", false, 0}, {true, "validate", true, 0}, {false, "move", true, 1},
        {true, "move", false, 1},      {false, "cancel", false, 0}, {true, "back", true, 0},
        {false, "move cancel", false, 0},
    };
    for (Case const& c : aCases)
    {
        std::string const sCase = std::string(c.m_bNewInUse ? "new " : "old ") + c.m_szAction;
        qSZ4SkinSaveCount oProfileSaves, oLocalSaves;
        // Profile and local settings get a counter each, because the menu passes both helpers to
        // the saves manager.
        Profile().GrabSaveHelper().m_oSavingStartSignal.Add(&oProfileSaves, &qSZ4SkinSaveCount::On);
        m_oGame.GrabLocalSettings().GrabSaveHelper().m_oSavingStartSignal.Add(&oLocalSaves, &qSZ4SkinSaveCount::On);
        // The play state goes below the menu: its HUD must go off and on again, and it must be on
        // top once the menu has closed.
        qCZ4PlayGs& roPlay = PushPlay();
        ASSERT_TRUE(FrontHudShown(roPlay));
        qCZ4SkinMenuGs& ro = Open(c.m_bNewInUse);
        EXPECT_FALSE(FrontHudShown(roPlay)) << sCase;
        std::string const sAction = c.m_szAction;
        if (sAction == "move" || sAction == "move cancel")
            Strike(c.m_bNewInUse ? qSInputKey::KEY_Left : qSInputKey::KEY_Right);
        if (sAction == "validate" || sAction == "move")
            Strike(qSInputKey::KEY_Return);
        else if (sAction == "back")
            ro.m_pBackButton->ManualPress();
        else
            Strike(qSInputKey::KEY_Esc);
        // One more frame, so that the pop the menu asked for has been carried out before the
        // checks.
        Frame();
        EXPECT_EQ(Top<qCZ4PlayGs>(), &roPlay) << sCase << ": the menu closed";
        EXPECT_TRUE(FrontHudShown(roPlay)) << sCase;
        EXPECT_EQ(Profile().m_bHeroesUseNewModel, c.m_bAfter) << sCase;
        EXPECT_EQ(qCZ4Bridge::GetHeroesUseNewModel(), c.m_bAfter) << sCase << ": both heroes at once";
        // The save starts only after a wait, so the manager is updated over 24 frames. Rows that
        // expect 0 need them as well, or a late save would go unseen.
        for (unsigned int u = 0; u < 24; ++u)
        {
            Frame();
            g_oSavesMgr.Update(m_tFrame);
        }
        EXPECT_EQ(oProfileSaves.m_u, c.m_uSaves) << sCase;
        EXPECT_EQ(oLocalSaves.m_u, 0u) << sCase << ": the saves manager saves the first list only";
        // The counters end with this row while the helpers live on, so they must be disconnected
        // here, or the next save would call a destroyed object. An equal call object finds the
        // connection.
        Profile().GrabSaveHelper().m_oSavingStartSignal.Remove(qCTCall1<qCSaveHelper const&>(&oProfileSaves, &qSZ4SkinSaveCount::On));
        m_oGame.GrabLocalSettings().GrabSaveHelper().m_oSavingStartSignal.Remove(
            qCTCall1<qCSaveHelper const&>(&oLocalSaves, &qSZ4SkinSaveCount::On));
        m_oGame.GrabStack().PopAll();
    }
}

namespace
{
// Carries the identifier to leave out into the kit, one kit per row.
struct qSZ4SkinDropKit : qZ4ShopMenusTest::qCKit
{
    explicit qSZ4SkinDropKit(std::string const& a_s) : qCKit(a_s) {}
};
} // namespace

// Without a widget its part is off: without a model button no choice is
// offered, and the cancel key still closes without a change.
TEST(qCZ4SkinMenuScreen, AScreenWithoutOneIdentifierOpensAndClosesWithThatPartOff)
{
    // Losing one model button turns off both, since the handlers are set only when the two exist.
    // Losing "NAVIGABLE_FRAME" has the same effect, because the buttons are searched inside it.
    // Labels, pictures and the back button don't affect the choice.
    struct Case
    {
        char const* m_szDrop;
        bool m_bChoice;                     // moving and validating picks the new model
    } const aCases[] = {
        {"", true},           {"MENU_FRAME", true},   {"NAVIGABLE_FRAME", false}, {"OLD_BUTTON", false}, {"NEW_BUTTON", false},
        {"OLD_LABEL", true},  {"NEW_LABEL", true},    {"OLD_PICTURE", true},      {"NEW_PICTURE", true}, {"BACK_BUTTON", true},
    };
    for (Case const& c : aCases)
    {
        SCOPED_TRACE(c.m_szDrop);
        auto pKit = std::make_unique<qSZ4SkinDropKit>(c.m_szDrop);
        pKit->Profile().m_bHeroesUseNewModel = false;
        // The bridge's flag is reached through static calls and doesn't start anew with the kit,
        // so it is set here and put back at the end of the row.
        qCZ4Bridge::SetCorlanAndGrummetUseNewModel(false);
        qCZ4SkinMenuGs& ro = pKit->Push<qCZ4SkinMenuGs>();
        pKit->Frame();
        ASSERT_NE(ro.GetWindow(), nullptr);
        pKit->Strike(qSInputKey::KEY_Right);
        pKit->Strike(qSInputKey::KEY_Return);
        pKit->Frame();
        // Where a choice is offered, Return has already closed the menu. In the other rows it did
        // nothing, and the cancel key has to close it.
        if (pKit->m_oGame.GrabStack().GetCount() != 0)
            pKit->Strike(qSInputKey::KEY_Esc);
        EXPECT_EQ(pKit->m_oGame.GrabStack().GetCount(), 0u) << "the menu closed";
        // The row starts on the old model, so true means the new one was picked and written, and
        // false that the profile was left as it was.
        EXPECT_EQ(pKit->Profile().m_bHeroesUseNewModel, c.m_bChoice);
        qCZ4Bridge::SetCorlanAndGrummetUseNewModel(false);
    }
}
