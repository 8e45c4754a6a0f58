// The bridge's host and the play state's pause request: the lock gun's call
// is connected to the bridge's pause-request signal once however often the
// gun registers it; the request unlocks every lock target of a gun in use,
// and a gun back at rest is no longer called.
#include <gtest/gtest.h>

#include "Commun/K/KMeca/LockMachineGun/CKHkLockMachineGun.h"
#include "K/KCore/IKLockableEntityCpnt.h"
#include "K/KCore/KTestClasses.h"
#include "bridge/qCZ4Bridge.h"
#include "bridge/qCZ4MirrorEntityHost.h"

namespace
{
class qCZ4PauseLockCount : public IKLockableEntityCpnt
{
public:
    void OnKSetLocked() override {}
    void OnKSetUnlocked() override { ++m_iUnlocked; }
    void OnKSpawn() override {}
    void OnKDespawn() override {}
    int m_iUnlocked = 0;
};

class qCZ4PauseTarget : public TKTestClass<2, 905, IKHook>
{
};
}  // namespace

TEST(qCZ4MirrorEntityHostTest, ThePauseRequestUnlocksTheGunsTargetsThroughTheSignalConnectedOnce)
{
    CKTestWorld oWorld;
    IKMirrorEntityHost* pBefore = IKMirrorEntityHost::Get();
    IKMirrorEntityHost::Install(&qCZ4MirrorEntityHost::Grab());
    auto& roSignal = qCZ4Bridge::GrabPauseMenuGsAskFromPlayGsCall();
    unsigned int const uBefore = roSignal.GetCount();
    {
        CKHkLockMachineGun oGun;
        oGun.m_uLockSlots = 2;
        ASSERT_EQ(oGun.PostLoad(eSerializationLevel), 1);
        qCZ4PauseTarget aoTargets[2];
        qCZ4PauseLockCount aoLocks[2];
        auto const Lock = [&]()
        {
            for (int i = 0; i < 2; ++i)
            {
                aoTargets[i].m_pMirrorLockComponent = &aoLocks[i];
                oGun.m_apLockTargets[i] = &aoTargets[i];
            }
        };
        Lock();
        // Taken over: the take-over state's exit registers the call, and a
        // reactivation in use registers it again.
        oGun.UpdateStateEnter(nullptr, eStateLeave, CKHkLockMachineGun::eGunOn);
        oGun.EnterActivateState();
        oGun.EnterActivateState();
        EXPECT_EQ(roSignal.GetCount(), uBefore + 1) << "connected once";
        qCZ4Bridge::OnPauseMenuGsAskFromPlayGs();
        EXPECT_EQ(aoLocks[0].m_iUnlocked, 1);
        EXPECT_EQ(aoLocks[1].m_iUnlocked, 1);
        EXPECT_EQ(oGun.m_apLockTargets[0], nullptr);

        // Back at rest, the gun unregisters: a request calls nothing.
        Lock();
        oGun.UpdateStateOff(nullptr, eStateUpdate, CKHkLockMachineGun::eGunOff);
        EXPECT_EQ(roSignal.GetCount(), uBefore);
        qCZ4Bridge::OnPauseMenuGsAskFromPlayGs();
        EXPECT_EQ(aoLocks[0].m_iUnlocked, 1);
        EXPECT_EQ(aoLocks[1].m_iUnlocked, 1);

        // A gun that goes while registered is disconnected.
        oGun.EnterActivateState();
        EXPECT_EQ(roSignal.GetCount(), uBefore + 1);
        oGun.m_apLockTargets[0] = oGun.m_apLockTargets[1] = nullptr;
    }
    EXPECT_EQ(roSignal.GetCount(), uBefore);
    qCZ4Bridge::OnPauseMenuGsAskFromPlayGs();
    // Without a host the gun registers nothing and nothing fails.
    IKMirrorEntityHost::Install(nullptr);
    {
        CKHkLockMachineGun oGun;
        oGun.EnterActivateState();
        EXPECT_EQ(roSignal.GetCount(), uBefore);
    }
    IKMirrorEntityHost::Install(pBefore);
}
