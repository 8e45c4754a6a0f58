// The text resource: a file that its users open themselves by path (scripts
// and other texts). It reads nothing; it only keeps the source file's path
// while it is loaded.
#pragma once

#include "Common/Resource/qLibrary.h"

class qCTextStream : public qIResource
{
    qDECLARE_CLASS(qCTextStream, qIResource, 22016548)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    qCTextStream() = default;
    qCTextStream(qCTextStream const&) = delete;
    ~qCTextStream() override = default;

    bool LoadFromEntry() override;          // the entry's source path; always true
    void LoadDefault() override;            // no path
    void Unload() override;

    qCTString<char> const& GetPath() const { return m_sPath; }
    static qCTResourcePtr<qIResource> Request(qCResourceRef const& a_roRef, qCRscRequest const& a_roRequest);

    qCTString<char> m_sPath;
};

extern qCTLibrary<qCTextStream> g_oScriptStreamLibrary;
