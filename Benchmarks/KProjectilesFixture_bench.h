// Four ballistic projectile types, each with its projectiles fired, driven
// by the projectiles service: the service side of the projectiles
// benchmark, shared with the busy level's frame.
#pragma once

#include <cmath>
#include <cstdlib>
#include <deque>

#include "Commun/K/KProjectiles/KTestProjectileTypes.h"
#include "K/KCore/KTestFile.h"
#include "K/KModules/KGL/KTestGraphic.h"
#include "K/KModules/KGL/SceneGraph/CSGBranch.h"
#include "K/KServices/KServiceProjectiles/CKSrvProjectiles.h"

namespace kprojbench
{
constexpr unsigned c_uTypes = 4;
// The largest count that fits the uint8_t capacity and active count of a type.
constexpr unsigned c_uPerType = 255;
constexpr float c_fDt = 1.0f / 60.0f;
constexpr float c_fGravity = 1.0f;
constexpr float c_fDrag = 0.1f;
constexpr float c_fRadius = 0.25f;
constexpr float c_fLifetime = 1.0e9f;
constexpr float c_fTwoPi = 6.28318531f;
constexpr float c_fDegrees = 57.29578f;
constexpr uint32_t c_u32Face = CKProjectileTypeBallisticPFX::eFlagOrient | CKProjectileTypeBallisticPFX::eFlagDieSlow |
                               CKProjectileTypeBallisticPFX::eFlagDieOld;
constexpr uint32_t c_u32Tumble = c_u32Face | CKProjectileTypeBallisticPFX::eFlagTumble;

uint32_t TypeFlags(unsigned a_uType)
{
    // Types 0 and 2 only face their direction; types 1 and 3 tumble as well.
    return a_uType % 2 == 0 ? c_u32Face : c_u32Tumble;
}

// The start of projectile i: spread over a square, thrown up and out.
void Start(unsigned a_uIndex, CVector3& a_rvPosition, CVector3& a_rvDirection, float& a_rfSpeed)
{
    float const fAngle = float(a_uIndex) * 0.37f;
    // Sixteen to a row: projectile 37 starts at x = 5, z = 2, with speed 4 + 37 % 7 = 6.
    a_rvPosition = CVector3(float(a_uIndex % 16), 1.0f, float(a_uIndex / 16));
    CVector3 const v(std::cos(fAngle), 0.8f, std::sin(fAngle));
    // The direction is scaled to length 1 so that the speed alone sets how fast the projectile
    // leaves.
    float const fLength = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    a_rvDirection = CVector3(v.x / fLength, v.y / fLength, v.z / fLength);
    a_rfSpeed = 4.0f + float(a_uIndex % 7);
}

// Four loaded types, each with its 255 projectiles fired, driven by the service.
struct SServiceFrame
{
    // The count per type must not exceed 255, as it is narrowed to uint8_t below.
    explicit SServiceFrame(unsigned a_uPerType = c_uPerType) : m_uPerType(a_uPerType), m_Nodes(c_uTypes * a_uPerType)
    {
        for (unsigned t = 0; t < c_uTypes; ++t)
        {
            kproj::SBallisticData d;
            d.m_u8Capacity = uint8_t(m_uPerType);
            d.m_u32Flags = TypeFlags(t);
            d.m_afTuning[0] = c_fGravity;
            d.m_afTuning[2] = c_fDrag;
            d.m_afTuning[3] = c_fLifetime;
            d.m_afTuning[4] = c_fRadius;
            for (unsigned i = 0; i < m_uPerType; ++i)
            {
                // Each type gets its own run of nodes: with 255 per type, type 2 starts at node
                // 510.
                d.m_Nodes.push_back(&m_Nodes[t * m_uPerType + i]);
            }
            CKTestMemFile file;
            kproj::WriteBallistic(&file, d, false);
            // A second file is made from the written bytes, so that reading does not depend on
            // where writing stopped.
            CKTestMemFile in(file.m_Bytes);
            // Load stands before m_bReady so that every type is loaded even after a failure, and
            // one failure keeps m_bReady false.
            m_bReady = m_aTypes[t].Load(&in, eSerializationLevel) == 1 && m_bReady;
            m_apTypes[t] = &m_aTypes[t];
        }
        // The service is handed an array that belongs to this object, which is why the destructor
        // takes it back first.
        m_Service.m_ppTypes = m_apTypes;
        m_Service.m_ui8TypeCount = uint8_t(c_uTypes);
        FireAll();
    }
    ~SServiceFrame()
    {
        m_Service.m_ppTypes = nullptr;
        m_Service.m_ui8TypeCount = 0;
        // The types are destroyed before the nodes they were given.
        for (CKProjectileTypeBallisticPFX& t : m_aTypes)
        {
            t.Destroy();
        }
        for (CSGBranch& n : m_Nodes)
        {
            n.Destroy();
        }
    }
    void FireAll()
    {
        // Reseeding makes each refill start from the same point of the C random sequence.
        std::srand(3);
        for (CKProjectileTypeBallisticPFX& t : m_aTypes)
        {
            for (unsigned i = 0; i < m_uPerType; ++i)
            {
                CVector3 vPosition, vDirection;
                float fSpeed = 0.0f;
                Start(i, vPosition, vDirection, fSpeed);
                t.FireFrom(vPosition, vDirection, fSpeed, nullptr, nullptr);
            }
        }
    }
    void KillAll()
    {
        for (CKProjectileTypeBallisticPFX& t : m_aTypes)
        {
            // Kills the last active projectile until none is left. The loop ends only because each
            // kill lowers the count, and its test keeps the index from going below 0.
            while (t.m_ui8ActiveCount > 0)
            {
                t.KillProjectile(uint8_t(t.m_ui8ActiveCount - 1u));
            }
        }
    }
    void Update() { m_Service.UpdateAllProjectiles(c_fDt); }
    unsigned Live() const
    {
        // Summed as unsigned, since four full types give 1,020, too many for the uint8_t of a
        // single type.
        unsigned u = 0;
        for (CKProjectileTypeBallisticPFX const& t : m_aTypes)
        {
            u += t.m_ui8ActiveCount;
        }
        return u;
    }

    unsigned m_uPerType;
    // Declared before the nodes and types, so it is built before them and destroyed after them.
    kgl::CGraphicWorld m_W;
    std::deque<CSGBranch> m_Nodes;
    CKProjectileTypeBallisticPFX m_aTypes[c_uTypes];
    IKProjectileType* m_apTypes[c_uTypes] = {};
    CKSrvProjectiles m_Service;
    bool m_bReady = true;
};
}  // namespace kprojbench
