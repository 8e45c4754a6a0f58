// The Flash interface: file part, binding of its objects to the Maestro,
// state machine, per-frame steps, incoming queue and object map.
#include "K/KModules/KGL/2d/Maestro/Manager/CKFlashUI.h"

#include <strings.h>

#include <cstring>

#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKFile.h"
#include "K/KModules/KGL/2d/IKNode2d.h"
#include "K/KModules/KGL/2d/Maestro/FlashObject/CFlashHotSpot.h"
#include "K/KModules/KGL/2d/Maestro/FlashObject/CKFlashAnimation.h"
#include "K/KModules/KGL/2d/Maestro/FlashObject/CKFlashMessage.h"
#include "K/KModules/KGL/2d/Maestro/FlashObject/CKFlashText.h"
#include "K/KModules/KGL/2d/Maestro/Manager/CKFlashManager.h"
#include "K/KModules/KGL/2d/Maestro/Manager/KFlashCommon.h"
#include "K/KModules/KIL/KInputDico/CKInputDico.h"
#include "K/KModules/KSL/CKSoundDictionary.h"
#include "SceneLib/src/plcore/LwStream.h"
#include "SceneLib/tool/2d/Lt2dDevice.h"
#include "SceneLib/tool/2d/Lt2dObject.h"
#include "SceneLib/tool/2danim/Lt2dMaestro.h"

// Joins a Maestro scene to the game objects that react to it. Load reads the object lists and the
// Maestro, then PostLoad binds labels, animations and texts by name and installs the message
// handler. In each frame PreUpdate moves the hot spots, turns input actions into button messages
// and empties the incoming queue, while Render draws the scene and then lets the hot spots follow
// it. Labels go out through PostMessage and come back through TranslateMessageIn, which fills the
// queue. The state sits in the low two bits of m_u32Flags, beside the other flags.
K_REGISTER_CLASS(CKFlashUI, 13, 27, 1);

namespace flashui
{
constexpr LwInt32 c_iButtonParam = 128;
// The kinds passed to the label search: outgoing messages look for 3, animation instances for 1
// and incoming messages for 6. The same name under another kind is not a match.
constexpr LwInt32 c_iLabelButton = 3;
constexpr LwInt32 c_iLabelAnimation = 1;
constexpr LwInt32 c_iLabelMessageIn = 6;

CKFlashManager* Manager()
{
    return g_pYellowPages ? g_pYellowPages->GetFlashManager() : nullptr;
}

// Called once per visible animation, so three of them queue the same label three times. a_pData
// points at PostMessage's own parameter, which is why the value is copied into the message at
// once.
Lt2dMaestro* PostToAnimation(Lt2dMaestro* a_pMaestro, Lt2dAnim*, Lt2dAnimProps*, void* a_pData)
{
    Lt2dMessage const message{lt2dMessageButtonTransition, -1, *static_cast<int32_t*>(a_pData), c_iButtonParam};
    Lt2dMaestroPostMessages(a_pMaestro, &message, 1);
    return a_pMaestro;
}

// Every object of the scene tree with the scene that holds it, depth first.
template <class TVisit>
void ForAllObjects(Lt2dObject* a_pScene, TVisit& a_rVisit)
{
    // The toolkit wants a plain function pointer, which a capturing lambda cannot become. The
    // visitor therefore travels through the void pointer and Step casts it back.
    struct SWalk
    {
        static Lt2dObject* Step(Lt2dObject* a_pChild, Lt2dObject* a_pParent, void* a_pData)
        {
            TVisit& rVisit = *static_cast<TVisit*>(a_pData);
            // Visited before descending, so a nested scene is reported ahead of its contents.
            rVisit(a_pChild, a_pParent);
            if (Lt2dObjectIsScene(a_pChild))
            {
                Lt2dSceneForAllChildren(a_pChild, Step, a_pData);
            }
            return a_pChild;
        }
    };
    // The walk begins with the children; the root scene itself is not passed to the visitor.
    Lt2dSceneForAllChildren(a_pScene, SWalk::Step, &a_rVisit);
}
}  // namespace flashui

CKFlashUI::CKFlashUI()
{
    // The array has no initializer in the class. -1 means that an action has no label, and
    // TestInput skips it.
    for (int32_t& r : m_ai32ActionLabels)
    {
        r = -1;
    }
}

CKFlashUI::~CKFlashUI()
{
    // Destroy leaves the queue and the map alone, so both are emptied here, as in Load. They hold
    // borrowed pointers, so nothing is freed through them.
    m_u32QueueLength = 0;
    m_ObjectMap.Clear();
    Destroy();
}

// Frees the arrays but not the objects they point to, which this class does not delete. Pointers
// and counts are reset, so a repeated call does nothing and the loops over the lists find them
// empty. It serves the destructor, a new load and a failed load.
void CKFlashUI::Destroy()
{
    delete[] m_ppAnimations;
    delete[] m_ppTexts;
    delete[] m_ppMessagesIn;
    delete[] m_ppMessagesOut;
    delete[] m_ppListeners;
    delete[] m_ppHotSpots;
    m_ppAnimations = nullptr;
    m_ppTexts = nullptr;
    m_ppMessagesIn = nullptr;
    m_ppMessagesOut = nullptr;
    m_ppListeners = nullptr;
    m_ppHotSpots = nullptr;
    m_u32AnimationCount = m_u32TextCount = m_u32MessageInCount = m_u32MessageOutCount = 0;
    m_u32ListenerCount = m_u32HotSpotCount = 0;
    // The Maestro, unlike the listed objects, is destroyed with the interface.
    if (m_pMaestro)
    {
        Lt2dMaestroDestroy(m_pMaestro);
        m_pMaestro = nullptr;
    }
}

int CKFlashUI::RecursiveRegistration(ESerializationType a_eType)
{
    return kflash::RegisterForSaving(this, a_eType);
}

int CKFlashUI::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    Destroy();
    m_u32QueueLength = 0;
    m_ObjectMap.Clear();
    // The order of the reads is the order of the record. The chain stops at the first failure, so
    // a later field is not read from a wrong position.
    bool bRead = kflash::ReadList(a_pFile, m_ppAnimations, m_u32AnimationCount, CKFlashAnimation::c_uIdent) &&
                 kflash::ReadList(a_pFile, m_ppTexts, m_u32TextCount, CKFlashText::c_uIdent) &&
                 kflash::ReadList(a_pFile, m_ppMessagesIn, m_u32MessageInCount, CKFlashMessageIn::c_uIdent) &&
                 kflash::ReadList(a_pFile, m_ppMessagesOut, m_u32MessageOutCount, CKFlashMessageOut::c_uIdent) &&
                 kflash::ReadList(a_pFile, m_ppListeners, m_u32ListenerCount, eIdentIKSerializable) &&
                 KReadTypedReference(a_pFile, m_pSoundDictionary, CKSoundDictionaryID::c_uIdent) &&
                 KFileReadExact(a_pFile, &m_u32Flags, 4) &&
                 kflash::ReadList(a_pFile, m_ppHotSpots, m_u32HotSpotCount, CFlashHotSpot::c_uIdent) &&
                 KFileReadExact(a_pFile, m_ai32ActionLabels, sizeof m_ai32ActionLabels) &&
                 KFileReadExact(a_pFile, &m_i32StopLabel, 4);
    // The flags have just come from the file; eFlagNotDrawn is not taken from there, so a loaded
    // interface starts out drawable.
    m_u32Flags &= ~uint32_t(eFlagNotDrawn);
    LwStream* pStream = a_pFile->m_pLwStream;
    // A Maestro is optional: without a stream or a matching chunk the load still succeeds. A chunk
    // that is found but cannot be read fails it.
    if (bRead && pStream && LwStreamFindChunk(pStream, lt2dID_MAESTRO, nullptr, nullptr))
    {
        m_pMaestro = Lt2dMaestroStreamRead(nullptr, pStream);
        bRead = m_pMaestro != nullptr;
    }
    if (!bRead)
    {
        // Drops the lists read before the failure, so no half-loaded interface remains.
        Destroy();
        return 0;
    }
    // A width and height of -1 mark the cached scale as not yet computed.
    m_ClipBox = Lt2dBBox{0.0f, 0.0f, -1.0f, -1.0f};
    return 1;
}

int CKFlashUI::PostLoad(ESerializationType a_eType)
{
    if (a_eType != eSerializationLevel || !m_pMaestro)
    {
        return 1;
    }
    // Binding comes before the handler is installed, because TranslateMessageIn compares label
    // indices that are filled in here.
    CheckAndInitializeAllFlashObjects();
    CreateRt2dObjectMapFromAllObjects();
    Lt2dMaestroSetMessageHandler(m_pMaestro, CKFlashManager::HandleMaestroEvent);
    InitializeMaestroScenePosition();
    ActivateAnimationInterpolation(true);
    // Overwrites the state bits that came with the file's flags and keeps the other bits.
    SetState(eStateStopped);
    return 1;
}

// Resolves names to Maestro data in three parts: animation instances, message labels, then texts.
// A name that is not found leaves its object unbound and the rest carry on.
void CKFlashUI::CheckAndInitializeAllFlashObjects()
{
    for (uint32_t a = 0; a < m_u32AnimationCount; ++a)
    {
        CKFlashAnimation* pAnimation = m_ppAnimations[a];
        for (uint32_t i = 0; i < pAnimation->m_u32Count; ++i)
        {
            CKFlashAnimation::SFlashAnimInstanceProp& r = pAnimation->m_pInstances[i];
            LwInt32 iIndex = -1;
            Lt2dStringLabel* pLabel =
                Lt2dMaestroFindStringLabel(m_pMaestro, flashui::c_iLabelAnimation, r.m_sLabel.c_str(), &iIndex);
            if (!pLabel)
            {
                continue;
            }
            r.m_i32LabelIndex = iIndex;
            LwInt32 const iNode = _lt2dStringLabelNode(pLabel);
            // -1 means that the label names no animation node. The assignment inside the test
            // stores the animation, or null if the lookup fails, and the properties are then
            // skipped.
            if (iNode == -1 || !(r.m_pAnim = Lt2dMaestroGetAnimationsByIndex(m_pMaestro, iNode)))
            {
                continue;
            }
            SetAnimationProps(&r);
        }
    }
    auto const bindLabel = [this](IKFlashObject* a_pObject, LwInt32 a_iKind) {
        LwInt32 iIndex = -1;
        // Without a match the index keeps its old value.
        if (Lt2dMaestroFindStringLabel(m_pMaestro, a_iKind, a_pObject->m_szName, &iIndex))
        {
            a_pObject->m_i32LabelIndex = iIndex;
        }
    };
    for (uint32_t i = 0; i < m_u32MessageInCount; ++i)
    {
        bindLabel(m_ppMessagesIn[i], flashui::c_iLabelMessageIn);
    }
    for (uint32_t i = 0; i < m_u32MessageOutCount; ++i)
    {
        bindLabel(m_ppMessagesOut[i], flashui::c_iLabelButton);
    }
    Lt2dObject* pScene = Lt2dMaestroGetScene(m_pMaestro);
    if (!pScene || !m_u32TextCount)
    {
        return;
    }
    auto bindText = [this](Lt2dObject* a_pObject, Lt2dObject*) {
        if (!Lt2dObjectIsObjectString(a_pObject))
        {
            return;
        }
        char szText[kflash::c_iNameSize];
        KFlashGetNarrowText(a_pObject, szText, sizeof szText);
        for (uint32_t t = 0; t < m_u32TextCount; ++t)
        {
            // Letter case is ignored and the first text that matches takes the object. One text
            // can gather several objects, as the walk goes on to the next one.
            if (strcasecmp(szText, m_ppTexts[t]->m_szName) == 0)
            {
                m_ppTexts[t]->AddObject(a_pObject);
                return;
            }
        }
    };
    flashui::ForAllObjects(pScene, bindText);
}

// Properties can be fetched by node index alone, so the nodes are searched for the one holding
// this animation. Without a Maestro, an instance or an animation the count is 0 and nothing
// changes.
void CKFlashUI::SetAnimationProps(CKFlashAnimation::SFlashAnimInstanceProp* a_pInstance)
{
    LwInt32 const iNodes = m_pMaestro && a_pInstance && a_pInstance->m_pAnim ? _lt2dMaestroGetAnimNodeCount(m_pMaestro) : 0;
    for (LwInt32 n = 0; n < iNodes; ++n)
    {
        if (Lt2dMaestroGetAnimationsByIndex(m_pMaestro, n) == a_pInstance->m_pAnim)
        {
            a_pInstance->m_pProps = Lt2dMaestroGetAnimPropsByIndex(m_pMaestro, n);
            return;
        }
    }
}

// Works in two passes: the hot spots' objects go into the map first, then the scene walk records
// the containing scene of those that are in it. Objects that no hot spot uses stay out of the map.
void CKFlashUI::CreateRt2dObjectMapFromAllObjects()
{
    CKFlashObjectList objects;
    for (uint32_t i = 0; i < m_u32HotSpotCount; ++i)
    {
        objects.clear();
        if (m_ppHotSpots[i]->m_pPlace)
        {
            m_ppHotSpots[i]->m_pPlace->GetRt2dObject(objects);
        }
        for (Lt2dObject* pObject : objects)
        {
            // The default entry is invisible until UpdateRt2dObjectInfo or SetRt2dObjectState says
            // otherwise.
            m_ObjectMap.Insert(pObject, CRt2dObjectInfos{});
        }
    }
    Lt2dObject* pScene = Lt2dMaestroGetScene(m_pMaestro);
    if (!pScene || !m_ObjectMap.GetCount())
    {
        return;
    }
    auto recordScene = [this](Lt2dObject* a_pObject, Lt2dObject* a_pParent) {
        if (CRt2dObjectInfos* pInfo = m_ObjectMap.Find(a_pObject))
        {
            pInfo->m_pObject = a_pParent;
            // Set together with m_pObject, as it alone permits reading that pointer as a scene.
            pInfo->m_bScene = true;
        }
    };
    flashui::ForAllObjects(pScene, recordScene);
}

void CKFlashUI::AddObjectRef(Lt2dObject* a_pObject, IKFlashObject* a_pFlashObject)
{
    // The new entry replaces the old one whole: it is invisible again, and m_bScene is false
    // because the pointer now names a Flash object.
    CRt2dObjectInfos const info{false, a_pFlashObject, false};
    if (CRt2dObjectInfos* pInfo = m_ObjectMap.Find(a_pObject))
    {
        *pInfo = info;
        return;
    }
    m_ObjectMap.Insert(a_pObject, info);
}

void CKFlashUI::SetRt2dObjectState(Lt2dObject* a_pObject, bool a_bVisible)
{
    if (CRt2dObjectInfos* pInfo = m_ObjectMap.Find(a_pObject))
    {
        pInfo->m_bVisible = a_bVisible;
    }
}

bool CKFlashUI::IsRt2dObjectVisible(Lt2dObject* a_pObject) const
{
    CRt2dObjectInfos const* pInfo = m_ObjectMap.Find(a_pObject);
    // An object missing from the map counts as not visible.
    return pInfo && pInfo->m_bVisible;
}

void CKFlashUI::UpdateRt2dObjectInfo()
{
    m_ObjectMap.ForEach([](Lt2dObject* a_pObject, CRt2dObjectInfos& a_rInfo) {
        Lt2dObject* pParent = a_rInfo.m_bScene ? static_cast<Lt2dObject*>(a_rInfo.m_pObject) : nullptr;
        // Looks at the object and the scene that directly holds it, not further up. A visible
        // object in a hidden scene gives false.
        a_rInfo.m_bVisible = Lt2dObjectIsVisible(a_pObject) && (!pParent || Lt2dObjectIsVisible(pParent));
    });
}

// Needs a Maestro, which both callers check. Processing at once lets the stop label act now and
// not wait for a later step.
void CKFlashUI::PostStopAndProcess()
{
    PostMessage(m_i32StopLabel);
    Lt2dMaestroProcessMessages(m_pMaestro);
}

void CKFlashUI::StartInterface(bool a_bShow)
{
    // A running interface is left as it is, even if a_bShow differs from what is on screen. A
    // paused one does go through the start.
    if (IsRunning())
    {
        return;
    }
    HideInterfaceHierarchy(!a_bShow);
    SetState(eStateRunning);
    m_u32Flags |= eFlagHotSpotsHidden;
    if (m_pMaestro)
    {
        Lt2dMaestroUpdateAnimations(m_pMaestro);
    }
}

void CKFlashUI::StopInterface(bool a_bHide)
{
    if (m_pMaestro)
    {
        // Posted before the scene is hidden, since PostMessage goes to visible animations.
        PostStopAndProcess();
        HideInterfaceHierarchy(a_bHide);
    }
    // Outside the test, so an interface without a Maestro changes state too.
    SetState(eStateStopped);
}

// Posts the stop label but leaves the state and the scene's visibility as they are.
void CKFlashUI::RestartInterface()
{
    if (m_pMaestro)
    {
        PostStopAndProcess();
    }
    m_u32Flags |= eFlagHotSpotsHidden;
}

void CKFlashUI::PreUpdate(IKTime*)
{
    if (!IsInterfaceVisible() || !IsRunning())
    {
        return;
    }
    for (uint32_t i = 0; i < m_u32HotSpotCount; ++i)
    {
        // eFlagHotSpotsHidden is cleared after this loop, so it is still set during the first pass
        // that follows a start or a hide.
        m_ppHotSpots[i]->Update3dAttachedObject(this);
    }
    m_u32Flags &= ~uint32_t(eFlagHotSpotsHidden);
    CKFlashManager const* pManager = flashui::Manager();
    // The message box lock blocks input unless the interface has eFlagNotManaged or
    // eFlagInputOnLock. With flags 0x2 and the lock on, input is skipped; with 0x12 it is read.
    if (!pManager || !pManager->m_bMessageBoxLock || (m_u32Flags & (eFlagNotManaged | eFlagInputOnLock)))
    {
        TestInput();
    }
    // Runs under the lock as well, so messages already queued still reach their listeners.
    ProcessMessageInQueue();
}

void CKFlashUI::Render(IKTime*)
{
    // The running state is not tested: a paused or stopped interface is drawn as long as its scene
    // is visible. The visibility test also guarantees a Maestro for the calls below.
    if (!IsInterfaceVisible() || (m_u32Flags & eFlagNotDrawn))
    {
        HideAllHotSpotHierarchy();
        return;
    }
    // The push and pop keep the scene's transforms from reaching whatever is drawn next.
    Lt2dCTMPush();
    Lt2dMaestroRender(m_pMaestro);
    Lt2dCTMPop();
    // The hot spots follow what the scene shows now.
    UpdateRt2dObjectInfo();
    for (uint32_t i = 0; i < m_u32HotSpotCount; ++i)
    {
        m_ppHotSpots[i]->UpdateAttachedObjectPosition();
        m_ppHotSpots[i]->Update2dAttachedObject();
    }
}

void CKFlashUI::PostMessage(int32_t a_i32Label)
{
    if (m_pMaestro)
    {
        Lt2dMaestroForAllVisibleAnimations(m_pMaestro, flashui::PostToAnimation, &a_i32Label);
    }
}

void CKFlashUI::HideInterfaceHierarchy(bool a_bHide)
{
    Lt2dObject* pScene = m_pMaestro ? Lt2dMaestroGetScene(m_pMaestro) : nullptr;
    if (!pScene)
    {
        return;
    }
    Lt2dObjectSetVisible(pScene, a_bHide ? 0 : 1);
    // The hot spots are hidden in both cases, even when the scene is being shown; PreUpdate clears
    // the flag once the interface runs.
    HideAllHotSpotHierarchy();
}

void CKFlashUI::HideAllHotSpotHierarchy()
{
    for (uint32_t i = 0; i < m_u32HotSpotCount; ++i)
    {
        m_ppHotSpots[i]->HideHotSpotHierarchy(true);
    }
    m_u32Flags |= eFlagHotSpotsHidden;
}

bool CKFlashUI::IsInterfaceVisible() const
{
    Lt2dObject* pScene = m_pMaestro ? Lt2dMaestroGetScene(m_pMaestro) : nullptr;
    // No Maestro or no scene counts as invisible.
    return pScene && Lt2dObjectIsVisible(pScene);
}

void CKFlashUI::Refresh()
{
    // Drops the cached scale before the early return, so the next query measures again even if
    // there is no scene yet.
    m_ClipBox.w = m_ClipBox.h = -1.0f;
    Lt2dObject* pScene = m_pMaestro ? Lt2dMaestroGetScene(m_pMaestro) : nullptr;
    if (!pScene)
    {
        return;
    }
    float fW, fH;
    K2dScreenSize(fW, fH);
    LwV2d vX{}, vY{}, vOrigin{};
    Lt2dDeviceGetStep(&vX, &vY, &vOrigin);
    Lt2dBBox const box = *Lt2dMaestroGetBBox(m_pMaestro);
    // An empty box would divide by zero: that axis keeps the scale 1.
    LwMatrixTag m = *Lt2dObjectGetMTM(pScene);
    LwMatrixSetIdentity(&m);
    // Stretches the Maestro's box over the screen. With a screen width of 640, a step of 0.5 and a
    // box 160 wide, the scale is 640 * 0.5 / 160 = 2.
    m.right.x = box.w != 0.0f ? fW * vX.x / box.w : 1.0f;
    m.up.y = box.h != 0.0f ? fH * vY.y / box.h : 1.0f;
    m.pos.y = box.h;
    Lt2dObjectSetMTM(pScene, &m);
    Lt2dCTMSetIdentity();
}

void CKFlashUI::InitializeMaestroScenePosition()
{
    Refresh();
    if (Lt2dObject* pScene = m_pMaestro ? Lt2dMaestroGetScene(m_pMaestro) : nullptr)
    {
        // Brings the scene's world matrices in line with the matrix Refresh has just set, without
        // waiting for a render.
        Lt2dSceneUpdateLTM(pScene);
    }
}

void CKFlashUI::GetMaestroScaleWidthAndHeight(float& a_rfHorizontal, float& a_rfVertical, Lt2dBBox& a_rClip)
{
    // Answers from the cache until Refresh puts -1 back into the box.
    if (m_ClipBox.w != -1.0f && m_ClipBox.h != -1.0f)
    {
        a_rfHorizontal = m_fHorizontalScale;
        a_rfVertical = m_fVerticalScale;
        a_rClip = m_ClipBox;
        return;
    }
    Lt2dCTMPush();
    // The clip path is measured under the identity matrix, so the caller's current transform does
    // not distort the box; the pop restores it.
    Lt2dCTMSetIdentity();
    Lt2dBBox clip{0.0f, 0.0f, 0.0f, 0.0f};
    // If no path can be made the clip box stays all zero. That is not -1, so it is cached like a
    // measured one.
    if (Lt2dPath* pPath = Lt2dPathCreate())
    {
        Lt2dDeviceGetClippath(pPath);
        Lt2dPathGetBBox(pPath, &clip);
        Lt2dPathDestroy(pPath);
    }
    Lt2dCTMPop();
    float fW, fH;
    K2dScreenSize(fW, fH);
    LwV2d vX{}, vY{}, vOrigin{};
    Lt2dDeviceGetStep(&vX, &vY, &vOrigin);
    Lt2dBBox const box = m_pMaestro ? *Lt2dMaestroGetBBox(m_pMaestro) : Lt2dBBox{0.0f, 0.0f, 0.0f, 0.0f};
    // An empty box answers a zero scale, which the callers leave alone.
    m_fVerticalScale = box.h != 0.0f ? fH * vY.y / box.h : 0.0f;
    m_fHorizontalScale = box.w != 0.0f ? fW * vX.x / box.w : 0.0f;
    // Storing the clip box is what makes the cache valid, and the two scales beside it belong to
    // the same measurement.
    m_ClipBox = clip;
    a_rfHorizontal = m_fHorizontalScale;
    a_rfVertical = m_fVerticalScale;
    a_rClip = m_ClipBox;
}

void CKFlashUI::ActivateAnimationInterpolation(bool a_bOn)
{
    LwInt32 const iNodes = m_pMaestro ? _lt2dMaestroGetAnimNodeCount(m_pMaestro) : 0;
    for (LwInt32 n = 0; n < iNodes; ++n)
    {
        if (Lt2dAnim* pAnim = Lt2dMaestroGetAnimationsByIndex(m_pMaestro, n))
        {
            Lt2dAnimSetInterpolate(pAnim, a_bOn ? 1 : 0);
        }
    }
}

void CKFlashUI::TestInput()
{
    CKFlashManager const* pManager = flashui::Manager();
    CKInputDico const* pDico = pManager ? pManager->GetInputDico() : nullptr;
    for (uint8_t i = 0; pDico && i < c_u32ActionCount; ++i)
    {
        // Several active actions post one after the other in index order; those without a label
        // are passed over.
        if (pDico->GetAction(i) && m_ai32ActionLabels[i] != -1)
        {
            PostMessage(m_ai32ActionLabels[i]);
        }
    }
}

void CKFlashUI::TranslateMessageIn(uint32_t a_u32Label)
{
    for (uint32_t i = 0; i < m_u32MessageInCount; ++i)
    {
        if (static_cast<uint32_t>(m_ppMessagesIn[i]->m_i32LabelIndex) == a_u32Label)
        {
            // A full queue drops what arrives.
            if (m_u32QueueLength < c_u32QueueSize)
            {
                m_apQueue[m_u32QueueLength++] = m_ppMessagesIn[i];
            }
            // The search ends at the first message with this label, whether it was queued or
            // dropped. A label that no message carries is ignored.
            return;
        }
    }
}

void CKFlashUI::WarnSerializables(CKFlashMessageIn* a_pMessage)
{
    for (uint32_t i = 0; i < m_u32ListenerCount; ++i)
    {
        // Listeners hear of a message before its own events start, as ProcessMessageInQueue calls
        // this first.
        m_ppListeners[i]->MessageProc(c_u16MessageIn, a_pMessage);
    }
}

void CKFlashUI::LaunchGenericEvents(CKFlashMessageIn* a_pMessage)
{
    a_pMessage->StartAllEvents();
}

void CKFlashUI::ProcessMessageInQueue()
{
    while (m_u32QueueLength)
    {
        CKFlashMessageIn* pMessage = m_apQueue[0];
        // The entry is taken out before anyone is told, so a listener or event may add messages or
        // clear the queue during the loop. What they add is handled in the same call.
        --m_u32QueueLength;
        // The last entry fills the gap, so no shifting is needed and the order is not first in,
        // first out: A, B, C are handled as A, C, B.
        m_apQueue[0] = m_apQueue[m_u32QueueLength];
        WarnSerializables(pMessage);
        LaunchGenericEvents(pMessage);
    }
}

void CKFlashUI::ApplyTextIdToAllSameText(CKFlashText* a_pText)
{
    for (uint32_t i = 0; a_pText && i < m_u32TextCount; ++i)
    {
        // Names must match exactly here, letter case included. The source text is skipped, as it
        // already has the id.
        if (m_ppTexts[i] != a_pText && std::strcmp(m_ppTexts[i]->m_szName, a_pText->m_szName) == 0)
        {
            m_ppTexts[i]->SetTextId(a_pText->m_i32TextId);
        }
    }
}

void CKFlashUI::RefreshLocalizedData()
{
    for (uint32_t i = 0; i < m_u32TextCount; ++i)
    {
        // The font is reloaded first, so the text is refreshed with the new one.
        m_ppTexts[i]->ReloadFont();
        m_ppTexts[i]->RefreshText();
    }
}
