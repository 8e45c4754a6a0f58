// Up to 50 flat textured marks on the arena floor, one particle each of a
// particle geometry's tank: a mark stays at its alpha for its lifetime, then
// fades out linearly and goes back to the pool. The level gives the node and
// the geometry that show them, the texture, the colour, a mark's two sizes
// and the two durations. Without a node, a geometry or a tank holding
// matrices, colours and texture coordinates, the patch keeps ageing its
// marks and shows nothing.
#pragma once

#include <cstdint>

#include "K/KBasic/CFreeList.h"
#include "K/KBasic/CVector3.h"
#include "K/KCore/IKBaseClass.h"

class CNode;
class CParticleGeometry;
class CTexture;
class IKFile;
class IKTime;

class CKR5BossGroundPatch : public IKSerializable
{
public:
    static constexpr unsigned c_uClassType = 12;
    static constexpr unsigned c_uClassID = 246;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);  // 15756
    static constexpr uint32_t c_u32MaxMarks = 50;

    // A live mark; the colour's alpha byte is rewritten while it fades.
    struct SMark
    {
        CVector3 m_vPosition;
        CVector3 m_vDirection;  // horizontal: the mark's length follows it
        uint32_t m_u32Colour = 0;
        float m_fInitialAlpha = 0.0f;
        float m_fBirth = 0.0f;  // game time, seconds
        SMark* m_pNext = nullptr;
    };

    CKR5BossGroundPatch() = default;
    ~CKR5BossGroundPatch() override { ResetPatch(); }  // the marks back to the pool
    CKR5BossGroundPatch(CKR5BossGroundPatch const&) = delete;
    CKR5BossGroundPatch& operator=(CKR5BossGroundPatch const&) = delete;

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKSerializable::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassType() const override { return c_uClassType; }
    unsigned GetClassID() const override { return c_uClassID; }
    // Type 0: node, geometry, texture (a reference of its own), colour, length,
    // width, lifetime, fade. A file ending first fails with nothing kept; a
    // reference of another class reads as none; a lifetime or fade that is
    // not a number of zero or more reads as 0.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    void Destroy() override;  // the texture's reference given back

    void AddPatch(CVector3 const& a_vPosition, CVector3 const& a_vDirection);  // nothing once 50 are live
    // Ages the marks, drops the expired ones and writes the live ones, newest
    // first, into the tank (at most its capacity); the node hides while none is written.
    void UpdatePatch(IKTime* a_pTime);
    void ResetPatch();

    static CFreeList& MarkPool();  // where every ground patch takes its marks

    CNode* m_pNode = nullptr;
    CParticleGeometry* m_pGeometry = nullptr;
    CTexture* m_pTexture = nullptr;
    uint32_t m_u32Colour = 0;  // bytes red, green, blue, alpha in memory order
    uint32_t m_u32MarkCount = 0;
    float m_fLength = 0.0f;
    float m_fWidth = 0.0f;
    float m_fLifetime = 0.0f;
    float m_fFadeDuration = 0.0f;
    SMark* m_pMarks = nullptr;  // newest first
};
