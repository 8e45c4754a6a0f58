/*
 * Reads binary object files: a path or stream is opened, the version word and flags are checked,
 * and the object graph is then rebuilt. Open must succeed before ProcessObjectAndPointers, which
 * reads the class table (minor 10 and up), creates the listed objects from the object table and
 * only then has contents loaded, so stored pointers are plain indexes into objects that already
 * exist. The Serialize overloads draw on one shared read position, either in memory content or in
 * a stream, and failed checks go through _Fail with a rule text. Older files carry class
 * descriptions inside each object, which the harvester compares with the current class chain.
 */
#include "Common/Serialization/qBinaryLoader.h"

#include "Common/Reflection/qMetaClassLister.h"
#include "Common/Serialization/qTextLoader.h"

bool qCBinaryLoader::Open(qCTStr<char> const& a_rsPath)
{
    // Lets a loader be reused: the earlier file and its memory content are released before the new
    // path is tried.
    Close();
    if (!m_oFile.OpenAsRead(a_rsPath))
        return false;
    bool bOk;
    // Once the content is in memory the file handle is no longer needed. If the whole read fails,
    // the file is rewound first, since the attempt may have moved its position, and parsing goes
    // through the stream.
    if (m_oFile.ReadFileContentToMemoryStream(m_oContent, true))
    {
        m_oFile.Close();
        bOk = Open(static_cast<qIReadBinaryStream&>(m_oContent));
    }
    else
        bOk = m_oFile.SeekToBeginning() && Open(static_cast<qIReadBinaryStream&>(m_oFile));
    if (!bOk)
    {
        // The stream overload clears m_pStream when it fails, and Close releases only what
        // m_pStream points at. Pointing it at m_oFile makes Close take both branches, closing the
        // file and emptying the content.
        m_pStream = &m_oFile;
        Close();
    }
    return bOk;
}

// A stream supplied by the caller is only forgotten here, neither closed nor emptied. Calling this
// twice is harmless because the second call finds a null pointer.
void qCBinaryLoader::Close()
{
    if (m_pStream == &m_oFile)
        m_oFile.Close();
    if (m_pStream == &m_oContent || m_pStream == &m_oFile)
        m_oContent.SetEmptyBuffer(0);
    m_pStream = nullptr;
    m_pMemory = nullptr;
}

qCTStr<char> qCBinaryLoader::GetDebugDataSourceName() const
{
    return m_pStream ? m_pStream->GetDebugDataSourceName() : "<Null Binary Stream>"_qs;
}

bool qCBinaryLoader::_GetFromStream(void* a_p, unsigned int a_uSize)
{
    if (!m_pStream || !m_pStream->Read(a_p, a_uSize))
        return _Fail("short read");
    // Advances only after a successful read, so a failure is reported at the offset where the
    // failed read began.
    m_uOffset += a_uSize;
    return true;
}

unsigned long long qCBinaryLoader::_Remaining() const
{
    if (m_pMemory)
        return m_pMemory->m_vContent.GetLength() - m_pMemory->m_uPosition;
    // Clamped so that the subtraction cannot wrap to a huge value: with a size of 100 and an
    // offset of 120 the result is 0. An unknown size stays all ones, which lets the length checks
    // pass and leaves the read itself to fail.
    return m_uStreamSize == ~0ull ? ~0ull : m_uStreamSize - (m_uOffset < m_uStreamSize ? m_uOffset : m_uStreamSize);
}

// Only the address of the stream is kept, so it must outlive the loading. Parsing starts at the
// stream's current position, not at its beginning.
bool qCBinaryLoader::Open(qIReadBinaryStream& a_roStream)
{
    m_pStream = &a_roStream;
    m_pMemory = dynamic_cast<qCMemoryBinaryStream*>(&a_roStream);
    m_uStreamSize = ~0ull;
    if (qCFileBinaryStream* const pFile = dynamic_cast<qCFileBinaryStream*>(&a_roStream); pFile && pFile->m_pFile)
    {
        // Once here rather than at every length check: the file does not change while it is read.
        uint64_t const uSize = pFile->GetFileSize();
        uint64_t uPosition = 0;
        if (uSize != ~uint64_t(0) && qFile::GetFilePosition(pFile->m_pFile, uPosition) && uPosition <= uSize)
            m_uStreamSize = uSize - uPosition;
    }
    m_uOffset = 0;
    m_uMemoryStart = m_pMemory ? m_pMemory->m_uPosition : 0;
    m_szFailureRule = nullptr;
    // A file of its own: nothing of one read before (its class table, the
    // descriptions per object turned off by it) carries over.
    _ResetClassTable();
    m_bUseLoadInfoStack = true;
    unsigned int uMinor = 0;
    bool bOk = Serialize(uMinor, "uMinor");
    if (bOk && uMinor == ms_uBeginBlock)
    {
        // A file that starts with a block has no version word: 1.1, refused.
        m_oVersion = qMakeClassVersion(1, 1);
        // Fails before rewinding, because for memory content the reported offset is derived from
        // the stream position.
        bOk = _Fail("file without version word");
        m_pStream->SeekToBeginning();
    }
    // The minor version is kept in the upper 16 bits of m_oVersion, so a larger word would not fit
    // there.
    bOk = bOk && (uMinor <= 0xFFFF || _Fail("version word above 0xFFFF"));
    bOk = bOk && (uMinor >= 2 || _Fail("minor version below 2"));
    if (bOk)
        m_oVersion = qMakeClassVersion(1, uMinor);
    if (bOk && uMinor >= 3)
    {
        // From minor 3 on, a count and that many name/value string pairs follow the version word;
        // each pair is handed on as soon as both strings are read.
        unsigned int uFlags = 0;
        bOk = Serialize(uFlags, "uFlagsCount");
        qCTString<char> sName;
        qCTString<char> sValue;
        for (unsigned int u = 0; bOk && u < uFlags; ++u)
        {
            bOk = Serialize(sName, "sFlagName") && Serialize(sValue, "sFlagValue");
            if (bOk)
                ProcessFlag(sName, sValue);
        }
    }
    if (!bOk)
    {
        // With the pointers cleared, ProcessObjectAndPointers refuses to run after a failed Open.
        m_pStream = nullptr;
        m_pMemory = nullptr;
    }
    return bOk;
}

bool qCBinaryLoader::ProcessObjectAndPointers(qISerializable& a_roObject, char const*)
{
    if (!m_pStream)
        return _Fail("loader not open");
    // Set before anything is read, because a stored pointer of 0xFFFFFFFE resolves to this object.
    m_pMainObject = &a_roObject;
    bool bOk = GetMinorVersion() < 10 || _ReadClassTable();
    bOk = bOk && _ReadObjectTable();
    // Called even when a table failed, with the result so far, instead of returning early: objects
    // may already have been made by then.
    return _LoadObjectsAndMain(bOk, a_roObject);
}

bool qCBinaryLoader::_ReadClassTable()
{
    _ResetClassTable();
    unsigned int uCount = 0;
    if (!ReadCheckBlock(ms_uBeginBlock) || !Serialize(uCount, "uClassCount"))
        return false;
    if (uCount > c_uMaxClasses)
        return _Fail("more than 512 classes");
    for (unsigned int u = 0; u < uCount; ++u)
    {
        qCMetaClassSaveInfo oRow;
        unsigned int uMajor = 0;
        unsigned int uMinor = 0;
        if (!Serialize(oRow.m_sName, "rInfo.m_sName") || !Serialize(oRow.m_uId, "rInfo.m_uId")
            || !Serialize(uMajor, "rInfo.m_uVersionMaj") || !Serialize(uMinor, "rInfo.m_uVersionMin")
            || !Serialize(oRow.m_uParentId, "rInfo.m_uParentId"))
            return false;
        // Checked before the casts below, which would otherwise turn 0x10001 into version 1
        // unnoticed.
        if (uMajor > 0xFFFF || uMinor > 0xFFFF)
            return _Fail("class version above 0xFFFF");
        oRow.m_uVersionMaj = static_cast<unsigned short>(uMajor);
        oRow.m_uVersionMin = static_cast<unsigned short>(uMinor);
        m_vClassTable.AddParam(oRow);
    }
    if (!ReadCheckBlock(ms_uEndBlock))
        return false;
    // With a class table, objects refer to a row by index and carry no descriptions of their own.
    // An empty table leaves the setting as Open made it.
    if (uCount)
        m_bUseLoadInfoStack = false;
    RebuildBuildMetaClassInfoCache();
    return true;
}

bool qCBinaryLoader::_ReadObjectTable()
{
    bool const bTable = GetMinorVersion() >= 10;
    unsigned int uCount = 0;
    if ((bTable && !ReadCheckBlock(ms_uBeginBlock)) || !Serialize(uCount, "uOjbectsCount"))
        return false;
    // Every object is made before any is read: no more than the bytes left can describe.
    if (uCount * 4ull > _Remaining())
        return _Fail("object count beyond the stream");
    qCTString<char> sName;
    // Sized at once when the bytes left bound the count, else by doubling;
    // cut back to the objects made when an entry fails, so a discard sees only those.
    unsigned int const uFirst = m_vpObjects.GetLength();
    // Keeps uFirst + uCount within 32 bits.
    if (uCount > 0xFFFFFFFFu - uFirst)
        return _Fail("object count beyond the stream");
    unsigned int const uEnd = uFirst + uCount;
    // For a stream of unknown size, a count of 10000 starts with 4096 slots, grows to 8192 when
    // those are used and then to 10000, so a false count costs memory only as entries really
    // arrive.
    m_vpObjects.SetLength(_Remaining() != ~0ull || uCount <= 4096 ? uEnd : uFirst + 4096, true);
    unsigned int uMade = uFirst;
    auto const Fail = [&](bool a_bResult) {
        m_vpObjects.SetLength(uMade, true);
        return a_bResult;
    };
    for (unsigned int u = 0; u < uCount; ++u)
    {
        qISerializable* pObject = nullptr;
        if (uMade == m_vpObjects.GetLength())
        {
            unsigned int const uMore = uMade - uFirst > 4096 ? uMade - uFirst : 4096;
            m_vpObjects.SetLength(uEnd - uMade > uMore ? uMade + uMore : uEnd, true);
        }
        if (bTable)
        {
            unsigned int uClass = 0;
            if (!_GetFixed<4>(&uClass))
                return Fail(false);
            if (uClass >= m_vClassTable.GetLength())
                return Fail(_Fail("object class index outside the class table"));
            if (qIMetaClass const* const pRowClass = _GetRowClass(uClass))
                pObject = static_cast<qISerializable*>(pRowClass->CreateObject());
        }
        else
        {
            unsigned int uId = 0;
            // Older entries store an id and a name. The name must be read to reach the next entry,
            // but the class is looked up by id alone.
            if (!Serialize(uId, "uMetaClassId") || !Serialize(sName, "sMetaClassName"))
                return Fail(false);
            pObject = _CreateTableObject(qCMetaClassLister::GrabInstance().TryFindMetaClass(uId));
        }
        if (!pObject)
            return Fail(_Fail("object of an unknown, abstract or non-serializable class"));
        m_vpObjects[uMade++] = pObject;
    }
    return !bTable || ReadCheckBlock(ms_uEndBlock);
}

bool qCBinaryLoader::Serialize(qISerializable& a_roObject, char const*)
{
    if (!ReadCheckBlock(ms_uBeginBlock))
        return false;
    // Pushed before the chain is read and popped below whether or not the content loaded, so the
    // levels stay balanced. A failed push returns without a pop.
    if (!PushLoadInfo())
        return _Fail("objects nested deeper than 30 levels");
    bool bOk;
    if (GetMinorVersion() >= 10)
    {
        unsigned int uClass = 0;
        bOk = _GetFixed<4>(&uClass);
        bOk = bOk && (uClass < m_vClassTable.GetLength() || _Fail("object class index outside the class table"));
        bOk = bOk && (_CheckStoredChain(a_roObject, uClass) || _Fail("refused class chain"));
    }
    else
    {
        qCBinaryLoaderHarvester oHarvester(*this, a_roObject);
        bOk = a_roObject.HarvestClassInfo(oHarvester) || _Fail("refused class chain");
    }
    bOk = bOk && (a_roObject.Serialize(*this) || _Fail("object content refused"));
    PopLoadInfo();
    if (!bOk || !ReadCheckBlock(ms_uEndBlock))
        return false;
    // Reached only once the end marker has matched, so an object whose content read too little or
    // too much is not registered.
    RegisterPostLoad(a_roObject);
    return true;
}

bool qCBinaryLoader::Serialize(qISerializable*& a_rpObject, char const*)
{
    unsigned int u = 0;
    if (!_GetFixed<4>(&u))
        return false;
    // The two highest values are reserved, for null and for the main object; other values index
    // the object table. Since the whole table is made beforehand, a pointer may refer to an object
    // whose content has not been read yet.
    if (u == 0xFFFFFFFF)
        a_rpObject = nullptr;
    else if (u == 0xFFFFFFFE)
        a_rpObject = m_pMainObject;
    else if (u < m_vpObjects.GetLength())
    {
        a_rpObject = m_vpObjects[u];
        _NotePointerRead(u);
    }
    else
        return _Fail("pointer outside the object table");
    return true;
}

bool qCBinaryLoader::Serialize(bool& a_rb, char const*)
{
    unsigned char u = 0;
    if (!_GetFixed<1>(&u))
        return false;
    a_rb = u != 0;
    return true;
}

namespace
{
// Stored strings are mostly short names: eight bytes at a time (the last
// word overlapping the one before) beats the library call there.
bool HasNul(char const* a_p, unsigned int a_uLength)
{
    if (a_uLength > 32)
        return std::memchr(a_p, 0, a_uLength) != nullptr;
    auto const WordHasNul = [](char const* p) {
        uint64_t u;
        std::memcpy(&u, p, 8);
        // Nonzero exactly when a byte is zero. A byte 0x00 minus 1 borrows and sets its top bit,
        // which ~u keeps; 0x80 gives 0x7F, whose top bit is clear. A borrow into the next byte
        // starts only at a real zero, so it cannot cause a false hit.
        return ((u - 0x0101010101010101ull) & ~u & 0x8080808080808080ull) != 0;
    };
    if (a_uLength < 8)
    {
        // Too short for the overlapping last word, which would start before the text.
        for (unsigned int u = 0; u < a_uLength; ++u)
            if (a_p[u] == 0)
                return true;
        return false;
    }
    // For length 20 this tests the words at 0 and 8, and the return below tests the one at 12,
    // covering bytes 12 to 19 without reading past the end.
    for (unsigned int u = 0; u + 8 < a_uLength; u += 8)
        if (WordHasNul(a_p + u))
            return true;
    return WordHasNul(a_p + a_uLength - 8);
}
} // namespace

bool qCBinaryLoader::Serialize(qCTString<char>& a_rs, char const*)
{
    unsigned int uLength = 0;
    if (!_GetFixed<4>(&uLength))
        return false;
    if (uLength > c_uMaxBinaryString)
        return _Fail("string longer than 0x4000000");
    if (uLength == 0)
    {
        a_rs.Clear();
        return true;
    }
    // Memory content: a length within the bytes left implies not at the end.
    if ((!m_pMemory && m_pStream->Eof()) || uLength > _Remaining())
        return _Fail("string beyond the stream");
    char const* pText;
    if (m_pMemory)
    {
        // In place: the length is within the content (checked above).
        pText = reinterpret_cast<char const*>(m_pMemory->m_vContent.m_ptData + m_pMemory->m_uPosition);
        m_pMemory->m_uPosition += uLength;
    }
    else
    {
        // Sized only after the length passed both the fixed limit and the bytes left.
        m_vcText.SetLength(uLength, false);
        if (!_Get(m_vcText.m_ptData, uLength))
            return false;
        pText = m_vcText.m_ptData;
    }
    if (HasNul(pText, uLength))
        return _Fail("string holding a NUL");
    // A buffer the string owns already is reused when the text fits.
    a_rs._Assign(qCTStr<char>(pText, uLength));
    return true;
}

bool qCBinaryLoader::Serialize(qCTString<wchar_t>& a_rs, char const*)
{
    unsigned int uCount = 0;
    if (!_Get(&uCount, 4))
        return false;
    if (uCount > c_uMaxBinaryString)
        return _Fail("wide string longer than 0x4000000");
    // Cleared before the remaining checks, so a failure after this point leaves an empty string
    // and not the old text.
    a_rs.Clear();
    if (uCount == 0)
        return true;
    if (m_pStream->Eof() || uCount * 2ull > _Remaining())
        return _Fail("wide string beyond the stream");
    qCTVector<unsigned short> vUnits;
    vUnits.SetLength(uCount, true);
    if (!_Get(vUnits.m_ptData, uCount * 2))
        return false;
    qCTString<wchar_t> s;
    for (unsigned int u = 0; u < uCount; ++u)
    {
        unsigned int c = vUnits[u];
        // The units D83D DE00 become 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, and ++u skips the
        // second half. A surrogate without its partner is added unchanged.
        if (c >= 0xD800 && c < 0xDC00 && u + 1 < uCount && vUnits[u + 1] >= 0xDC00 && vUnits[u + 1] < 0xE000)
            c = 0x10000 + ((c - 0xD800) << 10) + (vUnits[++u] - 0xDC00u);
        s._AddChar(static_cast<wchar_t>(c));
    }
    a_rs = s;
    return true;
}

bool qCBinaryLoader::Serialize(char* a_pBuffer, unsigned int a_uSize, char const*)
{
    unsigned int uLength = 0;
    if (!_Get(&uLength, 4))
        return false;
    // Equality is refused too, because the terminator needs a place: a 16-byte buffer takes at
    // most 15 characters.
    if (uLength >= a_uSize)
        return _Fail("string longer than its buffer");
    if (uLength && (m_pStream->Eof() || !_Get(a_pBuffer, uLength)))
        return _Fail("short read");
    a_pBuffer[uLength] = 0;
    return true;
}

bool qCBinaryLoader::Serialize(void* a_pBuffer, unsigned int a_uSize, char const*)
{
    unsigned int uLength = 0;
    if (!_GetFixed<4>(&uLength))
        return false;
    // Raw bytes have no terminator, so a length equal to the buffer is accepted. A shorter one
    // leaves the rest of the buffer untouched.
    if (uLength > a_uSize)
        return _Fail("byte buffer longer than its size");
    return uLength == 0 || _Get(a_pBuffer, uLength);
}

// --------------------------------------------------------- legacy harvester

bool qCBinaryLoaderHarvester::OnNewClass(qCTStr<char> const& a_rsName, unsigned int a_uId, unsigned int a_uMajor,
                                         unsigned int a_uMinor)
{
    // Each pending added class uses up one call without reading anything, so the stored levels
    // stay in step with the current chain.
    if (m_iAddedClasses > 0)
    {
        --m_iAddedClasses;
        return true;
    }
    if (m_bStopped)
        return true;
    unsigned int uStoredId = 0;
    unsigned int uMajor = 0;
    unsigned int uMinor = 0;
    // Name, id, major and minor must be read in this order; the id exists only from minor 5 on and
    // otherwise stays 0.
    if (!m_roLoader.Serialize(m_sName, "ClassName")
        || (m_roLoader.GetMinorVersion() >= 5 && !m_roLoader.Serialize(uStoredId, "ClassId"))
        || !m_roLoader.Serialize(uMajor, "Major") || !m_roLoader.Serialize(uMinor, "Minor"))
        return false;
    qSClassInfo oInfo(uMajor, uMinor);
    if (uStoredId == 0 && !m_sName.Equals(a_rsName))
    {
        if (qIMetaClass const* const pStored = qFindStoredClassByName(m_sName))
            m_roLoader.AddLoadedClassInfo(pStored->GetId(), m_sName, oInfo);
        qCSerializationChangeInfo oChange(m_roLoader, m_sName, a_rsName, oInfo, m_iAddedClasses);
        oChange.m_uLoadedId = uStoredId;
        oChange.m_uCurrentId = a_uId;
        if (!m_roObject.OnLoadingChangedClassHierarchy(oChange))
            return false;
        // Compared again after the callback. If the names still differ, later calls accept their
        // level without reading further descriptions.
        if (!m_sName.Equals(a_rsName))
            m_bStopped = true;
    }
    // A file may be older than the class but not newer: for a current version 1.5, a stored 1.3
    // passes, while 1.6 and 2.0 are refused.
    if (oInfo.m_uMajor != a_uMajor || oInfo.m_uMinor > a_uMinor)
        return false;
    // Files before minor 5 store no id: a level of the same name is the current class.
    if (uStoredId != 0)
        m_roLoader.AddLoadedClassInfo(uStoredId, m_sName, oInfo);
    else if (m_sName.Equals(a_rsName))
        m_roLoader.AddLoadedClassInfo(a_uId, m_sName, oInfo);
    return true;
}
