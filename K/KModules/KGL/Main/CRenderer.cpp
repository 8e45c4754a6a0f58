// The renderer: start-up and end with its managers, its file form, the
// renderable list, and the frame (pre-updates, the tree walk, extraction,
// the dirty-frame flush and the passes, which only empty the accumulators).
#include "K/KModules/KGL/Main/CRenderer.h"

#include "Common/Kernel/qMutex.h"
#include "K/KBasic/CFreeList.h"
#include "K/KBasic/KReference.h"
#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKFile.h"
#include "K/KCore/KThread.h"
#include "K/KModules/KGL/2d/CManager2d.h"
#include "K/KModules/KGL/2d/Maestro/Manager/CKFlashManager.h"
#include "K/KModules/KGL/Clone/CCloneManager.h"
#include "K/KModules/KGL/Main/CBackgroundManager.h"
#include "K/KModules/KGL/Main/CLightManager.h"
#include "K/KModules/KGL/Main/CScreen.h"
#include "K/KModules/KGL/Main/CSpawnManager.h"
#include "K/KModules/KGL/Main/Video/CVideoManager.h"
#include "K/KModules/KGL/SceneGraph/CSGBranch.h"
#include "SceneLib/src/LwCamera.h"
#include "SceneLib/src/LwEngine.h"
#include "SceneLib/src/LwIm3D.h"
#include "SceneLib/world/LpWorld.h"
#include "SceneLib/world/LpWorldMembership.h"

// Objects reach a frame by two routes, the tree under the root node and the renderable list, and
// both hand themselves to the shared accumulator array, whose index decides order and pass.
// InitializeRenderer has to succeed before Render, which uses the screen and the accumulators
// unchecked, and DestroyRenderer undoes it. Load and PostLoad fill and reorder the renderable list
// that Render later walks twice, once for pre-updates and once for extraction. Dirty frames are
// engine-wide state: PreUpdateSceneGraph settles the cameras' own frames before the walk, and
// PostUpdateSceneGraph drops the remaining marks after it.
K_REGISTER_CLASS(CRenderer, CRenderer::c_uClassType, CRenderer::c_uClassID, 1);

CRenderer* g_pRenderer = nullptr;

namespace
{
_qCNoInitArg s_RendererNoInit;
// A node is two pointers, 8 + 8 = 16 bytes on a 64-bit build, so it fills its slot and leaves no
// room for another field.
constexpr int c_iRendableNodeList = 3;  // the shared list of 16-byte slots

CFreeList& CRendererNodes()
{
    return g_aKFreeLists[c_iRendableNodeList];
}

// A manager made through the factory and started: null for a class that is
// not registered, and every step skips what is missing.
template <class T>
void CRendererStart(T*& a_rpManager)
{
    a_rpManager = KCreateClassAs<T>(T::c_uIdent);
    if (a_rpManager)
    {
        a_rpManager->InitializeManager();
    }
}

template <class T>
void CRendererDelete(T*& a_rpManager)
{
    // The pointer comes in by reference so that the member itself is nulled and later checks see
    // the manager as gone.
    KDeleteClass(a_rpManager);
    a_rpManager = nullptr;
}

// DestroyManager, then deleted.
template <class T>
void CRendererEnd(T*& a_rpManager)
{
    if (a_rpManager)
    {
        a_rpManager->DestroyManager();
        CRendererDelete(a_rpManager);
    }
}

// Callback for the walk over a camera frame's objects in PreUpdateSceneGraph; an object without a
// sync function is passed over.
LwObjectHasFrame* CRendererSyncObject(LwObjectHasFrame* a_pObject, void*)
{
    if (a_pObject->sync)
    {
        a_pObject->sync(a_pObject);
    }
    return a_pObject;
}
}  // namespace

// Built with the no-init tag: InitializeRenderer creates the mutex and DestroyRenderer destroys
// it, so it may be locked only between the two.
qCMutex CRenderer::m_kUpdateAndExtractMutex(s_RendererNoInit);

// The rows match the passes in Render: row 0 holds 5 to 14, emptied in the pass 5 to 15; row 1
// holds 18 to 20, in the screen-space pass 17 to 20; row 2 holds 1 to 4, in the first pass 0 to 4.
// Row 1, column 2 gives accumulator 19. An index moved outside its range changes the pass as well
// as the ordering.
uint32_t const CRenderer::m_saaui32AccumulatorConversion[3][8] = {
    {5, 6, 7, 8, 9, 12, 13, 14},
    {18, 19, 19, 19, 20, 20, 20, 20},
    {1, 2, 3, 3, 4, 4, 4, 4},
};

// The position here is the slot in a saved record: slot 0 holds state 6 and slot 12 state 29. Push
// and pop both go by this table. A slot is 32 bits wide, so a state with a wider value would not
// fit.
uint32_t const CRenderer::g_ui32RenderStateTypeTab[c_u32RenderStateCount] = {6,  8,  7,  9,  10, 11, 12,
                                                                              13, 14, 15, 16, 20, 29, 32};

CRenderer::CRenderer()
{
    g_pRenderer = this;
}

CRenderer::~CRenderer()
{
    // This lets go of the root and the list nodes only. The screen, world, accumulators and
    // managers are freed by DestroyRenderer, which has to be called first.
    Destroy();
    // A newer renderer may have taken the global over, and its pointer must survive this one's
    // end.
    if (g_pRenderer == this)
    {
        g_pRenderer = nullptr;
    }
}

// The screen comes first because its cameras are then added to the world. A return of 0 leaves
// what was already made in the members, where DestroyRenderer finds it and skips the rest by its
// null checks.
int CRenderer::InitializeRenderer(CKDisplayParams* a_pParams)
{
    KCreateMutex(m_kUpdateAndExtractMutex);
    m_pScreen = new CScreen;
    if (m_pScreen->InitializeData(a_pParams) != 1)
    {
        return 0;
    }
    // The corner with the larger coordinates comes first; the box is 200000 units wide on each
    // axis, centred on the origin.
    LwBBox const box = {{100000.0f, 100000.0f, 100000.0f}, {-100000.0f, -100000.0f, -100000.0f}};
    m_pWorld = LpWorldCreate(&box);
    if (!m_pWorld)
    {
        return 0;
    }
    LpWorldAddCamera(m_pWorld, m_pScreen->m_pMainCamera);
    LpWorldAddCamera(m_pWorld, m_pScreen->m_pScreenSpaceCamera);
    m_pCloneManager = KCreateClassAs<CCloneManager>(CCloneManager::c_uIdent);

    // The index is a contract with the conversion table and the pass ranges. Kinds A, F and G sort
    // by falling coefficient, equal ones in order of arrival; B to E put the latest first. Items
    // added with coefficients 1, 3, 1 come out as second, first, third in the former and third,
    // second, first in the latter.
    m_apAccumulators[0] = new CAccumulatorA;
    m_apAccumulators[1] = new CAccumulatorB;
    m_apAccumulators[2] = new CAccumulatorC;
    m_apAccumulators[3] = new CAccumulatorD;
    m_apAccumulators[4] = new CAccumulatorA;
    m_apAccumulators[5] = new CAccumulatorB;
    m_apAccumulators[6] = new CAccumulatorC;
    m_apAccumulators[7] = new CAccumulatorE;
    m_apAccumulators[8] = new CAccumulatorD;
    m_apAccumulators[9] = new CAccumulatorA;
    m_apAccumulators[10] = new CAccumulatorD;
    m_apAccumulators[11] = new CAccumulatorF;
    m_apAccumulators[12] = new CAccumulatorA;
    m_apAccumulators[13] = new CAccumulatorG;
    m_apAccumulators[14] = new CAccumulatorG;
    m_apAccumulators[15] = new CAccumulatorA;
    m_apAccumulators[16] = new CAccumulatorF;
    m_apAccumulators[17] = new CAccumulatorF;
    m_apAccumulators[18] = new CAccumulatorB;
    m_apAccumulators[19] = new CAccumulatorF;
    m_apAccumulators[20] = new CAccumulatorA;
    for (IAccumulator* pAccumulator : m_apAccumulators)
    {
        pAccumulator->Initialize();
    }

    if ((m_pManager2d = KCreateClassAs<CManager2d>(CManager2d::c_uIdent)) != nullptr)
    {
        // Published before it starts, so the yellow pages already give it out while
        // InitializeManager runs. DestroyRenderer withdraws it only after DestroyManager, just
        // before the delete.
        g_pYellowPages->SetManager2d(m_pManager2d);
        m_pManager2d->InitializeManager();
    }
    CRendererStart(m_pBackgroundManager);
    CRendererStart(m_pLightManager);
    CRendererStart(m_pFlashManager);
    CRendererStart(m_pVideoManager);
    CRendererStart(m_pSpawnManager);
    return 1;
}

void CRenderer::DestroyRenderer()
{
    // The list must be emptied first, since its nodes point at managers that are deleted below.
    Destroy();
    KDestroyMutex(m_kUpdateAndExtractMutex);
    for (IAccumulator*& rpAccumulator : m_apAccumulators)
    {
        if (rpAccumulator)
        {
            rpAccumulator->Destroy();
            delete rpAccumulator;
            rpAccumulator = nullptr;
        }
    }
    if (m_pManager2d)
    {
        m_pManager2d->DestroyManager();
        g_pYellowPages->SetManager2d(nullptr);
        CRendererDelete(m_pManager2d);
    }
    if (m_pScreen)
    {
        // The cameras leave the world while both still exist: before the screen that holds them is
        // destroyed, and before the world goes at the end.
        for (LwCamera* pCamera : {m_pScreen->m_pMainCamera, m_pScreen->m_pScreenSpaceCamera})
        {
            if (m_pWorld && pCamera)
            {
                LpWorldRemoveCamera(m_pWorld, pCamera);
            }
        }
        m_pScreen->Destroy();
        delete m_pScreen;
        m_pScreen = nullptr;
    }
    CRendererDelete(m_pCloneManager);
    CRendererDelete(m_pBackgroundManager);
    CRendererEnd(m_pFlashManager);
    CRendererEnd(m_pLightManager);
    CRendererEnd(m_pVideoManager);
    CRendererEnd(m_pSpawnManager);
    if (m_pWorld)
    {
        LpWorldDestroy(m_pWorld);
        m_pWorld = nullptr;
    }
}

// The root and the listed objects are not owned, so only the nodes are freed. A second call, as
// from the destructor after DestroyRenderer, finds nothing left to free.
void CRenderer::Destroy()
{
    // The published root is withdrawn only if it is this renderer's own.
    if (g_pYellowPages && g_pYellowPages->GetRendererRootNode() == m_pRootNode)
    {
        g_pYellowPages->SetRendererRootNode(nullptr);
    }
    m_pRootNode = nullptr;
    while (SRendableNode* pNode = m_pRendableList)
    {
        // The head moves on before the node is freed, because the slot's contents cannot be relied
        // on afterwards.
        m_pRendableList = pNode->m_pNext;
        CRendererNodes().Free(pNode);
    }
}

int CRenderer::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    bool bRead = true;
    if (a_eType == eSerializationLevel)
    {
        uint32_t u32Count = 0;
        // The order of the terms is the order in the file, and the first failed read stops the
        // rest. The count is checked against the file before the loop trusts it.
        bRead = KReadTypedReference(a_pFile, m_pRootNode, CSGRootNode::c_uIdent) &&
                KFileReadExact(a_pFile, &m_FogColor, 4) && KFileReadExact(a_pFile, &m_fFogStart, 4) &&
                KFileReadExact(a_pFile, &m_ui32Flags, 4) && KFileReadExact(a_pFile, &u32Count, 4) &&
                KReferencesFit(a_pFile, u32Count);
        // The stop bits do not carry over from the file, while the others do: 0x0F becomes 0x01.
        m_ui32Flags &= ~uint32_t(eFlag3DSuspended | eFlag2DSuspended | eFlagStopped);
        for (uint32_t i = 0; bRead && i < u32Count; ++i)
        {
            IRendableObject* pObject = nullptr;
            bRead = KReadTypedReference(a_pFile, pObject, IRendableObject::c_uIdent);
            if (bRead && pObject)
            {
                // Each object goes in at the head, so a file listing a, b, c gives the list c, b,
                // a. Null references and repeats add nothing.
                AddRendeableObject(pObject);
            }
        }
    }
    if (g_pYellowPages)
    {
        g_pYellowPages->SetRendererRootNode(m_pRootNode);
    }
    return bRead ? 1 : 0;
}

int CRenderer::PostLoad(ESerializationType a_eType)
{
    if (a_eType == eSerializationLevel)
    {
        if (m_pBackgroundManager)
        {
            m_pBackgroundManager->HideAllRootNode();
        }
        if (m_pVideoManager)
        {
            // Adding a listed object changes nothing, so it has to be taken out first to reach the
            // head. If it was not listed, the removal does nothing and it is simply added.
            RemoveRendableObject(m_pVideoManager);
            AddRendeableObject(m_pVideoManager);
        }
    }
    return 1;
}

int CRenderer::RecursiveRegistration(ESerializationType a_eType)
{
    if (a_eType == eSerializationLevel)
    {
        if (m_pRootNode)
        {
            m_pRootNode->RecursiveRegistration(eSerializationLevel);
        }
        if (m_pFlashManager)
        {
            m_pFlashManager->RecursiveRegistration(eSerializationLevel);
        }
        if (m_pScreen)
        {
            m_pScreen->RecursiveRegistration(eSerializationLevel);
        }
    }
    // The listed objects are registered for every type, unlike the root, the Flash manager and the
    // screen above.
    for (SRendableNode* pNode = m_pRendableList; pNode; pNode = pNode->m_pNext)
    {
        pNode->m_pObject->RecursiveRegistration(a_eType);
    }
    return 1;
}

bool CRenderer::IsRendableListed(IRendableObject const* a_pObject) const
{
    for (SRendableNode* pNode = m_pRendableList; pNode; pNode = pNode->m_pNext)
    {
        if (pNode->m_pObject == a_pObject)
        {
            return true;
        }
    }
    return false;
}

// The walks call the listed objects unchecked, so null must not be passed in; Load and
// AddManagerIntoRenderableList filter it out beforehand.
void CRenderer::AddRendeableObject(IRendableObject* a_pObject)
{
    if (IsRendableListed(a_pObject))
    {
        return;
    }
    auto* pNode = static_cast<SRendableNode*>(CRendererNodes().Allocate());
    // If the free list yields no node the object stays unlisted, and the caller can learn of it
    // only through IsRendableListed.
    if (pNode)
    {
        *pNode = {a_pObject, m_pRendableList};
        m_pRendableList = pNode;
    }
}

void CRenderer::RemoveRendableObject(IRendableObject* a_pObject)
{
    // Walking the links rather than the nodes lets one assignment unlink the head or any later
    // node. Stopping at the first match is enough because an object is listed at most once.
    for (SRendableNode** ppLink = &m_pRendableList; *ppLink; ppLink = &(*ppLink)->m_pNext)
    {
        if ((*ppLink)->m_pObject == a_pObject)
        {
            SRendableNode* pNode = *ppLink;
            *ppLink = pNode->m_pNext;
            CRendererNodes().Free(pNode);
            return;
        }
    }
}

void CRenderer::AddManagerIntoRenderableList()
{
    // Insertion at the head makes the frame order the reverse of this array. A manager that is
    // already listed keeps its place.
    IRendableObject* const apManagers[] = {m_pLightManager,      m_pManager2d,    m_pCloneManager,
                                           m_pBackgroundManager, m_pSpawnManager, m_pVideoManager};
    for (IRendableObject* pManager : apManagers)
    {
        if (pManager)
        {
            AddRendeableObject(pManager);
        }
    }
}

bool CRenderer::PushRenderStates()
{
    if (m_ui32RenderStateDepth >= m_ui32RenderStateCapacity)
    {
        return false;
    }
    uint32_t* pRecord = m_aaui32RenderStates[m_ui32RenderStateDepth++];
    for (uint32_t i = 0; i < c_u32RenderStateCount; ++i)
    {
        // Zeroed first so that the record holds a defined value even if the query writes nothing.
        pRecord[i] = 0;
        LwRenderStateGet(static_cast<LwRenderState>(g_ui32RenderStateTypeTab[i]), &pRecord[i]);
    }
    return true;
}

bool CRenderer::PopRenderStates()
{
    if (m_ui32RenderStateDepth == 0)
    {
        return false;
    }
    // The depth counts the records in use, so the top one is at depth minus one: at depth 3,
    // record 2 is restored and the depth becomes 2.
    uint32_t const* pRecord = m_aaui32RenderStates[--m_ui32RenderStateDepth];
    for (uint32_t i = 0; i < c_u32RenderStateCount; ++i)
    {
        // The setter takes its value in a pointer argument, so the 32 bits are widened to pointer
        // size before the cast.
        LwRenderStateSet(static_cast<LwRenderState>(g_ui32RenderStateTypeTab[i]),
                         reinterpret_cast<void*>(static_cast<uintptr_t>(pRecord[i])));
    }
    return true;
}

// Brings the tree up to date between the same two steps as Render, but extracts nothing and leaves
// the accumulators alone.
void CRenderer::UpdateSceneGraph()
{
    PreUpdateSceneGraph();
    if (m_pRootNode)
    {
        m_pRootNode->UpdateSceneGraph(false);
    }
    PostUpdateSceneGraph();
}

void CRenderer::PreUpdateSceneGraph()
{
    if (m_pRootNode)
    {
        LwFrameGetLTM(m_pRootNode->m_pFrame);
    }
    for (LwCamera* pCamera : {m_pScreen->m_pMainCamera, m_pScreen->m_pScreenSpaceCamera})
    {
        LwFrame* pFrame = LwCameraGetFrame(pCamera);
        // A camera may have no frame; it is passed over here and its accumulators are still
        // emptied later.
        if (!pFrame)
        {
            continue;
        }
        // Only the main camera's matrix is put right, and it is enough for one bit of the
        // orthonormal mask to be missing. This comes before the world matrix is fetched and the
        // attached objects are synced, so that both work from the corrected frame.
        if (pCamera == m_pScreen->m_pMainCamera &&
            (pFrame->localMatrix.flags & lwMATRIXTYPEORTHONORMAL) != lwMATRIXTYPEORTHONORMAL)
        {
            LwFrameOrthoNormalize(pFrame);
        }
        LwFrameGetLTM(pFrame);
        LwFrameForAllObjects(pFrame, CRendererSyncObject, nullptr);
        // Its bits go, and with a root's bits its place in the dirty list.
        BeginAccessDirtyFrameList();
        // Only a marked root is unlinked; a frame below another root has no place of its own in
        // the list.
        if (pFrame->root == pFrame &&
            (pFrame->object.internalFlags & (frameHierarchyWorldDirty | frameHierarchyObjectsDirty)))
        {
            _lwLinkListRemove(&pFrame->dirtyLink);
            _lwLinkListInitialize(&pFrame->dirtyLink);
        }
        pFrame->object.internalFlags &= LwUInt8(~0x0F);
        EndAccessDirtyFrameList();
    }
}

void CRenderer::PostUpdateSceneGraph()
{
    // Each flushed root leaves the list with its bits; past the limit the
    // rest stay listed, bits and links together, for the next frame.
    BeginAccessDirtyFrameList();
    LwLLLink* pHead = &LwEngineInstance->m_lDirtyFrameList;
    // Each turn removes the head, so the loop ends when the list is empty or the limit is reached.
    // With 10002 dirty roots, 10000 go now and 2 at the next flush.
    for (uint32_t u32Done = 0; u32Done < c_u32DirtyFlushLimit && !_lwLinkListEmpty(pHead); ++u32Done)
    {
        LwLLLink* pLink = pHead->m_pNext;
        _lwLinkListRemove(pLink);
        _lwLinkListInitialize(pLink);
        // The link is embedded in its frame, so the owner is found from it. No matrix is computed
        // here: the marks are just dropped, which is why the tree walk has to come first.
        LW_LINK_OWNER(pLink, LwFrame, dirtyLink)->object.internalFlags &=
            LwUInt8(~(frameHierarchyWorldDirty | frameHierarchyObjectsDirty));
    }
    EndAccessDirtyFrameList();
}

// Both ends are included, so 0 and 4 empty five accumulators. The range must stay within the
// array, and all its entries must have been made.
void CRenderer::ClearAccumulators(uint32_t a_u32First, uint32_t a_u32Last)
{
    for (uint32_t i = a_u32First; i <= a_u32Last; ++i)
    {
        m_apAccumulators[i]->Clear();
    }
}

void CRenderer::ExtractPass(LwCamera* a_pCamera, uint32_t a_u32First, uint32_t a_u32Last)
{
    // The null device draws nothing: a pass only empties its accumulators,
    // and does so even when the camera cannot begin its update. An object
    // left linked would be pushed again at the next frame and close its
    // list on itself.
    LwCameraBeginUpdate(a_pCamera);
    ClearAccumulators(a_u32First, a_u32Last);
    LwCameraEndUpdate(a_pCamera);
}

void CRenderer::Render(IKTime* a_pTime)
{
    // The next link is read after the call, so an object must stay listed through its own
    // PreUpdate; the same holds for UpdateAndExtract below.
    for (SRendableNode* pNode = m_pRendableList; pNode; pNode = pNode->m_pNext)
    {
        if (pNode->m_pObject->CanBeUpdated())
        {
            pNode->m_pObject->PreUpdate(a_pTime);
        }
    }
    // Follows the pre-updates, so a camera moved by one of them is already in place for this
    // frame's extraction.
    PreUpdateSceneGraph();
    LwCamera* pCamera = m_pScreen->m_pMainCamera;
    float fFar = LwCameraGetFarClipPlane(pCamera);
    // Set before anything extracts. A far distance of 100 gives 1 / 10000 = 0.0001; the distance
    // must not be zero.
    m_fDistanceSortingFactor = 1.0f / (fFar * fFar);
    if (!(m_ui32Flags & eFlag3DSuspended) && m_pRootNode)
    {
        // The lock covers the root's walk only; the listed objects extract outside it.
        KLockMutex(m_kUpdateAndExtractMutex);
        m_pRootNode->UpdateAndExtract(m_apAccumulators, a_pTime);
        KUnlockMutex(m_kUpdateAndExtractMutex);
    }
    // Runs even when 3D is suspended: each object decides through CanBeUpdated, which is asked
    // again here rather than remembered from the first loop.
    for (SRendableNode* pNode = m_pRendableList; pNode; pNode = pNode->m_pNext)
    {
        if (pNode->m_pObject->CanBeUpdated())
        {
            pNode->m_pObject->UpdateAndExtract(m_apAccumulators, a_pTime);
        }
    }
    PostUpdateSceneGraph();

    // Replaces the fog bit alone and keeps the suspend and stop bits, which are cleared at the end
    // of the frame.
    auto SetFog = [this](bool a_bOn) { m_ui32Flags = (m_ui32Flags & ~uint32_t(eFlagFog)) | (a_bOn ? eFlagFog : 0u); };
    SetFog(m_pBackgroundManager && m_pBackgroundManager->GetUseFogForRender());
    LwCameraSetFogDistance(pCamera, LwCameraGetNearClipPlane(pCamera));
    ExtractPass(pCamera, 0, 4);
    SetFog(m_pBackgroundManager && m_pBackgroundManager->m_u8FogIn3DPass);
    // The fog start is a percentage: far 100 and start 0.8 give 100 x 0.8 x 0.01 = 0.8. The first
    // pass used the near distance instead.
    LwCameraSetFogDistance(pCamera, fFar * m_fFogStart * 0.01f);
    ExtractPass(pCamera, 5, 15);
    // Belongs to neither camera pass, but needs emptying too: 0 to 4, 5 to 15, 16 and 17 to 20
    // together cover all 21.
    ClearAccumulators(16, 16);
    if (m_pManager2d)
    {
        m_pManager2d->UpdateScreen();
    }
    ExtractPass(m_pScreen->m_pScreenSpaceCamera, 17, 20);
    // A suspension lasts one frame, so whoever wants it longer has to set the bits again before
    // each Render.
    m_ui32Flags &= ~uint32_t(eFlag3DSuspended | eFlag2DSuspended | eFlagStopped);
}
