// The random game call: when run it picks one of its weighted entries and
// fires that entry's signal with the info it was run with. Draws come from
// the C library's rand through one seam tests can script. Main thread only.
#pragma once

#include "Common/Engine/qGameCall.h"

class qCRandomGameCall;

// The draw every random pick uses; the C library's rand unless a test sets another.
extern int (*g_pfGameCallRand)();

class qCRandomGameCallEntry : public qISerializable, public qIGoPtrOwnerRelay
{
    qDECLARE_CLASS(qCRandomGameCallEntry, qISerializable, 8036)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    qCRandomGameCallEntry() : m_oSignal(*this) {}
    qCRandomGameCallEntry(qCRandomGameCallEntry const&) = delete;

    bool Serialize(qISerializer& a_roSerializer) override;             // the signal, then the weight
    // "Signal <index> (<percent>%)" while its random call holds it, else the label.
    void BuildShortName(qCTString<char>& a_rsOut) const override;
    // The holder of the signal that holds the random call; null outside one.
    qIGoPtrOwner* GetActualOwner() const override;
    void GameCheck(qSGameCheck::EType a_eType, qCGameReport& a_roReport, qIGameAtom const* a_pAtom) const
    {
        m_oSignal.GameCheck(a_eType, a_roReport, a_pAtom);
    }
    // weight / sum when the sum is above 1e-7, else 1 / count.
    float ComputeAbsoluteProbability() const;

    qCGameCallSignal m_oSignal;
    float m_fProbability = 1.0f;
    qCRandomGameCall* m_pOwner = nullptr;           // not owned
};

class qCRandomGameCall : public qIGameCall
{
    qDECLARE_CLASS(qCRandomGameCall, qIGameCall, 8035)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    qCRandomGameCall() = default;
    qCRandomGameCall(qCRandomGameCall const&) = delete;
    ~qCRandomGameCall() override { Clear(); }

    bool Serialize(qISerializer& a_roSerializer) override;             // the call part, the entries (adopted)
    void Call() override;
    void GameCheck(qSGameCheck::EType a_eType, qCGameReport& a_roReport, qIGameAtom const* a_pAtom) const override;
    void OnGameRegister() override;
    void OnGameUnregister() override;
    void OnPostGameRegister() override;

    qCRandomGameCallEntry& AddEntry();
    void AddEntry(qCRandomGameCallEntry& a_roEntry);                    // takes it
    bool CloneEntry(unsigned int a_uIndex, unsigned int* a_puNewIndex = nullptr);
    void RemoveEntry(unsigned int a_uIndex);
    void Clear();                                   // unregisters, then destroys every entry
    qCRandomGameCallEntry* GetEntry(unsigned int a_uIndex) const
    {
        return a_uIndex < m_vpEntries.GetLength() ? m_vpEntries[a_uIndex] : nullptr;
    }
    bool FindEntry(qCRandomGameCallEntry const& a_roEntry, unsigned int* a_puIndex) const;
    unsigned int GetEntriesCount() const { return m_vpEntries.GetLength(); }
    float ComputeRelativeProbabilitiesSum() const;
    unsigned int _GetRandomEntryIndex() const;      // at least one entry

    qCTVector<qCRandomGameCallEntry*> m_vpEntries;  // owned, in edit order

private:
    bool _IsSignalRegistered() const { return m_pSignal && m_pSignal->IsRegistered(); }
};
