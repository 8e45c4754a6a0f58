// What the core and the music service use of detectors: the detector base
// (12, 156) every zone detector derives from, and the sector detector
// (12, 157) each level sector holds in one of its references. The detection
// service's library holds their code.
#pragma once

#include <cstdint>

#include "K/KCore/IKBaseClass.h"

class CMultiGeometry;
class CKDetectedMovable;

inline constexpr unsigned c_uIdentDetectorMusic = KMakeIdent(12, 189);

class CKDetectorBase : public IKSerializable
{
public:
    static constexpr unsigned c_uClassType = 12;
    static constexpr unsigned c_uClassID = 156;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);
    static constexpr unsigned short c_usActivate = 0x1100;
    static constexpr unsigned short c_usDeactivate = 0x1101;
    static constexpr uint32_t c_u32GameStateActive = 50000;
    enum EDetectorType : uint32_t
    {
        eEntered = 0,
        eInside = 1,
        eLeft = 2,
    };
    enum EFlags : uint32_t
    {
        eFlagEntered = 0x2,
        eFlagInside = 0x4,
        eFlagLeft = 0x8,
        eFlagEvents = eFlagEntered | eFlagInside | eFlagLeft,
        eFlagActive = 0x10,
        eFlagActiveByDefault = 0x20,
        eFlagNotSteppedBySector = 0x100,
    };
    enum EAccessor : uint32_t
    {
        eAccessorActive = 2,
        eAccessorPresent = 100,
    };

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKSerializable::IsKindOfClass(a_uIdent);
    }
    void Destroy() override;  // both references
    unsigned GetClassType() const override { return c_uClassType; }
    unsigned GetClassID() const override { return c_uClassID; }
    unsigned MessageProc(unsigned short a_usMessage, void* a_pData) override;
    int RecursiveRegistration(ESerializationType a_eType) override;
    int Save(IKFile*, ESerializationType) override { return 1; }
    // Type 0: flags, zone, movable, a word; 0 when the file ends first or a
    // reference names another kind. Active takes its default.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    int PostLoad(ESerializationType) override { return 1; }
    void SetDefaultState(bool a_bRestart) override;
    int SetGameState(SApplyGameState const* a_pState) override;
    int GetInfo(IKInfo* a_pInfo, EGetInfoRequestType a_eType) override;

    virtual void Detect();
    virtual bool GetDetectionType(EDetectorType a_eType) const
    {
        return IsActive() && (m_u32Flags & (1u << (a_eType + 1))) != 0;
    }
    virtual bool IsAccessRestricted() const { return false; }

    bool IsActive() const { return (m_u32Flags & eFlagActive) != 0; }
    void SetActive(bool a_bActive) { m_u32Flags = a_bActive ? m_u32Flags | eFlagActive : m_u32Flags & ~eFlagActive; }
    void ResetActiveState() { SetActive((m_u32Flags & eFlagActiveByDefault) != 0); }
    bool IsDetectorActiveAccessor(unsigned) const { return IsActive(); }

    uint32_t m_u32Flags = 0;
    CMultiGeometry* m_pZone = nullptr;
    CKDetectedMovable* m_pMovable = nullptr;
    uint32_t m_u32Unused = 0;
    // Run time: set by the event detector, whose step a sector calls
    // directly (in line) rather than through Detect.
    bool m_bEventDetector = false;
};

class CKSectorDetector : public IKSerializable
{
public:
    static constexpr unsigned c_uClassType = 12;
    static constexpr unsigned c_uClassID = 157;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);

    ~CKSectorDetector() override { Destroy(); }
    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKSerializable::IsKindOfClass(a_uIdent);
    }
    void Destroy() override;  // both lists
    unsigned GetClassType() const override { return c_uClassType; }
    unsigned GetClassID() const override { return c_uClassID; }
    int RecursiveRegistration(ESerializationType a_eType) override;  // kind 4: every object of both lists
    int Save(IKFile*, ESerializationType) override { return 1; }
    // Type 0: the detectors, then the objects registered for game states; 0
    // when the file ends first or a detector reference names another kind.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;

    void UpdateDetections(IKTime* a_pTime);
    void ResetDetectorsActiveState();
    void ResetDetectorsFlags();

    CKDetectorBase** m_ppDetectors = nullptr;
    uint32_t m_u32DetectorCount = 0;
    IKSerializable** m_ppObjects = nullptr;
    uint32_t m_u32ObjectCount = 0;
    bool m_bRegistering = false;
};
