// Binary object files: one object graph as little-endian machine words, no
// names. qCBinarySaver writes them, qCBinaryLoader reads them; both follow the
// serializer's graph algorithm (qSerializer.h).
#pragma once

#include "Common/Kernel/qStream.h"
#include "Common/Serialization/qSerializer.h"

constexpr unsigned short c_u16BinaryMinorVersion = 12;
constexpr unsigned int c_uMaxBinaryString = 0x4000000;     // characters or 16-bit units

class qCBinarySaver : public qISerializer
{
public:
    qCFileBinaryStream m_oFile;
    qIWriteBinaryStream* m_pStream = nullptr;

    qCBinarySaver() = default;
    ~qCBinarySaver() override { Close(); }

    // A file is written beside its target and renamed over it by a Close that
    // follows a save without failure, so a failed save leaves the old file.
    bool Open(char const* a_szPath);
    bool Open(qIWriteBinaryStream& a_roStream);
    // False when a file save did not take the target's place (its bytes or
    // the rename failed): the old file is then as it was.
    bool Close();

    bool IsSaving() const override { return true; }
    // Any failure, not only a failed write, keeps a file save from replacing its target.
    bool ProcessObjectAndPointers(qISerializable& a_roObject, char const* a_szName) override;
    using qISerializer::Serialize;
    bool Serialize(qISerializable*& a_rpObject, char const* a_szName) override;
    bool Serialize(qISerializable& a_roObject, char const* a_szName) override;
    bool Serialize(int& a_ri, char const*) override { return _Put(&a_ri, 4); }
    bool Serialize(unsigned int& a_ru, char const*) override { return _Put(&a_ru, 4); }
    bool Serialize(long long& a_ri, char const*) override { return _Put(&a_ri, 8); }
    bool Serialize(unsigned long long& a_ru, char const*) override { return _Put(&a_ru, 8); }
    bool Serialize(float& a_rf, char const*) override { return _Put(&a_rf, 4); }
    bool Serialize(bool& a_rb, char const*) override
    {
        unsigned char const u = a_rb ? 1 : 0;
        return _Put(&u, 1);
    }
    bool Serialize(unsigned char& a_ru, char const*) override { return _Put(&a_ru, 1); }
    bool Serialize(qCTString<char>& a_rs, char const* a_szName) override;
    // Characters past U+FFFF become surrogate pairs; the count is of 16-bit units.
    bool Serialize(qCTString<wchar_t>& a_rs, char const* a_szName) override;
    bool Serialize(char* a_pBuffer, unsigned int a_uSize, char const* a_szName) override;   // up to its NUL, within the size
    bool Serialize(wchar_t*, unsigned int, char const*) override { return false; }
    bool Serialize(void* a_pBuffer, unsigned int a_uSize, char const* a_szName) override;
    bool SerializeRawBytes(void* a_pBuffer, unsigned int a_uSize) override { return a_uSize == 0 || _Put(a_pBuffer, a_uSize); }

private:
    bool _ProcessGraph(qISerializable& a_roObject, char const* a_szName);
    bool _Put(void const* a_p, unsigned int a_uSize);
    bool _PutText(char const* a_p, unsigned int a_uLength);

    qCTString<char> m_sTargetPath;
    bool m_bSaveFailed = false;
};

// UTF-16 units of a wide text: characters past U+FFFF as surrogate pairs.
void qAppendUtf16(qCTStr<wchar_t> const& a_rsText, qCTVector<unsigned short>& a_rvOut);
