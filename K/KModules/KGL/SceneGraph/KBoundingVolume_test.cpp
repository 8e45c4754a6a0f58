// Bounding volumes: kinds and shape codes, their file form read back from
// what they save, the projectile's owner left out of saves, and the moving
// spheres' motion from one update to the next.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "K/KCore/CFileInMem.h"
#include "K/KCore/CKFileMem.h"
#include "K/KCore/KTestKwn.h"
#include "K/KModules/KGL/KTestGraphic.h"
#include "K/KModules/KGL/SceneGraph/KBoundingVolume.h"
#include "SceneLib/src/LwFrame.h"

namespace
{
using kwn::Bytes;

// A memory file to write into, with or without a handle writer.
class CBoundingOut
{
public:
    // The memory file takes the block's address in place of a path. Without a saving interface
    // references are written as raw pointers; with the handle writer used below they are 4-byte
    // handles.
    explicit CBoundingOut(IKSavingInterfaces* a_pSaving = nullptr)
    {
        m_Block.Create(256, 4096);
        m_File.Open(reinterpret_cast<char const*>(&m_Block), IKFile::eOpenWrite, nullptr);
        m_File.m_pSavingInterface = a_pSaving;
    }
    IKFile* File() { return &m_File; }
    template <class T>
    void Put(T const& a_Value)
    {
        // A failed ASSERT returns from Put only; the calling test is marked failed but runs on.
        ASSERT_EQ(m_File.Write(&a_Value, sizeof a_Value), sizeof a_Value);
    }
    Bytes Take() const { return Bytes(m_Block.m_pData, m_Block.m_pData + m_Block.m_i32Length); }

private:
    // Declared before the file that is opened on it, so it is destroyed after it.
    CFileInMem m_Block;
    CKFileMem m_File;
};

// Loads a volume from bytes through a file without loading interface (raw references).
int BoundingLoad(IKBoundingVolume& a_Volume, Bytes a_Bytes)
{
    CFileInMem block;
    block.Create(a_Bytes.data(), unsigned(a_Bytes.size()));
    CKFileMem file;
    if (!file.Open(reinterpret_cast<char const*>(&block), IKFile::eOpenRead, nullptr))
    {
        // Apart from the 0 and 1 of Load, so a file that did not open is not mistaken for a
        // refused load.
        return -1;
    }
    return a_Volume.Load(&file, eSerializationLevel);
}

// The leaf part as the leaf reads it: a translation, no parent, flags 0, no bone, no next.
void BoundingLeafPart(CBoundingOut& a_Out, float a_fX)
{
    LwMatrix m = {};
    m.right.x = m.up.y = m.at.z = 1.0f;
    m.flags = lwMATRIXTYPEORTHONORMAL;
    m.pos.x = a_fX;
    a_Out.Put(m);
    ASSERT_TRUE(KWriteReference(a_Out.File(), nullptr));
    a_Out.Put(uint32_t(0));
    a_Out.Put(uint8_t(255));
    ASSERT_TRUE(KWriteReference(a_Out.File(), nullptr));
}

// One row of expected answers per concrete class. The shape is given twice, for the moving flag
// clear and set; only the dynamic classes differ between the two.
struct SBoundingClass
{
    char const* m_pName;
    std::unique_ptr<IKBoundingVolume> (*m_pMake)();
    // The packed value is written out by hand so that KMakeIdent is checked against a plain
    // number. The rows fit id * 64 + type: 14 * 64 + 11 = 907.
    unsigned m_uType, m_uId, m_uPacked;
    int m_iShape, m_iMovingShape;
    unsigned m_uSerialization;
    // Three floats of half extents make 12, a displacement after them 24, the cylinder's two
    // floats 8. The dynamic spheres have 0 because their motion is not in the file.
    unsigned m_uExtraBytes;  // after the common fields
};

template <class T>
std::unique_ptr<IKBoundingVolume> BoundingMake()
{
    return std::make_unique<T>();
}

std::vector<SBoundingClass> const& BoundingClasses()
{
    static std::vector<SBoundingClass> const s_Classes = {
        {"sphere", BoundingMake<CKBoundingSphere>, 11, 14, 907, 0, 0, 1, 0},
        {"dynamic sphere", BoundingMake<CKDynamicBoundingSphere>, 11, 15, 971, 0, 2, 1, 0},
        {"projectile", BoundingMake<CKDynBSphereProjectile>, 11, 6, 395, 0, 2, 0, 0},
        {"AABB", BoundingMake<CKAABB>, 11, 17, 1099, 3, 3, 1, 12},
        {"dynamic AABB", BoundingMake<CKDynamicAABB>, 11, 7, 459, 3, 4, 1, 24},
        {"OBB", BoundingMake<CKOBB>, 11, 18, 1163, 1, 1, 1, 12},
        {"cylinder", BoundingMake<CKAACylinder>, 11, 24, 1547, 5, 5, 1, 8},
    };
    return s_Classes;
}

// The fields a volume of any class holds after its leaf part, as raw bytes.
Bytes BoundingFields(IKBoundingVolume const& a_V)
{
    // Fields are gathered one by one because comparing whole objects would also compare padding
    // and pointers of the leaf. The order must stay that of the file, as one test compares the
    // result with file bytes.
    Bytes r;
    auto Add = [&](void const* a_p, size_t a_n) {
        auto const* p = static_cast<uint8_t const*>(a_p);
        r.insert(r.end(), p, p + a_n);
    };
    Add(&a_V.m_ui8BVFlags, 1);
    Add(&a_V.m_ui8BVType, 1);
    Add(&a_V.m_ui16BVProperties, 2);
    Add(&a_V.m_fRadius, 4);
    Add(&a_V.m_pOwner, sizeof a_V.m_pOwner);
    Add(&a_V.m_pCollisionResults, sizeof a_V.m_pCollisionResults);
    // The casts add up instead of excluding each other: a dynamic AABB passes this one and the
    // next, giving half extents and then displacement, as in its file.
    if (auto const* pBox = dynamic_cast<IKBoundingBox const*>(&a_V))
    {
        Add(&pBox->m_v3HalfExtents, 12);
    }
    if (auto const* pDyn = dynamic_cast<CKDynamicAABB const*>(&a_V))
    {
        Add(&pDyn->m_v3Displacement, 12);
    }
    if (auto const* pCyl = dynamic_cast<CKAACylinder const*>(&a_V))
    {
        Add(&pCyl->m_fCylinderRadius, 4);
        Add(&pCyl->m_fHalfHeight, 4);
    }
    // These values come from the frame, not from the file, so they serve only to compare two
    // loaded spheres.
    if (auto const* pSphere = dynamic_cast<CKDynamicBoundingSphere const*>(&a_V))
    {
        Add(&pSphere->m_v3Displacement, 12);
        Add(&pSphere->m_v3PreviousPosition, 12);
        Add(&pSphere->m_v3CurrentPosition, 12);
    }
    return r;
}

void BoundingMoveTo(CSGLeaf& a_Leaf, float a_fX, float a_fY, float a_fZ)
{
    a_Leaf.LocalMatrix().pos = {a_fX, a_fY, a_fZ};
    // The sphere's tracking reads the frame's world matrix, so the new local position has to be
    // carried over to it first.
    a_Leaf.UpdateSceneGraph(true);
}
}  // namespace

TEST(KBoundingVolumeTest, EachClassAnswersItsKindsShapeCodesAndSerializationFlags)
{
    kgl::CGraphicWorld w;
    for (SBoundingClass const& c : BoundingClasses())
    {
        SCOPED_TRACE(c.m_pName);
        std::unique_ptr<IKBoundingVolume> p = c.m_pMake();
        EXPECT_EQ(p->GetClassType(), c.m_uType);
        EXPECT_EQ(p->GetClassID(), c.m_uId);
        EXPECT_EQ(KMakeIdent(c.m_uType, c.m_uId), c.m_uPacked);
        EXPECT_TRUE(p->IsKindOfClass(c.m_uPacked));
        EXPECT_TRUE(p->IsKindOfClass(843));  // the volume
        EXPECT_TRUE(p->IsKindOfClass(CSGLeaf::c_uIdent));
        EXPECT_TRUE(p->IsKindOfClass(12));
        // The three box classes are the ones expected to answer to 1035, the ident of their common
        // base: 16 * 64 + 11.
        bool const bBox = c.m_uPacked == 1099 || c.m_uPacked == 459 || c.m_uPacked == 1163;
        EXPECT_EQ(p->IsKindOfClass(1035), bBox);
        // The dynamic sphere and the projectile derive from the plain sphere, so they answer to
        // its ident as well.
        EXPECT_EQ(p->IsKindOfClass(907), c.m_uPacked == 907 || c.m_uPacked == 971 || c.m_uPacked == 395);
        EXPECT_EQ(p->IsKindOfClass(1099), c.m_uPacked == 1099 || c.m_uPacked == 459);
        // Fails only if another class claims the cylinder's ident; the cylinder's own answer is
        // covered by the check of its packed value above.
        EXPECT_FALSE(p->IsKindOfClass(1547) && c.m_uPacked != 1547);
        EXPECT_EQ(p->GetSerializationFlags(), c.m_uSerialization);
        EXPECT_EQ(p->IsProjectile(), c.m_uPacked == 395);
        EXPECT_EQ(p->RecursiveRegistration(eSerializationLevel), 1);
        // 0xFF without 0x20: with all the other bits set, a changed shape code would show that the
        // wrong bit is being tested.
        p->m_ui8BVFlags = 0xDF;  // every bit but the moving one
        EXPECT_EQ(p->GetBoundingType(), c.m_iShape);
        // Now the moving bit alone. Classes without a moving form must still give their usual
        // code.
        p->m_ui8BVFlags = 0x20;
        EXPECT_EQ(p->GetBoundingType(), c.m_iMovingShape);
        p->Destroy();
    }
}

TEST(KBoundingVolumeTest, EveryClassReadsBackWhatItSaved)
{
    kgl::CGraphicWorld w;
    CSGLeaf owner;
    for (SBoundingClass const& c : BoundingClasses())
    {
        SCOPED_TRACE(c.m_pName);
        // Common fields, then as many distinct floats as the class reads.
        CBoundingOut built;
        BoundingLeafPart(built, 7.0f);
        // The value also holds 0x10 and 0x20, tracking and moving, which have to come through load
        // and save unchanged.
        built.Put(uint8_t(0x3A));  // projectile's 0x02 and 0x08: rewritten on save
        built.Put(uint8_t(9));
        built.Put(uint16_t(0xBEEF));
        built.Put(2.5f);
        // Written as a raw pointer, which is why the load in this same process can give back the
        // address of owner.
        ASSERT_TRUE(KWriteReference(built.File(), &owner));
        for (unsigned i = 0; i < c.m_uExtraBytes / 4; ++i)
        {
            // Distinct values, so that two swapped fields would show: a dynamic AABB gets 1.5, 2.5
            // and so on up to 6.5.
            built.Put(1.5f + float(i));
        }
        Bytes const first = built.Take();
        std::unique_ptr<IKBoundingVolume> pFirst = c.m_pMake();
        // Set to something other than null first; otherwise the check after the load would pass on
        // the default value.
        pFirst->m_pCollisionResults = &owner;
        ASSERT_EQ(BoundingLoad(*pFirst, first), 1);
        EXPECT_EQ(pFirst->m_pCollisionResults, nullptr);
        EXPECT_EQ(pFirst->m_ui8BVFlags, 0x3A);
        EXPECT_EQ(pFirst->m_ui16BVProperties, 0xBEEF);
        EXPECT_EQ(pFirst->m_fRadius, 2.5f);
        EXPECT_EQ(pFirst->m_ui8BVType, 9);
        EXPECT_EQ(pFirst->m_pOwner, &owner);
        // The dynamic spheres are left out because BoundingFields adds their three motion vectors,
        // which have no bytes in the file.
        if (!dynamic_cast<CKDynamicBoundingSphere*>(pFirst.get()))
        {
            // Each field where the file puts it: the common ones, no results
            // link, then the class's own floats in their order.
            size_t const uCommon = first.size() - 16 - c.m_uExtraBytes;
            Bytes expected(first.begin() + long(uCommon), first.begin() + long(uCommon) + 16);
            // BoundingFields puts the results link right after the owner. It is not in the file,
            // so its null is added here as zero bytes.
            expected.insert(expected.end(), sizeof(void*), uint8_t(0));
            expected.insert(expected.end(), first.end() - long(c.m_uExtraBytes), first.end());
            EXPECT_EQ(BoundingFields(*pFirst), expected);
        }
        if (auto* pSphere = dynamic_cast<CKDynamicBoundingSphere*>(pFirst.get()))
        {
            // No motion yet; both positions where the frame's world matrix puts it.
            CVector3 const vWorld(pSphere->m_pFrame->worldMatrix.pos);
            EXPECT_EQ(pSphere->m_v3Displacement.x, 0.0f);
            EXPECT_EQ(pSphere->m_v3PreviousPosition.x, vWorld.x);
            EXPECT_EQ(pSphere->m_v3CurrentPosition.x, vWorld.x);
        }

        CBoundingOut saved;
        ASSERT_EQ(pFirst->Save(saved.File(), eSerializationLevel), 1);
        Bytes const savedBytes = saved.Take();
        // The matrix, 8 bytes from flags to radius, the 8-byte owner pointer and the class's own
        // floats. Parent, leaf flags, bone and next are not part of a save.
        ASSERT_EQ(savedBytes.size(), sizeof(LwMatrix) + 8 + 8 + c.m_uExtraBytes);
        EXPECT_EQ(std::memcmp(savedBytes.data(), first.data(), 48), 0);  // the matrix rows (flags may differ)

        CBoundingOut again;
        // A save cannot be loaded as it is, since Load expects the whole leaf part. A fresh one is
        // put in front of the saved fields, with the saved matrix skipped.
        BoundingLeafPart(again, 7.0f);
        Bytes second = again.Take();
        second.insert(second.end(), savedBytes.begin() + sizeof(LwMatrix), savedBytes.end());
        std::unique_ptr<IKBoundingVolume> pSecond = c.m_pMake();
        ASSERT_EQ(BoundingLoad(*pSecond, second), 1);
        // Loaded with 0x3A, the projectile had both marks, so the save cleared 0x02 and wrote no
        // owner. After these two checks the values are copied back, so that the comparison below
        // covers the remaining fields.
        if (pFirst->IsProjectile())
        {
            EXPECT_EQ(pSecond->m_ui8BVFlags, 0x38);
            EXPECT_EQ(pSecond->m_pOwner, nullptr);
            pSecond->m_ui8BVFlags = pFirst->m_ui8BVFlags;
            pSecond->m_pOwner = pFirst->m_pOwner;
        }
        // Holds for the dynamic spheres' positions too, because both leaf parts were built with
        // the same translation.
        EXPECT_EQ(BoundingFields(*pSecond), BoundingFields(*pFirst));
        // Cut anywhere inside its own fields, the load fails.
        for (size_t cut = first.size() - 8 - 8 - c.m_uExtraBytes; cut < first.size(); cut += 3)
        {
            std::unique_ptr<IKBoundingVolume> pCut = c.m_pMake();
            EXPECT_EQ(BoundingLoad(*pCut, Bytes(first.begin(), first.begin() + long(cut))), 0) << cut;
            pCut->Destroy();
        }
        pFirst->Destroy();
        pSecond->Destroy();
    }
    owner.Destroy();
}

TEST(KBoundingVolumeTest, AProjectileMarkedBothWaysSavesWithoutItsOwner)
{
    kgl::CGraphicWorld w;
    CSGLeaf owner;
    kwn::CHandleWriter handles;
    // A handle of its own for the owner, to be told from the 0xFFFFFFFF written for a null
    // reference.
    handles.m_Handles[&owner] = 77;
    struct SRow
    {
        uint8_t m_u8Flags, m_u8Written;
        uint32_t m_u32Owner;
        bool m_bProjectile;
    };
    // Both marks together drop the owner, either one alone keeps it, and a dynamic sphere with
    // both marks keeps it because it is not a projectile.
    for (SRow const& r : {SRow{0x0A, 0x08, 0xFFFFFFFF, true}, SRow{0x08, 0x08, 77, true},
                          SRow{0x02, 0x02, 77, true}, SRow{0x0A, 0x0A, 77, false}})
    {
        // Gives each row its own number: flags 0x0A make 101 for the projectile and 100 for the
        // sphere.
        SCOPED_TRACE(int(r.m_u8Flags) * 10 + r.m_bProjectile);
        CKDynBSphereProjectile projectile;
        CKDynamicBoundingSphere sphere;
        // A reference to the base, so both kinds run the same Save and only the virtual
        // IsProjectile makes the difference.
        IKBoundingVolume& v = r.m_bProjectile ? static_cast<IKBoundingVolume&>(projectile) : sphere;
        v.m_ui8BVFlags = r.m_u8Flags;
        v.m_pOwner = &owner;
        CBoundingOut out(&handles);
        ASSERT_EQ(v.Save(out.File(), eSerializationLevel), 1);
        Bytes const b = out.Take();
        // The owner takes 4 bytes here instead of 8, as the handle writer is in use.
        ASSERT_EQ(b.size(), sizeof(LwMatrix) + 8 + 4);
        EXPECT_EQ(b[sizeof(LwMatrix)], r.m_u8Written);
        uint32_t u32Owner = 0;
        // The owner follows 8 bytes of flags, type, properties and radius. It is copied out
        // because a position in a byte array need not be aligned for a uint32_t.
        std::memcpy(&u32Owner, &b[sizeof(LwMatrix) + 8], 4);
        EXPECT_EQ(u32Owner, r.m_u32Owner);
        EXPECT_EQ(v.m_ui8BVFlags, r.m_u8Flags);  // the volume itself is left as it was
        EXPECT_EQ(v.m_pOwner, &owner);
        projectile.Destroy();
        sphere.Destroy();
    }
    owner.Destroy();
}

TEST(KBoundingVolumeTest, AMovingSphereTracksItsFrameOnlyWithTheTrackingFlag)
{
    kgl::CGraphicWorld w;
    CKDynamicBoundingSphere tracking, still;
    // The only difference between the two spheres; both go through the same moves below.
    tracking.m_ui8BVFlags = IKBoundingVolume::eFlagTracksMotion;
    for (CKDynamicBoundingSphere* p : {&tracking, &still})
    {
        BoundingMoveTo(*p, 1, 2, 3);
        // Set by hand because no Load has run to place them; without it the first update would
        // measure a move from the default position.
        p->m_v3PreviousPosition = p->m_v3CurrentPosition = CVector3(1, 2, 3);
    }
    // Not moved: no displacement, previous = current.
    tracking.UpdateAndExtract(nullptr, nullptr);
    EXPECT_EQ(tracking.m_v3Displacement.x, 0.0f);
    EXPECT_EQ(tracking.m_v3Displacement.y, 0.0f);
    EXPECT_EQ(tracking.m_v3PreviousPosition.z, 3.0f);
    EXPECT_EQ(tracking.m_v3CurrentPosition.z, 3.0f);
    // Moved: displacement = the move, previous = where it was.
    for (CKDynamicBoundingSphere* p : {&tracking, &still})
    {
        BoundingMoveTo(*p, 4, 0, 3);
        p->UpdateAndExtract(nullptr, nullptr);
    }
    // From (1, 2, 3) to (4, 0, 3): 4 - 1 = 3, 0 - 2 = -2 and 3 - 3 = 0.
    EXPECT_EQ(tracking.m_v3Displacement.x, 3.0f);
    EXPECT_EQ(tracking.m_v3Displacement.y, -2.0f);
    EXPECT_EQ(tracking.m_v3Displacement.z, 0.0f);
    EXPECT_EQ(tracking.m_v3PreviousPosition.x, 1.0f);
    EXPECT_EQ(tracking.m_v3CurrentPosition.x, 4.0f);
    EXPECT_EQ(tracking.m_v3CurrentPosition.y, 0.0f);
    // Without the flag the positions stay as set, however the node moves.
    EXPECT_EQ(still.m_v3Displacement.x, 0.0f);
    EXPECT_EQ(still.m_v3PreviousPosition.x, 1.0f);
    EXPECT_EQ(still.m_v3CurrentPosition.x, 1.0f);
    EXPECT_EQ(still.m_v3CurrentPosition.y, 2.0f);
    // The leaf's stamp either way, unless hidden.
    EXPECT_NE(still.m_ui16LastRenderFrame, 0xFFFF);
    tracking.Destroy();
    still.Destroy();
}
