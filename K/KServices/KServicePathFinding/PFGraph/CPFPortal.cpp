// Characters and portals: their file forms and the class test.
#include "K/KServices/KServicePathFinding/PFGraph/CPFPortal.h"

#include <cstring>

#include "K/KCore/IKFile.h"
#include "K/KServices/KServicePathFinding/PFGraph/CPFCharacter.h"

// Reads the fixed-size records of characters and portals and matches a character's classes with
// those a portal requires. Each load fills locals first and touches the object only when the whole
// record has arrived.
int CPFCharacter::Load(IKFile* a_pFile)
{
    uint32_t u32Word = 0;
    float fSize = 0.0f;
    if (!KFileReadExact(a_pFile, &u32Word, 4) || !KFileReadExact(a_pFile, &fSize, 4))
    {
        return 0;
    }
    m_u32Word = u32Word;
    m_fSize = fSize;
    return 1;
}

int CPFCharacter::Save(IKFile* a_pFile) const
{
    return a_pFile->Write(&m_u32Word, 4) == 4 && a_pFile->Write(&m_fSize, 4) == 4 ? 1 : 0;
}

int CPFPortal::Load(IKFile* a_pFile, ESerializationType)
{
    float af[13] = {};
    if (!KFileReadExact(a_pFile, af, sizeof af))
    {
        return 0;
    }
    m_BoxA.m_vMin = CVector3{af[0], af[1], af[2]};
    m_BoxA.m_vMax = CVector3{af[3], af[4], af[5]};
    m_BoxB.m_vMin = CVector3{af[6], af[7], af[8]};
    m_BoxB.m_vMax = CVector3{af[9], af[10], af[11]};
    static_assert(sizeof(float) == sizeof m_u32Word);
    // Copies the bits unchanged; converting the float's value would give another word.
    std::memcpy(&m_u32Word, &af[12], 4);  // read with the corners, in one call
    return 1;
}

bool CPFPortal::Admits(CPFCharacter const& a_Character) const
{
    // Every required bit must be present: 5 admits classes 5 and 7 but not 1, and 0 admits every
    // character.
    uint32_t const u32Required = GetRequiredClasses();
    return (a_Character.GetClasses() & u32Required) == u32Required;
}
