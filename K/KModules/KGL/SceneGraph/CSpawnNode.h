// Spawn nodes: the many small decorative copies of a level, drawn only near
// the camera and in view, moved by their pool's motion parameters and, when
// animated, posed with one of their pool's shared skeletons. CSpawnNode
// (11, 35) is a node, CSpawnAnimatedNode (11, 36) an animated node; what both
// add lives in ISpawnNode.
#pragma once

#include <cstdint>

#include "K/KModules/KGL/SceneGraph/CAnimatedNode.h"
#include "SceneLib/src/plcore/LwBBox.h"

class CKSpawnPool;
class CKSpawnPoolParams;
struct CMatrix34;

class ISpawnNode
{
public:
    ISpawnNode() = default;
    ISpawnNode(ISpawnNode const&) = delete;
    ISpawnNode& operator=(ISpawnNode const&) = delete;
    virtual ~ISpawnNode();  // the initial matrix

    bool LoadSpawn(IKFile* a_pFile);  // pool, parameters index, sphere
    bool SaveSpawn(IKFile* a_pFile) const;
    void PostLoad(ESerializationType a_eType, CNode* a_pNode);  // type 0: the initial matrix taken
    void ResetMatrixData(CNode* a_pNode);  // no record; the initial matrix back
    void DestroySpawn();
    // Whether the node is drawn this frame (parameters present, near enough,
    // its sphere in view); its motion and full opacity applied when it is.
    bool ApplySpawnNodeCurrentProperties(CNode* a_pNode, IKTime* a_pTime);
    void UpdateNodeTransform(CNode* a_pNode, CKSpawnPoolParams* a_pParams, IKTime* a_pTime);
    // With a sphere (the animated kind) it becomes each atomic's; without,
    // the world spheres are computed on the first extraction only. Every
    // geometry with an atomic is handed over without a view test.
    void ExtractGeometriesFromNode(CNode* a_pNode, IAccumulator** a_ppAccumulators, IKTime* a_pTime,
                                   LwSphere const* a_pSphere);
    // A record taken when the node has none; false when the pool has none to give.
    bool UpdateNodeHierarchy(CAnimatedNode* a_pNode, IAccumulator** a_ppAccumulators, IKTime* a_pTime,
                             int32_t& a_ri32Hierarchy, LwSphere* a_pSphere);

    CKSpawnPool* m_pPool = nullptr;
    LwSphere m_oBoundingSphere = {};  // tested as stored
    uint32_t m_ui32ParamsIndex = 0;
    CMatrix34* m_pInitialMatrix = nullptr;  // owned
    int32_t m_i32MatrixData = -1;           // -1: no record yet
};

class CSpawnNode : public CNode, public ISpawnNode
{
public:
    static constexpr unsigned c_uIdent = KMakeIdent(11, 35);

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || CNode::IsKindOfClass(a_uIdent);
    }
    void Destroy() override;  // the node's, then the spawn part's
    unsigned GetClassID() const override { return 35; }
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;  // the node; type 0: the spawn part
    int PostLoad(ESerializationType a_eType) override;
    // Hidden or not drawn: nothing. Else its geometries, its stamp, its children.
    void UpdateAndExtract(IAccumulator** a_ppAccumulators, IKTime* a_pTime) override;
    virtual bool KUIsLightSetEditable() const { return false; }
};

class CSpawnAnimatedNode : public CAnimatedNode, public ISpawnNode
{
public:
    static constexpr unsigned c_uIdent = KMakeIdent(11, 36);

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || CAnimatedNode::IsKindOfClass(a_uIdent);
    }
    // The shared skeleton forgotten (the pool owns it), the animated node's,
    // then the spawn part's.
    void Destroy() override;
    unsigned GetClassID() const override { return 36; }
    int Save(IKFile* a_pFile, ESerializationType a_eType) override;  // the shared skeleton given up first
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;  // the animated node; type 0: the spawn part
    int PostLoad(ESerializationType a_eType) override;
    // Hidden or not drawn: nothing. Else stamped, posed with its pool's
    // skeleton (once per frame per record), its geometries handed over.
    void UpdateAndExtract(IAccumulator** a_ppAccumulators, IKTime* a_pTime) override;
    virtual bool KUIsLightSetEditable() const { return false; }
    void ResetHierarchyData();

    int32_t m_i32Hierarchy = -1;  // the pool's record; -1: none yet
};
