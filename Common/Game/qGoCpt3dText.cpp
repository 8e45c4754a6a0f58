// The 3D text component: stored form, building the text mesh under the
// scene's root, placing it and its boxes.
#include "Common/Game/qGoCpt3dText.h"

#include "Common/Engine/qGameObject.h"
#include "Common/Engine/qGameScene.h"
#include "Common/Kernel/qStringFormat.h"
#include "Common/Math/qOBox3.h"
#include "Common/Render/qFont.h"
#include "Common/Render/qFontLayout.h"
#include "Common/Render/qGeometry.h"
#include "Common/Render/qMaterial.h"
#include "Common/Render/qMesh.h"
#include "Common/Render/qMeshBuffer.h"
#include "Common/Render/qRenderModule.h"
#include "Common/Render/qSceneGraph.h"
#include "Common/Render/qShaderParamSet.h"
#include "Common/Serialization/qSerializer.h"
#include "Common/Serialization/qValueSerialization.h"

// Turns a string into a drawable mesh that hangs in the scene's 3D graph between registration and
// unregistration. Build picks the text and font, requests the dynamic resources, fills one mesh
// and attaches the node; Unbuild takes it all down, and m_bBuilt tells the other methods which
// state holds. When a built text gets a new string or its sentence reloads, the whole mesh is
// thrown away and made again. SetMatrix scales and centres by the bounds of the built mesh, so it
// has to follow a Build that succeeded.
qIMPLEMENT_CLASS(qCGoCpt3dText);

namespace
{
// The mesh buffer layers a text needs: positions, colours, texture coordinates, indices.
constexpr unsigned int c_u3dTextLayers = 0x2F;
}

void qCGoCpt3dText::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetIcon("Editor/Icon/16-file-page.png"_qs);
    // Minor 3 has to agree with the 3 that Serialize uses when saving, since loading picks the
    // fields to read by the stored minor.
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 3));
}

// The node and drawable are members, so a text still built is taken off the scene's graph before
// they are destroyed.
qCGoCpt3dText::~qCGoCpt3dText() { Unbuild(); }

bool qCGoCpt3dText::Serialize(qISerializer& s)
{
    // Saving writes every field, while loading follows the minor found in the data. Data of minor
    // 1, for example, ends after the material, and the sentence and offset keep the values they
    // had.
    unsigned int const uMinor = s.IsSaving() ? 3 : s.GetLoadedClassInfo(c_uClassId).m_uMinor;
    if (!qCGoComponent::Serialize(s) || !s.Serialize(m_sText, "") || !s.Serialize(m_fSize, "") ||
        !qSTSerialize<qCColor>::Serialize(s, m_cColor, "") || !m_rrFont.Serialize(s, ""))
        return false;
    if (uMinor >= 1 && !m_rrMaterial.Serialize(s, ""))
        return false;
    if (uMinor >= 2 && !m_oSentence.Serialize(s, ""))
        return false;
    return uMinor < 3 || m_v3Offset.Serialize(s, "");
}

void qCGoCpt3dText::OnGameRegister()
{
    qCGoComponent::OnGameRegister();
    // The sentence is registered before Build, because Build reads it through GetText.
    m_oSentence.OnGameRegister(qCRscRequest::Default);
    m_oSentence.SetReloadDelegate(qCLocalSentence::tReloadDelegate(this, &qCGoCpt3dText::SentenceReloaded));
    Build();
}

void qCGoCpt3dText::OnGameUnregister()
{
    qCGoComponent::OnGameUnregister();
    // Once unbuilt, SentenceReloaded does nothing, and the delegate is then cleared before the
    // sentence itself is unregistered.
    Unbuild();
    m_oSentence.SetReloadDelegate(qCLocalSentence::tReloadDelegate());
    m_oSentence.OnGameUnregister();
}

void qCGoCpt3dText::GameCheck(qSGameCheck::EType a_eCheck, qCGameReport& a_roReport) const
{
    qCTString<char> sError;
    // A true result from the sentence's own check means there is nothing to report; sError is used
    // only after a false one.
    if (a_eCheck != qSGameCheck::PreStart || m_oSentence.GameCheck(sError))
        return;
    qCTString<char> sName, sText;
    m_oSentence.BuildShortName(sName);
    qStringBlindFormat(sText, "Text {0} error : {1}", sName, sError);
    a_roReport.AddEntry(qSGameReportLevel::Warn, sText, 0, static_cast<qIGameAtom const*>(GetOwnerGo()));
}

qCTStr<char> qCGoCpt3dText::GetText() const
{
    if (m_oSentence.GetText().IsEmpty() || m_oSentence.GetIndex() == qCLocalSentence::c_uNoIndex)
        return m_sText;
    return m_oSentence.GetSentence();
}

void qCGoCpt3dText::UpdateText(qCTStr<char> const& a_rsText)
{
    m_sText = a_rsText;
    // The string is stored in either state. GetText still prefers a found sentence, so the rebuilt
    // mesh may not show the new string.
    if (m_bBuilt)
    {
        Unbuild();
        Build();
    }
}

void qCGoCpt3dText::SentenceReloaded(qCLocalSentence&)
{
    if (m_bBuilt)
    {
        Unbuild();
        Build();
    }
}

qCFont const* qCGoCpt3dText::GetUsedFont() const
{
    if (qCFont const* const p = m_rrFont.GetResource())
        return p;
    qIRenderModule const* const pModule = qIRenderModule::Get();
    // Null when there is no render module either, so callers have to test the result.
    return pModule ? pModule->m_pDefaultFont.Get() : nullptr;
}

void qCGoCpt3dText::Build()
{
    if (m_bBuilt)
        return;
    qCTStr<char> const sText = GetText();
    // Loads only a reference that is named and not yet loaded. The material survives Unbuild, so a
    // rebuild normally skips this step for it, but not for the font.
    if (!m_rrMaterial.IsEmpty() && !m_rrMaterial.GetResource())
        m_rrMaterial.Load(&qCRscRequest::DefaultMaterial);
    if (!m_rrFont.IsEmpty() && !m_rrFont.GetResource())
        m_rrFont.Load();
    qCGameScene* const pScene = GetScene();
    qCFont const* const pFont = GetUsedFont();
    // Leaves m_bBuilt false, so the placing and showing methods do nothing and the boxes fall back
    // to the owner's position.
    if (sText.GetLength() == 0 || !pScene || !pFont)
        return;
    m_pMeshBuffer = qCMeshBuffer::RequestDynamic(qCRscRequest::Default);
    m_pMesh = qCMesh::RequestDynamic(qCRscRequest::Default);
    m_pGeometry = qCGeometry::Request(
        qCResourceRef(g_DynamicArchiveId, qCTStr<char>(), qCTRegisterClass<qCGeometry>::MetaClass(), false),
        qCRscRequest::Default);
    // All three or none: Unbuild returns at once while m_bBuilt is false, so a partial set has to
    // be released here.
    if (!m_pMeshBuffer.Get() || !m_pMesh.Get() || !m_pGeometry.Get())
    {
        m_pMeshBuffer._Set(nullptr);
        m_pMesh._Set(nullptr);
        m_pGeometry._Set(nullptr);
        return;
    }
    if (m_rrMaterial.GetResource())
        m_pMaterial = m_rrMaterial.m_ptrResource;
    else
    {
        // Made for the text: blended, unlit, the font's page times the vertex colour.
        m_pMaterial = qCMaterial::Request(
            qCResourceRef(g_DynamicArchiveId, qCTStr<char>(), qCTRegisterClass<qCMaterial>::MetaClass(), false),
            qCRscRequest::DefaultMaterial);
        if (qCMaterial* const pMaterial = m_pMaterial.Get())
        {
            pMaterial->Lock();
            pMaterial->SetAlphaMode(qCMaterial::AlphaMode::Blend);
            pMaterial->SetShaderName("u_DiffuseVxColor"_qs);
            pMaterial->m_bSelfIlluminated = true;
            qCTextureShaderParam* const p = pMaterial->m_oParams.AddParamTexture(qCGfxId("u_diffuse"));
            p->m_bModified = true;
            // The glyph images come from the font, so a material made here belongs to this font
            // and is requested anew by each Build that has no loaded material.
            p->m_tValue = pFont->m_rPageTexture;
            pMaterial->Unlock();
        }
    }

    m_pMeshBuffer->Lock();
    m_pMeshBuffer->m_uLayerMask = c_u3dTextLayers;
    // The text colour goes into the mesh through the draw settings, so a changed m_cColor shows
    // only after another Build.
    if (qSTriangleMesh* const pMesh = m_pMeshBuffer->GrabSingle())
        pFont->BuildMesh(*pMesh, sText,
                         qCFontDrawSettings(m_cColor, 1.0f, qCFontDrawSettings::c_fNoWrap,
                                            qSFontCharacterFallback::Degrade, nullptr));
    m_pMeshBuffer->InvalidateAllLockFlags();
    m_pMeshBuffer->Unlock();
    m_pMesh->Lock();
    m_pMesh->m_pMeshBuffer = m_pMeshBuffer;
    m_pMesh->m_pMaterial = m_pMaterial;
    m_pMesh->Unlock();
    m_pGeometry->_AddMesh(m_pMesh);

    pScene->GrabSceneGraph().GrabRootNode().AttachChild(m_oNode);
    m_oNode.AttachObject(m_oGraphic);
    m_oGraphic.SetGeometry(m_pGeometry);
    m_bBuilt = true;
}

void qCGoCpt3dText::Unbuild()
{
    if (!m_bBuilt)
        return;
    // Undoes the last steps of Build in reverse: geometry off the drawable, drawable off the node,
    // node off the root. Only then are the resources let go.
    m_oGraphic.RemoveGeometry();
    m_oNode.DetachObject(m_oGraphic);
    m_oNode.DetachFromParent();
    m_pGeometry._Set(nullptr);
    m_pMesh._Set(nullptr);
    m_pMeshBuffer._Set(nullptr);
    m_pMaterial._Set(nullptr);
    // Pairs with the font load in Build, which finds the reference without a resource next time
    // and loads it again.
    m_rrFont.Unload();
    m_bBuilt = false;
}

void qCGoCpt3dText::SetMatrix(qCMatrix4 const& a_m)
{
    if (!m_bBuilt)
        return;
    qCFont const* const pFont = GetUsedFont();
    if (!pFont || pFont->GetLineHeight() == 0)
        return;   // no line height to scale by: the text stays where it was
    // Mesh units are font units, and this factor makes one line m_fSize tall. With size 1 and a
    // line height of 32, s is 0.03125, and a mesh 160 wide becomes 5 units wide under an unscaled
    // matrix.
    float const s = m_fSize / float(pFont->GetLineHeight());
    qCVec3 const vX = a_m.GetRow(0) * s, vY = a_m.GetRow(1) * s, vZ = a_m.GetRow(2) * s;
    qCBox3 const& rBox = m_oGraphic.GetLocalBounds();
    float const fWidth = m_oGraphic.HasLocalBounds() ? rBox.m_v3Max.m_fX - rBox.m_v3Min.m_fX : 0.0f;
    float const fHeight = m_oGraphic.HasLocalBounds() ? rBox.m_v3Max.m_fY - rBox.m_v3Min.m_fY : 0.0f;
    qCMatrix4 m = a_m;
    m.SetRow(0, vX);
    m.SetRow(1, vY);
    m.SetRow(2, vZ);
    // Moves back half the width and up half the height, which centres a mesh that starts at x 0
    // and runs down from y 0. The axes already hold s, so a width of 160 at s 0.03125 shifts by
    // 2.5. The offset is added last, neither scaled nor rotated by a_m.
    m.SetRow(3, a_m.GetTranslation() + vX * (-0.5f * fWidth) + vY * (0.5f * fHeight) + m_v3Offset);
    m_oNode.SetLocalTransform(m);
    m_oNode.ForceUpdateWorldTransformRec();
}

void qCGoCpt3dText::SetVisible(bool a_bVisible)
{
    if (m_bBuilt)
        m_oNode.SetVisible(a_bVisible);
}

void qCGoCpt3dText::GetWorldBox(qCBox3& a_rOut) const
{
    if (m_bBuilt && m_oGraphic.HasLocalBounds())
    {
        qCBox3 const& r = m_oGraphic.GetLocalBounds();
        a_rOut = c_oInvertedBox3;
        a_rOut.Transform(m_oNode.GetWorldTransform(), r.m_v3Min, r.m_v3Max);
        return;
    }
    qCVec3 const p = m_pOwner ? m_pOwner->GetPos() : qCVec3::Null;
    a_rOut = qCBox3(p - qCVec3(0.25f), p + qCVec3(0.25f));
}

void qCGoCpt3dText::GetWorldOBox(qCOBox3& a_rOut) const
{
    if (m_bBuilt && m_oGraphic.HasLocalBounds())
    {
        a_rOut.m_b3Box = m_oGraphic.GetLocalBounds();
        a_rOut.m_m4Transform = m_oNode.GetWorldTransform();
        return;
    }
    // This box is already in world space, so it reads correctly only if the caller's matrix is the
    // identity.
    GetWorldBox(a_rOut.m_b3Box);
}
