// The resource exporter interface: an abstract reflected class whose kinds
// write geometry nodes out as files for the tools. The engine ships no
// kind; a tool looks among the registered classes for a concrete one.
#pragma once

#include "Common/Kernel/qString.h"
#include "Common/Math/qMatrix4.h"
#include "Common/Serialization/qSerializable.h"

class qSTriangleMesh;

class qIResourceExporter : public qISerializable
{
    qDECLARE_CLASS(qIResourceExporter, qISerializable, 31877128)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    // One mesh to write, placed by its transform.
    struct qSExportNode
    {
        qCTString<char> m_sName;
        qSTriangleMesh* m_pMesh = nullptr;                  // not owned
        qCMatrix4 m_mTransform = qCMatrix4::Identity;
        qCTString<char> m_sMaterialName;
        qCTString<char> m_sTexturePath;
    };

    ~qIResourceExporter() override = default;
    // Writes the nodes to the file; false when nothing was written.
    virtual bool Export(qSExportNode const* a_pNodes, unsigned int a_uCount, qCTStr<char> const& a_rsPath) = 0;
};
