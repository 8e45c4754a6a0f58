// The life service, service (1, 1), ident 65, priority 120: updates every
// bundle once per frame in list order, and wakes lives or puts them to sleep
// with their callbacks while it runs (without them while paused or stopped).
// The newest instance is the yellow pages' life service. Main thread only.
#pragma once

#include <cstdint>

#include "K/KCore/IKLifeService.h"

class CKBundle;
class IKHookLife;

class CKServiceLife : public IKLifeService
{
public:
    static constexpr unsigned c_uClassType = 1;
    static constexpr unsigned c_uClassID = 1;
    static constexpr int32_t c_i32Priority = 120;
    enum EState : int32_t
    {
        eRunning = 0,
        ePaused = 1,
        eStopped = 2,
    };

    CKServiceLife();
    ~CKServiceLife() override;

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == KMakeIdent(c_uClassType, c_uClassID) || IKLifeService::IsKindOfClass(a_uIdent);
    }
    void Destroy() override { m_pFirstBundle = nullptr; }
    void DestroyGame() override { m_pFirstBundle = nullptr; }  // the game file's bundles go with it
    unsigned GetClassType() const override { return c_uClassType; }
    unsigned GetClassID() const override { return c_uClassID; }
    int RecursiveRegistration(ESerializationType a_eType) override;
    int Save(IKFile* a_pFile, ESerializationType a_eType) override;  // the first-bundle reference
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;  // 0 when it is missing
    int PostLoad(ESerializationType) override;                       // 0 when the bundle list loops
    void SetDefaultState(bool a_bRestart) override;
    void Start() override;
    void Restart() override;
    void Stop() override;
    void Pause() override;
    void Resume() override;
    void Update(IKTime* a_pTime) override;
    void SectorLoaded(int a_iSector) override;
    void SectorUnload(int a_iSector) override;
    int InitializeService() override;  // stopped: 1
    void DestroyService() override {}
    void AwakeLife(IKLife* a_pLife, bool a_bAwake, IKLifeBundle* a_pBundle) override;

    void RemoveKBundle(CKBundle* a_pBundle);
    CKBundle* GetKBundle(IKHookLife* a_pLife) const;

    CKBundle* m_pFirstBundle = nullptr;
    int32_t m_i32State = eStopped;

private:
    template <class TCall>
    void ForEachBundle(TCall a_Call);
};
