// The counter and its digit pool: records, the counted value, the five
// states, the 2D lock display calls and the 3D digits' placement and fades.
#include "Commun/K/KMeca/Counter/CKHkCounter.h"

#include <cmath>
#include <cstring>
#include <new>

#include "Commun/K/KGameManager/IKCommonGameManager.h"
#include "Commun/K/KHero/IKHkHero.h"
#include "Commun/K/KMeca/Hook/KMecaNode.h"
#include "K/KBasic/KReference.h"
#include "K/KCore/CKDetectorBase.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKFile.h"
#include "K/KCore/IKLife.h"
#include "K/KCore/IKLoadingInterfaces.h"
#include "K/KCore/IKTime.h"
#include "K/KModules/KGL/SceneGraph/CNode.h"
#include "K/KModules/KGL/SceneGraph/CSGBranch.h"
#include "K/KModules/KSL/CKSound.h"
#include "K/KModules/KSL/CKSoundDictionary.h"
#include "K/KCore/CKSrvCamera.h"

namespace kcounter
{
namespace
{
// The smallest accessor entry on file: a 4-byte handle and three words.
constexpr uint64_t c_u64SmallestEntry = 16;

bool ReadFinite(IKFile* a_pFile, float& a_rValue)
{
    return KFileReadExact(a_pFile, &a_rValue, 4) && std::isfinite(a_rValue);
}

CKSrvCamera* Camera()
{
    return g_pYellowPages ? g_pYellowPages->GetServiceCamera() : nullptr;
}
}  // namespace
}  // namespace kcounter

// ---- Digit pool ---------------------------------------------------------------------

void CKNumber::FreeArrays()
{
    delete[] m_aNodes;
    delete[] m_abUsed;
    m_aNodes = nullptr;
    m_abUsed = nullptr;
}

void CKNumber::Destroy()
{
    IKProjectileType::Destroy();
    FreeArrays();
}

int CKNumber::RecursiveRegistration(ESerializationType a_eType)
{
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    for (uint8_t i = 0; i < GetNodeCount(); ++i)
    {
        IKLife::RecursiveRegisterObject(a_eType, m_aNodes[i].m_pNode);
    }
    if (IKSavingInterfaces* pSaving = g_pYellowPages ? g_pYellowPages->GetSavingInterface() : nullptr)
    {
        pSaving->RegisterSerializableObject(this, nullptr);
    }
    return 1;
}

int CKNumber::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (!IKProjectileType::Load(a_pFile, a_eType))
    {
        FreeArrays();
        return 0;
    }
    if (a_eType == eSerializationLevel)
    {
        FreeArrays();
        uint8_t const u8Count = m_ui8Capacity;
        // Each node takes a handle of at least 4 bytes and its tag; the widths follow.
        if (!KFileHasBytesLeft(a_pFile, 5ull * u8Count + sizeof m_afDigitWidths))
        {
            return 0;
        }
        if (u8Count)
        {
            m_aNodes = new (std::nothrow) SNode[u8Count];
            if (!m_aNodes)
            {
                return 0;
            }
        }
        for (uint8_t i = 0; i < u8Count; ++i)
        {
            if (!KReadTypedReference(a_pFile, m_aNodes[i].m_pNode, CSGLeaf::c_uIdent) ||
                !KFileReadExact(a_pFile, &m_aNodes[i].m_u8DigitTag, 1))
            {
                FreeArrays();
                return 0;
            }
            KMecaSetHidden(m_aNodes[i].m_pNode, true);
        }
        for (float& fWidth : m_afDigitWidths)
        {
            if (!kcounter::ReadFinite(a_pFile, fWidth))
            {
                FreeArrays();
                return 0;
            }
        }
    }
    m_uRequestedDigit = 0;
    delete[] m_abUsed;
    m_abUsed = nullptr;
    if (uint8_t const u8Count = GetNodeCount())
    {
        m_abUsed = new (std::nothrow) uint8_t[u8Count]();
        if (!m_abUsed)
        {
            FreeArrays();
            return 0;
        }
    }
    return 1;
}

bool CKNumber::IsProjectileNeedToBeKilled(uint8_t a_u8Index)
{
    return a_u8Index < GetNodeCount() && !m_aNodes[a_u8Index].m_bVisible;
}

void CKNumber::KillProjectile(uint8_t a_u8Index)
{
    if (a_u8Index >= GetNodeCount())
    {
        return;
    }
    KMecaSetHidden(m_aNodes[a_u8Index].m_pNode, true);
    KMecaDetach(m_aNodes[a_u8Index].m_pNode);
    if (m_ui8ActiveCount)
    {
        --m_ui8ActiveCount;
    }
}

void CKNumber::FireAt(CVector3 const& a_v3Position, CVector3 const&, float, IKSerializable*, CVector3 const*, float)
{
    uint8_t const u8Count = GetNodeCount();
    if (u8Count < 10 || !m_abUsed || m_uRequestedDigit >= 10)
    {
        return;
    }
    for (unsigned i = m_uRequestedDigit; i < unsigned(u8Count - u8Count % 10); i += 10)
    {
        if (m_abUsed[i])
        {
            continue;
        }
        m_uLastIndex = uint8_t(i);
        KMecaSetHidden(m_aNodes[i].m_pNode, false);
        SetNumberPos(uint8_t(i), a_v3Position);
        m_abUsed[i] = 1;
        return;
    }
}

void CKNumber::SetNumberVisible(uint8_t a_u8Index, bool a_bVisible)
{
    if (a_u8Index < GetNodeCount())
    {
        m_aNodes[a_u8Index].m_bVisible = a_bVisible ? 1 : 0;
    }
}

void CKNumber::AttachToBranch(uint8_t a_u8Index, CSGBranch* a_pBranch)
{
    CSGLeaf* pNode = GetNode(a_u8Index);
    if (!a_pBranch || !pNode)
    {
        return;
    }
    KMecaDetach(pNode);
    a_pBranch->AttachChild(pNode);
}

void CKNumber::DettachFromBranch(uint8_t a_u8Index)
{
    KMecaDetach(GetNode(a_u8Index));
}

void CKNumber::SetNumberSize(uint8_t a_u8Index, float a_fSize)
{
    if (CSGLeaf* pNode = GetNode(a_u8Index))
    {
        pNode->SetLocalScale(a_fSize);
    }
}

void CKNumber::SetNumberPos(uint8_t a_u8Index, CVector3 const& a_vPosition)
{
    KMecaSetLocalPosition(GetNode(a_u8Index), a_vPosition);
}

void CKNumber::SetNodeAlpha(uint8_t a_u8Index, unsigned char a_u8Alpha)
{
    CSGLeaf* pNode = GetNode(a_u8Index);
    if (pNode && pNode->IsKindOfClass(CNode::c_uIdent))
    {
        KSetNodeGeometriesAlpha(static_cast<CNode*>(pNode), a_u8Alpha);
    }
}

void CKNumber::FreeNumber(uint8_t a_u8Index)
{
    if (a_u8Index < GetNodeCount() && m_abUsed)
    {
        m_abUsed[a_u8Index] = 0;
    }
}

// ---- Counter: records and lifecycle -------------------------------------------------

int CKHkCounter::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (!IKHkMecaZonable::Load(a_pFile, a_eType))
    {
        return 0;
    }
    if (a_eType == eSerializationLevel)
    {
        ReleaseMemory();
        uint32_t u32Count = 0;
        if (!m_oTrigger.Load(a_pFile, eSerializationLevel) ||
            !KReadTypedReference(a_pFile, m_pSounds, CKSoundDictionaryID::c_uIdent) ||
            !KReadTypedReference(a_pFile, m_pNumber, CKNumber::c_uIdent) ||
            !kcounter::ReadFinite(a_pFile, m_fShowDistance) || !kcounter::ReadFinite(a_pFile, m_fFadeDistance) ||
            !kcounter::ReadFinite(a_pFile, m_fInitDigitSize) ||
            !KReadTypedReference(a_pFile, m_pAnchor, CSGLeaf::c_uIdent) || !KFileReadExact(a_pFile, &u32Count, 4) ||
            !KFileHasBytesLeft(a_pFile, uint64_t(u32Count) * kcounter::c_u64SmallestEntry))
        {
            return 0;
        }
        if (u32Count)
        {
            m_aAccessors = new (std::nothrow) SAccessorEntry[u32Count];
            if (!m_aAccessors)
            {
                return 0;
            }
            m_uAccessorCount = u32Count;
        }
        for (uint32_t i = 0; i < u32Count; ++i)
        {
            SAccessorEntry& rEntry = m_aAccessors[i];
            uint32_t u32Spare = 0;
            // Any class may publish an accessor; one that answers none is skipped when counting.
            if (!KReadReference(a_pFile, rEntry.m_pObject) || !KFileReadExact(a_pFile, &rEntry.m_u32Argument, 4) ||
                !KFileReadExact(a_pFile, &rEntry.m_u32AccessorId, 4) || !KFileReadExact(a_pFile, &u32Spare, 4))
            {
                ReleaseMemory();
                return 0;
            }
        }
        if (!KFileReadExact(a_pFile, &m_bDriven, 1) || !KFileReadExact(a_pFile, &m_b3DMode, 1))
        {
            ReleaseMemory();
            return 0;
        }
    }
    if (!InitStateTable())
    {
        ReleaseMemory();
        return 0;
    }
    m_bSectorInitDone = 0;
    return 1;
}

bool CKHkCounter::InitStateTable()
{
    using FState = TStateTable<CKHkCounter>::FState;
    static constexpr FState c_apStates[eStateCount] = {
        &CKHkCounter::CounterStateModeOFF, &CKHkCounter::CounterStateStandBy, &CKHkCounter::CounterStateVisible,
        &CKHkCounter::CounterStateEnding, &CKHkCounter::CounterStateCompleted};
    if (!m_States.Initialize(c_apStates, eStateCount))
    {
        return false;
    }
    m_u8StateCount = eStateCount;
    return true;
}

int CKHkCounter::PostLoad(ESerializationType a_eType)
{
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    for (uint32_t i = 0; i < m_uAccessorCount; ++i)
    {
        m_aAccessors[i].m_Accessor = KAskAccessor(m_aAccessors[i].m_pObject, m_aAccessors[i].m_u32AccessorId);
    }
    return 1;
}

void CKHkCounter::ReleaseMemory()
{
    delete[] m_aAccessors;
    m_aAccessors = nullptr;
    m_uAccessorCount = 0;
}

void CKHkCounter::SetDefaultState(bool)
{
    m_bStateOn = 1;
    m_bSectorInitDone = 0;
}

int CKHkCounter::SetGameState(SApplyGameState const* a_pState)
{
    if (!a_pState || a_pState->m_u32Kind != c_u32GameStateOn)
    {
        return 0;
    }
    m_bStateOn = a_pState->m_u32Value == 0 ? 1 : 0;
    return 1;
}

int CKHkCounter::GetInfo(IKInfo* a_pInfo, EGetInfoRequestType a_eType)
{
    if (CKAccessorPointerInfoData* pInfo = CKAccessorPointerInfoData::Of(a_pInfo, a_eType))
    {
        switch (pInfo->m_u32AccessorId)
        {
            case c_u32AccessorValue:
                pInfo->Offer<&CKHkCounter::ACCES_GetValue>();
                return 0;
            case c_u32AccessorIsActived:
                pInfo->Offer<&CKHkCounter::ACCES_IsActived>();
                return 0;
            case c_u32AccessorIsVisible:
                pInfo->Offer<&CKHkCounter::ACCES_IsVisible>();
                return 0;
            default:
                break;
        }
    }
    return IKHkMecaZonable::GetInfo(a_pInfo, a_eType);
}

unsigned CKHkCounter::MessageProc(unsigned short a_usMessage, void* a_pData)
{
    unsigned const uBase = IKHkMecaZonable::MessageProc(a_usMessage, a_pData);
    if (uBase == 2 || uBase == 3 || !IsActivated())
    {
        return uBase;
    }
    switch (a_usMessage)
    {
        case c_usSetValue:
            if (!a_pData)
            {
                break;
            }
            m_uValue = *static_cast<uint8_t const*>(a_pData);
            if (m_b3DMode)
            {
                SplitValue();
            }
            PlaySound(0);
            return 0;
        case c_usLockFade:
            m_bFadeLocked = 1;
            if (!m_b3DMode)
            {
                Switch(eStateCompleted);
            }
            return 0;
        case c_usStandBy:
            ExtCounterModeStandBy();
            return 0;
        case c_usModeOff:
            ExtCounterModeOFF();
            return 0;
        case c_usActivateModeOff:
            m_u32Flags |= c_u32FlagActivated;
            ExtCounterModeOFF();
            return 0;
        default:
            break;
    }
    return uBase != 0 ? 1 : 0;
}

void CKHkCounter::Start()
{
    IKHkMecaZonable::Start();
    for (uint8_t& u8Slot : m_aDigitSlots)
    {
        u8Slot = c_u8NoSlot;
    }
    m_fEndingTime = 0.0f;
    if (m_States.GetCount() != eStateCount)
    {
        InitStateTable();
    }
}

void CKHkCounter::Restart()
{
    IKHkMecaZonable::Restart();
    if ((m_u32Flags & eLifeSectorNotLoaded) || m_bDriven)
    {
        return;
    }
    if (m_bStateOn)
    {
        m_u32Flags |= c_u32FlagActivated;
        ModuleInit_StateON();
    }
    else
    {
        ModuleInit_StateOFF();
    }
}

void CKHkCounter::Stop()
{
    IKHkMecaZonable::Stop();
    m_bSectorInitDone = 0;
}

void CKHkCounter::Update(IKTime* a_pTime)
{
    IKHkMecaZonable::Update(a_pTime);
    m_pTime = a_pTime;
    m_States.Update(this, a_pTime);
}

void CKHkCounter::SectorNowValid()
{
    IKHkMecaZonable::SectorNowValid();
    m_fDigitSize = m_fInitDigitSize;
    if (!m_bSectorInitDone)
    {
        if (!m_bDriven)
        {
            if (m_bStateOn)
            {
                ModuleInit_StateON();
            }
            else
            {
                ModuleInit_StateOFF();
            }
        }
        m_bSectorInitDone = 1;
    }
    KMecaSetHidden(GetSceneLeaf(), false);
}

void CKHkCounter::SectorNowInvalid()
{
    IKHkMecaZonable::SectorNowInvalid();
    if (m_b3DMode)
    {
        Mode3D_HideAllNumber();
    }
    else if (IKCommonGameManager* pManager = GameManager())
    {
        pManager->ExtHideLock(false);
    }
}

// ---- Counter: switches ----------------------------------------------------------

void CKHkCounter::Switch(uint8_t a_u8State)
{
    m_States.Change(this, m_pTime, a_u8State);
}

void CKHkCounter::ExtCounterModeStandBy()
{
    if (GetState() != eStateCompleted)
    {
        Switch(eStateStandBy);
    }
}

void CKHkCounter::ExtCounterHide()
{
    ExtCounterModeStandBy();
}

void CKHkCounter::ExtCounterShow()
{
    if (GetState() == eStateStandBy)
    {
        Switch(eStateVisible);
    }
}

void CKHkCounter::ExtCounterFinish()
{
    if (GetState() != eStateCompleted)
    {
        Switch(eStateEnding);
    }
}

void CKHkCounter::ExtCounterModeOFF()
{
    if (GetState() != eStateCompleted || IsActivated())
    {
        Switch(eStateModeOFF);
    }
}

void CKHkCounter::ExtCounterSetPosition(CVector3 const& a_vPosition)
{
    // Marked moved: hung in the level, its world place (drawn, measured
    // against the leader) would otherwise stay where it was loaded.
    KMecaSetLocalPosition(m_pAnchor, a_vPosition);
}

void CKHkCounter::ModuleInit_StateON()
{
    Switch(eStateModeOFF);
}

void CKHkCounter::ModuleInit_StateOFF()
{
    Switch(eStateCompleted);
    m_u32Flags &= ~c_u32FlagActivated;
}

// ---- Counter: states --------------------------------------------------------------

uint8_t CKHkCounter::CounterStateModeOFF(IKTime*, STATE_EVENT a_eEvent, unsigned char a_u8State)
{
    if (a_eEvent == eStateEnter)
    {
        if (m_b3DMode)
        {
            Mode3D_HideAllNumber();
            m_fDigitSize = m_fInitDigitSize;
        }
        else if (a_u8State != eStateCompleted)
        {
            if (IKCommonGameManager* pManager = GameManager())
            {
                pManager->ExtHideLock(false);
            }
        }
    }
    return eStateModeOFF;
}

uint8_t CKHkCounter::CounterStateStandBy(IKTime*, STATE_EVENT a_eEvent, unsigned char)
{
    if (a_eEvent != eStateUpdate || m_bDriven || !m_pDetector)
    {
        return eStateStandBy;
    }
    m_pDetector->Detect();
    return m_pDetector->GetDetectionType(CKDetectorBase::eInside) ? eStateVisible : eStateStandBy;
}

uint8_t CKHkCounter::CounterStateVisible(IKTime*, STATE_EVENT a_eEvent, unsigned char a_u8State)
{
    IKCommonGameManager* pManager = GameManager();
    if (a_eEvent == eStateEnter)
    {
        m_uValue = GetTotalAccessedValue();
        if (m_b3DMode)
        {
            SplitValue();
        }
        m_uAlpha = 0;
        m_bVisible = 1;
        return eStateVisible;
    }
    if (a_eEvent == eStateLeave)
    {
        if (m_b3DMode)
        {
            Mode3D_HideAllNumber();
            m_fDigitSize = m_fInitDigitSize;
        }
        else if (a_u8State != eStateCompleted && pManager)
        {
            pManager->ExtHideLock(false);
        }
        m_bVisible = 0;
        return eStateVisible;
    }
    if (m_b3DMode)
    {
        uint32_t const uTotal = GetTotalAccessedValue();
        if (uTotal != m_uValue)
        {
            m_uValue = uTotal;
            SplitValue();
        }
        Mode3D_MoveAndRotateDigits();
        return eStateVisible;
    }
    m_uValue = GetTotalAccessedValue();
    if (pManager)
    {
        if (pManager->ExtIsLockHidden())
        {
            pManager->ExtShowLock(m_uValue);
        }
        pManager->ExtRefreshLockValue(m_uValue);
    }
    if (!m_pDetector)
    {
        return eStateVisible;
    }
    m_pDetector->Detect();
    return m_pDetector->GetDetectionType(CKDetectorBase::eInside) ? eStateVisible : eStateStandBy;
}

uint8_t CKHkCounter::CounterStateEnding(IKTime* a_pTime, STATE_EVENT a_eEvent, unsigned char)
{
    if (a_eEvent == eStateEnter)
    {
        // Cleared in both modes: a counter ended again waits its delay anew.
        m_fEndingTime = 0.0f;
        if (m_b3DMode)
        {
            m_uValue = GetTotalAccessedValue();
            SplitValue();
            Mode3D_MoveAndRotateDigits();
        }
        return eStateEnding;
    }
    if (a_eEvent != eStateUpdate || !a_pTime)
    {
        return eStateEnding;
    }
    float const fNow = a_pTime->GetTotal(IKTime::eGame);
    if (m_fEndingTime == 0.0f)
    {
        m_fEndingTime = fNow;
    }
    if (fNow - m_fEndingTime <= c_fEndingDelay)
    {
        return eStateEnding;
    }
    if (m_uAlpha == 0)
    {
        return eStateCompleted;
    }
    float const fDelta = a_pTime->GetDelta(IKTime::eGame);
    unsigned const uDrop = unsigned(int64_t(fDelta * c_fEndingFadeSpeed)) % 256u;
    m_uAlpha = uDrop >= m_uAlpha ? 0 : uint8_t(m_uAlpha - uDrop);
    Mode3D_SetDigitsAlpha(m_uAlpha);
    // The digits grow as they fade: the size is given to them, not only kept.
    m_fDigitSize += c_fEndingGrowth * fDelta;
    Mode3D_SetDigitsSize();
    return eStateEnding;
}

uint8_t CKHkCounter::CounterStateCompleted(IKTime*, STATE_EVENT a_eEvent, unsigned char)
{
    if (a_eEvent == eStateEnter)
    {
        if (m_b3DMode)
        {
            Mode3D_HideAllNumber();
            m_fDigitSize = m_fInitDigitSize;
        }
        else
        {
            m_uValue = GetTotalAccessedValue();
            if (IKCommonGameManager* pManager = GameManager())
            {
                pManager->ExtRefreshLockValue(m_uValue);
                pManager->ExtHideLock(true);
            }
        }
    }
    else if (a_eEvent == eStateUpdate)
    {
        m_u32Flags &= ~c_u32FlagActivated;
    }
    return eStateCompleted;
}

// ---- Counter: value and 3D digits -------------------------------------------------

uint32_t CKHkCounter::GetTotalAccessedValue() const
{
    uint32_t uTotal = 0;
    for (uint32_t i = m_uAccessorCount; i-- > 0;)
    {
        SAccessorEntry const& rEntry = m_aAccessors[i];
        if (!rEntry.m_Accessor.IsValid())
        {
            continue;
        }
        UKValue const uValue = rEntry.m_Accessor.Read(rEntry.m_u32Argument);
        if (rEntry.m_Accessor.m_eKind == eValueInt)
        {
            uTotal += uint32_t(uValue.m_i32);
        }
        else if (rEntry.m_Accessor.m_eKind == eValueBool)
        {
            uTotal += uValue.m_au8[0];
        }
    }
    return uTotal;
}

float CKHkCounter::GetYAngleFromVector(CVector3 const& a_v)
{
    if (a_v.x == 0.0f && a_v.y == 0.0f && a_v.z == 0.0f)
    {
        return 0.0f;
    }
    float fX = a_v.x;
    float fZ = a_v.z;
    float const fLength = std::sqrt(fX * fX + fZ * fZ);
    if (fLength != 0.0f)
    {
        fX /= fLength;
        fZ /= fLength;
    }
    if (fX >= 1.0f)
    {
        return 0.0f;
    }
    if (fX <= -1.0f)
    {
        return 3.1415927f;
    }
    float const fAngle = std::acos(fX);
    return fZ < 0.0f ? 6.2831855f - fAngle : fAngle;
}

void CKHkCounter::SplitValue()
{
    Mode3D_HideAllNumber();
    m_aDigits[0] = uint8_t(m_uValue % 10);
    m_aDigits[1] = uint8_t(m_uValue / 10 % 10);
    m_aDigits[2] = uint8_t(m_uValue / 100 % 10);
}

bool CKHkCounter::AnyDigitShown() const
{
    for (uint8_t u8Slot : m_aDigitSlots)
    {
        if (u8Slot != c_u8NoSlot)
        {
            return true;
        }
    }
    return false;
}

void CKHkCounter::GiveDigitBack(uint8_t a_u8Slot)
{
    uint8_t& rNode = m_aDigitSlots[a_u8Slot];
    if (rNode == c_u8NoSlot)
    {
        return;
    }
    if (m_pNumber)
    {
        m_pNumber->DettachFromBranch(rNode);
        m_pNumber->SetNumberVisible(rNode, false);
        m_pNumber->FreeNumber(rNode);
    }
    rNode = c_u8NoSlot;
}

void CKHkCounter::Mode3D_HideAllNumber()
{
    m_uAlpha = 255;
    Mode3D_SetDigitsAlpha(255);
    for (uint8_t i = 0; i < 3; ++i)
    {
        GiveDigitBack(i);
    }
}

void CKHkCounter::Mode3D_SetDigitsAlpha(uint8_t a_u8Alpha)
{
    for (uint8_t u8Slot : m_aDigitSlots)
    {
        if (u8Slot != c_u8NoSlot && m_pNumber)
        {
            m_pNumber->SetNodeAlpha(u8Slot, a_u8Alpha);
        }
    }
}

void CKHkCounter::Mode3D_SetDigitsSize()
{
    for (uint8_t u8Slot : m_aDigitSlots)
    {
        if (u8Slot != c_u8NoSlot && m_pNumber)
        {
            m_pNumber->SetNumberSize(u8Slot, m_fDigitSize);
        }
    }
}

void CKHkCounter::Mode3D_ShowAllNumber()
{
    if (m_fDigitSize == 0.0f)
    {
        KMecaSetHidden(m_pAnchor, true);
        return;
    }
    CKSrvCamera const* pCamera = kcounter::Camera();
    CVector3 const vBack = pCamera ? CVector3(-pCamera->m_vCurrentAt.x, -pCamera->m_vCurrentAt.y,
                                              -pCamera->m_vCurrentAt.z)
                                   : CVector3(0.0f, 0.0f, 0.0f);
    CSGBranch* pAnchor = m_pAnchor && m_pAnchor->IsKindOfClass(CSGBranch::c_uIdent)
                             ? static_cast<CSGBranch*>(m_pAnchor)
                             : nullptr;
    for (uint8_t i = 0; i < 3 && m_pNumber; ++i)
    {
        if (m_aDigitSlots[i] != c_u8NoSlot)
        {
            continue;
        }
        m_pNumber->m_uRequestedDigit = m_aDigits[i];
        // A pool without a free model of the digit leaves no node: the slot stays empty.
        m_pNumber->m_uLastIndex = CKNumber::c_u8NoNode;
        m_pNumber->FireAt(CVector3(0.0f, 0.0f, 0.0f), vBack, 0.0f, this, nullptr, 1.0f);
        if (m_pNumber->m_uLastIndex == CKNumber::c_u8NoNode)
        {
            continue;
        }
        m_aDigitSlots[i] = m_pNumber->m_uLastIndex;
        m_pNumber->SetNumberVisible(m_aDigitSlots[i], true);
        m_pNumber->AttachToBranch(m_aDigitSlots[i], pAnchor);
    }
    if (m_aDigits[2] == 0)
    {
        GiveDigitBack(2);
        if (m_aDigits[1] == 0)
        {
            GiveDigitBack(1);
        }
    }
    Mode3D_SetDigitsPos();
}

void CKHkCounter::Mode3D_SetDigitsPos()
{
    if (!m_pNumber)
    {
        return;
    }
    auto const Width = [this](uint8_t a_u8Digit) { return m_pNumber->m_afDigitWidths[a_u8Digit] * m_fDigitSize; };
    float afX[3] = {0.0f, 0.0f, 0.0f};
    if (m_aDigits[2] != 0)
    {
        afX[0] = -Width(m_aDigits[0]);
        afX[2] = Width(m_aDigits[2]);
    }
    else if (m_aDigits[1] != 0)
    {
        afX[0] = -0.5f * Width(m_aDigits[0]);
        afX[1] = 0.5f * Width(m_aDigits[0]);
    }
    for (uint8_t i = 0; i < 3; ++i)
    {
        if (m_aDigitSlots[i] != c_u8NoSlot)
        {
            m_pNumber->SetNumberPos(m_aDigitSlots[i], CVector3(afX[i], 0.0f, 0.0f));
        }
    }
}

void CKHkCounter::Mode3D_MoveAndRotateDigits()
{
    if (m_fDigitSize == 0.0f)
    {
        KMecaSetHidden(m_pAnchor, true);
        return;
    }
    IKCommonGameManager const* pManager = GameManager();
    IKHkHero const* pLeader = pManager ? pManager->GetFirstLeader() : nullptr;
    if (!m_pAnchor)
    {
        return;
    }
    float fDistance = 0.0f;
    if (pLeader)
    {
        CVector3 const vAnchor = KMecaWorldPosition(m_pAnchor);
        CVector3 const vLeader = pLeader->ExtGetPos();
        float const fX = vLeader.x - vAnchor.x;
        float const fY = vLeader.y - vAnchor.y;
        float const fZ = vLeader.z - vAnchor.z;
        fDistance = std::sqrt(fX * fX + fY * fY + fZ * fZ);
    }
    // Without a leader nobody is near enough to read the digits.
    if (!pLeader || fDistance > m_fShowDistance)
    {
        KMecaSetHidden(m_pAnchor, true);
        if (AnyDigitShown())
        {
            Mode3D_HideAllNumber();
            m_uAlpha = 0;
        }
        return;
    }
    KMecaSetHidden(m_pAnchor, false);
    if (!AnyDigitShown())
    {
        Mode3D_ShowAllNumber();
    }
    if (!m_bFadeLocked)
    {
        float const fInside = m_fShowDistance - fDistance;
        m_uAlpha = m_fFadeDistance <= fInside ? uint8_t(255) : uint8_t(int(fInside * 255.0f / m_fFadeDistance));
        Mode3D_SetDigitsAlpha(m_uAlpha);
    }
    Mode3D_SetDigitsSize();
    if (CKSrvCamera const* pCamera = kcounter::Camera())
    {
        float const fYaw = GetYAngleFromVector(pCamera->m_vCurrentAt);
        m_pAnchor->SetLocalOrientation(CVector3(0.0f, 1.0f, 0.0f), 90.0f - 57.29578f * fYaw);
    }
}

void CKHkCounter::PlaySound(uint8_t a_u8Index)
{
    if (CKSound* pSound = m_pSounds ? m_pSounds->GetKSound(a_u8Index) : nullptr)
    {
        pSound->Play(0.0f);
    }
}

IKCommonGameManager* CKHkCounter::GameManager()
{
    IKGameManager* pManager = g_pYellowPages ? g_pYellowPages->GetKGameManager() : nullptr;
    return pManager && pManager->IsKindOfClass(IKCommonGameManager::c_uIdent)
               ? static_cast<IKCommonGameManager*>(pManager)
               : nullptr;
}
