// A mock of the editor's behaviour, for the tests of code that asks the
// editor control for something (refreshes, selections, menus).
#pragma once

#include "Common/Kernel/qUiEditorControl.h"

#include <gmock/gmock.h>

#include <memory>

// Stands in for an installed editor, so a test can put one into the control's m_pBehaviour and
// state which forwarded calls it expects and what the questions answer. The operations are gmock
// methods, except SetExternalEditableSubjects, which merely records the addresses of its
// arguments. Expectations, strictness and sequences therefore do not cover that call, and a test
// has to compare the two recorded pointers itself.
class qCMockBehaviour : public qIEditorControlBehaviour
{
public:
    MOCK_METHOD(void, SetSubjectDirty, (qCSubject const&), (override));
    MOCK_METHOD(void, PopupMenu, (qCUIMenu&), (override));
    // The callback type stands in its own parentheses because the comma between its template
    // arguments would otherwise split the macro's parameter list.
    MOCK_METHOD(void, PopupSubClassMenu, (qIMetaClass const&, (qCTCall1<qIMetaClass const&, void> const&)), (override));
    MOCK_METHOD(void, RefreshPropGrid, (), (override));
    MOCK_METHOD(void, RefreshSceneTreeView, (), (override));
    MOCK_METHOD(void, RefreshManipulator, (), (override));
    MOCK_METHOD(void, SetCustomDirty, (tStr const&, bool), (override));
    MOCK_METHOD(void, PopupResourceSelector, (qIMetaClass const*, (qCTCall1<qCTString<char>, void> const&)), (override));
    MOCK_METHOD(void, SelectObject, (qISerializable&), (override));
    MOCK_METHOD(void, SelectObjects, (qCTVector<qISerializable*>&), (override));
    MOCK_METHOD(bool, IsObjectSelected, (qISerializable const&), (override));
    MOCK_METHOD(bool, IsObjectValidAndSelectable, (void*), (override));
    MOCK_METHOD(void, CenterOnObjects, (bool, qCTBuffer<qCSubject const> const&), (override));
    MOCK_METHOD(void, SetPrefValue, (tStr const&, tStr const&), (override));
    MOCK_METHOD(bool, GetPrefValue, (tStr const&, qCTString<char>&), (override));
    MOCK_METHOD(void, ResetObjectToInitPos, (), (override));
    // By hand: a vector of an incomplete type cannot go through the mock's printers.
    void SetExternalEditableSubjects(qCTVector<qCSubject> const& a_rvSubjects,
                                     qCTCall1<qCTBuffer<qCSubject const> const&, void> const& a_rChanged) override
    {
        // Only addresses are kept, so the caller's vector and callback must still exist when a
        // test compares them. A second call overwrites the first.
        m_pvLastSubjects = std::addressof(a_rvSubjects);  // no operator& lookup on an incomplete class
        m_pLastChanged   = &a_rChanged;
    }
    MOCK_METHOD(void, ClearExternalEditableSubjects, (), (override));
    MOCK_METHOD(void, ClearSelection, (), (override));
    MOCK_METHOD(void, Focus3dWindow, (), (override));
    MOCK_METHOD(void, SetPickSelectionActive, (bool), (override));

    // Null until the first call, which lets a test tell a missing call from a wrong argument.
    qCTVector<qCSubject> const*                              m_pvLastSubjects = nullptr;
    qCTCall1<qCTBuffer<qCSubject const> const&, void> const* m_pLastChanged   = nullptr;
};
