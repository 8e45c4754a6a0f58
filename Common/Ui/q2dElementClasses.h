// Element classes that give a built layout node a behaviour: a check box
// showing one of two children, a slider whose value is its cursor's place on
// a track, a left/right selector cycling through texts shown in a label, and
// a clipped viewport whose content scrolls by wheel, pad stick, arrows and
// drag, with smoothing. All live at run time only and store nothing.
#pragma once

#include "Common/Kernel/qCall.h"
#include "Common/Math/qVec2.h"
#include "Common/Ui/q2dElementDesc.h"
#include "Common/Ui/qUIWindow.h"

class qC2dLabelDesc;
class qCUIEvent;
struct qSTime;

class qC2dCheckboxClass : public qI2dElementClass
{
    qDECLARE_CLASS(qC2dCheckboxClass, qI2dElementClass, 127903782)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);

public:
    unsigned int GetClassId() const override { return c_uClassId; }
    // Needs the direct children "CHECKBOX_ON" and "CHECKBOX_OFF".
    bool Attach(qC2dElementDesc& a_roDesc) override;

    void SetCurrentValue(bool a_bChecked);                 // no focus change, no callback
    bool GetCurrentValue() const;                          // the "on" window's visibility
    void OnCheckOn(qC2dElementEvent& a_roEvent);           // the shown "on" picture was pressed: unchecks
    void OnCheckOff(qC2dElementEvent& a_roEvent);

    qC2dElementDesc* m_pOnDesc = nullptr;
    qC2dElementDesc* m_pOffDesc = nullptr;
    qCTCall1<qC2dCheckboxClass&> m_oOnChange;              // after a click changed the value

private:
    void _Toggle(qC2dElementDesc* a_pHide, qC2dElementDesc* a_pShow);
};

class qC2dSliderClass : public qI2dElementClass
{
    qDECLARE_CLASS(qC2dSliderClass, qI2dElementClass, 127905543)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);

public:
    unsigned int GetClassId() const override { return c_uClassId; }
    // Needs "SL_MOUSE_ZONE" and "SL_CURSORBG" holding "SL_CURSOR"; "SL_LESS"
    // (anywhere below) and "SL_MORE" (a direct child) are optional.
    bool Attach(qC2dElementDesc& a_roDesc) override;

    void SetCurrentValue(float a_fValue);                  // stored as given, the cursor moved; no callback
    float GetCurrentValue() const { return m_fValue; }
    void OnCursorBackClick(qC2dElementEvent& a_roEvent);
    void OnLessClick(qC2dElementEvent& a_roEvent);
    void OnMoreClick(qC2dElementEvent& a_roEvent);

    qC2dElementDesc* m_pCursorDesc = nullptr;
    qC2dElementDesc* m_pCursorBackDesc = nullptr;
    qC2dElementDesc* m_pMouseZoneDesc = nullptr;
    qCTCall1<qC2dSliderClass&> m_oOnChange;                // after a click changed the value
    float m_fValue = 0.0f;
    float m_fStep = 0.1f;

private:
    void _Change(float a_fValue);                          // clamped, the cursor moved, the callback
};

class qC2dMultiChoiceClass : public qI2dElementClass
{
    qDECLARE_CLASS(qC2dMultiChoiceClass, qI2dElementClass, 127906164)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);

public:
    static constexpr unsigned int c_uNone = 0xFFFFFFFFu;

    unsigned int GetClassId() const override { return c_uClassId; }
    // Needs the children "VALUE", "ENUM_PREV" and "ENUM_NEXT"; wires the arrows.
    bool Attach(qC2dElementDesc& a_roDesc) override;

    unsigned int AddChoice(qCTStr<char> const& a_rsText, unsigned int a_uValue);
    void ClearAllChoices();                                // no choice; the label's own text
    void SetCurrentChoiceIndex(unsigned int a_uIndex);     // no callback; past the choices: ignored
    void ChangeChoiceText(unsigned int a_uIndex, qCTStr<char> const& a_rsText);   // past the choices: ignored
    unsigned int FindChoiceIndexFromText(qCTStr<char> const& a_rsText) const;     // exact; c_uNone when absent
    qCTStr<char> GetCurrentChoiceText() const;             // empty without a choice
    void OnPrevClick(qC2dElementEvent& a_roEvent);
    void OnNextClick(qC2dElementEvent& a_roEvent);

    qC2dElementDesc* m_pPrevDesc = nullptr;
    qC2dElementDesc* m_pNextDesc = nullptr;
    qC2dElementDesc* m_pValueDesc = nullptr;               // a label when the layout is right
    qCTVector<qCTString<char>> m_vsChoices;
    qCTVector<unsigned int> m_vuValues;
    unsigned int m_uCurrent = c_uNone;
    qCTCall1<qC2dMultiChoiceClass&> m_oOnChange;           // after a click changed the choice

private:
    void _ShowChoice(qCTStr<char> const& a_rsText);        // the value window's title
    void _Step(bool a_bNext);
};

class qC2dScrollableClass : public qI2dElementClass
{
    qDECLARE_CLASS(qC2dScrollableClass, qI2dElementClass, 140135971)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);

public:
    unsigned int GetClassId() const override { return c_uClassId; }
    // Needs the children "CONTENT", "UP" and "DOWN" ("IF_SCROLL" is optional);
    // clips the viewport and joins the desktop's time signal.
    bool Attach(qC2dElementDesc& a_roDesc) override;
    void OnWindowReplaced() override;                      // back to the top, range recomputed
    virtual qCVec2 GetPadDirection() const;                // the input module's default stick
    virtual int ComputeScrolledContentHeight(qCUIWindow& a_roWindow) const { return a_roWindow.GetHeight(); }

    void Update(qSTime const& a_roTime);
    void SetCurrentScroll(float a_fOffset, bool a_bSmooth);
    void RecomputeMaxScroll();
    void UpdateVisiblities() const;
    void UpMouseMove(qCUIEvent& a_roEvent);                // one step up per frame held
    void DownMouseMove(qCUIEvent& a_roEvent);

    qCUIWindow* m_pViewport = nullptr;
    qCUIWindow* m_pIfScroll = nullptr;
    qCUIWindow* m_pContent = nullptr;
    qCUIWindow* m_pUp = nullptr;
    qCUIWindow* m_pDown = nullptr;
    qCTCallSafeSignal1Proxy<qSTime const&> m_oUpdate;      // leaves the signal when destroyed
    float m_fDisplayed = 0.0f;
    float m_fTarget = 0.0f;
    float m_fMax = 0.0f;
    int m_iArrowSteps = 0;
};
