// A place where a transition may be crossed: box A in the source node and
// box B in the target node along their shared border, the classes it
// requires and the side the mover crosses.
#pragma once

#include <cstdint>

#include "K/KBasic/CBBox.h"
#include "K/KCore/IKBaseClass.h"

class IKFile;
struct CPFCharacter;

class CPFPortal
{
public:
    static constexpr int c_iStoredSize = 4 * 3 * 4 + 4;  // four corners and the word

    CPFPortal() = default;
    virtual ~CPFPortal() = default;
    virtual int Save(IKFile*, ESerializationType) { return 1; }  // writes nothing
    // Box A min, max, box B min, max, u32 word; 0, portal unchanged, when the file ends first.
    virtual int Load(IKFile* a_pFile, ESerializationType a_eType);

    uint32_t GetRequiredClasses() const { return m_u32Word & 0x7F; }
    // 0 crosses x = max.x of box A and enters at x = B.max.x, 1 min.x, 2 max.z, 3 min.z.
    uint32_t GetSideCode() const { return (m_u32Word >> 7) & 3; }
    bool Admits(CPFCharacter const& a_Character) const;  // the character has every required class

    CBBox m_BoxA;
    CBBox m_BoxB;
    uint32_t m_u32Word = 0;
};
