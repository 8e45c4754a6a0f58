// The graphics module's error object (14, 1): texts of the codes 0x10000 to
// 0x1001B, and one text for any other code.
#pragma once

#include "K/KCore/IKError.h"

class CKGLError : public IKError
{
public:
    static constexpr unsigned c_uClassType = 14;
    static constexpr unsigned c_uClassID = 1;

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == KMakeIdent(c_uClassType, c_uClassID) || IKError::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassType() const override { return c_uClassType; }
    unsigned GetClassID() const override { return c_uClassID; }
    char const* GetErrorMessage(int a_iCode) override;
};
