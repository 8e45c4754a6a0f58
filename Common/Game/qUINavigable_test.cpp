// Navigable zones: grid links, the neighbour getters' skipping rules (as one
// table), selection and frames at init, press-on-select buttons, descriptor
// grids and the old stored class name, and the weak links on destruction.
#include "Common/Game/qUIGameButton.h"
#include "Common/Game/qUINavigable.h"
#include "Common/Game/qSoundDesc_testutil.h"
#include "Common/Ui/qUiStored_testutil.h"
#include "Common/Ui/qUi_testutil.h"

#include <string>
#include <vector>

namespace
{
// Checks navigation on real windows: the fixture puts a zone on the test desktop, Add fills it,
// and tests then lay out links, initialise the zone and compare neighbours or the current
// navigable by identifier. Each selection change the zone reports is recorded in order, so a test
// can prove both that a change was raised and that none was. Tests that trigger button sounds add
// a rig logging the files played. The descriptor tests need no fixture and work on stored text and
// binary data or on descriptor lists.
class qCNavigableTest : public qCUiTest
{
public:
    qCNavigableTest()
    {
        m_pZone = new qCUINavigableZone;
        m_pDesktop->AddChild(*m_pZone);
        m_pZone->m_oOnSelectionChanged = qCTCall1<qCUINavigable const&>(this, &qCNavigableTest::OnChanged);
    }
    // Order of calls is order in the zone's list, which decides grid positions and the default
    // current one. T lets a test add a button in place of a plain navigable.
    template <class T = qCUINavigable>
    T* Add(char const* a_szName)
    {
        T* const p = new T;
        p->SetIdentifier(qCTStr<char>(a_szName));
        m_pZone->AddChild(*p);
        m_pZone->RegisterNavigable(*p);
        return p;
    }
    void OnChanged(qCUINavigable const& a_ro) { m_vChanges.push_back(a_ro.m_sIdentifier.m_sz); }
    // Gives null pointers a printable name, so tables can hold expected links as plain strings and
    // a failure shows which navigable was found.
    static std::string Name(qCUINavigable const* a_p) { return a_p ? a_p->m_sIdentifier.m_sz : "null"; }

    qCUINavigableZone* m_pZone = nullptr;
    std::vector<std::string> m_vChanges;
};

// Records the refused and other plays of game buttons by file name.
class qCNavigableSoundLog : public qCSoundDescRig
{
public:
    qCNavigableSoundLog() : qCSoundDescRig{"ui/refused.wav"}
    {
        // The rig logs the bare file name, so tests expect refused.wav rather than the ui/ path.
        m_oModule.m_fOnPlay = [this](qCSoundInstance const& a_ro) { m_vPlays.push_back(FileOf(a_ro)); };
    }
    std::vector<std::string> m_vPlays;
};
} // namespace

TEST_F(qCNavigableTest, GridOfFiveInTwoColumnsLinksRowsAndColumnsWithoutWrapping)
{
    std::vector<qCUINavigable*> v;
    for (char const* sz : {"n0", "n1", "n2", "n3", "n4"})
        v.push_back(Add(sz));
    // Entry 4 ends the last row, so the grid never writes its right link; only the initial
    // clearing can make it null.
    v[4]->m_pRightNeighbour = v[0];                        // cleared by the setup
    m_pZone->SetupAsGrid(2);
    struct
    {
        int iIndex;
        // With 2 columns the rows are n0 n1, n2 n3 and n4. So n3 has no down link although n4
        // follows it in the list, and n1 has no right link to n2.
        char const *szUp, *szDown, *szLeft, *szRight;
    } const aCases[] = {{0, "null", "n2", "null", "n1"}, {1, "null", "n3", "n0", "null"},
                        {2, "n0", "n4", "null", "n3"},   {3, "n1", "null", "n2", "null"},
                        {4, "n2", "null", "null", "null"}};
    for (auto const& r : aCases)
    {
        qCUINavigable const& n = *v[r.iIndex];
        EXPECT_EQ(Name(n.m_pUpNeighbour), r.szUp) << r.iIndex;
        EXPECT_EQ(Name(n.m_pDownNeighbour), r.szDown) << r.iIndex;
        EXPECT_EQ(Name(n.m_pLeftNeighbour), r.szLeft) << r.iIndex;
        EXPECT_EQ(Name(n.m_pRightNeighbour), r.szRight) << r.iIndex;
    }
    // One column: each entry links down to the next, and the right link n0 had in the grid is
    // gone.
    m_pZone->SetupAsVerticalList();
    EXPECT_EQ(Name(v[0]->m_pDownNeighbour), "n1");
    EXPECT_EQ(Name(v[0]->m_pRightNeighbour), "null");
    // As many columns as entries gives a single row, so n3 leads right to n4 and nothing has a
    // down link.
    m_pZone->SetupAsHorizontalList();
    EXPECT_EQ(Name(v[3]->m_pRightNeighbour), "n4");
    EXPECT_EQ(Name(v[3]->m_pDownNeighbour), "null");
}

// A column n0..n4 (down links) and a row r0..r2 (right links), with one
// navigable in each made invisible or disabled.
TEST_F(qCNavigableTest, NeighbourGettersSkipAsTheirDirectionSays)
{
    std::vector<qCUINavigable*> v;
    for (char const* sz : {"n0", "n1", "n2", "n3"})
        v.push_back(Add(sz));
    // Done before the row is added: a later grid setup would take in r0 to r2 as well and clear
    // their links.
    m_pZone->SetupAsVerticalList();
    qCUINavigable* const pR0 = Add("r0");
    qCUINavigable* const pR1 = Add("r1");
    qCUINavigable* const pR2 = Add("r2");
    pR0->m_pRightNeighbour = pR1;
    pR1->m_pRightNeighbour = pR2;
    pR1->m_pLeftNeighbour = pR0;
    pR2->m_pLeftNeighbour = pR1;
    // The names are all empty, so init keeps the links made by hand above; n3 becomes current for
    // the upward move further down.
    m_pZone->InitNavigables(false, v[3]);
    m_vChanges.clear();
    struct
    {
        char const* szWhat;
        qCUINavigable* pChanged;
        bool bInvisible;                                   // else disabled
        char const* szExpectUpFrom3;
        char const* szExpectRightFromR0;
        // The last case shows the difference between directions: with r1 disabled, right from r0
        // still gives r1, while left from r2 passes it and gives r0.
        char const* szExpectLeftFromR2;
    } const aCases[] = {
        {"none", nullptr, false, "n2", "r1", "r1"},
        {"n2 invisible", v[2], true, "n1", "r1", "r1"},
        {"n2 disabled", v[2], false, "n1", "r1", "r1"},
        {"r1 invisible", pR1, true, "n2", "r2", "r0"},
        {"r1 disabled: right still gives it", pR1, false, "n2", "r1", "r0"},
    };
    for (auto const& r : aCases)
    {
        if (r.pChanged)
            r.bInvisible ? r.pChanged->HideRightNow() : r.pChanged->SetNavEnabled(false);
        EXPECT_EQ(Name(v[3]->GetUpNeighbour()), r.szExpectUpFrom3) << r.szWhat;
        EXPECT_EQ(Name(pR0->GetRightNeighbour()), r.szExpectRightFromR0) << r.szWhat;
        EXPECT_EQ(Name(pR2->GetLeftNeighbour()), r.szExpectLeftFromR2) << r.szWhat;
        // Undoes the change so that each case starts with all navigables visible and enabled.
        if (r.pChanged)
            r.bInvisible ? r.pChanged->_SetVisible(true, true) : r.pChanged->SetNavEnabled(true);
    }
    // Navigating up passes the disabled one; right onto a disabled one stays.
    v[2]->SetNavEnabled(false);
    m_pZone->NavigateUp();
    EXPECT_EQ(Name(m_pZone->GetCurrent()), "n1");
    EXPECT_EQ(m_vChanges, std::vector<std::string>{"n1"});
    pR1->SetNavEnabled(false);
    m_pZone->_SetCurrent(*pR0);
    // Drops the change to r0 just recorded, so the final emptiness check also covers the refused
    // move to the right.
    m_vChanges.clear();
    m_pZone->NavigateRight();
    EXPECT_EQ(Name(m_pZone->GetCurrent()), "r0");
    // Already current, or disabled: no change, no call.
    EXPECT_FALSE(m_pZone->_SetCurrent(*pR0));
    EXPECT_FALSE(m_pZone->_SetCurrent(*pR1));
    EXPECT_TRUE(m_vChanges.empty());
}

TEST_F(qCNavigableTest, ChainsLoopingThroughSkippedNavigablesEndWithNull)
{
    qCUINavigable* const a = Add("a");
    qCUINavigable* const b = Add("b");
    qCUINavigable* const c = Add("c");
    qCUINavigable* const d = Add("d");
    a->m_pUpNeighbour = b;
    b->m_pUpNeighbour = c;
    c->m_pUpNeighbour = d;
    // The ring does not include a, so the walk cannot find the loop by coming back to where it was
    // asked from; it has to detect it among b, c and d.
    d->m_pUpNeighbour = b;                                 // b, c, d loop
    for (qCUINavigable* p : {b, c, d})
        p->SetNavEnabled(false);
    EXPECT_EQ(a->GetUpNeighbour(), nullptr);
    // The smallest loop: the walker steps from b to b and meets the slow one after a single step.
    // Hiding b is needed, as the right getter would otherwise return it even when disabled.
    b->m_pRightNeighbour = b;                              // a loop of one
    b->HideRightNow();
    EXPECT_EQ(b->GetRightNeighbour(), nullptr);
    // With c enabled the walk skips b and returns c before it has gone round, so a looping chain
    // still gives a usable neighbour.
    c->SetNavEnabled(true);
    EXPECT_EQ(Name(a->GetUpNeighbour()), "c");
}

// With no current navigable the CanNavigate queries answer false and the Navigate calls return
// without doing anything.
TEST_F(qCNavigableTest, EmptyZoneHasNoCurrentAndCannotNavigate)
{
    m_pZone->InitNavigables(false, nullptr);
    EXPECT_EQ(m_pZone->GetCurrent(), nullptr);
    EXPECT_FALSE(m_pZone->CanNavigateUp() || m_pZone->CanNavigateDown() || m_pZone->CanNavigateLeft() ||
                 m_pZone->CanNavigateRight());
    m_pZone->NavigateUp();
    m_pZone->NavigateRight();
    EXPECT_EQ(m_pZone->GetCurrent(), nullptr);
}

TEST_F(qCNavigableTest, InitResolvesNamesShowsFramesAndSelectsWithoutRaising)
{
    qCUINavigable* const a = Add("a");
    qCUINavigable* const b = Add("b");
    qCUIWindow* apFrames[2][3];
    for (qCUINavigable* p : {a, b})
        for (unsigned int u = 0; u < 3; ++u)
        {
            qCUIWindow* const pFrame = p->AddWindow();
            pFrame->SetIdentifier(u == 0 ? "ENABLED_FRAME"_qs : u == 1 ? "DISABLED_FRAME"_qs : "SELECTED_FRAME"_qs);
            // Starting from the opposite state means a frame that init forgot to set would fail
            // the checks below.
            pFrame->_SetVisible(u != 0, true);             // the opposite of what init sets
            apFrames[p == a ? 0 : 1][u] = pFrame;
        }
    // Covers three kinds of name: one that matches nothing, one that resolves to b, and empty ones
    // that leave the link alone.
    a->SetNeighbourNames("nobody"_qs, "b"_qs, ""_qs, ""_qs);
    a->m_pLeftNeighbour = b;                               // an empty name keeps the link
    // Passing b rather than null shows that the requested navigable wins over the first in the
    // list.
    m_pZone->InitNavigables(false, b);
    EXPECT_EQ(a->m_pUpNeighbour, nullptr);
    EXPECT_EQ(a->m_pDownNeighbour, b);
    EXPECT_EQ(a->m_pLeftNeighbour, b);
    EXPECT_EQ(a->m_pNavigableZone, m_pZone);
    EXPECT_EQ(m_pZone->GetCurrent(), b);
    // The initial selection is silent; only the later _SetCurrent call is recorded.
    EXPECT_TRUE(m_vChanges.empty());
    // a: enabled shown, disabled and selected hidden at once; b selected.
    EXPECT_TRUE(apFrames[0][0]->IsVisible());
    EXPECT_FALSE(apFrames[0][1]->IsVisible());
    EXPECT_FALSE(apFrames[0][2]->IsVisible());
    // Init first shows b's enabled frame like a's, then selecting b swaps it for the selected
    // frame.
    EXPECT_FALSE(apFrames[1][0]->IsVisible());
    EXPECT_TRUE(apFrames[1][2]->IsVisible());
    // One change updates both sides: b returns to its enabled frame as a takes the selected one.
    EXPECT_TRUE(m_pZone->_SetCurrent(*a));
    EXPECT_TRUE(apFrames[0][2]->IsVisible());
    EXPECT_FALSE(apFrames[0][0]->IsVisible());
    EXPECT_TRUE(apFrames[1][0]->IsVisible());
    EXPECT_FALSE(apFrames[1][2]->IsVisible());
    EXPECT_EQ(m_vChanges, std::vector<std::string>{"a"});
    // Disabling shows the disabled frame even on the navigable that is current.
    a->SetNavEnabled(false);
    EXPECT_TRUE(apFrames[0][1]->IsVisible());
}

TEST_F(qCNavigableTest, PressOnSelectZoneMakesButtonsExclusive)
{
    qCNavigableSoundLog oSounds;
    qCUIGameButton* ap[3] = {Add<qCUIGameButton>("b0"), Add<qCUIGameButton>("b1"), Add<qCUIGameButton>("b2")};
    // With no first navigable given, b0 is selected as entry 0, and in this mode that also presses
    // it into the Active state.
    m_pZone->InitNavigables(true, nullptr);
    EXPECT_EQ(ap[0]->m_eMode, qSUIGameButtonMode::Select);
    EXPECT_EQ(ap[0]->GetState(), qSUIGameButtonState::Active);
    // Selecting b1 must deactivate b0, so at most one of the three is Active; b2 was never
    // pressed.
    EXPECT_TRUE(m_pZone->_SetCurrent(*ap[1]));
    EXPECT_EQ(ap[1]->GetState(), qSUIGameButtonState::Active);
    EXPECT_EQ(ap[0]->GetState(), qSUIGameButtonState::Standard);
    EXPECT_EQ(ap[2]->GetState(), qSUIGameButtonState::Standard);
}

TEST_F(qCNavigableTest, NavigatingRightOntoADisabledButtonPlaysItsRefusedSound)
{
    qCNavigableSoundLog oSounds;
    qCUIGameButtonStyle oStyle;
    oStyle.m_oRefusedSound.m_rrSound.Set("snd"_qs, "ui/refused.wav"_qs);
    oStyle.m_oRefusedSound.GameRegister();
    qCUINavigable* const a = Add("a");
    qCUIGameButton* const b = Add<qCUIGameButton>("b");
    b->m_pRefusedSound = &oStyle.m_oRefusedSound;
    m_pZone->SetupAsHorizontalList();
    m_pZone->InitNavigables(false, nullptr);
    // Disabled after init, with a already current, so the move below meets a visible but disabled
    // neighbour.
    b->SetNavEnabled(false);
    // True although the move will be refused: the right getter skips only invisible navigables, so
    // a disabled neighbour still counts.
    EXPECT_TRUE(m_pZone->CanNavigateRight());
    m_pZone->NavigateRight();
    // The refused move leaves a current and gives the player a sound as the only response.
    EXPECT_EQ(m_pZone->GetCurrent(), a);
    EXPECT_EQ(oSounds.m_vPlays, std::vector<std::string>{"refused.wav"});
}

TEST_F(qCNavigableTest, DestroyingANavigableOrItsZoneLeavesNothingDangling)
{
    qCUINavigable* const a = Add("a");
    qCUINavigable* const b = Add("b");
    qCUINavigable* const c = Add("c");
    m_pZone->SetupAsVerticalList();
    // Takes the middle one as current, so destroying it must clear the current pointer as well as
    // links from both sides.
    m_pZone->InitNavigables(false, b);
    b->DestroyAndDelete();
    EXPECT_FALSE(m_pZone->HasRegisterNavigable(*b));
    // The zone does not pick a successor, and the checks below show that the gap is not closed
    // either: a and c lose their links to b without being joined.
    EXPECT_EQ(m_pZone->GetCurrent(), nullptr);
    EXPECT_EQ(a->m_pDownNeighbour, nullptr);
    EXPECT_EQ(c->m_pUpNeighbour, nullptr);
    EXPECT_EQ(m_pZone->m_vpNavigables.GetLength(), 2u);
    // A navigable kept outside the zone's tree outlives it.
    qCUINavigable* const pOutside = new qCUINavigable;
    // Hung on the desktop instead of the zone, so destroying the zone does not destroy it and its
    // pointers can still be read.
    m_pDesktop->AddChild(*pOutside);
    m_pZone->RegisterNavigable(*pOutside);
    // Sets m_pNavigableZone, which registration alone does not, so that both zone pointers are
    // there to be cleared.
    pOutside->InitFromNavigableZone(*m_pZone);
    m_pZone->DestroyAndDelete();
    EXPECT_EQ(pOutside->m_pNavigableZone, nullptr);
    EXPECT_EQ(pOutside->m_pRegisteredIn, nullptr);
    pOutside->DestroyAndDelete();
}

TEST(qCUINavigableZoneDesc, AutoGridWritesNeighbourNamesAndCreateRegistersInTheZone)
{
    qCUINavigableZoneDesc oZone;
    for (char const* sz : {"a", "b", "c"})
    {
        qC2dElementDesc* const p = oZone.NewChild(*qCTRegisterClass<qCUINavigableDesc>::MetaClass());
        ASSERT_NE(p, nullptr);
        p->m_sName = qCTStr<char>(sz);
    }
    // Makes a fourth child, so a list of three proves that the class filter works.
    oZone.NewChild(*qCTRegisterClass<qC2dElementDesc>::MetaClass());   // not navigable: not listed
    qCTVector<qCUINavigableDesc*> v;
    oZone.GetNavigableChildren(v);
    ASSERT_EQ(v.GetLength(), 3u);
    // The grid setup must not keep this: c is the start of row 1 and gets a as its up name.
    v[2]->m_sUpNeighbourName = "stale";
    qCUINavigableZoneDesc::_AutoSetupAsGrid(v, 2);
    EXPECT_STREQ(v[0]->m_sRightNeighbourName.m_sz, "b");
    EXPECT_STREQ(v[0]->m_sDownNeighbourName.m_sz, "c");
    EXPECT_STREQ(v[1]->m_sLeftNeighbourName.m_sz, "a");
    // In 2 columns b would have entry 3 below it, which does not exist with three entries, so its
    // down name stays empty.
    EXPECT_STREQ(v[1]->m_sDownNeighbourName.m_sz, "");
    EXPECT_STREQ(v[2]->m_sUpNeighbourName.m_sz, "a");
    EXPECT_STREQ(v[2]->m_sRightNeighbourName.m_sz, "");
}

TEST(qCUINavigableDesc, RoundTripsAndLoadsDataStoredUnderTheOldName)
{
    qCUINavigableDesc oDesc;
    oDesc.m_sName = "nav";
    // Four different values, so that a name read into the wrong field shows up.
    oDesc.m_sUpNeighbourName = "u";
    oDesc.m_sDownNeighbourName = "d";
    oDesc.m_sLeftNeighbourName = "l";
    oDesc.m_sRightNeighbourName = "r";
    for (bool bBinary : {false, true})
    {
        std::string const s = bBinary ? SaveBinary(oDesc) : SaveText(oDesc);
        qCUINavigableDesc oBack;
        ASSERT_TRUE(qUiLoadObject(s, oBack, bBinary)) << bBinary;
        EXPECT_STREQ(oBack.m_sUpNeighbourName.m_sz, "u");
        EXPECT_STREQ(oBack.m_sDownNeighbourName.m_sz, "d");
        EXPECT_STREQ(oBack.m_sLeftNeighbourName.m_sz, "l");
        EXPECT_STREQ(oBack.m_sRightNeighbourName.m_sz, "r");
        EXPECT_STREQ(oBack.m_sName.m_sz, "nav");
    }
    // Only the class name in front of the bracket is replaced; the rest stays as saved, which
    // leaves the renamed class as the one difference on load.
    std::string const sOld = Replace(SaveText(oDesc), "qCUINavigableDesc[", "qCUISelectableDesc[");
    // Makes sure the replacement took place, as otherwise the load would prove nothing about the
    // old name.
    ASSERT_NE(sOld.find("qCUISelectableDesc"), std::string::npos);
    qCUINavigableDesc oOld;
    ASSERT_TRUE(qUiLoadObject(sOld, oOld, false)) << sOld;
    EXPECT_STREQ(oOld.m_sRightNeighbourName.m_sz, "r");
}

// The zone's mouse handlers and its list must not outlive the registration:
// an unregistered navigable never becomes current, a zone gone leaves no
// handler behind, and registering again (here or in another zone) leaves no
// second entry that its destruction would miss.
TEST_F(qCNavigableTest, RegistrationEndsWithTheZoneHandlersAndIsNeverDoubled)
{
    qCUIMouseBtnStatus oClick;
    // With the left button pressed, one mouse-over event can raise both enter and click, so the
    // same event tests both selection modes.
    oClick.m_Left.m_bPressed = true;
    // The two modes bind different handlers, enter for false and click for true, and both must be
    // gone after unregistering.
    for (bool const bPressOnSelect : {false, true})
    {
        SCOPED_TRACE(bPressOnSelect);
        qCUINavigable* const a = Add("a");
        qCUINavigable* const b = Add("b");
        m_pZone->InitNavigables(bPressOnSelect, a);
        m_pZone->UnregisterNavigable(*b);
        EXPECT_FALSE(b->m_oOnNavMouseEnter);
        EXPECT_FALSE(b->m_oOnNavClick);
        // The event still reaches b as a window, but b no longer has a handler leading to the
        // zone, so a stays current.
        b->OnMouseOver(qCInt2(0, 0), oClick);
        EXPECT_EQ(m_pZone->GetCurrent(), a);
        // Destroying both empties the zone, so the second pass starts afresh and the count below
        // can expect exactly one entry.
        b->DestroyAndDelete();
        a->DestroyAndDelete();
    }

    qCUINavigable* const pTwice = Add("twice");
    m_pZone->RegisterNavigable(*pTwice);
    EXPECT_EQ(m_pZone->m_vpNavigables.GetLength(), 1u);

    qCUINavigableZone* const pOther = new qCUINavigableZone;
    m_pDesktop->AddChild(*pOther);
    // Registering in a second zone moves the navigable: the first zone drops it, so its destructor
    // has just one list to leave.
    pOther->RegisterNavigable(*pTwice);
    EXPECT_FALSE(m_pZone->HasRegisterNavigable(*pTwice));
    pTwice->DestroyAndDelete();
    EXPECT_EQ(pOther->m_vpNavigables.GetLength(), 0u);
    EXPECT_EQ(m_pZone->m_vpNavigables.GetLength(), 0u);

    // A navigable outside the zone's tree, moved over after the zone is gone.
    qCUINavigable* const pOutside = new qCUINavigable;
    m_pDesktop->AddChild(*pOutside);
    pOther->RegisterNavigable(*pOutside);
    // Binds the other zone's enter handler to pOutside; without this the check after the zone is
    // destroyed would pass trivially.
    pOther->InitNavigables(false, nullptr);
    pOther->DestroyAndDelete();
    EXPECT_FALSE(pOutside->m_oOnNavMouseEnter);
    // A handler left behind would call into the destroyed zone here.
    pOutside->OnMouseOver(qCInt2(0, 0), oClick);
    pOutside->DestroyAndDelete();
}

// Files this code did not write: each field a different value, so two fields
// swapped in the reader fail here.
TEST(qCUINavigableDesc, HandWrittenNamesLoadUpDownLeftRight)
{
    qCUINavigableDesc oFresh;
    std::string const sFresh = SaveText(oFresh);
    // The text that ends a fresh descriptor, its four empty names. Searching for it fails the test
    // early if the stored layout changes.
    std::string const sTail = "s|=\ns|=\ns|=\ns|=\n}";
    size_t const u = sFresh.rfind(sTail);
    ASSERT_NE(u, std::string::npos) << sFresh;
    // Keeps the saved beginning and writes the names by hand in stored order. A round trip alone
    // would miss two fields swapped in both saving and loading.
    std::string const sFile = sFresh.substr(0, u) + "s|=north\ns|=south\ns|=west\ns|=east\n}\n";
    qCUINavigableDesc oDesc;
    ASSERT_TRUE(qUiLoadObject(sFile, oDesc, false)) << sFile;
    EXPECT_STREQ(oDesc.m_sUpNeighbourName.m_sz, "north");
    EXPECT_STREQ(oDesc.m_sDownNeighbourName.m_sz, "south");
    EXPECT_STREQ(oDesc.m_sLeftNeighbourName.m_sz, "west");
    EXPECT_STREQ(oDesc.m_sRightNeighbourName.m_sz, "east");
}

// Only a navigable registered in the zone can become its current one: any
// other could be destroyed without the zone knowing.
TEST_F(qCNavigableTest, AStrangerNeverBecomesCurrent)
{
    qCUINavigable* const a = Add("a");
    qCUINavigable* const b = Add("b");
    m_pZone->SetupAsHorizontalList();
    // Covers both ways a navigable can be made current: as the first one given to InitNavigables
    // and through _SetCurrent.
    for (bool const bByInit : {true, false})
    {
        SCOPED_TRACE(bByInit);
        qCUINavigable* const pStranger = new qCUINavigable;
        m_pDesktop->AddChild(*pStranger);
        pStranger->m_pRightNeighbour = b;
        if (bByInit)
            m_pZone->InitNavigables(false, pStranger);
        else
            EXPECT_FALSE(m_pZone->_SetCurrent(*pStranger));
        // In the first pass init falls back to entry 0, which is a; in the second _SetCurrent
        // refuses and a stays from the end of the first.
        EXPECT_EQ(m_pZone->GetCurrent(), a);
        pStranger->DestroyAndDelete();
        // Navigates after the stranger is destroyed, so the zone must be working from a and its
        // link to b.
        m_pZone->NavigateRight();
        EXPECT_EQ(m_pZone->GetCurrent(), b);
        EXPECT_TRUE(m_pZone->_SetCurrent(*a));
    }
    // Each pass adds b from NavigateRight and a from _SetCurrent; neither the init nor the refused
    // call adds an entry.
    EXPECT_EQ(m_vChanges, (std::vector<std::string>{"b", "a", "b", "a"}));
}
