// The importer walk over the reflected importer classes.
#include "Common/Resource/qResourceImporter.h"

#include "Common/Reflection/qMetaClass.h"

// Both static functions run on _qForEachImporter, which makes a short-lived object of each
// concrete class derived from qIResourceImporter and hands it to a visitor.
// RegisterClassExtensions answers false each time and so sees them all; _TryImport stops at the
// first importer that accepts. Sources that are object files are loaded without that walk.
qIMPLEMENT_CLASS(qIResourceImporter);

namespace
{
// Calls a_fVisit with a temporary importer of each concrete importer class
// until it answers true; answers whether one did.
template <class F>
bool _qForEachImporter(F a_fVisit)
{
    qIMetaClass const* const pBase = qCTRegisterClass<qIResourceImporter>::MetaClass();
    if (!pBase)
        return false;
    qCMetaClassLister::tConstMetaClasses vClasses;
    qCMetaClassLister::GrabInstance().ComputeAllInheritedClasses(*pBase, vClasses);
    for (qIMetaClass const* pClass : vClasses)
    {
        if (pClass->HasFlag(qIMetaItem::c_uFlagAbstract))
            continue;
        qIResourceImporter* const pImporter = static_cast<qIResourceImporter*>(pClass->CreateObject());
        if (!pImporter)
            continue;
        bool const bDone = a_fVisit(*pImporter);
        // Destroyed before the answer is used, so the early return leaks nothing; a visitor must
        // not keep the reference.
        pClass->DestroyObject(pImporter);
        if (bDone)
            return true;
    }
    return false;
}
} // namespace

void qIResourceImporter::RegisterClassExtensions(qIMetaClass const* a_pClass, qCTString<char>& a_rsOut)
{
    a_rsOut.Clear();
    _qForEachImporter([&](qIResourceImporter& a_roImporter) {
        qCTString<char> sExtensions;
        a_roImporter.GetExtensions(a_pClass, sExtensions);
        if (sExtensions.GetLength() != 0)
        {
            // The separator goes only between non-empty parts: "*.a", nothing and "*.b" give
            // "*.a;*.b".
            if (a_rsOut.GetLength() != 0)
                a_rsOut._AddChar(';');
            a_rsOut._AddStr(sExtensions);
        }
        return false;
    });
}

bool qIResourceImporter::_TryImport(qCResourceImportParams const& a_roParams, qIMetaClass const* a_pClass,
                                    qIResource& a_roResource)
{
    qCTStr<char> const& rsStream = a_roParams.m_oRef.m_sStreamId;
    if (rsStream.EndsWith(".vudi"_qs) || rsStream.EndsWith(".dadu"_qs) || rsStream.EndsWith(".qanm"_qs)
        || rsStream.EndsWith(".qgeo"_qs))
    {
        qCTString<char> sSource;
        a_roParams.m_oRef.GetSourceFilePath(sSource);
        return sSource.GetLength() != 0 && qISerializable::LoadContentFromFile(a_roResource, sSource.m_sz, true);
    }
    bool bImported = false;
    _qForEachImporter([&](qIResourceImporter& a_roImporter) {
        if (!a_roImporter.CanImport(a_roParams, a_pClass))
            return false;
        // Accepting is final: if this import fails, no later importer is tried and the result is
        // false.
        bImported = a_roImporter.Import(a_roParams, a_pClass, a_roResource);
        return true;
    });
    return bImported;
}
