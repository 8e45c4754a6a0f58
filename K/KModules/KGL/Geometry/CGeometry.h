// The geometry (10, 2) as the scene graph sees it: a renderable object that
// nodes chain through its own link. Its atomic, material and file form come
// with the geometry classes; not registered yet, so a loaded node names none.
#pragma once

#include "K/KBasic/KNode.h"
#include "K/KModules/KGL/Main/IRendableObject.h"

class CGeometry : public IRendableObject, public CSBaseNode<CGeometry*>
{
public:
    static constexpr unsigned c_uIdent = KMakeIdent(10, 2);

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IRendableObject::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassType() const override { return 10; }
    unsigned GetClassID() const override { return 2; }
    void Render(IKTime*) override {}
};
