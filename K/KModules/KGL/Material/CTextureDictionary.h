// The texture dictionary (9, 2) as the scene graph sees it: what a sector
// root names for its sector's textures. Its textures come with the texture
// classes; not registered yet, so a loaded sector root names none.
#pragma once

#include "K/KCore/IKBaseClass.h"

class CTextureDictionary : public IKSerializable
{
public:
    static constexpr unsigned c_uIdent = KMakeIdent(9, 2);

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKSerializable::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassType() const override { return 9; }
    unsigned GetClassID() const override { return 2; }
};
