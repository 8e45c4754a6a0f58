// A sector's klusters: the mesh kluster (12, 66) holds the grounds, walls and
// other collision objects of one region and keeps its active grounds sorted
// highest first; the beacon kluster (12, 73) holds beacon sets of one region,
// allocated from and given back to the beacon service. Both are level
// objects linked in their sector's lists; a list that loops fails the load.
#pragma once

#include <cstdint>

#include "K/KBasic/KNode.h"
#include "K/KCore/IKBaseClass.h"

class CGround;
class CKBeaconSet;
class CWall;

class CKMeshKluster : public IKSerializable, public CSBaseNode<CKMeshKluster*>
{
public:
    static constexpr unsigned c_uClassType = 12;
    static constexpr unsigned c_uClassID = 66;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);  // 4236

    ~CKMeshKluster() override;
    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKSerializable::IsKindOfClass(a_uIdent);
    }
    void Destroy() override;  // the three lists and the active array
    unsigned GetClassType() const override { return c_uClassType; }
    unsigned GetClassID() const override { return c_uClassID; }
    unsigned GetSerializationFlags() const override { return 2; }
    // Type 0: box, counts, grounds, walls, others, next (grounds and walls of
    // their classes); other types read nothing.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    int Save(IKFile* a_pFile, ESerializationType a_eType) override;  // the same fields; next for type 0 only
    int PostLoad(ESerializationType a_eType) override;               // 0 when the list from here loops

    virtual void PreSectorLoaded(int a_iSector);   // bit 0 of the level's change flags, then the collision update
    virtual void PostSectorUnload(int a_iSector);  // empties the active array
    virtual void Update(IKTime* a_pTime);          // the collision update

    void UpdateCollisionMeshAndActiveGroundArray();
    // Rebuilt only while bit 0 of the current level's change flags is set; sorted from two grounds.
    void FillInActiveGroundArrayAndSortIfNecessary();

    float m_oBox[6] = {0, 0, 0, 0, 0, 0};  // max x, y, z, min x, y, z
    CGround** m_ppGrounds = nullptr;
    CGround** m_ppActiveGrounds = nullptr;
    CWall** m_ppWalls = nullptr;
    IKSerializable** m_ppOthers = nullptr;
    uint8_t m_bToggle = 0;
    uint16_t m_ui16NbGrounds = 0;
    uint16_t m_ui16NbActiveGrounds = 0;
    uint16_t m_ui16NbWalls = 0;
    uint16_t m_ui16NbOthers = 0;
};

// qsort order of active grounds: the higher box bottom first, equal bottoms equal.
int CompareGroundsHeight(void const* a_pA, void const* a_pB);

class CKBeaconKluster : public IKSerializable, public CSBaseNode<CKBeaconKluster*>
{
public:
    static constexpr unsigned c_uClassType = 12;
    static constexpr unsigned c_uClassID = 73;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);  // 4684
    static constexpr uint8_t c_u8EmptySlot = 0xFF;

    ~CKBeaconKluster() override;
    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKSerializable::IsKindOfClass(a_uIdent);
    }
    void Destroy() override;  // the sets and index array back to the beacon service
    unsigned GetClassType() const override { return c_uClassType; }
    unsigned GetClassID() const override { return c_uClassID; }
    unsigned GetSerializationFlags() const override { return 2; }
    // Type 0: next, sphere, slots, set parameter, then each slot's present
    // flag and set. More slots than bytes left fail; the service is asked
    // for at most one set per slot. Without a beacon service no set is kept,
    // and present slots beyond the sets handed out end the reading: the rest
    // of the block is skipped by its end offset.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    int PostLoad(ESerializationType a_eType) override;  // 0 when the list from here loops

    float m_oSphere[5] = {0, 0, 0, 0, 0};
    CKBeaconSet* m_pBeaconSets = nullptr;
    char* m_pSetIndex = nullptr;
    uint16_t m_ui16SetParam = 0;
    uint16_t m_ui16NbSetSlots = 0;
};
