// The performance and memory-statistics windows, and the registry of the
// editor windows that tools create by class.
#include "Common/Ui/qUIPerformanceWindow.h"

#include "Common/Reflection/qMetaClassLister.h"
#include "Common/Ui/qUIButton.h"
#include "Common/Ui/qUICheckBox.h"
#include "Common/Ui/qUICommandBar.h"
#include "Common/Ui/qUIGraph.h"
#include "Common/Ui/qUIPictureButton.h"
#include "Common/Ui/qUITreeView.h"
#include "Common/Ui/qUi_testutil.h"

namespace
{
// Attaches windows to the fixture's desktop, which makes them build their content, then reads
// their public members. Value changes are sent by calling OnValueChanged directly, without
// simulating a mouse. Count walks a window tree, so content built twice would show up as a larger
// number. The last test creates its objects through their metaclasses instead of with new, and
// each test destroys what it made.
class qCPerformanceWindowTest : public qCUiTest
{
public:
    // Counts matches depth first and includes the starting window itself: a window with two
    // childless children gives 3 when everything matches. The predicate is a plain function
    // pointer, so only lambdas without captures can be passed.
    static unsigned int Count(qCUIWindow const& a_ro, bool (*a_pfMatch)(qCUIWindow const&))
    {
        unsigned int u = a_pfMatch(a_ro) ? 1u : 0u;
        for (qCUIWindow* p = a_ro.GetFirstChild(); p; p = p->GetNextSibling())
            u += Count(*p, a_pfMatch);
        return u;
    }
};
} // namespace

TEST_F(qCPerformanceWindowTest, ChecksAreExclusiveAndTheMemoryWindowFollows)
{
    qCUIPerformanceWindow* const p = new qCUIPerformanceWindow();
    // Nothing is built before the window has a parent.
    EXPECT_EQ(nullptr, p->m_pMemStatWindow);
    m_pDesktop->AddChild(*p);
    p->SetSize(400, 400, true);
    ASSERT_TRUE(p->m_pMemStatWindow);
    EXPECT_STREQ("Main loop timing", p->m_pMainLoopCheck->m_pLabel->m_sTitle.m_sz);
    EXPECT_STREQ("Memory stats", p->m_pMemStatCheck->m_pLabel->m_sTitle.m_sz);
    EXPECT_TRUE(p->IsMainLoopVisible());
    EXPECT_EQ(qCTriBool::False, p->m_pMemStatCheck->GetValue().m_eState);
    EXPECT_FALSE(p->m_pMemStatWindow->IsVisible());
    // The handler checks this box and clears the other whatever value the event carries, so one
    // call is enough to switch over.
    qCUIValueEvent oEvent(*p->m_pMemStatCheck, true);
    p->m_pMemStatCheck->OnValueChanged(oEvent);
    EXPECT_FALSE(p->IsMainLoopVisible());
    EXPECT_EQ(qCTriBool::True, p->m_pMemStatCheck->GetValue().m_eState);
    EXPECT_FALSE(p->m_pMemStatWindow->IsVisible());   // only the update shows it
    p->PerfWndUpdate();
    Run(qSUiFrame(0.5f));
    EXPECT_TRUE(p->m_pMemStatWindow->IsVisible());
    // Switching back goes through the other handler, which shows that the exclusivity works in
    // both directions.
    qCUIValueEvent oBack(*p->m_pMainLoopCheck, true);
    p->m_pMainLoopCheck->OnValueChanged(oBack);
    EXPECT_TRUE(p->IsMainLoopVisible());
    EXPECT_EQ(qCTriBool::False, p->m_pMemStatCheck->GetValue().m_eState);
    p->DestroyAndDelete();
}

// A second parent builds nothing more; the command bar stays the first one.
TEST_F(qCPerformanceWindowTest, ReparentingBuildsTheContentOnce)
{
    qCUIPerformanceWindow* const p = new qCUIPerformanceWindow();
    m_pDesktop->AddChild(*p);
    // These pointers are kept to compare identities later: a rebuild would replace them even if
    // the counts happened to agree.
    qCUIMemStatWindow* const pMem = p->m_pMemStatWindow;
    qCUICommandBar* const pBar = pMem->m_pCommandBar;
    ASSERT_TRUE(pBar);
    auto const IsCheckBox = [](qCUIWindow const& a_ro)
    { return a_ro.GetMetaClass()->IsKindOf(*qCTRegisterClass<qCUICheckBox>::MetaClass()); };
    auto const IsTree = [](qCUIWindow const& a_ro)
    { return a_ro.GetMetaClass()->IsKindOf(*qCTRegisterClass<qCUITreeView>::MetaClass()); };
    // The baseline is taken after the first build and covers every window in the tree, so
    // duplicates of a kind the other two predicates miss are caught too.
    unsigned int const uChildren = Count(*p, [](qCUIWindow const&) { return true; });
    for (int i = 0; i < 2; ++i)
    {
        // Removing the window does not destroy it, so the same object can be added again. Two
        // rounds show that the result does not drift with repetition.
        m_pDesktop->RemoveChild(*p);
        m_pDesktop->AddChild(*p);
        // The memory window on its own builds once too.
        p->RemoveChild(*pMem);
        p->AddChild(*pMem);
    }
    EXPECT_EQ(pMem, p->m_pMemStatWindow);
    EXPECT_EQ(pBar, pMem->m_pCommandBar);
    // The two boxes belong to the performance window and the one tree to the memory window, so
    // both builds are covered.
    EXPECT_EQ(2u, Count(*p, IsCheckBox));
    EXPECT_EQ(1u, Count(*p, IsTree));
    EXPECT_EQ(uChildren, Count(*p, [](qCUIWindow const&) { return true; }));
    p->DestroyAndDelete();
}

// The toolbar: "Timers", one 32 x 32 "Text dump" button, no "More...".
TEST_F(qCPerformanceWindowTest, MemoryWindowLayout)
{
    qCUIMemStatWindow* const p = new qCUIMemStatWindow();
    m_pDesktop->AddChild(*p);
    p->SetSize(640, 400, true);
    // Later lines dereference both pointers, so the test stops here if either is null.
    ASSERT_TRUE(p->m_pCommandBar && p->m_pCommandBar->m_pToolbar);
    EXPECT_EQ(44, p->m_pCommandBar->m_pToolbar->GetHeight());
    ASSERT_EQ(1u, p->m_pCommandBar->m_vpCategories.GetLength());
    EXPECT_STREQ("Timers", p->m_pCommandBar->m_vpCategories[0]->m_sName.m_sz);
    // Either outcome passes: the button may be absent or may exist but be hidden.
    EXPECT_TRUE(p->m_pCommandBar->m_pToolbar->FindChildByIdentifierRec("CmdBarMoreBtn"_qs) == nullptr ||
                !p->m_pCommandBar->m_pToolbar->FindChildByIdentifierRec("CmdBarMoreBtn"_qs)->IsVisible());
    // Finds the button from the command object, which ties the size and tooltip checks to that
    // command and not to a position in the toolbar.
    qCUIWindow* const pButton =
        p->m_pCommandBar->FindCommandWindow(*p->m_pCommandBar->m_vpCategories[0]->m_vpCommands[0]);
    ASSERT_TRUE(pButton);
    EXPECT_EQ(qCInt2(32, 32), pButton->GetSize());
    EXPECT_STREQ("Text dump", pButton->m_sToolTip.m_sz);
    ASSERT_TRUE(p->m_pContextTreeView);
    EXPECT_FALSE(p->m_pContextTreeView->m_bShowRoot);
    EXPECT_FALSE(p->m_pContextTreeView->m_bMultiSelection);
    EXPECT_EQ(qCInt2(300, 200), p->m_pContextTreeView->m_i2MinInternalClientSize);
    ASSERT_TRUE(p->m_pGraph);
    // The tree's minimum width of 300 plus a gap of 10.
    EXPECT_EQ(310, p->m_pGraph->GetPos().m_iX);
    // Reaches OnTextDump, whose body is empty; the line only shows that the bound call can be run.
    p->m_pCommandBar->m_vpCategories[0]->m_vpCommands[0]->ForceExecute();   // does nothing
    p->DestroyAndDelete();
}

// Every editor window and layout record is made by its class id and name.
TEST_F(qCPerformanceWindowTest, EditorClassesAreCreatedByClass)
{
    // One row per class. m_bWindow decides how the created object is cast and destroyed, so a
    // wrong flag would treat the object as the wrong type. m_uMinor is compared only for the rows
    // that are not windows.
    struct
    {
        char const* m_szName;
        unsigned int m_uId;
        bool m_bWindow;
        unsigned int m_uMinor;
    } const aClasses[] = {
        {"qCUISplitterWindow", 116266786, true, 0},   {"qCUISizeableWindow", 95261785, true, 0},
        {"qCUIDockTabWindow", 95271785, true, 0},     {"qCUiDockLayoutTab", 95271265, false, 1},
        {"qCUiDockLayoutDock", 95271266, false, 0},   {"qCUiDockLayout", 95271267, false, 0},
        {"qCUITreeView", 21225856, true, 0},          {"qCColorPickWindow", 5729, true, 0},
        {"qCUIColorCtrl", 77729228, true, 0},         {"qCUIColorRamp", 34437426, true, 0},
        {"qCUIFloatRamp", 36422869, true, 0},         {"qCUIVec2Ramp", 263908882, true, 0},
        {"qCUIPerformanceWindow", 5978, true, 0},     {"qCUIMemStatWindow", 5979, true, 0},
    };
    for (auto const& r : aClasses)
    {
        qIMetaClass* const pClass = qCMetaClassLister::GrabInstance().FindMetaClassByName(r.m_szName);
        // A failed assertion ends the whole test, not just this row, so the class name is streamed
        // to show which row it was.
        ASSERT_TRUE(pClass) << r.m_szName;
        EXPECT_EQ(r.m_uId, pClass->GetId()) << r.m_szName;
        void* const pObject = pClass->CreateObject();
        ASSERT_TRUE(pObject) << r.m_szName;
        if (r.m_bWindow)
        {
            // CreateObject returns an untyped pointer, so the cast relies on the table's flag.
            qCUIWindow* const pWindow = static_cast<qCUIWindow*>(pObject);
            EXPECT_EQ(r.m_uId, pWindow->GetClassId()) << r.m_szName;
            // The object must lead back to the very metaclass that made it, not merely to one with
            // the same id.
            EXPECT_EQ(pClass, pWindow->GetMetaClass()) << r.m_szName;
            EXPECT_TRUE(pClass->IsKindOf(*qCTRegisterClass<qCUIWindow>::MetaClass())) << r.m_szName;
            pWindow->DestroyAndDelete();
        }
        else
        {
            qISerializable* const pRecord = static_cast<qISerializable*>(pObject);
            EXPECT_EQ(r.m_uId, pRecord->GetClassId()) << r.m_szName;
            EXPECT_EQ(r.m_uMinor, qSClassInfo(pClass->GetVersion()).m_uMinor) << r.m_szName;
            // Records go back through the class that created them, while windows end themselves
            // with DestroyAndDelete.
            pClass->DestroyObject(pRecord);
        }
    }
}
