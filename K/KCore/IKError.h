// Error texts: one error object (class type 14) per engine module turns that
// module's codes (module << 16 | number) into French texts; the error manager
// finds the module's object. The core's is CKCoreError (14, 2).
#pragma once

#include <cstdint>

#include "K/KCore/IKBaseClass.h"

class IKError : public IKBaseClass
{
public:
    bool IsKindOfClass(unsigned a_uIdent) const override { return a_uIdent == eIdentIKError; }
    virtual char const* GetErrorMessage(int a_iCode) = 0;
    virtual void KUDestroy() { Destroy(); }
};

class CKCoreError : public IKError
{
public:
    static constexpr unsigned c_uClassType = 14;
    static constexpr unsigned c_uClassID = 2;

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == KMakeIdent(c_uClassType, c_uClassID) || IKError::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassType() const override { return c_uClassType; }
    unsigned GetClassID() const override { return c_uClassID; }
    char const* GetErrorMessage(int a_iCode) override;
};

// (62, 32), not registered with the factory: the game loop makes it.
class CKErrorManager : public IKBaseClass
{
public:
    ~CKErrorManager() override;  // Destroy

    unsigned GetClassType() const override { return 62; }
    unsigned GetClassID() const override { return 32; }
    virtual int Initialize();  // one error object per registered id of type 14; 1
    void Destroy() override;
    char const* GetErrorMessage(int a_iCode) const;

    IKError** m_ppErrors = nullptr;  // indexed by module; null where none is registered
    uint32_t m_u32MaxModule = 0;
};
