// The detection service (1, 19): steps the detectors of the loaded sectors,
// last loaded first, then records where the detected movables are.
#pragma once

#include <cstdint>

#include "K/KCore/IKModule.h"

class CKDetectedMovable;
class CKSectorDetector;

class CKSrvDetect : public IKService
{
public:
    static constexpr unsigned c_uClassType = 1;
    static constexpr unsigned c_uClassID = 19;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);

    CKSrvDetect();
    ~CKSrvDetect() override;

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKService::IsKindOfClass(a_uIdent);
    }
    void Destroy() override;  // the list
    unsigned GetClassType() const override { return c_uClassType; }
    unsigned GetClassID() const override { return c_uClassID; }
    int RecursiveRegistration(ESerializationType a_eType) override;
    int Save(IKFile*, ESerializationType) override { return 1; }
    // Type 0: the detected movables; 0 when the file ends first or a
    // reference names another kind.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    void Update(IKTime* a_pTime) override;
    void UpdateInitialize() override;
    void PreSectorLoaded(int a_iSector) override;
    void SectorUnload(int a_iSector) override;
    void SetDefaultState(bool a_bRestart) override;
    int InitializeService() override;  // empties the list

    CKDetectedMovable** m_ppMovables = nullptr;
    uint32_t m_u32MovableCount = 0;

private:
    template <class TCall>
    static void ForEverySector(TCall a_Call);
};
