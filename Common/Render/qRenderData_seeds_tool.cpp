// Writes the seed corpus of the render data fuzz target from objects our own
// savers wrote (textures at every gate, with mips, DXT blocks, a cube map,
// a sprite map, mesh buffers, materials), plus cut and edited copies; commit the folder.
//   qRenderData_seeds <corpus folder>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

#include "Common/Kernel/qGlobalFunction.h"
#include "Common/Render/qCubeMapTexture.h"
#include <cmath>

#include "Common/Render/q2dGraph_testutil.h"
#include "Common/Render/qAnimSet.h"
#include "Common/Render/qAnimation.h"
#include "Common/Render/qGeometry.h"
#include "Common/Render/qManualMesh.h"
#include "Common/Render/qParticleTank.h"
#include "Common/Render/qMaterial.h"
#include "Common/Render/qMeshBuffer.h"
#include "Common/Render/qRenderData_testutil.h"
#include "Common/Render/qRenderPipelineSettings.h"
#include "Common/Render/qColorGradingSettings.h"
#include "Common/Render/qDofRenderBloc.h"
#include "Common/Render/qInfiniteBlurRenderBloc.h"
#include "Common/Render/qSsaoRenderBloc.h"
#include "Common/Serialization/qObjectFile_seeds.h"

// Builds small objects in memory, saves each as text and as binary, and writes the results to the
// folder given on the command line. Hostile variants are made from the saved strings: prefixes cut
// at regular points, and copies in which one known line or word is swapped. Those swaps match
// exact saved values, so the numbers given to the objects, the class versions in the patterns and
// the replacements must change together. The sections run in order and are mostly separate, but
// the triangle built for the mesh buffer is copied again by the placed buffer and by the geometry.
qIMPLEMENT_CLASS(qCSpriteMapTestHolder);

namespace
{
// Writes both full forms of one object, then every truncation the two loops produce. The number of
// files grows with the size of the object, one per text line and one per five binary bytes, so
// callers pass small objects.
void _qSeedsCuts(std::string const& a_sFolder, std::string const& a_sName, std::string const& a_sText,
                 std::string const& a_sBinary)
{
    Write(a_sFolder, "text-" + a_sName, a_sText);
    Write(a_sFolder, "binary-" + a_sName, a_sBinary);
    unsigned int uLine = 0;
    // Each cut ends just before a newline, which is left out. "a\nb\n" gives cut-1 "a" and cut-2
    // "a\nb", so the last cut of a text that ends in a newline lacks only that newline.
    for (size_t u = a_sText.find('\n'); u != std::string::npos; u = a_sText.find('\n', u + 1))
        Write(a_sFolder, "text-" + a_sName + "-cut-" + std::to_string(++uLine), a_sText.substr(0, u));
    // Starts at 0, so the first cut is an empty file. Stepping by 5 makes the cuts fall at
    // changing offsets inside 4-byte words: 12 bytes give cuts 0, 5 and 10. The suffix is the
    // length kept, not a running number as for text.
    for (size_t u = 0; u < a_sBinary.size(); u += 5)
        Write(a_sFolder, "binary-" + a_sName + "-cut-" + std::to_string(u), a_sBinary.substr(0, u));
}
} // namespace

int main(int a_iArgc, char** a_aszArgv)
{
    if (a_iArgc != 2)
    {
        std::fprintf(stderr, "usage: qRenderData_seeds <corpus folder>\n");
        return 2;
    }
    // The same start-up calls in the same order as in the fuzz target, made before any object is
    // built or saved.
    qCGlobalFunction::Sort();
    qCGlobalFunction::InvokeAll(true);
    std::string const sFolder = a_aszArgv[1];

    qCTexture oRgba;
    oRgba._SetDimensions(qCUInt2(4, 2));
    // 4 x 2 pixels at 4 bytes each make the 32 bytes. The mips below follow the same rule: 2 x 1
    // gives 8 bytes and 1 x 1 gives 4.
    std::memset(oRgba.GetOrAllocPixelsRawSize(32, 4), 0x5A, 32);
    oRgba.m_vMips.AddParam(8u);
    oRgba.m_vMips.AddParam(4u);
    oRgba.m_uMinFilter = 1;
    // Both strings are kept, as the edited texture seeds further down are all derived from them.
    std::string const sText = SaveText(oRgba);
    std::string const sBinary = SaveBinary(oRgba);
    _qSeedsCuts(sFolder, "rgba-mips", sText, sBinary);

    qCTexture oDxt;
    oDxt._SetDimensions(qCUInt2(6, 6));
    oDxt.m_uPixelFormat = qSTexturePixelFormat::DXT5;
    // DXT5 stores 16 bytes per 4 x 4 block and rounds sizes up to whole blocks: 6 x 6 needs 2 x 2
    // blocks, so 64 bytes. The 3 x 3 mip still takes one whole block, 16 bytes.
    std::memset(oDxt.GetOrAllocPixelsRawSize(64, 4), 0x11, 64);
    oDxt.m_vMips.AddParam(16u);
    Write(sFolder, "binary-dxt5", SaveBinary(oDxt));
    Write(sFolder, "text-dxt5", SaveText(oDxt));
    qCTexture oSized;                       // a size and no pixels, as render targets store
    oSized._SetDimensions(qCUInt2(16384, 2));
    Write(sFolder, "binary-sized-empty", SaveBinary(oSized));

    // Older gates, huge and short counts.
    for (char const* szMinor : {"0", "3", "4", "5", "7", "9", "11"})
        Write(sFolder, std::string("text-version-1.") + szMinor, Replace(sText, "(1.12)", std::string("(1.") + szMinor + ")"));
    Write(sFolder, "text-pixels-huge", Replace(sText, "u|=32\n", "u|=4294967295\n"));
    // One byte less than the 4 x 2 level needs, so the stored count disagrees with the dimensions
    // by the smallest step.
    Write(sFolder, "text-pixels-short", Replace(sText, "u|=32\n", "u|=31\n"));
    // The pattern takes in the byte count as well, because a lone zero line could match another
    // field. Only the zero before the count changes.
    Write(sFolder, "text-format-32", Replace(sText, "u|=0\nu|=32", "u|=32\nu|=32"));
    Write(sFolder, "text-mips-1000001", Replace(sText, "u|Vector.Length=2", "u|Vector.Length=1000001"));
    // Binary files have no labels to search for, so these edits go by the values set above: 32
    // pixel bytes, 2 mips, width 4. Give the texture another size and these arguments must follow.
    Write(sFolder, "binary-pixels-huge", ReplaceWord(sBinary, 32, 0xFFFFFFF0u, false));
    Write(sFolder, "binary-mips-1000001", ReplaceWord(sBinary, 2, 1000001, false));
    Write(sFolder, "binary-width-huge", ReplaceWord(sBinary, 4, 0x7FFFFFFF, false));

    qCCubeMapTexture oCube;
    Write(sFolder, "text-cube", SaveText(oCube));
    Write(sFolder, "binary-cube", SaveBinary(oCube));

    qCSpriteMapTestHolder oSprites;
    oSprites.m_oMap._Add("Walk"_qs).m_Value.m_iEnd = 3;
    oSprites.m_oMap._Add("Jump"_qs).m_Value.m_iStart = 7;
    _qSeedsCuts(sFolder, "sprites", SaveText(oSprites), SaveBinary(oSprites));

    // Mesh buffers: one flat triangle at every gate, and two placements of it
    // (small, so that the cut copies stay few).
    qCMeshBuffer oBox;
    // The pointer leads into oBox and is read again by the placed buffer and the geometry below,
    // so oBox has to stay alive and keep this mesh until then.
    qSTriangleMesh* const pTriangle = oBox.GrabSingle();
    for (float f : {0.0f, 1.0f, 2.0f})
    {
        qSVertex oVertex;
        // The points are (0,0,1), (1,1,1) and (2,4,1). Squaring f for y keeps them off a single
        // line, so the triangle has an area while staying flat in z.
        oVertex.m_v3Position = qCVec3(f, f * f, 1.0f);
        pTriangle->m_vVertices.AddParam(oVertex);
    }
    pTriangle->m_vTriangles.AddParam(qSTriangle());
    pTriangle->m_vTriangles[0].Set(0, 1, 2);
    // Comes after the vertices are in place, so that the box is computed from them and not from an
    // empty mesh.
    oBox.RecomputeBBox();
    oBox.m_fMaxDistanceBoneToVx = 2.5f;
    std::string const sBox = SaveText(oBox);
    _qSeedsCuts(sFolder, "meshbuffer", sBox, SaveBinary(oBox));
    // Besides the version, these copies lose the boolean that opens the 1.4 body, so the older
    // minors are paired with a body that does not have it.
    for (char const* szMinor : {"0", "1", "2", "3"})
        Write(sFolder, std::string("text-meshbuffer-1.") + szMinor,
              Replace(Replace(sBox, "(1.4)", std::string("(1.") + szMinor + ")"), "{\nb|=0\n", "{\n"));
    qCMeshBuffer oPlaced;
    qSTriangleMesh* const pMesh = oPlaced.m_oInstances.AddNewMesh(qCMatrix4::Identity);
    pMesh->CopyFrom(*pTriangle, false);
    qCMatrix4 mMoved;
    mMoved.m_af[3][0] = 3.0f;
    // Adds the same mesh pointer under a second matrix, so the saver meets one mesh placed twice
    // and not two equal meshes.
    oPlaced.m_oInstances.AddMesh(pMesh, mMoved);
    _qSeedsCuts(sFolder, "meshbuffer-placed", SaveText(oPlaced), SaveBinary(oPlaced));

    // Materials: the current body, and its class line moved to the older gates.
    qCMaterial oMaterial;
    oMaterial.m_oShaderRef = qCResourceRef(c_sShadersArchive, "Rock.px.ot"_qs, qCTRegisterClass<qCShader>::MetaClass());
    oMaterial.m_oParams.AddParamFloat(qCGfxId("u_gloss"))->SetValue(0.5f);
    oMaterial.m_uAlphaMode = qCMaterial::AlphaMode::Blend;
    std::string const sMaterial = SaveText(oMaterial);
    _qSeedsCuts(sFolder, "material", sMaterial, SaveBinary(oMaterial));
    // The class name is part of the pattern, which keeps the edit on the material's own version
    // and off those of other objects saved in the same text.
    for (char const* szMinor : {"0", "5", "6", "16"})
        Write(sFolder, std::string("text-material-1.") + szMinor,
              Replace(sMaterial, "qCMaterial[5822](1.17)", std::string("qCMaterial[5822](1.") + szMinor + ")"));
    // Blend is stored as 2 right after the opening brace, and the brace ties the edit to that
    // first field. The fuzz target asks for the label of whatever mode was loaded, so 3 has to get
    // an answer too.
    Write(sFolder, "text-material-alpha-3", Replace(sMaterial, "{\nu|=2\n", "{\nu|=3\n"));
    // Forced pass names: alone, dotted, malformed, long and beyond ASCII.
    {
        // "scene.Opaque" names the layer the fuzz target builds, and "Glass.Opaque" the alternate
        // name it registers there. The last entry follows valid UTF-8 with the bytes FF 80, which
        // are not valid UTF-8.
        std::string const asNames[] = {".", "a.", ".b", "a.b.c", "scene.Opaque", "Transparent", "Glass.Opaque",
                                       std::string(300, 'p') + ".Opaque", "scene." + std::string(300, 'q'),
                                       "\xC3\xA9t\xC3\xA9.\xFF\x80"};
        // Seeds are numbered by position in the array, so a name inserted in the middle renames
        // all the files after it. Add new names at the end.
        unsigned int uName = 0;
        for (std::string const& rs : asNames)
        {
            oMaterial.m_sForceRenderPassName = qCTStr<char>(rs);
            std::string const sNamed = std::to_string(uName++);
            Write(sFolder, "text-material-pass-" + sNamed, SaveText(oMaterial));
            Write(sFolder, "binary-material-pass-" + sNamed, SaveBinary(oMaterial));
        }
        oMaterial.m_sForceRenderPassName = qCTStr<char>();
    }

    // A geometry: a locator, one mesh (embedded material, a triangle), a skeleton of two bones.
    {
        qCGeometry oGeometry;
        qCTResourcePtr<qCMesh> const pGeoMesh = qCMesh::RequestDynamic(qCRscRequest::Default);
        pGeoMesh->m_sName = "Hull"_qs;
        pGeoMesh->m_pMeshBuffer = qCMeshBuffer::RequestDynamic(qCRscRequest::Default);
        // The buffer gets its own copy of the triangle, so the geometry does not depend on oBox
        // once this is done. The buffer must be assigned first, as this line and the next go
        // through it.
        pGeoMesh->m_pMeshBuffer->GrabSingle()->CopyFrom(*pTriangle, false);
        pGeoMesh->m_pMeshBuffer->RecomputeBBox();
        pGeoMesh->m_pMaterial = qCMaterial::Request(
            qCResourceRef(g_DynamicArchiveId, qCTStr<char>(), qCTRegisterClass<qCMaterial>::MetaClass(), false),
            qCRscRequest::DefaultMaterial);
        oGeometry._AddMesh(pGeoMesh);
        qCLocator oLocator;
        oLocator.m_sName = "Muzzle"_qs;
        // Matches the name given to bone 1 below, so the locator refers to a bone that exists. The
        // fuzz target searches for "muzzle" in lower case, while the locator is saved as "Muzzle".
        oLocator.m_sBoneName = "Arm"_qs;
        oGeometry.m_vLocators.AddParam(oLocator);
        oGeometry.m_pSkeleton = qCSkeleton::Request(
            qCResourceRef(g_DynamicArchiveId, qCTStr<char>(), qCTRegisterClass<qCSkeleton>::MetaClass(), false),
            qCRscRequest::Default);
        // The bones must exist before they are named by index. Bone 0 keeps its default parent and
        // becomes the root; bone 1 hangs from it.
        oGeometry.m_pSkeleton->m_vBones.SetLength(2, true);
        oGeometry.m_pSkeleton->m_vBones[0].m_sName = "Root"_qs;
        oGeometry.m_pSkeleton->m_vBones[1].m_sName = "Arm"_qs;
        oGeometry.m_pSkeleton->m_vBones[1].m_uParent = 0;
        std::string const sGeometry = SaveText(oGeometry);
        _qSeedsCuts(sFolder, "geometry", sGeometry, SaveBinary(oGeometry));
        Write(sFolder, "text-geometry-1.0", Replace(sGeometry, "qCGeometry[5816](1.1)", "qCGeometry[5816](1.0)"));
        Write(sFolder, "text-geometry-mesh-1.0", Replace(sGeometry, "qCMesh[5824](1.2)", "qCMesh[5824](1.0)"));
        Write(sFolder, "text-geometry-skeleton-1.0", Replace(sGeometry, "qCSkeleton[5655](1.1)", "qCSkeleton[5655](1.0)"));
        // The mesh count of 1 is recognised by the boolean that follows it. Only one mesh body
        // remains behind the count of 4000000000.
        Write(sFolder, "text-geometry-mesh-count", Replace(sGeometry, "\nu|=1\nb|=1\n", "\nu|=4000000000\nb|=1\n"));
        // Finds a parent of 0 as the last field of a bone, followed by a float, and makes it 7.
        // With two bones, valid parents are 0 and 1, and the fuzz target aborts if a loaded
        // geometry keeps an index past its bone count.
        Write(sFolder, "text-geometry-parent", Replace(sGeometry, "u|=0\n}\nf|", "u|=7\n}\nf|"));
    }
    // A skeleton of three bones at both minors, a bad parent, a cycle, counts.
    {
        qCSkeleton oSkeleton;
        oSkeleton._AddBone("Rig:Root"_qs);
        // A chain by index: Hand (2) under Arm (1) under Root (0). Each parent is added before its
        // child, which the matrix pass below relies on when it walks the bones in index order.
        oSkeleton._AddBone("Rig:Arm"_qs)->m_uParent = 0;
        oSkeleton._AddBone("Rig:Hand"_qs)->m_uParent = 1;
        for (qCBone& r : oSkeleton.m_vBones)
            r.m_oLocalBindPose.m_af[3][1] = 1.0f;
        // A second loop, so that all local poses are set before any world matrix is computed.
        // Within a bone the world matrix comes before its inverse.
        for (qCBone& r : oSkeleton.m_vBones)
        {
            r._CalcWorldBindPoseMatrixFromLocal();
            r._CalcInverseBindPoseMatrix();
        }
        oSkeleton.EndModification();
        std::string const sText = SaveText(oSkeleton);
        _qSeedsCuts(sFolder, "skeleton", sText, SaveBinary(oSkeleton));
        Write(sFolder, "text-skeleton-1.0", Replace(sText, "qCSkeleton[5655](1.1)", "qCSkeleton[5655](1.0)"));
        // The root's missing parent is saved as 4294967295. Turning it into 2 closes the chain: 0
        // goes to 2, 2 to 1 and 1 back to 0, while each index alone remains in range.
        Write(sFolder, "text-skeleton-cycle", Replace(sText, "u|=4294967295\n", "u|=2\n"));
        // 0 and 1 leave bone records unread behind the vector, while the larger counts promise far
        // more than the three that follow.
        for (char const* szCount : {"0", "1", "1000001", "2864386321", "4294967295"})
            Write(sFolder, std::string("text-skeleton-count-") + szCount,
                  Replace(sText, "u|Vector.Length=3", std::string("u|Vector.Length=") + szCount));
    }
    // Animation sets: two entries of their own animations; counts; an entry cut short.
    {
        qCAnimSet oSet;
        qCAnimation& rWalk = *oSet.AddAnim("Walk"_qs)->m_ptrAnimation;
        rWalk.m_fDuration = 1.0f;
        qCAnimKeyTr oKey;
        oKey.m_v3Translation = qCVec3(1.0f, 2.0f, 3.0f);
        rWalk._AddTrack("Rig:Root"_qs)->AddEndKey(0.5f, oKey, false);
        // This animation has a duration and no tracks. After a load the fuzz target aborts unless
        // the source path equals the entry name, so the path set next must have become "Jump" by
        // then.
        oSet.AddAnim("Jump"_qs)->m_ptrAnimation->m_fDuration = 2.0f;
        // One stored under another source path than its entry's name.
        oSet.m_vEntries[1].m_ptrAnimation->m_sSourcePath = "Exported/jump.anm.bak"_qs;
        std::string const sText = SaveText(oSet);
        _qSeedsCuts(sFolder, "anim-set", sText, SaveBinary(oSet));
        // 1000000 and 1000001 stand on either side of a round million, yet the text still holds
        // only two entries, so both run out of data.
        for (char const* szCount : {"0", "1", "1000000", "1000001", "2864386321", "4294967295"})
            Write(sFolder, std::string("text-anim-set-count-") + szCount,
                  Replace(sText, "u|Vector.Length=2", std::string("u|Vector.Length=") + szCount));
    }
    // Animations: plain and 16-bit tracks, each minor, odd counts and times.
    for (qSAnimationKeyFormat::EType eFormat : {qSAnimationKeyFormat::Plain, qSAnimationKeyFormat::F2A2})
    {
        std::string const sName = std::string("animation-") + qSAnimationKeyFormat::GetName(eFormat);
        qCAnimation oAnimation;
        oAnimation.m_fDuration = 1.0f;
        oAnimation.m_sSourcePath = "anims/wave.anm"_qs;
        qCAnimationTrack& rTrack = *oAnimation._AddTrack("Rig:Arm"_qs);
        // Keys at 0, 0.5 and 1, the last one exactly at the duration.
        for (unsigned int u = 0; u < 3; ++u)
        {
            qCAnimKeyTr oKey;
            // The sine and cosine of one angle keep the quaternion at unit length. The rotation is
            // about z by twice that angle: 0, 0.6 and 1.2 radians.
            oKey.m_qRotation = qCQuaternion(0.0f, 0.0f, std::sin(0.3f * float(u)), std::cos(0.3f * float(u)));
            oKey.m_v3Translation = qCVec3(float(u), 1.0f, -2.0f);
            rTrack.AddEndKey(0.5f * float(u), oKey, false);
        }
        // A track without keys, so the empty case is saved in both formats. It also makes the
        // track count 2, which the "-tracks-" edits below search for.
        oAnimation._AddTrack("Rig:Root"_qs);
        // Must precede the saves, since the two passes of the loop differ only in this setting.
        oAnimation.SetSerializationFormat(eFormat);
        std::string const sText = SaveText(oAnimation);
        _qSeedsCuts(sFolder, sName, sText, SaveBinary(oAnimation));
        Write(sFolder, "text-" + sName + "-1.0", Replace(sText, "qCAnimation[5533](1.1)", "qCAnimation[5533](1.0)"));
        for (char const* szMinor : {"0", "1"})
            Write(sFolder, "text-" + sName + "-track-1." + szMinor,
                  Replace(sText, "qCAnimationTrack[5624](1.2)", std::string("qCAnimationTrack[5624](1.") + szMinor + ")"));
        // The two formats lay out a track differently: plain saves labelled vectors, 16-bit a bare
        // count after the name. The patterns below are therefore chosen per format, and the edits
        // themselves are shared.
        bool const bPlain = eFormat == qSAnimationKeyFormat::Plain;
        std::string const sCountAt = bPlain ? "s|=Rig:Arm\n// typeof(_qCVector)\nu|Vector.Length=" : "s|=Rig:Arm\nu|=";
        // Plain: the second time; 16-bit: the time quantizer's maximum.
        std::string const sValueAt = bPlain ? "f|Vector[1]=0.5\n" : "f|=1\nu|=65534\n";
        std::string const sValueTail = bPlain ? "\n" : "\nu|=65534\n";
        // Head, value and tail rebuild the matched text around the new number. For 16-bit,
        // "f|=1\nu|=65534\n" becomes "f|=nan\nu|=65534\n"; the 65534 line is there only to find
        // the right float and is put back unchanged.
        std::string const sValueHead = bPlain ? "f|Vector[1]=" : "f|=";
        for (char const* szCount : {"0", "1", "1000001", "2864386321", "4294967295"})
        {
            // Changes only the length that follows the name of the track with three keys. The fuzz
            // target aborts if a loaded track has different numbers of times and keys.
            Write(sFolder, "text-" + sName + "-count-" + szCount,
                  Replace(sText, sCountAt + "3\n", sCountAt + szCount + "\n"));
            Write(sFolder, "text-" + sName + "-tracks-" + szCount,
                  Replace(sText, "u|Vector.Length=2", std::string("u|Vector.Length=") + szCount));
        }
        for (char const* szValue : {"nan", "inf", "-inf"})
            Write(sFolder, "text-" + sName + "-value-" + szValue, Replace(sText, sValueAt, sValueHead + szValue + sValueTail));
    }
    // Pipeline settings: the flag from minor 1, none at minor 0, a newer minor, the flag missing.
    {
        qIRenderPipelineSettings oSettings;
        // Saved as "b|=0", the line that the no-flag seeds below remove.
        oSettings.m_bEnable = false;
        std::string const sSettings = SaveText(oSettings);
        _qSeedsCuts(sFolder, "pipeline-settings", sSettings, SaveBinary(oSettings));
        for (char const* szMinor : {"0", "2"})
            Write(sFolder, std::string("text-pipeline-settings-1.") + szMinor,
                  Replace(sSettings, "[256747207](1.1)", std::string("[256747207](1.") + szMinor + ")"));
        Write(sFolder, "text-pipeline-settings-no-flag", Replace(sSettings, "b|=0\n", ""));
        // Here version and body agree, as minor 0 has no flag. The 1.0 seed above keeps the flag
        // line, which leaves that minor with one line too many.
        Write(sFolder, "text-pipeline-settings-1.0-no-flag",
              Replace(Replace(sSettings, "[256747207](1.1)", "[256747207](1.0)"), "b|=0\n", ""));
    }
    // Post-effect settings at each minor, with hostile counts, NaN planes,
    // radii and powers, and a colour-grading reference to a missing texture.
    {
        struct
        {
            char const* m_szName;
            // m_sVersion stops after "(1." so that a minor and a closing bracket can be added,
            // both to find the current version and to write the new one.
            std::string m_sText, m_sBinary, m_sVersion;
            unsigned int m_uMinor;
        } aSettings[4];
        qCInfiniteBlurRenderBlocSettings oBlur;
        oBlur.m_fCombineExponent = 2.0f;
        oBlur.m_fReserved = 0.5f;
        aSettings[0] = {"infinite-blur", SaveText(oBlur), SaveBinary(oBlur), "[256748956](1.", 1};
        qCDofRenderBlocSettings oDof;
        oDof.m_fFarSharpPlaneZ = 150.0f;
        oDof.m_fFarMixFactor = 4.0f;
        aSettings[1] = {"dof", SaveText(oDof), SaveBinary(oDof), "[257681285](1.", 1};
        qCSsaoRenderBlocSettings oSsao;
        // The values differ from one another so that "=24\n", "=1.5\n" and "=2.5\n" below each
        // point to the field they are meant for.
        oSsao.m_uKernelSeed = 11;
        oSsao.m_uKernelCount = 24;
        oSsao.m_fSsaoMix = 0.5f;
        oSsao.m_fPower = 1.5f;
        oSsao.m_fRadius = 2.5f;
        aSettings[2] = {"ssao", SaveText(oSsao), SaveBinary(oSsao), "[256741748](1.", 2};
        qCColorGradingSettings oGrading;
        oGrading.m_rrTexture = qCResourceRef("nowhere"_qs, "Missing.png"_qs, qCTRegisterClass<qCTexture>::MetaClass());
        aSettings[3] = {"color-grading", SaveText(oGrading), SaveBinary(oGrading), "[259146714](1.", 0};
        for (auto const& r : aSettings)
        {
            _qSeedsCuts(sFolder, r.m_szName, r.m_sText, r.m_sBinary);
            // Runs one past the current minor to include a version newer than the saver's. For the
            // ssao settings, at minor 2, that means 0 to 3; at 2 the text is unchanged.
            for (unsigned int u = 0; u <= r.m_uMinor + 1; ++u)
                Write(sFolder, "text-" + std::string(r.m_szName) + "-1." + std::to_string(u),
                      Replace(r.m_sText, r.m_sVersion + std::to_string(r.m_uMinor) + ")",
                              r.m_sVersion + std::to_string(u) + ")"));
        }
        // The indexes into aSettings here and below follow the order of assignment above: 0 blur,
        // 1 depth of field, 2 ssao. For the huge count the fuzz target itself limits its kernel
        // array to 32 entries.
        for (char const* szCount : {"0", "4294967295"})
            Write(sFolder, std::string("text-ssao-count-") + szCount, Replace(aSettings[2].m_sText, "=24\n", std::string("=") + szCount + "\n"));
        for (char const* szValue : {"nan", "inf", "-inf"})
        {
            Write(sFolder, std::string("text-dof-plane-") + szValue, Replace(aSettings[1].m_sText, "=150\n", std::string("=") + szValue + "\n"));
            Write(sFolder, std::string("text-ssao-power-") + szValue, Replace(aSettings[2].m_sText, "=1.5\n", std::string("=") + szValue + "\n"));
            Write(sFolder, std::string("text-ssao-radius-") + szValue, Replace(aSettings[2].m_sText, "=2.5\n", std::string("=") + szValue + "\n"));
            Write(sFolder, std::string("text-blur-exponent-") + szValue, Replace(aSettings[0].m_sText, "=2\n", std::string("=") + szValue + "\n"));
        }
    }
    // Graphs: a pixel-shader graph at minors 4, 1 and 0, with a cycle of two
    // nodes, with a node reading itself; post-effect and vertex-shader graphs;
    // a file node alone.
    {
        qCPixelShaderFxGraph oPixel;
        qTestFill2dGraph(oPixel, true);
        // Gives the values vector one element, which the 1.1 edit below has to match exactly to
        // remove the whole vector.
        oPixel.m_vuValues.AddParam(7u);
        qCFile2dGraphNode* const pFile = q2dGraphCreate<qCFile2dGraphNode>();
        pFile->m_sFileId = "seed";
        pFile->_AddPlugIn(*q2dGraphCreate<qC2dGraphPlugFloat>(), "a"_qs);
        oPixel.AddNode(*pFile, "File"_qs);
        std::string const sPixel = SaveText(oPixel);
        _qSeedsCuts(sFolder, "pixel-graph", sPixel, SaveBinary(oPixel));
        std::string const sMinor1 = Replace(Replace(sPixel, "[5829](1.4)", "[5829](1.1)"), "// typeof(_qCVector)\nu|Vector.Length=1\nu|Vector[0]=7\n", "");
        Write(sFolder, "text-pixel-graph-1.1", sMinor1);
        // Starts from the 1.1 text and not from the current one, so the values vector is already
        // gone and only the integer before a closing brace is left to drop.
        Write(sFolder, "text-pixel-graph-1.0", Replace(Replace(sMinor1, "[5829](1.1)", "[5829](1.0)"), "u|=4\n}", "}"));
        // The cast is unchecked: it relies on qTestFill2dGraph placing a qCPostFxGraph first, with
        // at least one plug on each side.
        qCPostFxGraph* const pPost = static_cast<qCPostFxGraph*>(oPixel.m_vpNodes[0]);
        oPixel.AddConnector(pPost->m_vpOutPlugs[0], pPost->m_vpInPlugs[0]);
        Write(sFolder, "text-pixel-graph-self", SaveText(oPixel));
        Write(sFolder, "binary-pixel-graph-self", SaveBinary(oPixel));
        qCPostFxGraph* const pOther = q2dGraphCreate<qCPostFxGraph>();
        oPixel.AddNode(*pOther, "Other"_qs);
        // Takes out the self connection, which is still the last connector, after its two seeds
        // are saved. What remains is a cycle through two nodes: pPost feeds pOther, which feeds
        // pPost.
        oPixel.m_vConnectors.Remove(oPixel.m_vConnectors.GetLength() - 1);
        oPixel.AddConnector(pPost->m_vpOutPlugs[0], pOther->m_vpInPlugs[0]);
        oPixel.AddConnector(pOther->m_vpOutPlugs[0], pPost->m_vpInPlugs[0]);
        Write(sFolder, "text-pixel-graph-cycle", SaveText(oPixel));
        Write(sFolder, "binary-pixel-graph-cycle", SaveBinary(oPixel));

        qCPostFxGraph oPostFx;
        oPostFx._AddPlugIn(*q2dGraphCreate<qC2dGraphPlugFloat>(), "u_Gain"_qs);
        Write(sFolder, "text-postfx-graph", SaveText(oPostFx));
        Write(sFolder, "binary-postfx-graph", SaveBinary(oPostFx));
        qCVertexShaderFxGraph oVertex;
        Write(sFolder, "text-vertex-graph", SaveText(oVertex));
        Write(sFolder, "binary-vertex-graph", SaveBinary(oVertex));
        qCFile2dGraphNode oNode;
        oNode.m_sFileId = "inverse";
        oNode._AddPlugOut(*q2dGraphCreate<qC2dGraphPlugMatrix4>(), "m"_qs);
        _qSeedsCuts(sFolder, "file-node", SaveText(oNode), SaveBinary(oNode));
        Write(sFolder, "text-file-node-escaping", Replace(SaveText(oNode), "=inverse", "=../../etc/hostname"));
    }
    {
        // Manual-mesh settings: as written, a ring of 4294967295 divisions,
        // NaN widths, a border wider than the circle.
        qCArcMeshWithBorderSettings oArc;
        // 0.5 and 48 are the values that the edits below search for.
        oArc.m_fBorderWidth = 0.5f;
        oArc.m_uCircleDivCount = 48;
        _qSeedsCuts(sFolder, "arc-border-settings", SaveText(oArc), SaveBinary(oArc));
        std::string const sArc = SaveText(oArc);
        Write(sFolder, "text-arc-border-settings-old-name",
              Replace(sArc, "qCArcMeshWithBorderSettings", "qCArcMeshWithBorderSetttings"));
        Write(sFolder, "text-arc-border-settings-divisions-huge", Replace(sArc, "u|=48\n", "u|=4294967295\n"));
        // The fuzz target builds this arc between radii 0.5 and 2, so a border of 100 is far wider
        // than the band it has to fit in.
        Write(sFolder, "text-arc-border-settings-border-wide", Replace(sArc, "f|=0.5\n", "f|=100\n"));
        qCFlatCircleMeshSettings oRing;
        oRing.m_uCircleDivCount = 48;
        oRing.m_uMatCycleCount = 3;
        std::string const sRing = SaveText(oRing);
        _qSeedsCuts(sFolder, "ring-settings", sRing, SaveBinary(oRing));
        Write(sFolder, "text-ring-settings-divisions-huge", Replace(sRing, "u|=48\n", "u|=4294967295\n"));
        Write(sFolder, "text-ring-settings-cycles-0", Replace(sRing, "u|=3\n", "u|=0\n"));
        // Unlike 48 and 3, this 1 is not set above: it is a default of the settings class, so a
        // change of that default needs a change here.
        Write(sFolder, "text-ring-settings-width-nan", Replace(sRing, "f|=1\n", "f|=nan\n"));
        qCWidthColorMeshSettings oWidth;
        oWidth.m_fWidth = 0.5f;
        std::string const sWidth = SaveText(oWidth);
        _qSeedsCuts(sFolder, "width-color-settings", sWidth, SaveBinary(oWidth));
        Write(sFolder, "text-width-color-settings-nan", Replace(sWidth, "f|=0.5\n", "f|=nan\n"));
    }
    // Placed after the geometry block has closed, when its local pointers to the mesh, buffer,
    // material and skeleton are gone.
    qCGeometry::FlushPendingLibraries();
    {
        // Particle tanks: compact and not, empty and holding, impossible counts, dead and non-finite lives.
        for (int iCompact : {1, 0})
        {
            qCParticleTank oTank;
            oTank.m_iCompact = iCompact;
            std::string const sName = iCompact ? "tank-compact" : "tank-holed";
            Write(sFolder, "text-" + sName + "-0", SaveText(oTank));
            Write(sFolder, "binary-" + sName + "-0", SaveBinary(oTank));
            oTank.RequestParticle(qCVec3(1, 2, 3), 0.5f);
            oTank.m_vSprites[0].m_fLifeTime = 7.0f;
            oTank.m_vSprites[0].m_v3Speed = qCVec3(0, 1, 0);
            Write(sFolder, "text-" + sName + "-1", SaveText(oTank));
            oTank.RequestParticle(qCVec3(4, 5, 6), 0.25f);
            oTank.RequestParticle(qCVec3(7, 8, 9), 0.25f);
            // Killing the middle one of three particles leaves a gap between living records, which
            // is what the "holed" name refers to.
            if (!iCompact)
                oTank.KillParticle(1);
            _qSeedsCuts(sFolder, sName, SaveText(oTank), SaveBinary(oTank));
        }
        qCParticleTank oTank;
        oTank.RequestParticle(qCVec3(1, 2, 3), 0.5f);
        // The 7 serves as a marker: the life edits below find "f|=1" by the 7 on the next line.
        oTank.m_vSprites[0].m_fLifeTime = 7.0f;
        std::string const sText = SaveText(oTank);
        std::string const sBinary = SaveBinary(oTank);
        // 1000000 is the highest living count the fuzz target accepts after a load and 1000001 the
        // first it rejects. 2 is just one more than the single record present.
        for (char const* szCount : {"1000001", "4294967295", "1000000", "2"})
            Write(sFolder, std::string("text-tank-living-") + szCount,
                  Replace(sText, "u|=1\nu|=0\n", std::string("u|=") + szCount + "\nu|=0\n"));
        // A loaded living particle must have a life above 0. Of these, 0, -1, nan and -inf fail
        // that test, nan because any comparison with it is false; inf passes it.
        for (char const* szLife : {"0", "-1", "nan", "inf", "-inf"})
            Write(sFolder, std::string("text-tank-life-") + szLife, Replace(sText, "f|=1\nf|=7\n", std::string("f|=") + szLife + "\nf|=7\n"));
        Write(sFolder, "text-tank-size-nan", Replace(sText, "f|=-1\n", "f|=nan\n"));
        Write(sFolder, "binary-tank-living-huge", ReplaceWord(sBinary, 1, 0xFFFFFFFFu, false));
    }
    {
        // Trail tanks: no trail, an empty trail, points with a clipped tail,
        // impossible trail and point counts, non-finite values.
        qCTrailTank oTank;
        Write(sFolder, "text-trails-0", SaveText(oTank));
        Write(sFolder, "binary-trails-0", SaveBinary(oTank));
        oTank.AddTrail();
        Write(sFolder, "text-trails-empty", SaveText(oTank));
        qCTrailTank oOne;
        qCTrail& rTrail = *oOne.AddTrail();
        qCTrailPoint oPoint;
        // The life goes from -0.5 here to 0.5 at the next point, so it crosses zero halfway
        // between the two.
        oPoint.m_fLife = -0.5f;
        rTrail.InsertLastPoint(oPoint);
        oPoint.m_v3Pos = qCVec3(1, 2, 3);
        oPoint.m_fLife = 0.5f;
        rTrail.InsertLastPoint(oPoint);
        std::string const sText = SaveText(oOne);
        std::string const sBinary = SaveBinary(oOne);
        _qSeedsCuts(sFolder, "trails", sText, sBinary);
        for (char const* szCount : {"0", "1", "1000001", "4294967295"})
        {
            Write(sFolder, std::string("text-trails-count-") + szCount,
                  Replace(sText, "u|=1\n", std::string("u|=") + szCount + "\n"));
            // With a count of 1 the trail is too short to draw: the fuzz target expects two
            // vertices per point from trails of two points or more, and none from shorter ones.
            Write(sFolder, std::string("text-trails-points-") + szCount,
                  Replace(sText, "u|Vector.Length=2\n", std::string("u|Vector.Length=") + szCount + "\n"));
        }
        Write(sFolder, "binary-trails-count-huge", ReplaceWord(sBinary, 1, 0xFFFFFFFFu, false));
        Write(sFolder, "binary-trails-points-huge", ReplaceWord(sBinary, 2, 0xFFFFFFFFu, false));
        // The pattern cannot match the first point, whose life is saved with a minus sign, so only
        // the second point changes.
        for (char const* szLife : {"nan", "inf", "-inf"})
            Write(sFolder, std::string("text-trails-life-") + szLife,
                  Replace(sText, "f|=0.5\n", std::string("f|=") + szLife + "\n"));
        float const fNan = std::numeric_limits<float>::quiet_NaN(), fInf = std::numeric_limits<float>::infinity();
        oPoint.m_v3Pos = qCVec3(fNan, fInf, -fInf);
        oPoint.m_fLife = fNan;
        rTrail.InsertLastPoint(oPoint);
        // Only side and life change, so the fourth point also carries the non-finite position of
        // the third.
        oPoint.m_v3Side = qCVec3(fInf, 0, 0);
        oPoint.m_fLife = -fInf;
        rTrail.InsertLastPoint(oPoint);
        Write(sFolder, "binary-trails-non-finite", SaveBinary(oOne));
    }
    return 0;
}
