// A cinematic scene: one cutscene of a level, a graph of elements whose
// running ones form the current list, the actors and groups it suspends,
// its band settings and the triggers fired at its end; and the scene's
// actors (CKCinematicSceneData).
#pragma once

#include <cstdint>

#include "K/KCore/CTriggerStarter.h"
#include "K/KCore/IKBaseClass.h"

class CKCinematicSceneData;
class CKSoundDictionaryID;
class CKStartDoor;
struct CMatrix34;
struct CVector3;
class IKCinematicElement;
class IKComponent;
class IKHook;
class IKLife;

class CKCinematicSceneData : public IKSerializable
{
public:
    static constexpr unsigned c_uClassType = 12;
    static constexpr unsigned c_uClassID = 42;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);  // 2700
    static constexpr unsigned c_uShadowIdent = 1158;

    enum EFlag : uint8_t
    {
        eTakesPart = 0x1,
        eKeepPose = 0x4,
    };

    ~CKCinematicSceneData() override { DestroyOriginalMatrix(); }
    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKSerializable::IsKindOfClass(a_uIdent);
    }
    void Destroy() override {}
    unsigned GetClassType() const override { return c_uClassType; }
    unsigned GetClassID() const override { return c_uClassID; }
    int RecursiveRegistration(ESerializationType a_eType) override;
    int Save(IKFile*, ESerializationType) override { return 1; }  // writes nothing
    // Type 0: hook, animation dictionary, flags, marker; 0 when the file
    // ends first or the hook reference names no hook. Every pass forgets
    // the shadow component.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    int PostLoad(ESerializationType a_eType) override;  // type 0: no pose matrix

    bool HasMarker() const
    {
        return m_au8Marker[0] != 0xFF || m_au8Marker[1] != 0xFF || m_au8Marker[2] != 0xFF || m_au8Marker[3] != 0xFF;
    }
    void CreateOriginalMatrix();
    void DestroyOriginalMatrix();
    // The marker beacon's position (tenths) and heading (signed byte 6, a
    // 256th of a turn) through the beacon service; false without a marker
    // or when the beacon cannot be found.
    bool GetInterruptPos(CVector3& a_rvPos) const;
    bool GetInterruptDir(CVector3& a_rvDir) const;

    IKHook* m_pHook = nullptr;
    IKSerializable* m_pAnimationDictionary = nullptr;
    uint8_t m_u8Flags = 0;
    uint8_t m_au8Marker[4] = {0xFF, 0xFF, 0xFF, 0xFF};  // sector, kluster, set kind, index
    IKComponent* m_pShadow = nullptr;
    CMatrix34* m_pPoseMatrix = nullptr;
};

class CKCinematicScene : public IKSerializable
{
public:
    static constexpr unsigned c_uClassType = 12;
    static constexpr unsigned c_uClassID = 37;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);  // 2380
    static constexpr uint16_t c_u16StateMask = 0xF79A;  // what survives a load and a reset
    static constexpr uint8_t c_u8BandFlagsMask = 0x1F;  // the band settings without their run-time bits
    static constexpr unsigned c_uNestedStartLimit = 64;
    static constexpr uint32_t c_u32GameStateKind = 4;

    enum EState : uint16_t
    {
        ePlaying = 0x1,
        eGuarded = 0x2,
        ePlayed = 0x4,
        eStateBit5 = 0x20,
        eStopRequested = 0x40,
        eInterruptOpaque = 0x200,
        eSkippable = 0x400,
        eStateBit11 = 0x800,
        eLowStreamVolume = 0x1000,
        eKeepBands = 0x2000,
        eDisabled = 0x4000,
    };
    enum EBandFlag : uint8_t
    {
        eBandsOn = 0x1,
        eBandStartAnimation = 0x20,
        eBandStopAnimation = 0x40,
        eBandInterruptFade = 0x80,
    };
    enum ELinkKind
    {
        eLinkSuccessor = 1,
        eLinkInterrupt = 2,
    };

    // The elements may be gone before the scene: only its own arrays are freed.
    ~CKCinematicScene() override { FreeArrays(); }
    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKSerializable::IsKindOfClass(a_uIdent);
    }
    void Destroy() override;  // the current list emptied, the arrays freed
    unsigned GetClassType() const override { return c_uClassType; }
    unsigned GetClassID() const override { return c_uClassID; }
    unsigned MessageProc(unsigned short a_usMessage, void* a_pData) override;  // 0x0500 start, 0x0501 stop
    int RecursiveRegistration(ESerializationType a_eType) override;
    int Save(IKFile* a_pFile, ESerializationType a_eType) override;
    // Type 0: the eighteen rows; type 4: the state word. 0 when the file
    // ends first, a reference names another kind or a link range of the
    // table leaves it.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    // Type 0: 0 when an element of this scene has links outside the table.
    int PostLoad(ESerializationType a_eType) override;
    void SetDefaultState(bool a_bRestart) override;
    int SetGameState(SApplyGameState const* a_pState) override;

    void StartCinematic();
    void StopCinematic();
    void UpdateCinematic(IKTime* a_pTime);
    // The player's skip: the listed elements stopped, then the interrupt
    // fade, which ends the scene once it has covered and uncovered the screen.
    void InterruptCinematic();
    void InterruptSceneByCut();  // the skip without a fade
    void PauseCinematic();
    void ResumeCinematic();
    void ResetCinematicDataWhenServiceStopped();
    void PreStartCinematic();
    void ResetBlocPlayingFlags();
    void InitializeData();
    void InitializeMemCardData() { m_u16State &= c_u16StateMask; }
    void LockHookLife(bool a_bLock);
    void LockGroupLife(bool a_bLock);
    void RestoreCameraAndTargetIfNecessary();
    void PutLikeMarker(CKCinematicSceneData* a_pActor);  // the actor stands at its marker, on the ground
    // With the low-stream-volume bit: the streams lowered, respectively
    // raised back, with the stream manager's own settings.
    void StartLowStreamVolumeMode();
    void StopLowStreamVolumeMode();

    // Bands and fades (CKCinematicScene_bands.cpp).
    void StartBlackBand();
    void StopBlackBand();
    void UpdateBlackBands(IKTime* a_pTime);
    void MakeAnInterruptFade();
    void UpdateFadeInterrupt(IKTime* a_pTime);
    // Mode fields of the band flags: start in bits 1-2, stop in bits 3-4.
    unsigned StartMode() const { return (m_u8BandFlags >> 1) & 3u; }
    unsigned StopMode() const { return (m_u8BandFlags >> 3) & 3u; }

    void AddElementToCurrentList(IKCinematicElement* a_pElement);
    void RemoveElementFromCurrentList(IKCinematicElement* a_pElement);
    bool IsElementInCurrentList(IKCinematicElement const* a_pElement) const;
    // The successor (kind 1) or interrupt (kind 2) links of the element;
    // null and 0 when it has none or its range leaves the table.
    IKCinematicElement** GetFirstLinkPointer(unsigned& a_ruCount, ELinkKind a_eKind,
                                             IKCinematicElement const* a_pElement) const;
    bool HasInTable(IKCinematicElement const* a_pElement) const;
    CKCinematicSceneData** GetCinematicDataList(unsigned short& a_rusCount) const
    {
        a_rusCount = static_cast<unsigned short>(m_u32ActorCount);
        return m_ppActors;
    }
    IKSerializable** GetGroupListToAsleep(unsigned& a_ruCount) const
    {
        a_ruCount = m_u32GroupCount;
        return m_ppGroups;
    }
    bool IsPlaying() const { return (m_u16State & ePlaying) != 0; }
    bool AreBlackBandsOn() const { return (m_u8BandFlags & eBandsOn) != 0; }

    // Starts and interrupts made along links while another is under way
    // count against a per-frame budget: a cycle of elements that end as
    // they start, or interrupt each other, cannot recurse without end.
    // False: the start or interrupt is dropped.
    bool EnterNestedStart();
    void LeaveNestedStart() { --m_uStartDepth; }

    IKCinematicElement** m_ppLinks = nullptr;
    uint32_t m_u32LinkCount = 0;
    IKCinematicElement* m_pCurrent = nullptr;
    CKCinematicSceneData** m_ppActors = nullptr;
    uint32_t m_u32ActorCount = 0;
    IKSerializable** m_ppGroups = nullptr;
    uint32_t m_u32GroupCount = 0;
    uint16_t m_u16State = 0;
    CKStartDoor* m_pStartDoor = nullptr;
    uint32_t m_u32Spare = 0;
    uint8_t m_u8BandFlags = 0;
    uint32_t m_u32BandColour = 0;
    float m_fBandHeight = 0.0f;
    uint8_t m_u8FadeAlpha = 255;
    float m_fBandSpeed = 0.0f;
    float m_fBandFadeIn = 0.0f;
    float m_fBandFadeOut = 0.0f;
    float m_fSlideOffset = 0.0f;
    float m_fSlideIn = 0.0f;
    float m_fSlideOut = 0.0f;
    float m_fFadeBandTime = 0.0f;
    CTriggerStarter m_EndTriggers;
    IKSerializable* m_pSoundDictionary = nullptr;
    uint8_t m_u8LivesReleasePending = 0;
    uint8_t m_u8SectorCameraOff = 0;
    float m_fCameraReturnTime = 0.0f;

private:
    // Bands A and B at rest (A at the top), or slid by a_fOffset (A at the
    // bottom): both of size (1.5, h).
    void PlaceBands() const;
    void SlideBands(float a_fOffset) const;
    void ColourBands(uint32_t a_u32Colour) const;
    void ColourFadeBand(uint32_t a_u32Colour) const;
    void StepColour(float a_fDelta) const;  // the service's current colour towards its target
    void EndByBands(bool a_bTriggers);      // the stop animation's end
    float BandHeight() const;               // the band height, 0 when it is no number
    void EmptyCurrentList();
    void FreeArrays();
    void StopListed();  // Stop on every element of the current list
    void FinishStop();  // the end without bands: played bits, triggers, listeners
    // The service's listeners told. Level data may list this scene among
    // them: its own messages are ignored meanwhile, or they would start or
    // stop it again without end.
    void Warn(unsigned char a_u8What);
    bool m_bWarning = false;
    unsigned m_uStartDepth = 0;
    unsigned m_uNestedStarts = 0;
};
