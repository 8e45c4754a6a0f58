// Value layouts shared by both file kinds (see qValueSerialization.h).
#include "Common/Serialization/qValueSerialization.h"

// Runs each value through a fixed sequence of serializer operations, where the same call writes
// when saving and reads when loading, and the first operation that fails ends the sequence with
// false. The order of the calls is the stored layout, so moving one changes the format. Functions
// branch on IsSaving where loading must check input or rebuild the value from what was stored. A
// failed load can leave a value partly filled, so callers should use it only after true.
bool qSTSerialize<qCColor>::Serialize(qISerializer& s, qCColor& c, char const*)
{
    return s.Serialize(c.m_fR, "r") && s.Serialize(c.m_fG, "g") && s.Serialize(c.m_fB, "b") && s.Serialize(c.m_fA, "a");
}

bool qSTSerialize<qCDate>::Serialize(qISerializer& s, qCDate& d, char const*)
{
    return s.Serialize(d.m_u16Year, "m_u16Year") && s.Serialize(d.m_u16Month, "m_u16Month")
        && s.Serialize(d.m_u16DayOfWeek, "m_u16DayOfWeek") && s.Serialize(d.m_u16Day, "m_u16Day")
        && s.Serialize(d.m_u16Hour, "m_u16Hour") && s.Serialize(d.m_u16Minute, "m_u16Minute")
        && s.Serialize(d.m_u16Second, "m_u16Second") && s.Serialize(d.m_u16Millisecond, "m_u16Millisecond");
}

// Only the name is stored. Loading reads it into a local string and hands it to SetName, so a
// failed read leaves the id as it was.
bool qSTSerialize<qCHashId>::Serialize(qISerializer& s, qCHashId& h, char const* a_szName)
{
    if (s.IsSaving())
        return s.Serialize(h.m_sName, a_szName);
    qCTString<char> sName;
    if (!s.Serialize(sName, a_szName))
        return false;
    h.SetName(sName);
    return true;
}

bool qSTSerialize<qCUniqueId>::Serialize(qISerializer& s, qCUniqueId& u, char const*)
{
    return s.Serialize(u.m_u32Val1, "m_u32Val1") && s.Serialize(u.m_u32Val2, "m_u32Val2")
        && s.Serialize(u.m_u32Val3, "m_u32Val3") && s.Serialize(u.m_u32Val4, "m_u32Val4");
}

bool qSTSerialize<qCVersion>::Serialize(qISerializer& s, qCVersion& v, char const*)
{
    // The major sits in the low half of the word.
    unsigned short uMajor = static_cast<unsigned short>(v.m_uValue & 0xFFFF);
    unsigned short uMinor = static_cast<unsigned short>(v.m_uValue >> 16);
    if (!s.Serialize(uMajor, "m_u16Major") || !s.Serialize(uMinor, "m_u16Minor"))
        return false;
    // Major 2 and minor 5 give 0x00050002. The minor is widened to unsigned before the shift,
    // since a value of 0x8000 or more would overflow a signed int. Assigning only after both reads
    // keeps the old version when one fails.
    v.m_uValue = static_cast<unsigned int>(uMajor) | (static_cast<unsigned int>(uMinor) << 16);
    return true;
}

bool qSTSerialize<qCMetaTypeFullId>::Serialize(qISerializer& s, qCMetaTypeFullId& id, char const*)
{
    if (s.IsSaving())
    {
        unsigned int uCount = id.GetCount();
        if (!s.Serialize(uCount, "Count"))
            return false;
        for (unsigned int u = 0; u < uCount; ++u)
        {
            unsigned int uItem = id.GetId(u);
            bool bFlag = id.GetFlag(u);
            if (!s.Serialize(uItem, "Item") || !s.Serialize(bFlag, "Flag"))
                return false;
        }
        return true;
    }
    // Append adds to what is there, so the old ids must go first; after a failed load the id holds
    // only the items read so far.
    id.Clear();
    unsigned int uCount = 0;
    if (!s.Serialize(uCount, "Count") || uCount > qCMetaTypeFullId::c_uMaxIds)
        return false;
    for (unsigned int u = 0; u < uCount; ++u)
    {
        unsigned int uItem = 0;
        bool bFlag = false;
        if (!s.Serialize(uItem, "Item") || !s.Serialize(bFlag, "Flag") || !id.Append(uItem, bFlag))
            return false;
    }
    return true;
}

bool _qSerializeBitsVector(qISerializer& s, qCBitsVector& v, char const*)
{
    s.AddDebug("qCBitsVector");
    unsigned int uCount = v.GetLength();
    if (!s.Serialize(uCount, "BitsCount"))
        return false;
    if (uCount == 0)
        return true;
    // Rounds up to whole bytes: 13 bits take 1 + 1 = 2 bytes, 16 bits take 2 + 0.
    unsigned int const uBytes = (uCount >> 3) + ((uCount & 7) != 0);
    if (!s.IsSaving())
    {
        // The limit counts bits while the input left counts bytes, hence the two different
        // operands. Both tests must come before SetLength allocates.
        if (uCount > c_uMaxSerializedLength || uBytes > s.GetRemainingInput())
            return false;
        v.SetLength(uCount);
    }
    return s.Serialize(static_cast<void*>(const_cast<uint8_t*>(v.GetData())), uBytes, "Bytes");
}

namespace
{
template <class T>
bool _SerializeSharedString(qISerializer& s, qCTSharedString<T>& a_rs, char const*)
{
    unsigned int uVersion = 0;
    unsigned int uLength = a_rs.GetLength();
    if (!s.Serialize(uVersion, "Version") || !s.Serialize(uLength, "Length"))
        return false;
    if (s.IsSaving())
    {
        if (uLength == 0)
            return true;
        // Uses the checksum kept with the shared data when there is any, and computes it
        // otherwise.
        unsigned long long uHash = a_rs.m_pData ? a_rs.m_pData->m_u64Crc : qCTSharedString<T>::ComputeCrc(a_rs);
        return s.Serialize(uHash, "Hash") && s.Serialize(const_cast<T*>(a_rs.m_sz), uLength, "Buffer");
    }
    // An empty string is saved without hash and buffer, so loading must stop here too or it would
    // consume the next value's data.
    if (uLength == 0)
    {
        a_rs.Clear();
        return true;
    }
    if (uLength > c_uMaxSerializedLength || uLength > s.GetRemainingInput())
        return false;
    unsigned long long uHash = 0;               // recomputed from the text
    if (!s.Serialize(uHash, "Hash"))
        return false;
    // One more character for the terminator the buffer operations keep.
    qCTVector<T> vBuffer;
    vBuffer.SetLength(uLength + 1, true);
    for (unsigned int u = 0; u <= uLength; ++u)
        vBuffer[u] = 0;
    if (!s.Serialize(vBuffer.m_ptData, uLength + 1, "Buffer"))
        return false;
    unsigned int uRead = 0;
    // The text ends at the first zero character even if the stored length is greater: length 5
    // holding "ab", a zero and "cd" gives uRead = 2.
    while (uRead < uLength && vBuffer[uRead] != 0)
        ++uRead;
    qCTString<T> sText(qCTStr<T>(vBuffer.m_ptData, uRead));
    qCTSharedString<T> sShared(sText);
    a_rs.Clear();
    if (sShared.m_pData)
    {
        // a_rs needs a reference of its own before it takes the data, because the local sShared is
        // destroyed on return.
        qCTSharedString<T>::GetStringManager().Reference(*sShared.m_pData);
        a_rs._SetData(*sShared.m_pData);
    }
    return true;
}
} // namespace

bool _qSerializeSharedString(qISerializer& s, qCTSharedString<char>& a_rs, char const* a_szName)
{
    return _SerializeSharedString(s, a_rs, a_szName);
}

bool _qSerializeSharedString(qISerializer& s, qCTSharedString<wchar_t>& a_rs, char const* a_szName)
{
    return _SerializeSharedString(s, a_rs, a_szName);
}

// The range is ignored when saving; only loading checks it.
bool _qSaveEnumValue(qISerializer& s, int& a_riValue, char const* a_szName, int, int)
{
    return s.Serialize(a_riValue, a_szName);
}

// With min 0 and end 3, the values 0 to 2 pass and 3 fails. A refused value has already been
// written to a_riValue.
bool _qLoadEnumValue(qISerializer& s, int& a_riValue, char const* a_szName, int a_iMin, int a_iEnd)
{
    return s.Serialize(a_riValue, a_szName) && a_riValue >= a_iMin && a_riValue < a_iEnd;
}

bool qSerializeExactBlock(qISerializer& s, void* a_pBuffer, unsigned int a_uSize, char const* a_szName)
{
    if (s.IsSaving())
        return s.Serialize(a_pBuffer, a_uSize, a_szName);
    unsigned long long const uBefore = s.GetRemainingInput();
    if (a_uSize > uBefore || !s.Serialize(a_pBuffer, a_uSize, a_szName))
        return false;
    // An input left of ~0 means it is not measured, so the size cannot be checked. Otherwise a
    // 16-byte block must consume 20 bytes: 100 left before, 80 after. A stored block of 12
    // consumes 16 and is refused, though the buffer has been written by then. The 4ull makes the
    // sum 64-bit, so it cannot wrap.
    return uBefore == ~0ull || uBefore - s.GetRemainingInput() == a_uSize + 4ull;
}

bool _qLoadVectorCount(qISerializer& s, unsigned int& a_ruCount, bool& a_rbLegacy)
{
    a_rbLegacy = false;
    if (!s.Serialize(a_ruCount, "Vector.Length") && !s.Serialize(a_ruCount, "Vector.Length"))
        return false;
    // The marker stands where the count would be and lies far above the largest accepted count, so
    // it cannot be mistaken for one. The names and numbers after it are read only to reach the
    // real count.
    if (a_ruCount == c_uLegacyVectorHeader)
    {
        qCTString<char> sName;
        unsigned int uA = 0, uB = 0;
        if (!s.Serialize(sName, "ClassName") || !s.Serialize(uA, "") || !s.Serialize(uB, ""))
            return false;
        // A first name other than this one means that a second group of name and two numbers
        // precedes the count.
        if (!(sName == qCTStr<char>("qISerializable")))
        {
            if (!s.Serialize(sName, "ClassName") || !s.Serialize(uA, "") || !s.Serialize(uB, ""))
                return false;
        }
        if (!s.Serialize(a_ruCount, "Vector.Length"))
            return false;
        // Tells the caller to read the closing "End" value after the elements.
        a_rbLegacy = true;
    }
    // Every element takes at least one byte, so a count above the input left is refused before any sizing.
    return a_ruCount <= c_uMaxSerializedVectorLength && a_ruCount <= s.GetRemainingInput();
}

qIMPLEMENT_CLASS(qIMapStorage);

// The loaded name is overwritten whatever it was, and the added-class count is raised by one on
// top of what the caller already counted.
bool qIMapStorage::OnLoadingChangedClassHierarchy(qCSerializationChangeInfo& a_roInfo)
{
    a_roInfo.m_rsLoadedName = qCTStr<char>("qIMapStorage");
    ++a_roInfo.m_riAddedClasses;
    return true;
}
