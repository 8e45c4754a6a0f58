// The line-of-sight occluder component and its settings.
#include "Common/GameEntity/qEntityCpntLosOccluder.h"

#include <cmath>

#include "Common/GameEntity/qEntity.h"
#include "Common/GameEntity/qEntityCpntGpn.h"
#include "Common/GameEntity/qEntityCpntLineOfSight.h"
#include "Common/GameEntity/qGameEntityCommon.h"
#include "Common/Reflection/qIcons.h"
#include "Common/Serialization/qSerializer.h"

// Builds a 2D outline from the shape settings and keeps it in the scene's line-of-sight tree at
// the place of the entity. The settings own the outline and rebuild it on registration, which must
// come before a component's Init hands it to its occluder. Link sets up the locator that the
// placement is computed from. Activation places the occluder and joins the tree, steps move it if
// it is dynamic, and deactivation takes it out.
qIMPLEMENT_CLASS(qCEntityCpntLosOccluderSettings);
qIMPLEMENT_CLASS(qCEntityCpntLosOccluder);

qCTStr<char> qSLosOccluderShape::GetLabel(unsigned int a_uValue)
{
    if (a_uValue == Circle)
        return "Circle"_qs;
    return a_uValue == Rectangle ? "Rectangle"_qs : qCTStr<char>();
}

// ----------------------------------------------------------------- settings

void qCEntityCpntLosOccluderSettings::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 1));
    a_roMetaClass.SetLabel("Line of sight Occluder"_qs);
    a_roMetaClass.SetIcon(qIcons::Eye);
}

qCEntityCpntLosOccluderSettings::qCEntityCpntLosOccluderSettings()
{
    m_oLocator.SetOwner(this);
    UpdateMesh();
}

bool qCEntityCpntLosOccluderSettings::Serialize(qISerializer& a_roSerializer)
{
    qISerializer& s = a_roSerializer;
    unsigned int const u =
        qEntityCpntStoredMinor(s, c_uClassId, qCTRegisterClass<qCEntityCpntLosOccluderSettings>::ms_pMetaClass);
    if (!qIEntityCpntSettings::Serialize(s))
        return false;
    // Data of minor 0 has no dynamic flag: it keeps its default, false. Reading it anyway would
    // shift the fields that follow.
    if (u >= 1 && !s.Serialize(m_bDynamic, ""))
        return false;
    return s.Serialize(m_eShape, "") && s.Serialize(m_fCircleRadius, "") && s.Serialize(m_uCircleSegments, "")
           && m_v2RectangleSize.Serialize(s, "") && s.Serialize(m_oLocator, "");
}

qIEntityCpnt* qCEntityCpntLosOccluderSettings::NewCpnt() const { return new qCEntityCpntLosOccluder(*this); }

void qCEntityCpntLosOccluderSettings::OnGameRegister(qCEntitySettings& a_roSettings)
{
    qIEntityCpntSettings::OnGameRegister(a_roSettings);
    // Serialize does not carry the outline, so after a load it still matches the constructor's
    // defaults until it is rebuilt here.
    UpdateMesh();
}

void qCEntityCpntLosOccluderSettings::UpdateMesh()
{
    // The outline is built more than once, in the constructor and at registration; without
    // clearing, the edges would add up.
    m_oEdgeMesh.ClearContent();
    if (m_eShape == qSLosOccluderShape::Rectangle)
        m_oEdgeMesh.AddRec(m_v2RectangleSize);
    else if (m_eShape == qSLosOccluderShape::Circle)
        m_oEdgeMesh.AddCircle(qCVec2(0.0f, 0.0f), m_fCircleRadius, m_uCircleSegments);
}

// ---------------------------------------------------------------- component

void qCEntityCpntLosOccluder::StaticConstructor(qCMetaClass& a_roMetaClass) { qRefuseReflectedConstruction(a_roMetaClass); }

qCEntityCpntLosOccluder::qCEntityCpntLosOccluder(qCEntityCpntLosOccluderSettings const& a_roSettings)
    : qIEntityCpnt(a_roSettings), m_roOccluderSettings(a_roSettings)
{
}

void qCEntityCpntLosOccluder::Init(qCEntity& a_roEntity)
{
    qIEntityCpnt::Init(a_roEntity);
    m_oOccluder.Set2dEdgeMesh(m_roOccluderSettings.m_oEdgeMesh);
}

void qCEntityCpntLosOccluder::Destroy()
{
    m_oOccluder.ClearAllNode();
    qIEntityCpnt::Destroy();
}

void qCEntityCpntLosOccluder::Link()
{
    qIEntityCpnt::Link();
    m_roOccluderSettings.m_oLocator.SetupLocator(*m_pEntity, m_oWorldLocator);
}

void qCEntityCpntLosOccluder::Unlink()
{
    m_oWorldLocator.Destroy();
    qIEntityCpnt::Unlink();
}

void qCEntityCpntLosOccluder::_ComputeMatrix2(qCMatrix2& a_roOut) const
{
    qCMatrix4 m;
    qComputeCpntWorldMatrix(m_oWorldLocator, m_bLinked, m_pEntity, m);
    // Row 2 is the world Z axis, the facing. Its X and Z alone give the angle, which drops pitch.
    qCVec3 const vT = m.GetTranslation(), vZ = m.GetRow(2);
    float a;
    // With Z near zero the sign of X picks a quarter turn. A facing straight up, with X at 0,
    // counts as +X.
    if (std::fabs(vZ.m_fZ) < 0.000001f)
        a = vZ.m_fX >= 0.0f ? 1.57079633f : -1.57079633f;
    else
        a = std::atan2(vZ.m_fX, vZ.m_fZ);
    float const c = std::cos(a), s = std::sin(a);
    // The rows are where local X and local Y land. Facing +X, the angle is a quarter turn, c is 0
    // and s is 1: local Y lands on (1, 0), along the facing, and local X on (0, -1).
    a_roOut = qCMatrix2(c, -s, s, c, vT.m_fX, vT.m_fZ);
}

void qCEntityCpntLosOccluder::InternActivate()
{
    if (qCLosSceneContext* const p = qCLosSceneContext::FindInScene(m_pEntity ? m_pEntity->m_pScene : nullptr))
    {
        qCMatrix2 o;
        _ComputeMatrix2(o);
        // The place is set before joining the tree. A static occluder gets no later update, so
        // this placement stands until the next activation.
        m_oOccluder.SetMatrix(o);
        m_oOccluder.AddToOccluderNodeTree(p->m_oOccluderNodeTree);
        m_oOccluder.UpdateOccluder();
    }
    if (m_roOccluderSettings.m_bDynamic)
    {
        ConnectToStepUpdate(c_iStepPriority);
        // Remembers that the step was joined, so deactivation stays right even if the shared
        // m_bDynamic changes in between.
        m_bStepJoined = true;
    }
}

void qCEntityCpntLosOccluder::StepUpdate(qSTime const&)
{
    qCMatrix2 o;
    _ComputeMatrix2(o);
    m_oOccluder.SetMatrix(o);
    m_oOccluder.UpdateOccluder();
}

void qCEntityCpntLosOccluder::InternDeactivate()
{
    // The step is left before the tree, so that no update follows the removal.
    if (m_bStepJoined)
    {
        DisconnectToStepUpdate(c_iStepPriority);
        m_bStepJoined = false;
    }
    if (qCLosSceneContext* const p = qCLosSceneContext::FindInScene(m_pEntity ? m_pEntity->m_pScene : nullptr))
        m_oOccluder.RemoveToOccluderNodeTree(p->m_oOccluderNodeTree);
}
