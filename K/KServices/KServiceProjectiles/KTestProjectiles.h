// A projectile type of the tests' own: it logs what the projectiles service
// asks of it and kills by moving its last projectile into the freed number.
// Tests and the malformed-input harness only.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "K/KCore/KTestClasses.h"
#include "K/KServices/KServiceProjectiles/IKProjectileType.h"

namespace kprojectiles
{
inline std::vector<std::string>& Log()
{
    static std::vector<std::string> s_Log;
    return s_Log;
}

// Projectiles are named by the ids in m_Ids (the first m_ui8ActiveCount are
// active); those in m_Doomed are killed when asked.
class CTestProjectileType : public TKTestClass<12, 902, IKProjectileType>
{
public:
    explicit CTestProjectileType(std::vector<int> a_Ids = {}, std::vector<int> a_Doomed = {})
        : m_Ids(std::move(a_Ids)), m_Doomed(std::move(a_Doomed))
    {
        m_ui8ActiveCount = uint8_t(m_Ids.size());
    }
    void UpdateProjectilePosition(uint8_t a_u8Index, float a_fDeltaTime) override
    {
        Log().push_back("move " + Name(a_u8Index) + " " + std::to_string(a_fDeltaTime).substr(0, 4));
    }
    void ComputeBoundingCollision(uint8_t a_u8Index) override { Log().push_back("bound " + Name(a_u8Index)); }
    void UpdateProjectileCollision(uint8_t a_u8Index, float) override { Log().push_back("collide " + Name(a_u8Index)); }
    void ApplyTransform(uint8_t a_u8Index) override { Log().push_back("place " + Name(a_u8Index)); }
    bool IsProjectileNeedToBeKilled(uint8_t a_u8Index) override
    {
        for (int i : m_Doomed)
        {
            if (i == m_Ids[a_u8Index])
            {
                return true;
            }
        }
        return false;
    }
    void KillProjectile(uint8_t a_u8Index) override
    {
        Log().push_back("kill " + Name(a_u8Index));
        if (m_bKillsNothing)
        {
            return;
        }
        m_Ids[a_u8Index] = m_Ids[m_ui8ActiveCount - 1u];
        --m_ui8ActiveCount;
    }
    void FireFrom(CVector3 const&, CVector3 const&, float, IKSerializable*, CMatrix34*) override {}
    void FireAt(CVector3 const&, CVector3 const&, float, IKSerializable*, CVector3 const*, float) override {}

    std::string Name(uint8_t a_u8Index) const { return std::to_string(m_Ids[a_u8Index]); }

    std::vector<int> m_Ids;
    std::vector<int> m_Doomed;
    bool m_bKillsNothing = false;
};

}  // namespace kprojectiles
