// The mechanism base: every machine of a level is a hook derived from
// IKHkMeca. It owns the activation flag (life flag bit 3), enters the
// mechanism group's lockable list while its sector is loaded, answers the
// queries other objects ask of any mechanism, and tints its geometry.
#pragma once

#include <cstdint>

#include "K/KCore/IKHook.h"

class CKDetectorBase;
struct CMatrix34;
class CSGLeaf;
class ICollisionMesh;
class IKHkHero;
class IKTime;
struct CVector3;

// The frame's scaled game step; 0 without a time.
float KMecaGameStep(IKTime const* a_pTime);
// The hero a hero's message (0x93F, 0x940) carries: read as one only once
// its class says it is one; null for no data or anything else.
IKHkHero* KMecaMessageHero(void* a_pData);

class IKHkMeca : public IKHook
{
public:
    static constexpr unsigned c_uClassType = 2;
    static constexpr unsigned c_uClassID = 54;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);
    static constexpr uint32_t c_u32FlagActivated = 1u << 3;
    static constexpr unsigned short c_usActivation = 0x900;
    static constexpr uint32_t c_u32AccessorIsActivate = 2;

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKHook::IsKindOfClass(a_uIdent);
    }
    void Destroy() override;  // ReleaseMemory, then the hook's
    unsigned GetClassType() const override { return c_uClassType; }
    unsigned GetClassID() const override { return c_uClassID; }
    // 0x900: one byte, 0 deactivates; handled (0) whether or not it changes
    // anything; no data at all is not handled (1). Every other id: 1.
    unsigned MessageProc(unsigned short a_usMessage, void* a_pData) override;
    int GetInfo(IKInfo* a_pInfo, EGetInfoRequestType a_eType) override;  // accessor 2: the activation flag
    void Start() override;    // the hook's start, then activated
    void Restart() override;  // activated
    void SectorNowValid() override;    // into the mechanism group's lockable list
    void SectorNowInvalid() override;  // out of it

    virtual void EnterActivateState() {}    // after 0x900 set the flag
    virtual void EnterDesactivateState() {} // after 0x900 cleared it
    virtual void ReleaseMemory() {}
    // Level 0.0 turns the geometries of the tree white, any other level (NaN
    // too) red; through branches to every leaf. No node: nothing.
    virtual void SetFlashLevel(CSGLeaf* a_pNode, float a_fLevel);
    virtual bool ExtIsHitable() const { return false; }
    virtual int32_t ExtIsLockable(CVector3 const*) const { return 0; }  // lock priority, 0: not lockable
    virtual bool ExtFillLockMatrix(CMatrix34*) const { return false; }
    virtual ICollisionMesh* ExtGetGround() const { return nullptr; }
    virtual ICollisionMesh* ExtGetGroundIfOnGround() const { return nullptr; }
    virtual float ExtGetHeight() const { return 0.0f; }

    bool AccessorIsActivate(unsigned) const { return IsActivated(); }
    bool IsActivated() const { return (m_u32Flags & c_u32FlagActivated) != 0; }
};

// A mechanism bound to a detection zone: the detector's left-over detection
// is cleared whenever the mechanism's sector becomes valid.
class IKHkMecaZonable : public IKHkMeca
{
public:
    static constexpr unsigned c_uClassID = 243;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);
    static constexpr uint32_t c_u32DetectionBits = 0xE;

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKHkMeca::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassID() const override { return c_uClassID; }
    // The hook's record; type 0 then the detector (null, or a detector: another kind fails).
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    void Restart() override;         // activated; the detector reset while the sector is valid
    void SectorNowValid() override;  // listed, and the detector reset

    // Whether another zonable mechanism of the mechanism group watches the
    // same detector; never for a mechanism without one.
    bool IsDectectorUsedByOtherMeca() const;

    CKDetectorBase* m_pDetector = nullptr;  // not owned

private:
    void ResetDetector();
};
