// Level 0's enemy objects, written by the world's level writer: the game's
// enemy group and the type-0 soldier's component, each through the enemy
// library's record writers.
#include "tools/qContentMake/qContentEnemy.h"

#include "Corlan2/K/KR5Enemy/CKGrpR5Enemy.h"
#include "Corlan2/K/KR5Enemy/CKR5EnemyCpnt.h"
#include "Corlan2/K/KR5Enemy/KTestR5Enemy.h"
#include "K/KCore/IKFile.h"

namespace
{
namespace qce = qContentEnemy;

kwn::SLevelClass& _qEnemyClass(std::vector<kwn::SLevelClass>& a_rClasses, unsigned a_uType, unsigned a_uId)
{
    for (kwn::SLevelClass& c : a_rClasses)
        if (c.m_uType == a_uType && c.m_uId == a_uId)
            return c;
    a_rClasses.emplace_back(a_uType, a_uId);
    return a_rClasses.back();
}
}  // namespace

struct qContentEnemy::CLevelEnemies::SObjects
{
    CKGrpR5Enemy m_Group;
    CKR5EnemyCpnt m_Cpnt;  // the source of its record's fields
};

qContentEnemy::CLevelEnemies::CLevelEnemies() : m_pObjects(std::make_unique<SObjects>())
{
    CKR5EnemyCpnt& c = m_pObjects->m_Cpnt;
    c.m_u8HitPoints = qce::c_u8HitPoints;
    c.m_fHeight = qce::c_fHeight;
    c.m_fPitchLow = 0.9f;
    c.m_fPitchHigh = 1.1f;
    c.m_u8IdleVariation = 1;
    c.m_fVariationProbability = qce::c_fVariationProbability;
    c.m_u8SpecialIdle = 1;
    c.m_u8IdleLoopCount = qce::c_u8IdleLoopCount;
}

qContentEnemy::CLevelEnemies::~CLevelEnemies() = default;

IKSerializable* qContentEnemy::CLevelEnemies::Group() const
{
    return &m_pObjects->m_Group;
}

void qContentEnemy::CLevelEnemies::AddTo(std::vector<kwn::SLevelClass>& a_rClasses) const
{
    SObjects& o = *m_pObjects;
    // Room for every class added below: references into the list stay valid.
    a_rClasses.reserve(a_rClasses.size() + 2);
    // The group: its timing, no blows, no fight-zone tips, no tips effect.
    kr5enemy::SR5GroupData group;
    group.m_fTimeUnit = qce::c_fTimeUnit;
    _qEnemyClass(a_rClasses, CKGrpR5Enemy::c_uClassType, CKGrpR5Enemy::c_uClassID)
        .m_Level.push_back({&o.m_Group, [group](IKFile* f) { return kr5enemy::WriteR5Group(f, group); }});
    // The soldier's component, without a shield nor pop points.
    _qEnemyClass(a_rClasses, CKR5EnemyCpnt::c_uClassType, CKR5EnemyCpnt::c_uClassID)
        .m_Level.push_back({&o.m_Cpnt, [&o](IKFile* f) { return kr5enemy::WriteR5EnemyCpnt(f, o.m_Cpnt, {}); }});
}
