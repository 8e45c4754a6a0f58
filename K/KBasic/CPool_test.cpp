// Pools: hand-out order, release, and their records through both reference forms.
#include "K/KBasic/CPool.h"

#include <gtest/gtest.h>

#include <cstring>

#include "K/KBasic/KReference.h"
#include "K/KCore/KTestFile.h"

namespace
{
class CTestObject : public IKSerializable
{
public:
    unsigned GetClassType() const override { return 12; }
    unsigned GetClassID() const override { return 900; }
};

struct CPoolTest : ::testing::Test
{
    CTestObject m_aObjects[4];
    std::vector<IKSerializable*> m_Table = {&m_aObjects[0], &m_aObjects[1], &m_aObjects[2], &m_aObjects[3]};
    CKTestLoadingInterface m_Loading;
    CKTestSavingInterface m_Saving;

    // Both interfaces share one table, so a reference saved through one resolves to the same
    // object through the other.
    void SetUp() override
    {
        m_Loading.m_pObjects = &m_Table;
        m_Saving.m_pObjects = &m_Table;
    }
    // Builds the bytes in the order Load reads them: count 3, the owner (object 3), then objects
    // 0, 1 and 2. Doing this without CPool::Save gives the tests an independent record to hold
    // Save against.
    std::vector<unsigned char> Record(bool a_bInterfaces)
    {
        CKTestMemFile file;
        file.m_pSavingInterface = a_bInterfaces ? &m_Saving : nullptr;
        uint32_t u32Count = 3;
        file.Write(&u32Count, 4);
        IKSerializable* apRefs[4] = {&m_aObjects[3], &m_aObjects[0], &m_aObjects[1], &m_aObjects[2]};
        KWriteReferences(&file, apRefs, 4);
        return file.m_Bytes;
    }
    // Takes the bytes by value, so a caller's record stays intact for later comparison. A failed
    // ASSERT_EQ returns only from this helper; the calling test goes on.
    void Load(CPool& a_Pool, std::vector<unsigned char> a_Bytes, bool a_bInterfaces, int a_iExpected = 1)
    {
        CKTestMemFile file(std::move(a_Bytes));
        file.m_pLoadingInterface = a_bInterfaces ? &m_Loading : nullptr;
        ASSERT_EQ(a_Pool.Load(&file, eSerializationLevel), a_iExpected);
    }
};

TEST_F(CPoolTest, AcquireTakesFromTheTopAndReleasePutsBackOnTop)
{
    CPool pool;
    Load(pool, Record(true), true);
    EXPECT_EQ(pool.m_u32Available, 3u);
    EXPECT_EQ(pool.m_pOwner, &m_aObjects[3]);
    // The entries are objects 0, 1 and 2, all free. Two acquires take index 2 and then index 1,
    // leaving one free.
    IKSerializable* pFirst = pool.Acquire();
    IKSerializable* pSecond = pool.Acquire();
    EXPECT_EQ(pFirst, &m_aObjects[2]);
    EXPECT_EQ(pSecond, &m_aObjects[1]);
    // Object 2 sits at index 2 while one entry is free, so it swaps with object 1 at index 1. The
    // free count becomes 2, and the next Acquire takes index 1, which is object 2 again.
    pool.Release(pFirst);
    EXPECT_EQ(pool.Acquire(), pFirst);

    pool.Release(&m_aObjects[3]);  // never in this pool: nothing changes
    EXPECT_EQ(pool.m_u32Available, 1u);
    EXPECT_EQ(pool.m_ppObjects[1], pFirst);   // swapped with the entry at `available` when released
    EXPECT_EQ(pool.m_ppObjects[2], pSecond);

    EXPECT_EQ(pool.Acquire(), &m_aObjects[0]);
    EXPECT_EQ(pool.m_u32Available, 0u);
    EXPECT_EQ(pool.Acquire(), nullptr);  // exhausted: unchanged
    EXPECT_EQ(pool.m_u32Available, 0u);
    pool.Release(&m_aObjects[0]);
    // The search starts at index 1, past the free object 0 at index 0, and finds no match.
    pool.Release(&m_aObjects[0]);        // already free: nothing changes
    EXPECT_EQ(pool.m_u32Available, 1u);
}

TEST_F(CPoolTest, SaveLoadSaveIsByteIdenticalInBothReferenceForms)
{
    for (bool bInterfaces : {true, false})
    {
        std::vector<unsigned char> const record = Record(bInterfaces);
        CPool pool;
        Load(pool, record, bInterfaces);
        CKTestMemFile second;
        second.m_pSavingInterface = bInterfaces ? &m_Saving : nullptr;
        ASSERT_EQ(pool.Save(&second, eSerializationLevel), 1);
        EXPECT_EQ(second.m_Bytes, record) << bInterfaces;
        // The count plus four references: 20 bytes when a reference takes 4, 36 when it takes 8.
        EXPECT_EQ(record.size(), bInterfaces ? 4u + 4 * 4 : 4u + 4 * 8);

        // A cut record must fail as a whole, even where the cut leaves the count and some
        // references readable.
        KForEachStrictPrefix(record, [&](std::vector<unsigned char> a_Bytes, size_t a_uLength) {
            CPool target;
            Load(target, std::move(a_Bytes), bInterfaces, 0);
            EXPECT_EQ(target.m_u32Count, 0u) << a_uLength;
            EXPECT_EQ(target.m_ppObjects, nullptr) << a_uLength;
        });
    }
}

TEST_F(CPoolTest, CountsThatCannotFitFailBeforeAllocatingAndOtherTypesReadNothing)
{
    std::vector<unsigned char> record = Record(true);
    // The claimed count is far beyond the 16 bytes that follow it, so Load must answer 0.
    uint32_t u32Count = 0xFFFFFFFF;
    std::memcpy(record.data(), &u32Count, 4);
    CPool pool;
    Load(pool, record, true, 0);
    EXPECT_EQ(pool.m_ppObjects, nullptr);

    CKTestMemFile file(Record(true));
    // The answer 1 means that nothing failed, not that something was read: the position stays 0
    // and the size does not change.
    EXPECT_EQ(pool.Load(&file, eSerializationGame), 1);
    EXPECT_EQ(file.Tell(), 0);
    EXPECT_EQ(pool.Save(&file, eSerializationGame), 1);
    EXPECT_EQ(file.m_Bytes.size(), Record(true).size());

    CKTestMemFile empty;
    uint32_t u32Zero = 0;
    // A pool without entries still has an owner reference in its record, so the count alone would
    // not be enough for Load.
    empty.Write(&u32Zero, 4);
    uint32_t u32Null = 0xFFFFFFFF;
    empty.Write(&u32Null, 4);
    // Load has to start at the count, not behind the bytes just written.
    empty.m_uPosition = 0;
    empty.m_pLoadingInterface = &m_Loading;
    EXPECT_EQ(pool.Load(&empty, eSerializationLevel), 1);
    EXPECT_EQ(pool.m_ppObjects, nullptr);  // no array for an empty pool
    EXPECT_EQ(pool.Acquire(), nullptr);
}

TEST_F(CPoolTest, NodeListFunctionsWriteAndReadReferences)
{
    SKTestGuidTable guids;
    // Only object 2 gets a guid, so the interface form is tried both ways: object 1 takes 4 bytes
    // and object 2 takes 20.
    guids.m_Guids[&m_aObjects[2]] = CGuid{{9, 8, 7, 6}};
    m_Saving.m_pGuids = &guids;
    m_Loading.m_pGuids = &guids;
    for (bool bInterfaces : {true, false})
    {
        CKTestMemFile file;
        file.m_pSavingInterface = bInterfaces ? &m_Saving : nullptr;
        EXPECT_EQ(EUL_TSNodeList_WriteInt32(&file, 2), 1);
        EXPECT_EQ(EUL_TSNodeList_Write(&file, &m_aObjects[1]), 1);
        EXPECT_EQ(EUL_TSNodeList_Write(&file, &m_aObjects[2]), 1);
        // That makes 28 bytes through the interface and 20 in the raw form, where a reference
        // takes 8 bytes with or without a guid.
        EXPECT_EQ(file.m_Bytes.size(), bInterfaces ? 4u + 4 + 20 : 4u + 16);

        KForEachStrictPrefix(file.m_Bytes, [&](std::vector<unsigned char> a_Bytes, size_t a_uLength) {
            CKTestMemFile reader(std::move(a_Bytes));
            reader.m_pLoadingInterface = bInterfaces ? &m_Loading : nullptr;
            uint32_t u32Count = 0;
            IKSerializable* pObject = &m_aObjects[0];
            // The reads follow the order of the writes and stop at the first failure. Cut to 4
            // bytes, the count still reads and the first reference fails.
            bool bOk = EUL_TSNodeList_ReadInt32(&reader, &u32Count) && EUL_TSNodeList_Read(&reader, &pObject) &&
                       EUL_TSNodeList_Read(&reader, &pObject);
            EXPECT_FALSE(bOk) << a_uLength;
        });
        CKTestMemFile reader(file.m_Bytes);
        reader.m_pLoadingInterface = bInterfaces ? &m_Loading : nullptr;
        uint32_t u32Count = 0;
        IKSerializable* apRead[2] = {};
        EXPECT_EQ(EUL_TSNodeList_ReadInt32(&reader, &u32Count), 1);
        EXPECT_EQ(EUL_TSNodeList_Read(&reader, &apRead[0]), 1);
        EXPECT_EQ(EUL_TSNodeList_Read(&reader, &apRead[1]), 1);
        EXPECT_EQ(u32Count, 2u);
        EXPECT_EQ(apRead[0], &m_aObjects[1]);
        EXPECT_EQ(apRead[1], &m_aObjects[2]);
    }
}
}  // namespace
