// The clone manager (13, 3) as the renderer sees it: made with the renderer
// and listed among its renderable objects. Clones come later; the class is
// not registered yet.
#pragma once

#include "K/KModules/KGL/Main/IRendableObject.h"

class CCloneManager : public IRendableObject
{
public:
    static constexpr unsigned c_uIdent = KMakeIdent(13, 3);

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IRendableObject::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassID() const override { return 3; }
    void Render(IKTime*) override {}
};
