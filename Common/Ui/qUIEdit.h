// qCUIEdit: the single- or multi-line text field of the tool windows, its text
// being the window title; qCUIEditWnd: the modal big editor a right click
// opens on a field. Typing reports unvalidated changes; Return, the clear
// button, losing the focus or the editor's "Ok" validate them.
#pragma once

#include "Common/Render/qTexture.h"
#include "Common/Ui/qUITextSelection.h"
#include "Common/Ui/qUIWindow.h"

class qCUIEditWnd;

class qCUIEdit : public qCUIWindow
{
    qDECLARE_CLASS(qCUIEdit, qCUIWindow, 5769)

public:
    static constexpr unsigned int c_uMaxUndo = 20;
    static constexpr float c_fSelectAllDelay = 0.2f;       // seconds between two left presses
    static constexpr unsigned int c_uSkinRowFocused = 5, c_uSkinRowNormal = 6;

    qCUIEdit();                                            // inner margins 2; clipped, tabbable
    ~qCUIEdit() override;
    unsigned int GetClassId() const override { return c_uClassId; }
    void OnMouseEvent(qCUIEvent& a_roEvent) override;
    void OnKeyEvent(qCUIKeyEvent& a_roEvent) override;
    void RecalcMinClientSize() override;
    void SetTitle(qCTStr<char> const& a_rsTitle) override; // then the caret at the end
    void OnFocus() override;                               // optional select-all, undo reset
    void OnFocusLost(qCUIWindow* a_pNewFocus) override;    // validates a modified field
    void OnDestroying() override;                          // an open editor forgets this field
    void Draw(qCUiDrawer& a_roDrawer) override;

    void SelectAll() { m_Selection.SelectAll(); }
    bool GetEditEnabled() const { return m_bEditEnabled && IsEnabledRecursive(); }
    void _ContentModifiedUnvalidated(bool a_bSkipUndo);
    void _ContentModifiedValidated();
    void _AddToUndoStack();
    void _ClearUndoStack() { m_vsUndo.Clear(); }
    void _Undo();
    void _CutToClipboard() {}                              // no clipboard in this system
    void _CopyToClipboard() {}
    void _PasteFromClipboard() {}
    void _HandleEditKeyEvent(qCUIKeyEvent& a_roEvent);
    void _HandleEditMouseEvent(qCUIEvent& a_roEvent);
    void _DrawEditControl(qCUiDrawer& a_roDrawer, bool a_bWithSkin);
    void _SetEditWindow(qCUIEditWnd* a_pWindow) { m_pEditWnd = a_pWindow; }
    qCUIEditWnd* _GetEditWindow() const { return m_pEditWnd; }

    qCColor m_cDisplayTextColor = qColors::Black;
    qCUITextSelection m_Selection;                         // over m_sTitle
    bool m_bMultiLine = false;
    bool m_bModified = false;
    bool m_bSelectAllOnFocus = true;
    bool m_bClearButton = false;
    bool m_bEditWindowOnRightClick = true;
    qCTResourcePtr<qCTexture> m_rClearIcon;
    qCTString<char> m_sDisplayText;                        // shown unfocused when not empty
    qCTVector<qCTString<char>> m_vsUndo;                   // oldest first
    bool m_bEditEnabled = true;

    static float s_fLastLeftPressTime;                     // shared by every field; -1 before the first

private:
    void _DrawSelectionAndCaret(qCUiDrawer& a_roDrawer, qCFont const& a_roFont, qCTStr<char> const& a_rsText);

    qCUIEditWnd* m_pEditWnd = nullptr;                     // the open big editor on this field
    qCTString<char> m_sWrapped;                            // kept between frames
};

// Not reflected: it is only ever made by a field's right click.
class qCUIEditWnd : public qCUIWindow
{
public:
    ~qCUIEditWnd() override;
    void Build(qCUIEdit& a_roSource);
    void OkClick(qCUIEvent& a_roEvent);                    // only closes once the source is gone
    void _OnSourceDestroyed() { m_pSourceEdit = nullptr; }

    qCUIEdit* m_pBigEdit = nullptr;
    qCUIEdit* m_pSourceEdit = nullptr;
};
