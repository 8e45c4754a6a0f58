// Writes the seed corpus of the physical objects' object-file fuzz target:
// writer-made objects of every kind (static box, extent of each kind, shape
// list object of each shape type, collision-mesh object, dynamic box, terrain
// with heights, the shape-list and character components, both test cameras,
// the test hero and its AI move call, the merge tool, and both states), text
// and binary, every class row of each at its older minors, a terrain whose
// values do not fill its rows, non-finite sizes, long names, directory names
// that leave the root, and binary cuts. Run by scripts/object-file-seeds.sh.
//   qPhysicsGameData_seeds <corpus folder>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

#include "Common/Kernel/qGlobalFunction.h"
#include "Common/PhysicsGame/qBasicHeroGo.h"
#include "Common/PhysicsGame/qMergeMeshCookConfigGo.h"
#include "Common/PhysicsGame/qPhysicCharacterGoCpt.h"
#include "Common/PhysicsGame/qPhysicDynamicGo.h"
#include "Common/PhysicsGame/qPhysicStaticGo.h"
#include "Common/PhysicsGame/qTestCameraGo.h"
#include "Common/Serialization/qObjectFile_fuzz.h"
#include "Common/Serialization/qObjectFile_seeds.h"

namespace
{
// Reads the bytes into a fresh default-made object, so nothing of the written one can hide a field
// that fails to load. Only the loader's verdict is kept. Text and binary both pass through here,
// since the loader gets no hint of the form.
template <class T>
bool PhysicsSeedsLoads(std::string const& a_sBytes)
{
    T o;
    return LoadObjectFileBytes(reinterpret_cast<uint8_t const*>(a_sBytes.data()), a_sBytes.size(), o);
}

// Every class row of the text at minors 0 to its own, the newer fields left in.
void PhysicsSeedsOlderRows(std::string const& a_sFolder, std::string const& a_sPrefix, std::string const& a_sText)
{
    // The search resumes one character after each find, so a row skipped by the continue cannot
    // stall it. The edits below go into copies, which keeps the offsets into a_sText valid for the
    // whole scan.
    for (size_t u = a_sText.find("*Class"); u != std::string::npos; u = a_sText.find("*Class", u + 1))
    {
        // This may match in a later row when the present one holds no major version 1. The
        // comparison with the line's end rejects that case. On a last line without a newline uEnd
        // is npos, and the match is accepted.
        size_t const uOpen = a_sText.find("](1.", u);
        size_t const uEnd = a_sText.find('\n', u);
        if (uOpen == std::string::npos || uOpen > uEnd)
            continue;
        // The pattern is four characters long, so this is the first digit of the minor: the 6 in
        // "[41701168](1.6)". The atoi below stops at the closing bracket.
        size_t const uMinor = uOpen + 4;
        int const iMinor = std::atoi(a_sText.c_str() + uMinor);
        // The text between the asterisk and the equals sign goes into the file name, which keeps
        // the rows of one object's text apart.
        std::string const sRow = a_sText.substr(u + 1, a_sText.find('=', u) - u - 1);
        // A class at minor 3 gives three files, for 0, 1 and 2. A class at minor 0 gives none.
        for (int i = 0; i < iMinor; ++i)
        {
            std::string s = a_sText;
            // Replaces as many characters as the present minor has digits, so a two-digit minor
            // leaves no stray digit behind. The other rows keep their minors.
            s.replace(uMinor, std::to_string(iMinor).size(), std::to_string(i));
            Write(a_sFolder, a_sPrefix + "-minor-" + sRow + "-" + std::to_string(i) + ".ot", s);
        }
    }
}

// Takes an object that is expected to load: both forms are written, read back as a check, and then
// used as the source of the older rows and the cuts. A failed load is only reported on stderr; the
// files stay and the run goes on.
template <class T>
void PhysicsSeedsWrite(std::string const& a_sFolder, std::string const& a_sName, T& a_ro, bool a_bCuts)
{
    std::string const sText = SaveText(a_ro);
    std::string const sBinary = SaveBinary(a_ro);
    Write(a_sFolder, a_sName + ".ot", sText);
    Write(a_sFolder, a_sName + ".ob", sBinary);
    // The text is tried first and a failure there skips the binary, so a seed gives one message at
    // the most.
    if (!PhysicsSeedsLoads<T>(sText) || !PhysicsSeedsLoads<T>(sBinary))
        std::fprintf(stderr, "seed %s does not load\n", a_sName.c_str());
    PhysicsSeedsOlderRows(a_sFolder, a_sName, sText);
    // Cut lengths are 0, 23, 46 and so on, always below the full size. The first cut is therefore
    // an empty file, and a binary of 50 bytes gives three cuts.
    if (a_bCuts)
        for (size_t u = 0; u < sBinary.size(); u += 23)
            Write(a_sFolder, a_sName + "-cut-" + std::to_string(u) + ".ob", sBinary.substr(0, u));
}

// Fills the same fields whatever the shape type, so a stored list also carries sizes that its type
// may not use. Static objects and the bare component share it.
void PhysicsSeedsFillShapes(qCGoCptStaticShapeList& a_ro, unsigned int a_uType)
{
    a_ro.m_rrCollisionMesh.Set("Col"_qs, "rock.col"_qs);
    // The cast takes the number as it comes, which lets the caller store 9 as well as 0 to 5.
    a_ro.m_eShapeType = static_cast<qSPhysCpntShapeType::EType>(a_uType);
    a_ro.m_oFilter.Set(0x0005, 0xFFF0);
    a_ro.m_fCylinderRadius = 0.75f;
    a_ro.m_fCylinderHalfHeight = 2.0f;
    a_ro.m_vManualBoxHalfExtent = qCVec3(1.0f, 2.0f, 3.0f);
    a_ro.m_vManualBoxOffset = qCVec3(0.0f, 1.0f, 0.0f);
    // Type 5 alone is stored as inactive, so both values of the flag occur among the seeds.
    a_ro.m_bInitiallyActive = a_uType != 5;
}

// Each block fills an object and sends it through PhysicsSeedsWrite, which expects it to load. It
// then spoils one value at a time and uses plain Write, so that a refusal by the loader is not
// reported. As the object is reused, a spoiled field has to be overwritten before the next
// variant.
void PhysicsSeedsWriteAll(std::string const& a_sFolder)
{
    {
        qCPhysicStaticBoxGo o;
        o.m_v3HalfExtent = qCVec3(2.0f, 0.5f, 1.0f);
        o.m_oFilter.Set(0x0003, 0x00FF);
        o.m_bActiveOnStart = false;
        PhysicsSeedsWrite(a_sFolder, "box", o, true);
        o.m_v3HalfExtent.m_fY = std::numeric_limits<float>::quiet_NaN();
        Write(a_sFolder, "box-nan.ob", SaveBinary(o));
        // Overwrites the NaN, so this seed carries the infinity alone.
        o.m_v3HalfExtent.m_fY = std::numeric_limits<float>::infinity();
        Write(a_sFolder, "box-inf.ob", SaveBinary(o));
    }
    for (qSExtent::EType eKind : {qSExtent::Box, qSExtent::Sphere, qSExtent::Cylinder, qSExtent::Cone})
    {
        qCPhysicStaticExtentGo o;
        // The sizes of sphere, cylinder and cone are set for each kind, so the four objects differ
        // in the kind only.
        o.m_oExtent.m_eKind = eKind;
        o.m_oExtent.m_fSphereRadius = 1.5f;
        o.m_oExtent.m_fCylinderRadius = 0.5f;
        o.m_oExtent.m_fCylinderHalfHeight = 2.0f;
        o.m_oExtent.m_fConeHalfAngle = 0.5f;
        o.m_oExtent.m_fConeHalfHeight = 1.0f;
        PhysicsSeedsWrite(a_sFolder, "extent-" + std::to_string(int(eKind)), o, eKind == qSExtent::Cylinder);
    }
    for (unsigned int uType : {0u, 1u, 2u, 3u, 4u, 5u, 9u})
    {
        qCPhysicStaticShapeListGo o;
        PhysicsSeedsFillShapes(o.m_oShapeList, uType);
        o.m_vInitialScale = qCVec3(2.0f, 1.0f, 1.0f);
        PhysicsSeedsWrite(a_sFolder, "shapelist-" + std::to_string(uType), o, uType == 4);
        // The same list is stored a second time as an object of its own, outside the game object
        // that holds it above.
        qCGoCptStaticShapeList oComponent;
        PhysicsSeedsFillShapes(oComponent, uType);
        PhysicsSeedsWrite(a_sFolder, "component-" + std::to_string(uType), oComponent, uType == 3);
    }
    {
        qCStaticColMeshGO o;
        PhysicsSeedsFillShapes(o.m_oShapeList, 3);
        o.m_bLinkCollisionToVisibility = false;
        PhysicsSeedsWrite(a_sFolder, "colmesh", o, false);
    }
    {
        qCPhysicDynamicBoxGo o;
        o.m_v3HalfExtent = qCVec3(0.5f, 0.5f, 2.0f);
        o.m_fWeight = 12.0f;
        PhysicsSeedsWrite(a_sFolder, "dynbox", o, true);
        o.m_fWeight = std::numeric_limits<float>::infinity();
        Write(a_sFolder, "dynbox-inf.ob", SaveBinary(o));
    }
    {
        qCPhysicTerrainGo o;
        qCPhysicTerrainGoCpt& r = o.m_oTerrain;
        // The box is 10 by 4 in x and z. With cells of 2 that makes 5 by 2 cells, hence 6 by 3
        // corner points and the 18 heights below. Change one of these numbers and the others must
        // follow.
        r.m_oLocalBox = qCBox3(qCVec3(-5.0f, 0.0f, -2.0f), qCVec3(5.0f, 3.0f, 2.0f));
        r.ComputeWorldBox();
        r.m_vCellSize = qCVec2(2.0f, 2.0f);
        r.m_vHeights.m_vElements.SetLength(18, true);
        r.m_vHeights.m_uRowLength = 6;
        r.m_vHeights.m_uRowsCount = 3;
        // Heights cycle through 0 to 3, within the box's height range. The row length of 6 is no
        // multiple of 4, so the second row starts at 2 and differs from the first.
        for (unsigned int u = 0; u < 18; ++u)
            r.m_vHeights.m_vElements[u] = float(u % 4);
        PhysicsSeedsWrite(a_sFolder, "terrain", o, true);
        // Values that do not fill the rows, a zero and a non-finite cell.
        r.m_vHeights.m_uRowsCount = 4;
        // Four rows of 6 call for 24 heights, while 18 are stored.
        Write(a_sFolder, "terrain-short-values.ob", SaveBinary(o));
        // Back to three rows, so that the cell size is the only odd value in the next two seeds.
        r.m_vHeights.m_uRowsCount = 3;
        r.m_vCellSize = qCVec2(0.0f, 2.0f);
        Write(a_sFolder, "terrain-zero-cell.ob", SaveBinary(o));
        r.m_vCellSize = qCVec2(std::numeric_limits<float>::quiet_NaN(), 2.0f);
        Write(a_sFolder, "terrain-nan-cell.ob", SaveBinary(o));
    }
    for (bool bBuiltIn : {true, false})
    {
        qCPhysicCharacterGoCpt o;
        o.m_fWidth = 0.5f;
        o.m_fJumpUpSpeed = 7.0f;
        o.m_bUseBuiltInCharacter = bBuiltIn;
        PhysicsSeedsWrite(a_sFolder, bBuiltIn ? "character" : "character-capsule", o, !bBuiltIn);
        // The non-finite variants are made from the second character only, which also is the one
        // with cuts.
        if (bBuiltIn)
            continue;
        o.m_fHeight = std::numeric_limits<float>::infinity();
        Write(a_sFolder, "character-inf.ob", SaveBinary(o));
        // A finite height again, so the next seed has the slope as its only NaN.
        o.m_fHeight = 1.8f;
        o.m_fMaxSlope = std::numeric_limits<float>::quiet_NaN();
        Write(a_sFolder, "character-nan.ob", SaveBinary(o));
    }
    {
        qCBasicCamGo o;
        o.m_v3CamPosOffset = qCVec3(0.0f, 2.0f, -4.0f);
        o.m_pTarget.SetTargetName("scene:Hero"_qs);
        o.m_fSmoothIntensity = 2.0f;
        PhysicsSeedsWrite(a_sFolder, "basiccam", o, true);
        o.m_fTargetRadius = std::numeric_limits<float>::infinity();
        Write(a_sFolder, "basiccam-inf.ob", SaveBinary(o));
        o.m_fTargetRadius = 1.5f;
        // 300 bytes of E9, which is a lead byte in UTF-8 and never followed by a continuation byte
        // here, so the name is both long and not valid UTF-8.
        o.m_pTarget.SetTargetName(qCTStr<char>(std::string(300, '\xE9').c_str()));
        Write(a_sFolder, "basiccam-long-name.ob", SaveBinary(o));
    }
    {
        qCBasicHeroGo o;
        o.m_rrIdleAnim.Set("Anim"_qs, "idle.anim"_qs);
        o.m_rrRunAnim.Set("Anim"_qs, "walk.anim"_qs);
        o.m_bUsePhysics = true;
        o.m_oCharacter.m_bUseBuiltInCharacter = false;
        o.m_pCamera.SetTargetName("scene:Cam"_qs);
        o.m_vrrExtraAnims.SetLength(2, true);
        // Element 0 stays as SetLength made it, so the hero is stored with an unset reference
        // beside a filled one.
        o.m_vrrExtraAnims[1].Set("Anim"_qs, "wave.anim"_qs);
        PhysicsSeedsWrite(a_sFolder, "hero", o, true);
        o.m_fRunSpeed = std::numeric_limits<float>::quiet_NaN();
        Write(a_sFolder, "hero-nan.ob", SaveBinary(o));
        // The speed is made finite again before the long name goes into element 0, so the name is
        // this seed's only oddity.
        o.m_fRunSpeed = 2.0f;
        o.m_vrrExtraAnims[0].Set("Anim"_qs, qCTStr<char>(std::string(300, '\xC3').c_str()));
        Write(a_sFolder, "hero-long-name.ob", SaveBinary(o));
        qCBasicHeroAiMoveCall oCall;
        oCall.m_pHero.SetTargetName("scene:Hero"_qs);
        oCall.m_pDestination.SetTargetName("scene:Dest"_qs);
        PhysicsSeedsWrite(a_sFolder, "aimove", oCall, true);
    }
    {
        qCMergeMeshCookConfigGo o;
        o.m_sDirectoryName = "Levels/Forest"_qs;
        o.m_uMaxVertexCluster = 3000;
        o.m_uMaxGameObjectVertex = 500;
        PhysicsSeedsWrite(a_sFolder, "mergemesh", o, true);
        int i = 0;
        // The second name goes down one folder and up two, ending above its start. The order fixes
        // the file numbers 0 to 3.
        for (std::string const& sName : {std::string(".."), std::string("a/../.."), std::string("/abs"), std::string(300, 'd')})
        {
            o.m_sDirectoryName = qCTStr<char>(sName.c_str());
            Write(a_sFolder, "mergemesh-dir-" + std::to_string(i++) + ".ob", SaveBinary(o));
        }
        // The directory is still the 300-letter name from the last pass, so this seed holds the
        // long name and the infinity together.
        o.m_fRadiusMaxCluster = std::numeric_limits<float>::infinity();
        Write(a_sFolder, "mergemesh-inf.ob", SaveBinary(o));
    }
    {
        qCSphericalCameraGo o;
        o.m_fSphericalRadiusNormal = 8.0f;
        o.m_fLatitudeMinMax = 0.3f;
        PhysicsSeedsWrite(a_sFolder, "sphericalcam", o, true);
        o.m_fSphericalRadiusMin = std::numeric_limits<float>::quiet_NaN();
        Write(a_sFolder, "sphericalcam-nan.ob", SaveBinary(o));
    }
    {
        qCPhysicStaticBoxGoState o;
        o.m_bActive = false;
        PhysicsSeedsWrite(a_sFolder, "box-state", o, false);
        qCPhysicStaticExtentGoState oExtent;
        PhysicsSeedsWrite(a_sFolder, "extent-state", oExtent, false);
    }
}
} // namespace

int main(int a_iArgc, char** a_aszArgv)
{
    if (a_iArgc != 2)
    {
        std::fprintf(stderr, "usage: qPhysicsGameData_seeds <corpus folder>\n");
        return 2;
    }
    // The sort comes before the first InvokeAll. The calls with true and false use the same range
    // and enclose all the writing; the objects are locals of PhysicsSeedsWriteAll and are gone
    // before the second call.
    qCGlobalFunction::Sort();
    qCGlobalFunction::InvokeAll(true, 3700, 7000);
    PhysicsSeedsWriteAll(a_aszArgv[1]);
    qCGlobalFunction::InvokeAll(false, 3700, 7000);
    return 0;
}
