// The branch (11, 9): a leaf with children chained through their sibling
// links, which it attaches, detaches, walks and reports; and the root node
// (11, 1) the renderer holds at the top of the tree.
#pragma once

#include "K/KModules/KGL/SceneGraph/CSGLeaf.h"

class CSGBranch : public CSGLeaf
{
public:
    static constexpr unsigned c_uIdent = KMakeIdent(11, 9);

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || CSGLeaf::IsKindOfClass(a_uIdent);
    }
    void Destroy() override;  // the child list forgotten, then the leaf's
    unsigned GetClassID() const override { return 9; }
    int Save(IKFile* a_pFile, ESerializationType a_eType) override;  // the matrix and the first child
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;  // the leaf, then the first child
    // The leaf's, after checking the child list: no loop, every child naming
    // this branch as its parent.
    int PostLoad(ESerializationType a_eType) override;
    void UpdateAndExtract(IAccumulator** a_ppAccumulators, IKTime* a_pTime) override;
    unsigned GetHotSpots(CSGLeaf** a_ppOut, unsigned a_uMax) override;
    bool UpdateSceneGraph(bool a_bForce) override;
    bool IsBranch() const override { return true; }

    // At the front; bone 255; reported. Taken off a former parent first; never
    // under itself or its own leaves.
    virtual void AttachChild(CSGLeaf* a_pLeaf);
    virtual void DetachChild(CSGLeaf* a_pLeaf);  // unlinked and reported even when not listed
    // A bone's matrix relative to the branch, for leaves hung from that
    // bone; null for none (only animated nodes have bones).
    virtual LwMatrix const* GetNodeRelativeBoneMatrix(unsigned) const { return nullptr; }

    void DetachAllChilds();
    void ChildsRecursiveRegistration(ESerializationType a_eType);
    int GetBoneIndex() const;  // the animation id of the branch's frame
    void SetBoneIndex(int a_iBone);

    CSGLeaf* m_pFirstChild = nullptr;

protected:
    // What every attach does first: false for the branch itself or a branch
    // above it (nothing changed); else true, the leaf taken off the list of a
    // parent still listing it (this one included).
    bool TakeLeaf(CSGLeaf* a_pLeaf);
};

class CSGRootNode : public CSGBranch
{
public:
    static constexpr unsigned c_uIdent = KMakeIdent(11, 1);

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || CSGBranch::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassID() const override { return 1; }
    int RecursiveRegistration(ESerializationType a_eType) override;  // every child's
    unsigned GetSerializationFlags() const override { return 1; }
    int GetSectorNumber() const override { return 0; }
};
