// The 2D element animation object: reflection, stored form, publication.
#include "Common/Game/q2dElementAnimGo.h"

#include "Common/Engine/qGameObjectCategory.h"
#include "Common/Game/qLogicGoRegistration.h"
#include "Common/Reflection/qMetaAttribute.h"
#include "Common/Serialization/qSerializer.h"
#include "Common/Ui/q2dElementDesc.h"

qIMPLEMENT_CLASS(qC2dElementAnimGo);

void qC2dElementAnimGo::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 0));
    a_roMetaClass.SetLabel("2d Element Anim"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/anim-16.png"_qs);
    qIGameObject::SetMetaClassCategory(a_roMetaClass, qGameObjectMetaClassCategory::Ui());
    qC2dElementAnimGo const oSample;
    qTRegisterAttribute<qC2dElementAnim>(a_roMetaClass, 263912597, "m_oAnim"_qs, qLogicGoOffset(oSample, oSample.m_oAnim));
}

qC2dElementAnimGo::~qC2dElementAnimGo()
{
    if (m_bPublished)
        qC2dElementDesc::GrabAnimManager().Unregister2dElemAnim(m_oAnim);
}

bool qC2dElementAnimGo::Serialize(qISerializer& a_roSerializer)
{
    return qCGameObject::Serialize(a_roSerializer)
           && a_roSerializer.Serialize(static_cast<qISerializable&>(m_oAnim), nullptr);
}

void qC2dElementAnimGo::OnGameRegister()
{
    qCGameObject::OnGameRegister();
    m_oAnim.m_sName = m_sName;
    if (!m_bPublished)
        qC2dElementDesc::GrabAnimManager().Register2dElemAnim(m_oAnim);
    m_bPublished = true;
}

void qC2dElementAnimGo::OnGameUnregister()
{
    if (m_bPublished)
        qC2dElementDesc::GrabAnimManager().Unregister2dElemAnim(m_oAnim);
    m_bPublished = false;
    qCGameObject::OnGameUnregister();
}
