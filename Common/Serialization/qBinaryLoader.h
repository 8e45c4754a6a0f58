// Binary object files, reading side. Every count read from the file is
// checked before it sizes anything; a failed load destroys what it made.
#pragma once

#include <cstring>

#include "Common/Serialization/qBinarySaver.h"

class qCBinaryLoader : public qISerializer
{
public:
    qCFileBinaryStream m_oFile;
    qIReadBinaryStream* m_pStream = nullptr;
    qCVersion m_oVersion = qMakeClassVersion(1, c_u16BinaryMinorVersion);

    qCBinaryLoader() { m_bUseLoadInfoStack = true; }
    ~qCBinaryLoader() override { Close(); }

    // The whole file is read at once and then parsed in memory (a file too
    // big for that is read through the stream).
    bool Open(qCTStr<char> const& a_rsPath);
    bool Open(qIReadBinaryStream& a_roStream);
    void Close();
    unsigned int GetMinorVersion() const { return m_oVersion.m_uValue >> 16; }
    [[gnu::always_inline]] bool ReadCheckBlock(unsigned int a_uMarker)
    {
        unsigned int u = 0;
        return _GetFixed<4>(&u) && (u == a_uMarker || _Fail("missing block marker"));
    }

    qCTStr<char> GetDebugDataSourceName() const override;
    bool IsSaving() const override { return false; }
    qCVersion GetFileVersion() const override { return m_oVersion; }
    bool ProcessObjectAndPointers(qISerializable& a_roObject, char const* a_szName) override;
    using qISerializer::Serialize;
    bool Serialize(qISerializable*& a_rpObject, char const* a_szName) override;
    bool Serialize(qISerializable& a_roObject, char const* a_szName) override;
    bool Serialize(int& a_ri, char const*) override { return _GetFixed<4>(&a_ri); }
    bool Serialize(unsigned int& a_ru, char const*) override { return _GetFixed<4>(&a_ru); }
    bool Serialize(long long& a_ri, char const*) override { return _GetFixed<8>(&a_ri); }
    bool Serialize(unsigned long long& a_ru, char const*) override { return _GetFixed<8>(&a_ru); }
    bool Serialize(float& a_rf, char const*) override { return _GetFixed<4>(&a_rf); }
    bool Serialize(bool& a_rb, char const* a_szName) override;
    bool Serialize(unsigned char& a_ru, char const*) override { return _GetFixed<1>(&a_ru); }
    bool Serialize(qCTString<char>& a_rs, char const* a_szName) override;
    bool Serialize(qCTString<wchar_t>& a_rs, char const* a_szName) override;   // surrogate pairs combined
    bool Serialize(char* a_pBuffer, unsigned int a_uSize, char const* a_szName) override;
    bool Serialize(wchar_t*, unsigned int, char const*) override { return _Fail("fixed wide buffer"); }
    bool Serialize(void* a_pBuffer, unsigned int a_uSize, char const* a_szName) override;
    bool SerializeRawBytes(void* a_pBuffer, unsigned int a_uSize) override { return a_uSize == 0 || _Get(a_pBuffer, a_uSize); }
    unsigned long long GetRemainingInput() override { return _Remaining(); }

private:
    // Fixed sizes (values, markers, counts) are inlined to a bounds check and a load.
    template <unsigned int Size>
    [[gnu::always_inline]] bool _GetFixed(void* a_p)
    {
        if (m_pMemory)
        {
            qCMemoryBinaryStream& ro = *m_pMemory;
            unsigned int const uPosition = ro.m_uPosition;
            unsigned int const uLength = ro.m_vContent.GetLength();
            if (uPosition >= uLength || Size > uLength - uPosition)
                return _Fail("short read");
            std::memcpy(a_p, ro.m_vContent.m_ptData + uPosition, Size);
            ro.m_uPosition = uPosition + Size;
            return true;
        }
        return _GetFromStream(a_p, Size);
    }
    bool _Get(void* a_p, unsigned int a_uSize)
    {
        if (m_pMemory)
        {
            qCMemoryBinaryStream& ro = *m_pMemory;
            if (ro.m_uPosition >= ro.m_vContent.GetLength() || a_uSize > ro.m_vContent.GetLength() - ro.m_uPosition)
                return _Fail("short read");
            std::memcpy(a_p, ro.m_vContent.m_ptData + ro.m_uPosition, a_uSize);
            ro.m_uPosition += a_uSize;
            return true;
        }
        return _GetFromStream(a_p, a_uSize);
    }
    bool _GetFromStream(void* a_p, unsigned int a_uSize);
    bool _Fail(char const* a_szRule) { return qISerializer::_Fail(a_szRule, _Offset()); }
    unsigned long long _ReadPosition() const override { return _Offset(); }
    // Bytes read since Open, where a failure is reported. Memory content
    // counts by its position, so reads there keep no second counter.
    unsigned long long _Offset() const
    {
        if (!m_pMemory)
            return m_uOffset;
        return m_pMemory->m_uPosition >= m_uMemoryStart ? m_pMemory->m_uPosition - m_uMemoryStart : 0;
    }
    // Bytes left in the stream when its size is known, else all ones.
    unsigned long long _Remaining() const;
    bool _ReadClassTable();
    bool _ReadObjectTable();

    qCTVector<char> m_vcText;               // string bytes as read from a stream
    qCMemoryBinaryStream m_oContent;        // a file opened by path, read whole
    // Memory content is read in place; another stream's size is taken once at Open.
    qCMemoryBinaryStream* m_pMemory = nullptr;
    unsigned long long m_uStreamSize = ~0ull;   // bytes from the position at Open to the end
    unsigned long long m_uOffset = 0;           // bytes read from a stream other than memory
    unsigned int m_uMemoryStart = 0;            // the memory content's position at Open
};

// Class descriptions written with each object by files of minor 2 to 9.
class qCBinaryLoaderHarvester : public qIClassInfoHarvester
{
public:
    qCBinaryLoaderHarvester(qCBinaryLoader& a_roLoader, qISerializable& a_roObject)
        : m_roLoader(a_roLoader), m_roObject(a_roObject)
    {
    }
    bool OnNewClass(qCTStr<char> const& a_rsName, unsigned int a_uId, unsigned int a_uMajor,
                    unsigned int a_uMinor) override;

    qCBinaryLoader& m_roLoader;
    qISerializable& m_roObject;
    int m_iAddedClasses = 0;
    bool m_bStopped = false;
    qCTString<char> m_sName;
};
