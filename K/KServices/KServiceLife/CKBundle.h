// A group's bundle, class (12, 3), ident 204: the group's hooks in two lists
// linked through each life's next-life link, the awake ones by descending
// priority and the asleep ones newest first; it walks them for updates and
// life-cycle events. Main thread only: the iterators keep their place in
// statics, so one walk of each kind runs at a time.
#pragma once

#include <cstdint>

#include "K/KBasic/KNode.h"
#include "K/KCore/IKLifeService.h"

class IKBaseGroup;
class IKGroupLife;

class CKBundle : public IKLifeBundle, public CSPriorityBaseNode<CKBundle*>
{
public:
    static constexpr unsigned c_uClassType = 12;
    static constexpr unsigned c_uClassID = 3;

    CKBundle() { m_i32Priority = INT32_MAX; }

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == KMakeIdent(c_uClassType, c_uClassID) || IKLifeBundle::IsKindOfClass(a_uIdent);
    }
    void Destroy() override;  // empties both lists
    unsigned GetClassType() const override { return c_uClassType; }
    unsigned GetClassID() const override { return c_uClassID; }
    int RecursiveRegistration(ESerializationType a_eType) override;
    // Every type: next bundle, priority, group, first awake and first asleep
    // life. 0 when the data is not all there or names the wrong kinds.
    int Save(IKFile* a_pFile, ESerializationType a_eType) override;
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    int PostLoad(ESerializationType) override;  // 0 when a list loops
    void SetDefaultState(bool a_bRestart) override;
    void Start() override;
    void Restart() override;
    void Stop() override;
    void Pause() override;
    void Resume() override;
    void Update(IKTime* a_pTime) override;  // the group, then its awake, unlocked, valid hooks
    void SectorLoaded(int a_iSector) override;
    void SectorUnload(int a_iSector) override;
    virtual int InitializeData(IKBaseGroup* a_pGroup);  // becomes the group's bundle: 1

    void AttachLife(IKLife* a_pLife) override;
    void DetachLife(IKLife* a_pLife) override;
    bool IsLifeInBundle(IKLife const* a_pLife) const;
    IKGroupLife* GetGroupLife() const;
    void AwakeLife(IKLife* a_pLife, bool a_bAwake);  // hooks only: moves them between the lists
    // null gives the group, then the awake list, then the asleep list, null at the end.
    IKLife* GetNextForAllIterator(IKLife* a_pLife);
    // The group (unless its flags exclude it), then the awake list; filtered,
    // lives asleep, locked or waiting for their sector are skipped.
    IKLife* GetNextUpdatableIterator(IKLife* a_pLife, bool a_bFiltered);
    void AwakeOnStart();   // LifeAwaked of every life not asleep
    void AsleepOnStop();   // LifeAsleeped of every life not asleep; no flag changes

    IKBaseGroup* m_pGroup = nullptr;
    IKLife* m_pFirstAwake = nullptr;
    IKLife* m_pFirstAsleep = nullptr;

private:
    template <class TCall>
    void ForAll(TCall a_Call);  // the group, the awake list, the asleep list
};
