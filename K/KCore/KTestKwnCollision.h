// The ".KWN" malformed-input harness's rows for the collision service, the
// projectiles service and a projectile type of the tests' own. An accepted
// collision record is then run: a pair pass and a projectile pass, projectiles
// handed out, the shorter record saved.
// Included by KTestKwnMalformed.h before its row list, whose world, object
// table and writers these use. Tests only.
#pragma once

#include "K/KModules/KGL/SceneGraph/KBoundingVolume.h"
#include "K/KServices/KServiceCollision/CKSrvCollision.h"
#include "K/KServices/KServiceCollision/KTestCollision.h"
#include "K/KServices/KServiceProjectiles/CKSrvProjectiles.h"
#include "K/KServices/KServiceProjectiles/KTestProjectiles.h"

namespace kwnmalformed
{
// A service of the row's own leaves the yellow pages' as it found them.
struct SKwnCollisionPagesKeeper
{
    // The member initializers take the current services at construction, so a keeper has to be
    // declared before the service under test. It is then destroyed last, and puts the old pointers
    // back once that service is gone. Without yellow pages both pointers are null and nothing is
    // restored.
    IKService* m_pCollision = g_pYellowPages ? g_pYellowPages->GetServiceCollision<IKService>() : nullptr;
    CKSrvProjectiles* m_pProjectiles = g_pYellowPages ? g_pYellowPages->GetServiceProjectiles() : nullptr;
    ~SKwnCollisionPagesKeeper()
    {
        if (g_pYellowPages)
        {
            g_pYellowPages->SetServiceCollision(m_pCollision);
            g_pYellowPages->SetServiceProjectiles(m_pProjectiles);
        }
    }
};

// The objects a collision record names: 50 projectile spheres standing in
// for the pool (the harness's factory makes no arrays of engine classes), a
// volume of each kind on the x axis, two owners. Handles: the pool from 1,
// then the volumes, then the owners.
struct SKwnCollision
{
    // The table starts empty and is filled in the body, since the pool is an array. The order of
    // the push_back calls fixes the handles: with 50 spheres the pool takes 1 to 50, the volumes
    // 51 to 55 and the owners 56 and 57. Seeds and reader each build their own object, so a change
    // of order here shifts both alike.
    SKwnCollision() : m_Table({})
    {
        for (CKDynBSphereProjectile& p : m_aPool)
        {
            m_Table.m_Objects.push_back(&p);
        }
        IKBoundingVolume* apVolumes[5] = {&m_Sphere, &m_Box, &m_Moving, &m_Cylinder, &m_Turned};
        // Centres stand at x = 0, 0.5, 1, 1.5 and 2 with radius 1, so neighbouring volumes
        // overlap. Odd indices (box, cylinder) belong to m_First, even ones (sphere, moving,
        // turned) to m_Second, so neighbours also have different owners.
        for (unsigned i = 0; i < 5; ++i)
        {
            apVolumes[i]->m_fRadius = 1.0f;
            apVolumes[i]->m_ui8BVFlags = CKSrvCollision::c_u8FlagAwakeForPairs | CKSrvCollision::c_u8FlagAwakeForProjectiles;
            apVolumes[i]->m_pOwner = i % 2 ? &m_First : &m_Second;
            apVolumes[i]->LocalMatrix().pos = {float(i) * 0.5f, 0.0f, 0.0f};
            apVolumes[i]->UpdateSceneGraph(true);
            m_Table.m_Objects.push_back(apVolumes[i]);
        }
        m_Box.m_v3HalfExtents = CVector3(0.5f, 0.5f, 0.5f);
        m_Turned.m_v3HalfExtents = CVector3(0.5f, 0.5f, 0.5f);
        // Added with |= because the loop above has already set the two awake flags, which must
        // stay.
        m_Moving.m_ui8BVFlags |= CKSrvCollision::c_u8FlagDynamic;
        m_Cylinder.m_fCylinderRadius = 1.0f;
        m_Cylinder.m_fHalfHeight = 1.0f;
        m_Table.m_Objects.push_back(&m_First);
        m_Table.m_Objects.push_back(&m_Second);
    }
    ~SKwnCollision()
    {
        // Destroy is called here, in the destructor's body, while the owners the volumes point to
        // still exist; as members declared later, they are destructed before the volumes.
        for (CKDynBSphereProjectile& p : m_aPool)
        {
            p.Destroy();
        }
        for (IKBoundingVolume* p : {static_cast<IKBoundingVolume*>(&m_Sphere), static_cast<IKBoundingVolume*>(&m_Box),
                                    static_cast<IKBoundingVolume*>(&m_Moving),
                                    static_cast<IKBoundingVolume*>(&m_Cylinder),
                                    static_cast<IKBoundingVolume*>(&m_Turned)})
        {
            p->Destroy();
        }
    }
    SKwnCollision(SKwnCollision const&) = delete;
    SKwnCollision& operator=(SKwnCollision const&) = delete;

    // Builds the full record from pointers to this object's own members, so the result must not be
    // used after the object is gone.
    kcollision::SLevelRecord Level()
    {
        kcollision::SLevelRecord level;
        for (CKDynBSphereProjectile& p : m_aPool)
        {
            level.m_Pool.push_back(&p);
        }
        level.m_u8InUse = 2;
        // The three lists hold one, three and no volumes, so an empty target list is covered too;
        // the null third element below does the same for a missing owner.
        level.m_Targets = {{&m_Sphere}, {&m_Box, &m_Moving, &m_Cylinder}, {}};
        level.m_Elements = {&m_First, &m_Second, nullptr};
        uint16_t const u16None = kcollision::SLevelRecord::c_u16None;
        uint16_t const u16Awake = CContactToTest::eAwake;
        // Awake: gate 0 with its child 1, then plain 2; asleep: 3 then 4.
        level.m_Pairs = {
            {CContactToTest::eTypeGate | CContactToTest::eRequestSide1 | u16Awake, &m_Sphere, &m_Box, 0, 1, 9, 1, 2,
             u16None},
            {CContactToTest::eTypeChild | CContactToTest::eRequestSide1 | u16Awake, &m_Box, &m_Moving, 1, 0, 9, 2, 2,
             0},
            {CContactToTest::eRequestSide2 | u16Awake, &m_Cylinder, &m_Turned, u16None, 2, 5, u16None, u16None, 0},
            {CContactToTest::eRequestSide1, &m_Sphere, &m_Cylinder, 2, 0, 7, 4, u16None, u16None},
            {CContactToTest::eTypeChild | CContactToTest::eRequestSide2, &m_Moving, &m_Turned, 0, 1, 3, u16None,
             u16None, 0},
        };
        // The heads are indices into m_Pairs and have to agree with the flags: rows 0 to 2 carry
        // u16Awake, rows 3 and 4 do not. Moving a row means renumbering the heads and the links
        // inside the rows.
        level.m_u16AwakeHead = 0;
        level.m_u16AsleepHead = 3;
        return level;
    }

    CKDynBSphereProjectile m_aPool[CKSrvCollision::c_uPoolSize];
    CKBoundingSphere m_Sphere;
    CKAABB m_Box;
    CKDynamicBoundingSphere m_Moving;
    CKAACylinder m_Cylinder;
    CKOBB m_Turned;
    kcollision::COwner m_First{"first"};
    kcollision::COwner m_Second{"second"};
    CKwnObjectTable m_Table;
};

// Gives one record with targets, elements and pairs, and one with the pool alone. Pointers are
// written as handles through c's table, and the reader resolves them against a table filled in the
// same order.
inline std::vector<Bytes> CollisionServiceSeeds(CKwnWorld&)
{
    SKwnCollision c;
    kcollision::SLevelRecord full = c.Level();
    kcollision::SLevelRecord bare;
    bare.m_Pool = full.m_Pool;
    return {KwnWrittenWithHandles(c.m_Table, [&](IKFile* f) { return full.WriteTo(f); }),
            KwnWrittenWithHandles(c.m_Table, [&](IKFile* f) { return bare.WriteTo(f); })};
}

// The declaration order matters: the service goes first, then the objects it points to, and the
// keeper last. Loading and running happen inside the callback, the teardown after it, so a
// rejected record is cleaned up as well.
inline int ReadCollisionService(CKwnWorld& a_W, Bytes const& a_Input)
{
    SKwnCollisionPagesKeeper keeper;
    SKwnCollision c;
    CKSrvCollision service;
    service.InitializeService();
    int iResult = KwnReadWithStream(
        a_W, a_Input,
        [&](IKFile* f) {
            if (service.Load(f, eSerializationLevel) != 1)
            {
                return 0;
            }
            // What a level's frames do with an accepted record.
            kcollision::CClock clock;
            service.UpdateInitialize();
            for (int iFrame = 0; iFrame < 2; ++iFrame)
            {
                service.Update(&clock);
                // A null result is skipped. The flag and radius are set after this frame's Update,
                // so a projectile handed out here can take part from the next Update at the
                // earliest.
                if (IKBoundingVolume* pShot = service.GetProjectile())
                {
                    pShot->m_ui8BVFlags |= CKSrvCollision::c_u8FlagAwakeForProjectiles;
                    pShot->m_fRadius = 1.0f;
                }
                // The box is put to sleep and woken again around another wake-up, so the pair
                // lists are relinked between two updates. The volumes come from c and not from the
                // record, so these calls also run when the record has no pair for them, as with
                // the bare seed.
                service.AsleepForCoupleCollisions(&c.m_Box);
                service.AwakeElementForOneCollision(&c.m_Sphere, &c.m_Cylinder, &c.m_Second);
                service.AwakeForCoupleCollisions(&c.m_Box);
                // Frees whatever volume slot 0 holds at this moment, which need not be pShot.
                service.FreeProjectile(service.m_aProjectiles[0].m_pVolume);
            }
            service.AsleepCoupleForOneCollision(&c.m_Box, &c.m_Moving);
            service.AwakeCoupleForOneCollision(&c.m_Box, &c.m_Moving);
            service.AsleepElementForOneCollision(&c.m_Sphere, &c.m_Box, &c.m_First);
            // One more pass walks the lists as the calls above left them.
            service.Update(&clock);
            CKTestMemFile saved;
            // The result of Save becomes the callback's result, so a loaded record counts as
            // accepted only if it can also be written back.
            return service.Save(&saved, eSerializationLevel);
        },
        &c.m_Table);
    service.Destroy();
    service.DestroyService();
    // The log is shared between runs; clearing it keeps entries from piling up from one input to
    // the next.
    kcollision::Log().clear();
    return iResult;
}

// The projectiles service's type list, and the test type's record.
struct SKwnProjectileTypes
{
    // Handles 1 and 2 are projectile types. Handle 3 is an object of another class, so an altered
    // reference can resolve to something that exists but is no type.
    SKwnProjectileTypes() : m_Table({&m_First, &m_Second, &m_NotAType}) {}
    kprojectiles::CTestProjectileType m_First{{1, 2}, {1}};
    kprojectiles::CTestProjectileType m_Second{{3}};
    kcollision::COwner m_NotAType;
    CKwnObjectTable m_Table;
};

inline std::vector<Bytes> ProjectilesServiceSeeds(CKwnWorld&)
{
    SKwnProjectileTypes t;
    auto List = [&](std::vector<IKSerializable*> a_Types) {
        return KwnWrittenWithHandles(t.m_Table, [&](IKFile* f) {
            uint8_t const u8Count = uint8_t(a_Types.size());
            // The record is a count byte followed by that many references, so two types give 2 and
            // then two references. For the empty list only the 0 is written, and KWriteReferences
            // is not called with the data pointer of an empty vector.
            return f->Write(&u8Count, 1) == 1 && (a_Types.empty() || KWriteReferences(f, a_Types.data(), u8Count));
        });
    };
    return {List({&t.m_First, &t.m_Second}), List({})};
}

inline int ReadProjectilesService(CKwnWorld& a_W, Bytes const& a_Input)
{
    SKwnCollisionPagesKeeper keeper;
    SKwnProjectileTypes t;
    CKSrvProjectiles service;
    int iResult = KwnReadWithStream(
        a_W, a_Input,
        [&](IKFile* f) {
            if (service.Load(f, eSerializationLevel) != 1)
            {
                return 0;
            }
            // One step of 0.02 s and a stop run only on an accepted list; Destroy below follows in
            // either case, while the types in t are still alive.
            service.UpdateAllProjectiles(0.02f);
            service.Stop();
            return 1;
        },
        &t.m_Table);
    service.Destroy();
    kprojectiles::Log().clear();
    return iResult;
}

inline std::vector<Bytes> ProjectileTypeSeeds(CKwnWorld&)
{
    // A five-byte record: the capacity, then the flags with bits 0, 1 and 16 set. It holds no
    // references, so neither this writer nor the reader below needs an object table.
    return {KwnWritten([](IKFile* f) {
        uint8_t const u8Capacity = 12;
        uint32_t const u32Flags = 0x00010003;
        return f->Write(&u8Capacity, 1) == 1 && f->Write(&u32Flags, 4) == 4;
    })};
}

inline int ReadProjectileType(CKwnWorld& a_W, Bytes const& a_Input)
{
    kprojectiles::CTestProjectileType type;
    // The result of Load is passed on as it is and nothing is run afterwards. The type lives
    // outside the callback so that Destroy also follows a load that stopped partway.
    int iResult = KwnReadWithStream(a_W, a_Input, [&](IKFile* f) { return type.Load(f, eSerializationLevel); });
    type.Destroy();
    return iResult;
}
}  // namespace kwnmalformed
