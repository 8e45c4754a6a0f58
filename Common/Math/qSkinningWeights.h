// qSSkinningWeights: the bone influences of one vertex, four bone indices and
// their weights. Plain data: the builders keep the weights summing to 1, the
// record itself enforces nothing.
#pragma once

#include <cstdint>

class qISerializer;

struct qSSkinningWeights
{
    uint8_t m_auIndices[4] = {0, 0, 0, 0};
    float m_afWeights[4] = {0.0f, 0.0f, 0.0f, 0.0f};

    bool operator==(qSSkinningWeights const&) const = default;   // all four indices and weights

    bool IsInUse(unsigned int a_uInfluence) const { return m_afWeights[a_uInfluence] > 0.0f; }
    // 0 rigid on bone 0, 1 rigid on another bone, 2 anything else; a_ruCount
    // gains the number of trailing unused influences.
    unsigned int DetectForm(unsigned int& a_ruCount) const;
    void SetRigid0();
    void SetRigidX(uint8_t a_uBone);
    // For each influence, its index (u8) then its weight.
    bool Serialize(qISerializer& a_roSerializer, char const* a_szName);
};
