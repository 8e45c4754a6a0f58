// The hook that stages the player's death: woken by the game manager's Dead
// state, it slows the game, switches the weather, takes the death camera
// around the dead leader, throws arcs at the leader's head, fades the screen
// to black and ends at its duration. Its effect time runs on the unscaled
// clock so that the slow motion does not stretch it. Main thread only.
#pragma once

#include <cstdint>

#include "Corlan2/K/KR5GameManager/IKR5DeathHook.h"
#include "K/KBasic/CVector3.h"
#include "K/KServices/KServiceFx/Effects/CKElectricArcNodeFx.h"
#include "K/KServices/KServiceFx/Effects/CKScreenFx.h"

class CKR5DeathFxOutlet;
class IKCamera;
class IKFx;
class IKFxData;
class IKFile;
class IKTime;

class CKHkR5DeathFx : public IKR5DeathHook
{
public:
    static constexpr unsigned c_uClassType = 2;
    static constexpr unsigned c_uClassID = 266;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);  // 17026

    enum EDeathFxFlag : uint8_t
    {
        eActive = 0x1,
        eFadeStarted = 0x2,
        eFadeComplete = 0x4,
    };
    // Arcs in flight at once; a new arc finds no entry past it and is skipped
    // as when the effect service has no free node.
    static constexpr unsigned c_uMaxArcs = 16;
    static constexpr uint32_t c_u32CameraFlagDeath = 0x8;
    static constexpr uint32_t c_u32CameraFlagKeepSwitch = 0x20;

    struct SArc
    {
        CVector3 m_vEnd;  // the far end, beyond the camera plane
        IKFx* m_pNode = nullptr;
        SArc* m_pNext = nullptr;
    };

    CKHkR5DeathFx();
    ~CKHkR5DeathFx() override;
    CKHkR5DeathFx(CKHkR5DeathFx const&) = delete;
    CKHkR5DeathFx& operator=(CKHkR5DeathFx const&) = delete;

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKR5DeathHook::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassType() const override { return c_uClassType; }
    unsigned GetClassID() const override { return c_uClassID; }
    void Destroy() override;  // the two flash descriptions and the arc description
    int RecursiveRegistration(ESerializationType a_eType) override;
    int Save(IKFile*, ESerializationType) override { return 1; }  // the hook's basic record only
    // Level pass after the hook's record; 0 on a short record. References of
    // another kind read as null.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    int PostLoad(ESerializationType a_eType) override;
    void Start() override;
    void Pause() override {}
    void Resume() override {}
    void Update(IKTime* a_pTime) override;
    void LifeAwaked() override;
    void LifeAsleeped() override;

    bool IsDeathFxActive() const override { return ui8DeathFxFlags & eActive; }

    CVector3 GetLeaderHead();
    CSGLeaf* GetLeaderLeaf();
    void UpdateElectricArcs();
    // The point 3 units beyond the camera plane on the ray from the head.
    static CVector3 ArcFarEnd(CVector3 const& a_vHead, CVector3 const& a_vDirection, CVector3 const& a_vNormal,
                              float a_fOffset);

    // ---- Record ----
    CKFlashFxData FinalFlashFx;
    CKFlashFxData ArcFlashFx;
    CKElectricArcFxData ElectricArcFx;
    float fArcInterval = 0.0f;
    float fFadeEndTime = 0.0f;
    float fTimeScale = 1.0f;
    float fDuration = 0.0f;
    float fFadeStartTime = 0.0f;
    uint8_t ui8WeatherPreset = 0;
    IKCamera* pDeathCamera = nullptr;
    float fGroundCameraSwitchTime = 0.0f;
    uint8_t ui8GroundCameraSwitchKind = 0;
    CVector3 vGroundCameraOffset;
    float afUnused[3] = {};
    float fFallCameraSwitchTime = 0.0f;
    uint8_t ui8FallCameraSwitchKind = 0;
    CVector3 vFallCameraOffset;
    CVector3 vCameraTargetOffset;
    IKFxData* pWakeFx = nullptr;

    // ---- Run ----
    uint8_t ui8DeathFxFlags = 0;
    float fElapsed = 0.0f;
    float fArcTimer = 0.0f;
    IKFx* pWakeFxNode = nullptr;
    CVector3 vFallPosition;
    SArc* ArcList = nullptr;

    CKR5DeathFxOutlet* m_pOutlet;  // the live services unless a test puts its own

private:
    void UpdateCamera();
    void UpdateScreen(float a_fStep);
    void ReleaseWakeFx();
    void FreeArcs();  // every entry back to the free list, nodes untouched

    SArc m_aArcBlocks[c_uMaxArcs];
    SArc* m_pFreeArcs = nullptr;
};
