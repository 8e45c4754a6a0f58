// Input mappings: which device control an action reads, in four mapping
// configurations (slots 0-3) and the active binding (slot 4) that the action
// reads each frame. A slot is a pair of pointers into a device adapter's value
// and reference tables, or null.
#pragma once

#include <cstdint>

class CKInput;

enum EMappingType : uint32_t
{
    eMappingPad = 0,       // 24 controls
    eMappingKeyboard = 1,  // 144 keys
    eMappingMouse = 2,     // 14 controls
    eMappingNone = 4,      // 3 and above: no device
};

enum ECommandMappingType : uint32_t
{
    eCommandMapping0 = 0,
    eCommandMapping1 = 1,
    eCommandMapping2 = 2,
    eCommandMappingUser = 3,  // the slot remapping writes
};

// What a remapping found: result 1 and the control's text id, or 0 and -1.
struct SMappingData
{
    uint32_t m_u32Result = 0;
    int32_t m_i32TextId = -1;
};

class IKMapping
{
public:
    virtual ~IKMapping() = default;
    virtual int InitializeData(uint8_t a_u8Device, uint8_t a_u8Control, CKInput* a_pInput, EMappingType a_eType,
                               uint32_t a_u32Slot) = 0;
    virtual int InitializeData(uint8_t* a_pDevice, uint8_t* a_pControl, CKInput* a_pInput, EMappingType a_eType,
                               uint32_t a_u32Slot) = 0;
};

class CKMapping : public IKMapping
{
public:
    static constexpr uint32_t c_u32SlotCount = 5;
    static constexpr uint32_t c_u32ActiveSlot = 4;

    // Unknown type, device or control: the slot becomes null, silently.
    int InitializeData(uint8_t a_u8Device, uint8_t a_u8Control, CKInput* a_pInput, EMappingType a_eType,
                       uint32_t a_u32Slot) override;
    // The same, answering 0x30001-0x30004 for what it refused; 1 on success.
    int InitializeData(uint8_t* a_pDevice, uint8_t* a_pControl, CKInput* a_pInput, EMappingType a_eType,
                       uint32_t a_u32Slot) override;

    uint8_t* m_apValues[c_u32SlotCount] = {};
    uint8_t* m_apReferences[c_u32SlotCount] = {};

private:
    int Bind(uint8_t a_u8Device, uint8_t a_u8Control, CKInput* a_pInput, EMappingType a_eType, uint32_t a_u32Slot);
};
