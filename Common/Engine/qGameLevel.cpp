// Levels: the level body and the level file around it, object management and
// renaming, and the level resource.
#include "Common/Engine/qGameLevel.h"

#include "Common/Engine/qEngine.h"
#include "Common/Engine/qGame.h"
#include "Common/Engine/qGameLevelLinks.h"
#include "Common/Engine/qGameObject.h"
#include "Common/Engine/qGameScene.h"
#include "Common/Engine/qGoGraph.h"
#include "Common/Kernel/qFilePath.h"
#include "Common/Kernel/qPlatform.h"
#include "Common/Reflection/qIcons.h"
#include "Common/Reflection/qMetaMethod.h"
#include "Common/Reflection/qMetaProperty.h"
#include "Common/Resource/qGameLevelIdentifier.h"
#include "Common/Resource/qLibrary.h"
#include "Common/Serialization/qBinaryLoader.h"
#include "Common/Serialization/qTextLoader.h"
#include "Common/Serialization/qValueSerialization.h"

// Reads, writes and edits game levels, and turns text level files into an in-memory binary
// resource. Every load and save of a level goes through _ProcessSerializer, which frames the
// identifier, the links and the level body; the body's own layout is in qCGameLevel::Serialize. A
// level owns its objects, and adding, removing or renaming one ends in _NotifyChange so that
// listeners follow the list. qCGameStream runs a text level through a temporary qCGameLevel once
// and keeps the bytes, which LoadFromGameStream later reads in preference to the text file.
qIMPLEMENT_CLASS(qCGameLevel);
qIMPLEMENT_CLASS(qCGameStream);
qIMPLEMENT_CLASS(qCBloc);

qCTLibrary<qCGameStream> g_oGameStreamLibrary;

void qCGameLevel::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    // Serialize compares the minor number, here 6, with the one stored in the data. A change of
    // the stored form needs a higher minor and a branch there that still reads the older data.
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 6));
    a_roMetaClass.SetLabel("Game level"_qs);
    a_roMetaClass.SetIcon(qIcons::Level);
    // The five properties get a null setter, so they can be read but not assigned.
    _qRegisterAccessorProperty<qCGameLevel>(a_roMetaClass, 2546626, "Ui_GetShortId"_qs, &qCGameLevel::Ui_GetShortId,
                                            tNullSetter(nullptr));
    _qRegisterAccessorProperty<qCGameLevel>(a_roMetaClass, 2546627, "Ui_GetMasterRefCount"_qs,
                                            &qCGameLevel::Ui_GetMasterRefCount, tNullSetter(nullptr));
    _qRegisterAccessorProperty<qCGameLevel>(a_roMetaClass, 2546628, "Ui_GetSiblingRefCount"_qs,
                                            &qCGameLevel::Ui_GetSiblingRefCount, tNullSetter(nullptr));
    _qRegisterAccessorProperty<qCGameLevel>(a_roMetaClass, 2546629, "Ui_GetDependantRefCount"_qs,
                                            &qCGameLevel::Ui_GetDependantRefCount, tNullSetter(nullptr));
    _qRegisterAccessorProperty<qCGameLevel>(a_roMetaClass, 2546622, "Ui_GetDependantFromMasterRefCount"_qs,
                                            &qCGameLevel::Ui_GetDependantFromMasterRefCount, tNullSetter(nullptr));
    a_roMetaClass.SetFlag(4, true);
    qIMetaMethod& roFind = qTRegisterMethod(a_roMetaClass, &qCGameLevel::Sc_FindGo, 1511716, "Sc_FindGo"_qs, "Name"_qs);
    roFind.SetLabel("Find game object by name"_qs);
    roFind.SetHelp("Find game object which has given name. No game object can be found with empty name."_qs);
}

// A new level starts with a graph of its own; loading destroys it and takes the stored one
// instead.
qCGameLevel::qCGameLevel() : m_pGoGraph(q2dGraphCreate<qCGoGraph>()) {}

qCGameLevel::~qCGameLevel()
{
    _DestroyContent();
    qISerializer::_DestroyObject(m_pGoGraph);
}

// Destroys what the level owns and empties both vectors, so no dangling pointer stays behind and a
// second call finds nothing to do. It tells neither the graph nor the listeners: Clear does both
// after calling it.
void qCGameLevel::_DestroyContent()
{
    for (unsigned int u = 0; u < m_vpGameObjects.GetLength(); ++u)
        qISerializer::_DestroyObject(m_vpGameObjects[u]);
    m_vpGameObjects.Clear();
    for (unsigned int u = 0; u < m_vpExtraObjects.GetLength(); ++u)
        qISerializer::_DestroyObject(m_vpExtraObjects[u]);
    m_vpExtraObjects.Clear();
}

// ------------------------------------------------------------ stored form

bool qCGameLevel::Serialize(qISerializer& a_roSerializer)
{
    if (!qISerializable::Serialize(a_roSerializer))
        return false;
    // Saving writes objects, graph and extra objects, the same order in which the branches below
    // read data of minor 6.
    if (a_roSerializer.IsSaving())
    {
        return qSTSerialize<qCTVector<qCGameObject*>>::Serialize(a_roSerializer, m_vpGameObjects, "")
            && a_roSerializer.Serialize(m_pGoGraph, "")
            && qSTSerialize<qCTVector<qISerializable*>>::Serialize(a_roSerializer, m_vpExtraObjects, "");
    }
    // Which parts follow the objects depends on the stored minor: 0 has none, 1 the legacy vector,
    // 2 graph and legacy vector, 3 the graph, 4 graph and extra objects, 5 these two and a
    // reference vector, 6 the same as 4. The tests must stay in this order, because it is the
    // order of the parts in the data.
    unsigned int const uMinor = a_roSerializer.GetLoadedClassInfo(c_uClassId).m_uMinor;
    qISerializer::_DestroyObject(m_pGoGraph);
    // The pointer must be null before anything can fail: the reads below may return before a new
    // graph arrives, and the destructor would then destroy the old one a second time. For data of
    // minor 0 or 1 it stays null, which is why Clear tests it.
    m_pGoGraph = nullptr;
    // Objects already held would be lost from the vector: they go first.
    _DestroyContent();
    // What is read is adopted: a failed load leaves it to this level, which destroys it.
    if (!qTLoadOwnedVector(a_roSerializer, m_vpGameObjects))
        return false;
    if (uMinor >= 2 && !qTSerializeOwnedPtr(a_roSerializer, m_pGoGraph, ""))
        return false;
    if (uMinor == 1 || uMinor == 2)
    {
        // "m_vpBlocs": the legacy physics objects have no stored form, so only
        // an empty vector can be read.
        unsigned int uCount = 0;
        bool bLegacy = false;
        if (!_qLoadVectorCount(a_roSerializer, uCount, bLegacy) || uCount != 0)
            return false;
        // The legacy vector form has a closing value after its elements. It is read only to move
        // past it, so that the next part starts at the right place.
        unsigned int uEnd = 0;
        if (bLegacy && !a_roSerializer.Serialize(uEnd, "End"))
            return false;
    }
    if (uMinor >= 4 && !qTLoadOwnedVector(a_roSerializer, m_vpExtraObjects))
        return false;
    if (uMinor == 5)
    {
        // The references are read into a local vector and forgotten, but a failed read still fails
        // the load.
        qCTVector<qCResourceRef> vDropped;
        return qSTSerialize<qCTVector<qCResourceRef>>::Serialize(a_roSerializer, vDropped, "");
    }
    return true;
}

// Serialize leaves the objects without a link to their level, so it is set here. Listeners are
// told after the loop, when each object already answers with this level.
void qCGameLevel::OnPostLoad(qISerializerPostLoad&)
{
    for (unsigned int u = 0; u < m_vpGameObjects.GetLength(); ++u)
        m_vpGameObjects[u]->SetLevel(this);
    _NotifyChange(qSGameLevelChange::PostLoad);
}

// The layout is a version, three presence flags, then identifier, links and level, each only if
// its flag is set. Saving and loading share the code for version and flags, so the two cannot
// drift apart there.
bool qCGameLevel::_ProcessSerializer(qISerializer& a_roSerializer, qCGameLevel* a_pLevel, qCGameLevelIdentifier* a_pId,
                                     qCGameLevelLinks* a_pLinks)
{
    bool const bSaving = a_roSerializer.IsSaving();
    // Files below version 4 have no version, flags, identifier or links, just the level body. The
    // call then succeeds with a_pId and a_pLinks left as they were, and without a level asked for
    // nothing is read.
    if (!bSaving && !a_roSerializer.IsFileVersionAtLeast(4))
        return !a_pLevel || a_roSerializer.ProcessObjectAndPointers(*a_pLevel, "*a_pLevel");
    unsigned int uVersion = 1;
    // When saving, the flags written say which pointers were given. When loading, these values are
    // overwritten by those in the file and then compared with the pointers.
    bool bId = a_pId != nullptr, bLinks = a_pLinks != nullptr, bLevel = a_pLevel != nullptr;
    if (!a_roSerializer.Serialize(uVersion, "") || !a_roSerializer.Serialize(bId, "")
        || !a_roSerializer.Serialize(bLinks, "") || !a_roSerializer.Serialize(bLevel, ""))
        return false;
    if (bSaving)
        return (!a_pId || a_roSerializer.ProcessObjectAndPointers(*a_pId, "*a_pLvlId"))
            && (!a_pLinks || a_roSerializer.ProcessObjectAndPointers(*a_pLinks, "*a_pLinks"))
            && (!a_pLevel || a_roSerializer.ProcessObjectAndPointers(*a_pLevel, "*a_pLevel"));
    // A part that was asked for but is absent fails the load before any part is read, so the
    // caller's objects are still unchanged at this point.
    if ((a_pId && !bId) || (a_pLinks && !bLinks) || (a_pLevel && !bLevel))
        return false;
    if (bId)
    {
        // A part that is present but not asked for must still be read, since the next one starts
        // where it ends. With only the level wanted from a file holding all three, identifier and
        // links go into dummies first.
        qCGameLevelIdentifier qDummyLvlId;
        if (!a_roSerializer.ProcessObjectAndPointers(a_pId ? *a_pId : qDummyLvlId, "*a_pLvlId"))
            return false;
    }
    // Reading stops after the last part asked for. A caller wanting only the identifier returns
    // here, and links and level body are never read.
    if (!a_pLinks && !a_pLevel)
        return true;
    if (bLinks)
    {
        qCGameLevelLinks qDummyLinks;
        if (!a_roSerializer.ProcessObjectAndPointers(a_pLinks ? *a_pLinks : qDummyLinks, "*a_pLinks"))
            return false;
    }
    if (!a_pLevel)
        return true;
    return a_roSerializer.ProcessObjectAndPointers(*a_pLevel, "*a_pLevel");
}

// ------------------------------------------------------------ reading

namespace
{
// An answer of 2 from the platform refuses the read. The loading methods ask before they open a
// loader, so a refusal costs nothing but the call.
bool GameLevelMayRead() { return qPlatform::NotifyProcessUpdate(1.0f) != 2; }
} // namespace

bool qCGameLevel::LoadFromTextFile(qCTStr<char> const& a_rsPath, qCGameLevelIdentifier* a_pId, qCGameLevelLinks* a_pLinks)
{
    if (!GameLevelMayRead())
        return false;
    qCTextLoader oLoader;
    // A qCTStr can view part of a longer text, as the ones built in DoGameObjectNameChange do, so
    // the path is copied into a string of its own before its bare pointer goes to Open.
    qCTString<char> const sPath(a_rsPath);
    return oLoader.Open(sPath.m_sz) && _ProcessSerializer(oLoader, this, a_pId, a_pLinks);
}

bool qCGameLevel::LoadFromBinaryStream(qIReadBinaryStream& a_roStream, qCGameLevelIdentifier* a_pId,
                                       qCGameLevelLinks* a_pLinks)
{
    if (!GameLevelMayRead())
        return false;
    qCBinaryLoader oLoader;
    // Rewinding first lets the same stream be loaded again, or right after it was written,
    // whatever position it was left at.
    return a_roStream.SeekToBeginning() && oLoader.Open(a_roStream) && _ProcessSerializer(oLoader, this, a_pId, a_pLinks);
}

bool qCGameLevel::LoadFromGameStream(qCGameStream& a_roStream, qCGameLevelIdentifier* a_pId, qCGameLevelLinks* a_pLinks)
{
    // Binary data wins over the path; the text file is read only when the buffer is empty.
    if (a_roStream.m_oStream.m_vContent.GetLength())
        return LoadFromBinaryStream(a_roStream.m_oStream, a_pId, a_pLinks);
    // Success here does not mean a level was read: the level, a_pId and a_pLinks all keep what
    // they held.
    if (!a_roStream.m_sSourcePath.GetLength())
        return true;
    return LoadFromTextFile(a_roStream.m_sSourcePath, a_pId, a_pLinks);
}

bool qCGameLevel::LoadFromGameStream(qCTResourcePtr<qCGameStream> const& a_rpStream, qCGameLevelIdentifier* a_pId,
                                     qCGameLevelLinks* a_pLinks)
{
    qCGameStream* const pStream = a_rpStream.Get();
    // A null pointer or a resource that is not loaded yet is a failure, unlike a loaded stream
    // that is empty, which succeeds.
    if (!pStream || pStream->GetResourceState() != qIResource::Loaded)
        return false;
    return LoadFromGameStream(*pStream, a_pId, a_pLinks);
}

// ------------------------------------------------------------ writing

bool qCGameLevel::SaveToTextFile(qCTStr<char> const& a_rsPath, bool a_bCooked, qCGameLevelIdentifier* a_pId,
                                 qCGameLevelLinks* a_pLinks)
{
    qCTextSaver oSaver;
    oSaver.m_bCooked = a_bCooked;
    qCTString<char> const sPath(a_rsPath);
    bool const bOk = oSaver.Open(sPath.m_sz) && _ProcessSerializer(oSaver, this, a_pId, a_pLinks);
    if (!bOk)
    {
        oSaver.ClearPostLoads();
        oSaver.ProcessObjectsToDelete();
    }
    // The file takes the target's place only at a close after a whole save.
    return oSaver.Close() && bOk;
}

bool qCGameLevel::SaveToBinaryFile(qCTStr<char> const& a_rsPath, bool a_bCooked, qCGameLevelIdentifier* a_pId,
                                   qCGameLevelLinks* a_pLinks)
{
    qCBinarySaver oSaver;
    oSaver.m_bCooked = a_bCooked;
    qCTString<char> const sPath(a_rsPath);
    bool const bOk = oSaver.Open(sPath.m_sz) && _ProcessSerializer(oSaver, this, a_pId, a_pLinks);
    oSaver.ClearPostLoads();
    oSaver.ProcessObjectsToDelete();
    // Close stands first in the condition so that it also runs after a failed save; bOk then still
    // makes the result false.
    return oSaver.Close() && bOk;
}

bool qCGameLevel::SaveToBinaryStream(qIWriteBinaryStream& a_roStream, bool a_bCooked, qCGameLevelIdentifier* a_pId,
                                     qCGameLevelLinks* a_pLinks)
{
    // Nothing is rewound or emptied here, so a caller that reuses a stream prepares it first, as
    // qCGameStream::LoadFromEntry does.
    qCBinarySaver oSaver;
    oSaver.m_bCooked = a_bCooked;
    bool const bOk = oSaver.Open(a_roStream) && _ProcessSerializer(oSaver, this, a_pId, a_pLinks);
    oSaver.ClearPostLoads();
    oSaver.ProcessObjectsToDelete();
    return bOk;
}

// ------------------------------------------------------------ objects

qCTString<char> qCGameLevel::FindNameFromSceneStreamer() const
{
    qCTString<char> sName;
    if (m_pScene)
        if (qCStreamedGameLevel const* const pEntry = m_pScene->GetStreamer().FindLevel(*this))
            sName = qFilePath::GetFileName(pEntry->m_oKey.m_sStreamId);
    return sName;
}

namespace
{
qCStreamedGameLevel const* GameLevelStreamerEntry(qCGameLevel const& a_roLevel, qCGameScene const* a_pScene)
{
    return a_pScene ? a_pScene->GetStreamer().FindLevel(a_roLevel) : nullptr;
}

// The member pointer picks the counter, so the four Ui_ getters share one lookup. A result of 0
// can mean a zero counter, no scene or no streamer entry.
unsigned int GameLevelStreamerCount(qCGameLevel const& a_roLevel, qCGameScene const* a_pScene,
                                    unsigned int qCStreamedGameLevel::*a_puCount)
{
    qCStreamedGameLevel const* const pEntry = GameLevelStreamerEntry(a_roLevel, a_pScene);
    return pEntry ? pEntry->*a_puCount : 0;
}
} // namespace

qCTString<char> qCGameLevel::Ui_GetShortId() const
{
    qCStreamedGameLevel const* const pEntry = GameLevelStreamerEntry(*this, m_pScene);
    return pEntry ? qCTString<char>(pEntry->m_oIdentifier.GetLevelShortId()) : qCTString<char>();
}

unsigned int qCGameLevel::Ui_GetMasterRefCount() const
{
    return GameLevelStreamerCount(*this, m_pScene, &qCStreamedGameLevel::m_uMasterCount);
}

unsigned int qCGameLevel::Ui_GetSiblingRefCount() const
{
    return GameLevelStreamerCount(*this, m_pScene, &qCStreamedGameLevel::m_uSiblingCount);
}

unsigned int qCGameLevel::Ui_GetDependantRefCount() const
{
    return GameLevelStreamerCount(*this, m_pScene, &qCStreamedGameLevel::m_uDependencyCount);
}

unsigned int qCGameLevel::Ui_GetDependantFromMasterRefCount() const
{
    return GameLevelStreamerCount(*this, m_pScene, &qCStreamedGameLevel::m_uDependencyFromMasterCount);
}

void qCGameLevel::AppendNameFromSceneStreamer(qCTString<char>& a_rsOut) const
{
    qCTString<char> const sName = FindNameFromSceneStreamer();
    // Only the length is cut; the ending itself is not compared. "cave.level.ot" has 13 characters
    // and the ending 9, so "cave" is appended. A name of 9 characters or fewer appends nothing,
    // which also keeps the unsigned subtraction from wrapping.
    if (sName.GetLength() > c_sLevelFileEnding.GetLength())
        a_rsOut.AddRange(sName, 0, sName.GetLength() - c_sLevelFileEnding.GetLength());
}

// The level takes ownership. An object must not be added twice: the list is not searched, and
// _DestroyContent would destroy it once per entry. Game and level are set before the scene is
// told, so the scene receives an object that is already linked.
void qCGameLevel::AddGameObject(qCGameObject& a_roObject)
{
    if (m_pGame)
        a_roObject.SetGame(m_pGame);
    a_roObject.SetLevel(this);
    m_vpGameObjects.AddParam(&a_roObject);
    if (m_pScene)
        m_pScene->AddGameObject(a_roObject);
    _NotifyChange(qSGameLevelChange::ObjectAdded);
}

// Ownership goes back to the caller, who must destroy the object or add it to another level.
void qCGameLevel::RemoveGameObject(qCGameObject& a_roObject)
{
    _RemoveGameObject(a_roObject);
    _NotifyChange(qSGameLevelChange::ObjectsRemoved);
}

// Null entries are skipped, and the one notification is sent even if nothing was removed. The
// buffer must not be this level's own list, because each removal shortens that list during the
// loop.
void qCGameLevel::RemoveGameObjects(qCTBuffer<qCGameObject*> const& a_rvpObjects)
{
    for (unsigned int u = 0; u < a_rvpObjects.GetLength(); ++u)
        if (a_rvpObjects[u])
            _RemoveGameObject(*a_rvpObjects[u]);
    _NotifyChange(qSGameLevelChange::ObjectsRemoved);
}

void qCGameLevel::_RemoveGameObject(qCGameObject& a_roObject)
{
    // The scene is told first, while the object still has its level and game, and only if the
    // object really is in this level's scene.
    if (m_pScene && a_roObject.GetScene() == m_pScene)
        m_pScene->RemoveGameObject(a_roObject);
    a_roObject.SetLevel(nullptr);
    a_roObject.SetGame(nullptr);
    m_vpGameObjects.FindAndRemove(&a_roObject);
}

void qCGameLevel::RemoveGameObjectsExcludedFromPrefab()
{
    // The index moves on only past a kept object, since a removal puts an unchecked one into the
    // same slot. With A, B, C and only B excluded, B goes at index 1 and C is then tested at index
    // 1.
    for (unsigned int u = 0; u < m_vpGameObjects.GetLength();)
    {
        qCGameObject* const pObject = m_vpGameObjects[u];
        if (!pObject->IsExcludedFromPrefab())
        {
            ++u;
            continue;
        }
        RemoveGameObject(*pObject);
        // No node may keep showing it: the next save would write a freed object.
        if (m_pGoGraph)
            while (m_pGoGraph->FindNodeFromGo(*pObject))
                m_pGoGraph->OnGoDeleting(*pObject);
        // Destruction comes last: the notification and the graph lookups above still use the
        // object.
        qISerializer::_DestroyObject(pObject);
    }
}

void qCGameLevel::Clear()
{
    _DestroyContent();
    // Only the nodes go; the graph object stays, so pointers from GetGoGraph remain valid.
    if (m_pGoGraph)
        m_pGoGraph->ClearNodes();
    _NotifyChange(qSGameLevelChange::Clear);
}

// Names can occur more than once, for example in loaded data; the first object in list order is
// returned.
qCGameObject* qCGameLevel::FindGameObjectByName(qCTStr<char> const& a_rsName) const
{
    if (!a_rsName.GetLength())
        return nullptr;
    for (unsigned int u = 0; u < m_vpGameObjects.GetLength(); ++u)
        if (m_vpGameObjects[u]->GetGoName().Equals(a_rsName))
            return m_vpGameObjects[u];
    return nullptr;
}

qCGameObject* qCGameLevel::FindGameObjectByType(unsigned int a_uClassId) const
{
    // The class id must match exactly, so an object of a derived class is not found, whereas
    // FindExtraObjectByMetaClass asks IsKindOf.
    for (unsigned int u = 0; u < m_vpGameObjects.GetLength(); ++u)
        if (m_vpGameObjects[u]->GetClassId() == a_uClassId)
            return m_vpGameObjects[u];
    return nullptr;
}

qISerializable* qCGameLevel::FindExtraObjectByMetaClass(qIMetaClass const& a_roClass) const
{
    for (unsigned int u = 0; u < m_vpExtraObjects.GetLength(); ++u)
        if (m_vpExtraObjects[u]->GetMetaClass()->IsKindOf(a_roClass))
            return m_vpExtraObjects[u];
    return nullptr;
}

namespace
{
// Adds one to a decimal digit text in place; "9" carries into a new leading "1".
void GameLevelIncrementDigits(qCTString<char>& a_rsDigits)
{
    char* const p = a_rsDigits.UnConstBufferIfNeeded();
    // Runs from the last digit to the first: "07" becomes "08" and "199" becomes "200". For "99"
    // every digit turns to 0, the loop runs out, and the "1" put in front gives "100".
    for (unsigned int u = a_rsDigits.GetLength(); u-- > 0;)
    {
        if (p[u] != '9')
        {
            ++p[u];
            return;
        }
        p[u] = '0';
    }
    qCTString<char> sCarried("1");
    sCarried += a_rsDigits.m_sz;
    a_rsDigits = sCarried;
}
} // namespace

bool qCGameLevel::DoGameObjectNameChange(qCGameObject& a_roObject, qCTStr<char> const& a_rsName, bool a_bMakeUnique)
{
    // Without this test, _HasName would find the object itself and treat its own name as taken. No
    // notification is sent, as nothing changes.
    if (a_roObject.GetGoName().Equals(a_rsName))
        return true;
    // An empty name never counts as taken, because the search finds nothing for it, so several
    // objects can be nameless.
    if (!_HasName(a_rsName))
    {
        a_roObject.SetGoName(a_rsName);
        _NotifyChange(qSGameLevelChange::ObjectRenamed);
        return true;
    }
    if (!a_bMakeUnique)
        return false;
    // Moves back over trailing digits to split the name. "Door12" gives uBase 4, base "Door" and
    // digits "12"; "Door" gives no digits; "007" gives an empty base.
    unsigned int uBase = a_rsName.GetLength();
    while (uBase > 0 && a_rsName.m_sz[uBase - 1] >= '0' && a_rsName.m_sz[uBase - 1] <= '9')
        --uBase;
    qCTString<char> const sBase(qCTStr<char>(a_rsName.m_sz, uBase));
    // The number is kept as its digit text: a run of any length counts on
    // (zero padding to the run's length is then kept for free).
    qCTString<char> sDigits(qCTStr<char>(a_rsName.m_sz + uBase, a_rsName.GetLength() - uBase));
    // An underscore is added only when the name has no number and does not already end in one:
    // "Door" and "Door_" both lead to "Door_1", while "Door12" leads to "Door13". The uBase test
    // guards the index below it.
    bool const bSeparator = sDigits.GetLength() == 0 && uBase > 0 && a_rsName.m_sz[uBase - 1] != '_';
    // Counting starts by adding one, so "0" makes the first candidate end in 1.
    if (!sDigits.GetLength())
        sDigits = "0";
    qCTString<char> sCandidate;
    do
    {
        // Adding comes before the test, so the first candidate is already above the given number.
        // If "Door12" and "Door13" are taken, the result is "Door14"; a free lower number such as
        // "Door3" is not looked for. The loop ends because each candidate is new and the level
        // holds a finite number of names.
        GameLevelIncrementDigits(sDigits);
        sCandidate = sBase;
        if (bSeparator)
            sCandidate += "_";
        sCandidate += sDigits.m_sz;
    } while (_HasName(sCandidate));
    a_roObject.SetGoName(sCandidate);
    _NotifyChange(qSGameLevelChange::ObjectRenamed);
    return true;
}

void qCGameLevel::SetMaster(bool a_bMaster)
{
    // The flag is set before the signal, so a listener asking IsMaster gets the new value. The
    // signal is sent on each call, also when the value stays the same.
    m_bMaster = a_bMaster;
    m_oMasterSignal.Call(a_bMaster);
}

// Covers the objects held now; AddGameObject passes the game to later ones, and _RemoveGameObject
// takes it away again.
void qCGameLevel::_SetGame(qIGame* a_pGame)
{
    m_pGame = a_pGame;
    for (unsigned int u = 0; u < m_vpGameObjects.GetLength(); ++u)
        m_vpGameObjects[u]->SetGame(a_pGame);
}

bool qCGameLevel::IsVisibleFromParentGo() const { return !m_pParentGo || m_pParentGo->IsVisible(); }

void qCGameLevel::_NotifyChange(unsigned int a_uType)
{
    // The event lives only for the duration of the call, so a listener must copy what it wants to
    // keep.
    qSGameLevelChangeEvent const oEvent{this, a_uType};
    m_oChangeSignal.Call(oEvent);
}

qCTypedPtr qCGameLevel::Sc_FindGo(qCTString<char> a_sName) const
{
    qCGameObject* const pObject = FindGameObjectByName(a_sName);
    // The pointer is paired with the object's own metaclass, so a script sees the actual class and
    // not just qCGameObject.
    return pObject ? qCTypedPtr(pObject, pObject->GetMetaClass()) : qCTypedPtr();
}

// ------------------------------------------------------------ resource

void qCGameStream::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 1));
    a_roMetaClass.SetLabel("Game Stream"_qs);
    RegisterResourceFileExtensions(a_roMetaClass, "*.level.ot"_qs);
}

bool qCGameStream::Serialize(qISerializer& a_roSerializer)
{
    if (!qIResource::Serialize(a_roSerializer) || !a_roSerializer.Serialize(m_sSourcePath, ""))
        return false;
    bool const bSaving = a_roSerializer.IsSaving();
    // Data of minor 0 ends after the path. With an empty buffer, LoadFromGameStream then falls
    // back to the text file at that path.
    if (!bSaving && a_roSerializer.GetLoadedClassInfo(c_uClassId).m_uMinor < 1)
        return true;
    // When loading, this start value is replaced by the stored length.
    unsigned int uLength = m_oStream.m_vContent.GetLength();
    if (!a_roSerializer.Serialize(uLength, "BufferLen"))
        return false;
    if (bSaving)
        return qSerializeExactBlock(a_roSerializer, m_oStream.m_vContent.m_ptData, uLength, "GameStream");
    // The length is checked against the input before it sizes anything.
    if (uLength > a_roSerializer.GetRemainingInput())
        return false;
    // The position is reset along with the content, or it could lie beyond the end of a shorter
    // new buffer.
    m_oStream.m_vContent.Clear();
    m_oStream.m_uPosition = 0;
    m_oStream.m_vContent.SetLength(uLength, true);
    if (!qSerializeExactBlock(a_roSerializer, m_oStream.m_vContent.m_ptData, uLength, "GameStream"))
    {
        // LoadFromGameStream takes any non-empty buffer for a level, so a partly filled one must
        // not remain.
        m_oStream.m_vContent.Clear();
        return false;
    }
    return true;
}

bool qCGameStream::LoadFromEntry()
{
    qCArchiveEntry const& rEntry = GetArchiveEntry();
    // With the flag set, the binary form came with the cooked data, and only the path is taken
    // from the entry. Otherwise the text file is converted, and the temporary level with all its
    // objects is destroyed at the end of the block.
    if (!(m_uResourceFlags & c_uFlagRestoredFromCooking))
    {
        qCGameLevel oLevel;
        // Identifier and links are loaded only to be written again, so that the binary form can
        // later answer requests for them. A text file without the two therefore fails here unless
        // it is older than version 4.
        qCGameLevelIdentifier oId;
        qCGameLevelLinks oLinks;
        if (!oLevel.LoadFromTextFile(rEntry.m_sSourcePath, &oId, &oLinks))
            return false;
        // This must come before the save, or the excluded objects would end up in the binary form.
        oLevel.RemoveGameObjectsExcludedFromPrefab();
        // The first game, if there is an engine with one, is handed to the level before saving;
        // otherwise the conversion goes on without a game.
        if (qIEngine* const pEngine = *qCTSingleton<qIEngine>::_GrabPointer())
            if (pEngine->m_vGames.GetLength())
                oLevel._SetGame(pEngine->m_vGames[0]);
        // The buffer may hold an earlier conversion, and SaveToBinaryStream does not empty it.
        m_oStream.m_vContent.Clear();
        m_oStream.m_uPosition = 0;
        oLevel.SaveToBinaryStream(m_oStream, true, &oId, &oLinks);
    }
    // Set last, so a text file that cannot be read leaves the previous path and buffer in place.
    m_sSourcePath = rEntry.m_sSourcePath;
    return true;
}

bool qCGameStream::LoadFromCooking(qCTStr<char> const& a_rsPath)
{
    if (!qIResource::LoadFromCooking(a_rsPath))
        return false;
    // Set only after the base class succeeded; LoadFromEntry then skips the conversion.
    m_uResourceFlags |= c_uFlagRestoredFromCooking;
    return true;
}

void qCGameStream::LoadDefault()
{
    m_bDefaultLoaded = true;
    // With the path gone and no bytes in the buffer, LoadFromGameStream succeeds without reading
    // anything.
    m_sSourcePath.Clear();
}

void qCGameStream::Unload()
{
    m_sSourcePath.Clear();
    m_oStream.m_vContent.Clear();
    m_oStream.m_uPosition = 0;
    qIResource::Unload();
}

void qCGameStream::EstimateMemorySize(unsigned int& a_ruRam, unsigned int& a_ruVram) const
{
    qIResource::EstimateMemorySize(a_ruRam, a_ruVram);
    // Adds to the base class's figures: the level bytes count as main memory, and nothing is added
    // for video memory.
    a_ruRam += m_oStream.m_vContent.GetLength();
}

qCTResourcePtr<qCGameStream> qCGameStream::Request(qCResourceRef const& a_roRef, qCRscRequest const& a_roRequest)
{
    qCTResourcePtr<qCGameStream> pStream;
    // An empty reference never reaches the library and gives a null pointer. Callers must check
    // the result and its state, as LoadFromGameStream does.
    if (!a_roRef.IsEmpty())
        g_oGameStreamLibrary.RequestResource(a_roRef, a_roRequest, pStream, nullptr);
    return pStream;
}

// Only the version is registered; qCGameLevel::Serialize never reads one of these objects, since
// it accepts just a zero count for them.
void qCBloc::StaticConstructor(qCMetaClass& a_roMetaClass) { a_roMetaClass.SetVersion(qMakeClassVersion(1, 17)); }
