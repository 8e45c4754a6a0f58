// Test helpers of the firework: the writer of its level record, and a
// particle node that keeps the points it is fed without making entities.
// Tests, the ".KWN" harness, the benchmark and the sample content.
#pragma once

#include <cstdint>

#include "Commun/K/KFireWork/CKHkFireWork.h"
#include "K/KBasic/KReference.h"
#include "K/KCore/IKFile.h"
#include "K/KCore/KTestHookRecord.h"
#include "K/KModules/KGL/SceneGraph/NodeFx/INodeFx.h"

namespace kfirework
{
// A kind's block as the record holds it: the two nodes, then eleven floats.
inline bool WriteFireKind(IKFile* a_pFile, CKHkFireWork::SKind const& k, IKSerializable* a_pFirst,
                          IKSerializable* a_pSecond)
{
    float const af[] = {k.m_fLifetime,    k.m_fDrag,         k.m_vSpread.x,     k.m_vSpread.y,
                        k.m_vSpread.z,    k.m_fSpeedBase,    k.m_fSpeedSpread,  k.m_fSpeedReserved,
                        k.m_fCountBase,   k.m_fGravity,      k.m_fCountExtra};
    return KWriteReference(a_pFile, a_pFirst) && KWriteReference(a_pFile, a_pSecond) &&
           a_pFile->Write(af, sizeof af) == sizeof af;
}

struct SFireWorkData
{
    IKSerializable* m_pLeaf = nullptr;
    IKSerializable* m_apNodes[4] = {};  // rocket first and second, spark first and second
    CKHkFireWork::SKind m_Rocket;
    CKHkFireWork::SKind m_Spark;
    SFireWorkData()
    {
        m_Rocket.m_fLifetime = 1.0f;
        m_Rocket.m_fDrag = 0.1f;
        m_Rocket.m_vSpread = CVector3(0.2f, 0.0f, 0.2f);
        m_Rocket.m_fSpeedBase = 12.0f;
        m_Rocket.m_fSpeedSpread = 1.0f;
        m_Rocket.m_fGravity = 9.8f;
        m_Spark.m_fLifetime = 0.8f;
        m_Spark.m_fDrag = 1.0f;
        m_Spark.m_vSpread = CVector3(1.0f, 1.0f, 1.0f);
        m_Spark.m_fSpeedBase = 5.0f;
        m_Spark.m_fSpeedSpread = 2.0f;
        m_Spark.m_fCountBase = 8.0f;
        m_Spark.m_fGravity = 4.0f;
        m_Spark.m_fCountExtra = 8.0f;
    }
};

// The firework's own fields, after the hook basics.
inline bool WriteFireWorkFields(IKFile* a_pFile, SFireWorkData const& d)
{
    return WriteFireKind(a_pFile, d.m_Rocket, d.m_apNodes[0], d.m_apNodes[1]) &&
           WriteFireKind(a_pFile, d.m_Spark, d.m_apNodes[2], d.m_apNodes[3]);
}

inline bool WriteFireWork(IKFile* a_pFile, SFireWorkData const& d)
{
    return ktesthook::WriteHookBasics(a_pFile, d.m_pLeaf) && WriteFireWorkFields(a_pFile, d);
}

// A particle node that counts the points it is given in a frame (its list
// holds 64 at most) and makes no entity.
class CTrailCounter : public CParticlesNodeFx
{
public:
    void CreateEntity(CVector3 const&, CVector3 const&) override {}
};
}  // namespace kfirework
