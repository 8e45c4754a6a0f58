// The random game call and its entries.
#include "Common/Engine/qRandomGameCall.h"

#include <cstdlib>

#include "Common/Reflection/qMetaAttribute.h"
#include "Common/Reflection/qMetaConstraint.h"
#include "Common/Serialization/qSerializer.h"
#include "Common/Serialization/qValueSerialization.h"

// Picks one entry by weight and fires its signal, and keeps the entries in step with the signal
// that holds the random call. Call hands the current info to the entry chosen by
// _GetRandomEntryIndex, while registering, unregistering and checking go on to every entry. The
// random call owns its entries, and each entry points back through m_pOwner. Loading, adding and
// cloning must set that pointer, because names, percentages and the owner lookup go through it.
qIMPLEMENT_CLASS(qCRandomGameCallEntry);
qIMPLEMENT_CLASS(qCRandomGameCall);

int (*g_pfGameCallRand)() = &std::rand;

// ------------------------------------------------------------------- entry

void qCRandomGameCallEntry::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Entry"_qs);
    // Offsets are measured on a live sample because the entry has virtual functions and two bases,
    // where offsetof is not guaranteed to work.
    qCRandomGameCallEntry const oSample;
    char const* const pBase = reinterpret_cast<char const*>(&oSample);
    qTRegisterAttribute<qCGameCallSignal>(a_roMetaClass, 18036, "m_oSignal"_qs,
                                          static_cast<unsigned long>(reinterpret_cast<char const*>(&oSample.m_oSignal) - pBase));
    qTRegisterAttribute<float>(a_roMetaClass, 18037, "m_fProbability"_qs,
                               static_cast<unsigned long>(reinterpret_cast<char const*>(&oSample.m_fProbability) - pBase))
        .AddConstraint(*new qCTMinMetaConstraint<float>(0.0f));
}

bool qCRandomGameCallEntry::Serialize(qISerializer& a_roSerializer)
{
    // This order is the stored order, and a failed step stops the ones after it. m_pOwner is not
    // stored, so whoever loads or clones an entry sets it.
    return qISerializable::Serialize(a_roSerializer) && m_oSignal.Serialize(a_roSerializer, "")
        && a_roSerializer.Serialize(m_fProbability, "Probability");
}

qIGoPtrOwner* qCRandomGameCallEntry::GetActualOwner() const
{
    // Climbs from the entry to its random call, then to the signal holding that call, and gives
    // null when either link is missing.
    qCGameCallSignal const* const pSignal = m_pOwner ? m_pOwner->GetSignal() : nullptr;
    return pSignal ? pSignal->GetOwner() : nullptr;
}

float qCRandomGameCallEntry::ComputeAbsoluteProbability() const
{
    if (!m_pOwner || !m_pOwner->GetEntriesCount())
        return 1.0f;
    float const fSum = m_pOwner->ComputeRelativeProbabilitiesSum();
    // Weights 1 and 3 give 0.25 and 0.75. A sum near zero gives equal shares, matching the uniform
    // draw in _GetRandomEntryIndex and avoiding a division by zero.
    return fSum > 1e-7f ? m_fProbability / fSum : 1.0f / static_cast<float>(m_pOwner->GetEntriesCount());
}

void qCRandomGameCallEntry::BuildShortName(qCTString<char>& a_rsOut) const
{
    unsigned int uIndex = 0;
    if (!m_pOwner || !m_pOwner->FindEntry(*this, &uIndex))
    {
        qISerializable::BuildShortName(a_rsOut);
        return;
    }
    char acText[64];
    // The space flag and width 3 pad the rounded percentage, so a share of 0.25 at index 0 reads
    // "Signal 0 ( 25%)".
    std::snprintf(acText, sizeof(acText), "Signal %d (% 3.00f%%)", static_cast<int>(uIndex),
                  static_cast<double>(ComputeAbsoluteProbability() * 100.0f));
    a_rsOut = qCTStr<char>(acText);
}

// ------------------------------------------------------------- random call

void qCRandomGameCall::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Random signals"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/icon_signal_rand_32.png"_qs);
}

bool qCRandomGameCall::Serialize(qISerializer& a_roSerializer)
{
    if (!qIGameCall::Serialize(a_roSerializer))
        return false;
    if (a_roSerializer.IsSaving())
        return qSTSerialize<qCTVector<qCRandomGameCallEntry*>>::Serialize(a_roSerializer, m_vpEntries, "Entries");
    // Loading replaces the entries held so far, so they are unregistered and destroyed before the
    // vector is filled.
    Clear();
    bool const bRead = qTLoadOwnedVector(a_roSerializer, m_vpEntries);
    for (unsigned int u = 0; u < m_vpEntries.GetLength(); ++u)
        m_vpEntries[u]->m_pOwner = this;
    // A failed read leaves the random call empty rather than partly filled.
    if (!bRead)
        Clear();
    return bRead;
}

// Needs at least one entry, which Call checks first, because the uniform branch takes a remainder
// by the count.
unsigned int qCRandomGameCall::_GetRandomEntryIndex() const
{
    unsigned int const uCount = m_vpEntries.GetLength();
    if (uCount == 1)
        return 0;
    float const fSum = ComputeRelativeProbabilitiesSum();
    // Written as a negation so that a NaN sum also takes the uniform branch. The cast to unsigned
    // keeps a negative draw from giving a negative remainder.
    if (!(fSum > 1e-7f))
        return static_cast<unsigned int>(g_pfGameCallRand()) % uCount;
    // Scales the draw's remainder, 0 to 999, to a target from 0 up to 0.999 of the sum. The walk
    // below expects weights of 0 or more. With weights 1, 1, 2 and remainder 600 the target 2.4
    // drops to 1.4, then 0.4, so the last entry is taken.
    float fTarget = fSum * (static_cast<float>(static_cast<unsigned int>(g_pfGameCallRand()) % 1000u) * 0.001f);
    for (unsigned int u = 0; u + 1 < uCount; ++u)
    {
        fTarget -= m_vpEntries[u]->m_fProbability;
        if (fTarget <= 0.0f)
            return u;
    }
    // The last entry is not tested in the loop, so it also takes whatever float rounding leaves
    // over.
    return uCount - 1;
}

void qCRandomGameCall::Call()
{
    qCGameCallSignalInfo const* const pInfo = GetCurrentInfo();
    if (!m_vpEntries.GetLength() || !pInfo)
        return;
    m_vpEntries[_GetRandomEntryIndex()]->m_oSignal.Call(*pInfo);
}

void qCRandomGameCall::GameCheck(qSGameCheck::EType a_eType, qCGameReport& a_roReport, qIGameAtom const* a_pAtom) const
{
    for (unsigned int u = 0; u < m_vpEntries.GetLength(); ++u)
        m_vpEntries[u]->GameCheck(a_eType, a_roReport, a_pAtom);
}

void qCRandomGameCall::OnGameRegister()
{
    // The entries' signals take the scene by reference, so nothing is passed on until the holding
    // signal has one.
    if (!m_pSignal || !m_pSignal->GetScene())
        return;
    for (unsigned int u = 0; u < m_vpEntries.GetLength(); ++u)
        m_vpEntries[u]->m_oSignal.OnGameRegister(*m_pSignal->GetScene());
}

void qCRandomGameCall::OnPostGameRegister()
{
    for (unsigned int u = 0; u < m_vpEntries.GetLength(); ++u)
        m_vpEntries[u]->m_oSignal.OnPostGameRegister();
}

void qCRandomGameCall::OnGameUnregister()
{
    for (unsigned int u = 0; u < m_vpEntries.GetLength(); ++u)
        m_vpEntries[u]->m_oSignal.OnGameUnregister();
}

qCRandomGameCallEntry& qCRandomGameCall::AddEntry()
{
    // Created through the meta class because RemoveEntry destroys entries through theirs.
    qCRandomGameCallEntry* const pEntry =
        qCTRegisterClass<qCRandomGameCallEntry>::ms_pMetaClass->CreateObjectPtrT<qCRandomGameCallEntry>();
    AddEntry(*pEntry);
    return *pEntry;
}

// Takes ownership, so the entry must be one that its meta class can destroy, not a local object.
// If the holding signal is already registered, the entry's signal joins the same scene at once.
void qCRandomGameCall::AddEntry(qCRandomGameCallEntry& a_roEntry)
{
    a_roEntry.m_pOwner = this;
    m_vpEntries.AddParam(&a_roEntry);
    if (_IsSignalRegistered())
        a_roEntry.m_oSignal.OnGameRegister(*m_pSignal->GetScene());
}

bool qCRandomGameCall::CloneEntry(unsigned int a_uIndex, unsigned int* a_puNewIndex)
{
    if (a_uIndex >= m_vpEntries.GetLength())
        return false;
    qISerializable* pClone = nullptr;
    if (!qISerializable::CloneObject(*m_vpEntries[a_uIndex], pClone) || !pClone)
        return false;
    // A clone of another type can't be stored as an entry, so it is destroyed here before failing.
    qCRandomGameCallEntry* const pEntry = dynamic_cast<qCRandomGameCallEntry*>(pClone);
    if (!pEntry)
    {
        pClone->GetMetaClass()->DestroyObject(pClone);
        return false;
    }
    // The copy goes right behind its source, which moves later entries up by one index.
    pEntry->m_pOwner = this;
    *m_vpEntries.Insert(a_uIndex + 1) = pEntry;
    if (_IsSignalRegistered())
        pEntry->m_oSignal.OnGameRegister(*m_pSignal->GetScene());
    if (a_puNewIndex)
        *a_puNewIndex = a_uIndex + 1;
    return true;
}

void qCRandomGameCall::RemoveEntry(unsigned int a_uIndex)
{
    if (a_uIndex >= m_vpEntries.GetLength())
        return;
    qCRandomGameCallEntry* const pEntry = m_vpEntries[a_uIndex];
    if (pEntry->m_oSignal.IsRegistered())
        pEntry->m_oSignal.OnGameUnregister();
    // The slot goes before the object, so the vector never holds a pointer to a destroyed entry.
    m_vpEntries.Remove(a_uIndex);
    pEntry->GetMetaClass()->DestroyObject(pEntry);
}

void qCRandomGameCall::Clear()
{
    // Every signal is unregistered while all entries still exist; only then does destruction
    // start, from the back so that no entries have to shift.
    for (unsigned int u = 0; u < m_vpEntries.GetLength(); ++u)
        if (m_vpEntries[u]->m_oSignal.IsRegistered())
            m_vpEntries[u]->m_oSignal.OnGameUnregister();
    while (m_vpEntries.GetLength())
        RemoveEntry(m_vpEntries.GetLength() - 1);
}

bool qCRandomGameCall::FindEntry(qCRandomGameCallEntry const& a_roEntry, unsigned int* a_puIndex) const
{
    // Matches by address, not by content, and leaves a_puIndex untouched when nothing is found.
    for (unsigned int u = 0; u < m_vpEntries.GetLength(); ++u)
        if (m_vpEntries[u] == &a_roEntry)
        {
            if (a_puIndex)
                *a_puIndex = u;
            return true;
        }
    return false;
}

float qCRandomGameCall::ComputeRelativeProbabilitiesSum() const
{
    float fSum = 0.0f;
    for (unsigned int u = 0; u < m_vpEntries.GetLength(); ++u)
        fSum += m_vpEntries[u]->m_fProbability;
    return fSum;
}
