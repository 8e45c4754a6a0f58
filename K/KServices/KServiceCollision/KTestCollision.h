// Test helpers of the collision service: owners that log the messages they
// get, a clock the test drives, and a writer of the service's level record
// whose references are indices into a table of objects (the test loading
// interface reads them back). Tests, benchmarks and the malformed-input
// harness only.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "K/KBasic/KReference.h"
#include "K/KCore/IKTime.h"
#include "K/KCore/KTestClasses.h"
#include "K/KCore/KTestFile.h"
#include "K/KServices/KServiceCollision/CKSrvCollision.h"

namespace kcollision
{
using Bytes = std::vector<unsigned char>;

inline std::vector<std::string>& Log()
{
    static std::vector<std::string> s_Log;
    return s_Log;
}

// A volume's name in logs: its owner value, which the service never reads.
inline std::string VolumeName(IKBoundingVolume const* a_pVolume)
{
    return a_pVolume ? "v" + std::to_string(a_pVolume->m_ui16BVProperties) : "null";
}

// "v1-v2" for each record of a list, in list order; pair records of a
// projectile add the numbers of the projectile, the target and the volume.
inline std::string Records(ICollision const* a_pFirst)
{
    std::string s;
    for (ICollision const* p = a_pFirst; p; p = p->m_pNext)
    {
        s += (s.empty() ? "" : " ") + VolumeName(p->GetBoundingVolume1()) + "-" + VolumeName(p->GetBoundingVolume2());
        if (auto const* pProjectile = dynamic_cast<CProjectileCollision const*>(p))
        {
            s += "/" + std::to_string(pProjectile->m_ui8ContactSet) + "," +
                 std::to_string(pProjectile->m_ui8Projectile) + "," + std::to_string(pProjectile->m_ui16Target) +
                 "," + std::to_string(pProjectile->m_ui8Volume);
        }
    }
    return s;
}

// Logs "name msg: records" for every message.
class COwner : public TKTestClass<13, 901, IKSerializable>
{
public:
    explicit COwner(std::string a_sName = "o") : m_sName(std::move(a_sName)) {}
    unsigned MessageProc(unsigned short a_u16Msg, void* a_pData) override
    {
        char szMsg[8];
        std::snprintf(szMsg, sizeof szMsg, "%04x", a_u16Msg);
        Log().push_back(m_sName + " " + szMsg + ": " + Records(static_cast<ICollision const*>(a_pData)));
        return 1;
    }
    std::string m_sName;
};

class CClock : public IKTime
{
public:
    explicit CClock(EState a_eState = eRunning, float a_fDelta = 0.02f)
    {
        m_i32State = a_eState;
        m_afDeltas[eGame] = a_fDelta;
    }
    double KGetExactTime() const override { return 0.0; }
    int Initialize() override { return 1; }
    void Destroy() override {}
};

// The service's level record as Load reads it.
struct SLevelRecord
{
    static constexpr uint16_t c_u16None = 0xFFFF;
    struct SPair
    {
        uint16_t m_u16Flags = 0;
        IKSerializable* m_pV1 = nullptr;
        IKSerializable* m_pV2 = nullptr;
        uint16_t m_u16Element1 = c_u16None;
        uint16_t m_u16Element2 = c_u16None;
        uint8_t m_u8Priority = 0;
        uint16_t m_u16Next = c_u16None;
        uint16_t m_u16Skip = c_u16None;
        uint16_t m_u16Back = c_u16None;
    };

    uint16_t m_u16TargetCount = 0xFFFF;  // 0xFFFF: the size of m_Targets
    uint8_t m_u8InUse = 0;
    std::vector<IKSerializable*> m_Pool;  // 50
    std::vector<std::vector<IKSerializable*>> m_Targets;
    std::vector<IKSerializable*> m_Elements;
    std::vector<SPair> m_Pairs;
    uint16_t m_u16AwakeHead = c_u16None;
    uint16_t m_u16AsleepHead = c_u16None;

    // Every pair in the asleep list, in array order.
    void ChainAsleep()
    {
        for (size_t i = 0; i < m_Pairs.size(); ++i)
        {
            m_Pairs[i].m_u16Next = i + 1 < m_Pairs.size() ? uint16_t(i + 1) : c_u16None;
        }
        m_u16AsleepHead = m_Pairs.empty() ? c_u16None : 0;
    }

    // Through the file's saving interface (or raw references without one).
    bool WriteTo(IKFile* a_pFile) const
    {
        auto Put = [a_pFile](void const* a_p, unsigned a_uSize) { return a_pFile->Write(a_p, a_uSize) == a_uSize; };
        uint16_t const u16Targets = m_u16TargetCount == 0xFFFF ? uint16_t(m_Targets.size()) : m_u16TargetCount;
        bool bOk = Put(&u16Targets, 2) && Put(&m_u8InUse, 1);
        for (IKSerializable* p : m_Pool)
        {
            bOk = bOk && KWriteReference(a_pFile, p);
        }
        for (auto const& target : m_Targets)
        {
            uint8_t const u8Count = uint8_t(target.size());
            bOk = bOk && Put(&u8Count, 1);
            for (IKSerializable* p : target)
            {
                bOk = bOk && KWriteReference(a_pFile, p);
            }
        }
        uint16_t const au16Counts[2] = {uint16_t(m_Elements.size()), uint16_t(m_Pairs.size())};
        bOk = bOk && Put(au16Counts, 4);
        for (IKSerializable* p : m_Elements)
        {
            bOk = bOk && KWriteReference(a_pFile, p);
        }
        for (SPair const& pair : m_Pairs)
        {
            bOk = bOk && Put(&pair.m_u16Flags, 2) && KWriteReference(a_pFile, pair.m_pV1) &&
                  KWriteReference(a_pFile, pair.m_pV2) && Put(&pair.m_u16Element1, 2) &&
                  Put(&pair.m_u16Element2, 2) && Put(&pair.m_u8Priority, 1) && Put(&pair.m_u16Next, 2) &&
                  Put(&pair.m_u16Skip, 2) && Put(&pair.m_u16Back, 2);
        }
        return bOk && Put(&m_u16AwakeHead, 2) && Put(&m_u16AsleepHead, 2);
    }

    // References are indices into a_rTable, which grows with the objects named.
    Bytes Write(std::vector<IKSerializable*>& a_rTable) const
    {
        auto Name = [&a_rTable](IKSerializable* a_p) {
            if (a_p && std::find(a_rTable.begin(), a_rTable.end(), a_p) == a_rTable.end())
            {
                a_rTable.push_back(a_p);
            }
        };
        for (IKSerializable* p : m_Pool)
        {
            Name(p);
        }
        for (auto const& target : m_Targets)
        {
            for (IKSerializable* p : target)
            {
                Name(p);
            }
        }
        for (IKSerializable* p : m_Elements)
        {
            Name(p);
        }
        for (SPair const& pair : m_Pairs)
        {
            Name(pair.m_pV1);
            Name(pair.m_pV2);
        }
        CKTestSavingInterface saving;
        saving.m_pObjects = &a_rTable;
        CKTestMemFile file;
        file.m_pSavingInterface = &saving;
        WriteTo(&file);
        return file.m_Bytes;
    }
};

// The service's pool volumes, as a level names them.
inline std::vector<IKSerializable*> PoolOf(CKSrvCollision const& a_Service)
{
    return std::vector<IKSerializable*>(std::begin(a_Service.m_apPoolVolumes), std::end(a_Service.m_apPoolVolumes));
}

// Loads the record through the test loading interface over a_rTable.
inline int LoadRecord(CKSrvCollision& a_Service, Bytes const& a_Bytes, std::vector<IKSerializable*>& a_rTable)
{
    CKTestLoadingInterface loading;
    loading.m_pObjects = &a_rTable;
    CKTestMemFile file(a_Bytes, &loading);
    return a_Service.Load(&file, eSerializationLevel);
}

// Record numbers of the awake list, in order.
inline std::vector<int> AwakeOrder(CKSrvCollision const& a_Service)
{
    std::vector<int> order;
    for (CContactToTest const* p = a_Service.m_pAwakeHead; p && order.size() <= a_Service.m_ui16ContactCount;
         p = p->m_pNext)
    {
        order.push_back(int(p - a_Service.m_pContacts));
    }
    return order;
}
}  // namespace kcollision
