// Writing: the class blocks' first indexes per stream mode, references as
// handles, registration during a pass, and memory-card saves read back with
// and without a level.
#include "K/KCore/CKSavingManager.h"

#include <gtest/gtest.h>

#include "K/KCore/CKGameLoop.h"
#include "K/KCore/KTestLoading.h"

namespace
{
using namespace kwn;

// Runs the writers on in-memory files and checks the raw bytes, with U16At reading 16-bit values
// low byte first. The memory-card fixture hooks a game manager into a game loop and the loop into
// the yellow pages, so an export reaches the objects listed in CGameManager::s_ToSave. Export
// returns the save as a byte vector and Import feeds such a vector back, which lets a test cut it
// in between. Log holds the calls the items received, so tests clear it just before the import
// they examine.
uint16_t U16At(Bytes const& a_Bytes, size_t a_uAt)
{
    return static_cast<uint16_t>(a_Bytes[a_uAt] | a_Bytes[a_uAt + 1] << 8);
}

TEST(CKIDBundleSave, StreamsFirstIndexFollowsTheMode)
{
    struct Case
    {
        uint8_t m_u8Mode;
        uint16_t m_au16First[2];
    };
    // Four level instances take the indexes before 4. In mode 2 both streams start at 4; in mode 1
    // stream 1 follows stream 0's three instances, at 4 + 3 = 7.
    for (Case const& c : {Case{2, {4, 4}}, Case{1, {4, 7}}})
    {
        // 4 for the level, 3 and 5 for the streams, and one spare for the refused level instance.
        CItem objects[13];
        CKIDBundleSave bundle;
        bundle.SetClass(12, 900, c.m_u8Mode);
        int iNext = 0;
        for (int i = 0; i < 4; ++i)
        {
            ASSERT_NE(bundle.AddInstance(&objects[iNext++], -1), nullptr);
        }
        for (int s = 0; s < 2; ++s)
        {
            for (int i = 0; i < (s == 0 ? 3 : 5); ++i)
            {
                // Stream 1's five instances get 7 to 11 in mode 1 and 4 to 8 in mode 2.
                CKHandleBundle* pBundle = bundle.AddInstance(&objects[iNext++], static_cast<int8_t>(s));
                ASSERT_NE(pBundle, nullptr);
                EXPECT_EQ(pBundle->Index(), c.m_au16First[s] + uint32_t(i));
            }
        }
        EXPECT_EQ(bundle.AddInstance(&objects[0], 0), nullptr) << "once per object";
        // Index 4 is stream 0's first: a level instance cannot come after the streams'.
        EXPECT_EQ(bundle.AddInstance(&objects[iNext], -1), nullptr) << "a level instance after the streams'";
        // The refused calls must not have raised the count.
        EXPECT_EQ(bundle.m_i16LevelCount, 4);
        for (int s = 0; s < 2; ++s)
        {
            CHandleWriter handles;
            COut out(&handles);
            ASSERT_TRUE(bundle.SaveAllInstances(out.File(), static_cast<char>(s)));
            Bytes bytes = out.Take();
            // The first index sits at byte 4 of the block, after the end offset. Comparing the
            // offset's low 16 bits is enough for blocks this small.
            EXPECT_EQ(U16At(bytes, 4), c.m_au16First[s]) << int(c.m_u8Mode) << " stream " << s;
            EXPECT_EQ(bytes[0] | bytes[1] << 8, static_cast<int>(bytes.size())) << "the block's end offset";
        }
    }
    CKIDBundleSave empty;
    CHandleWriter handles;
    COut out(&handles);
    EXPECT_FALSE(empty.SaveAllInstances(out.File(), -1));
    EXPECT_TRUE(out.Take().empty()) << "no instances, no block";
}

TEST(CKSavingManager, HandlesTexturesAndRegistration)
{
    CKTestWorld world;
    CKSavingManager saving;
    CHandleWriter none;
    COut out(&none);
    EXPECT_EQ(saving.WriteAsHandle(out.File(), nullptr), 4u);
    CItem item;
    EXPECT_EQ(saving.WriteAsHandle(out.File(), &item), 4u) << "outside a pass every reference is null";
    EXPECT_EQ(saving.WriteTexture(out.File(), nullptr), 2u);
    // Two null handles of four 0xFF bytes each, then a zero 16-bit length: 4 + 4 + 2 = 10 bytes.
    EXPECT_EQ(out.Take(), (Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0}));

    CItem objects[11];
    saving.RegisterSerializableObject(&objects[0], nullptr);
    EXPECT_EQ(saving.m_ui32NbRegistered, 0u) << "no pass runs";
    // Setting the pass by hand skips the export's allocation, so the first registration below has
    // to create the array itself.
    saving.m_eCurrentPass = eSerializationSaveSlots;
    for (CItem& object : objects)
    {
        saving.RegisterSerializableObject(&object, nullptr);
        // The tenth object still fits in 10; the eleventh makes the array grow to 20.
        EXPECT_EQ(saving.m_ui32Capacity, saving.m_ui32NbRegistered <= 10 ? 10u : 20u);
    }
    // A repeat and a null are both ignored, so the count stays at 11.
    saving.RegisterSerializableObject(&objects[3], nullptr);
    saving.RegisterSerializableObject(nullptr, nullptr);
    EXPECT_EQ(saving.m_ui32NbRegistered, 11u);
    EXPECT_EQ(saving.GetTargetPlateform(), 5);
}

// A level loaded, its items by GUID and the life service by handle, saved in
// pass 5 and read back; then the same with no level.
class CMemoryCardTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_pGame = new CGameManager;
        m_Loop.SetGameManager(m_pGame);
        m_W.m_World.m_pPages->SetGameLoop(&m_Loop);
    }
    void TearDown() override
    {
        // The links go before the game manager is deleted. m_Loop is also destroyed before m_W, as
        // members go in reverse order, so the pages must not keep its address.
        m_W.m_World.m_pPages->SetGameLoop(nullptr);
        m_Loop.SetGameManager(nullptr);
        delete m_pGame;
    }
    Bytes Export()
    {
        CFileInMem block;
        block.Create(64, 256);
        // For a memory file the name parameter carries the address of the CFileInMem, hence the
        // cast.
        IKFile* pFile = m_W.m_World.m_Files.OpenFile(reinterpret_cast<char const*>(&block), IKFile::eOpenWrite,
                                                     CFileIOManager::eFileMemory, CFileIOManager::ePathData, false,
                                                     -1, nullptr);
        // References that objects write while saving go through the file's own interface, so it
        // has to be the manager whose pass is set.
        EXPECT_EQ(pFile->m_pSavingInterface, &m_W.m_Saving);
        EXPECT_EQ(m_W.m_Saving.ExportMemoryCard(pFile, eSerializationSaveSlots, 0), 1);
        m_W.m_World.m_Files.CloseFile(pFile);
        EXPECT_EQ(m_W.m_Saving.m_eCurrentPass, CKSavingManager::c_u32NoPass);
        // The bytes are copied out because block ends with this function.
        return Bytes(block.m_pData, block.m_pData + block.m_i32Length);
    }
    int Import(Bytes& a_Bytes)
    {
        CFileInMem block;
        block.Create(a_Bytes.data(), static_cast<unsigned>(a_Bytes.size()));
        IKFile* pFile = m_W.m_World.m_Files.OpenFile(reinterpret_cast<char const*>(&block), IKFile::eOpenRead,
                                                     CFileIOManager::eFileMemory, CFileIOManager::ePathData, false,
                                                     -1, nullptr);
        int iResult = m_W.m_Loading.ImportMemoryCard(pFile, eSerializationSaveSlots, 0);
        m_W.m_World.m_Files.CloseFile(pFile);
        return iResult;
    }

    CLoadingWorld m_W;
    CKGameLoop m_Loop;
    CGameManager* m_pGame = nullptr;
};

TEST_F(CMemoryCardTest, ASaveOfTheLevelsObjectsReadsBack)
{
    CItem source[2];
    for (int i = 0; i < 2; ++i)
    {
        source[i].m_u32Value = 10 + i;
        // Distinct GUIDs let the import tell the two items apart.
        source[i].m_Guid = CGuid{{uint32_t(300 + i), 1, 2, 3}};
    }
    SLevelClass items(12, 900, 1, 1);
    items.m_Level = {{&source[0]}, {&source[1]}};
    IKService* pLife = m_W.m_Services.FindService(1);
    SLevelClass life(1, 1, 0);
    life.m_Level = {{pLife}};
    m_W.Put("LVL001\\LVL01.KWN", CLevelWriter({items, life}).Level());
    ASSERT_EQ(m_W.m_Loading.ImportKLevel(1), 1);
    // The source items only supply the level's data; the test goes on with the instances the
    // loading manager made from it.
    auto* pFirst = dynamic_cast<CItem*>(m_W.m_Loading.GetInstance(12, 900, 0));
    auto* pSecond = dynamic_cast<CItem*>(m_W.m_Loading.GetInstance(12, 900, 1));
    // The chain covers both forms of reference in one save: the first item points to an object
    // saved by GUID, the second to one saved by handle.
    pFirst->m_pRef = pSecond;
    pSecond->m_pRef = pLife;
    // Four entries with pFirst twice, so the count in the save must be 3.
    CGameManager::s_ToSave = {pFirst, pSecond, pLife, pFirst};
    Bytes save = Export();
    ASSERT_GE(save.size(), 4u);
    EXPECT_EQ(save[0], 3) << "three objects, once each";
    // The first reference follows the 4-byte count directly.
    EXPECT_EQ(save[4] | save[5] << 8 | save[6] << 16 | uint32_t(save[7]) << 24, 0xFFFFFFFDu) << "by GUID";

    // Wiped so that the values checked below can only come from the save.
    pFirst->m_u32Value = pSecond->m_u32Value = 0;
    pFirst->m_pRef = pSecond->m_pRef = nullptr;
    Log().clear();
    ASSERT_EQ(Import(save), 1);
    EXPECT_EQ(pFirst->m_u32Value, 10u);
    EXPECT_EQ(pSecond->m_u32Value, 11u);
    EXPECT_EQ(pFirst->m_pRef, pSecond);
    EXPECT_EQ(pSecond->m_pRef, pLife) << "by the class entry's handle";
    // Both loads come before the first PostLoad, so an item's PostLoad runs when the other's data
    // is already in place.
    EXPECT_EQ(Log(), (std::vector<std::string>{"Load 10/5", "Load 11/5", "PostLoad 10/5", "PostLoad 11/5"}));

    // A save cut short or pointing past itself is refused.
    Bytes cut(save.begin(), save.end() - 3);
    EXPECT_EQ(Import(cut), 0x20002);
    m_W.m_Loading.UnloadKLevel();
}

TEST_F(CMemoryCardTest, WithoutALevelReferencesAreNullAndSkipped)
{
    CItem items[2];
    items[0].m_u32Value = 5;
    items[0].m_pRef = &items[1];
    CGameManager::s_ToSave = {&items[0], &items[1]};
    Bytes save = Export();
    // A count of 2, then the first item's null reference. What follows depends on the item's own
    // data, so only this prefix is compared, and the size check keeps std::equal within the save.
    Bytes expected = {2, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
    ASSERT_GT(save.size(), expected.size());
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), save.begin()));
    items[0].m_u32Value = 0;
    Log().clear();
    EXPECT_EQ(Import(save), 1);
    // The value stays at the 0 set above although the save holds 5, and the empty log shows that
    // neither Load nor PostLoad ran.
    EXPECT_EQ(items[0].m_u32Value, 0u) << "a null entry's data is skipped";
    EXPECT_TRUE(Log().empty());
}
}  // namespace
