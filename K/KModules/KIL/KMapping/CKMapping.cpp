// Mapping slots onto the device adapters' tables.
#include "K/KCore/KError.h"
#include "K/KModules/KIL/CKInput.h"
#include "K/KModules/KIL/KMapping/IKMapping.h"

// Points a mapping slot at the value and reference bytes of one device control, so a read through
// the slot sees what the adapter's table holds at that moment. Both InitializeData overloads go
// through Bind: the one taking bytes drops its result, the one taking pointers returns it. The
// slot borrows the adapters' memory, so the adapters must outlive it.
int CKMapping::Bind(uint8_t a_u8Device, uint8_t a_u8Control, CKInput* a_pInput, EMappingType a_eType,
                    uint32_t a_u32Slot)
{
    // The slot indexes both arrays, so it is checked before any write: 4 is the last one accepted,
    // and a refusal here changes nothing.
    if (a_u32Slot >= c_u32SlotCount)
    {
        return K_Err(0x30004, "K_Err: MAPPING_UNKNOWN_MAPPING_TYPE");
    }
    // Cleared ahead of the checks, so a refused binding leaves a null pair and not the previous
    // control.
    m_apValues[a_u32Slot] = nullptr;
    m_apReferences[a_u32Slot] = nullptr;
    // A device the module does not have refuses as its control range does:
    // its tables do not exist.
    switch (a_eType)
    {
    case eMappingPad:
        // The tests run left to right: the module and its pad array must exist before the pad
        // count and entry are used. Control 23 passes, 24 is refused.
        if (a_u8Control >= Q_CKPad::c_iControlCount || !a_pInput || !a_pInput->m_ppPads || a_u8Device >= a_pInput->m_u8PadCount)
        {
            return K_Err(0x30001, "K_Err: MAPPING_PAD_OUT_OF_MAX_PAD_ACTION");
        }
        m_apValues[a_u32Slot] = &a_pInput->m_ppPads[a_u8Device]->m_au8Values[a_u8Control];
        m_apReferences[a_u32Slot] = &a_pInput->m_ppPads[a_u8Device]->m_au8References[a_u8Control];
        return 1;
    case eMappingMouse:
        if (a_u8Control >= Q_CKMouse::c_iControlCount || !a_pInput || !a_pInput->m_ppMice ||
            a_u8Device >= a_pInput->m_u8MouseCount)
        {
            return K_Err(0x30002, "K_Err: MAPPING_MOUSE_OUT_OF_MAX_MOUSE_ACTION");
        }
        m_apValues[a_u32Slot] = &a_pInput->m_ppMice[a_u8Device]->m_au8Values[a_u8Control];
        m_apReferences[a_u32Slot] = &a_pInput->m_ppMice[a_u8Device]->m_au8References[a_u8Control];
        return 1;
    case eMappingKeyboard:
        if (a_u8Control >= Q_CKKeyboard::c_iKeyCount || !a_pInput || !a_pInput->m_ppKeyboards ||
            a_u8Device >= a_pInput->m_u8KeyboardCount)
        {
            return K_Err(0x30003, "K_Err: MAPPING_KEYBOARD_OUT_OF_MAX_KEYBOARD_ACTION");
        }
        m_apValues[a_u32Slot] = &a_pInput->m_ppKeyboards[a_u8Device]->m_au8Values[a_u8Control];
        m_apReferences[a_u32Slot] = &a_pInput->m_ppKeyboards[a_u8Device]->m_au8References[a_u8Control];
        return 1;
    // eMappingNone arrives here with the slot already null, which is how a slot is emptied.
    default: return K_Err(0x30004, "K_Err: MAPPING_UNKNOWN_MAPPING_TYPE");
    }
}

int CKMapping::InitializeData(uint8_t a_u8Device, uint8_t a_u8Control, CKInput* a_pInput, EMappingType a_eType,
                              uint32_t a_u32Slot)
{
    // Returns 1 even when the binding was refused; the null slot is then the only sign.
    Bind(a_u8Device, a_u8Control, a_pInput, a_eType, a_u32Slot);
    return 1;
}

int CKMapping::InitializeData(uint8_t* a_pDevice, uint8_t* a_pControl, CKInput* a_pInput, EMappingType a_eType,
                              uint32_t a_u32Slot)
{
    // Both pointers are read at once and must not be null; neither is kept.
    return Bind(*a_pDevice, *a_pControl, a_pInput, a_eType, a_u32Slot);
}
