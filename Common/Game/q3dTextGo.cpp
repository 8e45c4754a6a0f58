// The 3D text object: stored form, script methods and placing its text.
#include "Common/Game/q3dTextGo.h"

#include "Common/Engine/qGame.h"
#include "Common/Engine/qGameObjectCategory.h"
#include "Common/Math/qOBox3.h"
#include "Common/Reflection/qMetaMethod.h"
#include "Common/Serialization/qSerializer.h"

// Places a text component in the world, with the object's own rotation or turned toward the
// camera. The current position and rotation start from the initial ones and can then be moved
// separately; UpdateTextTransform combines them into the component's matrix. A facing text is
// placed again by a scheduler step linked at registration, while a fixed one is placed at
// registration and by the setters.
qIMPLEMENT_CLASS(qC3dTextGo);

void qC3dTextGo::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("3d text"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/icon_3dtext.png"_qs);
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 1));
    qIGameObject::SetMetaClassCategory(a_roMetaClass, qGameObjectMetaClassCategory::Default());
    a_roMetaClass.SetFlag(qIMetaItem::c_uFlagOption2, true);
    qTRegisterMethod(a_roMetaClass, &qC3dTextGo::Sc_Show, 15157840, "Sc_Show"_qs);
    qTRegisterMethod(a_roMetaClass, &qC3dTextGo::Sc_Hide, 15157841, "Sc_Hide"_qs);
    qTRegisterMethod(a_roMetaClass, &qC3dTextGo::Sc_SetText, 15157842, "Sc_SetText"_qs, "Text"_qs);
}

qC3dTextGo::qC3dTextGo() : qIScheduleStep(0, "Schedule step"_qs)
{
    SetPriority(c_iStepPriority);
    AddExistingComponent(m_oText, "Text"_qs);
}

qC3dTextGo::~qC3dTextGo()
{
    // The step may still be linked if the object is destroyed without being unregistered, and the
    // scheduler must not keep a destroyed step.
    if (IsStepLinked())
        g_oMainScheduler.RemoveStep(*this);
    RemoveComponent(m_oText);
}

bool qC3dTextGo::Serialize(qISerializer& s)
{
    // Saving writes the current layout, minor 1; loading follows the minor stored with the data.
    unsigned int const uMinor = s.IsSaving() ? 1 : s.GetLoadedClassInfo(c_uClassId).m_uMinor;
    if (!qCPosRotGo::Serialize(s) || !s.Serialize(static_cast<qISerializable&>(m_oText), nullptr))
        return false;
    // Minor 0 has one more bool between the component and the face-camera flag. It must be read to
    // move past it, or it would be taken for the flag.
    if (uMinor == 0)
    {
        bool bDropped = false;
        if (!s.Serialize(bDropped, ""))
            return false;
    }
    return s.Serialize(m_bFaceCamera, "");
}

void qC3dTextGo::BuildShortName(qCTString<char>& a_rsOut) const
{
    qCTStr<char> const sText = m_oText.GetText();
    if (sText.GetLength() == 0)
    {
        qCPosRotGo::BuildShortName(a_rsOut);
        return;
    }
    // Emptied first because the loop appends to whatever the caller passed in.
    a_rsOut = qCTString<char>();
    for (unsigned int u = 0; u < sText.GetLength(); ++u)
        a_rsOut._AddChar(sText.m_sz[u] == '\n' ? ' ' : sText.m_sz[u]);
}

void qC3dTextGo::OnGameRegister()
{
    qCPosRotGo::OnGameRegister();
    m_v3CurPos = GetInitialPos();
    m_qCurRot = GetInitialRot();
    if (m_bFaceCamera)
    {
        // Guards against linking the step twice when registration is repeated. A facing text is
        // not placed here; its first step does that.
        if (!IsStepLinked())
            g_oMainScheduler.AddStep(*this);
    }
    else
        UpdateTextTransform();
}

void qC3dTextGo::OnGameUnregister()
{
    qCPosRotGo::OnGameUnregister();
    // Tests the link, not m_bFaceCamera, so a step linked at registration is removed even if the
    // flag has changed since.
    if (IsStepLinked())
        g_oMainScheduler.RemoveStep(*this);
}

void qC3dTextGo::GameStart()
{
    qCPosRotGo::GameStart();
    m_v3CurPos = GetInitialPos();
    m_qCurRot = GetInitialRot();
}

void qC3dTextGo::SetVisible(bool a_bVisible)
{
    qCPosRotGo::SetVisible(a_bVisible);
    m_oText.SetVisible(a_bVisible);
}

void qC3dTextGo::GetWorldOBox(qCOBox3& a_roBox) const { m_oText.GetWorldOBox(a_roBox); }

void qC3dTextGo::SetInitialPos(qCVec3 const& a_v)
{
    qCPosRotGo::SetInitialPos(a_v);
    m_v3CurPos = a_v;
    // A facing text picks up the new position at its next step.
    if (!m_bFaceCamera)
        UpdateTextTransform();
}

void qC3dTextGo::SetInitialRot(qCQuaternion const& a_q)
{
    qCPosRotGo::SetInitialRot(a_q);
    m_qCurRot = a_q;
    if (!m_bFaceCamera)
        UpdateTextTransform();
}

void qC3dTextGo::SetPos(qCVec3 const& a_v)
{
    m_v3CurPos = a_v;
    UpdateTextTransform();
}

void qC3dTextGo::SetRot(qCQuaternion const& a_q)
{
    m_qCurRot = a_q;
    UpdateTextTransform();
}

void qC3dTextGo::StepRun(qSTime const&) { UpdateTextTransform(); }

void qC3dTextGo::UpdateTextTransform()
{
    qCMatrix4 m;
    qIGame* const pGame = GetGame();
    // Without a game there is no camera to ask, so a facing text falls back to its own rotation.
    if (m_bFaceCamera && pGame)
        (pGame->m_bFreeCam ? pGame->GrabFreeCamera() : pGame->GrabCamera()).ComputeInvertedViewMatrix(m);
    else
    {
        m.SetRow(0, m_qCurRot.ComputeRight());
        m.SetRow(1, m_qCurRot.ComputeUp());
        m.SetRow(2, m_qCurRot.ComputeAt());
    }
    // Replaces the camera's position in the inverted view matrix and keeps its axes; otherwise a
    // facing text would sit at the camera.
    m.SetRow(3, m_v3CurPos);
    m_oText.SetMatrix(m);
}
