// Resource importers build a resource from a source file that no loader of
// the resource's own reads; every concrete importer class registered with
// reflection is asked in turn. The editor hook of a resource class.
#pragma once

#include "Common/Resource/qResource.h"

// What an import works on: the resource's entry as a reference without a class.
struct qCResourceImportParams
{
    bool m_bFlag = true;
    qCResourceRef m_oRef;
};

class qIResourceImporter
{
    qDECLARE_VIRTUAL_CLASS(qIResourceImporter, qCNullClass, 31877127)
    virtual ~qIResourceImporter() = default;

    virtual bool CanImport(qCResourceImportParams const& a_roParams, qIMetaClass const* a_pClass) = 0;
    virtual bool Import(qCResourceImportParams const& a_roParams, qIMetaClass const* a_pClass, qIResource& a_roResource) = 0;
    virtual void GetExtensions(qIMetaClass const* a_pClass, qCTString<char>& a_rsOut) = 0;

    // Every concrete importer's extensions for the class, ';'-separated.
    static void RegisterClassExtensions(qIMetaClass const* a_pClass, qCTString<char>& a_rsOut);
    // An object-file source (".vudi", ".dadu", ".qanm", ".qgeo") is read
    // straight into the resource; anything else goes to the first importer
    // that can import it. False when none can.
    static bool _TryImport(qCResourceImportParams const& a_roParams, qIMetaClass const* a_pClass, qIResource& a_roResource);
};

class qIResourceEditor
{
public:
    virtual ~qIResourceEditor() = default;
    virtual bool CanEdit(qCResourceRef const&) { return false; }
    virtual void Edit(qCResourceRef const&) {}
};
