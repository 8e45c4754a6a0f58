// The bridge's converted models, which the general engine draws in place of
// the game engine's geometries, clones and animated clones, and the mirroring
// of the game engine's scene leaves into the game scene's graph. Everything
// here runs on the main thread except FindGeomEntryFromName, which the
// loading thread calls too and which therefore only reads the archive.
#include "Common/Engine/qEngine.h"
#include "Common/Kernel/qFilePath.h"
#include "Common/Render/q3dGraphNode.h"
#include "Common/Render/qSceneGraph.h"
#include "Common/Resource/qArchive.h"
#include "Common/Containers/qSortedVector.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KModules/KGL/Clone/CClone.h"
#include "K/KModules/KGL/Geometry/CGeometry.h"
#include "K/KModules/KGL/SceneGraph/CAnimatedNode.h"
#include "K/KModules/KGL/SceneGraph/CNode.h"
#include "bridge/qCZ4Bridge.h"
#include "bridge/qCZ4GameScene.h"
#include "bridge/qCZ4LeafAdditionnalData.h"

namespace
{
qCTStr<char> const g_sKModels = "KModels"_qs;
qCTStr<char> const g_sFbxExtension = ".fbx"_qs;
qCTStr<char> const g_sKifExtensionMin = ".kif"_qs;
qCTStr<char> const g_sKifExtensionMaj = ".KIF"_qs;
qCTStr<char> const g_sDataFolder = "datazorb"_qs;
unsigned int const c_uDataFolderSkip = 9;   // the word and the separator after it

// The data each kind of game-engine leaf gets, and where its models come
// from, by class id (class type 11). Any other node: node data with the
// model of each of its geometries; a leaf that is no node: leaf data.
enum class ELeafData
{
    eLeaf,
    eNode,
    // Initialisation stops once this data is attached, so the node's geometries are not read.
    eSpawnNode,
    eAnimNode,
};
enum class ELeafModels
{
    eNone,
    eGeometries,
    eHeroGeometries,   // the geometries', with the hero rule
    eClone,
    eAnimatedClone,
};
// One row of the table below, and also the answer of _GetLeafKind for leaves that have no row.
struct SLeafKind
{
    unsigned m_uClassId;
    ELeafData m_eData;
    ELeafModels m_eModels;
};
constexpr SLeafKind c_aLeafKinds[] = {
    {12, ELeafData::eNode, ELeafModels::eClone},
    {35, ELeafData::eSpawnNode, ELeafModels::eNone},
    {21, ELeafData::eAnimNode, ELeafModels::eHeroGeometries},
    {22, ELeafData::eAnimNode, ELeafModels::eAnimatedClone},
    {2, ELeafData::eNode, ELeafModels::eNone},    // sector roots
    {34, ELeafData::eNode, ELeafModels::eNone},   // zone nodes
};

// IsCNode is tested before the class id, so a leaf that is no node gets plain leaf data even if
// its id equals one in the table. InitLeafAdditionnalData relies on this: the node kinds returned
// here are what allow it to cast the leaf to CNode.
SLeafKind _GetLeafKind(CSGLeaf const& a_roLeaf)
{
    if (!a_roLeaf.IsCNode())
        return {a_roLeaf.GetClassID(), ELeafData::eLeaf, ELeafModels::eNone};
    unsigned const uClassId = a_roLeaf.GetClassID();
    for (SLeafKind const& r : c_aLeafKinds)
        if (r.m_uClassId == uClassId)
            return r;
    return {uClassId, ELeafData::eNode, ELeafModels::eGeometries};
}

using tGeomIdMap = qCTIndexVector<unsigned int, qCTResourcePtr<qCGeometry>>;
// Keyed by the object's address. The entry has to go when the object is unloaded, or a later
// object at the same address would be given the old one's model.
template <class T>
using tObjectMap = qCTIndexVector<T*, qCTResourcePtr<qCGeometry>>;

// A failed look-up leaves a null entry: the object has no converted model,
// and asking again does not search again.
struct SModels
{
    // Shared by geometries, clones and animated clones, so objects with the same name id get the
    // same model whichever kind asked first.
    tGeomIdMap mGeomIdToPtr;
    tObjectMap<CGeometry> mGeomMap;
    tObjectMap<CClone> mCloneMap;
    tObjectMap<CAnimatedClone> mAniCloneMap;

    // Held from _RequestHeroModels to _ReleaseHeroModels and null outside that span.
    // UnloadAllResources leaves these four alone.
    qCTResourcePtr<qCGeometry> s_pCorlanOldGeom;
    qCTResourcePtr<qCGeometry> s_pCorlanNewGeom;
    qCTResourcePtr<qCGeometry> s_pGrummetOldGeom;
    qCTResourcePtr<qCGeometry> s_pGrummetNewGeom;
    // The hero nodes are not owned. _GraphicNodeDestroyNow resets them, so that a later model
    // switch does not reach a destroyed node.
    CNode* s_pCorlanGraphNode = nullptr;
    CNode* s_pGrummetGraphNode = nullptr;
    bool s_bHeroesUseNewModel = false;
};

// Never destroyed: the engine's shut-down destroys every resource, held or
// not, so a holder released at process exit would release freed models.
SModels& _Models()
{
    static SModels* const s_pModels = new SModels;
    return *s_pModels;
}

// FindByKey gives a pointer to the value while Remove wants an index, so the index is worked out
// from the address. An unknown key changes nothing.
template <class K, class V>
void _RemoveKey(qCTIndexVector<K, V>& a_rvMap, K const& a_rKey)
{
    V const* const p = a_rvMap.FindByKey(a_rKey);
    if (!p)
        return;
    // The value lies inside its pair: the byte offset gives the pair's index.
    size_t const sOffset = size_t(reinterpret_cast<char const*>(p) - reinterpret_cast<char const*>(a_rvMap.m_ptData));
    // The division drops the value's own offset inside the pair. With pairs of 16 bytes and the
    // value at byte 8, the third pair's value lies at byte 40, and 40 / 16 gives index 2.
    a_rvMap.Remove(static_cast<unsigned int>(sOffset / sizeof(qSTIndexVectorPair<K, V>)));
}

// Overwrites the value of a key already present, so loading the same object twice leaves one entry
// with the latest model.
template <class K, class V>
void _Store(qCTIndexVector<K, V>& a_rvMap, K const& a_rKey, V const& a_rValue)
{
    if (V* p = a_rvMap.FindByKey(a_rKey))
        *p = a_rValue;
    else
        a_rvMap.AddCopy(a_rKey, a_rValue);
}

// Without an engine the answer is false, which lets the model getters search on demand.
bool _IsDebugImRenderActive()
{
    qIEngine const* const pEngine = *qIEngine::_GrabPointer();
    return pEngine && pEngine->GetDebugImRenderActive();
}

qCTResourcePtr<qCGeometry> _RequestModel(qCTStr<char> const& a_rsStreamId)
{
    return qCGeometry::Request(qCResourceRef(g_sKModels, a_rsStreamId, qCTRegisterClass<qCGeometry>::MetaClass()),
                               qCRscRequest::Default);
}

// An unchecked cast: it holds as long as the leaf's data was made by InitLeafAdditionnalData,
// whose classes share this base. A leaf without data gives null.
qCZ4BridgeLeafAdditionnalData* _GetData(CSGLeaf const& a_roLeaf)
{
    return static_cast<qCZ4BridgeLeafAdditionnalData*>(a_roLeaf.m_pAdditionnalData);
}

// Checked, unlike _GetData: null for a leaf without data and also for one that carries plain leaf
// data. Callers use the null to tell nodes from other leaves.
qCZ4NodeAdditionnalData* _GetNodeData(CSGLeaf const& a_roLeaf)
{
    return dynamic_cast<qCZ4NodeAdditionnalData*>(a_roLeaf.m_pAdditionnalData);
}

CSGLeaf* _GetRootBranch()
{
    return g_pYellowPages ? g_pYellowPages->GetRendererRootNode() : nullptr;
}

qI3dGraphNode* _GetSceneRoot()
{
    qCZ4GameScene* const pScene = qCZ4Bridge::GetGameScene();
    return pScene ? &pScene->GrabSceneGraph().GrabRootNode() : nullptr;
}

// Detaches only when the child really hangs on the given parent. A detach that names a branch the
// leaf has already left therefore does not pull it off its new parent.
void _DetachFrom(qI3dGraphNode* a_pParent, qI3dGraphNode& a_roChild)
{
    if (a_pParent && a_roChild.GetParent() == a_pParent)
        a_pParent->DetachChild(a_roChild);
}

void _DestroyLeafData(CSGLeaf& a_roLeaf)
{
    qCZ4LeafAdditionnalData* const pData = a_roLeaf.m_pAdditionnalData;
    if (!pData)
        return;
    // Clean runs while the object is still whole, before the delete. The pointer is then cleared
    // so that a second call, or an attach that tests it, sees a leaf without data.
    pData->Clean();
    delete pData;
    a_roLeaf.m_pAdditionnalData = nullptr;
}

void _SetHeroModelsVisible(CNode* a_pNode, qCTResourcePtr<qCGeometry> const& a_rpOld,
                           qCTResourcePtr<qCGeometry> const& a_rpNew, bool a_bNew)
{
    // A hero whose node is not registered, or whose node has no node data, is skipped.
    // SetCorlanAndGrummetUseNewModel can thus run before the heroes are in the scene;
    // _AddHeroModels reads the choice later.
    qCZ4NodeAdditionnalData* const pData = a_pNode ? _GetNodeData(*a_pNode) : nullptr;
    if (!pData)
        return;
    pData->SetVisibleGraphicObject(a_rpOld, !a_bNew);
    pData->SetVisibleGraphicObject(a_rpNew, a_bNew);
}

// A hero's model makes the node that hero's: it carries both the old and the
// new model, the one not in use hidden, in place of the model found.
bool _AddHeroModels(CNode& a_roNode, qCGeometry const& a_roFound)
{
    static char const* const s_aszHeroes[] = {"Her_Corlan01", "Her_Grummet01"};
    qCTStr<char> const sName = a_roFound.GetStreamId();
    // The hero number is 0 for Corlan and 1 for Grummet, the same numbering _SetHeroNode and
    // _GetHeroModel use. The order of the names above must follow it.
    for (unsigned int uHero = 0; uHero < 2; ++uHero)
    {
        // The name may stand anywhere in the stream id, as in
        // "Personnages/Heros/Corlan/Her_Corlan01.fbx", where folders come before it and the
        // extension after.
        if (sName.FindFirstIndex(qCTStr<char>(s_aszHeroes[uHero])) == 0xFFFFFFFF)
            continue;
        qCZ4Bridge::_SetHeroNode(uHero, &a_roNode);
        // Dereferenced without a test: the node must already carry node data, which
        // InitLeafAdditionnalData attaches before it walks the geometries.
        qCZ4NodeAdditionnalData& roData = *_GetNodeData(a_roNode);
        qCTResourcePtr<qCGeometry> const pOld = qCZ4Bridge::_GetHeroModel(uHero, false);
        qCTResourcePtr<qCGeometry> const pNew = qCZ4Bridge::_GetHeroModel(uHero, true);
        roData.AddGraphicObject(pOld);
        roData.AddGraphicObject(pNew);
        bool const bNew = qCZ4Bridge::GetHeroesUseNewModel();
        // Both models were added visible, so the one not chosen is hidden here. With the new
        // models off, that is pNew; SetCorlanAndGrummetUseNewModel later swaps the two.
        roData.SetVisibleGraphicObject(bNew ? pOld : pNew, false);
        // Tells the caller not to add the found model as well.
        return true;
    }
    return false;
}
}  // namespace

// ---- Converted models ----

void qCZ4Bridge::FixString(qCTString<char>& a_rsText)
{
    // Archive entries use forward slashes, so the folder searches depend on this replacement.
    a_rsText.Replace('\\', '/');
    // Latin-1 accented e of the authoring tools' paths.
    char const cAcute = char(0xE9);
    char const cGrave = char(0xE8);
    if (a_rsText.FindFirstIndex(cAcute) != 0xFFFFFFFF || a_rsText.FindFirstIndex(cGrave) != 0xFFFFFFFF)
    {
        a_rsText.Replace(cAcute, 'e');
        a_rsText.Replace(cGrave, 'e');
    }
}

// Tries three searches from the most to the least precise: the path after the data folder, then
// the last folder with the file name, then the file name alone. The id parameter plays no part. On
// failure the reference is cleared, so a caller never keeps an older one.
bool qCZ4Bridge::FindGeomEntryFromName(qCTStr<char> const& a_rsName, unsigned int, qCResourceRef& a_roRef)
{
    qCArchive* const pArchive = GetArchiveKModels();
    if (a_rsName.GetLength() == 0 || !pArchive)
    {
        a_roRef.Clear();
        return false;
    }
    qCTString<char> sCopy;
    sCopy.AddRange(a_rsName, 0, a_rsName.GetLength());
    // Lower-casing comes first because the data folder's name and the extension are searched for
    // in lower case in the steps below.
    sCopy.ToLower();
    FixString(sCopy);

    // For "x:/work/datazorb/decor/rock_01.kif" the word starts at 8, so the path starts at 8 + 9 =
    // 17 and reads "decor/rock_01.kif", then "decor/rock_01.fbx".
    unsigned int const uData = sCopy.FindFirstIndex(g_sDataFolder);
    // A name that ends within the skipped characters leaves nothing to try.
    if (uData != 0xFFFFFFFF && uData + c_uDataFolderSkip < sCopy.GetLength())
    {
        qCTString<char> sPath = sCopy.SubStr(uData + c_uDataFolderSkip, sCopy.GetLength() - uData - c_uDataFolderSkip);
        sPath.Replace(g_sKifExtensionMin, g_sFbxExtension);
        sPath.Replace(g_sKifExtensionMaj, g_sFbxExtension);
        if (pArchive->FindEntry(sPath))
        {
            // The reference keeps the lower-case text that was searched, whereas the file-name
            // searches below store the entry's own name with its own case.
            a_roRef.Set(g_sKModels, sPath);
            return true;
        }
    }

    // For "d:/export/decor/tree.lod0.kif" everything from the first dot goes, leaving "tree", so
    // the file is "tree.fbx" and the text with its folder "decor/tree.fbx".
    qCTString<char> sFile = qFilePath::GetFileNameWithoutAllExtensions(sCopy);
    sFile._AddStr(g_sFbxExtension);
    qCTString<char> sInFolder = qFilePath::GetLastDirectory(sCopy);
    sInFolder._AddStr(sFile);
    // The folder goes first because the same file name can occur in several folders; the bare name
    // would take whichever entry comes first.
    qCArchiveEntry const* pEntry = pArchive->FindEntryFromFileName(sInFolder, false);
    if (!pEntry)
        pEntry = pArchive->FindEntryFromFileName(sFile, false);
    if (!pEntry)
    {
        a_roRef.Clear();
        return false;
    }
    a_roRef.Set(g_sKModels, pEntry->GetName());
    return true;
}

// The id decides before the name or the reference: if it already has a model, that one is returned
// and the other arguments are not looked at. Otherwise a filled reference saves the archive
// search, and an absent or empty one leads to a search by name.
qCTResourcePtr<qCGeometry> qCZ4Bridge::LoadGeomFromName(qCTStr<char> const& a_rsName, unsigned int a_uModelId,
                                                        qCResourceRef const* a_pRef)
{
    if (qCTResourcePtr<qCGeometry> const* p = _Models().mGeomIdToPtr.FindByKey(a_uModelId); p && p->Get())
        return *p;
    qCResourceRef oFound;
    qCResourceRef const* pRef = a_pRef && !a_pRef->IsEmpty() ? a_pRef : nullptr;
    if (!pRef)
    {
        // Nothing is stored under the id here, so a later call with the same id searches again,
        // perhaps with a better name.
        if (!FindGeomEntryFromName(a_rsName, a_uModelId, oFound))
            return qCTResourcePtr<qCGeometry>();
        pRef = &oFound;
    }
    qCTResourcePtr<qCGeometry> const pModel = qCGeometry::Request(*pRef, qCRscRequest::Default);
    _Store(_Models().mGeomIdToPtr, a_uModelId, pModel);
    return pModel;
}

// Stores the result even when it is null. GetOGeomFromGeom tests for the entry, not for the model,
// and so does not repeat a failed search each time it is asked. Geometries with id 0 are left out
// altogether.
void qCZ4Bridge::_GeometryLoadedNow(CGeometry& a_roGeometry)
{
    if (a_roGeometry.m_ui32NameId == 0)
        return;
    qCTStr<char> const sName(a_roGeometry.m_sName.c_str(), static_cast<unsigned int>(a_roGeometry.m_sName.size()));
    _Store(_Models().mGeomMap, &a_roGeometry, LoadGeomFromName(sName, a_roGeometry.m_ui32NameId, &a_roGeometry.m_ModelRef));
}

// The geometry may be gone already (a queued unload): only its address and
// the id the report carried are used.
void qCZ4Bridge::_GeometryUnloadedNow(CGeometry& a_roGeometry, unsigned int a_uModelId)
{
    SModels& ro = _Models();
    if (a_uModelId == 0)
        return;
    // Just this geometry's entry goes. Others that share the id keep their own entries, and with
    // them a reference to the model.
    _RemoveKey(ro.mGeomMap, &a_roGeometry);
    // With the id's entry gone, the next object that asks with this id goes through the reference
    // or the name again.
    _RemoveKey(ro.mGeomIdToPtr, a_uModelId);
}

// Id 0 is not refused here, unlike for geometries: the model is stored under it, although
// GetOGeomFromClone answers null for such a clone.
void qCZ4Bridge::_CloneLoadedNow(CClone& a_roClone)
{
    qCTStr<char> const sName(a_roClone.m_szGeomName, static_cast<unsigned int>(a_roClone.m_i16GeomNameLength));
    _Store(_Models().mCloneMap, &a_roClone, LoadGeomFromName(sName, a_roClone.m_uiGeomNameId, &a_roClone.m_rrGeom));
}

// Drops the clone's entry but not the id's, because other objects may share that id. The id's
// entry goes with a geometry unload or with UnloadAllResources.
void qCZ4Bridge::_CloneUnloadedNow(CClone& a_roClone)
{
    _RemoveKey(_Models().mCloneMap, &a_roClone);
}

// The same steps as for a clone, with a map of its own.
void qCZ4Bridge::_AnimatedCloneLoadedNow(CAnimatedClone& a_roClone)
{
    qCTStr<char> const sName(a_roClone.m_szGeomName, static_cast<unsigned int>(a_roClone.m_i16GeomNameLength));
    _Store(_Models().mAniCloneMap, &a_roClone, LoadGeomFromName(sName, a_roClone.m_uiGeomNameId, &a_roClone.m_rrGeom));
}

void qCZ4Bridge::_AnimatedCloneUnloadedNow(CAnimatedClone& a_roClone)
{
    _RemoveKey(_Models().mAniCloneMap, &a_roClone);
}

qCTResourcePtr<qCGeometry> qCZ4Bridge::GetOGeomFromGeom(CGeometry& a_roGeometry)
{
    if (a_roGeometry.m_ui32NameId == 0)
        return qCTResourcePtr<qCGeometry>();
    // While debug immediate drawing is on, nothing is searched and no null entry is written
    // either, so the first call after it is switched off still does the look-up.
    if (!_Models().mGeomMap.FindByKey(&a_roGeometry) && !_IsDebugImRenderActive())
        _GeometryLoadedNow(a_roGeometry);
    // Looked up a second time because the load may just have added the entry. A null model here
    // means the search was made and failed.
    qCTResourcePtr<qCGeometry> const* p = _Models().mGeomMap.FindByKey(&a_roGeometry);
    return p ? *p : qCTResourcePtr<qCGeometry>();
}

qCTResourcePtr<qCGeometry> qCZ4Bridge::GetOGeomFromClone(CClone& a_roClone)
{
    if (a_roClone.m_uiGeomNameId == 0)
        return qCTResourcePtr<qCGeometry>();
    if (!_Models().mCloneMap.FindByKey(&a_roClone) && !_IsDebugImRenderActive())
        _CloneLoadedNow(a_roClone);
    qCTResourcePtr<qCGeometry> const* p = _Models().mCloneMap.FindByKey(&a_roClone);
    return p ? *p : qCTResourcePtr<qCGeometry>();
}

qCTResourcePtr<qCGeometry> qCZ4Bridge::GetOGeomFromAnimatedClone(CAnimatedClone& a_roClone)
{
    if (a_roClone.m_uiGeomNameId == 0)
        return qCTResourcePtr<qCGeometry>();
    // The same on-demand rule as for geometries and clones.
    if (!_Models().mAniCloneMap.FindByKey(&a_roClone) && !_IsDebugImRenderActive())
        _AnimatedCloneLoadedNow(a_roClone);
    qCTResourcePtr<qCGeometry> const* p = _Models().mAniCloneMap.FindByKey(&a_roClone);
    return p ? *p : qCTResourcePtr<qCGeometry>();
}

// Skips null list items and geometries without a converted model. The optional out pointer names
// the geometry whose model is returned, and is set to null when there is none. Each geometry
// passed over may trigger its own look-up.
qCTResourcePtr<qCGeometry> qCZ4Bridge::GetFirstOGeomFromGeomList(qCTVector<CGeometry*> const& a_rvpList,
                                                                 CGeometry** a_ppOut)
{
    for (unsigned int u = 0; u < a_rvpList.GetLength(); ++u)
    {
        if (!a_rvpList[u])
            continue;
        qCTResourcePtr<qCGeometry> const pModel = GetOGeomFromGeom(*a_rvpList[u]);
        if (pModel.Get())
        {
            if (a_ppOut)
                *a_ppOut = a_rvpList[u];
            return pModel;
        }
    }
    if (a_ppOut)
        *a_ppOut = nullptr;
    return qCTResourcePtr<qCGeometry>();
}

// Lets go of the references held by the four maps. The getters then treat each object as new and
// look its model up again.
void qCZ4Bridge::UnloadAllResources()
{
    SModels& ro = _Models();
    ro.mGeomIdToPtr.Clear();
    ro.mGeomMap.Clear();
    ro.mCloneMap.Clear();
    ro.mAniCloneMap.Clear();
    _UnloadSoundResources();
}

// ---- Hero models ----

void qCZ4Bridge::_RequestHeroModels()
{
    SModels& ro = _Models();
    ro.s_pCorlanOldGeom = _RequestModel("Personnages/Heros/Corlan/Her_Corlan01.fbx"_qs);
    ro.s_pCorlanNewGeom = _RequestModel("Personnages/Heros/Corlan/DLC_Corlan01.fbx"_qs);
    ro.s_pGrummetOldGeom = _RequestModel("Personnages/Heros/Grummet/Her_Grummet01.fbx"_qs);
    ro.s_pGrummetNewGeom = _RequestModel("Personnages/Heros/Grummet/DLC_Grummet01.fbx"_qs);
}

void qCZ4Bridge::_ReleaseHeroModels()
{
    SModels& ro = _Models();
    ro.s_pCorlanOldGeom = qCTResourcePtr<qCGeometry>();
    ro.s_pCorlanNewGeom = qCTResourcePtr<qCGeometry>();
    ro.s_pGrummetOldGeom = qCTResourcePtr<qCGeometry>();
    ro.s_pGrummetNewGeom = qCTResourcePtr<qCGeometry>();
}

bool qCZ4Bridge::GetHeroesUseNewModel()
{
    return _Models().s_bHeroesUseNewModel;
}

void qCZ4Bridge::SetCorlanAndGrummetUseNewModel(bool a_bNew)
{
    SModels& ro = _Models();
    // An unchanged choice returns early, so visibility set on the nodes by other means is left as
    // it is.
    if (a_bNew == ro.s_bHeroesUseNewModel)
        return;
    // Recorded before the nodes are touched, and kept even if neither hero has a node yet:
    // _AddHeroModels reads it when a hero node is made.
    ro.s_bHeroesUseNewModel = a_bNew;
    _SetHeroModelsVisible(ro.s_pCorlanGraphNode, ro.s_pCorlanOldGeom, ro.s_pCorlanNewGeom, a_bNew);
    _SetHeroModelsVisible(ro.s_pGrummetGraphNode, ro.s_pGrummetOldGeom, ro.s_pGrummetNewGeom, a_bNew);
}

bool qCZ4Bridge::IsCorlanNode(CNode* a_pNode)
{
    // The null test matters: with no hero node registered the stored pointer is null too, and a
    // null argument would compare equal.
    return a_pNode && a_pNode == _Models().s_pCorlanGraphNode;
}

bool qCZ4Bridge::IsGrummetNode(CNode* a_pNode)
{
    return a_pNode && a_pNode == _Models().s_pGrummetGraphNode;
}

void qCZ4Bridge::_SetHeroNode(unsigned int a_uHero, CNode* a_pNode)
{
    (a_uHero == 0 ? _Models().s_pCorlanGraphNode : _Models().s_pGrummetGraphNode) = a_pNode;
}

// Number 0 is Corlan and any other number Grummet. The result is null before the request and after
// the release.
qCTResourcePtr<qCGeometry> qCZ4Bridge::_GetHeroModel(unsigned int a_uHero, bool a_bNew)
{
    SModels& ro = _Models();
    if (a_uHero == 0)
        return a_bNew ? ro.s_pCorlanNewGeom : ro.s_pCorlanOldGeom;
    return a_bNew ? ro.s_pGrummetNewGeom : ro.s_pGrummetOldGeom;
}

// ---- Scene leaves ----

void qCZ4Bridge::InitLeafAdditionnalData(CSGLeaf* a_pLeaf)
{
    if (!a_pLeaf)
        return;
    // The old data is destroyed first, so calling this again on the same leaf rebuilds its data
    // without leaking. Its graph node goes with it, and the new one starts without a parent.
    _DestroyLeafData(*a_pLeaf);
    SLeafKind const oKind = _GetLeafKind(*a_pLeaf);
    switch (oKind.m_eData)
    {
        // This case returns before the CNode cast below, which would be invalid for a leaf that is
        // no node.
        case ELeafData::eLeaf:
            a_pLeaf->SetAdditionnalData(new qCZ4BridgeLeafAdditionnalData);
            return;
        case ELeafData::eSpawnNode:
            a_pLeaf->SetAdditionnalData(new qCZ4SpawnNodeAdditionnalData);
            return;
        case ELeafData::eNode:
            a_pLeaf->SetAdditionnalData(new qCZ4NodeAdditionnalData);
            break;
        case ELeafData::eAnimNode:
            a_pLeaf->SetAdditionnalData(new qCZ4AnimNodeAdditionnalData);
            break;
    }
    // Valid because _GetLeafKind gives the two kinds that reach this point only to leaves for
    // which IsCNode holds. Both data classes made for them are node data, hence no null test on
    // the next line.
    CNode& roNode = static_cast<CNode&>(*a_pLeaf);
    qCZ4NodeAdditionnalData& roData = *_GetNodeData(roNode);
    switch (oKind.m_eModels)
    {
        case ELeafModels::eNone:
            break;
        case ELeafModels::eClone:
            // The cast to CClone rests on the class id alone, so a wrong row in c_aLeafKinds would
            // break it.
            roData.AddGraphicObject(GetOGeomFromClone(static_cast<CClone&>(roNode)));
            break;
        case ELeafModels::eAnimatedClone:
            roData.AddGraphicObject(GetOGeomFromAnimatedClone(static_cast<CAnimatedClone&>(roNode)));
            break;
        case ELeafModels::eGeometries:
        case ELeafModels::eHeroGeometries:
            // The geometries form a linked list through their own base class; the qualified name
            // picks that link.
            for (CGeometry* pGeometry = roNode.m_pFirstGeometry; pGeometry;
                 pGeometry = pGeometry->CSBaseNode<CGeometry*>::m_pNext)
            {
                qCTResourcePtr<qCGeometry> const pModel = GetOGeomFromGeom(*pGeometry);
                // Skips the plain add, since _AddHeroModels has already given the node both hero
                // models. The null test is needed because its argument is a reference to the
                // model.
                if (oKind.m_eModels == ELeafModels::eHeroGeometries && pModel.Get() && _AddHeroModels(roNode, *pModel))
                    continue;
                // A geometry without a converted model passes null here, which adds nothing.
                roData.AddGraphicObject(pModel);
            }
            break;
    }
}

bool qCZ4Bridge::IsLeafBackground(CSGLeaf& a_roLeaf)
{
    qCZ4NodeAdditionnalData* const pData = a_roLeaf.IsCNode() ? _GetNodeData(a_roLeaf) : nullptr;
    // No answer is stored while the node has no model, so a node asked too early can still become
    // background once it gets one.
    if (!pData || pData->m_vpModels.GetLength() == 0)
        return false;
    if (!pData->m_bBackgroundKnown)
    {
        // The first model decides for the whole node. Either mark may stand anywhere in its stream
        // id, in any case: "decor/sky_dome.fbx" matches "SKY_".
        qCTStr<char> const sName = pData->m_vpModels[0]->GetStreamId();
        pData->m_bBackground = sName.FindFirstIndexInsensitive("_BK"_qs) != 0xFFFFFFFF ||
                               sName.FindFirstIndexInsensitive("SKY_"_qs) != 0xFFFFFFFF;
        pData->m_bBackgroundKnown = true;
    }
    return pData->m_bBackground;
}

// Makes missing data for the branch and the leaf, then hangs the leaf's graph node under one of
// three parents: the background root, the scene's root for a child of the root branch, or the
// branch's own graph node.
void qCZ4Bridge::_BranchAttachChildNow(CSGBranch& a_roBranch, CSGLeaf& a_roLeaf, int a_iBoneIndex)
{
    CSGLeaf* const pRootBranch = _GetRootBranch();
    bool const bRootBranch = pRootBranch && &a_roBranch == pRootBranch;
    // The root branch gets no data because its children hang directly under the scene's root.
    if (!a_roBranch.m_pAdditionnalData && !bRootBranch)
        InitLeafAdditionnalData(&a_roBranch);
    if (!a_roLeaf.m_pAdditionnalData)
        InitLeafAdditionnalData(&a_roLeaf);
    qCZ4BridgeLeafAdditionnalData& roData = *_GetData(a_roLeaf);
    // A node may have one parent at a time, and the leaf may come from another branch without a
    // detach having been reported.
    roData.m_oNode.DetachFromParent();
    // Tested before the branch is considered: background leaves leave the mirrored hierarchy, and
    // the return also leaves their bone index unset.
    if (IsLeafBackground(a_roLeaf))
    {
        GrabBgRoot().AttachChild(roData.m_oNode);
        return;
    }
    // Without a renderer root the leaf still gets its data and bone index, but no parent.
    if (pRootBranch)
    {
        qI3dGraphNode* const pParent = bRootBranch ? _GetSceneRoot() : &_GetData(a_roBranch)->m_oNode;
        if (pParent)
            pParent->AttachChild(roData.m_oNode);
    }
    roData.m_uBoneIndex = static_cast<unsigned int>(a_iBoneIndex);
}

void qCZ4Bridge::_BranchDetachChildNow(CSGBranch& a_roBranch, CSGLeaf& a_roLeaf)
{
    CSGLeaf* const pRootBranch = _GetRootBranch();
    qCZ4BridgeLeafAdditionnalData* const pData = _GetData(a_roLeaf);
    if (!pRootBranch || !pData)
        return;
    // Follows the same choice of parent as _BranchAttachChildNow; the two must stay in step, or
    // _DetachFrom would compare with the wrong parent and do nothing.
    if (IsLeafBackground(a_roLeaf))
        _DetachFrom(&GrabBgRoot(), pData->m_oNode);
    else if (&a_roBranch == pRootBranch)
        _DetachFrom(_GetSceneRoot(), pData->m_oNode);
    else if (qCZ4BridgeLeafAdditionnalData* const pBranchData = _GetData(a_roBranch))
        _DetachFrom(&pBranchData->m_oNode, pData->m_oNode);
}

void qCZ4Bridge::_BranchDetachAllChildNow(CSGBranch& a_roBranch)
{
    CSGLeaf* const pRootBranch = _GetRootBranch();
    if (!pRootBranch)
        return;
    if (&a_roBranch == pRootBranch)
    {
        if (qI3dGraphNode* const pSceneRoot = _GetSceneRoot())
            pSceneRoot->DetachAllChildren(false);
    }
    else if (qCZ4BridgeLeafAdditionnalData* const pBranchData = _GetData(a_roBranch))
        pBranchData->m_oNode.DetachAllChildren(false);
}

void qCZ4Bridge::_GraphicNodeDestroyNow(CSGLeaf& a_roLeaf)
{
    SModels& ro = _Models();
    if (!a_roLeaf.m_pAdditionnalData)
        return;
    // The hero pointers are cleared before the data goes. They are converted to the base type so
    // that the comparison is between addresses of the same type.
    if (static_cast<CSGLeaf*>(ro.s_pCorlanGraphNode) == &a_roLeaf)
        ro.s_pCorlanGraphNode = nullptr;
    if (static_cast<CSGLeaf*>(ro.s_pGrummetGraphNode) == &a_roLeaf)
        ro.s_pGrummetGraphNode = nullptr;
    _DestroyLeafData(a_roLeaf);
}

void qCZ4Bridge::OnGeometryAddedToNode(CNode& a_roNode, CGeometry& a_roGeometry)
{
    // A node without data is left alone: InitLeafAdditionnalData walks its geometry list when the
    // data is made. The model is added as found, without the hero rule.
    if (qCZ4NodeAdditionnalData* const pData = _GetNodeData(a_roNode))
        pData->AddGraphicObject(GetOGeomFromGeom(a_roGeometry));
}

void qCZ4Bridge::OnGeometryRemovedFromNode(CNode& a_roNode, CGeometry& a_roGeometry)
{
    // The model is found through the geometry, so the geometry must still be alive and known to
    // the maps when it is taken off the node.
    if (qCZ4NodeAdditionnalData* const pData = _GetNodeData(a_roNode))
        pData->RemoveGraphicObject(GetOGeomFromGeom(a_roGeometry));
}
