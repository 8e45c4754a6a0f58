// Fuzz target of the local store's two files: any bytes read as "store.ini"
// and, when that holds, the same bytes read as "state.ini" against it.
#include "Platform/Store/PfStore.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* a_pData, size_t a_uSize)
{
    const std::string sText(reinterpret_cast<const char*>(a_pData), a_uSize);
    Pf::LocalStoreConfig oConfig;
    std::string sError;
    std::map<std::string, int32_t> mStats;
    if (Pf::ParseLocalStoreConfig(sText, oConfig, sError))
        Pf::ParseLocalStoreState(sText, oConfig, mStats, sError);
    // A known list, so achieved and statistics sections reach their checks.
    Pf::LocalStoreConfig oKnown;
    oKnown.m_vAchievements.resize(2);
    oKnown.m_vAchievements[0].m_sApiName = "ENTER_VENICE";
    oKnown.m_vAchievements[1].m_sApiName = "KILL_STAT_ONE";
    oKnown.m_vAchievements[1].m_sStat = "KILL_STAT";
    oKnown.m_vAchievements[1].m_iThreshold = 12;
    Pf::ParseLocalStoreState(sText, oKnown, mStats, sError);
    return 0;
}
