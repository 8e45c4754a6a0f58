// Descriptions built into windows: the build's order and flags, the layout
// of the built tree, element classes, instances, destruction and duplication.
#include "Common/Ui/q2dElementAnim.h"
#include "Common/Ui/q2dElementDesc.h"
#include "Common/Ui/qUi_testutil.h"

namespace
{
// Shared by the test's element classes, which Build creates by class id and which therefore cannot
// be handed a log of their own. The fixture empties it before each test.
std::vector<std::string> g_vClassLog;
// Raised by the constructor and lowered by the destructor. The fixture does not reset it, so an
// object leaked by one test would show in the counts of the next.
int g_iLiveClasses = 0;
// What Attach returns; false plays an element class that refuses its element.
bool g_bAttachAnswer = true;

// Logs what it finds when attached and every relayout of its element.
class qCTestElementClass : public qI2dElementClass
{
    qDECLARE_CLASS(qCTestElementClass, qI2dElementClass, 9043101)

public:
    qCTestElementClass() { ++g_iLiveClasses; }
    ~qCTestElementClass() override { --g_iLiveClasses; }
    unsigned int GetClassId() const override { return c_uClassId; }
    bool Attach(qC2dElementDesc& a_roDesc) override
    {
        // Records the state Build leaves for Attach. For the tree of MakeTree the line reads
        // "Attach root: a built rec built b built"; a child not yet built would say "unbuilt".
        std::string s = std::string("Attach ") + a_roDesc.m_sName.m_sz + ":";
        for (unsigned int u = 0; u < a_roDesc.m_vpChildren.GetLength(); ++u)
            s += std::string(" ") + a_roDesc.m_vpChildren[u]->m_sName.m_sz +
                 (a_roDesc.m_vpChildren[u]->m_pWindow ? " built" : " unbuilt");
        g_vClassLog.push_back(s);
        return g_bAttachAnswer;
    }
    void OnWindowReplaced() override { g_vClassLog.push_back("OnWindowReplaced"); }
};

// Points at the fixture's log while a qCDescBuildTest lives and is null otherwise. A
// qCTestRecordingDesc can only be built in between, because Create2dElement dereferences it.
qSUiLog* g_pWindowLog = nullptr;
unsigned int g_uFrame = 0;

// A kind whose window records its handlers, to show the build's order.
class qCTestRecordingDesc : public qC2dElementDesc
{
    qDECLARE_CLASS(qCTestRecordingDesc, qC2dElementDesc, 9043102)

public:
    unsigned int GetClassId() const override { return c_uClassId; }
    qCUIWindow* Create2dElement(qCUIWindow& a_roParent) override
    {
        // Unlike the base version, this one adds its window by hand and leaves the clip, mouse and
        // focus flags as the window was constructed with them.
        qCUIWindow* const p = new qCRecordingWindow(*g_pWindowLog, "new", g_uFrame);
        a_roParent.AddChild(*p);
        return p;
    }
};
} // namespace

// Registered with the reflection system so that Build can find the element class by its id and
// NewDesc can create the description through its metaclass.
qIMPLEMENT_CLASS(qCTestElementClass);
qIMPLEMENT_CLASS(qCTestRecordingDesc);

namespace
{
// Creates through the metaclass, because the owner of a child destroys it through the serializer,
// as DeleteChild does, rather than with a plain delete.
template <class T = qC2dElementDesc>
T* NewDesc(char const* a_szName)
{
    T* const p = static_cast<T*>(qCTRegisterClass<T>::MetaClass()->CreateObject());
    p->m_sName = qCTString<char>(a_szName);
    return p;
}

// Links both directions by hand, the parent pointer and the child list. Unlike NewChild it does
// not call OnGameRegister, so tests can tell what registering adds.
template <class T = qC2dElementDesc>
T* AddDesc(qC2dElementDesc& a_roParent, char const* a_szName)
{
    T* const p = NewDesc<T>(a_szName);
    p->m_pParent = &a_roParent;
    a_roParent.m_vpChildren.AddParam(p);
    return p;
}

// The values are factors of the parent, and the pivot is the point of the element that lands on
// the position. With position 1, size 0.25 and pivot 1 in a parent 320 wide, the element is 80
// wide and starts at 320 - 80 = 240.
void Place(qC2dElementDesc& a_ro, float a_fX, float a_fY, float a_fW, float a_fH, float a_fPivX, float a_fPivY)
{
    a_ro.m_oPos.m_fPosX = a_fX;
    a_ro.m_oPos.m_fPosY = a_fY;
    a_ro.m_fSizeX = a_fW;
    a_ro.m_fSizeY = a_fH;
    a_ro.m_oPivot.m_fPosX = a_fPivX;
    a_ro.m_oPivot.m_fPosY = a_fPivY;
}

class qCDescBuildTest : public qCUiTest
{
public:
    qCDescBuildTest()
    {
        // The log, the answer, the log pointer and the frame are globals and would otherwise carry
        // over from the test before.
        g_vClassLog.clear();
        g_bAttachAnswer = true;
        g_pWindowLog = &m_oLog;
        g_uFrame = 0;
    }
    ~qCDescBuildTest() override
    {
        // The derived destructor runs before the base fixture's, so the windows still built go
        // while their desktop exists.
        m_oRoot.Destroy(false);
        g_pWindowLog = nullptr;
    }

    // root (centred half of its parent, clipping, faded, animated, with the
    // test element class) holding a (plain, turned, hidden), rec (recording
    // kind, holding c without a size rule) and b (bottom-right quarter).
    void MakeTree()
    {
        m_oRoot.m_sName = "root";
        // In the 640 by 480 desktop this gives 320 by 240 at (160, 120), the parent rectangle for
        // the numbers below.
        Place(m_oRoot, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f);
        m_oRoot.m_bClipChildren = true;
        m_oRoot.m_fShowHideTime = 0.25f;
        m_oRoot.m_sShowHideAnim = "Pop";
        m_oRoot.m_uElementClassId = qCTestElementClass::c_uClassId;
        qC2dElementDesc* const pA = AddDesc(m_oRoot, "a");
        // A height factor of 0 follows the width, so a is 160 by 160 in the root's corner.
        Place(*pA, 0.0f, 0.0f, 0.5f, 0.0f, 0.0f, 0.0f);
        pA->m_fRotation = 0.5f;
        pA->m_bVisible = false;
        qC2dElementDesc* const pRec = AddDesc<qCTestRecordingDesc>(m_oRoot, "rec");
        // Full width and a quarter of the height, starting half way down: 320 by 60 at (0, 120).
        Place(*pRec, 0.0f, 0.5f, 1.0f, 0.25f, 0.0f, 0.0f);
        // Both size factors are 0, so c keeps the size its window already has and only its
        // position, (160, 30) inside rec, is computed.
        Place(*AddDesc(*pRec, "c"), 0.5f, 0.5f, 0.0f, 0.0f, 0.0f, 0.0f);
        // 80 by 60, with its bottom-right corner on the root's: 320 - 80 = 240 and 240 - 60 = 180.
        Place(*AddDesc(m_oRoot, "b"), 1.0f, 1.0f, 0.25f, 0.25f, 1.0f, 1.0f);
    }

    std::string DumpRoot() const
    {
        std::string s;
        // Walks the desktop's own children in sibling order, so two trees built side by side would
        // both appear; an empty desktop gives an empty string.
        for (qCUIWindow* p = m_pDesktop->GetFirstChild(); p; p = p->GetNextSibling())
            Dump(*p, s);
        return s;
    }

    qC2dElementDesc m_oRoot;
};
} // namespace

TEST_F(qCDescBuildTest, BuildMakesPlainNodesInOrderAndLeavesTheRectanglesToTheLayout)
{
    MakeTree();
    qC2dElementAnim oPop;
    oPop.m_sName = "Pop";
    qC2dElementAnimMgr::GrabAnimManager().Register2dElemAnim(oPop);
    m_oRoot.Build(*m_pDesktop);
    // oPop is a local and has to leave the manager before it goes out of scope. Doing it here,
    // with the window still built, also lets the last check of this test see that the window has
    // dropped its pointer.
    qC2dElementAnimMgr::GrabAnimManager().Unregister2dElemAnim(oPop);

    // The children's windows exist when the class attaches; the recording
    // window is named after the build adds it, and sees its child arrive.
    std::string sLog = "build\n" + m_oLog.Text();
    // The class log is appended after the window log, so the text does not show how the two
    // interleave. The words "built" in the Attach line carry that order instead.
    for (std::string const& r : g_vClassLog)
        sLog += r + "\n";
    // Built: no rectangle yet (every window keeps its first 5 by 5); the plain
    // nodes neither clip nor take the mouse or the focus on click, the root
    // clips as its description says, a is hidden at once.
    sLog += "built\n" + DumpRoot();
    // Both logs are emptied so that the "laid out" part holds only what the layout causes,
    // including the single OnWindowReplaced of the root's class.
    m_oLog.m_vLines.clear();
    g_vClassLog.clear();
    m_oRoot.UpdateWindowsRectRec(m_pDesktop->m_Rect);
    sLog += "laid out\n" + m_oLog.Text();
    for (std::string const& r : g_vClassLog)
        sLog += r + "\n";
    sLog += DumpRoot();
    ExpectGolden("desc_build", sLog);

    qCUIWindow* const pRoot = m_oRoot.m_pWindow;
    ASSERT_NE(pRoot, nullptr);
    EXPECT_EQ(pRoot->m_fFadeDuration, 0.25f);
    // Automatic sizes would compete with the sizes computed from the factors.
    EXPECT_FALSE(pRoot->m_bAutoWidth || pRoot->m_bAutoHeight);
    qC2dElementDesc const& roA = *m_oRoot.m_vpChildren[0];
    EXPECT_EQ(roA.m_pWindow->m_fAngle, 0.5f);
    EXPECT_FALSE(roA.m_pWindow->IsVisible());
    // No time has run in this test, so an alpha of 0 shows that a was hidden outright and did not
    // fade.
    EXPECT_EQ(roA.m_pWindow->m_fAlpha, 0.0f);
    // The second copy of the position moves with it.
    qC2dElementDesc const& roB = *m_oRoot.m_vpChildren[2];
    EXPECT_EQ(roB.m_pWindow->m_LastRect.m_i2TopLeft, roB.m_pWindow->GetPos());
    EXPECT_EQ(roB.m_pWindow->GetPos(), qCInt2(240, 180));
    // Both factors 0 keep the window's size.
    qC2dElementDesc const& roC = *m_oRoot.m_vpChildren[1]->m_vpChildren[0];
    EXPECT_EQ(roC.m_pWindow->GetSize(), qCInt2(5, 5));
    EXPECT_EQ(pRoot->m_pShowAnim, nullptr) << "forgotten when unregistered";
}

TEST_F(qCDescBuildTest, HugeFactorsGiveWindowsWhoseEdgesStillAddUp)
{
    // 1e30 lays out to 2^30 and back to -2^30 from one layout to the next:
    // the window is held to 2^28 so that its edges and their moves fit.
    Place(m_oRoot, 1e30f, 0.0f, 1e30f, 0.5f, 0.0f, 0.0f);
    // Built and laid out at the positive limit first, so that the second layout has to cross the
    // whole range.
    m_oRoot.Build(*m_pDesktop);
    m_oRoot.UpdateWindowsRectRec(m_pDesktop->m_Rect);
    // Left at 2^30, position plus width would be 2^31, one more than an int holds. At 2^28 the
    // right edge is 2^29.
    EXPECT_EQ(m_oRoot.m_pWindow->GetPos(), qCInt2(268435456, 0));
    // The height is not affected by the limit: 0.5 of 480 is 240.
    EXPECT_EQ(m_oRoot.m_pWindow->GetSize(), qCInt2(268435456, 240));
    Place(m_oRoot, -1e30f, 0.0f, -1e30f, 0.5f, 0.0f, 0.0f);
    m_oRoot.UpdateWindowsRectRec(m_pDesktop->m_Rect);
    // The move from the first layout is -2^29, which still fits an int.
    EXPECT_EQ(m_oRoot.m_pWindow->GetPos(), qCInt2(-268435456, 0));
    EXPECT_EQ(m_oRoot.m_pWindow->GetSize(), qCInt2(-268435456, 240));
}

TEST_F(qCDescBuildTest, AShowAnimationIsTakenByNameAndAMissingOneLeavesNone)
{
    qC2dElementAnim oPop, oOther;
    oPop.m_sName = "Pop";
    oOther.m_sName = "Other";
    // Registered before oPop, so a lookup that merely took the first animation would fail the
    // check below.
    qC2dElementAnimMgr::GrabAnimManager().Register2dElemAnim(oOther);
    qC2dElementAnimMgr::GrabAnimManager().Register2dElemAnim(oPop);
    m_oRoot.m_sShowHideAnim = "Pop";
    qC2dElementDesc* const pMissing = AddDesc(m_oRoot, "missing");
    // Differs from the registered name only in case, which is enough for it not to be found.
    pMissing->m_sShowHideAnim = "pop";
    m_oRoot.Build(*m_pDesktop);
    // The window points at the registered animation itself, not at a copy, so the animation must
    // be unregistered before it dies.
    EXPECT_EQ(m_oRoot.m_pWindow->m_pShowAnim, &oPop);
    EXPECT_EQ(pMissing->m_pWindow->m_pShowAnim, nullptr);
    qC2dElementAnimMgr::GrabAnimManager().Unregister2dElemAnim(oPop);
    qC2dElementAnimMgr::GrabAnimManager().Unregister2dElemAnim(oOther);
}

TEST_F(qCDescBuildTest, OnlyAnElementClassIsMadeAndAFailedAttachDestroysIt)
{
    // The first two rows share a class id and differ only in what Attach answers. The others stop
    // earlier, so no object is made for them.
    struct
    {
        unsigned int m_uId;
        bool m_bAttach;
        bool m_bMade;
    } const aCases[] = {
        {qCTestElementClass::c_uClassId, true, true},
        {qCTestElementClass::c_uClassId, false, false},   // destroyed at once
        {4000000001u, true, false},                        // no class has it
        {qC2dElementDesc::c_uClassId, true, false},        // a class, not an element class
        {qCUIWindow::c_uClassId, true, false},
        {qI2dElementClass::c_uClassId, true, false},       // abstract
    };
    // One description is rebuilt for each row, so Destroy at the end of a pass must leave nothing
    // behind for the next.
    for (auto const& c : aCases)
    {
        g_bAttachAnswer = c.m_bAttach;
        m_oRoot.m_uElementClassId = c.m_uId;
        m_oRoot.Build(*m_pDesktop);
        EXPECT_EQ(m_oRoot.m_pElementClass != nullptr, c.m_bMade) << c.m_uId;
        // The pointer alone would not reveal an object that was forgotten without being destroyed;
        // the live count does.
        EXPECT_EQ(g_iLiveClasses, c.m_bMade ? 1 : 0) << c.m_uId;
        m_oRoot.Destroy(false);
        EXPECT_EQ(m_oRoot.m_pElementClass, nullptr);
        EXPECT_EQ(g_iLiveClasses, 0) << "destroyed with the windows";
    }
    // Windows are built even when no element class is made, and they too have to be gone after the
    // last pass.
    EXPECT_EQ(m_pDesktop->GetFirstChild(), nullptr);
}

TEST_F(qCDescBuildTest, AnInstanceLeavesTheDescriptionUnbuiltAndOwnsItsElementClasses)
{
    MakeTree();
    // A second class object, on a child, shows that the whole subtree's objects are handed over
    // and not just the root's.
    m_oRoot.m_vpChildren[2]->m_uElementClassId = qCTestElementClass::c_uClassId;
    qCUIWindow* const pFirst = m_oRoot.BuildInstance(*m_pDesktop, m_pDesktop->m_Rect);
    ASSERT_NE(pFirst, nullptr);
    // Already laid out on return: 0.5 * 640 - 0.5 * 320 = 160 and 0.5 * 480 - 0.5 * 240 = 120.
    EXPECT_EQ(pFirst->GetPos(), qCInt2(160, 120));
    EXPECT_EQ(pFirst->GetSize(), qCInt2(320, 240));
    // Both sit on the returned window, although one was made for b.
    EXPECT_EQ(pFirst->m_vpOwnedObjects.GetLength(), 2u);
    EXPECT_EQ(g_iLiveClasses, 2);
    // Visits the whole description tree with a stack of its own, so that c, two levels down, is
    // checked as well.
    std::vector<qC2dElementDesc*> vStack{&m_oRoot};
    while (!vStack.empty())
    {
        qC2dElementDesc* const p = vStack.back();
        vStack.pop_back();
        EXPECT_EQ(p->m_pWindow, nullptr) << p->m_sName.m_sz;
        EXPECT_EQ(p->m_pElementClass, nullptr) << p->m_sName.m_sz;
        for (unsigned int u = 0; u < p->m_vpChildren.GetLength(); ++u)
            vStack.push_back(p->m_vpChildren[u]);
    }

    // Built again: a second tree with its own objects; the first instance's
    // go with its windows.
    m_oRoot.Build(*m_pDesktop);
    ASSERT_NE(m_oRoot.m_pWindow, nullptr);
    EXPECT_NE(m_oRoot.m_pWindow, pFirst);
    // Two objects belong to the first instance and two to the description's new build.
    EXPECT_EQ(g_iLiveClasses, 4);
    // Deleting the first window takes its two owned objects along, 4 - 2 = 2, and leaves those of
    // the second build alone.
    pFirst->DestroyAndDelete();
    EXPECT_EQ(g_iLiveClasses, 2);
    EXPECT_NE(m_oRoot.m_pElementClass, nullptr);
    m_oRoot.Destroy(false);
    EXPECT_EQ(g_iLiveClasses, 0);
}

TEST_F(qCDescBuildTest, DelayedDestructionQueuesEveryWindowForTheNextPass)
{
    MakeTree();
    m_oRoot.Build(*m_pDesktop);
    // Collected before Destroy, which clears the pointers in the descriptions. The list holds the
    // root and its direct children.
    std::vector<qCUIWindow*> vWindows{m_oRoot.m_pWindow};
    for (unsigned int u = 0; u < m_oRoot.m_vpChildren.GetLength(); ++u)
        vWindows.push_back(m_oRoot.m_vpChildren[u]->m_pWindow);
    m_oRoot.Destroy(true);
    EXPECT_EQ(m_oRoot.m_pWindow, nullptr);
    EXPECT_EQ(m_oRoot.m_vpChildren[1]->m_pWindow, nullptr);
    // Only the windows wait for the next pass; the class objects are destroyed at once even when
    // the destruction is delayed.
    EXPECT_EQ(g_iLiveClasses, 0);
    EXPECT_EQ(m_pDesktop->GetFirstChild(), nullptr) << "out of the tree at once";
    // The queued windows still exist here, which is why their identifiers can be read for the
    // message.
    for (qCUIWindow* p : vWindows)
        EXPECT_TRUE(m_oMgr.IsDelayDeleteWindow(*p)) << p->m_sIdentifier.m_sz;
    Run({0.1f});
    for (qCUIWindow* p : vWindows)
        EXPECT_FALSE(m_oMgr.IsDelayDeleteWindow(*p));
}

TEST(qC2dElementDesc, TheCloneOfTheThirdChildGoesThird)
{
    qC2dElementDesc oRoot;
    for (char const* sz : {"c0", "c1", "c2", "c3"})
        AddDesc(oRoot, sz);
    qC2dElementDesc* const pThird = oRoot.m_vpChildren[2];
    // A changed value and a child of its own let the checks below tell a full copy from a freshly
    // made element.
    pThird->m_fSizeX = 0.25f;
    AddDesc(*pThird, "inner");
    qC2dElementDesc* const pClone = oRoot.DuplicateChild(*pThird);
    ASSERT_NE(pClone, nullptr);
    ASSERT_EQ(oRoot.m_vpChildren.GetLength(), 5u);
    // The copy takes the place of the original, which moves one step back from 2 to 3.
    EXPECT_EQ(oRoot.m_vpChildren[2], pClone);
    EXPECT_EQ(oRoot.m_vpChildren[3], pThird);
    EXPECT_NE(pClone, pThird);
    EXPECT_EQ(pClone->m_sName, pThird->m_sName);
    EXPECT_EQ(pClone->m_fSizeX, 0.25f);
    EXPECT_EQ(pClone->m_pParent, &oRoot);
    // AddDesc did not register the originals. DuplicateChild registers the copy, and the call goes
    // down to the inner child.
    EXPECT_TRUE(pClone->m_bRegistered);
    ASSERT_EQ(pClone->m_vpChildren.GetLength(), 1u);
    // The inner element is copied too. Sharing it would give it two owners.
    EXPECT_NE(pClone->m_vpChildren[0], pThird->m_vpChildren[0]);
    EXPECT_EQ(pClone->m_vpChildren[0]->m_pParent, pClone);
    EXPECT_TRUE(pClone->m_vpChildren[0]->m_bRegistered);
    // Not a child of this one: nothing.
    EXPECT_EQ(pThird->DuplicateChild(*oRoot.m_vpChildren[0]), nullptr);
    EXPECT_EQ(oRoot.m_vpChildren.GetLength(), 5u);
}

namespace
{
// Joins the names of the direct children in list order, such as "a b c"; grandchildren are left
// out and a childless element gives an empty string.
std::string Names(qC2dElementDesc const& a_ro)
{
    std::string s;
    for (unsigned int u = 0; u < a_ro.m_vpChildren.GetLength(); ++u)
        s += (s.empty() ? "" : " ") + std::string(a_ro.m_vpChildren[u]->m_sName.m_sz);
    return s;
}
} // namespace

TEST_F(qCDescBuildTest, NewAndDeletedChildrenAreRegisteredUnregisteredAndTakeTheirWindows)
{
    qC2dElementDesc* const pMade = m_oRoot.NewChild(*qCTRegisterClass<qCTestRecordingDesc>::MetaClass());
    ASSERT_NE(pMade, nullptr);
    // The child has the exact class asked for and not just the base, so NewChild creates through
    // the metaclass it is given.
    EXPECT_EQ(pMade->GetClassId(), qCTestRecordingDesc::c_uClassId);
    EXPECT_EQ(pMade->m_pParent, &m_oRoot);
    EXPECT_TRUE(pMade->m_bRegistered);
    ASSERT_EQ(m_oRoot.m_vpChildren.GetLength(), 1u);
    // Not a description, or not constructible: nothing made, nothing added.
    EXPECT_EQ(m_oRoot.NewChild(*qCTRegisterClass<qC2dElementAnim>::MetaClass()), nullptr);
    // Neither class is a kind of qC2dElementDesc, so both calls stop at the IsKindOf test before
    // anything is created.
    EXPECT_EQ(m_oRoot.NewChild(*qCTRegisterClass<qI2dElementClass>::MetaClass()), nullptr);
    EXPECT_EQ(m_oRoot.m_vpChildren.GetLength(), 1u);

    // A built child leaves with its windows and its element class.
    qC2dElementDesc* const pBuilt = m_oRoot.NewChild(*qCTRegisterClass<qC2dElementDesc>::MetaClass());
    pBuilt->m_sName = "built";
    pBuilt->m_uElementClassId = qCTestElementClass::c_uClassId;
    AddDesc(*pBuilt, "inner");
    m_oRoot.Build(*m_pDesktop);
    ASSERT_NE(m_oRoot.m_pWindow->FindChildByIdentifier("built"_qs), nullptr);
    EXPECT_EQ(g_iLiveClasses, 1);
    qC2dElementDesc oStranger;
    m_oRoot.DeleteChild(oStranger);   // not a child: nothing
    m_oRoot.DeleteChild(*pBuilt);
    // Only pMade is left: the stranger was ignored and pBuilt removed.
    EXPECT_EQ(m_oRoot.m_vpChildren.GetLength(), 1u);
    EXPECT_EQ(m_oRoot.m_pWindow->FindChildByIdentifierRec("built"_qs), nullptr);
    // DeleteChild destroys the windows of the whole subtree, the inner one included.
    EXPECT_EQ(m_oRoot.m_pWindow->FindChildByIdentifierRec("inner"_qs), nullptr);
    EXPECT_EQ(g_iLiveClasses, 0);
    // DeleteChild asks for immediate destruction, so nothing may be left in the queue.
    EXPECT_EQ(m_oMgr.m_vpDelayDeleteWindows.GetLength(), 0u);
}

TEST(qC2dElementDesc, ReparentingRefusesLoopsAndDragMovesLandBesideTheTarget)
{
    qC2dElementDesc oRoot;
    oRoot.m_sName = "root";
    qC2dElementDesc* const pA = AddDesc(oRoot, "a");
    qC2dElementDesc* const pB = AddDesc(oRoot, "b");
    qC2dElementDesc* const pC = AddDesc(oRoot, "c");
    qC2dElementDesc* const pA1 = AddDesc(*pA, "a1");
    // A description without a parent is the root of its own tree, and a root cannot be moved under
    // another element.
    qC2dElementDesc oLone;
    struct qSCase
    {
        char const* m_szWhat;
        qC2dElementDesc* m_pNewParent;
        qC2dElementDesc* m_pChild;
        bool m_bCan;
    } const aCases[] = {
        {"a root has no parent", pB, &oRoot, false},
        {"no parent", pB, &oLone, false},
        {"itself", pA, pA, false},
        {"its parent into its child", pA1, pA, false},
        {"the root into a grandchild", pA1, &oRoot, false},
        {"a sibling's child", pB, pA1, true},
        {"a sibling", pB, pC, true},
    };
    // The new parent is the one asked, and the child is the argument.
    for (qSCase const& c : aCases)
        EXPECT_EQ(c.m_pNewParent->CanReparentChild(*c.m_pChild), c.m_bCan) << c.m_szWhat;

    pA1->ReparentChild(*pA);   // refused: the tree is unchanged
    EXPECT_EQ(Names(oRoot), "a b c");
    EXPECT_EQ(pA->m_pParent, &oRoot);
    // b takes a1 from a: the child leaves the old list, is appended to the new one and gets a new
    // parent pointer.
    pB->ReparentChild(*pA1);
    EXPECT_EQ(Names(*pA), "");
    EXPECT_EQ(Names(*pB), "a1");
    EXPECT_EQ(pA1->m_pParent, pB);

    qC2dElementDesc* const pD = AddDesc(oRoot, "d");
    bool bBefore = true;
    EXPECT_FALSE(pA->CanDragMove(*pA, bBefore));
    EXPECT_FALSE(pA->CanDragMove(*pA1, bBefore));   // another parent
    EXPECT_FALSE(oRoot.CanDragMove(*pA, bBefore));   // none
    // a is at index 0 and c at 2, so the asking element comes before the other.
    ASSERT_TRUE(pA->CanDragMove(*pC, bBefore));
    EXPECT_TRUE(bBefore);
    // d is at index 3 and b at 1, so the answer turns to false.
    ASSERT_TRUE(pD->CanDragMove(*pB, bBefore));
    EXPECT_FALSE(bBefore);

    // Taking d out of index 3 leaves b at 1, and inserting there puts d in front of it.
    pB->DragMove(*pD);   // came after b: lands just before it
    EXPECT_EQ(Names(oRoot), "a d b c");
    // c is at index 3. Taking a out of index 0 shifts c to 2, so inserting at 3 puts a behind it.
    pC->DragMove(*pA);   // came before c: lands just after it
    EXPECT_EQ(Names(oRoot), "d b c a");
    oRoot.DragMoveChild(*pA, oLone);   // a target that is not a child: nothing
    oRoot.DragMoveChild(oLone, *pA);
    EXPECT_EQ(Names(oRoot), "d b c a");

    // SetGameOwner only stores the pointer and the checks only compare it, so the address of a
    // local int will do as an owner.
    int iOwner = 0;
    qIGoPtrOwner* const pOwner = reinterpret_cast<qIGoPtrOwner*>(&iOwner);
    oRoot.SetGameOwner(pOwner);
    // a1 now lies below b, two levels under the root, so the owner reaches more than the direct
    // children.
    EXPECT_EQ(pA1->m_pGameOwner, pOwner);
    EXPECT_EQ(pD->m_pGameOwner, pOwner);
}

TEST_F(qCDescBuildTest, SettersStoreAndRelayoutFromTheFirstDesktopOnceBuilt)
{
    qC2dElementDesc* const pChild = AddDesc(m_oRoot, "child");
    Place(m_oRoot, 0.0f, 0.0f, 0.5f, 0.5f, 0.0f, 0.0f);
    Place(*pChild, 0.0f, 0.0f, 0.5f, 0.5f, 0.0f, 0.0f);
    pChild->SetSizeX(0.25f);   // unbuilt: stored only
    EXPECT_EQ(pChild->m_fSizeX, 0.25f);
    m_oRoot.Build(*m_pDesktop);
    EXPECT_EQ(pChild->m_pWindow->GetSize(), qCInt2(5, 5));   // no layout yet
    m_oRoot.Ui_OnModified();
    // 0.25 of the root's 320 is 80 and 0.5 of its 240 is 120.
    EXPECT_EQ(pChild->m_pWindow->m_Rect, qCIntRect(0, 0, 80, 120));

    // Each setter relays out its subtree from the 640x480 desktop, in the
    // root's 320x240.
    struct qSCase
    {
        void (qC2dElementDesc::*m_pfSet)(float);
        float m_fValue;
        qCIntRect m_oExpected;
    } const aCases[] = {
        {&qC2dElementDesc::SetPosX, 0.5f, {160, 0, 80, 120}},
        {&qC2dElementDesc::SetPosY, 0.5f, {160, 120, 80, 120}},
        {&qC2dElementDesc::SetSizeX, 0.5f, {160, 120, 160, 120}},
        {&qC2dElementDesc::SetSizeY, 1.0f, {160, 120, 160, 240}},
        {&qC2dElementDesc::SetPivotX, 0.5f, {80, 120, 160, 240}},
        {&qC2dElementDesc::SetPivotY, 0.5f, {80, 0, 160, 240}},
        {&qC2dElementDesc::SetRotation, 0.25f, {80, 0, 160, 240}},
    };
    // The rows build on each other, because a setter changes one value and leaves the rest. With x
    // at 160 and a width of 160, a pivot of 0.5 moves the left edge to 160 - 80 = 80.
    for (qSCase const& c : aCases)
    {
        (pChild->*c.m_pfSet)(c.m_fValue);
        EXPECT_EQ(pChild->m_pWindow->m_Rect, c.m_oExpected) << c.m_fValue;
    }
    EXPECT_EQ(pChild->m_pWindow->m_fAngle, 0.25f);
    // The child's setters lay out the child and what is below it, so the root keeps its rectangle.
    EXPECT_EQ(m_oRoot.m_pWindow->m_Rect, qCIntRect(0, 0, 320, 240));

    // Ui_OnModified and Update relayout after a change made directly.
    m_pDesktop->SetSize(1280, 960, true);
    m_oRoot.Ui_OnModified();
    // Half of the desktop's new size, which shows that the root rectangle is read afresh at each
    // relayout.
    EXPECT_EQ(m_oRoot.m_pWindow->m_Rect, qCIntRect(0, 0, 640, 480));
    m_pDesktop->SetSize(640, 480, true);
    m_oRoot.Update(qSTime());
    EXPECT_EQ(m_oRoot.m_pWindow->m_Rect, qCIntRect(0, 0, 320, 240));
    m_oRoot.Destroy(false);
    m_pDesktop->SetSize(1280, 960, true);
    // Destroy has cleared m_pWindow, so these calls change no window, yet SetSizeX still stores
    // its value.
    m_oRoot.Ui_OnModified();   // unbuilt: nothing to lay out
    m_oRoot.SetSizeX(1.0f);
    EXPECT_EQ(m_oRoot.m_fSizeX, 1.0f);
}
