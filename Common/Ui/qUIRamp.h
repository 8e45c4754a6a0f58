// Ramp editors: a working copy of one ramp drawn as a curve over a 10-pixel
// key strip. Keys are picked, dragged along x, added with a right click,
// deleted with Delete and edited in a pop-up (spinners, or the colour
// picker). Every change raises the window's value notification; the owner
// reads the copy back. qCTUiRamp holds what the three windows share.
#pragma once

#include <cfloat>

#include "Common/Math/qRamp.h"
#include "Common/Ui/qUIWindow.h"

class qCUIMenu;
class qCUIMenuEvent;
class qCColorPickWindow;

namespace qUIRamp
{
// The column cx + trunc(x * W) of a key. Keys come from stored data and may
// hold any float: the truncation saturates (no number gives 0) and the sum
// is taken in float, so no value overflows an int.
float KeyColumn(int a_iCx, float a_fX, int a_iW);
} // namespace qUIRamp

template <class T>
class qCTUiRamp : public qCUIWindow
{
public:
    static constexpr float c_fNoSelection = FLT_MAX;

    qCTUiRamp();                                           // at least 100 x 40 inside
    void OnKeyEvent(qCUIKeyEvent& a_roEvent) override;
    void OnMouseOver(qCInt2 const& a_roPos, qCUIMouseBtnStatus const& a_roStatus) override;
    void OnDestroying() override;                          // an open value editor or menu is detached and goes
    virtual void EditCurrent() {}
    virtual void EditedValueChanged() {}

    void SetDisplayed(T const& a_rtRamp);
    T const& GetDisplayed() const { return m_oDisplayed; }
    bool HasSelectedVal() const { return m_fSelectedVal != c_fNoSelection; }
    float GetSelectedVal() const { return m_fSelectedVal; }
    void _SetSelectedVal(float a_fX) { m_fSelectedVal = a_fX; }
    void MenuCopyValues(qCUIMenuEvent&) {}
    void MenuPasteValues(qCUIMenuEvent&) {}

    // Geometry of the client area (W x H).
    int GetClientWidth() const { return GetWidth() - m_InnerMargin.m_iLeft - m_InnerMargin.m_iRight; }
    int GetClientHeight() const { return GetHeight() - m_InnerMargin.m_iTop - m_InnerMargin.m_iBottom; }
    float ColumnToX(int a_iColumn) const;                  // (p + 1) / W within 0..1
    float GetPickTolerance() const { return 2.0f / static_cast<float>(GetClientWidth()); }

    void NotifyChange(bool a_bValidated);
    void DrawBg(qCUiDrawer& a_roDrawer, bool a_bThirds) const;
    void DrawKeyMarkers(qCUiDrawer& a_roDrawer, bool a_bKeyColor) const;

    T m_oDisplayed;
    qCInt2 m_oLastMousePos;
    float m_fSelectedVal = c_fNoSelection;

protected:
    // The spinner pop-up of the float and 2D-vector windows (the holder window
    // for two spinners); its callbacks are cleared when either side goes.
    void _ShowEditor(qCUIWindow& a_roEditor);
    void _OnEditorDestroying(qCUIEvent&) { m_pEditor = nullptr; }
    void _OnEditedFocusChanged(qCUIFocusEvent& a_roEvent);
    void _OnEditedKey(qCUIKeyEvent& a_roEvent);
    void _ConnectSpinner(qCUIWindow& a_roSpinner);
    virtual void _OnEditedValueChanged(qCUIValueEvent&) {}
    void _DetachEditor();
    // The context menu's entries call this window: they are cut off when it goes.
    void _OnMenuDestroying(qCUIEvent&) { m_pMenu = nullptr; }
    void _DetachMenu();

    qCUIWindow* m_pEditor = nullptr;
    qCUIMenu* m_pMenu = nullptr;                           // the context menu, until it is deleted
};

class qCUIFloatRamp : public qCTUiRamp<qCFloatRamp>
{
    qDECLARE_CLASS(qCUIFloatRamp, qCUIWindow, 36422869)

public:
    unsigned int GetClassId() const override { return c_uClassId; }
    void Draw(qCUiDrawer& a_roDrawer) override;
    void EditCurrent() override;
    void EditedValueChanged() override;                    // the drawn range from the keys
    void OnEditedValueChanged(qCUIValueEvent& a_roEvent);
    void OnEditedFocusChanged(qCUIFocusEvent& a_roEvent) { _OnEditedFocusChanged(a_roEvent); }
    void OnEditedKey(qCUIKeyEvent& a_roEvent) { _OnEditedKey(a_roEvent); }

    float m_fValueMax = 1.0f;
    float m_fValueMin = 0.0f;

protected:
    void _OnEditedValueChanged(qCUIValueEvent& a_roEvent) override { OnEditedValueChanged(a_roEvent); }
};

class qCUIVec2Ramp : public qCTUiRamp<qCVec2Ramp>
{
    qDECLARE_CLASS(qCUIVec2Ramp, qCUIWindow, 263908882)

public:
    unsigned int GetClassId() const override { return c_uClassId; }
    void Draw(qCUiDrawer& a_roDrawer) override;
    void EditCurrent() override;
    void EditedValueChanged() override;
    void OnEditedValueChanged(qCUIValueEvent& a_roEvent);
    void OnEditedFocusChanged(qCUIFocusEvent& a_roEvent) { _OnEditedFocusChanged(a_roEvent); }
    void OnEditedKey(qCUIKeyEvent& a_roEvent) { _OnEditedKey(a_roEvent); }

    qCVec2 m_v2ValueMax{1.0f, 1.0f};
    qCVec2 m_v2ValueMin{0.0f, 0.0f};

protected:
    void _OnEditedValueChanged(qCUIValueEvent& a_roEvent) override { OnEditedValueChanged(a_roEvent); }
};

class qCUIColorRamp : public qCTUiRamp<qCColorRamp>
{
    qDECLARE_CLASS(qCUIColorRamp, qCUIWindow, 34437426)

public:
    unsigned int GetClassId() const override { return c_uClassId; }
    void Draw(qCUiDrawer& a_roDrawer) override;
    void EditCurrent() override;
    void OnDestroying() override;
    void OnColorPicked(qCUIValueEvent& a_roEvent);
    void OnColorPickerDestroying(qCUIEvent& a_roEvent);

    qCColorPickWindow* m_pColorPicker = nullptr;
};

extern template class qCTUiRamp<qCFloatRamp>;
extern template class qCTUiRamp<qCVec2Ramp>;
extern template class qCTUiRamp<qCColorRamp>;
