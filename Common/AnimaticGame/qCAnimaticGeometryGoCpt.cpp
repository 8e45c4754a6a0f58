// The animatic geometry component: registration, stored form and the
// per-frame update that keeps the player's cinematics and pose on the object.
#include "Common/AnimaticGame/qCAnimaticGeometryGoCpt.h"

#include "Common/Engine/qGameObject.h"
#include "Common/Engine/qGameScene.h"
#include "Common/Game/qLogicGoRegistration.h"
#include "Common/Kernel/qArrayScheduleStep.h"
#include "Common/Reflection/qMetaAttribute.h"
#include "Common/Render/q3dAnimGraphicObject.h"
#include "Common/Render/qSkeleton.h"
#include "Common/Resource/qResourceRef.h"
#include "Common/Serialization/qSerializer.h"

qIMPLEMENT_CLASS(qCAnimaticGeometryGoCpt);

namespace qAnimaticGeometryGoCptLocal
{
using tUpdateStep = qCTGameAtomArrayScheduleStep<qCAnimaticGeometryGoCpt, &qCAnimaticGeometryGoCpt::_GameUpdate,
                                                 qCAnimaticGeometryGoCpt::c_iUpdatePriority,
                                                 qCAnimaticGeometryGoCpt::c_uUpdateStepId, false>;
}   // namespace qAnimaticGeometryGoCptLocal

void qCAnimaticGeometryGoCpt::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Animatic geometry component"_qs);
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 1));
    a_roMetaClass.SetIcon("Editor/Icon/icon_geometry.png"_qs);
    // Leaves reflection without a copy constructor to call for this class.
    a_roMetaClass.m_pfCopyConstruct = nullptr;
    // A throwaway instance, needed only to measure the offset of m_oPlayer within the class.
    qCAnimaticGeometryGoCpt const o;
    qTRegisterAttribute<qCAnimaticsPlayer>(a_roMetaClass, 194887258, "m_oPlayer"_qs, qLogicGoOffset(o, o.m_oPlayer));
}

// Covers destruction without a GameStop, after which the scheduler would still hold a component
// that is gone.
qCAnimaticGeometryGoCpt::~qCAnimaticGeometryGoCpt()
{
    if (m_bInUpdateStep)
        _LeaveUpdateStep();
}

// The base's data comes before the player's, in both directions, so swapping the two would break
// stored levels.
bool qCAnimaticGeometryGoCpt::Serialize(qISerializer& a_roSerializer)
{
    return qCGoCptGeometry::Serialize(a_roSerializer) && a_roSerializer.Serialize(m_oPlayer, "");
}

bool qCAnimaticGeometryGoCpt::OnLoadingChangedClassHierarchy(qCSerializationChangeInfo& a_roInfo)
{
    if (qCGoCptGeometry::OnLoadingChangedClassHierarchy(a_roInfo))
        return true;
    // The animated geometry component once bore the same old name under its
    // own id: only data stored under this class's id is this class.
    return a_roInfo.m_uLoadedId == c_uClassId &&
           a_roInfo.HandleClassNameChange("qCGoCptGeometryAnm"_qs, "qCAnimaticGeometryGoCpt"_qs);
}

// The base registers first. The player then gets its scene and level, a null level if there is no
// owner, before the set loads. The blend node takes its skeleton from the graphic object, so
// geometry that is not animated leaves it unset.
void qCAnimaticGeometryGoCpt::OnGameRegister()
{
    qCGoCptGeometry::OnGameRegister();
    qCGameObject* const pOwner = GetOwnerGo();
    m_oPlayer.SetCinematicContext(GetScene(), pOwner ? pOwner->GetLevel() : nullptr);
    m_oPlayer.m_oAnimaticSet.Load(qCRscRequest::Default);
    if (qCAnimGraphic3dObject* const pObject = GrabAnim3dObject())
        m_oPlayer.m_oAnimaticNode.m_oBlendNode.SetSkeleton(pObject->m_pSkeleton);
}

// Undoes OnGameRegister backwards: the set is unloaded while its context still stands, and the
// base goes last.
void qCAnimaticGeometryGoCpt::OnGameUnregister()
{
    m_oPlayer.m_oAnimaticSet.Unload();
    m_oPlayer.m_oAnimaticSet.ClearCinematicContext();
    qCGoCptGeometry::OnGameUnregister();
}

void qCAnimaticGeometryGoCpt::GameStart()
{
    using namespace qAnimaticGeometryGoCptLocal;
    qCGoCptGeometry::GameStart();
    // Geometry that is not animated never joins the scheduler, and the flag keeps a second start
    // from registering twice.
    if (!IsAnimated() || m_bInUpdateStep)
        return;
    if (qCGameScene* const pScene = GetScene())
    {
        tUpdateStep::RegisterToSchedulerT(pScene->GrabScheduler(), *this, "Update animatic geometry"_qs,
                                          tUpdateStep::c_iPriority, tUpdateStep::c_uId, tUpdateStep::c_bParallel);
        m_bInUpdateStep = true;
    }
}

void qCAnimaticGeometryGoCpt::GameStop()
{
    if (m_bInUpdateStep)
        _LeaveUpdateStep();
    qCGoCptGeometry::GameStop();
}

void qCAnimaticGeometryGoCpt::_LeaveUpdateStep()
{
    using namespace qAnimaticGeometryGoCptLocal;
    // Priority, id and parallel flag have to be the ones GameStart registered with. With no scene
    // there is nothing to leave, but the flag is cleared all the same.
    if (qCGameScene* const pScene = GetScene())
        tUpdateStep::UnregisterFromScheduler(pScene->GrabScheduler(), *this, tUpdateStep::c_iPriority, tUpdateStep::c_uId,
                                             tUpdateStep::c_bParallel);
    m_bInUpdateStep = false;
}

qCAnimGraphic3dObject* qCAnimaticGeometryGoCpt::GrabAnim3dObject()
{
    // IsAnimated() is what makes the cast valid, so callers must expect null for other geometry.
    return IsAnimated() ? static_cast<qCAnimGraphic3dObject*>(GetGraphic3dObject()) : nullptr;
}

qCAnimGraphic3dObject const* qCAnimaticGeometryGoCpt::GetAnim3dObject() const
{
    return IsAnimated() ? static_cast<qCAnimGraphic3dObject const*>(GetGraphic3dObject()) : nullptr;
}

// Places the cinematic context at the owner before the player advances, so blocs started in this
// frame see the current position. Without an owner the old context stays and time still moves on.
void qCAnimaticGeometryGoCpt::_GameUpdate(qSTime const& a_roTime)
{
    if (!IsAnimated())
        return;
    if (qCGameObject const* const pOwner = GetOwnerGo())
    {
        qCMatrix4 m;
        m.SetOrientation(pOwner->GetRot());
        m.SetRow(3, pOwner->GetPos());
        m_oPlayer.UpdateCinematicContext(m);
    }
    m_oPlayer.Update(a_roTime);
    // With the flag off, the timeline and its events go on but the drawn pose stays as it was.
    if (m_bUpdateWorldPose)
        _UpdateWorldPose();
}

// Blends into the local pose, then carries it through the skeleton into the world pose, which the
// object is given to draw. Without an object or a loaded skeleton nothing is computed.
void qCAnimaticGeometryGoCpt::_UpdateWorldPose()
{
    qCAnimGraphic3dObject* const pObject = GrabAnim3dObject();
    if (!pObject || !pObject->m_pSkeleton.Get())
        return;
    m_oPlayer.m_oAnimaticNode.m_oBlendNode.Compute(m_oLocalPose);
    m_oLocalPose.ComputeWorldPose(m_oWorldPose, *pObject->m_pSkeleton.Get());
    // An empty result is not pushed, so the object keeps the pose it had.
    if (m_oWorldPose.m_vMatrices.GetLength() > 0)
        pObject->UpdateManualWorldPose(m_oWorldPose);
}
