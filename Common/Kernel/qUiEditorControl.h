// The process-wide door from game and engine code to an editor: every request is
// forwarded to the behaviour an editor installs. Without one (the game on its
// own) requests do nothing and questions answer false. The objects handed on are
// passed through untouched. Main thread only.
#pragma once

#include "Common/Containers/qVector.h"
#include "Common/Kernel/qCall.h"
#include "Common/Kernel/qSingleton.h"
#include "Common/Kernel/qString.h"

class qCSubject;
class qCUIMenu;
class qCValuesWindow;
class qIMetaClass;
class qISerializable;

// Implemented by the editor; each operation receives the arguments of the
// control's operation of the same name.
class qIEditorControlBehaviour
{
public:
    using tStr = qCTStr<char>;

    virtual ~qIEditorControlBehaviour() = default;
    virtual void SetSubjectDirty(qCSubject const& a_rSubject) = 0;
    virtual void PopupMenu(qCUIMenu& a_rMenu) = 0;
    virtual void PopupSubClassMenu(qIMetaClass const& a_rBase, qCTCall1<qIMetaClass const&, void> const& a_rChosen) = 0;
    virtual void RefreshPropGrid() = 0;
    virtual void RefreshSceneTreeView() = 0;
    virtual void RefreshManipulator() = 0;
    virtual void SetCustomDirty(tStr const& a_rsName, bool a_bDirty) = 0;
    virtual void PopupResourceSelector(qIMetaClass const* a_pClass, qCTCall1<qCTString<char>, void> const& a_rChosen) = 0;
    virtual void SelectObject(qISerializable& a_rObject) = 0;
    virtual void SelectObjects(qCTVector<qISerializable*>& a_rvpObjects) = 0;
    virtual bool IsObjectSelected(qISerializable const& a_rObject) = 0;
    virtual bool IsObjectValidAndSelectable(void* a_pObject) = 0;
    virtual void CenterOnObjects(bool a_bFlag, qCTBuffer<qCSubject const> const& a_rSubjects) = 0;
    virtual void SetPrefValue(tStr const& a_rsKey, tStr const& a_rsValue) = 0;
    virtual bool GetPrefValue(tStr const& a_rsKey, qCTString<char>& a_rsValue) = 0;
    virtual void ResetObjectToInitPos() = 0;
    virtual void SetExternalEditableSubjects(qCTVector<qCSubject> const& a_rvSubjects,
                                             qCTCall1<qCTBuffer<qCSubject const> const&, void> const& a_rChanged) = 0;
    virtual void ClearExternalEditableSubjects() = 0;
    virtual void ClearSelection() = 0;
    virtual void Focus3dWindow() = 0;
    virtual void SetPickSelectionActive(bool a_bActive) = 0;

    bool m_bRefreshInProgress = false;  // set by the control's refresh requests
};

class qCUiEditorControl : public qCTSingleton<qCUiEditorControl>
{
public:
    using tStr = qCTStr<char>;

    qCUiEditorControl() : qCTSingleton<qCUiEditorControl>(this) {}
    virtual ~qCUiEditorControl() = default;

    void PopupMenu(qCUIMenu& a_rMenu);
    void PopupSubClassMenu(qIMetaClass const& a_rBase, qCTCall1<qIMetaClass const&, void> const& a_rChosen);
    void RefreshPropGrid();           // marks a refresh in progress first
    void RefreshPropGridRelatives();  // the same request as RefreshPropGrid
    void RefreshSceneTreeView();      // marks a refresh in progress first
    void _RefreshPropGridDone();      // the editor's refresh has ended
    bool _RefreshPropGridInProgress() const;
    void RefreshManipulator();
    void SetCustomDirty(tStr const& a_rsName, bool a_bDirty);
    void PopupResourceSelector(qIMetaClass const* a_pClass, qCTCall1<qCTString<char>, void> const& a_rChosen);
    void SelectObject(qISerializable& a_rObject);                  // only a valid, selectable object
    void SelectObjects(qCTVector<qISerializable*>& a_rvpObjects);  // nothing unless all are valid
    bool IsObjectSelected(qISerializable const& a_rObject);
    bool IsObjectValidAndSelectable(void* a_pObject);
    void CenterOnObjects(bool a_bFlag, qCTBuffer<qCSubject const> const& a_rSubjects);
    void SetPrefValue(tStr const& a_rsKey, tStr const& a_rsValue);
    void ResetObjectToInitPos();
    void SetSubjectDirty(qCSubject const& a_rSubject);
    void SetExternalEditableSubjects(qCTVector<qCSubject> const& a_rvSubjects,
                                     qCTCall1<qCTBuffer<qCSubject const> const&, void> const& a_rChanged);
    void ClearExternalEditableSubjects();
    void ClearSelection();
    void Focus3dWindow();
    void SetPickSelectionActive(bool a_bActive);

    // True when the editor answered; the output is written only then.
    bool GetPrefValue(tStr const& a_rsKey, qCTString<char>& a_rsValue);
    bool GetPrefValue(tStr const& a_rsKey, bool& a_rbValue);  // "true"; "false" or ""; else leading integer != 0
    bool GetPrefValue(tStr const& a_rsKey, int& a_riValue);
    bool GetPrefValue(tStr const& a_rsKey, unsigned int& a_ruValue);
    bool GetPrefValue(tStr const& a_rsKey, float& a_rfValue);

    qCTVector<qCValuesWindow*> m_vpValuesWindows;  // filled by nothing in the game
    qIEditorControlBehaviour*  m_pBehaviour = nullptr;  // installed and removed by the editor, never owned
    void*                      m_pReserved  = nullptr;
};

extern qCUiEditorControl g_oCUiEditorControl;
