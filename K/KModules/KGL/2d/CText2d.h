// The text node (13, 23): a 2D node with a text part. Its showing, hiding and
// new text ids are reported to the host, which mirrors text boxes by name.
#pragma once

#include "K/KModules/KGL/2d/IKNode2d.h"
#include "K/KModules/KGL/2d/IKText2d.h"

class CText2d : public IKNode2d, public IKText2d
{
public:
    static constexpr unsigned c_uClassID = 23;
    static constexpr unsigned c_uIdent = KMakeIdent(13, c_uClassID);

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKNode2d::IsKindOfClass(a_uIdent);
    }
    void Destroy() override;
    unsigned GetClassType() const override { return 13; }
    unsigned GetClassID() const override { return c_uClassID; }
    int Save(IKFile* a_pFile, ESerializationType a_eType) override;
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    int PostLoad(ESerializationType a_eType) override { return IKText2d::PostLoad(a_eType); }
    void RecursiveNodeReach(unsigned char a_u8Code, void* a_pData) override;
    void Enable() override;
    void Disable() override;
    void GetBoundingBox(CBox2D& a_rBox) const override;
    void Scale(CVector2 const& a_rFactor) override { IKText2d::Scale(a_rFactor); }
    void Render(IKTime* a_pTime) override;
    bool RenderText(IKTime* a_pTime);  // false when hidden or without a font

    using IKText2d::GetBoundingBox;
    using IKText2d::Render;
    using IKText2d::RecursiveNodeReach;
};
