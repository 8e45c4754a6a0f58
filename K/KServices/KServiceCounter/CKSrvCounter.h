// The counter service (1, 17): the level's integer and time counters,
// initialised at start and, for the running time counters, stepped each
// frame.
#pragma once

#include <cstdint>

#include "K/KCore/IKModule.h"

class CKIntegerCounter;
class CKTimeCounter;

class CKSrvCounter : public IKService
{
public:
    static constexpr unsigned c_uClassType = 1;
    static constexpr unsigned c_uClassID = 17;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);

    CKSrvCounter();
    ~CKSrvCounter() override;

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKService::IsKindOfClass(a_uIdent);
    }
    void Destroy() override;  // both lists
    unsigned GetClassType() const override { return c_uClassType; }
    unsigned GetClassID() const override { return c_uClassID; }
    int Save(IKFile* a_pFile, ESerializationType a_eType) override;
    // Type 0: the integer counters, then the time counters; 0 when the file
    // ends first or a reference names another kind.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    void Start() override;
    void Restart() override;
    void Update(IKTime* a_pTime) override;

    CKIntegerCounter** m_ppIntegers = nullptr;
    uint32_t m_u32IntegerCount = 0;
    CKTimeCounter** m_ppTimes = nullptr;
    uint32_t m_u32TimeCount = 0;
};
