// What the render-module base does itself: the singleton, the query states,
// the depth decoding, the shader file name, the quality labels, the built-in
// materials with the "time" step, and the material parameter upload.
#include "Common/Render/qRenderModule.h"

#include "Common/Kernel/qAssertion.h"
#include "Common/Kernel/qGlobalFunction.h"
#include "Common/Render/q2dRenderModule.h"
#include "Common/Render/qFont.h"
#include "Common/Render/qRenderEffect.h"
#include "Common/Render/qShaderCompileParam.h"
#include "Common/Render/qShaderParamSet.h"

// Supplies the device-independent half of rendering, on which a back end builds. Loading creates
// the shared textures, materials and quad buffers and links the module into the main scheduler,
// whose step then feeds the global "time" parameter; freeing undoes this and must come before the
// module can be loaded afresh. Drawing a 2D quad in 3D rewrites one of two shared buffers, binds
// an effect, sends the parameters and hands the primitive to the virtual DrawPrimitive. Operations
// that need a device either fail softly, by answering false, or stop with a fatal error. The
// quality levels are separate from the module: a label table and a current level shared by the
// whole program.
qIMPLEMENT_CLASS(qIRenderModule);

// Construction registers the singleton and names the time step but does not schedule it;
// LoadModuleResources does that.
qIRenderModule::qIRenderModule()
    : qCTSingleton<qIRenderModule>(this), qIInfoFeed(0), qIScheduleStep("Render module time"_qs)
{
}

qIRenderModule::~qIRenderModule()
{
    // A module destroyed without FreeModuleResources must not stay linked in the scheduler.
    if (qIScheduleStep::IsLinked())
        g_oMainScheduler.RemoveStep(*this);
}

// Four white vertices facing +z (at the origin without positions) and the
// triangles (0, 1, 3), (1, 2, 3), rebuilt between Lock and Unlock.
static void qIRenderModule_FillQuad(qCMeshBuffer& a_roBuffer, qCVec3 const* a_pv3Positions, qCVec2 const* a_pv2Uvs)
{
    a_roBuffer.Lock();
    qSTriangleMesh& rMesh = *a_roBuffer.GrabSingle();
    rMesh.m_vVertices.Clear();
    rMesh.m_vTriangles.Clear();
    for (unsigned int u = 0; u < 4; ++u)
    {
        qSVertex oVertex;
        // Without positions the vertices keep what qSVertex starts with, and the caller must write
        // real corners before drawing.
        if (a_pv3Positions)
            oVertex.m_v3Position = a_pv3Positions[u];
        oVertex.m_v3Normal = qCVec3(0.0f, 0.0f, 1.0f);
        oVertex.m_v2TexCoord = a_pv2Uvs[u];
        oVertex.m_cColor = qCColor(1.0f, 1.0f, 1.0f, 1.0f);
        rMesh.m_vVertices.AddParam(oVertex);
    }
    // The two triangles share the edge from vertex 1 to vertex 3, so the four corners must be
    // given in order around the quad.
    rMesh.m_vTriangles.SetLength(2, false);
    rMesh.m_vTriangles[0].Set(0, 1, 3);
    rMesh.m_vTriangles[1].Set(1, 2, 3);
    // Setting every bit marks all parts of the buffer as changed, and it is done before Unlock so
    // that the unlock sees it.
    a_roBuffer.m_uChangeFlags = 0xFFFFFFFFu;
    a_roBuffer.Unlock();
}

// Each resource is requested on its own, and one that cannot be had is skipped, leaving its
// pointer null while the rest still load. Users of the built-in arrays must therefore allow for
// null.
void qIRenderModule::LoadModuleResources()
{
    m_pDefaultFont = qCFont::Request(g_oDefaultFont, g_oFontLibrary.GetDefaultRscRequest());
    m_pDefaultTexture = qCTexture::Request(g_DefaultResourceRef, g_oTextureLibrary.GetDefaultRscRequest());
    // The rows follow the order of EBuiltInTexture, since the enum value is the index; a new
    // texture needs a row at the same place.
    static qCColor4u const s_acBuiltIn[BuiltInTextureCount] = {
        {255, 255, 255, 255}, {0, 0, 0, 255}, {0, 0, 0, 0}, {136, 136, 136, 255}, {128, 128, 255, 255}};
    qCResourceRef const oDynamicTexture(g_DynamicArchiveId, qCTStr<char>(), qCTRegisterClass<qCTexture>::MetaClass(), false);
    for (unsigned int u = 0; u < BuiltInTextureCount; ++u)
    {
        qCTResourcePtr<qCTexture>& rp = m_apBuiltInTextures[u];
        rp = qCTexture::Request(oDynamicTexture, qCRscRequest(37));
        if (!rp.Get())
            continue;
        rp->Lock();
        rp->SetDimensions(qCUInt2(1, 1));
        if (void* const pPixel = rp->GetOrAllocPixelsRaw(4, 4))
            *static_cast<qCColor4u*>(pPixel) = s_acBuiltIn[u];
        rp->Unlock();
    }

    qCResourceRef const oDynamic(g_DynamicArchiveId, qCTStr<char>(), qCTRegisterClass<qCMaterial>::MetaClass());
    // The row number is the index into m_apBuiltInMaterials, and c_uErrorMaterial relies on row 4
    // being the red one.
    struct
    {
        bool m_bColored;
        qCColor m_cColor;
        bool m_bWireframe;
    } const aoEmissive[6] = {
        {false, qColors::White, false}, {true, qColors::White, false}, {true, qColors::Black, false},
        {true, qColors::White, false},  {true, qColors::Red, false},   {true, qColors::White, true},
    };
    for (unsigned int u = 0; u < 6; ++u)
    {
        qCTResourcePtr<qCMaterial>& rp = m_apBuiltInMaterials[u];
        rp = qCMaterial::Request(oDynamic, qCRscRequest::DefaultMaterial);
        if (!rp.Get())
            continue;
        rp->Lock();
        rp->SetShaderName("u_EmissiveColor"_qs);
        rp->m_bWireframe = aoEmissive[u].m_bWireframe;
        rp->Unlock();
        // Added after the unlock: the colour is a value, not a change to reinstall for.
        if (aoEmissive[u].m_bColored)
            rp->m_oParams.AddParamVec4(qCGfxId("u_color"))->SetValueColor(aoEmissive[u].m_cColor);
    }
    // The seventh material is left as requested: no shader name and no colour are set.
    m_apBuiltInMaterials[6] = qCMaterial::Request(oDynamic, qCRscRequest::DefaultMaterial);

    // The parameter belongs to the global set; the module keeps only a plain pointer for StepRun,
    // which has to be dropped before that set is cleared.
    m_pTimeParam = qCMaterial::ms_oGlobalParams.AddParamFloat(qTimeGfxId);

    // Positions, UVs and colour of these are written at each draw.
    for (qCTResourcePtr<qCMeshBuffer>& rp : m_apQuadBuffers3d)
    {
        rp = qCMeshBuffer::RequestDynamic(qCRscRequest::Default);
        if (!rp.Get())
            continue;
        static qCVec2 const s_av2Uvs[4] = {{0.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, 0.0f}};
        qIRenderModule_FillQuad(*rp, nullptr, s_av2Uvs);
    }
    _CreateQuadMeshBuffer();

    // The check keeps a second load from linking the step twice.
    if (!qIScheduleStep::IsLinked())
    {
        SetPriority(200);
        g_oMainScheduler.AddStep(*this);
    }
}

void qIRenderModule::_CreateQuadMeshBuffer()
{
    m_pFullScreenQuadBuffer = qCMeshBuffer::RequestDynamic(qCRscRequest::Default);
    // The primitive is emptied first, so if no buffer was obtained it does not keep pointing at an
    // earlier one.
    m_oFullScreenQuad = qCDrawPrimitiveEx();
    if (!m_pFullScreenQuadBuffer.Get())
        return;
    // The corners run counter-clockwise seen from +z, so triangle (0, 1, 3) is (-1, -1), (1, -1),
    // (-1, 1) and covers the lower left half.
    static qCVec3 const s_av3Positions[4] = {{-1.0f, -1.0f, 0.0f}, {1.0f, -1.0f, 0.0f}, {1.0f, 1.0f, 0.0f}, {-1.0f, 1.0f, 0.0f}};
    static qCVec2 const s_av2Uvs[4] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}};
    qIRenderModule_FillQuad(*m_pFullScreenQuadBuffer, s_av3Positions, s_av2Uvs);
    m_oFullScreenQuad.m_pMeshData = m_pFullScreenQuadBuffer.Get();
}

// Plain pointers are dropped before what they point to: the full-screen primitive before its
// buffer, and m_pTimeParam before the global parameters are cleared. The global blocs are emptied
// before the bloc manager frees the definitions.
void qIRenderModule::FreeModuleResources()
{
    m_oFullScreenQuad = qCDrawPrimitiveEx();
    m_pFullScreenQuadBuffer._Set(nullptr);
    for (qCTResourcePtr<qCMeshBuffer>& rp : m_apQuadBuffers3d)
        rp._Set(nullptr);
    m_pDefaultFont._Set(nullptr);
    m_pDefaultTexture._Set(nullptr);
    for (qCTResourcePtr<qCTexture>& rp : m_apBuiltInTextures)
        rp._Set(nullptr);
    for (qCTResourcePtr<qCMaterial>& rp : m_apBuiltInMaterials)
        rp._Set(nullptr);
    // "time" goes with the rest of the global parameters.
    m_pTimeParam = nullptr;
    if (qIScheduleStep::IsLinked())
        g_oMainScheduler.RemoveStep(*this);
    qCMaterial::ms_oGlobalParams.Clear();
    qCMaterial::ms_oGlobalParams.ClearBlocs();
    m_oBlocManager.ClearAndFreeAll();
}

// Loaded alone is not enough: a texture whose install state is still 0 is replaced by white as
// well. A null argument takes the same path, so callers need no check of their own.
qCTexture* qIRenderModule::BuildSafeTexture(qCTexture* a_pTexture) const
{
    if (a_pTexture && a_pTexture->GetResourceState() == qIResource::Loaded && a_pTexture->m_uInstallState != 0)
        return a_pTexture;
    return m_apBuiltInTextures[White].Get();
}

void qIRenderModule::StepRun(qSTime const& a_roTime)
{
    // The pointer is null before loading and after freeing, and the step then does nothing.
    if (m_pTimeParam)
        m_pTimeParam->SetValue(a_roTime.m_fTime);
}

void qIRenderModule::ApplyMaterial(qCMaterial const& a_roMaterial, qCRenderEffect& a_roEffect)
{
    // Kind 2 stands for material parameters, and the force flag sends values that have not been
    // modified since the last time too.
    a_roEffect.ApplyParams(a_roMaterial.m_oParams, qCParamApplyHint{2, true});
    qCMaterial::ms_oGlobalParams.Apply(a_roEffect, true);
}

// Draws only a_pRects[0], however large a_uCount is. The pending 2D quads are flushed even when
// there is nothing to draw here, so they always come out before this quad.
void qIRenderModule::Draw2DTexuresIn3d(qCTexture const* a_pTexture, qC2dUvRect const* a_pRects, unsigned int a_uCount,
                                       qCMaterial& a_roMaterial)
{
    if (qI2dRenderModule* const p2d = qI2dRenderModule::Get())
        p2d->Flush2DTextureBuffer();
    // Each view writes the buffer the previous one did not draw from.
    qCMeshBuffer* const pBuffer = m_apQuadBuffers3d[m_uViewCounter & 1].Get();
    if (a_uCount == 0 || !pBuffer)
        return;
    qC2dUvRect const& r = a_pRects[0];
    pBuffer->Lock();
    // LoadModuleResources gave the buffer four vertices and its triangles; only position, UV and
    // colour are replaced, while normals and indices stay. A mesh of another size is left alone
    // rather than written past its end.
    if (qSTriangleMesh* const pMesh = pBuffer->GrabSingle(); pMesh && pMesh->m_vVertices.GetLength() == 4)
    {
        // Corners go left top, right top, right bottom, left bottom, and r.m_av2Uvs must use the
        // same order because both are read with the same index.
        qCVec3 const av3[4] = {{r.m_fLeft, r.m_fTop, 0.0f}, {r.m_fRight, r.m_fTop, 0.0f},
                               {r.m_fRight, r.m_fBottom, 0.0f}, {r.m_fLeft, r.m_fBottom, 0.0f}};
        for (unsigned int u = 0; u < 4; ++u)
        {
            qSVertex& rVertex = pMesh->m_vVertices[u];
            rVertex.m_v3Position = av3[u];
            rVertex.m_v2TexCoord = r.m_av2Uvs[u];
            rVertex.m_cColor = r.m_cColor;
        }
    }
    pBuffer->m_uChangeFlags = 0xFFFFFFFFu;
    pBuffer->Unlock();

    // The texture travels in an override on the stack, so a_roMaterial itself is not changed. The
    // primitive holds its address, which is valid until the draw below has returned.
    qCMaterialOverride oOverride;
    qCTResourcePtr<qCTexture> pTexture;
    pTexture._Set(const_cast<qCTexture*>(a_pTexture));
    oOverride.m_oPxParams.AddParamTexture(qCGfxId("u_diffuse"))->SetValue(pTexture);
    qCDrawPrimitiveEx oPrimitive;
    oPrimitive.m_pMeshData = pBuffer;
    oPrimitive.m_pMaterial = &a_roMaterial;
    oPrimitive.m_pMaterialOverride = &oOverride;
    // Corners already in clip space, unlit colour straight out.
    qCShaderCompileParam oKey;
    // Each call gives a bit position, a width and a value; the first field is set to 0, the second
    // turns the vertex transform off.
    oKey.SetField(qCShaderCompileParam::c_uCustomizeOutColorBit, 1, 0);
    oKey.SetField(qCShaderCompileParam::c_uNoVertexTransformBit, 1, 1);
    oKey.SetField(qCShaderCompileParam::c_uLightCountBit, qCShaderCompileParam::c_uLightCountWidth, 6);
    qCRenderEffect oEffect;
    oEffect.SetVariant(a_roMaterial, oKey);
    // A variant that cannot be bound ends the draw here, with the buffer already rewritten but no
    // parameters sent.
    if (!oEffect.Bind())
        return;
    // Material values go first, then the global ones, and the override last with kind 0, so its
    // "u_diffuse" is sent after any the material carries.
    oEffect.ApplyParams(a_roMaterial.m_oParams, qCParamApplyHint{2, true});
    qCMaterial::ms_oGlobalParams.Apply(oEffect, false);
    oEffect.ApplyParams(oOverride.m_oPxParams, qCParamApplyHint{0, true});
    DrawPrimitive(oPrimitive, nullptr, nullptr);
    oEffect.Unbind();
}

// Without a 2D module there is nothing pending and the call does nothing.
void qIRenderModule::EndRenderingUiOnView()
{
    if (qI2dRenderModule* const p2d = qI2dRenderModule::Get())
        p2d->Flush2DTextureBuffer();
}

bool qIRenderModule::CompileShader(qCTStr<char> const&, qCTStr<char> const&, qSCompileShaderParams const&)
{
    return false;
}

// Only one query is current at a time: beginning another replaces the pointer without ending the
// first. The flag is ignored here.
void qIRenderModule::BeginQuery(qCRenderQueryParams& a_roQuery, bool)
{
    a_roQuery.m_uState = 1;
    m_pCurrentQuery = &a_roQuery;
}

void qIRenderModule::EndQuery(qCRenderQueryParams& a_roQuery)
{
    // The current query is cleared whichever query is passed, so begin and end must come in pairs.
    m_pCurrentQuery = nullptr;
    a_roQuery.m_uState = 2;
}

bool qIRenderModule::ReadRenderTargetDepth(qCRenderTarget*, qCUInt2 const&, float&)
{
    return false;
}

// Maps the stored depth from 0..1 to -1..1 and inverts the perspective projection. With near 1 and
// far 100, depth 0 gives 200 / 200 = 1, depth 0.5 gives 200 / 101, about 1.98, and depth 1 gives
// 200 / 2 = 100. Near and far must not both be 0, or the division has no meaning.
float qIRenderModule::ReadAndDecodeRenderTargetDepth(qCRenderTarget* a_pTarget, qCUInt2 const& a_roPixel,
                                                     float a_fNear, float a_fFar)
{
    // A depth that could not be read leaves d at the far plane rather than undefined.
    float d = 1.0f;
    // The answer is not looked at, because d already holds the fallback; this works as long as a
    // failing read leaves d untouched.
    ReadRenderTargetDepth(a_pTarget, a_roPixel, d);
    return 2.0f * a_fNear * a_fFar / (a_fNear + a_fFar - (a_fFar - a_fNear) * (2.0f * d - 1.0f));
}

void qIRenderModule::RequestShaderFile(qCTStr<char> const& a_rsShader, qCTString<char>& a_rsFile)
{
    // The assignment replaces whatever the caller's string held, so "u_EmissiveColor" becomes
    // "u_EmissiveColor.px.ot".
    a_rsFile = a_rsShader;
    a_rsFile += ".px.ot";
}

// The name is stored in a mutable member, so the returned reference stays usable after the call
// although the method is const.
qCTStr<char> const& qIRenderModule::GetFeedName() const
{
    // GetName is virtual, so the name is taken when first asked, not at construction.
    if (m_sFeedName.GetLength() == 0)
        m_sFeedName = qCTStr<char>(GetName());
    return m_sFeedName;
}

qCImRenderer* qIRenderModule::CreateNewRenderer()
{
    // No value is returned after this, so the function depends on _Fatal not coming back.
    qAssertion::_Fatal("qIRenderModule::CreateNewRenderer", "not supported by this render module", __LINE__);
}

void qIRenderModule::GetTextureBufferFromVideoMemory(qCTexture&, void*, unsigned int)
{
    qAssertion::_Fatal("qIRenderModule::GetTextureBufferFromVideoMemory", "not supported by this render module",
                       __LINE__);
}

void qIRenderModule::TakeScreenShotToMemory(unsigned char*&, unsigned int&)
{
    qAssertion::_Fatal("qIRenderModule::TakeScreenShotToMemory", "not supported by this render module", __LINE__);
}

namespace
{
// A local static is built on first use, so the table exists even when it is needed while other
// statics are still being set up.
qCTVector<qCTString<char>, qCBasicAllocator, 0>& _GrabQualityLabels()
{
    static qCTVector<qCTString<char>, qCBasicAllocator, 0> s_vLabels;
    return s_vLabels;
}

qRenderQuality::EType s_eCurrentQuality = qRenderQuality::Fastest;

// Called with true to fill the table and with false to empty it. Clearing first keeps a repeated
// start from doubling the labels, but it also drops any that RegisterNewQuality added earlier.
void _qInitRenderQualities(bool a_bInit)
{
    qCTVector<qCTString<char>, qCBasicAllocator, 0>& rvLabels = _GrabQualityLabels();
    rvLabels.Clear();
    if (!a_bInit)
        return;
    // The order must match qRenderQuality::EType, because a level's number is used directly as the
    // index.
    for (char const* sz : {"Fastest", "Fast", "Good", "Beautiful", "Ultra"})
        rvLabels.AddParam(qCTString<char>(sz));
}
} // namespace

static qCGlobalFunction _qInitRenderQualities_GlobFunc(&_qInitRenderQualities, qSGlobalFunctionPriority::Utilities);

// The answer is the last index after appending: with the five standard labels in place, the first
// new one gets 5.
unsigned int qRenderQuality::RegisterNewQuality(qCTStr<char> const& a_rsLabel)
{
    qCTVector<qCTString<char>, qCBasicAllocator, 0>& rvLabels = _GrabQualityLabels();
    rvLabels.AddParam(qCTString<char>(a_rsLabel));
    return rvLabels.GetLength() - 1;
}

qCTStr<char> const& qRenderQuality::GetLabel(unsigned int a_uIndex)
{
    // The reference points into the table, so it should not be kept across RegisterNewQuality,
    // which may move the labels as the table grows.
    return _GrabQualityLabels()[a_uIndex];
}

unsigned int qRenderQuality::GetCount()
{
    return _GrabQualityLabels().GetLength();
}

qRenderQuality::EType qRenderQuality::GetCurrent()
{
    return s_eCurrentQuality;
}

void qRenderQuality::SetCurrent(EType a_eQuality)
{
    // The level is stored unchecked, and may lie past the label table; formatting copes with that,
    // GetLabel does not.
    s_eCurrentQuality = a_eQuality;
}

void qRenderQuality::Format(EType a_eQuality, qCTString<char>& a_rsOut)
{
    a_rsOut.Clear();
    // This ends in the specialised formatter below, which writes the label and number.
    qStringBlindFormat(a_rsOut, "{0}", a_eQuality);
}

namespace
{
// Shared by the char and wchar_t formatters. The level is turned into a plain unsigned int first,
// so the number goes through the integer formatter and not back into this one.
template <class TChar>
void _qFormatQuality(qRenderQuality::EType a_eQuality, qCTString<TChar>& a_rsOut)
{
    unsigned int const uIndex = a_eQuality;
    // Only the label depends on this check; the number in brackets is written for every level.
    if (uIndex < qRenderQuality::GetCount())
        a_rsOut._AddStr(qRenderQuality::GetLabel(uIndex));
    a_rsOut._AddChar(TChar('('));
    qSTStringFormat<unsigned int>::Format(uIndex, a_rsOut, qCTTextTypeFormatParam<TChar>::GetEmpty());
    a_rsOut._AddChar(TChar(')'));
}
} // namespace

template <>
void _qSTStringFormatDecl<qRenderQuality::EType>::Format(qRenderQuality::EType const& a_reQuality,
                                                         qCTString<char>& a_rsOut, qITypeFormatParam&)
{
    _qFormatQuality(a_reQuality, a_rsOut);
}

template <>
void _qSTStringFormatDecl<qRenderQuality::EType>::Format(qRenderQuality::EType const& a_reQuality,
                                                         qCTString<wchar_t>& a_rsOut, qITypeFormatParam&)
{
    _qFormatQuality(a_reQuality, a_rsOut);
}
