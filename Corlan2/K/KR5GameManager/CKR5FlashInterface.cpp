// The Flash interface base: its record, the lists' lookups, the player's
// control, the per-frame decorations and particle triggers, and the pie gauge.
#include "Corlan2/K/KR5GameManager/CKR5FlashInterface.h"

#include <cmath>
#include <new>

#include "Corlan2/K/KR5GameManager/CKR5GameManager.h"
#include "K/KBasic/CMatrix34.h"
#include "K/KBasic/CQuaternion.h"
#include "K/KBasic/KReference.h"
#include "K/KCore/CKGameLoop.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKFile.h"
#include "K/KCore/IKTime.h"
#include "K/KCore/KGlobal.h"
#include "K/KModules/KGL/2d/Maestro/FlashObject/CFlashHotSpot.h"
#include "K/KModules/KGL/2d/Maestro/FlashObject/CKFlashAnimation.h"
#include "K/KModules/KGL/2d/Maestro/FlashObject/CKFlashMessage.h"
#include "K/KModules/KGL/2d/Maestro/FlashObject/CKFlashText.h"
#include "K/KModules/KGL/2d/Maestro/Manager/CKFlashUI.h"
#include "K/KModules/KGL/Geometry/CGeometry.h"
#include "K/KModules/KGL/SceneGraph/CNode.h"
#include "K/KModules/KGL/SceneGraph/CSGMovable.h"
#include "K/KModules/KGL/SceneGraph/NodeFx/INodeFx.h"
#include "K/KModules/KIL/CKInput.h"
#include "SceneLib/world/LpGeometry.h"

namespace
{
// Radians in a full turn; UpdateDisc multiplies a fraction of the gauge by it to get an angle.
constexpr float c_fR5FuiTwoPi = 6.2831855f;
constexpr float c_fR5FuiRadToDeg = 57.29578f;

// Records of a list are read into a fresh array filled from its last
// position; the count is checked against the bytes left before allocating
// (a_uLeast bytes at least a record).
template <class T>
T* R5FuiAllocateList(IKFile* a_pFile, uint32_t a_uCount, uint64_t a_u64Least)
{
    // The product is taken in 64 bits, so a huge 32-bit count can't wrap round and pass the check.
    // Null stands for a zero count, a short file and a failed allocation alike, so callers test
    // for zero before calling.
    if (a_uCount == 0 || !KFileHasBytesLeft(a_pFile, uint64_t(a_uCount) * a_u64Least))
    {
        return nullptr;
    }
    return new (std::nothrow) T[a_uCount];
}

// The least bytes of one reference in this file.
uint64_t R5FuiRefBytes(IKFile* a_pFile)
{
    return a_pFile->m_pLoadingInterface ? 4 : 8;
}

bool R5FuiReadF32(IKFile* a_pFile, float& a_rf)
{
    return KFileReadExact(a_pFile, &a_rf, 4);
}

bool R5FuiReadVector(IKFile* a_pFile, CVector3& a_rv)
{
    // The && chain fixes the order x, y, z and stops at the first component that can't be read.
    return R5FuiReadF32(a_pFile, a_rv.x) && R5FuiReadF32(a_pFile, a_rv.y) && R5FuiReadF32(a_pFile, a_rv.z);
}

bool R5FuiIsNull(CVector3 const& a_v)
{
    // True only when all three components are zero, so a vector with a single non-zero axis still
    // counts as set.
    return a_v.x == 0.0f && a_v.y == 0.0f && a_v.z == 0.0f;
}

bool R5FuiHotSpotHidden(CFlashHotSpot* a_pHotSpot)
{
    // A missing hot spot counts as visible, so entries without one are never held back by this
    // test.
    return a_pHotSpot && a_pHotSpot->IsHotSpotHidden();
}

void R5FuiHideParticles(CParticlesNodeFx* a_pParticles)
{
    // MessageProc clears this same flag when a trigger starts its emitter; starting the emitter
    // alone would leave the node flagged hidden.
    a_pParticles->m_ui32Flags |= CKR5FlashInterface::c_u32NodeHidden;
    a_pParticles->ActivateEmitter(false);
}

bool R5FuiInsideModalLoop()
{
    CKGameLoop const* pLoop = g_pYellowPages ? g_pYellowPages->GetGameLoop() : nullptr;
    // Without yellow pages or a game loop the answer is false, which lets particle triggers start.
    return pLoop && pLoop->m_bModal;
}

CKInput* R5FuiInput()
{
    return g_pYellowPages ? g_pYellowPages->GetInputModule() : nullptr;
}
}  // namespace

CKR5FlashInterface::~CKR5FlashInterface()
{
    FreeLists();
}

void CKR5FlashInterface::FreeLists()
{
    // Only the arrays are owned here; the objects their entries refer to are not deleted. Clearing
    // pointers and counts makes a second call harmless, as when Destroy is followed by the
    // destructor.
    delete[] m_aFlashObjects;
    delete[] m_aHotSpotDecorations;
    delete[] m_aParticleTriggers;
    m_aFlashObjects = nullptr;
    m_aHotSpotDecorations = nullptr;
    m_aParticleTriggers = nullptr;
    m_uFlashObjectCount = 0;
    m_uHotSpotDecorationCount = 0;
    m_uParticleTriggerCount = 0;
}

void CKR5FlashInterface::Destroy()
{
    FreeLists();
    m_ui32Flags = 0;
}

int CKR5FlashInterface::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    // Other serialization types count as success and leave the lists as they are.
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    // Lists from an earlier load must go first, since LoadRecord overwrites the pointers without
    // freeing them.
    FreeLists();
    if (!LoadRecord(a_pFile) || a_pFile->HasReadError())
    {
        FreeLists();  // a refused record keeps no list
        return 0;
    }
    return 1;
}

bool CKR5FlashInterface::LoadRecord(IKFile* a_pFile)
{
    // References take 4 or 8 bytes depending on the file, so each list's least record size is
    // worked out from this. The blocks below must be read in exactly this order; the first failure
    // returns false and leaves partly filled lists for Load to free.
    uint64_t const u64Ref = R5FuiRefBytes(a_pFile);
    // 1-2: the player, the named objects.
    uint32_t uCount = 0;
    if (!KReadReferenceOfKind(a_pFile, m_pFlashUI, CKFlashUI::c_uIdent, false) ||
        !KFileReadExact(a_pFile, &uCount, 4))
    {
        return false;
    }
    if (uCount != 0)
    {
        // An entry is a 4-byte name id and one reference: 12 bytes with 8-byte references, 8 with
        // 4-byte ones.
        m_aFlashObjects = R5FuiAllocateList<SFlashObjectEntry>(a_pFile, uCount, 4 + u64Ref);
        if (!m_aFlashObjects)
        {
            return false;
        }
        m_uFlashObjectCount = uCount;
        for (uint32_t i = uCount; i-- > 0;)
        {
            SFlashObjectEntry& r = m_aFlashObjects[i];
            if (!KFileReadExact(a_pFile, &r.m_u32NameId, 4) ||
                !KReadReferenceOfKind(a_pFile, r.m_pObject, IKFlashObject::c_uIdent, false))
            {
                return false;
            }
        }
    }
    // 3: the class's fixed pairs, last first.
    uint32_t const uPairs = GetCompAttObjNb();
    SCompAttObj* const pPairs = GetCompAttObjArray();
    // The number of pairs comes from the class and not from the file, so it must agree with what
    // was saved or everything after it is read from the wrong place. Each pair holds two
    // references, hence the doubling.
    if (uPairs != 0 && (!pPairs || !KReferencesFit(a_pFile, uint64_t(uPairs) * 2)))
    {
        return false;
    }
    for (uint32_t i = uPairs; i-- > 0;)
    {
        // The hot spot is checked for its kind but the node may be of any kind; ResetRuntime tests
        // the node itself before treating it as particles.
        if (!KReadReferenceOfKind(a_pFile, pPairs[i].m_pHotSpot, CFlashHotSpot::c_uIdent, false) ||
            !KReadReference(a_pFile, pPairs[i].m_pNode))
        {
            return false;
        }
    }
    // 4: the decorations.
    if (!KFileReadExact(a_pFile, &uCount, 4))
    {
        return false;
    }
    if (uCount != 0)
    {
        // The 14 floats are three vectors (9) and five single values, so a record takes at least
        // 72 bytes with 8-byte references. The running time and the current and target values are
        // not in the file; ResetRuntime sets them.
        m_aHotSpotDecorations = R5FuiAllocateList<SHotSpotDecoration>(a_pFile, uCount, 2 * u64Ref + 14 * 4);
        if (!m_aHotSpotDecorations)
        {
            return false;
        }
        m_uHotSpotDecorationCount = uCount;
        for (uint32_t i = uCount; i-- > 0;)
        {
            SHotSpotDecoration& r = m_aHotSpotDecorations[i];
            if (!KReadReferenceOfKind(a_pFile, r.m_pHotSpot, CFlashHotSpot::c_uIdent, false) ||
                !KReadReferenceOfKind(a_pFile, r.m_pNode, CSGMovable::c_uIdent, false) ||
                !R5FuiReadVector(a_pFile, r.m_vAmplitude) || !R5FuiReadVector(a_pFile, r.m_vFrequency) ||
                !R5FuiReadVector(a_pFile, r.m_vPhase) || !R5FuiReadF32(a_pFile, r.m_fPeakSpeed) ||
                !R5FuiReadF32(a_pFile, r.m_oSpeed.m_fSpeed) || !R5FuiReadF32(a_pFile, r.m_fPeakScale) ||
                !R5FuiReadF32(a_pFile, r.m_oScale.m_fSpeed) || !R5FuiReadF32(a_pFile, r.m_fBaseScale))
            {
                return false;
            }
        }
    }
    // 5: the particle triggers.
    if (!KFileReadExact(a_pFile, &uCount, 4))
    {
        return false;
    }
    if (uCount != 0)
    {
        // Four references and a duration: 36 bytes with 8-byte references, 20 with 4-byte ones.
        m_aParticleTriggers = R5FuiAllocateList<SParticleTrigger>(a_pFile, uCount, 4 * u64Ref + 4);
        if (!m_aParticleTriggers)
        {
            return false;
        }
        m_uParticleTriggerCount = uCount;
        for (uint32_t i = uCount; i-- > 0;)
        {
            SParticleTrigger& r = m_aParticleTriggers[i];
            if (!KReadReferenceOfKind(a_pFile, r.m_pParticles, CParticlesNodeFx::c_uIdent, false) ||
                !KReadReferenceOfKind(a_pFile, r.m_pStartMessage, CKFlashMessageIn::c_uIdent, false) ||
                !KReadReferenceOfKind(a_pFile, r.m_pStopMessage, CKFlashMessageIn::c_uIdent, false) ||
                !R5FuiReadF32(a_pFile, r.m_fDuration) ||
                !KReadReferenceOfKind(a_pFile, r.m_pHotSpot, CFlashHotSpot::c_uIdent, false))
            {
                return false;
            }
        }
    }
    return true;
}

int CKR5FlashInterface::PostLoad(ESerializationType a_eType)
{
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    if (m_pFlashUI)
    {
        m_pFlashUI->HideInterfaceHierarchy(true);
    }
    m_ui32Flags = 0;
    RetrieveFUIObjects();
    return 1;
}

IKFlashObject* CKR5FlashInterface::GetFlashObject(char const* a_szName) const
{
    if (!a_szName)
    {
        return nullptr;
    }
    // Entries store only the id of a name, so the text is turned into an id once and compared as a
    // number. The search runs from the end: if entries 1 and 4 share an id, entry 4 is returned. A
    // match may still hold a null object.
    uint32_t const u32Id = GetIdFromString(a_szName);
    for (uint32_t i = m_uFlashObjectCount; i-- > 0;)
    {
        if (m_aFlashObjects[i].m_u32NameId == u32Id)
        {
            return m_aFlashObjects[i].m_pObject;
        }
    }
    return nullptr;
}

CKFlashText* CKR5FlashInterface::GetFlashText(char const* a_szName) const
{
    return KReferenceOfKind<CKFlashText>(GetFlashObject(a_szName), CKFlashText::c_uIdent);
}

CKFlashAnimation* CKR5FlashInterface::GetFlashAnimation(char const* a_szName) const
{
    return KReferenceOfKind<CKFlashAnimation>(GetFlashObject(a_szName), CKFlashAnimation::c_uIdent);
}

void CKR5FlashInterface::PostMessageOut(char const* a_szName) const
{
    // An unknown name, or an object that isn't an outgoing message, is passed over silently.
    if (CKFlashMessageOut* pMessage =
            KReferenceOfKind<CKFlashMessageOut>(GetFlashObject(a_szName), CKFlashMessageOut::c_uIdent))
    {
        pMessage->PostFlashMessage();
    }
}

void CKR5FlashInterface::ResetRuntime()
{
    m_fTime = 0.0f;
    for (uint32_t i = 0; i < m_uHotSpotDecorationCount; ++i)
    {
        SHotSpotDecoration& r = m_aHotSpotDecorations[i];
        r.m_fTime = 0.0f;
        // Target and current are both set to 1, so no ramp is under way and the decoration runs at
        // normal speed and base scale.
        r.m_oSpeed.m_fTarget = 1.0f;
        r.m_oSpeed.m_fCurrent = 1.0f;
        r.m_oScale.m_fTarget = 1.0f;
        r.m_oScale.m_fCurrent = 1.0f;
    }
    for (uint32_t i = 0; i < m_uParticleTriggerCount; ++i)
    {
        SParticleTrigger& r = m_aParticleTriggers[i];
        if (r.m_pParticles)
        {
            r.m_pParticles->ActivateEmitter(false);
        }
        // With the end time at never, Update has nothing to switch off until MessageProc starts
        // the trigger.
        r.m_fEndTime = c_fNeverTime;
    }
    uint32_t const uPairs = GetCompAttObjNb();
    SCompAttObj* const pPairs = GetCompAttObjArray();
    // A class without a pair array gives a loop of zero turns, whatever count it reports.
    for (uint32_t i = pPairs ? uPairs : 0; i-- > 0;)
    {
        if (CParticlesNodeFx* pParticles =
                KReferenceOfKind<CParticlesNodeFx>(pPairs[i].m_pNode, CParticlesNodeFx::c_uIdent))
        {
            R5FuiHideParticles(pParticles);
        }
    }
}

void CKR5FlashInterface::Start()
{
    // Only the decorations, triggers and clock are reset; the player itself is started by
    // StartInterface.
    ResetRuntime();
}

void CKR5FlashInterface::Restart()
{
    if (m_pFlashUI)
    {
        m_pFlashUI->RestartInterface();
    }
    ResetRuntime();
}

void CKR5FlashInterface::Stop()
{
    StopInterface();
}

void CKR5FlashInterface::StartInterface()
{
    if (!m_pFlashUI)
    {
        return;
    }
    if (CKInput* pInput = R5FuiInput())
    {
        // Input config 1 is switched on before the player starts, and StopInterface switches it
        // off after the player stops. Without a player neither method touches the input.
        pInput->SetActiveInputConfig(1, true);
    }
    m_pFlashUI->StartInterface(true);
}

void CKR5FlashInterface::StopInterface()
{
    if (!m_pFlashUI)
    {
        return;
    }
    m_pFlashUI->StopInterface(true);
    if (CKInput* pInput = R5FuiInput())
    {
        pInput->SetActiveInputConfig(1, false);
    }
}

void CKR5FlashInterface::PauseInterface()
{
    if (m_pFlashUI)
    {
        m_pFlashUI->PauseInterface();
    }
}

void CKR5FlashInterface::ResumeInterface()
{
    if (m_pFlashUI)
    {
        m_pFlashUI->ResumeInterface();
    }
}

bool CKR5FlashInterface::ShowUI(bool a_bShow)
{
    if (!m_pFlashUI || !m_pFlashUI->IsRunning())
    {
        return false;
    }
    bool const bHidden = (m_pFlashUI->m_u32Flags & CKFlashUI::eFlagNotDrawn) != 0;
    // Nothing to do if the wanted state already holds: showing while the flag is clear compares
    // true with true and returns false. The result is true only when the visibility really
    // changed.
    if (a_bShow == !bHidden)
    {
        return false;
    }
    if (a_bShow)
    {
        m_pFlashUI->m_u32Flags &= ~uint32_t(CKFlashUI::eFlagNotDrawn);
    }
    else
    {
        m_pFlashUI->m_u32Flags |= CKFlashUI::eFlagNotDrawn;
        // Hiding also hides the hot spot hierarchies; showing merely clears the flag and does not
        // bring them back here.
        m_pFlashUI->HideAllHotSpotHierarchy();
    }
    return true;
}

bool CKR5FlashInterface::InGameUIMustBeHidden() const
{
    CKR5GameManager const* pManager =
        g_pYellowPages ? dynamic_cast<CKR5GameManager const*>(g_pYellowPages->GetKGameManager()) : nullptr;
    IKTime const* pTime = g_pTimeManager ? g_pTimeManager->GetTime() : nullptr;
    // The interface is to be hidden while the contextual action time lies ahead of the play clock:
    // a time of 12 hides it at 11.5 and no longer at 12. A missing manager or clock gives false.
    return pManager && pTime && pManager->m_fContextualActionTime > pTime->GetTotal(IKTime::ePlay);
}

void CKR5FlashInterface::Update()
{
    IKTime const* pTime = g_pTimeManager ? g_pTimeManager->GetTime() : nullptr;
    // The step is zero while time isn't running, so clocks and ramps stand still but the rest of
    // the update goes on.
    float const fDt = pTime && pTime->GetState() == IKTime::eRunning ? pTime->GetDelta(IKTime::eGame) : 0.0f;
    // The clock advances before the player is tested, so trigger durations keep elapsing while the
    // player is stopped; expired emitters are then switched off at the next update with it
    // running.
    m_fTime += fDt;
    if (!m_pFlashUI || !m_pFlashUI->IsRunning())
    {
        return;
    }
    for (uint32_t i = m_uHotSpotDecorationCount; i-- > 0;)
    {
        SHotSpotDecoration& r = m_aHotSpotDecorations[i];
        // A decoration with a hidden hot spot is frozen: its time and ramps resume where they
        // stopped.
        if (R5FuiHotSpotHidden(r.m_pHotSpot))
        {
            continue;
        }
        float const fSpeed = r.m_oSpeed.UpdateCurrentValue(fDt);
        // Speed is summed into the decoration's own time instead of multiplying the total, so a
        // change of speed doesn't make the swing jump. A step of 0.02 at speed 2 adds 0.04.
        r.m_fTime += fDt * fSpeed;
        float const fScale = r.m_oScale.UpdateCurrentValue(fDt);
        if (r.m_pNode)
        {
            // The matrix is rebuilt from scratch each frame, which keeps scale from piling up, so
            // the position has to be saved and put back.
            LwV3d const vPosition = r.m_pNode->LocalMatrix().pos;
            CMatrix34 m;
            if (!R5FuiIsNull(r.m_vAmplitude) && !R5FuiIsNull(r.m_vFrequency))
            {
                // Each axis swings on its own sine. The amplitude is in radians and is converted
                // for the Euler call: 0.1 at the top of the sine gives about 5.73 degrees.
                CVector3 const vDegrees(
                    r.m_vAmplitude.x * std::sin(r.m_vFrequency.x * r.m_fTime - r.m_vPhase.x) * c_fR5FuiRadToDeg,
                    r.m_vAmplitude.y * std::sin(r.m_vFrequency.y * r.m_fTime - r.m_vPhase.y) * c_fR5FuiRadToDeg,
                    r.m_vAmplitude.z * std::sin(r.m_vFrequency.z * r.m_fTime - r.m_vPhase.z) * c_fR5FuiRadToDeg);
                CQuaternion q;
                q.EulerToQuaternion(&vDegrees);
                q.Normalize();
                q.ConvertToMatrix(m);
            }
            else
            {
                m.right = {1.0f, 0.0f, 0.0f};
                m.up = {0.0f, 1.0f, 0.0f};
                m.at = {0.0f, 0.0f, 1.0f};
            }
            m.pos = vPosition;
            r.m_pNode->SetLocalMatrix(&m);
            float const s = r.m_fBaseScale * fScale;
            // Scaling must follow SetLocalMatrix, which would otherwise overwrite it. The z factor
            // is negated, so base 2 at current scale 1.5 gives 3, 3, -3.
            r.m_pNode->LocalScale(s, s, -s);
            if (r.m_pNode->m_pFrame)
            {
                FrameUpdateObjects(r.m_pNode->m_pFrame);
            }
        }
        // Reaching the peak sends the target back to 1, which turns a raised target into a single
        // pulse. The comparison is exact, so it relies on the ramp landing precisely on the peak;
        // the scale below works the same way.
        if (fSpeed == r.m_fPeakSpeed)
        {
            r.m_oSpeed.m_fTarget = 1.0f;
        }
        if (fScale == r.m_fPeakScale)
        {
            r.m_oScale.m_fTarget = 1.0f;
        }
    }
    for (uint32_t i = m_uParticleTriggerCount; i-- > 0;)
    {
        SParticleTrigger& r = m_aParticleTriggers[i];
        if (m_fTime >= r.m_fEndTime)
        {
            // Putting the end time back to never makes the stop happen once and not on every later
            // frame.
            r.m_fEndTime = c_fNeverTime;
            if (r.m_pParticles)
            {
                r.m_pParticles->ActivateEmitter(false);
            }
        }
    }
}

unsigned CKR5FlashInterface::MessageProc(unsigned short a_u16Id, void* a_pData)
{
    if (a_u16Id != c_u16MessageIn)
    {
        return 1;
    }
    // A modal loop blocks starts only; stop messages are still obeyed.
    bool const bModal = R5FuiInsideModalLoop();
    for (uint32_t i = m_uParticleTriggerCount; i-- > 0;)
    {
        SParticleTrigger& r = m_aParticleTriggers[i];
        if (!r.m_pParticles)
        {
            continue;
        }
        // Messages are matched by address. The null test keeps empty data from matching a trigger
        // that has no start message.
        if (!bModal && a_pData && a_pData == r.m_pStartMessage && !R5FuiHotSpotHidden(r.m_pHotSpot))
        {
            r.m_pParticles->m_ui32Flags &= ~c_u32NodeHidden;
            r.m_pParticles->ActivateEmitter(true);
            // The end is measured on the interface clock: started at 10 with duration 2, Update
            // stops it at 12. A repeated start message pushes the end further out.
            r.m_fEndTime = m_fTime + r.m_fDuration;
        }
        // This is tested after the start, so a trigger using one message for both ends up stopped.
        // The end time stays set, and Update merely switches the emitter off again when it passes.
        if (a_pData && a_pData == r.m_pStopMessage)
        {
            r.m_pParticles->ActivateEmitter(false);
        }
    }
    return 0;
}

void CKR5FlashInterface::UpdateDisc(CNode* a_pNode, float a_fFraction)
{
    CGeometry* pGeometry = a_pNode ? a_pNode->m_pFirstGeometry : nullptr;
    LpGeometry* pLp = pGeometry ? pGeometry->FindLpGeometry() : nullptr;
    // The lock is tried last, so no early return leaves the geometry locked. Two vertices are the
    // least: a centre and one rim point.
    if (!pLp || LpGeometryGetNumVertices(pLp) < 2 || !LpGeometryLock(pLp, int32_t(c_u32DiscLockFlags)))
    {
        return;
    }
    LpMorphTarget* pMorph = LpGeometryGetNumMorphTargets(pLp) > 0 ? LpGeometryGetMorphTarget(pLp, 0) : nullptr;
    LwV3d* pVertices = pMorph ? LpMorphTargetGetVertices(pMorph) : nullptr;
    LwTexCoords* pUV = LpGeometryGetNumTexCoordSets(pLp) > 0 ? LpGeometryGetVertexTexCoords(pLp, 1) : nullptr;
    if (pVertices)
    {
        int32_t const iCount = LpGeometryGetNumVertices(pLp);
        LwV3d const vCentre = pVertices[0];
        if (pUV)
        {
            pUV[0] = {0.5f, 0.5f};
        }
        // Vertex 0 is the centre and the rest form a rim of radius 1, with angles measured from +y
        // towards +x. The fraction isn't clamped; 0 to 1 covers an empty to a full disc. At 0.25
        // the rim starts at three quarters of a turn, on the -x side, and sixteen steps bring it
        // to +y.
        float const fTheta = c_fR5FuiTwoPi * (1.0f - a_fFraction);
        float g = std::sin(fTheta);
        float f = std::cos(fTheta);
        float const fDelta = a_fFraction * c_fR5FuiTwoPi / 16.0f;
        float const fCos = std::cos(fDelta);
        float const fSin = std::sin(fDelta);
        for (int32_t i = 1; i < iCount; ++i)
        {
            pVertices[i] = {vCentre.x + g, vCentre.y + f, vCentre.z};
            if (pUV)
            {
                // Maps the unit circle into the 0 to 1 texture square, with v running opposite to
                // y: the rim point at +y gets (0.5, 0).
                pUV[i] = {0.5f + 0.5f * g, 0.5f - 0.5f * f};
            }
            // The angle sum formulas turn the point by one step without calling sin and cos per
            // vertex. The new sine is kept aside because the cosine line still needs the old one.
            float const gNext = g * fCos + f * fSin;
            f = f * fCos - g * fSin;
            g = gNext;
        }
    }
    // Reached even when no vertices were found, so a successful lock is matched by an unlock.
    pGeometry->UnlockGeometry();
}
