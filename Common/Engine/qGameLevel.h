// A game level: one file's worth of game objects (owned, in file order), their
// game-object graph and the extra objects the level carries, read from and
// written to level files (text ".level.ot", binary files and memory streams)
// together with the level's identifier and links. Keeps its object list and
// names consistent while the game runs and tells listeners every change.
// The scene side (telling the scene of added and removed objects) is wired
// by the scene; until a scene adds the level its scene link is null.
#pragma once

#include "Common/Containers/qVector.h"
#include "Common/Engine/qPhysicalObject.h"
#include "Common/Kernel/qStream.h"
#include "Common/Kernel/qCall.h"
#include "Common/Kernel/qString.h"
#include "Common/Reflection/qTypedPtr.h"
#include "Common/Resource/qResource.h"
#include "Common/Serialization/qSerializable.h"

class qCGameObject;
class qCGameScene;
class qCGameStream;
class qCGameLevelIdentifier;
class qCGameLevelLinks;
class qCGoGraph;
class qIGame;
class qIReadBinaryStream;
class qIWriteBinaryStream;

class qCGameLevel;

struct qSGameLevelChange
{
    enum EType : unsigned int
    {
        PostLoad = 0,
        Clear = 1,
        ObjectAdded = 4,
        ObjectsRemoved = 5,
        ObjectRenamed = 6,
    };
};

struct qSGameLevelChangeEvent
{
    qCGameLevel* m_pLevel = nullptr;
    unsigned int m_uType = qSGameLevelChange::PostLoad;
};

class qCGameLevel : public qISerializable
{
    qDECLARE_CLASS(qCGameLevel, qISerializable, 5776)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    static constexpr qCTStr<char> c_sLevelFileEnding = ".level.ot"_qs;

    qCGameLevel();
    qCGameLevel(qCGameLevel const&) = delete;
    qCGameLevel& operator=(qCGameLevel const&) = delete;
    ~qCGameLevel() override;                    // objects, extra objects and graph destroyed; nobody told

    // Objects, graph (1.2 on), "m_vpBlocs" (1.1 and 1.2 only; must be empty),
    // extra objects (1.4 on), a dropped resource-reference vector (1.5 only).
    // Reading first destroys the graph.
    bool Serialize(qISerializer& a_roSerializer) override;
    void OnPostLoad(qISerializerPostLoad& a_roSerializer) override;     // objects point here; change 0
    bool GetHasPostLoad() const override { return true; }

    // Reading: identifier and links are the parts asked for besides the level
    // (null: not asked). A refusal by the platform's progress answer touches nothing.
    bool LoadFromTextFile(qCTStr<char> const& a_rsPath, qCGameLevelIdentifier* a_pId, qCGameLevelLinks* a_pLinks);
    bool LoadFromBinaryStream(qIReadBinaryStream& a_roStream, qCGameLevelIdentifier* a_pId, qCGameLevelLinks* a_pLinks);
    // The stream's binary data; with neither data nor path, success unread; else its text file.
    bool LoadFromGameStream(qCGameStream& a_roStream, qCGameLevelIdentifier* a_pId, qCGameLevelLinks* a_pLinks);
    bool LoadFromGameStream(qCTResourcePtr<qCGameStream> const& a_rpStream, qCGameLevelIdentifier* a_pId,
                            qCGameLevelLinks* a_pLinks);      // only a loaded resource
    // A file save replaces its target only when it succeeded.
    bool SaveToTextFile(qCTStr<char> const& a_rsPath, bool a_bCooked, qCGameLevelIdentifier* a_pId,
                        qCGameLevelLinks* a_pLinks);
    bool SaveToBinaryFile(qCTStr<char> const& a_rsPath, bool a_bCooked, qCGameLevelIdentifier* a_pId,
                          qCGameLevelLinks* a_pLinks);
    bool SaveToBinaryStream(qIWriteBinaryStream& a_roStream, bool a_bCooked, qCGameLevelIdentifier* a_pId,
                            qCGameLevelLinks* a_pLinks);
    // The body of every level file; any of the three may be null.
    static bool _ProcessSerializer(qISerializer& a_roSerializer, qCGameLevel* a_pLevel, qCGameLevelIdentifier* a_pId,
                                   qCGameLevelLinks* a_pLinks);

    void AddGameObject(qCGameObject& a_roObject);                   // change 4
    void RemoveGameObject(qCGameObject& a_roObject);                // change 5; not destroyed
    void RemoveGameObjects(qCTBuffer<qCGameObject*> const& a_rvpObjects);   // one change 5
    void _RemoveGameObject(qCGameObject& a_roObject);
    void RemoveGameObjectsExcludedFromPrefab();                     // removed and destroyed, change 5 each
    void Clear();                                                   // change 1
    qCGameObject* FindGameObjectByName(qCTStr<char> const& a_rsName) const;     // never for an empty name
    qCGameObject* FindGameObjectByType(unsigned int a_uClassId) const;
    qCGameObject* _ResolveLevelGo(qCTStr<char> const& a_rsName) const { return FindGameObjectByName(a_rsName); }
    void AddExtraObject(qISerializable& a_roObject) { m_vpExtraObjects.AddParam(&a_roObject); }
    void RemoveExtraObject(qISerializable& a_roObject) { m_vpExtraObjects.FindAndRemove(&a_roObject); }
    qISerializable* FindExtraObjectByMetaClass(qIMetaClass const& a_roClass) const;
    // Takes the name, or with make-unique the first free "base[_]number"; change 6.
    bool DoGameObjectNameChange(qCGameObject& a_roObject, qCTStr<char> const& a_rsName, bool a_bMakeUnique);
    void SetMaster(bool a_bMaster);
    bool IsMaster() const { return m_bMaster; }
    void _SetGame(qIGame* a_pGame);
    qIGame* GetGame() const { return m_pGame; }
    bool IsVisibleFromParentGo() const;         // true for a top-level level
    void _NotifyChange(unsigned int a_uType);

    qCTypedPtr Sc_FindGo(qCTString<char> a_sName) const;
    // Editor read-outs of the streamer entry holding the level in its scene:
    // its short id and its four counters; empty or 0 without one.
    qCTString<char> Ui_GetShortId() const;
    unsigned int Ui_GetMasterRefCount() const;
    unsigned int Ui_GetSiblingRefCount() const;
    unsigned int Ui_GetDependantRefCount() const;
    unsigned int Ui_GetDependantFromMasterRefCount() const;
    // The file name of the level resource of the streamer entry holding this
    // level in its scene, else empty; appended less the ".level.ot" length.
    qCTString<char> FindNameFromSceneStreamer() const;
    void AppendNameFromSceneStreamer(qCTString<char>& a_rsOut) const;

    qCTVector<qCGameObject*> const& GetGameObjects() const { return m_vpGameObjects; }
    qCGoGraph* GetGoGraph() const { return m_pGoGraph; }

    qCGameLevel* m_pNext = nullptr;             // the scene's level list
    qCGameLevel* m_pPrevious = nullptr;
    void* m_pList = nullptr;
    qCGoGraph* m_pGoGraph = nullptr;            // owned; null for data older than 1.2
    qCTVector<qISerializable*> m_vpExtraObjects;    // owned
    qCTCallSignal1<qSGameLevelChangeEvent const&> m_oChangeSignal;
    qCTCallSignal1<bool> m_oMasterSignal;
    qIGame* m_pGame = nullptr;
    qCGameObject* m_pParentGo = nullptr;        // not owned
    qCGameScene* m_pScene = nullptr;
    bool m_bMaster = false;
    qCTVector<qCGameObject*> m_vpGameObjects;   // owned

private:
    void _DestroyContent();
    bool _HasName(qCTStr<char> const& a_rsName) const { return FindGameObjectByName(a_rsName) != nullptr; }
};

// A level file as a resource: its source path and the level in binary form
// in memory, converted from the text file when loaded.
class qCGameStream : public qIResource
{
    qDECLARE_CLASS(qCGameStream, qIResource, 21770687)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    static constexpr unsigned int c_uFlagRestoredFromCooking = 8;

    qCGameStream() = default;
    qCGameStream(qCGameStream const&) = delete;
    ~qCGameStream() override = default;

    // The resource part, the path, then (1.1 on) "BufferLen" and the bytes.
    bool Serialize(qISerializer& a_roSerializer) override;
    // Unless restored from cooked data: the text level read, prefab-excluded
    // objects dropped, written into the memory stream as binary.
    bool LoadFromEntry() override;
    bool LoadFromCooking(qCTStr<char> const& a_rsPath) override;
    void LoadDefault() override;
    void Unload() override;
    void EstimateMemorySize(unsigned int& a_ruRam, unsigned int& a_ruVram) const override;
    bool UsesCooking() const override { return true; }
    static qCTResourcePtr<qCGameStream> Request(qCResourceRef const& a_roRef, qCRscRequest const& a_roRequest);

    qCTString<char> m_sSourcePath;
    qCMemoryBinaryStream m_oStream;
    unsigned int m_uResourceFlags = 0;
};

// Legacy sphere-physics object: no stored form; old levels name it only.
class qCBloc : public qIPhysicalObject
{
    qDECLARE_CLASS(qCBloc, qIPhysicalObject, 5889)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }
    qCBloc() = default;
    bool Serialize(qISerializer& a_roSerializer) override { return qISerializable::Serialize(a_roSerializer); }
};
