// The base of every effect data object: what a designer stored for one use of
// an effect, handed to the effect service, which picks an effect object of
// the class and variant the data names. Kept whole in the core, which reads
// and starts the spawn point's effect data, so that its type test needs no
// effect library.
#pragma once

#include <cstdint>

#include "K/KCore/IKFile.h"
#include "K/KCore/IKModule.h"

class IKFxData : public IKComponent
{
public:
    static constexpr unsigned c_uClassType = 12;
    static constexpr unsigned c_uClassID = 193;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);
    static constexpr uint32_t s_ui32Sign = 0x02A4CA65;  // written before every data record, not checked

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKComponent::IsKindOfClass(a_uIdent);
    }
    // Level pass: the sign, the unique flag, the variant; 0 when the file ends first.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override
    {
        if (a_eType != eSerializationLevel)
        {
            return 1;
        }
        uint32_t u32Sign = 0;
        return KFileReadExact(a_pFile, &u32Sign, 4) && KFileReadExact(a_pFile, &m_u8Unique, 1) &&
                       KFileReadExact(a_pFile, &m_u8Variant, 1)
                   ? 1
                   : 0;
    }
    int Save(IKFile* a_pFile, ESerializationType a_eType) override
    {
        if (a_eType != eSerializationLevel)
        {
            return 1;
        }
        uint32_t const u32Sign = s_ui32Sign;
        return a_pFile->Write(&u32Sign, 4) == 4 && a_pFile->Write(&m_u8Unique, 1) == 1 &&
                       a_pFile->Write(&m_u8Variant, 1) == 1
                   ? 1
                   : 0;
    }

    // The ident of the effect class that plays this data.
    virtual unsigned GetAssociatedFxClassIdentifier() const = 0;
    virtual uint8_t GetAssociatedFxClassType() const { return m_u8Variant; }
    // Run-time state back to what was loaded, before a start that does not
    // come from the data's own messages (a spawn point's).
    virtual void ResetRunState() {}

    uint8_t m_u8Variant = 0;
    uint8_t m_u8Unique = 0;
};
