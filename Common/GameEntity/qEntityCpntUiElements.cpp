// The game UI element components (frame, label, picture, gauge) and their settings.
#include "Common/GameEntity/qEntityCpntUiElements.h"

#include "Common/GameEntity/qEntity.h"
#include "Common/GameEntity/qEntityCpntGameUi.h"
#include "Common/GameEntity/qEntityCpntGpn.h"
#include "Common/Kernel/qStringFormat.h"
#include "Common/Serialization/qSerializer.h"
#include "Common/Ui/qUIAnimPicture.h"
#include "Common/Ui/qUIButton.h"
#include "Common/Ui/qUIGauge.h"
#include "Common/Ui/qUIPicture.h"

// Binds elements of a game UI to entity values: a frame's visibility, a label's text, a picture's
// texture and a gauge's ratio. Link finds the element by window id in the game UI picked in the
// settings and starts a value listener; Unlink detaches the listener and forgets the element.
// Activation and deactivation show and hide it. The label, picture and gauge set their callback in
// Link, so their content follows the value even while hidden, whereas the frame listens for
// changes only while active, since its value decides its visibility. An element that is not found
// leaves a null pointer, which each write tests first.
qIMPLEMENT_CLASS(qCEntityCpntFrameUiSettings);
qIMPLEMENT_CLASS(qCEntityCpntFrameUi);
qIMPLEMENT_CLASS(qCEntityCpntLabelUiSettings);
qIMPLEMENT_CLASS(qCEntityCpntLabelUi);
qIMPLEMENT_CLASS(qCEntityCpntPictureUiSettings);
qIMPLEMENT_CLASS(qCEntityCpntPictureUi);
qIMPLEMENT_CLASS(qCEntityCpntGaugeUiSettings);
qIMPLEMENT_CLASS(qCEntityCpntGaugeUi);

namespace qEntityCpntUiElementsLocal
{
// The major version is 1 for all four settings classes. The minor tells data layouts apart: the
// label passes 1, and its Serialize reads its newer fields only from minor 1 on.
void Describe(qCMetaClass& a_roMetaClass, unsigned short a_uMinor, qCTStr<char> const& a_rsLabel,
              qCTStr<char> const& a_rsIcon)
{
    a_roMetaClass.SetVersion(qMakeClassVersion(1, a_uMinor));
    a_roMetaClass.SetLabel(a_rsLabel);
    a_roMetaClass.SetIcon(a_rsIcon);
}

// Takes null because a lookup may find nothing: the picture and the gauge each look up one id as
// two widget types and pass both results here.
void ShowIf(qCUIWindow* a_pWindow, bool a_bShow)
{
    if (a_pWindow)
        a_pWindow->_SetVisible(a_bShow, false);
}
} // namespace qEntityCpntUiElementsLocal

using namespace qEntityCpntUiElementsLocal;

qIEntityCpntUiElementSettings::qIEntityCpntUiElementSettings()
{
    // The filter narrows the pick to game UI settings, the kind whose component each Link then
    // asks for.
    m_oGameUi.SetOwner(this);
    m_oGameUi.m_pKindFilter = qCTRegisterClass<qCEntityCpntGameUiSettings>::ms_pMetaClass;
    m_oGameUi.SetEmptyIsFirstFound(true);
}

bool qIEntityCpntUiElementSettings::_SerializeElement(qISerializer& a_roSerializer)
{
    // This shared part comes first in the data of all four settings classes, so a change of its
    // order or fields affects each of them.
    return qIEntityCpntSettings::Serialize(a_roSerializer) && a_roSerializer.Serialize(m_sWindowId, "")
           && a_roSerializer.Serialize(m_oGameUi, "");
}

// A null game UI gives a null window, so the result of a component lookup can be passed in
// unchecked.
qCUIWindow* qEntityCpntUiGameUiWindow(qCEntityCpntGameUi* a_pGameUi) { return a_pGameUi ? a_pGameUi->GetWindow() : nullptr; }

// ---------------------------------------------------------------------- frame

void qCEntityCpntFrameUiSettings::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    Describe(a_roMetaClass, 0, "Frame Ui"_qs, "Editor/Icon/2dLayout.png"_qs);
}

// With the default of true, a frame whose value is left alone shows at full alpha once active.
qCEntityCpntFrameUiSettings::qCEntityCpntFrameUiSettings() { m_oVisibleValue.SetOwnerAndDefaultValue(this, true); }

bool qCEntityCpntFrameUiSettings::Serialize(qISerializer& a_roSerializer)
{
    return _SerializeElement(a_roSerializer) && a_roSerializer.Serialize(m_oVisibleValue, "")
           && a_roSerializer.Serialize(m_fHiddenAlpha, "");
}

qIEntityCpnt* qCEntityCpntFrameUiSettings::NewCpnt() const { return new qCEntityCpntFrameUi(*this); }

void qCEntityCpntFrameUi::StaticConstructor(qCMetaClass& a_roMetaClass) { qRefuseReflectedConstruction(a_roMetaClass); }

qCEntityCpntFrameUi::qCEntityCpntFrameUi(qCEntityCpntFrameUiSettings const& a_roSettings)
    : qIEntityCpnt(a_roSettings), m_roFrameSettings(a_roSettings)
{
}

void qCEntityCpntFrameUi::Link()
{
    qIEntityCpnt::Link();
    qCEntityCpntGameUi* const pGameUi = m_roFrameSettings.m_oGameUi.GetCpntT<qCEntityCpntGameUi>(*m_pEntity);
    m_pWindow = qEntityCpntUiFindElementT<qCUIWindow>(pGameUi, m_roFrameSettings.m_sWindowId);
    // Hidden until InternActivate, whatever the value says.
    ShowIf(m_pWindow, false);
    // No callback is set yet: a value that turns true between Link and activation must not show
    // the frame. InternActivate reads the listener's value instead.
    m_oVisibleListener.Init(*m_pEntity, m_roFrameSettings.m_oVisibleValue);
}

void qCEntityCpntFrameUi::Unlink()
{
    // The callback goes first, so that nothing can call into this component while the listener is
    // torn down. The window belongs to the UI and is only forgotten here, not deleted.
    m_oVisibleListener.m_oOnChange = qCTCall1<qCEntityValueUnion const&>();
    m_oVisibleListener.Destroy();
    m_pWindow = nullptr;
    qIEntityCpnt::Unlink();
}

void qCEntityCpntFrameUi::InternActivate()
{
    // The callback reports later changes only, so the current value is applied by hand; without
    // that call the frame would stay hidden until the value next changed.
    m_oVisibleListener.m_oOnChange = qCTCall1<qCEntityValueUnion const&>(this, &qCEntityCpntFrameUi::_OnVisibleValueChange);
    _OnVisibleValueChange(m_oVisibleListener.m_oValue);
}

void qCEntityCpntFrameUi::InternDeactivate()
{
    // The callback must be dropped along with the hiding: a later change to true would otherwise
    // show the frame of an inactive component.
    m_oVisibleListener.m_oOnChange = qCTCall1<qCEntityValueUnion const&>();
    ShowIf(m_pWindow, false);
}

void qCEntityCpntFrameUi::_OnVisibleValueChange(qCEntityValueUnion const& a_roValue)
{
    // False does not have to mean hidden: with a hidden alpha of 0.3 the frame stays visible at
    // 0.3, and with 0 it disappears.
    _SetFrameAlpha(a_roValue.m_bValue ? 1.0f : m_roFrameSettings.m_fHiddenAlpha);
}

void qCEntityCpntFrameUi::_SetFrameAlpha(float a_fAlpha)
{
    if (!m_pWindow)
        return;
    // Zero, a negative alpha and NaN all fail this test and hide the window, leaving its stored
    // alpha alone. Otherwise the alpha is set before the window is shown, so it does not appear
    // with the former one.
    if (a_fAlpha > 0.0f)
    {
        m_pWindow->SetAlphaWhenVisible(a_fAlpha);
        m_pWindow->_SetVisible(true, false);
    }
    else
        m_pWindow->_SetVisible(false, false);
}

// ---------------------------------------------------------------------- label

qCTStr<char> qSEntityCpntLabelUiPicker::GetLabel(unsigned int a_uValue)
{
    switch (a_uValue)
    {
    case String: return "String"_qs;
    case Float: return "Float"_qs;
    case Int: return "Int"_qs;
    default: return qCTStr<char>();
    }
}

// This test and the two after it compare the same field with different constants, so at most one
// holds for given settings, and none does for an unknown type.
bool _qCEntityCpntLabelUiSettings_PickerTypeString(qCEntityCpntLabelUiSettings const& a_roSubject)
{
    return a_roSubject.m_eValueType == qSEntityCpntLabelUiPicker::String;
}

bool _qCEntityCpntLabelUiSettings_PickerTypeFloat(qCEntityCpntLabelUiSettings const& a_roSubject)
{
    return a_roSubject.m_eValueType == qSEntityCpntLabelUiPicker::Float;
}

bool _qCEntityCpntLabelUiSettings_PickerTypeInt(qCEntityCpntLabelUiSettings const& a_roSubject)
{
    return a_roSubject.m_eValueType == qSEntityCpntLabelUiPicker::Int;
}

void qCEntityCpntLabelUiSettings::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    Describe(a_roMetaClass, 1, "Label Ui"_qs, "Editor/Icon/2dLabel.png"_qs);
}

qCEntityCpntLabelUiSettings::qCEntityCpntLabelUiSettings()
{
    // All three values exist side by side with a default of their own kind, but Link listens only
    // to the one that m_eValueType selects.
    m_oStringValue.SetOwnerAndDefaultValue(this, qCTStr<char>());
    m_oFloatValue.SetOwnerAndDefaultValue(this, 0.0f);
    m_oIntValue.SetOwnerAndDefaultValue(this, 0);
}

bool qCEntityCpntLabelUiSettings::Serialize(qISerializer& a_roSerializer)
{
    qISerializer& s = a_roSerializer;
    // Minor 0 data holds the shared part and the string value. Minor 1 puts the value type before
    // the string and the float and int after it.
    unsigned int const u =
        qEntityCpntStoredMinor(s, c_uClassId, qCTRegisterClass<qCEntityCpntLabelUiSettings>::ms_pMetaClass);
    if (!_SerializeElement(s))
        return false;
    // For older data the type is not read and keeps the value it had before loading, as do the
    // float and the int.
    if (u >= 1 && !s.Serialize(m_eValueType, ""))
        return false;
    if (!s.Serialize(m_oStringValue, ""))
        return false;
    // With minor 0 the string was the last field, so loading succeeds here without touching the
    // stream again.
    return u < 1 || (s.Serialize(m_oFloatValue, "") && s.Serialize(m_oIntValue, ""));
}

qIEntityCpnt* qCEntityCpntLabelUiSettings::NewCpnt() const { return new qCEntityCpntLabelUi(*this); }

void qCEntityCpntLabelUi::StaticConstructor(qCMetaClass& a_roMetaClass) { qRefuseReflectedConstruction(a_roMetaClass); }

qCEntityCpntLabelUi::qCEntityCpntLabelUi(qCEntityCpntLabelUiSettings const& a_roSettings)
    : qIEntityCpnt(a_roSettings), m_roLabelSettings(a_roSettings)
{
}

void qCEntityCpntLabelUi::Link()
{
    qIEntityCpnt::Link();
    qCEntityCpntLabelUiSettings const& r = m_roLabelSettings;
    m_pLabel = qEntityCpntUiFindElementT<qCUILabel>(r.m_oGameUi.GetCpntT<qCEntityCpntGameUi>(*m_pEntity), r.m_sWindowId);
    typedef qCTCall1<qCEntityValueUnion const&> tCall;
    // Remembers which listener was started, so that one call after the switch can write the first
    // text. It stays null for an unknown type, and the label then keeps its title.
    qCEntityCpntValueListener* pListener = nullptr;
    switch (r.m_eValueType)
    {
    case qSEntityCpntLabelUiPicker::Int:
        pListener = &m_oIntListener;
        // Set before Init in each case, so that a change reported from then on already finds its
        // handler.
        m_oIntListener.m_oOnChange = tCall(this, &qCEntityCpntLabelUi::_OnIntValueChange);
        m_oIntListener.Init(*m_pEntity, r.m_oIntValue);
        break;
    case qSEntityCpntLabelUiPicker::Float:
        pListener = &m_oFloatListener;
        m_oFloatListener.m_oOnChange = tCall(this, &qCEntityCpntLabelUi::_OnFloatValueChange);
        m_oFloatListener.Init(*m_pEntity, r.m_oFloatValue);
        break;
    case qSEntityCpntLabelUiPicker::String:
        pListener = &m_oStringListener;
        m_oStringListener.m_oOnChange = tCall(this, &qCEntityCpntLabelUi::_OnStringValueChange);
        m_oStringListener.Init(*m_pEntity, r.m_oStringValue);
        break;
    default: break;                                         // an unknown type starts nothing
    }
    // Writes the value known at link time; the label would otherwise keep its old title until the
    // first change.
    if (pListener)
        _SetLabelValue(pListener->m_oValue);
}

void qCEntityCpntLabelUi::Unlink()
{
    // Goes through all three rather than asking the settings which one was used, so Destroy also
    // runs on listeners that Link did not initialise and must accept that.
    for (qCEntityCpntValueListener* p : {&m_oStringListener, &m_oFloatListener, &m_oIntListener})
    {
        p->m_oOnChange = qCTCall1<qCEntityValueUnion const&>();
        p->Destroy();
    }
    m_pLabel = nullptr;
    qIEntityCpnt::Unlink();
}

// Only the visibility changes here. The text has been kept current since Link, so there is nothing
// to refresh.
void qCEntityCpntLabelUi::InternActivate() { ShowIf(m_pLabel, true); }

void qCEntityCpntLabelUi::InternDeactivate() { ShowIf(m_pLabel, false); }

void qCEntityCpntLabelUi::_SetLabelValue(qCEntityValueUnion const& a_roValue)
{
    if (!m_pLabel)
        return;
    qCTString<char> s;
    // Goes by the type the value carries, not by the type chosen in the settings. An Int of 42
    // gives the title "42" and a String is taken as it is; other types return early and leave the
    // title unchanged.
    if (a_roValue.m_eType == qCEntityValueUnion::Float)
        qStringBlindFormat(s, "{}", a_roValue.m_fValue);
    else if (a_roValue.m_eType == qCEntityValueUnion::Int)
        qStringBlindFormat(s, "{}", a_roValue.m_iValue);
    else if (a_roValue.m_eType == qCEntityValueUnion::String)
        s = a_roValue.m_sValue;
    else
        return;
    m_pLabel->SetTitle(s);
}

// -------------------------------------------------------------------- picture

void qCEntityCpntPictureUiSettings::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    Describe(a_roMetaClass, 1, "Picture Ui"_qs, "Editor/Icon/2dPicture.png"_qs);
}

qCEntityCpntPictureUiSettings::qCEntityCpntPictureUiSettings()
{
    // Only a type is given here, not a default value; _SetTextureValue relies on it when it asks
    // the value for a texture.
    m_oTextureValue.SetOwnerAndValueType(this, qCEntityValueUnion::Texture);
}

bool qCEntityCpntPictureUiSettings::Serialize(qISerializer& a_roSerializer)
{
    return _SerializeElement(a_roSerializer) && a_roSerializer.Serialize(m_oTextureValue, "");
}

qIEntityCpnt* qCEntityCpntPictureUiSettings::NewCpnt() const { return new qCEntityCpntPictureUi(*this); }

void qCEntityCpntPictureUiSettings::OnGameRegister(qCEntitySettings& a_roSettings)
{
    // The base registers first and the texture value second; OnGameUnregister undoes them in the
    // opposite order. Keep the two methods mirrored.
    qIEntityCpntSettings::OnGameRegister(a_roSettings);
    m_oTextureValue.OnGameRegister();
}

void qCEntityCpntPictureUiSettings::OnGameUnregister(qCEntitySettings& a_roSettings)
{
    m_oTextureValue.OnGameUnregister();
    qIEntityCpntSettings::OnGameUnregister(a_roSettings);
}

void qCEntityCpntPictureUi::StaticConstructor(qCMetaClass& a_roMetaClass) { qRefuseReflectedConstruction(a_roMetaClass); }

qCEntityCpntPictureUi::qCEntityCpntPictureUi(qCEntityCpntPictureUiSettings const& a_roSettings)
    : qIEntityCpnt(a_roSettings), m_roPictureSettings(a_roSettings)
{
}

void qCEntityCpntPictureUi::Link()
{
    qIEntityCpnt::Link();
    qCEntityCpntPictureUiSettings const& r = m_roPictureSettings;
    qCEntityCpntGameUi* const pGameUi = r.m_oGameUi.GetCpntT<qCEntityCpntGameUi>(*m_pEntity);
    // The same id is looked up as two widget types, because the settings do not say which one the
    // layout uses. Later steps treat both pointers alike and skip a null one.
    m_pPicture = qEntityCpntUiFindElementT<qCUIPicture>(pGameUi, r.m_sWindowId);
    m_pAnimPicture = qEntityCpntUiFindElementT<qCUIAnimPicture>(pGameUi, r.m_sWindowId);
    // Both stay hidden until InternActivate, so the texture set below is not shown early.
    ShowIf(m_pPicture, false);
    ShowIf(m_pAnimPicture, false);
    m_oTextureListener.m_oOnChange =
        qCTCall1<qCEntityValueUnion const&>(this, &qCEntityCpntPictureUi::_OnTextureValueChange);
    m_oTextureListener.Init(*m_pEntity, r.m_oTextureValue);
    // Applies the texture known at link time, since the callback only serves later changes.
    _SetTextureValue(m_oTextureListener.m_oValue);
}

void qCEntityCpntPictureUi::Unlink()
{
    // Detach, destroy, then forget the widgets: after this no change can reach a widget that the
    // UI may free.
    m_oTextureListener.m_oOnChange = qCTCall1<qCEntityValueUnion const&>();
    m_oTextureListener.Destroy();
    m_pPicture = nullptr;
    m_pAnimPicture = nullptr;
    qIEntityCpnt::Unlink();
}

void qCEntityCpntPictureUi::InternActivate()
{
    ShowIf(m_pPicture, true);
    ShowIf(m_pAnimPicture, true);
}

void qCEntityCpntPictureUi::InternDeactivate()
{
    ShowIf(m_pPicture, false);
    ShowIf(m_pAnimPicture, false);
}

void qCEntityCpntPictureUi::_SetTextureValue(qCEntityValueUnion const& a_roValue)
{
    // Fetched once and handed on as it is, so a null texture reaches the widget too and replaces
    // the former one.
    qCTexture* const pTexture = a_roValue.GetTexture();
    if (m_pPicture)
        m_pPicture->SetTexture(pTexture);
    if (m_pAnimPicture)
        m_pAnimPicture->m_oInput.m_pTexture._Set(pTexture);     // the grid stays
}

// ---------------------------------------------------------------------- gauge

void qCEntityCpntGaugeUiSettings::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    Describe(a_roMetaClass, 0, "Gauge Ui"_qs, "Editor/Icon/2dButton.png"_qs);
}

// The default is a float because Link and _SetGaugeValue work on the float member of the value; 1
// is the ratio shown when nothing else is set.
qCEntityCpntGaugeUiSettings::qCEntityCpntGaugeUiSettings() { m_oRatioValue.SetOwnerAndDefaultValue(this, 1.0f); }

bool qCEntityCpntGaugeUiSettings::Serialize(qISerializer& a_roSerializer)
{
    return _SerializeElement(a_roSerializer) && a_roSerializer.Serialize(m_oRatioValue, "");
}

qIEntityCpnt* qCEntityCpntGaugeUiSettings::NewCpnt() const { return new qCEntityCpntGaugeUi(*this); }

void qCEntityCpntGaugeUi::StaticConstructor(qCMetaClass& a_roMetaClass) { qRefuseReflectedConstruction(a_roMetaClass); }

qCEntityCpntGaugeUi::qCEntityCpntGaugeUi(qCEntityCpntGaugeUiSettings const& a_roSettings)
    : qIEntityCpnt(a_roSettings), m_roGaugeSettings(a_roSettings)
{
}

void qCEntityCpntGaugeUi::Link()
{
    qIEntityCpnt::Link();
    qCEntityCpntGaugeUiSettings const& r = m_roGaugeSettings;
    qCEntityCpntGameUi* const pGameUi = r.m_oGameUi.GetCpntT<qCEntityCpntGameUi>(*m_pEntity);
    // As with the picture, one id is tried as both gauge types, and either pointer may stay null.
    m_pGauge = qEntityCpntUiFindElementT<qCUIGauge>(pGameUi, r.m_sWindowId);
    m_pCircularGauge = qEntityCpntUiFindElementT<qCUICircularGauge>(pGameUi, r.m_sWindowId);
    m_oRatioListener.m_oOnChange = qCTCall1<qCEntityValueUnion const&>(this, &qCEntityCpntGaugeUi::_OnRatioValueChange);
    m_oRatioListener.Init(*m_pEntity, r.m_oRatioValue);
    // Reads m_fValue without looking at the value's type, so the ratio value has to remain a
    // float. Calling this after both lookups gives the gauge its first ratio before any change
    // arrives.
    _SetGaugeValue(m_oRatioListener.m_oValue.m_fValue);
}

void qCEntityCpntGaugeUi::Unlink()
{
    // Same order as in the other components: the callback is cleared before the listener is
    // destroyed, and the widget pointers are dropped before the base unlinks.
    m_oRatioListener.m_oOnChange = qCTCall1<qCEntityValueUnion const&>();
    m_oRatioListener.Destroy();
    m_pGauge = nullptr;
    m_pCircularGauge = nullptr;
    qIEntityCpnt::Unlink();
}

void qCEntityCpntGaugeUi::InternActivate()
{
    ShowIf(m_pGauge, true);
    ShowIf(m_pCircularGauge, true);
}

// Hiding leaves the listener running, so a gauge shown again already has the latest ratio.
void qCEntityCpntGaugeUi::InternDeactivate()
{
    ShowIf(m_pGauge, false);
    ShowIf(m_pCircularGauge, false);
}

void qCEntityCpntGaugeUi::_SetGaugeValue(float a_fRatio)
{
    // The two widget types keep the ratio in different members. It is written as it comes, without
    // a clamp: 0.25 sets m_fPrimary or m_fValue to 0.25.
    if (m_pGauge)
        m_pGauge->m_fPrimary = a_fRatio;
    if (m_pCircularGauge)
        m_pCircularGauge->m_fValue = a_fRatio;
}
