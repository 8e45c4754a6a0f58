// The input layer's error object (14, 3): texts of the codes 0x30000 to
// 0x30028, and one text for any other code.
#pragma once

#include "K/KCore/IKError.h"

class CKILError : public IKError
{
public:
    static constexpr unsigned c_uClassType = 14;
    static constexpr unsigned c_uClassID = 3;

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == KMakeIdent(c_uClassType, c_uClassID) || IKError::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassType() const override { return c_uClassType; }
    unsigned GetClassID() const override { return c_uClassID; }
    char const* GetErrorMessage(int a_iCode) override;
    virtual int KUInitialize() { return 1; }
};
