// The texture dictionary (9, 2): a block of named textures with their
// addressing modes and images, read from a data file into a scene-library
// texture dictionary. Rasters come from the texture manager, which under the
// null device makes none: the records are then read whole and no texture
// is added.
#pragma once

#include "K/KCore/IKBaseClass.h"

struct LwTexDictionary;

class CTextureDictionary : public IKSerializable
{
public:
    static constexpr unsigned c_uClassType = 9;
    static constexpr unsigned c_uClassID = 2;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);
    // Name, skipped word, U, V and an image chunk's header at least.
    static constexpr unsigned c_uMinRecordSize = 32 + 12 + 12;

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKSerializable::IsKindOfClass(a_uIdent);
    }
    void Destroy() override;  // the scene-library dictionary with its textures
    unsigned GetClassType() const override { return c_uClassType; }
    unsigned GetClassID() const override { return c_uClassID; }
    int RecursiveRegistration(ESerializationType) override { return 1; }
    int Save(IKFile*, ESerializationType) override { return 1; }
    // No dictionary current around the read; type 0 reads the records. 0 on bad data.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    int PostLoad(ESerializationType) override { return 1; }
    unsigned GetSerializationFlags() const override { return 2; }

    // Creates the dictionary and reads the records; a record whose image is
    // malformed or gets no raster is passed over. False when the file ends
    // (inside an image chunk too), the count cannot fit the bytes left or no
    // dictionary can be made.
    bool WindowsLoadIndependantDictionary(IKFile* a_pFile, bool a_bNoImage);

    LwTexDictionary* m_pTexDictionary = nullptr;  // owned
};
