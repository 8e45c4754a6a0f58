// The geometry components' registrations and stored forms.
#include "Common/Game/qGoCptGeometry.h"

#include <cmath>

#include "Common/Engine/qEngine.h"
#include "Common/Engine/qGameObject.h"
#include "Common/Engine/qGameReport.h"
#include "Common/Engine/qGameScene.h"
#include "Common/Kernel/qArrayScheduleStep.h"
#include "Common/Kernel/qFilePath.h"
#include "Common/Kernel/qStringFormat.h"
#include "Common/Math/qDebugDrawFlags.h"
#include "Common/Math/qImDrawOpt.h"
#include "Common/Math/qImRenderer.h"
#include "Common/Math/qPlane.h"
#include "Common/Math/qTriangleMesh.h"
#include "Common/Reflection/qIcons.h"
#include "Common/Render/q3dAnimGraphicObject.h"
#include "Common/Render/q3dGraphNode.h"
#include "Common/Render/q3dObject.h"
#include "Common/Render/qGfxId.h"
#include "Common/Render/qGfxView.h"
#include "Common/Render/qMaterial.h"
#include "Common/Render/qMesh.h"
#include "Common/Render/qMeshBuffer.h"
#include "Common/Render/qRenderPipeline.h"
#include "Common/Render/qRenderWindow.h"
#include "Common/Render/qSceneGraph.h"
#include "Common/Render/qShaderParam.h"
#include "Common/Render/qShaderParamSet.h"
#include "Common/Serialization/qSerializer.h"
#include "Common/Serialization/qValueSerialization.h"

// Puts one geometry resource into the scene graph and keeps its look, placement and stored form.
// Registration loads the geometry and materials, builds the node and 3D object, then hands the
// object pointers into the component's own override array. Most setters store a value and forward
// it when a node exists, so a value set early is applied once the node is built. Translation and
// rotation live on the node alone. The geometry queries work from the loaded meshes and the node's
// world matrix, and serialization reads each older minor version by its own branch.
qIMPLEMENT_CLASS(qCGoCptGeometry);
qIMPLEMENT_CLASS(qCGoCptGeometryAnim);

void qCGoCptGeometry::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Geometry component"_qs);
    // Minor 13 must stay equal to the number Serialize assumes when saving; a new stored item
    // needs both raised together and a new branch for loading.
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 13));
    a_roMetaClass.SetIcon(qIcons::Geometry);
    // The class deletes its copy constructor, so the meta class is given none to call.
    a_roMetaClass.m_pfCopyConstruct = nullptr;
}

void qCGoCptGeometryAnim::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Geometry animated component"_qs);
    // Minor 1 is the version from which this class's own Serialize stores m_bFlag; it counts
    // separately from the base class's minor.
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 1));
    a_roMetaClass.SetIcon(qIcons::Geometry);
}

qCGoCptGeometry::~qCGoCptGeometry()
{
    // The scheduler entry refers to this object, so it has to go before the object does.
    if (m_bInSlidingUvStep)
        _LeaveSlidingUvStep();
    // Done in the destructor's body, while m_aoMatOverrides still exists: the 3D object's slots
    // hold raw pointers into that array.
    _DestroyNode();
}

unsigned int qCGoCptGeometry::GetMeshCount() const
{
    qCGeometry const* const p = m_rrGeometry.GetResource();
    return p ? p->GetMeshCount() : 0;
}

// Entry i is sub-mesh i of the loaded geometry. The pointers are plain ones taken from the
// geometry's own references, so they give the caller no ownership.
qCTVector<qCMesh*> qCGoCptGeometry::GetMeshes() const
{
    qCTVector<qCMesh*> vpOut;
    if (qCGeometry const* const pGeometry = m_rrGeometry.GetResource())
        for (unsigned int u = 0; u < pGeometry->m_vpMeshes.GetLength(); ++u)
            vpOut.AddParam(pGeometry->m_vpMeshes[u].Get());
    return vpOut;
}

// ------------------------------------------------------------ registration

void qCGoCptGeometry::OnGameRegister()
{
    qCGoComponent::OnGameRegister();
    // Done before the test for an empty geometry, so that OnGameUnregister, which looks only at
    // the same flag, always has a matching registration to undo.
    if (m_bFollowGoTransform)
        _RegisterTransformCallbacks(true);
    if (m_rrGeometry.IsEmpty())
        return;
    m_rrGeometry.Load(&qCRscRequest::Default);
    unsigned int const uMeshes = GetMeshCount();
    // A file that is not found keeps the stored list: the level's material
    // choices would otherwise be lost at the next save.
    qCGeometry const* const pGeometry = m_rrGeometry.GetResource();
    // With a geometry really found, the list gets exactly one entry per sub-mesh: five stored
    // entries on a three-mesh geometry are cut to three, and one entry is extended to three.
    if (pGeometry && !pGeometry->m_bDefaultLoaded)
        m_vrrMaterials.SetLength(uMeshes, true);
    // Both bounds are needed, as a list kept for a geometry that was not found may be shorter or
    // longer than the mesh count.
    for (unsigned int u = 0; u < uMeshes && u < m_vrrMaterials.GetLength(); ++u)
        if (!m_vrrMaterials[u].IsEmpty())
            m_vrrMaterials[u].Load(&qCRscRequest::DefaultMaterial);
    // The order matters: the materials are loaded above, this call makes the 3D object,
    // ApplyOverrideToMaterial returns at once without that object, and the placement below is
    // dropped without a node.
    _HandleGeometryLoad();
    ApplyOverrideToMaterial();
    if (qCGameObject const* const pOwner = GetOwnerGo())
    {
        SetTranslation(pOwner->GetInitialPos());
        SetRotation(pOwner->GetInitialRot());
    }
}

// Builds the node and 3D object from the loaded geometry and copies the stored state onto them.
// Without a geometry, meshes or a scene it leaves the component without a node, which the other
// methods accept.
void qCGoCptGeometry::_HandleGeometryLoad()
{
    qCGeometry* const pGeometry = m_rrGeometry.GetResource();
    qCGameScene* const pScene = GetScene();
    // The test on m_pNode keeps a second call from replacing, and so leaking, a node already
    // built.
    if (!pGeometry || pGeometry->GetMeshCount() == 0 || !pScene || m_pNode)
        return;
    qCSkeleton const* const pSkeleton = pGeometry->m_pSkeleton.Get();
    // The data decides, not the component's class: a skeleton with at least one bone gives the
    // animated object, even for a plain geometry component.
    m_bAnimated = pSkeleton && pSkeleton->GetBoneCount() > 0;
    m_pGraphic = m_bAnimated ? new qCAnimGraphic3dObject() : new qCGraphic3dObject();
    m_pNode = new qCBasic3dGraphNode();
    pScene->GrabSceneGraph().GrabRootNode().AttachChild(*m_pNode);
    if (!(m_pNode->m_vScale == m_vScale))
        m_pNode->SetScale(m_vScale);
    m_pGraphic->SetGeometry(m_rrGeometry.m_ptrResource);
    m_pNode->AttachObject(*m_pGraphic);
    m_bGraphicReady = true;
    // Setters called while there was no node only stored their value; these four lines bring the
    // new node up to date.
    m_pNode->SetVisible(m_bVisible);
    m_pNode->SetFlag(qI3dGraphNode::FlagSelfIlluminated, m_bSelfIllum);
    m_pNode->SetFlag(qI3dGraphNode::FlagCastsShadow, m_bCastsShadow);
    m_pNode->SetFlag(qI3dGraphNode::FlagReceivesShadow, m_bReceivesShadow);
}

// Undoes _HandleGeometryLoad, and does nothing when called again. Without a node it also leaves
// m_pGraphic alone, because such an object was handed in and belongs to someone else.
void qCGoCptGeometry::_DestroyNode()
{
    if (!m_pNode)
        return;
    // Only a built 3D object is ours; it exists with the node.
    if (m_pGraphic)
    {
        // The node must let go of the object before the object is deleted, or it would hold a
        // dangling pointer.
        m_pNode->DetachObject(*m_pGraphic);
        delete m_pGraphic;
        m_pGraphic = nullptr;
    }
    m_pNode->DetachFromParent();
    delete m_pNode;
    m_pNode = nullptr;
    m_bGraphicReady = false;
}

// Takes apart what OnGameRegister set up. The stored references remain, only their loaded
// resources are released, and the base class goes last because it went first at registration.
void qCGoCptGeometry::OnGameUnregister()
{
    _DestroyNode();
    m_rrGeometry.Unload();
    m_bAnimated = false;
    // The UvSlide parameter is kept in override 0, but the step is left; ApplyOverrideToMaterial
    // joins it again at the next registration.
    if (m_bInSlidingUvStep)
        _LeaveSlidingUvStep();
    for (unsigned int u = 0; u < m_vrrMaterials.GetLength(); ++u)
        m_vrrMaterials[u].Unload();
    if (m_bFollowGoTransform)
        _RegisterTransformCallbacks(false);
    qCGoComponent::OnGameUnregister();
}

void qCGoCptGeometry::_RegisterTransformCallbacks(bool a_bRegister)
{
    // The casts turn this class's methods into base-class member pointers, which is valid only
    // because they are then called on an object that really is a qCGoCptGeometry. One function
    // adds and removes, so both directions name the same pair.
    _RegisterGoTransformChangedCallbacks(
        static_cast<void (qCGoComponent::*)(unsigned int)>(&qCGoCptGeometry::_OnGoInitTransformChanged),
        static_cast<void (qCGoComponent::*)(unsigned int)>(&qCGoCptGeometry::_OnGoCurTransformChanged), a_bRegister);
}

// Runs when the owner's initial transform changes. The change bits are ignored: position and
// rotation are both copied, and the setters drop whichever is equal.
void qCGoCptGeometry::_OnGoInitTransformChanged(unsigned int)
{
    if (qCGameObject const* const pOwner = GetOwnerGo())
    {
        SetTranslation(pOwner->GetInitialPos());
        SetRotation(pOwner->GetInitialRot());
    }
}

// Same as the initial-transform callback but with the current transform. Both write to the same
// node, so the latest call decides where it stands.
void qCGoCptGeometry::_OnGoCurTransformChanged(unsigned int)
{
    if (qCGameObject const* const pOwner = GetOwnerGo())
    {
        SetTranslation(pOwner->GetPos());
        SetRotation(pOwner->GetRot());
    }
}

void qCGoCptGeometry::SetFollowGoTransform(bool a_b)
{
    // Without this return, setting true twice while registered would register the callbacks twice.
    if (a_b == m_bFollowGoTransform)
        return;
    m_bFollowGoTransform = a_b;
    // Before registration the flag is only stored; OnGameRegister reads it and adds the callbacks
    // then.
    if (IsGameRegistered())
        _RegisterTransformCallbacks(a_b);
}

// -------------------------------------------------------------- appearance

void qCGoCptGeometry::SetVisible(bool a_bVisible)
{
    if (a_bVisible == m_bVisible)
        return;
    m_bVisible = a_bVisible;
    if (m_pNode)
        m_pNode->SetVisible(a_bVisible);
}

void qCGoCptGeometry::SetCastsShadow(bool a_b)
{
    m_bCastsShadow = a_b;
    // The wish is stored in either case, but the node is touched only when its flag really
    // differs.
    if (m_pNode && m_pNode->HasFlag(qI3dGraphNode::FlagCastsShadow) != a_b)
        m_pNode->SetFlag(qI3dGraphNode::FlagCastsShadow, a_b);
}

void qCGoCptGeometry::SetReceivesShadow(bool a_b)
{
    m_bReceivesShadow = a_b;
    if (m_pNode && m_pNode->HasFlag(qI3dGraphNode::FlagReceivesShadow) != a_b)
        m_pNode->SetFlag(qI3dGraphNode::FlagReceivesShadow, a_b);
}

void qCGoCptGeometry::SetSelfIllum(bool a_b)
{
    m_bSelfIllum = a_b;
    if (m_pNode)
        m_pNode->SetFlag(qI3dGraphNode::FlagSelfIlluminated, a_b);
}

namespace qGoCptGeometryLocal
{
// Finds the main window's render pipeline. A missing engine or window gives null, and the caller
// then works without a forced pass.
qCRenderPipeline* MainPipeline()
{
    qIEngine* const pEngine = *qIEngine::_GrabPointer();
    qIRenderWindow* const pWindow = pEngine ? pEngine->GetMainRenderWindow() : nullptr;
    return pWindow ? pWindow->GetGfxView().GetPipeline() : nullptr;
}

// Made once per process: every component's sliding parameter shares it.
qCGfxId const& UvSlideId()
{
    static qCGfxId const s_oId("UvSlide");
    return s_oId;
}

using tSlidingUvStep = qCTGameAtomArrayScheduleStep<qCGoCptGeometry, &qCGoCptGeometry::_UpdateSlidingUvs,
                                                    qCGoCptGeometry::c_iSlidingUvPriority,
                                                    qCGoCptGeometry::c_uSlidingUvStepId, false>;
}   // namespace qGoCptGeometryLocal

// Fills the 3D object's override slots from the component's state and starts the sliding UVs if a
// speed is set. It can be called repeatedly: the parameter is made once and the step joined once.
void qCGoCptGeometry::ApplyOverrideToMaterial()
{
    using namespace qGoCptGeometryLocal;
    if (!m_pGraphic)
        return;
    // Cleared first, so an emptied name, a missing pipeline or an unknown pass ends in no forced
    // pass rather than the previous one.
    m_pRenderPass = nullptr;
    if (m_sRenderPassName.GetLength())
        if (qCRenderPipeline* const pPipeline = MainPipeline())
            m_pRenderPass = pPipeline->FindRenderPassByName(m_sRenderPassName);
    qCMaterialOverrideSet& roSlots = m_pGraphic->GrabOverrides();
    for (unsigned int u = 0; u < c_uMatOverrides; ++u)
    {
        qCMaterialOverride& ro = m_aoMatOverrides[u];
        // The forced pass is the same for all sixteen overrides; null means none.
        ro.m_pSecond = m_pRenderPass;
        // The caller's array wins slot by slot: where its entry is empty, the component's own
        // entry for that sub-mesh is used.
        if (m_prrExternalMaterials && !m_prrExternalMaterials[u].IsEmpty())
            ro.m_pMaterial = m_prrExternalMaterials[u].m_ptrResource;
        else if (u < m_vrrMaterials.GetLength())
            ro.m_pMaterial = m_vrrMaterials[u].IsEmpty() ? qCTResourcePtr<qCMaterial>() : m_vrrMaterials[u].m_ptrResource;
        // The slot gets a pointer into m_aoMatOverrides, not a copy, so later parameter changes
        // there show without another call. An override with neither content nor material leaves
        // the slot null.
        roSlots.m_apOverrides[u] = ro.IsNotEmpty() || ro.m_pMaterial.Get() ? &ro : nullptr;
    }
    bool const bMoving = !(m_vSlidingUvSpeed == qCVec2());
    // Made at most once and owned by override 0's vertex set. It stays when the speed goes back to
    // zero, hence the test on the pointer.
    if (!m_pSlidingUvParam && bMoving)
    {
        m_pSlidingUvParam = m_aoMatOverrides[0].m_oVxParams.AddParamVec2(UvSlideId());
        m_pSlidingUvParam->SetValue(qCVec2());
        // The loop above chose slot 0 before this parameter existed and may have left it null, in
        // which case the new parameter would never reach the 3D object.
        if (!roSlots.m_apOverrides[0])
            roSlots.m_apOverrides[0] = &m_aoMatOverrides[0];
    }
    // The flag prevents joining twice. Without a scene it stays false, so a later call can still
    // join.
    if (bMoving && !m_bInSlidingUvStep)
        if (qCGameScene* const pScene = GetScene())
        {
            tSlidingUvStep::RegisterToSchedulerT(pScene->GrabScheduler(), *this, "Update sliding Uvs"_qs,
                                                 tSlidingUvStep::c_iPriority, tSlidingUvStep::c_uId,
                                                 tSlidingUvStep::c_bParallel);
            m_bInSlidingUvStep = true;
        }
}

void qCGoCptGeometry::_LeaveSlidingUvStep()
{
    using namespace qGoCptGeometryLocal;
    // Priority, id and parallel flag are the same constants used when joining, so the same entry
    // is addressed.
    if (qCGameScene* const pScene = GetScene())
        tSlidingUvStep::UnregisterFromScheduler(pScene->GrabScheduler(), *this, tSlidingUvStep::c_iPriority,
                                                tSlidingUvStep::c_uId, tSlidingUvStep::c_bParallel);
    m_bInSlidingUvStep = false;
}

// Called by the scheduler step. A speed set back to zero does not leave the step; the call just
// returns and the parameter keeps its last offset.
void qCGoCptGeometry::_UpdateSlidingUvs(qSTime const& a_roTime)
{
    if (!m_pGraphic || !m_pSlidingUvParam || (m_vSlidingUvSpeed.m_fX == 0.0f && m_vSlidingUvSpeed.m_fY == 0.0f))
        return;
    // Computed from the total time rather than added up, so the frame rate has no influence: speed
    // (0.5, 0) at time 4 gives offset (2, 0).
    m_pSlidingUvParam->SetValue(qCVec2(m_vSlidingUvSpeed.m_fX * a_roTime.m_fTime, m_vSlidingUvSpeed.m_fY * a_roTime.m_fTime));
}

void qCGoCptGeometry::SetExternalMaterialOverrides(qCTResourceRef<qCMaterial> const* a_prrMaterials, unsigned int)
{
    // Only the pointer is kept, so the array has to stay alive as long as it is set here: every
    // later ApplyOverrideToMaterial, including the one at registration, reads it again.
    m_prrExternalMaterials = a_prrMaterials;
    ApplyOverrideToMaterial();
}

qCTResourceRef<qCMaterial> const& qCGoCptGeometry::GetMatOverride(unsigned int a_uIndex) const
{
    // A static object, because the method returns a reference and an index past the list has no
    // entry to refer to.
    static qCTResourceRef<qCMaterial> const s_rrEmpty;
    return a_uIndex < m_vrrMaterials.GetLength() ? m_vrrMaterials[a_uIndex] : s_rrEmpty;
}

// Asking for index 2 of an empty list makes it three entries long. The reference should not be
// kept across a later growth, and a material written through it shows only after
// ApplyOverrideToMaterial.
qCTResourceRef<qCMaterial>& qCGoCptGeometry::GrabMatOverride(unsigned int a_uIndex)
{
    _EnsureOverrideLength(a_uIndex + 1);
    return m_vrrMaterials[a_uIndex];
}

void qCGoCptGeometry::_EnsureOverrideLength(unsigned int a_uLength)
{
    // Only ever grows; a shorter request leaves the entries beyond it in place.
    if (m_vrrMaterials.GetLength() < a_uLength)
        m_vrrMaterials.SetLength(a_uLength, true);
}

// Shared body of the OverrideShaderParam overloads: P is the parameter class to hold the value, V
// the value's type. It looks the id up in the sub-mesh's pixel set, makes or replaces the
// parameter when needed, then writes the value.
template <class P, class V>
void qCGoCptGeometry::_OverrideParam(unsigned int a_uIndex, qCGfxId const& a_roId, V const& a_roValue)
{
    if (a_uIndex >= c_uMatOverrides)
        return;
    qCShaderParamSet& roSet = m_aoMatOverrides[a_uIndex].m_oPxParams;
    qIShaderParam* const pFound = roSet._FindParam(a_roId);
    // Null has two causes, told apart below by pFound: nothing under the id, or a parameter of
    // another class.
    P* p = dynamic_cast<P*>(pFound);
    if (pFound && !p)
    {
        // Another kind under the id: replaced in place by one of this kind, so
        // the value is never written through the wrong class.
        p = new P(a_roId);
        // The new pointer takes the old one's place before the old parameter is deleted, so the
        // set holds no dangling entry and keeps its order.
        for (unsigned int u = 0; u < roSet.m_vpParams.GetLength(); ++u)
            if (roSet.m_vpParams[u] == pFound)
                roSet.m_vpParams[u] = p;
        // The list was changed directly, without _AddParam, so the flag has to be cleared by hand.
        roSet.m_bFastKeysValid = false;
        delete pFound;
    }
    else if (!p)
    {
        p = new P(a_roId);
        roSet._AddParam(p);
        // A first parameter may turn an unused override into a used one, so its null slot is
        // filled at once. When not registered, the next registration's ApplyOverrideToMaterial
        // does this.
        if (IsGameRegistered() && m_pGraphic)
        {
            qCMaterialOverride*& rpSlot = m_pGraphic->GrabOverrides().m_apOverrides[a_uIndex];
            if (!rpSlot)
                rpSlot = &m_aoMatOverrides[a_uIndex];
        }
    }
    p->SetValue(a_roValue);
}

void qCGoCptGeometry::OverrideShaderParam(unsigned int a_uIndex, qCGfxId const& a_roId, int a_iValue)
{
    _OverrideParam<qCIntShaderParam>(a_uIndex, a_roId, a_iValue);
}
void qCGoCptGeometry::OverrideShaderParam(unsigned int a_uIndex, qCGfxId const& a_roId, float a_fValue)
{
    _OverrideParam<qCFloatShaderParam>(a_uIndex, a_roId, a_fValue);
}
void qCGoCptGeometry::OverrideShaderParam(unsigned int a_uIndex, qCGfxId const& a_roId, qCVec2 const& a_vValue)
{
    _OverrideParam<qCVec2ShaderParam>(a_uIndex, a_roId, a_vValue);
}
void qCGoCptGeometry::OverrideShaderParam(unsigned int a_uIndex, qCGfxId const& a_roId, qCVec3 const& a_vValue)
{
    _OverrideParam<qCVec3ShaderParam>(a_uIndex, a_roId, a_vValue);
}
void qCGoCptGeometry::OverrideShaderParam(unsigned int a_uIndex, qCGfxId const& a_roId, qCVec4 const& a_vValue)
{
    _OverrideParam<qCVec4ShaderParam>(a_uIndex, a_roId, a_vValue);
}
void qCGoCptGeometry::OverrideShaderParam(unsigned int a_uIndex, qCGfxId const& a_roId, qCColor const& a_cValue)
{
    // A colour is stored as a four-component vector, so switching an id between colour and qCVec4
    // updates the same parameter instead of replacing it.
    _OverrideParam<qCVec4ShaderParam>(a_uIndex, a_roId, qCVec4(a_cValue));
}
void qCGoCptGeometry::OverrideShaderParam(unsigned int a_uIndex, qCGfxId const& a_roId,
                                          qCTResourcePtr<qCTexture> const& a_pValue)
{
    _OverrideParam<qCTextureShaderParam>(a_uIndex, a_roId, a_pValue);
}

// --------------------------------------------------------------- transform

void qCGoCptGeometry::SetTranslation(qCVec3 const& a_v)
{
    // Compared by component: a NaN differs from everything, itself included.
    if (!m_pNode || m_pNode->m_vTranslation == a_v)
        return;
    // The field is written directly, so the node must be told that its world matrix is out of
    // date; rotation and scale go through the node's own setters.
    m_pNode->m_vTranslation = a_v;
    m_pNode->SetWorldDirty();
}

void qCGoCptGeometry::SetRotation(qCQuaternion const& a_q)
{
    if (!m_pNode || m_pNode->m_qRotation == a_q)
        return;
    m_pNode->SetRotation(a_q);
}

void qCGoCptGeometry::SetScale(qCVec3 const& a_v)
{
    // Compared with the stored scale, not the node's, because the scale is kept even while there
    // is no node.
    if (m_vScale == a_v)
        return;
    m_vScale = a_v;
    if (m_pNode && !(m_pNode->m_vScale == a_v))
        m_pNode->SetScale(a_v);
    // Called last, when the stored scale and the node already agree, so the handler reads the new
    // value from either.
    if (m_oScaleChanged)
        m_oScaleChanged.Call(*this);
}

void qCGoCptGeometry::SetContrainedToUniformScale(bool a_b)
{
    m_bConstrainedUniformScale = a_b;
    // The X factor decides: (2, 3, 4) becomes (2, 2, 2). Turning the constraint off leaves the
    // scale as it is.
    if (a_b)
        SetUniformScale(m_vScale.m_fX);
}

void qCGoCptGeometry::SetRestrictedToUniformScale(bool a_b)
{
    if (a_b == m_bRestrictedUniformScale)
        return;
    m_bRestrictedUniformScale = a_b;
    // Restricting also switches the constraint on; lifting the restriction does not switch it off
    // again.
    if (a_b)
    {
        m_bConstrainedUniformScale = true;
        SetUniformScale(m_vScale.m_fX);
    }
}

void qCGoCptGeometry::Reparent(qI3dGraphNode* a_pParent)
{
    if (!m_pNode)
        return;
    // Detached first in both cases, so the node never hangs under two parents.
    m_pNode->DetachFromParent();
    if (a_pParent)
        a_pParent->AttachChild(*m_pNode);
}

// ----------------------------------------------------------------- queries

qCBox3 qCGoCptGeometry::GetGeometryBox() const
{
    qCGeometry const* const p = m_rrGeometry.GetResource();
    return p ? p->m_oBox : c_oInvertedBox3;
}

qCBox3 qCGoCptGeometry::GetLocalBox() const
{
    qCGeometry const* const p = m_rrGeometry.GetResource();
    return p ? p->m_oBox : qCBox3();
}

qCBox3 qCGoCptGeometry::GetWorldBox() const
{
    return m_pGraphic ? m_pGraphic->GetWorldBounds() : c_oInvertedBox3;
}

void qCGoCptGeometry::GetWorldOBox(qCOBox3& a_roBox) const
{
    if (!m_pGraphic)
    {
        a_roBox.m_b3Box = c_oInvertedBox3;
        return;
    }
    a_roBox.m_b3Box = m_pGraphic->GetLocalBounds();
    if (qI3dGraphNode const* const pNode = m_pGraphic->GetNode())
        a_roBox.m_m4Transform = pNode->GetWorldTransform();
}

namespace qGoCptGeometryLocal
{
// The negated comparisons count a box as empty when it has no thickness along some axis or holds a
// NaN, not just when it is inverted.
bool IsBoxEmpty(qCBox3 const& a_ro)
{
    return !(a_ro.m_v3Min.m_fX < a_ro.m_v3Max.m_fX) || !(a_ro.m_v3Min.m_fY < a_ro.m_v3Max.m_fY) ||
           !(a_ro.m_v3Min.m_fZ < a_ro.m_v3Max.m_fZ);
}

// Normalised axes whose pairwise cosines stay within 0.1.
bool AreAxesOrthogonal(qCMatrix4 const& a_m)
{
    // Normalised first so that scale does not affect the cosines. The 0.1 limit allows about 5.7
    // degrees away from a right angle, and an axis that cannot be normalised fails the test.
    qCVec3 av[3] = {a_m.GetRow(0), a_m.GetRow(1), a_m.GetRow(2)};
    for (qCVec3& rv : av)
        if (!rv.SelfNormalizeOr(qCVec3()))
            return false;
    return std::fabs(av[0].Dot(av[1])) <= 0.1f && std::fabs(av[0].Dot(av[2])) <= 0.1f &&
           std::fabs(av[1].Dot(av[2])) <= 0.1f;
}

// The plane normals point out of the frustum: a point beyond a single plane is outside, and one
// exactly on a plane still counts as inside.
bool IsPointOutside(qCFrustum const& a_roFrustum, qCVec3 const& a_p)
{
    for (qCPlane const& roPlane : a_roFrustum.m_aPlanes)
        if (roPlane.m_v3Normal.Dot(a_p) > roPlane.m_fDistance)
            return true;
    return false;
}
}   // namespace qGoCptGeometryLocal

// Narrows down in steps: world box, then each mesh's box, then the triangles of each instance. The
// fraction is written only when the result is true.
bool qCGoCptGeometry::IntersectsRay(qCVec3 const& a_vStart, qCVec3 const& a_vEnd, float& a_rfFraction) const
{
    using namespace qGoCptGeometryLocal;
    // Also guarantees the node and the loaded geometry that are dereferenced below without another
    // test.
    if (!IntersectsFunctionsAvailable() || !m_pGraphic)
        return false;
    qCBox3 const oWorld = m_pGraphic->GetWorldBounds();
    float fEntry = 0.0f;
    if (IsBoxEmpty(oWorld) || !oWorld.IntersectsSegment(a_vStart, a_vEnd, &fEntry))
        return false;
    qCMatrix4 const& mWorld = m_pNode->GetWorldTransform();
    qCMatrix4 mInverse;
    // With skewed axes or a matrix that has no inverse, the triangles are not tested, and the
    // point where the segment enters the world box is the answer.
    if (!AreAxesOrthogonal(mWorld) || !mInverse.TryInvert(mWorld))
    {
        a_rfFraction = fEntry;
        return true;
    }
    // The segment is moved into the geometry's space once, instead of moving every triangle into
    // the world.
    qCVec3 const vStart = mInverse.TransformPoint(a_vStart);
    qCVec3 const vEnd = mInverse.TransformPoint(a_vEnd);
    float const fLength = std::sqrt((vEnd - vStart).GetSquareNorm());
    // A segment without length would make the fraction a division by zero; the negated form
    // catches a NaN as well.
    if (!(fLength > 0.0f))
        return false;
    qCGeometry const& roGeometry = *m_rrGeometry.GetResource();
    for (unsigned int uMesh = 0; uMesh < roGeometry.GetMeshCount(); ++uMesh)
    {
        qCMesh const* const pMesh = roGeometry.m_vpMeshes[uMesh].Get();
        qCMeshBuffer const* const pBuffer = pMesh ? pMesh->m_pMeshBuffer.Get() : nullptr;
        if (!pBuffer || !pBuffer->GetBBox().IntersectsSegment(vStart, vEnd, nullptr))
            continue;
        for (qCTriangleMeshInstances::qSInstance const& roInstance : pBuffer->m_oInstances.m_vInstances)
        {
            if (!roInstance.m_pMesh)
                continue;
            // Each instance has its own matrix inside the geometry, so the segment needs a second
            // inverse; an instance that cannot be inverted is skipped.
            qCMatrix4 mToInstance;
            if (!mToInstance.TryInvert(roInstance.m_mTransform))
                continue;
            qCVec3 vHit;
            if (!roInstance.m_pMesh->RayCastFrontFaceCulling(mToInstance.TransformPoint(vStart),
                                                             mToInstance.TransformPoint(vEnd), &vHit))
                continue;
            // Brought back to the geometry's space, where vStart and fLength were measured.
            vHit = roInstance.m_mTransform.TransformPoint(vHit);
            // An affine transform keeps ratios along a line, so this is also the fraction in the
            // world: a hit 2.5 from the start of a segment 10 long gives 0.25.
            a_rfFraction = std::sqrt((vHit - vStart).GetSquareNorm()) / fLength;
            return true;
        }
    }
    return false;
}

bool qCGoCptGeometry::IntersectsFrustum(qCFrustum const& a_roFrustum) const
{
    using namespace qGoCptGeometryLocal;
    if (!IntersectsFunctionsAvailable() || !m_pGraphic)
        return false;
    qCBox3 const oWorld = m_pGraphic->GetWorldBounds();
    if (IsBoxEmpty(oWorld))
        return false;
    // Cheap rejection: a world box wholly beyond one plane cannot have a vertex inside, so the
    // vertices need not be visited.
    for (qCPlane const& roPlane : a_roFrustum.m_aPlanes)
        if (roPlane.IsBoxInsidePositiveHalfSpace(oWorld))
            return false;
    qCMatrix4 const& mWorld = m_pNode->GetWorldTransform();
    qCGeometry const& roGeometry = *m_rrGeometry.GetResource();
    for (unsigned int uMesh = 0; uMesh < roGeometry.GetMeshCount(); ++uMesh)
    {
        qCMesh const* const pMesh = roGeometry.m_vpMeshes[uMesh].Get();
        qCMeshBuffer const* const pBuffer = pMesh ? pMesh->m_pMeshBuffer.Get() : nullptr;
        if (!pBuffer)
            continue;
        for (qCTriangleMeshInstances::qSInstance const& roInstance : pBuffer->m_oInstances.m_vInstances)
        {
            if (!roInstance.m_pMesh)
                continue;
            // Decided by vertices: each goes through the instance's matrix, then the node's, and
            // the first one not outside any plane ends the search.
            for (qSVertex const& roVertex : roInstance.m_pMesh->m_vVertices)
                if (!IsPointOutside(a_roFrustum,
                                    mWorld.TransformPoint(roInstance.m_mTransform.TransformPoint(roVertex.m_v3Position))))
                    return true;
        }
    }
    return false;
}

// ------------------------------------------------------ editor and checks

void qCGoCptGeometry::BuildShortName(qCTString<char>& a_rsOut) const
{
    if (m_rrGeometry.IsEmpty())
    {
        qCGoComponent::BuildShortName(a_rsOut);
        return;
    }
    qCTStr<char> const sFile = qFilePath::GetFileName(m_rrGeometry.m_sStreamId);
    // Every ".fbx", whatever its case.
    a_rsOut.Clear();
    char const* const p = sFile.m_sz;
    unsigned int const uLength = sFile.GetLength();
    for (unsigned int u = 0; u < uLength;)
    {
        // The length test comes first so that no character past the end is read. Setting bit 0x20
        // turns 'F' (0x46) into 'f' (0x66), so "Rock.FBX" gives "Rock"; the match may be anywhere,
        // so "a.fbx_b" gives "a_b".
        if (u + 4 <= uLength && p[u] == '.' && (p[u + 1] | 0x20) == 'f' && (p[u + 2] | 0x20) == 'b' &&
            (p[u + 3] | 0x20) == 'x')
        {
            u += 4;
            continue;
        }
        char const ac[2] = {p[u], '\0'};
        a_rsOut._AddStr(qCTStr<char>(ac));
        ++u;
    }
}

void qCGoCptGeometry::GameCheck(qSGameCheck::EType a_eCheck, qCGameReport& a_roReport) const
{
    if (a_eCheck != qSGameCheck::PreStart || m_rrGeometry.IsEmpty())
        return;
    // A local reference does the loading, so this const check leaves the component's own reference
    // unchanged.
    qCTResourceRef<qCGeometry> rr(m_rrGeometry);
    rr.Load(&qCRscRequest::Default);
    qCGeometry const* const p = rr.GetResource();
    // A missing file may still yield a default geometry, so having a resource is not enough; the
    // default flag must be clear too.
    if (p && !p->m_bDefaultLoaded)
        return;
    qCTString<char> sText;
    qStringBlindFormat(sText, "Geometry {0} not found", m_rrGeometry.m_sStreamId);
    a_roReport.AddEntry(qSGameReportLevel::Warn, sText, 0, static_cast<qIGameAtom const*>(GetOwnerGo()));
}

// Draws the loaded meshes at the node's place, only for an emphasised object with the Graphic flag
// on.
void qCGoCptGeometry::DebugDraw(qCImRenderer const& a_roRenderer, qCDebugDrawInfo const& a_roInfo) const
{
    if (!(a_roInfo.m_bEmphasis || a_roInfo.m_bSecondaryEmphasis) || !a_roInfo.HasFlag(qSDebugDrawFlag::Graphic) ||
        !m_pNode || !m_rrGeometry.GetResource())
        return;
    qCImDrawOpt const oOptions(a_roInfo.m_oDefaultOptions, a_roInfo.m_cColor);
    qCMatrix4 const& mWorld = m_pNode->GetWorldTransform();
    qCGeometry const& roGeometry = *m_rrGeometry.GetResource();
    for (unsigned int uMesh = 0; uMesh < roGeometry.GetMeshCount(); ++uMesh)
        if (qCMesh const* const pMesh = roGeometry.m_vpMeshes[uMesh].Get())
            if (pMesh->m_pMeshBuffer.Get())
                a_roRenderer.DrawMeshBuffer(pMesh->m_pMeshBuffer, mWorld, oOptions);
}

namespace qGoCptGeometryLocal
{
// Removes only from the end, because an entry's position is its sub-mesh number: [A, empty, B,
// empty] becomes [A, empty, B].
void TrimTrailingEmpty(qCTVector<qCTResourceRef<qCMaterial>>& a_rv)
{
    while (a_rv.GetLength() && a_rv[a_rv.GetLength() - 1].IsEmpty())
        a_rv.Remove(a_rv.GetLength() - 1);
}
}   // namespace qGoCptGeometryLocal

// Saves and loads through the same calls. Reads must follow the stored order exactly, so items no
// longer used are still read and dropped; a failed read stops at once and may leave earlier
// members already changed.
bool qCGoCptGeometry::Serialize(qISerializer& s)
{
    using namespace qGoCptGeometryLocal;
    bool const bSaving = s.IsSaving();
    // Saving always writes the newest form, so the branches for older minors run only on loading.
    unsigned int const uMinor = bSaving ? 13 : s.GetLoadedClassInfo(c_uClassId).m_uMinor;
    if (!qCGoComponent::Serialize(s) || !m_rrGeometry.Serialize(s, ""))
        return false;
    // Minor 8 and later store three factors; minors 1 to 7 store one, so 2.0 is read as (2, 2, 2).
    // Minor 0 has none and keeps the current scale.
    if (uMinor >= 8)
    {
        if (!m_vScale.Serialize(s, ""))
            return false;
    }
    else if (uMinor >= 1)
    {
        float fScale = 1.0f;
        if (!s.Serialize(fScale, ""))
            return false;
        m_vScale = qCVec3(fScale);
    }
    if (uMinor >= 2 && (!s.Serialize(m_bCastsShadow, "") || !s.Serialize(m_bReceivesShadow, "") ||
                        !s.Serialize(m_bSelfIllum, "") || !s.Serialize(m_sRenderPassName, "")))
        return false;
    if (uMinor >= 3 && !m_vSlidingUvSpeed.Serialize(s, ""))
        return false;
    // These two minors carry an object reference and a string with no member here; they are read
    // only to reach the data behind them.
    if (uMinor == 4 || uMinor == 5)
    {
        qCTGoPtr<qCGameObject> oDropped(this, static_cast<qCGameObject*>(nullptr), qSGoPtrContext::Default);
        qCTString<char> sDropped;
        if (!oDropped.Serialize(s, "") || !s.Serialize(sDropped, ""))
            return false;
    }
    if (uMinor <= 11)
    {
        if (m_vrrMaterials.GetLength() < 4)
            m_vrrMaterials.SetLength(4, true);
        // Minors 6 to 11 hold four fixed references, minor 5 one, and older ones none. The list
        // was grown to four above, so each index read exists.
        unsigned int const uRead = uMinor >= 6 ? 4 : (uMinor == 5 ? 1 : 0);
        for (unsigned int u = 0; u < uRead; ++u)
            if (!m_vrrMaterials[u].Serialize(s, ""))
                return false;
        TrimTrailingEmpty(m_vrrMaterials);
    }
    else if (uMinor == 12)
    {
        unsigned int uCount = 0;
        if (!s.Serialize(uCount, ""))
            return false;
        // Every stored reference takes at least one byte: a count above the
        // input left, or above what the vector form accepts, is damaged data,
        // refused before any loop runs on it.
        if (uCount > c_uMaxSerializedVectorLength || uCount > s.GetRemainingInput())
            return false;
        for (unsigned int u = 0; u < uCount; ++u)
        {
            qCTResourceRef<qCMaterial> rr;
            if (!rr.Serialize(s, ""))
                return false;
            // The reference has already been read, so skipping it keeps the stream in step.
            // Entries from index 16 on have no override slot.
            if (u >= 16 || rr.IsEmpty())
                continue;
            // Grown only for entries in use, with empty ones filling the gaps: a stored [A, empty,
            // B] still puts B at index 2.
            if (m_vrrMaterials.GetLength() < u + 1)
                m_vrrMaterials.SetLength(u + 1, true);
            m_vrrMaterials[u] = rr;
        }
    }
    else
    {
        // Trims the live list, not a copy, so saving can shorten what _GetMaxOverrideLength
        // returns.
        if (bSaving)
            TrimTrailingEmpty(m_vrrMaterials);
        if (!qSTSerialize<qCTVector<qCTResourceRef<qCMaterial>>>::Serialize(s, m_vrrMaterials, ""))
            return false;
    }
    // A flag stored only by minors 7 to 10, read to keep the position and then dropped.
    if (uMinor >= 7 && uMinor <= 10)
    {
        bool bDropped = false;
        if (!s.Serialize(bDropped, ""))
            return false;
    }
    if (uMinor >= 8 && !s.Serialize(m_bConstrainedUniformScale, ""))
        return false;
    if (uMinor >= 9 && !s.Serialize(m_bRestrictedUniformScale, ""))
        return false;
    // Last in the stream since minor 10; older data ends before it and counts as read completely.
    return uMinor < 10 || s.Serialize(m_bReserved, "");
}

bool qCGoCptGeometryAnim::Serialize(qISerializer& s)
{
    if (!qCGoCptGeometry::Serialize(s) || !m_rrAnimation.Serialize(s, ""))
        return false;
    // Asked with this class's own id, since base and derived parts carry separate versions. Data
    // of minor 0 ends after the animation reference, and m_bFlag keeps its value.
    unsigned int const uMinor = s.IsSaving() ? 1 : s.GetLoadedClassInfo(c_uClassId).m_uMinor;
    return uMinor < 1 || s.Serialize(m_bFlag, "");
}

bool qCGoCptGeometryAnim::OnLoadingChangedClassHierarchy(qCSerializationChangeInfo& a_roInfo)
{
    // The base class gets the first chance; the rename below is tried only if it did not handle
    // the change.
    if (qCGoCptGeometry::OnLoadingChangedClassHierarchy(a_roInfo))
        return true;
    // The animatic geometry component once bore the same old name under its
    // own id: only data stored under this class's id is this class.
    return a_roInfo.m_uLoadedId == c_uClassId &&
           a_roInfo.HandleClassNameChange("qCGoCptGeometryAnm"_qs, "qCGoCptGeometryAnim"_qs);
}
