// Input configurations and remapping: switching groups of actions and combos,
// choosing the mapping configuration, and binding an action to the control
// the player moves next.
#include "K/KCore/KError.h"
#include "K/KModules/KIL/CKInput.h"

// Switches configurations on and off, and binds actions to the control the player moves. Switching
// walks a configuration's lists of action and combo indexes and records the result as a bit in
// m_u32ActiveConfigs. For remapping, MapAction and MapMultiAction ask LookForDeviceState for a
// moved control and write it into the action's CKMapping. A mapping holds the address of a
// device's value byte, so LookForMappingInfos can search the adapters for that address to get back
// to device and control. m_u8IdleSeen lasts between calls: remapping is meant to be called again
// until it returns 1.
int CKInput::SetActiveInputConfig(uint8_t a_u8Config, bool a_bOn)
{
    if (!m_pActions || m_u8ActionCount == 0 || a_u8Config >= m_u8ConfigCount)
    {
        return 0;
    }
    // No count is kept of the configurations that share an action, so the last call that lists it
    // decides whether it is enabled.
    for (uint8_t i = 0; m_ppActionLists[a_u8Config] && i < m_pActionsPerConfig[a_u8Config]; ++i)
    {
        uint8_t const u8Action = m_ppActionLists[a_u8Config][i];
        m_pActions[u8Action].m_u8Enabled = a_bOn ? 1 : 0;
        if (!a_bOn)
        {
            // PreUpdate skips disabled actions, so without this the byte would stay at its last
            // value and the action would still read as held.
            m_pStates[u8Action] = 0;
        }
    }
    for (uint8_t i = 0; m_pComboManager && m_ppComboLists[a_u8Config] && i < m_pCombosPerConfig[a_u8Config]; ++i)
    {
        m_pComboManager->ActiveCombo(m_ppComboLists[a_u8Config][i], a_bOn);
    }
    if (a_bOn)
    {
        ResetActionConfig(a_u8Config);
    }
    // Only 32 configurations have a bit; shifting further is undefined.
    if (a_u8Config < 32)
    {
        // Configuration 3 has bit 8: switching it on turns 1 into 9, switching it off turns 9 back
        // into 1.
        uint32_t const u32Bit = 1u << a_u8Config;
        m_u32ActiveConfigs = a_bOn ? m_u32ActiveConfigs | u32Bit : m_u32ActiveConfigs & ~u32Bit;
    }
    return 1;
}

bool CKInput::IsActiveInputConfig(uint8_t a_u8Config) const
{
    // The shift binds tighter than the mask: 9 >> 3 & 1 is 1. Configurations from 32 up report
    // false even when their actions are on, as they have no bit.
    return a_u8Config < 32 && (m_u32ActiveConfigs >> a_u8Config & 1u) != 0;
}

// Start calls this for every configuration, so a missing table or list is passed over quietly.
void CKInput::ResetActionConfig(uint8_t a_u8Config)
{
    if (!m_pActions || a_u8Config >= m_u8ConfigCount || !m_ppActionLists || !m_ppActionLists[a_u8Config])
    {
        return;
    }
    for (uint8_t i = 0; i < m_pActionsPerConfig[a_u8Config]; ++i)
    {
        m_pActions[m_ppActionLists[a_u8Config][i]].ResetAction();
    }
}

// The choice is module-wide: every action is switched, enabled or not and whichever configuration
// lists it. The slot is remembered even when there are no actions.
void CKInput::ActivateMappingConfig(ECommandMappingType a_eSlot)
{
    m_u32ActiveMappingConfig = a_eSlot;
    for (uint8_t i = 0; m_pActions && i < m_u8ActionCount; ++i)
    {
        m_pActions[i].ActivateActionMappingConfig(a_eSlot);
    }
}

// ---- Control lookup -------------------------------------------------------------------------

namespace
{
// The first control, device by device, whose activity value is nonzero.
template <class T>
bool CKInputScanActivity(T* const* a_ppDevices, uint8_t a_u8Count, int a_iControls, IKFilter const* a_pFilter,
                         uint8_t& a_rDevice, uint8_t& a_rControl, int32_t& a_rTextId)
{
    // The lowest device wins, then the lowest control: if device 0 has control 7 active and device
    // 1 has control 2, the answer is 0 and 7. The outputs are untouched when nothing is found.
    for (uint8_t d = 0; a_ppDevices && d < a_u8Count; ++d)
    {
        for (int c = 0; c < a_iControls; ++c)
        {
            uint8_t const u8Value = a_ppDevices[d]->m_au8Values[c];
            // Without a filter, any nonzero byte counts as activity; with one, the filter alone
            // decides which values do.
            if ((a_pFilter ? a_pFilter->FilterForActivity(u8Value) : u8Value) != 0)
            {
                a_rDevice = d;
                a_rControl = static_cast<uint8_t>(c);
                a_rTextId = static_cast<int32_t>(a_ppDevices[d]->m_au32TextIds[c]);
                return true;
            }
        }
    }
    return false;
}

// The device and control whose value byte is a_pValue.
template <class T>
bool CKInputFindControl(T* const* a_ppDevices, uint8_t a_u8Count, int a_iControls, uint8_t const* a_pValue,
                        uint8_t& a_rDevice, uint8_t& a_rControl, uint32_t& a_rTextId)
{
    for (uint8_t d = 0; a_ppDevices && d < a_u8Count; ++d)
    {
        for (int c = 0; c < a_iControls; ++c)
        {
            // Addresses are compared, not values, so two controls holding the same value are never
            // confused. The position of the byte in m_au8Values is the control number.
            if (&a_ppDevices[d]->m_au8Values[c] == a_pValue)
            {
                a_rDevice = d;
                a_rControl = static_cast<uint8_t>(c);
                a_rTextId = a_ppDevices[d]->m_au32TextIds[c];
                return true;
            }
        }
    }
    return false;
}
}  // namespace

// This and the two methods below differ only in device table and control count. A false result
// leaves the outputs alone, which lets LookForDeviceState try them in turn on the same variables.
bool CKInput::ReadPadsActivity(uint8_t& a_rDevice, uint8_t& a_rControl, IKFilter* a_pFilter, int32_t& a_rTextId) const
{
    return CKInputScanActivity(m_ppPads, m_u8PadCount, Q_CKPad::c_iControlCount, a_pFilter, a_rDevice, a_rControl,
                               a_rTextId);
}

bool CKInput::ReadKeyboardsActivity(uint8_t& a_rDevice, uint8_t& a_rControl, IKFilter* a_pFilter,
                                    int32_t& a_rTextId) const
{
    return CKInputScanActivity(m_ppKeyboards, m_u8KeyboardCount, Q_CKKeyboard::c_iKeyCount, a_pFilter, a_rDevice,
                               a_rControl, a_rTextId);
}

bool CKInput::ReadMousesActivity(uint8_t& a_rDevice, uint8_t& a_rControl, IKFilter* a_pFilter, int32_t& a_rTextId) const
{
    return CKInputScanActivity(m_ppMice, m_u8MouseCount, Q_CKMouse::c_iControlCount, a_pFilter, a_rDevice, a_rControl,
                               a_rTextId);
}

// Needs an idle scan before it accepts a control. With a button held, the first call returns
// false; once it is released, the next call sets m_u8IdleSeen but finds nothing to report; a press
// seen by the third returns true. Device and control are written only on success.
bool CKInput::LookForDeviceState(CKAction const* a_pAction, uint8_t& a_rDevice, uint8_t& a_rControl,
                                 EMappingType& a_rType, int32_t& a_rTextId)
{
    IKFilter* pFilter = a_pAction ? a_pAction->m_pFilter : nullptr;
    uint8_t u8Device = 0, u8Control = 0;
    int32_t i32Text = -1;
    if (!m_u8IdleSeen)
    {
        // The player must first let go of everything.
        if (ReadPadsActivity(u8Device, u8Control, pFilter, i32Text) ||
            ReadKeyboardsActivity(u8Device, u8Control, pFilter, i32Text) ||
            ReadMousesActivity(u8Device, u8Control, pFilter, i32Text))
        {
            a_rType = eMappingNone;
            a_rTextId = -1;
            return false;
        }
        m_u8IdleSeen = 1;
    }
    // If several kinds of device are active at once, a pad beats a keyboard and a keyboard beats a
    // mouse.
    EMappingType eType = eMappingNone;
    if (ReadPadsActivity(u8Device, u8Control, pFilter, i32Text))
    {
        eType = eMappingPad;
    }
    else if (ReadKeyboardsActivity(u8Device, u8Control, pFilter, i32Text))
    {
        eType = eMappingKeyboard;
    }
    else if (ReadMousesActivity(u8Device, u8Control, pFilter, i32Text))
    {
        eType = eMappingMouse;
    }
    if (eType == eMappingNone)
    {
        a_rType = eMappingNone;
        a_rTextId = -1;
        return false;
    }
    a_rDevice = u8Device;
    a_rControl = u8Control;
    a_rType = eType;
    a_rTextId = i32Text;
    // Asks for a new release; otherwise the control still held down would be bound again by the
    // next call, perhaps to another action.
    m_u8IdleSeen = 0;
    return true;
}

// Writes only the user slot, while MapMultiAction writes the active slot as well. The output is
// reset first, so that each early return leaves it at "nothing bound".
int CKInput::MapAction(CKAction const* a_pAction, SMappingData& a_rOut)
{
    a_rOut = SMappingData();
    CKMapping* pMapping = a_pAction ? a_pAction->GetMapping() : nullptr;
    if (!pMapping)
    {
        return 0;  // nothing to bind into: the data gives remappable actions a mapping
    }
    uint8_t u8Device = 0, u8Control = 0;
    EMappingType eType = eMappingNone;
    int32_t i32Text = -1;
    if (!LookForDeviceState(a_pAction, u8Device, u8Control, eType, i32Text))
    {
        return 0;
    }
    pMapping->InitializeData(u8Device, u8Control, this, eType, eCommandMappingUser);
    a_rOut = {1, i32Text};
    return 1;
}

// Binds one control to several actions, each named by a dictionary and an index in it, and swaps
// away conflicts. If action 0 is on control 4 and action 1 on control 6, moving control 6 for
// action 0 puts action 1 on control 4.
int CKInput::MapMultiAction(uint32_t const* a_pIndexes, CKInputDico const** a_ppDicos, uint32_t a_u32Count,
                            SMappingData& a_rOut)
{
    a_rOut = SMappingData();
    if (a_u32Count == 0 || !a_pIndexes || !a_ppDicos)
    {
        return 0;  // no first action to look with
    }
    // Every action is checked before anything moves.
    for (uint32_t k = 0; k < a_u32Count; ++k)
    {
        CKInputDico const* pDico = a_ppDicos[k];
        // The index is compared at full width before the cast: 256 would otherwise become 0 and
        // pick the wrong action. The loops below rely on this check and use the action and its
        // mapping without testing them.
        CKAction const* pAction =
            pDico && a_pIndexes[k] < pDico->m_u8ActionCount ? pDico->GetActionPointer(uint8_t(a_pIndexes[k])) : nullptr;
        if (!pAction || !pAction->GetMapping())
        {
            return 0;
        }
    }
    // Only the first action's filter judges what counts as a moved control, and only its old
    // control is handed on in the swap.
    CKAction const* pFirst = a_ppDicos[0]->GetActionPointer(uint8_t(a_pIndexes[0]));
    uint8_t u8Device = 0, u8Control = 0;
    EMappingType eType = eMappingNone;
    int32_t i32Text = -1;
    if (!LookForDeviceState(pFirst, u8Device, u8Control, eType, i32Text))
    {
        return 0;
    }
    uint8_t u8OldDevice = 0, u8OldControl = 0;
    EMappingType eOldType = eMappingNone;
    // The old binding must be read now, because the next loop overwrites the active slot it is
    // found through.
    if (LookForMappingInfos(pFirst->GetMapping(), u8OldDevice, u8OldControl, eOldType) != 1)
    {
        eOldType = eMappingNone;  // an active binding outside the devices: the others are left unbound
    }
    for (uint32_t k = 0; k < a_u32Count; ++k)
    {
        CKMapping* pMapping = a_ppDicos[k]->GetActionPointer(uint8_t(a_pIndexes[k]))->GetMapping();
        // The user slot stores the player's choice; the active slot is the one the lookups here
        // read, so both are written to keep them in step.
        pMapping->InitializeData(u8Device, u8Control, this, eType, eCommandMappingUser);
        pMapping->InitializeData(u8Device, u8Control, this, eType, CKMapping::c_u32ActiveSlot);
    }
    // Whoever else in these dictionaries had the new control takes the old one.
    for (uint32_t k = 0; k < a_u32Count; ++k)
    {
        CKInputDico const* pDico = a_ppDicos[k];
        CKAction const* pRemapped = pDico->GetActionPointer(uint8_t(a_pIndexes[k]));
        // The loop above has already put the new control's address in the active slot, so it
        // serves as the key for finding conflicts.
        uint8_t const* pNew = pRemapped->GetMapping()->m_apValues[CKMapping::c_u32ActiveSlot];
        // Only the dictionaries passed in are searched; an action found in none of them keeps its
        // control.
        for (uint8_t j = 0; j < pDico->m_u8ActionCount; ++j)
        {
            CKAction const* pOther = j != a_pIndexes[k] ? pDico->GetActionPointer(j) : nullptr;
            CKMapping* pOtherMapping = pOther ? pOther->GetMapping() : nullptr;
            if (!pOtherMapping || pOtherMapping->m_apValues[CKMapping::c_u32ActiveSlot] != pNew)
            {
                continue;
            }
            bool bRemapped = false;
            // All the remapped actions now share the new control and would match as conflicts, so
            // each candidate is checked against the whole set. Action pointers are compared, which
            // also works when an action is reached through another dictionary.
            for (uint32_t m = 0; m < a_u32Count && !bRemapped; ++m)
            {
                bRemapped = a_ppDicos[m]->GetActionPointer(uint8_t(a_pIndexes[m])) == pOther;
            }
            if (!bRemapped)
            {
                pOtherMapping->InitializeData(u8OldDevice, u8OldControl, this, eOldType, eCommandMappingUser);
                pOtherMapping->InitializeData(u8OldDevice, u8OldControl, this, eOldType, CKMapping::c_u32ActiveSlot);
            }
        }
    }
    a_rOut = {1, i32Text};
    return 1;
}

int CKInput::LookForMappingInfos(IKMapping* a_pMapping, uint8_t& a_rDevice, uint8_t& a_rControl,
                                 EMappingType& a_rType) const
{
    uint8_t const* pValue =
        a_pMapping ? static_cast<CKMapping*>(a_pMapping)->m_apValues[CKMapping::c_u32ActiveSlot] : nullptr;
    // An unbound mapping is a valid answer, not an error: type none with result 1. In
    // MapMultiAction this leaves the conflicting actions unbound, since there is no old control to
    // give them.
    if (!pValue)
    {
        a_rDevice = 0;
        a_rControl = 0;
        a_rType = eMappingNone;
        return 1;
    }
    uint32_t u32Text = 0;
    if (CKInputFindControl(m_ppPads, m_u8PadCount, Q_CKPad::c_iControlCount, pValue, a_rDevice, a_rControl, u32Text))
    {
        a_rType = eMappingPad;
        return 1;
    }
    if (CKInputFindControl(m_ppMice, m_u8MouseCount, Q_CKMouse::c_iControlCount, pValue, a_rDevice, a_rControl,
                           u32Text))
    {
        a_rType = eMappingMouse;
        return 1;
    }
    if (CKInputFindControl(m_ppKeyboards, m_u8KeyboardCount, Q_CKKeyboard::c_iKeyCount, pValue, a_rDevice, a_rControl,
                           u32Text))
    {
        a_rType = eMappingKeyboard;
        return 1;
    }
    // The address belongs to none of the present devices. The outputs are left as the caller set
    // them, and MapMultiAction treats any result but 1 as "no old control".
    return K_Err(0x30028, "K_Err: MAPPING_POINTER_NOT_FOUND");
}

uint32_t CKInput::LookForMappingLocalizedTextId(CKAction const* a_pAction) const
{
    CKMapping const* pMapping = a_pAction ? a_pAction->GetMapping() : nullptr;
    uint8_t const* pValue = pMapping ? pMapping->m_apValues[CKMapping::c_u32ActiveSlot] : nullptr;
    if (!pValue)
    {
        return 0xFFFFFFFF;
    }
    uint8_t u8Device = 0, u8Control = 0;
    uint32_t u32Text = 0xFFFFFFFF;
    // The search stops at the first kind of device that owns the address. Their order does not
    // matter, since a byte lies in one adapter only. 0xFFFFFFFF has the same bits as the -1 that
    // LookForDeviceState gives for "no text".
    if (CKInputFindControl(m_ppPads, m_u8PadCount, Q_CKPad::c_iControlCount, pValue, u8Device, u8Control, u32Text) ||
        CKInputFindControl(m_ppMice, m_u8MouseCount, Q_CKMouse::c_iControlCount, pValue, u8Device, u8Control,
                           u32Text) ||
        CKInputFindControl(m_ppKeyboards, m_u8KeyboardCount, Q_CKKeyboard::c_iKeyCount, pValue, u8Device, u8Control,
                           u32Text))
    {
        return u32Text;
    }
    return 0xFFFFFFFF;
}
