// A Flash interface: one Maestro scene of the 2D animation toolkit with the
// game objects that give its parts a meaning (animations, texts, incoming
// and outgoing messages, listeners, hot spots), its state machine, its queue
// of incoming messages and the map of the scene objects its hot spots use.
// Main thread only. Without a Maestro every scene operation does nothing.
#pragma once

#include <cstdint>

#include "K/KBasic/TMap.h"
#include "K/KCore/IKBaseClass.h"
#include "K/KModules/KGL/2d/Maestro/FlashObject/CKFlashAnimation.h"
#include "SceneLib/tool/2d/Lt2dPath.h"

class CFlashHotSpot;
class CKFlashMessageIn;
class CKFlashMessageOut;
class CKFlashText;
class CKSoundDictionaryID;
class CKUErrorReporting;
class IKFlashObject;
struct Lt2dMaestro;
struct Lt2dObject;

struct CRt2dObjectInfos
{
    bool m_bVisible = false;
    void* m_pObject = nullptr;  // the containing scene, or the Flash object that recorded it
    bool m_bScene = false;      // m_pObject is the containing scene (only then is it read as one)
};

class CKFlashUI : public IKSerializable
{
public:
    static constexpr unsigned c_uIdent = KMakeIdent(13, 27);  // 1741
    static constexpr uint32_t c_u32QueueSize = 64;
    static constexpr uint32_t c_u32ActionCount = 16;
    static constexpr uint32_t c_u32MapBuckets = 37;
    static constexpr uint16_t c_u16MessageIn = 0x2300;  // listeners' message, data: the CKFlashMessageIn*

    enum EFlag : uint32_t
    {
        eStateMask = 0x3,
        eStateStopped = 0,
        eStatePaused = 1,
        eStateRunning = 2,
        eFlagNotManaged = 0x8,    // run by its owner; reads input under the box lock
        eFlagInputOnLock = 0x10,  // reads input under the box lock
        eFlagNotDrawn = 0x20,
        eFlagHotSpotsHidden = 0x40,
    };

    CKFlashUI();
    ~CKFlashUI() override;
    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKSerializable::IsKindOfClass(a_uIdent);
    }
    void Destroy() override;
    unsigned GetClassType() const override { return 13; }
    unsigned GetClassID() const override { return 27; }
    int RecursiveRegistration(ESerializationType a_eType) override;
    int Save(IKFile*, ESerializationType) override { return 1; }  // writes nothing
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    int PostLoad(ESerializationType a_eType) override;

    // State machine.
    void StartInterface(bool a_bShow);
    void StopInterface(bool a_bHide);
    void PauseInterface() { SetState(eStatePaused); }
    void ResumeInterface() { SetState(eStateRunning); }
    void RestartInterface();
    uint32_t GetState() const { return m_u32Flags & eStateMask; }
    bool IsRunning() const { return GetState() == eStateRunning; }

    // Per frame.
    void PreUpdate(IKTime* a_pTime);
    void Update(IKTime*) {}
    void Render(IKTime* a_pTime);

    void PostMessage(int32_t a_i32Label);  // a button message to every visible animation
    void PostButtonMessage(int32_t a_i32Label) { PostMessage(a_i32Label); }
    void HideInterfaceHierarchy(bool a_bHide);
    void HideAllHotSpotHierarchy();
    bool IsInterfaceVisible() const;

    void Refresh();
    void InitializeMaestroScenePosition();
    void GetMaestroScaleWidthAndHeight(float& a_rfHorizontal, float& a_rfVertical, Lt2dBBox& a_rClip);
    void ActivateAnimationInterpolation(bool a_bOn);
    // The properties of the Maestro animation that is the instance's own.
    void SetAnimationProps(CKFlashAnimation::SFlashAnimInstanceProp* a_pInstance);

    void TestInput();
    void TranslateMessageIn(uint32_t a_u32Label);
    void WarnSerializables(CKFlashMessageIn* a_pMessage);
    void LaunchGenericEvents(CKFlashMessageIn* a_pMessage);
    void ClearMessageInQueue() { m_u32QueueLength = 0; }
    void ProcessMessageInQueue();

    void ApplyTextIdToAllSameText(CKFlashText* a_pText);
    void RefreshLocalizedData();
    void UpdateLocalizedData(bool, CKUErrorReporting*) { RefreshLocalizedData(); }
    void RefreshTexts() {}

    // Object map of the hot spots' scene objects.
    void AddObjectRef(Lt2dObject* a_pObject, IKFlashObject* a_pFlashObject);
    void SetRt2dObjectState(Lt2dObject* a_pObject, bool a_bVisible);
    bool IsRt2dObjectVisible(Lt2dObject* a_pObject) const;
    void UpdateRt2dObjectInfo();

    Lt2dMaestro* GetMaestro() const { return m_pMaestro; }
    CKSoundDictionaryID* GetSoundDictionary() const { return m_pSoundDictionary; }

    CKFlashAnimation** m_ppAnimations = nullptr;
    CKFlashText** m_ppTexts = nullptr;
    CKFlashMessageIn** m_ppMessagesIn = nullptr;
    CKFlashMessageOut** m_ppMessagesOut = nullptr;
    IKSerializable** m_ppListeners = nullptr;
    CFlashHotSpot** m_ppHotSpots = nullptr;
    uint32_t m_u32AnimationCount = 0;
    uint32_t m_u32TextCount = 0;
    uint32_t m_u32MessageInCount = 0;
    uint32_t m_u32MessageOutCount = 0;
    uint32_t m_u32ListenerCount = 0;
    uint32_t m_u32HotSpotCount = 0;
    TMap<Lt2dObject*, CRt2dObjectInfos> m_ObjectMap{c_u32MapBuckets};
    uint32_t m_u32Flags = 0;
    int32_t m_ai32ActionLabels[c_u32ActionCount];
    int32_t m_i32StopLabel = -1;
    Lt2dMaestro* m_pMaestro = nullptr;
    CKSoundDictionaryID* m_pSoundDictionary = nullptr;
    CKFlashMessageIn* m_apQueue[c_u32QueueSize] = {};
    uint32_t m_u32QueueLength = 0;
    Lt2dBBox m_ClipBox{0.0f, 0.0f, -1.0f, -1.0f};
    float m_fHorizontalScale = 1.0f;
    float m_fVerticalScale = 1.0f;

private:
    void SetState(uint32_t a_u32State) { m_u32Flags = (m_u32Flags & ~uint32_t(eStateMask)) | a_u32State; }
    void CheckAndInitializeAllFlashObjects();
    void CreateRt2dObjectMapFromAllObjects();
    void PostStopAndProcess();
};
