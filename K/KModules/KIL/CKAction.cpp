// Action evaluation and the action record of the game file.
#include "K/KModules/KIL/CKAction.h"

#include <cstring>

#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKFile.h"
#include "K/KCore/IKTime.h"
#include "K/KModules/KIL/CKInput.h"
#include "K/KModules/KIL/KFilter/IKFilter.h"

// Binds an action to the filter and mapping that GetAction reads through, and moves an action's
// record to and from a game file. The action holds plain pointers to both objects, set by the
// initialise calls and dropped by Destroy. GetAction reads the mapping's active slot alone, so a
// slot has to be initialised before ActivateActionMappingConfig copies it there. Load and Save
// walk the same layout: a 13-byte head, data whose length depends on the filter kind, then the
// continuous flag.
int CKAction::InitializeFilter(IKFilter* a_pFilter, uint8_t a_u8Count, uint8_t const* a_pThresholds,
                               uint8_t const* a_pValues, bool a_bContinuous, bool a_bFlag)
{
    m_pFilter = a_pFilter;
    if (a_pFilter)
    {
        a_pFilter->InitializeData(a_u8Count, a_pThresholds, a_pValues, a_bFlag);
    }
    m_u8Continuous = a_bContinuous ? 1 : 0;
    return 1;
}

// Keeps the filter already set and feeds it new data. Without a filter the thresholds and values
// go unused and just the continuous flag changes.
int CKAction::InitializeFilterData(uint8_t a_u8Count, uint8_t const* a_pThresholds, uint8_t const* a_pValues,
                                   bool a_bContinuous, bool a_bFlag)
{
    if (m_pFilter)
    {
        m_pFilter->InitializeData(a_u8Count, a_pThresholds, a_pValues, a_bFlag);
    }
    m_u8Continuous = a_bContinuous ? 1 : 0;
    return 1;
}

int CKAction::InitializeMapping(IKMapping* a_pMapping, uint8_t a_u8Device, uint8_t a_u8Control, EMappingType a_eType,
                                uint32_t a_u32Slot)
{
    m_pMapping = a_pMapping;
    if (a_pMapping)
    {
        // The input module is looked up at the moment of the call; without yellow pages the
        // mapping is handed null for it.
        a_pMapping->InitializeData(a_u8Device, a_u8Control, g_pYellowPages ? g_pYellowPages->GetInputModule() : nullptr,
                                   a_eType, a_u32Slot);
    }
    return 1;
}

// Same path as the form above, except that the mapping receives the addresses of the device and
// control bytes instead of their values.
int CKAction::InitializeMapping(IKMapping* a_pMapping, uint8_t* a_pDevice, uint8_t* a_pControl, EMappingType a_eType,
                                uint32_t a_u32Slot)
{
    m_pMapping = a_pMapping;
    if (a_pMapping)
    {
        a_pMapping->InitializeData(a_pDevice, a_pControl, g_pYellowPages ? g_pYellowPages->GetInputModule() : nullptr,
                                   a_eType, a_u32Slot);
    }
    return 1;
}

void CKAction::ActivateActionMappingConfig(ECommandMappingType a_eSlot)
{
    CKMapping* pMapping = GetMapping();
    // The active slot is a copy target and not a source, so it and higher numbers are refused, and
    // the current binding stays.
    if (!pMapping || a_eSlot >= CKMapping::c_u32ActiveSlot)
    {
        return;
    }
    // Value and reference have to move as a pair, because GetAction compares the value of the
    // active slot with the reference of that same slot. Pointers are copied, so a source slot that
    // is bound anew later needs another activation.
    pMapping->m_apValues[CKMapping::c_u32ActiveSlot] = pMapping->m_apValues[a_eSlot];
    pMapping->m_apReferences[CKMapping::c_u32ActiveSlot] = pMapping->m_apReferences[a_eSlot];
}

void CKAction::ResetAction()
{
    m_u8Previous = 0;
    m_fPressStart = 0.0f;
    m_fTimePressed = 0.0f;
    m_u8Latched = 0;
    m_u8Raw = 0;
    // GetAction reports 0 until the filtered value differs from the active reference. The filter,
    // mapping and continuous flag survive a reset.
    m_u8WaitingForChange = 1;
}

// Deletes nothing. With the mapping gone, GetAction reports 0.
int CKAction::Destroy()
{
    m_pFilter = nullptr;
    m_pMapping = nullptr;
    return 1;
}

uint8_t CKAction::GetFilterThreshold() const
{
    return m_pFilter ? m_pFilter->GetFilterThreshold() : 0;
}

// ---- The record ---------------------------------------------------------------------

void CKActionConfig::Initialize()
{
    // Resets the entries alone; the filter fields and the continuous flag keep what they had.
    for (SEntry& entry : m_aEntries)
    {
        entry = SEntry();
    }
}

bool CKActionConfig::NeedsMapping() const
{
    for (SEntry const& entry : m_aEntries)
    {
        // One entry of a device type is enough. This relies on the device types being numbered
        // from 0 up to the mouse.
        if (entry.m_u8Type <= eMappingMouse)
        {
            return true;
        }
    }
    return false;
}

int CKActionConfig::Load(IKFile* a_pFile)
{
    // Cleared first because each filter kind fills only some of these fields: an object that held
    // a binary record and now loads an analog one would otherwise keep the old values and release
    // byte.
    m_u8StateCount = 0;
    std::memset(m_au8Thresholds, 0, sizeof m_au8Thresholds);
    std::memset(m_au8Values, 0, sizeof m_au8Values);
    m_u8Release = 0;
    uint8_t au8Head[13];
    // The head goes through a local buffer, so a file that ends inside it leaves the entries and
    // the filter kind as they were.
    if (!KFileReadExact(a_pFile, au8Head, sizeof au8Head))
    {
        return 0;
    }
    for (int i = 0; i < 4; ++i)
    {
        // The stream order is type, control, device: bytes 0, 5, 1 give type 0, control 5, device
        // 1.
        m_aEntries[i] = {au8Head[i * 3], au8Head[i * 3 + 1], au8Head[i * 3 + 2]};
    }
    m_u8FilterKind = au8Head[12];
    switch (m_u8FilterKind)
    {
    case eFilterBinary:
    {
        uint8_t au8Data[4];
        if (!KFileReadExact(a_pFile, au8Data, 4))
        {
            return 0;
        }
        // Bytes 101, 7, 222, 1 become threshold 101, values 7 and 222, release 1.
        m_au8Thresholds[0] = au8Data[0];
        m_au8Values[0] = au8Data[1];
        m_au8Values[1] = au8Data[2];
        m_u8Release = au8Data[3];
        break;
    }
    case eFilterThreshold:
    {
        if (!KFileReadExact(a_pFile, &m_u8StateCount, 1))
        {
            return 0;
        }
        // n - 1 pairs and the last value, that byte read for every n (0 and 1
        // too): pairs past the filter's three go to scratch, keeping the
        // stream aligned, and the filter then refuses the count.
        for (int i = 0; i + 1 < m_u8StateCount; ++i)
        {
            uint8_t au8Pair[2];
            if (!KFileReadExact(a_pFile, au8Pair, 2))
            {
                return 0;
            }
            if (i < 3)
            {
                m_au8Thresholds[i] = au8Pair[0];
                m_au8Values[i] = au8Pair[1];
            }
        }
        uint8_t u8Last = 0;
        if (!KFileReadExact(a_pFile, &u8Last, 1))
        {
            return 0;
        }
        // There is one more value than thresholds, so the last one lands at count - 1: count 3
        // followed by 60, 11, 140, 22, 33 gives thresholds 60, 140 and values 11, 22, 33. Counts 0
        // and 1 both use index 0.
        int iLast = m_u8StateCount > 1 ? m_u8StateCount - 1 : 0;
        if (iLast < 4)
        {
            m_au8Values[iLast] = u8Last;
        }
        break;
    }
    case eFilterAnalog:
        if (!KFileReadExact(a_pFile, &m_au8Thresholds[0], 1))
        {
            return 0;
        }
        break;
    // An unknown kind carries no data, so the next byte is taken as the continuous flag.
    default: break;
    }
    return KFileReadExact(a_pFile, &m_u8Continuous, 1) ? 1 : 0;
}

int CKActionConfig::Save(IKFile* a_pFile) const
{
    uint8_t au8Head[13];
    for (int i = 0; i < 4; ++i)
    {
        au8Head[i * 3] = m_aEntries[i].m_u8Type;
        au8Head[i * 3 + 1] = m_aEntries[i].m_u8Control;
        au8Head[i * 3 + 2] = m_aEntries[i].m_u8Device;
    }
    au8Head[12] = m_u8FilterKind;
    // Once a write falls short, bOk stops the later ones through short-circuiting, and the result
    // is 0.
    bool bOk = a_pFile->Write(au8Head, 13) == 13;
    switch (m_u8FilterKind)
    {
    case eFilterBinary:
    {
        uint8_t const au8Data[4] = {m_au8Thresholds[0], m_au8Values[0], m_au8Values[1], m_u8Release};
        bOk = bOk && a_pFile->Write(au8Data, 4) == 4;
        break;
    }
    case eFilterThreshold:
    {
        bOk = bOk && a_pFile->Write(&m_u8StateCount, 1) == 1;
        for (int i = 0; i + 1 < m_u8StateCount && i < 3; ++i)
        {
            uint8_t const au8Pair[2] = {m_au8Thresholds[i], m_au8Values[i]};
            bOk = bOk && a_pFile->Write(au8Pair, 2) == 2;
        }
        // With a count of 0 or 1 no pair is written but this single value still is, since Load
        // expects it.
        int iLast = m_u8StateCount > 1 ? m_u8StateCount - 1 : 0;
        uint8_t const u8Last = iLast < 4 ? m_au8Values[iLast] : 0;
        bOk = bOk && a_pFile->Write(&u8Last, 1) == 1;
        break;
    }
    case eFilterAnalog: bOk = bOk && a_pFile->Write(&m_au8Thresholds[0], 1) == 1; break;
    default: break;
    }
    return bOk && a_pFile->Write(&m_u8Continuous, 1) == 1 ? 1 : 0;
}
