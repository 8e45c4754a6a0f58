// The profile's stages, modules and spawn points: stored forms, the lists
// built from the zone settings, and the finders by short name.
#include "bridge/qCZ4GameStage.h"

#include "Common/Reflection/qMetaAttribute.h"
#include "Common/Reflection/qMetaClass.h"
#include "Common/Serialization/qSerializer.h"
#include "Common/Serialization/qValueSerialization.h"
#include "bridge/qCZ4GameZoneSettingGo.h"
#include "bridge/qCZ4Profile.h"

// Stores a profile's progress per stage and answers questions about it by short name. A stage owns
// its game modules, diamond helmets and spawn points, which are saved and loaded with it. The
// challenge rows and the postcard list are derived: they point into the game modules, are built
// from the settings registered for the stage's zone, and are not stored. After a load they are
// therefore empty until the two Compute methods run, and they must be rebuilt whenever the game
// modules are replaced.
qIMPLEMENT_CLASS(qCZ4Module);
qIMPLEMENT_CLASS(qCZ4ModuleSpawnpoint);
qIMPLEMENT_CLASS(qCZ4GameStage);

namespace
{
// Measures a member's offset as the distance between two addresses inside a live sample object.
// This also serves classes with virtual functions and bases, for which the standard does not
// guarantee offsetof.
template <class C, class M>
unsigned long StageOffset(C const& a_roSample, M const& a_roMember)
{
    return static_cast<unsigned long>(reinterpret_cast<char const*>(&a_roMember) - reinterpret_cast<char const*>(&a_roSample));
}

// Entries are destroyed through the serializer because a load, or qZ4NewProfileObject, allocated
// them. The list is emptied afterwards so that no pointer to a destroyed entry remains.
template <class T>
void DestroyStageList(qCTVector<T*>& a_rvp)
{
    for (unsigned int u = 0; u < a_rvp.GetLength(); ++u)
        qISerializer::_DestroyObject(a_rvp[u]);
    a_rvp.Clear();
}

// Saved as the generic vector; loaded through the typed, adopting read.
template <class T>
bool SerializeStageList(qISerializer& a_roSerializer, qCTVector<T*>& a_rvp, char const* a_szName)
{
    if (a_roSerializer.IsSaving())
        return qSTSerialize<qCTVector<T*>>::Serialize(a_roSerializer, a_rvp, a_szName);
    return qTLoadOwnedVector(a_roSerializer, a_rvp);
}

// A linear search that skips null entries and returns the first match, so with duplicate names the
// earlier entry wins. An empty name gets no special treatment: it matches the first entry whose
// own name is empty.
template <class T>
T* FindByShortName(qCTVector<T*> const& a_rvp, qCTStr<char> const& a_rsShortName)
{
    for (unsigned int u = 0; u < a_rvp.GetLength(); ++u)
        if (a_rvp[u] && a_rvp[u]->m_sShortName == a_rsShortName)
            return a_rvp[u];
    return nullptr;
}
} // namespace

// ---------------------------------------------------------------------- module

void qCZ4Module::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Zorb Module"_qs);
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 0));
    // A sample used only to measure offsets; it goes when the function returns.
    qCZ4Module const o;
    qTRegisterAttribute<qCTString<char>>(a_roMetaClass, 257351451, "m_sShortName"_qs, StageOffset(o, o.m_sShortName));
    qTRegisterAttribute<bool>(a_roMetaClass, 257351452, "m_bState"_qs, StageOffset(o, o.m_bState));
    qTRegisterAttribute<bool>(a_roMetaClass, 257351453, "m_bCountForProgress"_qs, StageOffset(o, o.m_bCountForProgress));
}

// The chain stops at the first field that fails, leaving the later ones as they were. The linked
// engine object and the state-changed call are not part of the stored form.
bool qCZ4Module::Serialize(qISerializer& a_roSerializer)
{
    return qISerializable::Serialize(a_roSerializer) && a_roSerializer.Serialize(m_sShortName, "ShortName")
        && a_roSerializer.Serialize(m_bState, "State") && a_roSerializer.Serialize(m_bCountForProgress, "CountForProgress");
}

void qCZ4Module::BuildShortName(qCTString<char>& a_rsOut) const
{
    // Every byte of a multi-byte UTF-8 sequence is 0x80 or above, so one such byte is enough to
    // decide. The cast matters where char is signed: the byte 0xC3 would read as -61 and never
    // pass the test.
    for (unsigned int u = 0; u < m_sShortName.GetLength(); ++u)
        if (static_cast<unsigned char>(m_sShortName[u]) >= 0x80)
        {
            a_rsOut = "<error> non latin printable name";
            return;
        }
    if (m_sShortName.GetLength())
        a_rsOut = m_sShortName;
    else
        qISerializable::BuildShortName(a_rsOut);
}

void qCZ4ModuleSpawnpoint::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Zorb ModuleSpawnpoint"_qs);
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 0));
    qCZ4ModuleSpawnpoint const o;
    qTRegisterAttribute<bool>(a_roMetaClass, 263309098, "m_bIsUnlock"_qs, StageOffset(o, o.m_bIsUnlock));
}

// The inherited fields come first, then the flag of this class; loading relies on the same order.
bool qCZ4ModuleSpawnpoint::Serialize(qISerializer& a_roSerializer)
{
    return qCZ4Module::Serialize(a_roSerializer) && a_roSerializer.Serialize(m_bIsUnlock, "IsUnlock");
}

// ----------------------------------------------------------------------- stage

void qCZ4GameStage::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Zorb GameStage"_qs);
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 0));
}

qCZ4GameStage::~qCZ4GameStage()
{
    // The borrowed pointers go before the modules they point to.
    m_vChallengeRows.Clear();
    m_vpPostCards.Clear();
    DestroyStageList(m_vpGameModules);
    DestroyStageList(m_vpDiamondHelmets);
    DestroyStageList(m_vpSpawnPoints);
}

// On a load the derived lists are left empty, so the caller has to run the Compute methods
// afterwards. If the base part fails, the stage keeps all it held.
bool qCZ4GameStage::Serialize(qISerializer& a_roSerializer)
{
    if (!qISerializable::Serialize(a_roSerializer))
        return false;
    if (!a_roSerializer.IsSaving())
    {
        // The lists read replace these; the rows and postcards pointed into them.
        m_vChallengeRows.Clear();
        m_vpPostCards.Clear();
        DestroyStageList(m_vpGameModules);
        DestroyStageList(m_vpDiamondHelmets);
        DestroyStageList(m_vpSpawnPoints);
    }
    // Evaluation stops at the first failure. As the lists were emptied before a load, those after
    // the failing one stay empty.
    bool const bOk = a_roSerializer.Serialize(m_sName, "Name") && a_roSerializer.Serialize(m_bState, "State")
        && SerializeStageList(a_roSerializer, m_vpGameModules, "GameModules")
        && SerializeStageList(a_roSerializer, m_vpDiamondHelmets, "DiamondHelmets")
        && SerializeStageList(a_roSerializer, m_vpSpawnPoints, "SpawnPoints");
    // A load can fail with some lists already filled. If the helmets fail, for example, the
    // modules read before them are destroyed too, so the stage never keeps half its lists; the
    // name and state may already hold the values read.
    if (!bOk && !a_roSerializer.IsSaving())
    {
        DestroyStageList(m_vpGameModules);
        DestroyStageList(m_vpDiamondHelmets);
        DestroyStageList(m_vpSpawnPoints);
    }
    return bOk;
}

// The old rows go even when no settings are found. A stage whose name is no zone gets the id
// Count, for which the lookup returns null, so it ends with no rows.
void qCZ4GameStage::ComputeChalengeListFromModules()
{
    m_vChallengeRows.Clear();
    qCZ4GameZoneSettingGo const* const pSettings = qCZ4ProgressionMenuGs::GetGameZoneSettingsGo(GetZoneId());
    if (!pSettings)
        return;
    for (unsigned int u = 0; u < pSettings->m_vpChalenges.GetLength(); ++u)
    {
        qCZ4ChalengeDesc const* const pDesc = pSettings->m_vpChalenges[u];
        if (!pDesc)
            continue;
        SChallengeRow oRow;
        // A grade whose module the stage lacks is kept as null and the row is still added: with
        // only bronze and gold found, the row holds bronze, null, gold.
        for (unsigned int g = 0; g < qSZ4Grades::Count; ++g)
            oRow.m_apModules[g] = FindGameModule(pDesc->m_asModuleShortNames[g]);
        m_vChallengeRows.AddParam(oRow);
    }
}

// The entries are borrowed from m_vpGameModules, which this search reads, so the modules have to
// be in place before the call.
void qCZ4GameStage::ComputePostCardListFromModules()
{
    m_vpPostCards.Clear();
    qCZ4GameZoneSettingGo const* const pSettings = qCZ4ProgressionMenuGs::GetGameZoneSettingsGo(GetZoneId());
    if (!pSettings)
        return;
    for (unsigned int u = 0; u < pSettings->m_vpPostCards.GetLength(); ++u)
        if (pSettings->m_vpPostCards[u])
            if (qCZ4Module* const pModule = FindGameModule(pSettings->m_vpPostCards[u]->m_sModuleShortName))
                m_vpPostCards.AddParam(pModule);
}

qCZ4Module* qCZ4GameStage::FindGameModule(qCTStr<char> const& a_rsShortName) const
{
    return FindByShortName(m_vpGameModules, a_rsShortName);
}

qCZ4Module* qCZ4GameStage::FindDiamondHelmet(qCTStr<char> const& a_rsShortName) const
{
    return FindByShortName(m_vpDiamondHelmets, a_rsShortName);
}

qCZ4ModuleSpawnpoint* qCZ4GameStage::FindSpawnPoint(qCTStr<char> const& a_rsShortName) const
{
    return FindByShortName(m_vpSpawnPoints, a_rsShortName);
}

// Looks in the derived list, so it finds nothing until ComputePostCardListFromModules has run.
qCZ4Module* qCZ4GameStage::FindPostCard(qCTStr<char> const& a_rsShortName) const
{
    return FindByShortName(m_vpPostCards, a_rsShortName);
}

unsigned int qCZ4GameStage::GetPostCardAccomplishedCount(qCZ4Profile const& a_roProfile) const
{
    unsigned int uCount = 0;
    for (unsigned int u = 0; u < m_vpPostCards.GetLength(); ++u)
        uCount += a_roProfile.IsPostcardItemOwned(GetZoneId(), u);
    return uCount;
}

// Counts distinct helmets that are done, not descriptions. With descriptions naming A, A and B,
// and both helmets done, the result is 2; with B not done it is 1.
unsigned int qCZ4GameStage::GetDiamondHelmetAccomplishedCount() const
{
    qCZ4GameZoneSettingGo const* const pSettings = qCZ4ProgressionMenuGs::GetGameZoneSettingsGo(GetZoneId());
    if (!pSettings)
        return 0;
    qCTVector<qCZ4Module const*> vpCounted;
    for (unsigned int u = 0; u < pSettings->m_vpDiamondHelmets.GetLength(); ++u)
    {
        qCZ4DiamondHelmetDesc const* const pDesc = pSettings->m_vpDiamondHelmets[u];
        // A null description and a name the stage does not hold both end as a null helmet and are
        // passed over.
        qCZ4Module const* const pHelmet = pDesc ? FindDiamondHelmet(pDesc->m_sDiamondHelmetShortName) : nullptr;
        if (!pHelmet || !pHelmet->m_bState)
            continue;
        bool bCounted = false;
        // Compares addresses, not names: two descriptions of one helmet resolve to the same
        // object. The loop ends as soon as a match is found.
        for (unsigned int c = 0; c < vpCounted.GetLength() && !bCounted; ++c)
            bCounted = vpCounted[c] == pHelmet;
        if (!bCounted)
            vpCounted.AddParam(pHelmet);
    }
    return vpCounted.GetLength();
}
