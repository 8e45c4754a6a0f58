// The shop and fast-travel places on the game scene's entities: the hold
// that fills the prompt's gauge, the menu pushed once at once, the prompt
// back when the menu has gone; their stored settings; the two menu states.
#include "bridge/qCZ4EntityCpntShop.h"

#include "Common/GameEntity/qEntityCpntGameUi.h"
#include "Common/Reflection/qMetaClassLister.h"
#include "Common/Serialization/qObjectFile_testutil.h"
#include "Common/Ui/qUIGauge.h"
#include "bridge/qCZ4FastTravelMenuGs.h"
#include "bridge/qCZ4Game.h"
#include "bridge/qCZ4MirrorCpnt_testutil.h"
#include "bridge/qCZ4ShopItemDesc.h"
#include "bridge/qCZ4ShopMenuGs.h"

namespace
{
enum class EKey { None, Stroke, Release };

// A place "Place" picking its prompt "Prompt", whose window (handed in as a
// built one) holds the gauge one frame down; the scene belongs to a game
// whose heroes are alive. Frames run the entity context with exact deltas.
struct qCZ4MenuPlaceTest : qCZ4MirrorCpntTest
{
    qCZ4MenuPlaceTest()
    {
        m_oScene.m_pGame = &m_oGame;
        m_oGame.GrabProfile().m_uHealth = 12;
    }
    ~qCZ4MenuPlaceTest() override
    {
        m_oScene.m_pEntitySceneContext->GrabSpawner().DespawnAll();
        m_oGame.GrabStack().PopAll();
        m_oScene.m_pGame = nullptr;
    }

    // The place of the kind, spawned and active; a_bGauge: its prompt's window holds the gauge.
    template <class TSettings>
    qCZ4EntityCpntMenuPlace* Make(bool a_bGauge, TSettings** a_ppSettings = nullptr)
    {
        qCEntityCpntGameUiSettings* const pUi = AddCpnt<qCEntityCpntGameUiSettings>("Prompt", false);
        pUi->m_bFollowEntity = false;
        TSettings* const pSettings = AddCpnt<TSettings>("Place", false);
        Pick(pSettings->m_oGameUiPicker, "Prompt");
        if (a_ppSettings)
            *a_ppSettings = pSettings;
        Begin();
        m_pEntity = Spawn(nullptr);
        if (!m_pEntity)
            return nullptr;
        m_pPrompt = Cpnt<qCEntityCpntGameUi>(*m_pEntity, "Prompt");
        qCZ4EntityCpntMenuPlace* const pPlace = dynamic_cast<qCZ4EntityCpntMenuPlace*>(Cpnt<qIEntityCpnt>(*m_pEntity, "Place"));
        if (!m_pPrompt || !pPlace)
            return nullptr;
        qCUIWindow* const pWindow = new qCUIWindow();
        qCUIWindow* const pFrame = new qCUIWindow();
        pWindow->AddChild(*pFrame);
        if (a_bGauge)
        {
            m_pGauge = new qCUICircularGauge();
            m_pGauge->SetIdentifier("CIRCULAR_GAUGE"_qs);
            pFrame->AddChild(*m_pGauge);
        }
        m_pPrompt->m_oDescHolder.InitFromExistingGameUi(m_oScene, *pWindow);
        pPlace->Unlink();
        pPlace->Link();
        qIEntityCpnt::SafeActivate(pPlace);
        return pPlace;
    }

    void Frame(float a_fDelta, EKey a_eKey = EKey::None)
    {
        qCInputKeyAction& r = m_oGame.GrabMenuKeyAction(qSZ4MenuKeyAction::Open);
        r.m_bJustStroke = a_eKey == EKey::Stroke;
        r.m_bJustReleased = a_eKey == EKey::Release;
        r.m_bEaten = false;
        qSTime t;
        t.m_fDelta = a_fDelta;
        m_oScene.m_pEntitySceneContext->PreGameUpdate(t);
    }
    // Struck, then held in frames of 1/16 s (exact sums) up to the time.
    void Hold(float a_fSeconds)
    {
        EKey eKey = EKey::Stroke;
        for (float fLeft = a_fSeconds; fLeft > 0.0f; fLeft -= 0.0625f, eKey = EKey::None)
            Frame(fLeft < 0.0625f ? fLeft : 0.0625f, eKey);
    }
    unsigned int Menus(qIMetaClass const& a_roClass) const
    {
        unsigned int u = 0;
        qCGameStateStack const& r = const_cast<qCZ4Game&>(m_oGame).GrabStack();
        for (unsigned int i = 0; i < r.GetCount(); ++i)
            u += r.GetState(i)->GetMetaClass() == &a_roClass ? 1 : 0;
        return u;
    }

    qCZ4Game m_oGame;
    qCEntity* m_pEntity = nullptr;
    qCEntityCpntGameUi* m_pPrompt = nullptr;
    qCUICircularGauge* m_pGauge = nullptr;
};

template <class T>
qIMetaClass const& Class()
{
    return *qCTRegisterClass<T>::MetaClass();
}
} // namespace

// The hold of the shop and of the fast travel alike: short of the duration
// nothing opens; the full hold pushes one menu during that frame and hides
// the prompt; a second full hold with the menu up opens none; once the menu
// is popped the prompt comes back and the next hold starts from empty.
namespace
{
struct qCZ4MenuPlaceHoldTest : qCZ4MenuPlaceTest, ::testing::WithParamInterface<bool>
{
};
} // namespace

TEST_P(qCZ4MenuPlaceHoldTest, AFullHoldPushesOneMenuAtOnceAndThePromptReturnsAfterIt)
{
    bool const bShop = GetParam();
    {
        qCZ4MenuPlaceTest& w = *this;
        qCZ4EntityCpntMenuPlace* const pPlace =
            bShop ? w.Make<qCZ4EntityCpntShopSettings>(true) : w.Make<qCZ4EntityCpntFastTravelsSettings>(true);
        ASSERT_NE(pPlace, nullptr);
        ASSERT_EQ(pPlace->m_pGauge, w.m_pGauge);
        qIMetaClass const& roMenu = bShop ? Class<qCZ4ShopMenuGs>() : Class<qCZ4FastTravelMenuGs>();
        EXPECT_TRUE(w.m_pPrompt->IsActivated());
        EXPECT_EQ(w.m_pGauge->m_fValue, 0.0f) << "an active place starts empty";

        w.Frame(0.0625f, EKey::Stroke);
        EXPECT_TRUE(w.m_oGame.GrabMenuKeyAction(qSZ4MenuKeyAction::Open).m_bEaten) << "the stroke is taken";
        EXPECT_EQ(w.m_pGauge->m_fValue, 0.03125f);
        w.Frame(0.0625f, EKey::Release);
        EXPECT_TRUE(w.m_oGame.GrabMenuKeyAction(qSZ4MenuKeyAction::Open).m_bEaten) << "and so is the release";
        EXPECT_EQ(w.m_pGauge->m_fValue, 0.0f);
        w.Hold(1.9f);
        EXPECT_FLOAT_EQ(w.m_pGauge->m_fValue, 0.95f);
        w.Frame(0.0625f, EKey::Release);
        EXPECT_EQ(w.m_pGauge->m_fValue, 0.0f);
        EXPECT_EQ(pPlace->m_fElapsed, 0.0f);
        EXPECT_EQ(w.m_oGame.GrabStack().GetCount(), 0u);

        w.Hold(1.9375f);
        EXPECT_EQ(w.m_oGame.GrabStack().GetCount(), 0u);
        w.Frame(0.0625f);
        ASSERT_EQ(w.m_oGame.GrabStack().GetCount(), 1u) << "pushed in the frame the gauge fills";
        EXPECT_EQ(w.m_oGame.GrabStack().GetTop()->GetMetaClass(), &roMenu);
        EXPECT_EQ(w.m_pGauge->m_fValue, 1.0f);
        EXPECT_FALSE(pPlace->m_bHolding);
        EXPECT_FALSE(w.m_pPrompt->IsActivated());
        w.Frame(0.0625f);
        EXPECT_EQ(w.m_pGauge->m_fValue, 0.0f) << "not holding: the elapsed time clears at the next call";

        // Still open: another full hold opens no second menu and the prompt stays away.
        w.Hold(2.0f);
        EXPECT_EQ(w.Menus(roMenu), 1u);
        EXPECT_FALSE(w.m_pPrompt->IsActivated());

        w.m_oGame.GrabStack().Pop();
        w.Frame(0.0625f);
        EXPECT_TRUE(w.m_pPrompt->IsActivated());
        EXPECT_EQ(w.m_pGauge->m_fValue, 0.0f);
        w.Hold(0.5f);
        EXPECT_FLOAT_EQ(w.m_pGauge->m_fValue, 0.25f) << "from an empty gauge";
    }
}
INSTANTIATE_TEST_SUITE_P(ShopOrFastTravel, qCZ4MenuPlaceHoldTest, ::testing::Bool());

// The shop hands its offer to the menu before the push.
TEST_F(qCZ4MenuPlaceTest, TheShopMenuGetsTheSettingsOffer)
{
    qCZ4EntityCpntShopSettings* pSettings = nullptr;
    qCZ4EntityCpntMenuPlace* const pPlace = Make<qCZ4EntityCpntShopSettings>(true, &pSettings);
    ASSERT_NE(pPlace, nullptr);
    pSettings->m_abAvailableObjectItems[2] = false;
    pSettings->m_abAvailableUpgradeItems[7] = false;
    pSettings->m_abAvailableFigurineItems[0] = false;
    pSettings->m_abAvailableFigurineItems[22] = false;
    Hold(2.0f);
    qCZ4ShopMenuGs* const pMenu = dynamic_cast<qCZ4ShopMenuGs*>(m_oGame.GrabStack().GetTop());
    ASSERT_NE(pMenu, nullptr);
    for (unsigned int u = 0; u < qSZ4ObjectItems::Count; ++u)
        EXPECT_EQ(pMenu->m_abAvailableObjectItems[u], u != 2) << u;
    for (unsigned int u = 0; u < qSZ4UpgradeItems::Count; ++u)
        EXPECT_EQ(pMenu->m_abAvailableUpgradeItems[u], u != 7) << u;
    for (unsigned int u = 0; u < qSZ4FigurineItems::Count; ++u)
        EXPECT_EQ(pMenu->m_abAvailableFigurineItems[u], u != 0 && u != 22) << u;
    EXPECT_EQ(pMenu->m_auItemCounts[qSZ4CategoryItems::Object], 5u);
    EXPECT_EQ(pMenu->m_auItemCounts[qSZ4CategoryItems::Upgrade], 7u);
    EXPECT_EQ(pMenu->m_auItemCounts[qSZ4CategoryItems::Figurine], 21u);
}

// Dead heroes: the action is not read, the gauge stays empty, nothing opens;
// without a gauge a hold never completes; and a place deactivated without a
// gauge leaves the missing gauge alone.
TEST_F(qCZ4MenuPlaceTest, DeadHeroesOrNoGaugeOpenNothing)
{
    qCZ4EntityCpntMenuPlace* const pPlace = Make<qCZ4EntityCpntShopSettings>(true);
    ASSERT_NE(pPlace, nullptr);
    m_oGame.GrabProfile().m_uHealth = 0;
    Hold(2.0f);
    EXPECT_FALSE(m_oGame.GrabMenuKeyAction(qSZ4MenuKeyAction::Open).m_bEaten);
    EXPECT_FALSE(pPlace->m_bHolding);
    EXPECT_EQ(m_pGauge->m_fValue, 0.0f);
    EXPECT_EQ(m_oGame.GrabStack().GetCount(), 0u);
}

TEST_F(qCZ4MenuPlaceTest, APromptWithoutGaugeNeverOpensAndDeactivatesCleanly)
{
    qCZ4EntityCpntMenuPlace* const pPlace = Make<qCZ4EntityCpntFastTravelsSettings>(false);
    ASSERT_NE(pPlace, nullptr);
    EXPECT_EQ(pPlace->m_pGauge, nullptr);
    Hold(3.0f);
    EXPECT_EQ(m_oGame.GrabStack().GetCount(), 0u);
    EXPECT_TRUE(pPlace->m_bHolding);
    qIEntityCpnt::SafeDeactivate(pPlace);
    EXPECT_FALSE(pPlace->IsActivated());
    EXPECT_FALSE(pPlace->m_bHolding);
    EXPECT_FALSE(m_pPrompt->IsActivated());
}

// Each settings kind makes its own component, which only its settings make;
// the menus are game states under their ids.
TEST(qCZ4EntityCpntShopKinds, SettingsMakeTheirComponentsAndTheMenusAreGameStates)
{
    qCZ4EntityCpntShopSettings oShop;
    qCZ4EntityCpntFastTravelsSettings oTravel;
    struct
    {
        qIEntityCpntSettings* m_pSettings;
        unsigned int m_uId;
    } const aRows[] = {{&oShop, 261931779}, {&oTravel, 262708658}};
    for (auto const& r : aRows)
    {
        qIEntityCpnt* const pCpnt = r.m_pSettings->NewCpnt();
        ASSERT_NE(pCpnt, nullptr);
        EXPECT_EQ(pCpnt->GetClassId(), r.m_uId);
        EXPECT_EQ(&pCpnt->GetSettings(), r.m_pSettings);
        qCMetaClass const* const pClass =
            dynamic_cast<qCMetaClass const*>(qCMetaClassLister::GrabInstance().TryFindMetaClass(r.m_uId));
        ASSERT_NE(pClass, nullptr);
        EXPECT_EQ(pCpnt->GetMetaClass(), pClass);
        EXPECT_EQ(pClass->GetSuperClass(), qCTRegisterClass<qIEntityCpnt>::ms_pMetaClass);
        EXPECT_TRUE(pClass->HasFlag(qIMetaItem::c_uFlagAbstract));
        delete pCpnt;
    }
    for (unsigned int const uId : {257616527u, 257935483u})
    {
        qCMetaClass const* const pClass =
            dynamic_cast<qCMetaClass const*>(qCMetaClassLister::GrabInstance().TryFindMetaClass(uId));
        ASSERT_NE(pClass, nullptr) << uId;
        EXPECT_EQ(pClass->GetSuperClass(), qCTRegisterClass<qIGameState>::ms_pMetaClass);
        EXPECT_FALSE(pClass->HasFlag(qIMetaItem::c_uFlagAbstract));
        qIGameState* const pState = pClass->CreateObjectPtrT<qIGameState>();
        ASSERT_NE(pState, nullptr);
        EXPECT_EQ(pState->GetMetaClass(), pClass);
        pClass->DestroyObject(pState);
    }
    // Both pick a game UI, and only a named one.
    for (qCEntityCpntPicker const* p : {&oShop.m_oGameUiPicker, &oTravel.m_oGameUiPicker})
    {
        EXPECT_EQ(p->m_pKindFilter, qCTRegisterClass<qCEntityCpntGameUiSettings>::ms_pMetaClass);
        EXPECT_FALSE(p->m_bEmptyIsFirstFound);
    }
    EXPECT_EQ(Class<qCZ4EntityCpntShopSettings>().GetVersion(), qMakeClassVersion(1, 3));
    EXPECT_EQ(Class<qCZ4EntityCpntFastTravelsSettings>().GetVersion(), qMakeClassVersion(1, 2));
    EXPECT_STREQ(Class<qCZ4EntityCpntShopSettings>().GetLabel().m_sz, "Zorb Shop");
    EXPECT_STREQ(Class<qCZ4EntityCpntFastTravelsSettings>().GetLabel().m_sz, "Zorb Fast Travels");
}

// Stored settings: written and read back they keep every field; older minors
// keep the defaults of what they lack (everything offered, hold 2 s, no prompt).
TEST(qCZ4EntityCpntShopKinds, StoredSettingsKeepTheDefaultsOfOlderMinors)
{
    qCZ4EntityCpntShopSettings oShop;
    oShop.m_abAvailableObjectItems[5] = false;
    oShop.m_abAvailableTechniqueItems[12] = false;
    oShop.m_abAvailableUpgradeItems[0] = false;
    oShop.m_abAvailableFigurineItems[22] = false;
    oShop.m_oGameUiPicker.m_oCpntName.SetName("Prompt"_qs);
    oShop.m_fHoldDuration = 0.75f;
    qCZ4EntityCpntFastTravelsSettings oTravel;
    oTravel.m_oGameUiPicker.m_oCpntName.SetName("Prompt"_qs);
    oTravel.m_fHoldDuration = 0.75f;
    std::string const sShop = qTestSaveText(oShop), sTravel = qTestSaveText(oTravel);
    ASSERT_FALSE(sShop.empty());
    ASSERT_FALSE(sTravel.empty());
    // The minor from which the offer, the picker and the hold are stored (0: never for fast travel's offer).
    struct
    {
        bool m_bShop;
        unsigned int m_uMinor;
        bool m_bOffer, m_bPicker, m_bHold;
    } const aRows[] = {
        {true, 0, false, false, false}, {true, 1, true, false, false}, {true, 2, true, true, false},
        {true, 3, true, true, true},    {false, 0, false, false, false}, {false, 1, false, true, false},
        {false, 2, false, true, true},
    };
    for (auto const& r : aRows)
    {
        SCOPED_TRACE(std::string(r.m_bShop ? "shop 1." : "fast travel 1.") + std::to_string(r.m_uMinor));
        std::string const sId = r.m_bShop ? "[261931776](1.3)" : "[262708661](1.2)";
        std::string s = r.m_bShop ? sShop : sTravel;
        size_t const uAt = s.find(sId);
        ASSERT_NE(uAt, std::string::npos) << s;
        s.replace(uAt, sId.size(), sId.substr(0, sId.size() - 2) + std::to_string(r.m_uMinor) + ")");
        // The newer fields stay in the text: a reader of the older minor must not take them.
        qCZ4EntityCpntShopSettings oShopRead;
        qCZ4EntityCpntFastTravelsSettings oTravelRead;
        qISerializable& roRead = r.m_bShop ? static_cast<qISerializable&>(oShopRead) : oTravelRead;
        ASSERT_TRUE(qTestLoadText(s, roRead)) << s;
        qCEntityCpntPicker const& roPicker = r.m_bShop ? oShopRead.m_oGameUiPicker : oTravelRead.m_oGameUiPicker;
        float const fHold = r.m_bShop ? oShopRead.m_fHoldDuration : oTravelRead.m_fHoldDuration;
        EXPECT_EQ(fHold, r.m_bHold ? 0.75f : 2.0f);
        EXPECT_EQ(roPicker.m_oCpntName.m_uId == oShop.m_oGameUiPicker.m_oCpntName.m_uId, r.m_bPicker);
        if (r.m_bShop)
        {
            EXPECT_EQ(oShopRead.m_abAvailableObjectItems[5], !r.m_bOffer);
            EXPECT_EQ(oShopRead.m_abAvailableTechniqueItems[12], !r.m_bOffer);
            EXPECT_EQ(oShopRead.m_abAvailableUpgradeItems[0], !r.m_bOffer);
            EXPECT_EQ(oShopRead.m_abAvailableFigurineItems[22], !r.m_bOffer);
            EXPECT_TRUE(oShopRead.m_abAvailableObjectItems[4]);
        }
    }
}

// The shop menu's offer: all on creation; each setter copies its flags and
// counts them, a technique only when its registered description can be bought.
TEST(qCZ4ShopMenuGsOffer, SettersCopyTheFlagsAndCountWhatGetsARow)
{
    qCZ4ShopMenuGs oMenu;
    EXPECT_EQ(oMenu.m_auItemCounts[0], 6u);
    EXPECT_EQ(oMenu.m_auItemCounts[1], 13u);
    EXPECT_EQ(oMenu.m_auItemCounts[2], 8u);
    EXPECT_EQ(oMenu.m_auItemCounts[3], 23u);
    EXPECT_TRUE(oMenu.m_abAvailableTechniqueItems[12]);
    EXPECT_TRUE(oMenu.m_abAvailableFigurineItems[22]);

    qCTArrayBase<bool, qSZ4TechniqueItems::Count> abTechniques;
    for (unsigned int u = 0; u < qSZ4TechniqueItems::Count; ++u)
        abTechniques[u] = u != 4;
    oMenu.SetAvailableTechniqueItems(abTechniques);
    EXPECT_FALSE(oMenu.m_abAvailableTechniqueItems[4]);
    EXPECT_TRUE(oMenu.m_abAvailableTechniqueItems[5]);
    EXPECT_EQ(oMenu.m_auItemCounts[1], 0u) << "no technique list registered: no row";
    qCZ4TechnicItemDescListGo oList;
    oList.GrabItemDesc(3).m_bCanBeBought = true;
    oList.GrabItemDesc(4).m_bCanBeBought = true;
    oList.GrabItemDesc(9).m_bCanBeBought = true;
    qCZ4ShopMenuGs::RegisterItemDescListGo(oList);
    oMenu.SetAvailableTechniqueItems(abTechniques);
    qCZ4ShopMenuGs::UnregisterItemDescListGo(oList, qSZ4CategoryItems::Technic);
    EXPECT_EQ(oMenu.m_auItemCounts[1], 2u) << "3 and 9: 4 is not offered";

    qCTArrayBase<bool, qSZ4ObjectItems::Count> abObjects = {};
    abObjects[1] = true;
    oMenu.SetAvailableObjectItems(abObjects);
    EXPECT_EQ(oMenu.m_auItemCounts[0], 1u);
    EXPECT_FALSE(oMenu.m_abAvailableObjectItems[0]);
    EXPECT_TRUE(oMenu.m_abAvailableObjectItems[1]);
}
