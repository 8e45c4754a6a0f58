// The edition note: stored form, label, text placement and its camera step.
#include "Common/Game/qEditionNoteGo.h"

#include "Common/Engine/qGame.h"
#include "Common/Engine/qGameObjectCategory.h"
#include "Common/Math/qOBox3.h"
#include "Common/Reflection/qMetaAttribute.h"
#include "Common/Serialization/qSerializer.h"

// Keeps a 3D text component placed on its note. Registration and each change of the initial
// placement recompute one matrix and hand it to the text; a note that faces the camera also
// repeats this from a scheduler step. That step is linked at registration and taken out at
// unregistration, or by the destructor at the latest.
qIMPLEMENT_CLASS(qCEditionNoteGo);

namespace qEditionNoteLocal
{
template <class M>
unsigned long Offset(qCEditionNoteGo const& a_ro, M const& a_rMember)
{
    // The byte distance counts from the start of the note itself, not from one of its two bases.
    return static_cast<unsigned long>(reinterpret_cast<char const*>(&a_rMember) - reinterpret_cast<char const*>(&a_ro));
}
}   // namespace qEditionNoteLocal

void qCEditionNoteGo::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    using namespace qEditionNoteLocal;
    a_roMetaClass.SetLabel("Edition note"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/icon_3dtext.png"_qs);
    qIGameObject::SetMetaClassCategory(a_roMetaClass, qGameObjectMetaClassCategory::Build());
    // The sample exists only to measure offsets. It runs the full constructor in the middle of
    // registration, so the constructor must not depend on the attributes added below.
    qCEditionNoteGo const oSample;
    qTRegisterAttribute<qCTString<char>>(a_roMetaClass, 105202596, "m_sUrl"_qs, Offset(oSample, oSample.m_sUrl));
    qTRegisterAttribute<qCTString<char>>(a_roMetaClass, 105202597, "m_sDescription"_qs, Offset(oSample, oSample.m_sDescription));
    qTRegisterAttribute<bool>(a_roMetaClass, 105202595, "m_b3dTextVisible"_qs, Offset(oSample, oSample.m_b3dTextVisible));
}

qCEditionNoteGo::qCEditionNoteGo() : qIScheduleStep(0, qCTStr<char>())
{
    SetPriority(c_iStepPriority);
    AddExistingComponent(m_o3dText, "3D Text"_qs);
}

qCEditionNoteGo::~qCEditionNoteGo()
{
    // A note destroyed while still registered would otherwise leave a dead node in the scheduler's
    // list.
    if (IsStepLinked())
        g_oMainScheduler.RemoveStep(*this);
    RemoveComponent(m_o3dText);
}

bool qCEditionNoteGo::Serialize(qISerializer& a_roSerializer)
{
    // Saving and loading share this chain, so its order is the stored layout. The first failure
    // ends it and leaves the later fields untouched.
    return qCExtentGo::Serialize(a_roSerializer) && a_roSerializer.Serialize(static_cast<qISerializable&>(m_o3dText), nullptr) &&
           a_roSerializer.Serialize(m_b3dTextVisible, "") && a_roSerializer.Serialize(m_bFaceCamera, "") &&
           a_roSerializer.Serialize(m_sUrl, "") && a_roSerializer.Serialize(m_sDescription, "");
}

void qCEditionNoteGo::BuildShortName(qCTString<char>& a_rsOut) const
{
    qCTStr<char> const sText = m_o3dText.GetText();
    if (sText.GetLength() == 0)
    {
        qCExtentGo::BuildShortName(a_rsOut);
        return;
    }
    // Cleared first because the characters are appended one by one.
    a_rsOut = qCTString<char>();
    for (unsigned int u = 0; u < sText.GetLength(); ++u)
        a_rsOut._AddChar(sText.m_sz[u] == '\n' ? ' ' : sText.m_sz[u]);
}

void qCEditionNoteGo::OnGameRegister()
{
    qCExtentGo::OnGameRegister();
    _UpdateTextTransform();
    // The scheduler looks at the flag only here: setting it on a registered note does not link the
    // step until the next registration.
    if (m_bFaceCamera && !IsStepLinked())
        g_oMainScheduler.AddStep(*this);
}

void qCEditionNoteGo::OnGameUnregister()
{
    qCExtentGo::OnGameUnregister();
    // Tests the link and not m_bFaceCamera, so a note whose flag was cleared after registration
    // still leaves the scheduler.
    if (IsStepLinked())
        g_oMainScheduler.RemoveStep(*this);
}

void qCEditionNoteGo::SetVisible(bool a_bVisible)
{
    qCExtentGo::SetVisible(a_bVisible);
    m_o3dText.SetVisible(a_bVisible);
}

void qCEditionNoteGo::GetWorldOBox(qCOBox3& a_roBox) const { m_o3dText.GetWorldOBox(a_roBox); }

void qCEditionNoteGo::SetInitialPos(qCVec3 const& a_v)
{
    qCExtentGo::SetInitialPos(a_v);
    _UpdateTextTransform();
}

void qCEditionNoteGo::SetInitialRot(qCQuaternion const& a_q)
{
    qCExtentGo::SetInitialRot(a_q);
    _UpdateTextTransform();
}

void qCEditionNoteGo::StepRun(qSTime const&) { _UpdateTextTransform(); }

qCMatrix4 qCEditionNoteGo::_ComputeTextMatrix() const
{
    qCVec3 const p = GetPos();
    qCQuaternion const q = GetRot();
    qCMatrix4 m;
    if (m_bFaceCamera)
    {
        if (qIGame* const pGame = GetGame())
            (pGame->m_bFreeCam ? pGame->GrabFreeCamera() : pGame->GrabCamera()).ComputeInvertedViewMatrix(m);
    }
    else
    {
        m.SetRow(0, q.ComputeRight());
        m.SetRow(1, q.ComputeUp());
        m.SetRow(2, q.ComputeAt());
    }
    // Written last on purpose: the inverted view matrix also carries the camera's own position in
    // this row, and the note wants only its axes.
    m.SetRow(3, p);
    return m;
}
