// Writes the seed corpus of the collision mesh's fuzz target: writer-made
// meshes of every shape kind (empty, one of each, a mixed list, a triangle
// mesh), text and binary, and binary edits: unknown type ids, counts near
// 2^32, and triangle meshes cut short. Run by scripts/object-file-seeds.sh.
//   qCollisionMesh_seeds <corpus folder>
#include <cstdio>
#include <string>

#include "Common/Kernel/qGlobalFunction.h"
#include "Common/Physics/qCollisionMesh.h"
#include "Common/Serialization/qObjectFile_fuzz.h"
#include "Common/Serialization/qObjectFile_seeds.h"

namespace
{
// One triangle in the plane Y = 0: three vertices and a single index triple.
void CollisionSeedsMesh(qSTriangleMesh& a_ro)
{
    qSVertex* const p = a_ro.AddVertices(3);
    p[0].m_v3Position = qCVec3(0.0f, 0.0f, 0.0f);
    p[1].m_v3Position = qCVec3(1.0f, 0.0f, 0.0f);
    p[2].m_v3Position = qCVec3(0.0f, 0.0f, 1.0f);
    a_ro.SetTriangleCount(1);
    a_ro.m_vTriangles[0].Set(0, 1, 2);
}

// The kinds are bits: 1 box, 2 sphere, 4 cylinder, 8 triangle mesh, so 15 is one of each. Shapes
// are added at the front and not moved afterwards, so 15 gives the list mesh, cylinder, sphere,
// box.
void CollisionSeedsFill(qCCollisionMesh& a_ro, unsigned int a_uKinds)
{
    qCMatrix4 m = qCMatrix4::Identity;
    m.SetRow(3, qCVec3(1.0f, 2.0f, 3.0f));
    if (a_uKinds & 1)
        a_ro.m_oShapes.AddBox(m, qCBox3(qCVec3(-1.0f, -2.0f, -3.0f), qCVec3(1.0f, 2.0f, 3.0f)));
    if (a_uKinds & 2)
        a_ro.m_oShapes.AddSphere()->m_oSphere = qCSphere(qCVec3(0.5f, 0.0f, 0.0f), 2.0f);
    if (a_uKinds & 4)
    {
        qCCylinder& r = a_ro.m_oShapes.AddCylinder()->m_oCylinder;
        r.m_fRadius = 1.5f;
        r.m_fTop = 1.0f;
        r.m_fBottom = -1.0f;
    }
    if (a_uKinds & 8)
        CollisionSeedsMesh(a_ro.m_oShapes.AddEmptyMesh()->m_oMesh);
}

// A surprise is only printed: the seed stays written and the exit code does not change.
void CollisionSeedsCheck(std::string const& a_sName, std::string const& a_sBytes, bool a_bMustLoad)
{
    qCCollisionMesh o;
    bool const bLoaded = LoadObjectFileBytes(reinterpret_cast<uint8_t const*>(a_sBytes.data()), a_sBytes.size(), o);
    if (bLoaded != a_bMustLoad)
        std::fprintf(stderr, "seed %s %s\n", a_sName.c_str(), bLoaded ? "loads" : "does not load");
}
} // namespace

int main(int a_iArgc, char** a_asArgv)
{
    if (a_iArgc != 2)
    {
        std::fprintf(stderr, "usage: qCollisionMesh_seeds <corpus folder>\n");
        return 1;
    }
    // The start-up functions are sorted before they run, and they run before the first mesh is
    // made. The call with false at the end of main is their counterpart.
    qCGlobalFunction::Sort();
    qCGlobalFunction::InvokeAll(true, 3700, 7000);
    std::string const sFolder = a_asArgv[1];
    struct Row
    {
        char const* szName;
        unsigned int uKinds;
    };
    Row const aRows[] = {{"empty", 0}, {"box", 1}, {"sphere", 2}, {"cylinder", 4}, {"mesh", 8}, {"all", 15}};
    for (Row const& r : aRows)
    {
        qCCollisionMesh o;
        CollisionSeedsFill(o, r.uKinds);
        std::string const sText = SaveText(o);
        std::string const sBinary = SaveBinary(o);
        Write(sFolder, std::string(r.szName) + ".ot", sText);
        Write(sFolder, std::string(r.szName) + ".ob", sBinary);
        CollisionSeedsCheck(r.szName, sText, true);
        CollisionSeedsCheck(r.szName, sBinary, true);
        o.m_oShapes.Clear();
    }
    // Binary edits on the mixed list: an unknown id reads as a box (and so
    // fails or shifts), counts near 2^32 are refused, a cut mesh fails.
    qCCollisionMesh oAll;
    CollisionSeedsFill(oAll, 15);
    std::string const sAll = SaveBinary(oAll);
    // These two get no load check, because whether the following shapes still line up depends on
    // how the replaced shape's data compares in size with a box's.
    Write(sFolder, "unknown-id.ob", ReplaceWord(sAll, 887, 4242, false));
    Write(sFolder, "unknown-sphere-id.ob", ReplaceWord(sAll, 1882830, 7, false));
    // The word 4 is the stored count of the mixed list. The three huge values fail the check
    // against the bytes left; 5 passes it and fails when a fifth shape is read.
    for (unsigned int uCount : {0xFFFFFFFFu, 0xFFFFFFFEu, 0x80000000u, 5u})
    {
        std::string s = ReplaceWord(sAll, 4, uCount, false);
        Write(sFolder, "count-" + std::to_string(uCount) + ".ob", s);
        CollisionSeedsCheck("count-" + std::to_string(uCount), s, false);
    }
    size_t const uMesh = sAll.find(Word(48514439));
    // Cuts are counted from the mesh's type id. Id and matrix take 4 + 64 = 68 bytes, so 8 and 40
    // end inside the matrix, while 80 and 120 leave 12 and 52 bytes after it.
    for (size_t uCut : {size_t(8), size_t(40), size_t(80), size_t(120)})
        if (uMesh != std::string::npos && uMesh + uCut < sAll.size())
        {
            std::string const s = sAll.substr(0, uMesh + uCut);
            Write(sFolder, "cut-mesh-" + std::to_string(uCut) + ".ob", s);
            CollisionSeedsCheck("cut-mesh-" + std::to_string(uCut), s, false);
        }
    qCCollisionMesh oOne;
    CollisionSeedsFill(oOne, 8);
    Write(sFolder, "mesh-only-cut.ob", SaveBinary(oOne).substr(0, SaveBinary(oOne).size() - 6));
    // Both meshes live until main returns, which is after the shut-down functions have run, so
    // their shapes are released here.
    oAll.m_oShapes.Clear();
    oOne.m_oShapes.Clear();
    qCGlobalFunction::InvokeAll(false, 3700, 7000);
    return 0;
}
