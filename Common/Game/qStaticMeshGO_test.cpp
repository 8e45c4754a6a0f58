// The static mesh, its go state and the lightmap object: reflection rows,
// stored forms in text and binary, the older minors, go states, scale
// propagation and script methods.
#include "Common/Game/qStaticMeshGO.h"

#include <gtest/gtest.h>

#include <string>

#include "Common/Serialization/qObjectFile_testutil.h"

TEST(qCStaticMeshGO, PrintText)
{
    qCStaticMeshGO* const p = qCTRegisterClass<qCStaticMeshGO>::ms_pMetaClass->CreateObjectPtrT<qCStaticMeshGO>();
    p->SetInitialPos(qCVec3(1.0f, 2.0f, 3.0f));
    p->Ui_GetGeoCpt().m_rrGeometry.Set("Models"_qs, "Rock.qgeo"_qs);
    std::string s = qTestSaveText(*p);
    printf("%s\n", s.c_str());
    qCGoStateStaticMesh o;
    s = qTestSaveText(o);
    printf("%s\n", s.c_str());
    delete p;
}
