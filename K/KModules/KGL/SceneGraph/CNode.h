// The node (11, 3): a branch that also carries a list of geometries, and the
// sector root (11, 2) at the top of one sector of a level, with the sector's
// number and texture dictionary.
#pragma once

#include <cstdint>

#include "K/KModules/KGL/SceneGraph/CSGBranch.h"

class CGeometry;
class CTextureDictionary;

class CNode : public CSGBranch
{
public:
    static constexpr unsigned c_uIdent = KMakeIdent(11, 3);

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || CSGBranch::IsKindOfClass(a_uIdent);
    }
    void Destroy() override;  // the geometry list forgotten, then the branch's
    unsigned GetClassID() const override { return 3; }
    int RecursiveRegistration(ESerializationType) override { return 1; }
    int Save(IKFile*, ESerializationType) override { return 1; }
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;  // the branch, then the first geometry
    // The branch's, then each geometry's atomic on the node's frame (no
    // report); a looping geometry list fails. With geometries, a non-finite
    // position component becomes 0.
    int PostLoad(ESerializationType a_eType) override;
    // Stamped only when a geometry was handed over; the children in any case.
    void UpdateAndExtract(IAccumulator** a_ppAccumulators, IKTime* a_pTime) override;
    bool IsCNode() const override { return true; }

    virtual void SetNbLods(unsigned short) {}
    virtual unsigned short GetNbLods() { return 0; }

    // At the front of the list (taken off it first when listed), its atomic on
    // the node's frame; reported.
    void AttachGeometry(CGeometry* a_pGeometry);
    void DetachGeometry(CGeometry* a_pGeometry);  // its atomic left without frame; reported
    void DetachAllGeometries();                    // the same for each, not reported
    int GeometiesRecursiveRegistration(ESerializationType a_eType);  // type 0: each geometry's; 1

    // By the extraction mode (flags bits 4-5); whether a geometry was handed
    // over. Geometries without an atomic are skipped in every mode.
    bool ExtractGeometries(IAccumulator** a_ppAccumulators, IKTime* a_pTime);
    // A sphere of the node's space in world space: the identity copies it, a
    // normal (unit-row) matrix keeps the radius, any other scales it by the
    // longest row.
    void ConvertLocalToWorldBoundingSphere(CVector3& a_rvWorldCenter, float& a_rfWorldRadius,
                                           CVector3 const& a_vLocalCenter, float a_fLocalRadius) const;
    uint32_t GetExtractionMode() const { return (m_ui32Flags & eFlagExtractionMode) >> 4; }

    CGeometry* m_pFirstGeometry = nullptr;
};

class CSGSectorRoot : public CNode
{
public:
    static constexpr unsigned c_uIdent = KMakeIdent(11, 2);

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || CNode::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassID() const override { return 2; }
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;  // the node; type 0: number, dictionary
    int GetSectorNumber() const override { return m_i32SectorNumber; }

    CTextureDictionary* m_pTextureDictionary = nullptr;
    int32_t m_i32SectorNumber = -2;
};
