// The texture decal object: reflection, stored form with its baked-mesh
// block, the resources and node made at registration, the pass and texture
// override, saved state, checks and editor drawing.
#include "Common/Game/qTextureDecalGo.h"

#include "Common/Engine/qEngine.h"
#include "Common/Engine/qGameObjectCategory.h"
#include "Common/Engine/qGameReport.h"
#include "Common/Engine/qGameScene.h"
#include "Common/Game/qLogicGoRegistration.h"
#include "Common/Kernel/qFilePath.h"
#include "Common/Kernel/qStringFormat.h"
#include "Common/Math/qDebugDrawFlags.h"
#include "Common/Math/qImDrawOpt.h"
#include "Common/Math/qImRenderer.h"
#include "Common/Math/qOBox3.h"
#include "Common/Reflection/qIcons.h"
#include "Common/Reflection/qMetaAttribute.h"
#include "Common/Reflection/qMetaMethod.h"
#include "Common/Render/q3dGraphNode.h"
#include "Common/Render/q3dObject.h"
#include "Common/Render/qGfxId.h"
#include "Common/Render/qGfxView.h"
#include "Common/Render/qMesh.h"
#include "Common/Render/qRenderPipeline.h"
#include "Common/Render/qRenderWindow.h"
#include "Common/Render/qSceneGraph.h"
#include "Common/Render/qShaderParam.h"
#include "Common/Render/qShaderParamSet.h"
#include "Common/Serialization/qSerializer.h"
#include "Common/Serialization/qValueSerialization.h"

// Turns a placed texture into scene geometry and keeps it in step with its stored settings.
// Loading fills the fields and perhaps a baked mesh. OnGameRegister then requests the resources,
// links buffer, mesh, geometry, graphic object and node, and hangs the node under the scene root;
// OnPostGameRegister has the triangles built. The position and rotation setters refresh the cached
// world matrix and, once registered, build again. Unregistering takes the node down but leaves the
// stored fields, so the object can register again. The state class carries the visibility between
// SaveGoState and LoadGoState.
qIMPLEMENT_CLASS(qCDecalGoState);
qIMPLEMENT_CLASS(qCDecalGo);

namespace
{
// Made once: every decal's texture parameter shares it.
qCGfxId const& _qDecalDiffuseId()
{
    // Being local to the function, it is constructed on the first call and does not depend on the
    // order of static initialisation across source files.
    static qCGfxId const s_oId("u_diffuse");
    return s_oId;
}

// Null when there is no engine or no main window, so the caller has to test the result before
// looking for a pass.
qCRenderPipeline* _qDecalMainPipeline()
{
    qIEngine* const pEngine = *qIEngine::_GrabPointer();
    qIRenderWindow* const pWindow = pEngine ? pEngine->GetMainRenderWindow() : nullptr;
    return pWindow ? pWindow->GetGfxView().GetPipeline() : nullptr;
}
} // namespace

// ------------------------------------------------------------------ state

void qCDecalGoState::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Texture decal state"_qs);
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 0));
    // A throwaway instance: the field's offset is measured between a real object and its member.
    qCDecalGoState const o;
    qTRegisterAttribute<bool>(a_roMetaClass, 124881081, "m_bVisible"_qs, qLogicGoOffset(o, o.m_bVisible));
}

bool qCDecalGoState::Serialize(qISerializer& s) { return qIGoState::Serialize(s) && s.Serialize(m_bVisible, ""); }

// ------------------------------------------------------------------ decal

void qCDecalGo::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Texture decal"_qs);
    a_roMetaClass.SetIcon(qIcons::Decal);
    // Serialize takes the minor for saving from this registration, so a new stored row needs a
    // higher c_uMinor and its own minor test there.
    a_roMetaClass.SetVersion(qMakeClassVersion(1, c_uMinor));
    qIGameObject::SetMetaClassCategory(a_roMetaClass, qGameObjectMetaClassCategory::Render());

    qTRegisterMethod(a_roMetaClass, &qCDecalGo::Sc_IsVisible, 126037864, "Sc_IsVisible"_qs)
        .SetHelp("Get whether this decal is currently visible"_qs);
    qTRegisterMethod(a_roMetaClass, &qCDecalGo::Sc_SetVisible, 126037867, "Sc_SetVisible"_qs, "Visible"_qs)
        .SetHelp("Show/hide this decal"_qs);
    qTRegisterMethod(a_roMetaClass, &qCDecalGo::Sc_ToggleVisibility, 126037869, "Sc_ToggleVisibility"_qs)
        .SetHelp("Invert this decal visibility"_qs);
    qTRegisterMethod(a_roMetaClass, &qCDecalGo::Sc_Hide, 126037872, "Sc_Hide"_qs).SetHelp("Hide this decal"_qs);
    qTRegisterMethod(a_roMetaClass, &qCDecalGo::Sc_Show, 126037874, "Sc_Show"_qs).SetHelp("Show this decal"_qs);
    qTRegisterMethod(a_roMetaClass, &qCDecalGo::Sc_SetDecalVisible, 126095589, "Sc_SetDecalVisible"_qs, "Visible"_qs);
    qTRegisterMethod(a_roMetaClass, &qCDecalGo::Sc_ToggleDecalVisibility, 126095590, "Sc_ToggleDecalVisibility"_qs);
    qTRegisterMethod(a_roMetaClass, &qCDecalGo::Sc_ShowDecal, 126095591, "Sc_ShowDecal"_qs);
    qTRegisterMethod(a_roMetaClass, &qCDecalGo::Sc_HideDecal, 126095592, "Sc_HideDecal"_qs);
    qTRegisterMethod(a_roMetaClass, &qCDecalGo::Sc_IsDecalVisible, 126095593, "Sc_IsDecalVisible"_qs);
}

qCDecalGo::qCDecalGo()
{
    // A quarter turn about X (1.5707964 is half of pi) brings local +Z, the direction of
    // projection, to world -Y, so a new decal faces downwards.
    m_qInitialRot.SetFromEuler(qCVec3(1.5707964f, 0.0f, 0.0f));
    _UpdateWorldMatrix();
}

qCDecalGo::~qCDecalGo() { _DestroyNode(); }

// Must follow each change of position or rotation, as m_m4World is a cache. Row 2 is the
// projection axis and row 3 the translation.
void qCDecalGo::_UpdateWorldMatrix()
{
    m_m4World = qCMatrix4::Identity;
    m_m4World.SetOrientation(m_qInitialRot);
    m_m4World.SetRow(3, m_v3InitialPos);
}

qCMatrix4 qCDecalGo::ComputeDecalMatrix() const
{
    if (IsGameRegistered())
        return m_m4World;
    qCMatrix4 m;
    m.SetOrientation(m_qInitialRot);
    m.SetRow(3, m_v3InitialPos);
    return m;
}

// ------------------------------------------------------------ stored form

bool qCDecalGo::Serialize(qISerializer& s)
{
    // One routine serves both directions: each call writes the field when saving and fills it when
    // loading, so the order of the rows is the stored format. Moving a row breaks existing data.
    bool const bSaving = s.IsSaving();
    // Written at the registered minor, which the saver also records: the
    // seed writer and tests lower it to write older data.
    unsigned int const uMinor = bSaving ? qGetClassInfo(*qCTRegisterClass<qCDecalGo>::MetaClass()).m_uMinor
                                        : s.GetLoadedClassInfo(c_uClassId).m_uMinor;
    if (!qCGameObject::Serialize(s))
        return false;
    // With this flag off the rows are absent from the data, so a loader must run with the same
    // flag as the saver.
    if (s.m_bSaveGroup1)
    {
        if (!m_v3InitialPos.Serialize(s, "") || !s.Serialize(m_fSize, "") || !m_rrTexture.Serialize(s, "") ||
            !m_qInitialRot.Serialize(s, "") || !s.Serialize(m_fDepth, "") || !s.Serialize(m_fAngle, ""))
            return false;
        // A row missing from older data leaves its field alone, which in a fresh object means the
        // default. Data of minor 3, for example, sets m_bRunTimeBuild but leaves m_fAspectRatio at
        // 1.
        if (uMinor >= 1 && !s.Serialize(m_fNormalOffset, ""))
            return false;
        if (uMinor >= 2 && (!qSTSerialize<qCColor>::Serialize(s, m_cColor, "") || !s.Serialize(m_bVertexColors, "")))
            return false;
        if (uMinor >= 3 && !s.Serialize(m_bRunTimeBuild, ""))
            return false;
        if (uMinor >= 4 && !s.Serialize(m_fAspectRatio, ""))
            return false;
        if (uMinor >= 5 && !s.Serialize(m_sRenderPassName, ""))
            return false;
        // Stands before the minor 7 block although it needs minor 12, because _SerializeBakedBlock
        // decides by m_bBake and must see the loaded value. Data of minor 7 to 11 has the block
        // without this row and uses the value already in the object, true by default.
        if (uMinor >= 12 && !s.Serialize(m_bBake, ""))
            return false;
        if (uMinor >= 7 && !_SerializeBakedBlock(s))
            return false;
        if (uMinor < 7 && !bSaving)
            m_bBaked = false;   // no block: nothing baked
        // Position and rotation were read straight into the fields, past their setters, so the
        // cached matrix is refreshed here.
        if (!bSaving)
            _UpdateWorldMatrix();
    }
    if (uMinor >= 6 && (!s.Serialize(m_bCastsShadow, "") || !s.Serialize(m_bReceivesShadow, "") ||
                        !s.Serialize(m_bSelfIllum, "")))
        return false;
    if (uMinor >= 8 && (!m_v2TexRectSize.Serialize(s, "") || !s.Serialize(m_bForceQuad, "")))
        return false;
    if (uMinor >= 9 && !m_v2TexRectCenter.Serialize(s, ""))
        return false;
    if (uMinor >= 11 && !m_rrMaterial.Serialize(s, ""))
        return false;
    // Minors 8 and 9 do hold the flag, so it has to be read above to stay in line with the rows
    // behind it, and is dropped afterwards.
    if (!bSaving && uMinor <= 9)
        m_bForceQuad = false;   // the flag was stored before it did anything
    return true;
}

// The block is a flag saying whether a mesh follows, then that mesh. The flag is written even
// without a mesh, so a loader knows where the next row starts. Saving changes the object too:
// m_bBaked is cleared, then set again if the mesh is computed here.
bool qCDecalGo::_SerializeBakedBlock(qISerializer& s)
{
    bool const bCookedBake = s.m_bCooked && m_bBake;
    if (!s.IsSaving())
    {
        m_bBaked = false;
        bool bFollows = false;
        if (!s.Serialize(bFollows, ""))
            return false;
        if (!bFollows)
            return true;
        // The mesh is read whatever the flags, or the rest of the stream
        // would be read from the middle of it; it is kept only when baked.
        m_oBakedMesh.DeleteAllVertexLayers();
        if (!m_oBakedMesh.Serialize(s))
            return false;
        if (bCookedBake)
            m_bBaked = true;
        else
            m_oBakedMesh.ClearContent();
        return true;
    }

    m_bBaked = false;
    bool bFollows = false;
    // A run-time build that is neither registered nor started has no live mesh and will be built
    // at registration, so the false flag is written alone. Once registered, its live mesh is
    // stored like that of other decals.
    if (!bCookedBake || (m_bRunTimeBuild && !IsGameRegistered() && !IsGameStarted()))
        return s.Serialize(bFollows, "");
    bFollows = true;
    if (IsGameRegistered() || IsGameStarted())
    {
        // The live mesh as drawn; an empty one when the buffer is missing.
        qSTriangleMesh oEmpty;
        // Starts at the empty mesh because the flag is already decided: a true flag has to be
        // followed by a mesh, even when no live one is found.
        qSTriangleMesh* pMesh = &oEmpty;
        if (qCMeshBuffer* const pBuffer = m_pMeshBuffer.Get())
        {
            pBuffer->Lock();
            if (qSTriangleMesh* const pLive = pBuffer->GrabSingle())
            {
                pLive->WeldCoincident();
                pMesh = pLive;
            }
            // Welding changed the counts: the next upload redoes everything.
            pBuffer->InvalidateAllLockFlags();
            pBuffer->Unlock();
        }
        pMesh->DeleteAllVertexLayers();
        return s.Serialize(bFollows, "") && pMesh->Serialize(s);
    }
    // True lets receivers' unloaded geometries be requested, as no registration has held them. The
    // result needs no test: a decal too small or without depth leaves the mesh empty, and the
    // empty mesh is stored.
    _BuildTriangleMesh(m_oBakedMesh, true);
    m_oBakedMesh.WeldCoincident();
    m_oBakedMesh.DeleteAllVertexLayers();
    m_bBaked = true;
    return s.Serialize(bFollows, "") && m_oBakedMesh.Serialize(s);
}

void qCDecalGo::BuildShortName(qCTString<char>& a_rsOut) const
{
    qCGameObject::BuildShortName(a_rsOut);
    // Adds the bare file name without a separator: Marks/Arrow.png appends Arrow.png.
    if (!m_rrTexture.IsEmpty())
        a_rsOut._AddStr(qFilePath::GetFileName(m_rrTexture.m_sStreamId));
}

// ------------------------------------------------------------ registration

void qCDecalGo::OnGameRegister()
{
    _UpdateWorldMatrix();

    // Clears a texture kept from an earlier registration, since OnGameUnregister does not release
    // it.
    if (m_rrTexture.IsEmpty())
        m_pTexture._Set(nullptr);
    else
        m_pTexture = qCTexture::Request(
            m_rrTexture, qCRscRequest(g_oTextureLibrary.GetDefaultRscRequest().m_uWord | c_uTextureRequestBits));

    // Without a stored material one is generated, with a vertex colour shader, alpha blending and
    // the texture if there is one. A stored material is requested as it is and its parameters are
    // not edited; the decal's texture then reaches it through the override set in
    // _ApplyPassOverrideToMaterial.
    if (m_rrMaterial.IsEmpty())
    {
        m_pMaterial = qCMaterial::Request(
            qCResourceRef(g_DynamicArchiveId, qCTStr<char>(), qCTRegisterClass<qCMaterial>::MetaClass(), false),
            g_oMaterialLibrary.GetDefaultRscRequest());
        if (qCMaterial* const pMaterial = m_pMaterial.Get())
        {
            qCRscLocker const oLock(pMaterial);
            pMaterial->SetShaderName("u_DiffuseVxColor"_qs);
            pMaterial->SetAlphaMode(qCMaterial::AlphaMode::Blend);
            if (m_pTexture.Get())
            {
                qCTextureShaderParam* const p = pMaterial->m_oParams.AddParamTexture(_qDecalDiffuseId());
                p->m_bModified = true;
                p->m_tValue = m_pTexture;
            }
        }
    }
    else
        m_pMaterial = qCMaterial::Request(m_rrMaterial, g_oMaterialLibrary.GetDefaultRscRequest());

    // Zero makes OnPostGameRegister build in this registration whatever m_bRunTimeBuild says.
    m_uBuildCount = 0;

    // Still empty when it is linked to the mesh below; the triangles arrive later through this
    // same buffer, without rewiring the geometry.
    m_pMeshBuffer = qCMeshBuffer::RequestDynamic(qCRscRequest::Default);
    qCTResourcePtr<qCMesh> pMesh = qCMesh::RequestDynamic(qCRscRequest::Default);
    if (pMesh.Get())
    {
        qCRscLocker const oLock(pMesh.Get());
        pMesh->m_pMeshBuffer = m_pMeshBuffer;
        pMesh->m_pMaterial = m_pMaterial;
    }
    m_pGeometry = qCGeometry::Request(
        qCResourceRef(g_DynamicArchiveId, qCTStr<char>(), qCTRegisterClass<qCGeometry>::MetaClass(), false),
        qCRscRequest::Default);
    if (m_pGeometry.Get() && pMesh.Get())
        m_pGeometry->_AddMesh(pMesh);

    // Takes down a node left from an earlier call, so registering twice in a row does not leak it.
    _DestroyNode();
    m_pGraphic = new qCGraphic3dObject();
    m_pGraphic->SetGeometry(m_pGeometry);
    m_pNode = new qCBasic3dGraphNode();
    m_pNode->AttachObject(*m_pGraphic);
    m_pNode->SetFlag(qI3dGraphNode::FlagCastsShadow, m_bCastsShadow);
    m_pNode->SetFlag(qI3dGraphNode::FlagReceivesShadow, m_bReceivesShadow);
    m_pNode->SetFlag(qI3dGraphNode::FlagSelfIlluminated, m_bSelfIllum);

    qCGameObject::OnGameRegister();

    if (qCGameScene* const pScene = GetScene())
        pScene->GrabSceneGraph().GrabRootNode().AttachChild(*m_pNode);
    // Comes last because it needs the graphic object as well as the material and texture requested
    // above.
    _ApplyPassOverrideToMaterial();
}

// Slot 0 is pointed at m_oMatOverride when the named pass is found, or when both material and
// texture exist; otherwise it is left untouched. The slot refers to a member, so the graphic
// object must be gone before the decal's members are, which the destructor ensures through
// _DestroyNode.
void qCDecalGo::_ApplyPassOverrideToMaterial()
{
    if (!m_pGraphic)
        return;
    qCMaterialOverrideSet& roSlots = m_pGraphic->GrabOverrides();
    if (m_sRenderPassName.GetLength())
    {
        qCRenderPipeline* const pPipeline = _qDecalMainPipeline();
        m_pRenderPass = pPipeline ? pPipeline->FindRenderPassByName(m_sRenderPassName) : nullptr;
        if (m_pRenderPass)
        {
            roSlots.m_apOverrides[0] = &m_oMatOverride;
            m_oMatOverride.m_pSecond = m_pRenderPass;
        }
    }
    if (m_pMaterial.Get() && m_pTexture.Get())
    {
        roSlots.m_apOverrides[0] = &m_oMatOverride;
        // Finding before adding keeps a second registration from putting a duplicate parameter in
        // the override, which lives as long as the decal.
        if (qCTextureShaderParam* const p = m_oMatOverride.m_oPxParams.FindOrAddParamTexture(_qDecalDiffuseId()))
        {
            p->m_bModified = true;
            p->m_tValue = m_pTexture;
        }
    }
}

void qCDecalGo::OnPostGameRegister()
{
    qCGameObject::OnPostGameRegister();
    if (m_bRunTimeBuild || m_uBuildCount == 0)
        BuildMeshAndUpdate3dNode();
}

// The order matters: the graphic object leaves the node and drops its geometry before it is
// deleted, and the node leaves its parent before it goes, so nothing in the scene graph points at
// freed memory. Nulling both pointers lets registration, unregistration and the destructor each
// call this.
void qCDecalGo::_DestroyNode()
{
    if (m_pNode && m_pGraphic)
        m_pNode->DetachObject(*m_pGraphic);
    if (m_pGraphic)
        m_pGraphic->RemoveGeometry();
    delete m_pGraphic;
    m_pGraphic = nullptr;
    if (m_pNode)
        m_pNode->DetachFromParent();
    delete m_pNode;
    m_pNode = nullptr;
}

void qCDecalGo::OnGameUnregister()
{
    _DestroyNode();
    m_pGeometry._Set(nullptr);
    // Clears the mark that a baked mesh is waiting, so it does not carry over into the next
    // registration.
    m_bBaked = false;
    qCGameObject::OnGameUnregister();
}

void qCDecalGo::GameCheck(qSGameCheck::EType a_eCheck, qCGameReport& a_roReport) const
{
    qCGameObject::GameCheck(a_eCheck, a_roReport);
    if (a_eCheck != qSGameCheck::PreStart || m_rrTexture.IsEmpty())
        return;
    // Load works on a local copy, so the check does not touch the stored reference.
    qCTResourceRef<qCTexture> rr(m_rrTexture);
    rr.Load(&qCRscRequest::Default);
    qCTexture const* const p = rr.GetResource();
    // A non-null result is not enough: a texture that could not be found may be replaced by a
    // default one, which m_bDefaultLoaded tells apart.
    if (p && !p->m_bDefaultLoaded)
        return;
    qCTString<char> sText;
    qStringBlindFormat(sText, "Texture {0} not found", m_rrTexture.m_sStreamId);
    a_roReport.AddEntry(qSGameReportLevel::Warn, sText, 0, static_cast<qIGameAtom const*>(this));
}

// ------------------------------------------------------------ appearance

void qCDecalGo::SetVisible(bool a_bVisible)
{
    qCGameObject::SetVisible(a_bVisible);
    if (m_pNode)
        m_pNode->SetVisible(a_bVisible);
}

void qCDecalGo::GetWorldOBox(qCOBox3& a_roBox) const
{
    a_roBox.m_m4Transform = m_m4World;
    a_roBox.m_b3Box = qCBox3(qCVec3(-0.15f, -0.15f, 0.0f), qCVec3(0.15f, 0.15f, 0.3f));
}

qIMetaClass const* qCDecalGo::GetGoStateType() const { return qCTRegisterClass<qCDecalGoState>::ms_pMetaClass; }

// The cast is unchecked, here and in LoadGoState: the caller must pass a state of the type that
// GetGoStateType names.
void qCDecalGo::SaveGoState(qIGoState& a_roState) const { static_cast<qCDecalGoState&>(a_roState).m_bVisible = IsVisible(); }

void qCDecalGo::LoadGoState(qIGoState const& a_roState)
{
    SetVisible(static_cast<qCDecalGoState const&>(a_roState).m_bVisible);
}

void qCDecalGo::SetInitialPos(qCVec3 const& a_v)
{
    m_v3InitialPos = a_v;
    _UpdateWorldMatrix();
    if (IsGameRegistered())
        BuildMeshAndUpdate3dNode();
}

void qCDecalGo::SetInitialRot(qCQuaternion const& a_q)
{
    m_qInitialRot = a_q;
    _UpdateWorldMatrix();
    if (IsGameRegistered())
        BuildMeshAndUpdate3dNode();
}

void qCDecalGo::DebugDraw(qCImRenderer const& a_roRenderer, qCDebugDrawInfo const& a_roInfo) const
{
    // Half extents of the decal's rectangle. Size 2.5, aspect ratio 2 and a rectangle of 0.5 by
    // 0.25 give w = 2.5 * 0.5 = 1.25 and h = 2.5 * 2 * 0.25 = 1.25.
    float const w = GetHalfWidth(), h = GetHalfHeight();
    qCMatrix4 const m = ComputeDecalMatrix();
    qCVec3 const vAxis = m.GetRow(2);
    // The alternate form ignores emphasis and the Graphic flag, and its arrow is one unit long
    // whatever the depth.
    if (a_roInfo.m_bAlternateMode)
    {
        qCImDrawOpt const& ro = a_roInfo.m_oDefaultOptions;
        a_roRenderer.DrawLine(m.TransformPoint(qCVec3(-w, -h, 0.0f)), m.TransformPoint(qCVec3(w, h, 0.0f)), ro);
        a_roRenderer.DrawLine(m.TransformPoint(qCVec3(-w, h, 0.0f)), m.TransformPoint(qCVec3(w, -h, 0.0f)), ro);
        a_roRenderer.DrawArrow(m_v3InitialPos, m_v3InitialPos + vAxis, 0.3f, ro);
        return;
    }
    if (!(a_roInfo.m_bEmphasis || a_roInfo.m_bSecondaryEmphasis) || !a_roInfo.HasFlag(qSDebugDrawFlag::Graphic))
        return;
    qCImDrawOpt const oOptions(a_roInfo.m_oDefaultOptions, a_roInfo.m_cColor);
    a_roRenderer.DrawOBox(qCBox3(qCVec3(-w, -h, 0.0f), qCVec3(w, h, m_fDepth)), m, oOptions);
    a_roRenderer.DrawLine(m.TransformPoint(qCVec3(-w, -h, 0.0f)), m.TransformPoint(qCVec3(w, h, 0.0f)), oOptions);
    a_roRenderer.DrawLine(m.TransformPoint(qCVec3(-w, h, 0.0f)), m.TransformPoint(qCVec3(w, -h, 0.0f)), oOptions);
    if (m_pMeshBuffer.Get() && m_pTexture.Get())
    {
        qCTString<char> sText;
        qStringBlindFormat(sText, "{0} tris", m_pMeshBuffer->GetTriangleCount());
        a_roRenderer.DrawFacing3dText(sText, qCTResourcePtr<qCFont>(), m_v3InitialPos + m_qInitialRot.ComputeAt() * 0.25f,
                                      1.0f, qCColor(1.0f, 1.0f, 1.0f, 1.0f));
        // Identity, because the mesh is already in world space and the decal's matrix would move
        // it a second time.
        a_roRenderer.DrawMeshBuffer(m_pMeshBuffer, qCMatrix4::Identity, oOptions);
    }
    // Two arrows share one line, the first of fixed length 0.3 and the second as long as the
    // depth, so the direction still shows when the depth is tiny.
    a_roRenderer.DrawArrow(m_v3InitialPos, m_v3InitialPos + vAxis * 0.3f, 0.3f, oOptions);
    a_roRenderer.DrawArrow(m_v3InitialPos, m_v3InitialPos + vAxis * m_fDepth, 0.3f, oOptions);
}
