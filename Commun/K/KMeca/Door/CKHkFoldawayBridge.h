// The foldaway bridge: N segments that unfold on a message, each plank
// sliding out with an accelerated motion before its railing springs up; the
// last plank then rises, the bridge counts as open and its trigger fires.
// Four states over the state table; nothing of its own is saved.
#pragma once

#include <cstdint>

#include "Commun/K/KMeca/Hook/IKHkMeca.h"
#include "Commun/K/Tools/TStateTable.h"
#include "K/KBasic/CSmoothedValue.h"
#include "K/KCore/CTriggerStarter.h"

class CKSound;
class CKSoundDictionaryID;
class CSGLeaf;
class ICollisionMesh;

class CKHkFoldawayBridge : public IKHkMeca
{
public:
    static constexpr unsigned c_uClassID = 257;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);  // 16450
    static constexpr unsigned short c_usOpen = 0x996;
    static constexpr uint32_t c_u32AccessorIsOpen = 152;
    static constexpr uint32_t c_u32GameStateOpen = 1;
    static constexpr float c_fClosedPlankStep = -0.2f;  // closed plank i rests at z = -0.2 i

    enum EState : uint8_t
    {
        eStateStatic = 0,
        eStateOpenning = 1,
        eStateOpen = 2,
        eStateBarriereOpenning = 3,
        eStateCount = 4,
    };
    enum ESound : uint32_t
    {
        eSoundRailing = 0,
        eSoundPlank = 1,
    };
    // One segment's parts, in the record's order.
    struct SSegment
    {
        ICollisionMesh* m_pMeshB = nullptr;  // on with the railing
        CSGLeaf* m_pRailing = nullptr;
        ICollisionMesh* m_pMeshA = nullptr;  // A and C on with the plank
        CSGLeaf* m_pPlank = nullptr;
        ICollisionMesh* m_pMeshC = nullptr;
    };

    ~CKHkFoldawayBridge() override { FreeSegments(); }
    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKHkMeca::IsKindOfClass(a_uIdent);
    }
    void Destroy() override;  // the base's, then the segments
    unsigned GetClassType() const override { return c_uClassType; }
    unsigned GetClassID() const override { return c_uClassID; }
    // 0x996 (one byte) unfolds a bridge that is activated and folded; 0.
    unsigned MessageProc(unsigned short a_usMessage, void* a_pData) override;
    int RecursiveRegistration(ESerializationType a_eType) override;
    // Type 0: the hook's record, then the bridge's; other types the hook's
    // only. 0 when the file ends first, a float is not finite, or the
    // segments cannot all be in the bytes left.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    void SetDefaultState(bool a_bRestart) override;
    int SetGameState(SApplyGameState const* a_pState) override;  // 1: open when the value is 0
    int GetInfo(IKInfo* a_pInfo, EGetInfoRequestType a_eType) override;  // 152: open
    void Start() override;
    void Restart() override;
    void Update(IKTime* a_pTime) override;
    void SectorNowValid() override;
    void SectorNowInvalid() override;
    void KGLObjectAttached(CSGLeaf* a_pLeaf) override;
    void ReleaseMemory() override { FreeSegments(); }

    virtual uint8_t UpdateStateStatic(IKTime* a_pTime, STATE_EVENT a_eEvent, unsigned char a_u8State);
    virtual uint8_t UpdateStateOpenning(IKTime* a_pTime, STATE_EVENT a_eEvent, unsigned char a_u8State);
    virtual uint8_t UpdateStateOpen(IKTime* a_pTime, STATE_EVENT a_eEvent, unsigned char a_u8State);
    virtual uint8_t UpdateStateBarriereOpenning(IKTime* a_pTime, STATE_EVENT a_eEvent, unsigned char a_u8State);

    void SetClosedPosition();
    void SetOpenPosition();
    void InitForOpenning();
    // One step of the current railing's spring; false when the railing did not move.
    bool StepRailingSpring(float a_fDt);

    bool IsOpenAccessor(unsigned) const { return m_States.GetCurrent() == eStateOpen; }
    uint8_t GetState() const { return m_States.GetCurrent(); }

    CKSoundDictionaryID* m_pSounds = nullptr;
    uint8_t m_u8SegmentCount = 0;
    uint8_t m_u8CurrentSegment = 0;
    TStateTable<CKHkFoldawayBridge> m_States;
    SSegment* m_pSegments = nullptr;  // owned
    CSmoothedFloat32AcceleratedLinear m_PlankMotion;
    float m_fPlankMaxSpeed = 0.0f;
    float m_fPlankAcceleration = 0.0f;
    float m_fPlankLength = 0.0f;
    float m_fLastPlankRise = 0.0f;
    float m_fLastPlankHeight = 0.0f;
    float m_fRailingHeight = 0.0f;
    float m_fSpringStiffness = 0.0f;
    float m_fSpringDamping = 0.0f;
    float m_fSettleThreshold = 0.0f;
    float m_fMaxDeviation = 0.0f;
    float m_fRailingTarget = 0.0f;
    float m_fRailingPosition = 0.0f;
    float m_fRailingVelocity = 0.0f;
    CTriggerStarter m_OpenedTrigger;
    uint8_t m_u8Open = 0;
    uint8_t m_u8StartsOpen = 0;
    uint8_t m_u8Placed = 0;

private:
    bool InitStateTable();
    void ChangeState(uint8_t a_u8State);
    CKSound* Sound(uint32_t a_u32Index) const;
    void PlaySound(uint32_t a_u32Index);
    void SetAllMeshesActive(bool a_bActive);
    CSGLeaf* LastPlank() const;
    void FreeSegments();
};
