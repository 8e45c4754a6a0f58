// Spawn pools (13, 47): the skeletons shared by a level's animated spawn
// nodes, handed out in turn and posed at most once per render frame whoever
// uses them, and the pool's motion parameters, one set per sector number.
#pragma once

#include <cstdint>

#include "K/KCore/IKBaseClass.h"
#include "SceneLib/src/plcore/LwBBox.h"

class CAnimatedNode;
class CKSpawnPoolParams;
class IAccumulator;
class IKTime;
struct LpHAnimHierarchy;
struct LwFrame;

class CKSpawnPool : public IKSerializable
{
public:
    static constexpr unsigned c_uClassType = 13;
    static constexpr unsigned c_uClassID = 47;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);
    static constexpr uint32_t c_u32KeepTime = 0x01;  // new users keep their animation time

    struct SHierarchyRecord
    {
        LpHAnimHierarchy* m_pHierarchy = nullptr;
        LwFrame* m_pFrame = nullptr;  // the skeleton's root, owned
        uint16_t m_ui16LastUpdateFrame = 0xFFFF;
        LwSphere m_oSphere = {};  // of the current animation, in the node's space
        float m_fTime = 0.0f;
    };

    CKSpawnPool();
    ~CKSpawnPool() override;

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKSerializable::IsKindOfClass(a_uIdent);
    }
    void Destroy() override;  // every skeleton destroyed, the records freed
    unsigned GetClassType() const override { return c_uClassType; }
    unsigned GetClassID() const override { return c_uClassID; }
    int RecursiveRegistration(ESerializationType a_eType) override;  // type 0: itself; every type: the parameters'
    int Save(IKFile*, ESerializationType) override { return 1; }
    // Type 0: parameter references, flags, skeleton records. 0 on bad data,
    // with no skeleton kept.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    unsigned GetSerializationFlags() const override { return 0; }

    // The next record in turn (-1 without records); unless flag 0x01, the
    // node's time becomes a random point of its animation.
    int GetNewHierarchyFromPool(CAnimatedNode* a_pNode);
    // The record's skeleton lent to the node and posed once per frame; later
    // users only get the world sphere. False for a record that does not exist.
    bool AttachAndUpdateNodeHierarchy(CAnimatedNode* a_pNode, IAccumulator** a_ppAccumulators, IKTime* a_pTime,
                                      unsigned a_uIndex, LwSphere* a_pSphere);
    void Stop();                             // every auto-updatable parameter set stopped
    void PreSectorLoaded(int a_iSector);     // the sector's set started when auto-updatable
    CKSpawnPoolParams* GetParams(uint32_t a_u32Index) const;  // null beyond the count
    void DetachAndDestroyInstanciedHierarchy();
    void InitializeHierarchyData();

    uint32_t m_ui32PoolFlags = 0;
    CKSpawnPoolParams** m_vpParams = nullptr;
    uint32_t m_ui32ParamsCapacity = 2;
    uint32_t m_ui32NbParams = 0;
    SHierarchyRecord* m_pHierarchies = nullptr;
    uint32_t m_ui32NbHierarchies = 0;
    uint32_t m_ui32NextHierarchy = 0;
};
