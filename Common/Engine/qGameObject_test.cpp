// Game objects, their components and game-object pointers, on a test kind
// with two member components and one heap component: the lifecycle by call
// log, synchronization parents, the stored form across minors, pointer names,
// notifications and reflection, checks, scripts, categories and editions.
#include "Common/Engine/qGameObject.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cstdlib>
#include <cstddef>
#include <new>
#include <map>
#include <string>
#include <vector>

#include "Common/Engine/qGameLevel.h"
#include "Common/Engine/qGameObjectCategory.h"
#include "Common/Engine/qGameReport.h"
#include "Common/Engine/qLocalSentenceGoCpt.h"
#include "Common/Kernel/qPlatform.h"
#include "Common/Reflection/qMetaClassLister.h"
#include "Common/Kernel/qUiEditorControl.h"
#include "Common/Serialization/qObjectFile_testutil.h"

namespace
{
// One log shared by the tests. A step adds its text and a space, so the expected strings end in a
// space too. A test clears the log just before the calls it wants to see, because setup steps may
// write to it as well.
std::string s_sGoTestLog;
// Holds bare names without a context, because the test kind's ResolveGo ignores the context it is
// given: "scene:Parent" is found under "Parent". qSGoTestTable fills and empties it.
std::map<std::string, qCGameObject*> s_mGoTestTable;     // what the test kind's owner side resolves

void GoTestLog(std::string const& a_s) { s_sGoTestLog += a_s + " "; }
} // namespace

// Logs its steps under its component name; member M1 and heap H update.
class qCGoTestComponent : public qCGoComponent
{
    // The id is also written by hand into the stored text of the component tests, as
    // "qCGoTestComponent[920302]". Changing it here means changing it there.
    qDECLARE_CLASS(qCGoTestComponent, qCGoComponent, 920302)
    static void StaticConstructor(qCMetaClass&) {}
    unsigned int GetClassId() const override { return c_uClassId; }

    void OnGameRegister() override
    {
        // Logged before the base runs, so "+links" shows that the object had set owner, game and
        // scene before it registered the component.
        GoTestLog(std::string(m_sName.m_sz) + ".Reg" + (m_pOwner && m_pGame && m_pScene ? "+links" : "-links"));
        qCGoComponent::OnGameRegister();
    }
    void OnGameUnregister() override
    {
        // The base goes first here and the log comes after it, so "+owner" shows that the owner
        // link outlasts the component's own unregistration. The object clears the links only
        // afterwards.
        qCGoComponent::OnGameUnregister();
        GoTestLog(std::string(m_sName.m_sz) + ".Unreg" + (m_pOwner ? "+owner" : "-owner"));
    }
    void GameUpdate(qSTime const&) override { GoTestLog(std::string(m_sName.m_sz) + ".Update"); }
    // The answer at registration decides whether the object puts the component in its updatable
    // list. M2 keeps the false default and so never appears in an update log.
    bool IsGameUpdatable() const override { return m_bUpdatable; }

    bool m_bUpdatable = false;
};

class qCGoTestKind : public qCGameObject
{
    // The id is used in the rows that GoTestFile writes and in the list of creatable classes,
    // where exactly one 920301 is expected.
    qDECLARE_CLASS(qCGoTestKind, qCGameObject, 920301)
    static void StaticConstructor(qCMetaClass&) {}
    unsigned int GetClassId() const override { return c_uClassId; }

    // As reading does: the pointer narrowed to this kind, then named.
    void NameSyncParent(char const* a_szName)
    {
        // Narrowing to the object's own class means that only another qCGoTestKind can be found,
        // and such a parent has an M1 and an M2 of its own for the child's members to pair with.
        m_oSyncParent.SpecializeTargetType(*GetMetaClass());
        m_oSyncParent.SetTargetName(qCTStr<char>(a_szName));
    }

    qCGoTestKind()
    {
        // Set before the component is added, since adding it to a registered object registers it
        // at once and the answer is needed then. M1 before M2 is the order the registration logs
        // expect.
        m_oM1.m_bUpdatable = true;
        AddExistingComponent(m_oM1, "M1"_qs);
        AddExistingComponent(m_oM2, "M2"_qs);
    }
    void AddHeap()
    {
        // Made through the meta-class as a loader makes it, because the object destroys its owned
        // components itself. m_pH is only a second pointer to the component: a test that has H
        // removed must set it to null, or it would point at a destroyed component.
        qCGoTestComponent* const p = qCTRegisterClass<qCGoTestComponent>::ms_pMetaClass->CreateObjectPtrT<qCGoTestComponent>();
        p->m_bUpdatable = true;
        m_pH = p;
        AddOwnedComponent(*p, "H"_qs);
    }
    bool Serialize(qISerializer& a_roSerializer) override
    {
        // The base's part comes first and the heap component after it. A failed base read stops
        // before the component is touched. Without AddHeap the pointer is stored as null, which is
        // the "=NULL" that GoTestFile puts at the end of its bodies.
        return qCGameObject::Serialize(a_roSerializer) && SerializeOwnedComponent(a_roSerializer, m_pH, "H"_qs);
    }
    qCGameObject* ResolveGo(qCTStr<char> const& a_rsName, qCTStr<char> const&) const override
    {
        // The key is built from pointer and length, so a name that is a slice of a longer text is
        // looked up correctly. An unknown name gives null, as an owner that finds nothing should.
        auto const it = s_mGoTestTable.find(std::string(a_rsName.m_sz, a_rsName.GetLength()));
        return it == s_mGoTestTable.end() ? nullptr : it->second;
    }
    void GoPtrUnresolving(qSGoPtrResolvingChangeReason::EType, qIGoPtr const&) override
    {
        // Records whether the synchronization parent is still set at the moment the pointer is
        // about to let go. The test of unregistration uses this to check the order of the two
        // steps.
        GoTestLog(GetSyncParent() ? "Ptr.Unresolving+parent" : "Ptr.Unresolving-parent");
    }

    qCGoTestComponent m_oM1, m_oM2;
    qCGoComponent* m_pH = nullptr;
};

qIMPLEMENT_CLASS(qCGoTestComponent);
qIMPLEMENT_CLASS(qCGoTestKind);

namespace
{
// A sub-atom that logs where the composite's own fan-out happens.
class qCGoTestSubAtom : public qIGameLeaf
{
public:
    // The log comes before the base on registration and after it on unregistration, the same
    // pattern as in qCGoTestComponent, so the positions of both kinds of entry can be compared.
    void OnGameRegister() override { GoTestLog("Sub.Reg"), qIGameLeaf::OnGameRegister(); }
    void OnGameUnregister() override { qIGameLeaf::OnGameUnregister(), GoTestLog("Sub.Unreg"); }
};

// Reaches the list node inside a component, so a test can ask whether it is still linked without
// going through the object's list.
qCTinyNodeBase& GoTestNode(qCGoComponent& a_ro) { return qCTTinyNodeList<qCGoComponent, 0>::_Node(a_ro); }

// Gives the names in the order an update visits them. The list puts the latest registered
// component first, so M1 followed by H reads as "H", "M1".
std::vector<std::string> GoTestUpdatableNames(qCGameObject const& a_ro)
{
    std::vector<std::string> v;
    for (qCGoComponent* p = a_ro.GetUpdatableComponents().GetFirst(); p;
         p = qCTTinyNodeList<qCGoComponent, 0>::GetNext(*p))
        v.push_back(p->GetComponentName().m_sz);
    return v;
}

// Supplies non-null game and scene pointers without building either. They point at plain ints, so
// a test that uses them may only have them stored and compared with null; nothing may read through
// them.
struct qSGoTestLinks
{
    int m_iGame = 0, m_iScene = 0;
    qIGame* Game() { return reinterpret_cast<qIGame*>(&m_iGame); }
    qCGameScene* Scene() { return reinterpret_cast<qCGameScene*>(&m_iScene); }
};
} // namespace

TEST(qCGameObject, RegistersUpdatesAndUnregistersItsComponentsInOrder)
{
    qSGoTestLinks oLinks;
    qCGoTestKind oObject;
    oObject.AddHeap();
    qCGoTestSubAtom oSub;
    oObject.AddSubAtom(oSub);
    oObject.SetGame(oLinks.Game());
    oObject.SetScene(oLinks.Scene());
    oObject.SetGameUpdatable(true);

    s_sGoTestLog.clear();
    oObject.OnGameRegister();
    // Sub-atoms register before the components, and the components follow in the order they were
    // added. H is last because AddHeap ran after the constructor had added M1 and M2.
    EXPECT_EQ(s_sGoTestLog, "Sub.Reg M1.Reg+links M2.Reg+links H.Reg+links ");
    EXPECT_EQ(GoTestUpdatableNames(oObject), (std::vector<std::string>{"H", "M1"}));

    s_sGoTestLog.clear();
    oObject.GameUpdate(qSTime{});
    EXPECT_EQ(s_sGoTestLog, "H.Update M1.Update ");

    // Added later: registered at once, updated from the next update on, newest first.
    qCGoTestComponent oLate;
    oLate.m_bUpdatable = true;
    s_sGoTestLog.clear();
    // The object is registered by now, so the call itself registers the component with its links
    // set. The flag had to be true before this line for the component to enter the updatable list.
    oObject.AddExistingComponent(oLate, "L"_qs);
    EXPECT_EQ(s_sGoTestLog, "L.Reg+links ");
    s_sGoTestLog.clear();
    oObject.GameUpdate(qSTime{});
    EXPECT_EQ(s_sGoTestLog, "L.Update H.Update M1.Update ");

    // Removed: unregistered and unlinked before it leaves, even when it no longer answers updatable.
    oLate.m_bUpdatable = false;
    s_sGoTestLog.clear();
    oObject.RemoveComponent(oLate);
    EXPECT_EQ(s_sGoTestLog, "L.Unreg+owner ");
    EXPECT_FALSE(GoTestNode(oLate).IsLinked());
    EXPECT_EQ(GoTestUpdatableNames(oObject), (std::vector<std::string>{"H", "M1"}));
    EXPECT_EQ(oObject.TryFindFirstComponentOfClass(qCGoTestComponent::c_uClassId, "L"_qs), nullptr);

    s_sGoTestLog.clear();
    oObject.OnGameUnregister();
    // The components leave in the reverse of their registration order, H, M2, M1, but the sub-atom
    // goes first again rather than last.
    EXPECT_EQ(s_sGoTestLog, "Sub.Unreg H.Unreg+owner M2.Unreg+owner M1.Unreg+owner ");
    // "+owner" in the log showed the links during unregistration; this shows they are gone once it
    // is over, for the heap component as well as for the members. A node still linked here would
    // leave the list pointing at an unregistered component.
    for (qCGoComponent* p : {static_cast<qCGoComponent*>(&oObject.m_oM1), static_cast<qCGoComponent*>(&oObject.m_oM2),
                             static_cast<qCGoComponent*>(oObject.m_pH)})
    {
        EXPECT_TRUE(!p->GetOwnerGo() && !p->GetGame() && !p->GetScene() && !p->IsGameRegistered());
        EXPECT_FALSE(GoTestNode(*p).IsLinked());
    }
    EXPECT_TRUE(oObject.GetUpdatableComponents().IsEmpty());

    // An owned component removed is destroyed (the sanitizer sees a leak or a double free).
    qCGoComponent* const pH = oObject.m_pH;
    oObject.RemoveComponent(*pH);
    oObject.m_pH = nullptr;
    // Unregistration does not shorten the component list: M1 and M2 are still in it, and only the
    // removed H has left.
    EXPECT_EQ(oObject.GetComponents().GetLength(), 2u);
}

// The first component lives inside the object until a second one comes:
// the list keeps its order through every move between the slot and a block.
TEST(qCGameObject, ComponentListKeepsItsOrderThroughAddsAndRemoves)
{
    struct SCase
    {
        char const* m_szSteps;              // "+X" adds component X, "-X" removes it
        char const* m_szExpected;
    };
    // The cases cross the change between one and two components in both directions. The last one
    // has 1, 2, 1, 0, 1 and then 2 components, and expects "C A": what is added after the list was
    // emptied goes in order again, with nothing left from before.
    SCase const aCases[] = {
        {"+A", "A"},
        {"+A +B", "A B"},
        {"+A +B +C", "A B C"},
        {"+A -A", ""},
        {"+A -B", "A"},                     // not in the list: nothing changes
        {"+A +B -A", "B"},
        {"+A +B -B", "A"},
        {"+A +B +C -B", "A C"},
        {"+A -A +B +C", "B C"},
        {"+A +B -A -B +C", "C"},
        {"+A +B -A -B +C +A", "C A"},
    };
    for (SCase const& rCase : aCases)
    {
        // Declared before the object, so those still in its list at the end of a case outlive it.
        qCGoTestComponent aComponents[3];
        char const* const aszNames[3] = {"A", "B", "C"};
        qCGameObject oObject;
        std::string const sSteps = rCase.m_szSteps;
        // A step takes three characters, sign, letter and space, and the last one has no space.
        // For "+A +B", of length 5, i is 0 and then 3; at 6 the test 7 < 5 ends the loop. The
        // letter gives the index: 'B' - 'A' is 1.
        for (size_t i = 0; i + 1 < sSteps.size(); i += 3)
        {
            unsigned int const u = static_cast<unsigned int>(sSteps[i + 1] - 'A');
            if (sSteps[i] == '+')
                oObject.AddExistingComponent(aComponents[u], qCTStr<char>(aszNames[u]));
            else
                oObject.RemoveComponent(aComponents[u]);
        }
        std::string sOrder;
        for (qCGoComponent const* p : oObject.GetComponents())
        {
            sOrder += (sOrder.empty() ? "" : " ") + std::string(p->GetComponentName().m_sz);
            EXPECT_EQ(p->GetOwnerGo(), &oObject) << rCase.m_szSteps;
        }
        EXPECT_EQ(sOrder, rCase.m_szExpected) << rCase.m_szSteps;
        // Looks up all three names, so a removed component that could still be found fails as well
        // as a lost one. Searching the expected text works because the names are single letters.
        for (unsigned int u = 0; u < 3; ++u)
        {
            qCGoComponent* const pFound =
                oObject.TryFindFirstComponentOfClass(qCGoTestComponent::c_uClassId, qCTStr<char>(aszNames[u]));
            EXPECT_EQ(pFound != nullptr, std::string(rCase.m_szExpected).find(aszNames[u]) != std::string::npos)
                << rCase.m_szSteps << " " << aszNames[u];
        }
    }
}

// A lone heap component, in the slot, is still destroyed on removal and with
// the object (the sanitizer sees a leak or a double free).
TEST(qCGameObject, ALoneOwnedComponentIsDestroyedOnRemovalAndWithTheObject)
{
    // Creates the component through its meta-class, as AddOwnedComponent requires of what it is
    // handed.
    auto const MakeHeap = [] {
        return qCTRegisterClass<qCGoTestComponent>::ms_pMetaClass->CreateObjectPtrT<qCGoTestComponent>();
    };
    {
        qCGameObject oObject;
        qCGoTestComponent* const p = MakeHeap();
        oObject.AddOwnedComponent(*p, "H"_qs);
        ASSERT_EQ(oObject.GetComponents().GetLength(), 1u);
        oObject.RemoveComponent(*p);
        EXPECT_EQ(oObject.GetComponents().GetLength(), 0u);
    }
    // The second half never removes its component, so the object's destructor has to destroy it
    // when the test ends.
    qCGameObject oObject;
    oObject.AddOwnedComponent(*MakeHeap(), "H"_qs);
    EXPECT_EQ(oObject.GetComponents().GetLength(), 1u);
}

// Runs start and stop with three settings that bear on visibility: the start flag, the edition
// flag and the level's parent object. The flags stay at their default, true, unless a line changes
// them.
TEST(qCGameObject, StartShowsWhatTheLevelAllowsAndStopRestoresTheEditionVisibility)
{
    qCGoTestKind oParent, oObject;
    qCGameLevel oLevel;
    oLevel.m_pParentGo = &oParent;
    oObject.SetLevel(&oLevel);

    oObject.OnGameRegister();
    oObject.GameStart();
    EXPECT_TRUE(oObject.IsVisible());
    oObject.SetVisibleInEdition(false);                    // changed during play
    oObject.GameStop();
    // Both are true again although the edition flag was set to false during play. Stopping puts
    // back the value from before play and shows the object by it, so changes made while playing do
    // not last.
    EXPECT_TRUE(oObject.IsVisibleInEdition() && oObject.IsVisible());

    oParent.SetVisible(false);                             // a hidden parent object hides the level
    // The start flag is still true, so only the hidden parent can keep the object from showing.
    oObject.GameStart();
    EXPECT_FALSE(oObject.IsVisible());
    oObject.GameStop();
    // Stopping asks the level too: the edition flag is true, yet the object stays hidden while the
    // level's parent object is.
    EXPECT_FALSE(oObject.IsVisible());
    oObject.OnGameUnregister();

    // An object with no level has nothing above it to hide it, so its own flags decide alone:
    // hidden by the start flag during play, visible again by the edition flag after it. It is
    // never registered, and neither call needs it to be.
    qCGoTestKind oAlone;
    oAlone.SetVisibleOnStart(false);
    oAlone.GameStart();
    EXPECT_FALSE(oAlone.IsVisible());
    oAlone.GameStop();
    EXPECT_TRUE(oAlone.IsVisible());
}

namespace
{
// Implements the editor interface with empty bodies. Only two functions matter to the test:
// IsObjectSelected, which answers for one chosen object, and RefreshPropGrid, which counts its
// calls.
class qCGoTestEditor : public qIEditorControlBehaviour
{
public:
    void SetSubjectDirty(qCSubject const&) override {}
    void PopupMenu(qCUIMenu&) override {}
    void PopupSubClassMenu(qIMetaClass const&, qCTCall1<qIMetaClass const&, void> const&) override {}
    void RefreshPropGrid() override { ++m_iRefreshes; }
    void RefreshSceneTreeView() override {}
    void RefreshManipulator() override {}
    void SetCustomDirty(tStr const&, bool) override {}
    void PopupResourceSelector(qIMetaClass const*, qCTCall1<qCTString<char>, void> const&) override {}
    void SelectObject(qISerializable&) override {}
    void SelectObjects(qCTVector<qISerializable*>&) override {}
    // Selection goes by address, so of two objects with equal content only the chosen one counts
    // as selected.
    bool IsObjectSelected(qISerializable const& a_ro) override { return &a_ro == m_pSelected; }
    bool IsObjectValidAndSelectable(void*) override { return true; }
    void CenterOnObjects(bool, qCTBuffer<qCSubject const> const&) override {}
    void SetPrefValue(tStr const&, tStr const&) override {}
    bool GetPrefValue(tStr const&, qCTString<char>&) override { return false; }
    void ResetObjectToInitPos() override {}
    void SetExternalEditableSubjects(qCTVector<qCSubject> const&, qCTCall1<qCTBuffer<qCSubject const> const&, void> const&) override {}
    void ClearExternalEditableSubjects() override {}
    void ClearSelection() override {}
    void Focus3dWindow() override {}
    void SetPickSelectionActive(bool) override {}

    qISerializable const* m_pSelected = nullptr;
    int m_iRefreshes = 0;
};
} // namespace

TEST(qCGameObject, StartAndStopRefreshThePropertyGridOnlyForTheSelectedObject)
{
    qCGoTestEditor oEditor;
    // Sets a global pointer to a local object. The last line of the test must set it back to null,
    // or a GameStart in a later test would call an editor that is gone. The checks between are
    // EXPECT, which go on after a failure, so that line is reached.
    g_oCUiEditorControl.m_pBehaviour = &oEditor;
    qCGoTestKind oSelected, oOther;
    oEditor.m_pSelected = &oSelected;
    oOther.GameStart();
    oOther.GameStop();
    EXPECT_EQ(oEditor.m_iRefreshes, 0);
    oSelected.GameStart();
    oSelected.GameStop();
    // One refresh for the start and one for the stop of the selected object. The other object's
    // start and stop had left the count at 0.
    EXPECT_EQ(oEditor.m_iRefreshes, 2);
    g_oCUiEditorControl.m_pBehaviour = nullptr;
}

TEST(qIImmaterialGo, IsHiddenUnpickableFixedAndHasAnEmptyBox)
{
    class qCGoTestImmaterial : public qIImmaterialGo
    {
    };
    qCGoTestImmaterial oObject;
    EXPECT_FALSE(oObject.IsVisible() || oObject.IsPickAllowed() || oObject.IsImRVisible());
    EXPECT_FALSE((oObject.GetPosFreedom().IsFree(qAxis3d::PosX) || oObject.GetRotFreedom().IsFree(qAxis3d::NegY)));
    EXPECT_FALSE(oObject.GetVisibleInEditionVisible());
    qCOBox3 oBox;
    oObject.GetWorldOBox(oBox);
    // The empty box has its minimum above its maximum, so joining it with a point gives just that
    // point: on one axis, min(FLT_MAX, 2) and max(-FLT_MAX, 2) are both 2. A box of zero size at
    // the origin would drag the origin into the result.
    EXPECT_TRUE((oBox.m_b3Box == qCBox3(qCVec3(FLT_MAX, FLT_MAX, FLT_MAX), qCVec3(-FLT_MAX, -FLT_MAX, -FLT_MAX))));

    qCGoTestKind oMaterial;
    oMaterial.GetWorldOBox(oBox);
    // The test kind does not override GetInitialPos, which answers qCVec3::Null, so the cube of
    // half-size 0.5 runs from -0.5 to 0.5 on each axis.
    EXPECT_TRUE((oBox.m_b3Box == qCBox3(qCVec3(-0.5f, -0.5f, -0.5f), qCVec3(0.5f, 0.5f, 0.5f))));
    EXPECT_TRUE(oMaterial.GetVisibleInEditionVisible());
}

TEST(qCGameObject, ShortNameIsTheNameElseTheClassLabel)
{
    qCGoTestKind oNamed, oUnnamed;
    oNamed.SetGoName("Door"_qs);
    qCTString<char> s;
    oNamed.BuildShortName(s);
    EXPECT_STREQ(s.m_sz, "Door");
    oUnnamed.BuildShortName(s);
    // The object's short name is appended to the text passed in: "Door" is still there from the
    // call before. An unnamed object adds its class label, which for this class is the class name.
    EXPECT_STREQ(s.m_sz, "DoorqCGoTestKind");
    qCTString<char> sEmpty;
    oUnnamed.BuildShortName(sEmpty);
    EXPECT_STREQ(sEmpty.m_sz, "qCGoTestKind");
    qCTString<char> sComponent("x");
    oUnnamed.m_oM1.BuildShortName(sComponent);
    // A component replaces the text instead of appending to it: "x" is gone. The last check shows
    // its fallback, the class label when it has not been given a name.
    EXPECT_STREQ(sComponent.m_sz, "M1");
    qCGoTestComponent oLoose;
    oLoose.BuildShortName(sComponent);
    EXPECT_STREQ(sComponent.m_sz, "qCGoTestComponent");
}

// ------------------------------------------------------------ synchronization

namespace
{
// Fills the name table for one test and empties it on leaving. Declare it after the objects it
// lists: it is then destroyed before them, and the table never holds an object that is gone.
struct qSGoTestTable
{
    explicit qSGoTestTable(std::map<std::string, qCGameObject*> a_m) { s_mGoTestTable = std::move(a_m); }
    ~qSGoTestTable() { s_mGoTestTable.clear(); }
};
} // namespace

// Follows one parent link through its life: allowed, named, resolved on registration, released on
// unregistration, resolved again, and finally disabled. H is carried along as the component that
// must never take part.
TEST(qCGameObject, SyncParentResolvesAtRegistrationAndMemberComponentsFollowItsComponents)
{
    qCGoTestKind oParent, oChild;
    oParent.AddHeap();
    oChild.AddHeap();
    oParent.SetSyncEnabled(true);
    qSGoTestTable const oTable({{"Parent", &oParent}, {"Child", &oChild}});
    oChild.SetSyncEnabled(true);
    oChild.SetSyncEnabled(true);                           // twice: nothing more
    oChild.NameSyncParent("scene:Parent");
    EXPECT_TRUE(oChild.IsSyncAllowed() && oChild.m_oM1.IsSyncAllowed() && oChild.m_oM2.IsSyncAllowed());
    // H is a heap component and lies outside the object's memory, so GetSyncComponentPossible
    // refuses it. M1 and M2 are members and are allowed as soon as synchronization is enabled,
    // before a parent is found.
    EXPECT_FALSE(oChild.m_pH->IsSyncAllowed());

    oChild.OnGameRegister();
    EXPECT_EQ(oChild.GetSyncParent(), &oParent);
    // The members are paired one to one, M1 with the parent's M1 and M2 with its M2. The parent's
    // H is there to be paired with as well, and still the child's H gets none.
    EXPECT_EQ(oChild.m_oM1.GetSyncParent(), &oParent.m_oM1);
    EXPECT_EQ(oChild.m_oM2.GetSyncParent(), &oParent.m_oM2);
    EXPECT_EQ(oChild.m_pH->GetSyncParent(), nullptr);
    EXPECT_TRUE(oChild.m_oM1.IsSyncAllowed() && !oChild.m_pH->IsSyncAllowed());

    // Unregistration: the parent released before the pointer is unresolved.
    s_sGoTestLog.clear();
    oChild.OnGameUnregister();
    // Searching backwards from position 0 can only match at the start, so this checks a prefix.
    // The first entry must be the pointer's, with the parent already null; the component entries
    // that follow are not compared.
    EXPECT_EQ(s_sGoTestLog.rfind("Ptr.Unresolving-parent ", 0), 0u) << s_sGoTestLog;
    EXPECT_EQ(oChild.GetSyncParent(), nullptr);
    EXPECT_EQ(oChild.m_oM1.GetSyncParent(), nullptr);

    // Disabled while named: parent, name and permissions go.
    oChild.OnGameRegister();
    oChild.SetSyncEnabled(false);
    EXPECT_EQ(oChild.GetSyncParent(), nullptr);
    EXPECT_EQ(oChild.m_oM2.GetSyncParent(), nullptr);
    // Disabling clears the name too, so enabling synchronization later does not bring the old
    // parent back by itself.
    EXPECT_STREQ(oChild.GrabSyncParentPtr().GetTargetName().m_sz, "");
    EXPECT_FALSE(oChild.IsSyncAllowed() || oChild.m_oM1.IsSyncAllowed() || oChild.m_oM2.IsSyncAllowed());
    oChild.OnGameUnregister();
}

TEST(qCGameObject, ASyncParentThatIsTheObjectOrFollowsItLinksNoComponent)
{
    qCGoTestKind oA, oB;
    qSGoTestTable const oTable({{"A", &oA}, {"B", &oB}});
    oA.SetSyncEnabled(true);
    oA.NameSyncParent("A");          // itself
    // The name does find an object, the pointer's own owner. It is refused as a parent, and the
    // members get no parent either.
    oA.OnGameRegister();
    EXPECT_EQ(oA.GetSyncParent(), nullptr);
    EXPECT_EQ(oA.m_oM1.GetSyncParent(), nullptr);
    oA.OnGameUnregister();

    oB.SetSyncEnabled(true);
    oB.NameSyncParent("A");
    // This link is the valid one and must survive the refused one below, which the check on
    // oB.m_oM1 confirms. A itself need not be registered to be followed.
    oB.OnGameRegister();                                   // B follows A
    oA.NameSyncParent("B");
    oA.OnGameRegister();                                   // A following B would close a cycle
    // B follows A already, so A following B would make a loop with no end when walked from parent
    // to parent. Only the new link is refused.
    EXPECT_EQ(oA.GetSyncParent(), nullptr);
    EXPECT_EQ(oA.m_oM1.GetSyncParent(), nullptr);
    EXPECT_EQ(oB.m_oM1.GetSyncParent(), &oA.m_oM1);
    oA.OnGameUnregister();
    oB.OnGameUnregister();
}

TEST(qCGameObject, AComponentOutsideTheObjectIsNeverAMember)
{
    // One block: a component, the object, a component; only members lie inside.
    constexpr size_t c_uAlign = alignof(std::max_align_t);
    // Rounds the size up to a multiple of the alignment, so the object placed after it starts on a
    // valid address. With an alignment of 16, a size of 100 gives 115 / 16 = 7, and 7 * 16 = 112.
    constexpr size_t c_uComponent = (sizeof(qCGoTestComponent) + c_uAlign - 1) / c_uAlign * c_uAlign;
    constexpr size_t c_uObject = (sizeof(qCGoTestKind) + c_uAlign - 1) / c_uAlign * c_uAlign;
    alignas(std::max_align_t) unsigned char aBlock[c_uComponent * 2 + c_uObject];
    // The three lie next to each other with nothing but padding between them, so an address check
    // that reaches too far on either side would take one of the neighbours for a member.
    auto* const pBelow = new (aBlock) qCGoTestComponent();
    auto* const pObject = new (aBlock + c_uComponent) qCGoTestKind();
    auto* const pAbove = new (aBlock + c_uComponent + c_uObject) qCGoTestComponent();
    EXPECT_TRUE(pObject->GetSyncComponentPossible(pObject->m_oM1));
    EXPECT_FALSE(pObject->GetSyncComponentPossible(*pBelow));
    EXPECT_FALSE(pObject->GetSyncComponentPossible(*pAbove));
    // The block is plain bytes and destroys nothing, so objects built in it by placement new need
    // their destructors called by hand. They go in the reverse order of construction.
    pAbove->~qCGoTestComponent();
    pObject->~qCGoTestKind();
    pBelow->~qCGoTestComponent();
}

// -------------------------------------------------------------- stored form

TEST(qCGameObject, RoundTripsAtTheCurrentVersionInTextAndBinary)
{
    // Values are chosen away from their defaults where possible, so a field that is not stored
    // shows up as its default after loading. Visibility in edition stays true while visibility on
    // start becomes false, which reveals the two being swapped.
    qCGoTestKind oSaved;
    oSaved.AddHeap();
    oSaved.SetGoName("Door"_qs);
    oSaved.SetTvFolderName("Hall"_qs);
    oSaved.SetExcludedFromPrefab(true);
    oSaved.SetVisibleOnStart(false);
    oSaved.SetPickAllowed(false);
    oSaved.SetGameFlags(0x5A);
    oSaved.SetSyncEnabled(true);
    oSaved.GrabSyncParentPtr().SetTargetName("level:Frame"_qs);

    std::string const sText = qTestSaveText(oSaved);
    // A row reads name, id, version and parent id. The 11 is the minor of qCGameObject's stored
    // form and must follow when that form gains a field, together with the table in the
    // Registrations test.
    EXPECT_NE(sText.find("qCGameObject[6034](1.11)<[6033]"), std::string::npos) << sText;
    std::vector<unsigned char> const vBinary = qTestSaveBinary(oSaved);
    for (int iForm = 0; iForm < 2; ++iForm)
    {
        qCGoTestKind oLoaded;
        ASSERT_TRUE(iForm ? qTestLoadBinary(vBinary, oLoaded) : qTestLoadText(sText, oLoaded)) << iForm;
        EXPECT_STREQ(oLoaded.GetGoName().m_sz, "Door");
        EXPECT_STREQ(oLoaded.GetTvFolderName().m_sz, "Hall");
        EXPECT_TRUE(oLoaded.IsExcludedFromPrefab() && !oLoaded.IsVisibleOnStart() && oLoaded.IsVisibleInEdition());
        EXPECT_FALSE(oLoaded.IsPickAllowed());
        EXPECT_EQ(oLoaded.GetGameFlags(), 0x5Au);
        EXPECT_TRUE(oLoaded.IsSyncEnabled());
        EXPECT_STREQ(oLoaded.GrabSyncParentPtr().GetTargetName().m_sz, "level:Frame");
        // The saved pointer was named directly and never narrowed. The loaded one has the test
        // kind as its type, so it is reading that narrows it to the object's own class.
        EXPECT_EQ(oLoaded.GrabSyncParentPtr().GetTargetType(), qCTRegisterClass<qCGoTestKind>::ms_pMetaClass);
        ASSERT_NE(oLoaded.m_pH, nullptr);
        // Reading must have done more than create the component: it has to be in the object's list
        // under its name, or it would be neither registered nor destroyed with the object.
        EXPECT_EQ(oLoaded.TryFindFirstComponentOfClass(qCGoTestComponent::c_uClassId, "H"_qs), oLoaded.m_pH);
        // Saving the loaded object again must give the same data. This also covers stored fields
        // that have no check of their own above.
        if (iForm)
            EXPECT_EQ(qTestSaveBinary(oLoaded), vBinary);
        else
            EXPECT_EQ(qTestSaveText(oLoaded), sText);
    }
}

// ---------------------------------------------------------------- pointers

TEST(qIGoPtr, NameGrammar)
{
    // The written context is what stands before the first ':' and the name what follows the last
    // one. The reserved-context checks look only at what is written: "Door" has the context
    // "level" by default, yet IsContextLevel is false. The table counts on "level" being the
    // default context, which the test that changes it puts back.
    struct
    {
        char const* m_szName;
        bool m_bEmpty;
        char const* m_szNameOnly;
        char const* m_szContext;
        char m_cReserved;                       // 's'cene, 'l'evel, 'i' sibling, '-' none
        bool m_bForest;
    } const aCases[] = {
        {"Door", false, "Door", "level", '-', false},
        {"scene:Door", false, "Door", "scene", 's', false},
        {"level:Door", false, "Door", "level", 'l', false},
        {"sib:Door", false, "Door", "sib", 'i', false},
        {"Forest:Door", false, "Door", "Forest", '-', true},
        {"ForestX:Door", false, "Door", "ForestX", '-', false},
        {"Forest", false, "Forest", "level", '-', false},
        {":Door", false, "Door", "level", '-', false},
        {"level:", true, "", "level", 'l', false},
        {":", true, "", "level", '-', false},
        {"Forest:Door:", true, "", "Forest", '-', true},   // empty as it ends in ':', like its name only
        {"", true, "", "level", '-', false},
    };
    for (auto const& r : aCases)
    {
        // The pointer has no owner, as taking a name apart needs none. Only resolving has to ask
        // one.
        qCTGoPtr<qCGameObject> oPtr;
        oPtr.SetTargetName(qCTStr<char>(r.m_szName));
        EXPECT_EQ(oPtr.IsEmpty(), r.m_bEmpty) << r.m_szName;
        EXPECT_EQ(std::string(oPtr.GetGoNameOnly().m_sz, oPtr.GetGoNameOnly().GetLength()), r.m_szNameOnly) << r.m_szName;
        qCTString<char> sContext;
        oPtr.GetContextName(sContext);
        EXPECT_STREQ(sContext.m_sz, r.m_szContext) << r.m_szName;
        EXPECT_EQ(oPtr.IsContextScene(), r.m_cReserved == 's') << r.m_szName;
        EXPECT_EQ(oPtr.IsContextLevel(), r.m_cReserved == 'l') << r.m_szName;
        EXPECT_EQ(oPtr.IsContextSibling(), r.m_cReserved == 'i') << r.m_szName;
        EXPECT_EQ(oPtr.IsContextEqualTo("Forest"_qs), r.m_bForest) << r.m_szName;
    }
}

namespace
{
// Resolves from a table by (context, name) and records every notification.
class qCGoTestPtrOwner : public qIGoPtrOwner
{
public:
    qCTBuffer<qCGameObject*> const& GetSelectableGoList(qCTStr<char> const&) const override
    {
        return qCGameObject::c_vpEmptyGameObjectBuffer;
    }
    qCGameObject* ResolveGo(qCTStr<char> const& a_rsName, qCTStr<char> const& a_rsContext) const override
    {
        // The key is context, bar, name, so "scene:Door" is looked up as "scene|Door". The same
        // name can be present in one context and absent from another, which the test kind's own
        // table cannot express.
        auto const it = m_mObjects.find(std::string(a_rsContext.m_sz, a_rsContext.GetLength()) + "|"
                                        + std::string(a_rsName.m_sz, a_rsName.GetLength()));
        return it == m_mObjects.end() ? nullptr : it->second;
    }
    void GetAvaliableContexts(qIGoPtrOwnerContextLister& a_roLister) const override
    {
        for (char const* sz : m_vszContexts)
            a_roLister.AddContext(qCTStr<char>(sz));
    }
    void GoPtrResolved(qSGoPtrResolvingChangeReason::EType a_e, qIGoPtr const& a_ro) override
    {
        // An entry is R or U, the number of the reason and a sign: + when the pointer holds an
        // object at that moment. "R2+" shows the object is set before the owner is told, and "U2+"
        // that the owner is told before it is cleared. In these logs 0 goes with assignment, 1
        // with a scene change, and 2 with registration, unresolving and destruction.
        m_sLog += "R" + std::to_string(a_e) + (a_ro.GetResolved() ? "+ " : "- ");
    }
    void GoPtrUnresolving(qSGoPtrResolvingChangeReason::EType a_e, qIGoPtr const& a_ro) override
    {
        m_sLog += "U" + std::to_string(a_e) + (a_ro.GetResolved() ? "+ " : "- ");
    }

    std::map<std::string, qCGameObject*> m_mObjects;
    std::vector<char const*> m_vszContexts;
    std::string m_sLog;
};
} // namespace

TEST(qIGoPtr, TellsItsOwnerBeforeClearingAndAfterSetting)
{
    qCGoTestKind oDoor, oGate;
    qCGoTestPtrOwner oOwner;
    oOwner.m_mObjects = {{"scene|Door", &oDoor}, {"scene|Gate", &oGate}, {"level|Door", &oDoor}};
    {
        qCTGoPtr<qCGameObject> oPtr(&oOwner, static_cast<qCGameObject*>(nullptr), qSGoPtrContext::Scene);
        // A pointer built for the scene context starts with the bare prefix as its name, which
        // still counts as empty because it ends in ':'.
        EXPECT_STREQ(oPtr.GetTargetName().m_sz, "scene:");
        oPtr.SetTargetName("Door"_qs);                 // never resolves
        EXPECT_FALSE(oPtr.IsResolved());
        EXPECT_EQ(oPtr._TryToResolve(qSGoPtrResolvingChangeReason::Registration), &oDoor);
        EXPECT_EQ(oOwner.m_sLog, "R2+ ");

        // These two have no owner and never resolve. They only provide names to assign from; the
        // pointer assigned to keeps its own owner, as the log entries show.
        qCTGoPtr<qCGameObject> oSame, oOther;
        oSame.SetTargetName("Door"_qs);
        oOther.SetTargetName("scene:Gate"_qs);
        oOwner.m_sLog.clear();
        oPtr = oSame;                                  // equal names: silent
        EXPECT_EQ(oOwner.m_sLog, "");
        oPtr = oOther;
        // The pointer was resolving, so giving it another name releases the old object and looks
        // up the new one at once, in that order. Only assignment does this; SetTargetName leaves
        // the lookup to a later call.
        EXPECT_EQ(oOwner.m_sLog, "U0+ R0+ ");
        EXPECT_EQ(oPtr.GetResolved(), &oGate);

        // The scene changed: Gate left, so the pointer lets go.
        oOwner.m_mObjects.erase("scene|Gate");
        oOwner.m_sLog.clear();
        // True means that the pointer changed. Nothing is found under the name any more, so there
        // is a U entry and no R. The second call has nothing left to change and answers false.
        EXPECT_TRUE(oPtr.SceneChanged());
        EXPECT_EQ(oOwner.m_sLog, "U1+ ");
        EXPECT_FALSE(oPtr.SceneChanged());

        // Clearing keeps the resolving flag; Unresolve clears it.
        oPtr.SetTargetName("Door"_qs);
        oOwner.m_sLog.clear();
        // The name was set without a lookup, but the pointer is still marked as resolving, so the
        // scene change finds Door. It held nothing before, hence no U entry.
        EXPECT_TRUE(oPtr.SceneChanged());
        EXPECT_EQ(oOwner.m_sLog, "R1+ ");
        oPtr.ClearTargetName();
        EXPECT_TRUE(oPtr.IsResolving() && !oPtr.IsResolved());
        oPtr.SetTargetName("Door"_qs);
        oPtr._TryToResolve(qSGoPtrResolvingChangeReason::Registration);
        oOwner.m_sLog.clear();
        oPtr.Unresolve();
        EXPECT_EQ(oOwner.m_sLog, "U2+ ");
        EXPECT_FALSE(oPtr.IsResolving() || oPtr.IsResolved());
        // Resolved once more only for what comes next: the pointer leaves its scope while holding
        // an object, and the log, cleared here, then contains just what its destructor reported.
        // The owner is declared outside the scope because that destructor calls it.
        oPtr._TryToResolve(qSGoPtrResolvingChangeReason::Registration);
        oOwner.m_sLog.clear();
    }
    EXPECT_EQ(oOwner.m_sLog, "U2+ ");                  // destroyed while resolved

    // A level-context pointer ignores scene changes.
    qCTGoPtr<qCGameObject> oLevel(&oOwner, static_cast<qCGameObject*>(nullptr), qSGoPtrContext::Level);
    oLevel.SetTargetName("level:Door"_qs);
    oLevel._TryToResolve(qSGoPtrResolvingChangeReason::Registration);
    oOwner.m_mObjects.erase("level|Door");
    EXPECT_FALSE(oLevel.SceneChanged());
    // The pointer still holds Door although the owner no longer finds it, so the lookup was not
    // made again. Its release has to come from unresolving or destruction.
    EXPECT_EQ(oLevel.GetResolved(), &oDoor);
}

// A scene change against the rule it must keep: a resolving pointer outside
// the level context takes what its name finds now, telling its owner of the
// change; names that find nothing (empty, a context alone) included.
TEST(qIGoPtr, SceneChangedTakesWhatTheNameFindsNow)
{
    qCGoTestKind oDoor, oGate, oOdd;
    qCGoTestPtrOwner oOwner;
    // The entries for oOdd answer lookups with an empty name or one split in the wrong place. If
    // SceneChanged asked the owner about a name that TestResolve treats as empty, it would take
    // oOdd and the comparison below would fail.
    oOwner.m_mObjects = {{"scene|Door", &oDoor}, {"Forest|Door", &oDoor}, {"a|b:", &oOdd},
                         {"|:", &oOdd},          {"scene|", &oOdd},      {"Forest|", &oOdd}};
    char const* const aszNames[] = {"",     ":",          "::",          "scene:", "level:", "sib:", "Forest:",
                                    "a:b:", "Door",       "scene:Door",  "Forest:Door", "level:Door", "Nope"};
    // Together with the 13 names these four states make 52 cases. Gate is found by none of the
    // names, so ResolvedToGate is the state in which the held object is always the wrong one.
    enum EGoTestPtrState { NotResolving, Unresolved, ResolvedToGate, ResolvedToDoor };
    for (char const* szName : aszNames)
        for (int iState = NotResolving; iState <= ResolvedToDoor; ++iState)
        {
            qCTGoPtr<qCGameObject> oPtr(&oOwner, static_cast<qCGameObject*>(nullptr), qSGoPtrContext::Scene);
            oPtr.SetTargetName(qCTStr<char>(szName));
            if (iState != NotResolving)
            {
                // This sets the resolving flag, which is the part that is wanted. Whatever it
                // found is dropped again, and the object for the state is then set directly,
                // whether or not the name would find it.
                oPtr._TryToResolve(qSGoPtrResolvingChangeReason::Registration);
                if (oPtr.IsResolved())
                    oPtr._SetUnresolved(qSGoPtrResolvingChangeReason::Registration);
                if (iState != Unresolved)
                    oPtr._SetResolved(qSGoPtrResolvingChangeReason::Registration,
                                      iState == ResolvedToGate ? oGate : oDoor);
            }
            qCGameObject* const pBefore = oPtr.GetResolved();
            qCGameObject* const pFound = oPtr.TestResolve();
            // The expected result is worked out from the rule, not listed case by case.
            // "scene:Door" while holding Gate gives "U1+ R1+ ", "Nope" while holding Gate gives
            // "U1+ ", and "scene:Door" while holding Door gives an empty log and false.
            bool const bChanges = iState != NotResolving && !oPtr.IsContextLevel() && pFound != pBefore;
            std::string const sLog =
                !bChanges ? "" : std::string(pBefore ? "U1+ " : "") + (pFound ? "R1+ " : "");
            std::string const sCase = std::string("'") + szName + "' state " + std::to_string(iState);
            // The setup above has notified the owner too, so the log is cleared right before the
            // call under test.
            oOwner.m_sLog.clear();
            EXPECT_EQ(oPtr.SceneChanged(), bChanges) << sCase;
            EXPECT_EQ(oPtr.GetResolved(), bChanges ? pFound : pBefore) << sCase;
            EXPECT_EQ(oOwner.m_sLog, sLog) << sCase;
        }
}

TEST(qIGoPtr, AnObjectOfAnotherKindIsNotFound)
{
    class qCGoTestOtherKind : public qCGameObject
    {
    };
    qCGoTestOtherKind oOther;
    qCGoTestPtrOwner oOwner;
    oOwner.m_mObjects = {{"scene|Door", &oOther}};
    qCTGoPtr<qCGameObject> oPtr(&oOwner, static_cast<qCGameObject*>(nullptr), qSGoPtrContext::Default);
    oPtr.SpecializeTargetType(*qCTRegisterClass<qCGoTestKind>::ms_pMetaClass);
    oPtr.SetTargetName("scene:Door"_qs);
    // The owner does return an object here, but it is not a qCGoTestKind, so the pointer treats it
    // as not found and tells its owner nothing.
    EXPECT_EQ(oPtr._TryToResolve(qSGoPtrResolvingChangeReason::Registration), nullptr);
    EXPECT_EQ(oOwner.m_sLog, "");
    oPtr.SetTargetName("level:Door"_qs);
    qCGameReport oReport;
    qWarnIfGoPtrNotFound(oReport, oPtr, "Target"_qs, 7, nullptr);
    ASSERT_EQ(oReport.GetEntryCount(), 1u);
    // The type in the text is the narrowed one. A pointer left at the general type shows "Game
    // object" in that place, as in the next test.
    EXPECT_STREQ(oReport.GetEntry(0).m_sMessage.m_sz, "Target: Pointer (qCGoTestKind): level:Door not found");
}

TEST(qIGoPtr, CheckTexts)
{
    qCGoTestKind oDoor;
    qCGoTestPtrOwner oOwner;
    oOwner.m_mObjects = {{"level|Door", &oDoor}, {"scene|Door", &oDoor}};
    qCTGoPtr<qCGameObject> oPtr(&oOwner, static_cast<qCGameObject*>(nullptr), qSGoPtrContext::Level);
    qCGameReport oReport;
    // The pointer was built for the level context and so starts as "level:", a context with no
    // name. That is the empty case, reported as a warning.
    qWarnIfGoPtrEmptyOrNotFound(oReport, oPtr, "Parent"_qs, 3, &oDoor);
    oPtr.SetTargetName("scene:Door"_qs);
    // The door exists in the scene, so the pointer would resolve. What is reported is only that
    // its context differs from the one it was built for, hence Info instead of Warn.
    qWarnIfGoPtrEmptyOrNotFound(oReport, oPtr, "Parent"_qs, 3, &oDoor);
    oPtr.SetTargetName("level:Gate"_qs);
    qWarnIfGoPtrEmptyOrNotFound(oReport, oPtr, "Parent"_qs, 3, &oDoor);
    oPtr.SetTargetName("level:Door"_qs);
    qWarnIfGoPtrEmptyOrNotFound(oReport, oPtr, "Parent"_qs, 3, &oDoor);   // valid: nothing
    ASSERT_EQ(oReport.GetEntryCount(), 3u);
    EXPECT_STREQ(oReport.GetEntry(0).m_sMessage.m_sz, "Parent: Pointer (Game object): level: is empty");
    EXPECT_EQ(oReport.GetEntry(0).m_eLevel, qSGameReportLevel::Warn);
    EXPECT_STREQ(oReport.GetEntry(1).m_sMessage.m_sz, "Parent: Pointer (Game object): scene:Door is using scene instead of level");
    EXPECT_EQ(oReport.GetEntry(1).m_eLevel, qSGameReportLevel::Info);
    EXPECT_STREQ(oReport.GetEntry(2).m_sMessage.m_sz, "Parent: Pointer (Game object): level:Gate not found");
    // The atom and the number passed to the check go into the entry unchanged, so a reader of the
    // report can get from the message to the object and its field.
    EXPECT_EQ(oReport.GetEntry(2).m_pAtom, &oDoor);
    EXPECT_EQ(oReport.GetEntry(2).m_u64Value, 3u);

    // Another level's context is checked only when that level is loaded.
    oPtr.SetTargetName("Forest:Gate"_qs);
    // Gate is not in the owner's table, yet the pointer counts as valid: no context named "Forest"
    // is listed, so nothing can be said about it. Once the context is listed, the same name fails.
    EXPECT_TRUE(qGoPtrIsValid(oPtr));
    oOwner.m_vszContexts = {"Forest"};
    EXPECT_FALSE(qGoPtrIsValid(oPtr));
}

TEST(qIGoPtr, TypedPointerMetaClassAndReflectedCopy)
{
    qIMetaClass const* const pClass = qCTRegisterClass<qCTGoPtr<qCGameObject>>::ms_pMetaClass;
    ASSERT_NE(pClass, nullptr);
    // The typed pointer's id has two parts, and the second is 6034, the class id of qCGameObject.
    // Their order matters, because the lookup compares the full id.
    qCMetaTypeFullId oId;
    oId.Append(17615506, false);
    oId.Append(6034, false);
    EXPECT_EQ(qCMetaClassLister::GrabInstance().TryFindMetaClassByFullId(oId), pClass);
    EXPECT_STREQ(pClass->GetName().m_sz, "qCTGoPtr<qCGameObject>");
    EXPECT_STREQ(pClass->GetLabel().m_sz, "Pointer to Game object");
    qIMetaClass const* const pBase = qCTRegisterClass<qIGoPtr>::ms_pMetaClass;
    EXPECT_TRUE(pClass->IsKindOf(*pBase));
    EXPECT_STREQ(pBase->GetLabel().m_sz, "GO Pointer");
    EXPECT_TRUE(pBase->HasFlag(qIMetaItem::c_uFlagAbstract));

    qCGoTestKind oDoor;
    qCGoTestPtrOwner oOwner;
    oOwner.m_mObjects = {{"scene|Door", &oDoor}};
    qCTGoPtr<qCGameObject> oSource(&oOwner, static_cast<qCGameObject*>(nullptr), qSGoPtrContext::Default);
    oSource.SpecializeTargetType(*qCTRegisterClass<qCGoTestKind>::ms_pMetaClass);
    oSource.SetTargetName("Door"_qs);
    oSource._TryToResolve(qSGoPtrResolvingChangeReason::Registration);
    ASSERT_TRUE(oSource.IsResolved());
    auto* const pCopy = static_cast<qIGoPtr*>(pClass->CopyCreateObject(&oSource));
    // The copy takes target type, owner and name but not the resolved object or the resolving
    // flag, so it has to be resolved on its own. It was never announced to the owner and holds
    // nothing that would need releasing.
    EXPECT_FALSE(pCopy->IsResolved() || pCopy->IsResolving());
    EXPECT_EQ(pCopy->GetTargetType(), oSource.GetTargetType());
    EXPECT_EQ(pCopy->GetOwner(), &oOwner);
    EXPECT_STREQ(pCopy->GetTargetName().m_sz, "Door");
    pClass->DestroyObject(pCopy);

    auto* const pMade = static_cast<qIGoPtr*>(pClass->CreateObject());
    // An object made from the class alone has no owner to ask and the most general target type.
    // Owner and narrowing have to be supplied afterwards.
    EXPECT_EQ(pMade->GetTargetType(), _qGetGameObjectMetaClass());
    EXPECT_TRUE(pMade->GetOwner() == nullptr && pMade->IsEmpty());
    pClass->DestroyObject(pMade);
}

TEST(qIGoPtrDeathTest, AReflectedCopyOfAPointerBuiltWithoutOwnerIsRefused)
{
    qCTGoPtr<qCGameObject> oPlain;
    qIMetaClass const* const pClass = qCTRegisterClass<qCTGoPtr<qCGameObject>>::ms_pMetaClass;
    // The copy is what should stop the program. DestroyObject is around it only so that a copy
    // that did succeed would not leak in the child process where the statement runs.
    EXPECT_DEATH(pClass->DestroyObject(pClass->CopyCreateObject(&oPlain)), "");
}

namespace
{
// A text object file: the class rows (one a line) and the main object's body.
std::string GoTestObjectFile(std::string const& a_sRows, std::string const& a_sBody)
{
    // The count of rows stands before the rows in the file, so the table is built first and the
    // count with it.
    std::string sTable;
    unsigned int uCount = 0;
    for (size_t u = 0, v; u < a_sRows.size(); u = v + 1, ++uCount)
    {
        // A row ends at its '\n', and the last one needs it too: without it find would answer
        // npos, v + 1 would wrap to 0 and the loop would start over.
        v = a_sRows.find('\n', u);
        sTable += "*Class" + std::to_string(uCount) + "=" + a_sRows.substr(u, v - u) + "\n";
    }
    // The main object is written as C0, so the first row passed in must be its own class, with the
    // ancestors following in order.
    return "//QPROJECT qCTextSaver\n//V1.12\n//FLAGS=0\n*Classes=" + std::to_string(uCount) + "\n" + sTable
        + "*Objects=0\nObject=C0\n{\n" + a_sBody + "}\n";
}

// A file of the test kind with the game object's row at the given minor and
// the rows below it as given (the current chain by default).
std::string GoTestFile(unsigned int a_uMinor, std::string const& a_sBody, char const* a_szBelow = nullptr)
{
    std::string const sBelow = a_szBelow ? a_szBelow
                                         : "qIGameObject[6033](1.0)<[45427]\nqIGameComposite[45427](1.0)<[45428]\n"
                                           "qIGameAtom[45428](1.1)<[836570]\nqISynchronizable[836570](1.1)<[1941868]\n"
                                           "qISerializable[1941868](1.0)\n";
    // The parent id in the game object's row has to match the row below it. When the given rows
    // start at qISerializable the parent is 1941868, otherwise qIGameObject's 6033.
    bool const bOnSerializable = a_szBelow && std::string(a_szBelow).rfind("qISerializable", 0) == 0;
    return GoTestObjectFile("qCGoTestKind[920301](1.0)<[6034]\nqCGameObject[6034](1." + std::to_string(a_uMinor) + ")<["
                                + (bOnSerializable ? "1941868" : "6033") + "]\n" + sBelow,
                            a_sBody + "=NULL\n");
}
} // namespace

TEST(qCGameObject, ReadsEachOlderMinorAsStored)
{
    // This value belongs to the qISynchronizable part. Ancestors are stored before the classes
    // derived from them, so it opens every body whose rows include that class.
    std::string const sSync = "b|SyncAllowed=0\n";
    // Each body is the stored form at that minor. From 8 on the order is name, folder, excluded,
    // visible on start, visible in edition, pick allowed; 9 adds the flags, 10 a number before
    // them that is read and not used as flags (0, then 90), and 11 the synchronization flag
    // followed by the pointer's version and name.
    struct
    {
        unsigned int m_uMinor;
        std::string m_sBody;
        char const* m_szFolder;
        bool m_bPick, m_bVisibleOnStart;
        unsigned int m_uFlags;
        bool m_bSync;
        bool m_bExcluded, m_bVisibleInEdition;
    } const aCases[] = {
        {1, sSync + "s|=Door\n", "", false, true, 0, false, false, true},
        {2, sSync + "s|=Door\nb|=0\n", "", true, true, 0, false, false, true},   // the dropped bool forces picking
        {7, sSync + "s|=Door\ns|=Hall\nb|=1\nb|=0\nb|=1\n", "Hall", false, false, 0, false, true, true},
        // Excluded, visible in edition and pick allowed all differ from their neighbours here.
        {8, sSync + "s|=Door\ns|=Hall\nb|=1\nb|=0\nb|=0\nb|=1\n", "Hall", true, false, 0, false, true, false},
        {9, sSync + "s|=Door\ns|=Hall\nb|=1\nb|=0\nb|=1\nb|=1\nu|=90\n", "Hall", true, false, 90, false, true, true},
        {10, sSync + "s|=Door\ns|=Hall\nb|=1\nb|=0\nb|=1\nb|=1\nu|=0\nu|=90\n", "Hall", true, false, 90, false, true,
         true},
        {11, sSync + "s|=Door\ns|=Hall\nb|=1\nb|=0\nb|=1\nb|=1\nu|=0\nu|=90\nb|=1\ni|=2\ns|=Frame\n", "Hall", true,
         false, 90, true, true, true},
    };
    for (auto const& r : aCases)
    {
        qCGoTestKind oLoaded;
        // The constructor's value is true, so a changed one shows what a minor does. Minors 1 and
        // 7 store nothing about picking and leave it false; minor 2 turns it on although its
        // stored bool is 0.
        oLoaded.SetPickAllowed(false);                 // kept unless the data sets it
        ASSERT_TRUE(qTestLoadText(GoTestFile(r.m_uMinor, r.m_sBody), oLoaded)) << r.m_uMinor;
        EXPECT_STREQ(oLoaded.GetGoName().m_sz, "Door") << r.m_uMinor;
        EXPECT_STREQ(oLoaded.GetTvFolderName().m_sz, r.m_szFolder) << r.m_uMinor;
        EXPECT_EQ(oLoaded.IsPickAllowed(), r.m_bPick) << r.m_uMinor;
        EXPECT_EQ(oLoaded.IsVisibleOnStart(), r.m_bVisibleOnStart) << r.m_uMinor;
        EXPECT_EQ(oLoaded.GetGameFlags(), r.m_uFlags) << r.m_uMinor;
        EXPECT_EQ(oLoaded.IsSyncEnabled(), r.m_bSync) << r.m_uMinor;
        EXPECT_EQ(oLoaded.IsExcludedFromPrefab(), r.m_bExcluded) << r.m_uMinor;
        EXPECT_EQ(oLoaded.IsVisibleInEdition(), r.m_bVisibleInEdition) << r.m_uMinor;
        EXPECT_STREQ(oLoaded.GrabSyncParentPtr().GetTargetName().m_sz, r.m_bSync ? "Frame" : "") << r.m_uMinor;
        // Checked for all minors, also those below 11 that store no pointer: the narrowing does
        // not depend on pointer data having been read.
        EXPECT_EQ(oLoaded.GrabSyncParentPtr().GetTargetType(), qCTRegisterClass<qCGoTestKind>::ms_pMetaClass);
    }
}

TEST(qCGameObject, ReadsFilesFromBeforeTheCompositeAndTheAtom)
{
    // The second body has no SyncAllowed value because its rows contain no qISynchronizable to
    // have stored one. Reading it anyway would take the name for that value and fail.
    struct
    {
        char const* m_szBelow;
        std::string m_sBody;
    } const aCases[] = {
        // The composite inserted under the game object.
        {"qIGameObject[6033](1.0)<[45428]\nqIGameAtom[45428](1.1)<[836570]\nqISynchronizable[836570](1.1)<[1941868]\n"
         "qISerializable[1941868](1.0)\n",
         "b|SyncAllowed=0\ns|=Door\n"},
        // The game object directly on the serializable.
        {"qISerializable[1941868](1.0)\n", "s|=Door\n"},
    };
    for (auto const& r : aCases)
    {
        qCGoTestKind oLoaded;
        EXPECT_TRUE(qTestLoadText(GoTestFile(1, r.m_sBody, r.m_szBelow), oLoaded)) << r.m_szBelow;
        EXPECT_STREQ(oLoaded.GetGoName().m_sz, "Door") << r.m_szBelow;
    }
}

TEST(qCGameObject, PointerVersionOneNoneReadsEmpty)
{
    // The part of a minor 11 body before the pointer, ending with the flag that enables
    // synchronization. The cases then supply the pointer's own version and name.
    std::string const sHead = "b|SyncAllowed=0\ns|=Door\ns|=Hall\nb|=1\nb|=0\nb|=1\nb|=1\nu|=0\nu|=90\nb|=1\n";
    struct
    {
        // Only version 1 turns the text "-- None --" into an empty name; in version 2 it is a name
        // like any other. Versions 0, 3 and -1 are read without complaint and keep the name they
        // carry.
        char const* m_szPointer;
        char const* m_szName;
    } const aCases[] = {
        {"i|=1\ns|=-- None --\n", ""}, {"i|=1\ns|=Frame\n", "Frame"}, {"i|=2\ns|=-- None --\n", "-- None --"},
        {"i|=0\ns|=Frame\n", "Frame"}, {"i|=3\ns|=Frame\n", "Frame"},   {"i|=-1\ns|=Frame\n", "Frame"},
    };
    for (auto const& r : aCases)
    {
        qCGoTestKind oLoaded;
        ASSERT_TRUE(qTestLoadText(GoTestFile(11, sHead + r.m_szPointer), oLoaded)) << r.m_szPointer;
        EXPECT_STREQ(oLoaded.GrabSyncParentPtr().GetTargetName().m_sz, r.m_szName) << r.m_szPointer;
    }
}

namespace
{
std::string GoTestComponentFile(char const* a_szTop, unsigned int a_uMinor, std::string const& a_sBody)
{
    // The top row is numbered 0 and moves the others down, which puts qISerializable in row 4
    // where the settings reference expects it. Without a top row it would be row 3 and "=C4" would
    // name no row.
    std::string const sTop = a_szTop ? std::string(a_szTop) + "\n" : "";
    return GoTestObjectFile(sTop + "qCGoComponent[3845428](1." + std::to_string(a_uMinor)
                                + ")<[45428]\nqIGameAtom[45428](1.1)<[836570]\nqISynchronizable[836570](1.1)<[1941868]\n"
                                  "qISerializable[1941868](1.0)\n",
                            "b|SyncAllowed=0\n" + a_sBody);
}
} // namespace

TEST(qCGoComponent, SkipsTheSettingsReferenceOfMinorsOneAndTwo)
{
    // The settings reference answers the serializable's class (row 4).
    std::string const sReference = "=C4\n{\ns|=Arch\ns|=Stream\n}\n";
    struct
    {
        unsigned int m_uMinor;
        std::string m_sBody;
        bool m_bLoads;
    } const aCases[] = {
        {0, "", true}, {1, sReference, true}, {2, sReference, true}, {3, "", true},
        {1, "", false},                                 // the reference is missing
    };
    // Each case loads into a new component. The bodies of minors 0 and 3 hold no reference and
    // must load without one, while minor 1 without it must fail: the reader goes by the stored
    // minor, not by what it finds.
    for (auto const& r : aCases)
    {
        qCGoTestComponent oLoaded;
        EXPECT_EQ(qTestLoadText(GoTestComponentFile("qCGoTestComponent[920302](1.0)<[3845428]", r.m_uMinor, r.m_sBody),
                                oLoaded),
                  r.m_bLoads)
            << r.m_uMinor << r.m_sBody;
    }

    // The transformed component's flag arrived with its minor 1.
    qITransformedGoCpt oOld, oNew;
    // Both files carry the same value and differ in the class's minor alone. At 1.0 the value is
    // left unread and the flag keeps its default, and the load still succeeds.
    ASSERT_TRUE(qTestLoadText(GoTestComponentFile("qITransformedGoCpt[194963452](1.0)<[3845428]", 3, "b|=1\n"), oOld));
    EXPECT_FALSE(oOld.GetFollowGoTransform());
    ASSERT_TRUE(qTestLoadText(GoTestComponentFile("qITransformedGoCpt[194963452](1.1)<[3845428]", 3, "b|=1\n"), oNew));
    EXPECT_TRUE(oNew.GetFollowGoTransform());
}

namespace
{
class qCGoTestTransformed : public qITransformedGoCpt
{
public:
    void GoTransformChanged(unsigned int a_uBits, bool a_bInitial) override
    {
        m_vsSeen.push_back((a_bInitial ? "I" : "C") + std::to_string(a_uBits));
    }
    std::vector<std::string> m_vsSeen;
};
} // namespace

TEST(qITransformedGoCpt, FollowsTheOwnerTransformWhileRegisteredAndFollowing)
{
    qCGoTestKind oObject;
    qCGoTestTransformed oCpt;
    oObject.AddExistingComponent(oCpt, "T"_qs);
    oCpt.SetFollowGoTransform(true);                   // unregistered: from the next registration
    oObject.SetCurPos(qCVec3(1.0f, 0.0f, 0.0f));
    // The position was announced, but the component joins the object's signals only on
    // registration, so following while unregistered records nothing.
    EXPECT_TRUE(oCpt.m_vsSeen.empty());
    oObject.OnGameRegister();
    oObject.SetInitRot(qCQuaternion::Identity);
    oObject.SetCurPos(qCVec3(1.0f, 0.0f, 0.0f));
    // Rotation gives 56 (8 + 16 + 32) and position 7 (1 + 2 + 4). The two do not overlap, so one
    // number can report both.
    EXPECT_EQ(oCpt.m_vsSeen, (std::vector<std::string>{"I56", "C7"}));
    oCpt.SetFollowGoTransform(false);                  // registered: at once
    oObject.SetCurRot(qCQuaternion::Identity);
    EXPECT_EQ(oCpt.m_vsSeen.size(), 2u);
    oCpt.SetFollowGoTransform(true);
    oObject.OffsetEnginePos(qCVec3(0.0f, 1.0f, 0.0f), false);
    // Offsetting the engine position is announced as a change of the current position. It also
    // shows that following again on a registered component takes effect at once.
    EXPECT_EQ(oCpt.m_vsSeen.back(), "C7");
    oObject.OnGameUnregister();
    oObject.SetInitPos(qCVec3::Null);
    EXPECT_EQ(oCpt.m_vsSeen.back(), "C7");
    // No new entry only shows that nothing was recorded. The count of 0 shows that the callback
    // itself has left the signal, so the signal holds no call into a component that may go away.
    EXPECT_EQ(oObject.m_oInitialTransformChanged.GetCount(), 0u);
}

class qCGoTestLogic : public qIImmaterialGo
{
    // The older files below name this id, and the category tests use the class as the one they
    // mark obsolete. Its edition is the default one, so nothing else stands in the way of creating
    // it.
    qDECLARE_CLASS(qCGoTestLogic, qIImmaterialGo, 920303)
    static void StaticConstructor(qCMetaClass&) {}
    unsigned int GetClassId() const override { return c_uClassId; }
};
qIMPLEMENT_CLASS(qCGoTestLogic);

TEST(qIImmaterialGo, ReadsFilesFromBeforeItAndUnderItsOlderName)
{
    // Starts without a "*Class3=" of its own, since the file that uses it writes that key just
    // before. The row numbers inside are fixed, so this text fits only there.
    std::string const sBelow = "qIGameObject[6033](1.0)<[45427]\n*Class4=qIGameComposite[45427](1.0)<[45428]\n"
                               "*Class5=qIGameAtom[45428](1.1)<[836570]\n*Class6=qISynchronizable[836570](1.1)<[1941868]\n"
                               "*Class7=qISerializable[1941868](1.0)\n";
    std::string const sBody = "*Objects=0\nObject=C0\n{\nb|SyncAllowed=0\ns|=Door\n}\n";
    std::string const sHead = "//QPROJECT qCTextSaver\n//V1.12\n//FLAGS=0\n";
    // The first file has the other spelling, qIImmaterialGO, with the same id 5488623, so the
    // class must be recognized by its id. The second has no such row at all: the test class stands
    // directly on 6034, and reading has to accept the class that now lies between them.
    std::string const aFiles[] = {
        // Under the older name of the class.
        sHead + "*Classes=8\n*Class0=qCGoTestLogic[920303](1.0)<[5488623]\n*Class1=qIImmaterialGO[5488623](1.0)<[6034]\n"
            + "*Class2=qCGameObject[6034](1.1)<[6033]\n*Class3=" + sBelow + sBody,
        // Before the class was put under the game object.
        sHead + "*Classes=7\n*Class0=qCGoTestLogic[920303](1.0)<[6034]\n*Class1=qCGameObject[6034](1.1)<[6033]\n"
            + "*Class2=qIGameObject[6033](1.0)<[45427]\n*Class3=qIGameComposite[45427](1.0)<[45428]\n"
            + "*Class4=qIGameAtom[45428](1.1)<[836570]\n*Class5=qISynchronizable[836570](1.1)<[1941868]\n"
            + "*Class6=qISerializable[1941868](1.0)\n"
            + sBody,
    };
    for (std::string const& sFile : aFiles)
    {
        qCGoTestLogic oLoaded;
        EXPECT_TRUE(qTestLoadText(sFile, oLoaded)) << sFile;
        EXPECT_STREQ(oLoaded.GetGoName().m_sz, "Door");
        // Minor 1 of the game object stores no visibility, so the hidden state given by the
        // qIImmaterialGo constructor must still be there after loading.
        EXPECT_FALSE(oLoaded.IsVisible());
    }
}

// ------------------------------------------------------------------ scripts

namespace
{
// Stores a position and a rotation. In the base the setters do nothing and the getters answer the
// initial transform, so the script methods would have no visible effect on it.
class qCGoTestMover : public qCGameObject
{
public:
    qCVec3 GetPos() const override { return m_vPos; }
    void SetPos(qCVec3 const& a_v) override { m_vPos = a_v; }
    qCQuaternion GetRot() const override { return m_qRot; }
    void SetRot(qCQuaternion const& a_q) override { m_qRot = a_q; }

    qCVec3 m_vPos;
    qCQuaternion m_qRot = qCQuaternion::Identity;
};

// The typed pointer holds the address of the vector passed in, not a copy, so the vector must
// outlive the call that uses it. That is also why the parameter is not const.
qCTypedPtr GoTestTarget(qCVec3& a_rv) { return qCTypedPtr(&a_rv, qCTRegisterClass<qCVec3>::ms_pMetaClass); }
qCTypedPtr GoTestTarget(qCGameObject& a_ro)
{
    return qCTypedPtr(static_cast<void*>(&a_ro), qCTRegisterClass<qCGoTestKind>::ms_pMetaClass);
}
} // namespace

TEST(qCGameObject, ScriptMethodsTakeAPositionOrAnObjectAndDoNothingWithoutOne)
{
    qCGoTestMover oMover;
    oMover.m_vPos = qCVec3(1.0f, 1.0f, 1.0f);
    qCVec3 vTarget(4.0f, 5.0f, 1.0f);
    // The offset from (1, 1, 1) to (4, 5, 1) is (3, 4, 0), of length 5. The two calls after it
    // show that -1 comes back both for no target and for a target of some other type, here an int.
    EXPECT_FLOAT_EQ(oMover.Sc_GetDistanceTo(GoTestTarget(vTarget)), 5.0f);
    EXPECT_FLOAT_EQ(oMover.Sc_GetDistanceTo(qCTypedPtr()), -1.0f);
    int iOther = 0;
    EXPECT_FLOAT_EQ(oMover.Sc_GetDistanceTo(qCTypedPtr(&iOther, qTGetNativeMetaClass<int>())), -1.0f);

    // Proximity is measured as a true distance and includes the limit: 3 squared is 9, which is
    // not above 9. The third case is 3.5 away on one axis, and 12.25 is above 9.
    struct
    {
        qCVec3 m_vTarget;
        float m_fDistance;
        bool m_bNear;
    } const aCases[] = {
        {qCVec3(4.0f, 1.0f, 1.0f), 3.0f, true},          // exactly at the distance on one axis
        {qCVec3(3.0f, 3.0f, 3.0f), 3.0f, false},         // within on each axis, squared 12 > 9
        {qCVec3(1.0f, 4.5f, 1.0f), 3.0f, false},
    };
    for (auto const& r : aCases)
    {
        // Copied because the case is const and the target helper takes a vector it can point to
        // without const.
        qCVec3 v = r.m_vTarget;
        EXPECT_EQ(oMover.Sc_GetProximity(GoTestTarget(v), r.m_fDistance), r.m_bNear);
    }
    EXPECT_FALSE(oMover.Sc_GetProximity(qCTypedPtr(), 100.0f));

    qCGoTestMover oOther;
    oOther.m_vPos = qCVec3(1.0f, 1.0f, 3.0f);
    EXPECT_FLOAT_EQ(oMover.Sc_GetDistanceTo(GoTestTarget(oOther)), 2.0f);
    // From an object to itself the direction is zero and gives no orientation, so the rotation
    // must be left as it was.
    oMover.Sc_LookTowards(GoTestTarget(oMover));          // its own position: unchanged
    EXPECT_TRUE(oMover.m_qRot == qCQuaternion::Identity);
    oMover.Sc_LookTowards(GoTestTarget(oOther));
    // The direction is (1, 1, 3) - (1, 1, 1) = (0, 0, 2). An exact comparison is possible because
    // the expected value comes from the same function with the same input.
    EXPECT_TRUE(oMover.m_qRot == qCQuaternion::FromAtAndUp(qCVec3(0.0f, 0.0f, 2.0f), qCVec3::UnitY));
    oMover.Sc_ForcePosition(GoTestTarget(vTarget));
    EXPECT_TRUE(oMover.m_vPos == vTarget);
    oMover.Sc_ForcePosition(qCTypedPtr());
    EXPECT_TRUE(oMover.m_vPos == vTarget);

    qIMetaClass const* const pClass = qCTRegisterClass<qCGameObject>::ms_pMetaClass;
    for (unsigned int uId : {1273886u, 42559152u, 22442414u, 22442413u, 43612168u, 43612169u, 52164311u, 43612956u,
                              43613592u})
        EXPECT_NE(pClass->FindMethod(uId, false), nullptr) << uId;
    EXPECT_TRUE(pClass->HasFlag(qIMetaItem::c_uFlagOption2));
}

// ---------------------------------------------------- categories, editions

class qCGoTestCategoryBase : public qCGameObject
{
    qDECLARE_CLASS(qCGoTestCategoryBase, qCGameObject, 920304)
    static void StaticConstructor(qCMetaClass& a_roMetaClass)
    {
        // Both are set while the class is being constructed, the moment meant for it: a second
        // SetMetaClassCategory on the class is fatal, which the death test at this class relies
        // on.
        SetMetaClassCategory(a_roMetaClass, qGameObjectMetaClassCategory::Build());
        SetMetaClassEdition(a_roMetaClass, qCGameObjectEdition::WorkInProgress());
    }
    unsigned int GetClassId() const override { return c_uClassId; }
};
class qCGoTestCategoryLeaf : public qCGoTestCategoryBase
{
    // Sets neither category nor edition, so what is found for it can only come from its parent
    // class.
    qDECLARE_CLASS(qCGoTestCategoryLeaf, qCGoTestCategoryBase, 920305)
    static void StaticConstructor(qCMetaClass&) {}
    unsigned int GetClassId() const override { return c_uClassId; }
};
qIMPLEMENT_CLASS(qCGoTestCategoryBase);
qIMPLEMENT_CLASS(qCGoTestCategoryLeaf);

TEST(qIGameObject, CategoriesAndEditionsComeFromTheNearestClassThatHasOne)
{
    qIMetaClass const& roLeaf = *qCTRegisterClass<qCGoTestCategoryLeaf>::ms_pMetaClass;
    qIMetaClass const& roKind = *qCTRegisterClass<qCGoTestKind>::ms_pMetaClass;
    EXPECT_TRUE(qIGameObject::GetMetaClassCategory(roLeaf) == qGameObjectMetaClassCategory::Build());
    EXPECT_TRUE(qIGameObject::GetMetaClassCategory(roKind) == qGameObjectMetaClassCategory::Default());
    EXPECT_STREQ(qGameObjectMetaClassCategory::Build().m_sLabel.m_sz, "Level building");
    EXPECT_STREQ(qGameObjectMetaClassCategory::Ui().m_sIcon.m_sz, "Editor/Icon/2dDesc.png");
    EXPECT_STREQ(qGameObjectMetaClassCategory::Audio().m_sIcon.m_sz, "Editor/Icon/speaker-yellow.png");

    // The reason starts as "unchanged" in each case, so the empty text expected for the creatable
    // class shows that the string was overwritten rather than left alone.
    struct
    {
        qIMetaClass const* m_pClass;
        bool m_bCreatable;
        char const* m_szReason;
    } const aCases[] = {
        {&roLeaf, false, "Work in progress"},
        {&roKind, true, ""},
        {qCTRegisterClass<qCGameObject>::ms_pMetaClass, false, "Abstract"},
        {qCTRegisterClass<qIImmaterialGo>::ms_pMetaClass, false, "Abstract"},
        {qCTRegisterClass<qIGameObject>::ms_pMetaClass, false, "Abstract"},
    };
    for (auto const& r : aCases)
    {
        qCTString<char> sReason("unchanged");
        EXPECT_EQ(qIGameObject::CanMetaClassBeCreated(*r.m_pClass, &sReason), r.m_bCreatable) << r.m_pClass->GetName().m_sz;
        EXPECT_STREQ(sReason.m_sz, r.m_szReason) << r.m_pClass->GetName().m_sz;
        EXPECT_EQ(qIGameObject::CanMetaClassBeCreated(*r.m_pClass, nullptr), r.m_bCreatable);
    }

    // Obsolete comes before the edition.
    qCMetaClass& roLogic = static_cast<qCMetaClass&>(*qCTRegisterClass<qCGoTestLogic>::ms_pMetaClass);
    // The meta-class is shared by the whole program, so the flag has to be taken off again. That
    // happens only after the walk below, which must still see the class as obsolete.
    roLogic.SetFlag(qIMetaItem::c_uFlagObsolete, true);
    qCTString<char> sReason;
    EXPECT_FALSE(qIGameObject::CanMetaClassBeCreated(roLogic, &sReason));
    EXPECT_STREQ(sReason.m_sz, "Obsolete");

    std::vector<unsigned int> vuIds;
    // The call object takes an object and one of its methods, so the collector keeps a pointer to
    // the vector to fill. It answers Continue each time, so the walk reaches the end.
    struct qSCollector
    {
        std::vector<unsigned int>* m_pvuIds;
        qIteration::EType Take(qIMetaClass const& a_ro)
        {
            m_pvuIds->push_back(a_ro.GetId());
            return qIteration::Continue;
        }
    } oCollector{&vuIds};
    qIGameObject::IterateCreatableClasses(qCTCall1<qIMetaClass const&, qIteration::EType>(&oCollector, &qSCollector::Take));
    roLogic.SetFlag(qIMetaItem::c_uFlagObsolete, false);
    // None of these may be offered: the first three are abstract, 920303 is obsolete for the
    // moment, and 920304 and 920305 are refused by their edition, the latter by inheriting it. The
    // test kind must come exactly once.
    for (unsigned int uId : {6033u, 6034u, 5488623u, 920303u, 920304u, 920305u})
        EXPECT_EQ(std::count(vuIds.begin(), vuIds.end(), uId), 0) << uId;
    EXPECT_EQ(std::count(vuIds.begin(), vuIds.end(), 920301u), 1);
}

// The child process reports through its exit code: 10 for creatable with no reason, 11 for the
// reason "Internal", 12 for anything else. The expected code is 10 + uMode, so mode 0 must give 10
// and mode 1 must give 11.
TEST(qIGameObjectDeathTest, EditionsAreBuiltOnFirstUseForTheLaunchMode)
{
    // Each in a process of its own: the edition is fixed when first asked for.
    for (unsigned int uMode : {0u, 1u})
        EXPECT_EXIT(
            {
                qPlatform::SetLaunchMode(static_cast<qPlatform::ELaunchMode::Type>(uMode));
                qCTString<char> sReason;
                bool const bCreatable = qCGameObjectEdition::Internal().CanBeCreated(&sReason);
                std::exit(bCreatable && !sReason.GetLength() ? 10 : sReason.Equals("Internal"_qs) ? 11 : 12);
            },
            ::testing::ExitedWithCode(10 + uMode), "")
            << uMode;
}

// The class received its category in its StaticConstructor. Setting a different one is refused
// just as a repeated one would be.
TEST(qIGameObjectDeathTest, ACategorySetTwiceStopsTheProgram)
{
    qCMetaClass& roBase = static_cast<qCMetaClass&>(*qCTRegisterClass<qCGoTestCategoryBase>::ms_pMetaClass);
    EXPECT_DEATH(qIGameObject::SetMetaClassCategory(roBase, qGameObjectMetaClassCategory::Code()), "");
}

// --------------------------------------------------------- sentence component

TEST(qCLocalSentenceGoCpt, ChecksItsSentenceBeforeStartAndReflectsIt)
{
    qIMetaClass const* const pClass = qCTRegisterClass<qCLocalSentenceGoCpt>::ms_pMetaClass;
    ASSERT_NE(pClass, nullptr);
    EXPECT_EQ(pClass->GetId(), 196622893u);
    EXPECT_STREQ(pClass->GetLabel().m_sz, "Local sentence");
    ASSERT_NE(pClass->FindAttribute(196622894, false), nullptr);
    EXPECT_STREQ(pClass->FindAttribute(196622894, false)->GetName().m_sz, "m_oSentence");

    // Destroyed with its object while registered: the sentence lets go of its text.
    auto* const pObject = new qCGoTestKind();
    qCLocalSentenceGoCpt* const pCpt = pClass->CreateObjectPtrT<qCLocalSentenceGoCpt>();
    pCpt->m_oSentence.Set("Texts"_qs, "Missing~LTK.xls"_qs, "B"_qs);
    pObject->AddOwnedComponent(*pCpt, "Text"_qs);
    pObject->OnGameRegister();
    EXPECT_TRUE(pCpt->IsGameRegistered());
    qCGameReport oReport;
    // The same component is checked twice, and only the check before the start reports. The
    // missing file is therefore reported once, not again after the start.
    pObject->GameCheck(qSGameCheck::PostStart, oReport);
    EXPECT_EQ(oReport.GetEntryCount(), 0u);
    pObject->GameCheck(qSGameCheck::PreStart, oReport);
    ASSERT_EQ(oReport.GetEntryCount(), 1u);
    EXPECT_STREQ(oReport.GetEntry(0).m_sMessage.m_sz, "m_oSentence : Local text resource file 'Missing~LTK.xls' loaded as default");
    EXPECT_EQ(oReport.GetEntry(0).m_eLevel, qSGameReportLevel::Warn);
    // The check was made on the object, but the entry names the component: the object passes the
    // check on to its components, and each reports as itself.
    EXPECT_EQ(oReport.GetEntry(0).m_pAtom, pCpt);
    delete pObject;
}

TEST(qCGameObject, EveryTruncationFailsOrLoadsAConsistentObject)
{
    qCGoTestKind oSaved;
    oSaved.AddHeap();
    oSaved.SetGoName("Door"_qs);
    oSaved.SetSyncEnabled(true);
    oSaved.NameSyncParent("Frame");
    std::vector<unsigned char> const vBinary = qTestSaveBinary(oSaved);
    std::string const sText = qTestSaveText(oSaved);
    // Loads every proper prefix of the data, from nothing to one byte short. Some may load, so
    // success is not judged; what must hold is that a component that was read is also in the
    // object's list. A failed load is tested by the object's destruction at the end of each round.
    for (size_t u = 0; u < vBinary.size(); ++u)
    {
        qCGoTestKind oLoaded;
        bool const bLoaded = qTestLoadBinary(std::vector<unsigned char>(vBinary.begin(), vBinary.begin() + u), oLoaded);
        if (bLoaded && oLoaded.m_pH)
        {
            EXPECT_EQ(oLoaded.TryFindFirstComponentOfClass(qCGoTestComponent::c_uClassId, "H"_qs), oLoaded.m_pH) << u;
        }
    }
    for (size_t u = 0; u < sText.size(); ++u)
    {
        qCGoTestKind oLoaded;
        if (qTestLoadText(sText.substr(0, u), oLoaded) && oLoaded.m_pH)
        {
            // The three are M1, M2 and H. A heap component that was read but not added would leave
            // two.
            EXPECT_EQ(oLoaded.GetComponents().GetLength(), 3u) << u;
        }
    }
}

TEST(qCGameObject, Registrations)
{
    // Ids, parents and minors are what stored files refer to, so a change here means that older
    // files are read differently. A new stored field raises the minor of its class and has to be
    // entered in this table.
    struct
    {
        unsigned int m_uId, m_uParentId, m_uMinor;
        char const* m_szName;
        char const* m_szLabel;
        bool m_bAbstract, m_bDefault;
    } const aCases[] = {
        {6033, 45427, 0, "qIGameObject", "Game object", true, false},
        {6034, 6033, 11, "qCGameObject", "Game object", true, false},
        {5488623, 6034, 0, "qIImmaterialGo", "Immaterial game object", true, false},
        {3845428, 45428, 3, "qCGoComponent", "Component", false, true},
        {194963452, 3845428, 1, "qITransformedGoCpt", "Transformed component", false, true},
        {196622893, 3845428, 0, "qCLocalSentenceGoCpt", "Local sentence", false, true},
    };
    for (auto const& r : aCases)
    {
        qCMetaClass const* const pClass =
            dynamic_cast<qCMetaClass const*>(qCMetaClassLister::GrabInstance().TryFindMetaClass(r.m_uId));
        ASSERT_NE(pClass, nullptr) << r.m_szName;
        EXPECT_STREQ(pClass->GetName().m_sz, r.m_szName);
        EXPECT_STREQ(pClass->GetLabel().m_sz, r.m_szLabel);
        EXPECT_EQ(pClass->GetSuperClass()->GetId(), r.m_uParentId) << r.m_szName;
        EXPECT_EQ(qGetClassInfo(*pClass), qSClassInfo(1, r.m_uMinor)) << r.m_szName;
        EXPECT_EQ(pClass->HasFlag(qIMetaItem::c_uFlagAbstract), r.m_bAbstract) << r.m_szName;
        // Classes marked abstract offer no default construction, so they cannot be made through
        // their meta-class; the three components can.
        EXPECT_EQ(pClass->m_pfDefaultConstruct != nullptr, r.m_bDefault) << r.m_szName;
        EXPECT_EQ(pClass->m_pfCopyConstruct, nullptr) << r.m_szName;        // never copied
    }
}

TEST(qIGoPtr, DefaultContextAndTextForm)
{
    SetDefaultContext("sib"_qs);
    // The pointer takes the default context when it is built. It keeps "sib:" as its name while
    // the default is changed by the lines below.
    qCTGoPtr<qCGameObject> oPtr(nullptr, static_cast<qCGameObject*>(nullptr), qSGoPtrContext::Default);
    qCTString<char> sContext;
    oPtr.GetContextName(sContext);
    EXPECT_STREQ(oPtr.GetTargetName().m_sz, "sib:");
    EXPECT_STREQ(g_sGoPtrDefaultContextColon.m_sz, "sib:");
    SetDefaultContext("forest"_qs);                        // not a context: nothing changes
    EXPECT_STREQ(g_sGoPtrDefaultContext.m_sz, "sib");
    SetDefaultContext("level"_qs);
    EXPECT_STREQ(g_sGoPtrDefaultTargetName.m_sz, "level:");
    // Unlike "forest", the empty context is accepted. The target name is then empty, while the
    // form with the colon is ":" alone.
    SetDefaultContext(""_qs);
    EXPECT_STREQ(g_sGoPtrDefaultTargetName.m_sz, "");
    EXPECT_STREQ(g_sGoPtrDefaultContextColon.m_sz, ":");
    // The defaults are global and other tests depend on them. Setting "level" makes the default
    // target name "level:", but at the start it is empty, so it is cleared separately.
    SetDefaultContext("level"_qs);                         // back to the start values
    g_sGoPtrDefaultTargetName.Clear();

    oPtr.SetTargetName("level:Door"_qs);
    qCTString<char> sText;
    qSTStringFormat<qIGoPtr>::Format(oPtr, sText, qCTTextTypeFormatParam<char>::GetEmpty());
    // The text form shows the name and then the class name of the target type, where the reports
    // show the class's label.
    EXPECT_STREQ(sText.m_sz, "level:Door(qCGameObject)");

    qIMetaClass const* const pVector = qCTRegisterClass<qCTVector<qCGameObject*, qCBasicAllocator, 0>>::ms_pMetaClass;
    EXPECT_NE(pVector, nullptr);
}

namespace
{
// Takes a component (itself or another) out of its object during its update.
class qCGoTestRemovingComponent : public qCGoComponent
{
public:
    void GameUpdate(qSTime const&) override
    {
        GoTestLog(std::string(m_sName.m_sz) + ".Update");
        if (qCGoComponent* const p = m_pTarget)
        {
            // Cleared before the removal, so a component removes its target once and later updates
            // do nothing more. The target may be the component itself, so nothing is read from it
            // after the call.
            m_pTarget = nullptr;
            GetOwnerGo()->RemoveComponent(*p);
        }
    }
    bool IsGameUpdatable() const override { return true; }
    qCGoComponent* m_pTarget = nullptr;
};
} // namespace

// A component that leaves during the update, itself or the one due next
// (owned, so destroyed), neither ends the walk nor is walked into.
TEST(qCGameObject, AComponentTakenOutDuringTheUpdateIsSteppedOver)
{
    // In the first case the walk must go on to H although the component it stood on has left the
    // list. In the second H is unregistered and destroyed before its turn, and the walk goes
    // straight to M1. The removing component writes no entry when it is unregistered.
    struct
    {
        bool m_bSelf;
        char const* m_szLog;
    } const aCases[] = {{true, "R.Update H.Update M1.Update "}, {false, "R.Update H.Unreg+owner M1.Update "}};
    for (auto const& c : aCases)
    {
        SCOPED_TRACE(c.m_bSelf ? "itself" : "the next one");
        qSGoTestLinks oLinks;
        qCGoTestKind oObject;
        oObject.AddHeap();
        oObject.SetGame(oLinks.Game());
        oObject.SetScene(oLinks.Scene());
        oObject.SetGameUpdatable(true);
        oObject.OnGameRegister();
        qCGoTestRemovingComponent oRemoving;
        // Added after the registration, so it is at the front of the updatable list: R, H, M1.
        // This puts H next in line when R runs, which the second case needs.
        oObject.AddExistingComponent(oRemoving, "R"_qs);   // updated first
        oRemoving.m_pTarget = c.m_bSelf ? static_cast<qCGoComponent*>(&oRemoving) : oObject.m_pH;
        if (!c.m_bSelf)
            oObject.m_pH = nullptr;
        s_sGoTestLog.clear();
        oObject.GameUpdate(qSTime{});
        EXPECT_EQ(c.m_szLog, s_sGoTestLog);
        s_sGoTestLog.clear();
        oObject.GameUpdate(qSTime{});
        // The second update shows the lasting effect: the component that took itself out is not
        // called again, and the one that took out H still is.
        EXPECT_EQ(c.m_bSelf ? "H.Update M1.Update " : "R.Update M1.Update ", s_sGoTestLog);
        oObject.OnGameUnregister();
        // In the first case the component has left already, and removing one that is not in the
        // list changes nothing, so both cases can end the same way.
        oObject.RemoveComponent(oRemoving);   // it dies before the object
    }
}
