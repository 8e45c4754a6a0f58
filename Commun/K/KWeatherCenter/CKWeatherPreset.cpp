// A weather preset's record and copy.
#include "Commun/K/KWeatherCenter/CKWeatherPreset.h"

#include <cmath>
#include <cstring>

#include "K/KCore/IKFile.h"

// Copies a preset's look and reads its level record. The copy keeps the target's own scroll
// speeds, and the load takes fields in file order, layer colour before sky colour, answering 1 for
// success and 0 for failure.
CKWeatherPreset& CKWeatherPreset::operator=(CKWeatherPreset const& a_Other)
{
    m_CloudsPreset = a_Other.m_CloudsPreset;
    m_SkyColor = a_Other.m_SkyColor;
    m_SkyLayerColor = a_Other.m_SkyLayerColor;
    m_u8Flags = a_Other.m_u8Flags;
    return *this;
}

int CKWeatherPreset::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    static_assert(sizeof(SCloudsWeatherPreset) == 32 + 12 + 8, "the clouds are read in three parts");
    uint8_t au8Clouds[sizeof(SCloudsWeatherPreset)];
    if (!KFileReadExact(a_pFile, au8Clouds, 32) || !KFileReadExact(a_pFile, au8Clouds + 32, 12) ||
        !KFileReadExact(a_pFile, au8Clouds + 44, 8) || !KFileReadExact(a_pFile, &m_SkyLayerColor, 4) ||
        !KFileReadExact(a_pFile, &m_SkyColor, 4) || !KFileReadExact(a_pFile, &m_u8Flags, 1) ||
        !KFileReadExact(a_pFile, &m_fScrollU, 4) || !KFileReadExact(a_pFile, &m_fScrollV, 4))
    {
        return 0;
    }
    // The clouds are replaced only once every read has succeeded; the colours, flags and speeds
    // are read straight into the members, so a failed load can leave those partly changed.
    std::memcpy(&m_CloudsPreset, au8Clouds, sizeof au8Clouds);
    // A speed that is not a number would leave the sky layer's texture matrix unusable for good.
    return std::isfinite(m_fScrollU) && std::isfinite(m_fScrollV) ? 1 : 0;
}
