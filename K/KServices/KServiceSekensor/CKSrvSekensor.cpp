// The sequence service: the level's sequences, the current one's run and
// end, its box under the subtitles switch, pause and resume.
#include "K/KServices/KServiceSekensor/CKSrvSekensor.h"

#include <new>

#include "K/KBasic/KReference.h"
#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/CKSekens.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKFile.h"
#include "K/KCore/IKTime.h"
#include "K/KModules/KGL/2d/IKNode2d.h"
#include "K/KModules/KIL/CKInput.h"

// Holds an array of sequence pointers and the index of the one that runs, and hands begin, end,
// update, pause and the box's visibility on to that sequence. Load or AddSekens fills the array,
// BeginSekens picks the current entry, and Update drives it until it answers 1, when EndSekens
// sets the index back to -1. The current sequence is looked up through GetSekens, whose null for
// -1 stands for none running. The array is freed here, the sequences it points to are not.
K_REGISTER_CLASS(CKSrvSekensor, CKSrvSekensor::c_uClassType, CKSrvSekensor::c_uClassID, 1);

namespace
{
// A clock that cannot be reached counts as running, so a missing time manager does not hide the
// box.
bool SekensorGameTimePaused()
{
    CTimeManager* pManager = g_pYellowPages ? g_pYellowPages->GetTimeManager() : nullptr;
    IKTime* pTime = pManager ? pManager->GetTime() : nullptr;
    return pTime && pTime->GetState() != IKTime::eRunning;
}
}  // namespace

CKSrvSekensor::CKSrvSekensor() = default;

CKSrvSekensor::~CKSrvSekensor()
{
    Destroy();
    if (g_pYellowPages && g_pYellowPages->GetServiceSekensor() == this)
    {
        g_pYellowPages->SetServiceSekensor(nullptr);
    }
}

// The current sequence is forgotten without being ended: its box and speech stay as they are.
void CKSrvSekensor::Destroy()
{
    delete[] m_ppSekens;
    m_ppSekens = nullptr;
    // With the array null this is the size of the first allocation in AddSekens, not room already
    // there.
    m_u32Capacity = c_u32CapacityStep;
    m_u32Count = 0;
    m_i32Current = -1;
}

unsigned CKSrvSekensor::MessageProc(unsigned short a_u16Message, void* a_pData)
{
    switch (a_u16Message)
    {
    case c_u16MsgBegin:
        if (a_pData)
        {
            BeginSekens(*static_cast<uint32_t const*>(a_pData));
        }
        // Answers 0 for handled even when the index was out of range or the data null;
        // BeginSekens' result is dropped.
        return 0;
    case c_u16MsgEnd:
        EndSekens();
        return 0;
    default:
        return 1;
    }
}

int CKSrvSekensor::RecursiveRegistration(ESerializationType a_eType)
{
    IKSavingInterfaces* pSaving = g_pYellowPages ? g_pYellowPages->GetSavingInterface() : nullptr;
    if (a_eType != eSerializationLevel || !pSaving)
    {
        return 1;
    }
    pSaving->RegisterSerializableObject(this, nullptr);
    for (uint32_t i = 0; i < m_u32Count; ++i)
    {
        if (m_ppSekens[i])
        {
            m_ppSekens[i]->RecursiveRegistration(eSerializationLevel);
        }
    }
    return 1;
}

int CKSrvSekensor::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (!a_pFile)
    {
        return 0;
    }
    if (a_eType == eSerializationLevelTexts)
    {
        int iResult = 1;
        // A sequence that fails does not stop the loop: the later ones still read from the same
        // file, and the answer is 0 if one failed.
        for (uint32_t i = 0; i < m_u32Count; ++i)
        {
            if (m_ppSekens[i] && !m_ppSekens[i]->Load(a_pFile, a_eType))
            {
                iResult = 0;
            }
        }
        return iResult;
    }
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    // Comes before the first read, so a refused load does not bring the former sequences back.
    Destroy();
    uint32_t u32Count = 0;
    // The count is checked against the file before it sizes the array.
    if (!KFileReadExact(a_pFile, &u32Count, 4) || !KReferencesFit(a_pFile, u32Count))
    {
        return 0;
    }
    if (!u32Count)
    {
        return 1;
    }
    // The trailing parentheses null the entries, so those not reached when a reference is refused
    // are skipped by the loops here.
    m_ppSekens = new (std::nothrow) CKSekens*[u32Count]();
    if (!m_ppSekens)
    {
        return 0;
    }
    m_u32Capacity = u32Count;
    m_u32Count = u32Count;
    for (uint32_t i = 0; i < u32Count; ++i)
    {
        if (!KReadTypedReference(a_pFile, m_ppSekens[i], CKSekens::c_uIdent))
        {
            return 0;
        }
    }
    return 1;
}

void CKSrvSekensor::Stop()
{
    if (CKSekens* pSekens = GetSekens(m_i32Current))
    {
        pSekens->EndSekens();
    }
}

void CKSrvSekensor::Pause()
{
    CKSekens* pSekens = GetSekens(m_i32Current);
    if (IKNode2d* pBox = pSekens ? pSekens->GetTextBox() : nullptr)
    {
        pBox->Disable();
    }
}

void CKSrvSekensor::Resume()
{
    CKSekens* pSekens = GetSekens(m_i32Current);
    if (IKNode2d* pBox = pSekens ? pSekens->GetTextBox() : nullptr)
    {
        if (pSekens->IsSubtitleOnly() && !m_bSubTitles)
        {
            pBox->Disable();
        }
        else
        {
            pBox->Enable();
        }
    }
}

void CKSrvSekensor::Update(IKTime* a_pTime)
{
    CKSekens* pSekens = GetSekens(m_i32Current);
    // A sequence ended by Stop is still current and answers 1 here, which clears its index.
    if (pSekens && pSekens->Update(a_pTime, m_pInputDico) == 1)
    {
        EndSekens();
    }
}

int CKSrvSekensor::InitializeService()
{
    if (g_pYellowPages)
    {
        g_pYellowPages->SetServiceSekensor(this);
    }
    m_bSubTitles = true;
    return 1;
}

void CKSrvSekensor::DestroyService()
{
    if (g_pYellowPages && g_pYellowPages->GetServiceSekensor() == this)
    {
        g_pYellowPages->SetServiceSekensor(nullptr);
    }
}

void CKSrvSekensor::UpdateLocalizedData(bool a_bFlag, CKUErrorReporting* a_pErrors)
{
    if (CKSekens* pSekens = GetSekens(m_i32Current))
    {
        pSekens->UpdateLocalizedData(a_bFlag, a_pErrors);
    }
}

void CKSrvSekensor::RecursiveSekensReach(uint8_t a_u8Mode, void* a_pData)
{
    for (uint32_t i = 0; i < m_u32Count; ++i)
    {
        if (m_ppSekens[i])
        {
            m_ppSekens[i]->RecursiveSekensReach(a_u8Mode, a_pData);
        }
    }
}

void CKSrvSekensor::SetInputConfig(uint8_t a_u8Config)
{
    // Cleared first, so a missing module or dictionary leaves null and not the former
    // configuration's dictionary.
    m_pInputDico = nullptr;
    CKInput* pInput = g_pYellowPages ? g_pYellowPages->GetInputModule() : nullptr;
    if (!pInput)
    {
        return;
    }
    int const iIndex = pInput->GetInputDicoIndex("Sekensor");
    // The index is passed on in 8 bits; without the upper bound 256 would wrap to dictionary 0.
    if (iIndex >= 0 && iIndex < 255)
    {
        m_pInputDico = pInput->GetInputDico(uint8_t(iIndex), a_u8Config);
    }
}

bool CKSrvSekensor::AddSekens(CKSekens* a_pSekens)
{
    if (!m_ppSekens || m_u32Count >= m_u32Capacity)
    {
        // The first allocation takes the capacity as it stands (5); later ones add 5, so a list
        // loaded with 3 grows to 8.
        uint32_t const u32Capacity = m_ppSekens ? m_u32Capacity + c_u32CapacityStep : m_u32Capacity;
        CKSekens** ppGrown = new (std::nothrow) CKSekens*[u32Capacity]();
        if (!ppGrown)
        {
            return false;
        }
        for (uint32_t i = 0; i < m_u32Count; ++i)
        {
            ppGrown[i] = m_ppSekens[i];
        }
        // Freed only once the larger array exists and is filled; a failed allocation leaves the
        // list as it was.
        delete[] m_ppSekens;
        m_ppSekens = ppGrown;
        m_u32Capacity = u32Capacity;
    }
    m_ppSekens[m_u32Count++] = a_pSekens;
    return true;
}

bool CKSrvSekensor::BeginSekens(uint32_t a_u32Index)
{
    // Tested before the current sequence is ended, so an index past the last leaves it running.
    if (a_u32Index >= m_u32Count)
    {
        return false;
    }
    if (CKSekens* pCurrent = GetSekens(m_i32Current))
    {
        pCurrent->EndSekens();
    }
    CKSekens* pSekens = m_ppSekens[a_u32Index];
    if (!pSekens)
    {
        return false;
    }
    // Set before the sequence begins and kept even if it answers false.
    m_i32Current = int32_t(a_u32Index);
    return pSekens->BeginSekens();
}

bool CKSrvSekensor::BeginSekens(CKSekens* a_pSekens)
{
    // A null argument must not match a null entry of the array.
    for (uint32_t i = 0; a_pSekens && i < m_u32Count; ++i)
    {
        if (m_ppSekens[i] == a_pSekens)
        {
            return BeginSekens(i);
        }
    }
    return false;
}

bool CKSrvSekensor::EndSekens()
{
    CKSekens* pSekens = GetSekens(m_i32Current);
    if (m_i32Current < 0)
    {
        return false;
    }
    // Cleared first, so GetCurrentSekens already answers -1 while the sequence ends.
    m_i32Current = -1;
    return pSekens && pSekens->EndSekens();
}

bool CKSrvSekensor::EndSekens(CKSekens* a_pSekens)
{
    // Without the null test, a null argument would equal GetSekens' null when none is current.
    return a_pSekens && a_pSekens == GetSekens(m_i32Current) && EndSekens();
}

bool CKSrvSekensor::PreviousSekens()
{
    return m_i32Current >= 1 && BeginSekens(uint32_t(m_i32Current - 1));
}

bool CKSrvSekensor::NextSekens()
{
    // With none current, -1 + 1 begins sequence 0.
    return BeginSekens(uint32_t(m_i32Current + 1));
}

CKSekens* CKSrvSekensor::GetSekens(int32_t a_i32Index) const
{
    return a_i32Index >= 0 && uint32_t(a_i32Index) < m_u32Count ? m_ppSekens[a_i32Index] : nullptr;
}

bool CKSrvSekensor::IsSekensEnded() const
{
    CKSekens const* pSekens = GetSekens(m_i32Current);
    return !pSekens || pSekens->IsEnded();
}

bool CKSrvSekensor::IsCurrentSekensNotEndedAndUsedByFlash() const
{
    CKSekens const* pSekens = GetSekens(m_i32Current);
    return pSekens && !pSekens->IsEnded() && pSekens->IsUsedByFlash();
}

void CKSrvSekensor::ActivateSubTitles(bool a_bOn)
{
    m_bSubTitles = a_bOn;
    CKSekens* pSekens = GetSekens(m_i32Current);
    IKNode2d* pBox = pSekens ? pSekens->GetTextBox() : nullptr;
    if (!pBox)
    {
        return;
    }
    // A paused clock hides the box whatever the switch says; in running time only a subtitle-only
    // sequence with the switch off is hidden.
    if (SekensorGameTimePaused() || (pSekens->IsSubtitleOnly() && !a_bOn))
    {
        pBox->Disable();
    }
    else
    {
        pBox->Enable();
    }
}
