// Level 0's game-engine sound objects, written by the sound module's record
// writers: the module's block, the common part's waves, the level's table of
// sounds, the hooks' sound dictionaries and the sounds.
#include "tools/qContentMake/qContentSounds.h"

#include <deque>
#include <string>

#include "K/KCore/KTestClasses.h"
#include "K/KModules/KSL/CKSound.h"
#include "K/KModules/KSL/CKSoundDictionary.h"
#include "K/KModules/KSL/KTestSound.h"
#include "tools/qContentMake/qContentWorld.h"

struct qContentSounds::CLevelSounds::SObjects
{
    // Names the loaded sound module's block.
    TKTestClass<0, 3, IKSerializable> m_Module;
    CKSoundDictionary m_Waves;       // the common part's
    CKSoundDictionaryID m_Table;     // the level's table of every sound
    std::vector<ksl::SWaveData> m_vWaves;
    // Deques keep each object where it is while more are added: the level
    // names them by address.
    std::deque<CKSoundDictionaryID> m_Dictionaries;
    std::deque<CKSound> m_Sounds;
    std::vector<SSound> m_vSounds;               // the sounds' data, in m_Sounds' order
    std::vector<std::vector<IKSerializable*>> m_vMembers;  // each dictionary's sounds
};

qContentSounds::CLevelSounds::CLevelSounds() : m_pObjects(std::make_unique<SObjects>()) {}

qContentSounds::CLevelSounds::~CLevelSounds() = default;

uint32_t qContentSounds::CLevelSounds::AddWave(char const* a_szPath, float a_fSeconds)
{
    // As the data names them: a folder of the sounds' tree with back slashes.
    std::string sName = std::string("Data\\") + a_szPath;
    for (char& c : sName)
        c = c == '/' ? '\\' : c;
    ksl::SWaveData wave;
    wave.m_fDuration = a_fSeconds;
    wave.m_sName = sName;
    m_pObjects->m_vWaves.push_back(wave);
    return uint32_t(m_pObjects->m_vWaves.size() - 1);
}

IKSerializable* qContentSounds::CLevelSounds::AddDictionary(std::vector<SSound> const& a_vSounds)
{
    SObjects& o = *m_pObjects;
    std::vector<IKSerializable*> vMembers;
    for (SSound const& s : a_vSounds)
    {
        o.m_vSounds.push_back(s);
        vMembers.push_back(&o.m_Sounds.emplace_back());
    }
    o.m_vMembers.push_back(vMembers);
    return &o.m_Dictionaries.emplace_back();
}

void qContentSounds::CLevelSounds::AddTo(std::vector<kwn::SLevelClass>& a_rClasses) const
{
    SObjects& o = *m_pObjects;
    if (o.m_vWaves.empty())
        return;
    using qContentWorld::LevelClass;
    // Mode 0: the loader hands the block to the loaded sound module. Its
    // listener follows the camera; no output effects, streams or managed sounds.
    ksl::SModuleData module;
    module.m_Dictionaries = {&o.m_Waves};
    module.m_pSoundObjects = &o.m_Table;
    module.m_Listener.m_u8PositionCamera = 1;
    module.m_Listener.m_u8OrientationCamera = 1;
    module.m_u32Effects = 0;
    module.m_Streams.clear();
    module.m_u32LevelValue = 0;
    LevelClass(a_rClasses, 0, 3, 0).m_Level.push_back({&o.m_Module, [module](IKFile* f) {
        return ksl::WriteTestSoundModule(f, module);
    }});
    std::vector<ksl::SWaveData> const vWaves = o.m_vWaves;
    LevelClass(a_rClasses, CKSoundDictionary::c_uClassType, CKSoundDictionary::c_uClassID)
        .m_Level.push_back({&o.m_Waves, [vWaves](IKFile* f) { return ksl::WriteTestSoundDictionary(f, vWaves); }});
    std::vector<IKSerializable*> vAll;
    for (CKSound& s : o.m_Sounds)
        vAll.push_back(&s);
    kwn::SLevelClass& tables = LevelClass(a_rClasses, CKSoundDictionaryID::c_uClassType, CKSoundDictionaryID::c_uClassID);
    tables.m_Level.push_back({&o.m_Table, [vAll](IKFile* f) { return ksl::WriteTestSoundDictionaryID(f, vAll, 0); }});
    for (size_t d = 0; d < o.m_Dictionaries.size(); ++d)
    {
        std::vector<IKSerializable*> const vMembers = o.m_vMembers[d];
        tables.m_Level.push_back({&o.m_Dictionaries[d], [vMembers](IKFile* f) {
            return ksl::WriteTestSoundDictionaryID(f, vMembers, 0);
        }});
    }
    kwn::SLevelClass& sounds = LevelClass(a_rClasses, CKSound::c_uClassType, CKSound::c_uClassID);
    for (size_t i = 0; i < o.m_Sounds.size(); ++i)
    {
        SSound const& s = o.m_vSounds[i];
        ksl::SSoundData data;
        data.m_u32Id = s.m_u32Wave;  // top byte 0: the common part's dictionary
        data.m_afVolumePitchPan[0] = s.m_fVolume;
        data.m_afVolumePitchPan[1] = 1.0f;
        data.m_afVolumePitchPan[2] = 0.0f;
        data.m_u32Flags = s.m_u32Flags;
        for (unsigned k = 0; k < 3; ++k)
            data.m_afPosition[k] = s.m_afPosition[k];
        data.m_afDistancesPause[0] = s.m_fDistanceMin;
        data.m_afDistancesPause[1] = s.m_fDistanceMax;
        data.m_afDistancesPause[2] = 0.0f;
        data.m_u32Sector = s.m_u32Sector;
        sounds.m_Level.push_back({&o.m_Sounds[i], [data](IKFile* f) { return ksl::WriteTestSound(f, data); }});
    }
}
