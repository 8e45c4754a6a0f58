// The sound module's records read back: the module's level record, the
// dictionaries with their wave chunk, the table of sound objects, the speech
// parameters.
#include <gtest/gtest.h>

#include <memory>

#include "K/KCore/CFileInMem.h"
#include "K/KCore/CKFileMem.h"
#include "K/KCore/KTestFile.h"
#include "K/KModules/KSL/KTestSound.h"
#include "K/KModules/KSL/Speech/CKStreamSpeechParam.h"

namespace
{
using SoundBytes = std::vector<unsigned char>;
using Strings = std::vector<std::string>;

// Writes records into memory with the test writers, reads them back through the world's file
// manager and compares what the sound module's classes hold afterwards. Written produces the bytes
// and adds a marker, Read opens them as a file, and Marker then shows whether a Load stopped
// exactly at its record's end. Tests whose records hold references call Table first, since saving
// and loading resolve them through the same object list. The fixture keeps blocks and open files
// alive until the next Read or the teardown closes the files.
class CSoundLoadTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_EQ(m_S.m_iInitialized, 1); }
    // Files are closed here, while the world whose file manager opened them still exists.
    void TearDown() override { CloseAll(); }
    void CloseAll()
    {
        for (IKFile* pFile : m_Open)
        {
            m_S.m_W.m_World.m_Files.CloseFile(pFile);
        }
        m_Open.clear();
    }
    // Written through a memory file (references through the saving table),
    // with a marker after.
    template <class TWrite>
    SoundBytes Written(TWrite a_Write)
    {
        CFileInMem block;
        block.Create(256, 4096);
        CKFileMem file;
        // For a memory file the path argument carries the address of the block, hence the cast.
        file.Open(reinterpret_cast<char const*>(&block), IKFile::eOpenWrite, nullptr);
        file.m_pSavingInterface = &m_Saving;
        EXPECT_TRUE(a_Write(&file));
        // The marker follows the record directly, so a Load that reads too little or too much
        // makes Marker return something else.
        uint32_t u32Marker = 0xC0FFEE;
        file.Write(&u32Marker, 4);
        return SoundBytes(block.m_pData, block.m_pData + block.m_i32Length);
    }
    // Read back through the file manager, with its "ZQB:" stream.
    IKFile* Read(SoundBytes const& a_Bytes)
    {
        // Closes the file of the previous Read, so a pointer from an earlier call must not be used
        // after this.
        CloseAll();
        // The bytes and their block are kept in members because the file outlives this function.
        // Growing m_Blocks moves the inner vectors but not their bytes, so addresses given out
        // earlier stay good.
        m_Blocks.emplace_back(a_Bytes);
        auto* pBlock = new CFileInMem;
        pBlock->Create(m_Blocks.back().data(), unsigned(m_Blocks.back().size()));
        m_Holders.emplace_back(pBlock);
        IKFile* pFile = m_S.m_W.m_World.m_Files.OpenFile(reinterpret_cast<char const*>(pBlock), IKFile::eOpenRead,
                                                         CFileIOManager::eFileMemory, CFileIOManager::ePathData, true,
                                                         -1, nullptr);
        EXPECT_NE(pFile, nullptr);
        pFile->m_pLoadingInterface = &m_Loading;
        m_Open.push_back(pFile);
        return pFile;
    }
    static uint32_t Marker(IKFile* a_pFile)
    {
        // Starts at 0, so a read that delivers nothing does not match the marker by chance.
        uint32_t u32Marker = 0;
        a_pFile->Read(&u32Marker, 4);
        return u32Marker;
    }
    void Table(std::vector<IKSerializable*> a_Objects)
    {
        // Both interfaces point at the member, not at the argument, so the list stays alive for
        // later reads and writes. The objects belong to the test.
        m_Objects = std::move(a_Objects);
        m_Saving.m_pObjects = &m_Objects;
        m_Loading.m_pObjects = &m_Objects;
    }

    ksl::CSoundWorld m_S;
    std::vector<IKSerializable*> m_Objects;
    CKTestSavingInterface m_Saving;
    CKTestLoadingInterface m_Loading;
    std::vector<SoundBytes> m_Blocks;
    std::vector<std::unique_ptr<CFileInMem>> m_Holders;
    std::vector<IKFile*> m_Open;
};

TEST_F(CSoundLoadTest, ADictionaryReadsItsWavesAndPassesItsWaveChunk)
{
    SoundBytes const bytes = Written([](IKFile* f) {
        // The second name, 1500 characters, is longer than a wave keeps: the expectations below
        // want its first 1023.
        return ksl::WriteTestSoundDictionary(f, {{1.5f, 22050, "shot"}, {0.25f, 44100, std::string(1500, 'x')}});
    });
    CKSoundDictionary dictionary;
    IKFile* pFile = Read(bytes);
    // Drops whatever the setup logged, so the comparison at the end sees only the calls made by
    // this Load.
    m_S.m_Host.m_Log.clear();
    ASSERT_EQ(dictionary.Load(pFile, eSerializationLevel), 1);
    EXPECT_EQ(Marker(pFile), 0xC0FFEEu) << "the next object reads from the chunk's end";
    ASSERT_EQ(dictionary.m_u32WaveCount, 2u);
    EXPECT_STREQ(dictionary.GetKWave(0)->GetName(), "shot");
    EXPECT_EQ(dictionary.GetKWave(0)->GetDuration(), 1.5f);
    EXPECT_EQ(dictionary.GetKWave(0)->GetRate(), 22050);
    EXPECT_EQ(std::string(dictionary.GetKWave(1)->GetName()), std::string(1023, 'x'));
    // Two waves have the indices 0 and 1, so 2 is the first index out of range.
    EXPECT_EQ(dictionary.GetKWave(2), nullptr);
    EXPECT_EQ(m_S.m_Host.m_Log, Strings({"wave shot", "wave " + std::string(1023, 'x')}));
}

// The host keeps what it made for a wave by the wave's address: it hears of
// every wave that goes, when its dictionary is destroyed or reloaded, so
// that a later wave at the same address is not taken for the old one.
TEST_F(CSoundLoadTest, EveryWaveOfADictionaryTellsTheHostWhenItGoes)
{
    struct CDestroyHost : ksl::CSoundHost
    {
        void OnWavDestroyed(CKWave& a_rWave) override { m_Log.push_back(std::string("wave gone ") + a_rWave.GetName()); }
    };
    SoundBytes const bytes = Written([](IKFile* f) { return ksl::WriteTestSoundDictionary(f, {{1.0f, 8000, "a"}, {1.0f, 8000, "b"}}); });
    {
        // The inner scope ends this host's life before the world's host is installed again, and
        // the dictionary's scope lies inside it, so the host still hears the waves go.
        CDestroyHost host;  // installed over the world's host while it lives
        {
            CKSoundDictionary dictionary;
            EXPECT_EQ(dictionary.Load(Read(bytes), eSerializationLevel), 1);
            EXPECT_EQ(dictionary.Load(Read(bytes), eSerializationLevel), 1);
            // The second Load lets the old waves go before it announces the new ones. Within one
            // array they go in reverse, b before a, as delete[] destroys elements from the last to
            // the first.
            EXPECT_EQ(host.m_Log, Strings({"wave a", "wave b", "wave gone b", "wave gone a", "wave a", "wave b"}));
            host.m_Log.clear();
        }
        EXPECT_EQ(host.m_Log, Strings({"wave gone b", "wave gone a"}));  // the array goes last first
    }
    // Puts the world's host back, since the local one took its place and is now gone.
    IKMirrorEntityHost::Install(&m_S.m_Host);
}

TEST_F(CSoundLoadTest, ADictionaryEndsEarlyWhenAbsentOrEmpty)
{
    struct Case
    {
        uint8_t m_u8Marker;
        int m_iResult;
        size_t m_uRead;
    };
    // The absent marker 0xFD ends the read after 1 byte with result 0. Marker 0 with a count of 0
    // reads 1 + 4 = 5 bytes and succeeds, without asking for a wave chunk.
    for (Case const& c : {Case{0xFD, 0, 1}, Case{0, 1, 5}})
    {
        SoundBytes const bytes = Written([&](IKFile* f) { return ksl::WriteTestSoundDictionary(f, {}, false, 0, c.m_u8Marker); });
        CKSoundDictionary dictionary;
        IKFile* pFile = Read(bytes);
        EXPECT_EQ(dictionary.Load(pFile, eSerializationLevel), c.m_iResult) << int(c.m_u8Marker);
        EXPECT_EQ(size_t(pFile->Tell()), c.m_uRead) << int(c.m_u8Marker);
        EXPECT_EQ(dictionary.m_u32WaveCount, 0u);
    }
    CKSoundDictionary other;
    // The same single byte would answer 0 for a level; here 1 shows that it was not looked at.
    EXPECT_EQ(other.Load(Read(SoundBytes{0xFD}), eSerializationGame), 1) << "other types read nothing";
}

TEST_F(CSoundLoadTest, AMissingOrOverlongWaveChunkFailsKeepingTheWaves)
{
    // Here the writer leaves the wave chunk out, so what follows the waves is only the marker.
    SoundBytes missing = Written([](IKFile* f) { return ksl::WriteTestSoundDictionary(f, {{1.0f, 8000, "a"}}, false); });
    SoundBytes overlong = Written([](IKFile* f) { return ksl::WriteTestSoundDictionary(f, {{1.0f, 8000, "a"}}, true, 64); });
    // Cuts the 4 bytes of the marker and 36 more, which belong to the chunk.
    overlong.resize(overlong.size() - 40);  // the chunk says more than the file holds
    for (SoundBytes const* p : {&missing, &overlong})
    {
        CKSoundDictionary dictionary;
        EXPECT_EQ(dictionary.Load(Read(*p), eSerializationLevel), 0);
        // The failure comes after the waves were read, so the one wave is still there despite the
        // result 0.
        EXPECT_EQ(dictionary.m_u32WaveCount, 1u);
    }
    // A count beyond what the file holds reads no wave.
    SoundBytes huge = Written([](IKFile* f) { return ksl::WriteTestSoundDictionary(f, {{1.0f, 8000, "a"}}); });
    // Byte 0 is the marker and bytes 1 to 4 hold the count, low byte first. Setting the first two
    // to 0xFF turns the count 1 into 65535, far more waves than the file could hold.
    huge[1] = 0xFF;
    huge[2] = 0xFF;
    CKSoundDictionary dictionary;
    EXPECT_EQ(dictionary.Load(Read(huge), eSerializationLevel), 0);
    EXPECT_EQ(dictionary.m_u32WaveCount, 0u);
}

TEST_F(CSoundLoadTest, TheTableOfSoundObjectsTakesSoundsOnly)
{
    CKSound a, b;
    CKSoundDictionary notASound;
    // The dictionary is in the table too, so its reference resolves and the refusal comes from its
    // class, not from an unknown object.
    Table({&a, &b, &notASound});
    struct Case
    {
        std::vector<IKSerializable*> m_Sounds;
        int m_iResult;
    };
    // A null entry between two sounds is accepted and an empty table is valid. A single object of
    // another class makes the whole table fail.
    Case const cases[] = {{{&a, nullptr, &b}, 1}, {{}, 1}, {{&a, &notASound}, 0}};
    for (Case const& c : cases)
    {
        CKSoundDictionaryID table;
        IKFile* pFile = Read(Written([&](IKFile* f) { return ksl::WriteTestSoundDictionaryID(f, c.m_Sounds, 77); }));
        ASSERT_EQ(table.Load(pFile, eSerializationLevel), c.m_iResult);
        if (c.m_iResult != 1)
        {
            // The sound read before the wrong object is not kept either.
            EXPECT_EQ(table.m_u32Count, 0u);
            continue;
        }
        EXPECT_EQ(Marker(pFile), 0xC0FFEEu);
        EXPECT_EQ(table.m_u32Extra, 77u);
        ASSERT_EQ(table.m_u32Count, c.m_Sounds.size());
        // An empty table allocates no array, so the pointer is null exactly when the count is 0.
        EXPECT_EQ(table.m_ppSounds == nullptr, c.m_Sounds.empty());
        for (uint32_t i = 0; i < table.m_u32Count; ++i)
        {
            EXPECT_EQ(table.GetKSound(i), c.m_Sounds[i]);
        }
    }
}

// Each listener branch, with two output effects, three stream entries and
// the managed sounds.
TEST_F(CSoundLoadTest, TheModuleRecordReadsEachListenerBranch)
{
    CKSoundDictionary d0, d2;
    CKSoundDictionaryID objects;
    CKSound s0, s1;
    CSGLeaf leafA, leafB;
    Table({&d0, &d2, &objects, &s0, &s1, &leafA, &leafB});
    struct Case
    {
        uint8_t m_u8Position, m_u8Orientation;
        CSGLeaf* m_pPosition;
        CSGLeaf* m_pOrientation;
    };
    // The flags choose between camera (1) and object (0). With the flag 0 and no object, the
    // position has a fixed point in its record, while the orientation has nothing more.
    Case const cases[] = {{1, 1, nullptr, nullptr},
                          {0, 0, &leafA, &leafB},
                          {0, 0, nullptr, nullptr},
                          {0, 1, nullptr, nullptr},
                          {1, 0, nullptr, &leafB}};
    for (Case const& c : cases)
    {
        ksl::SModuleData data;
        // The null in the middle has to keep its place, since a dictionary is found by its
        // sector's index.
        data.m_Dictionaries = {&d0, nullptr, &d2};
        data.m_pSoundObjects = &objects;
        data.m_Listener.m_u8PositionCamera = c.m_u8Position;
        data.m_Listener.m_u8OrientationCamera = c.m_u8Orientation;
        data.m_Listener.m_pPosition = c.m_pPosition;
        data.m_Listener.m_pOrientation = c.m_pOrientation;
        data.m_Managed = {&s0, &s1};
        IKFile* pFile = Read(Written([&](IKFile* f) { return ksl::WriteTestSoundModule(f, data); }));
        // The same module loads all five records in turn, so each case also shows that the values
        // of the one before are replaced.
        CKSoundManager& sound = m_S.m_Sound;
        ASSERT_EQ(sound.Load(pFile, eSerializationLevel), 1);
        EXPECT_EQ(Marker(pFile), 0xC0FFEEu);
        ASSERT_EQ(sound.m_u32DictionaryCount, 3u);
        EXPECT_EQ(sound.m_ppDictionaries[0], &d0);
        EXPECT_EQ(sound.m_ppDictionaries[1], nullptr);
        EXPECT_EQ(sound.m_ppDictionaries[2], &d2);
        EXPECT_EQ(sound.m_pSoundObjects, &objects);
        CKListener const& l = *sound.GetListener();
        EXPECT_EQ(l.m_bPositionFollowsCamera, c.m_u8Position != 0);
        EXPECT_EQ(l.m_bOrientationFollowsCamera, c.m_u8Orientation != 0);
        EXPECT_EQ(l.m_pPositionObject, c.m_pPosition);
        EXPECT_EQ(l.m_pOrientationObject, c.m_pOrientation);
        // Only this branch has a fixed position in its record, so it is not compared in the
        // others.
        if (!c.m_u8Position && !c.m_pPosition)
        {
            EXPECT_EQ(l.m_vFixedPosition, CVector3(4, 5, 6));
        }
        EXPECT_EQ(l.m_fDopplerScale, 1.0f);
        EXPECT_EQ(l.m_fRolloffFactor, 2.0f);
        EXPECT_EQ(l.m_fThird, 3.0f);
        ASSERT_EQ(sound.m_pOutput->m_u32EffectCount, 2u);
        // The last value of the last effect: a wrong effect size or count would shift it.
        EXPECT_EQ(sound.m_pOutput->m_pEffects[1].m_au32Values[11], 111u);
        CKSoundStreamManager* pStreams = sound.GetStreamManager();
        ASSERT_EQ(pStreams->m_u32TableCount, 3u);
        EXPECT_STREQ(pStreams->GetTableName(1), "music_b");
        EXPECT_EQ(pStreams->GetStreamLength(2), 30.0f);
        // Index 3 is the first beyond the three entries: a length of 0 and an empty name, not a
        // failure.
        EXPECT_EQ(pStreams->GetStreamLength(3), 0.0f);
        EXPECT_STREQ(pStreams->GetTableName(3), "");
        EXPECT_EQ(sound.m_u32LevelValue, 9u);
        ASSERT_EQ(sound.m_u32ManagedCount, 2u);
        EXPECT_EQ(sound.m_ppManaged[1], &s1);
        EXPECT_EQ(sound.m_u32WaitingCapacity, 100u);
        // Saving writes its own fields and the listener's, no output or stream record.
        SoundBytes saved = Written([&](IKFile* f) { return sound.Save(f, eSerializationLevel) == 1; });
        // Two flag bytes, the parts the branches add, and three floats. With a leaf for both, this
        // is 2 + (1 + 4) + (1 + 4) + 12 = 24 bytes; with neither camera nor leaf, the fixed
        // position makes it 2 + 1 + (1 + 12) + 12 = 28.
        size_t const uListener = 2 + (c.m_u8Orientation ? 0 : 1 + (c.m_pOrientation ? 4 : 0)) +
                                 (c.m_u8Position ? 0 : 1 + (c.m_pPosition ? 4 : 12)) + 12;
        // A null dictionary still takes 4 bytes, hence 3 * 4. The total includes the 4-byte marker
        // that Written adds: with 24 bytes of listener it is 64.
        EXPECT_EQ(saved.size(), 4 + 3 * 4 + 4 + uListener + 4 + 4 + 2 * 4 + 4u);
    }
    // The module belongs to the fixture and outlives the local dictionaries and sounds it points
    // at, so it has to let go of them here.
    m_S.m_Sound.Destroy();
    EXPECT_EQ(m_S.m_Sound.m_u32DictionaryCount, 0u);
    EXPECT_EQ(m_S.m_Sound.m_u32ManagedCount, 0u);
}

TEST_F(CSoundLoadTest, AModuleRecordWithAWrongKindOrAShortFileLeavesNothing)
{
    CKSoundDictionary d0;
    CKSoundDictionaryID objects;
    CKSound s0;
    Table({&d0, &objects, &s0});
    struct Case
    {
        char const* m_szWhat;
        ksl::SModuleData m_Data;
    };
    ksl::SModuleData good;
    good.m_Dictionaries = {&d0};
    good.m_pSoundObjects = &objects;
    good.m_Managed = {&s0};
    // Every case starts as a copy of the good record and gets one wrong object, so a failure can
    // be traced to that one reference.
    std::vector<Case> cases(4, Case{"", good});
    cases[0] = {"a sound as a dictionary", good};
    cases[0].m_Data.m_Dictionaries = {&s0};
    cases[1] = {"a dictionary as the table", good};
    cases[1].m_Data.m_pSoundObjects = &d0;
    cases[2] = {"a dictionary as a managed sound", good};
    cases[2].m_Data.m_Managed = {&d0};
    cases[3] = {"a sound as the listener's leaf", good};
    cases[3].m_Data.m_Listener.m_pPosition = &s0;
    for (Case const& c : cases)
    {
        EXPECT_EQ(m_S.m_Sound.Load(Read(Written([&](IKFile* f) { return ksl::WriteTestSoundModule(f, c.m_Data); })),
                                   eSerializationLevel),
                  0)
            << c.m_szWhat;
        // In the last cases the dictionary was read correctly before the wrong reference came, yet
        // it must not remain.
        EXPECT_EQ(m_S.m_Sound.m_u32DictionaryCount, 0u) << c.m_szWhat;
        EXPECT_EQ(m_S.m_Sound.m_u32ManagedCount, 0u) << c.m_szWhat;
    }
    SoundBytes bytes = Written([&](IKFile* f) { return ksl::WriteTestSoundModule(f, good); });
    // With the marker left on, one of the prefixes would be the complete record and would load.
    bytes.resize(bytes.size() - 4);  // the marker
    // Tries every cut from one byte to one short of the whole record, so the file ends once inside
    // or before each field.
    for (size_t uLength = 1; uLength < bytes.size(); ++uLength)  // no bytes at all open no file
    {
        SoundBytes prefix(bytes.begin(), bytes.begin() + long(uLength));
        EXPECT_EQ(m_S.m_Sound.Load(Read(prefix), eSerializationLevel), 0) << uLength;
        // The effects belong to the output object, which has to be emptied as well when a later
        // part of the record fails.
        EXPECT_EQ(m_S.m_Sound.m_pOutput->m_u32EffectCount, 0u) << uLength;
    }
}

TEST(CKStreamSpeechParamLoad, ACountOfZeroKeepsTheValuesHeld)
{
    CKStreamSpeechParam param;
    CKTestMemFile first;
    ASSERT_TRUE(ksl::WriteTestSpeechParam(&first, 5, {1.0f, 0.0f, 2.5f}));
    // Writing left the position at the end; reading has to start from the front.
    first.m_uPosition = 0;
    ASSERT_EQ(param.Load(&first, eSerializationLevelTexts), 1);
    CKTestMemFile second;
    ASSERT_TRUE(ksl::WriteTestSpeechParam(&second, 8, {}, 9));
    second.m_uPosition = 0;
    ASSERT_EQ(param.Load(&second, eSerializationLevelTexts), 1);
    // The single value and the byte come from the second record, while the count of 3 and its
    // values are still those of the first, because a count of 0 replaces no values.
    EXPECT_EQ(param.m_u32Value, 8u);
    EXPECT_EQ(param.m_u8Byte, 9);
    EXPECT_EQ(param.m_u8Count, 3);
    EXPECT_EQ(param.GetValue(2), 2.5f);
    EXPECT_EQ(param.GetValue(3), 0.0f) << "beyond the count";
    // Made from a copy of the bytes, so its position starts at 0 and would move if anything were
    // read.
    CKTestMemFile other(first.m_Bytes);
    EXPECT_EQ(param.Load(&other, eSerializationLevel), 1);
    EXPECT_EQ(other.m_uPosition, 0u) << "other types read nothing";
    CKTestMemFile cut(std::vector<unsigned char>(first.m_Bytes.begin(), first.m_Bytes.end() - 1));
    EXPECT_EQ(param.Load(&cut, eSerializationLevelTexts), 0);
    // The cut record carries the value 5. Still finding 8 shows that a failed read does not store
    // the fields it had already read.
    EXPECT_EQ(param.m_u32Value, 8u);
}
}  // namespace
