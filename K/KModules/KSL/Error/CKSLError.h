// The sound module's error object (14, 4): one text for the dictionary's
// save code 0x40000, one for any other code. Texts in ISO 8859-1.
#pragma once

#include "K/KCore/IKError.h"

class CKSLError : public IKError
{
public:
    static constexpr unsigned c_uClassType = 14;
    static constexpr unsigned c_uClassID = 4;

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == KMakeIdent(c_uClassType, c_uClassID) || IKError::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassType() const override { return c_uClassType; }
    unsigned GetClassID() const override { return c_uClassID; }
    char const* GetErrorMessage(int a_iCode) override;
    virtual int KUInitialize() { return 1; }
};
