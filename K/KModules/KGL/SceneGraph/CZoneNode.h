// The zone node (11, 34): a node whose subtree is extracted only while the
// camera stands in one of its zones (boxes or spheres of the detection
// service). Its hidden flag is decided anew every frame; the host's mirror
// ignores it.
#pragma once

#include <cstdint>

#include "K/KModules/KGL/SceneGraph/CNode.h"

class CMultiGeometryBasic;
struct CVector3;

class CZoneNode : public CNode
{
public:
    static constexpr unsigned c_uIdent = KMakeIdent(11, 34);

    ~CZoneNode() override;
    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || CNode::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassID() const override { return 34; }
    void Destroy() override;  // the node's, then the zone array freed
    int RecursiveRegistration(ESerializationType a_eType) override;  // type 0: each zone's
    int Save(IKFile*, ESerializationType) override { return 1; }
    // The node; type 0: a u32 count and that many zone handles. A failed
    // load keeps no array.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    // Hidden unless a zone holds the camera movable's position; then the node's.
    void UpdateAndExtract(IAccumulator** a_ppAccumulators, IKTime* a_pTime) override;

    bool ContainsPoint(CVector3 const& a_vPoint) const;  // in one of the zones

    CMultiGeometryBasic** m_vpZones = nullptr;  // malloc'd
    uint32_t m_ui32NbZones = 0;

private:
    void FreeZones();
};
