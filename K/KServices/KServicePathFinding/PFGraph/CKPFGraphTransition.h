// A way from one graph node to another, class (12, 2): open or closed at run
// time by messages and game states, crossed through its portals by the
// characters it allows. Simple transitions use their first portal only.
#pragma once

#include <cstdint>

#include "K/KCore/IKBaseClass.h"
#include "K/KServices/KServicePathFinding/PFGraph/CPFCharacter.h"
#include "K/KServices/KServicePathFinding/PFGraph/CPFPortal.h"

class CKPFGraphNode;

class CKPFGraphTransition : public IKSerializable
{
public:
    static constexpr unsigned c_uClassType = 12;
    static constexpr unsigned c_uClassID = 2;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);
    static constexpr uint32_t c_u32FlagComplex = 1;
    static constexpr uint32_t c_u32FlagOpenByDefault = 2;
    static constexpr uint32_t c_u32FlagOpen = 4;
    static constexpr unsigned short c_u16MessageOpen = 0x0A00;
    static constexpr unsigned short c_u16MessageClose = 0x0A01;

    CKPFGraphTransition() = default;
    ~CKPFGraphTransition() override { Destroy(); }

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKSerializable::IsKindOfClass(a_uIdent);
    }
    void Destroy() override;  // frees the portals, forgets the target
    unsigned GetClassType() const override { return c_uClassType; }
    unsigned GetClassID() const override { return c_uClassID; }
    unsigned MessageProc(unsigned short a_u16Message, void* a_pData) override;  // 0x0A00 opens, 0x0A01 closes: 0
    int RecursiveRegistration(ESerializationType a_eType) override;             // not in passes 4 to 6
    int Save(IKFile*, ESerializationType) override { return 1; }                 // writes nothing
    // Level pass: flags, target node, allowed character, portal count and
    // portals. 0, transition empty, when the file ends first, the target is
    // no node or the portals cannot all be in the file.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    int PostLoad(ESerializationType) override { return 1; }
    int SetGameState(SApplyGameState const* a_pState) override;  // value 0 opens, 1 closes: 1; others 0
    int GetInfo(IKInfo*, EGetInfoRequestType) override { return 1; }
    void OwnSetDefaultState() { m_u32Flags = (m_u32Flags & ~c_u32FlagOpen) | ((m_u32Flags & c_u32FlagOpenByDefault) << 1); }

    bool IsCharacterAllowed(CPFCharacter const& a_Character) const;
    bool IsComplex() const { return (m_u32Flags & c_u32FlagComplex) != 0; }
    bool IsOpen() const { return (m_u32Flags & c_u32FlagOpen) != 0; }
    // Allocates a_u32Count new portals in place of the old ones; false, none, when memory runs out.
    bool AllocatePortals(uint32_t a_u32Count);

    uint32_t m_u32Flags = 0;
    CKPFGraphNode* m_pTarget = nullptr;
    CPFCharacter m_AllowedCharacter;
    CPFPortal* m_pPortals = nullptr;
    uint32_t m_u32PortalCount = 0;
};
