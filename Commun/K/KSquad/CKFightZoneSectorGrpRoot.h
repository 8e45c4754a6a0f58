// The fight zones of one sector (4, 100): each frame the leading hero is
// tested against every zone's activation box, waking the zone it is in and
// putting the others to sleep.
#pragma once

#include "K/KCore/IKBaseGroup.h"

class CKFightZoneSectorGrpRoot : public IKGroup<IKHook>
{
public:
    static constexpr unsigned c_uClassType = 4;
    static constexpr unsigned c_uClassID = 100;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);  // 6404

    CKFightZoneSectorGrpRoot();
    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKGroup<IKHook>::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassType() const override { return c_uClassType; }
    unsigned GetClassID() const override { return c_uClassID; }
    int GetParentClassID() const override { return 1; }
    int GetGroupType() const override { return 0; }
    void Start() override {}
    void Stop() override {}
    void Pause() override {}
    void Resume() override {}
    void Restart() override;  // every zone put to sleep
    void Update(IKTime* a_pTime) override;
    void Lock() override;
    void Unlock() override;
    void SectorNowValid() override {}
    void SectorNowInvalid() override;  // every zone put to sleep
};
