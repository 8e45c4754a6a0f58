// The mover a search or query is made for, a point with its graph node, and
// the node entries of graph paths.
#pragma once

#include <cstdint>

#include "K/KBasic/CVector3.h"

class IKFile;
class CKPFGraphNode;

// Character word: bits 0-2 kind (palette variant), 3-9 classes, 10 blocked by
// dynamic obstacles, 11 may use closed transitions; 12-31 not read here.
struct CPFCharacter
{
    static constexpr uint32_t c_u32KindMask = 0x7;
    static constexpr uint32_t c_u32ClassMask = 0x3F8;
    static constexpr uint32_t c_u32DynamicObstacles = 1u << 10;
    static constexpr uint32_t c_u32ClosedTransitions = 1u << 11;

    int Load(IKFile* a_pFile);  // u32 word, f32 size; 0 when the file ends first
    int Save(IKFile* a_pFile) const;
    uint32_t GetClasses() const { return (m_u32Word & c_u32ClassMask) >> 3; }  // the 7 class bits, shifted down
    bool operator==(CPFCharacter const&) const = default;

    uint32_t m_u32Word = 0x0000000F;
    float m_fSize = 0.1f;  // radius, world units
};
static_assert(sizeof(CPFCharacter) == 8, "stored exactly so");

struct CPFPoint
{
    CVector3 m_vPosition;
    int16_t m_i16NodeIndex = -1;  // -1: in no node
};

struct CPFGraphNodeIndex
{
    CKPFGraphNode* m_pNode = nullptr;
    uint16_t m_u16Index = 0;
};
