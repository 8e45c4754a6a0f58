// A squad (4, 24) and a fight zone (4, 95) as far as the enemies see them: a
// squad is a group of enemy hooks whose parent group is its fight zone, and
// the zone holds its area box (where its enemies stay) and activation box.
#pragma once

#include "K/KBasic/CBBox.h"
#include "Commun/K/KEnemy/IKHkEnemy.h"
#include "K/KCore/IKBaseGroup.h"

class CKGrpSquad : public IKGroup<IKHkEnemy>
{
public:
    static constexpr unsigned c_uClassType = 4;
    static constexpr unsigned c_uClassID = 24;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);  // 1540

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKGroup<IKHkEnemy>::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassType() const override { return c_uClassType; }
    unsigned GetClassID() const override { return c_uClassID; }
    int GetParentClassID() const override { return 1; }
    int GetGroupType() const override { return 0; }
};

class CKGrpFightZone : public IKGroup<IKHkEnemy>
{
public:
    static constexpr unsigned c_uClassType = 4;
    static constexpr unsigned c_uClassID = 95;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);  // 6084

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKGroup<IKHkEnemy>::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassType() const override { return c_uClassType; }
    unsigned GetClassID() const override { return c_uClassID; }
    int GetParentClassID() const override { return 1; }
    int GetGroupType() const override { return 0; }

    CBBox m_AreaBox;        // maximum corner first
    CBBox m_ActivationBox;
};
