// The billboard node (13, 15): a 2D node with a billboard part.
#pragma once

#include "K/KModules/KGL/2d/IKBillboard2d.h"
#include "K/KModules/KGL/2d/IKNode2d.h"

// Gives a billboard a place in the 2D node tree by deriving from both the node and the billboard
// part. Calls made through the node interface, such as drawing, scaling or asking for the box, are
// passed to the billboard part together with the node's placement.
class CBillboard2d : public IKNode2d, public IKBillboard2d
{
public:
    static constexpr unsigned c_uClassID = 15;
    static constexpr unsigned c_uIdent = KMakeIdent(13, c_uClassID);

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        // Falling back to the node's test lets a billboard also pass for its base kinds.
        return a_uIdent == c_uIdent || IKNode2d::IsKindOfClass(a_uIdent);
    }
    void Destroy() override;
    unsigned GetClassType() const override { return 13; }
    unsigned GetClassID() const override { return c_uClassID; }
    int RecursiveRegistration(ESerializationType a_eType) override;
    int Save(IKFile* a_pFile, ESerializationType a_eType) override;
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    void RecursiveNodeReach(unsigned char, void*) override {}
    void GetBoundingBox(CBox2D& a_rBox) const override;
    void Scale(CVector2 const& a_rFactor) override { IKBillboard2d::Scale(a_rFactor); }
    void Render(IKTime* a_pTime) override;
    bool RenderBillboard(IKTime* a_pTime);  // false when hidden

    using IKBillboard2d::GetBoundingBox;
    using IKBillboard2d::Render;
};
