// The whole-graph entry points of qISerializable: files, streams, memory,
// value copies, clones and the editor's text copies of one or several objects.
// Each call owns its serializer and streams.
#include "Common/Serialization/qBinaryLoader.h"
#include "Common/Serialization/qBinarySaver.h"
#include "Common/Serialization/qTextLoader.h"
#include "Common/Serialization/qTextSaver.h"
#include "Common/Serialization/qValueSerialization.h"

namespace
{
// A save and its matching load pass the same root name: this one for a single object, the next for
// a carrier of several. The text saver writes the name into the text, as in "Object Vector=".
char const* const c_szObject = "Object";
char const* const c_szObjectVector = "Object Vector";

// The carrier of several objects copied as text: it keeps qISerializable's
// meta-class and class id, and never destroys the objects it points at.
class qCGameObjectVectorSerializable : public qISerializable
{
public:
    ~qCGameObjectVectorSerializable() override { m_vpObjects.Clear(); }
    bool Serialize(qISerializer& a_roSerializer) override
    {
        // Copying does not change who owns the objects, so saving goes through the plain pointer
        // vector. Only the load below needs the owning read.
        if (a_roSerializer.IsSaving())
            return qSTSerialize<qCTVector<qISerializable*>>::Serialize(a_roSerializer, m_vpObjects, "");
        // Read, each object becomes the carrier's (for the caller to take):
        // one that another object of the text owns, the carrier itself or
        // one listed twice would have two owners, and refuses the paste.
        m_vpObjects.Clear();
        return qTLoadOwnedVector(a_roSerializer, m_vpObjects, true);
    }
    // Holds the caller's own objects during a copy and the newly loaded ones during a paste. After
    // a paste PasteFromString either hands them on or destroys them.
    qCTVector<qISerializable*> m_vpObjects;
};

bool _SaveBinary(qISerializable& a_roObject, qCMemoryBinaryStream& a_roStream)
{
    qCBinarySaver oSaver;
    return oSaver.Open(a_roStream) && oSaver.ProcessObjectAndPointers(a_roObject, c_szObject);
}

bool _LoadBinary(qISerializable& a_roObject, qCMemoryBinaryStream& a_roStream)
{
    qCBinaryLoader oLoader;
    return oLoader.Open(a_roStream) && oLoader.ProcessObjectAndPointers(a_roObject, c_szObject);
}

bool _SaveText(qISerializable& a_roObject, char const* a_szName, qCTString<char>& a_rsOut)
{
    qCMemoryTextStream oStream;
    qCTextSaver oSaver;
    if (!oSaver.Open(oStream) || !oSaver.ProcessObjectAndPointers(a_roObject, a_szName))
        return false;
    // Assigned only after both steps worked, so a failed save leaves the caller's text as it was.
    a_rsOut = oStream.m_sContent;
    return true;
}

bool _LoadText(qCTStr<char> const& a_rsText, qISerializable& a_roObject, char const* a_szName)
{
    qCMemoryTextStream oStream;
    oStream.m_sContent = a_rsText;
    qCTextLoader oLoader;
    return oLoader.Open(oStream) && oLoader.ProcessObjectAndPointers(a_roObject, a_szName);
}
} // namespace

bool qISerializable::SaveContentToBinaryStream(qISerializable& a_roObject, qIWriteBinaryStream& a_roStream)
{
    qCBinarySaver oSaver;
    return oSaver.Open(a_roStream) && oSaver.ProcessObjectAndPointers(a_roObject, c_szObject);
}

bool qISerializable::LoadContentFromBinaryStream(qISerializable& a_roObject, qIReadBinaryStream& a_roStream)
{
    qCBinaryLoader oLoader;
    return oLoader.Open(a_roStream) && oLoader.ProcessObjectAndPointers(a_roObject, c_szObject);
}

bool qISerializable::SaveContentToTextStream(qISerializable& a_roObject, qIWriteTextStream& a_roStream)
{
    qCTextSaver oSaver;
    return oSaver.Open(a_roStream) && oSaver.ProcessObjectAndPointers(a_roObject, c_szObject);
}

bool qISerializable::LoadContentFromTextStream(qISerializable& a_roObject, qIReadTextStream& a_roStream)
{
    qCTextLoader oLoader;
    return oLoader.Open(a_roStream) && oLoader.ProcessObjectAndPointers(a_roObject, c_szObject);
}

bool qISerializable::SaveContentToFile(qISerializable& a_roObject, char const* a_szPath, bool a_bBinary)
{
    // The savers write "<path>.tmp" and rename it over the target at Close,
    // only when nothing failed: a failed save leaves the previous file.
    if (a_bBinary)
    {
        qCBinarySaver oSaver;
        bool const bOk = oSaver.Open(a_szPath) && oSaver.ProcessObjectAndPointers(a_roObject, c_szObject);
        // Close stands on the left so that it also runs when bOk is false. Its result counts too,
        // because the target file is only replaced there.
        return oSaver.Close() && bOk;
    }
    qCTextSaver oSaver;
    bool const bOk = oSaver.Open(a_szPath) && oSaver.ProcessObjectAndPointers(a_roObject, c_szObject);
    return oSaver.Close() && bOk;
}

// The format is not detected from the file: a_bBinary must have the value the file was saved with.
bool qISerializable::LoadContentFromFile(qISerializable& a_roObject, char const* a_szPath, bool a_bBinary)
{
    if (a_bBinary)
    {
        qCBinaryLoader oLoader;
        return oLoader.Open(qCTStr<char>(a_szPath)) && oLoader.ProcessObjectAndPointers(a_roObject, c_szObject);
    }
    qCTextLoader oLoader;
    return oLoader.Open(a_szPath) && oLoader.ProcessObjectAndPointers(a_roObject, c_szObject);
}

// Runs the counted overload over a one-element local array. a_rpOut is written in either case,
// with the clone or with null on failure.
bool qISerializable::CloneObject(qISerializable& a_roObject, qISerializable*& a_rpOut)
{
    qISerializable* apOne[1] = {nullptr};
    qCTBuffer<qISerializable*> aOne(apOne, 1);
    bool const bOk = CloneObject(a_roObject, 1, aOne);
    a_rpOut = apOne[0];
    return bOk;
}

// All or nothing: the source is saved once, then each clone is created and loaded from those
// bytes. The buffer may be longer than a_uCount, and slots past the count are not touched. With a
// count of 0 the source is still saved, and the result tells whether that worked.
bool qISerializable::CloneObject(qISerializable& a_roObject, unsigned int a_uCount, qCTBuffer<qISerializable*>& a_rapOut)
{
    qCMemoryBinaryStream oStream;
    if (a_uCount > a_rapOut.GetLength() || !_SaveBinary(a_roObject, oStream))
        return false;
    for (unsigned int u = 0; u < a_uCount; ++u)
    {
        // All clones read the same saved bytes, so each round has to start again at the beginning:
        // 3 clones mean one save and three reads.
        oStream.SeekToBeginning();
        // The class comes from the object itself, so a derived object passed as a qISerializable
        // gives a clone of the derived class.
        qISerializable* const pClone = qISerializer::_CreateTableObject(a_roObject.GetMetaClass());
        // Stored before the load so that the cleanup, which runs up to and including u, also frees
        // the clone whose load failed. A failure at u = 2 destroys and nulls slots 0, 1 and 2.
        a_rapOut[u] = pClone;
        if (!pClone || !_LoadBinary(*pClone, oStream))
        {
            for (unsigned int uDone = 0; uDone <= u; ++uDone)
            {
                qISerializer::_DestroyObject(a_rapOut[uDone]);
                a_rapOut[uDone] = nullptr;
            }
            return false;
        }
    }
    return true;
}

// Copies by saving the source and loading the bytes into the existing destination, so a field that
// Serialize does not handle is not copied.
bool qISerializable::CopyValues(qISerializable& a_roDestination, qISerializable& a_roSource)
{
    qCMemoryBinaryStream oStream;
    if (!_SaveBinary(a_roSource, oStream))
        return false;
    // The loader is made here and not through _LoadBinary because OnPostLoad needs it after the
    // load.
    qCBinaryLoader oLoader;
    if (!oLoader.Open(oStream) || !oLoader.ProcessObjectAndPointers(a_roDestination, c_szObject))
        return false;
    if (a_roDestination.GetHasPostLoad())
        a_roDestination.OnPostLoad(oLoader);
    return true;
}

// One object is still written as a vector of one, so PasteFromString reads this text and
// PasteInstanceFromString does not.
bool qISerializable::CopyToString(qISerializable& a_roObject, qCTString<char>& a_rsOut)
{
    qISerializable* apOne[1] = {&a_roObject};
    qCTBuffer<qISerializable*> aOne(apOne, 1);
    return CopyToString(aOne, a_rsOut);
}

bool qISerializable::CopyToString(qCTBuffer<qISerializable*>& a_rapObjects, qCTString<char>& a_rsOut)
{
    // An empty selection is refused before anything is written, and a_rsOut keeps its content.
    if (a_rapObjects.GetLength() == 0)
        return false;
    qCGameObjectVectorSerializable oCarrier;
    for (unsigned int u = 0; u < a_rapObjects.GetLength(); ++u)
        oCarrier.m_vpObjects.AddParam(a_rapObjects[u]);
    return _SaveText(oCarrier, c_szObjectVector, a_rsOut);
}

// Writes the object itself without a carrier; PasteInstanceFromString is the matching reader.
bool qISerializable::CopyInstanceToString(qISerializable& a_roObject, qCTString<char>& a_rsOut)
{
    return _SaveText(a_roObject, c_szObject, a_rsOut);
}

bool qISerializable::CopyInstanceToMemory(qISerializable& a_roObject, qCTVector<unsigned char>& a_rvOut)
{
    qCMemoryBinaryStream oStream;
    if (!_SaveBinary(a_roObject, oStream))
        return false;
    // Cleared only once the save has worked, so a failure leaves the caller's bytes in place.
    a_rvOut.Clear();
    a_rvOut.CopyFrom(oStream.m_vContent.m_ptData, oStream.m_vContent.GetLength());
    return true;
}

bool qISerializable::PasteFromString(qCTStr<char> const& a_rsText, qCTVector<qISerializable*>& a_rvpOut)
{
    qCGameObjectVectorSerializable oCarrier;
    qCMemoryTextStream oStream;
    oStream.m_sContent = a_rsText;
    // _LoadText does not fit here, since the ownership flag must be set on the loader before it
    // processes the text.
    qCTextLoader oLoader;
    // Every other object of the text belongs to a pasted one, or is freed.
    oLoader.m_bMainOwnsWhatItReaches = true;
    if (!oLoader.Open(oStream) || !oLoader.ProcessObjectAndPointers(oCarrier, c_szObjectVector))
    {
        // The loader freed what it made but the objects the carrier took.
        for (qISerializable* p : oCarrier.m_vpObjects)
            qISerializer::_DestroyObject(p);
        return false;
    }
    // Appends to the caller's vector without clearing it, and only on success. From here on the
    // caller must destroy the objects.
    for (qISerializable* p : oCarrier.m_vpObjects)
        a_rvpOut.AddParam(p);
    return true;
}

bool qISerializable::PasteFromString(qCTStr<char> const& a_rsText, qISerializable*& a_rpOut)
{
    qCTVector<qISerializable*> vpObjects;
    if (!PasteFromString(a_rsText, vpObjects))
        return false;
    // Exactly one object is accepted. With none or with two or more, whatever was pasted is
    // destroyed below, a_rpOut stays unchanged and the result is false.
    if (vpObjects.GetLength() == 1)
    {
        a_rpOut = vpObjects[0];
        return true;
    }
    for (qISerializable* p : vpObjects)
        qISerializer::_DestroyObject(p);
    return false;
}

bool qISerializable::PasteInstanceFromString(qCTStr<char> const& a_rsText, qISerializable& a_roObject)
{
    return _LoadText(a_rsText, a_roObject, c_szObject);
}

bool qISerializable::PasteInstanceFromMemory(qCTVector<unsigned char> const& a_rvBytes, qISerializable& a_roObject)
{
    qCMemoryBinaryStream oStream;
    oStream.m_vContent.CopyFrom(a_rvBytes.m_ptData, a_rvBytes.GetLength());
    return _LoadBinary(a_roObject, oStream);
}
