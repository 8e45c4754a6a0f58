// One wave of a sound dictionary: duration, sample rate and the name by which
// the host finds its audio. Lives inside its dictionary's array.
#pragma once

#include <cstdint>

#include "K/KCore/IKBaseClass.h"

class IKFile;

class CKWave
{
public:
    static constexpr int c_iNameSize = 1024;  // names are cut at 1023 characters

    CKWave() = default;
    CKWave(CKWave const&) = delete;
    CKWave& operator=(CKWave const&) = delete;
    virtual ~CKWave();

    // Type 0: f32 duration, u16 rate, the name as a file string. Then, for any
    // type, the host binds the wave. 0, nothing bound, when the file ends first.
    int Load(IKFile* a_pFile, ESerializationType a_eType);
    int Save(IKFile*, ESerializationType) { return 1; }

    char const* GetName() const { return m_pName ? m_pName : ""; }
    float GetDuration() const { return m_fDuration; }
    uint16_t GetRate() const { return m_u16Rate; }
    void SetName(char const* a_szName);  // cut at 1023 characters

    float m_fDuration = 0.0f;
    uint16_t m_u16Rate = 0;

private:
    // Kept at the name's own length: a dictionary's waves may be many and
    // their names short, so a fixed 1 KiB per wave would dwarf the file.
    char* m_pName = nullptr;
};
