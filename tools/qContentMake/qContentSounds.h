// Level 0's game-engine sounds: the sound module's level block (0, 3), over
// one wave dictionary of the level's common part (9, 3) naming the waves of
// "KAudio" that builders add, the level's table of sound objects (9, 4), the
// sound dictionaries (9, 4) that name sounds for a hook, and the sounds
// (12, 171) themselves. Builders add waves and dictionaries; the world's
// level writer takes all of them in.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "K/KCore/KTestKwn.h"

class IKSerializable;

namespace qContentSounds
{
// One sound of a dictionary: a wave of the common part, heard at a place
// within its distances; m_u32Sector is the sector whose loading binds its wave.
struct SSound
{
    uint32_t m_u32Wave = 0;
    float m_fVolume = 1.0f;
    uint32_t m_u32Flags = 0;
    float m_afPosition[3] = {0.0f, 0.0f, 0.0f};
    float m_fDistanceMin = 5.0f;
    float m_fDistanceMax = 40.0f;
    uint32_t m_u32Sector = 0;
};

class CLevelSounds
{
public:
    CLevelSounds();
    ~CLevelSounds();
    CLevelSounds(CLevelSounds const&) = delete;
    CLevelSounds& operator=(CLevelSounds const&) = delete;

    // A wave of "KAudio" by its path there ("Sons/Hit.wav"), lasting
    // a_fSeconds; answers its index in the common part's dictionary.
    uint32_t AddWave(char const* a_szPath, float a_fSeconds);
    // A dictionary of new sounds, in this order, living as long as this.
    IKSerializable* AddDictionary(std::vector<SSound> const& a_vSounds);
    // The module's block and every object above; nothing without a wave.
    void AddTo(std::vector<kwn::SLevelClass>& a_rClasses) const;

private:
    struct SObjects;
    std::unique_ptr<SObjects> m_pObjects;
};
}  // namespace qContentSounds
