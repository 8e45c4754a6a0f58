// The basic animated mesh and its settings: reflection, stored form,
// resources held while registered, the nodes, 3D object and poses.
#include "Common/Game/qBasicAnimatedMesh.h"

#include <cfloat>

#include "Common/Engine/qGameScene.h"
#include "Common/Kernel/qColor.h"
#include "Common/Kernel/qTime.h"
#include "Common/Math/qImRenderer.h"
#include "Common/Reflection/qMetaAttribute.h"
#include "Common/Render/q3dAnimGraphicObject.h"
#include "Common/Render/q3dGraphNode.h"
#include "Common/Render/qSkeleton.h"
#include "Common/Serialization/qSerializer.h"

// Turns stored settings into a mesh that can be hung in a scene: a root node, a mesh node below
// it, a 3D object on the mesh node and, when the geometry has bones, a pose fed by a blend node.
// The settings load their resources in OnGameRegister and Init reads them through the same
// references, so registration has to come first. UpdateLocalAnimPose then advances the blend into
// m_oLocalPose, and UpdateWorldAnimPose turns that pose into the one handed to the 3D object.
// Destroy undoes Init and nulls the node and object pointers, which the other methods test before
// they use them.
qIMPLEMENT_CLASS(qCBasicAnimatedMeshSettings);
qIMPLEMENT_CLASS(qCBasicAnimatedMesh);

namespace qBasicAnimatedMeshLocal
{
// Byte distance of a member from the start of its object, measured on a live instance: the
// settings class has virtual functions, and standard offsetof is not guaranteed for such types.
template <class C, class M>
unsigned long FieldOffset(C const& a_ro, M const& a_roMember)
{
    return static_cast<unsigned long>(reinterpret_cast<char const*>(&a_roMember) - reinterpret_cast<char const*>(&a_ro));
}

// Shared by the settings constructor, which adds the entry, and Init, which resolves it; with two
// different spellings Init would look for an entry the constructor never made.
char const* const c_szStatic = "Static";

// "(x1.50)" when the speed is not 1, then " : time/duration".
void AddPlayText(qCTString<char>& a_rs, qCAnimPlayParam const& a_roParam, float a_fTime, float a_fDuration)
{
    if (a_roParam.m_fSpeed != 1.0f)
        a_rs.AddPrint("(x%1.2f)", static_cast<double>(a_roParam.m_fSpeed));
    // Appends to what is already there: speed 1.5, time 0.25 and duration 2 add "(x1.50) :
    // 0.25/2.00", while speed 1 adds " : 0.25/2.00".
    a_rs.AddPrint(" : %1.2f/%1.2f", static_cast<double>(a_fTime), static_cast<double>(a_fDuration));
}

void AddAnimationName(qCTString<char>& a_rs, qCAnimation const& a_roAnimation)
{
    qCTString<char> sName;
    a_roAnimation.BuildShortName(sName);
    // An empty name may have a null buffer, which must not reach %s.
    a_rs.AddPrint("%s", sName.m_sz ? sName.m_sz : "");
}
}   // namespace qBasicAnimatedMeshLocal

// ---------------------------------------------------------------- settings

void qCBasicAnimatedMeshSettings::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    using namespace qBasicAnimatedMeshLocal;
    a_roMetaClass.SetLabel("Basic Animated Mesh Settings"_qs);
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 0));
    // Exists only so that the member offsets below can be measured on it.
    qCBasicAnimatedMeshSettings const o;
    qTRegisterAttribute<qCTResourceRef<qCGeometry>>(a_roMetaClass, 47338839, "m_rGeometryRef"_qs,
                                                    FieldOffset(o, o.m_rGeometryRef))
        .SetLabel("Geometry"_qs);
    qTRegisterAttribute<qCTResourceRef<qCMaterial>>(a_roMetaClass, 1451278, "m_rMaterialRef"_qs,
                                                    FieldOffset(o, o.m_rMaterialRef))
        .SetLabel("Material"_qs);
    qTRegisterAttribute<qCAnimDictionnary>(a_roMetaClass, 1679278, "m_oAnimDictionary"_qs,
                                           FieldOffset(o, o.m_oAnimDictionary))
        .SetLabel("Anim dictionary"_qs);
    qTRegisterAttribute<float>(a_roMetaClass, 1675578, "m_fUniformScale"_qs, FieldOffset(o, o.m_fUniformScale))
        .SetLabel("Uniform Scale"_qs);
}

qCBasicAnimatedMeshSettings::qCBasicAnimatedMeshSettings()
{
    m_oAnimDictionary.AddEntry(qCTStr<char>(qBasicAnimatedMeshLocal::c_szStatic));
}

bool qCBasicAnimatedMeshSettings::Serialize(qISerializer& a_roSerializer)
{
    // The order of the chain is the order of the stored fields, so moving one changes the stored
    // form. It stops at the first step that returns false, and the fields after that are not
    // processed.
    return qISerializable::Serialize(a_roSerializer) && m_rGeometryRef.Serialize(a_roSerializer, "")
           && m_rMaterialRef.Serialize(a_roSerializer, "") && a_roSerializer.Serialize(m_oAnimDictionary, "")
           && a_roSerializer.Serialize(m_fUniformScale, "");
}

qCBasicAnimatedMesh* qCBasicAnimatedMeshSettings::NewObject() { return new qCBasicAnimatedMesh(*this); }

void qCBasicAnimatedMeshSettings::OnGameRegister()
{
    // An empty reference is allowed: Init then builds a mesh without a 3D object, or one with no
    // material in its override.
    if (!m_rGeometryRef.IsEmpty())
        m_rGeometryRef.Load(&qCRscRequest::Default);
    if (!m_rMaterialRef.IsEmpty())
        m_rMaterialRef.Load(&qCRscRequest::DefaultMaterial);
    m_oAnimDictionary.LoadAnimSet();
}

void qCBasicAnimatedMeshSettings::OnGameUnregister()
{
    // Releases in the reverse order of OnGameRegister.
    m_oAnimDictionary.UnloadAnimSet();
    m_rMaterialRef.Unload();
    m_rGeometryRef.Unload();
}

void qCBasicAnimatedMeshSettings::AddAnimEntry(qCTStr<char> const& a_rsName)
{
    // Adding a name that exists leaves its entry, and whatever is set on it, as it is.
    if (!m_oAnimDictionary.GrabEntry(a_rsName))
        m_oAnimDictionary.AddEntry(a_rsName);
}

void qCBasicAnimatedMeshSettings::RemoveAnimEntry(qCTStr<char> const& a_rsName)
{
    if (m_oAnimDictionary.GrabEntry(a_rsName))
        m_oAnimDictionary.RemoveEntry(a_rsName);
}

// -------------------------------------------------------------------- mesh

void qCBasicAnimatedMesh::StaticConstructor(qCMetaClass& a_roMetaClass) { a_roMetaClass.SetLabel("Basic Animated Mesh"_qs); }

// Inside a destructor the virtual call reaches this class's Destroy, not an override; a derived
// class with its own cleanup must run it from its own destructor.
qCBasicAnimatedMesh::~qCBasicAnimatedMesh()
{
    if (m_pRootNode)
        Destroy();
}

void qCBasicAnimatedMesh::Init(qCGameScene& a_roScene)
{
    // A second Init starts over, which also takes the mesh out of its graph, so the owner has to
    // attach it again.
    if (m_pRootNode)
        Destroy();
    m_pScene = &a_roScene;
    m_pRootNode = new qCBasic3dGraphNode();
    m_pMeshNode = new qCBasic3dGraphNode();
    m_pRootNode->AttachChild(*m_pMeshNode);
    // The scale goes on the mesh node and leaves the root unscaled; a setting of 2 gives (2, 2,
    // 2).
    float const fScale = m_pSettings->m_fUniformScale;
    if (fScale != 1.0f)
        m_pMeshNode->SetScale(qCVec3(fScale, fScale, fScale));

    // Without loaded geometry the nodes still exist and can be attached or hidden, but m_p3dObject
    // stays null.
    qCGeometry* const pGeometry = m_pSettings->m_rGeometryRef.GetResource();
    if (!m_pSettings->m_rGeometryRef.IsEmpty() && pGeometry)
    {
        qCSkeleton const* const pSkeleton = pGeometry->m_pSkeleton.Get();
        // A skeleton with no bones counts as not animated. The flag also records which class
        // m_p3dObject gets, and the later downcasts rely on it.
        m_bAnimated = pSkeleton && pSkeleton->GetBoneCount() > 0;
        if (m_bAnimated)
        {
            qCAnimGraphic3dObject* const pObject = new qCAnimGraphic3dObject();
            m_p3dObject = pObject;
            pObject->SetGeometry(m_pSettings->m_rGeometryRef.m_ptrResource);
            m_pStaticAnimation = m_pSettings->m_oAnimDictionary.ResolveEntry(qCTStr<char>(qBasicAnimatedMeshLocal::c_szStatic));
            // A file that could not be read comes back without tracks: it
            // would pose every bone at the origin, so it counts as none.
            if (m_pStaticAnimation.Get() && m_pStaticAnimation->m_vTracks.GetLength() == 0)
                m_pStaticAnimation = qCTResourcePtr<qCAnimation>();
            unsigned int const uBones = pSkeleton->GetBoneCount();
            // One key per bone has to exist before the bind pose loop below writes the keys by
            // index.
            m_oLocalPose.m_vKeys.SetLength(uBones, true);
            m_oBlendNode.SetSkeleton(pGeometry->m_pSkeleton);
            if (m_pStaticAnimation.Get())
            {
                // A blend time of 0 switches at once, so the first pose is the static animation
                // alone and not a mix.
                m_oBlendNode.BlendAnimation(
                    qCAnimationPlay(m_pStaticAnimation, true, qSRootMotion::None, 0.0f, 1.0f, qCAnimPlayParam::c_fNoEvent),
                    0.0f);
                qSTime oZero;
                m_oBlendNode.Update(oZero);
                if (m_oBlendNode.GetCurAnimation())
                    m_oBlendNode.Compute(m_oLocalPose);
            }
            else
            {
                // With no usable static animation the mesh starts in its bind pose. Each local
                // matrix is split into a rotation and the translation held in its row 3; with 3
                // bones, keys 0 to 2 are filled.
                for (unsigned int u = 0; u < uBones; ++u)
                {
                    qCMatrix4 const& m = pSkeleton->m_vBones[u].m_oLocalBindPose;
                    m_oLocalPose.m_vKeys[u].m_qRotation.SetFromMatrix(m);
                    m_oLocalPose.m_vKeys[u].m_v3Translation = m.GetRow(3);
                }
            }
            // The object gets a pose already here, so it does not depend on a first
            // UpdateWorldAnimPose to have one.
            m_oLocalPose.ComputeWorldPose(m_aoWorldPoses[0], *pSkeleton);
            pObject->UpdateManualWorldPose(m_aoWorldPoses[0]);
            m_oLocalPose.ComputeWorldPose(m_aoWorldPoses[1], *pSkeleton);
        }
        else
        {
            m_p3dObject = new qCGraphic3dObject();
            m_p3dObject->SetGeometry(m_pSettings->m_rGeometryRef.m_ptrResource);
        }
    }

    m_oMaterialOverride.m_pMaterial =
        m_pSettings->m_rMaterialRef.IsEmpty() ? qCTResourcePtr<qCMaterial>() : m_pSettings->m_rMaterialRef.m_ptrResource;
    SetDefaultMaterialOverride();
}

void qCBasicAnimatedMesh::Destroy()
{
    if (!m_pRootNode)
        return;
    // Still hanging in a graph: taken out first, else a freed node and
    // object would stay linked there.
    if (m_pRootNode->GetParent() || (m_p3dObject && m_p3dObject->GetNode()))
        Detach();
    // From here on the order matters: the object goes before the nodes, and the mesh node is
    // unlinked from the root before either is freed.
    m_pRootNode->SetVisible(false);
    if (m_p3dObject)
    {
        // The cast holds because Init sets the flag in the same step that creates the animated
        // object; the flag is therefore reset only after this.
        if (m_bAnimated)
            static_cast<qCAnimGraphic3dObject*>(m_p3dObject)->ClearManualPose();
        delete m_p3dObject;
        m_p3dObject = nullptr;
    }
    m_pMeshNode->DetachFromParent();
    delete m_pMeshNode;
    m_pMeshNode = nullptr;
    delete m_pRootNode;
    m_pRootNode = nullptr;
    m_bAnimated = false;
    m_pScene = nullptr;
}

void qCBasicAnimatedMesh::Attach(qI3dGraphNode& a_roNode)
{
    if (!m_pRootNode)
        return;
    // The root is linked first and the world transforms are refreshed next, so the object is
    // attached to a node whose transform already follows the new parent.
    a_roNode.AttachChild(*m_pRootNode);
    m_pRootNode->ForceUpdateWorldTransformRec();
    if (m_p3dObject)
    {
        m_pMeshNode->ForceUpdateWorldTransformRec();
        m_pMeshNode->AttachObject(*m_p3dObject);
    }
}

void qCBasicAnimatedMesh::AttachToWorld()
{
    // The scene is null before Init and after Destroy, and the call then does nothing.
    if (m_pScene)
        Attach(m_pScene->GrabSceneGraph().GrabRootNode());
}

void qCBasicAnimatedMesh::Detach()
{
    if (!m_pRootNode)
        return;
    // The object leaves its node, then the root leaves its parent. The mesh node stays under the
    // root, so Attach can be called again without a new Init.
    if (m_p3dObject && m_p3dObject->GetNode())
        m_p3dObject->GetNode()->DetachObject(*m_p3dObject);
    m_pRootNode->DetachFromParent();
}

void qCBasicAnimatedMesh::SetVisible(bool a_bVisible)
{
    if (m_pRootNode)
        m_pRootNode->SetVisible(a_bVisible);
}

bool qCBasicAnimatedMesh::IsVisible() const { return m_pRootNode && m_pRootNode->IsVisible(); }

void qCBasicAnimatedMesh::SetDefaultMaterialOverride()
{
    // The object keeps the address of the member, not a copy, so this mesh must outlive its 3D
    // object. Calling it again puts slot 0 back after an owner has set another override there.
    if (m_p3dObject)
        m_p3dObject->GrabOverrides().m_apOverrides[0] = &m_oMaterialOverride;
}

void qCBasicAnimatedMesh::SetAnimation(qCTResourcePtr<qCAnimation> const& a_pAnimation, bool a_bLoop)
{
    // A null animation is ignored and the current one plays on; SetStaticAnimation relies on this
    // when the mesh has no static animation.
    if (!a_pAnimation.Get())
        return;
    m_oBlendNode.BlendAnimation(
        qCAnimationPlay(a_pAnimation, a_bLoop, qSRootMotion::None, 0.0f, 1.0f, qCAnimPlayParam::c_fNoEvent), 0.0f);
}

void qCBasicAnimatedMesh::BlendAnimation(qCTResourcePtr<qCAnimation> const& a_pAnimation, float a_fBlendTime, bool a_bLoop,
                                         float a_fSpeed)
{
    // Same rule as in SetAnimation, so BlendStaticAnimation without a static animation starts no
    // fade.
    if (!a_pAnimation.Get())
        return;
    m_oBlendNode.BlendAnimation(
        qCAnimationPlay(a_pAnimation, a_bLoop, qSRootMotion::None, 0.0f, a_fSpeed, qCAnimPlayParam::c_fNoEvent),
        a_fBlendTime);
}

void qCBasicAnimatedMesh::SetStaticAnimation() { SetAnimation(m_pStaticAnimation, true); }

void qCBasicAnimatedMesh::BlendStaticAnimation(float a_fBlendTime) { BlendAnimation(m_pStaticAnimation, a_fBlendTime, true, 1.0f); }

void qCBasicAnimatedMesh::UpdateLocalAnimPose(qSTime const& a_rt)
{
    // Time advances before the pose is computed. With no current animation m_oLocalPose is left
    // untouched, so the bind pose from Init, or keys the owner wrote, stay in place.
    m_oBlendNode.Update(a_rt);
    if (m_oBlendNode.GetCurAnimation())
        m_oBlendNode.Compute(m_oLocalPose);
}

void qCBasicAnimatedMesh::UpdateWorldAnimPose(qSTime const&)
{
    // Without this test the cast below could be applied to a plain 3D object.
    if (!m_bAnimated || !m_p3dObject)
        return;
    qCAnimGraphic3dObject* const pObject = static_cast<qCAnimGraphic3dObject*>(m_p3dObject);
    qCSkeleton const* const pSkeleton = pObject->m_pSkeleton.Get();
    if (!pSkeleton)
        return;
    // The time argument is unused, since the blend advances only in UpdateLocalAnimPose. Call this
    // after that method, and after any change to the local keys that should show.
    m_oLocalPose.ComputeWorldPose(m_aoWorldPoses[0], *pSkeleton);
    pObject->UpdateManualWorldPose(m_aoWorldPoses[0]);
}

void qCBasicAnimatedMesh::BuildAnimInfoText(qCTString<char>& a_rsOut) const
{
    using namespace qBasicAnimatedMeshLocal;
    // Cleared before the early return, so old text never survives and an empty result means there
    // is nothing to draw.
    a_rsOut = qCTString<char>();
    qCAnimation const* const pCur = m_oBlendNode.GetCurAnimation();
    if (!m_bAnimated || !pCur)
        return;
    // During a fade the outgoing side comes first, then the fade's own progress: "walk : 0.50/1.00
    // > 0.10/0.30 > run : 0.10/0.80" is a third of the way from walk to run.
    if (m_oBlendNode.IsFading())
    {
        qCAnimation const* const pOut = m_oBlendNode.m_oOut.m_oParam.m_pAnimation.Get();
        // A frozen source, or one without an animation, has no single name and time to print.
        if (m_oBlendNode.m_bFrozen || !pOut)
            a_rsOut += "Blended Pose";
        else
        {
            AddAnimationName(a_rsOut, *pOut);
            AddPlayText(a_rsOut, m_oBlendNode.m_oOut.m_oParam, m_oBlendNode.m_oOut.m_fTime, pOut->m_fDuration);
        }
        a_rsOut.AddPrint(" > %1.2f/%1.2f > ", static_cast<double>(m_oBlendNode.m_fFadeElapsed),
                         static_cast<double>(m_oBlendNode.m_fFadeDuration));
    }
    AddAnimationName(a_rsOut, *pCur);
    AddPlayText(a_rsOut, m_oBlendNode.m_oCur.m_oParam, m_oBlendNode.m_oCur.m_fTime, pCur->m_fDuration);
}

void qCBasicAnimatedMesh::ImDrawAnimInfo(qCImRenderer const& a_roRenderer) const
{
    qCTString<char> sText;
    BuildAnimInfoText(sText);
    if (sText.GetLength() == 0 || !m_pRootNode)
        return;
    a_roRenderer.DrawFacing3dText(sText, qCTResourcePtr<qCFont>(), m_pRootNode->GetWorldTransform().GetTranslation(), 0.2f,
                                  qCColor(1.0f, 1.0f, 1.0f, 1.0f));
}
