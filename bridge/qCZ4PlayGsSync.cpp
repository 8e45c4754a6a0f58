#include "bridge/qCZ4PlayGsSync.h"

#include <cmath>
#include <cstring>

#include "Common/Audio/qAudioModule.h"
#include "Common/Basis/qCamera.h"
#include "Common/Engine/qGame.h"
#include "Common/Math/qBox3.h"
#include "Common/Math/qMatrix4.h"
#include "Common/Render/q3dAnimGraphicObject.h"
#include "Common/Render/q3dObject.h"
#include "Common/Render/qRenderLight.h"
#include "K/KBasic/CMatrix34.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KModules/KGL/CKGraphic.h"
#include "K/KModules/KGL/Geometry/CGeometry.h"
#include "K/KModules/KGL/KRenderFrame.h"
#include "K/KModules/KGL/Main/CRenderer.h"
#include "K/KModules/KGL/Main/CScreen.h"
#include "K/KModules/KGL/SceneGraph/CAnimatedNode.h"
#include "K/KModules/KGL/SceneGraph/CNode.h"
#include "K/KModules/KGL/SceneGraph/CSGBranch.h"
#include "K/KModules/KGL/SceneGraph/CSGLeaf.h"
#include "bridge/qCZ4Bridge.h"
#include "bridge/qCZ4DynamicLightSettings.h"
#include "bridge/qCZ4Game.h"
#include "bridge/qCZ4GameScene.h"
#include "bridge/qCZ4LeafAdditionnalData.h"
#include "bridge/qCZ4LightBlocGo.h"
#include "bridge/qCZ4RenderPipeline.h"

namespace
{
// The light work data, shared by every lit model: the sampling box is built
// here and handed to the light-box lighting, which keeps its per-level sums
// on its own stack. Main thread only.
qCBox3 b3GeoBox;

constexpr float c_fPi = 3.14159265358979f;
constexpr unsigned int c_uCloneClassId = 12;
constexpr unsigned int c_uAnimatedNodeClassId = 21;
constexpr unsigned int c_uAnimatedCloneClassId = 22;
constexpr unsigned int c_uZoneNodeClassId = 34;

// The scene library's record as the engine's transform: rows right, up, at,
// position; the type word of the record is not part of it.
inline void qZ4SyncLwToMatrix(LwMatrix const& a_m, qCMatrix4& a_rOut)
{
    LwV3d const* const apRows[4] = {&a_m.right, &a_m.up, &a_m.at, &a_m.pos};
    for (unsigned int r = 0; r < 4; ++r)
    {
        a_rOut.m_af[r][0] = apRows[r]->x;
        a_rOut.m_af[r][1] = apRows[r]->y;
        a_rOut.m_af[r][2] = apRows[r]->z;
        a_rOut.m_af[r][3] = r == 3 ? 1.0f : 0.0f;
    }
}

inline bool qZ4SyncIsFinite(qCVec3 const& a_v)
{
    return std::isfinite(a_v.m_fX) && std::isfinite(a_v.m_fY) && std::isfinite(a_v.m_fZ);
}

// The node's setters mark its transform changed: only a value that differs
// is written, and never one that is not a number.
inline void qZ4SyncSetTranslation(qCBasic3dGraphNode& a_roNode, qCVec3 const& a_v)
{
    if (qZ4SyncIsFinite(a_v))
        a_roNode.SetTranslation(a_v);
}

inline void qZ4SyncSetScale(qCBasic3dGraphNode& a_roNode, qCVec3 const& a_v)
{
    if (qZ4SyncIsFinite(a_v) && !(a_v == a_roNode.m_vScale))
        a_roNode.SetScale(a_v);
}

inline void qZ4SyncSetRotation(qCBasic3dGraphNode& a_roNode, qCMatrix4 const& a_m)
{
    qCQuaternion q;
    q.SetFromMatrix(a_m);
    if (!(q == a_roNode.m_qRotation))
        a_roNode.SetRotation(q);
}

inline void qZ4SyncSetVisible(qCZ4BridgeLeafAdditionnalData& a_roData, bool a_bVisible)
{
    a_roData.m_bVisible = a_bVisible;
    if (a_roData.m_oNode.IsVisible() != a_bVisible)
        a_roData.m_oNode.SetVisible(a_bVisible);
}

inline float qZ4SyncLength2(qCVec3 const& a_v)
{
    return a_v.m_fX * a_v.m_fX + a_v.m_fY * a_v.m_fY + a_v.m_fZ * a_v.m_fZ;
}

// The axis rows' lengths into the scale, and the rows normalised when all
// three are long enough to measure; otherwise they stay as they are. Answers
// whether the matrix then holds a rotation: rows too short (or not numbers)
// give none, a quaternion of them would be made up.
inline bool qZ4SyncNormaliseAxes(qCMatrix4& a_rm, qCVec3& a_rvScale)
{
    a_rvScale = qCVec3(std::sqrt(qZ4SyncLength2(a_rm.GetRow(0))), std::sqrt(qZ4SyncLength2(a_rm.GetRow(1))),
                       std::sqrt(qZ4SyncLength2(a_rm.GetRow(2))));
    if (!(a_rvScale.m_fX * a_rvScale.m_fX > qCZ4PlayGsSync::c_fMinAxisLength2 &&
          a_rvScale.m_fY * a_rvScale.m_fY > qCZ4PlayGsSync::c_fMinAxisLength2 &&
          a_rvScale.m_fZ * a_rvScale.m_fZ > qCZ4PlayGsSync::c_fMinAxisLength2))
        return false;
    a_rm.SetRow(0, a_rm.GetRow(0) * (1.0f / a_rvScale.m_fX));
    a_rm.SetRow(1, a_rm.GetRow(1) * (1.0f / a_rvScale.m_fY));
    a_rm.SetRow(2, a_rm.GetRow(2) * (1.0f / a_rvScale.m_fZ));
    return qMat4IsValid(a_rm);
}

// The graphic object a node of this data draws with, when it is a skinned
// object that has its skeleton; null otherwise.
inline qCAnimGraphic3dObject* qZ4SyncPosedObject(qCZ4NodeAdditionnalData const& a_roData, unsigned int a_uModel)
{
    if (a_uModel >= a_roData.m_vpGraphicObjects.GetLength())
        return nullptr;
    qCAnimGraphic3dObject* const p = dynamic_cast<qCAnimGraphic3dObject*>(a_roData.m_vpGraphicObjects[a_uModel]);
    return p && p->m_pSkeleton.Get() ? p : nullptr;
}

// The model a node draws with: a hero's node shows its old or new model.
inline unsigned int qZ4SyncModelInUse(CNode& a_roNode)
{
    bool const bHero = qCZ4Bridge::IsCorlanNode(&a_roNode) || qCZ4Bridge::IsGrummetNode(&a_roNode);
    return bHero && qCZ4Bridge::GetHeroesUseNewModel() ? 1u : 0u;
}

// A leaf hung on a bone: its local matrix carried into the frame of the
// bone's pose matrix, when the parent draws a posed skeleton mapped to the
// game engine's bones. Otherwise the matrix is left as it is.
void qZ4SyncCarryOnBone(CSGLeaf const& a_roLeaf, qCZ4BridgeLeafAdditionnalData const& a_roData, qCMatrix4& a_rm)
{
    if (a_roData.m_uBoneIndex == qCZ4BridgeLeafAdditionnalData::c_uNoBone || !a_roLeaf.m_pParent ||
        !a_roLeaf.m_pParent->IsCNode())
        return;
    CNode& roParent = static_cast<CNode&>(*a_roLeaf.m_pParent);
    qCZ4AnimNodeAdditionnalData const* const pParentData =
        dynamic_cast<qCZ4AnimNodeAdditionnalData const*>(roParent.m_pAdditionnalData);
    if (!pParentData || pParentData->m_vpModels.GetLength() == 0 || pParentData->m_vuBonesMap.GetLength() == 0 ||
        !qZ4SyncPosedObject(*pParentData, qZ4SyncModelInUse(roParent)))
        return;
    if (a_roData.m_uBoneIndex >= pParentData->m_vuBonesMap.GetLength())
        return;
    unsigned int const j = pParentData->m_vuBonesMap[a_roData.m_uBoneIndex];
    qCTVector<qCMatrix4> const& rvPose = pParentData->m_oWorldPose.m_vMatrices;
    if (j == qCZ4AnimNodeAdditionnalData::c_uNoBoneMatch || j >= rvPose.GetLength())
        return;
    rvPose[j].TransformMatrix(a_rm, a_rm);
}

// The copy walks sibling lists whose leaves' data lie wherever they were
// made: the next leaves' data are asked for ahead, so a leaf's copy does not
// wait on them. Some leaves ahead the lines the copy reads of the data (the
// node's world matrix, its flags with the per-frame fields, the colour run);
// nearer, once they are there, the geometry whose colour the refresh reads.
constexpr unsigned int c_uFirstFrameLine = 128;
constexpr unsigned int c_uFrameLines = 4;
constexpr unsigned int c_uRing = 8;          // siblings known ahead of the copy
constexpr unsigned int c_uDataAhead = 4;     // leaves ahead whose data is asked for
constexpr unsigned int c_uListsAhead = 2;    // leaves ahead whose colour targets are

// The leaf's own lines: its first (the class, the frame's address) and the
// two from its sibling link on (the data's address, the flags and, for a
// node, its first geometry).
inline void qZ4SyncPrefetchLeaf(CSGLeaf const* a_pLeaf)
{
    if (!a_pLeaf)
        return;
    char const* const pLinks = reinterpret_cast<char const*>(&a_pLeaf->m_pNext);
    __builtin_prefetch(a_pLeaf);
    __builtin_prefetch(pLinks);
    __builtin_prefetch(pLinks + 64);
}

inline void qZ4SyncPrefetchData(CSGLeaf const* a_pLeaf)
{
    if (!a_pLeaf)
        return;
    // The frame's local matrix, which the copy reads first.
    char const* const pLocal = reinterpret_cast<char const*>(&a_pLeaf->LocalMatrix());
    __builtin_prefetch(pLocal);
    __builtin_prefetch(pLocal + sizeof(LwMatrix) - 1);
    if (!a_pLeaf->m_pAdditionnalData)
        return;
    char const* const p = reinterpret_cast<char const*>(a_pLeaf->m_pAdditionnalData) + c_uFirstFrameLine;
    for (unsigned int u = 0; u < c_uFrameLines; ++u)
        __builtin_prefetch(p + u * 64);
}

inline void qZ4SyncPrefetchLists(CSGLeaf const* a_pLeaf)
{
    if (!a_pLeaf || !a_pLeaf->m_pAdditionnalData || !a_pLeaf->IsCNode())
        return;
    qCZ4NodeAdditionnalData const& roData = static_cast<qCZ4NodeAdditionnalData const&>(*a_pLeaf->m_pAdditionnalData);
    if (!roData.HasModels())
        return;
    // A leaf the game engine moved is lit again: the model lists the
    // lighting reads come after the colour run.
    if (a_pLeaf->m_bSyncNeeded)
    {
        char const* const pLists = reinterpret_cast<char const*>(&roData.m_vpGraphicObjects);
        __builtin_prefetch(pLists);
        __builtin_prefetch(pLists + sizeof(roData.m_vpGraphicObjects) * 4 - 1);
    }
    if (CGeometry const* const pGeometry = static_cast<CNode const*>(a_pLeaf)->m_pFirstGeometry)
        __builtin_prefetch(&pGeometry->m_Color);
}

qCZ4DynamicLightSettings const& qZ4SyncLightSettings(qCZ4GameScene const* a_pScene)
{
    // Without a pipeline the intensities are the settings' defaults.
    static qCZ4DynamicLightSettings const s_oDefault;
    qCZ4Game const* const pGame = a_pScene ? static_cast<qCZ4Game const*>(a_pScene->GetGame()) : nullptr;
    qCZ4RenderPipeline const* const pPipeline = pGame ? pGame->GetRenderPipeline() : nullptr;
    return pPipeline ? pPipeline->GetDynamicLightSettings() : s_oDefault;
}
} // namespace

void ConvertCMatrix34TooCMatrix4(CMatrix34 const& a_roIn, qCMatrix4& a_roOut)
{
    qZ4SyncLwToMatrix(a_roIn, a_roOut);
}

void qCZ4PlayGsSync::_SynchronizeCamera()
{
    CKGraphic* const pGraphic = g_pYellowPages ? g_pYellowPages->GetGraphicModule() : nullptr;
    CRenderer* const pRenderer = pGraphic ? pGraphic->m_pRenderer : nullptr;
    CScreen* const pScreen = pRenderer ? pRenderer->m_pScreen : nullptr;
    qCZ4GameScene* const pScene = qCZ4Bridge::GetGameScene();
    qIGame* const pGame = pScene ? pScene->GetGame() : nullptr;
    if (!pScreen || !pScreen->m_pCameraMovable || !pGame)
        return;
    float const f = pScreen->m_aCameraSettings[eCameraMovableMain].m_fFocal;
    float const v = std::fabs(2.0f * std::atan(std::tan(f * c_fPi / 180.0f * 0.5f) * c_fAspectHeightOverWidth) *
                              180.0f / c_fPi);
    qCMatrix4 m;
    qZ4SyncLwToMatrix(pScreen->m_pCameraMovable->WorldMatrix(), m);
    qCVec3 const p = m.GetTranslation();
    qCVec3 d = m.GetRow(2);
    float const fLength = std::sqrt(qZ4SyncLength2(d));
    if (fLength > 0.0f)
        d = d * (1.0f / fLength);
    qCCamera& roCamera = pGame->GrabCamera();
    roCamera.SetRequiredUp(m.GetRow(1));
    roCamera.SetPos(p);
    roCamera.SetLookAt(p + d * c_fLookAtDistance, true);
    roCamera.SetHeightFovInDegree(v);
    if (qIAudioModule* const pAudio = qGetAudioModule())
        pAudio->Set3dListenner(p, d, qCVec3(0.0f, 1.0f, 0.0f), qCVec3(0.0f, 0.0f, 0.0f));
    m_fFOVHeight = std::tan(roCamera.m_fFovY * c_fPi / 180.0f);
}

void qCZ4PlayGsSync::_SynchronizeSceneGraph()
{
    CSGRootNode* const pRoot = g_pYellowPages ? g_pYellowPages->GetRendererRootNode() : nullptr;
    qCZ4GameScene* const pScene = qCZ4Bridge::GetGameScene();
    if (!pRoot || !pScene)
        return;
    qI3dGraphNode& roRoot = pScene->GrabSceneGraph().GrabRootNode();
    _SynchronizeSceneGraphRec(roRoot, pRoot, roRoot);
}

void qCZ4PlayGsSync::_SynchronizeSceneGraphRec(qI3dGraphNode& a_roParent, CSGLeaf* a_pLeaf, qI3dGraphNode& a_roRoot)
{
    if (!a_pLeaf)
        return;
    CSGLeaf& roLeaf = *a_pLeaf;
    qCMatrix4 mLocal;
    qZ4SyncLwToMatrix(roLeaf.LocalMatrix(), mLocal);
    if (roLeaf.m_pAdditionnalData)
        qZ4SyncCarryOnBone(roLeaf, static_cast<qCZ4BridgeLeafAdditionnalData const&>(*roLeaf.m_pAdditionnalData), mLocal);

    qCVec3 vScale;
    bool const bRotation = qZ4SyncNormaliseAxes(mLocal, vScale);
    // The world matrix is read only by the background copy and the lighting.
    qCMatrix4 mWorld;

    if (!roLeaf.m_pAdditionnalData)
        qCZ4Bridge::InitLeafAdditionnalData(&roLeaf);
    qCZ4BridgeLeafAdditionnalData* const pData = static_cast<qCZ4BridgeLeafAdditionnalData*>(roLeaf.m_pAdditionnalData);
    bool const bHidden = roLeaf.IsHidden();
    unsigned int const uClass = roLeaf.GetClassID();
    bool bBackground = false;
    // The bridge gives every game-engine node node data (InitLeafAdditionnalData).
    qCZ4NodeAdditionnalData* const pNodeData =
        roLeaf.IsCNode() ? static_cast<qCZ4NodeAdditionnalData*>(roLeaf.m_pAdditionnalData) : nullptr;
    if (pNodeData && pNodeData->HasModels())
    {
        CNode& roNode = static_cast<CNode&>(roLeaf);
        bool const bHero = qCZ4Bridge::IsCorlanNode(&roNode) || qCZ4Bridge::IsGrummetNode(&roNode);
        unsigned int const m = bHero && qCZ4Bridge::GetHeroesUseNewModel() ? 1u : 0u;
        if (!bHero)
            pNodeData->_UpdateColors(roNode, uClass, true);
        unsigned int const uSkeletonModel = bHero ? 1u : 0u;
        qCBasic3dGraphNode& roOut = pNodeData->m_oNode;
        // The data keeps the bridge's answer once known: no lookup per frame.
        if (pNodeData->m_bBackgroundKnown ? pNodeData->m_bBackground : qCZ4Bridge::IsLeafBackground(roLeaf))
        {
            bBackground = true;
            qZ4SyncLwToMatrix(roLeaf.WorldMatrix(), mWorld);
            qZ4SyncSetTranslation(roOut, mWorld.GetTranslation());
            // The turn of the world's axes without their lengths: a quaternion
            // of scaled rows would turn by another angle.
            qCVec3 vWorldScale;
            if (qZ4SyncNormaliseAxes(mWorld, vWorldScale))
                qZ4SyncSetRotation(roOut, mWorld);
            qZ4SyncSetScale(roOut, vWorldScale);
            qZ4SyncSetVisible(*pNodeData, !bHidden);
        }
        else
        {
            qZ4SyncSetVisible(*pNodeData, !bHidden);
            if (roOut.IsVisible() &&
                (std::memcmp(&mLocal, &roOut.GetWorldTransform(), sizeof(qCMatrix4)) != 0 || roLeaf.m_bSyncNeeded))
            {
                qZ4SyncSetTranslation(roOut, mLocal.GetTranslation());
                if (bRotation)
                    qZ4SyncSetRotation(roOut, mLocal);
                qZ4SyncSetScale(roOut, vScale);
                qZ4SyncLwToMatrix(roLeaf.WorldMatrix(), mWorld);
                _LightNode(roNode, *pNodeData, mWorld);
                roLeaf.m_bSyncNeeded = 0;
            }
            qCZ4AnimNodeAdditionnalData* const pAnim =
                uClass == c_uAnimatedNodeClassId || uClass == c_uAnimatedCloneClassId
                    ? dynamic_cast<qCZ4AnimNodeAdditionnalData*>(pNodeData)
                    : nullptr;
            qCAnimGraphic3dObject* const pPosed = pAnim ? qZ4SyncPosedObject(*pAnim, m) : nullptr;
            qCGeometry const* const pSkeletonModel =
                pAnim && uSkeletonModel < pAnim->m_vpModels.GetLength() ? pAnim->m_vpModels[uSkeletonModel].Get() : nullptr;
            if (pPosed && pSkeletonModel && pSkeletonModel->m_pSkeleton.Get() &&
                roLeaf.m_ui16LastRenderFrame == g_ui16ThisRenderFrame)
            {
                CAnimatedNode& roAnimated = static_cast<CAnimatedNode&>(roNode);
                if (pAnim->m_bBonesMapOutOfDate)
                    pAnim->UpdateBonesMap(roAnimated);
                if (roAnimated.m_pHierarchy)
                {
                    unsigned int const uBones = roAnimated.GetNbBones();
                    unsigned int const uMapped = pAnim->m_vuBonesMap.GetLength();
                    qCTVector<qCMatrix4>& rvPose = pAnim->m_oWorldPose.m_vMatrices;
                    for (unsigned int i = 0; i < uBones && i < uMapped; ++i)
                    {
                        unsigned int const j = pAnim->m_vuBonesMap[i];
                        LwMatrix const* const pBone = roAnimated.GetNodeRelativeBoneMatrix(i);
                        if (j != qCZ4AnimNodeAdditionnalData::c_uNoBoneMatch && j < rvPose.GetLength() && pBone)
                            qZ4SyncLwToMatrix(*pBone, rvPose[j]);
                    }
                }
                pPosed->UpdateManualWorldPose(pAnim->m_oWorldPose);
            }
        }
    }
    else if (pData)
    {
        qZ4SyncSetTranslation(pData->m_oNode, mLocal.GetTranslation());
        if (bRotation)
            qZ4SyncSetRotation(pData->m_oNode, mLocal);
        qZ4SyncSetScale(pData->m_oNode, vScale);
        // A zone node hides itself outside its zones; its content decides.
        qZ4SyncSetVisible(*pData, !bHidden || uClass == c_uZoneNodeClassId);
    }

    qI3dGraphNode& roParent = bBackground ? qCZ4Bridge::GrabBgRoot() : a_roParent;
    qI3dGraphNode& roRoot = bBackground ? qCZ4Bridge::GrabBgRoot() : a_roRoot;
    if (roLeaf.IsBranch())
    {
        // The next siblings are kept in a ring: the farthest one's links are
        // asked for as it is found, the data some leaves ahead once its
        // pointer is there, what the data points at a little ahead once the
        // data is there. The copy never relinks the game engine's leaves.
        CSGLeaf* apRing[c_uRing] = {};
        CSGLeaf* pFar = static_cast<CSGBranch&>(roLeaf).m_pFirstChild;
        for (unsigned int u = 0; u < c_uRing && pFar; ++u, pFar = pFar->m_pNext)
        {
            qZ4SyncPrefetchLeaf(pFar);
            apRing[u] = pFar;
        }
        for (unsigned int i = 0; CSGLeaf* const p = apRing[i % c_uRing]; ++i)
        {
            qZ4SyncPrefetchData(apRing[(i + c_uDataAhead) % c_uRing]);
            qZ4SyncPrefetchLists(apRing[(i + c_uListsAhead) % c_uRing]);
            _SynchronizeSceneGraphRec(roParent, p, roRoot);
            // The slot just copied takes the leaf after the farthest.
            CSGLeaf* const pLast = apRing[(i + c_uRing - 1) % c_uRing];
            CSGLeaf* const pNext = pLast ? pLast->m_pNext : nullptr;
            qZ4SyncPrefetchLeaf(pNext);
            apRing[i % c_uRing] = pNext;
        }
    }
    if (uClass == c_uAnimatedNodeClassId || uClass == c_uAnimatedCloneClassId)
        for (CSGLeaf* p = static_cast<CAnimatedNode&>(roLeaf).m_pFirstBoneChild; p; p = p->m_pNext)
            _SynchronizeSceneGraphRec(roParent, p, roRoot);
}

void qCZ4PlayGsSync::ApplyLightOnNode(CNode& a_roNode, qCMatrix4 const& a_rm4World)
{
    if (qCZ4NodeAdditionnalData* const pData = dynamic_cast<qCZ4NodeAdditionnalData*>(a_roNode.m_pAdditionnalData))
        _LightNode(a_roNode, *pData, a_rm4World);
}

void qCZ4PlayGsSync::_LightNode(CNode const& a_roNode, qCZ4NodeAdditionnalData& a_roData, qCMatrix4 const& a_rm4World)
{
    unsigned int const uClass = a_roNode.GetClassID();
    unsigned int const uModels = a_roData.m_vpModels.GetLength();
    unsigned int const uLit = uClass == c_uCloneClassId || uClass == c_uAnimatedCloneClassId ? (uModels ? 1u : 0u)
                                                                                               : uModels;
    for (unsigned int m = 0; m < uLit; ++m)
        ApplyLightToGeometry(a_roData, m, a_rm4World);
}

void qCZ4PlayGsSync::ApplyLightToGeometry(qCZ4NodeAdditionnalData& a_roData, unsigned int a_uModel,
                                          qCMatrix4 const& a_rm4World)
{
    if (a_uModel >= a_roData.m_vpModels.GetLength() || a_uModel >= a_roData.m_vpLightConfigs.GetLength() ||
        a_uModel >= a_roData.m_vvpOverrides.GetLength() || a_uModel >= a_roData.m_vpGraphicObjects.GetLength())
        return;
    qCGeometry const* const pModel = a_roData.m_vpModels[a_uModel].Get();
    qCRenderLightConfig* const pConfig = a_roData.m_vpLightConfigs[a_uModel];
    if (!pModel || !pConfig)
        return;
    // Twice the model's box about its centre, moved by the node's position:
    // the node's turn and scale are not looked at.
    qCVec3 const vCentre = (pModel->m_oBox.m_v3Min + pModel->m_oBox.m_v3Max) * 0.5f + a_rm4World.GetTranslation();
    qCVec3 const vSize = pModel->m_oBox.m_v3Max - pModel->m_oBox.m_v3Min;
    b3GeoBox = qCBox3(vCentre - vSize, vCentre + vSize);
    // What the overrides' pointing writes lies apart from the data: asked
    // for now, it arrives while the light boxes are measured.
    qCTVector<qCMaterialOverride*> const& rvpOverrides = a_roData.m_vvpOverrides[a_uModel];
    qCGraphic3dObject* const pObject = a_roData.m_vpGraphicObjects[a_uModel];
    __builtin_prefetch(rvpOverrides.GetData());
    __builtin_prefetch(pObject);
    qCZ4GameScene const* const pScene = qCZ4Bridge::GetGameScene();
    static qCTVector<qCZ4LightBlocGo*> const s_vpNoBoxes;
    qZ4ComputeLightBoxLighting(b3GeoBox, a_rm4World.GetTranslation(), pScene ? pScene->m_vpLightBlocs : s_vpNoBoxes,
                               qZ4SyncLightSettings(pScene), *pConfig);
    qCMaterialOverrideSet* const pSlots = pObject ? &pObject->GrabOverrides() : nullptr;
    // The object's override set has one slot per mesh up to its size: meshes
    // past it are drawn with their own materials, unlit by the boxes.
    for (unsigned int u = 0; u < rvpOverrides.GetLength() && u < c_uMaxOverrides && u < qCMaterialOverrideSet::c_uCount; ++u)
    {
        rvpOverrides[u]->m_pLightConfig = pConfig;
        if (pSlots)
            pSlots->m_apOverrides[u] = rvpOverrides[u];
    }
}
