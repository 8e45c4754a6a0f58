// Fuzz help for the sphere physics: any bytes read as each physics class
// with the content switches off and on; whatever loads is registered with an
// engine on a quadtree and stepped, so a loaded object may never loop,
// divide by zero or read out of range. Seeds: qEngineData_seeds.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Common/Engine/qPhysicEmitter.h"
#include "Common/Engine/qPhysicEngine.h"
#include "Common/Math/qQuadTree3.h"
#include "Common/Serialization/qBinaryLoader.h"
#include "Common/Serialization/qTextLoader.h"

inline bool PhysicsFuzzLoad(uint8_t const* a_pData, size_t a_sSize, bool a_bThirdSwitch, qISerializable& a_roObject)
{
    bool const bText = a_sSize >= 2 && a_pData[0] == '/' && a_pData[1] == '/';
    if (bText)
    {
        qCMemoryTextStream oStream;
        oStream.m_sContent.AddRange(qCTStr<char>(reinterpret_cast<char const*>(a_pData), static_cast<unsigned int>(a_sSize)),
                                    0, static_cast<unsigned int>(a_sSize));
        qCTextLoader oLoader;
        oLoader.m_bSaveGroup3 = a_bThirdSwitch;
        return oLoader.Open(oStream) && oLoader.ProcessObjectAndPointers(a_roObject, "Object");
    }
    qCMemoryBinaryStream oStream;
    if (a_sSize)
        oStream.m_vContent.CopyFrom(a_pData, static_cast<unsigned int>(a_sSize));
    qCBinaryLoader oLoader;
    oLoader.m_bSaveGroup3 = a_bThirdSwitch;
    return oLoader.Open(oStream) && oLoader.ProcessObjectAndPointers(a_roObject, "Object");
}

// A small world around the loaded object: a box below, a sphere falling.
inline void PhysicsFuzzStep(qCPhysicEngine& a_roEngine)
{
    qCStaticOBox oFloor;
    oFloor.m_oLocalBounds = qCBox3(qCVec3(-5.0f, -1.0f, -5.0f), qCVec3(5.0f, 0.0f, 5.0f));
    qCDynamicSphere oBall;
    oBall.SetOwner(&oBall);
    oBall.m_vPosition = qCVec3(0.0f, 2.0f, 0.0f);
    a_roEngine.RegisterObject(oFloor);
    a_roEngine.RegisterObject(oBall);
    qSTime t;
    for (int i = 0; i < 3; ++i)
    {
        t.Increment(1.0f / 30.0f);
        a_roEngine.Update(t);
    }
    float fT = -1.0f;
    a_roEngine.RayCast(qCVec3(0.0f, 5.0f, 0.0f), qCVec3(0.0f, -5.0f, 0.0f), &fT);
}

template <class T>
void PhysicsFuzzOne(uint8_t const* a_pData, size_t a_sSize, bool a_bThirdSwitch)
{
    // Destroyed engine first, then the tree, then the object: each still finds what it unregisters from.
    for (bool const bTree : {false, true})
    {
        T oObject;
        if (!PhysicsFuzzLoad(a_pData, a_sSize, a_bThirdSwitch, oObject))
            return;
        qCQuadTree3 oTree(qSPhysicAgentKind::Count);
        oTree.SetRootBounding(qCBox2(qCVec2(-64.0f, -64.0f), qCVec2(64.0f, 64.0f)));
        qCPhysicEngine oEngine;
        if (bTree)
            oEngine.SetPartitioning(&oTree);
        if constexpr (std::is_base_of_v<qCPhysicEmitter, T>)
        {
            oEngine.RegisterObject(oObject);
            oObject.Emit(qCVec3(0.0f, 1.0f, 0.0f), qCVec3(1.0f, 0.0f, 0.0f));
            oObject.Emit(qCVec3(0.0f, 1.0f, 0.1f), qCVec3::Null);
            PhysicsFuzzStep(oEngine);
            qSTime t;
            t.Increment(0.5f);
            oObject.Update(t);
            oObject.Update(t);
            oObject.Emit(qCVec3::Null, qCVec3::Null);
        }
        else
        {
            oEngine.RegisterObject(oObject);
            PhysicsFuzzStep(oEngine);
        }
    }
}

inline void FuzzPhysicsBytes(uint8_t const* a_pData, size_t a_sSize)
{
    for (bool const bThird : {false, true})
    {
        PhysicsFuzzOne<qCDynamicSphere>(a_pData, a_sSize, bThird);
        PhysicsFuzzOne<qCStaticSphere>(a_pData, a_sSize, bThird);
        PhysicsFuzzOne<qCStaticOBox>(a_pData, a_sSize, bThird);
        PhysicsFuzzOne<qCStaticOCylinder>(a_pData, a_sSize, bThird);
        PhysicsFuzzOne<qCGrindBar>(a_pData, a_sSize, bThird);
        PhysicsFuzzOne<qCPhysicEmitter>(a_pData, a_sSize, bThird);
        PhysicsFuzzOne<qCObjectEmitter>(a_pData, a_sSize, bThird);
    }
}
