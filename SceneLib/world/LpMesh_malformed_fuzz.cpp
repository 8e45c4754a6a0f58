// Malformed-stream rows of the mesh extension chunk, read through _lpMeshRead
// for a test owner (plain, and native: counts only) with a fixed list of
// three materials and 16 vertices.
#include "SceneLib/LwMalformedStream.h"
#include "SceneLib/world/LpTestTextures.h"
#include "SceneLib/world/LpWorld.h"

namespace {

using namespace lwmalformed;

// The plain seed uses vertex 15, and _lpMeshRead refuses an index at or past this count, so 16 is
// the smallest value with which that seed still reads.
constexpr LwInt32 kVertices = 16;

// Three materials in a list, for the scope.
struct FixedList {
    LpMaterialList m_list;
    FixedList() {
        _lpMaterialListInitialize(&m_list);
        for (int i = 0; i < 3; ++i) {
            LpMaterial *pMaterial = LpMaterialCreate();
            _lpMaterialListAppendMaterial(&m_list, pMaterial);
            // The list keeps its own reference, so giving up the creating one leaves the material
            // alive until the list is deinitialized.
            LpMaterialDestroy(pMaterial);
        }
    }
    ~FixedList() { _lpMaterialListDeinitialize(&m_list); }
};

// A native owner makes _lpMeshSize, _lpMeshWrite and _lpMeshRead leave the indices out, so both
// directions of a round trip need the same flag.
LpMeshOwnerHead Owner(bool bNative) {
    return LpMeshOwnerHead{{lpMESHOWNERGEOMETRY, 0, 0, 0, nullptr}, bNative ? lpMESHOWNERNATIVE : 0};
}

// The two triangles of material 0 share one mesh, giving three meshes and 12 indices: a body of 12
// + 3 * 8 + 12 * 4 = 84 bytes for the plain owner and 36 for the native one, whose total still
// says 12.
std::vector<Bytes> Seeds(bool bNative) {
    FixedList fixed;
    LpBuildMesh *pBuild = _lpBuildMeshCreate(4);
    _lpBuildMeshAddTriangle(pBuild, fixed.m_list.materials[0], 0, 1, 2, 0, 0, 0, 0);
    _lpBuildMeshAddTriangle(pBuild, fixed.m_list.materials[2], 2, 3, 4, 2, 0, 0, 0);
    _lpBuildMeshAddTriangle(pBuild, fixed.m_list.materials[0], 5, 6, 15, 0, 0, 0, 0);
    _lpBuildMeshAddTriangle(pBuild, fixed.m_list.materials[1], 7, 8, 9, 1, 0, 0, 0);
    LpMeshHeader *pHeader = _lpMeshOptimise(pBuild, 0);
    const LpMeshOwnerHead owner = Owner(bNative);
    Bytes seed = Written([&](LwStream *s) {
        _lwStreamWriteChunkHeader(s, lpID_BINMESHPLUGIN, LwUInt32(_lpMeshSize(pHeader, &owner)));
        _lpMeshWrite(pHeader, &owner, s, &fixed.m_list);
    });
    _lpMeshDestroy(pHeader);
    return {seed};
}

bool Read(LwStream *in, LwStream *out, bool bNative) {
    if (!LwStreamFindChunk(in, lpID_BINMESHPLUGIN, nullptr, nullptr))
        return false;
    // Has to outlive the header: the meshes point at this list's materials, and _lpMeshWrite looks
    // them up in it again.
    FixedList fixed;
    const LpMeshOwnerHead owner = Owner(bNative);
    LpMeshHeader *pHeader = _lpMeshRead(in, &owner, &fixed.m_list, kVertices);
    if (!pHeader)
        return false;
    _lwStreamWriteChunkHeader(out, lpID_BINMESHPLUGIN, LwUInt32(_lpMeshSize(pHeader, &owner)));
    _lpMeshWrite(pHeader, &owner, out, &fixed.m_list);
    _lpMeshDestroy(pHeader);
    return true;
}

} // namespace

LW_MALFORMED_ROW(kMeshRow) = {
    .m_pName = "mesh",
    .m_fpSeeds = [] { return Seeds(false); },
    .m_fpRead = [](LwStream *in, LwStream *out) { return Read(in, out, false); },
};

LW_MALFORMED_ROW(kNativeMeshRow) = {
    .m_pName = "mesh, native owner",
    .m_fpSeeds = [] { return Seeds(true); },
    .m_fpRead = [](LwStream *in, LwStream *out) { return Read(in, out, true); },
};
