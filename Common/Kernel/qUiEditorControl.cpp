// Forwarding of editor requests to the installed behaviour, and the typed
// preference reads.
#include "Common/Kernel/qUiEditorControl.h"

#include "Common/Kernel/qStringUtil.h"

// The one control object defined here. Requests made through it do nothing, and queries answer
// false, while no behaviour is installed.
qCUiEditorControl g_oCUiEditorControl;

namespace
{
// The leading integer of a preference text, 0 when there is none.
int _ScanInt(qCTString<char> const& a_rs)
{
    // bOk is required by the call but not passed on; callers get just the number.
    bool bOk;
    return qStrToInt(a_rs.m_sz, bOk);
}
} // namespace

void qCUiEditorControl::PopupMenu(qCUIMenu& a_rMenu)
{
    if (m_pBehaviour)
        m_pBehaviour->PopupMenu(a_rMenu);
}

// Nothing is called back from here: without a behaviour the request is dropped and a_rChosen is
// not invoked. The same holds for the other requests that take a callback.
void qCUiEditorControl::PopupSubClassMenu(qIMetaClass const& a_rBase, qCTCall1<qIMetaClass const&, void> const& a_rChosen)
{
    if (m_pBehaviour)
        m_pBehaviour->PopupSubClassMenu(a_rBase, a_rChosen);
}

void qCUiEditorControl::RefreshPropGrid()
{
    if (!m_pBehaviour)
        return;
    // Set before the call, so that a behaviour which finishes at once and reports through
    // _RefreshPropGridDone() leaves the flag cleared. Set afterwards, it would stay true.
    m_pBehaviour->m_bRefreshInProgress = true;
    m_pBehaviour->RefreshPropGrid();
}

// Relatives get no narrower treatment: this is the full property grid refresh, flag included.
void qCUiEditorControl::RefreshPropGridRelatives() { RefreshPropGrid(); }

void qCUiEditorControl::RefreshSceneTreeView()
{
    if (!m_pBehaviour)
        return;
    // The scene tree shares the flag with the property grid, so _RefreshPropGridInProgress() also
    // reports true after this request, until the flag is cleared.
    m_pBehaviour->m_bRefreshInProgress = true;
    m_pBehaviour->RefreshSceneTreeView();
}

void qCUiEditorControl::_RefreshPropGridDone()
{
    if (m_pBehaviour)
        m_pBehaviour->m_bRefreshInProgress = false;
}

bool qCUiEditorControl::_RefreshPropGridInProgress() const
{
    // The flag lives in the behaviour, so without one no refresh counts as running.
    return m_pBehaviour && m_pBehaviour->m_bRefreshInProgress;
}

void qCUiEditorControl::RefreshManipulator()
{
    if (m_pBehaviour)
        m_pBehaviour->RefreshManipulator();
}

void qCUiEditorControl::SetCustomDirty(tStr const& a_rsName, bool a_bDirty)
{
    if (m_pBehaviour)
        m_pBehaviour->SetCustomDirty(a_rsName, a_bDirty);
}

void qCUiEditorControl::PopupResourceSelector(qIMetaClass const* a_pClass, qCTCall1<qCTString<char>, void> const& a_rChosen)
{
    if (m_pBehaviour)
        m_pBehaviour->PopupResourceSelector(a_pClass, a_rChosen);
}

void qCUiEditorControl::SelectObject(qISerializable& a_rObject)
{
    // The behaviour is asked first, and an object it does not accept leaves the selection call
    // unmade.
    if (m_pBehaviour && m_pBehaviour->IsObjectValidAndSelectable(&a_rObject))
        m_pBehaviour->SelectObject(a_rObject);
}

void qCUiEditorControl::SelectObjects(qCTVector<qISerializable*>& a_rvpObjects)
{
    if (!m_pBehaviour)
        return;
    // All or nothing: if one of three objects is refused, none is passed on. An empty vector
    // passes the loop and is forwarded.
    for (unsigned int u = 0; u < a_rvpObjects.m_uLength; ++u)
        if (!m_pBehaviour->IsObjectValidAndSelectable(a_rvpObjects.m_ptData[u]))
            return;
    m_pBehaviour->SelectObjects(a_rvpObjects);
}

bool qCUiEditorControl::IsObjectSelected(qISerializable const& a_rObject)
{
    // False can mean either that the object is not selected or that there is no behaviour to ask.
    return m_pBehaviour && m_pBehaviour->IsObjectSelected(a_rObject);
}

bool qCUiEditorControl::IsObjectValidAndSelectable(void* a_pObject)
{
    return m_pBehaviour && m_pBehaviour->IsObjectValidAndSelectable(a_pObject);
}

void qCUiEditorControl::CenterOnObjects(bool a_bFlag, qCTBuffer<qCSubject const> const& a_rSubjects)
{
    if (m_pBehaviour)
        m_pBehaviour->CenterOnObjects(a_bFlag, a_rSubjects);
}

void qCUiEditorControl::SetPrefValue(tStr const& a_rsKey, tStr const& a_rsValue)
{
    if (m_pBehaviour)
        m_pBehaviour->SetPrefValue(a_rsKey, a_rsValue);
}

void qCUiEditorControl::ResetObjectToInitPos()
{
    if (m_pBehaviour)
        m_pBehaviour->ResetObjectToInitPos();
}

void qCUiEditorControl::SetSubjectDirty(qCSubject const& a_rSubject)
{
    if (m_pBehaviour)
        m_pBehaviour->SetSubjectDirty(a_rSubject);
}

void qCUiEditorControl::SetExternalEditableSubjects(qCTVector<qCSubject> const& a_rvSubjects,
                                                    qCTCall1<qCTBuffer<qCSubject const> const&, void> const& a_rChanged)
{
    if (m_pBehaviour)
        m_pBehaviour->SetExternalEditableSubjects(a_rvSubjects, a_rChanged);
}

void qCUiEditorControl::ClearExternalEditableSubjects()
{
    if (m_pBehaviour)
        m_pBehaviour->ClearExternalEditableSubjects();
}

void qCUiEditorControl::ClearSelection()
{
    if (m_pBehaviour)
        m_pBehaviour->ClearSelection();
}

void qCUiEditorControl::Focus3dWindow()
{
    if (m_pBehaviour)
        m_pBehaviour->Focus3dWindow();
}

void qCUiEditorControl::SetPickSelectionActive(bool a_bActive)
{
    if (m_pBehaviour)
        m_pBehaviour->SetPickSelectionActive(a_bActive);
}

bool qCUiEditorControl::GetPrefValue(tStr const& a_rsKey, qCTString<char>& a_rsValue)
{
    // The text read on which the typed overloads below are built. Without a behaviour it returns
    // false and leaves a_rsValue untouched.
    return m_pBehaviour && m_pBehaviour->GetPrefValue(a_rsKey, a_rsValue);
}

bool qCUiEditorControl::GetPrefValue(tStr const& a_rsKey, bool& a_rbValue)
{
    qCTString<char> s;
    // s is a string, so this picks the text overload and does not recurse. On false a_rbValue is
    // not written, so a default set by the caller survives.
    if (!GetPrefValue(a_rsKey, s))
        return false;
    // The words are compared first, then an empty text counts as false; anything else is read as a
    // number, so "2" gives true and "0" false.
    if (s.Equals("true"))
        a_rbValue = true;
    else if (s.Equals("false") || s.GetLength() == 0)
        a_rbValue = false;
    else
        a_rbValue = _ScanInt(s) != 0;
    return true;
}

bool qCUiEditorControl::GetPrefValue(tStr const& a_rsKey, int& a_riValue)
{
    qCTString<char> s;
    if (!GetPrefValue(a_rsKey, s))
        return false;
    a_riValue = _ScanInt(s);
    // True tells that the preference was found, not that its text was a number.
    return true;
}

bool qCUiEditorControl::GetPrefValue(tStr const& a_rsKey, unsigned int& a_ruValue)
{
    qCTString<char> s;
    if (!GetPrefValue(a_rsKey, s))
        return false;
    bool bOk;
    // Uses the unsigned conversion instead of _ScanInt(), so values above the int range need not
    // pass through an int.
    a_ruValue = qStrToUInt(s.m_sz, bOk);
    return true;
}

bool qCUiEditorControl::GetPrefValue(tStr const& a_rsKey, float& a_rfValue)
{
    qCTString<char> s;
    // As with the other typed reads, a failed lookup leaves the caller's value as it was.
    if (!GetPrefValue(a_rsKey, s))
        return false;
    bool bOk;
    a_rfValue = qStrToFloat(s.m_sz, bOk);
    return true;
}
