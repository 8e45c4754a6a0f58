// Element components of the game UI: a frame that shows or fades a window, a
// label that writes a value into a text window, a picture that sets textures,
// a gauge that sets fill ratios. Each finds its windows inside a game UI
// component's window at Link and forgets them at Unlink; none owns a window.
#pragma once

#include "Common/GameEntity/qEntityCpnt.h"
#include "Common/Ui/qUIWindow.h"

class qCEntityCpntGameUi;
class qCUIAnimPicture;
class qCUICircularGauge;
class qCUIGauge;
class qCUILabel;
class qCUIPicture;

// The two fields every element's settings share, stored first.
class qIEntityCpntUiElementSettings : public qIEntityCpntSettings
{
public:
    qIEntityCpntUiElementSettings();
    int GetPriority() const override { return 650; }
    bool _SerializeElement(qISerializer& a_roSerializer);          // base, window id, game UI picker

    qCEntityCpntPicker m_oGameUi;                                  // the first game UI when unnamed
    qCTString<char> m_sWindowId;
};

qCUIWindow* qEntityCpntUiGameUiWindow(qCEntityCpntGameUi* a_pGameUi);   // null without one

// The element window of T in the game UI window: with an id, the window of
// that id when it is a T (a hit of another class gives null); without one,
// the first T. Null without a game UI window.
template <class T>
T* qEntityCpntUiFindElementT(qCEntityCpntGameUi* a_pGameUi, qCTStr<char> const& a_rsId)
{
    qCUIWindow* const pRoot = qEntityCpntUiGameUiWindow(a_pGameUi);
    if (!pRoot)
        return nullptr;
    return a_rsId.GetLength() ? pRoot->FindChildByIdentifierRecT<T>(a_rsId) : pRoot->FindChildByTypeRecT<T>();
}

// ---------------------------------------------------------------------- frame

class qCEntityCpntFrameUiSettings : public qIEntityCpntUiElementSettings
{
    qDECLARE_CLASS(qCEntityCpntFrameUiSettings, qIEntityCpntSettings, 266940329)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    qCEntityCpntFrameUiSettings();
    bool Serialize(qISerializer& a_roSerializer) override;         // window id, picker, visible, hidden alpha
    qIEntityCpnt* NewCpnt() const override;

    qCEntityCpntValuePicker m_oVisibleValue;                       // Bool, true
    float m_fHiddenAlpha = 0.5f;
};

class qCEntityCpntFrameUi : public qIEntityCpnt
{
    qDECLARE_CLASS(qCEntityCpntFrameUi, qIEntityCpnt, 266940327)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    explicit qCEntityCpntFrameUi(qCEntityCpntFrameUiSettings const& a_roSettings);
    void Link() override;
    void Unlink() override;
    void InternActivate() override;
    void InternDeactivate() override;

    void _OnVisibleValueChange(qCEntityValueUnion const& a_roValue);
    void _SetFrameAlpha(float a_fAlpha);                           // above 0 shows with it, else hides

    qCEntityCpntValueListener m_oVisibleListener;
    qCUIWindow* m_pWindow = nullptr;

private:
    qCEntityCpntFrameUiSettings const& m_roFrameSettings;
};

// ---------------------------------------------------------------------- label

struct qSEntityCpntLabelUiPicker
{
    enum EType : int
    {
        String = 0,
        Float = 1,
        Int = 2,
        Count = 3
    };
    static qCTStr<char> GetLabel(unsigned int a_uValue);           // empty past them
};

class qCEntityCpntLabelUiSettings : public qIEntityCpntUiElementSettings
{
    qDECLARE_CLASS(qCEntityCpntLabelUiSettings, qIEntityCpntSettings, 266772273)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    qCEntityCpntLabelUiSettings();
    // Window id, picker, type (>= 1), string, float (>= 1), int (>= 1).
    bool Serialize(qISerializer& a_roSerializer) override;
    qIEntityCpnt* NewCpnt() const override;

    int m_eValueType = qSEntityCpntLabelUiPicker::String;          // stored as read
    qCEntityCpntValuePicker m_oStringValue;
    qCEntityCpntValuePicker m_oFloatValue;
    qCEntityCpntValuePicker m_oIntValue;
};

// Editor conditions: whether the subject's value type is String, Float or Int.
bool _qCEntityCpntLabelUiSettings_PickerTypeString(qCEntityCpntLabelUiSettings const& a_roSubject);
bool _qCEntityCpntLabelUiSettings_PickerTypeFloat(qCEntityCpntLabelUiSettings const& a_roSubject);
bool _qCEntityCpntLabelUiSettings_PickerTypeInt(qCEntityCpntLabelUiSettings const& a_roSubject);

class qCEntityCpntLabelUi : public qIEntityCpnt
{
    qDECLARE_CLASS(qCEntityCpntLabelUi, qIEntityCpnt, 266772271)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    explicit qCEntityCpntLabelUi(qCEntityCpntLabelUiSettings const& a_roSettings);
    void Link() override;
    void Unlink() override;
    void InternActivate() override;
    void InternDeactivate() override;

    void _OnStringValueChange(qCEntityValueUnion const& a_roValue) { _SetLabelValue(a_roValue); }
    void _OnFloatValueChange(qCEntityValueUnion const& a_roValue) { _SetLabelValue(a_roValue); }
    void _OnIntValueChange(qCEntityValueUnion const& a_roValue) { _SetLabelValue(a_roValue); }
    void _SetLabelValue(qCEntityValueUnion const& a_roValue);      // floats and ints through "{}"

    qCEntityCpntValueListener m_oStringListener;
    qCEntityCpntValueListener m_oFloatListener;
    qCEntityCpntValueListener m_oIntListener;
    qCUILabel* m_pLabel = nullptr;

private:
    qCEntityCpntLabelUiSettings const& m_roLabelSettings;
};

// -------------------------------------------------------------------- picture

class qCEntityCpntPictureUiSettings : public qIEntityCpntUiElementSettings
{
    qDECLARE_CLASS(qCEntityCpntPictureUiSettings, qIEntityCpntSettings, 266925649)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    qCEntityCpntPictureUiSettings();
    bool Serialize(qISerializer& a_roSerializer) override;         // window id, picker, texture
    qIEntityCpnt* NewCpnt() const override;
    void OnGameRegister(qCEntitySettings& a_roSettings) override;   // the texture picker registered
    void OnGameUnregister(qCEntitySettings& a_roSettings) override;

    qCEntityCpntValuePicker m_oTextureValue;
};

class qCEntityCpntPictureUi : public qIEntityCpnt
{
    qDECLARE_CLASS(qCEntityCpntPictureUi, qIEntityCpnt, 266925652)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    explicit qCEntityCpntPictureUi(qCEntityCpntPictureUiSettings const& a_roSettings);
    void Link() override;
    void Unlink() override;
    void InternActivate() override;
    void InternDeactivate() override;

    void _OnTextureValueChange(qCEntityValueUnion const& a_roValue) { _SetTextureValue(a_roValue); }
    void _SetTextureValue(qCEntityValueUnion const& a_roValue);    // the sheet keeps its frame counts

    qCEntityCpntValueListener m_oTextureListener;
    qCUIPicture* m_pPicture = nullptr;
    qCUIAnimPicture* m_pAnimPicture = nullptr;

private:
    qCEntityCpntPictureUiSettings const& m_roPictureSettings;
};

// ---------------------------------------------------------------------- gauge

class qCEntityCpntGaugeUiSettings : public qIEntityCpntUiElementSettings
{
    qDECLARE_CLASS(qCEntityCpntGaugeUiSettings, qIEntityCpntSettings, 266406524)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    qCEntityCpntGaugeUiSettings();
    bool Serialize(qISerializer& a_roSerializer) override;         // window id, picker, ratio
    qIEntityCpnt* NewCpnt() const override;

    qCEntityCpntValuePicker m_oRatioValue;                         // Float, 1.0
};

class qCEntityCpntGaugeUi : public qIEntityCpnt
{
    qDECLARE_CLASS(qCEntityCpntGaugeUi, qIEntityCpnt, 266406521)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    explicit qCEntityCpntGaugeUi(qCEntityCpntGaugeUiSettings const& a_roSettings);
    void Link() override;
    void Unlink() override;
    void InternActivate() override;
    void InternDeactivate() override;

    void _OnRatioValueChange(qCEntityValueUnion const& a_roValue) { _SetGaugeValue(a_roValue.m_fValue); }
    void _SetGaugeValue(float a_fRatio);                           // unclamped: the gauges read it as is

    qCEntityCpntValueListener m_oRatioListener;
    qCUIGauge* m_pGauge = nullptr;
    qCUICircularGauge* m_pCircularGauge = nullptr;

private:
    qCEntityCpntGaugeUiSettings const& m_roGaugeSettings;
};
