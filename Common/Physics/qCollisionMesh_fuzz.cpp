// Feeds any bytes to the object-file loaders as a collision mesh. A load must
// answer, never crash, leak or read past the input; a refused load leaves no
// shape; an accepted one saves again to the same bytes, bounds its shapes and
// installs a single box through a recording module.
#include <cstdlib>

#include "Common/Kernel/qGlobalFunction.h"
#include "Common/Physics/qCollisionMesh.h"
#include "Common/Serialization/qObjectFile_fuzz.h"

namespace
{
class qCFuzzPhysicModule : public qIPhysicModule
{
public:
    void InstallCollisionMesh(qC3dShapeList const& a_roShapes, qPhysicMeshHandle& a_rh) override
    {
        m_uShapes = a_roShapes.GetLength();
        a_rh = this;
    }
    void UninstallCollisionMesh(qPhysicMeshHandle) override {}
    unsigned int m_uShapes = 0;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* a_pData, size_t a_sSize)
{
    static bool const s_bStarted = [] {
        qCGlobalFunction::Sort();
        qCGlobalFunction::InvokeAll(true, 3700, 7000);
        return true;
    }();
    (void)s_bStarted;
    qCCollisionMesh oLoaded;
    if (!LoadObjectFileBytes(a_pData, a_sSize, oLoaded))
    {
        if (oLoaded.m_oShapes.GetLength() != 0)
            std::abort();
        return 0;
    }
    bool const bText = a_sSize >= 2 && a_pData[0] == '/' && a_pData[1] == '/';
    {
        qCCollisionMesh oFresh;
        if (!SavesTheSameTwice(oLoaded, oFresh, !bText))
            std::abort();
    }
    qCBox3 oBox;
    oLoaded.ComputeBounding(oBox);
    qCCylinder oCylinder;
    oLoaded.ComputeBoundingCylinder(oCylinder);
    unsigned int uRam = 0, uVram = 0;
    oLoaded.EstimateMemorySize(uRam, uVram);
    qCFuzzPhysicModule oModule;
    oLoaded.m_oRequest = qCRscRequest(qCCollisionMesh::c_uRequestSingleBox);
    oLoaded.Install();
    if (oModule.m_uShapes != 1 || oLoaded.GetInstalledHandle() != &oModule)
        std::abort();
    oLoaded.Uninstall();
    oLoaded.Clear();
    return 0;
}
