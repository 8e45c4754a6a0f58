/*
 * Writes one object graph to a caller's stream, or to a temporary file that takes the target's
 * place in Close. Open sends the version word and the flags. ProcessObjectAndPointers then lets
 * the base serializer gather classes and objects, and writes the class table, the object table,
 * the tabled objects and last the main object. Values reach the stream through _Put, and a failure
 * on the way stays in m_bSaveFailed, which Close reads to choose between renaming and deleting the
 * temporary.
 */
#include "Common/Serialization/qBinarySaver.h"

#include <cstdio>
#include <cstring>

#include "Common/Kernel/qFile.h"

bool qCBinarySaver::Open(char const* a_szPath)
{
    // Finishes an earlier file save first, while m_sTargetPath still names its target.
    Close();
    m_sTargetPath = a_szPath;
    qCTString<char> const sTemporary(m_sTargetPath, ".tmp");
    if (!m_oFile.OpenAsWriteCreate(sTemporary))
    {
        m_sTargetPath.Clear();
        return false;
    }
    if (!Open(static_cast<qIWriteBinaryStream&>(m_oFile)))
    {
        // The stream overload cleared m_pStream when it failed. Close acts on the file only when
        // m_pStream points at it, so it is set again to get the temporary closed and removed.
        m_pStream = &m_oFile;
        m_bSaveFailed = true;
        Close();
        return false;
    }
    return true;
}

bool qCBinarySaver::Open(qIWriteBinaryStream& a_roStream)
{
    m_pStream = &a_roStream;
    m_bSaveFailed = false;
    unsigned int uMinor = c_u16BinaryMinorVersion;
    unsigned int uFlags = m_bCooked ? 1 : 0;
    bool bOk = Serialize(uMinor, "uMinor") && Serialize(uFlags, "uNbFlags");
    // An uncooked header is just the words 12 and 0; a cooked one has flag count 1, then a name
    // and a value string.
    if (bOk && m_bCooked)
    {
        qCTString<char> sName("Cooked");
        qCTString<char> sValue("1");
        bOk = Serialize(sName, "sFlagName") && Serialize(sValue, "sFlagValue");
    }
    if (!bOk)
        m_pStream = nullptr;
    return bOk;
}

bool qCBinarySaver::Close()
{
    bool const bOwned = m_pStream == &m_oFile;
    m_pStream = nullptr;
    // A caller's stream is only let go, and a second Close ends here too, since m_pStream is
    // already null.
    if (!bOwned)
        return true;
    // The temporary's bytes reach the disk before it takes the target's
    // place, and the folder after: a crash leaves the old file or the new one.
    if (!m_bSaveFailed && (std::fflush(m_oFile.m_pFile) != 0 || !qFileReplaceSync(fileno(m_oFile.m_pFile))))
        m_bSaveFailed = true;
    m_oFile.Close();
    qCTString<char> const sTemporary(m_sTargetPath, ".tmp");
    bool const bReplaced = !m_bSaveFailed && qFileReplaceCommit(sTemporary.m_sz, m_sTargetPath.m_sz);
    if (!bReplaced)
        std::remove(sTemporary.m_sz);
    m_sTargetPath.Clear();
    return bReplaced;
}

bool qCBinarySaver::_Put(void const* a_p, unsigned int a_uSize)
{
    // A short write counts as a failure, and later successful writes do not clear the flag.
    if (!m_pStream || m_pStream->Write(a_p, a_uSize) != static_cast<int64_t>(a_uSize))
    {
        m_bSaveFailed = true;
        return false;
    }
    return true;
}

bool qCBinarySaver::ProcessObjectAndPointers(qISerializable& a_roObject, char const* a_szName)
{
    if (_ProcessGraph(a_roObject, a_szName))
        return true;
    m_bSaveFailed = true;
    return false;
}

bool qCBinarySaver::_ProcessGraph(qISerializable& a_roObject, char const* a_szName)
{
    // The base pass must run before the first table word: it fills m_vClassTable and m_vpObjects,
    // and the tables stand in the file ahead of the values that refer to them.
    if (!m_pStream || !qISerializer::ProcessObjectAndPointers(a_roObject, a_szName))
        return m_bSaveFailed = true, false;
    unsigned int uBegin = ms_uBeginBlock;
    unsigned int uEnd = ms_uEndBlock;
    unsigned int uCount = m_vClassTable.GetLength();
    if (!Serialize(uBegin, "") || !Serialize(uCount, "uClassCount"))
        return false;
    for (unsigned int u = 0; u < uCount; ++u)
    {
        qCMetaClassSaveInfo& ro = m_vClassTable[u];
        unsigned int uMajor = ro.m_uVersionMaj;
        unsigned int uMinor = ro.m_uVersionMin;
        if (!Serialize(ro.m_sName, "rInfo.m_sName") || !Serialize(ro.m_uId, "rInfo.m_uId")
            || !Serialize(uMajor, "rInfo.m_uVersionMaj") || !Serialize(uMinor, "rInfo.m_uVersionMin")
            || !Serialize(ro.m_uParentId, "rInfo.m_uParentId"))
            return false;
    }
    uCount = m_vpObjects.GetLength();
    if (!Serialize(uEnd, "") || !Serialize(uBegin, "") || !Serialize(uCount, "uOjbectsCount"))
        return false;
    for (unsigned int u = 0; u < uCount; ++u)
    {
        // Objects name their class by its row in the class table just written, not by its id.
        qIMetaClass const* const pClass = m_vpObjects[u]->GetMetaClass();
        unsigned int uClass = pClass ? _FindClassIndex(pClass->GetId()) : 0xFFFFFFFF;
        if (uClass == 0xFFFFFFFF)
            return m_bSaveFailed = true, false;
        if (!Serialize(uClass, "uFoundIndex"))
            return false;
    }
    if (!Serialize(uEnd, ""))
        return false;
    for (unsigned int u = 0; u < uCount; ++u)
    {
        _ReplayPointersOf(u);
        if (!Serialize(*m_vpObjects[u], ""))
            return false;
    }
    // The main object is not in the table; its pointers go by the index one past the last tabled
    // object.
    _ReplayPointersOf(uCount);
    return Serialize(a_roObject, a_szName);
}

bool qCBinarySaver::Serialize(qISerializable*& a_rpObject, char const*)
{
    unsigned int uIndex = 0xFFFFFFFF;
    // Null is stored as 0xFFFFFFFF, the main object as 0xFFFFFFFE, anything else as its object
    // table index. The null test keeps a null pointer from matching an unset main object.
    if (a_rpObject == m_pMainObject && a_rpObject)
        uIndex = 0xFFFFFFFE;
    else if (a_rpObject)
    {
        uIndex = _SavedIndexOf(a_rpObject);
        if (uIndex == qCObjectIndexMap::c_uNone)
            return m_bSaveFailed = true, false;    // the pre-pass did not see this pointer
    }
    return _Put(&uIndex, 4);
}

bool qCBinarySaver::Serialize(qISerializable& a_roObject, char const*)
{
    qIMetaClass const* const pClass = a_roObject.GetMetaClass();
    unsigned int uClass = pClass ? _FindClassIndex(pClass->GetId()) : 0xFFFFFFFF;
    if (uClass == 0xFFFFFFFF)
        return m_bSaveFailed = true, false;
    // Each object is framed as begin marker, class index, values, end marker.
    unsigned int uBegin = ms_uBeginBlock;
    unsigned int uEnd = ms_uEndBlock;
    if (!_Put(&uBegin, 4) || !_Put(&uClass, 4))
        return false;
    if (!a_roObject.Serialize(*this))
        return m_bSaveFailed = true, false;
    return _Put(&uEnd, 4);
}

bool qCBinarySaver::_PutText(char const* a_p, unsigned int a_uLength)
{
    // Empty text is its zero length word alone.
    return _Put(&a_uLength, 4) && (a_uLength == 0 || _Put(a_p, a_uLength));
}

bool qCBinarySaver::Serialize(qCTString<char>& a_rs, char const*) { return _PutText(a_rs.m_sz, a_rs.GetLength()); }

bool qCBinarySaver::Serialize(char* a_pBuffer, unsigned int a_uSize, char const*)
{
    return _PutText(a_pBuffer, static_cast<unsigned int>(strnlen(a_pBuffer, a_uSize)));
}

void qAppendUtf16(qCTStr<wchar_t> const& a_rsText, qCTVector<unsigned short>& a_rvOut)
{
    for (unsigned int u = 0; u < a_rsText.GetLength(); ++u)
    {
        // U+1F600 less 0x10000 is 0xF600: the upper bits 0x3D give 0xD83D, the lower ten bits
        // 0x200 give 0xDE00. Units are added after what the output already holds.
        unsigned int const c = static_cast<unsigned int>(a_rsText.m_sz[u]);
        if (c > 0xFFFF && c <= 0x10FFFF)
        {
            a_rvOut.AddParam(static_cast<unsigned short>(0xD800 + ((c - 0x10000) >> 10)));
            a_rvOut.AddParam(static_cast<unsigned short>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        }
        else
            a_rvOut.AddParam(static_cast<unsigned short>(c));
    }
}

bool qCBinarySaver::Serialize(qCTString<wchar_t>& a_rs, char const*)
{
    qCTVector<unsigned short> vUnits;
    qAppendUtf16(a_rs, vUnits);
    unsigned int uCount = vUnits.GetLength();
    // The stored count is in units, the write size in bytes: "AB" stores 2 and then four bytes.
    return _Put(&uCount, 4) && (uCount == 0 || _Put(vUnits.m_ptData, uCount * 2));
}

bool qCBinarySaver::Serialize(void* a_pBuffer, unsigned int a_uSize, char const*)
{
    return _Put(&a_uSize, 4) && (a_uSize == 0 || _Put(a_pBuffer, a_uSize));
}
