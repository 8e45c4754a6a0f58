// The fast-travel menu over a stand-in play state and pause menu: which
// tabs are usable and which is chosen first, rows of locked points, the
// confirmation and the leave, row titles from any short name, and screens
// that each lack one identifier.
#include "bridge/qCZ4FastTravelMenuGs.h"

#include "Common/ConsolesEngine/qModalSystemMessageGs.h"
#include "Common/Game/qUIGameButton.h"
#include "Common/Game/qUINavigable.h"
#include "Common/Input/qInputKey.h"
#include "Common/Ui/q2dLabelDesc.h"
#include "Common/Ui/q2dScrollPanelDesc.h"
#include "Common/Ui/qUIButton.h"
#include "Common/Ui/qUIPicture.h"
#include "K/KCore/CKGameModule.h"
#include "K/KCore/IKGameStructure.h"
#include "bridge/qCZ4GameStage.h"
#include "bridge/qCZ4GameZoneSettingGo.h"
#include "bridge/qCZ4Hud_testutil.h"
#include "bridge/qCZ4MenuStates_testutil.h"
#include "bridge/qCZ4PauseMenuGs.h"
#include "bridge/qCZ4PlayGs.h"
#include "bridge/qCZ4Profile.h"
#include "bridge/qCZ4ProgressionMenuGs.h"
#include "bridge/qIZ4FrontEndHost_testutil.h"

#include <cstring>
#include <memory>
#include <string>

namespace
{
// A play state with its HUD and nothing else.
class qCZ4TravelTestPlayGs : public qCZ4PlayGs
{
    qDECLARE_CLASS(qCZ4TravelTestPlayGs, qCZ4PlayGs, 0x7E57F159u)

public:
    // Calls qIGameState's OnEnter rather than qCZ4PlayGs's, so none of the play state's own
    // start-up runs. The HUD is still created because the confirmation test reads its slow and
    // fast black fade pictures.
    void OnEnter(qSTime const& a_rt) override
    {
        qIGameState::OnEnter(a_rt);
        GetHud().Create(static_cast<qCZ4Game&>(*GetGame()));
    }
    void OnExit(qSTime const& a_rt) override
    {
        // The HUD goes before the base exit, in reverse order of OnEnter.
        GetHud().Destroy();
        qIGameState::OnExit(a_rt);
    }
    // Emptied so that the pause menu, pushed on top and later popped, does not trigger whatever
    // qCZ4PlayGs does at those moments.
    void OnChildPushing(qSTime const&) override {}
    void OnChildPoped(qSTime const&) override {}
    void PreUpdate(qSTime const&) override {}
};
qIMPLEMENT_CLASS(qCZ4TravelTestPlayGs);

// A pause menu that only stands on the stack.
class qCZ4TravelTestPauseGs : public qCZ4PauseMenuGs
{
    qDECLARE_CLASS(qCZ4TravelTestPauseGs, qCZ4PauseMenuGs, 0x7E57F15Au)

public:
    // Skips qCZ4PauseMenuGs's own enter, exit and update while keeping its type on the stack, so
    // the travel test can watch the pause menu leave together with the fast-travel menu.
    void OnEnter(qSTime const& a_rt) override { qIGameState::OnEnter(a_rt); }
    void OnExit(qSTime const& a_rt) override { qIGameState::OnExit(a_rt); }
    void PreUpdate(qSTime const&) override {}
};
qIMPLEMENT_CLASS(qCZ4TravelTestPauseGs);

// The menu's screen and its row; a_sDrop names one identifier left out.
std::vector<qSWindowDescTestLevel> Z4TravelLevels(std::string const& a_sDrop)
{
    // Captures a_sDrop by value, and the level lambdas below capture Named by value, because they
    // are stored in the returned vector and outlive this function's parameters.
    auto const Named = [a_sDrop](std::string const& a_s)
    {
        // Static so that the returned pointer outlives the call. The next call overwrites the
        // text, so use at most one Named per statement and never keep its pointer.
        static std::string s_sKept;
        // The widget is still built, only under another identifier, so the tree keeps its shape
        // and just the lookup by name fails. A name that matches nothing gives the complete
        // screen.
        s_sKept = a_sDrop == a_s ? std::string("LEFT_OUT") : a_s;
        return s_sKept.c_str();
    };
    std::vector<qSWindowDescTestLevel> v = qZ4HudTest::HudLevels("");
    v.push_back({"FastTravelMenuUiDesc",
                 [Named](qCGameLevel& l)
                 {
                     qC2dWindowDescGo& ro = WindowDescTestAddGo(l, "FastTravelMenu", "TRAVEL_ROOT");
                     qC2dElementDesc& r = ro.m_oRootElement;
                     qC2dElementDesc* const pTabs = WindowDescTestAdd<qCUINavigableZoneDesc>(r, Named("LEVELS_FRAME"));
                     // Identifiers count from 1 while zones count from 0: LEVEL_3_BUTTON is the
                     // tab of zone 2, and ZONE_1_FRAME below is the page of zone 0.
                     for (unsigned int b = 1; b <= 10; ++b)
                         WindowDescTestAdd<qCUIGameButtonDesc>(*pTabs, Named("LEVEL_" + std::to_string(b) + "_BUTTON"));
                     WindowDescTestAdd<qC2dPictureDesc>(r, Named("LEVEL_PICTURE"));
                     for (char const* sz : {"LEVEL_TITLE_LABEL", "HELMET_LABEL", "POSTCARD_LABEL"})
                         WindowDescTestAdd<qC2dLabelDesc>(r, Named(sz));
                     WindowDescTestAdd<qC2dElementDesc>(r, Named("LEVEL_CHALLENGE_FRAME1"));
                     WindowDescTestAdd<qC2dElementDesc>(r, Named("LEVEL_CHALLENGE_FRAME2"));
                     qC2dElementDesc* const pContent = WindowDescTestAdd<qC2dElementDesc>(r, Named("CONTENT_FRAME"));
                     qC2dElementDesc* const pList = WindowDescTestAdd<qC2dElementDesc>(*pContent, Named("LIST_FRAME"));
                     WindowDescTestAdd<qC2dPictureDesc>(*pList, Named("SPAWNPOINT_LOCK_PICTURE"));
                     for (unsigned int b = 1; b <= 10; ++b)
                     {
                         qC2dElementDesc* const pZone =
                             WindowDescTestAdd<qC2dElementDesc>(*pList, Named("ZONE_" + std::to_string(b) + "_FRAME"));
                         if (b != 1)   // zone 0's page: the names one test leaves out
                         {
                             // Plain names here: these identifiers repeat on every page, so
                             // passing them through Named would take them from all ten pages at
                             // once instead of from zone 0's alone.
                             WindowDescTestAdd<qCUIScrollPanelDesc>(*pZone, "SCROLL_PANEL");
                             WindowDescTestAdd<qCUINavigableZoneDesc>(*pZone, "NAVIGATION_FRAME");
                             WindowDescTestAdd<qC2dPictureDesc>(*pZone, "SPAWN_POINT_PICTURE");
                             continue;
                         }
                         WindowDescTestAdd<qCUIScrollPanelDesc>(*pZone, Named("SCROLL_PANEL"));
                         WindowDescTestAdd<qCUINavigableZoneDesc>(*pZone, Named("NAVIGATION_FRAME"));
                         WindowDescTestAdd<qC2dPictureDesc>(*pZone, Named("SPAWN_POINT_PICTURE"));
                     }
                     WindowDescTestAdd<qCUIGameButtonDesc>(r, Named("BACK_BUTTON"));
                 }});
    v.push_back({"FastTravelMenuElementUiDesc",
                 [Named](qCGameLevel& l)
                 {
                     qC2dWindowDescGo& ro = WindowDescTestAddGo(l, "FastTravelRow", "ROW_ROOT");
                     // Gives the row a real height, which the locked-row test needs: it expects a
                     // height above 0 and the second row to start where the first one ends.
                     ro.m_oRootElement.m_fSizeY = 0.25f;   // of the list's frame
                     WindowDescTestAdd<qCUIGameButtonDesc>(ro.m_oRootElement, Named("MAIN_BUTTON"));
                     WindowDescTestAdd<qC2dLabelDesc>(ro.m_oRootElement, Named("TITLE_LABEL"));
                     WindowDescTestAdd<qC2dPictureDesc>(ro.m_oRootElement, Named("LOCK_PICTURE"));
                 }});
    return v;
}

// One spawn point of the table: its zone, name, and whether it is
// discovered, unlocked and linked to a game-engine spawn point.
struct qSZ4TravelPoint
{
    // Counted from 0 and used as an index into the kit's arrays, so it must be below
    // qSZ4GameStages::Count.
    unsigned int m_uZone;
    char const* m_szName;
    // Build copies the first two to the profile point's m_bState and m_bIsUnlock; the third
    // decides whether LinkToKGObject is called on it.
    bool m_bDiscovered, m_bUnlocked, m_bLinked;
};

// Everything the menu reads, built by hand: profile, zone settings and the game engine's stages
// and points. Call Build, then SetCurrentZone, then Open, since the menu takes its tabs, rows and
// first tab from what is there when it opens. The kit serves as a fixture through
// Z4FastTravelMenu, and is also created directly by tests that need a new one for each case. The
// profile, the zone registry and the stages are given plain pointers to its members, so the
// destructor has to undo those ties before the members die.
class qCZ4TravelKit : public qCZ4MenuStateTest
{
public:
    // m_cDisabled is initialised before the body runs, so it holds the global colour as it was
    // before _qZ4InitColorsForPs4 is called.
    explicit qCZ4TravelKit(std::string const& a_sDrop = "")
        : qCZ4MenuStateTest(Z4TravelLevels(a_sDrop)), m_cDisabled(c_cZ4Menu_Disabled)
    {
        _qZ4InitColorsForPs4(true);
        m_oGame.GrabProfile().Initialize(m_oGame);
        m_oStructure.m_pGameManager = nullptr;
    }
    ~qCZ4TravelKit() override
    {
        // States go first, while the profile, settings and spawn points they may refer to still
        // exist.
        m_oGame.GrabStack().PopAll();
        // The registry was given raw pointers to objects owned by m_apSettings, which are freed
        // right after this body. Every zone is cleared, including those that had no settings.
        for (unsigned int z = 0; z < qSZ4GameStages::Count; ++z)
            qCZ4ProgressionMenuGs::UnregisterGameZoneSettingsGo(nullptr, z);
        qCZ4Profile& ro = m_oGame.GrabProfile();
        // This may point at m_oCurrent, a member of the kit and not a profile object, so the
        // profile has to forget it before Terminate.
        ro.m_pCurrentSpawnPoint = nullptr;
        // Build created these stages with qZ4NewProfileObject, so the kit destroys them itself and
        // then empties the list, leaving Terminate no dangling entries.
        for (qCZ4GameStage* p : ro.m_vpGameStages)
            qISerializer::_DestroyObject(p);
        ro.m_vpGameStages.Clear();
        ro.Terminate();
        // The colour is a global; putting the old value back keeps one test's palette from
        // reaching the next.
        c_cZ4Menu_Disabled = m_cDisabled;
    }
    // Makes the class concrete: testing::Test leaves TestBody pure virtual, and some tests create
    // a kit with make_unique outside the TEST_F machinery.
    void TestBody() override {}

    static void Name(IKGameObject& a_ro, std::string const& a_s)
    {
        // Names must be shorter than c_iMaxName: strncpy adds no terminator to a longer one, and
        // the length below is stored uncut.
        std::strncpy(a_ro.m_szName, a_s.c_str(), IKGameObject::c_iMaxName);
        a_ro.m_i16NameLength = static_cast<int16_t>(a_s.size());
    }
    // Zone settings for every zone named by a point (and for a_vuEmpty),
    // the profile's stages and points, and the game engine's side of each
    // linked point: stage level 10 + zone, sector 100 + its index.
    void Build(std::vector<qSZ4TravelPoint> const& a_vPoints, std::vector<unsigned int> const& a_vuEmpty = {})
    {
        // Stage and Settings below find or create, so several points can share a zone: Gate and
        // Temple both end up in the one stage of zone 2.
        qCZ4Profile& ro = m_oGame.GrabProfile();
        auto const Stage = [&](unsigned int a_uZone)
        {
            if (qCZ4GameStage* const p = ro.GetGameStage(a_uZone))
                return p;
            qCZ4GameStage* const p = qZ4NewProfileObject<qCZ4GameStage>();
            p->m_sName = qSZ4GameStages::GetGameStageShortName(a_uZone);
            ro.m_vpGameStages.AddParam(p);
            // The same name form as in SetCurrentZone, so a stage reads the same whichever of the
            // two names it.
            Name(m_aoKStages[a_uZone], "STG_" + std::string(p->m_sName.m_sz));
            m_aoKStages[a_uZone].m_pStructure = &m_oStructure;
            // The first number of the expected travel target: zone 0 gives level 10.
            m_aoKStages[a_uZone].m_i32Level = int32_t(10 + a_uZone);
            return p;
        };
        auto const Settings = [&](unsigned int a_uZone)
        {
            if (!m_apSettings[a_uZone])
            {
                m_apSettings[a_uZone] = std::make_unique<qCZ4GameZoneSettingGo>();
                m_apSettings[a_uZone]->m_uZoneId = a_uZone;
                // The registry receives a plain pointer; m_apSettings keeps ownership until the
                // kit's destructor has unregistered the zone.
                qCZ4ProgressionMenuGs::RegisterGameZoneSettingsGo(m_apSettings[a_uZone].get(), a_uZone);
            }
            return m_apSettings[a_uZone].get();
        };
        // These zones get settings but no stage and no point, which is how zone 3 comes to have a
        // page with nothing to list.
        for (unsigned int z : a_vuEmpty)
            Settings(z);
        for (unsigned int i = 0; i < a_vPoints.size(); ++i)
        {
            qSZ4TravelPoint const& r = a_vPoints[i];
            qCZ4GameZoneSettingGo* const pSettings = Settings(r.m_uZone);
            // Appends a new descriptor, which the next line reaches as the last element. It is
            // given the same short name as the profile's point below, the one thing the two have
            // in common here.
            pSettings->_AddFastTravel();
            pSettings->m_vpFastTravels[pSettings->m_vpFastTravels.GetLength() - 1]->m_sSpawnPointShortName = r.m_szName;
            qCZ4ModuleSpawnpoint* const p = qZ4NewProfileObject<qCZ4ModuleSpawnpoint>();
            p->m_sShortName = r.m_szName;
            p->m_bState = r.m_bDiscovered;
            p->m_bIsUnlock = r.m_bUnlocked;
            Stage(r.m_uZone)->m_vpSpawnPoints.AddParam(p);
            // One game-engine point per table entry, by position, so a table may hold at most the
            // eight entries of m_aoKPoints.
            CKGameSpawnPoint& roK = m_aoKPoints[i];
            Name(roK, std::string("SpawnPoint_01") + r.m_szName);
            roK.m_pStage = &m_aoKStages[r.m_uZone];
            // Counts over the whole table and not per zone: in Z4TravelTable, Throne is entry 4
            // and gets sector 104.
            roK.m_i32Sector = int32_t(100 + i);
            // Without the link the game-engine point still exists with its name, stage and sector,
            // but the profile's point does not lead to it. The "yes without link" case depends on
            // this.
            if (r.m_bLinked)
                p->LinkToKGObject(roK);
        }
    }
    // The profile's current point: one linked to a game-engine point of that zone.
    void SetCurrentZone(unsigned int a_uZone)
    {
        qCZ4Profile& ro = m_oGame.GrabProfile();
        // Cleared before the range check, so a call with Count or above leaves the profile without
        // a current point and undoes an earlier call.
        ro.m_pCurrentSpawnPoint = nullptr;
        if (a_uZone >= qSZ4GameStages::Count)
            return;
        // Needed even after Build, which names only the stages of zones that have points: zone 3
        // in the initial-tab test has settings alone.
        Name(m_aoKStages[a_uZone], "STG_" + std::string(qSZ4GameStages::GetGameStageShortName(a_uZone).m_sz));
        // m_oCurrentK is separate from m_aoKPoints, so the starting point can't be mistaken for
        // the travelled-to point that the confirmation test compares with.
        m_oCurrentK.m_pStage = &m_aoKStages[a_uZone];
        m_oCurrent.LinkToKGObject(m_oCurrentK);
        ro.m_pCurrentSpawnPoint = &m_oCurrent;
    }
    // Leaves three states on the stack: play, pause and this menu. Tests read the count from
    // there: 3 means still open, 2 closed with the back key, 1 travelled. The returned reference
    // is good only while the menu is on the stack.
    qCZ4FastTravelMenuGs& Open()
    {
        Push<qCZ4TravelTestPlayGs>();
        Push<qCZ4TravelTestPauseGs>();
        qCZ4FastTravelMenuGs& ro = Push<qCZ4FastTravelMenuGs>();
        Frame();
        return ro;
    }
    static std::string CurrentTab(qCZ4FastTravelMenuGs const& a_ro)
    {
        qCUINavigable const* const p = a_ro.m_pTabZone ? a_ro.m_pTabZone->GetCurrent() : nullptr;
        return p ? std::string(p->m_sIdentifier.m_sz) : std::string("<none>");
    }
    static bool Shown(qCUIWindow const* a_p) { return a_p && a_p->IsVisible(); }
    // Searches the HUD of the first play state whose front window exists; null when there is none
    // or the identifier is unknown. The window belongs to that HUD, so it can still be read after
    // the travel, when the play state is the one state left.
    qCUIWindow* Hud(char const* a_sz)
    {
        for (unsigned int u = 0; u < m_oGame.GrabStack().GetCount(); ++u)
            if (auto* const pPlay = dynamic_cast<qCZ4PlayGs*>(m_oGame.GrabStack().GetState(u)))
                if (qCUIWindow* const pRoot = pPlay->GetHud().GetFrontHolder().GetWindow())
                    return pRoot->FindChildByIdentifierRec(qCTStr<char>(a_sz));
        return nullptr;
    }
    unsigned int Count() { return m_oGame.GrabStack().GetCount(); }

    // Saved value of the global c_cZ4Menu_Disabled, restored by the destructor.
    qCColor const m_cDisabled;
    IKGameStructure m_oStructure;
    CKGameStage m_aoKStages[qSZ4GameStages::Count];
    CKGameSpawnPoint m_aoKPoints[8];
    CKGameSpawnPoint m_oCurrentK;
    // The profile's current point while a zone is set. It is a member and not a profile object, so
    // the destructor detaches it.
    qCZ4ModuleSpawnpoint m_oCurrent;
    std::unique_ptr<qCZ4GameZoneSettingGo> m_apSettings[qSZ4GameStages::Count];
};

// Gives the TEST_F tests their suite name. It uses the default constructor, so those tests run on
// the complete screen.
class Z4FastTravelMenu : public qCZ4TravelKit
{
};

// Zone 0: one usable point; zone 1: only an undiscovered one; zone 2: a
// locked point then a usable one; zone 3: settings without points; zone 4:
// no settings; boss zone 7: a usable point.
std::vector<qSZ4TravelPoint> Z4TravelTable()
{
    // Throne has the same flags as Capital, so the lack of a usable tab for it can come only from
    // its zone: 7 is not below c_uPlayableZones, which is 6. The entries take m_aoKPoints 0 to 4
    // in this order.
    return {{0, "Capital", true, true, true},   {1, "Canal", false, true, true}, {2, "Gate", true, false, true},
            {2, "Temple", true, true, true},    {7, "Throne", true, true, true}};
}
} // namespace

// The fallback takes the lowest usable zone and not the nearest: with 2 and 4 usable and 5 current
// the answer is 2. Zones above the current one don't count: with only 2 usable and 1 current there
// is no tab. A current zone of 10 equals the zone count and stands for having none.
TEST(qCZ4FastTravelMenuTabs, InitialTabIsTheCurrentZonesElseTheLowestUsableBelowIt)
{
    struct Case
    {
        std::vector<unsigned int> m_vuUsable;
        unsigned int m_uCurrent;
        unsigned int m_uTab;
    } const aCases[] = {
        {{0, 2}, 2, 2},   {{0, 2}, 1, 0},  {{0, 2}, 3, 0},  {{2, 4}, 5, 2},  {{2}, 1, qCZ4FastTravelMenuGs::c_uNoTab},
        {{0, 2}, 10, qCZ4FastTravelMenuGs::c_uNoTab},     {{}, 3, qCZ4FastTravelMenuGs::c_uNoTab}, {{5}, 5, 5},
    };
    for (Case const& c : aCases)
    {
        bool abUsable[qCZ4FastTravelMenuGs::c_uZoneCount] = {};
        for (unsigned int u : c.m_vuUsable)
            abUsable[u] = true;
        EXPECT_EQ(qCZ4FastTravelMenuGs::ChooseInitialTab(abUsable, c.m_uCurrent), c.m_uTab) << "current " << c.m_uCurrent;
    }
}

TEST(qCZ4FastTravelMenuRows, ShortNameTitleIsTheNameOrTheErrorText)
{
    // Long enough to show that the title is not cut.
    std::string const sLong(300, 'a');
    // Its only high byte is the last one, at index 299, so a check that looked at just the start
    // of the name would let it through.
    std::string const sLongWithHigh = std::string(299, 'b') + "\xC3";
    struct Case
    {
        // The cases meet at the limit between 0x7F, which is kept, and 0x80, which gives the error
        // text even though it can only continue a UTF-8 sequence and not start one.
        std::string m_sName;
        std::string m_sTitle;
    } const aCases[] = {
        {"Dock", "Dock"},
        {"", ""},
        {sLong, sLong},
        {"Caf\xC3\xA9", qCZ4FastTravelMenuElementGameUi::c_szNonLatinName},
        {"\x80", qCZ4FastTravelMenuElementGameUi::c_szNonLatinName},
        {sLongWithHigh, qCZ4FastTravelMenuElementGameUi::c_szNonLatinName},
        {"~ tilde 0x7F\x7F", "~ tilde 0x7F\x7F"},
    };
    for (Case const& c : aCases)
    {
        // The name alone in its own buffer: a read past it would be seen by the sanitizer.
        std::unique_ptr<char[]> pBuffer(new char[c.m_sName.size() + 1]);
        // The extra byte carries the terminator, the only mark of the end, since qCTStr is built
        // from the bare pointer.
        std::memcpy(pBuffer.get(), c.m_sName.c_str(), c.m_sName.size() + 1);
        qCTString<char> const sTitle = qCZ4FastTravelMenuElementGameUi::MakeShortNameTitle(qCTStr<char>(pBuffer.get()));
        EXPECT_EQ(std::string(sTitle.m_sz), c.m_sTitle) << c.m_sName.size() << " bytes";
    }
}

// Zones 0 to 5 with a discovered point get a usable tab; the others are
// disabled; boss zones are hidden; neighbours skip disabled tabs, no wrap.
TEST_F(Z4FastTravelMenu, TabsUsableWithADiscoveredPointAndLinkedWithoutWrapping)
{
    // The added zone 3 has settings but no points, so the test covers both a zone with nothing to
    // list and zones 4 and 5 without settings.
    Build(Z4TravelTable(), {3});
    SetCurrentZone(2);
    qCZ4FastTravelMenuGs& ro = Open();
    ASSERT_NE(ro.m_pTabZone, nullptr);
    std::string sUsable, sHidden;
    for (unsigned int b = 0; b < qCZ4FastTravelMenuGs::c_uZoneCount; ++b)
    {
        ASSERT_NE(ro.m_apTabButtons[b], nullptr);
        // The button state, the flag and the registration in the tab zone must agree for every
        // zone; a disabled tab that stayed registered could still be reached by navigation.
        bool const bDisabled = ro.m_apTabButtons[b]->GetState() == qSUIGameButtonState::Disabled;
        EXPECT_EQ(bDisabled, !ro.m_abUsableTabs[b]) << b;
        EXPECT_EQ(ro.m_pTabZone->HasRegisterNavigable(*ro.m_apTabButtons[b]), ro.m_abUsableTabs[b]) << b;
        // Joins the zone numbers into one string; this stays unambiguous because zones are the
        // single digits 0 to 9.
        sUsable += ro.m_abUsableTabs[b] ? std::to_string(b) : "";
        sHidden += ro.m_apTabButtons[b]->IsVisible() ? "" : std::to_string(b);
    }
    // Zone 1 has only an undiscovered point, 3 has no points, 4 and 5 have no settings, and 7 is a
    // boss zone despite its usable point.
    EXPECT_EQ(sUsable, "02");
    // Exactly the zones from c_uPlayableZones up. Zones 1, 3, 4 and 5 are disabled too but stay
    // visible.
    EXPECT_EQ(sHidden, "6789");
    EXPECT_EQ(CurrentTab(ro), "LEVEL_3_BUTTON");
    // The neighbour steps over the disabled zone 1 straight to zone 2. An empty neighbour name, as
    // on the outer sides of these two tabs, is the end of the row.
    EXPECT_EQ(std::string(ro.m_apTabButtons[0]->m_sRightNeighbourName.m_sz), "LEVEL_3_BUTTON");
    EXPECT_EQ(ro.m_apTabButtons[0]->m_sLeftNeighbourName.GetLength(), 0u);
    EXPECT_EQ(std::string(ro.m_apTabButtons[2]->m_sLeftNeighbourName.m_sz), "LEVEL_1_BUTTON");
    EXPECT_EQ(ro.m_apTabButtons[2]->m_sRightNeighbourName.GetLength(), 0u);
    // Next tab from zone 2 stays (no wrap); previous reaches zone 0 and shows its page only.
    Strike(qSInputKey::KEY_PageDown);
    EXPECT_EQ(CurrentTab(ro), "LEVEL_3_BUTTON");
    Strike(qSInputKey::KEY_PageUp);
    EXPECT_EQ(CurrentTab(ro), "LEVEL_1_BUTTON");
    EXPECT_TRUE(ro.GetZoneInfo(0)->IsVisible());
    EXPECT_FALSE(ro.GetZoneInfo(2)->IsVisible());
    // Zone 1's page is empty: its only point is undiscovered.
    EXPECT_EQ(ro.GetZoneInfo(1)->m_vpElements.GetLength(), 0u);
    // Gate is locked but discovered, so it has a row; only discovery decides whether a point is
    // listed.
    EXPECT_EQ(ro.GetZoneInfo(2)->m_vpElements.GetLength(), 2u);
}

TEST_F(Z4FastTravelMenu, InitialTabFollowsTheCurrentZone)
{
    Build(Z4TravelTable(), {3});
    struct Case
    {
        // Zones 2 and 0 are usable and open on themselves. Zones 1 and 3 fall back to zone 0, for
        // 3 although zone 2 is nearer. Count means no current zone: ChooseInitialTab gives
        // c_uNoTab and the tab zone settles on its first tab.
        unsigned int m_uCurrent;
        char const* m_szTab;
    } const aCases[] = {{2, "LEVEL_3_BUTTON"}, {1, "LEVEL_1_BUTTON"}, {3, "LEVEL_1_BUTTON"}, {0, "LEVEL_1_BUTTON"},
                        {qSZ4GameStages::Count, "LEVEL_1_BUTTON"}};
    for (Case const& c : aCases)
    {
        // Has to come before Open, because the first tab is chosen as the menu opens.
        SetCurrentZone(c.m_uCurrent);
        qCZ4FastTravelMenuGs& ro = Open();
        EXPECT_EQ(CurrentTab(ro), c.m_szTab) << "current " << c.m_uCurrent;
        // Ends the menu that ro refers to; the next case opens a new one over the same table.
        m_oGame.GrabStack().PopAll();
        Frame();
    }
}

// A locked point: its row's button disabled with its lock shown; selected,
// the menu's lock shows and the big picture takes the disabled tint.
TEST_F(Z4FastTravelMenu, LockedRowsAreDisabledWithTheirLockAndTint)
{
    Build(Z4TravelTable());
    SetCurrentZone(2);
    qCZ4FastTravelMenuGs& ro = Open();
    qCZ4FastTravelMenuUiZoneInfo* const pZone = ro.GetZoneInfo(2);
    ASSERT_NE(pZone, nullptr);
    ASSERT_EQ(pZone->m_vpElements.GetLength(), 2u);
    qCZ4FastTravelMenuElementGameUi const& roGate = *pZone->m_vpElements[0];
    qCZ4FastTravelMenuElementGameUi const& roTemple = *pZone->m_vpElements[1];
    EXPECT_EQ(roGate.m_pMainButton->GetState(), qSUIGameButtonState::Disabled);
    EXPECT_TRUE(Shown(roGate.m_pLockPicture));
    EXPECT_NE(roTemple.m_pMainButton->GetState(), qSUIGameButtonState::Disabled);
    EXPECT_FALSE(Shown(roTemple.m_pLockPicture));
    // Rows follow the table's order, Gate then Temple: the first sits at the top and the second
    // starts exactly one row height below.
    EXPECT_EQ(roGate.GetWindow()->GetPos().m_iY, 0);
    EXPECT_GT(roGate.GetWindow()->GetHeight(), 0);
    EXPECT_EQ(roTemple.GetWindow()->GetPos().m_iY, roGate.GetWindow()->GetHeight());
    EXPECT_EQ(std::string(roTemple.m_pTitleLabel->m_sTitle.m_sz), "Temple");
    struct Case
    {
        // 0 means no key, so the first case checks the row selected on opening. That is Gate,
        // which shows that a locked row can still be selected. Going down and back up then checks
        // that the lock and tint follow the selection both ways.
        uint32_t m_uKey;
        char const* m_szRow;
        bool m_bLocked;
    } const aCases[] = {{0, "Gate", true}, {qSInputKey::KEY_Down, "Temple", false}, {qSInputKey::KEY_Up, "Gate", true}};
    for (Case const& c : aCases)
    {
        if (c.m_uKey)
            Strike(c.m_uKey);
        ASSERT_NE(pZone->GetCurrentElement(), nullptr);
        EXPECT_EQ(std::string(pZone->GetCurrentElement()->GetSpawnPointShortName().m_sz), c.m_szRow);
        EXPECT_EQ(Shown(ro.m_pLockPicture), c.m_bLocked) << c.m_szRow;
        ASSERT_NE(pZone->m_pSpawnPointPicture, nullptr);
        qCColor const cTint = pZone->m_pSpawnPointPicture->m_cTint;
        qCColor const cExpected = c.m_bLocked ? c_cZ4Menu_Disabled : qColors::White;
        EXPECT_EQ(cTint.m_fR, cExpected.m_fR) << c.m_szRow;
    }
}

// "No" leaves everything; "yes" travels: the structure's current point, the
// two travel targets, the fast fade, and after the slow fade's duration the
// menu and the pause menu gone. A point without its game-engine spawn point
// is not travelled to.
TEST_F(Z4FastTravelMenu, ConfirmationTravelsOnYesOnly)
{
    struct Case
    {
        char const* m_szWhat;
        bool m_bLinked;
        bool m_bYes;
        // True only when the point is linked and the answer is yes.
        bool m_bTravels;
    } const aCases[] = {{"no", true, false, false}, {"yes", true, true, true}, {"yes without link", false, true, false}};
    for (Case const& c : aCases)
    {
        SCOPED_TRACE(c.m_szWhat);
        // A new kit for each case, since a travel pops states and changes the structure's current
        // point, which would spill into the next case.
        auto pKit = std::make_unique<qCZ4TravelKit>();
        qCZ4RecordingFrontEndHost oHost;
        pKit->Build({{0, "Capital", true, true, c.m_bLinked}});
        pKit->SetCurrentZone(0);
        qCZ4FastTravelMenuGs& ro = pKit->Open();
        qCUIWindow* const pSlow = pKit->Hud("SLOW_BLACK_FADE_PICTURE");
        qCUIWindow* const pFast = pKit->Hud("FAST_BLACK_FADE_PICTURE");
        ASSERT_NE(pSlow, nullptr);
        ASSERT_NE(pFast, nullptr);
        // Sets the wait before the menu leaves: 0.5 s at 0.0625 s per frame is 8 frames.
        pSlow->m_fFadeDuration = 0.5f;
        ASSERT_EQ(ro.GetZoneInfo(0)->m_vpElements.GetLength(), 1u);
        // Presses the row's button directly, without keys or selection; after the next frame the
        // question should be on top of the stack.
        ro.GetZoneInfo(0)->m_vpElements[0]->m_pMainButton->ManualPress();
        pKit->Frame();
        qCModalSystemMessageGs* const pQuestion = dynamic_cast<qCModalSystemMessageGs*>(pKit->m_oGame.GrabStack().GetTop());
        ASSERT_NE(pQuestion, nullptr);
        EXPECT_EQ(pQuestion->GetType(), qCModalSystemMessageGs::OkCancel);
        EXPECT_EQ(std::string(pQuestion->GetMessage().m_sz), std::string(pKit->m_oGame.GetCommonLocalText(qSZ4LocalTextCommon::Popup_ConfirmFastTravel).m_sz));
        c.m_bYes ? pQuestion->Ok() : pQuestion->Cancel();
        // The box closes; the leave waits for the slow fade's 0.5 s.
        unsigned int uFrames = 0;
        // The question makes four states. A travel is awaited until just the play state is left;
        // otherwise the loop ends once the box has closed and three remain. The limit of 30
        // frames, 1.875 s, stops a menu that does not leave from hanging the test.
        while (pKit->Count() > (c.m_bTravels ? 1u : 3u) && uFrames < 30)
        {
            pKit->Frame({}, 0.0625f);
            ++uFrames;
        }
        // The last call the host recorded, or an empty text when there was none, so the cases that
        // don't travel also check that no target was sent.
        std::string const sCalls = oHost.m_vCalls.empty() ? "" : oHost.m_vCalls.back();
        EXPECT_EQ(pKit->m_oStructure.GetCurrentSpawnPoint() == &pKit->m_aoKPoints[0], c.m_bTravels);
        // Level 10 is 10 + zone 0 and sector 100 is 100 + table index 0, as set in Build.
        EXPECT_EQ(sCalls, c.m_bTravels ? "SetTravelTarget 10 100" : "");
        EXPECT_EQ(pFast->IsVisible(), c.m_bTravels);
        EXPECT_EQ(pKit->Count(), c.m_bTravels ? 1u : 3u);
        // Staying below the limit shows that the loop ended through the state count and not by
        // running out of frames.
        EXPECT_LT(uFrames, 30u);
        if (c.m_bTravels)
        {
            // The menu must not leave before the slow fade is over, so at least 8 frames have to
            // pass.
            EXPECT_GE(float(uFrames) * 0.0625f, 0.5f);
        }
    }
}

// Without a widget its part is off; the menu still opens and the back key closes it.
TEST(qCZ4FastTravelMenuScreen, AScreenWithoutOneIdentifierOpensAndClosesWithThatPartOff)
{
    struct Case
    {
        char const* m_szDrop;
        // The row disappears when the tab zone, zone 0's page window or its navigation frame can't
        // be found. For the other identifiers, including the three inside the row itself, the row
        // is still made.
        unsigned int m_uRows;       // zone 0's rows
    } const aCases[] = {
        {"", 1},                    {"LEVELS_FRAME", 0},      {"LEVEL_1_BUTTON", 1}, {"LEVEL_PICTURE", 1},
        {"LEVEL_TITLE_LABEL", 1},   {"HELMET_LABEL", 1},      {"POSTCARD_LABEL", 1}, {"LEVEL_CHALLENGE_FRAME1", 1},
        {"CONTENT_FRAME", 1},       {"LIST_FRAME", 1},        {"SPAWNPOINT_LOCK_PICTURE", 1}, {"BACK_BUTTON", 1},
        {"ZONE_1_FRAME", 0},        {"SCROLL_PANEL", 1},      {"NAVIGATION_FRAME", 0}, {"SPAWN_POINT_PICTURE", 1},
        {"MAIN_BUTTON", 1},         {"TITLE_LABEL", 1},       {"LOCK_PICTURE", 1},
    };
    for (Case const& c : aCases)
    {
        SCOPED_TRACE(c.m_szDrop);
        // The dropped identifier is fixed when the kit is constructed, so each case needs its own.
        auto pKit = std::make_unique<qCZ4TravelKit>(c.m_szDrop);
        // Capital is locked, so its lock and tint are in use when their widgets are dropped, and
        // Temple gives a second usable tab for the page key to move to.
        pKit->Build({{0, "Capital", true, false, true}, {2, "Temple", true, true, true}});
        pKit->SetCurrentZone(0);
        qCZ4FastTravelMenuGs& ro = pKit->Open();
        ASSERT_NE(ro.GetWindow(), nullptr);
        qCZ4FastTravelMenuUiZoneInfo const* const pZone = ro.GetZoneInfo(0);
        // A page that was not created counts as having no rows.
        EXPECT_EQ(pZone ? pZone->m_vpElements.GetLength() : 0u, c.m_uRows);
        // Row and tab navigation are both tried on the reduced screen before the back key, which
        // has to work even when BACK_BUTTON is the dropped one.
        pKit->Strike(qSInputKey::KEY_Down);
        pKit->Strike(qSInputKey::KEY_PageDown);
        pKit->Strike(qSInputKey::KEY_Esc);
        pKit->Frame();
        // Play and pause remain: going back closes only this menu, while a travel takes the pause
        // menu with it.
        EXPECT_EQ(pKit->Count(), 2u);
    }
}
