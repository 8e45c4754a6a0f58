// The water work's record, commands, movement and drawing.
#include "Commun/K/KMeca/WaterWork/CKHkWaterWork.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "Commun/K/KMeca/Hook/KMecaNode.h"
#include "Commun/K/KMeca/Outlet/CKMecaOutlet.h"
#include "Commun/K/Tools/KTools.h"
#include "K/KBasic/KReference.h"
#include "K/KCore/CGround.h"
#include "K/KCore/IKFile.h"
#include "K/KCore/IKTime.h"
#include "K/KModules/KGL/SceneGraph/CNode.h"
#include "K/KModules/KSL/CKSound.h"
#include "K/KModules/KSL/CKSoundDictionary.h"

namespace
{
// Copies the value's raw bytes from the file, so T has to be a plain type laid out in memory as it
// is in the record.
template <class T>
bool WaterGet(IKFile* a_pFile, T& a_rValue)
{
    return KFileReadExact(a_pFile, &a_rValue, sizeof(T));
}

// A speed, height or alpha no number holds would leave the water moving for
// good (a NaN height never arrives) with its surface nowhere: refused.
bool WaterGetFinite(IKFile* a_pFile, float& a_rValue)
{
    return WaterGet(a_pFile, a_rValue) && std::isfinite(a_rValue);
}

// A counted run of references of one kind into a new array (none for 0).
template <class T>
bool ReadWaterRefs(IKFile* a_pFile, uint8_t a_u8Count, unsigned a_uIdent, T**& a_rpArray)
{
    // Cleared first, so a zero count or a refusal before the allocation leaves null, which
    // delete[] ignores.
    a_rpArray = nullptr;
    if (a_u8Count == 0)
    {
        return true;
    }
    // Asked before the allocation, so a count the file cannot back never sizes an array.
    if (!KReferencesFit(a_pFile, a_u8Count))
    {
        return false;
    }
    // The trailing () nulls every slot. When a later reference fails, the array stays in a_rpArray
    // and Load frees it through ReleaseMemory.
    a_rpArray = new (std::nothrow) T*[a_u8Count]();
    if (!a_rpArray)
    {
        return false;
    }
    for (uint8_t i = 0; i < a_u8Count; ++i)
    {
        if (!KReadTypedReference(a_pFile, a_rpArray[i], a_uIdent))
        {
            return false;
        }
    }
    return true;
}
}  // namespace

// Arrive uses the outlet without a null check, so one is set from construction on; a test replaces
// it afterwards.
CKHkWaterWork::CKHkWaterWork() : m_pOutlet(CKMecaOutlet::Services()) {}

void CKHkWaterWork::ReleaseMemory()
{
    // The arrays alone are freed, not what they point to. Pointers and counts are reset together
    // because the drawing loops trust the counts, and a second call then deletes nothing.
    delete[] m_apWaterGrounds;
    m_apWaterGrounds = nullptr;
    delete[] m_apWaterNodes;
    m_apWaterNodes = nullptr;
    m_uGroundCount = 0;
    m_uNodeCount = 0;
}

int CKHkWaterWork::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (!IKHkMeca::Load(a_pFile, a_eType))
    {
        return 0;
    }
    // Whatever the type, a load makes the next valid sector apply the initial level again.
    m_bInitDone = 0;
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    ReleaseMemory();
    uint8_t u8Grounds = 0;
    uint8_t u8Nodes = 0;
    // The chain reads the fields in record order and stops at the first failure, so moving a term
    // would shift every field after it. The last term weighs both counts together, up to 255 + 255
    // = 510 references, before either array is allocated.
    if (!WaterGetFinite(a_pFile, m_fWaterSpeed) || !WaterGetFinite(a_pFile, m_fMaxHeight) ||
        !WaterGetFinite(a_pFile, m_fMinHeight) ||
        !WaterGet(a_pFile, u8Grounds) || !WaterGet(a_pFile, u8Nodes) ||
        !KReadTypedReference(a_pFile, m_pWaterSounds, CKSoundDictionaryID::c_uIdent) ||
        !m_oTriggerMaxReached.Load(a_pFile, eSerializationLevel) ||
        !m_oTriggerMinReached.Load(a_pFile, eSerializationLevel) ||
        !KReferencesFit(a_pFile, uint64_t(u8Grounds) + u8Nodes))
    {
        return 0;
    }
    bool const bOk = ReadWaterRefs(a_pFile, u8Grounds, ICollisionMesh::c_uIdent, m_apWaterGrounds) &&
                     ReadWaterRefs(a_pFile, u8Nodes, CNode::c_uIdent, m_apWaterNodes) &&
                     WaterGet(a_pFile, m_vSoundPos) && WaterGetFinite(a_pFile, m_fMaxAlpha) &&
                     WaterGetFinite(a_pFile, m_fMinAlpha);
    if (!bOk)
    {
        ReleaseMemory();
        return 0;
    }
    // Set last, once both arrays are filled, so the counts never promise slots that were not read.
    m_uGroundCount = u8Grounds;
    m_uNodeCount = u8Nodes;
    return 1;
}

void CKHkWaterWork::SetDefaultState(bool)
{
    m_bInitAtMax = 0;
    m_bInitDone = 0;
}

int CKHkWaterWork::SetGameState(SApplyGameState const* a_pState)
{
    if (!a_pState || a_pState->m_u32Kind != c_u32GameStateLevel)
    {
        return 0;
    }
    // Recorded only: ApplyInitialLevel turns it into a height later. Any value other than 1 means
    // the bottom.
    m_bInitAtMax = a_pState->m_u32Value == 1 ? 1 : 0;
    return 1;
}

int CKHkWaterWork::GetInfo(IKInfo* a_pInfo, EGetInfoRequestType a_eType)
{
    int const iBase = IKHkMeca::GetInfo(a_pInfo, a_eType);
    // A base answer of 0 or 2 is final. Otherwise offering the accessor answers 0, and a request
    // not met here answers 1.
    if (iBase == 2 || iBase == 0)
    {
        return iBase;
    }
    if (CKAccessorPointerInfoData* pInfo = CKAccessorPointerInfoData::Of(a_pInfo, a_eType))
    {
        if (pInfo->m_u32AccessorId == c_u32AccessorIsMaxLevel)
        {
            pInfo->Offer<&CKHkWaterWork::ACCES_IsMaxLevel>();
            return 0;
        }
    }
    return 1;
}

void CKHkWaterWork::Start()
{
    IKHkMeca::Start();
    // Update relies on both ranges. Heights 0 to 10 with alphas 50 to 250 give an alpha range of
    // 200 and an inverse height range of 0.1.
    m_fAlphaRange = m_fMaxAlpha - m_fMinAlpha;
    // Equal heights (or heights no number holds) have no range: the alpha
    // then stays the top one while the water moves, instead of a NaN.
    float const fInverse = 1.0f / (m_fMaxHeight - m_fMinHeight);
    m_fInvHeightRange = std::isfinite(fInverse) ? fInverse : 0.0f;
}

void CKHkWaterWork::Restart()
{
    IKHkMeca::Restart();
    // Unlike SectorNowValid this does not look at m_bInitDone, so a restart replaces the current
    // level even in the middle of a move.
    if (!(m_u32Flags & eLifeSectorNotLoaded))
    {
        ApplyInitialLevel();
        Draw();
    }
}

void CKHkWaterWork::Stop()
{
    IKHkMeca::Stop();
    // The next valid sector then applies the initial level instead of keeping the current one.
    m_bInitDone = 0;
}

void CKHkWaterWork::SectorNowValid()
{
    IKHkMeca::SectorNowValid();
    // A sector that comes back finds the flag set: the height and any move go on from where they
    // were and are just drawn again.
    if (!m_bInitDone)
    {
        ApplyInitialLevel();
        m_bInitDone = 1;
    }
    Draw();
}

void CKHkWaterWork::ModuleInit_StateHeightMinimale()
{
    // The move has to end here too, or the next Update would carry on from the new height. No
    // trigger fires and no sound changes.
    m_uMove = eStill;
    m_bAtMax = 0;
    m_fHeight = m_fMinHeight;
    m_fAlpha = m_fMinAlpha;
}

void CKHkWaterWork::ModuleInit_StateHeightMaximale()
{
    m_uMove = eStill;
    m_bAtMax = 1;
    m_fHeight = m_fMaxHeight;
    m_fAlpha = m_fMaxAlpha;
}

void CKHkWaterWork::ApplyInitialLevel()
{
    // Sets values only; both callers draw afterwards.
    if (m_bInitAtMax)
    {
        ModuleInit_StateHeightMaximale();
    }
    else
    {
        ModuleInit_StateHeightMinimale();
    }
}

void CKHkWaterWork::Draw()
{
    SetAllNodeHeightAndAlpha(m_fHeight, m_fAlpha);
    SetAllGroundWaterHeight(m_fHeight);
}

unsigned CKHkWaterWork::MessageProc(unsigned short a_usMessage, void* a_pData)
{
    unsigned const uBase = IKHkMeca::MessageProc(a_usMessage, a_pData);
    if (uBase == 2 || uBase == 3 || !IsActivated())
    {
        return uBase;
    }
    switch (a_usMessage)
    {
        case c_usMove:
            // m_bAtMax changes on arrival, not on departure. A second command in mid-move
            // therefore picks the same direction again and restarts the loop.
            if (m_bAtMax)
            {
                m_uMove = eFalling;
                StartLoop(eSoundFall, 1.0f);
            }
            else
            {
                m_uMove = eRising;
                StartLoop(eSoundRise, 0.0f);
            }
            return 0;
        case c_usToBottom:
            // The loop sounds are left as they are: a command ends the move, not its sound.
            ModuleInit_StateHeightMinimale();
            Draw();
            return 0;
        case c_usToTop:
            ModuleInit_StateHeightMaximale();
            Draw();
            return 0;
        default:
            // A base answer of 0 stands; anything else left here becomes 1.
            return uBase == 0 ? 0 : 1;
    }
}

void CKHkWaterWork::StartLoop(unsigned a_uSound, float a_fVolume)
{
    // Kept even when there is no sound, since Update fades this value rather than asking the sound
    // for its volume.
    m_fLoopVolume = a_fVolume;
    if (CKSound* pSound = m_pWaterSounds ? m_pWaterSounds->GetKSound(a_uSound) : nullptr)
    {
        pSound->SetLoop(true);
        pSound->SetPosition(m_vSoundPos);
        pSound->SetVolume(m_fLoopVolume);
        pSound->Play(0.0f);
    }
}

void CKHkWaterWork::Arrive(bool a_bTop)
{
    // Takes away the overshoot of the last step: 9.9 + 0.25 = 10.15 becomes 10, and Update then
    // computes the exact end alpha from it.
    m_fHeight = a_bTop ? m_fMaxHeight : m_fMinHeight;
    m_uMove = eStill;
    m_bAtMax = a_bTop ? 1 : 0;
    // Fired after the move and the flag are settled, so the level accessor already gives the new
    // answer. The surface is drawn later, when Update reaches Draw.
    m_pOutlet->FireTrigger(a_bTop ? m_oTriggerMaxReached : m_oTriggerMinReached);
    if (CKSound* pLoop = m_pWaterSounds ? m_pWaterSounds->GetKSound(a_bTop ? eSoundRise : eSoundFall) : nullptr)
    {
        pLoop->Stop();
    }
    if (CKSound* pEnd = m_pWaterSounds ? m_pWaterSounds->GetKSound(a_bTop ? eSoundTop : eSoundBottom) : nullptr)
    {
        pEnd->SetPosition(m_vSoundPos);
        pEnd->Play(0.0f);
    }
}

void CKHkWaterWork::Update(IKTime* a_pTime)
{
    IKHkMeca::Update(a_pTime);
    if (m_uMove == eStill)
    {
        return;
    }
    float const fStep = KMecaGameStep(a_pTime);
    if (m_uMove == eRising)
    {
        m_fHeight += m_fWaterSpeed * fStep;
        if (m_fLoopVolume < 1.0f)
        {
            // From silence, full volume takes ten seconds.
            m_fLoopVolume = std::min(1.0f, m_fLoopVolume + c_fLoopFade * fStep);
            if (CKSound* pSound = m_pWaterSounds ? m_pWaterSounds->GetKSound(eSoundRise) : nullptr)
            {
                pSound->SetVolume(m_fLoopVolume);
            }
        }
        if (m_fHeight >= m_fMaxHeight)
        {
            Arrive(true);
        }
    }
    else
    {
        m_fHeight -= m_fWaterSpeed * fStep;
        if (m_fLoopVolume > 0.0f)
        {
            // From 1.0 the floor of 0.2 is reached after eight seconds.
            m_fLoopVolume = std::max(c_fFallLoopFloor, m_fLoopVolume - c_fLoopFade * fStep);
            if (CKSound* pSound = m_pWaterSounds ? m_pWaterSounds->GetKSound(eSoundFall) : nullptr)
            {
                pSound->SetVolume(m_fLoopVolume);
            }
        }
        if (m_fHeight <= m_fMinHeight)
        {
            Arrive(false);
        }
    }
    // Measured down from the top, after any arrival has fixed the height. With heights 0 to 10 and
    // alphas 50 to 250, height 5 gives 250 - 5 * 0.1 * 200 = 150.
    m_fAlpha = m_fMaxAlpha - (m_fMaxHeight - m_fHeight) * m_fInvHeightRange * m_fAlphaRange;
    Draw();
}

uint8_t CKHkWaterWork::AlphaByte(float a_fAlpha)
{
    // Truncation of a float no int holds is undefined: such a value gives 0.
    if (!(a_fAlpha > -2147483648.0f && a_fAlpha < 2147483648.0f))
    {
        return 0;
    }
    // The value wraps rather than clamps: 300 gives 44 and -1 gives 255.
    return uint8_t(uint32_t(int32_t(a_fAlpha)) & 0xFFu);
}

void CKHkWaterWork::SetAllNodeHeightAndAlpha(float a_fHeight, float a_fAlpha)
{
    uint8_t const u8Alpha = AlphaByte(a_fAlpha);
    for (uint8_t i = 0; i < m_uNodeCount; ++i)
    {
        CNode* pNode = m_apWaterNodes[i];
        if (!pNode)
        {
            continue;
        }
        LwMatrix const& m = pNode->LocalMatrix();
        // The height replaces the local y, relative to the node's parent; x and z are kept.
        KMecaSetLocalPosition(pNode, CVector3(m.pos.x, a_fHeight, m.pos.z));
        SetNodeAlpha(pNode, u8Alpha);
    }
}

void CKHkWaterWork::SetAllGroundWaterHeight(float a_fHeight)
{
    for (uint8_t i = 0; i < m_uGroundCount; ++i)
    {
        ICollisionMesh* pMesh = m_apWaterGrounds[i];
        // A ground keeps its water line in its value word; other meshes have none.
        if (pMesh && pMesh->IsKindOfClass(CGround::c_uIdent))
        {
            // The float's bits are copied, not its value converted, so a reader has to take the
            // word back as a float.
            std::memcpy(&static_cast<CGround*>(pMesh)->m_ui32Value, &a_fHeight, sizeof a_fHeight);
        }
    }
}

void CKHkWaterWork::SetNodeAlpha(CNode* a_pNode, unsigned char a_u8Alpha)
{
    KSetNodeGeometriesAlpha(a_pNode, a_u8Alpha);
}
