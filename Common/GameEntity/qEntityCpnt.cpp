// Component settings, components and their persistent data.
#include "Common/GameEntity/qEntityCpnt.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

#include "Common/Engine/qGameAtom.h"
#include "Common/Engine/qGameObject.h"
#include "Common/GameEntity/qEntity.h"
#include "Common/GameEntity/qEntitySceneContext.h"
#include "Common/GameEntity/qGameEntityCommon.h"
#include "Common/Containers/qVector.h"
#include "Common/Kernel/qScheduler.h"
#include "Common/Kernel/qAssertion.h"
#include "Common/Kernel/qStringFormat.h"
#include "Common/Reflection/qIcons.h"
#include "Common/Reflection/qMetaMethod.h"
#include "Common/Serialization/qSerializer.h"
#include "Common/Serialization/qValueSerialization.h"

qIMPLEMENT_CLASS(qIEntityCpntSettings);
qIMPLEMENT_CLASS(qCEntityCpntPersistentData);
qIMPLEMENT_CLASS(qIEntityCpnt);

// ---------------------------------------------------------- recycled blocks

namespace qEntityBlocksLocal
{
constexpr size_t c_sSizes = qEntityBlocks::c_sLargestKept / qEntityBlocks::c_sGranule;

// Per rounded size: the kept blocks, newest last. The list lives apart from
// the blocks so that a kept block can be poisoned whole for the address
// sanitizer (a use after free still reports, as with the heap) and stays
// reachable to the leak checker.
struct Kept
{
    void** m_ppBlocks;
    size_t m_sCount;
    size_t m_sCapacity;
};
// Plain data, never destroyed: a block freed during the program's teardown
// still finds its list.
Kept s_aKept[c_sSizes];

size_t RoundedSize(size_t a_sSize) { return (a_sSize + qEntityBlocks::c_sGranule - 1) & ~(qEntityBlocks::c_sGranule - 1); }

void Poison(void* a_pBlock, size_t a_sSize)
{
#if defined(__SANITIZE_ADDRESS__)
    ASAN_POISON_MEMORY_REGION(a_pBlock, a_sSize);
#else
    (void)a_pBlock, (void)a_sSize;
#endif
}

void Unpoison(void* a_pBlock, size_t a_sSize)
{
#if defined(__SANITIZE_ADDRESS__)
    ASAN_UNPOISON_MEMORY_REGION(a_pBlock, a_sSize);
#else
    (void)a_pBlock, (void)a_sSize;
#endif
}

// The common cases (a kept block to take, room to keep one) stay short; the
// rest is out of line.
[[gnu::noinline]] void* AllocateFromHeap(size_t a_sSize)
{
    size_t const sRounded = RoundedSize(a_sSize ? a_sSize : 1);
    return ::operator new(sRounded > qEntityBlocks::c_sLargestKept ? a_sSize : sRounded);
}

[[gnu::noinline]] void FreeSlowly(void* a_pBlock, size_t a_sSize) noexcept
{
    if (!a_pBlock)
        return;
    size_t const sRounded = RoundedSize(a_sSize ? a_sSize : 1);
    if (sRounded > qEntityBlocks::c_sLargestKept)
    {
        ::operator delete(a_pBlock);
        return;
    }
    // The list is full: it grows up to the byte limit, past it (or out of
    // memory for the list) the heap takes the block.
    Kept& ro = s_aKept[sRounded / qEntityBlocks::c_sGranule - 1];
    size_t const sMost = qEntityBlocks::c_sKeptBytesPerSize / sRounded;
    size_t const sCapacity = ro.m_sCapacity == 0 ? 64 : 2 * ro.m_sCapacity < sMost ? 2 * ro.m_sCapacity : sMost;
    void** const pp = sCapacity > ro.m_sCapacity ? static_cast<void**>(std::realloc(ro.m_ppBlocks, sCapacity * sizeof(void*))) : nullptr;
    if (!pp)
    {
        ::operator delete(a_pBlock);
        return;
    }
    ro.m_ppBlocks = pp;
    ro.m_sCapacity = sCapacity;
    Poison(a_pBlock, sRounded);
    ro.m_ppBlocks[ro.m_sCount++] = a_pBlock;
}
} // namespace qEntityBlocksLocal

void* qEntityBlocks::Allocate(size_t a_sSize)
{
    using namespace qEntityBlocksLocal;
    size_t const sIndex = (a_sSize - 1) / c_sGranule;        // a size of 0 wraps past the table
    if (sIndex < c_sSizes && s_aKept[sIndex].m_sCount != 0)
    {
        Kept& ro = s_aKept[sIndex];
        void* const pBlock = ro.m_ppBlocks[--ro.m_sCount];
        Unpoison(pBlock, (sIndex + 1) * c_sGranule);
        return pBlock;
    }
    return AllocateFromHeap(a_sSize);
}

void qEntityBlocks::Free(void* a_pBlock, size_t a_sSize) noexcept
{
    using namespace qEntityBlocksLocal;
    size_t const sIndex = (a_sSize - 1) / c_sGranule;
    if (a_pBlock && sIndex < c_sSizes && s_aKept[sIndex].m_sCount < s_aKept[sIndex].m_sCapacity)
    {
        Kept& ro = s_aKept[sIndex];
        Poison(a_pBlock, (sIndex + 1) * c_sGranule);
        ro.m_ppBlocks[ro.m_sCount++] = a_pBlock;
        return;
    }
    FreeSlowly(a_pBlock, a_sSize);
}

size_t qEntityBlocks::GetKeptCount(size_t a_sSize)
{
    size_t const sRounded = qEntityBlocksLocal::RoundedSize(a_sSize ? a_sSize : 1);
    return sRounded > c_sLargestKept ? 0 : qEntityBlocksLocal::s_aKept[sRounded / c_sGranule - 1].m_sCount;
}

// ------------------------------------------------------------------ settings

void qIEntityCpntSettings::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 3));
    qRefuseReflectedConstruction(a_roMetaClass);
}

qIEntityCpntSettings::qIEntityCpntSettings()
{
    m_oOnActivatePicker.SetOwner(this);
    m_oOnDeactivatePicker.SetOwner(this);
    m_oLinkedPicker.SetOwner(this);
}

bool qIEntityCpntSettings::Serialize(qISerializer& a_roSerializer)
{
    unsigned int const uMinor = a_roSerializer.IsSaving() ? 3u : a_roSerializer.GetLoadedClassInfo(c_uClassId).m_uMinor;
    if (!qISerializable::Serialize(a_roSerializer) || !qSTSerialize<qCHashId>::Serialize(a_roSerializer, m_oCpntId, "")
        || !a_roSerializer.Serialize(m_bEnabled, "") || !a_roSerializer.Serialize(m_bAutoActivate, ""))
        return false;
    bool bDropped = false;
    if (uMinor <= 2 && !a_roSerializer.Serialize(bDropped, ""))
        return false;
    if (uMinor <= 1 && !a_roSerializer.Serialize(bDropped, ""))
        return false;
    if (!a_roSerializer.Serialize(m_bSavable, "") || !a_roSerializer.Serialize(m_bEditorFlag, ""))
        return false;
    if (uMinor >= 1 && !a_roSerializer.Serialize(m_sEditorText, ""))
        return false;
    return a_roSerializer.Serialize(m_oOnActivatePicker, "") && a_roSerializer.Serialize(m_oOnDeactivatePicker, "")
           && a_roSerializer.Serialize(m_oLinkedPicker, "");
}

void qIEntityCpntSettings::BuildShortName(qCTString<char>& a_rsOut) const
{
    if (m_oCpntId.m_uId != 0)
        a_rsOut = m_oCpntId.m_sName;
    else
        qISerializable::BuildShortName(a_rsOut);
}

qCEntityCpntPersistentData* qIEntityCpntSettings::NewPersistentData() const
{
    return qCTRegisterClass<qCEntityCpntPersistentData>::MetaClass()->CreateObjectPtrT<qCEntityCpntPersistentData>();
}

void qIEntityCpntSettings::InitPersistentData(qCEntityCpntPersistentData& a_roData) const
{
    a_roData.m_bActivated = m_bAutoActivate;
    a_roData.m_oCpntId = m_oCpntId;
}

void qIEntityCpntSettings::GameCheck(qSGameCheck::EType a_eType, qCGameReport& a_roReport,
                                     qCEntitySettings const& a_roSettings) const
{
    if (a_eType == 0 && !m_bEnabled)
    {
        qCTString<char> s;
        qStringBlindFormat(s, "{} is disabled", m_oCpntId.m_sName);
        a_roReport.AddEntry(qSGameReportLevel::Info, s, 0, a_roSettings.m_pGoOwner);
    }
    m_oOnActivatePicker.GameCheck(a_eType, a_roReport, a_roSettings);
    m_oOnDeactivatePicker.GameCheck(a_eType, a_roReport, a_roSettings);
    m_oLinkedPicker.GameCheck(a_eType, a_roReport, a_roSettings);
}

void qIEntityCpntSettings::SetName(qCTStr<char> const& a_rsName)
{
    m_oCpntId.Clear();
    qCTString<char> const sName(a_rsName.GetLength() ? a_rsName : "No Name"_qs);
    unsigned int const uLength = sName.GetLength();
    unsigned int uDigits = 0;
    while (uDigits < uLength && sName.m_sz[uLength - 1 - uDigits] >= '0' && sName.m_sz[uLength - 1 - uDigits] <= '9')
        ++uDigits;
    unsigned int const uBase = uLength - uDigits;
    unsigned long long uNumber = 0;
    for (unsigned int u = uBase; u < uLength; ++u)
        uNumber = uNumber * 10 + static_cast<unsigned int>(sName.m_sz[u] - '0');
    bool const bSeparator = !uDigits && uBase && sName.m_sz[uBase - 1] != '_';
    qCTString<char> sCandidate(sName);
    auto const fTaken = [this](qCTString<char> const& a_s) {
        if (!m_pEntitySettings)
            return false;
        unsigned int const uId = qCHashId::BuildId(a_s, 0);
        for (unsigned int u = 0; u < m_pEntitySettings->m_vpCpntSettings.GetLength(); ++u)
            if (m_pEntitySettings->m_vpCpntSettings[u]->m_oCpntId.m_uId == uId)
                return true;
        return false;
    };
    while (fTaken(sCandidate))
    {
        ++uNumber;
        // Padded in the string itself: a digit run of any length keeps its
        // width, so each turn names a new candidate.
        char acNumber[24];
        int const iWritten = std::snprintf(acNumber, sizeof(acNumber), "%llu", uNumber);
        unsigned int const uWritten = iWritten > 0 ? static_cast<unsigned int>(iWritten) : 0;
        sCandidate = qCTStr<char>(sName.m_sz, uBase);
        if (bSeparator)
            sCandidate._AddChar('_');
        for (unsigned int u = uWritten; u < uDigits; ++u)
            sCandidate._AddChar('0');
        sCandidate._AddStr(qCTStr<char>(acNumber, uWritten));
    }
    m_oCpntId.SetName(sCandidate);
}

// ----------------------------------------------------------- persistent data

void qCEntityCpntPersistentData::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 0));
    a_roMetaClass.SetLabel("Entity Cpnt Persistent Data"_qs);
    qTRegisterMethod(a_roMetaClass, &qCEntityCpntPersistentData::Sc_Activate, 8106, "Sc_Activate"_qs).SetIcon(qIcons::Play);
    qTRegisterMethod(a_roMetaClass, &qCEntityCpntPersistentData::Sc_Deactivate, 8107, "Sc_Deactivate"_qs).SetIcon(qIcons::Stop);
    qTRegisterMethod(a_roMetaClass, &qCEntityCpntPersistentData::Sc_ToggleActivation, 8108, "Sc_ToggleActivation"_qs)
        .SetIcon(qIcons::Refresh);
    qTRegisterMethod(a_roMetaClass, &qCEntityCpntPersistentData::Sc_IsActivated, 8109, "Sc_IsActivated"_qs)
        .SetIcon(qIcons::Gear);
}

bool qCEntityCpntPersistentData::Serialize(qISerializer& a_roSerializer)
{
    return qISerializable::Serialize(a_roSerializer) && qSTSerialize<qCHashId>::Serialize(a_roSerializer, m_oCpntId, "")
           && a_roSerializer.Serialize(m_bActivated, "");
}

void qCEntityCpntPersistentData::BuildShortName(qCTString<char>& a_rsOut) const
{
    if (m_oCpntId.m_uId != 0)
        a_rsOut = m_oCpntId.m_sName;
    else
        qISerializable::BuildShortName(a_rsOut);
}

void qCEntityCpntPersistentData::SetGoOwner(qCGameObject& a_roOwner)
{
    m_pGoOwner = &a_roOwner;
    m_pActualOwner = &a_roOwner;
}

void qCEntityCpntPersistentData::Sc_Activate()
{
    m_bActivated = true;
    m_oActivationCallback.Call(true);
}

void qCEntityCpntPersistentData::Sc_Deactivate()
{
    m_bActivated = false;
    m_oActivationCallback.Call(false);
}

void qCEntityCpntPersistentData::Sc_ToggleActivation()
{
    m_bActivated = !m_bActivated;
    m_oActivationCallback.Call(m_bActivated);
}

// ----------------------------------------------------------------- component

namespace qEntityCpntLocal
{
enum EPhase : unsigned int
{
    PhasePre = 0,
    PhaseStep = 1,
    PhasePost = 2
};

// The list of a phase step. A step goes with its last component and comes
// back with the next join (a despawn wave then a spawn wave), so the blocks
// of dead steps' lists wait here for the next steps instead of being grown
// again from nothing.
class CpntList : public qCTVector<qIEntityCpnt*>
{
public:
    static constexpr unsigned int c_uSpares = 16;

    void Exchange(CpntList& a_ro)
    {
        std::swap(m_ptData, a_ro.m_ptData);
        std::swap(m_uLength, a_ro.m_uLength);
        std::swap(m_uCapacity, a_ro.m_uCapacity);
    }
    // Made once and never destroyed: a step dying at the program's end still finds it.
    static CpntList* Spares()
    {
        static CpntList* const s_pSpares = new CpntList[c_uSpares];
        return s_pSpares;
    }
    // An empty list with the largest spare block, if any.
    void TakeSpare()
    {
        CpntList* const p = Spares();
        unsigned int uBest = 0;
        for (unsigned int u = 1; u < c_uSpares; ++u)
            if (p[u].GetCapacity() > p[uBest].GetCapacity())
                uBest = u;
        Exchange(p[uBest]);
    }
    // The block goes to a spare with a smaller one; the smaller is freed with this list.
    void GiveSpare()
    {
        Empty();
        CpntList* const p = Spares();
        unsigned int uWorst = 0;
        for (unsigned int u = 1; u < c_uSpares; ++u)
            if (p[u].GetCapacity() < p[uWorst].GetCapacity())
                uWorst = u;
        if (p[uWorst].GetCapacity() < GetCapacity())
            Exchange(p[uWorst]);
    }
};

// One phase step per (phase, priority), shared by every component that joined
// it, run in join order. Each component keeps its index in the step of each
// phase, so leaving takes O(1): the entry is cleared and skipped by the runs,
// and the holes are closed, in order, at the next run or when they outnumber
// the live entries. A component that joined one phase twice (two priorities
// or the same one again) has no single index and is searched from the end.
template <void (qIEntityCpnt::*Member)(qSTime const&), unsigned int Phase>
class CpntPhaseStep : public qIScheduleStep
{
public:
    explicit CpntPhaseStep(int a_iPriority) : qIScheduleStep(a_iPriority, qCTStr<char>())
    {
        SetId(qIEntityCpnt::c_uClassId);
        SetDeleteOnRemove(true);
        m_vpCpnts.TakeSpare();
    }
    ~CpntPhaseStep() override { m_vpCpnts.GiveSpare(); }

    static void Join(qCScheduler& a_roScheduler, qIEntityCpnt& a_roCpnt, int a_iPriority)
    {
        CpntPhaseStep* pStep =
            static_cast<CpntPhaseStep*>(a_roScheduler.FindSingleStepByPriorityAndId(a_iPriority, qIEntityCpnt::c_uClassId));
        if (!pStep)
        {
            pStep = new CpntPhaseStep(a_iPriority);
            a_roScheduler.AddStep(*pStep);
        }
        unsigned int const uLength = pStep->m_vpCpnts.GetLength();
        if (uLength - pStep->m_uLive > pStep->m_uLive && !pStep->IsRunning())
            pStep->_Compact();
        unsigned int& ruSlot = a_roCpnt.m_auPhaseSlots[Phase];
        bool const bSingle = ruSlot == qIEntityCpnt::c_uNoPhaseSlot;
        ruSlot = bSingle ? pStep->m_vpCpnts.GetLength() : qIEntityCpnt::c_uManyPhaseSlots;
        a_roCpnt.m_apPhaseSteps[Phase] = bSingle ? pStep : nullptr;
        pStep->m_vpCpnts.AddParam(&a_roCpnt);
        ++pStep->m_uLive;
    }

    // A step left empty outside its run is unlinked and destroyed at once, one
    // that empties while it runs right after the run.
    static void Leave(qCScheduler& a_roScheduler, qIEntityCpnt& a_roCpnt, int a_iPriority)
    {
        // The step joined under a single index needs no search, unless the
        // component leaves another priority than it joined.
        CpntPhaseStep* pStep = static_cast<CpntPhaseStep*>(a_roCpnt.m_apPhaseSteps[Phase]);
        if (!pStep || pStep->GetPriority() != a_iPriority)
            pStep = static_cast<CpntPhaseStep*>(a_roScheduler.FindSingleStepByPriorityAndId(a_iPriority, qIEntityCpnt::c_uClassId));
        if (!pStep)
            return;
        unsigned int& ruSlot = a_roCpnt.m_auPhaseSlots[Phase];
        qIEntityCpnt** const ppCpnts = pStep->m_vpCpnts.m_ptData;
        if (ruSlot < pStep->m_vpCpnts.GetLength() && ppCpnts[ruSlot] == &a_roCpnt)
        {
            ppCpnts[ruSlot] = nullptr;
            ruSlot = qIEntityCpnt::c_uNoPhaseSlot;
            a_roCpnt.m_apPhaseSteps[Phase] = nullptr;
            --pStep->m_uLive;
        }
        else
            for (unsigned int u = pStep->m_vpCpnts.GetLength(); u-- > 0;)
                if (ppCpnts[u] == &a_roCpnt)
                {
                    ppCpnts[u] = nullptr;
                    --pStep->m_uLive;
                    break;
                }
        if (pStep->m_uLive == 0 && !pStep->IsRunning())
        {
            a_roScheduler.RemoveStep(*pStep);
            delete pStep;
        }
    }

    bool CanBeRemoved() override { return m_uLive == 0; }

    // The length is read again after every call: a component joining during
    // the run runs in it, one leaving before its turn does not.
    void StepRun(qSTime const& a_roTime) override
    {
        _Compact();
        for (unsigned int u = 0; u < m_vpCpnts.GetLength(); ++u)
            if (qIEntityCpnt* const pCpnt = m_vpCpnts[u])
                (pCpnt->*Member)(a_roTime);
    }

    CpntList m_vpCpnts;                     // in join order; null where one left
    unsigned int m_uLive = 0;               // the entries that are not null

private:
    void _Compact()
    {
        unsigned int const uLength = m_vpCpnts.GetLength();
        if (m_uLive == uLength)
            return;
        qIEntityCpnt** const ppCpnts = m_vpCpnts.m_ptData;
        unsigned int uTo = 0;
        for (unsigned int u = 0; u < uLength; ++u)
            if (qIEntityCpnt* const pCpnt = ppCpnts[u])
            {
                if (pCpnt->m_auPhaseSlots[Phase] == u)
                    pCpnt->m_auPhaseSlots[Phase] = uTo;
                ppCpnts[uTo++] = pCpnt;
            }
        m_vpCpnts.SetLength(uTo, false);
    }
};
using PreStep = CpntPhaseStep<&qIEntityCpnt::_PreUpdateHook, PhasePre>;
using StepStep = CpntPhaseStep<&qIEntityCpnt::_StepUpdateHook, PhaseStep>;
using PostStep = CpntPhaseStep<&qIEntityCpnt::_PostUpdateHook, PhasePost>;

// Depth of nested switches on the main thread (replays and siblings).
unsigned int s_uSwitchDepth = 0;

bool TooDeep(qIEntityCpnt& a_roCpnt)
{
    if (s_uSwitchDepth < qIEntityCpnt::c_uMaxNestedSwitches)
        return false;
    a_roCpnt.m_uPendingActivations = 0;
    a_roCpnt.m_uPendingDeactivations = 0;
    qCAssertTrigger oWarning("qIEntityCpnt", "activation requests nest without end; the pending ones are dropped",
                             __LINE__, qAssertion::eWarning);
    return true;
}
} // namespace qEntityCpntLocal

void qIEntityCpnt::StaticConstructor(qCMetaClass& a_roMetaClass) { qRefuseReflectedConstruction(a_roMetaClass); }

qIEntityCpnt::qIEntityCpnt(qIEntityCpntSettings const& a_roSettings)
    : m_sCpntName(a_roSettings.m_oCpntId.m_sName), m_pSettings(&a_roSettings)
{
    if (qCGameObject const* const pOwner = a_roSettings.GetEntityGoOwner())
        m_sOwnerGoName = pOwner->GetGoName();
}

qIEntityCpnt::~qIEntityCpnt() = default;

void qIEntityCpnt::Init(qCEntity& a_roEntity)
{
    m_pEntity = &a_roEntity;
    m_bInitialized = true;
    m_pPersistentData = a_roEntity.FindEntityCpntPersistentData(*this);
    if (_HasActivityListeners())
        _PublishActivity(false);
}

void qIEntityCpnt::Destroy()
{
    m_pPersistentData = nullptr;
    m_pEntity = nullptr;
    m_bInitialized = false;
}

void qIEntityCpnt::Link()
{
    m_pOnActivateCpnt = m_pSettings->m_oOnActivatePicker.GetCpnt(*m_pEntity);
    m_pOnDeactivateCpnt = m_pSettings->m_oOnDeactivatePicker.GetCpnt(*m_pEntity);
    m_pLinkedCpnt = m_pSettings->m_oLinkedPicker.GetCpnt(*m_pEntity);
    if (m_pPersistentData)
        m_pPersistentData->m_oActivationCallback = qCTCall1<bool>(this, &qIEntityCpnt::ScriptActivation);
    m_bLinked = true;
}

void qIEntityCpnt::Unlink()
{
    m_pOnActivateCpnt = nullptr;
    m_pOnDeactivateCpnt = nullptr;
    m_pLinkedCpnt = nullptr;
    if (m_pPersistentData)
        m_pPersistentData->m_oActivationCallback = qCTCall1<bool>();
    m_bLinked = false;
}

tEntityValueSignal* qIEntityCpnt::GrabValueSignal(int a_iId)
{
    if (static_cast<unsigned int>(a_iId) == c_uIsActiveValueId)
        return &m_oIsActiveValue;
    if (static_cast<unsigned int>(a_iId) == c_uIsInactiveValueId)
        return &m_oIsInactiveValue;
    return nullptr;
}

void qIEntityCpnt::_PublishActivity(bool a_bActive)
{
    if (!_HasActivityListeners())
        return;
    // Built once: a union carries a string and a texture reference, and
    // every switch publishes two of them.
    static qCEntityValueUnion const s_oFalse(false);
    static qCEntityValueUnion const s_oTrue(true);
    m_oIsActiveValue.Call(a_bActive ? s_oTrue : s_oFalse);
    m_oIsInactiveValue.Call(a_bActive ? s_oFalse : s_oTrue);
}

bool qIEntityCpnt::IsAutoActivate() const
{
    return m_pPersistentData ? m_pPersistentData->m_bActivated : m_pSettings->m_bAutoActivate;
}

void qIEntityCpnt::EndOfStarting()
{
    if (_HasActivityListeners())
        _PublishActivity(m_bActivated);
}

void qIEntityCpnt::SafeActivate(qIEntityCpnt* a_pCpnt)
{
    if (a_pCpnt->m_bActivated)
    {
        if (a_pCpnt->m_uPendingDeactivations > a_pCpnt->m_uPendingActivations)
            ++a_pCpnt->m_uPendingActivations;
    }
    else if (a_pCpnt->m_bDeactivating)
        ++a_pCpnt->m_uPendingActivations;
    else
        _Activate(a_pCpnt);
}

void qIEntityCpnt::SafeDeactivate(qIEntityCpnt* a_pCpnt)
{
    if (!a_pCpnt->m_bActivated)
    {
        if (a_pCpnt->m_uPendingActivations > a_pCpnt->m_uPendingDeactivations)
            ++a_pCpnt->m_uPendingDeactivations;
    }
    else if (a_pCpnt->m_bActivating)
        ++a_pCpnt->m_uPendingDeactivations;
    else
        _Deactivate(a_pCpnt);
}

void qIEntityCpnt::_Activate(qIEntityCpnt* a_pCpnt)
{
    using namespace qEntityCpntLocal;
    if (TooDeep(*a_pCpnt))
        return;
    // Nothing goes on while the entity stops its components: one the pass
    // had already switched off would stay in its update phases once freed.
    // Nor once it has stopped them (waiting, or despawned from inside one of
    // them): a replay left pending then would join phases nobody leaves.
    if (a_pCpnt->m_pEntity && (a_pCpnt->m_pEntity->IsStoppingCpnts() || !a_pCpnt->m_pEntity->IsReady()))
    {
        a_pCpnt->m_uPendingActivations = 0;
        return;
    }
    qCEntity::qSBusy const oBusy(a_pCpnt->m_pEntity);
    ++s_uSwitchDepth;
    bool const bStarting = a_pCpnt->m_pEntity && a_pCpnt->m_pEntity->IsStartingCpnts();
    a_pCpnt->m_bActivating = true;
    a_pCpnt->m_bActivated = true;
    a_pCpnt->_PublishActivity(true);
    if (!bStarting && a_pCpnt->m_pPersistentData)
        a_pCpnt->m_pPersistentData->m_bActivated = true;
    a_pCpnt->InternActivate();
    if (a_pCpnt->m_pOnActivateCpnt)
        SafeActivate(a_pCpnt->m_pOnActivateCpnt);
    if (a_pCpnt->m_pLinkedCpnt)
        SafeActivate(a_pCpnt->m_pLinkedCpnt);
    a_pCpnt->m_oActivatedSignal.Call(*a_pCpnt);
    a_pCpnt->m_bActivating = false;
    if (a_pCpnt->m_uPendingDeactivations > 0)
    {
        --a_pCpnt->m_uPendingDeactivations;
        _Deactivate(a_pCpnt);
    }
    --s_uSwitchDepth;
}

void qIEntityCpnt::_Deactivate(qIEntityCpnt* a_pCpnt)
{
    using namespace qEntityCpntLocal;
    if (TooDeep(*a_pCpnt))
        return;
    qCEntity::qSBusy const oBusy(a_pCpnt->m_pEntity);
    ++s_uSwitchDepth;
    bool const bStopping = a_pCpnt->m_pEntity && a_pCpnt->m_pEntity->IsStoppingCpnts();
    a_pCpnt->m_bDeactivating = true;
    a_pCpnt->m_bActivated = false;
    a_pCpnt->_PublishActivity(false);
    if (!bStopping && a_pCpnt->m_pPersistentData)
        a_pCpnt->m_pPersistentData->m_bActivated = false;
    a_pCpnt->InternDeactivate();
    if (a_pCpnt->m_pLinkedCpnt)
        SafeDeactivate(a_pCpnt->m_pLinkedCpnt);
    if (!bStopping && a_pCpnt->m_pOnDeactivateCpnt)
        SafeActivate(a_pCpnt->m_pOnDeactivateCpnt);
    a_pCpnt->m_oDeactivatedSignal.Call(*a_pCpnt);
    a_pCpnt->m_bDeactivating = false;
    if (a_pCpnt->m_uPendingActivations > 0)
    {
        --a_pCpnt->m_uPendingActivations;
        _Activate(a_pCpnt);
    }
    --s_uSwitchDepth;
}

void qIEntityCpnt::_PreUpdateHook(qSTime const& a_roTime)
{
    qCEntity::qSBusy const oBusy(m_pEntity);
    qSTime t = a_roTime;
    t.m_fDelta *= m_pEntity ? m_pEntity->GetTimeFactor() : 1.0f;
    PreUpdate(t);
}

void qIEntityCpnt::_StepUpdateHook(qSTime const& a_roTime)
{
    qCEntity::qSBusy const oBusy(m_pEntity);
    qSTime t = a_roTime;
    t.m_fDelta *= m_pEntity ? m_pEntity->GetTimeFactor() : 1.0f;
    StepUpdate(t);
}

void qIEntityCpnt::_PostUpdateHook(qSTime const& a_roTime)
{
    qCEntity::qSBusy const oBusy(m_pEntity);
    qSTime t = a_roTime;
    t.m_fDelta *= m_pEntity ? m_pEntity->GetTimeFactor() : 1.0f;
    PostUpdate(t);
}

void qIEntityCpnt::_Connect(unsigned int a_uPhase, int a_iPriority)
{
    using namespace qEntityCpntLocal;
    bool* const apFlags[] = {&m_bPreUpdateConnected, &m_bStepUpdateConnected, &m_bPostUpdateConnected};
    *apFlags[a_uPhase] = true;
    qCEntitySceneContext* const pContext = m_pEntity ? m_pEntity->GetEntityContext() : nullptr;
    if (!pContext)
    {
        qCAssertTrigger oWarning("qIEntityCpnt", "joining an update phase in a scene without an entity context", __LINE__,
                                 qAssertion::eWarning);
        return;
    }
    if (a_uPhase == PhasePre)
        PreStep::Join(pContext->m_oPreUpdateScheduler, *this, a_iPriority);
    else if (a_uPhase == PhaseStep)
        StepStep::Join(pContext->m_oStepUpdateScheduler, *this, a_iPriority);
    else
        PostStep::Join(pContext->m_oPostUpdateScheduler, *this, a_iPriority);
}

void qIEntityCpnt::_Disconnect(unsigned int a_uPhase, int a_iPriority)
{
    using namespace qEntityCpntLocal;
    bool* const apFlags[] = {&m_bPreUpdateConnected, &m_bStepUpdateConnected, &m_bPostUpdateConnected};
    *apFlags[a_uPhase] = false;
    qCEntitySceneContext* const pContext = m_pEntity ? m_pEntity->GetEntityContext() : nullptr;
    if (!pContext)
    {
        qCAssertTrigger oWarning("qIEntityCpnt", "leaving an update phase in a scene without an entity context", __LINE__,
                                 qAssertion::eWarning);
        return;
    }
    if (a_uPhase == PhasePre)
        PreStep::Leave(pContext->m_oPreUpdateScheduler, *this, a_iPriority);
    else if (a_uPhase == PhaseStep)
        StepStep::Leave(pContext->m_oStepUpdateScheduler, *this, a_iPriority);
    else
        PostStep::Leave(pContext->m_oPostUpdateScheduler, *this, a_iPriority);
}

void qIEntityCpnt::ConnectToPreUpdate(int a_iPriority) { _Connect(qEntityCpntLocal::PhasePre, a_iPriority); }
void qIEntityCpnt::ConnectToStepUpdate(int a_iPriority) { _Connect(qEntityCpntLocal::PhaseStep, a_iPriority); }
void qIEntityCpnt::ConnectToPostUpdate(int a_iPriority) { _Connect(qEntityCpntLocal::PhasePost, a_iPriority); }
void qIEntityCpnt::DisconnectToPreUpdate(int a_iPriority) { _Disconnect(qEntityCpntLocal::PhasePre, a_iPriority); }
void qIEntityCpnt::DisconnectToStepUpdate(int a_iPriority) { _Disconnect(qEntityCpntLocal::PhaseStep, a_iPriority); }
void qIEntityCpnt::DisconnectToPostUpdate(int a_iPriority) { _Disconnect(qEntityCpntLocal::PhasePost, a_iPriority); }

qCTString<char> qIEntityCpnt::ComputeErrorStringHeader(qIMetaClass const& a_roMeta) const
{
    qCTString<char> s;
    qCTString<char> const sClass(a_roMeta.GetName());
    qStringBlindFormat(s, "{0}::{1} '{2}' is invalid :", m_sOwnerGoName, sClass, m_sCpntName);
    return s;
}
