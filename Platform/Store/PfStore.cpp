#include "Platform/Store/PfStore.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>
#include <set>
#include <sstream>
#include <unistd.h>
#include <utility>

namespace Pf
{
    namespace
    {
        // The static lives inside the function, so it is built on first use, even when that
        // happens during another file's static initialisation. It starts with a plain IStore and
        // SetStore refills it, so Store() has an object to dereference.
        std::unique_ptr<IStore>& _StoreSlot()
        {
            static std::unique_ptr<IStore> s_pStore = std::make_unique<IStore>();
            return s_pStore;
        }

        // A carriage return is stripped only at the end, which makes files with CRLF line ends
        // read like those with LF. For example "\tuser = Ann \r" becomes "user = Ann".
        std::string _Trim(const std::string& a_rs)
        {
            size_t uBegin = 0, uEnd = a_rs.size();
            while (uBegin < uEnd && (a_rs[uBegin] == ' ' || a_rs[uBegin] == '\t'))
                ++uBegin;
            // Stopping at uBegin gives an all-blank text a length of zero instead of letting the
            // subtraction below wrap.
            while (uEnd > uBegin && (a_rs[uEnd - 1] == ' ' || a_rs[uEnd - 1] == '\t' || a_rs[uEnd - 1] == '\r'))
                --uEnd;
            return a_rs.substr(uBegin, uEnd - uBegin);
        }

        // The whole text has to be the number: from_chars takes no leading blank or plus sign, and
        // a minus only for signed types. "12x" fails because parsing stops before the end, yet
        // a_rt is already 12 by then, so callers must not use the target after a failure. A value
        // too large for T also fails.
        template <class T>
        bool _ParseNumber(const std::string& a_rs, T& a_rt)
        {
            const char* const pEnd = a_rs.data() + a_rs.size();
            const auto oResult = std::from_chars(a_rs.data(), pEnd, a_rt);
            return !a_rs.empty() && oResult.ec == std::errc() && oResult.ptr == pEnd;
        }

        bool _ParseFlag(const std::string& a_rs, bool& a_rb)
        {
            if (a_rs != "0" && a_rs != "1")
                return false;
            a_rb = a_rs == "1";
            return true;
        }

        // a_rbMissing is set when the file does not open, and stays false when it opened but
        // reading failed. Init depends on the difference, since it accepts an absent state.ini but
        // not an unreadable one.
        bool _ReadFile(const std::string& a_rsPath, std::string& a_rsText, bool& a_rbMissing)
        {
            std::ifstream oFile(a_rsPath, std::ios::binary);
            a_rbMissing = !oFile;
            if (!oFile)
                return false;
            std::ostringstream oText;
            oText << oFile.rdbuf();
            a_rsText = oText.str();
            // For an empty file the insertion above sets the fail bit of oText, not of oFile, so
            // an empty file counts as read.
            return !oFile.bad();
        }

        // Writes beside the target and renames over it, so a failed write
        // leaves the previous file whole.
        bool _ReplaceFile(const std::string& a_rsPath, const std::string& a_rsText)
        {
            // The temporary file is in the same folder as the target, so the rename stays within
            // one file system and can replace the target in a single step.
            const std::string sTemp = a_rsPath + ".tmp";
            FILE* pFile = std::fopen(sTemp.c_str(), "wb");
            if (!pFile)
                return false;
            // In this chain the call stands before "&& bOk", so that flush, sync and above all
            // close still run after an earlier failure.
            bool bOk = std::fwrite(a_rsText.data(), 1, a_rsText.size(), pFile) == a_rsText.size();
            bOk = std::fflush(pFile) == 0 && bOk;
            // The data has to be on disk before the rename; otherwise a crash could leave the
            // target's name on incomplete content.
            bOk = fsync(fileno(pFile)) == 0 && bOk;
            bOk = std::fclose(pFile) == 0 && bOk;
            if (bOk && std::rename(sTemp.c_str(), a_rsPath.c_str()) == 0)
                return true;
            std::remove(sTemp.c_str());
            return false;
        }
    }

    // The reference is to the object installed at this moment. After SetStore it refers to the old
    // store, which lives only as long as the pointer SetStore returned.
    IStore& Store() { return *_StoreSlot(); }

    // Ownership of the previous store passes to the caller, who can put it back later with a
    // second call. A null argument installs a plain IStore, so the slot is not left empty. Neither
    // Init nor Shutdown is called on either store.
    std::unique_ptr<IStore> SetStore(std::unique_ptr<IStore> a_pStore)
    {
        std::unique_ptr<IStore> pOld = std::move(_StoreSlot());
        _StoreSlot() = a_pStore ? std::move(a_pStore) : std::make_unique<IStore>();
        return pOld;
    }

    // Null means the key is absent, while a key without a value gives a pointer to an empty
    // string. The match is case-sensitive, and the pointer holds only until m_vEntries changes.
    const std::string* IniSection::Find(const std::string& a_rsKey) const
    {
        for (const auto& rEntry : m_vEntries)
            if (rEntry.first == a_rsKey)
                return &rEntry.second;
        return nullptr;
    }

    // Goes through the text line by line, adding keys to the section opened last. On failure the
    // sections are emptied and a_rsError holds the line number and the reason; on success the
    // error is emptied. An empty text is valid and gives no sections.
    bool ParseIni(const std::string& a_rsText, std::vector<IniSection>& a_rvSections, std::string& a_rsError)
    {
        a_rvSections.clear();
        std::set<std::string> oSectionNames;
        size_t uStart = 0;
        unsigned int uLine = 0;
        // Returns false so that a failing check can report and leave in one statement. uLine is
        // captured by reference and so is the line being parsed, counted from 1.
        auto Fail = [&](const char* a_szReason) {
            a_rsError = "line " + std::to_string(uLine) + ": " + a_szReason;
            a_rvSections.clear();
            return false;
        };
        while (uStart <= a_rsText.size())
        {
            size_t uEnd = a_rsText.find('\n', uStart);
            // The last line may lack its newline. For "a=b" uEnd becomes 3 and uStart 4, which is
            // past the size and ends the loop.
            if (uEnd == std::string::npos)
                uEnd = a_rsText.size();
            ++uLine;
            const std::string sLine = _Trim(a_rsText.substr(uStart, uEnd - uStart));
            uStart = uEnd + 1;
            // Comments take a whole line. A ';' or '#' further along belongs to the value.
            if (sLine.empty() || sLine[0] == ';' || sLine[0] == '#')
                continue;
            if (sLine.find('\0') != std::string::npos)
                return Fail("a zero byte");
            if (sLine[0] == '[')
            {
                // A lone "[" is refused here too, so the line has at least two characters when
                // size() - 2 is computed below.
                if (sLine.back() != ']')
                    return Fail("a section header without ']'");
                IniSection oSection;
                oSection.m_sName = _Trim(sLine.substr(1, sLine.size() - 2));
                if (oSection.m_sName.empty())
                    return Fail("an empty section name");
                // Achievement sections repeat by design; they are told apart by their keys.
                if (oSection.m_sName != "achievement" && !oSectionNames.insert(oSection.m_sName).second)
                    return Fail("a repeated section");
                a_rvSections.push_back(std::move(oSection));
                continue;
            }
            // The first '=' separates key from value, so a value may contain more of them:
            // "desc=a=b" gives the key "desc" and the value "a=b".
            const size_t uEqual = sLine.find('=');
            if (uEqual == std::string::npos)
                return Fail("neither a section nor key=value");
            if (a_rvSections.empty())
                return Fail("a key before any section");
            std::string sKey = _Trim(sLine.substr(0, uEqual));
            if (sKey.empty())
                return Fail("an empty key");
            // Keys need to be unique only within their section, which is why each achievement
            // section can have its own "api".
            if (a_rvSections.back().Find(sKey))
                return Fail("a repeated key");
            a_rvSections.back().m_vEntries.emplace_back(std::move(sKey), _Trim(sLine.substr(uEqual + 1)));
        }
        a_rsError.clear();
        return true;
    }

    // Everything is collected in a local configuration that is moved to a_roConfig at the very
    // end, so the caller's object is untouched when any check fails. Unknown sections and keys are
    // errors, which catches misspelt names.
    bool ParseLocalStoreConfig(const std::string& a_rsText, LocalStoreConfig& a_roConfig, std::string& a_rsError)
    {
        std::vector<IniSection> vSections;
        if (!ParseIni(a_rsText, vSections, a_rsError))
            return false;
        LocalStoreConfig oConfig;
        bool bStore = false;
        std::set<std::string> oApiNames;
        for (const IniSection& rSection : vSections)
        {
            auto Fail = [&](const std::string& a_rsReason) {
                a_rsError = "[" + rSection.m_sName + "] " + a_rsReason;
                return false;
            };
            if (rSection.m_sName == "store")
            {
                bStore = true;
                bool bAppId = false;
                for (const auto& [rsKey, rsValue] : rSection.m_vEntries)
                {
                    if (rsKey == "user")
                        oConfig.m_sUser = rsValue;
                    else if (rsKey == "userid")
                    {
                        if (!_ParseNumber(rsValue, oConfig.m_u64UserId))
                            return Fail("userid is not a number");
                    }
                    else if (rsKey == "appid")
                    {
                        if (!_ParseNumber(rsValue, oConfig.m_uAppId) || oConfig.m_uAppId == 0)
                            return Fail("appid is not a positive number");
                        bAppId = true;
                    }
                    else if (rsKey == "language")
                        oConfig.m_sLanguage = rsValue;
                    else if (rsKey == "country")
                    {
                        if (rsValue.size() != 2)
                            return Fail("country is not two letters");
                        oConfig.m_sCountry = rsValue;
                    }
                    else
                        return Fail("unknown key " + rsKey);
                }
                // Required keys are checked after the loop because they may come in any order. The
                // other keys of this section may be left out and then keep the defaults of
                // LocalStoreConfig.
                if (!bAppId)
                    return Fail("no appid");
                if (oConfig.m_sUser.empty())
                    return Fail("no user");
            }
            else if (rSection.m_sName == "achievement")
            {
                LocalStoreAchievement oAchievement;
                bool bThreshold = false;
                for (const auto& [rsKey, rsValue] : rSection.m_vEntries)
                {
                    if (rsKey == "api")
                        oAchievement.m_sApiName = rsValue;
                    else if (rsKey == "name")
                        oAchievement.m_sDisplayName = rsValue;
                    else if (rsKey == "desc")
                        oAchievement.m_sDescription = rsValue;
                    else if (rsKey == "hidden")
                    {
                        if (!_ParseFlag(rsValue, oAchievement.m_bHidden))
                            return Fail("hidden is not 0 or 1");
                    }
                    else if (rsKey == "stat")
                        oAchievement.m_sStat = rsValue;
                    else if (rsKey == "threshold")
                    {
                        // Zero is refused as well: SetStat unlocks at value >= threshold, so a
                        // threshold of 0 would be met by a statistic set to 0.
                        if (!_ParseNumber(rsValue, oAchievement.m_iThreshold) || oAchievement.m_iThreshold <= 0)
                            return Fail("threshold is not a positive number");
                        bThreshold = true;
                    }
                    else if (rsKey == "fail")
                    {
                        if (!_ParseFlag(rsValue, oAchievement.m_bFail))
                            return Fail("fail is not 0 or 1");
                    }
                    else
                        return Fail("unknown key " + rsKey);
                }
                if (oAchievement.m_sApiName.empty())
                    return Fail("no api name");
                // The api name identifies an achievement in _Find and is its key in state.ini, so
                // two with the same name could not be told apart.
                if (!oApiNames.insert(oAchievement.m_sApiName).second)
                    return Fail("repeated api name " + oAchievement.m_sApiName);
                // Fails when exactly one of the two was given. With neither, this compares true
                // with true and passes; with only a stat, it compares false with true and fails.
                // An empty "stat=" counts as not given.
                if (oAchievement.m_sStat.empty() != !bThreshold)
                    return Fail("stat and threshold go together");
                oConfig.m_vAchievements.push_back(std::move(oAchievement));
            }
            else
                return Fail("unknown section");
        }
        // The [store] section may stand before or after the achievements, so its absence is known
        // only now.
        if (!bStore)
        {
            a_rsError = "no [store] section";
            return false;
        }
        a_roConfig = std::move(oConfig);
        a_rsError.clear();
        return true;
    }

    // Needs the configuration already parsed, because names in the state are checked against it.
    // The achieved flags and a_rmStats are changed only after the whole text has passed, so a
    // failure leaves both as they were. Either section may be absent.
    bool ParseLocalStoreState(const std::string& a_rsText, LocalStoreConfig& a_roConfig,
                              std::map<std::string, int32_t>& a_rmStats, std::string& a_rsError)
    {
        std::vector<IniSection> vSections;
        if (!ParseIni(a_rsText, vSections, a_rsError))
            return false;
        // Several achievements may share one statistic; the set folds them into one name.
        std::set<std::string> oStatNames;
        for (const LocalStoreAchievement& r : a_roConfig.m_vAchievements)
            if (!r.m_sStat.empty())
                oStatNames.insert(r.m_sStat);
        std::set<std::string> oAchieved;
        std::map<std::string, int32_t> mStats;
        for (const IniSection& rSection : vSections)
        {
            const bool bAchieved = rSection.m_sName == "achieved";
            if (!bAchieved && rSection.m_sName != "stats")
            {
                a_rsError = "unknown section [" + rSection.m_sName + "]";
                return false;
            }
            for (const auto& [rsKey, rsValue] : rSection.m_vEntries)
            {
                if (bAchieved)
                {
                    bool bKnown = false;
                    for (const LocalStoreAchievement& r : a_roConfig.m_vAchievements)
                        bKnown = bKnown || r.m_sApiName == rsKey;
                    // An achievement not yet earned is expressed by leaving it out, as StoreStats
                    // does, so "0" is an error and not a way to say no.
                    if (!bKnown || rsValue != "1")
                    {
                        a_rsError = "[achieved] " + rsKey + " is not a known achievement set to 1";
                        return false;
                    }
                    oAchieved.insert(rsKey);
                }
                else
                {
                    int32_t iValue = 0;
                    if (!oStatNames.count(rsKey) || !_ParseNumber(rsValue, iValue))
                    {
                        a_rsError = "[stats] " + rsKey + " is not a known statistic with a number";
                        return false;
                    }
                    mStats[rsKey] = iValue;
                }
            }
        }
        // Assigns false as well as true, so flags set earlier do not survive when the state does
        // not list them.
        for (LocalStoreAchievement& r : a_roConfig.m_vAchievements)
            r.m_bAchieved = oAchieved.count(r.m_sApiName) != 0;
        a_rmStats = std::move(mStats);
        a_rsError.clear();
        return true;
    }

    // The slash lets file names be appended directly. An empty folder stays empty, which makes the
    // paths relative to the working directory instead of the root.
    LocalStore::LocalStore(std::string a_sFolder) : m_sFolder(std::move(a_sFolder))
    {
        if (!m_sFolder.empty() && m_sFolder.back() != '/')
            m_sFolder += '/';
    }

    // Logs out first, so a failed attempt leaves the store logged out even if it was running
    // before. Changes not saved with StoreStats are replaced by what the files hold.
    bool LocalStore::Init()
    {
        Shutdown();
        std::string sText;
        bool bMissing = false;
        LocalStoreConfig oConfig;
        if (!_ReadFile(m_sFolder + "store.ini", sText, bMissing))
        {
            m_sLastError = bMissing ? "store.ini: missing" : "store.ini: unreadable";
            return false;
        }
        if (!ParseLocalStoreConfig(sText, oConfig, m_sLastError))
        {
            m_sLastError = "store.ini: " + m_sLastError;
            return false;
        }
        std::map<std::string, int32_t> mStats;
        // A missing state.ini is normal before the first StoreStats and leaves the statistics
        // empty.
        if (_ReadFile(m_sFolder + "state.ini", sText, bMissing))
        {
            if (!ParseLocalStoreState(sText, oConfig, mStats, m_sLastError))
            {
                m_sLastError = "state.ini: " + m_sLastError;
                return false;
            }
        }
        else if (!bMissing)
        {
            m_sLastError = "state.ini: unreadable";
            return false;
        }
        // Members are replaced only once both files have been accepted, and the login flag goes up
        // last.
        m_oConfig = std::move(oConfig);
        m_mStats = std::move(mStats);
        m_sLastError.clear();
        m_bLogged = true;
        return true;
    }

    // Drops undelivered callbacks but writes nothing, so StoreStats has to come before it. The
    // screenshot hook is cleared too, and since Init calls this, hooking has to follow Init.
    // Icons, call counts and the screenshot list are kept.
    void LocalStore::Shutdown()
    {
        m_bLogged = false;
        m_bScreenshotsHooked = false;
        m_vQueue.clear();
    }

    void LocalStore::RunCallbacks(const std::function<void(const StoreCallback&)>& a_rfHandler)
    {
        std::vector<StoreCallback> vDue;
        // The queue is emptied before delivery so that a handler can cause new callbacks without
        // disturbing the loop. Those wait for the next call.
        vDue.swap(m_vQueue);
        for (const StoreCallback& rCallback : vDue)
            a_rfHandler(rCallback);
    }

    std::string LocalStore::GetPersonaName(uint64_t a_u64UserId)
    {
        return m_bLogged && a_u64UserId == m_oConfig.m_u64UserId ? m_oConfig.m_sUser : std::string();
    }

    // Both login check and call counter: it returns false, and counts nothing, while logged out.
    // Callers put it first in their conditions so that calls refused for other reasons are still
    // counted.
    bool LocalStore::_Count(const char* a_szOperation)
    {
        if (!m_bLogged)
            return false;
        ++m_mCalls[a_szOperation];
        return true;
    }

    unsigned int LocalStore::GetCallCount(const std::string& a_rsOperation) const
    {
        const auto it = m_mCalls.find(a_rsOperation);
        return it == m_mCalls.end() ? 0 : it->second;
    }

    // Null when logged out, for a null name and for an unknown one. The pointer leads into
    // m_oConfig and is invalid once Init has replaced it.
    LocalStoreAchievement* LocalStore::_Find(const char* a_szName)
    {
        if (!m_bLogged || !a_szName)
            return nullptr;
        for (LocalStoreAchievement& r : m_oConfig.m_vAchievements)
            if (r.m_sApiName == a_szName)
                return &r;
        return nullptr;
    }

    // The statistics are in memory since Init, so only the reply is queued here; the game sees it
    // at its next RunCallbacks.
    bool LocalStore::RequestCurrentStats()
    {
        if (!_Count("RequestCurrentStats"))
            return false;
        StoreCallback oCallback;
        oCallback.m_eKind = StoreCallbackKind::StatsReceived;
        oCallback.m_u64GameId = m_oConfig.m_uAppId;
        oCallback.m_iResult = 1;
        m_vQueue.push_back(oCallback);
        return true;
    }

    uint32_t LocalStore::GetNumAchievements()
    {
        return m_bLogged ? uint32_t(m_oConfig.m_vAchievements.size()) : 0;
    }

    // While logged out the count is 0, so every index gives null. The text belongs to the
    // configuration and must not be kept across Init.
    const char* LocalStore::GetAchievementName(uint32_t a_uIndex)
    {
        return a_uIndex < GetNumAchievements() ? m_oConfig.m_vAchievements[a_uIndex].m_sApiName.c_str() : nullptr;
    }

    // Unknown names and keys give an empty string, not null, so the result can be used as text
    // without a check.
    const char* LocalStore::GetAchievementDisplayAttribute(const char* a_szName, const char* a_szKey)
    {
        const LocalStoreAchievement* pAchievement = _Find(a_szName);
        if (!pAchievement || !a_szKey)
            return "";
        if (!std::strcmp(a_szKey, "name"))
            return pAchievement->m_sDisplayName.c_str();
        if (!std::strcmp(a_szKey, "desc"))
            return pAchievement->m_sDescription.c_str();
        if (!std::strcmp(a_szKey, "hidden"))
            return pAchievement->m_bHidden ? "1" : "0";
        return "";
    }

    // The return value says whether the achievement is known; a_rbAchieved is written in either
    // case, as false for an unknown one.
    bool LocalStore::GetAchievement(const char* a_szName, bool& a_rbAchieved)
    {
        const LocalStoreAchievement* pAchievement = _Find(a_szName);
        a_rbAchieved = pAchievement && pAchievement->m_bAchieved;
        return pAchievement != nullptr;
    }

    // Changes memory only; StoreStats makes it last. Setting an achievement that is already
    // achieved succeeds again.
    bool LocalStore::SetAchievement(const char* a_szName)
    {
        LocalStoreAchievement* pAchievement = _Find(a_szName);
        if (!_Count("SetAchievement") || !pAchievement || pAchievement->m_bFail)
            return false;
        pAchievement->m_bAchieved = true;
        return true;
    }

    // Progress equal to the maximum is accepted but does not unlock: 10 of 10 returns true and the
    // achievement stays as it was until SetAchievement or SetStat.
    bool LocalStore::IndicateAchievementProgress(const char* a_szName, uint32_t a_uCurrent, uint32_t a_uMax)
    {
        const LocalStoreAchievement* pAchievement = _Find(a_szName);
        // The notification is the store's own; nothing is kept.
        return _Count("IndicateAchievementProgress") && pAchievement && !pAchievement->m_bFail &&
               !pAchievement->m_bAchieved && a_uMax > 0 && a_uCurrent <= a_uMax;
    }

    // A statistic exists only if some achievement names it. Setting it unlocks each achievement on
    // it whose threshold is reached: with thresholds 10 and 50, a value of 30 unlocks the first. A
    // lower value later does not take it back.
    bool LocalStore::SetStat(const char* a_szName, int32_t a_iValue)
    {
        if (!_Count("SetStat") || !a_szName)
            return false;
        bool bKnown = false;
        // This pass changes nothing, so one achievement marked to fail refuses the call before the
        // value or any flag is touched.
        for (const LocalStoreAchievement& r : m_oConfig.m_vAchievements)
            if (r.m_sStat == a_szName)
            {
                if (r.m_bFail)
                    return false;
                bKnown = true;
            }
        if (!bKnown)
            return false;
        m_mStats[a_szName] = a_iValue;
        for (LocalStoreAchievement& r : m_oConfig.m_vAchievements)
            if (r.m_sStat == a_szName && a_iValue >= r.m_iThreshold)
                r.m_bAchieved = true;
        return true;
    }

    // The largest int32_t becomes 2147483648 as a float, one past the range, so the comparison has
    // to be strict for the cast to be defined. Writing the test negated also refuses NaN, for
    // which both comparisons are false. 3.9 is kept as 3 and -3.9 as -3.
    bool LocalStore::SetStat(const char* a_szName, float a_fValue)
    {
        // Statistics are integers here: a float one is kept truncated, within range.
        if (!(a_fValue > float(std::numeric_limits<int32_t>::min()) && a_fValue < float(std::numeric_limits<int32_t>::max())))
        {
            // The integer overload, which does the counting otherwise, is not reached on this
            // path.
            _Count("SetStat");
            return false;
        }
        return SetStat(a_szName, int32_t(a_fValue));
    }

    // Writes the complete state in the form ParseLocalStoreState reads, such as "[achieved]",
    // "WIN=1", "[stats]", "kills=30" on separate lines. Achievements not achieved and statistics
    // never set are left out.
    bool LocalStore::StoreStats()
    {
        if (!_Count("StoreStats"))
            return false;
        std::string sText = "[achieved]\n";
        for (const LocalStoreAchievement& r : m_oConfig.m_vAchievements)
            if (r.m_bAchieved)
                sText += r.m_sApiName + "=1\n";
        sText += "[stats]\n";
        for (const auto& [rsName, iValue] : m_mStats)
            sText += rsName + "=" + std::to_string(iValue) + "\n";
        if (_ReplaceFile(m_sFolder + "state.ini", sText))
            return true;
        m_sLastError = "state.ini: cannot write (" + std::string(std::strerror(errno)) + ")";
        return false;
    }

    // Saves at once through StoreStats, so the counts of both operations go up. Without
    // a_bAchievementsToo, achievements stay achieved although the statistics behind them are gone.
    bool LocalStore::ResetAllStats(bool a_bAchievementsToo)
    {
        if (!_Count("ResetAllStats"))
            return false;
        m_mStats.clear();
        if (a_bAchievementsToo)
            for (LocalStoreAchievement& r : m_oConfig.m_vAchievements)
                r.m_bAchieved = false;
        return StoreStats();
    }

    // Replacing an icon in place keeps its position, and with it the image number handed out
    // earlier. Neither a login nor a known achievement is needed, and the pixel count is checked
    // only when GetImageRGBA reads it.
    void LocalStore::SetAchievementIcon(const std::string& a_rsApiName, uint32_t a_uWidth, uint32_t a_uHeight,
                                        std::vector<uint8_t> a_vRgba)
    {
        for (Icon& r : m_vIcons)
            if (r.m_sApiName == a_rsApiName)
            {
                r.m_uWidth = a_uWidth;
                r.m_uHeight = a_uHeight;
                r.m_vRgba = std::move(a_vRgba);
                return;
            }
        m_vIcons.push_back(Icon { a_rsApiName, a_uWidth, a_uHeight, std::move(a_vRgba) });
    }

    // The image number is the position plus one, so that 0 can mean no icon; the first icon is 1.
    // Calling _Find first also rules out a null name before the comparisons.
    int LocalStore::GetAchievementIcon(const char* a_szName)
    {
        if (!_Find(a_szName))
            return 0;
        for (size_t u = 0; u < m_vIcons.size(); ++u)
            if (m_vIcons[u].m_sApiName == a_szName)
                return int(u + 1);
        return 0;
    }

    bool LocalStore::GetImageSize(int a_iImage, uint32_t& a_ruWidth, uint32_t& a_ruHeight)
    {
        // Cleared before the checks, so a refused call leaves zeros and not old values.
        a_ruWidth = a_ruHeight = 0;
        if (!m_bLogged || a_iImage <= 0 || size_t(a_iImage) > m_vIcons.size())
            return false;
        a_ruWidth = m_vIcons[size_t(a_iImage) - 1].m_uWidth;
        a_ruHeight = m_vIcons[size_t(a_iImage) - 1].m_uHeight;
        return true;
    }

    bool LocalStore::GetImageRGBA(int a_iImage, uint8_t* a_pRgba, uint32_t a_uSize)
    {
        if (!m_bLogged || !a_pRgba || a_iImage <= 0 || size_t(a_iImage) > m_vIcons.size())
            return false;
        const Icon& rIcon = m_vIcons[size_t(a_iImage) - 1];
        // Four bytes per pixel, computed in 64 bits: 65536 by 65536 would wrap to 0 in 32 bits.
        const uint64_t u64Size = uint64_t(rIcon.m_uWidth) * rIcon.m_uHeight * 4u;
        // The icon's dimensions, the caller's buffer and the stored pixels must agree exactly; a 2
        // by 2 icon needs 16 bytes in both places. A larger buffer is refused as well.
        if (u64Size == 0 || u64Size != a_uSize || rIcon.m_vRgba.size() != u64Size)
            return false;
        std::memcpy(a_pRgba, rIcon.m_vRgba.data(), a_uSize);
        return true;
    }

    // Only queues the request; the handler gets it from RunCallbacks and is the one to supply the
    // picture. Without the hook the key press has no effect.
    void LocalStore::PressScreenshotKey()
    {
        if (!m_bLogged || !m_bScreenshotsHooked)
            return;
        StoreCallback oCallback;
        oCallback.m_eKind = StoreCallbackKind::ScreenshotRequested;
        m_vQueue.push_back(oCallback);
    }

    bool LocalStore::WriteScreenshot(const uint8_t* a_pRgb, uint32_t a_uSize, int a_iWidth, int a_iHeight)
    {
        // The sign checks come before the casts, as a negative size would turn into a huge
        // unsigned one. The rows are packed at three bytes per pixel, so 2 by 2 needs exactly 12.
        if (!_Count("WriteScreenshot") || !a_pRgb || a_iWidth <= 0 || a_iHeight <= 0 ||
            uint64_t(a_iWidth) * uint64_t(a_iHeight) * 3u != a_uSize)
            return false;
        // The number is the count of screenshots this object has written, starting at 0. A failed
        // write adds no entry, so the next attempt uses the same name, and a new object replaces
        // files left by an earlier one.
        const std::string sPath = m_sFolder + "screenshot" + std::to_string(m_vsScreenshots.size()) + ".ppm";
        std::string sText = "P6\n" + std::to_string(a_iWidth) + " " + std::to_string(a_iHeight) + "\n255\n";
        sText.append(reinterpret_cast<const char*>(a_pRgb), a_uSize);
        if (!_ReplaceFile(sPath, sText))
            return false;
        m_vsScreenshots.push_back(sPath);
        return true;
    }
}
