// The weather centre: its record, the request stack, preset changes and the
// colour blend, and the sky's nodes.
#include "Commun/K/KWeatherCenter/CKHkWeatherCenter.h"

#include <cmath>
#include <new>

#include "Commun/K/KWeatherCenter/CKWeatherPreset.h"
#include "Commun/K/Tools/KTools.h"
#include "K/KBasic/CFreeList.h"
#include "K/KBasic/CMatrix34.h"
#include "K/KBasic/KReference.h"
#include "K/KCore/CKParams.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKFile.h"
#include "K/KCore/IKTime.h"
#include "K/KModules/KGL/Geometry/CGeometry.h"
#include "K/KModules/KGL/Main/CScreen.h"
#include "K/KModules/KGL/Material/CMaterial.h"
#include "K/KModules/KGL/SceneGraph/CNode.h"
#include "K/KModules/KGL/SceneGraph/CSGLeaf.h"
#include "K/KModules/KGL/SceneGraph/NodeFx/CCloudsNodeFx.h"

namespace
{
constexpr int c_iRequestList = 5;  // the shared list of 24-byte blocks
// Requests are written straight into blocks of the shared list, so a field that made SRequest
// larger would run past its block; the build stops here instead.
static_assert(sizeof(CKHkWeatherCenter::SRequest) == 24, "a request is one 24-byte block");
constexpr uint32_t c_u32MatrixIdentity = 0x20000;

CFreeList& RequestList()
{
    return g_aKFreeLists[c_iRequestList];
}

void SetHidden(CSGLeaf* a_pLeaf, bool a_bHidden)
{
    // A null leaf is ignored, so callers can pass optional nodes untested.
    if (a_pLeaf)
    {
        a_pLeaf->m_ui32Flags =
            a_bHidden ? a_pLeaf->m_ui32Flags | CSGLeaf::eFlagHidden : a_pLeaf->m_ui32Flags & ~CSGLeaf::eFlagHidden;
    }
}

// The scene graph's colour rule: the colour taken whole, its alpha under the
// transparency rule the characters' fades use.
void SetGeometryColor(CGeometry* a_pGeometry, CColor const& a_Color)
{
    // The geometry keeps its old alpha here, so KSetGeometryAlpha is the one place that changes
    // it.
    a_pGeometry->m_Color = {a_Color.r, a_Color.g, a_Color.b, a_pGeometry->m_Color.alpha};
    KSetGeometryAlpha(a_pGeometry, a_Color.a);
}

CGeometry* FirstGeometry(CSGLeaf* a_pLeaf)
{
    // The kind is checked before the cast because the sky references are loaded as plain leaves,
    // and a leaf that is not a CNode is treated as having no geometry.
    return a_pLeaf && a_pLeaf->IsKindOfClass(CNode::c_uIdent) ? static_cast<CNode*>(a_pLeaf)->m_pFirstGeometry
                                                               : nullptr;
}

CScreen* Screen()
{
    return g_pYellowPages ? g_pYellowPages->GetScreen() : nullptr;
}

// The clear colour takes the low 24 bits; written only when it differs.
void SetClearColor(CColor const& a_Color)
{
    CScreen* pScreen = Screen();
    CColor const color{a_Color.r, a_Color.g, a_Color.b, 0};
    if (pScreen && !(pScreen->m_ClearColor == color))
    {
        pScreen->m_ClearColor = color;
    }
}

uint8_t BlendByte(uint8_t a_u8Target, uint8_t a_u8Current, float a_fProgress)
{
    // Weighted mean rounded down: target 200, current 100 and progress 0.25 give 50 + 75 = 125.
    // The progress must lie within 0 to 1 for the result to fit a byte; Update switches to the
    // whole preset once it reaches 1.
    return uint8_t(std::floor(float(a_u8Target) * a_fProgress + float(a_u8Current) * (1.0f - a_fProgress)));
}

// A blend runs over a time whose rate is a finite number above 0: an
// infinite time would never end it, and a time so short that its rate
// overflows would turn the progress into NaN on a frame of no step, which
// stops the blend for good half-way. Those are made at once.
bool IsBlendTime(float a_fTime)
{
    // A time of 2 gives a rate of 0.5 and passes. An infinite time gives rate 0, and 1e-39 gives a
    // rate beyond the float range; both fail, as do zero, negative and NaN times.
    float const fRate = 1.0f / a_fTime;
    return a_fTime > 0.0f && fRate > 0.0f && std::isfinite(fRate);
}

CColor BlendColor(CColor const& a_Target, CColor const& a_Current, float a_fProgress)
{
    return {BlendByte(a_Target.r, a_Current.r, a_fProgress), BlendByte(a_Target.g, a_Current.g, a_fProgress),
            BlendByte(a_Target.b, a_Current.b, a_fProgress), BlendByte(a_Target.a, a_Current.a, a_fProgress)};
}
}  // namespace

CKHkWeatherCenter::~CKHkWeatherCenter()
{
    // The blocks belong to the shared list and must go back to it. Of the presets, only the array
    // of pointers is released here, not the objects.
    ClearRequests();
    delete[] m_ppPresets;
}

void CKHkWeatherCenter::Destroy()
{
    for (uint8_t i = 0; m_ppPresets && i < m_u8PresetCount; ++i)
    {
        // Entries need no null test: Load sets the count only after each reference has been read
        // as a required one. The presets must be destroyed before FreePresets drops the pointers
        // to them.
        m_ppPresets[i]->Destroy();
    }
    FreePresets();
    IKHook::Destroy();
}

void CKHkWeatherCenter::FreePresets()
{
    delete[] m_ppPresets;
    m_ppPresets = nullptr;
    // With the count at 0, the index checks in the preset methods turn down any index until a new
    // record is loaded.
    m_u8PresetCount = 0;
}

// ---- Requests ------------------------------------------------------------------------

bool CKHkWeatherCenter::PushRequest(uint8_t a_u8Preset, IKSerializable const* a_pRequester)
{
    // The new request becomes the head of the list, so the head is the newest one and the tail is
    // the default. If no block can be had, the stack is left as it was.
    auto* pRequest = static_cast<SRequest*>(RequestList().Allocate());
    if (!pRequest)
    {
        return false;
    }
    *pRequest = {a_u8Preset, a_pRequester, m_pRequests};
    m_pRequests = pRequest;
    return true;
}

void CKHkWeatherCenter::ClearRequests()
{
    while (m_pRequests)
    {
        // The link is read before the block is freed, since the block's contents can't be relied
        // on afterwards.
        SRequest* const pNext = m_pRequests->m_pNext;
        RequestList().Free(m_pRequests);
        m_pRequests = pNext;
    }
}

bool CKHkWeatherCenter::ResetRequests(uint8_t a_u8Bottom)
{
    // The bottom request carries the centre itself as requester. If the push fails the stack is
    // left empty, which is why the methods that walk it first test m_pRequests.
    ClearRequests();
    return PushRequest(a_u8Bottom, this);
}

uint8_t CKHkWeatherCenter::BottomPreset() const
{
    SRequest const* pRequest = m_pRequests;
    while (pRequest && pRequest->m_pNext)
    {
        pRequest = pRequest->m_pNext;
    }
    // An empty stack answers with preset 0.
    return pRequest ? pRequest->m_u8Preset : 0;
}

// ---- Record ----------------------------------------------------------------------------

int CKHkWeatherCenter::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (!IKHook::Load(a_pFile, a_eType))
    {
        return 0;
    }
    // Passes other than the level one have nothing to read beyond the base class's part.
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    // A second load would otherwise leak the earlier array. It also puts the count at 0, so a load
    // that fails part-way leaves no usable index.
    FreePresets();
    uint8_t u8Count = 0;
    // The reads follow the order of the record. A count of 0 is refused because preset 0 is used
    // as the first current preset and bottom request; the count is also checked against the file
    // before the array is allocated.
    if (!KReadTypedReference(a_pFile, m_pSkyNode, CSGLeaf::c_uIdent) ||
        !KReadTypedReference(a_pFile, m_pSkyLayerNode, CSGLeaf::c_uIdent) ||
        !KReadTypedReference(a_pFile, m_pSwitchableNode, CSGLeaf::c_uIdent) ||
        !KReadReferenceOfKind(a_pFile, m_pCloudsNode, CCloudsNodeFx::c_uIdent, true) ||
        !KFileReadExact(a_pFile, &u8Count, 1) || u8Count == 0 || !KReferencesFit(a_pFile, u8Count))
    {
        return 0;
    }
    m_ppPresets = new (std::nothrow) CKWeatherPreset*[u8Count]();
    if (!m_ppPresets)
    {
        return 0;
    }
    // Every preset change reads the preset it names: none may be missing.
    for (uint8_t i = 0; i < u8Count; ++i)
    {
        if (!KReadReferenceOfKind(a_pFile, m_ppPresets[i], CKWeatherPreset::c_uIdent, true))
        {
            FreePresets();
            return 0;
        }
    }
    // Set only now that the array is full, and before the next test, which needs it to check the
    // default index: with 3 presets, 0 to 2 are accepted.
    m_u8PresetCount = u8Count;
    if (!KReadReferenceOfKind(a_pFile, m_pWorkingPreset, CKWeatherPreset::c_uIdent, true) ||
        !KFileReadExact(a_pFile, &m_u8DefaultPreset, 1) || m_u8DefaultPreset >= m_u8PresetCount ||
        !ResetRequests(0))
    {
        FreePresets();
        return 0;
    }
    m_u8CurrentPreset = m_u8TargetPreset = 0;
    m_fBlendRate = 1.0f;
    // A progress of 1 means no blend is running, so Update leaves the working preset's colours
    // alone.
    m_fBlendProgress = 1.0f;
    return 1;
}

int CKHkWeatherCenter::PostLoad(ESerializationType a_eType)
{
    if (!IKHook::PostLoad(a_eType))
    {
        return 0;
    }
    // Preset 0 matches the bottom request pushed by Load; the record's default preset comes in
    // with SetDefaultState.
    SetCurrentPreset(0);
    return 1;
}

void CKHkWeatherCenter::SetDefaultState(bool)
{
    if (m_pCloudsNode)
    {
        // SetCurrentPreset below has the last word: it switches the clouds off again if the
        // default preset lacks the clouds bit.
        m_pCloudsNode->ActivateClouds(true);
    }
    ResetRequests(m_u8DefaultPreset);
    SetCurrentPreset(m_u8DefaultPreset);
}

void CKHkWeatherCenter::Stop()
{
    if (m_pCloudsNode)
    {
        m_pCloudsNode->ActivateClouds(false);
    }
    // A preset without sky puts its sky colour in the screen's clear colour, so the display's own
    // background is restored on stopping.
    PutBackgroundColor();
}

void CKHkWeatherCenter::PutBackgroundColor()
{
    CScreen const* pScreen = Screen();
    if (pScreen && pScreen->m_pDisplayParams)
    {
        SetClearColor(pScreen->m_pDisplayParams->m_BackgroundColor);
    }
}

// ---- Messages and accessor --------------------------------------------------------

unsigned CKHkWeatherCenter::MessageProc(unsigned short a_usMessage, void* a_pData)
{
    // Returns 1 for a message not handled here or sent without data, and 0 for one that was
    // handled, even if it changed nothing.
    if ((a_usMessage != c_usPauseClouds && a_usMessage != c_usSetDefaultPreset) || !a_pData)
    {
        return 1;
    }
    uint8_t const u8Value = *static_cast<uint8_t const*>(a_pData);
    if (a_usMessage == c_usPauseClouds)
    {
        // A non-zero byte asks for a pause. The node is called only when the state really changes,
        // so repeating a message has no effect.
        if (m_pCloudsNode && (u8Value != 0) != IsWeatherCenterInPause())
        {
            m_pCloudsNode->ActivateClouds(u8Value == 0);
        }
        return 0;
    }
    if (u8Value < m_u8PresetCount && m_pRequests)
    {
        SRequest* pBottom = m_pRequests;
        while (pBottom->m_pNext)
        {
            pBottom = pBottom->m_pNext;
        }
        // Only the bottom request changes, not m_u8DefaultPreset. With preset 2 requested over 0,
        // a message naming 1 leaves 2 on screen, and 1 appears once that request is stopped.
        pBottom->m_u8Preset = u8Value;
        if (u8Value == m_pRequests->m_u8Preset)
        {
            SetCurrentPreset(u8Value);
        }
    }
    return 0;
}

int CKHkWeatherCenter::GetInfo(IKInfo* a_pInfo, EGetInfoRequestType a_eType)
{
    if (CKAccessorPointerInfoData* pInfo = CKAccessorPointerInfoData::Of(a_pInfo, a_eType))
    {
        if (pInfo->m_u32AccessorId == c_u32AccessorInPause)
        {
            pInfo->Offer<&CKHkWeatherCenter::IsWeatherCenterInPause>();
            return 0;
        }
    }
    return 1;
}

bool CKHkWeatherCenter::IsWeatherCenterInPause() const
{
    // A centre without a clouds node counts as paused.
    return !m_pCloudsNode || !(m_pCloudsNode->m_ui8Flags & CCloudsNodeFx::c_u8FlagOn);
}

// ---- Preset changes -----------------------------------------------------------------

void CKHkWeatherCenter::StartBlend(uint8_t a_u8Target, float a_fTime)
{
    // Callers must have checked the index, the time with IsBlendTime, and the clouds node. The
    // current preset is left alone, as Update needs it as the blend's starting point until the
    // end.
    m_u8TargetPreset = a_u8Target;
    m_fBlendProgress = 0.0f;
    m_fBlendRate = 1.0f / a_fTime;
    m_pCloudsNode->ChangePreset(&m_ppPresets[a_u8Target]->m_CloudsPreset, a_fTime);
}

void CKHkWeatherCenter::ExtChangePreset(uint8_t a_u8Preset, float a_fTime, IKSerializable const* a_pRequester)
{
    // The index is tested first so that a bad one leaves no request behind. When the push fails
    // the weather stays as it is, keeping the screen in step with the stack.
    if (a_u8Preset >= m_u8PresetCount || !PushRequest(a_u8Preset, a_pRequester))
    {
        return;
    }
    // A preset without clouds is set at once, whatever the time asked for.
    if (IsBlendTime(a_fTime) && (m_ppPresets[a_u8Preset]->m_u8Flags & CKWeatherPreset::eFlagClouds) && m_pCloudsNode)
    {
        m_pCloudsNode->ActivateClouds(true);
        StartBlend(a_u8Preset, a_fTime);
    }
    else
    {
        SetCurrentPreset(a_u8Preset);
    }
}

void CKHkWeatherCenter::ExtStopPreset(uint8_t a_u8Preset, float a_fTime, IKSerializable const* a_pRequester)
{
    if (a_u8Preset >= m_u8PresetCount || (a_u8Preset == 0 && a_pRequester == this) || !m_pRequests)
    {
        return;
    }
    // The bottom request stays whoever asks: the stack is never left empty.
    SRequest* const pTop = m_pRequests;
    // Requester and preset must both match, so one requester can hold several presets and stop
    // them separately.
    if (pTop->m_pRequester == a_pRequester && pTop->m_u8Preset == a_u8Preset)
    {
        if (!pTop->m_pNext)
        {
            return;
        }
        m_pRequests = pTop->m_pNext;
        RequestList().Free(pTop);
        // Read after the unlinking: this is the request that was underneath, now the newest one
        // left.
        uint8_t const u8Shown = m_pRequests->m_u8Preset;
        if (IsBlendTime(a_fTime) && m_pCloudsNode)
        {
            // Stopping blends whatever the preset's clouds bit, and does not switch the clouds on.
            StartBlend(u8Shown, a_fTime);
        }
        else
        {
            SetCurrentPreset(u8Shown);
        }
        return;
    }
    // Walks the links rather than the requests, so removal is a single write. It stops before the
    // last request: with 3, 2, 0 stacked, 2 can be removed but 0 can't. The top is unchanged, so
    // nothing on screen has to move.
    for (SRequest** ppLink = &pTop->m_pNext; *ppLink && (*ppLink)->m_pNext; ppLink = &(*ppLink)->m_pNext)
    {
        SRequest* const pRequest = *ppLink;
        if (pRequest->m_pRequester == a_pRequester && pRequest->m_u8Preset == a_u8Preset)
        {
            *ppLink = pRequest->m_pNext;
            RequestList().Free(pRequest);
            return;
        }
    }
}

void CKHkWeatherCenter::ExtReplaceDefaultPreset(CKWeatherPreset* a_pPreset)
{
    if (!m_pRequests)
    {
        return;
    }
    uint8_t u8Index = 0;
    // The index is lowered inside the test, so 3 presets are tried as 2, 1, 0 without the unsigned
    // counter wrapping in the body. A preset that is not in the array falls back to index 0.
    for (uint8_t i = m_u8PresetCount; m_ppPresets && i-- > 0;)
    {
        if (m_ppPresets[i] == a_pPreset)
        {
            u8Index = i;
            break;
        }
    }
    SRequest* pBottom = m_pRequests;
    while (pBottom->m_pNext)
    {
        pBottom = pBottom->m_pNext;
    }
    pBottom->m_u8Preset = u8Index;
    // The screen is refreshed only if the top request shows the preset given; under another
    // request the new default waits its turn.
    if (a_pPreset && m_pRequests->m_u8Preset < m_u8PresetCount && m_ppPresets[m_pRequests->m_u8Preset] == a_pPreset)
    {
        SetCurrentPreset(u8Index);
    }
}

void CKHkWeatherCenter::SetCurrentPreset(uint8_t a_u8Preset)
{
    if (a_u8Preset >= m_u8PresetCount || !m_pWorkingPreset)
    {
        return;
    }
    // Making both indices equal and the progress 1 also ends any blend that was under way.
    m_u8CurrentPreset = m_u8TargetPreset = a_u8Preset;
    m_fBlendProgress = 1.0f;
    // The preset is copied into the working one, so a blend can change the colours there without
    // altering the loaded preset.
    CKWeatherPreset const& preset = *m_ppPresets[a_u8Preset];
    *m_pWorkingPreset = preset;
    m_pWorkingPreset->m_fScrollU = preset.m_fScrollU;
    m_pWorkingPreset->m_fScrollV = preset.m_fScrollV;
    if (m_pCloudsNode)
    {
        if (preset.m_u8Flags & CKWeatherPreset::eFlagClouds)
        {
            m_pCloudsNode->ActivateClouds(true);
            m_pCloudsNode->SetPreset(&preset.m_CloudsPreset);
        }
        else
        {
            m_pCloudsNode->ActivateClouds(false);
        }
    }
    uint8_t const u8Flags = m_pWorkingPreset->m_u8Flags;
    SetHidden(m_pSkyLayerNode, (u8Flags & CKWeatherPreset::eFlagNoSkyLayer) != 0);
    if (m_pSkyNode)
    {
        SetHidden(m_pSkyNode, (u8Flags & CKWeatherPreset::eFlagNoSky) != 0);
        // With the sky shown again, the clear colour goes back to the display's background;
        // without it, UpdateSky supplies the sky colour each frame.
        if (!(u8Flags & CKWeatherPreset::eFlagNoSky))
        {
            PutBackgroundColor();
        }
    }
    SetHidden(m_pSwitchableNode, (u8Flags & CKWeatherPreset::eFlagHideSwitchable) != 0);
}

// ---- Frame ----------------------------------------------------------------------------------

void CKHkWeatherCenter::Update(IKTime* a_pTime)
{
    float const fDelta = a_pTime ? a_pTime->GetDelta(IKTime::eGame) : 0.0f;
    if (m_fBlendProgress < 1.0f && m_pWorkingPreset && m_u8TargetPreset < m_u8PresetCount &&
        m_u8CurrentPreset < m_u8PresetCount)
    {
        // A blend of 2 seconds has rate 0.5, so a frame of 0.1 adds 0.05. Until the end only the
        // two sky colours move; the flags and scroll speeds stay those of the old preset and
        // change together in SetCurrentPreset.
        m_fBlendProgress += m_fBlendRate * fDelta;
        if (m_fBlendProgress >= 1.0f)
        {
            SetCurrentPreset(m_u8TargetPreset);
        }
        else
        {
            // From the preset last set in full, not from the colours on screen.
            CKWeatherPreset const& target = *m_ppPresets[m_u8TargetPreset];
            CKWeatherPreset const& current = *m_ppPresets[m_u8CurrentPreset];
            m_pWorkingPreset->m_SkyColor = BlendColor(target.m_SkyColor, current.m_SkyColor, m_fBlendProgress);
            m_pWorkingPreset->m_SkyLayerColor =
                BlendColor(target.m_SkyLayerColor, current.m_SkyLayerColor, m_fBlendProgress);
        }
    }
    UpdateSky(a_pTime);
}

void CKHkWeatherCenter::UpdateSky(IKTime* a_pTime)
{
    if (!m_pWorkingPreset)
    {
        return;
    }
    float const fDelta = a_pTime ? a_pTime->GetDelta(IKTime::eGame) : 0.0f;
    uint8_t const u8Flags = m_pWorkingPreset->m_u8Flags;
    if (m_pSkyLayerNode && !(u8Flags & CKWeatherPreset::eFlagNoSkyLayer))
    {
        // Only the layer's first geometry is coloured and scrolled, while the sky below has its
        // whole list coloured.
        if (CGeometry* pGeometry = FirstGeometry(m_pSkyLayerNode))
        {
            SetGeometryColor(pGeometry, m_pWorkingPreset->m_SkyLayerColor);
            CMatrix34* pMatrix = pGeometry->m_pMaterial ? pGeometry->m_pMaterial->GetFirstPassTransformMatrix() : nullptr;
            if (pMatrix)
            {
                // Scroll speeds are per unit of game time: 0.5 over a step of 0.1 moves the
                // texture by 0.05, and a null time moves nothing.
                pMatrix->pos.x += m_pWorkingPreset->m_fScrollU * fDelta;
                pMatrix->pos.y += m_pWorkingPreset->m_fScrollV * fDelta;
                // The matrix now holds a translation, so it may no longer be marked as the
                // identity.
                pMatrix->flags &= ~c_u32MatrixIdentity;
            }
        }
    }
    if (m_pSkyNode)
    {
        if (!(u8Flags & CKWeatherPreset::eFlagNoSky))
        {
            for (CGeometry* pGeometry = FirstGeometry(m_pSkyNode); pGeometry; pGeometry = pGeometry->m_pNext)
            {
                SetGeometryColor(pGeometry, m_pWorkingPreset->m_SkyColor);
            }
        }
        else
        {
            // With the sky hidden, its colour fills the screen as the clear colour, and so follows
            // a blend too.
            SetClearColor(m_pWorkingPreset->m_SkyColor);
        }
    }
}
