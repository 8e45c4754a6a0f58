// The mesh-cooking tool: an immaterial object of a level that collects the
// level's small static meshes (entering prefabs), groups them by material
// and clusters each material's meshes by distance and vertex budget (first
// fit, then k-means), then writes one geometry file per cluster and puts a
// static mesh in place of what it merged. A merge needs a registered
// concrete resource exporter and a directory name that stays under the
// resource root; it checks both before it changes the level. Editor and
// cooking only.
#pragma once

#include <vector>

#include "Common/Engine/qGameObject.h"
#include "Common/Kernel/qColor.h"
#include "Common/Render/qResourceExporter.h"

class qCGameLevel;
class qCMaterial;
class qCMesh;
class qCMultiGameObject;
class qCResourceCookingInfo;
class qCStaticMeshGO;

class qCMergeMeshCluster
{
public:
    struct qExportMesh;
    // Strict: the object's distance below the radius, the summed vertices
    // below the maximum, and not already in.
    bool CanAddElement(qExportMesh const& a_roMesh) const;
    void AddElement(qExportMesh& a_roMesh);
    void RemoveElement(qExportMesh& a_roMesh);              // the first occurrence
    float UpdateClusterMean();                              // answers how far the mean moved

    qCTVector<qExportMesh*> m_vpElements;
    qCVec3 m_vMean;
    unsigned int m_uMaxVertex = 65535;
    float m_fMaxRadius = 2.0f;
    unsigned int m_uVertexCount = 0;
    // How many clusters list it: a mesh in none skips the member search,
    // which keeps a k-means pass linear in the clusters.
    unsigned int m_uMemberships = 0;
};

// One mesh of a collected object. The object's initial position and the
// mesh's vertex count are kept with it: clustering reads them often.
struct qCMergeMeshCluster::qExportMesh
{
    qCStaticMeshGO* m_pObject = nullptr;
    qCMesh* m_pMesh = nullptr;
    unsigned int m_uCluster = 0;
    qCVec3 m_vWorldCentre;
    qCVec3 m_vObjectPos;
    unsigned int m_uVertexCount = 0;
    // How many clusters list it: a mesh in none skips the member search,
    // which keeps a k-means pass linear in the clusters.
    unsigned int m_uMemberships = 0;
};

class qCMergeMeshCookConfigGo : public qIImmaterialGo
{
    qDECLARE_CLASS(qCMergeMeshCookConfigGo, qIImmaterialGo, 240326717)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);   // "Merge Mesh Cook Config", 1.3
    unsigned int GetClassId() const override { return c_uClassId; }

    static constexpr unsigned int c_uMinor = 3;
    static unsigned int c_uDefaultMaxVertex;                 // 0; nothing sets it
    static unsigned int c_uDefaultMaxVertexGo;               // 0: every object is excluded

    using qExportMesh = qCMergeMeshCluster::qExportMesh;
    struct qExportMat
    {
        qCMaterial* m_pMaterial = nullptr;
        qCTVector<qExportMesh> m_vMeshes;
        qCTVector<qCMergeMeshCluster> m_vClusters;
    };

    qCMergeMeshCookConfigGo() = default;

    // Directory, vertex budget, radius (1); k-means limits (2); object limit (3).
    bool Serialize(qISerializer& a_roSerializer) override;
    void DebugDraw(qCImRenderer const& a_roRenderer, qCDebugDrawInfo const& a_roInfo) const override;

    void UI_GenerateCluster() { GenerateCluster(); }
    void GenerateCluster();                                 // collects from the object's level, then clusters
    void FindStaticMeshInLevel(qCGameLevel& a_roLevel);
    void ClusterMaterials();                                // first fit, then k-means, for every material
    // True when a file was written. Without a safe directory name, the
    // directory or a concrete exporter: false, the level untouched (the
    // prefab split comes after those checks).
    bool MergeFromGeneratedCluster(qCTStr<char> const& a_rsDirectory);
    void UI_MergeFromGeneratedCluster() { MergeFromGeneratedCluster(ComputeRepertoryName()); }
    void UI_DirectMerge() { MergeLvl(); }
    bool MergeLvl() { return MergeLevelMesh(ComputeRepertoryName()); }
    bool MergeLevelMesh(qCTStr<char> const& a_rsDirectory);
    // One mesh of the nodes' triangle meshes, each placed by its transform,
    // saved as a binary geometry file.
    static bool ExportGeo(std::vector<qIResourceExporter::qSExportNode> const& a_vNodes, qCMaterial* a_pMaterial,
                          char const* a_szPath);
    bool ConfigMerge(qCResourceCookingInfo& a_roInfo);      // false when the directory name is refused
    qCTString<char> ComputeRepertoryName() const;
    void Ui_NextMat();
    void Ui_PrevMat();
    unsigned int UI_GetNumValidCluster() const;

    // A name from level data that leaves the root (absolute, "..") is refused.
    static bool IsSafeDirectoryName(qCTStr<char> const& a_rsName);
    // Cluster c of material a: three outputs of a fixed generator, alpha 1.
    static qCColor ClusterColor(unsigned int a_uCluster, unsigned int a_uMaterial);
    // "archive/stream" of the material's first texture parameter that holds a texture; empty without one.
    static qCTString<char> ComputeTexturePath(qCMaterial const* a_pMaterial);
    static bool HasConcreteExporter();

    qCTVector<qExportMat> const& GetMaterials() const { return m_vMaterials; }
    qCTVector<qExportMat>& GrabMaterials() { return m_vMaterials; }

    qCTString<char> m_sDirectoryName;
    unsigned int m_uMaxGameObjectVertex = c_uDefaultMaxVertexGo;
    unsigned int m_uMaxVertexCluster = c_uDefaultMaxVertex;
    float m_fRadiusMaxCluster = 50.0f;
    float m_fMinKMeanMovement = 2.0f;
    unsigned int m_iMaxKMeanIteration = 50;
    unsigned int m_uDrawClusterMat = 0;
    bool m_bDrawRange = false;
    bool m_bDrawClusterNum = false;

private:
    void _NewCluster(qExportMat& a_roMat, qExportMesh& a_roMesh);
    void _SplitSelectedPrefabs();

    qCTVector<qExportMat> m_vMaterials;
    qCTVector<qCMultiGameObject*> m_vpPrefabs;
    qCResourceCookingInfo* m_pCookingInfo = nullptr;
};

// The cooking's merge of one level: the level's tool (or a fresh one, added
// for the run and taken out again) configured from the run, then merged.
void qMergeLevel(qCGameLevel& a_roLevel, qCResourceCookingInfo& a_roInfo);
