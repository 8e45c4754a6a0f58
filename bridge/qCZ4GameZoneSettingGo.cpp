// Game-zone settings and their descriptors: stored forms, registration with
// the progression menu's table, editing.
#include "bridge/qCZ4GameZoneSettingGo.h"

#include "Common/Reflection/qMetaAttribute.h"
#include "Common/Reflection/qMetaClass.h"
#include "Common/Serialization/qSerializer.h"
#include "Common/Serialization/qValueSerialization.h"

// Holds what the menus need to know about a game zone: title, picture, and owned lists of
// challenge, postcard, diamond-helmet and fast-travel descriptors. Settings are loaded or edited
// first; registering them with the game enters them in a static table indexed by zone id and
// passes the registration on to each descriptor. Other code, such as the profile's stages, finds
// them through that table, which does not own them. The registered flag ties editing to this
// cycle: descriptors added or removed while it is set are registered or unregistered on the spot.
qIMPLEMENT_CLASS(qCZ4ChalengeDesc);
qIMPLEMENT_CLASS(qCZ4PostCardDesc);
qIMPLEMENT_CLASS(qCZ4DiamondHelmetDesc);
qIMPLEMENT_CLASS(qCZ4FastTravelDesc);
qIMPLEMENT_CLASS(qCZ4GameZoneSettingGo);
qIMPLEMENT_CLASS(qCZ4ProgressionMenuGs);

namespace
{
// The offset is the distance between the member's address and that of the sample object, so a live
// sample is needed for each class registered.
template <class C, class M>
unsigned long Offset(C const& a_roSample, M const& a_roMember)
{
    return static_cast<unsigned long>(reinterpret_cast<char const*>(&a_roMember) - reinterpret_cast<char const*>(&a_roSample));
}

// The minor version under which the class was stored in the data being read; callers ask for it
// only when loading.
unsigned int LoadedMinor(qISerializer& a_roSerializer, unsigned int a_uClassId)
{
    return a_roSerializer.GetLoadedClassInfo(a_uClassId).m_uMinor;
}

// Loads the picture for the menus, unless the reference names nothing.
void LoadUiPicture(qCTResourceRef<qCTexture>& a_rr)
{
    if (!a_rr.IsEmpty())
        a_rr.Load(&qCTexture::RqUi);
}

// Destroys the entries without unregistering them, unlike the _Remove methods. It is meant for
// entries a failed load has just read, which have not been registered.
template <class T>
void DestroyAll(qCTVector<T*>& a_rvp)
{
    for (unsigned int u = 0; u < a_rvp.GetLength(); ++u)
        qISerializer::_DestroyObject(a_rvp[u]);
    a_rvp.Clear();
}

// Saved as the generic vector; loaded through the typed, adopting read. A
// failed load leaves what was read for the caller to destroy.
template <class T>
bool SerializeOwned(qISerializer& a_roSerializer, qCTVector<T*>& a_rvp, char const* a_szName)
{
    if (a_roSerializer.IsSaving())
        return qSTSerialize<qCTVector<T*>>::Serialize(a_roSerializer, a_rvp, a_szName);
    // The typed read takes no name, so the list is found by its place in the data. The lists must
    // therefore be read in the order in which they were saved.
    return qTLoadOwnedVector(a_roSerializer, a_rvp);
}
} // namespace

// ------------------------------------------------------------------- challenge

void qCZ4ChalengeDesc::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Zorb Challenge Desc"_qs);
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 2));
    qCZ4ChalengeDesc const o;
    // The ids run on from here: title 258296700, description 258296701, then three for each grade,
    // name, count and reward. Bronze takes 702 to 704, the second grade 705 to 707 and gold 708 to
    // 710, so an attribute inserted in the middle would shift all that follow.
    unsigned int uId = 258296700;
    qTRegisterAttribute<qCLocalSentence>(a_roMetaClass, uId++, "m_lsTitle"_qs, Offset(o, o.m_lsTitle)).SetLabel("Title"_qs);
    qTRegisterAttribute<qCLocalSentence>(a_roMetaClass, uId++, "m_lsDescription"_qs, Offset(o, o.m_lsDescription))
        .SetLabel("Description"_qs);
    // Each array element is registered as an attribute of its own, so each needs its own name with
    // the index written out.
    static char const* const s_aszNames[c_uGrades] = {"m_asModuleShortNames[0]", "m_asModuleShortNames[1]",
                                                      "m_asModuleShortNames[2]"};
    static char const* const s_aszCounts[c_uGrades] = {"m_aiCountToUnlock[0]", "m_aiCountToUnlock[1]", "m_aiCountToUnlock[2]"};
    static char const* const s_aszRewards[c_uGrades] = {"m_aiHelmetReward[0]", "m_aiHelmetReward[1]", "m_aiHelmetReward[2]"};
    static char const* const s_aszGrades[c_uGrades] = {"Bronze", "Siver", "Gold"};
    for (unsigned int u = 0; u < c_uGrades; ++u)
    {
        // The grade comes last in this label and first in the other two: "Module short name
        // Bronze", but "Bronze : Count to unlock" and "Bronze : Reward".
        qCTString<char> sLabel("Module short name "_qs);
        sLabel._AddStr(qCTStr<char>(s_aszGrades[u]));
        qTRegisterAttribute<qCTString<char>>(a_roMetaClass, uId++, qCTStr<char>(s_aszNames[u]), Offset(o, o.m_asModuleShortNames[u]))
            .SetLabel(sLabel);
        qCTString<char> sCount{qCTStr<char>(s_aszGrades[u])};
        sCount._AddStr(" : Count to unlock"_qs);
        auto& roCount = qTRegisterAttribute<uint32_t>(a_roMetaClass, uId++, qCTStr<char>(s_aszCounts[u]),
                                                      Offset(o, o.m_aiCountToUnlock[u]));
        roCount.SetLabel(sCount);
        roCount.SetHelp("Number of soldier the player has to beat to unlock this grade"_qs);
        qCTString<char> sReward{qCTStr<char>(s_aszGrades[u])};
        sReward._AddStr(" : Reward"_qs);
        auto& roReward = qTRegisterAttribute<uint32_t>(a_roMetaClass, uId++, qCTStr<char>(s_aszRewards[u]),
                                                       Offset(o, o.m_aiHelmetReward[u]));
        roReward.SetLabel(sReward);
        roReward.SetHelp("Reward if the player just obtains this grade"_qs);
    }
}

// The title and the module names exist in every stored version; the description, the counts and
// the rewards came with minor 2. A save writes them all, in keeping with the version 1.2 set in
// StaticConstructor.
bool qCZ4ChalengeDesc::Serialize(qISerializer& a_roSerializer)
{
    if (!qISerializable::Serialize(a_roSerializer) || !m_lsTitle.Serialize(a_roSerializer, "Title")
        || !qSTSerialize<qCTString<char>[c_uGrades]>::Serialize(a_roSerializer, m_asModuleShortNames, "ModuleShortNames"))
        return false;
    // Older data ends here, and that is a success: the remaining fields keep the values they
    // already have.
    if (!a_roSerializer.IsSaving() && LoadedMinor(a_roSerializer, c_uClassId) < 2)
        return true;
    return m_lsDescription.Serialize(a_roSerializer, "Description")
        && qSTSerialize<uint32_t[c_uGrades]>::Serialize(a_roSerializer, m_aiCountToUnlock, "CountToUnlock")
        && qSTSerialize<uint32_t[c_uGrades]>::Serialize(a_roSerializer, m_aiHelmetReward, "HelmetReward");
}

// Both sentences go through the same three steps together: register, post-register, unregister. A
// sentence added to the class needs a line in each of the three methods.
void qCZ4ChalengeDesc::OnGameRegister()
{
    m_lsTitle.OnGameRegister(qCRscRequest::Default);
    m_lsDescription.OnGameRegister(qCRscRequest::Default);
}

void qCZ4ChalengeDesc::OnPostGameRegister()
{
    m_lsTitle.OnPostGameRegister();
    m_lsDescription.OnPostGameRegister();
}

void qCZ4ChalengeDesc::OnGameUnregister()
{
    m_lsTitle.OnGameUnregister();
    m_lsDescription.OnGameUnregister();
}

// ------------------------------------------------------------------- postcard

void qCZ4PostCardDesc::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Zorb Post Card Desc"_qs);
    // Serialize uses the same constant when saving, so the version declared and the fields written
    // cannot drift apart.
    a_roMetaClass.SetVersion(qMakeClassVersion(1, c_uCurrentMinor));
    qCZ4PostCardDesc const o;
    qTRegisterAttribute<qCTResourceRef<qCTexture>>(a_roMetaClass, 258296720, "m_oPreviewPic"_qs, Offset(o, o.m_oPreviewPic));
    qTRegisterAttribute<qCTString<char>>(a_roMetaClass, 258296721, "m_sModuleShortName"_qs, Offset(o, o.m_sModuleShortName));
    qTRegisterAttribute<qCBasicAnimaticMeshSettings>(a_roMetaClass, 258296722, "m_oOwnedMesh"_qs, Offset(o, o.m_oOwnedMesh));
    qTRegisterAttribute<qCBasicAnimaticMeshSettings>(a_roMetaClass, 258296723, "m_oNotOwnedMesh"_qs, Offset(o, o.m_oNotOwnedMesh));
}

// The order of storage differs from that of the attributes: the short name first, then the meshes,
// and the picture last, since fields were appended as the version rose.
bool qCZ4PostCardDesc::Serialize(qISerializer& a_roSerializer)
{
    if (!qISerializable::Serialize(a_roSerializer) || !a_roSerializer.Serialize(m_sModuleShortName, "ModuleShortName"))
        return false;
    // A save counts as the current version, a load as the version found in the data, so one chain
    // of tests serves both.
    unsigned int const uMinor = a_roSerializer.IsSaving() ? c_uCurrentMinor : LoadedMinor(a_roSerializer, c_uClassId);
    // A field the version lacks makes its test true without being read, so it counts as a success
    // and keeps its value. Data of minor 3, for example, gives both meshes but no picture; minor 0
    // gives the short name alone.
    return (uMinor < 1 || a_roSerializer.Serialize(m_oOwnedMesh, "OwnedMesh"))
        && (uMinor < 2 || a_roSerializer.Serialize(m_oNotOwnedMesh, "NotOwnedMesh"))
        && (uMinor < 4 || m_oPreviewPic.Serialize(a_roSerializer, "PreviewPic"));
}

void qCZ4PostCardDesc::OnGameRegister()
{
    m_oOwnedMesh.OnGameRegister();
    m_oNotOwnedMesh.OnGameRegister();
}

void qCZ4PostCardDesc::OnGameUnregister()
{
    m_oOwnedMesh.OnGameUnregister();
    m_oNotOwnedMesh.OnGameUnregister();
}

// Descriptors are listed under the module they refer to; one with no module name yet falls back to
// the base class's name.
void qCZ4PostCardDesc::BuildShortName(qCTString<char>& a_rsOut) const
{
    if (m_sModuleShortName.GetLength())
        a_rsOut = m_sModuleShortName;
    else
        qISerializable::BuildShortName(a_rsOut);
}

// ------------------------------------------------------------------- diamond helmet

void qCZ4DiamondHelmetDesc::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Zorb Diamond Helmet Desc"_qs);
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 1));
    qCZ4DiamondHelmetDesc const o;
    qTRegisterAttribute<qCLocalSentence>(a_roMetaClass, 258296730, "m_lsTitle"_qs, Offset(o, o.m_lsTitle));
    qTRegisterAttribute<qCTString<char>>(a_roMetaClass, 258296731, "m_sDiamondHelmetShortName"_qs,
                                         Offset(o, o.m_sDiamondHelmetShortName));
}

// No version test here: the title and the helmet's name are read whatever minor the data carries.
bool qCZ4DiamondHelmetDesc::Serialize(qISerializer& a_roSerializer)
{
    return qISerializable::Serialize(a_roSerializer) && m_lsTitle.Serialize(a_roSerializer, "Title")
        && a_roSerializer.Serialize(m_sDiamondHelmetShortName, "DiamondHelmetShortName");
}

// ------------------------------------------------------------------- fast travel

void qCZ4FastTravelDesc::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Zorb Fast Travel Desc"_qs);
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 1));
    qCZ4FastTravelDesc const o;
    qTRegisterAttribute<qCLocalSentence>(a_roMetaClass, 258296740, "m_lsTitle"_qs, Offset(o, o.m_lsTitle));
    qTRegisterAttribute<qCTResourceRef<qCTexture>>(a_roMetaClass, 258296741, "m_rLargePic"_qs, Offset(o, o.m_rLargePic));
    qTRegisterAttribute<qCTString<char>>(a_roMetaClass, 258296742, "m_sSpawnPointShortName"_qs,
                                         Offset(o, o.m_sSpawnPointShortName));
}

// Reads the picture only as a reference; its loading waits for OnGameRegister.
bool qCZ4FastTravelDesc::Serialize(qISerializer& a_roSerializer)
{
    return qISerializable::Serialize(a_roSerializer) && m_lsTitle.Serialize(a_roSerializer, "Title")
        && m_rLargePic.Serialize(a_roSerializer, "LargePic")
        && a_roSerializer.Serialize(m_sSpawnPointShortName, "SpawnPointShortName");
}

// Takes hold of the title and the large picture; OnGameUnregister releases both, so the two calls
// have to stay paired.
void qCZ4FastTravelDesc::OnGameRegister()
{
    m_lsTitle.OnGameRegister(qCRscRequest::Default);
    LoadUiPicture(m_rLargePic);
}

void qCZ4FastTravelDesc::OnGameUnregister()
{
    m_lsTitle.OnGameUnregister();
    m_rLargePic.Unload();
}

// ------------------------------------------------------------------- zone settings

void qCZ4GameZoneSettingGo::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Zorb Game Zone Settings"_qs);
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 0));
}

qCZ4GameZoneSettingGo::~qCZ4GameZoneSettingGo()
{
    // Destroyed still registered, or read again under another zone id: no
    // slot may keep pointing here.
    for (qCZ4GameZoneSettingGo*& rp : qCZ4ProgressionMenuGs::g_apGameZoneSettingsGo)
        if (rp == this)
            rp = nullptr;
    // If the settings are still registered, each descriptor is unregistered before it is
    // destroyed, because the _Remove methods look at m_bRegistered.
    _ClearDescriptors();
}

// Takes the last entry each time, so the index is always valid and each pass shortens the list:
// three entries go as 2, 1, 0. Going through the _Remove methods also unregisters the entries when
// the settings are registered.
void qCZ4GameZoneSettingGo::_ClearDescriptors()
{
    while (m_vpFastTravels.GetLength())
        _RemoveFastTravel(m_vpFastTravels.GetLength() - 1);
    while (m_vpDiamondHelmets.GetLength())
        _RemoveDiamondHelmet(m_vpDiamondHelmets.GetLength() - 1);
    while (m_vpPostCards.GetLength())
        _RemovePostCard(m_vpPostCards.GetLength() - 1);
    while (m_vpChalenges.GetLength())
        _RemoveChalenge(m_vpChalenges.GetLength() - 1);
}

bool qCZ4GameZoneSettingGo::Serialize(qISerializer& a_roSerializer)
{
    if (!qIImmaterialGo::Serialize(a_roSerializer))
        return false;
    // The old descriptors go before the new ones are adopted, and only once the base part has been
    // read; if that part fails, they stay as they were.
    if (!a_roSerializer.IsSaving())
        _ClearDescriptors();
    // The order is part of the stored form. The first failure ends the chain and leaves the later
    // lists empty, as they were cleared above.
    bool const bRead = a_roSerializer.Serialize(m_uZoneId, "ZoneId") && m_lsTitle.Serialize(a_roSerializer, "Title")
        && m_rPicture.Serialize(a_roSerializer, "Picture") && SerializeOwned(a_roSerializer, m_vpChalenges, "Chalenges")
        && SerializeOwned(a_roSerializer, m_vpPostCards, "PostCards")
        && SerializeOwned(a_roSerializer, m_vpDiamondHelmets, "DiamondHelmets")
        && SerializeOwned(a_roSerializer, m_vpFastTravels, "FastTravels");
    // Whatever was read before the failure is destroyed: if the postcards fail, the complete
    // challenge list goes as well. The zone id, title and picture may keep the values already
    // read.
    if (!bRead && !a_roSerializer.IsSaving())
    {
        DestroyAll(m_vpChalenges);
        DestroyAll(m_vpPostCards);
        DestroyAll(m_vpDiamondHelmets);
        DestroyAll(m_vpFastTravels);
    }
    return bRead;
}

void qCZ4GameZoneSettingGo::OnGameRegister()
{
    qIImmaterialGo::OnGameRegister();
    // Set before the descriptors are registered; from here on a descriptor added or removed takes
    // the registered path.
    m_bRegistered = true;
    // Settings with an id outside 0 to 9 still register their title, picture and descriptors, but
    // no lookup by zone will find them.
    if (m_uZoneId < qSZ4GameStages::Count)
        qCZ4ProgressionMenuGs::RegisterGameZoneSettingsGo(this, m_uZoneId);
    m_lsTitle.OnGameRegister(qCRscRequest::Default);
    for (unsigned int u = 0; u < m_vpChalenges.GetLength(); ++u)
        m_vpChalenges[u]->OnGameRegister();
    LoadUiPicture(m_rPicture);
    for (unsigned int u = 0; u < m_vpPostCards.GetLength(); ++u)
        m_vpPostCards[u]->OnGameRegister();
    for (unsigned int u = 0; u < m_vpDiamondHelmets.GetLength(); ++u)
        m_vpDiamondHelmets[u]->OnGameRegister();
    for (unsigned int u = 0; u < m_vpFastTravels.GetLength(); ++u)
        m_vpFastTravels[u]->OnGameRegister();
}

// A second pass for what holds sentences, run after OnGameRegister. Postcard descriptors have no
// step here.
void qCZ4GameZoneSettingGo::OnPostGameRegister()
{
    qIImmaterialGo::OnPostGameRegister();
    m_lsTitle.OnPostGameRegister();
    for (unsigned int u = 0; u < m_vpChalenges.GetLength(); ++u)
        m_vpChalenges[u]->OnPostGameRegister();
    for (unsigned int u = 0; u < m_vpDiamondHelmets.GetLength(); ++u)
        m_vpDiamondHelmets[u]->OnPostGameRegister();
    for (unsigned int u = 0; u < m_vpFastTravels.GetLength(); ++u)
        m_vpFastTravels[u]->OnPostGameRegister();
}

// The descriptor lists are unregistered in the reverse of the order in which they were registered,
// and the base class, first to register, comes last.
void qCZ4GameZoneSettingGo::OnGameUnregister()
{
    for (unsigned int u = 0; u < m_vpFastTravels.GetLength(); ++u)
        m_vpFastTravels[u]->OnGameUnregister();
    for (unsigned int u = 0; u < m_vpDiamondHelmets.GetLength(); ++u)
        m_vpDiamondHelmets[u]->OnGameUnregister();
    for (unsigned int u = 0; u < m_vpPostCards.GetLength(); ++u)
        m_vpPostCards[u]->OnGameUnregister();
    for (unsigned int u = 0; u < m_vpChalenges.GetLength(); ++u)
        m_vpChalenges[u]->OnGameUnregister();
    m_lsTitle.OnGameUnregister();
    m_rPicture.Unload();
    // Only the ten zones have a slot: any other id must not reach the table.
    if (m_uZoneId < qSZ4GameStages::Count && qCZ4ProgressionMenuGs::HasRegisteredGameZoneSettingsGo(m_uZoneId))
        qCZ4ProgressionMenuGs::UnregisterGameZoneSettingsGo(this, m_uZoneId);
    // Cleared after the descriptors have been unregistered, so that removing one later, in the
    // destructor for instance, does not unregister it a second time.
    m_bRegistered = false;
    qIImmaterialGo::OnGameUnregister();
}

namespace
{
// Made through the meta-class, as the loader makes them, so that one
// destruction path serves both.
template <class T>
void AddNew(qCTVector<T*>& a_rvp, bool a_bRegistered)
{
    T* const p = qCTRegisterClass<T>::ms_pMetaClass->template CreateObjectPtrT<T>();
    // The list owns the descriptor from here on; RemoveAt destroys it.
    a_rvp.AddParam(p);
    // On registered settings the newcomer is registered at once, since OnGameUnregister will later
    // be called on every entry of the list.
    if (a_bRegistered)
        p->OnGameRegister();
}
} // namespace

// The four adders append a blank descriptor at the end of their list, so the caller finds it at
// the last index and fills it in there.
void qCZ4GameZoneSettingGo::_AddChalenge() { AddNew(m_vpChalenges, m_bRegistered); }

void qCZ4GameZoneSettingGo::_AddPostCard() { AddNew(m_vpPostCards, m_bRegistered); }

void qCZ4GameZoneSettingGo::_AddDiamondHelmet() { AddNew(m_vpDiamondHelmets, m_bRegistered); }

void qCZ4GameZoneSettingGo::_AddFastTravel() { AddNew(m_vpFastTravels, m_bRegistered); }

namespace
{
template <class T>
void RemoveAt(qCTVector<T*>& a_rvp, unsigned int a_uIndex, bool a_bRegistered)
{
    // An index past the end is ignored, and so is any index on an empty list.
    if (a_uIndex >= a_rvp.GetLength())
        return;
    T* const p = a_rvp[a_uIndex];
    // Out of the list before it is unregistered and destroyed, so that the list holds no pointer
    // to a dying descriptor if those calls lead back to it.
    a_rvp.Remove(a_uIndex);
    // Unregistered while still intact, so that it can release the texts, pictures or meshes it
    // took at registration.
    if (a_bRegistered)
        p->OnGameUnregister();
    qISerializer::_DestroyObject(p);
}
} // namespace

// The four removers differ only in their list; each passes the current registered state, so they
// serve editing, reloading and destruction alike.
void qCZ4GameZoneSettingGo::_RemoveChalenge(unsigned int a_uIndex) { RemoveAt(m_vpChalenges, a_uIndex, m_bRegistered); }
void qCZ4GameZoneSettingGo::_RemovePostCard(unsigned int a_uIndex) { RemoveAt(m_vpPostCards, a_uIndex, m_bRegistered); }
void qCZ4GameZoneSettingGo::_RemoveDiamondHelmet(unsigned int a_uIndex)
{
    RemoveAt(m_vpDiamondHelmets, a_uIndex, m_bRegistered);
}
void qCZ4GameZoneSettingGo::_RemoveFastTravel(unsigned int a_uIndex) { RemoveAt(m_vpFastTravels, a_uIndex, m_bRegistered); }

// ------------------------------------------------------------------- progression menu registry

qCZ4GameZoneSettingGo* qCZ4ProgressionMenuGs::g_apGameZoneSettingsGo[qSZ4GameStages::Count] = {};
qCZ4FigurineItemDescListGo* qCZ4ProgressionMenuGs::g_pFigurineDescListGo = nullptr;

// The table only points to the settings. Registering a second object for a zone replaces the first
// in its slot without destroying or notifying it.
void qCZ4ProgressionMenuGs::RegisterGameZoneSettingsGo(qCZ4GameZoneSettingGo* a_pSettings, unsigned int a_uZone)
{
    if (a_uZone < qSZ4GameStages::Count)
        g_apGameZoneSettingsGo[a_uZone] = a_pSettings;
}

void qCZ4ProgressionMenuGs::UnregisterGameZoneSettingsGo(qCZ4GameZoneSettingGo*, unsigned int a_uZone)
{
    if (a_uZone < qSZ4GameStages::Count)
        g_apGameZoneSettingsGo[a_uZone] = nullptr;
}

// Null means either an id outside the zones or a zone with no settings registered, and callers
// need not tell them apart. The id Count, which a stage of unknown name yields, is the first one
// out of range and never reads the table.
qCZ4GameZoneSettingGo* qCZ4ProgressionMenuGs::GetGameZoneSettingsGo(unsigned int a_uZone)
{
    return a_uZone < qSZ4GameStages::Count ? g_apGameZoneSettingsGo[a_uZone] : nullptr;
}
