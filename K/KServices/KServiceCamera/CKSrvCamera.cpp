// The camera service: registration, level data, the per-frame pipeline and
// the scene output, the switch between tracks and the collision reports.
#include "K/KServices/KServiceCamera/CKSrvCameraService.h"

#include <cmath>
#include <initializer_list>
#include <new>

#include "K/KBasic/CFreeList.h"
#include "K/KBasic/CMatrix34.h"
#include "K/KBasic/KReference.h"
#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/CKGameModule.h"
#include "K/KCore/IKFile.h"
#include "K/KCore/IKGameManager.h"
#include "K/KCore/IKLoadingInterfaces.h"
#include "K/KCore/IKTime.h"
#include "K/KCore/KError.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/KGlobal.h"
#include "K/KModules/KGL/Geometry/CGeometry.h"
#include "K/KModules/KGL/Main/CScreen.h"
#include "K/KModules/KGL/SceneGraph/CNode.h"
#include "K/KModules/KGL/SceneGraph/CSGMovable.h"
#include "K/KModules/KGL/SceneGraph/KBoundingVolume.h"
#include "K/KModules/KIL/CKInput.h"
#include "K/KServices/KServiceCamera/CKCameraSector.h"
#include "K/KServices/KServiceCamera/IKCamera.h"
#include "K/KServices/KServiceCamera/KCameraMath.h"
#include "K/KServices/KServiceCollision/CKSrvCollision.h"

namespace
{
// Runs the game's camera: each frame it takes the active track's raw view, refines it in the
// calculation camera and sends the result to the scene output. Load replaces the level data,
// PostLoad resets the running state, UpdateInitialize picks and shows the first camera, and Update
// then drives each frame. A change of camera goes through m_pPendingCamera, which the next frame
// makes active while keeping the old view to blend from. The internal camera holds the view before
// the late effects, and the final values hold what was output. The bits in m_u32Flags tie these
// steps together, including the collision pushes that MessageProc records between frames.
IKBaseClass* CreateCKSrvCamera()
{
    return KTCreateClass<CKSrvCameraService>();
}
void DeleteCKSrvCamera(IKBaseClass* a_pObject)
{
    KTDeleteClass<CKSrvCameraService>(a_pObject);
}
IKBaseClass* CreateArrayCKSrvCamera(unsigned a_uCount, unsigned short* a_pSize)
{
    return KTCreateArrayClass<CKSrvCameraService>(a_uCount, a_pSize);
}
void DeleteArrayCKSrvCamera(IKBaseClass* a_pFirst)
{
    KTDeleteArrayClass<CKSrvCameraService>(a_pFirst);
}
// Registered under CKSrvCamera's ids, but the callbacks build and delete CKSrvCameraService, the
// class that carries the service's overrides.
CRegisterClass s_oRegisterCKSrvCamera(CKSrvCamera::c_uClassType, CKSrvCamera::c_uClassID, 39, CreateCKSrvCamera,
                                      DeleteCKSrvCamera, CreateArrayCKSrvCamera, DeleteArrayCKSrvCamera,
                                      "CKSrvCamera");
}  // namespace

namespace
{
// The program's output: the screen and its camera node.
class CScreenSceneOutput final : public IKCameraSceneOutput
{
public:
    // Both pointers stay null until InitializeService fills them, so the methods below check them
    // and do nothing without a screen or node.
    CScreen* m_pScreen = nullptr;
    CSGMovable* m_pNode = nullptr;

    void SetCameraFramePosition(CVector3 const& a_vPosition) override
    {
        if (m_pNode && m_pNode->m_pFrame)
        {
            m_pNode->LocalMatrix().pos = a_vPosition;
            // Writing the matrix alone is not enough: the frame's objects have to be updated to
            // follow the new position.
            FrameUpdateObjects(m_pNode->m_pFrame);
        }
    }
    void LookAtLocalPoint(CVector3 const& a_vTarget, CVector3 const& a_vUp) override
    {
        if (m_pNode)
        {
            m_pNode->LookAtLocalPoint(a_vTarget, a_vUp);
        }
    }
    void SetFocal(float a_fFieldOfView) override
    {
        if (m_pScreen)
        {
            m_pScreen->SetFocal(a_fFieldOfView, eCameraMovableMain, false);
        }
    }
    void SetFarClipPlane(float a_fFar) override
    {
        if (m_pScreen)
        {
            m_pScreen->SetFarClipPlane(a_fFar, true, eCameraMovableMain);
        }
    }
    void LocalRotate(CVector3 const& a_vAxis, float a_fDegrees) override
    {
        if (m_pNode)
        {
            m_pNode->LocalRotate(a_vAxis, a_fDegrees);
        }
    }
    void PlaceVolume(IKBoundingVolume* a_pVolume, CVector3 const& a_vPosition) override
    {
        if (a_pVolume && a_pVolume->m_pFrame)
        {
            a_pVolume->LocalMatrix().pos = a_vPosition;
            FrameUpdateObjects(a_pVolume->m_pFrame);
        }
    }
    void DebugText(unsigned, char const* a_szText) override { KDebugTextAddFormat(a_szText); }
    // Without a screen the ratio is 0.75, the height to width of a 4:3 picture.
    float GetHeightToWidthRatio() const override { return m_pScreen ? m_pScreen->m_fAspect : 0.75f; }
};
}  // namespace

CKSrvCamera::CKSrvCamera()
{
    // The output comes first, so m_pSceneOutput is set before anything can use it.
    // InitializeStateOfSrvCamera must run before InitializeSmoothAndSafeDatas, which copies the
    // calculation camera's target.
    m_pScreenOutput = new CScreenSceneOutput;
    m_pSceneOutput = m_pScreenOutput;
    InitializeStateOfSrvCamera();
    InitializeCollisionDatas();
    InitializeSmoothAndSafeDatas();
    if (g_pYellowPages)
    {
        g_pYellowPages->SetServiceCamera(this);
    }
}

void CKSrvCamera::SetSceneOutput(IKCameraSceneOutput* a_pOutput)
{
    // Null brings back the screen output, so m_pSceneOutput can be used without a check. The
    // replaced output is not deleted here.
    m_pSceneOutput = a_pOutput ? a_pOutput : m_pScreenOutput;
}

float CKSrvCamera::GetHeightToWidthRatio() const
{
    return m_pSceneOutput->GetHeightToWidthRatio();
}

// ---- Level data ----------------------------------------------------------------

void CKSrvCamera::ForgetLevelData()
{
    // The nodes came from a free list and must go back to the same one, not to delete. The next
    // pointer is read before the node is given back. The sectors themselves are not touched.
    for (uint32_t uMode = 0; uMode < m_u32NbModes; ++uMode)
    {
        for (SSectorNode* pNode = m_pModes[uMode].m_pFirst; pNode;)
        {
            SSectorNode* pNext = pNode->m_pNext;
            g_aKFreeLists[c_uSectorNodeList].Free(pNode);
            pNode = pNext;
        }
    }
    delete[] m_pModes;
    m_pModes = nullptr;
    m_u32NbModes = 0;
    m_u32CurrentMode = 0;
    delete[] m_ppKeptReferences;
    m_ppKeptReferences = nullptr;
    m_u32NbKeptReferences = 0;
    // Tracks are only forgotten, not deleted. The active, pending and previous cameras are not
    // cleared here: Destroy does it itself, and after a Load it is PostLoad's reset that drops
    // them.
    m_pFirstTrack = nullptr;
    m_pDefaultTarget = nullptr;
    // Level objects too: nothing may place or read them once the level is gone.
    m_pCameraVolume = nullptr;
    m_pRawPositionVolume = nullptr;
}

void CKSrvCameraService::Destroy()
{
    // Besides the level data, every running pointer into the level is dropped. The quake flag goes
    // together with its data, so the flag cannot outlive what it refers to.
    ForgetLevelData();
    m_pActiveCamera = nullptr;
    m_pPendingCamera = nullptr;
    m_pPreviousCamera = nullptr;
    m_pCurrentSector = nullptr;
    m_pTargetLeaf = nullptr;
    m_pQuakeDatas = nullptr;
    m_u32Flags &= ~uint32_t(eFlagQuake);
}

int CKSrvCameraService::InitializeService()
{
    m_pScreen = g_pYellowPages ? g_pYellowPages->GetScreen() : nullptr;
    m_pCameraNode = m_pScreen ? m_pScreen->m_pCameraMovable : nullptr;
    // The cast holds because the constructor stores a CScreenSceneOutput in m_pScreenOutput and
    // SetSceneOutput changes only m_pSceneOutput. A missing screen leaves both pointers null,
    // which the output accepts.
    auto* pOutput = static_cast<CScreenSceneOutput*>(m_pScreenOutput);
    pOutput->m_pScreen = m_pScreen;
    pOutput->m_pNode = m_pCameraNode;
    ForgetLevelData();
    return 1;
}

namespace
{
// Holds the mode lists while a record is still being read. It has no destructor on purpose of
// ownership: on success Load takes the array over, and on failure Load must call Free itself.
struct SLoadedModes
{
    CKSrvCamera::SSectorMode* m_pModes = nullptr;
    uint32_t m_u32Count = 0;

    void Free()
    {
        for (uint32_t u = 0; m_pModes && u < m_u32Count; ++u)
        {
            for (CKSrvCamera::SSectorNode* pNode = m_pModes[u].m_pFirst; pNode;)
            {
                CKSrvCamera::SSectorNode* pNext = pNode->m_pNext;
                g_aKFreeLists[CKSrvCamera::c_uSectorNodeList].Free(pNode);
                pNode = pNext;
            }
        }
        delete[] m_pModes;
        m_pModes = nullptr;
        m_u32Count = 0;
    }
};

// Each mode: a sector count and that many sector references, kept in file
// order; a null reference is left out of the list.
bool ReadModes(IKFile* a_pFile, SLoadedModes& a_rModes)
{
    uint32_t u32NbModes = 0;
    // Each mode needs at least its own 4-byte sector count, so a count the file cannot hold is
    // refused before anything is allocated. The product is taken in 64 bits: 0x40000000 * 4 would
    // wrap to 0 in 32 bits and pass.
    if (!KFileReadExact(a_pFile, &u32NbModes, 4) || !KFileHasBytesLeft(a_pFile, uint64_t(u32NbModes) * 4u))
    {
        return false;
    }
    // No modes is a valid record: the array stays null and the count 0.
    if (u32NbModes == 0)
    {
        return true;
    }
    a_rModes.m_pModes = new (std::nothrow) CKSrvCamera::SSectorMode[u32NbModes];
    if (!a_rModes.m_pModes)
    {
        return false;
    }
    // Set before the lists are read, so that Free also covers the modes filled so far if a later
    // read fails.
    a_rModes.m_u32Count = u32NbModes;
    for (uint32_t uMode = 0; uMode < u32NbModes; ++uMode)
    {
        uint32_t u32NbSectors = 0;
        if (!KFileReadExact(a_pFile, &u32NbSectors, 4) || !KReferencesFit(a_pFile, u32NbSectors))
        {
            return false;
        }
        // Points at the link to fill next: first the mode's head, then the last node's m_pNext.
        // Appending this way keeps file order without walking the list.
        CKSrvCamera::SSectorNode** ppTail = &a_rModes.m_pModes[uMode].m_pFirst;
        for (uint32_t u = 0; u < u32NbSectors; ++u)
        {
            CKCameraSector* pSector = nullptr;
            if (!KReadTypedReference(a_pFile, pSector, CKCameraSector::c_uIdent))
            {
                return false;
            }
            if (!pSector)
            {
                continue;
            }
            auto* pNode =
                static_cast<CKSrvCamera::SSectorNode*>(g_aKFreeLists[CKSrvCamera::c_uSectorNodeList].Allocate());
            if (!pNode)
            {
                return false;
            }
            // Ends the list before the node is linked in, so Free can walk it correctly after a
            // failure at any later sector.
            pNode->m_pNext = nullptr;
            pNode->m_pSector = pSector;
            *ppTail = pNode;
            ppTail = &pNode->m_pNext;
            // Counts listed sectors, not references in the file: 5 references of which 2 are null
            // give 3.
            ++a_rModes.m_pModes[uMode].m_u32Count;
        }
    }
    return true;
}
}  // namespace

int CKSrvCameraService::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    // Other serialization types succeed without reading a byte or touching the service.
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    // Read into place first: a cut or wrong record leaves the service as it was.
    IKCamera* pFirstTrack = nullptr;
    SLoadedModes modes;
    CSGLeaf* pDefaultTarget = nullptr;
    struct STables
    {
        CVector3 m_avFriction[c_uNbSmoothSets];
        CVector3 m_avStiffness[c_uNbSmoothSets];
        float m_afHeight[c_uNbSecuritizeSets];
        float m_afRight[c_uNbSecuritizeSets];
        float m_afLeft[c_uNbSecuritizeSets];
        float m_afUp[c_uNbSecuritizeSets];
        float m_afDown[c_uNbSecuritizeSets];
    } tables;
    // The tables are read as one raw block, so the struct must have no padding: 312 bytes of
    // vectors and 200 of floats, 512 in all. Changing a member or a set count changes the file
    // format.
    static_assert(sizeof(STables) == 2 * 13 * 12 + 5 * 10 * 4, "the tables as the file holds them");
    IKBoundingVolume* pCameraVolume = nullptr;
    IKBoundingVolume* pRawVolume = nullptr;
    float fUnused = 0.0f;
    float aafCollision[c_uNbCollisionSets][6];
    float afFreezeAndTwist[3];  // freeze friction, freeze stiffness, anti-twist speed
    uint32_t u32NbKept = 0;
    IKSerializable** ppKept = nullptr;
    // The calls follow the order of the record, and the && chain stops at the first failure, so
    // nothing is read from a wrong position. The float kept as m_fUnused must still be read to
    // reach the collision sets behind it.
    bool bRead = KReadTypedReference(a_pFile, pFirstTrack, IKCamera::c_uIdent) && ReadModes(a_pFile, modes) &&
                 KReadTypedReference(a_pFile, pDefaultTarget, CSGLeaf::c_uIdent) &&
                 KFileReadExact(a_pFile, &tables, sizeof tables) &&
                 KReadTypedReference(a_pFile, pCameraVolume, IKBoundingVolume::c_uIdent) &&
                 KReadTypedReference(a_pFile, pRawVolume, IKBoundingVolume::c_uIdent) &&
                 KFileReadExact(a_pFile, &fUnused, 4) && KFileReadExact(a_pFile, aafCollision, sizeof aafCollision) &&
                 KFileReadExact(a_pFile, afFreezeAndTwist, sizeof afFreezeAndTwist) &&
                 KFileReadExact(a_pFile, &u32NbKept, 4) && KReferencesFit(a_pFile, u32NbKept);
    if (bRead && u32NbKept)
    {
        // The count was checked against the file by KReferencesFit before this allocation. With a
        // count of 0 the pointer stays null, which ForgetLevelData can delete.
        ppKept = new (std::nothrow) IKSerializable*[u32NbKept];
        bRead = ppKept && KReadReferences(a_pFile, ppKept, u32NbKept);
    }
    if (!bRead)
    {
        // Gives back everything the partial read allocated. The service's own members have not
        // been written yet.
        modes.Free();
        delete[] ppKept;
        return K_Err(0, "K_Err: FILE_CORRUPTED");
    }
    // The old level data goes only now that the whole record has been read. From here on nothing
    // can fail, and the service owns the mode array, its nodes and the reference array.
    ForgetLevelData();
    m_pFirstTrack = pFirstTrack;
    m_pModes = modes.m_pModes;
    m_u32NbModes = modes.m_u32Count;
    m_pDefaultTarget = pDefaultTarget;
    for (unsigned u = 0; u < c_uNbSmoothSets; ++u)
    {
        m_avSmoothFriction[u] = tables.m_avFriction[u];
        m_avSmoothStiffness[u] = tables.m_avStiffness[u];
    }
    for (unsigned u = 0; u < c_uNbSecuritizeSets; ++u)
    {
        m_afTargetHeightOffset[u] = tables.m_afHeight[u];
        m_afMarginRight[u] = tables.m_afRight[u];
        m_afMarginLeft[u] = tables.m_afLeft[u];
        m_afMarginUp[u] = tables.m_afUp[u];
        m_afMarginDown[u] = tables.m_afDown[u];
    }
    m_pCameraVolume = pCameraVolume;
    m_pRawPositionVolume = pRawVolume;
    m_fUnused = fUnused;
    for (unsigned u = 0; u < c_uNbCollisionSets; ++u)
    {
        for (unsigned c = 0; c < 6; ++c)
        {
            m_aafCollisionSets[u][c] = aafCollision[u][c];
        }
    }
    m_fFreezeFriction = afFreezeAndTwist[0];
    m_fFreezeStiffness = afFreezeAndTwist[1];
    m_fAntiTwistSpeed = afFreezeAndTwist[2];
    m_ppKeptReferences = ppKept;
    m_u32NbKeptReferences = u32NbKept;
    return 1;
}

// Example with A, B, C, D where D leads back to B: the two walkers meet at D. One restarts at A,
// both move one step and meet at B, the start of the loop. The last walk goes from B to D and cuts
// D's link, which leaves A, B, C, D. An empty or open chain is left unchanged.
void CKSrvCamera::CutTrackChainLoop()
{
    // Floyd's walk: a chain whose next references come back to a track
    // already listed ends at the last track before the repeat.
    IKCamera* pSlow = m_pFirstTrack;
    IKCamera* pFast = m_pFirstTrack;
    bool bLoop = false;
    while (pFast && pFast->m_pNext)
    {
        pSlow = pSlow->m_pNext;
        pFast = pFast->m_pNext->m_pNext;
        // Compared only after both have moved, because they start on the same track and would
        // otherwise match at once.
        if (pSlow == pFast)
        {
            bLoop = true;
            break;
        }
    }
    if (!bLoop)
    {
        return;
    }
    pSlow = m_pFirstTrack;
    while (pSlow != pFast)
    {
        pSlow = pSlow->m_pNext;
        pFast = pFast->m_pNext;
    }
    // pSlow is the first track listed twice; the loop's last link points back at it.
    IKCamera* pLast = pSlow;
    while (pLast->m_pNext != pSlow)
    {
        pLast = pLast->m_pNext;
    }
    pLast->m_pNext = nullptr;
}

int CKSrvCameraService::PostLoad(ESerializationType)
{
    // A looped chain would keep any walk over the tracks from ending. The resets after it drop the
    // active camera and the target, so a camera is chosen afresh by UpdateInitialize or a later
    // switch.
    CutTrackChainLoop();
    InitializeStateOfSrvCamera();
    InitializeCollisionDatas();
    InitializeSmoothAndSafeDatas();
    m_u32CurrentMode = 0;
    return 1;
}

int CKSrvCameraService::RecursiveRegistration(ESerializationType a_eType)
{
    if (a_eType == eSerializationLevel)
    {
        if (IKSavingInterfaces* pSaving = g_pYellowPages ? g_pYellowPages->GetSavingInterface() : nullptr)
        {
            pSaving->RegisterSerializableObject(this, nullptr);
        }
        // Registration may walk the chain before PostLoad has cut it, so the cut is made here too.
        // On an open chain it changes nothing.
        CutTrackChainLoop();
        for (IKCamera* pTrack = m_pFirstTrack; pTrack; pTrack = pTrack->m_pNext)
        {
            pTrack->RecursiveRegistration(a_eType);
        }
    }
    else if (a_eType < eSerializationActivePlayer || a_eType > eSerializationOptions)
    {
        // Outside a level, only the types from eSerializationActivePlayer to eSerializationOptions
        // reach the sectors; the tracks and the service itself are registered for a level only.
        return 1;
    }
    ForEachSector([a_eType](CKCameraSector* a_pSector) { a_pSector->RecursiveRegistration(a_eType); });
    return 1;
}

void CKSrvCameraService::SetDefaultState(bool a_bFlag)
{
    ForEachSector([a_bFlag](CKCameraSector* a_pSector) { a_pSector->SetDefaultState(a_bFlag); });
}

void CKSrvCameraService::Stop()
{
    if (m_pActiveCamera)
    {
        m_pActiveCamera->Stop();
    }
}

void CKSrvCameraService::Pause()
{
    if (m_pActiveCamera)
    {
        m_pActiveCamera->Pause();
    }
}

void CKSrvCameraService::Resume()
{
    if (m_pActiveCamera)
    {
        m_pActiveCamera->Resume();
    }
}

// ---- Collision reports ---------------------------------------------------------------

unsigned CKSrvCameraService::MessageProc(unsigned short a_u16Message, void* a_pData)
{
    // Returns 1 for messages it does not handle and 0 once a pairs report has been processed.
    if (a_u16Message != CKSrvCollision::c_u16MsgPairs)
    {
        return 1;
    }
    // The flag is set for each pairs message, even when no pair qualifies and the push stays zero.
    // The push starts again from zero, so a second message before the next frame replaces the
    // first one's sum.
    m_u32Flags |= eFlagPushes;
    m_vPush = CVector3();
    for (ICollision const* pReport = static_cast<ICollision const*>(a_pData); pReport; pReport = pReport->m_pNext)
    {
        IKBoundingVolume* pFirst = pReport->GetBoundingVolume1();
        IKBoundingVolume* pSecond = pReport->GetBoundingVolume2();
        // Only type 0 pairs that involve the raw position volume count, the volume SceneOutput
        // places at the track's unsmoothed position.
        if (!pFirst || !pSecond || !m_pRawPositionVolume || pReport->GetCollisionType() != 0 ||
            (pFirst != m_pRawPositionVolume && pSecond != m_pRawPositionVolume))
        {
            continue;
        }
        IKBoundingVolume const* pOther = pFirst == m_pRawPositionVolume ? pSecond : pFirst;
        if (!(pOther->m_ui8BVType & c_u8CameraBlockingMark) || !pReport->HasContactSet() ||
            !pReport->AreResponseParamsActive(2))
        {
            continue;
        }
        // Used when the report has no active normal or returns null for it.
        CVector3 vNormal(0.0f, 0.0f, 1.0f);
        if (pReport->AreResponseParamsActive(4))
        {
            if (CVector3 const* pNormal = pReport->GetNormale12())
            {
                vNormal = *pNormal;
            }
        }
        float const fDepth = pReport->GetdInterpenetration();
        // The sign depends on which side the raw volume is on. With normal (0, 1, 0) and depth
        // 0.5, the push is -0.5 in y when it is the first volume and +0.5 when it is the second.
        // Pushes from several pairs add up.
        m_vPush = KCam::AddScaled(m_vPush, vNormal, pFirst == m_pRawPositionVolume ? -fDepth : fDepth);
    }
    return 0;
}

// ---- Public operations ------------------------------------------------------------------

void CKSrvCameraService::SetTarget(CSGLeaf* a_pLeaf, float a_fBlendTime, bool a_bRestart)
{
    m_pTargetLeaf = a_pLeaf;
    if (a_bRestart)
    {
        // A restart makes the active camera its own successor, so the next frame stops and starts
        // it with the given blend time. A camera already pending is kept and gets this blend time
        // instead.
        if (!m_pPendingCamera)
        {
            m_pPendingCamera = m_pActiveCamera;
        }
        m_fNextTransitionDuration = a_fBlendTime;
        m_u8NextTransitionKind = 0;
        m_u32Flags &= ~uint32_t(eFlagKeepTransition | eFlagTargetTransition);
        m_u32Flags |= eFlagKeepTransition;
    }
    else if (!(m_u32Flags & eFlagSwitchTransition))
    {
        m_vTransitionPosition = m_vCurrentPosition;
        m_vTransitionTarget = m_vFinalTarget;
        m_qTransitionOrientation = FinalOrientation();
        m_fTransitionDuration = std::isfinite(a_fBlendTime) ? a_fBlendTime : 0.0f;   // as a switch's
        m_fTransitionElapsed = 0.0f;
        m_u32Flags |= eFlagTargetTransition;
    }
    m_u32Flags &= ~uint32_t(eFlagTargetFrozen | eFlagFreezeSpring);
    m_FreezeSpring.Zero();
}

void CKSrvCameraService::SetInputConfig(uint8_t a_u8Config)
{
    // Cleared first, so a missing input module or dictionary leaves null, which the spy track
    // reads as every action released.
    m_pInputDico = nullptr;
    CKInput* pInput = g_pYellowPages ? g_pYellowPages->GetInputModule() : nullptr;
    if (!pInput)
    {
        return;
    }
    int const iIndex = pInput->GetInputDicoIndex("Camera");
    // The index is narrowed to 8 bits below, so negative values and 255 are refused first: -1
    // would otherwise turn into 255.
    if (iIndex >= 0 && iIndex < 255)
    {
        m_pInputDico = pInput->GetInputDico(uint8_t(iIndex), a_u8Config);
    }
}

void CKSrvCamera::FreezeTarget_Y(CVector3 const* a_pDirection)
{
    if (!a_pDirection)
    {
        return;
    }
    // The direction is turned to point upwards, so (0, -2, 0) becomes (0, 2, 0). Its length is
    // kept.
    m_vFreezeDirection = a_pDirection->y < 0.0f ? KCam::Scale(*a_pDirection, -1.0f) : *a_pDirection;
    m_vFreezeReference = m_vTargetedPosition;
    // Each call renews the direction and the reference, but the base is taken only when the freeze
    // begins and no freeze spring is still running. Repeated calls therefore do not move the base.
    if (!(m_u32Flags & eFlagTargetFrozen))
    {
        m_u32Flags |= eFlagTargetFrozen;
        if (!(m_u32Flags & eFlagFreezeSpring))
        {
            m_vFreezeBase = m_vTargetedPosition;
            m_u32Flags |= eFlagFreezeSpring;
        }
    }
}

void CKSrvCamera::SetPlayerCanMoveCamera(bool a_bCan)
{
    if (!a_bCan)
    {
        // Lasts only until the next UpdateFrame, which clears the flag unless there is no final
        // ground, so a caller that wants a longer ban has to repeat it. Allowing movement has no
        // effect while eFlagNoFinalGround is set.
        m_u32Flags |= eFlagPlayerCannotMove;
    }
    else if (!(m_u32Flags & eFlagNoFinalGround))
    {
        m_u32Flags &= ~uint32_t(eFlagPlayerCannotMove);
    }
}

void CKSrvCamera::ComputeTargetedPositionToKeepInScreen(CVector3& a_rOut)
{
    a_rOut = m_vTargetedPositionFound;
    // The set number comes from the track and indexes the table, so it is checked first. Without a
    // track or with a number past the table, the position is returned without an offset.
    if (m_pActiveCamera && m_pActiveCamera->m_u8SecuritizeSet < c_uNbSecuritizeSets)
    {
        a_rOut.y += m_afTargetHeightOffset[m_pActiveCamera->m_u8SecuritizeSet];
    }
}

void CKSrvCamera::FindTargetedPosition()
{
    CVector3 vPosition;
    if (m_pTargetLeaf)
    {
        vPosition = LeafUsesLocalPosition(m_pTargetLeaf) ? CVector3(m_pTargetLeaf->LocalMatrix().pos)
                                                         : CVector3(m_pTargetLeaf->WorldMatrix().pos);
    }
    m_vTargetedPosition = vPosition;
    m_vTargetedPositionFound = vPosition;
}

bool CKSrvCamera::LeafUsesLocalPosition(CSGLeaf const* a_pLeaf)
{
    // A leaf drawn through an accumulator of kind 2 is placed in camera
    // space: its own matrix is where it is.
    if (!a_pLeaf->IsCNode())
    {
        // Must come before the cast below, since m_pFirstGeometry is read through CNode. Only the
        // first geometry decides.
        return false;
    }
    CGeometry const* pGeometry = static_cast<CNode const*>(a_pLeaf)->m_pFirstGeometry;
    return pGeometry && pGeometry->GetAccumulatorIndex() == 2;
}

// ---- Look-at bases and resets -----------------------------------------------------------

void CKSrvCamera::ComputeLookAtAxes(CVector3 const& a_vPosition, CVector3 const& a_vTarget, CVector3 const& a_vUp,
                                    CVector3& a_rX, CVector3& a_rY, CVector3& a_rZ)
{
    KCam::LookAt(a_vPosition, a_vTarget, a_vUp, a_rX, a_rY, a_rZ);
}

void CKSrvCamera::ComputeInternalCameraAxis()
{
    SCameraView& r = m_InternalCamera;
    ComputeLookAtAxes(r.m_vPosition, r.m_vTarget, CVector3(0.0f, 1.0f, 0.0f), r.m_vAxisX, r.m_vAxisY, r.m_vAxisZ);
}

void CKSrvCamera::ComputeCalculationCameraAxis(CVector3 const& a_vUp)
{
    SCameraView& r = m_CalculationCamera;
    ComputeLookAtAxes(r.m_vPosition, r.m_vTarget, a_vUp, r.m_vAxisX, r.m_vAxisY, r.m_vAxisZ);
}

// Drops the target, the cameras, the sector and every flag, but keeps the level data. The final
// values describe a camera at the origin looking along +z, with axes that match its target. Call
// it before the other two initializers: it clears all flags and sets the calculation target that
// one of them copies.
void CKSrvCamera::InitializeStateOfSrvCamera()
{
    m_fTransitionDuration = 0.0f;
    m_fTransitionElapsed = 0.0f;
    m_pPendingCamera = nullptr;
    m_pActiveCamera = nullptr;
    m_pPreviousCamera = nullptr;
    m_pCurrentSector = nullptr;
    m_pTargetLeaf = nullptr;
    m_fResetFactor = 1.0f;
    m_u32Flags = 0;
    m_pQuakeDatas = nullptr;
    m_fQuakeElapsed = 0.0f;
    m_InternalCamera = SCameraView{};
    m_CalculationCamera = SCameraView{};
    m_CalculationCamera.m_fFarClip = 70.0f;
    m_CalculationCamera.m_fFieldOfView = 100.0f;
    m_vCurrentPosition = CVector3();
    m_vFinalTarget = CVector3(0.0f, 0.0f, 1.0f);
    m_vCurrentRight = CVector3(1.0f, 0.0f, 0.0f);
    m_vCurrentUp = CVector3(0.0f, 1.0f, 0.0f);
    m_vCurrentAt = CVector3(0.0f, 0.0f, 1.0f);
    m_fFinalFieldOfView = 70.0f;
    m_fFinalFarClip = 100.0f;
    m_vTrackPosition = CVector3();
    m_vTrackTarget = CVector3(0.0f, 0.0f, 1.0f);
    m_GroundSpring.Zero();
    m_FreezeSpring.Zero();
}

void CKSrvCamera::InitializeCollisionDatas()
{
    // Clears only the ground and push bits. SwitchToPendingCamera calls this after setting its
    // transition flags, and those must survive.
    m_u32Flags &= ~uint32_t(eFlagPushes | eFlagPushesLast | eFlagGroundRepaired | eFlagGroundRepairedUp |
                            eFlagGroundRepairedLast | eFlagNoFinalGround);
    for (CGroundContactDatasIn* pIn : {&m_TrackGroundIn, &m_FinalGroundIn})
    {
        pIn->m_fFirstDepthTolerance = 1.0f;
        pIn->m_fSecondDepthTolerance = 1.0f;
        pIn->m_ui32IncludeMask = 1;
        pIn->m_ui32ExcludeMask = 0x80;
    }
    m_TrackGroundInOut = CGroundContactDatasInOut{};
    m_FinalGroundInOut = CGroundContactDatasInOut{};
    m_u8OcclusionState = 0;
    m_Track2Spring.Zero();
}

void CKSrvCamera::InitializeSmoothAndSafeDatas()
{
    m_GroundSpring.Zero();
    m_FreezeSpring.Zero();
    m_u32Flags &= ~uint32_t(eFlagTargetFrozen | eFlagFreezeSpring | eFlagGroundSpring);
    m_vSmoothTargetVelocity = CVector3();
    m_vSmoothCameraVelocity = CVector3();
    // The filter starts on the present calculation target, so that target must be set before this
    // call. UpdateInitialize, which picks its camera later, sets the filter again itself.
    m_vSecuringFilterTarget = m_CalculationCamera.m_vTarget;
    m_SecuringSpring.Zero();
}

CQuaternion CKSrvCamera::FinalOrientation() const
{
    return AxesOrientation(m_vCurrentRight, m_vCurrentUp, m_vCurrentAt);
}

CQuaternion CKSrvCamera::AxesOrientation(CVector3 const& a_vX, CVector3 const& a_vY, CVector3 const& a_vZ)
{
    CMatrix34 matrix;
    matrix.right = a_vX;
    matrix.up = a_vY;
    matrix.at = a_vZ;
    matrix.pos = CVector3();
    CQuaternion q;
    q.ConvertFromMatrix(matrix);
    return q;
}

// ---- The frame ------------------------------------------------------------------------------

void CKSrvCameraService::Update(IKTime* a_pTime)
{
    UpdateFrame(a_pTime ? a_pTime->GetDelta(IKTime::eGame) : 0.0f);
}

void CKSrvCamera::SwitchToPendingCamera()
{
    // Needs a pending camera: it is used below without a check. The transition fields are filled
    // from the final values of the last frame, so the blend starts from the view that was on
    // screen.
    m_fTransitionElapsed = 0.0f;
    // A duration no elapsed time reaches (NaN, infinity: level data) would blend forever.
    m_fTransitionDuration = std::isfinite(m_fNextTransitionDuration) ? m_fNextTransitionDuration : 0.0f;
    m_fNextTransitionDuration = 0.0f;
    m_u8TransitionKind = m_u8NextTransitionKind;
    m_u8NextTransitionKind = 0;
    m_vTransitionPosition = m_vCurrentPosition;
    m_vTransitionTarget = m_vFinalTarget;
    m_fTransitionFieldOfView = m_fFinalFieldOfView;
    m_fTransitionFarClip = m_fFinalFarClip;
    m_fTransitionRoll = m_fCalculationRoll;
    m_qTransitionOrientation = FinalOrientation();
    m_FreezeSpring.Zero();
    m_u32Flags &= ~uint32_t(eFlagTargetFrozen | eFlagPlayerCannotMove | eFlagSwitchTransition | eFlagKeepTransition |
                            eFlagTargetTransition);
    m_u32Flags |= eFlagPlayerCannotMove | eFlagSwitchTransition;
    // Stop comes before Start because the two can be the same camera, as after SetTarget with a
    // restart.
    if (m_pActiveCamera)
    {
        m_pActiveCamera->Stop();
    }
    m_pPreviousCamera = m_pActiveCamera;
    m_pActiveCamera = m_pPendingCamera;
    m_pPendingCamera = nullptr;
    // The start position is handed over once: its flag is cleared right after, so later switches
    // pass null.
    m_pActiveCamera->Start((m_u32Flags & eFlagStartPosition) ? &m_vStartPosition : nullptr);
    m_u32Flags &= ~uint32_t(eFlagStartPosition);
    SCameraView& rCalc = m_CalculationCamera;
    rCalc.m_vPosition = m_pActiveCamera->m_vPosition;
    rCalc.m_vTarget = m_pActiveCamera->m_vTarget;
    rCalc.m_fFarClip = m_pActiveCamera->m_fFarClip;
    rCalc.m_fFieldOfView = m_pActiveCamera->m_fFieldOfView;
    ComputeCalculationCameraAxis(CVector3(0.0f, 1.0f, 0.0f));
    CopyCalculationToInternal();
    // The new track's view also becomes the remembered one. Otherwise UpdateFrame would take the
    // jump between tracks as target motion: from x = 0 to x = 50 it would see 50 units in one
    // frame.
    m_vTrackPosition = rCalc.m_vPosition;
    m_vTrackTarget = rCalc.m_vTarget;
    InitializeCollisionDatas();
    InitializeSmoothAndSafeDatas();
}

void CKSrvCamera::CopyCalculationToInternal()
{
    m_InternalCamera.m_vPosition = m_CalculationCamera.m_vPosition;
    m_InternalCamera.m_vTarget = m_CalculationCamera.m_vTarget;
    m_InternalCamera.m_fFarClip = m_CalculationCamera.m_fFarClip;
    m_InternalCamera.m_fFieldOfView = m_CalculationCamera.m_fFieldOfView;
    // The axes are rebuilt with world up rather than copied, so an up vector given only to the
    // calculation camera does not reach the internal one.
    ComputeInternalCameraAxis();
}

void CKSrvCamera::UpdateFrame(float a_fDt)
{
    CVector3 const vUnitY(0.0f, 1.0f, 0.0f);
    // 1. The frame's flags.
    if (!(m_u32Flags & eFlagNoFinalGround))
    {
        m_u32Flags &= ~uint32_t(eFlagPlayerCannotMove);
    }
    // Remembered before the bits are cleared, so an upward ground repair from the last frame shows
    // as eFlagGroundRepairedLast during this one.
    bool const bRepairedUp = (m_u32Flags & eFlagGroundRepairedUp) != 0;
    m_u32Flags &= ~uint32_t(eFlagGroundRepaired | eFlagGroundRepairedUp | eFlagGroundRepairedLast);
    if (bRepairedUp)
    {
        m_u32Flags |= eFlagGroundRepairedLast;
    }
    // 2-3. The target and its sector.
    FindTargetedPosition();
    UpdateSectorChoice();
    // 4. A switch.
    if (m_pPendingCamera)
    {
        // Done before the track's update, so a new camera is started and updated within the same
        // frame.
        SwitchToPendingCamera();
    }
    // 5.
    if (!m_pActiveCamera)
    {
        // With no camera nothing is sent to the scene, which keeps its last view.
        return;
    }
    // 6-7. The track's raw camera.
    ApplyTargetObjectifConstraint(a_fDt, m_vTargetedPosition);
    m_pActiveCamera->Update(a_fDt);
    SCameraView& rCalc = m_CalculationCamera;
    rCalc.m_vPosition = m_pActiveCamera->m_vPosition;
    rCalc.m_vTarget = m_pActiveCamera->m_vTarget;
    rCalc.m_fFarClip = m_pActiveCamera->m_fFarClip;
    rCalc.m_fFieldOfView = m_pActiveCamera->m_fFieldOfView;
    m_fCalculationRoll = m_pActiveCamera->GetRollAngle();
    ComputeCalculationCameraAxis(vUnitY);
    // 8. The target's motion this frame.
    CVector3 const vMotion = KCam::Sub(rCalc.m_vTarget, m_vTrackTarget);
    m_vTrackTarget = rCalc.m_vTarget;
    m_vTrackPosition = rCalc.m_vPosition;
    // 9-11. Smoothing, ground, securing.
    uint32_t const u32TrackFlags = m_pActiveCamera->m_u32Flags;
    if (u32TrackFlags & IKCamera::eFlagSmoothTarget)
    {
        SmoothTarget(m_pActiveCamera->m_u8SmoothTargetSet, a_fDt);
    }
    if (u32TrackFlags & IKCamera::eFlagSmoothCamera)
    {
        SmoothCamera(m_pActiveCamera->m_u8SmoothCameraSet, a_fDt);
        // The internal camera still holds the last frame's view here, because it is not refreshed
        // until step 12.
        FindGroundContactOnFinalCamPos(rCalc.m_vPosition, m_InternalCamera.m_vPosition, m_vTrackPosition,
                                       m_vTargetedPositionFound, a_fDt);
        ComputeCalculationCameraAxis(vUnitY);
    }
    if (u32TrackFlags & IKCamera::eFlagSecuritizeTarget)
    {
        unsigned const uSet = m_pActiveCamera->m_u8SecuritizeSet;
        CVector3 vRaised = m_vTargetedPositionFound;
        vRaised.y += uSet < c_uNbSecuritizeSets ? m_afTargetHeightOffset[uSet] : 0.0f;
        SecuritizeTarget(uSet, vRaised, vMotion, a_fDt);
    }
    // 12.
    CopyCalculationToInternal();
    // 13.
    ApplyAntiTwistSystemOnCalculationCamera(a_fDt);
    ApplyTransitionIfNecessary(a_fDt);
    ApplyQuakeIfNecessary(a_fDt);
    // 14.
    CopyCalculationToFinal();
    // 15-17.
    SceneOutput(false);
    // 18.
    m_u32Flags &= ~uint32_t(eFlagPushesLast);
    if (m_u32Flags & eFlagPushes)
    {
        m_u32Flags |= eFlagPushesLast;
    }
    m_u32Flags &= ~uint32_t(eFlagPushes);
}

void CKSrvCamera::CopyCalculationToFinal()
{
    // These values serve as memory too: the next transition starts from them, and the spy track
    // reads its position from them. The axes are copied, not rebuilt, so the calculation camera's
    // up vector reaches the output.
    m_vCurrentPosition = m_CalculationCamera.m_vPosition;
    m_vFinalTarget = m_CalculationCamera.m_vTarget;
    m_fFinalFieldOfView = m_CalculationCamera.m_fFieldOfView;
    m_fFinalFarClip = m_CalculationCamera.m_fFarClip;
    m_vCurrentRight = m_CalculationCamera.m_vAxisX;
    m_vCurrentUp = m_CalculationCamera.m_vAxisY;
    m_vCurrentAt = m_CalculationCamera.m_vAxisZ;
}

void CKSrvCamera::SceneOutput(bool a_bInitialize)
{
    IKCameraSceneOutput& rOut = *m_pSceneOutput;
    rOut.SetCameraFramePosition(m_vCurrentPosition);
    rOut.LookAtLocalPoint(m_vFinalTarget, m_vCurrentUp);
    rOut.SetFocal(m_fFinalFieldOfView);
    rOut.SetFarClipPlane(m_fFinalFarClip);
    // The roll comes after the look-at, which sets the orientation and would undo it. It is kept
    // in radians and output in degrees. The first output skips it because UpdateInitialize does
    // not refresh m_fCalculationRoll.
    if (!a_bInitialize && m_fCalculationRoll != 0.0f)
    {
        rOut.LocalRotate(m_vCurrentAt, m_fCalculationRoll * KCam::c_fRadToDeg);
    }
    UpdateClipPlanes();
    if (m_pCameraVolume)
    {
        // The volume sits half its radius ahead of the camera: with radius 2, its centre is 1 unit
        // along the view axis.
        rOut.PlaceVolume(m_pCameraVolume, KCam::AddScaled(m_vCurrentPosition, m_vCurrentAt,
                                                          m_pCameraVolume->m_fRadius * 0.5f));
    }
    if (m_pRawPositionVolume)
    {
        rOut.PlaceVolume(m_pRawPositionVolume, a_bInitialize ? m_vCurrentPosition : m_vTrackPosition);
    }
}

void CKSrvCameraService::UpdateInitialize()
{
    InitializeStateOfSrvCamera();
    InitializeCollisionDatas();
    InitializeSmoothAndSafeDatas();
    IKGameManager* pManager = g_pYellowPages ? g_pYellowPages->GetKGameManager() : nullptr;
    if (CKGameSpawnPoint* pSpawn = pManager ? pManager->GetCurrentGameSpawnPoint() : nullptr)
    {
        m_pTargetLeaf = KReferenceOfKind<CSGLeaf>(pSpawn->GetCameraTarget(), CSGLeaf::c_uIdent);
        if (pSpawn->HasCameraPosition())
        {
            pSpawn->GetCameraPosition(m_vStartPosition);
            m_u32Flags |= eFlagStartPosition;
        }
        else
        {
            m_u32Flags &= ~uint32_t(eFlagStartPosition);
        }
    }
    // The level's default target is used when there is no spawn point or it gives no usable leaf.
    if (!m_pTargetLeaf)
    {
        m_pTargetLeaf = m_pDefaultTarget;
    }
    if (m_pTargetLeaf)
    {
        // The targeted position is read next, usually from the world matrix, which must be up to
        // date by then.
        m_pTargetLeaf->ForceWorldMatrixUpdate();
    }
    FindTargetedPosition();
    if (!(m_u32Flags & eFlagSectorsOff))
    {
        FindCurrentCameraSector(m_pCurrentSector);
        if (m_pCurrentSector)
        {
            // Set directly instead of through m_pPendingCamera, so the first view appears without
            // a transition.
            m_pActiveCamera = m_pCurrentSector->ComputeBestCamera(m_vTargetedPosition,
                                                                  TargetWorldMatrix());
        }
    }
    if (m_pActiveCamera)
    {
        m_pActiveCamera->Start((m_u32Flags & eFlagStartPosition) ? &m_vStartPosition : nullptr);
        m_u32Flags &= ~uint32_t(eFlagStartPosition);
        m_InternalCamera.m_fFarClip = m_pActiveCamera->m_fFarClip;
        m_InternalCamera.m_fFieldOfView = m_pActiveCamera->m_fFieldOfView;
        m_InternalCamera.m_vPosition = m_pActiveCamera->m_vPosition;
        m_InternalCamera.m_vTarget = m_pActiveCamera->m_vTarget;
        ComputeInternalCameraAxis();
    }
    // Here the internal camera is filled first and copied to the calculation camera, the reverse
    // of a normal frame. Without an active camera this passes on the view set by the reset.
    m_CalculationCamera.m_vPosition = m_InternalCamera.m_vPosition;
    m_CalculationCamera.m_vTarget = m_InternalCamera.m_vTarget;
    m_CalculationCamera.m_fFarClip = m_InternalCamera.m_fFarClip;
    m_CalculationCamera.m_fFieldOfView = m_InternalCamera.m_fFieldOfView;
    ComputeCalculationCameraAxis(CVector3(0.0f, 1.0f, 0.0f));
    m_vSecuringFilterTarget = m_CalculationCamera.m_vTarget;
    m_vTrackPosition = m_CalculationCamera.m_vPosition;
    m_vTrackTarget = m_CalculationCamera.m_vTarget;
    CopyCalculationToFinal();
    SceneOutput(true);
    // Comes after SceneOutput, so both volumes are already in place when their collisions are
    // awakened.
    if (CKSrvCollision* pCollision = g_pYellowPages ? g_pYellowPages->GetServiceCollision() : nullptr)
    {
        if (m_pCameraVolume)
        {
            pCollision->AwakeForCoupleCollisions(m_pCameraVolume);
        }
        if (m_pRawPositionVolume)
        {
            pCollision->AwakeForCoupleCollisions(m_pRawPositionVolume);
        }
    }
}

CMatrix34 const* CKSrvCamera::TargetWorldMatrix() const
{
    // Null without a target, so whoever uses the matrix has to allow for that.
    return m_pTargetLeaf ? static_cast<CMatrix34 const*>(&m_pTargetLeaf->WorldMatrix()) : nullptr;
}
