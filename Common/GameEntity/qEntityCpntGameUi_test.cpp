// The window-description holder on a streamed UI level (build, destroy, a
// level without description, counted uses), the game UI component's edge
// cases and window placement, and one registration table of every class of
// the UI, light and spawner components.
#include "Common/GameEntity/qEntityCpntGameUi_testutil.h"

#include "Common/GameEntity/qEntityCpntEntitySpawner.h"
#include "Common/GameEntity/qEntityCpntPointLight.h"
#include "Common/GameEntity/qEntityHandWritten_testutil.h"
#include "Common/Reflection/qMetaClassLister.h"
#include "Common/Serialization/qObjectFile_testutil.h"
#include "Common/Ui/qUIButton.h"
#include "Common/Ui/qUIGauge.h"

namespace qEntityCpntGameUiTest
{
// Records the hooks a derived holder receives.
class RecordingHolder : public qC2dWindowDescHolder
{
public:
    // The identifier's pointer may be null, and a std::string must not be built from null, so null
    // is recorded as an empty name. Hooks are appended in order, so one string comparison checks
    // both which hooks ran and their sequence.
    void GameUiCreated(qCUIWindow& a_ro) override { m_s += "created " + std::string(a_ro.m_sIdentifier.m_sz ? a_ro.m_sIdentifier.m_sz : "") + ";"; }
    void GameUiDestroying() override { m_s += "destroying;"; }
    void OnVisibilityChanged() override { m_s += "visibility;"; }
    std::string m_s;
};
} // namespace qEntityCpntGameUiTest

using namespace qEntityCpntGameUiTest;

TEST(qEntityCpntGameUi, RegistrationOfEveryClass)
{
    // A table of ids, names, parents and versions that stored data relies on. An id or parent
    // changed by mistake fails here under the name of its class.
    struct
    {
        unsigned int m_uId, m_uParentId;
        char const* m_szName;
        char const* m_szLabel;      // null: unlabelled
        unsigned int m_uMinor;
        int m_iPriority;            // settings only; -1 for the others
    } const aCases[] = {
        {126437803, 5488623, "qC2dWindowDescGo", "Window desc", 5, -1},
        {261911253, 207651625, "qCEntityCpntGameUiSettings", "Game Ui", 3, 650},
        {261911251, 207651628, "qCEntityCpntGameUi", nullptr, 0, -1},
        {266940329, 207651625, "qCEntityCpntFrameUiSettings", "Frame Ui", 0, 650},
        {266940327, 207651628, "qCEntityCpntFrameUi", nullptr, 0, -1},
        {266772273, 207651625, "qCEntityCpntLabelUiSettings", "Label Ui", 1, 650},
        {266772271, 207651628, "qCEntityCpntLabelUi", nullptr, 0, -1},
        {266925649, 207651625, "qCEntityCpntPictureUiSettings", "Picture Ui", 1, 650},
        {266925652, 207651628, "qCEntityCpntPictureUi", nullptr, 0, -1},
        {266406524, 207651625, "qCEntityCpntGaugeUiSettings", "Gauge Ui", 0, 650},
        {266406521, 207651628, "qCEntityCpntGaugeUi", nullptr, 0, -1},
        {261823390, 207651625, "qCEntityCpntPointLightSettings", "Point Light", 0, 500},
        {261823391, 207651628, "qCEntityCpntPointLight", nullptr, 0, -1},
        {267629483, 207651625, "qCEntityCpntEntitySpawnerSettings", "Entity Spawner", 3, 0},
        {267629480, 207651628, "qCEntityCpntEntitySpawner", nullptr, 0, -1},
        {265043361, 207651625, "qCEntityCpntDespawnSettings", "Despawn", 0, 0},
        {265043379, 207651628, "qCEntityCpntDespawn", nullptr, 0, -1},
    };
    for (auto const& r : aCases)
    {
        SCOPED_TRACE(r.m_szName);
        // The lookup goes by id, and the cast gives null both for an unknown id and for an entry
        // that is not a qCMetaClass. The assertion then ends the whole test, so the rows after a
        // missing class are not checked.
        qCMetaClass const* const pClass =
            dynamic_cast<qCMetaClass const*>(qCMetaClassLister::GrabInstance().TryFindMetaClass(r.m_uId));
        ASSERT_NE(pClass, nullptr);
        EXPECT_STREQ(pClass->GetName().m_sz, r.m_szName);
        ASSERT_NE(pClass->GetSuperClass(), nullptr);
        EXPECT_EQ(pClass->GetSuperClass()->GetId(), r.m_uParentId);
        // A row without a label skips the version check as well, so the 0 in its minor column is
        // not compared with anything.
        if (r.m_szLabel)
        {
            EXPECT_STREQ(pClass->GetLabel().m_sz, r.m_szLabel);
            EXPECT_EQ(pClass->GetVersion().m_uValue, qMakeClassVersion(1, r.m_uMinor).m_uValue);
        }
        // The priority is a virtual of the settings, so an object has to be created to ask for it.
        // Rows with -1 create none; the component classes shown with this test refuse construction
        // through reflection.
        if (r.m_iPriority >= 0)
        {
            qIEntityCpntSettings* const p = pClass->CreateObjectPtrT<qIEntityCpntSettings>();
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(p->GetPriority(), r.m_iPriority);
            qISerializer::_DestroyObject(p);
        }
    }
    // The index is the number a stored label record holds: the hand-written record further down
    // stores 2 and must read as Int. Index 3 has no label and gives an empty string.
    EXPECT_STREQ(qSEntityCpntLabelUiPicker::GetLabel(0).m_sz, "String");
    EXPECT_STREQ(qSEntityCpntLabelUiPicker::GetLabel(2).m_sz, "Int");
    EXPECT_EQ(qSEntityCpntLabelUiPicker::GetLabel(3).GetLength(), 0u);
}

TEST_F(qCGameUiTest, HolderBuildsTheFirstDescriptionAndDestroysIt)
{
    RecordingHolder o;
    qCUIWindow& roLayer = *GameDesktop().GetGameUiLayer(-1);
    // The level behind "Hud" holds two descriptions, HudDesc and OtherDesc. No name is passed
    // here, so the holder has to pick the first one by itself.
    ASSERT_TRUE(o.CreateGameUiFromLevel(m_oWorld.m_oScene, GameUiTestRef("Hud"), roLayer, GameDesktop().GetRootRect()));
    ASSERT_NE(o.GetWindow(), nullptr);
    // Creation reports one hook and no visibility change, although the window counts as visible
    // straight away, as checked below.
    EXPECT_EQ(o.m_s, "created ROOT;");
    EXPECT_EQ(o.GetWindow()->m_pParent, &roLayer);
    ASSERT_NE(o.GetDescGo(), nullptr);
    EXPECT_STREQ(o.GetDescGo()->GetGoName().m_sz, "HudDesc");
    // Registered with the level: the root element belongs to its object.
    EXPECT_TRUE(o.GetDescGo()->m_oRootElement.m_bRegistered);
    EXPECT_EQ(o.GetDescGo()->m_oRootElement.m_pGameOwner, o.GetDescGo());
    // The description is a template: the holder builds its own window from it, which is why two
    // holders can share one level and still have different windows.
    EXPECT_FALSE(o.GetDescGo()->IsBuilt());                 // the instance is the holder's, not the object's
    EXPECT_NE(o.GetWindow()->FindChildByIdentifierRecT<qCUILabel>("NAME"_qs), nullptr);
    EXPECT_NE(o.GetWindow()->FindChildByIdentifierRecT<qCUIGauge>("HP"_qs), nullptr);
    // The holder's own use is the sole one here, since no settings are registered in this test.
    EXPECT_EQ(Uses("Hud"), 1u);
    EXPECT_TRUE(o.IsVisible());
    // The change takes effect at once, so IsVisible can be checked without stepping the world, and
    // the hook is expected exactly once.
    o.SetVisibleRightNow(false);
    EXPECT_FALSE(o.IsVisible());
    EXPECT_EQ(o.m_s, "created ROOT;visibility;");
    // The lookup by name: the second description, and nothing of another class.
    qCGameLevel const& roLevel = o.GetStreamedLevel()->m_oLevel;
    qC2dWindowDescGo* const pOther = qC2dWindowDescGo::FindGoFromLevel(roLevel, "OtherDesc"_qs);
    ASSERT_NE(pOther, nullptr);
    EXPECT_STREQ(pOther->m_oRootElement.m_sName.m_sz, "OTHER");
    EXPECT_EQ(qC2dWindowDescGo::FindGoFromLevel(roLevel, "Nope"_qs), nullptr);
    // Cleared so that the next comparison sees just what DestroyGameUi reports.
    o.m_s.clear();
    o.DestroyGameUi();
    EXPECT_EQ(o.m_s, "destroying;");
    // Destruction must undo the whole build: window and scene forgotten, the layer empty again,
    // and the level's entry gone because its last use was returned.
    EXPECT_EQ(o.GetWindow(), nullptr);
    EXPECT_EQ(o.GetScene(), nullptr);
    EXPECT_EQ(roLayer.GetFirstChild(), nullptr);
    EXPECT_EQ(Entry("Hud"), nullptr);
    EXPECT_FALSE(o.IsVisible());
    o.SetVisible(true);                                      // nothing built: no hook
    EXPECT_EQ(o.m_s, "destroying;");
}

TEST_F(qCGameUiTest, HolderOfALevelWithoutDescriptionBuildsNothingAndKeepsNoUse)
{
    RecordingHolder o;
    qCUIWindow& roLayer = *GameDesktop().GetGameUiLayer(-1);
    // Both references fail in the same way for the caller: false, no window, no hook and an
    // untouched layer.
    EXPECT_FALSE(o.CreateGameUiFromLevel(m_oWorld.m_oScene, GameUiTestRef("Empty"), roLayer, GameDesktop().GetRootRect()));
    EXPECT_FALSE(o.CreateGameUiFromLevel(m_oWorld.m_oScene, GameUiTestRef("Missing"), roLayer, GameDesktop().GetRootRect()));
    EXPECT_EQ(o.GetWindow(), nullptr);
    EXPECT_EQ(o.m_s, "");
    EXPECT_EQ(roLayer.GetFirstChild(), nullptr);
    // The level has to be streamed before it can be found to hold no description, so a failed
    // build must return the use it took. A leftover entry here would mean a leaked use.
    EXPECT_EQ(Entry("Empty"), nullptr);
}

TEST_F(qCGameUiTest, TwoHoldersOfOneLevelKeepItUntilBothAreDestroyed)
{
    qC2dWindowDescHolder a, b;
    qCUIWindow& roLayer = *GameDesktop().GetGameUiLayer(-1);
    ASSERT_TRUE(a.CreateGameUiFromLevel(m_oWorld.m_oScene, GameUiTestRef("Hud"), roLayer, GameDesktop().GetRootRect()));
    ASSERT_TRUE(b.CreateGameUiFromLevel(m_oWorld.m_oScene, GameUiTestRef("Hud"), roLayer, GameDesktop().GetRootRect()));
    // The second build finds the level already streamed and adds a use to it, so both holders
    // point to the same streamed level while their windows differ.
    EXPECT_EQ(a.GetStreamedLevel(), b.GetStreamedLevel());   // added once
    EXPECT_NE(a.GetWindow(), b.GetWindow());
    EXPECT_EQ(Uses("Hud"), 2u);
    // Uses go from 2 to 1 here: the level must stay, since b's window was built from it and b
    // still counts on it. When b goes as well, the count reaches 0 and the entry disappears.
    a.DestroyGameUi();
    ASSERT_NE(Entry("Hud"), nullptr);
    EXPECT_EQ(Uses("Hud"), 1u);
    // Removing a's window leaves b's as the first child, so destroying one holder does not take
    // the other's window along.
    EXPECT_EQ(roLayer.GetFirstChild(), b.GetWindow());
    b.DestroyGameUi();
    EXPECT_EQ(Entry("Hud"), nullptr);
}

TEST_F(qCGameUiTest, GameUiEdgeCases)
{
    qCUIWindow* const pMain = GameDesktop().GetGameUiLayer(-1);
    qCUIWindow* const pLayer5 = GameDesktop().AddGameUiLayer(5, "Five"_qs);
    qCEntitySettings& roKind = m_oWorld.AddKind("Kind");
    AddGameUi(roKind, "Empty", nullptr);
    qCEntityCpntGameUiSettings* const pUnknownLayer = AddGameUi(roKind, "Unknown", "Hud");
    // No layer 77 is added, so the desktop has to fall back for this one. The other layer number
    // used here, 5, is added above.
    pUnknownLayer->m_iUiLayer = 77;
    qCEntityCpntGameUiSettings* const pLayer = AddGameUi(roKind, "Layer", "Hud");
    pLayer->m_iUiLayer = 5;
    qCEntityCpntGameUiSettings* const pSelf = AddGameUi(roKind, "Self", "Hud");
    // The picker names the component that carries it, which Link must turn into no parent at all.
    pSelf->m_oParentUi.m_oCpntName.SetName("Self"_qs);
    qCEntityCpntGameUiSettings* const pChild = AddGameUi(roKind, "Child", "Hud");
    pChild->m_oParentUi.m_oCpntName.SetName("Layer"_qs);
    // No window of the level has this id, so the search under the parent fails and the parent's
    // own window is used.
    pChild->m_sParentWindowId = "NOPE"_qs;
    qCEntityCpntGameUiSettings* const pInFrame = AddGameUi(roKind, "InFrame", "Hud");
    pInFrame->m_oParentUi.m_oCpntName.SetName("Layer"_qs);
    pInFrame->m_sParentWindowId = "FRAME"_qs;
    // This component is not active after the spawn: the test activates it by hand further down, to
    // see the hidden state before that.
    qCEntityCpntGameUiSettings* const pStill = AddGameUi(roKind, "Still", "Hud", false);
    pStill->m_bFollowEntity = false;
    // Starting registers the settings, and that is when each of them with a level takes its use,
    // before any entity exists.
    m_oWorld.Start();
    // Each of the six settings with a level holds one use, each built window one more.
    EXPECT_EQ(Uses("Hud"), 6u);
    // The spawn builds one window for each of the six components with a level: 6 uses of the
    // settings plus 6 of the windows make 12. "Empty" adds to neither number.
    qCEntity* const pEntity = m_oWorld.Spawn(roKind, qCVec3(0.5f, 0.25f, 0.0f));
    ASSERT_NE(pEntity, nullptr);
    EXPECT_EQ(Uses("Hud"), 12u);
    auto Ui = [&](char const* a_sz) { return qCGpnTestWorld::Cpnt<qCEntityCpntGameUi>(*pEntity, a_sz); };

    // An empty reference: no window, and activation changes nothing.
    EXPECT_EQ(Ui("Empty")->GetWindow(), nullptr);
    // A component without a window still becomes active; InternActivate returns early, so it
    // neither shows anything nor connects to the post update.
    EXPECT_TRUE(Ui("Empty")->IsActivated());
    EXPECT_FALSE(Ui("Empty")->m_bPostUpdateConnected);
    // An unknown layer: the root window; a known one: its layer.
    ASSERT_NE(Ui("Unknown")->GetWindow(), nullptr);
    // The desktop answers the unknown layer 77 with the same window as layer -1, so the UI is
    // still built rather than lost.
    EXPECT_EQ(Ui("Unknown")->GetWindow()->m_pParent, pMain);
    EXPECT_EQ(Ui("Layer")->GetWindow()->m_pParent, pLayer5);
    // A parent picker naming the component itself is ignored.
    EXPECT_EQ(Ui("Self")->m_pParentUi, nullptr);
    EXPECT_EQ(Ui("Self")->GetWindow()->m_pParent, pMain);
    // With its self reference dropped the component has no parent, and follow is on by default, so
    // it is placed over the entity like a plain one.
    EXPECT_TRUE(Ui("Self")->m_bPostUpdateConnected);
    // An unknown parent id: the parent's window itself; a known one: that child.
    EXPECT_EQ(Ui("Child")->GetWindow()->m_pParent, Ui("Layer")->GetWindow());
    // The expected window is searched inside the Layer component's own window. The other windows
    // built from the same level have a FRAME too, and landing in one of those would be wrong.
    EXPECT_EQ(Ui("InFrame")->GetWindow()->m_pParent, Ui("Layer")->GetWindow()->FindChildByIdentifierRec("FRAME"_qs));
    // Children never follow by themselves.
    EXPECT_FALSE(Ui("Child")->m_bPostUpdateConnected);
    // Hidden from Init to the first activation.
    qCEntityCpntGameUi* const pStillUi = Ui("Still");
    ASSERT_NE(pStillUi->GetWindow(), nullptr);
    EXPECT_FALSE(pStillUi->GetWindow()->IsVisible());
    EXPECT_TRUE(Ui("Unknown")->GetWindow()->IsVisible());
    // Taken before the activation, so that a single wrong placement in InternActivate would show
    // as well as one in a later frame.
    qCInt2 const i2Described = pStillUi->GetWindow()->GetPos();
    qIEntityCpnt::SafeActivate(pStillUi);
    // Two steps give a wrongly connected post update the chance to move the window before its
    // position is compared.
    m_oWorld.Step();
    m_oWorld.Step();
    EXPECT_TRUE(pStillUi->GetWindow()->IsVisible());
    EXPECT_EQ(pStillUi->GetWindow()->GetPos(), i2Described);   // follow off: the described place
    EXPECT_FALSE(pStillUi->m_bPostUpdateConnected);
    qIEntityCpnt::SafeDeactivate(pStillUi);
    EXPECT_FALSE(pStillUi->GetWindow()->IsVisible());
    // Back to its layer at Unlink, into the parent's window again at Link.
    qCEntityCpntGameUi* const pChildUi = Ui("Child");
    // The child goes to its own layer, the default -1, and not to layer 5, where its parent's
    // window is. Unlink and Link are called directly, which shows that the pair can be repeated on
    // a living component.
    pChildUi->Unlink();
    EXPECT_EQ(pChildUi->GetWindow()->m_pParent, pMain);
    pChildUi->Link();
    EXPECT_EQ(pChildUi->GetWindow()->m_pParent, Ui("Layer")->GetWindow());
    // The step after the request lets the world finish the removal before anything is counted.
    pEntity->DestroyEntity();
    m_oWorld.Step();
    EXPECT_EQ(m_oWorld.m_oScene.m_pContext->m_oSpawner.ComputeSpawned(), 0u);
    // Layer 5 is itself a child of the main layer, so it has to remain there. With no sibling
    // after it and no child inside, the six windows are gone from both layers.
    EXPECT_EQ(pMain->GetFirstChild(), pLayer5);               // the layer is the main layer's only child left
    EXPECT_EQ(pLayer5->GetNextSibling(), nullptr);
    EXPECT_EQ(pLayer5->GetFirstChild(), nullptr);
    // The entity's windows return their six uses, 12 - 6 = 6. The settings are still registered
    // and keep theirs, so the level stays loaded for the next spawn.
    EXPECT_EQ(Uses("Hud"), 6u);
}

// Two components that name each other: the second link would put a window
// inside its own child; it is refused and that window stays in its layer.
TEST_F(qCGameUiTest, ParentsNamingEachOtherMakeNoCycle)
{
    qCEntitySettings& roKind = m_oWorld.AddKind("Kind");
    // A is linked first and moves into B's window. When B is linked its target is A's window,
    // which by then lies inside B's, so the ancestor test in Link refuses the move.
    AddGameUi(roKind, "A", "Hud")->m_oParentUi.m_oCpntName.SetName("B"_qs);
    AddGameUi(roKind, "B", "Hud")->m_oParentUi.m_oCpntName.SetName("A"_qs);
    m_oWorld.Start();
    qCEntity* const pEntity = m_oWorld.Spawn(roKind, qCVec3());
    qCUIWindow* const pA = qCGpnTestWorld::Cpnt<qCEntityCpntGameUi>(*pEntity, "A")->GetWindow();
    qCUIWindow* const pB = qCGpnTestWorld::Cpnt<qCEntityCpntGameUi>(*pEntity, "B")->GetWindow();
    ASSERT_TRUE(pA && pB);
    // One of the two links is honoured, and the one that is depends on the link order: A ends
    // inside B, and B stays in the main layer.
    EXPECT_EQ(pA->m_pParent, pB);
    EXPECT_EQ(pB->m_pParent, GameDesktop().GetGameUiLayer(-1));
    EXPECT_FALSE(pB->IsAncestorOf(*pB));
}

// Each frame the followed window sits where the desktop places a window of its
// size for the entity's position through the current camera, the offset lowering it.
TEST_F(qCGameUiTest, FollowedWindowTracksTheEntityEveryFrame)
{
    qCEntitySettings& roKind = m_oWorld.AddKind("Kind");
    AddGameUi(roKind, "Ui", "Hud")->m_fScreenOffset = 0.25f;
    m_oWorld.Start();
    qCEntity* const pEntity = m_oWorld.Spawn(roKind, qCVec3(-0.5f, 0.0f, 0.0f));
    qCUIWindow* const pWindow = qCGpnTestWorld::Cpnt<qCEntityCpntGameUi>(*pEntity, "Ui")->GetWindow();
    ASSERT_NE(pWindow, nullptr);
    qCUIWindow oProbe;
    // The probe needs the followed window's size because the placement takes it into account; with
    // another size the two positions could not be compared.
    oProbe.SetSize(pWindow->GetWidth(), pWindow->GetHeight(), true);
    // The positions of the four frames are gathered in text and compared once, so a failure shows
    // the whole path and not just the first wrong frame.
    std::string sTrace, sExpected;
    for (int i = 0; i < 4; ++i)
    {
        // The x coordinate runs through -0.5, -0.25, 0 and 0.25 while y rises by 0.1 a frame. Both
        // axes change between frames, so a window stuck at an old position is noticed.
        qCVec3 const v(-0.5f + 0.25f * static_cast<float>(i), 0.1f * static_cast<float>(i), 0.0f);
        // The entity moves before the step, and the window must already match the new position
        // after that same step, not one frame late.
        pEntity->SetPosition(v);
        m_oWorld.Step();
        GameDesktop().SetWindowPosFrom3dPos(oProbe, v, m_oGame.GrabCamera(), 0.25f);
        sTrace += qUiFormat("%d %d;", pWindow->GetPos().m_iX, pWindow->GetPos().m_iY);
        sExpected += qUiFormat("%d %d;", oProbe.GetPos().m_iX, oProbe.GetPos().m_iY);
    }
    EXPECT_EQ(sTrace, sExpected);
    // Half the 720-high main layer is 360 pixels a unit: 0.25 lower is 90 pixels down.
    GameDesktop().SetWindowPosFrom3dPos(oProbe, pEntity->GetPosition(), m_oGame.GrabCamera(), 0.0f);
    // The probe is placed again without the offset at the entity's last position, so the
    // difference in y comes from the offset alone: 0.25 * 360 = 90, positive because y grows
    // downwards.
    EXPECT_EQ(pWindow->GetPos().m_iY - oProbe.GetPos().m_iY, 90);
    // The last x is 0.25. Half the width of 1280 is 640 pixels a unit, so the point lies 0.25 *
    // 640 = 160 pixels right of the centre at 640, and the window is centred on it by taking off
    // half its width.
    EXPECT_EQ(pWindow->GetPos().m_iX, 1280 / 2 + 160 - pWindow->GetWidth() / 2);
}

// A 3D offset moves the window to where a point that much further would
// appear; a zero one leaves it where the entity alone puts it.
TEST_F(qCGameUiTest, ThreeDimensionalOffsetIsAddedToTheLocatedPoint)
{
    qCEntitySettings& roKind = m_oWorld.AddKind("Kind");
    AddGameUi(roKind, "Ui", "Hud");
    m_oWorld.Start();
    qCVec3 const vAt(-0.25f, 0.125f, 0.0f);
    qCEntity* const pEntity = m_oWorld.Spawn(roKind, vAt);
    qCEntityCpntGameUi* const pUi = qCGpnTestWorld::Cpnt<qCEntityCpntGameUi>(*pEntity, "Ui");
    ASSERT_NE(pUi->GetWindow(), nullptr);
    EXPECT_EQ(pUi->m_v3Offset, qCVec3(0.0f, 0.0f, 0.0f));
    qCUIWindow oProbe;
    oProbe.SetSize(pUi->GetWindow()->GetWidth(), pUi->GetWindow()->GetHeight(), true);
    // The zero offset comes first and must give the plain position. The second case moves the
    // point from (-0.25, 0.125) to (0.25, -0.125), changing both signs, so an ignored or
    // subtracted offset would show.
    for (qCVec3 const& v : {qCVec3(0.0f, 0.0f, 0.0f), qCVec3(0.5f, -0.25f, 0.0f)})
    {
        // The offset is a field of the running component, not of its settings, and takes effect at
        // the next post update without a new link or activation.
        pUi->m_v3Offset = v;
        m_oWorld.Step();
        GameDesktop().SetWindowPosFrom3dPos(oProbe, vAt + v, m_oGame.GrabCamera(), 0.0f);
        // The x of the offset is printed on failure to tell the two cases apart: 0 for the first,
        // 0.5 for the second.
        EXPECT_EQ(pUi->GetWindow()->GetPos().m_iX, oProbe.GetPos().m_iX) << v.m_fX;
        EXPECT_EQ(pUi->GetWindow()->GetPos().m_iY, oProbe.GetPos().m_iY) << v.m_fX;
    }
}

TEST(qEntityCpntGameUi, StoredGameUiSettingsAtEachMinor)
{
    qCEntityCpntGameUiSettings* const pSource =
        qCTRegisterClass<qCEntityCpntGameUiSettings>::MetaClass()->CreateObjectPtrT<qCEntityCpntGameUiSettings>();
    // The values below differ from the defaults, so a field that is lost can be told from one that
    // was read. The follow flag defaults to true and is therefore stored as false.
    pSource->m_rrUiLevel = GameUiTestRef("Hud");
    pSource->m_iUiLayer = 4;
    pSource->m_bFollowEntity = false;
    pSource->m_fScreenOffset = 0.5f;
    pSource->m_oLocator.m_sLocatorName = "Head"_qs;
    pSource->m_oParentUi.m_oCpntName.SetName("Parent"_qs);
    pSource->m_sParentWindowId = "SLOT"_qs;
    for (unsigned int uMinor : {0u, 1u, 2u, 3u})
    {
        SCOPED_TRACE(uMinor);
        std::string s;
        {
            // The older minor applies within this block, so the text is saved in the old form
            // while the load below runs with the class's own version.
            qSGpnTestOlderMinor<qCEntityCpntGameUiSettings> oOlder(uMinor);
            s = qTestSaveText(*pSource);
        }
        qCEntityCpntGameUiSettings* const p =
            qCTRegisterClass<qCEntityCpntGameUiSettings>::MetaClass()->CreateObjectPtrT<qCEntityCpntGameUiSettings>();
        ASSERT_TRUE(qTestLoadText(s, *p));
        // Minors 1 and 2 share these expectations: six fields are present and the layer is not. At
        // minor 0 each of them must be at its default.
        bool const b1 = uMinor >= 1;
        EXPECT_EQ(p->m_rrUiLevel.IsEmpty(), !b1);
        // This expectation is inverted because the stored value is false and the default true:
        // minor 0 must give true.
        EXPECT_EQ(p->m_bFollowEntity, !b1);
        EXPECT_EQ(p->m_fScreenOffset, b1 ? 0.5f : 0.0f);
        EXPECT_EQ(std::string(p->m_oLocator.m_sLocatorName.m_sz ? p->m_oLocator.m_sLocatorName.m_sz : ""), b1 ? "Head" : "");
        // The picker is compared by the id of its name, so the source has to stay alive until the
        // loop is over.
        EXPECT_EQ(p->m_oParentUi.m_oCpntName.m_uId, b1 ? pSource->m_oParentUi.m_oCpntName.m_uId : 0u);
        EXPECT_EQ(p->m_sParentWindowId.GetLength(), b1 ? 4u : 0u);
        // The layer arrives with minor 3. Minor 2 has the other fields and must still fall back to
        // -1.
        EXPECT_EQ(p->m_iUiLayer, uMinor >= 3 ? 4 : -1);
        qISerializer::_DestroyObject(p);
    }
    qISerializer::_DestroyObject(pSource);
}

TEST(qEntityCpntGameUi, StoredElementSettings)
{
    qCEntityCpntLabelUiSettings* const pSource =
        qCTRegisterClass<qCEntityCpntLabelUiSettings>::MetaClass()->CreateObjectPtrT<qCEntityCpntLabelUiSettings>();
    pSource->m_sWindowId = "NAME"_qs;
    // Int is chosen because it differs from the String that minor 0 data falls back to; otherwise
    // the two minors would give the same result.
    pSource->m_eValueType = qSEntityCpntLabelUiPicker::Int;
    pSource->m_oStringValue.m_oDefaultValue.SetValue("s"_qs);
    pSource->m_oIntValue.m_oDefaultValue.SetValue(9);
    for (unsigned int uMinor : {0u, 1u})
    {
        SCOPED_TRACE(uMinor);
        std::string s;
        {
            qSGpnTestOlderMinor<qCEntityCpntLabelUiSettings> oOlder(uMinor);
            s = qTestSaveText(*pSource);
        }
        qCEntityCpntLabelUiSettings* const p =
            qCTRegisterClass<qCEntityCpntLabelUiSettings>::MetaClass()->CreateObjectPtrT<qCEntityCpntLabelUiSettings>();
        ASSERT_TRUE(qTestLoadText(s, *p));
        EXPECT_STREQ(p->m_sWindowId.m_sz, "NAME");
        // The string value is stored at both minors, so it must survive even in the old form,
        // where the value type and the integer are lost.
        EXPECT_STREQ(p->m_oStringValue.m_oDefaultValue.m_sValue.m_sz, "s");
        // Data of minor 0 is a string label.
        EXPECT_EQ(p->m_eValueType, uMinor >= 1 ? qSEntityCpntLabelUiPicker::Int : qSEntityCpntLabelUiPicker::String);
        // At minor 0 the 9 is not in the text, and the fresh object's 0 remains.
        EXPECT_EQ(p->m_oIntValue.m_oDefaultValue.m_iValue, uMinor >= 1 ? 9 : 0);
        qISerializer::_DestroyObject(p);
    }
    qISerializer::_DestroyObject(pSource);
    // The frame's hidden alpha and the gauge's ratio keep their stored values.
    qCEntityCpntFrameUiSettings oFrame;
    oFrame.m_fHiddenAlpha = 0.25f;
    qCEntityCpntFrameUiSettings oFrameBack;
    ASSERT_TRUE(qTestLoadText(qTestSaveText(oFrame), oFrameBack));
    EXPECT_EQ(oFrameBack.m_fHiddenAlpha, 0.25f);
    qCEntityCpntGaugeUiSettings oGauge;
    // 0.3 has no exact binary form, so the exact comparison below also checks that the text keeps
    // enough digits to give back the same float.
    oGauge.m_oRatioValue.m_oDefaultValue.SetValue(0.3f);
    qCEntityCpntGaugeUiSettings oGaugeBack;
    ASSERT_TRUE(qTestLoadText(qTestSaveText(oGauge), oGaugeBack));
    EXPECT_EQ(oGaugeBack.m_oRatioValue.m_oDefaultValue.m_fValue, 0.3f);
}

TEST(qC2dWindowDescGo, StoredAtEachMinor)
{
    qC2dWindowDescGo* const pSource = q2dGraphCreate<qC2dWindowDescGo>();
    // These values differ from what a missing field leaves behind: false for auto build, 1 for the
    // fade duration and 0.95 for the ratio.
    pSource->m_bAutoBuild = true;
    pSource->m_fShowHideTime = 0.25f;
    pSource->m_oEditionParam.m_fRatio = 0.5f;
    pSource->m_oRootElement.m_sName = "ROOT"_qs;
    GameUiTestAddElement<qC2dLabelDesc>(pSource->m_oRootElement, "NAME");
    // The fields arrived one after another: the fade duration is there from minor 2, the edition
    // ratio from 3, and auto build is expected at 5 but not at 3. The root element and its child
    // must load at each of these minors.
    for (unsigned int uMinor : {0u, 2u, 3u, 5u})
    {
        SCOPED_TRACE(uMinor);
        std::string s;
        {
            qSGpnTestOlderMinor<qC2dWindowDescGo> oOlder(uMinor);
            s = qTestSaveText(*pSource);
        }
        qC2dWindowDescGo* const p = q2dGraphCreate<qC2dWindowDescGo>();
        ASSERT_TRUE(qTestLoadText(s, *p));
        EXPECT_EQ(p->m_bAutoBuild, uMinor >= 5);
        EXPECT_EQ(p->m_oEditionParam.m_fRatio, uMinor >= 3 ? 0.5f : 0.95f);
        EXPECT_EQ(p->m_fShowHideTime, uMinor >= 2 ? 0.25f : 1.0f);
        EXPECT_STREQ(p->m_oRootElement.m_sName.m_sz, "ROOT");
        EXPECT_NE(p->m_oRootElement.FindChild("NAME"_qs), nullptr);
        qISerializer::_DestroyObject(p);
    }
    // A negative fade duration would never finish: it reads as 0.
    pSource->m_fShowHideTime = -2.0f;
    qC2dWindowDescGo* const pBack = q2dGraphCreate<qC2dWindowDescGo>();
    ASSERT_TRUE(qTestLoadText(qTestSaveText(*pSource), *pBack));
    EXPECT_EQ(pBack->m_fShowHideTime, 0.0f);
    qISerializer::_DestroyObject(pBack);
    qISerializer::_DestroyObject(pSource);
}

// Hand-written stored forms, one per version branch: auto build, the edition
// parameters, the root element and the fade duration, in that order.
TEST(qC2dWindowDescGo, LoadsHandWrittenFormsOfEachBranch)
{
    // The header lists ten classes, Class0 to Class9, with their ids, versions and parents, and
    // then opens the object with the fields that come before the description's own. Just the minor
    // of Class0 varies; %d marks its place and is filled in by fnHead.
    std::string const sHead = R"(//QPROJECT qCTextSaver
//V1.12
//FLAGS=0
*Classes=10
*Class0=qC2dWindowDescGo[126437803](1.%d)<[5488623]
*Class1=qIImmaterialGo[5488623](1.0)<[6034]
*Class2=qCGameObject[6034](1.11)<[6033]
*Class3=qIGameObject[6033](1.0)<[45427]
*Class4=qIGameComposite[45427](1.0)<[45428]
*Class5=qIGameAtom[45428](1.1)<[836570]
*Class6=qISynchronizable[836570](1.1)<[1941868]
*Class7=qISerializable[1941868](1.0)
*Class8=qC2dElementEditionParam[126037069](1.3)<[1941868]
*Class9=qC2dElementDesc[126437069](1.11)<[1941868]
*Objects=0
Object=C0
{
b|SyncAllowed=0
s|=
s|=
b|=0
b|=1
b|=1
b|=0
u|=0
u|=0
b|=0
)";
    // The ratio of 0.75 is the value checked; it differs from the default 0.95, so a skipped block
    // and a read one give different results.
    std::string const sEdition = R"(=C8
{
u|=1920
u|=1080
u|=1920
u|=1080
u|=1920
u|=1080
b|=0
f|=0.75
}
)";
    // The root element is common to the four rows. Its name HAND is checked in each, and a reader
    // that is one field off before this point would not find it there.
    std::string const sRoot = R"(=C9
{
b|=0
b|=0
f|=0.5
f|=0.5
b|=0
b|=0
b|=0
f|=0.5
f|=0.5
b|=0
b|=0
f|=0
f|=0
s|=HAND
b|=1
b|=0
f|=0
s|=
f|=0
u|=0
// typeof(_qCVector)
u|Vector.Length=0
s|=
}
)";
    // Works on a copy of the header, so each row gets its own. The two characters of %d are
    // replaced by the one digit given, which is why the minor is passed as a char.
    auto const fnHead = [&sHead](char a_cMinor)
    {
        std::string s = sHead;
        s.replace(s.find("%d"), 2, 1, a_cMinor);
        return s;
    };
    struct Row
    {
        char const* m_szName;
        std::string m_sText;
        bool m_bAutoBuild;
        float m_fRatio, m_fShowHide;
    };
    // Each row joins just the parts its minor stores, then closes the object. The minor 1 row has
    // the closing brace right after the root, so a reader that asks for a fade duration there
    // would meet the end of the object.
    Row const aRows[] = {
        {"minor 5", fnHead('5') + "b|=1\n" + sEdition + sRoot + "f|=0.25\n}\n", true, 0.75f, 0.25f},
        {"minor 3: no auto build", fnHead('3') + sEdition + sRoot + "f|=0.25\n}\n", false, 0.75f, 0.25f},
        {"minor 2: no edition parameters", fnHead('2') + sRoot + "f|=0.25\n}\n", false, 0.95f, 0.25f},
        {"minor 1: stops after the root", fnHead('1') + sRoot + "}\n", false, 0.95f, 1.0f},
    };
    for (Row const& r : aRows)
    {
        SCOPED_TRACE(r.m_szName);
        qC2dWindowDescGo* const p = q2dGraphCreate<qC2dWindowDescGo>();
        ASSERT_TRUE(qTestLoadText(r.m_sText, *p));
        // Exact comparison is fine for these floats: 0.75, 0.25 and 1 are exact in binary, and
        // 0.95 is the default left untouched, written as the same literal.
        EXPECT_EQ(p->m_bAutoBuild, r.m_bAutoBuild);
        EXPECT_EQ(p->m_oEditionParam.m_fRatio, r.m_fRatio);
        EXPECT_STREQ(p->m_oRootElement.m_sName.m_sz, "HAND");
        EXPECT_EQ(p->m_fShowHideTime, r.m_fShowHide);
        qISerializer::_DestroyObject(p);
    }
}

// Records written by hand, a different value in each field, so a reader that
// swaps two fields or reads one at the wrong minor fails.
namespace
{
template <class T>
T* HandUiNew()
{
    // The word template is needed because the type of MetaClass() depends on T; without it the <
    // would be parsed as a comparison. The caller owns the object and has to destroy it.
    return qCTRegisterClass<T>::MetaClass()->template CreateObjectPtrT<T>();
}

// Compares ids, not text: the expected name is hashed in the same way and the two hashes are
// matched.
bool HandUiNamed(qCEntityCpntPicker const& a_ro, char const* a_sz) { return a_ro.GetHashId().m_uId == qCHashId(qCTStr<char>(a_sz), 0).m_uId; }

// An element's record read, its window id and game UI checked.
template <class T>
T* HandUiElement(unsigned int a_uId, unsigned int a_uMinor, std::string const& a_sOwn)
{
    // The checks are EXPECT and not ASSERT because an ASSERT returns without a value, which a
    // function returning a pointer does not allow. The object is returned even after a failed
    // check, and the caller destroys it.
    T* const p = HandUiNew<T>();
    EXPECT_TRUE(qTestLoadText(qEntityHandSettings(T::ClassName().m_sz, a_uId, a_uMinor, a_sOwn), *p));
    EXPECT_STREQ(p->m_sWindowId.m_sz, "BAR");
    EXPECT_TRUE(HandUiNamed(p->m_oGameUi, "Hud"));
    return p;
}
} // namespace

TEST(qEntityCpntGameUi, HandWrittenRecordsLoadFieldByField)
{
    // A record that contains a locator has to declare the locator's class too, so this line is
    // handed over for the light and the game UI and left out for the elements.
    std::vector<std::string> const vLocator = {"qC3dGraphicObjectCpntLocator[262619165](1.0)<[1941868]"};
    {
        qCEntityCpntPointLightSettings* const p = HandUiNew<qCEntityCpntPointLightSettings>();
        // Range and colour carry the neighbouring ids 71 and 72, so reading the two pickers in the
        // wrong order fails on both checks.
        std::string const sOwn = qEntityHandValuePicker("R", 71, qCEntityValueUnion::Float) +
                                 qEntityHandValuePicker("C", 72, qCEntityValueUnion::Color) + qEntityHandLocator(6, "Body", "Lamp");
        ASSERT_TRUE(qTestLoadText(qEntityHandSettings("qCEntityCpntPointLightSettings", 261823390, 0, sOwn, vLocator), *p));
        EXPECT_EQ(p->m_oRangeValue.m_iValueId, 71);
        EXPECT_EQ(p->m_oColorValue.m_iValueId, 72);
        EXPECT_TRUE(HandUiNamed(p->m_oLocator.m_oGraphicObject, "Body"));
        EXPECT_STREQ(p->m_oLocator.m_sLocatorName.m_sz, "Lamp");
        // This is the last element of the 4x4 matrix, index 3 * 4 + 3 = 15, and it must hold 15. A
        // reader that stops early or is shifted by one would miss it.
        EXPECT_EQ(p->m_oLocator.m_m4Offset.m_af[3][3], 15.0f);
        qISerializer::_DestroyObject(p);
    }
    for (unsigned int uMinor : {0u, 1u, 2u, 3u})
    {
        SCOPED_TRACE(uMinor);
        std::string sOwn;
        // The order follows Serialize: the level reference as two strings, the follow flag, the
        // screen offset, the locator, the parent picker and the parent window id. At minor 0 the
        // record has no fields of its own.
        if (uMinor >= 1)
            sOwn += "s|=Ui\ns|=Hud.level.ot\nb|=0\nf|=0.5\n" + qEntityHandLocator(6, "Body", "Head") + qEntityHandPicker("Parent") +
                    "s|=SLOT\n";
        // The layer is appended last and from minor 3 on, so minor 2 gives the same text as minor
        // 1 apart from the version.
        if (uMinor >= 3)
            sOwn += "i|=4\n";
        qCEntityCpntGameUiSettings* const p = HandUiNew<qCEntityCpntGameUiSettings>();
        ASSERT_TRUE(qTestLoadText(qEntityHandSettings("qCEntityCpntGameUiSettings", 261911253, uMinor, sOwn, vLocator), *p));
        bool const b1 = uMinor >= 1;
        // An unread reference may have a null string pointer, which is compared as an empty
        // string.
        EXPECT_STREQ(p->m_rrUiLevel.m_sStreamId.m_sz ? p->m_rrUiLevel.m_sStreamId.m_sz : "", b1 ? "Hud.level.ot" : "");
        EXPECT_EQ(p->m_bFollowEntity, !b1);
        EXPECT_EQ(p->m_fScreenOffset, b1 ? 0.5f : 0.0f);
        // At minor 0 the picker must not match the name, which also shows that HandUiNamed can
        // fail and does not accept whatever it is given.
        EXPECT_EQ(HandUiNamed(p->m_oLocator.m_oGraphicObject, "Body"), b1);
        EXPECT_EQ(HandUiNamed(p->m_oParentUi, "Parent"), b1);
        EXPECT_EQ(p->m_sParentWindowId.GetLength(), b1 ? 4u : 0u);
        EXPECT_EQ(p->m_iUiLayer, uMinor >= 3 ? 4 : -1);
        qISerializer::_DestroyObject(p);
    }
    // The four elements: window id "BAR", game UI "Hud", then their own fields.
    std::string const sElement = "s|=BAR\n" + qEntityHandPicker("Hud");
    {
        // The frame adds two fields to the common part: the picker of its visible value and the
        // hidden alpha.
        auto* const p = HandUiElement<qCEntityCpntFrameUiSettings>(
            266940329, 0, sElement + qEntityHandValuePicker("V", 81, qCEntityValueUnion::Bool) + "f|=0.25\n");
        EXPECT_EQ(p->m_oVisibleValue.m_iValueId, 81);
        EXPECT_EQ(p->m_fHiddenAlpha, 0.25f);
        qISerializer::_DestroyObject(p);
    }
    for (unsigned int uMinor : {0u, 1u})
    {
        SCOPED_TRACE(uMinor);
        // Minor 1 changes the label's record in two places: the value type is put before the
        // string picker, and the float and integer pickers follow it. A reader that looked for the
        // type at minor 0 would take the string picker's data for it.
        std::string const sOwn = sElement + (uMinor >= 1 ? "i|=2\n" : "") + qEntityHandValuePicker("S", 82, qCEntityValueUnion::String) +
                                 (uMinor >= 1 ? qEntityHandValuePicker("F", 83, qCEntityValueUnion::Float) +
                                                    qEntityHandValuePicker("I", 84, qCEntityValueUnion::Int)
                                              : std::string());
        auto* const p = HandUiElement<qCEntityCpntLabelUiSettings>(266772273, uMinor, sOwn);
        EXPECT_EQ(p->m_eValueType, uMinor >= 1 ? 2 : 0);        // minor 0 is a string label
        EXPECT_EQ(p->m_oStringValue.m_iValueId, 82);
        // The ids 83 and 84 come from the record. At minor 0 those pickers are not stored and keep
        // -1, the id of a picker that names no value.
        EXPECT_EQ(p->m_oFloatValue.m_iValueId, uMinor >= 1 ? 83 : -1);
        EXPECT_EQ(p->m_oIntValue.m_iValueId, uMinor >= 1 ? 84 : -1);
        qISerializer::_DestroyObject(p);
    }
    // The picture is read in its current form, minor 1, with the texture picker right after the
    // common part.
    auto* const pPicture = HandUiElement<qCEntityCpntPictureUiSettings>(
        266925649, 1, sElement + qEntityHandValuePicker("T", 85, qCEntityValueUnion::Texture));
    EXPECT_EQ(pPicture->m_oTextureValue.m_iValueId, 85);
    qISerializer::_DestroyObject(pPicture);
    // The gauge ends the series with id 86. The pickers use different ids from 81 to 86, so a
    // value read from the wrong record or place is recognised by its number.
    auto* const pGauge =
        HandUiElement<qCEntityCpntGaugeUiSettings>(266406524, 0, sElement + qEntityHandValuePicker("G", 86, qCEntityValueUnion::Float));
    EXPECT_EQ(pGauge->m_oRatioValue.m_iValueId, 86);
    qISerializer::_DestroyObject(pGauge);
}
