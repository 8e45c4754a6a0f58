// The hero group: level data, leaders and followers, leader changes, the
// pad's switch and the places around the leaders.
#include "Commun/K/KHero/IKGrpHero.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "Commun/K/Tools/KTools.h"
#include "K/KBasic/KReference.h"
#include "K/KBasic/KVector3Ops.h"
#include "K/KCore/CKSrvCamera.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKFile.h"
#include "K/KCore/qIZ4HudCallback.h"
#include "K/KModules/KGL/SceneGraph/CSGBranch.h"
#include "K/KModules/KGL/SceneGraph/CSGLeaf.h"
#include "K/KModules/KIL/CKInput.h"
#include "K/KModules/KSL/CKSoundManager.h"
#include "K/KServices/KServiceDetect/CKDetectors.h"
#include "K/KServices/KServiceDetect/CKSrvDetect.h"
#include "K/KServices/KServicePathFinding/CKSrvPathFinding.h"
#include "K/KServices/KServicePathFinding/PFGraph/CKPFGraphNode.h"

namespace
{
constexpr float c_fGroupPi = 3.14159265358979f;
constexpr float c_fCameraAxisTolerance = 0.02f;
constexpr uint32_t c_u32PlacementCharacter = 0x401;
constexpr uint8_t c_u8SwitchAction = 6;  // the common switch action

// The loaded parameters after the virtual movable, as stored.
struct SGroupParameters
{
    float m_fSmoothSwitchDistance;
    float m_fSwitchTime;
    float m_fPlacementRadius;
    float m_fKeepingMargin;
    float m_fMaxHeightDifference;
    uint16_t m_u16ViewAngle;
    uint16_t m_u16ForbiddenGroundTypes;
    uint8_t m_u8PlacesPerLeader;
};
// The stored block has no padding: 20 bytes of floats, two 16-bit words and one byte make 25. The
// struct itself is normally padded to 28, so Load and Save move the pieces at offsets 0, 20, 22
// and 24 instead of copying it whole.
constexpr unsigned c_uParametersSize = 5 * 4 + 2 + 2 + 1;

// Frees the table only, not the heroes its entries may point to. Nulling the pointer lets cleanup
// run twice, as when Destroy is followed by the destructor.
template <class T>
void FreeGroupArray(T*& a_rp)
{
    delete[] a_rp;
    a_rp = nullptr;
}

CKListener* Listener()
{
    CKSoundManager* pSound = g_pYellowPages ? g_pYellowPages->GetSoundModule() : nullptr;
    return pSound ? pSound->GetListener() : nullptr;
}

// Untaken before taken, each by ascending score; equal ones keep their order.
bool PlaceBefore(IKGrpHero::SPlace const& a, IKGrpHero::SPlace const& b)
{
    if ((a.m_u8Taken != 0) != (b.m_u8Taken != 0))
    {
        return !a.m_u8Taken;
    }
    return a.m_fScore < b.m_fScore;
}

// The lists sorted here hold a few heroes or places: an in-place insertion
// sort keeps the frame free of the temporary buffer a library stable sort
// asks for.
template <class T, class TLess>
void GrpHeroStableSort(T* a_pFirst, T* a_pLast, TLess a_fnLess)
{
    for (T* p = a_pFirst + 1; p < a_pLast; ++p)
    {
        T oValue = *p;
        T* q = p;
        // An element moves only past strictly greater ones, so equal ones keep their order: scores
        // 0.5, 0.2, 0.5 become 0.2 and then the two 0.5 as they stood.
        for (; q > a_pFirst && a_fnLess(oValue, *(q - 1)); --q)
        {
            *q = *(q - 1);
        }
        *q = oValue;
    }
}
}  // namespace

IKGrpHero::IKGrpHero() = default;

IKGrpHero::~IKGrpHero()
{
    FreeMemory();
    FreeGroupArray(m_ppHeros);
}

// Level data holds the stored byte, the hero count, the hero references, the virtual movable's
// reference and the 25 parameter bytes. Save writes the same sequence, so the two must change
// together. Other serialization types end after the base class.
int IKGrpHero::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (IKGroup<IKHkHero>::Load(a_pFile, a_eType) != 1)
    {
        return 0;
    }
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    FreeGroupArray(m_ppHeros);
    m_u8HeroCount = 0;
    uint8_t au8Head[2] = {};
    // The one added to the count is the virtual movable's reference behind the hero table: four
    // heroes ask for five references.
    if (!KFileReadExact(a_pFile, au8Head, 2) || !KReferencesFit(a_pFile, uint64_t(au8Head[1]) + 1))
    {
        return 0;
    }
    m_u8StoredValue = au8Head[0];
    if (au8Head[1])
    {
        m_ppHeros = new (std::nothrow) IKHkHero*[au8Head[1]]();
        if (!m_ppHeros)
        {
            return 0;
        }
    }
    // Set only once the table exists, so a loop up to m_u8HeroCount never meets a null table.
    m_u8HeroCount = au8Head[1];
    bool bOk = true;
    for (uint8_t i = 0; bOk && i < m_u8HeroCount; ++i)
    {
        bOk = KReadTypedReference(a_pFile, m_ppHeros[i], IKHkHero::c_uIdent);
    }
    uint8_t au8Parameters[c_uParametersSize];
    bOk = bOk && KReadTypedReference(a_pFile, m_pVirtualMovable, CSGLeaf::c_uIdent) &&
          KFileReadExact(a_pFile, au8Parameters, c_uParametersSize);
    // A failed read drops the table, its count and the movable together, so no half-read table
    // stays behind. The parameter members are assigned only after this point and keep their former
    // values.
    if (!bOk)
    {
        FreeGroupArray(m_ppHeros);
        m_u8HeroCount = 0;
        m_pVirtualMovable = nullptr;
        return 0;
    }
    SGroupParameters p;
    std::memcpy(&p, au8Parameters, 20);
    std::memcpy(&p.m_u16ViewAngle, au8Parameters + 20, 2);
    std::memcpy(&p.m_u16ForbiddenGroundTypes, au8Parameters + 22, 2);
    p.m_u8PlacesPerLeader = au8Parameters[24];
    m_fCameraSmoothSwitchDistance = p.m_fSmoothSwitchDistance;
    m_fCameraSwitchTime = p.m_fSwitchTime;
    m_fLoadedPlacementRadius = p.m_fPlacementRadius;
    m_fPlaceKeepingMargin = p.m_fKeepingMargin;
    m_fMaxPlaceHeightDifference = p.m_fMaxHeightDifference;
    m_u16LeaderViewAngle = p.m_u16ViewAngle;
    m_u16ForbiddenGroundTypes = p.m_u16ForbiddenGroundTypes;
    m_u8PlacesPerLeader = p.m_u8PlacesPerLeader;
    return 1;
}

int IKGrpHero::Save(IKFile* a_pFile, ESerializationType a_eType)
{
    if (IKGroup<IKHkHero>::Save(a_pFile, a_eType) != 1)
    {
        return 0;
    }
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    uint8_t const au8Head[2] = {m_u8StoredValue, GetChildNumberOfHeros()};
    bool bOk = a_pFile->Write(au8Head, 2) == 2;
    for (uint8_t i = 0; bOk && i < au8Head[1]; ++i)
    {
        bOk = KWriteReference(a_pFile, ExtGetHero(i));
    }
    uint8_t au8Parameters[c_uParametersSize];
    // The loaded radius is written, not m_fPlacementRadius, which is the working value
    // InitializeDatas sets back from it.
    float const af[5] = {m_fCameraSmoothSwitchDistance, m_fCameraSwitchTime, m_fLoadedPlacementRadius,
                         m_fPlaceKeepingMargin, m_fMaxPlaceHeightDifference};
    std::memcpy(au8Parameters, af, 20);
    std::memcpy(au8Parameters + 20, &m_u16LeaderViewAngle, 2);
    std::memcpy(au8Parameters + 22, &m_u16ForbiddenGroundTypes, 2);
    au8Parameters[24] = m_u8PlacesPerLeader;
    bOk = bOk && KWriteReference(a_pFile, m_pVirtualMovable) &&
          a_pFile->Write(au8Parameters, c_uParametersSize) == c_uParametersSize;
    return bOk ? 1 : 0;
}

int IKGrpHero::PostLoad(ESerializationType a_eType)
{
    if (IKGroup<IKHkHero>::PostLoad(a_eType) != 1)
    {
        return 0;
    }
    // The hero table and the places come with level data: the lists and
    // places are sized once they have been read (the game file carries none).
    if (a_eType == eSerializationGame || a_eType == eSerializationLevel)
    {
        FirstTimeInitializeDatas();
    }
    return 1;
}

int IKGrpHero::RecursiveRegistration(ESerializationType a_eType)
{
    int const iResult = IKGroup<IKHkHero>::RecursiveRegistration(a_eType);
    // The virtual movable belongs to the level, so it is left out for the active player, the save
    // slots and the options. The result is the base class's alone.
    if (a_eType != eSerializationActivePlayer && a_eType != eSerializationSaveSlots &&
        a_eType != eSerializationOptions)
    {
        RecursiveRegisterObject(a_eType, m_pVirtualMovable);
    }
    return iResult;
}

// Leaves m_ppHeros and m_u8HeroCount alone, because FirstTimeInitializeDatas calls this and then
// sizes the new arrays from the loaded count. With the player count at zero, PlacesOfPlayer
// answers null for every player.
void IKGrpHero::FreeMemory()
{
    FreeGroupArray(m_ppLeaders);
    FreeGroupArray(m_ppTrackers);
    FreeGroupArray(m_ppLeadersAndTrackers);
    FreeGroupArray(m_pPlaceGrounds);
    FreeGroupArray(m_pPlaces);
    FreeGroupArray(m_pExtraPlaces);
    FreeGroupArray(m_pu8Choices);
    m_u8LeaderCount = 0;
    m_u8TrackerCount = 0;
    m_u8PlayerCount = 0;
}

void IKGrpHero::Destroy()
{
    FreeMemory();
    FreeGroupArray(m_ppHeros);
    m_u8HeroCount = 0;
    IKGroup<IKHkHero>::Destroy();
}

// Sizes the working arrays from the hero count, the player count and the places per leader, so it
// has to run after Load has set them. A repeated call replaces the arrays. The child hook at the
// end runs even when an allocation failed.
void IKGrpHero::FirstTimeInitializeDatas()
{
    m_pInputDico = nullptr;
    if (CKInput* pInput = g_pYellowPages ? g_pYellowPages->GetInputModule() : nullptr)
    {
        int const iDico = GetChildInputName() ? pInput->GetInputDicoIndex(GetChildInputName()) : -1;
        m_pInputDico = iDico >= 0 ? pInput->GetInputDico(uint8_t(iDico), 0) : nullptr;
    }
    FreeMemory();
    uint8_t const u8Players = GetChildNumberOfPlayers();
    unsigned const uPlaces = unsigned(u8Players) * m_u8PlacesPerLeader;
    // The lists have one element more than they can list, for the null that ends them.
    // ComputePosAroundLeads walks m_ppLeaders up to that null and uses no count.
    m_ppLeaders = new (std::nothrow) IKHkHero*[u8Players + 1u]();
    m_ppTrackers = new (std::nothrow) IKHkHero*[m_u8HeroCount + 1u]();
    m_ppLeadersAndTrackers = new (std::nothrow) IKHkHero*[m_u8HeroCount + 1u]();
    // Each player owns one block of places: two players with 6 places each need 12, and player 1's
    // block starts at element 6. A size of zero is raised to 1 because InitializeDatas resets at
    // least one element.
    m_pPlaceGrounds = new (std::nothrow) CGroundContactDatasInOut[uPlaces ? uPlaces : 1];
    m_pPlaces = new (std::nothrow) SPlace[uPlaces ? uPlaces : 1];
    m_pExtraPlaces = new (std::nothrow) SPlace[m_u8HeroCount ? m_u8HeroCount : 1];
    m_pu8Choices = new (std::nothrow) uint8_t[m_u8HeroCount ? m_u8HeroCount : 1];
    // All the arrays exist or none does. Later code relies on this: PlaceAroundLeader uses
    // m_pPlaceGrounds after only m_pPlaces has been tested.
    if (!m_ppLeaders || !m_ppTrackers || !m_ppLeadersAndTrackers || !m_pPlaceGrounds || !m_pPlaces ||
        !m_pExtraPlaces || !m_pu8Choices)
    {
        FreeMemory();
    }
    else
    {
        m_u8PlayerCount = u8Players;
        std::fill(m_pu8Choices, m_pu8Choices + (m_u8HeroCount ? m_u8HeroCount : 1), c_u8NoPlace);
    }
    ChildFirstTimeInitializeDatas();
}

void IKGrpHero::InitializeDatas()
{
    // This list is the whole hero table in table order, null entries included, and is not split by
    // role. Its extra element takes the closing null.
    if (m_ppLeadersAndTrackers)
    {
        std::copy(m_ppHeros, m_ppHeros + m_u8HeroCount, m_ppLeadersAndTrackers);
        m_ppLeadersAndTrackers[m_u8HeroCount] = nullptr;
    }
    m_u8LeaderCount = 0;
    m_u8TrackerCount = 0;
    if (m_pPlaceGrounds)
    {
        std::fill(m_pPlaceGrounds, m_pPlaceGrounds + std::max(1u, unsigned(m_u8PlayerCount) * m_u8PlacesPerLeader),
                  CGroundContactDatasInOut());
    }
    if (m_pu8Choices)
    {
        std::fill(m_pu8Choices, m_pu8Choices + std::max<unsigned>(1u, m_u8HeroCount), c_u8NoPlace);
    }
    m_fPlacementRadius = m_fLoadedPlacementRadius;
    m_vCameraAxis = CVector3();
    m_u8CurrentLeader = 0;
    m_u8SelectedFollower = 0;
    m_u32GroupFlags = 0;
    // The listener takes its position from the virtual movable, so hanging that leaf under another
    // leader's node brings the listener along.
    if (CKListener* pListener = Listener())
    {
        pListener->AttachToObjectForPosition(m_pVirtualMovable);
    }
}

void IKGrpHero::Start()
{
    if (CKListener* pListener = Listener())
    {
        pListener->SetCamera(true);
    }
}

void IKGrpHero::Restart()
{
    UpdateLeadersAndTrackersLists();
    InitializeDatas();
}

// The lists come first because the places are computed for the leaders listed there. The pad comes
// last, so after a switch the places are those of the former leader until the next update. The
// rings are rebuilt each time, which also releases the places that GetBestFreePosAroundLead has
// handed out.
void IKGrpHero::Update(IKTime*)
{
    UpdateLeadersAndTrackersLists();
    ComputePosAroundLeads();
    TransformLeaderPadActions();
}

// Splits the hero table into followers and leaders. m_u8LeaderCount counts every leader, while
// m_ppLeaders takes only the first one found for each player index, so the count can exceed the
// list.
void IKGrpHero::UpdateLeadersAndTrackersLists()
{
    m_u8LeaderCount = 0;
    m_u8TrackerCount = 0;
    if (!m_ppLeaders || !m_ppTrackers)
    {
        return;
    }
    uint8_t u8Listed = 0;
    for (uint8_t i = 0; i < m_u8HeroCount; ++i)
    {
        IKHkHero* pHero = m_ppHeros[i];
        if (!pHero)
        {
            continue;
        }
        if (!pHero->IsLeader())
        {
            m_ppTrackers[m_u8TrackerCount++] = pHero;
            continue;
        }
        ++m_u8LeaderCount;
        bool const bPlayerListed = std::any_of(m_ppLeaders, m_ppLeaders + u8Listed, [pHero](IKHkHero* p) {
            return p->m_u8PlayerIndex == pHero->m_u8PlayerIndex;
        });
        // With two players and leaders of player indices 1, 0, 1 in table order, the third is
        // counted but not listed, and the sort below leaves 0, 1. The limit on u8Listed keeps the
        // closing null inside the array.
        if (u8Listed < m_u8PlayerCount && !bPlayerListed)
        {
            m_ppLeaders[u8Listed++] = pHero;
        }
    }
    m_ppLeaders[u8Listed] = nullptr;
    m_ppTrackers[m_u8TrackerCount] = nullptr;
    GrpHeroStableSort(m_ppLeaders, m_ppLeaders + u8Listed,
                      [](IKHkHero* a, IKHkHero* b) { return a->m_u8PlayerIndex < b->m_u8PlayerIndex; });
}

// The high byte picks the message family and the low byte the hero message: 0x0C02 goes on as
// number 2.
unsigned IKGrpHero::MessageProc(unsigned short a_u16Id, void* a_pData)
{
    if ((a_u16Id >> 8) != 0x0C)
    {
        return eMsgNotHandled;
    }
    return MessageProcHero(uint8_t(a_u16Id), a_pData);
}

unsigned IKGrpHero::MessageProcHero(uint8_t a_u8Number, void* a_pData)
{
    // The index travels in the pointer's value; it is never dereferenced.
    uint8_t const u8Index = uint8_t(reinterpret_cast<uintptr_t>(a_pData));
    IKHkHero* pHero = ExtGetHero(u8Index);
    switch (a_u8Number)
    {
        // Selects the leader that messages 2 to 5 act on, so it has to be sent before them.
        case 0:
            if (!pHero || !pHero->IsLeader())
            {
                return eMsgRefused;
            }
            m_u8CurrentLeader = u8Index;
            return eMsgDone;
        case 1:
            if (!pHero || pHero->IsLeader())
            {
                return eMsgRefused;
            }
            m_u8SelectedFollower = u8Index;
            return eMsgDone;
        case 2:
        case 3:
        case 4:
            // All three hand the lead from the selected leader to the given hero and move the
            // camera; only number 3 forces the smooth camera move, whatever the distance.
            if (!pHero)
            {
                return eMsgRefused;
            }
            ChangeLeader(m_u8CurrentLeader, u8Index, true, a_u8Number == 3);
            m_u8CurrentLeader = u8Index;
            return eMsgDone;
        // Here the value is a player index, not a hero index, and it is given to the selected
        // leader. Without a selected hero the message still answers done.
        case 5:
        {
            IKHkHero* pLeader = ExtGetHero(m_u8CurrentLeader);
            if (u8Index >= GetChildNumberOfPlayers())
            {
                return eMsgRefused;
            }
            if (pLeader)
            {
                pLeader->m_u8PlayerIndex = u8Index;
            }
            return eMsgDone;
        }
        case 6:
            // Here the value is a flag: any non-zero one disables the manual switch.
            ExtSetManualSwitchDisabled(a_pData != nullptr);
            return eMsgDone;
        default:
            return eMsgNotHandled;
    }
}

// Hands a_u8Old's player and followers to a_u8New. Nothing changes while leader changes are locked
// or when either hero is missing. Both indices may name the same hero, which is then initialized
// only once.
void IKGrpHero::ChangeLeader(uint8_t a_u8Old, uint8_t a_u8New, bool a_bMoveCamera, bool a_bForceSmooth)
{
    IKHkHero* pOld = ExtGetHero(a_u8Old);
    IKHkHero* pNew = ExtGetHero(a_u8New);
    if ((m_u32GroupFlags & eGrpLeaderChangeLocked) || !pOld || !pNew)
    {
        return;
    }
    for (uint8_t i = 0; i < m_u8HeroCount; ++i)
    {
        IKHkHero* pHero = m_ppHeros[i];
        // A leader's own leader index names itself, so this also turns the old leader into a
        // follower. Going from hero 0 to hero 2, the leader indices 0, 0, 0, 3 become 2, 2, 2, 3.
        // The remembered places are dropped, so those heroes choose anew.
        if (pHero && pHero->m_u8LeaderIndex == a_u8Old)
        {
            pHero->m_u8LeaderIndex = a_u8New;
            if (m_pu8Choices)
            {
                m_pu8Choices[i] = c_u8NoPlace;
            }
        }
    }
    pNew->m_u8PlayerIndex = pOld->m_u8PlayerIndex;
    pNew->m_u8LeaderIndex = a_u8New;
    // Called once the player and leader indices of both heroes hold their new values, so each is
    // initialized in its new role.
    pOld->InitializeLeaderTracker();
    if (pNew != pOld)
    {
        pNew->InitializeLeaderTracker();
    }
    if (a_bMoveCamera)
    {
        ChangeCameraAndListenerTarget(pNew->GetSceneLeaf(), a_bForceSmooth);
    }
    // Refreshed before the child hook and the HUD callback, so both find the lists with the new
    // leader in them.
    UpdateLeadersAndTrackersLists();
    ChildChangeLeader(a_u8New);
    qCZ4HudBridge::GetHudCallback()->OnPlayerSwitch();
}

// Returns false only without a camera service; a target that is already set counts as success and
// starts no new move.
bool IKGrpHero::ChangeCameraAndListenerTarget(CSGLeaf* a_pLeaf, bool a_bForceSmooth)
{
    CKSrvCamera* pCamera = g_pYellowPages ? g_pYellowPages->GetServiceCamera() : nullptr;
    if (!pCamera)
    {
        return false;
    }
    CSGLeaf* pCurrent = pCamera->GetTarget();
    if (pCurrent == a_pLeaf)
    {
        return true;
    }
    bool bSmooth = false;
    if (pCurrent && a_pLeaf)
    {
        CVector3 const vGap = KVec::Sub(pCurrent->WorldMatrix().pos, a_pLeaf->WorldMatrix().pos);
        // With a switch distance of 10, a gap of 8 moves the camera over m_fCameraSwitchTime,
        // while a gap of 12 cuts with time 0 unless smoothness is forced. With no former or no new
        // target it is always a cut.
        bSmooth = a_bForceSmooth || KVec::Length(vGap) < m_fCameraSmoothSwitchDistance;
    }
    pCamera->SetTarget(a_pLeaf, bSmooth ? m_fCameraSwitchTime : 0.0f, true);
    return true;
}

void IKGrpHero::AttachVirtualMovableToLeader(IKHkHero* a_pHero)
{
    if (!a_pHero || !a_pHero->IsLeader() || !m_pVirtualMovable)
    {
        return;
    }
    // The leaf has a single parent, so it leaves the old one before it joins the new. If the
    // leader's scene leaf is not a branch, the movable stays without a parent.
    if (CSGBranch* pParent = m_pVirtualMovable->m_pParent)
    {
        pParent->DetachChild(m_pVirtualMovable);
    }
    if (auto* pNode = dynamic_cast<CSGBranch*>(a_pHero->GetSceneLeaf()))
    {
        pNode->AttachChild(m_pVirtualMovable);
    }
    CKSrvDetect* pDetect = g_pYellowPages ? g_pYellowPages->GetServiceDetect() : nullptr;
    for (uint32_t i = 0; pDetect && pDetect->m_ppMovables && i < pDetect->m_u32MovableCount; ++i)
    {
        CKDetectedMovable* pMovable = pDetect->m_ppMovables[i];
        if (pMovable && pMovable->m_u8Active && pMovable->m_pLeaf == m_pVirtualMovable)
        {
            // The detection record restarts at the new leader's position instead of keeping the
            // place where the movable was last recorded.
            pMovable->m_avRecorded[0] = a_pHero->m_vPosition;
        }
    }
}

// Looks for the next hero that may take the lead: not a leader already, able to become one, not
// barred by its control flags and accepted by the optional test. Returns its table index, or -1
// when none fits.
int32_t IKGrpHero::FindNextLeader(int32_t a_i32Start, FHeroTest a_pfTest)
{
    int32_t const n = m_u8HeroCount;
    if (n == 0)
    {
        return -1;
    }
    // The double modulo brings negative starts into range: with 4 heroes, -1 becomes 3. The search
    // then begins one behind the start and tries the start itself last, so from 2 the order is 3,
    // 0, 1, 2.
    int32_t const iStart = ((a_i32Start % n) + n) % n;
    for (int32_t i = 1; i <= n; ++i)
    {
        int32_t const iCandidate = (iStart + i) % n;
        IKHkHero* pHero = m_ppHeros[iCandidate];
        if (pHero && !pHero->IsLeader() && pHero->m_Abilities.m_u8CanBecomeLeader &&
            !(pHero->m_u32ControlFlags & IKHkHero::eCtrlCantBecomeLeader) && (!a_pfTest || (pHero->*a_pfTest)()))
        {
            return iCandidate;
        }
    }
    return -1;
}

void IKGrpHero::TransformLeaderPadActions()
{
    // The held-back flag costs exactly one update: it is cleared here and the pad is read again
    // the next time, unless the manual switch is disabled.
    if (m_u32GroupFlags & (eGrpManualSwitchDisabled | eGrpSwitchHeldBack))
    {
        m_u32GroupFlags &= ~eGrpSwitchHeldBack;
        return;
    }
    uint8_t const u8Action = GetChildInputCommonIndex(c_u8SwitchAction);
    for (uint8_t i = 0; i < m_u8HeroCount; ++i)
    {
        IKHkHero* pHero = m_ppHeros[i];
        // The action index is checked against the hero's own input count before the state is read.
        // Only the state 0xFF triggers a switch.
        if (!pHero || !pHero->IsLeader() || !pHero->m_pu8InputStates || u8Action >= pHero->m_u8InputCount ||
            pHero->m_pu8InputStates[u8Action] != 0xFF)
        {
            continue;
        }
        int32_t const i32Next = FindNextLeader(i);
        if (i32Next < 0)
        {
            continue;
        }
        // The order matters: the first message selects the hero whose pad asked as current leader,
        // and the second hands over from whichever leader is selected.
        MessageProc(0x0C00, reinterpret_cast<void*>(uintptr_t(i)));
        MessageProc(0x0C02, reinterpret_cast<void*>(uintptr_t(i32Next)));
        // pHero is still the former leader here. The top bit of its control flags decides whether
        // the next update skips the pad. The return allows one switch per update at most.
        m_u32GroupFlags = (pHero->m_u32ControlFlags & 0x80000000u) ? m_u32GroupFlags | eGrpSwitchHeldBack
                                                                   : m_u32GroupFlags & ~eGrpSwitchHeldBack;
        return;
    }
}

// Returns the first element of the player's block in m_pPlaces, for instance element 6 for player
// 1 with 6 places each, or null when the player index is out of range or there are no places.
IKGrpHero::SPlace* IKGrpHero::PlacesOfPlayer(uint8_t a_u8Player) const
{
    return m_pPlaces && a_u8Player < m_u8PlayerCount && m_u8PlacesPerLeader
               ? m_pPlaces + unsigned(a_u8Player) * m_u8PlacesPerLeader
               : nullptr;
}

bool IKGrpHero::PlaceOnGround(IKHkHero* a_pLeader, CGroundContactDatasInOut& a_rGround, CPFPoint& a_rPoint,
                              uint32_t a_u32Flags, float a_fRadius, bool a_bSameNode, uint8_t* a_pu8Raised) const
{
    CPFCharacter character;
    character.m_u32Word = a_u32Flags;
    character.m_fSize = a_fRadius;
    return a_pLeader->PutPosOnGroundIfPFAndGroundAreValid(a_rGround, a_rPoint, character, a_bSameNode, a_pu8Raised);
}

void IKGrpHero::ComputePosAroundLeads()
{
    if (!m_pPlaces || !m_ppLeaders || m_u8PlacesPerLeader == 0)
    {
        return;
    }
    float const fStep = 2.0f * c_fGroupPi / float(m_u8PlacesPerLeader);
    if (CKSrvCamera* pCamera = g_pYellowPages ? g_pYellowPages->GetServiceCamera() : nullptr)
    {
        CVector3 const& vAxis = pCamera->m_vCurrentAt;
        // The axis is taken over only when one component has moved by more than 0.02, so small
        // camera movements do not turn the rings and shift the followers' places.
        if (std::fabs(vAxis.x - m_vCameraAxis.x) > c_fCameraAxisTolerance ||
            std::fabs(vAxis.y - m_vCameraAxis.y) > c_fCameraAxisTolerance ||
            std::fabs(vAxis.z - m_vCameraAxis.z) > c_fCameraAxisTolerance)
        {
            m_vCameraAxis = vAxis;
        }
    }
    CVector3 vBase = KVec::Scale(m_vCameraAxis, -1.0f);
    // The ring starts opposite the camera axis, turned by half a step. With 8 places a step is 45
    // degrees, so the first and the last place lie 22.5 degrees to either side of that direction.
    TurnDirectionXZ(vBase, fStep * 0.5f);
    float const fBaseAngle = std::atan2(vBase.z, vBase.x);
    // The view angle is a full angle in degrees: 90 gives a half view of about 0.785 radians.
    float const fHalfView = float(m_u16LeaderViewAngle) * 0.5f * c_fGroupPi / 180.0f;
    for (IKHkHero** ppLeader = m_ppLeaders; *ppLeader; ++ppLeader)
    {
        PlaceAroundLeader(*ppLeader, vBase, fBaseAngle, fStep, fHalfView);
    }
}

// Rebuilds one leader's ring in four steps: lay it out and score it, find the character it must
// suit, ground each place, then fill up with extra places. Usable places end up at the front of
// the block.
void IKGrpHero::PlaceAroundLeader(IKHkHero* a_pLeader, CVector3 const& a_vBase, float a_fBaseAngle, float a_fStep,
                                  float a_fHalfView)
{
    SPlace* pPlaces = PlacesOfPlayer(a_pLeader->m_u8PlayerIndex);
    if (!pPlaces)
    {
        return;
    }
    uint8_t const u8Count = m_u8PlacesPerLeader;
    CGroundContactDatasInOut* pGrounds = m_pPlaceGrounds + unsigned(a_pLeader->m_u8PlayerIndex) * u8Count;
    CVector3 const vLeader = a_pLeader->m_vPosition;
    CVector3 const& vLeaderDirection = a_pLeader->m_vDirection;
    float const fHeading = std::atan2(vLeaderDirection.z, vLeaderDirection.x);
    // 1. The ring.
    for (uint8_t i = 0; i < u8Count; ++i)
    {
        CVector3 vDirection = a_vBase;
        TurnDirectionXZ(vDirection, float(i) * a_fStep);
        SPlace& place = pPlaces[i];
        place = SPlace();
        place.m_vPosition = KVec::AddScaled(vLeader, vDirection, m_fPlacementRadius);
        place.m_vPosition.y = vLeader.y;
        // The ring number stays with the place through the sorts. The followers' remembered
        // choices and the ground contacts are kept by this number, not by the position in the
        // block.
        place.m_u8Index = i;
        // Normalizing makes angles on both sides of pi comparable: a heading of 3.1 and a place at
        // -3.1 differ by 6.2, which becomes about -0.08 and so lies in view.
        float const fOff = NormalizeAngleMinusPiToPi(fHeading - (a_fBaseAngle + float(i) * a_fStep));
        if (std::fabs(fOff) < a_fHalfView)
        {
            // Places in the leader's view count as taken, which keeps followers out of it.
            place.m_u8Taken = 1;
            place.m_fScore = 1.0f;
        }
        else
        {
            // Lower is better. For unit vectors, a place beside the leader and not against the
            // camera axis scores 0, while one straight behind it and directly against the axis
            // scores 0.33 * (1 + 2) = 0.99.
            place.m_fScore = 0.33f * (std::fabs(KVec::Dot(vLeaderDirection, vDirection)) -
                                      2.0f * std::min(0.0f, KVec::Dot(vDirection, m_vCameraAxis)));
        }
    }
    GrpHeroStableSort(pPlaces, pPlaces + u8Count, PlaceBefore);
    // 2. The character the places must suit: the widest follower's.
    uint32_t u32Flags = c_u32PlacementCharacter;
    // Without a follower of positive size, the radius stays 0 and the default character word
    // applies.
    float fRadius = 0.0f;
    unsigned uFollowers = 0;
    for (uint8_t i = 0; i < m_u8HeroCount; ++i)
    {
        IKHkHero* pHero = m_ppHeros[i];
        if (!pHero || pHero == a_pLeader || pHero->m_u8LeaderIndex != a_pLeader->m_u8HeroIndex)
        {
            continue;
        }
        ++uFollowers;
        if (pHero->m_PFCharacter.m_fSize > fRadius)
        {
            fRadius = pHero->m_PFCharacter.m_fSize;
            u32Flags = pHero->m_PFCharacter.m_u32Word;
        }
    }
    // 3. Each ring place grounded on the leader's node or a walking neighbour.
    CKSrvPathFinding* pPF = g_pYellowPages ? g_pYellowPages->GetServicePathFinding() : nullptr;
    int16_t const i16Node = a_pLeader->m_PFPoint.m_i16NodeIndex;
    uint8_t u8Usable = 0;
    for (uint8_t k = 0; k < u8Count; ++k)
    {
        SPlace& place = pPlaces[k];
        CPFPoint point;
        point.m_vPosition = place.m_vPosition;
        point.m_i16NodeIndex = i16Node;
        if (pPF)
        {
            pPF->UpdateGraphNodeIndex(point);
            // The place may lie on another node than the leader's, but only one that IsNextGrid
            // accepts from there; otherwise it is tested on the leader's own node.
            if (!a_pLeader->IsNextGrid(i16Node, point.m_i16NodeIndex))
            {
                point.m_i16NodeIndex = i16Node;
            }
        }
        // Places already taken are grounded too, because AddExtraPlaces marks the cell of every
        // ring place on a valid node, usable or not.
        bool const bGrounded = PlaceOnGround(a_pLeader, pGrounds[place.m_u8Index], point, u32Flags, fRadius, true,
                                             &place.m_u8RaisedToWater);
        place.m_u8OnValidNode = point.m_i16NodeIndex != -1;
        // Written as a negated comparison so that a height difference that is not a number rejects
        // the place as well.
        if (place.m_u8Taken || !bGrounded ||
            !(std::fabs(vLeader.y - point.m_vPosition.y) <= m_fMaxPlaceHeightDifference))
        {
            place.m_u8Taken = 1;
            continue;
        }
        place.m_vPosition = point.m_vPosition;
        ++u8Usable;
    }
    // Sorted again because grounding has taken more places. The first u8Usable elements are now
    // the usable ones, and extra places may overwrite those behind them.
    GrpHeroStableSort(pPlaces, pPlaces + u8Count, PlaceBefore);
    // 4. Not enough: extra places on the leader's own node, at most what the block holds.
    unsigned const uWanted = std::min<unsigned>(uFollowers > u8Usable ? uFollowers - u8Usable : 0u,
                                                unsigned(u8Count - u8Usable));
    // With 5 followers, 3 usable places and a ring of 8, two extra places are asked for. The limit
    // to the hero count matches the size of m_pExtraPlaces.
    if (uWanted > 0 && pPF)
    {
        AddExtraPlaces(a_pLeader, pPlaces, u8Usable, uint8_t(std::min<unsigned>(uWanted, m_u8HeroCount)), u32Flags,
                       fRadius);
    }
}

// Finds more places by marking the leader's and the ring's cells as dynamic obstacles and asking
// the grid for the nearest point clear of them. The grid is shared with path finding, so the marks
// are taken back before the places are copied.
void IKGrpHero::AddExtraPlaces(IKHkHero* a_pLeader, SPlace* a_pPlaces, uint8_t a_u8Usable, uint8_t a_u8Wanted,
                               uint32_t a_u32Flags, float a_fRadius)
{
    CKSrvPathFinding* pPF = g_pYellowPages->GetServicePathFinding();
    CKPFGraphNode* pNode = pPF->GetNode(a_pLeader->m_PFPoint.m_i16NodeIndex);
    CPFPoint start = a_pLeader->m_PFPoint;
    // When the leader's point names no node, the nearest path finding point to its position serves
    // as start. Without a node there, no place is added.
    if (!pNode)
    {
        start = pPF->FindNearestPointInBox(a_pLeader->m_vPosition);
        pNode = pPF->GetNode(start.m_i16NodeIndex);
    }
    if (!pNode || !m_pExtraPlaces)
    {
        return;
    }
    CPFSector& area = pNode->m_Area;
    CPFGrid& grid = area.m_Grid;
    // Marks a cell as an obstacle, keeping its state in a_rWas; false outside the grid.
    auto const Mark = [&](CVector3 const& a_vPosition, uint8_t& a_rWas) {
        CPFCellIndex const cell = area.FindIndexFromVector(a_vPosition);
        if (!area.IsPointInGrid(cell.x, cell.z) || !grid.m_pCodes)
        {
            return false;
        }
        // Remembers whether the cell was an obstacle before, so that Restore does not clear a mark
        // set by something else.
        a_rWas = (grid.GetElement(cell) & CPFGrid::c_u8DynamicBit) ? 1 : 0;
        grid.SetDynamicElement(cell, true);
        return true;
    };
    auto const Restore = [&](CVector3 const& a_vPosition, uint8_t a_u8Was) {
        CPFCellIndex const cell = area.FindIndexFromVector(a_vPosition);
        if (area.IsPointInGrid(cell.x, cell.z) && grid.m_pCodes)
        {
            grid.SetDynamicElement(cell, a_u8Was != 0);
        }
    };
    uint8_t u8LeaderWas = 0;
    bool const bLeaderMarked = Mark(start.m_vPosition, u8LeaderWas);
    // 256 flags cover every value a uint8_t index can take.
    bool abRingMarked[256] = {};
    for (uint8_t k = 0; k < m_u8PlacesPerLeader; ++k)
    {
        if (a_pPlaces[k].m_u8OnValidNode)
        {
            abRingMarked[k] = Mark(a_pPlaces[k].m_vPosition, a_pPlaces[k].m_u8WasObstacle);
        }
    }
    uint8_t u8Found = 0;
    bool abExtraMarked[256] = {};
    // There are no more tries than wanted places, so each find that does not suit leaves one place
    // fewer.
    for (uint8_t u8Try = 0; u8Try < a_u8Wanted && u8Found < a_u8Wanted; ++u8Try)
    {
        CPFGrid::ModifyPalette(a_u32Flags & 7);
        // For the default word 0x401 the palette is 1 and the mask is 0xF7 | 0x08 = 0xFF. Without
        // bit 0x400, bit 3 of the mask stays clear.
        grid.m_u8CostMask = uint8_t(0xF7 | (a_u32Flags >> 7));
        CVector3 vFound;
        if (!area.FindNearestPointFromObstacleBis(start.m_vPosition, vFound))
        {
            break;
        }
        CPFPoint point;
        point.m_vPosition = vFound;
        point.m_i16NodeIndex = start.m_i16NodeIndex;
        // A copy, so that testing the point leaves the leader's own ground contact unchanged.
        CGroundContactDatasInOut ground = a_pLeader->m_GroundContact;
        SPlace& extra = m_pExtraPlaces[u8Found];
        extra = SPlace();
        extra.m_vPosition = vFound;
        // Extra places have no ring number, so no follower remembers one as its choice; only the
        // taken mark keeps a second follower off it.
        extra.m_u8Index = c_u8NoPlace;
        // The cell is marked whether or not it suits, so the next search looks elsewhere.
        abExtraMarked[u8Found] = Mark(vFound, extra.m_u8WasObstacle);
        bool const bSuits = PlaceOnGround(a_pLeader, ground, point, a_u32Flags, a_fRadius, true, nullptr) &&
                            point.m_vPosition.y > a_pLeader->m_vPosition.y - m_fMaxPlaceHeightDifference &&
                            point.m_i16NodeIndex == start.m_i16NodeIndex;
        if (!abExtraMarked[u8Found])
        {
            break;  // nothing marked: the search would find the same point again
        }
        if (bSuits)
        {
            extra.m_vPosition = point.m_vPosition;
            extra.m_u8OnValidNode = 1;
            ++u8Found;
        }
        else
        {
            Restore(vFound, extra.m_u8WasObstacle);
            abExtraMarked[u8Found] = false;
        }
    }
    // The marks are undone in the reverse of the order they were set. If two places share a cell,
    // the first recorded 0 and the second 1; going backwards writes 1 and then 0, the original
    // state.
    for (uint8_t i = u8Found; i-- > 0;)
    {
        if (abExtraMarked[i])
        {
            Restore(m_pExtraPlaces[i].m_vPosition, m_pExtraPlaces[i].m_u8WasObstacle);
        }
    }
    for (uint8_t k = m_u8PlacesPerLeader; k-- > 0;)
    {
        if (abRingMarked[k])
        {
            Restore(a_pPlaces[k].m_vPosition, a_pPlaces[k].m_u8WasObstacle);
        }
    }
    if (bLeaderMarked)
    {
        Restore(start.m_vPosition, u8LeaderWas);
    }
    // They go behind the usable ring places, over taken ones. The caller asked for no more than
    // u8Count - u8Usable, so they fit in the player's block.
    std::copy(m_pExtraPlaces, m_pExtraPlaces + u8Found, a_pPlaces + a_u8Usable);
}

// Ring numbers repeat from one player's ring to the next, so only choices of heroes whose leader
// has the same player index count. The asking hero itself is left out.
bool IKGrpHero::IsWantedPosOfAnother(uint8_t a_u8Place, uint8_t a_u8Hero, uint8_t a_u8Player) const
{
    if (a_u8Place == c_u8NoPlace || !m_pu8Choices)
    {
        return false;
    }
    for (uint8_t i = 0; i < m_u8HeroCount; ++i)
    {
        IKHkHero* pHero = m_ppHeros[i];
        IKHkHero* pLeader = pHero ? ExtGetHero(pHero->m_u8LeaderIndex) : nullptr;
        if (i != a_u8Hero && pLeader && pLeader->m_u8PlayerIndex == a_u8Player && m_pu8Choices[i] == a_u8Place)
        {
            return true;
        }
    }
    return false;
}

// Picks a place in the ring of the hero's leader, marks it as taken and remembers its number. The
// result points into m_pPlaces, whose contents the next Update rebuilds. Returns null when nothing
// is free.
IKGrpHero::SPlace* IKGrpHero::GetBestFreePosAroundLead(IKHkHero* a_pHero)
{
    if (!a_pHero || a_pHero->m_u8HeroIndex >= m_u8HeroCount || !m_pu8Choices)
    {
        return nullptr;
    }
    // The choices are indexed by m_u8HeroIndex here and by table position in ChangeLeader and
    // IsWantedPosOfAnother, so a hero's index must equal its position in the table.
    uint8_t& rChoice = m_pu8Choices[a_pHero->m_u8HeroIndex];
    IKHkHero* pLeader = ExtGetHero(a_pHero->m_u8LeaderIndex);
    SPlace* pPlaces = pLeader ? PlacesOfPlayer(pLeader->m_u8PlayerIndex) : nullptr;
    SPlace* pCandidate = nullptr;
    SPlace* pPrevious = nullptr;
    for (uint8_t k = 0; pPlaces && k < m_u8PlacesPerLeader; ++k)
    {
        SPlace& place = pPlaces[k];
        if (place.m_u8Taken)
        {
            continue;
        }
        // The usable ring places are sorted by ascending score, so the first one no other follower
        // wants is the best, and extra places behind them are reached last.
        if (!pCandidate && !IsWantedPosOfAnother(place.m_u8Index, a_pHero->m_u8HeroIndex, pLeader->m_u8PlayerIndex))
        {
            pCandidate = &place;
        }
        if (rChoice != c_u8NoPlace && place.m_u8Index == rChoice)
        {
            pPrevious = &place;
        }
    }
    SPlace* pChosen = pCandidate;
    // The margin keeps a follower from hopping between places of similar score. With a margin of
    // 0.1 and a candidate at 0.20, a former place at 0.28 is kept and one at 0.35 is given up.
    if (pPrevious && (!pCandidate || pPrevious->m_fScore < pCandidate->m_fScore + m_fPlaceKeepingMargin))
    {
        pChosen = pPrevious;
    }
    if (!pChosen)
    {
        rChoice = c_u8NoPlace;
        return nullptr;
    }
    // Marked at once, so the next hero that asks before the rings are rebuilt gets a different
    // place.
    pChosen->m_u8Taken = 1;
    rChoice = pChosen->m_u8Index;
    return pChosen;
}
