// The common characters' full-screen effects: a blur along an intensity
// curve, a screen tint and a screen distortion centred on a leaf. Each data
// object starts and stops pooled nodes by its messages; each node drives the
// graphics module's one screen object of its kind (found through the core
// manager), which does the drawing.
#pragma once

#include <cstdint>

#include "K/KServices/KServiceFx/Effects/CKFxCurve.h"
#include "K/KServices/KServiceFx/Effects/TKFxKind.h"

class CBlurData;
class CColorizedScreenData;
class CDistortionScreenData;
class CSGLeaf;
class CKBlurNodeFx;
class CKScreenColorNodeFx;

// The messages the three data objects answer (0 when handled, 1 otherwise).
enum EKScreenFxMessage : unsigned short
{
    eKScreenFxStart = 0x1B00,
    eKScreenFxStop = 0x1B01,
    eKScreenFxPassOff = 0x1B02,
};

class CKBlurFxData : public TKFxData<10, KMakeIdent(12, 12)>
{
public:
    static constexpr uint8_t c_u8Timed = 0x1;

    // 0x1B00 starts a node (releasing the one held; a timed one runs on its
    // own), 0x1B01 releases the held node, 0x1B02 switches the blur pass off.
    unsigned MessageProc(unsigned short a_u16Message, void* a_pData) override;
    int RecursiveRegistration(ESerializationType a_eType) override;  // itself, then its blur source (type 0)
    // Level pass after the header: blur source, flags, key count (u8),
    // duration, keys. 0 on a short record, a source of another kind or keys
    // past the bytes left, keeping no keys. The held node is forgotten.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    int Save(IKFile* a_pFile, ESerializationType a_eType) override;  // the same fields
    void Destroy() override;  // the blur source's, and the keys

    // Linear between the keys; before the first or from the last key's time,
    // the last key's intensity. Without keys, 0: no blur.
    float GetIntensityCoef(float a_fTime) const { return m_Keys.ValueAt(a_fTime); }
    bool IsTimed() const { return (m_u8Flags & c_u8Timed) != 0; }

    CBlurData* m_pBlurSource = nullptr;
    uint8_t m_u8Flags = 0;
    float m_fDuration = 0.0f;  // seconds
    CKFxCurve m_Keys;          // {time in seconds, intensity}
    CKBlurNodeFx* m_pHeld = nullptr;
};

class CKScreenColorFxData : public TKFxData<65, KMakeIdent(12, 67)>
{
public:
    // 0x1B00 starts a node unless the held one still runs; 0x1B01 switches
    // the tint off and tells the HUD.
    unsigned MessageProc(unsigned short a_u16Message, void* a_pData) override;
    int RecursiveRegistration(ESerializationType a_eType) override;  // itself, then its description (type 0)
    // Level pass after the header: the description (null or of its kind).
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    int Save(IKFile* a_pFile, ESerializationType a_eType) override;
    int PostLoad(ESerializationType a_eType) override;  // the held node forgotten

    // The description's tint fades out by itself (a fade, or a fade and back).
    bool EndsByItself() const;

    CColorizedScreenData* m_pDescription = nullptr;
    CKScreenColorNodeFx* m_pHeld = nullptr;
};

class CKDistortionFxData : public TKFxData<229, KMakeIdent(12, 227)>
{
public:
    // 0x1B00 starts an effect through the service; 0x1B02 stops the distortion.
    unsigned MessageProc(unsigned short a_u16Message, void* a_pData) override;
    int RecursiveRegistration(ESerializationType a_eType) override;  // itself, then its description (type 0)
    // Level pass after the header: the description (null or of its kind).
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    int Save(IKFile* a_pFile, ESerializationType a_eType) override;
    void Destroy() override;  // the description's

    CDistortionScreenData* m_pDescription = nullptr;
};

class CKBlurNodeFx : public TKFx<IKNodeFx, 12, CKBlurFxData>
{
public:
    int RecursiveRegistration(ESerializationType a_eType) override;  // itself for saving, then its node
    int PostLoad(ESerializationType) override { return 1; }
    void Destroy() override {}

    void StartFx() override;  // the pass on with the data's source, from time 0
    // Stops once the pass shows another source; a timed node sets the
    // source's intensity along the curve and stops at the end of its duration.
    void UpdateFx(IKTime* a_pTime) override;
    void StopFx() override;  // the pass off while it still shows the data's source

    float m_fElapsed = 0.0f;  // seconds
};

class CKScreenColorNodeFx : public TKFx<IKNodeFx, 67, CKScreenColorFxData>
{
public:
    int RecursiveRegistration(ESerializationType a_eType) override;  // itself for saving, then its node
    int PostLoad(ESerializationType) override { return 1; }
    void Destroy() override {}

    void StartFx() override;                  // the tint on with the data's description
    void UpdateFx(IKTime* a_pTime) override;  // stops once the tint is off
    // The tint off, and the HUD told, while it still shows the data's description.
    void StopFx() override;
};

class CKDistortionNodeFx : public TKFx<IKNodeFx, 227, CKDistortionFxData>
{
public:
    int RecursiveRegistration(ESerializationType a_eType) override;  // itself for saving, then its node
    int PostLoad(ESerializationType) override { return 1; }
    void Destroy() override {}

    void StartFx() override;                  // the distortion started with the data's description
    void UpdateFx(IKTime* a_pTime) override;  // stops once the screen shows another description
    void StopFx() override;                   // the distortion off while it shows the data's description
    // For the reserving owner only: the distortion follows a_pLeaf.
    void SetCenterLeaf(CSGLeaf* a_pLeaf, IKSerializable* a_pOwner);

    CSGLeaf* m_pCentre = nullptr;
};
