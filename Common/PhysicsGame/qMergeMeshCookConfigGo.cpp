// The mesh-cooking tool: stored form, collection of a level's static meshes,
// first-fit and k-means clustering per material, the cluster colours and
// drawing, the directory name and the checks a merge makes first.
#include "Common/PhysicsGame/qMergeMeshCookConfigGo.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "Common/Engine/qGameLevel.h"
#include "Common/Game/qMultiGameObject.h"
#include "Common/Game/qStaticMeshGO.h"
#include "Common/Kernel/qConfigFile.h"
#include "Common/Kernel/qFile.h"
#include "Common/Kernel/qGlobalFunction.h"
#include "Common/Engine/qGameStreamer.h"
#include "Common/Math/qImRenderer.h"
#include "Common/PhysicsGame/qPhysicStaticGo.h"
#include "Common/PhysicsGame/qPhysicsGame.h"
#include "Common/Reflection/qMetaAttribute.h"
#include "Common/Reflection/qMetaProperty.h"
#include "Common/Reflection/qMetaClassLister.h"
#include "Common/Render/qGeometry.h"
#include "Common/Render/qMaterial.h"
#include "Common/Render/qMesh.h"
#include "Common/Render/qMeshBuffer.h"
#include "Common/Render/qShaderParam.h"
#include "Common/Render/qShaderParamSet.h"
#include "Common/Render/qTexture.h"
#include "Common/Resource/qArchiveManager.h"
#include "Common/Resource/qResourceCooking.h"
#include "Common/Serialization/qSerializer.h"

// Merges the static meshes of a level into fewer geometry files. FindStaticMeshInLevel gathers
// mesh records grouped by material, going down into prefab levels; ClusterMaterials then groups
// each material's meshes by distance and vertex count. MergeFromGeneratedCluster writes a geometry
// file for each cluster worth merging, adds an object that shows it, and removes or strips the
// source objects. Clusters hold pointers into the material lists and these hold raw pointers to
// level objects, so the lists are valid only until the merge or the next generation. For a cook,
// qMergeLevel drives the tool and calls ConfigMerge before the merge.
qIMPLEMENT_CLASS(qCMergeMeshCookConfigGo);

// ConfigMerge compares the tool's limits with these two values to tell a limit still at its
// default from one set on the object.
unsigned int qCMergeMeshCookConfigGo::c_uDefaultMaxVertex = 0;
unsigned int qCMergeMeshCookConfigGo::c_uDefaultMaxVertexGo = 0;

// ---- clusters ----

bool qCMergeMeshCluster::CanAddElement(qExportMesh const& a_roMesh) const
{
    // The limit is strict: a mesh exactly at the maximum radius is refused.
    if ((a_roMesh.m_vObjectPos - m_vMean).GetNorm() >= m_fMaxRadius)
        return false;
    // Reaching the limit already counts as too many: with a limit of 1000, a cluster of 600 takes
    // a mesh of 399 but refuses one of 400. A mesh at or above the limit is refused even by an
    // empty cluster.
    if (a_roMesh.m_uVertexCount + m_uVertexCount >= m_uMaxVertex)
        return false;
    // A mesh that belongs to no cluster cannot be in this one, so the list is searched only when
    // the membership count is not zero. This keeps the test cheap inside the clustering loops.
    return a_roMesh.m_uMemberships == 0 || !m_vpElements.Find(const_cast<qExportMesh*>(&a_roMesh), nullptr);
}

// Stores the address of the record, so the mesh list that holds it must not grow or be cleared
// while the cluster is in use. The mean is left as it was; callers decide when to update it.
void qCMergeMeshCluster::AddElement(qExportMesh& a_roMesh)
{
    m_vpElements.AddParam(&a_roMesh);
    m_uVertexCount += a_roMesh.m_uVertexCount;
    ++a_roMesh.m_uMemberships;
}

void qCMergeMeshCluster::RemoveElement(qExportMesh& a_roMesh)
{
    // The counts change only if the mesh was really in the list, so removing a mesh that is not a
    // member does nothing and the unsigned totals cannot wrap below zero.
    if (m_vpElements.FindAndRemove(&a_roMesh))
    {
        m_uVertexCount -= a_roMesh.m_uVertexCount;
        --a_roMesh.m_uMemberships;
    }
}

// Averages the world centres of the members, without weighting them by vertex count, and returns
// how far the mean moved, which the k-means loop uses as its stop test. With no members the mean
// falls back to the origin, so that loop skips empty clusters.
float qCMergeMeshCluster::UpdateClusterMean()
{
    qCVec3 vMean(0.0f, 0.0f, 0.0f);
    unsigned int const uCount = m_vpElements.GetLength();
    for (unsigned int u = 0; u < uCount; ++u)
        vMean = vMean + m_vpElements[u]->m_vWorldCentre;
    if (uCount)
        vMean = vMean * (1.0f / float(uCount));
    float const fMoved = (vMean - m_vMean).GetNorm();
    m_vMean = vMean;
    return fMoved;
}

// ---- the tool ----

void qCMergeMeshCookConfigGo::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Merge Mesh Cook Config"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/icon_level_new_16.png"_qs);
    a_roMetaClass.SetVersion(qMakeClassVersion(1, c_uMinor));
    typedef qCMergeMeshCookConfigGo C;
    // This instance exists only so that member offsets can be computed from it; a member passed to
    // Attribute must therefore belong to this object.
    C const o;
    // The category is a global shared with other registrations, so it is saved here and put back
    // at the end.
    qCTStr<char> const sSaved = g_sCurrentCategory;
    auto const Category = [](char const* a_sz) { g_sCurrentCategory = qCTStr<char>(a_sz); };
    auto const Attribute = [&]<class T>(char const* a_szName, T const& a_rMember, char const* a_szHelp) {
        qTRegisterAttribute<T>(a_roMetaClass, qIMetaItem::GetNewDynamicId(), qCTStr<char>(a_szName),
                               qPhysicsGameOffset(o, a_rMember))
            .SetHelp(qCTStr<char>(a_szHelp));
    };
    Category("");
    qIMetaMethod& roGenerate =
        qTRegisterMethod(a_roMetaClass, &C::UI_GenerateCluster, qIMetaItem::GetNewDynamicId(), "UI_GenerateCluster"_qs);
    roGenerate.SetLabel("Preview Cluster"_qs);
    roGenerate.SetHelp("Generate Cluster with given parameters. Cluster are sorted by mat, and "
                                                  "will be optimized with the K mean Method."_qs);
    qTRegisterMethod(a_roMetaClass, &C::UI_MergeFromGeneratedCluster, qIMetaItem::GetNewDynamicId(),
                     "UI_MergeFromGeneratedCluster"_qs)
        .SetHelp("Merge all static col from generated cluster. New Fbx will be generated at the given path. WARNING : "
                 "The scene will be modified in the process: \n-Some Static mesh will be replaced \n-Some static col "
                 "mesh will see their geometry cpt cleared \n-New static mesh will added"_qs);
    qTRegisterMethod(a_roMetaClass, &C::UI_DirectMerge, qIMetaItem::GetNewDynamicId(), "UI_DirectMerge"_qs)
        .SetHelp("Merge all static col mesh in current level"_qs);
    Category("Export");
    Attribute("m_sDirectoryName", o.m_sDirectoryName, "Path from directory root where all FBX generated will be saved");
    Category("GOs Option");
    Attribute("m_uMaxGameObjectVertex", o.m_uMaxGameObjectVertex,
              "If a GameObject have more vertex than that value, it will be completely ignored");
    Category("Cluster");
    Attribute("m_uMaxVertexCluster", o.m_uMaxVertexCluster,
              "How many vertex a cluster can contain. Note : if a mesh have more vertex than this limit, it will hand "
              "in a cluster alone");
    Attribute("m_fRadiusMaxCluster", o.m_fRadiusMaxCluster,
              "Distance max between a cluster & its meshs. A mesh can be in a cluster if he is too far");
    Attribute("m_fMinKMeanMovement", o.m_fMinKMeanMovement, "KMean will stop if all cluster movement is < to this value");
    Attribute("m_iMaxKMeanIteration", o.m_iMaxKMeanIteration,
              "KMean will stop after the set amount iteration whatever is the current clusters state");
    Category("Debug");
    qIMetaMethod& roPrevious = qTRegisterMethod(a_roMetaClass, &C::Ui_PrevMat, qIMetaItem::GetNewDynamicId(), "Ui_PrevMat"_qs);
    roPrevious.SetLabel("<"_qs);
    roPrevious.SetHelp("See previous Mat"_qs);
    qTRegisterMethod(a_roMetaClass, &C::Ui_NextMat, qIMetaItem::GetNewDynamicId(), "Ui_NextMat"_qs).SetLabel(">"_qs);
    Attribute("m_uDrawClusterMat", o.m_uDrawClusterMat, "Current material's clusters displayed after generation");
    // The setter is null, so the value is computed by the getter and can only be read.
    _qRegisterAccessorProperty<C>(a_roMetaClass, qIMetaItem::GetNewDynamicId(), "UI_GetNumValidCluster"_qs, &C::UI_GetNumValidCluster,
                                  tNullSetter(nullptr))
        .SetHelp("How many cluster are currently displayed"_qs);
    Attribute("m_bDrawRange", o.m_bDrawRange, "Show or Hide clusters' range");
    Attribute("m_bDrawClusterNum", o.m_bDrawClusterNum, "Show or Hide cluster number");
    g_sCurrentCategory = sSaved;
}

// Fields are read and written in one fixed order, each group guarded by the minor version that
// brought it in. Data of minor 1 holds the directory, vertex limit and radius, and leaves the
// k-means and object limits as the constructor set them. A new field needs a higher c_uMinor and
// its own test after the existing ones, or older data would be read out of step.
bool qCMergeMeshCookConfigGo::Serialize(qISerializer& s)
{
    unsigned int const uMinor = s.IsSaving() ? c_uMinor : s.GetLoadedClassInfo(c_uClassId).m_uMinor;
    if (!qCGameObject::Serialize(s))
        return false;
    if (uMinor >= 1 && (!s.Serialize(m_sDirectoryName, "") || !s.Serialize(m_uMaxVertexCluster, "") ||
                        !s.Serialize(m_fRadiusMaxCluster, "")))
        return false;
    if (uMinor >= 2 && (!s.Serialize(m_fMinKMeanMovement, "") || !s.Serialize(m_iMaxKMeanIteration, "")))
        return false;
    if (uMinor >= 3 && !s.Serialize(m_uMaxGameObjectVertex, ""))
        return false;
    // Loaded distances must be finite. A NaN radius would make the distance test in CanAddElement
    // false for every mesh, so distance would no longer limit a cluster.
    return s.IsSaving() || (std::isfinite(m_fRadiusMaxCluster) && std::isfinite(m_fMinKMeanMovement));
}

// Adds one record per mesh to the entry of its material, and calls itself for the inner level of
// each accepted prefab. It only appends, so GenerateCluster has to empty the lists first or
// objects would be recorded twice.
void qCMergeMeshCookConfigGo::FindStaticMeshInLevel(qCGameLevel& a_roLevel)
{
    for (qCGameObject* p : a_roLevel.GetGameObjects())
    {
        if (!p)
            continue;
        if (p->GetMetaClass()->IsKindOf(*qCTRegisterClass<qCStaticMeshGO>::ms_pMetaClass))
        {
            qCStaticMeshGO& ro = *static_cast<qCStaticMeshGO*>(p);
            qCTriBool const oIgnored = ro.m_bIgnoredByMerge;
            // The flag has three cases: True leaves the object out, False takes it even when it is
            // hidden at start, and the remaining state takes it only if it is visible at start.
            if (oIgnored.m_eState == qCTriBool::True)
                continue;
            if (!ro.IsVisibleOnStart() && oIgnored.m_eState != qCTriBool::False)
                continue;
            qCTResourceRef<qCGeometry>& rrGeometry = ro.Ui_GetGeoCpt().m_rrGeometry;
            if (rrGeometry.IsEmpty())
                continue;
            rrGeometry.Load();
            qCGeometry const* const pGeometry = rrGeometry.GetResource();
            if (!pGeometry)
                continue;
            // The limit applies to the whole object, so the vertices of all its meshes are summed
            // before any is recorded. With a limit of 5000, meshes of 3000 and 2000 vertices reach
            // it and the object is skipped entirely.
            unsigned int uVertices = 0;
            for (unsigned int j = 0; j < pGeometry->GetMeshCount(); ++j)
                if (qCMesh const* pMesh = pGeometry->m_vpMeshes[j].Get(); pMesh && pMesh->m_pMeshBuffer.Get())
                    uVertices += pMesh->m_pMeshBuffer->GetVertexCount();
            if (uVertices >= m_uMaxGameObjectVertex)
                continue;
            for (unsigned int j = 0; j < pGeometry->GetMeshCount(); ++j)
            {
                qCMesh* const pMesh = pGeometry->m_vpMeshes[j].Get();
                qCMeshBuffer* const pBuffer = pMesh ? pMesh->m_pMeshBuffer.Get() : nullptr;
                if (!pBuffer)
                    continue;
                // A material override on the object wins over the mesh's own material, but only if
                // it yields a resource; otherwise the mesh's material stays.
                qCMaterial* pMaterial = pMesh->m_pMaterial.Get();
                qCTResourceRef<qCMaterial> const& rrOverride = ro.GetGeoCpt().GetMatOverride(j);
                if (!rrOverride.IsEmpty())
                {
                    qCTResourceRef<qCMaterial> rr = rrOverride;
                    rr.Load(&qCRscRequest::DefaultMaterial);
                    if (rr.GetResource())
                        pMaterial = rr.GetResource();
                }
                // Materials are matched by pointer, and a null pointer is a valid key: meshes
                // without a material share one entry.
                qExportMat* pEntry = nullptr;
                for (unsigned int u = 0; u < m_vMaterials.GetLength() && !pEntry; ++u)
                    if (m_vMaterials[u].m_pMaterial == pMaterial)
                        pEntry = &m_vMaterials[u];
                if (!pEntry)
                {
                    pEntry = &m_vMaterials.Add();
                    pEntry->m_pMaterial = pMaterial;
                }
                qCBox3 const& roBox = pBuffer->GetBBox();
                qCVec3 const vScale = ro.GetScale();
                qCVec3 const vCentre = (roBox.m_v3Min + roBox.m_v3Max) * 0.5f;
                qExportMesh& rMesh = pEntry->m_vMeshes.Add();
                rMesh.m_pObject = &ro;
                rMesh.m_pMesh = pMesh;
                rMesh.m_vObjectPos = ro.GetInitialPos();
                // The box centre is scaled, then rotated, then moved. A box from (0,0,0) to
                // (2,4,2) has its centre at (1,2,1); with scale (2,1,1), no rotation and position
                // (10,0,0) it ends at (12,2,1).
                rMesh.m_vWorldCentre = ro.GetInitialPos() + ro.GetInitialRot().TransformVector(
                                                                qCVec3(vScale.m_fX * vCentre.m_fX, vScale.m_fY * vCentre.m_fY,
                                                                       vScale.m_fZ * vCentre.m_fZ));
                rMesh.m_uVertexCount = pBuffer->GetVertexCount();
            }
        }
        else if (p->GetMetaClass()->IsKindOf(*qCTRegisterClass<qCMultiGameObject>::ms_pMetaClass))
        {
            qCMultiGameObject& ro = *static_cast<qCMultiGameObject*>(p);
            if (!ro.IsVisibleOnStart() || ro.m_bIgnoreMerge)
                continue;
            // A prefab's objects can be read only once its level is loaded, so it is loaded here
            // on demand and skipped if that fails.
            if (!ro.IsLevelLoaded())
            {
                ro.SetAddToLevelOnStart(false);
                ro.LoadGameStream();
                ro.LoadLevel();
            }
            if (!ro.IsLevelLoaded())
                continue;
            // An outer prefab is listed before the prefabs inside it, because the recursion comes
            // after. _SplitSelectedPrefabs and the final unload both work from this list.
            m_vpPrefabs.AddParam(&ro);
            FindStaticMeshInLevel(ro.GrabLevel());
        }
    }
}

// Starts a cluster with this mesh without asking CanAddElement. That is how a mesh over the vertex
// limit still gets a place: with a limit of 1000, a mesh of 1500 is refused everywhere and ends up
// alone here.
void qCMergeMeshCookConfigGo::_NewCluster(qExportMat& a_roMat, qExportMesh& a_roMesh)
{
    // The index is taken before the cluster is added: the old length is the position of the new
    // entry.
    a_roMesh.m_uCluster = a_roMat.m_vClusters.GetLength();
    qCMergeMeshCluster& r = a_roMat.m_vClusters.Add();
    // The limits are copied into the cluster, so later changes to the tool's settings affect only
    // clusters made afterwards.
    r.m_fMaxRadius = m_fRadiusMaxCluster;
    r.m_uMaxVertex = m_uMaxVertexCluster;
    r.AddElement(a_roMesh);
    r.UpdateClusterMean();
}

// Works on one material at a time. A first-fit pass gives each mesh a starting cluster, then
// k-means passes move meshes to the nearest cluster that accepts them. Clusters that become empty
// stay in the vector, since removing one would shift the indices stored in m_uCluster; later code
// has to skip them.
void qCMergeMeshCookConfigGo::ClusterMaterials()
{
    for (unsigned int a = 0; a < m_vMaterials.GetLength(); ++a)
    {
        qExportMat& roMat = m_vMaterials[a];
        qCTVector<qCMergeMeshCluster>& rvClusters = roMat.m_vClusters;
        for (unsigned int m = 0; m < roMat.m_vMeshes.GetLength(); ++m)
        {
            qExportMesh& rMesh = roMat.m_vMeshes[m];
            bool bTaken = false;
            for (unsigned int c = 0; c < rvClusters.GetLength() && !bTaken; ++c)
                if (rvClusters[c].CanAddElement(rMesh))
                {
                    rvClusters[c].AddElement(rMesh);
                    // The mean follows each addition, so the next mesh is tested against the
                    // shifted centre and the result depends on the order of the meshes.
                    rvClusters[c].UpdateClusterMean();
                    rMesh.m_uCluster = c;
                    bTaken = true;
                }
            if (!bTaken)
                _NewCluster(roMat, rMesh);
        }
        for (unsigned int uPass = 1;; ++uPass)
        {
            for (unsigned int m = 0; m < roMat.m_vMeshes.GetLength(); ++m)
            {
                qExportMesh& rMesh = roMat.m_vMeshes[m];
                // The mesh leaves its cluster before the search. Otherwise its own cluster would
                // refuse it as already present and would count its vertices twice, and the mesh
                // could not stay where it is.
                rvClusters[rMesh.m_uCluster].RemoveElement(rMesh);
                float fBest = 0.0f;
                int iBest = -1;
                for (unsigned int c = 0; c < rvClusters.GetLength(); ++c)
                {
                    // Squared: the same order as the distance, without a root per cluster.
                    float const fDistance = (rvClusters[c].m_vMean - rMesh.m_vWorldCentre).GetSquareNorm();
                    // The cheap distance comparison comes first, so CanAddElement runs only for a
                    // cluster that would be the new best. On equal distances the lower index wins.
                    if ((iBest < 0 || fDistance < fBest) && rvClusters[c].CanAddElement(rMesh))
                    {
                        fBest = fDistance;
                        iBest = int(c);
                    }
                }
                if (iBest < 0)
                    _NewCluster(roMat, rMesh);
                else
                {
                    rvClusters[unsigned(iBest)].AddElement(rMesh);
                    rMesh.m_uCluster = unsigned(iBest);
                }
            }
            // Means stay fixed while the meshes are reassigned and are updated together here,
            // apart from clusters created during the pass. Empty clusters are left out so that
            // their fall back to the origin does not count as movement.
            float fMoved = 0.0f;
            for (unsigned int c = rvClusters.GetLength(); c-- > 0;)
                if (rvClusters[c].m_vpElements.GetLength() != 0)
                    fMoved += rvClusters[c].UpdateClusterMean();
            // The movement is summed over the clusters: three that move 0.2 each give 0.6 and go
            // on when the minimum is 0.5. Written as a negation, the test also stops on NaN. At
            // least one pass runs, even with an iteration limit of 0.
            if (!(fMoved > m_fMinKMeanMovement) || uPass >= m_iMaxKMeanIteration)
                break;
        }
    }
}

// Starts from empty lists, so it can be called repeatedly. Without a level both lists stay empty
// and the clustering has nothing to do.
void qCMergeMeshCookConfigGo::GenerateCluster()
{
    m_vMaterials.Clear();
    m_vpPrefabs.Clear();
    if (qCGameLevel* const pLevel = GetLevel())
        FindStaticMeshInLevel(*pLevel);
    ClusterMaterials();
}

bool qCMergeMeshCookConfigGo::HasConcreteExporter()
{
    qIMetaClass const& roBase = *qCTRegisterClass<qIResourceExporter>::ms_pMetaClass;
    qCMetaClassLister::tMetaClasses const& rv = qCMetaClassLister::GrabInstance().GetMetaClasses();
    // The base class counts as a kind of itself, so it is excluded by address; abstract classes
    // are excluded because they cannot be instantiated.
    for (unsigned int u = 0; u < rv.GetLength(); ++u)
        if (rv[u] != &roBase && rv[u]->IsKindOf(roBase) && !rv[u]->HasFlag(qIMetaItem::c_uFlagAbstract))
            return true;
    return false;
}

// Returns the archive id and stream id joined by a slash for the first texture parameter that has
// a texture, for example "A/wood" for archive A and stream wood. The result is empty when there is
// no material or no such texture.
qCTString<char> qCMergeMeshCookConfigGo::ComputeTexturePath(qCMaterial const* a_pMaterial)
{
    qCTString<char> s;
    if (!a_pMaterial)
        return s;
    qCShaderParamSet const& roParams = a_pMaterial->m_oParams;
    for (unsigned int u = 0; u < roParams.GetParamCount(); ++u)
    {
        qIShaderParam const* const p = roParams.GetParam(u);
        if (!p || p->GetClassId() != qCTextureShaderParam::c_uClassId)
            continue;
        qCTexture const* const pTexture = static_cast<qCTextureShaderParam const*>(p)->m_tValue.Get();
        if (!pTexture)
            continue;
        s._AddStr(pTexture->GetArchiveId());
        s += "/";
        s._AddStr(pTexture->GetStreamId());
        break;
    }
    return s;
}

// Accepts a relative name of fewer than 256 characters without a colon, a leading separator or a
// ".." element. A null name is treated as empty, and an empty name passes.
bool qCMergeMeshCookConfigGo::IsSafeDirectoryName(qCTStr<char> const& a_rsName)
{
    char const* const sz = a_rsName.m_sz ? a_rsName.m_sz : "";
    size_t const uLength = std::strlen(sz);
    if (uLength >= 256 || sz[0] == '/' || sz[0] == '\\' || std::strchr(sz, ':'))
        return false;
    // No ".." path element, whichever separator bounds it.
    for (size_t u = 0; u + 1 < uLength + 1; ++u)
    {
        // A ".." counts only as a whole path element: "a/../b" is refused at its second element,
        // while "a..b" and "..." pass. The third character is read only after two dots have
        // matched, so the read goes no further than the terminating zero.
        bool const bStart = u == 0 || sz[u - 1] == '/' || sz[u - 1] == '\\';
        if (bStart && sz[u] == '.' && sz[u + 1] == '.' && (sz[u + 2] == 0 || sz[u + 2] == '/' || sz[u + 2] == '\\'))
            return false;
    }
    return true;
}

// Uses the clusters left by GenerateCluster and empties the material list at the end, so a second
// merge needs a new generation. The directory must end with a separator, because file names are
// appended directly. Returns true if at least one file was written.
bool qCMergeMeshCookConfigGo::MergeFromGeneratedCluster(qCTStr<char> const& a_rsDirectory)
{
    // Everything that can stop the merge is checked before the level changes.
    if (!IsSafeDirectoryName(m_sDirectoryName) || !HasConcreteExporter())
        return false;
    if (!qCreateDirectory(a_rsDirectory, qSDirectoryCreate::ExistingIsSuccess, true))
        return false;
    // Prefab contents move into the tool's level first, so that the removals below find every
    // source object in that one level.
    _SplitSelectedPrefabs();
    qCGameLevel* const pLevel = GetLevel();
    if (!pLevel)
        return false;
    // Source objects are only noted here and dealt with after the loops. One object can have
    // meshes in several clusters and materials, so its name and transform are still needed after
    // its first cluster is done.
    std::vector<qCStaticMeshGO*> vpReplace, vpStrip;
    std::vector<std::pair<qCMesh*, qCTResourceRef<qCGeometry>>> vLone;
    qIMetaClass const& roColMeshClass = *qCTRegisterClass<qCStaticColMeshGO>::ms_pMetaClass;
    auto const Keep = [&](qCStaticMeshGO* a_p)
    {
        // Collision-mesh objects keep their collision: only their geometry goes.
        bool const bStrip = a_p->GetMetaClass()->IsKindOf(roColMeshClass);
        std::vector<qCStaticMeshGO*>& rv = bStrip ? vpStrip : vpReplace;
        // An object with several meshes comes through here more than once. Without this check it
        // would be removed and destroyed twice.
        if (std::find(rv.begin(), rv.end(), a_p) == rv.end())
            rv.push_back(a_p);
    };
    bool bWritten = false;
    for (unsigned int i = 0; i < m_vMaterials.GetLength(); ++i)
    {
        qExportMat& roMat = m_vMaterials[i];
        qCTResourceRef<qCMaterial> rrMaterial;
        std::string sMaterialName;
        if (roMat.m_pMaterial && roMat.m_pMaterial->GetArchiveId().GetLength() != 0)
        {
            rrMaterial.Set(roMat.m_pMaterial->GetArchiveId(), roMat.m_pMaterial->GetStreamId());
            sMaterialName = roMat.m_pMaterial->GetStreamId().m_sz;
            // Keeps the part before the first dot, so "wood.mat" becomes "wood"; a name without a
            // dot is kept whole.
            sMaterialName = sMaterialName.substr(0, sMaterialName.find('.'));
        }
        else
            sMaterialName = "DYNAMIC_" + std::to_string(reinterpret_cast<std::uintptr_t>(roMat.m_pMaterial));
        qCTString<char> const sTexturePath = ComputeTexturePath(roMat.m_pMaterial);
        for (unsigned int j = 0; j < roMat.m_vClusters.GetLength(); ++j)
        {
            qCMergeMeshCluster& roCluster = roMat.m_vClusters[j];
            unsigned int const uCount = roCluster.m_vpElements.GetLength();
            if (uCount == 0)
                continue;
            qExportMesh& roFirst = *roCluster.m_vpElements[0];
            qCGeometry const* const pFirstGeometry = roFirst.m_pObject->Ui_GetGeoCpt().m_rrGeometry.GetResource();
            unsigned int const uFirstMeshes = pFirstGeometry ? pFirstGeometry->GetMeshCount() : 0;
            // One object of one mesh: nothing to gain.
            if (uCount == 1 && uFirstMeshes == 1)
                continue;
            // A single mesh from an object with several meshes is still exported, since the whole
            // object is about to be replaced. It is written without a transform and the new object
            // takes over the source's placement.
            bool const bLone = uCount == 1;
            auto const Place = [&](qCStaticMeshGO& a_ro)
            {
                a_ro.SetInitialPos(roFirst.m_pObject->GetInitialPos());
                a_ro.SetInitialRot(roFirst.m_pObject->GetInitialRot());
                a_ro.SetScale(roFirst.m_pObject->GetScale());
            };
            if (bLone)
            {
                // Lone meshes are written untransformed, so one file serves each further placement
                // of the same mesh with this material: only a new object is created. The list is
                // emptied after each material.
                auto const it = std::find_if(vLone.begin(), vLone.end(),
                                             [&](auto const& a_r) { return a_r.first == roFirst.m_pMesh; });
                if (it != vLone.end())
                {
                    qCStaticMeshGO* const pNew = qCTRegisterClass<qCStaticMeshGO>::ms_pMetaClass->CreateObjectPtrT<qCStaticMeshGO>();
                    pNew->Ui_GetGeoCpt().m_rrGeometry = it->second;
                    pNew->Ui_GetGeoCpt().GrabMatOverride(0) = rrMaterial;
                    Place(*pNew);
                    pLevel->AddGameObject(*pNew);
                    Keep(roFirst.m_pObject);
                    continue;
                }
            }
            std::vector<qIResourceExporter::qSExportNode> vNodes;
            for (unsigned int e = 0; e < uCount; ++e)
            {
                qExportMesh& r = *roCluster.m_vpElements[e];
                qCMeshBuffer* const pBuffer = r.m_pMesh ? r.m_pMesh->m_pMeshBuffer.Get() : nullptr;
                if (!pBuffer)
                    continue;
                qIResourceExporter::qSExportNode& rNode = vNodes.emplace_back();
                rNode.m_sName = r.m_pObject->GetGoName();
                rNode.m_pMesh = pBuffer->GrabSingle();
                rNode.m_sMaterialName = sMaterialName.c_str();
                rNode.m_sTexturePath = sTexturePath;
                // Meshes of a shared cluster get their object's rotation, scale and position baked
                // in, with the position in row 3. The new object is therefore left at its default
                // placement.
                if (!bLone)
                {
                    rNode.m_mTransform.SetOrientation(r.m_pObject->GetInitialRot(), r.m_pObject->GetScale());
                    rNode.m_mTransform.SetRow(3, r.m_pObject->GetInitialPos());
                }
                Keep(r.m_pObject);
            }
            // The name is built from the material and cluster indices, so material 2 and cluster 5
            // give "Mesh_2_5.dadu". Skipped clusters leave gaps in the numbering.
            std::string const sFile =
                std::string(a_rsDirectory.m_sz) + "Mesh_" + std::to_string(i) + "_" + std::to_string(j) + ".dadu";
            if (!ExportGeo(vNodes, roMat.m_pMaterial, sFile.c_str()))
                continue;
            bWritten = true;
            qCStaticMeshGO* const pNew = qCTRegisterClass<qCStaticMeshGO>::ms_pMetaClass->CreateObjectPtrT<qCStaticMeshGO>();
            qCTResourceRef<qCGeometry>& rrGeometry = pNew->Ui_GetGeoCpt().m_rrGeometry;
            rrGeometry.SetFromFilePath(qCTStr<char>(sFile.c_str()));
            // The new geometry did not exist when the cook began, so it is added to the list of
            // resources to cook. The pointer is set by ConfigMerge.
            if (m_pCookingInfo)
                m_pCookingInfo->AddExtraResourceToCook(rrGeometry, qCTRegisterClass<qCGeometry>::ms_pMetaClass);
            pNew->Ui_GetGeoCpt().GrabMatOverride(0) = rrMaterial;
            if (bLone)
            {
                Place(*pNew);
                vLone.emplace_back(roFirst.m_pMesh, rrGeometry);
            }
            pLevel->AddGameObject(*pNew);
        }
        vLone.clear();
    }
    for (qCStaticMeshGO* p : vpReplace)
    {
        // The object leaves the level before it is destroyed, so the level is not left with a
        // pointer to freed memory.
        pLevel->RemoveGameObject(*p);
        qISerializer::_DestroyObject(p);
    }
    for (qCStaticMeshGO* p : vpStrip)
        p->Ui_GetGeoCpt().m_rrGeometry.Clear();
    // The records point to objects that were just destroyed, so they are dropped before the
    // preview or another merge can read them.
    m_vMaterials.Clear();
    for (unsigned int u = 0; u < m_vpPrefabs.GetLength(); ++u)
        if (m_vpPrefabs[u]->IsLevelLoaded())
            m_vpPrefabs[u]->UnloadLevel(true);
    return bWritten;
}

// Gathers the nodes' triangle meshes, each with its transform, in one temporary buffer, wraps that
// in a mesh and a geometry, and saves it to the path. Returns false if no buffer could be made or
// the save failed.
bool qCMergeMeshCookConfigGo::ExportGeo(std::vector<qIResourceExporter::qSExportNode> const& a_vNodes, qCMaterial* a_pMaterial,
                                        char const* a_szPath)
{
    qCTResourcePtr<qCMeshBuffer> pBuffer = qCMeshBuffer::RequestDynamic(qCRscRequest(0u));
    if (!pBuffer.Get())
        return false;
    pBuffer->Lock();
    for (qIResourceExporter::qSExportNode const& r : a_vNodes)
    {
        // The node holds a pointer to the source's triangle mesh, so both calls change that mesh
        // itself, not a copy.
        r.m_pMesh->ComputeTangentBinormals();
        r.m_pMesh->m_vsBoneNames.Clear();
        pBuffer->m_oInstances.AddMesh(r.m_pMesh, r.m_mTransform);
    }
    pBuffer->InvalidateAllLockFlags();
    pBuffer->Unlock();
    // The bounding box has to cover the merged instances, so it is recomputed after all of them
    // are added and before the save.
    pBuffer->RecomputeBBox();
    qCTResourcePtr<qCMesh> pMesh = qCMesh::RequestDynamic(qCRscRequest(0u));
    pMesh->m_pMeshBuffer = pBuffer;
    pMesh->m_pMaterial._Set(a_pMaterial);
    qCGeometry oGeometry;
    oGeometry._AddMesh(pMesh);
    // The save has to come before the instances are detached below, or the file would hold no
    // meshes.
    bool const bSaved = qISerializable::SaveContentToFile(oGeometry, a_szPath, true);
    // The triangle meshes belong to the objects they came from.
    pBuffer->m_oInstances.ClearDontFreeMeshes();
    oGeometry.Unload();
    return bSaved;
}

bool qCMergeMeshCookConfigGo::MergeLevelMesh(qCTStr<char> const& a_rsDirectory)
{
    GenerateCluster();
    return MergeFromGeneratedCluster(a_rsDirectory);
}

// Moves the contents of each listed prefab into the tool's level and takes the prefab out of it.
// Nested prefabs are not moved, because they have their own entry in the list and are emptied in
// their turn.
void qCMergeMeshCookConfigGo::_SplitSelectedPrefabs()
{
    qCGameLevel* const pLevel = GetLevel();
    if (!pLevel)
        return;
    for (unsigned int u = 0; u < m_vpPrefabs.GetLength(); ++u)
    {
        qCMultiGameObject& roPrefab = *m_vpPrefabs[u];
        qCGameLevel& roInner = roPrefab.GrabLevel();
        // Runs backwards because each removal shortens the list; going forwards would skip the
        // entry after each one removed.
        for (unsigned int i = roInner.GetGameObjects().GetLength(); i-- > 0;)
        {
            qCGameObject* const p = roInner.GetGameObjects()[i];
            if (p->GetMetaClass()->IsKindOf(*qCTRegisterClass<qCMultiGameObject>::ms_pMetaClass))
                continue;
            roInner.RemoveGameObject(*p);
            pLevel->AddGameObject(*p);
        }
        // A nested prefab sits in its parent's level and not in this one, so its presence is
        // checked before the removal.
        if (pLevel->GetGameObjects().Find(static_cast<qCGameObject*>(&roPrefab), nullptr))
            pLevel->RemoveGameObject(roPrefab);
    }
}

// Prepares the tool for a cook: keeps the cooking info, takes limits from the config file and
// settles the output directory. Returns false if the directory name is refused.
bool qCMergeMeshCookConfigGo::ConfigMerge(qCResourceCookingInfo& a_roInfo)
{
    m_pCookingInfo = &a_roInfo;
    if (qCConfigFileSet const* const pSet = a_roInfo.m_pConfigFileSet)
    {
        unsigned int uValue = 0;
        // A config value is used only if it is not zero and the limit still has its default, so a
        // limit set on the object takes priority.
        if (pSet->ReadUInt("MergeMesh", "MaxVertexCluster", uValue) && uValue != 0 &&
            m_uMaxVertexCluster == c_uDefaultMaxVertex)
            m_uMaxVertexCluster = uValue;
        uValue = 0;
        if (pSet->ReadUInt("MergeMesh", "MaxGameObjectVertex", uValue) && uValue != 0 &&
            m_uMaxGameObjectVertex == c_uDefaultMaxVertexGo)
            m_uMaxGameObjectVertex = uValue;
    }
    if (m_sDirectoryName.GetLength() != 0)
        return IsSafeDirectoryName(m_sDirectoryName);
    // Derives a name from the level's path. With root "Data/", the path "Data/maps/town.level.ot"
    // loses its nine-character ending and the root, and the result is "MergedMesh\maps/town".
    std::string sPath = a_roInfo.GetSourceFilePath().m_sz ? a_roInfo.GetSourceFilePath().m_sz : "";
    size_t const uExt = sPath.find(".level.ot");
    if (uExt != std::string::npos)
        sPath.erase(uExt, 9);
    std::string const sRoot = g_sArchiveManagerResourceRootDirectory.m_sz ? g_sArchiveManagerResourceRootDirectory.m_sz : "";
    // An empty root has to be skipped: searching for an empty string succeeds at once and erases
    // nothing, so the loop would not end.
    if (!sRoot.empty())
        for (size_t u = sPath.find(sRoot); u != std::string::npos; u = sPath.find(sRoot, u))
            sPath.erase(u, sRoot.size());
    m_sDirectoryName = ("MergedMesh\\" + sPath).c_str();
    // A level outside the root keeps its full path; if that has a drive letter, the colon makes
    // the check fail and qMergeLevel skips the merge.
    return IsSafeDirectoryName(m_sDirectoryName);
}

// Builds the output directory under the resource root. Both branches end with a slash, which
// MergeFromGeneratedCluster relies on when it appends file names.
qCTString<char> qCMergeMeshCookConfigGo::ComputeRepertoryName() const
{
    qCTString<char> s = g_sArchiveManagerResourceRootDirectory;
    if (m_sDirectoryName.GetLength() == 0)
        s += "Mesh/Merged/Default/";
    else
    {
        s += m_sDirectoryName.m_sz;
        s += "/";
    }
    return s;
}

void qCMergeMeshCookConfigGo::Ui_NextMat()
{
    if (unsigned int const u = m_vMaterials.GetLength())
        m_uDrawClusterMat = (m_uDrawClusterMat + 1) % u;
}

void qCMergeMeshCookConfigGo::Ui_PrevMat()
{
    if (unsigned int const u = m_vMaterials.GetLength())
        m_uDrawClusterMat = m_uDrawClusterMat == 0 || m_uDrawClusterMat > u ? u - 1 : m_uDrawClusterMat - 1;
}

// Counts the clusters of the displayed material that still have members, since k-means can leave
// empty ones behind. Returns 0 when the index is past the list, for instance before any
// generation.
unsigned int qCMergeMeshCookConfigGo::UI_GetNumValidCluster() const
{
    if (m_uDrawClusterMat >= m_vMaterials.GetLength())
        return 0;
    unsigned int uCount = 0;
    qCTVector<qCMergeMeshCluster> const& rv = m_vMaterials[m_uDrawClusterMat].m_vClusters;
    for (unsigned int c = 0; c < rv.GetLength(); ++c)
        uCount += rv[c].m_vpElements.GetLength() != 0;
    return uCount;
}

// Derives a repeatable colour from the two indices, so a cluster keeps its colour from frame to
// frame and its sphere matches its arrows. Unsigned arithmetic wraps without undefined behaviour.
qCColor qCMergeMeshCookConfigGo::ClusterColor(unsigned int a_uCluster, unsigned int a_uMaterial)
{
    uint32_t x = a_uCluster * (a_uMaterial + 1u) * 1234u;
    float af[3];
    for (float& f : af)
    {
        // Each step gives one colour channel from 15 bits of the state, scaled to 0 to 1. Cluster
        // 0 starts from 0 for every material: the first step gives 2531011, shifted down to 38, so
        // red is 38/32767, about 0.001.
        x = x * 214013u + 2531011u;
        f = float((x >> 16) & 0x7FFFu) / 32767.0f;
    }
    return qCColor(af[0], af[1], af[2], 1.0f);
}

// Draws only the selected material: a sphere at each cluster's mean and an arrow from there to
// each member's centre. It reads the generated lists and changes nothing.
void qCMergeMeshCookConfigGo::DebugDraw(qCImRenderer const& a_roRenderer, qCDebugDrawInfo const& a_roInfo) const
{
    qIImmaterialGo::DebugDraw(a_roRenderer, a_roInfo);
    if (m_uDrawClusterMat >= m_vMaterials.GetLength())
        return;
    unsigned int const a = m_uDrawClusterMat;
    qExportMat const& roMat = m_vMaterials[a];
    for (unsigned int c = 0; c < roMat.m_vClusters.GetLength(); ++c)
    {
        qCMergeMeshCluster const& r = roMat.m_vClusters[c];
        if (r.m_vpElements.GetLength() == 0)
            continue;
        qCImDrawOpt const oOpt(ClusterColor(c, a));
        a_roRenderer.DrawSphere(r.m_vMean, 1.0f, oOpt);
        if (m_bDrawRange)
            a_roRenderer.DrawCircle(r.m_vMean, m_fRadiusMaxCluster, qCVec3(0.0f, 1.0f, 0.0f), oOpt);
    }
    for (unsigned int m = 0; m < roMat.m_vMeshes.GetLength(); ++m)
    {
        qExportMesh const& r = roMat.m_vMeshes[m];
        if (r.m_uCluster < roMat.m_vClusters.GetLength())
            a_roRenderer.DrawArrow(roMat.m_vClusters[r.m_uCluster].m_vMean, r.m_vWorldCentre, 0.3f,
                                   qCImDrawOpt(ClusterColor(r.m_uCluster, a)));
    }
}

// Runs the merge for a level being cooked. It uses the tool placed in the level or creates one
// with default settings, and in both cases the tool is removed and destroyed afterwards, so
// callers must not keep a pointer to it.
void qMergeLevel(qCGameLevel& a_roLevel, qCResourceCookingInfo& a_roInfo)
{
    qCMergeMeshCookConfigGo* pTool =
        static_cast<qCMergeMeshCookConfigGo*>(a_roLevel.FindGameObjectByType(qCMergeMeshCookConfigGo::c_uClassId));
    if (!pTool)
    {
        pTool = qCTRegisterClass<qCMergeMeshCookConfigGo>::ms_pMetaClass->CreateObjectPtrT<qCMergeMeshCookConfigGo>();
        // The tool reaches the objects to merge through GetLevel, so a newly created one must join
        // the level before it runs.
        a_roLevel.AddGameObject(*pTool);
    }
    // A refused directory name ends the run before anything is merged.
    if (pTool->ConfigMerge(a_roInfo))
        pTool->MergeLvl();
    // Taken out of the cooked level either way; the level owned it, so it goes.
    a_roLevel.RemoveGameObject(*pTool);
    qISerializer::_DestroyObject(pTool);
}

namespace qMergeMeshLocal
{
// The hook takes an object's method: this one forwards to the free function.
struct LevelMergeHook
{
    void Merge(qCGameLevel& a_roLevel, qCResourceCookingInfo& a_roInfo) { qMergeLevel(a_roLevel, a_roInfo); }
};
// Has static storage because the installed call refers to this object by address and is used long
// after the installing function has returned.
LevelMergeHook g_oLevelMergeHook;
} // namespace qMergeMeshLocal

// Installed at start and at stop alike: the hook never dangles.
static void _qAddMergeLevelFunction(bool)
{
    g_oLevelMergeCall = qCTCall2<qCGameLevel&, qCResourceCookingInfo&>(&qMergeMeshLocal::g_oLevelMergeHook,
                                                                        &qMergeMeshLocal::LevelMergeHook::Merge);
}
// This static object is what hands the installing function to the engine; without it the level
// merge would not be hooked up.
static qCGlobalFunction _qAddMergeLevelFunction_GlobFunc(&_qAddMergeLevelFunction, 3900);
