// Effects on the whole screen: the flash (a centred billboard that grows to
// its size, then fades out), the filter (a full-screen billboard moving to a
// colour and staying) and the HDR change (the unique effect moving the
// post-rendering pass's HDR setting towards a default target or the newest
// of a stack of pushed targets).
#pragma once

#include <cstdint>

#include "K/KBasic/CColor.h"
#include "K/KBasic/CSmoothedValue.h"
#include "K/KBasic/CVector3.h"
#include "K/KServices/KServiceFx/Effects/TKFxKind.h"

class CBillboard2d;
class CHDRData;
class CTexture;

// Messages of triggers and sequences to effect data (class 0x1B); the
// payload, when there is one, is a float speed.
enum EKFxDataMessage : unsigned short
{
    eFxMsgStart = 0x1B00,
    eFxMsgStop = 0x1B01,
    eFxMsgPush = 0x1B02,
    eFxMsgRemove = 0x1B03,
};

class CKFlashFxData : public TKFxData<92, KMakeIdent(12, 87)>
{
public:
    static constexpr uint8_t c_u8OptionGrowFromSmall = 0x01;

    void Destroy() override;  // the texture reference
    // Level pass after the header: growth speed, fade speed, size, texture, colour.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    int Save(IKFile* a_pFile, ESerializationType a_eType) override;
    unsigned MessageProc(unsigned short a_u16Message, void* a_pData) override;  // 0x1B00 starts it: 0

    float m_fGrowthSpeed = 0.0f;
    float m_fFadeSpeed = 0.0f;
    CVector2 m_vSize;
    CTexture* m_pTexture = nullptr;  // one reference held
    CColor m_Color;
    uint8_t m_u8Options = 0;  // not in the record
};

class CKFlashNode2dFx : public TKFx<IKNode2dFx, 87, CKFlashFxData>
{
public:
    void StartFx() override;
    void StopFx() override;  // free, texture removed, hidden
    void UpdateFx(IKTime* a_pTime) override;

    CBillboard2d* GetBillboard() const;  // null when the node is no billboard

    CVector2 m_vSize;
    CSmoothedCColorLinear m_Color;  // its rate is the colour speed
};

class CKFilterFxData : public TKFxData<104, KMakeIdent(12, 103)>
{
public:
    void Destroy() override;  // the texture reference
    // Level pass after the header: colour speed, target colour, start colour, texture, flag byte, byte.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    int Save(IKFile* a_pFile, ESerializationType a_eType) override;

    float m_fColorSpeed = 0.0f;
    CColor m_TargetColor;
    CColor m_StartColor;
    CTexture* m_pTexture = nullptr;  // one reference held
    uint8_t m_u8Flag = 0;
    uint8_t m_u8Byte = 0;
};

class CKFilterNode2dFx : public TKFx<IKNode2dFx, 103, CKFilterFxData>
{
public:
    void StartFx() override;
    void StopFx() override;  // free, hidden
    void UpdateFx(IKTime* a_pTime) override;  // never stops by itself

    CBillboard2d* GetBillboard() const;

    CSmoothedCColorLinear m_Color;
};

class CKHDRFxData : public TKFxData<60, KMakeIdent(12, 62)>
{
public:
    static constexpr uint8_t c_u8OptionPush = 0x02;

    int RecursiveRegistration(ESerializationType a_eType) override;
    // Level pass after the header: the target setting (null or a setting), the speed.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    int Save(IKFile* a_pFile, ESerializationType a_eType) override;
    int PostLoad(ESerializationType a_eType) override;  // the current speed from the stored one
    // 0x1B00 start, 0x1B01 stop, 0x1B02 push, 0x1B03 remove: the payload's
    // speed first, when there is a payload. 0, 1, 0, 0; others 1.
    unsigned MessageProc(unsigned short a_u16Message, void* a_pData) override;
    void ResetRunState() override;  // not pushed; the stored speed

    CHDRData* m_pTarget = nullptr;
    float m_fSpeed = 0.0f;
    float m_fCurrentSpeed = 0.0f;
    uint8_t m_u8Options = 0;
};

class CKHDRNodeFx : public TKFx<IKNodeFx, 62, CKHDRFxData>
{
public:
    // A stack entry: a slot of the engine's shared free lists.
    struct SStackEntry
    {
        SStackEntry* m_pNext;
        CKHDRFxData* m_pData;
        IKSerializable* m_pOwner;
    };

    void Destroy() override;  // the stack back to its list
    int RecursiveRegistration(ESerializationType a_eType) override;
    // Level pass after the node: the stack setting, the default setting (both required).
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    int Save(IKFile* a_pFile, ESerializationType a_eType) override;  // the node only
    int PostLoad(ESerializationType a_eType) override;
    bool IsUniqueFx() const override { return true; }
    // Pushed data goes on the stack; other data becomes the default target.
    void SetFxDataAndOwner(IKFxData* a_pData, IKSerializable* a_pOwner) override;
    IKFxData* GetFxData() const override { return m_pDefaultData; }
    void SetFxData(IKFxData* a_pData) override { SetFxDataAndOwner(a_pData, m_pOwner); }
    void StartFx() override;
    void RestartFx() override { StopFx(); }
    void StopFx() override;
    void UpdateFx(IKTime* a_pTime) override;

    void StopFxData(float a_fSpeed);
    void RemoveFxData(CKHDRFxData* a_pData, IKSerializable* a_pOwner);
    // Steps a_pSetting towards a_pTarget (opaque white and intensity 0 without
    // one); whether it is still short of it.
    bool HDRInterpolation(CHDRData* a_pSetting, CHDRData const* a_pTarget, float a_fRate, float a_fDt);
    unsigned GetStackSize() const;

    CHDRData* m_pStackSetting = nullptr;
    CHDRData* m_pDefaultSetting = nullptr;
    SStackEntry* m_pStack = nullptr;  // newest first
    float m_fDefaultRate = 0.0f;
    float m_fStackRate = 0.0f;
    CSmoothedCColorLinear m_Smoother;
    CKHDRFxData* m_pDefaultData = nullptr;

private:
    void FreeStack();
    void PublishSetting(bool a_bOn);
};
