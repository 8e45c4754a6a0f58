// Test help of the bumper: its component's record written field by field as
// Load reads it. Tests only.
#pragma once

#include <cstdint>
#include <vector>

#include "Commun/K/KMeca/Bumper/CKHkBumper.h"
#include "Commun/K/KMeca/KTestMeca.h"

namespace kmeca
{
using SKeys = std::vector<CKBumperCpnt::SKey>;

// The component's record: effect, sounds (type 0), four curves (keys for type 0), the values.
inline bool WriteBumperCpnt(IKFile* a_pFile, ESerializationType a_eType, std::vector<SKeys> const& a_Curves,
                            std::vector<uint32_t> const& a_Counts = {})
{
    bool bOk = KWriteReference(a_pFile, nullptr);
    if (a_eType == eSerializationLevel)
    {
        bOk = bOk && KWriteReference(a_pFile, nullptr);
    }
    for (size_t u = 0; u < a_Curves.size(); ++u)
    {
        uint32_t const u32Count = u < a_Counts.size() ? a_Counts[u] : uint32_t(a_Curves[u].size());
        bOk = bOk && PutValue(a_pFile, u32Count);
        for (CKBumperCpnt::SKey const& k : a_eType == eSerializationLevel ? a_Curves[u] : SKeys())
        {
            bOk = bOk && PutValue(a_pFile, k);
        }
    }
    return bOk && PutValue(a_pFile, uint8_t(0)) && PutValue(a_pFile, uint32_t(1)) && PutValue(a_pFile, 0.0f) &&
           PutValue(a_pFile, 4.0f) && PutValue(a_pFile, 0.0f);
}
}  // namespace kmeca
