// The input module's keyboard interface: a platform supplies its reader behind it.
#pragma once

#include <cstdint>

struct CKParams;

class IKKeyboard
{
public:
    virtual ~IKKeyboard() = default;
    virtual int InitializeData(CKParams*) = 0;
    virtual int Destroy() = 0;
    virtual int InitKeyboard() = 0;
    virtual int ReadKeyboard() = 0;
    virtual void FillKeyInfo(uint32_t, uint32_t, bool) {}
};
