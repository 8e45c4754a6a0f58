// The editor control: requests without a behaviour, forwarding to an installed
// behaviour, the refresh flag, selection checks and typed preference reads.
#include "Common/Kernel/qUiEditorControl.h"
#include "Common/Kernel/qUiEditorControl_testutil.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>

using ::testing::_;
using ::testing::DoAll;
using ::testing::InSequence;
using ::testing::Return;
using ::testing::SetArgReferee;
using ::testing::StrictMock;

namespace
{
// Stand-ins for objects of other subsystems: the control only passes their
// addresses on, so any storage will do.
alignas(16) unsigned char g_au8Objects[4][64];
// Views one of the four 64-byte slots as a T without constructing anything there, so a_i must be 0
// to 3 and the result may only be passed on or compared by address. Reading a member through it
// would read plain zero bytes.
template <class T> T& Object(int a_i) { return *reinterpret_cast<T*>(g_au8Objects[a_i]); }

// The tests share the one global control instead of making their own, so whatever a test installs
// in it would be seen by the next one. The fixture therefore takes the behaviour out again after
// each test.
class qCUiEditorControlTest : public ::testing::Test
{
protected:
    // The installed mocks are locals of the test bodies and are gone by the time this runs.
    // Without the reset the control would keep a dangling pointer into the next test.
    void TearDown() override { m_rControl.m_pBehaviour = nullptr; }
    qCUiEditorControl& m_rControl = g_oCUiEditorControl;
};

TEST_F(qCUiEditorControlTest, TheStaticControlIsTheSingleton)
{
    // _GrabPointer gives the place where the singleton pointer is kept, hence the extra
    // dereference. The control's constructor hands its own address to the base, so the global
    // object must be the one found here.
    EXPECT_EQ(*qCTSingleton<qCUiEditorControl>::_GrabPointer(), &g_oCUiEditorControl);
    EXPECT_EQ(g_oCUiEditorControl.m_pBehaviour, nullptr);
    EXPECT_EQ(g_oCUiEditorControl.m_vpValuesWindows.m_uLength, 0u);
}

TEST_F(qCUiEditorControlTest, WithoutABehaviourRequestsDoNothingAndQuestionsAnswerFalse)
{
    qCTVector<qISerializable*> objects;
    objects.AddParam(&Object<qISerializable>(0));
    // qCSubject is only declared here, so no vector of it can be built; a slot's address stands in
    // for one, and without a behaviour nothing looks into it.
    qCTVector<qCSubject> const& subjects = Object<qCTVector<qCSubject>>(3);
    qCTBuffer<qCSubject const> const buffer;
    m_rControl.PopupMenu(Object<qCUIMenu>(0));
    m_rControl.PopupSubClassMenu(Object<qIMetaClass>(1), qCTCall1<qIMetaClass const&, void>());
    m_rControl.RefreshPropGrid();
    m_rControl.RefreshPropGridRelatives();
    m_rControl.RefreshSceneTreeView();
    m_rControl._RefreshPropGridDone();
    m_rControl.RefreshManipulator();
    m_rControl.SetCustomDirty("x"_qs, true);
    m_rControl.PopupResourceSelector(nullptr, qCTCall1<qCTString<char>, void>());
    m_rControl.SelectObject(Object<qISerializable>(0));
    m_rControl.SelectObjects(objects);
    m_rControl.CenterOnObjects(true, buffer);
    m_rControl.SetPrefValue("k"_qs, "v"_qs);
    m_rControl.ResetObjectToInitPos();
    m_rControl.SetSubjectDirty(Object<qCSubject>(2));
    m_rControl.SetExternalEditableSubjects(subjects, qCTCall1<qCTBuffer<qCSubject const> const&, void>());
    m_rControl.ClearExternalEditableSubjects();
    m_rControl.ClearSelection();
    m_rControl.Focus3dWindow();
    m_rControl.SetPickSelectionActive(true);

    EXPECT_FALSE(m_rControl.IsObjectSelected(Object<qISerializable>(0)));
    EXPECT_FALSE(m_rControl.IsObjectValidAndSelectable(g_au8Objects[0]));
    EXPECT_FALSE(m_rControl._RefreshPropGridInProgress());

    // Each output starts at a value that a default or an empty parse would not produce ("kept",
    // true, -5, 7, 2.5), so a read that wrote its output despite answering false would show up
    // below.
    qCTString<char> text("kept"_qs);
    bool            b = true;
    int             i = -5;
    unsigned int    u = 7;
    float           f = 2.5f;
    EXPECT_FALSE(m_rControl.GetPrefValue("k"_qs, text));
    EXPECT_FALSE(m_rControl.GetPrefValue("k"_qs, b));
    EXPECT_FALSE(m_rControl.GetPrefValue("k"_qs, i));
    EXPECT_FALSE(m_rControl.GetPrefValue("k"_qs, u));
    EXPECT_FALSE(m_rControl.GetPrefValue("k"_qs, f));
    EXPECT_TRUE(text.Equals("kept"));
    EXPECT_TRUE(b);
    EXPECT_EQ(i, -5);
    EXPECT_EQ(u, 7u);
    EXPECT_EQ(f, 2.5f);
}

TEST_F(qCUiEditorControlTest, RequestsReachTheBehaviourWithTheirArguments)
{
    // Strict, so a call without an expectation fails the test. The refresh and selection requests
    // are left to the tests below, because they do more than forward.
    StrictMock<qCMockBehaviour> b;
    m_rControl.m_pBehaviour = &b;
    qCTVector<qCSubject> const&      subjects = Object<qCTVector<qCSubject>>(3);
    qCTBuffer<qCSubject const> const buffer;
    qCTCall1<qIMetaClass const&, void> const classChosen;
    qCTCall1<qCTString<char>, void> const    resourceChosen;
    qCTCall1<qCTBuffer<qCSubject const> const&, void> const changed;
    {
        // The expectations must be met in this order, so the calls further down have to stay in
        // the same sequence as the list.
        InSequence s;
        // Ref compares addresses. That proves the very same object arrives, and it needs no
        // comparison operator on a type that is only declared here.
        EXPECT_CALL(b, PopupMenu(::testing::Ref(Object<qCUIMenu>(0))));
        EXPECT_CALL(b, PopupSubClassMenu(::testing::Ref(Object<qIMetaClass>(1)), ::testing::Ref(classChosen)));
        EXPECT_CALL(b, RefreshManipulator());
        // The string arrives as a view made from a literal in the call, so there is no named
        // object to compare addresses with and the text is compared instead.
        EXPECT_CALL(b, SetCustomDirty(::testing::Truly([](qCTStr<char> const& s) { return s.Equals("dirty"); }), false));
        EXPECT_CALL(b, PopupResourceSelector(&Object<qIMetaClass>(1), ::testing::Ref(resourceChosen)));
        EXPECT_CALL(b, IsObjectSelected(::testing::Ref(Object<qISerializable>(0)))).WillOnce(Return(true));
        EXPECT_CALL(b, IsObjectValidAndSelectable(g_au8Objects[3])).WillOnce(Return(true));
        EXPECT_CALL(b, CenterOnObjects(true, ::testing::Ref(buffer)));
        EXPECT_CALL(b, SetPrefValue(::testing::Truly([](qCTStr<char> const& s) { return s.Equals("k"); }),
                                    ::testing::Truly([](qCTStr<char> const& s) { return s.Equals("v"); })));
        EXPECT_CALL(b, ResetObjectToInitPos());
        EXPECT_CALL(b, SetSubjectDirty(::testing::Ref(Object<qCSubject>(2))));
        EXPECT_CALL(b, ClearExternalEditableSubjects());
        EXPECT_CALL(b, ClearSelection());
        EXPECT_CALL(b, Focus3dWindow());
        EXPECT_CALL(b, SetPickSelectionActive(true));
    }
    m_rControl.PopupMenu(Object<qCUIMenu>(0));
    m_rControl.PopupSubClassMenu(Object<qIMetaClass>(1), classChosen);
    m_rControl.RefreshManipulator();
    m_rControl.SetCustomDirty("dirty"_qs, false);
    m_rControl.PopupResourceSelector(&Object<qIMetaClass>(1), resourceChosen);
    EXPECT_TRUE(m_rControl.IsObjectSelected(Object<qISerializable>(0)));
    EXPECT_TRUE(m_rControl.IsObjectValidAndSelectable(g_au8Objects[3]));
    m_rControl.CenterOnObjects(true, buffer);
    m_rControl.SetPrefValue("k"_qs, "v"_qs);
    m_rControl.ResetObjectToInitPos();
    m_rControl.SetSubjectDirty(Object<qCSubject>(2));
    // The mock implements this one by hand, so neither the strict check nor the sequence sees the
    // call. The two address checks at the end are what prove it was forwarded.
    m_rControl.SetExternalEditableSubjects(subjects, changed);
    m_rControl.ClearExternalEditableSubjects();
    m_rControl.ClearSelection();
    m_rControl.Focus3dWindow();
    m_rControl.SetPickSelectionActive(true);
    // The comparison is done first and only its bool is handed to the test macro, which then has
    // no pointer to a vector of a merely declared class to print.
    EXPECT_TRUE(b.m_pvLastSubjects == std::addressof(subjects));
    EXPECT_EQ(b.m_pLastChanged, &changed);
}

TEST_F(qCUiEditorControlTest, RefreshRequestsMarkTheRefreshBeforeForwarding)
{
    StrictMock<qCMockBehaviour> b;
    m_rControl.m_pBehaviour = &b;
    // Filled from inside the mocked calls. Looking at the flag after a request returned could not
    // tell whether it was set before or after the forwarding.
    bool flagSeen[3] = {};
    {
        InSequence s;
        EXPECT_CALL(b, RefreshPropGrid()).WillOnce([&] { flagSeen[0] = b.m_bRefreshInProgress; });
        // This second call is the one made by RefreshPropGridRelatives, which reaches the
        // behaviour as a plain RefreshPropGrid.
        EXPECT_CALL(b, RefreshPropGrid()).WillOnce([&] { flagSeen[1] = b.m_bRefreshInProgress; });
        EXPECT_CALL(b, RefreshSceneTreeView()).WillOnce([&] { flagSeen[2] = b.m_bRefreshInProgress; });
    }
    EXPECT_FALSE(m_rControl._RefreshPropGridInProgress());
    m_rControl.RefreshPropGrid();
    // Clearing the flag between requests makes each one set it again; otherwise flagSeen[1] and
    // flagSeen[2] could be true just because of the first request.
    m_rControl._RefreshPropGridDone();
    EXPECT_FALSE(m_rControl._RefreshPropGridInProgress());
    m_rControl.RefreshPropGridRelatives();
    m_rControl._RefreshPropGridDone();
    m_rControl.RefreshSceneTreeView();
    // The scene tree request raises the same flag, so the property grid counts as refreshing here
    // although only the tree was asked for.
    EXPECT_TRUE(m_rControl._RefreshPropGridInProgress());
    m_rControl._RefreshPropGridDone();
    EXPECT_FALSE(m_rControl._RefreshPropGridInProgress());
    EXPECT_TRUE(flagSeen[0] && flagSeen[1] && flagSeen[2]);
}

TEST_F(qCUiEditorControlTest, SelectionOnlyOfValidSelectableObjects)
{
    StrictMock<qCMockBehaviour> b;
    m_rControl.m_pBehaviour = &b;
    qISerializable& o0 = Object<qISerializable>(0);
    qISerializable& o1 = Object<qISerializable>(1);
    qISerializable& o2 = Object<qISerializable>(2);
    qCTVector<qISerializable*> objects;
    // The order in the vector is the order in which the control asks about the objects, and the
    // sequence below depends on it.
    objects.AddParam(&o0);
    objects.AddParam(&o1);
    objects.AddParam(&o2);
    {
        InSequence s;
        // The first request ends with this refusal. No SelectObject is expected for o0, so the
        // strict mock would report one.
        EXPECT_CALL(b, IsObjectValidAndSelectable(static_cast<void*>(&o0))).WillOnce(Return(false));
        EXPECT_CALL(b, IsObjectValidAndSelectable(static_cast<void*>(&o1))).WillOnce(Return(true));
        EXPECT_CALL(b, SelectObject(::testing::Ref(o1)));
        // One invalid object: none is selected and the rest are not asked.
        EXPECT_CALL(b, IsObjectValidAndSelectable(static_cast<void*>(&o0))).WillOnce(Return(true));
        // o1 is refused, so o2 is not asked about and SelectObjects is not called for this round.
        EXPECT_CALL(b, IsObjectValidAndSelectable(static_cast<void*>(&o1))).WillOnce(Return(false));
        // All valid: the vector itself is handed on.
        EXPECT_CALL(b, IsObjectValidAndSelectable(_)).Times(3).WillRepeatedly(Return(true));
        EXPECT_CALL(b, SelectObjects(::testing::Ref(objects)));
    }
    // The four requests use up the expectations in turn: one question, then a question and a
    // selection, then two questions, then three questions and the selection of the vector.
    m_rControl.SelectObject(o0);
    m_rControl.SelectObject(o1);
    m_rControl.SelectObjects(objects);
    m_rControl.SelectObjects(objects);
}

TEST_F(qCUiEditorControlTest, TypedPreferenceReads)
{
    StrictMock<qCMockBehaviour> b;
    m_rControl.m_pBehaviour = &b;
    // Each text is read once as bool and once as int. "true" gives true but the integer 0, while
    // "-3x" gives -3 from its leading digits and therefore true.
    struct
    {
        char const* m_szText;
        bool        m_bBool;
        int         m_iInt;
    } const cases[] = {
        {"true", true, 0}, {"false", false, 0}, {"", false, 0}, {"0", false, 0},
        {"1", true, 1},    {"12", true, 12},    {"abc", false, 0}, {"-3x", true, -3},
    };
    for (auto const& c : cases)
    {
        SCOPED_TRACE(c.m_szText);
        // Both typed reads go through the behaviour's one string form, hence two calls per text.
        // The newest expectation is matched first, so each round's text takes over from the round
        // before.
        EXPECT_CALL(b, GetPrefValue(_, _))
            .Times(2)
            .WillRepeatedly(DoAll(SetArgReferee<1>(qCTString<char>(c.m_szText)), Return(true)));
        // Starting from the opposite bool, and from 999, which is no expected integer, makes a
        // read that answers true without writing fail.
        bool bValue = !c.m_bBool;
        int  iValue = 999;
        EXPECT_TRUE(m_rControl.GetPrefValue("k"_qs, bValue));
        EXPECT_TRUE(m_rControl.GetPrefValue("k"_qs, iValue));
        EXPECT_EQ(bValue, c.m_bBool);
        EXPECT_EQ(iValue, c.m_iInt);
    }

    EXPECT_CALL(b, GetPrefValue(_, _)).WillOnce(DoAll(SetArgReferee<1>(qCTString<char>("42")), Return(true)));
    unsigned int u = 0;
    EXPECT_TRUE(m_rControl.GetPrefValue("k"_qs, u));
    EXPECT_EQ(u, 42u);
    EXPECT_CALL(b, GetPrefValue(_, _)).WillOnce(DoAll(SetArgReferee<1>(qCTString<char>("0.25")), Return(true)));
    float f = 0;
    EXPECT_TRUE(m_rControl.GetPrefValue("k"_qs, f));
    // An exact comparison is possible because 0.25 has an exact binary form; a text such as 0.1
    // would not be a good choice here.
    EXPECT_EQ(f, 0.25f);

    // The behaviour does not know the key: outputs keep their values.
    EXPECT_CALL(b, GetPrefValue(_, _)).WillOnce(Return(false));
    // Starts at true because a read that wrote a default would leave false.
    bool kept = true;
    EXPECT_FALSE(m_rControl.GetPrefValue("missing"_qs, kept));
    EXPECT_TRUE(kept);
}
} // namespace
