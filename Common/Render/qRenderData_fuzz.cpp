// Feeds any bytes to the text loader (inputs starting "//") or the binary
// loader as the object file of a cooked texture, of a cooked cube map, of a
// holder of a sprite-animation map, of a mesh buffer, of a material, of a
// geometry (meshes, locators, skeleton), of a skeleton, of an animation
// (plain and 16-bit tracks), of an animation set, of pipeline settings, of shader graphs of each
// kind (generated), of a file graph node, of the manual-mesh settings and of
// a particle tank and of a trail tank; each
// load must answer, never crash or leak; what loaded must be usable, and must
// save to a file of the same kind that loads again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cmath>
#include <string>

#include "Common/Kernel/qGlobalFunction.h"
#include "Common/Render/q2dGraph.h"
#include "Common/Render/qAnimSet.h"
#include "Common/Render/qAnimation.h"
#include "Common/Render/qCubeMapTexture.h"
#include "Common/Render/q3dGraphNode.h"
#include "Common/Render/qGeometry.h"
#include "Common/Render/qManualMesh.h"
#include "Common/Render/qMaterial.h"
#include "Common/Render/qMeshBuffer.h"
#include "Common/Kernel/qTime.h"
#include "Common/Render/qParticleTank.h"
#include "Common/Render/qRenderData_testutil.h"
#include "Common/Render/qRenderPipelineSettings.h"
#include "Common/Render/qColorGradingSettings.h"
#include "Common/Render/qDofRenderBloc.h"
#include "Common/Render/qInfiniteBlurRenderBloc.h"
#include "Common/Render/qSsaoRenderBloc.h"
#include "Common/Render/qViewRenderLayer.h"
#include "Common/Serialization/qObjectFile_fuzz.h"
#include "Common/Serialization/qObjectFile_seeds.h"

qIMPLEMENT_CLASS(qCSpriteMapTestHolder);

namespace
{
template <class T>
void _qRenderDataFuzzOne(uint8_t const* a_pData, size_t a_sSize, void (*a_pfUse)(T const&))
{
    T oObject;
    if (!LoadObjectFileBytes(a_pData, a_sSize, oObject))
        return;
    a_pfUse(oObject);
    bool const bText = a_sSize >= 2 && a_pData[0] == '/';
    std::string const sAgain = bText ? SaveText(oObject) : SaveBinary(oObject);
    T oReloaded;
    if (!LoadObjectFileBytes(reinterpret_cast<uint8_t const*>(sAgain.data()), sAgain.size(), oReloaded))
        std::abort();
}

void _qRenderDataUseTexture(qCTexture const& a_ro)
{
    // A loaded texture's block holds its level: read all of it.
    qCTString<char> s;
    a_ro.DumpInfo(s);
    unsigned int uSum = 0;
    for (uint64_t u = 0; u < a_ro.GetRawPixelsSize(); ++u)
        uSum += static_cast<uint8_t const*>(a_ro.GetRawPixels())[u];
    for (qCTextureMip const& rMip : a_ro.m_vMips)
        for (unsigned int u = 0; u < rMip.m_uSize; ++u)
            uSum += rMip.m_pData[u];
    if (!a_ro.HasConsistentData() || uSum == 0xFFFFFFFFu)
        std::abort();
}

void _qRenderDataUseCube(qCCubeMapTexture const& a_ro)
{
    qCTString<char> s;
    for (qCTResourcePtr<qCTexture> const& rp : a_ro.m_apFaces)
        qFormatTexturePtr(rp, s);
}

void _qRenderDataUseSprites(qCSpriteMapTestHolder const& a_ro)
{
    for (auto it = a_ro.m_oMap.m_oPairs.GetFirst(); !it.IsEnd(); it.Next())
        (void)it->m_Value.ComputeOffset(1.5f);
}

void _qRenderDataUseMeshBuffer(qCMeshBuffer const& a_ro)
{
    qCTString<char> s;
    a_ro.DumpInfo(s);
    qCBox3 oBox;
    a_ro.m_oInstances.ComputeBBox(oBox);
}

// A pipeline with the default passes, for the pass a material names.
qCRenderPipeline& _qRenderDataPipeline()
{
    static qCRenderPipeline* const s_pPipeline = [] {
        qCRenderPipeline* const p = new qCRenderPipeline;
        qCViewRenderLayer* const pScene = new qCViewRenderLayer;
        pScene->SetName("scene"_qs);
        pScene->AddDefaultOpaquePass();
        pScene->AddDefaultTransparentPass();
        p->AddLayer(*pScene);
        p->AddAlternatePassName("Glass.Opaque"_qs, *pScene->GetPass(0));
        return p;
    }();
    return *s_pPipeline;
}

void _qRenderDataUseMaterial(qCMaterial const& a_ro)
{
    // Any stored name finds a pass or none.
    qCRenderPass* const pForced = a_ro.GetForceRenderPass(_qRenderDataPipeline());
    if (pForced && pForced->GetName().GetLength() == 0)
        std::abort();
    // Stored modes are indexes for their readers: the labels must answer.
    qCTString<char> s(qCMaterial::GetAlphaModeLabel(a_ro.m_uAlphaMode));
    for (unsigned int u : a_ro.m_auTexCoordModes)
        s += qCMaterial::GetTexCoordModeLabel(u);
    qCTVector<qCResourceRef> vDependants;
    a_ro.GetDependantResources(vDependants);
}

void _qRenderDataUseGeometry(qCGeometry const& a_ro)
{
    qCTString<char> s;
    a_ro.DumpInfo(s);
    (void)a_ro.GetMaxDistanceBoneToVx();
    (void)a_ro.FindLocatorByName("muzzle"_qs, true);
    for (qCTResourcePtr<qCMesh> const& rp : a_ro.m_vpMeshes)
        if (!rp.Get() || !rp->m_pMeshBuffer.Get())
            std::abort();                   // a loaded mesh always has its buffer
    if (qCSkeleton const* const pSkeleton = a_ro.m_pSkeleton.Get())
        for (qCBone const& r : pSkeleton->m_vBones)
            if (r.m_uParent != qCBone::c_uNone && r.m_uParent >= pSkeleton->GetBoneCount())
                std::abort();
}
void _qRenderDataUseSkeleton(qCSkeleton const& a_ro)
{
    qCTVector<unsigned int> vuOrder;
    a_ro.FlattenMatricesIndices(vuOrder);
    for (unsigned int u = 0; u < vuOrder.GetLength(); ++u)
        if (vuOrder[u] >= a_ro.GetBoneCount())
            std::abort();
    qCTVector<qCTString<char>> vNames;
    a_ro.GetHierarchySortedBones(vNames, "."_qs);
    (void)a_ro.FindBoneId("Hips"_qs);
}

void _qRenderDataUseAnimation(qCAnimation const& a_ro);

// Each entry read holds an animation of its own, named after the entry and found by that name.
void _qRenderDataUseAnimSet(qCAnimSet const& a_ro)
{
    for (qCAnimSetEntry const& r : a_ro.m_vEntries)
    {
        if (!r.m_ptrAnimation.Get() || !r.m_ptrAnimation->m_sSourcePath.Equals(r.m_sName)
            || !a_ro.FindAnimByName(r.m_sName).Get())
            std::abort();
        _qRenderDataUseAnimation(*r.m_ptrAnimation);
    }
}

void _qRenderDataUseAnimation(qCAnimation const& a_ro)
{
    // Loaded tracks hold one key per time, sorted: sampling anywhere answers.
    for (qCAnimationTrack const& r : a_ro.m_vTracks)
    {
        if (r.m_vfTimes.GetLength() != r.m_vKeys.GetLength())
            std::abort();
        qCAnimKeyTr oKey;
        for (float f : {-1.0f, 0.0f, 0.3f, 1e9f, a_ro.m_fDuration})
            (void)r.ComputeValueAtTime(f, oKey, true);
    }
    qCTString<char> s;
    a_ro.DumpInfo(s);
}

// Generation ends on any graph (a cycle is reported), in both the plain
// form and the kind's own; dependencies are collected.
template <class T>
void _qRenderDataUseGraph(T const& a_ro)
{
    qC2dGraphOutput oPlain;
    oPlain.SetFormat(".hlsl.px"_qs);
    a_ro.qC2dGraph::Generate(oPlain);
    qC2dGraphOutput oKind;
    a_ro.Generate(oKind);
    qCTVector<qCResourceRef> vDependencies;
    a_ro.BuildResourceDependencies(vDependencies);
}

void _qRenderDataUseFileNode(qCFile2dGraphNode const& a_ro)
{
    qC2dGraphOutput oOutput;
    a_ro.PreGenerate(oOutput);
    a_ro.Generate(oOutput);
    a_ro.PostGenerate(oOutput);
    if (a_ro.m_pIncludedGraph)
        std::abort();                       // released after its generation
    qCTVector<qCResourceRef> vDependencies;
    a_ro.BuildResourceDependencies(vDependencies);
}

// Whatever was read, a shape is built or refused; never more than its
// segment limit allows. The mesh lives for the one input.
template <class F>
void _qRenderDataBuildManualMesh(F const& a_fBuild)
{
    qCBasic3dGraphNode oParent;
    qCManualMesh oMesh;
    oMesh.Init(oParent, qCTResourceRef<qCMaterial>(), "Fuzz"_qs, nullptr);
    a_fBuild(oMesh);
    qSTriangleMesh const* const p = oMesh.GrabTriangleMesh();
    if (p == nullptr || p->GetNbVertices() > 2 * qCManualMesh::c_uMaxSegments + 10)
        std::abort();
}

void _qRenderDataUseArcSettings(qCArcMeshWithBorderSettings const& a_ro)
{
    _qRenderDataBuildManualMesh(
        [&](qCManualMesh& r) { r.BuildArcMeshWithBorder(qCVec3(0, 0, 0), 0.5f, 2.0f, 0.0f, 3.0f, a_ro); });
}

void _qRenderDataUseRingSettings(qCFlatCircleMeshSettings const& a_ro)
{
    _qRenderDataBuildManualMesh([&](qCManualMesh& r) { r.BuildFlatCircleMesh(qCVec3(0, 0, 0), 2.0f, a_ro); });
}

void _qRenderDataUseWidthSettings(qCWidthColorMeshSettings const& a_ro)
{
    _qRenderDataBuildManualMesh([&](qCManualMesh& r) { r.BuildFlatArrowMesh(qCVec3(0, 0, 0), qCVec3(3, 0, 1), a_ro); });
}

// The flag is all there is: the round trip below is the use.
void _qRenderDataUsePipelineSettings(qIRenderPipelineSettings const&) {}

// The post-effect settings reach their blocs' constants, which stay finite.
void _qRenderDataUseInfiniteBlurSettings(qCInfiniteBlurRenderBlocSettings const& a_ro)
{
    qCInfiniteBlurRenderBloc oBloc;
    oBloc.ApplySettings(a_ro);
    if (!std::isfinite(oBloc.m_fCombineOffset) || !std::isfinite(oBloc.m_fCombineExponent) ||
        !std::isfinite(oBloc.m_fCombineScale))
        std::abort();
}

void _qRenderDataUseDofSettings(qCDofRenderBlocSettings const& a_ro)
{
    float const afPlanes[4] = {a_ro.m_fNearBlurryPlaneZ, a_ro.m_fNearSharpPlaneZ, a_ro.m_fFarSharpPlaneZ,
                               a_ro.m_fFarBlurryPlaneZ};
    for (unsigned int u = 0; u < 2; ++u)
        if (std::isfinite(afPlanes[2 * u]) && std::isfinite(afPlanes[2 * u + 1]) &&
            std::fabs(afPlanes[2 * u + 1] - afPlanes[2 * u]) < 1e30f &&
            !std::isfinite(qCDofRenderBloc::ComputeNormalize(afPlanes[2 * u], afPlanes[2 * u + 1])))
            std::abort();
    qCDofRenderBloc oBloc;                  // no layers: the holders ignore the values
    oBloc.ApplySettings(a_ro);
}

void _qRenderDataUseSsaoSettings(qCSsaoRenderBlocSettings const& a_ro)
{
    qCSsaoRenderBloc oBloc;                 // no layers: no kernel parameter to write
    oBloc.ApplySettings(a_ro);
    unsigned int const uCount = a_ro.m_uKernelCount < 32u ? a_ro.m_uKernelCount : 32u;
    qCVec3 av[32];
    float const fAngle = std::isfinite(a_ro.m_fMinKernelAngle) ? a_ro.m_fMinKernelAngle : 0.08726646f;
    qCSsaoRenderBloc::ComputeKernel(a_ro.m_uKernelSeed, uCount, fAngle, av);
    for (unsigned int u = 0; u < uCount; ++u)
        if (std::fabs(fAngle) < 1e30f && (!std::isfinite(av[u].m_fX) || !std::isfinite(av[u].m_fZ)))
            std::abort();
}

// A reference to a texture that is not there changes no work texture.
void _qRenderDataUseColorGradingSettings(qCColorGradingSettings const& a_ro)
{
    qCColorGradingSettings oCopy;
    oCopy.m_rrTexture = a_ro.m_rrTexture;
    if (!oCopy.m_rrTexture.HasSafePath())
        return;
    oCopy.OnGameRegister();
    oCopy.OnGameUnregister();
}
void _qRenderDataUseTank(qCParticleTank const& a_ro)
{
    // The invariants the loader promises: a bounded count of living records only.
    if (a_ro.m_uLivingCount > 1000000 || a_ro.m_uLivingCount > a_ro.m_vSprites.GetLength())
        std::abort();
    for (unsigned int u = 0; u < a_ro.m_uLivingCount; ++u)
        if (!(a_ro.m_vSprites[u].m_fLife > 0.0f))
            std::abort();
    qCParticleTank oCopy;
    oCopy.AddParticles(a_ro);
    qSTime oTime;
    oTime.Increment(0.1f);
    oCopy.UpdateParticlePositionAndLife(oTime);
}
void _qRenderDataUseTrails(qCTrailTank const& a_ro)
{
    // The loader's promises: bounded counts, loaded trails outside the recycle list.
    if (a_ro.GetTrailCount() > 1000000 || a_ro.m_lRecycled.GetLength() != 0)
        std::abort();
    unsigned int uPairs = 0;
    for (unsigned int t = 0; t < a_ro.GetTrailCount(); ++t)
    {
        unsigned int const n = a_ro.GrabTrail(t).m_vPoints.GetLength();
        if (n > 1000000)
            std::abort();
        uPairs += n >= 2 ? n : 0;
    }
    qSTriangleMesh oMesh;
    qCBox3 oBox;
    a_ro.BuildTriangleMesh(oMesh, oBox);
    if (oMesh.GetNbVertices() != 2 * uPairs)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* a_pData, size_t a_sSize)
{
    static bool const s_bStarted = (qCGlobalFunction::Sort(), qCGlobalFunction::InvokeAll(true), true);
    (void)s_bStarted;
    _qRenderDataFuzzOne<qCTexture>(a_pData, a_sSize, &_qRenderDataUseTexture);
    _qRenderDataFuzzOne<qCCubeMapTexture>(a_pData, a_sSize, &_qRenderDataUseCube);
    _qRenderDataFuzzOne<qCSpriteMapTestHolder>(a_pData, a_sSize, &_qRenderDataUseSprites);
    _qRenderDataFuzzOne<qCMeshBuffer>(a_pData, a_sSize, &_qRenderDataUseMeshBuffer);
    _qRenderDataFuzzOne<qCMaterial>(a_pData, a_sSize, &_qRenderDataUseMaterial);
    _qRenderDataFuzzOne<qCGeometry>(a_pData, a_sSize, &_qRenderDataUseGeometry);
    _qRenderDataFuzzOne<qCSkeleton>(a_pData, a_sSize, &_qRenderDataUseSkeleton);
    _qRenderDataFuzzOne<qCAnimation>(a_pData, a_sSize, &_qRenderDataUseAnimation);
    _qRenderDataFuzzOne<qCAnimSet>(a_pData, a_sSize, &_qRenderDataUseAnimSet);
    _qRenderDataFuzzOne<qIRenderPipelineSettings>(a_pData, a_sSize, &_qRenderDataUsePipelineSettings);
    _qRenderDataFuzzOne<qCInfiniteBlurRenderBlocSettings>(a_pData, a_sSize, &_qRenderDataUseInfiniteBlurSettings);
    _qRenderDataFuzzOne<qCDofRenderBlocSettings>(a_pData, a_sSize, &_qRenderDataUseDofSettings);
    _qRenderDataFuzzOne<qCSsaoRenderBlocSettings>(a_pData, a_sSize, &_qRenderDataUseSsaoSettings);
    _qRenderDataFuzzOne<qCColorGradingSettings>(a_pData, a_sSize, &_qRenderDataUseColorGradingSettings);
    _qRenderDataFuzzOne<qCPixelShaderFxGraph>(a_pData, a_sSize, &_qRenderDataUseGraph<qCPixelShaderFxGraph>);
    _qRenderDataFuzzOne<qCPostFxGraph>(a_pData, a_sSize, &_qRenderDataUseGraph<qCPostFxGraph>);
    _qRenderDataFuzzOne<qCVertexShaderFxGraph>(a_pData, a_sSize, &_qRenderDataUseGraph<qCVertexShaderFxGraph>);
    _qRenderDataFuzzOne<qCFile2dGraphNode>(a_pData, a_sSize, &_qRenderDataUseFileNode);
    _qRenderDataFuzzOne<qCArcMeshWithBorderSettings>(a_pData, a_sSize, &_qRenderDataUseArcSettings);
    _qRenderDataFuzzOne<qCFlatCircleMeshSettings>(a_pData, a_sSize, &_qRenderDataUseRingSettings);
    _qRenderDataFuzzOne<qCWidthColorMeshSettings>(a_pData, a_sSize, &_qRenderDataUseWidthSettings);
    _qRenderDataFuzzOne<qCParticleTank>(a_pData, a_sSize, &_qRenderDataUseTank);
    _qRenderDataFuzzOne<qCTrailTank>(a_pData, a_sSize, &_qRenderDataUseTrails);
    qCGeometry::FlushPendingLibraries();    // the meshes, buffers and skeletons a load made
    g_oAnimationLibrary.FlushPendingResources();    // the animations of set entries
    return 0;
}
