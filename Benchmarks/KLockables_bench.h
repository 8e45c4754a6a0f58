// A level's lockable list filled to its 249 mechanisms, each on its own node
// and standing on the ground it is given, for the benchmarks that walk the
// list (the lock machine gun's target search, the pressure stones' scan).
// The caller places them; the group is its own until the caller hands it to
// a game manager. Benchmarks only.
#pragma once

#include "Commun/K/KMeca/Group/CKGrpMeca.h"
#include "Commun/K/KMeca/KTestMeca.h"
#include "Commun/K/KMeca/LockMachineGun/CKHkLockMachineGun.h"
#include "K/KBasic/CVector3.h"
#include "K/KCore/CGround.h"
#include "K/KModules/KGL/SceneGraph/CNode.h"

namespace klockables
{
constexpr int c_iLockables = int(CKGrpMeca::c_u32LockableSize) - 1;  // the list's last entry stays null

// A lockable mechanism on its node, on the ground it is given; it refuses a
// lock (0x402) when told to.
class CBenchLockable : public kmeca::CTestMeca
{
public:
    unsigned MessageProc(unsigned short a_usMessage, void* a_pData) override
    {
        if (a_usMessage == CKHkLockMachineGun::c_usNotLockable)
        {
            return m_bRefuse ? 1u : 0u;
        }
        return kmeca::CTestMeca::MessageProc(a_usMessage, a_pData);
    }
    ICollisionMesh* ExtGetGroundIfOnGround() const override { return m_pGround; }
    void Place(CVector3 const& a_v) { m_Node.LocalMatrix().pos = LwV3d{a_v.x, a_v.y, a_v.z}; }

    bool m_bRefuse = false;
    ICollisionMesh* m_pGround = nullptr;  // not owned
    CNode m_Node;
};

struct SLockables
{
    SLockables()
    {
        m_Group.PostLoad(eSerializationLevel);
        for (CBenchLockable& r : m_aLockables)
        {
            r.m_apRefs[1] = &r.m_Node;
        }
    }
    ~SLockables()
    {
        for (CBenchLockable& r : m_aLockables)
        {
            r.m_apRefs[1] = nullptr;  // the node is the lockable's own member
        }
        m_Group.Destroy();
    }
    SLockables(SLockables const&) = delete;
    SLockables& operator=(SLockables const&) = delete;

    // Each at a_Place(i), listed in index order; false when the list refused one.
    template <class TPlace>
    bool List(TPlace&& a_Place)
    {
        bool bListed = true;
        for (int i = 0; i < c_iLockables; ++i)
        {
            m_aLockables[i].Place(a_Place(i));
            bListed = m_Group.AddMecaToList(&m_aLockables[i]) && bListed;
        }
        return bListed;
    }

    CKGrpMeca m_Group;
    CBenchLockable m_aLockables[c_iLockables];
};
}  // namespace klockables
