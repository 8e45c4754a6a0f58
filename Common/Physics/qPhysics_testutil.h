// Test back end of the physics interfaces: a world that makes one recording
// object per kind asked for and logs every create, destroy, activate,
// filter, transform, position and scale call into one text log; it answers
// per-hit ray casts from scripted hits (or from its static boxes) and contact
// queries from scripted contacts. A scene context owns one, a module records
// installs and answers handles. Test-only.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Common/Math/qShapeList3d.h"
#include "Common/Physics/qPhysicWorld.h"

// Replaces the physics back end in tests with objects that store what they are given and append
// text lines to one process-wide log. The world's Create functions go through _Make, which
// numbers, owns, adds and logs an object; its Destroy functions go through _Free, which finds that
// object by address and takes it out again. Ray casts and contact queries simulate nothing: they
// read lists that a test fills beforehand, or the static boxes. The log is not cleared here, so a
// test that compares it whole has to clear it first.
inline std::vector<std::string> g_vsPhysicsTestLog;

// %g drops trailing zeros, so (1, 2, 3) gives "(1 2 3)" and 0.5 stays "0.5". Expected strings in
// tests depend on this form, which differs from the six decimals of std::to_string used for plain
// floats below.
inline std::string PhysicsTestVec(qCVec3 const& a_v)
{
    // Three floats of at most 12 characters, the brackets, two blanks and the terminator need 41
    // bytes at most.
    char ac[96];
    std::snprintf(ac, sizeof(ac), "(%g %g %g)", double(a_v.m_fX), double(a_v.m_fY), double(a_v.m_fZ));
    return ac;
}

// Flags first, then mask, in hex padded to four digits: flags 1 and mask 0xffff give "0001/ffff".
// Larger values simply print more digits.
inline std::string PhysicsTestFilter(qCPhysicFilter const& a_o)
{
    char ac[32];
    std::snprintf(ac, sizeof(ac), "%04x/%04x", unsigned(a_o.m_uFlags), unsigned(a_o.m_uMask));
    return ac;
}

// Every kind records the calls of the common base and of the rigid object;
// the kind's name starts each line ("box#1 activate 0").
template <class I>
class qCTPhysicsTestObject : public I
{
public:
    explicit qCTPhysicsTestObject(std::string a_sName) : m_sName(std::move(a_sName)) {}

    // The flag goes to the log only; no member here remembers it.
    void _Activate(bool a_b) override { Log("activate " + std::to_string(int(a_b))); }
    void _SetFilter(qCPhysicFilter const& a_o) override
    {
        // This override hides the interface's own version, so that one is called explicitly before
        // the line is logged.
        I::_SetFilter(a_o);
        Log("filter " + PhysicsTestFilter(a_o));
    }
    // Objects share one log, so the lines of different objects stand in the order of the calls.
    void Log(std::string const& a_s) const { g_vsPhysicsTestLog.push_back(m_sName + " " + a_s); }

    std::string m_sName;
};

template <class I>
class qCTPhysicsTestRigid : public qCTPhysicsTestObject<I>
{
public:
    using qCTPhysicsTestObject<I>::qCTPhysicsTestObject;
    using qCTPhysicsTestObject<I>::Log;

    void SetPosition(qCVec3 const& a_v) override
    {
        // Only the translation row changes; a rotation set earlier through SetTransform stays.
        m_m.SetRow(3, a_v);
        Log("position " + PhysicsTestVec(a_v));
    }
    void SetTransform(qCMatrix4 const& a_m) override
    {
        m_m = a_m;
        // The log shows the translation only, so a test of the rotation has to read m_m.
        Log("transform " + PhysicsTestVec(a_m.GetTranslation()));
    }
    void SetScale(qCVec3 const& a_v) override
    {
        // The scale is kept beside the matrix and not multiplied in: GetTransform does not show
        // it, and the ray cast's box volumes do not use it.
        m_vScale = a_v;
        Log("scale " + PhysicsTestVec(a_v));
    }
    void GetTransform(qCMatrix4& a_rm) const override { a_rm = m_m; }

    // An object that has been given no transform sits at the origin.
    qCMatrix4 m_m = qCMatrix4::Identity;
    qCVec3 m_vScale{1.0f, 1.0f, 1.0f};
};

// The one kind the world's unscripted ray cast can hit, which is why its extent is kept and not
// just logged.
class qCPhysicsTestStaticBox : public qCTPhysicsTestRigid<qIStaticBox>
{
public:
    using qCTPhysicsTestRigid::qCTPhysicsTestRigid;
    // From the centre to the faces: (1 1 1) is a box two units wide on each axis.
    qCVec3 m_vHalfExtent;
};

class qCPhysicsTestStaticSphere : public qCTPhysicsTestRigid<qIStaticSphere>
{
public:
    using qCTPhysicsTestRigid::qCTPhysicsTestRigid;
    float m_fRadius = 0.0f;
};

class qCPhysicsTestStaticCylinder : public qCTPhysicsTestRigid<qIStaticCylinder>
{
public:
    using qCTPhysicsTestRigid::qCTPhysicsTestRigid;
    float m_fRadius = 0.0f;
    float m_fHalfHeight = 0.0f;
};

class qCPhysicsTestSharedList : public qCTPhysicsTestRigid<qIStaticSharedShapeList>
{
public:
    using qCTPhysicsTestRigid::qCTPhysicsTestRigid;
    // The handle as passed in; it is neither followed nor released here.
    qPhysicMeshHandle m_hMesh = nullptr;
};

// Keeps the creation arguments for a test to compare; no query in this back end looks at the
// heights.
class qCPhysicsTestTerrain : public qCTPhysicsTestRigid<qIPhysicTerrain>
{
public:
    using qCTPhysicsTestRigid::qCTPhysicsTestRigid;
    void SetCellSize(qCVec2 const& a_v) override
    {
        m_vCell = a_v;
        // std::to_string writes six decimals, so a cell of 2 by 2 logs "cell 2.000000 2.000000".
        Log("cell " + std::to_string(a_v.m_fX) + " " + std::to_string(a_v.m_fY));
    }
    qCVec2 m_vCell;
    // A copy, so the caller's height vector may go once CreateTerrain has returned.
    std::vector<float> m_vfHeights;
    unsigned int m_uRowLength = 0, m_uRowCount = 0;
    float m_fMin = 0.0f, m_fMax = 0.0f;
};

// Shared by the dynamic box and the capsule. Nothing here moves a body: its position comes from
// the last SetPosition or SetTransform, and its velocity from the last SetLinearVelocity.
template <class I>
class qCTPhysicsTestBody : public qCTPhysicsTestRigid<I>
{
public:
    using qCTPhysicsTestRigid<I>::qCTPhysicsTestRigid;
    using qCTPhysicsTestRigid<I>::Log;
    float GetMass() const override { return m_fMass; }
    qCVec3 GetPosition() const override { return this->m_m.GetTranslation(); }
    // Logged without touching m_vVelocity, so GetLinearVelocity returns the same value before and
    // after an impulse.
    void ApplyImpulse(qCVec3 const& a_v) override { Log("impulse " + PhysicsTestVec(a_v)); }
    qCVec3 GetLinearVelocity() const override { return m_vVelocity; }
    // Not logged; a test reads the value back instead.
    void SetLinearVelocity(qCVec3 const& a_v) override { m_vVelocity = a_v; }
    void SetFriction(float a_f) override { Log("friction " + std::to_string(a_f)); }
    void SetAllowedRotationAxes(bool a_bX, bool a_bY, bool a_bZ) override
    {
        // Each bool becomes 0 or 1, so x and z without y log "axes 101".
        Log("axes " + std::to_string(a_bX) + std::to_string(a_bY) + std::to_string(a_bZ));
    }
    float m_fMass = 0.0f;
    // Filled for dynamic boxes only; a capsule leaves it at its default.
    qCVec3 m_vHalfExtent;
    qCVec3 m_vVelocity;
};

class qCPhysicsTestCapsule : public qCTPhysicsTestBody<qIDynamicCapsule>
{
public:
    using qCTPhysicsTestBody::qCTPhysicsTestBody;
    float GetHeight() const override { return m_fHeight; }
    float m_fHeight = 0.0f;
};

// Builds on the plain recording object, not the rigid one, and so keeps a position of its own.
// Only SetPosition changes what GetPosition returns; transforms, orientations, moves and jumps are
// just logged.
class qCPhysicsTestCharacter : public qCTPhysicsTestObject<qIPhysicCharacter>
{
public:
    using qCTPhysicsTestObject::qCTPhysicsTestObject;
    void SetFallSpeed(float a_f) override { Log("fallspeed " + std::to_string(a_f)); }
    void SetJumpSpeed(float a_f) override { Log("jumpspeed " + std::to_string(a_f)); }
    void SetGravity(float a_f) override { Log("gravity " + std::to_string(a_f)); }
    void SetMaxSlope(float a_f) override { Log("maxslope " + std::to_string(a_f)); }
    void SetPosition(qCVec3 const& a_v) override { m_vPos = a_v, Log("position " + PhysicsTestVec(a_v)); }
    qCVec3 GetPosition() const override { return m_vPos; }
    void SetOrientation(qCQuaternion const&) override { Log("orientation"); }
    void SetTransform(qCMatrix4 const& a_m) override { Log("transform " + PhysicsTestVec(a_m.GetTranslation())); }
    void Move(qCVec3 const& a_v, float) override { Log("move " + PhysicsTestVec(a_v)); }
    void Jump() override { Log("jump"); }
    bool IsOnGround() const override { return m_bOnGround; }
    qCVec3 m_vPos;
    // Set by the test; no call on the character changes it.
    bool m_bOnGround = false;
};

struct qSPhysicsTestHit
{
    // Not owned. It must point to a living object when the cast runs, since it is dereferenced for
    // the callback.
    qIPhysicObject* m_pObject;
    qCVec3 m_vNormal;
    // Passed to the callback unchanged; the world neither checks it nor sorts by it.
    float m_fFraction;
};

struct qSPhysicsTestContact
{
    qIPhysicObject* m_pSelf;                    // the queried object
    qIPhysicObject* m_pOther;
    qCVec3 m_vPoint;
    // Seen from m_pSelf as the platform test uses it: a y of 1 means m_pSelf stands on m_pOther.
    qCVec3 m_vNormal;
};

// Owns what it creates, so a pointer from a Create function is valid until the matching Destroy or
// the end of the world. Filters are passed to the new object and logged, but the queries ignore
// them.
class qCPhysicsTestWorld : public qIPhysicWorld
{
public:
    // Objects still present are freed by their vector without a destroy line, so the log shows
    // explicit destroys only.
    ~qCPhysicsTestWorld() override = default;

    void GameStart() override { g_vsPhysicsTestLog.push_back("world start"); }
    void GameStop() override { g_vsPhysicsTestLog.push_back("world stop"); }
    void Update(qSTime const&) override
    {
        // Counted on each call, while the log line is off by default so that frame updates do not
        // clutter exact log comparisons.
        ++m_uUpdates;
        if (m_bLogUpdates)
            g_vsPhysicsTestLog.push_back("world update");
    }
    void SetGravity(qCVec3 const& a_v) override { m_vGravity = a_v; }
    qCVec3 GetGravity() const override { return m_vGravity; }

    qIStaticBox* CreateStaticBox(qCPhysicFilter const& a_oF, qCVec3 const& a_vHalf, void*) override
    {
        qCPhysicsTestStaticBox* const p = _Make<qCPhysicsTestStaticBox>("box", a_oF, PhysicsTestVec(a_vHalf));
        // Set after _Make has returned, so the extent is not yet in place while the object is
        // added to the world.
        p->m_vHalfExtent = a_vHalf;
        return p;
    }
    void DestroyStaticBox(qIStaticBox* a_p) override { _Free(a_p); }
    qIStaticSphere* CreateStaticSphere(qCPhysicFilter const& a_oF, void*, float a_fRadius) override
    {
        qCPhysicsTestStaticSphere* const p = _Make<qCPhysicsTestStaticSphere>("sphere", a_oF, std::to_string(a_fRadius));
        p->m_fRadius = a_fRadius;
        return p;
    }
    void DestroyStaticSphere(qIStaticSphere* a_p) override { _Free(a_p); }
    qIStaticCylinder* CreateStaticCylinder(qCPhysicFilter const& a_oF, void*, float a_fRadius, float a_fHalf) override
    {
        // The radius comes first, then the half height: 0.5 and 1 log as "0.500000 1.000000".
        qCPhysicsTestStaticCylinder* const p =
            _Make<qCPhysicsTestStaticCylinder>("cylinder", a_oF, std::to_string(a_fRadius) + " " + std::to_string(a_fHalf));
        p->m_fRadius = a_fRadius;
        p->m_fHalfHeight = a_fHalf;
        return p;
    }
    void DestroyStaticCylinder(qIStaticCylinder* a_p) override { _Free(a_p); }
    qIStaticSharedShapeList* CreateStaticSharedShapeList(qCPhysicFilter const& a_oF, qPhysicMeshHandle a_h, void*) override
    {
        qCPhysicsTestSharedList* const p = _Make<qCPhysicsTestSharedList>("list", a_oF, "");
        p->m_hMesh = a_h;
        return p;
    }
    void DestroyStaticSharedShapeList(qIStaticSharedShapeList* a_p) override { _Free(a_p); }
    qIDynamicBox* CreateDynamicBox(qCPhysicFilter const& a_oF, qCVec3 const& a_vHalf, float a_fMass) override
    {
        // The dynamic box needs nothing beyond the common body, so the template itself serves as
        // its recording kind.
        auto* const p = _Make<qCTPhysicsTestBody<qIDynamicBox>>("dynbox", a_oF,
                                                                PhysicsTestVec(a_vHalf) + " " + std::to_string(a_fMass));
        p->m_vHalfExtent = a_vHalf;
        p->m_fMass = a_fMass;
        return p;
    }
    void DestroyDynamicBox(qIDynamicBox* a_p) override { _Free(a_p); }
    qIDynamicCapsule* CreateDynamicCapsule(qCPhysicFilter const& a_oF, float a_fMass, float a_fWidth, float a_fHeight) override
    {
        // The log line names the height only; mass and height are stored, and the width is
        // dropped.
        qCPhysicsTestCapsule* const p = _Make<qCPhysicsTestCapsule>("capsule", a_oF, std::to_string(a_fHeight));
        p->m_fMass = a_fMass;
        p->m_fHeight = a_fHeight;
        (void)a_fWidth;
        return p;
    }
    void DestroyDynamicCapsule(qIDynamicCapsule* a_p) override { _Free(a_p); }
    qIPhysicCharacter* CreateCharacter(qCPhysicFilter const& a_oF, float, float a_fHeight, float) override
    {
        // Of the three dimensions only the height is kept, and only in the create line.
        return _Make<qCPhysicsTestCharacter>("character", a_oF, std::to_string(a_fHeight));
    }
    void DestroyCharacter(qIPhysicCharacter* a_p) override { _Free(a_p); }
    qIPhysicTerrain* CreateTerrain(qCPhysicFilter const& a_oF, qCTVector2<float> const& a_rv, unsigned int a_uRowLength,
                                   unsigned int a_uRowCount, float a_fMin, float a_fMax) override
    {
        qCPhysicsTestTerrain* const p = _Make<qCPhysicsTestTerrain>(
            "terrain", a_oF, std::to_string(a_uRowLength) + "x" + std::to_string(a_uRowCount));
        // Copies the elements in storage order, with no check that their number equals row length
        // times row count.
        p->m_vfHeights.assign(a_rv.m_vElements.GetData(), a_rv.m_vElements.GetData() + a_rv.m_vElements.GetLength());
        p->m_uRowLength = a_uRowLength;
        p->m_uRowCount = a_uRowCount;
        p->m_fMin = a_fMin;
        p->m_fMax = a_fMax;
        return p;
    }
    void DestroyTerrain(qIPhysicTerrain* a_p) override { _Free(a_p); }

    // Scripted hits when any, in their order; else every static box whose
    // axis-aligned volume (about its translation) the segment enters.
    void RayCastEach(qCPhysicFilter const&, qCVec3 const& a_vFrom, qCVec3 const& a_vTo, tRayCastCallback a_pf,
                     void* a_pData) override
    {
        // A scripted list replaces the geometry entirely: the segment is not looked at, and the
        // static boxes add no hits of their own.
        if (!m_vHits.empty())
        {
            for (qSPhysicsTestHit const& r : m_vHits)
                a_pf(*r.m_pObject, r.m_vNormal, r.m_fFraction, a_pData);
            return;
        }
        // Boxes are visited in creation order, not by distance, so a callback that wants the
        // nearest hit has to compare fractions itself.
        for (auto const& p : m_vpObjects)
            if (qCPhysicsTestStaticBox* const pBox = dynamic_cast<qCPhysicsTestStaticBox*>(p.get()))
            {
                qCVec3 const c = pBox->m_m.GetTranslation();
                // Rotation is ignored. A box at (0 5 0) with half extent (1 1 1) covers x and z
                // from -1 to 1 and y from 4 to 6.
                qCBox3 const b(c - pBox->m_vHalfExtent, c + pBox->m_vHalfExtent);
                float t = 0.0f;
                if (b.IntersectsSegment(a_vFrom, a_vTo, &t))
                    a_pf(*pBox, qCVec3(0.0f, 1.0f, 0.0f), t, a_pData);
            }
    }
    void RayCastRequestEach(qCPhysicRaycastFilter const&, qCVec3 const& a_vFrom, qCVec3 const& a_vTo,
                            tRayCastCallback a_pf, void* a_pData) override
    {
        // Counted apart, so a test can tell request casts from plain ones although both get the
        // same hits.
        ++m_uRequestCasts;
        RayCastEach(qCPhysicFilter::All, a_vFrom, a_vTo, a_pf, a_pData);
    }
    void QueryContacts(qCPhysicFilter const&, qIPhysicObject& a_roObject, tContactCallback a_pf, void* a_pData) override
    {
        for (qSPhysicsTestContact const& r : m_vContacts)
            if (r.m_pSelf == &a_roObject)
                a_pf(*r.m_pOther, r.m_vPoint, r.m_vNormal, a_pData);
    }

    // Returns the earliest created object still alive that is a T, since erasing keeps the order,
    // or null when there is none. T may be a recording kind or an interface.
    template <class T>
    T* FindFirst() const
    {
        for (auto const& p : m_vpObjects)
            if (T* const pT = dynamic_cast<T*>(p.get()))
                return pT;
        return nullptr;
    }
    // Living objects only: after two creates and one destroy this is 1, while m_uCreated stays 2.
    unsigned int CountObjects() const { return static_cast<unsigned int>(m_vpObjects.size()); }

    std::vector<std::unique_ptr<qIPhysicObject>> m_vpObjects;
    std::vector<qSPhysicsTestHit> m_vHits;
    std::vector<qSPhysicsTestContact> m_vContacts;
    qCVec3 m_vGravity{0.0f, -9.81f, 0.0f};
    // One counter for all kinds, never lowered, so names are not reused: after "box#1" and
    // "sphere#2" the next capsule is "capsule#3", even if both are gone.
    unsigned int m_uCreated = 0;
    unsigned int m_uUpdates = 0;
    unsigned int m_uRequestCasts = 0;
    bool m_bLogUpdates = false;

private:
    template <class T>
    T* _Make(char const* a_szKind, qCPhysicFilter const& a_oFilter, std::string const& a_sArgs)
    {
        std::string const sName = std::string(a_szKind) + "#" + std::to_string(++m_uCreated);
        T* const p = new T(sName);
        // The vector takes ownership here; p stays usable because the object itself does not move
        // when the vector grows.
        m_vpObjects.emplace_back(p);
        // Comes before the create line, so anything the object logs while being added stands ahead
        // of its own "create".
        _AddObject(*p, a_oFilter);
        g_vsPhysicsTestLog.push_back(sName + " create " + PhysicsTestFilter(a_oFilter) +
                                     (a_sArgs.empty() ? "" : " " + a_sArgs));
        return p;
    }
    // Searches by address. Null matches no entry either and so also ends in the abort.
    void _Free(qIPhysicObject* a_p)
    {
        for (auto it = m_vpObjects.begin(); it != m_vpObjects.end(); ++it)
            if (it->get() == a_p)
            {
                // The name and the removal both need the living object, so they come before the
                // erase that frees it.
                g_vsPhysicsTestLog.push_back(_NameOf(*a_p) + " destroy");
                _RemoveObject(*a_p);
                m_vpObjects.erase(it);
                // The erase has invalidated the iterator, so the loop must not go on.
                return;
            }
        // Destroying what this world did not make is a fault of the caller.
        std::abort();
    }
    static std::string _NameOf(qIPhysicObject& a_r);
};

// Every recording kind keeps its name in the same place; the kinds share no
// base beyond the interface, so the name is found by trying each.
inline std::string qCPhysicsTestWorld::_NameOf(qIPhysicObject& a_r)
{
// A new recording kind needs its own line in the list below, or its destroy line reads "?
// destroy".
#define qPHYSICS_TEST_NAME(T)                                                                                     \
    if (auto* const p = dynamic_cast<T*>(&a_r))                                                                  \
        return p->m_sName;
    qPHYSICS_TEST_NAME(qCPhysicsTestStaticBox)
    qPHYSICS_TEST_NAME(qCPhysicsTestStaticSphere)
    qPHYSICS_TEST_NAME(qCPhysicsTestStaticCylinder)
    qPHYSICS_TEST_NAME(qCPhysicsTestSharedList)
    qPHYSICS_TEST_NAME(qCPhysicsTestTerrain)
    qPHYSICS_TEST_NAME(qCTPhysicsTestBody<qIDynamicBox>)
    qPHYSICS_TEST_NAME(qCPhysicsTestCapsule)
    qPHYSICS_TEST_NAME(qCPhysicsTestCharacter)
#undef qPHYSICS_TEST_NAME
    return "?";
}

class qCPhysicsTestSceneContext : public qIPhysicSceneContext
{
public:
    qIPhysicWorld* GetPhysicWorld() override { return &m_oWorld; }
    // Held by value, so the world and all its objects go with the context.
    qCPhysicsTestWorld m_oWorld;
};

// Makes up handles and records calls; the shapes themselves are not kept.
class qCPhysicsTestModule : public qIPhysicModule
{
public:
    void InstallCollisionMesh(qC3dShapeList const& a_roShapes, qPhysicMeshHandle& a_rhOut) override
    {
        m_vuInstalledCounts.push_back(a_roShapes.GetLength());
        // The count has just grown, so the first handle is 0x1001 and the second 0x1002: distinct
        // and not null, but pointing at nothing and not to be dereferenced.
        a_rhOut = reinterpret_cast<qPhysicMeshHandle>(uintptr_t(0x1000 + m_vuInstalledCounts.size()));
        g_vsPhysicsTestLog.push_back("install " + std::to_string(a_roShapes.GetLength()));
    }
    void UninstallCollisionMesh(qPhysicMeshHandle a_h) override
    {
        // The handle is not matched against earlier installs; a test compares the list itself.
        m_vhUninstalled.push_back(a_h);
        g_vsPhysicsTestLog.push_back("uninstall");
    }
    std::vector<unsigned int> m_vuInstalledCounts;
    std::vector<qPhysicMeshHandle> m_vhUninstalled;
};
