// The hot spot (12, 173): a named attach point of a model, a node (and maybe
// one of its bones) with an offset and an orientation there. Game code asks
// where it is this frame and hangs leaves on it; it is no part of the tree.
#pragma once

#include <cstdint>

#include "K/KBasic/CMatrix34.h"
#include "K/KBasic/CQuaternion.h"
#include "K/KBasic/CVector3.h"
#include "K/KCore/IKBaseClass.h"

class CSGBranch;
class CSGLeaf;

class CSGHotSpot : public IKSerializable
{
public:
    static constexpr unsigned c_uIdent = KMakeIdent(12, 173);
    static constexpr uint8_t c_u8NoBone = 255;

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKSerializable::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassType() const override { return 12; }
    unsigned GetClassID() const override { return 173; }
    int RecursiveRegistration(ESerializationType a_eType) override;  // type 0: with the saving interface
    // Type 0 only: node handle, bone, offset, orientation (x, y, z, w).
    int Save(IKFile* a_pFile, ESerializationType a_eType) override;
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;

    void ClearHotSpot();
    bool IsValid() const { return m_pNode != nullptr; }
    // On the node (bone 255) or its bone, reported; the leaf's local matrix
    // becomes the hot spot's frame. False without a node.
    bool AttachToHotSpot(CSGLeaf* a_pLeaf) const;
    bool DetachFromHotSpot(CSGLeaf* a_pLeaf) const;  // false without a node
    bool ComputeHotSpotWorldPosition(CVector3& a_rOut) const;
    bool ComputeHotSpotWorldMatrix(CMatrix34* a_pOut) const;

    CVector3 m_v3Offset;
    CQuaternion m_qOrientation{0.0f, 0.0f, 0.0f, 1.0f};
    CSGBranch* m_pNode = nullptr;
    uint8_t m_ui8BoneIndex = c_u8NoBone;

private:
    void LocalMatrix(CMatrix34& a_rOut) const;  // rotation from the quaternion, position the offset
    // The node's world matrix, or the bone's × it when the node was posed
    // this frame or poses out of view; a bone the node lacks counts as none.
    void BaseMatrix(CMatrix34& a_rOut) const;
};
