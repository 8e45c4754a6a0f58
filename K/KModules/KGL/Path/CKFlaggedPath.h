// A path with flags: distances along it, each with a trigger starter. An
// object moving along it asks for each new position; the flags crossed since
// the last one fire, in increasing order whichever way it went.
#pragma once

#include <cstdint>

#include "K/KBasic/CVector3.h"
#include "K/KCore/CTriggerStarter.h"
#include "K/KCore/IKBaseClass.h"

class IKPath;

class IKPathOwner
{
};

class CKFlaggedPath : public IKSerializable, public IKPathOwner
{
public:
    static constexpr unsigned c_uIdent = KMakeIdent(12, 23);

    ~CKFlaggedPath() override { FreeFlags(); }
    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKSerializable::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassType() const override { return 12; }
    unsigned GetClassID() const override { return 23; }
    void Destroy() override { FreeFlags(); }
    int RecursiveRegistration(ESerializationType) override { return 1; }
    int Save(IKFile*, ESerializationType) override { return 1; }  // writes nothing
    // Type 0: path, flag count, current position, then the flags' positions
    // and starters; a negative count is no flag.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;

    // Fires the flags crossed from the current position to a_fDistance, keeps
    // it, and answers the path's position and direction there.
    void ComputeNewPos(CVector3* a_pPosition, float a_fDistance, CVector3* a_pTangent);
    // Keeps a_fDistance without firing anything.
    void ComputeResetPos(CVector3* a_pPosition, float a_fDistance, CVector3* a_pTangent);

    IKPath* m_pPath = nullptr;
    int32_t m_i32FlagCount = 0;
    float m_fCurrentPosition = 0.0f;
    float* m_pfFlagPositions = nullptr;  // the block: positions, then the starters
    CTriggerStarter* m_pTriggerStarters = nullptr;

private:
    void FreeFlags();
    int HighestFlagBelow(float a_fDistance) const;  // -1 when none
    void Answer(CVector3* a_pPosition, float a_fDistance, CVector3* a_pTangent);
};
