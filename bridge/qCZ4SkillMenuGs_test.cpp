// The skill menu: the slot each item takes and the one focused on entry,
// the slots' looks from the profile, the combo inputs of the description,
// the front HUD while open, and screens that each lack one identifier.
#include "bridge/qCZ4SkillMenuGs.h"

#include "Common/Ui/qUIButton.h"
#include "Common/Ui/qUIPicture.h"
#include "bridge/qCZ4Profile.h"
#include "bridge/qCZ4ShopMenus_testutil.h"
#include "bridge/qZ4GameInputDef.h"

#include <memory>
#include <string>

namespace
{
// Drives the skill menu through the shared shop menu kit. Tests write ownership into the profile
// and combos or links into the catalogue, open the menu on the kit's state stack, then read its
// slots, its description or the front HUD. Profile and catalogue live as long as the kit while
// menus come and go, so a case writes them before opening and a table test has to undo or
// overwrite what the next row could see. Open, Slot and Look are the common steps; the last test
// builds one kit per row, since the identifier to leave out goes to the kit's constructor.
class Z4SkillMenu : public qZ4ShopMenusTest::qCKit
{
public:
    // The new item is handed over before the push, as the menu expects. With the default arguments
    // OpenSkillMenuForNewUpgrade is not called at all, so the menu keeps its own absent item. One
    // frame has run when the reference is returned.
    qCZ4SkillMenuGs& Open(unsigned int a_uIndex = qCZ4SkillMenuGs::c_uNoItem,
                          qSZ4CategoryItems::EType a_eCategory = qCZ4SkillMenuGs::c_eNoCategory)
    {
        qCZ4SkillMenuGs* const p = qCTRegisterClass<qCZ4SkillMenuGs>::MetaClass()->CreateObjectPtrT<qCZ4SkillMenuGs>();
        if (a_uIndex != qCZ4SkillMenuGs::c_uNoItem)
            p->OpenSkillMenuForNewUpgrade(a_uIndex, a_eCategory);
        m_oGame.GrabStack().Push(*p);
        Frame();
        return *p;
    }
    // Searches by board place, not by position in the vector, since a missing placeholder leaves
    // no entry: without "SKILL_7_NAV" the vector holds 20 elements and slot 7 sits at position 6.
    // Null when no element has that slot.
    static qCZ4SkillMenuElementGameUi const* Slot(qCZ4SkillMenuGs const& a_ro, unsigned int a_uSlot)
    {
        for (qCZ4SkillMenuElementGameUi const* p : a_ro.m_vpSlots)
            if (p->m_uSlot == a_uSlot)
                return p;
        return nullptr;
    }
    // "link" + "enable" / "disable" / "none", and "up" / "unup" for the upgrade pictures.
    static std::string Look(qCZ4SkillMenuElementGameUi const& a_ro)
    {
        // A tint that is neither of the two known colours reads "other", so it fails the
        // comparison instead of passing as one of them. Words are appended in a fixed order and a
        // hidden picture adds none: an owned, linked technique with its upgrade reads "white
        // enable up".
        std::string s = a_ro.m_pSkillPicture->m_cTint == qColors::White ? "white" : a_ro.m_pSkillPicture->m_cTint == c_cZ4Menu_Disabled ? "disabled" : "other";
        s += Shown(a_ro.m_pLinkEnablePicture) ? " enable" : "";
        s += Shown(a_ro.m_pLinkDisablePicture) ? " disable" : "";
        s += Shown(a_ro.m_pUpdatePicture) ? " up" : "";
        s += Shown(a_ro.m_pUnupdatePicture) ? " unup" : "";
        return s;
    }
};
} // namespace

TEST_F(Z4SkillMenu, EachItemHasItsSlotAndTheNewItemHasTheFocusAndTheDescription)
{
    EXPECT_EQ(qCZ4SkillMenuGs::GetSlot(4, qSZ4CategoryItems::Upgrade), 4u);
    // Techniques follow the eight upgrades: 5 + 8 = 13.
    EXPECT_EQ(qCZ4SkillMenuGs::GetSlot(5, qSZ4CategoryItems::Technic), 13u);
    // The first row has no new item and expects slot 0. The last one is the upper end of the
    // board: technique 12 takes slot 12 + 8 = 20, the last of 21.
    struct Case
    {
        unsigned int m_uIndex;
        qSZ4CategoryItems::EType m_eCategory;
        unsigned int m_uSlot;
    } const aCases[] = {
        {qCZ4SkillMenuGs::c_uNoItem, qCZ4SkillMenuGs::c_eNoCategory, 0},
        {4, qSZ4CategoryItems::Upgrade, 4},
        {5, qSZ4CategoryItems::Technic, 13},
        {12, qSZ4CategoryItems::Technic, 20},
    };
    for (Case const& c : aCases)
    {
        std::string const sCase = std::to_string(c.m_uIndex) + " " + std::to_string(c.m_eCategory);
        // Bought just before: owned.
        if (c.m_eCategory == qSZ4CategoryItems::Upgrade)
            Profile().m_abUpgradeItems[c.m_uIndex] = true;
        qCZ4SkillMenuGs& ro = Open(c.m_uIndex, c.m_eCategory);
        // Fatal on a mismatch, because the loop below indexes the vector up to this count.
        ASSERT_EQ(ro.m_vpSlots.GetLength(), qCZ4SkillMenuGs::c_uSlotCount);
        for (unsigned int s = 0; s < qCZ4SkillMenuGs::c_uSlotCount; ++s)
        {
            qCZ4SkillMenuElementGameUi const& roSlot = *ro.m_vpSlots[s];
            EXPECT_EQ(roSlot.m_uSlot, s);
            // The item index starts again at 0 with the techniques: slot 7 holds upgrade 7, slot 8
            // technique 0, slot 20 technique 12.
            EXPECT_EQ(roSlot.m_uItemIndex, s < 8 ? s : s - 8);
            ASSERT_NE(roSlot.m_pButton, nullptr);
            // The identifiers count from 1, so slot 0 has "SKILL_1_NAV" and slot 20 has
            // "SKILL_21_NAV".
            EXPECT_EQ(std::string(roSlot.m_pButton->m_sIdentifier.m_sz), qZ4ShopMenusTest::Numbered("SKILL_{0}_NAV", s + 1));
        }
        EXPECT_EQ(ro.GetFocusedSlot(), c.m_uSlot) << sCase;
        EXPECT_EQ(ro.GetDescribedSlot(), c.m_uSlot) << sCase;
        if (c.m_eCategory == qSZ4CategoryItems::Upgrade)
        {
            EXPECT_EQ(Look(*Slot(ro, c.m_uSlot)), "white enable") << sCase << ": owned";
        }
        // Upgrade 4 is the one flag the table sets, so clearing it restores the profile. A row for
        // another upgrade needs its own reset here.
        Profile().m_abUpgradeItems[4] = false;
        m_oGame.GrabStack().PopAll();
    }
}

// Checks that the default new item can't be mistaken for a real one: GetSlot turns it into
// c_uNoItem, and that value is compared with the slots of all upgrades and all techniques.
TEST_F(Z4SkillMenu, TheAbsentNewItemMatchesNoSlot)
{
    // Never pushed on a stack, so it shows the members' initial values alone.
    qCZ4SkillMenuGs const oFresh;
    EXPECT_EQ(oFresh.m_uNewItemIndex, 0xFFFFFFFFu);
    EXPECT_EQ(oFresh.m_eNewItemCategory, qSZ4CategoryItems::Count);
    unsigned int const uNone = qCZ4SkillMenuGs::GetSlot(oFresh.m_uNewItemIndex, oFresh.m_eNewItemCategory);
    EXPECT_EQ(uNone, qCZ4SkillMenuGs::c_uNoItem);
    for (unsigned int u = 0; u < qSZ4UpgradeItems::Count; ++u)
        EXPECT_NE(uNone, qCZ4SkillMenuGs::GetSlot(u, qSZ4CategoryItems::Upgrade));
    for (unsigned int u = 0; u < qSZ4TechniqueItems::Count; ++u)
        EXPECT_NE(uNone, qCZ4SkillMenuGs::GetSlot(u, qSZ4CategoryItems::Technic));
    // Opened on the zone's own choice, the first placeholder, which is not taken as the new item.
    Profile().m_abTechnicItems[0] = true;
    qCZ4SkillMenuGs& ro = Open();
    EXPECT_EQ(ro.GetFocusedSlot(), 0u);
}

TEST_F(Z4SkillMenu, SlotLinksAndPicturesFollowTheProfile)
{
    // Rows fix which slots have a link at all: upgrades 0, 1, 3 and 4 show one, enabled or
    // disabled by ownership, while 2, 5, 6 and 7 show none. A technique linked to 0 shows its
    // link; linked to 2, 5 or nothing it does not.
    struct Case
    {
        bool m_bUpgrade;
        unsigned int m_uIndex;
        bool m_bOwned;                      // the upgrade, or the linked technique
        bool m_bHasUpgrade;
        // 13 equals the number of techniques and so stands for no link. Upgrade rows don't use
        // this field.
        unsigned int m_uLinked;
        char const* m_szLook;
    } const aCases[] = {
        {true, 0, false, false, 0, "disabled disable"}, {true, 0, true, false, 0, "white enable"},
        {true, 1, true, false, 0, "white enable"},      {true, 2, true, false, 0, "white"},
        {true, 2, false, false, 0, "disabled"},         {true, 3, false, false, 0, "disabled disable"},
        {true, 4, true, false, 0, "white enable"},      {true, 5, true, false, 0, "white"},
        {true, 6, false, false, 0, "disabled"},         {true, 7, true, false, 0, "white"},
        // Techniques: slot 11 (technique 3) linked to technique 0, 2, 5 or none.
        {false, 3, false, false, 0, "disabled disable"}, {false, 3, true, false, 0, "white enable"},
        {false, 3, true, false, 2, "white"},            {false, 3, false, false, 2, "disabled"},
        {false, 3, true, false, 5, "white"},            {false, 3, true, false, 13, "white"},
        {false, 3, false, true, 0, "disabled disable unup"}, {false, 3, true, true, 0, "white enable up"},
        {false, 3, true, true, 2, "white up"},          {false, 3, false, true, 5, "white unup"},
        {false, 3, true, true, 5, "white up"},          {false, 3, true, true, 13, "white unup"},
    };
    for (Case const& c : aCases)
    {
        std::string const sCase = std::string(c.m_bUpgrade ? "upgrade " : "technique ") + std::to_string(c.m_uIndex) + " owned " +
                                  std::to_string(c.m_bOwned) + " has " + std::to_string(c.m_bHasUpgrade) + " linked " +
                                  std::to_string(c.m_uLinked);
        // The profile is shared by all rows, so flags set by the row before must go first.
        for (bool& rb : Profile().m_abUpgradeItems)
            rb = false;
        for (bool& rb : Profile().m_abTechnicItems)
            rb = false;
        // Fetched for upgrade rows too, where indices 0 to 7 are also valid techniques; those rows
        // leave the description unchanged until the reset at the end.
        qCZ4TechnicItemDesc& roDesc = m_oCatalogue.m_oTechnics.GrabItemDesc(c.m_uIndex);
        if (c.m_bUpgrade)
            Profile().m_abUpgradeItems[c.m_uIndex] = c.m_bOwned;
        else
        {
            roDesc.m_bHasUpgrade = c.m_bHasUpgrade;
            roDesc.m_eLinkedTechnicItem = c.m_uLinked;
            // Keeps the write inside the array when the link is 13. Ownership then has no flag to
            // go to, so m_bOwned changes nothing in those rows.
            if (c.m_uLinked < qSZ4TechniqueItems::Count)
                Profile().m_abTechnicItems[c.m_uLinked] = c.m_bOwned;
        }
        qCZ4SkillMenuGs& ro = Open();
        qCZ4SkillMenuElementGameUi const* const pSlot = Slot(ro, c.m_bUpgrade ? c.m_uIndex : c.m_uIndex + 8);
        ASSERT_NE(pSlot, nullptr) << sCase;
        EXPECT_EQ(Look(*pSlot), c.m_szLook) << sCase;
        // Back to no upgrade and no link, so that a row on another technique doesn't meet these
        // values.
        roDesc.m_bHasUpgrade = false;
        roDesc.m_eLinkedTechnicItem = qCZ4TechnicItemDesc::c_uNone;
        m_oGame.GrabStack().PopAll();
    }
}

TEST_F(Z4SkillMenu, TheDescriptionShowsOnePicturePerComboInputAndAnArrowBetween)
{
    struct Case
    {
        // -1 marks an absent input. Arrow k goes with input k + 1, whether or not input k is
        // there: for {-1, 3, -1, 4} inputs 2 and 4 show, and with them arrows 1 and 3. The frame
        // shows as soon as one input is present.
        int m_aiInputs[4];
        char const* m_szShown;              // input pictures 1 to 4, arrows 1 to 3, the inputs frame
    } const aCases[] = {
        {{1, 2, -1, -1}, "1100 100 1"},
        {{-1, -1, -1, -1}, "0000 000 0"},
        {{14, 15, 16, 17}, "1111 111 1"},
        {{-1, 3, -1, 4}, "0101 101 1"},
    };
    for (Case const& c : aCases)
    {
        qCZ4TechnicItemDesc& roDesc = m_oCatalogue.m_oTechnics.GrabItemDesc(5);
        // All four are overwritten in each row, so nothing is left from the one before.
        for (unsigned int k = 0; k < 4; ++k)
            roDesc.m_aiComboInputs[k] = c.m_aiInputs[k];
        qCZ4SkillMenuGs& ro = Open(5, qSZ4CategoryItems::Technic);
        std::string s;
        for (qCUIPicture const* p : ro.m_apInputPictures)
            s += Shown(p) ? "1" : "0";
        s += " ";
        for (qCUIPicture const* p : ro.m_apArrows)
            s += Shown(p) ? "1" : "0";
        s += Shown(ro.m_pDescInputs) ? " 1" : " 0";
        EXPECT_EQ(s, c.m_szShown);
        for (unsigned int k = 0; k < 4; ++k)
        {
            ASSERT_NE(ro.m_apInputDisplays[k], nullptr);
            // Holds for the -1 inputs as well: their picture is hidden, but the display still
            // carries the label returned for -1.
            EXPECT_EQ(std::string(ro.m_apInputDisplays[k]->m_sInputId.m_sz),
                      std::string(qSZ4GameInputDef::GetLabel(c.m_aiInputs[k]).m_sz));
        }
        // An upgrade has no inputs.
        Strike(qSInputKey::KEY_Left);
        EXPECT_EQ(ro.GetDescribedSlot(), 12u);
        // Slot 12 is still a technique. Eight more steps lead from 12 to 4, well into the
        // upgrades, where the inputs frame has to be hidden.
        for (unsigned int u = 0; u < 8; ++u)
            Strike(qSInputKey::KEY_Left);
        EXPECT_EQ(ro.GetDescribedSlot(), 4u);
        EXPECT_FALSE(Shown(ro.m_pDescInputs));
        m_oGame.GrabStack().PopAll();
    }
}

TEST_F(Z4SkillMenu, TheFrontHudIsOffWhileOpenAndTheCancelKeyCloses)
{
    // Pushed before the menu, so that there is a front HUD for the menu to turn off and a state to
    // return to.
    qCZ4PlayGs& roPlay = PushPlay();
    ASSERT_TRUE(FrontHudShown(roPlay));
    Open();
    EXPECT_FALSE(FrontHudShown(roPlay));
    Strike(qSInputKey::KEY_Esc);
    EXPECT_EQ(Top<qCZ4PlayGs>(), &roPlay);
    EXPECT_TRUE(FrontHudShown(roPlay));
}

namespace
{
// Passes the identifier to leave out to the kit, which a TEST_F fixture could not take because the
// test library constructs it without arguments.
struct qSZ4SkillDropKit : qZ4ShopMenusTest::qCKit
{
    explicit qSZ4SkillDropKit(std::string const& a_s) : qCKit(a_s) {}
};
} // namespace

TEST(qCZ4SkillMenuScreen, AScreenWithoutOneIdentifierOpensNavigatesAndClosesWithThatPartOff)
{
    // The empty string is the control row with nothing left out.
    char const* const aszDrops[] = {
        "",  "SKILLS_FRAME", "SKILLS_NAVZONE", "SKILL_7_NAV", "DESC_BACKGROUND_PICTURE", "DESCRIPTIONS_FRAME",
        "DESCRIPTION_PICTURE", "DESC_TITLE_LABEL", "DESC_LABEL", "DESC_INFO_LABEL", "STAR_UPGRADE_DESCINFO_PICTURE",
        "DESCRIPTION_INPUTS", "INPUT_2_PICTURE", "ARROW_1_PICTURE", "SKILL_INPUT", "BACK_BUTTON", "SKILL_PARENT_NAVZONE",
        "SKILL_BUTTON", "LINK_DISABLE_PICTURE", "LINK_ENABLE_PICTURE", "SKILL_PICTURE", "UPDATE_SKILL_PICTURE",
        "UNUPDATE_SKILL_PICTURE", "OWNED_FRAME",
    };
    for (char const* szDrop : aszDrops)
    {
        SCOPED_TRACE(szDrop);
        std::string const sDrop = szDrop;
        // A fresh kit per row, because the dropped identifier is fixed at construction; profile
        // and catalogue start anew with it.
        auto pKit = std::make_unique<qSZ4SkillDropKit>(sDrop);
        pKit->Profile().m_abTechnicItems[5] = true;
        pKit->m_oCatalogue.m_oTechnics.GrabItemDesc(5).m_aiComboInputs[0] = 14;
        pKit->m_oCatalogue.m_oTechnics.GrabItemDesc(5).m_aiComboInputs[1] = 15;
        qCZ4SkillMenuGs* const p = qCTRegisterClass<qCZ4SkillMenuGs>::MetaClass()->CreateObjectPtrT<qCZ4SkillMenuGs>();
        p->OpenSkillMenuForNewUpgrade(5, qSZ4CategoryItems::Technic);
        pKit->m_oGame.GrabStack().Push(*p);
        pKit->Frame();
        ASSERT_NE(p->GetWindow(), nullptr);
        unsigned int const uSlots = sDrop == "SKILLS_NAVZONE" ? 0u : sDrop == "SKILL_7_NAV" ? 20u : 21u;
        EXPECT_EQ(p->m_vpSlots.GetLength(), uSlots);
        // A missing placeholder leaves its slot out; the others keep theirs.
        if (uSlots == 20)
        {
            // "SKILL_7_NAV" is slot 6 because the names count from 1. Slot 7 must keep both its
            // number and its button "SKILL_8_NAV" instead of moving up.
            EXPECT_EQ(Z4SkillMenu::Slot(*p, 6), nullptr);
            ASSERT_NE(Z4SkillMenu::Slot(*p, 7), nullptr);
            EXPECT_EQ(std::string(Z4SkillMenu::Slot(*p, 7)->m_pButton->m_sIdentifier.m_sz), "SKILL_8_NAV");
        }
        // Focus needs slots and a button in each, so either loss leaves nothing to navigate.
        bool const bNavigates = uSlots != 0 && sDrop != "SKILL_BUTTON";
        EXPECT_EQ(p->GetFocusedSlot(), bNavigates ? 13u : qCZ4SkillMenuGs::c_uNoItem);
        // The description follows the new item, not the focus: without "SKILL_BUTTON" nothing is
        // focused, yet slot 13 is described.
        EXPECT_EQ(p->GetDescribedSlot(), uSlots ? 13u : 0u) << "without slots the new item has none";
        // From 13 the focus goes to 12, 11 and back to 12. Return must not close the menu, since
        // it is read again afterwards.
        for (uint32_t uKey : {qSInputKey::KEY_Left, qSInputKey::KEY_Left, qSInputKey::KEY_Right, qSInputKey::KEY_Return})
            pKit->Strike(uKey);
        if (bNavigates && sDrop != "DESCRIPTION_PICTURE" && sDrop != "DESCRIPTIONS_FRAME")
        {
            EXPECT_EQ(p->GetDescribedSlot(), 12u);
        }
        // The key has to work in the row without "BACK_BUTTON" too.
        pKit->Strike(qSInputKey::KEY_Esc);
        EXPECT_EQ(pKit->m_oGame.GrabStack().GetCount(), 0u) << "back closes the menu";
    }
}
