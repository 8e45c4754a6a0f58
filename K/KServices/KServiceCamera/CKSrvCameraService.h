// The camera service as the game creates it: the virtual slots of
// CKSrvCamera (K/KCore/CKSrvCamera.h, which holds its state and operations),
// registered as "CKSrvCamera" (1, 3).
#pragma once

#include "K/KCore/CKSrvCamera.h"

class CKSrvCameraService final : public CKSrvCamera
{
public:
    CKSrvCameraService() = default;
    ~CKSrvCameraService() override { Destroy(); }

    void Destroy() override;
    unsigned MessageProc(unsigned short a_u16Message, void* a_pData) override;  // 0x300 only
    int RecursiveRegistration(ESerializationType a_eType) override;
    int Save(IKFile*, ESerializationType) override { return 1; }  // writes nothing
    // Level pass: the 18 items; 0 leaving the service as it was when the
    // record is cut short or a reference names an object of the wrong kind.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    int PostLoad(ESerializationType a_eType) override;
    void SetDefaultState(bool a_bFlag) override;
    void Start() override {}
    void Restart() override {}
    void Stop() override;
    void Pause() override;
    void Resume() override;
    void Update(IKTime* a_pTime) override;
    int InitializeService() override;
    void DestroyService() override {}
    void UpdateInitialize() override;

    CSGLeaf* GetTarget() override { return m_pTargetLeaf; }
    void SetTarget(CSGLeaf* a_pLeaf, float a_fBlendTime, bool a_bRestart) override;
    void SetInputConfig(uint8_t a_u8Config) override;
};
