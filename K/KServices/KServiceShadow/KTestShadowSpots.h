// Test helper of the blob shadows: a shadow service with room for four
// spots, none waiting, published in the yellow pages while it lives, and the
// leaves whose spots it shows. Tests only.
#pragma once

#include <cstdint>
#include <vector>

#include "K/KModules/KGL/KTestNodeFx.h"
#include "K/KModules/KGL/SceneGraph/CNode.h"
#include "K/KServices/KServiceShadow/CKSrvShadow.h"

namespace kshadow
{
struct STestShadowSpots
{
    STestShadowSpots()
    {
        m_Service.InitializeService();
        std::vector<uint8_t> bytes;
        auto Put = [&](auto a_Value) {
            uint8_t const* p = reinterpret_cast<uint8_t const*>(&a_Value);
            bytes.insert(bytes.end(), p, p + sizeof a_Value);
        };
        Put(uint32_t(4));
        Put(uint32_t(0));
        Put(static_cast<IKSerializable*>(&m_Node));
        Put(static_cast<void*>(nullptr));
        Put(uint8_t(0));  // no texture cells
        Put(uint8_t(0));
        Put(uint8_t(0));
        Put(0.0f);
        m_iLoaded = kgl::FxRead(bytes, [&](IKFile* f) { return m_Service.Load(f, eSerializationLevel); });
    }
    ~STestShadowSpots()
    {
        m_Service.Destroy();
        m_Service.DestroyService();
    }
    STestShadowSpots(STestShadowSpots const&) = delete;
    STestShadowSpots& operator=(STestShadowSpots const&) = delete;
    // The leaves of the displayed spots, priority 0 first.
    std::vector<CSGLeaf*> Displayed() const
    {
        std::vector<CSGLeaf*> leaves;
        for (int i = 0; i < 2; ++i)
        {
            for (CKShadowDataSpot* p = m_Service.m_apDisplayed[i]; p; p = p->m_pNext)
            {
                leaves.push_back(p->m_pLeaf);
            }
        }
        return leaves;
    }
    CNode m_Node;
    CKSrvShadow m_Service;
    int m_iLoaded = 0;
};
}  // namespace kshadow
