// The entity sector game object.
#include "Common/GameEntity/qEntitySectorGo.h"

#include "Common/GameEntity/qGameEntityCommon.h"
#include "Common/Math/qImDrawOpt.h"
#include "Common/Math/qImRenderer.h"
#include "Common/Math/qOBox3.h"
#include "Common/Reflection/qMetaMethod.h"
#include "Common/Serialization/qSerializer.h"

// Implements an on/off switch that reports each change of state to listeners through a signal,
// with an extent that is loaded after the placement and serves only for drawing and the bounding
// box. Registration resets the state silently, SetEnable signals changes after that, and GameStop
// signals a last false if the sector is still on.
qIMPLEMENT_CLASS(qCEntitySectorGo);

void qCEntitySectorGo::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 0));
    a_roMetaClass.SetLabel("Entity Sector"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/icon_component.png"_qs);
    qIGameObject::SetMetaClassCategory(a_roMetaClass, qGameEntity::GameEntityCategory());
    qTRegisterMethod(a_roMetaClass, &qCEntitySectorGo::Sc_IsEnabled, 8106, "Sc_IsEnabled"_qs)
        .SetIcon("Editor/Icon/icon_question_32.png"_qs);
    qTRegisterMethod(a_roMetaClass, &qCEntitySectorGo::Sc_IsDisabled, 8107, "Sc_IsDisabled"_qs)
        .SetIcon("Editor/Icon/icon_question_32.png"_qs);
    qTRegisterMethod(a_roMetaClass, &qCEntitySectorGo::Sc_SetEnabled, 8111, "Sc_SetEnabled"_qs)
        .SetIcon("Editor/Icon/16-arrow-right.png"_qs);
    qTRegisterMethod(a_roMetaClass, &qCEntitySectorGo::Sc_SetDisabled, 8112, "Sc_SetDisabled"_qs)
        .SetIcon("Editor/Icon/16-square-red.png"_qs);
}

bool qCEntitySectorGo::Serialize(qISerializer& a_roSerializer)
{
    // The && stops at the first failure, so the extent is not touched when the position part
    // fails.
    return qCPosRotGo::Serialize(a_roSerializer) && m_oExtent.Serialize(a_roSerializer, "");
}

void qCEntitySectorGo::OnGameRegister()
{
    qCPosRotGo::OnGameRegister();
    m_bEnabled = false;
}

void qCEntitySectorGo::GameStop()
{
    if (m_bEnabled)
    {
        // Cleared before the call, so a listener that asks IsEnabled already gets false, and one
        // that calls SetEnable(false) returns without a second signal.
        m_bEnabled = false;
        m_oOnEnable.Call(*this, false);
    }
    qCPosRotGo::GameStop();
}

void qCEntitySectorGo::SetEnable(bool a_bEnable)
{
    if (a_bEnable == m_bEnabled)
        return;
    m_bEnabled = a_bEnable;
    m_oOnEnable.Call(*this, a_bEnable);
}

void qCEntitySectorGo::DebugDraw(qCImRenderer const& a_roRenderer, qCDebugDrawInfo const& a_roInfo) const
{
    qCPosRotGo::DebugDraw(a_roRenderer, a_roInfo);
    qCMatrix4 m;
    m.SetOrientation(GetRot());
    m.SetRow(3, GetPos());
    m_oExtent.DebugDraw3d(a_roRenderer, m, qCImDrawOpt(m_bEnabled ? qColors::Orange : qColors::Gray));
}

void qCEntitySectorGo::GetWorldOBox(qCOBox3& a_roBox) const
{
    m_oExtent.ExtendBounding(a_roBox.m_b3Box);
    qCBox3& b = a_roBox.m_b3Box;
    // The negated comparisons also catch NaN bounds. One flat axis is enough: with min y = max y =
    // 2 the whole box is replaced, not just that axis.
    if (!(b.m_v3Min.m_fX < b.m_v3Max.m_fX) || !(b.m_v3Min.m_fY < b.m_v3Max.m_fY) || !(b.m_v3Min.m_fZ < b.m_v3Max.m_fZ))
    {
        b.m_v3Min = qCVec3(-0.5f, -0.5f, -0.5f);
        b.m_v3Max = qCVec3(0.5f, 0.5f, 0.5f);
    }
    bool const bStarted = IsGameStarted();
    a_roBox.m_m4Transform = qCMatrix4::Identity;
    // Until the game has started the initial placement is used, and afterwards the current one.
    a_roBox.m_m4Transform.SetOrientation(bStarted ? GetRot() : GetInitialRot());
    a_roBox.m_m4Transform.SetRow(3, bStarted ? GetPos() : GetInitialPos());
}
