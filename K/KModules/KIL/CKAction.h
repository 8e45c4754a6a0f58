// Input actions: one device control turned into one state byte per frame,
// through a mapping and an optional filter, reported every frame (continuous)
// or once per press (pulse). CKActionConfig is an action's record in the game
// file. Main thread only.
#pragma once

#include <cstdint>

#include "K/KCore/IKTime.h"
#include "K/KModules/KIL/KFilter/IKFilter.h"
#include "K/KModules/KIL/KMapping/IKMapping.h"

class IKFile;

class CKAction
{
public:
    virtual ~CKAction() = default;

    // Takes the filter (null: only the continuous flag is set), then initialises it.
    int InitializeFilter(IKFilter* a_pFilter, uint8_t a_u8Count, uint8_t const* a_pThresholds,
                         uint8_t const* a_pValues, bool a_bContinuous, bool a_bFlag);
    int InitializeFilterData(uint8_t a_u8Count, uint8_t const* a_pThresholds, uint8_t const* a_pValues,
                             bool a_bContinuous, bool a_bFlag);
    int InitializeMapping(IKMapping* a_pMapping, uint8_t a_u8Device, uint8_t a_u8Control, EMappingType a_eType,
                          uint32_t a_u32Slot);
    int InitializeMapping(IKMapping* a_pMapping, uint8_t* a_pDevice, uint8_t* a_pControl, EMappingType a_eType,
                          uint32_t a_u32Slot);
    int GetAction(uint8_t* a_pState, IKTime* a_pTime);  // the frame's evaluation; 1
    void ActivateActionMappingConfig(ECommandMappingType a_eSlot);  // slot into the active binding
    void ResetAction();  // back to neutral: the control must first equal its reference
    int Destroy();       // forgets filter and mapping
    uint8_t GetFilterThreshold() const;  // 0 without a filter
    CKMapping* GetMapping() const;       // the mapping as the module builds them, or null

    uint8_t m_u8Enabled = 0;
    uint8_t m_u8Latched = 0;
    uint8_t m_u8Raw = 0;
    uint8_t m_u8Previous = 0;
    IKFilter* m_pFilter = nullptr;
    IKMapping* m_pMapping = nullptr;
    uint8_t m_u8Continuous = 0;
    float m_fPressStart = 0.0f;
    float m_fTimePressed = 0.0f;
    uint8_t m_u8WaitingForChange = 1;
};

// An action's record: four mapping entries, the filter's kind and data, the
// continuous flag. Threshold data beyond the filter's four states is read
// into m_au8Surplus so that the stream stays aligned.
struct CKActionConfig
{
    enum EFilterKind : uint8_t
    {
        eFilterBinary = 0,
        eFilterThreshold = 1,
        eFilterAnalog = 2,
    };
    struct SEntry
    {
        uint8_t m_u8Type = eMappingNone;
        uint8_t m_u8Control = 0;
        uint8_t m_u8Device = 0;
    };

    void Initialize();
    // 1, or 0 when the file ends inside the record (nothing then is trusted).
    int Load(IKFile* a_pFile);
    int Save(IKFile* a_pFile) const;
    bool NeedsMapping() const;  // an entry of type 0, 1 or 2

    SEntry m_aEntries[4];
    uint8_t m_u8FilterKind = 0xFF;
    uint8_t m_u8StateCount = 0;
    uint8_t m_au8Thresholds[3] = {};
    uint8_t m_au8Values[4] = {};
    uint8_t m_u8Continuous = 0;
    uint8_t m_u8Release = 0;
};

// Defined here so the module's frame loop inlines it: it runs for every action every frame.
inline CKMapping* CKAction::GetMapping() const
{
    return static_cast<CKMapping*>(m_pMapping);
}

inline int CKAction::GetAction(uint8_t* a_pState, IKTime* a_pTime)
{
    m_u8Previous = *a_pState;
    CKMapping* pMapping = GetMapping();
    uint8_t const* pValue = pMapping ? pMapping->m_apValues[CKMapping::c_u32ActiveSlot] : nullptr;
    if (!pValue)
    {
        *a_pState = 0;
        return 1;
    }
    uint8_t const u8Raw = *pValue;
    m_u8Raw = u8Raw;
    uint8_t const v = m_pFilter ? m_pFilter->Filter(u8Raw) : u8Raw;
    if (m_u8WaitingForChange)
    {
        uint8_t const* pReference = pMapping->m_apReferences[CKMapping::c_u32ActiveSlot];
        if (!pReference || v == *pReference)
        {
            *a_pState = 0;
            return 1;
        }
        m_u8WaitingForChange = 0;
    }
    if (m_u8Continuous)
    {
        *a_pState = v;
    }
    else if (m_u8Latched)
    {
        *a_pState = 0;
        if (v == 0)
        {
            m_u8Latched = 0;
        }
    }
    else if (v == m_u8Previous)
    {
        *a_pState = 0;
    }
    else
    {
        *a_pState = v;
        m_u8Latched = 1;
    }
    float const fNow = a_pTime ? a_pTime->GetTotal(IKTime::eGame) : 0.0f;
    if (u8Raw != 0)
    {
        m_fTimePressed = fNow - m_fPressStart;
    }
    else
    {
        // A released control must not keep passing a combo's hold checks.
        m_fPressStart = fNow;
        m_fTimePressed = 0.0f;
    }
    return 1;
}
