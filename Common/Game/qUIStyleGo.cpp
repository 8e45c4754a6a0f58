// UI style objects: their reflection, stored form and publication.
#include "Common/Game/qUIStyleGo.h"

#include "Common/Engine/qGameObjectCategory.h"
#include "Common/Game/qLogicGoRegistration.h"
#include "Common/Reflection/qMetaAttribute.h"
#include "Common/Reflection/qMetaProperty.h"

// Each concrete object holds its style as a member and points the base's m_pStyle at it in its
// constructor, so the base code can store, publish and withdraw a style without knowing its type.
// OnGameRegister names the style and lends its address to the style manager; OnGameUnregister or
// the concrete destructor takes it back. m_bStylePublished records whether the manager holds that
// address, which keeps publishing and withdrawing in pairs.
qIMPLEMENT_CLASS(qIUIStyleGo);
qIMPLEMENT_CLASS(qCUITextStyleGo);
qIMPLEMENT_CLASS(qCUISplitPictureStyleGo);
qIMPLEMENT_CLASS(qCUISplitScrollBarStyleGo);
qIMPLEMENT_CLASS(qCUIGameButtonStyleGo);

namespace qUIStyleGoMeta
{
void Concrete(qCMetaClass& a_roMetaClass, qCTStr<char> const& a_rsLabel)
{
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 0));
    a_roMetaClass.SetLabel(a_rsLabel);
    a_roMetaClass.SetIcon("Editor/Icon/icon-duplicate.png"_qs);
    qIGameObject::SetMetaClassCategory(a_roMetaClass, qGameObjectMetaClassCategory::Ui());
}
} // namespace qUIStyleGoMeta

void qIUIStyleGo::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 0));
    a_roMetaClass.SetLabel("Ui Style"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/icon-duplicate.png"_qs);
    // The base is abstract: the offset is taken inside a concrete sample.
    qCUITextStyleGo const oSample;
    // The parameters belong to the base, so their offset is measured from the base part of the
    // sample and holds for each concrete class.
    qIUIStyleGo const& roBase = oSample;
    qTRegisterAttribute<qC2dElementEditionParam>(a_roMetaClass, 1489078, "m_oEditionParam"_qs,
                                                 qLogicGoOffset(roBase, roBase.m_oEditionParam))
        .SetLabel("Edition Param"_qs);
    // The setter is empty, so edits reach the style only through the pointer that the getter
    // returns.
    _qRegisterAccessorProperty<qIUIStyleGo>(a_roMetaClass, 1489278, "Ui_GetStyle/Ui_SetStyle"_qs,
                                            &qIUIStyleGo::Ui_GetStyle, &qIUIStyleGo::Ui_SetStyle)
        .SetLabel("Settings"_qs);
}

void qCUITextStyleGo::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    qUIStyleGoMeta::Concrete(a_roMetaClass, "Ui Text Style"_qs);
}

void qCUISplitPictureStyleGo::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    qUIStyleGoMeta::Concrete(a_roMetaClass, "Ui SplitPicture Style"_qs);
}

void qCUISplitScrollBarStyleGo::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    qUIStyleGoMeta::Concrete(a_roMetaClass, "Ui Scrollbar Style"_qs);
}

void qCUIGameButtonStyleGo::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    qUIStyleGoMeta::Concrete(a_roMetaClass, "Ui Button Style"_qs);
}

// A pure virtual destructor still needs a body, because the derived destructors call it. The
// concrete style member is already gone by then, which is why withdrawal is left to those
// destructors.
qIUIStyleGo::~qIUIStyleGo() = default;

bool qIUIStyleGo::Serialize(qISerializer& a_roSerializer)
{
    return qCGameObject::Serialize(a_roSerializer) &&
           a_roSerializer.Serialize(static_cast<qISerializable&>(m_oEditionParam), nullptr);
}

bool qIUIStyleGo::_SerializeWithStyle(qISerializer& a_roSerializer)
{
    // The qualified call matters: the concrete Serialize overrides call this method, so a virtual
    // call would recurse without end. m_pStyle is used unchecked and must have been set by the
    // concrete constructor.
    return qIUIStyleGo::Serialize(a_roSerializer) &&
           a_roSerializer.Serialize(static_cast<qISerializable&>(*m_pStyle), nullptr);
}

void qIUIStyleGo::OnGameRegister()
{
    qCGameObject::OnGameRegister();
    if (!m_pStyle)
        return;
    // Registered again without leaving: published once, or the manager would
    // keep a second pointer to a style that goes with the object.
    _LeaveManager();
    // The name is copied only here, so a later rename shows in the manager only after another
    // registration.
    m_pStyle->m_sName = m_sName;
    qC2dElementStyleMgr::GrabStyleManager().Register2dElemStyle(*m_pStyle);
    m_bStylePublished = true;
    m_pStyle->OnGameRegister();
}

void qIUIStyleGo::OnGameUnregister()
{
    if (m_pStyle && m_bStylePublished)
    {
        // Undoes registration in reverse: the style first, the game object last. Clearing the flag
        // keeps the destructor from withdrawing the style a second time.
        m_pStyle->OnGameUnregister();
        qC2dElementStyleMgr::GrabStyleManager().Unregister2dElemStyle(*m_pStyle);
        m_bStylePublished = false;
    }
    qCGameObject::OnGameUnregister();
}

void qIUIStyleGo::_LeaveManager()
{
    // Runs while the concrete style still exists: the manager must not keep it.
    if (!m_pStyle || !m_bStylePublished)
        return;
    m_pStyle->OnGameUnregister();
    qC2dElementStyleMgr::GrabStyleManager().Unregister2dElemStyle(*m_pStyle);
    m_bStylePublished = false;
}
