// Text object files, writing side: the header, the class and object tables
// and one line per value (the loader is qTextLoader.h). Lines end with a line
// feed; the saver writes no indentation.
#pragma once

#include "Common/Kernel/qStream.h"
#include "Common/Serialization/qSerializer.h"

constexpr unsigned int c_uTextMajorVersion = 1;
constexpr unsigned int c_uTextMinorVersion = 12;

class qCTextSaver : public qISerializer
{
public:
    qCFileTextStream m_oFile;
    qIWriteTextStream* m_pStream = nullptr;
    int m_iIndent = 0;

    qCTextSaver() = default;
    ~qCTextSaver() override { Close(); }

    // A file is written beside its target and renamed over it by a Close that
    // follows a save without failure, so a failed save leaves the old file.
    bool Open(char const* a_szPath);
    bool Open(qIWriteTextStream& a_roStream);
    void Close();

    bool IsSaving() const override { return true; }
    // Any failure, not only a failed write, keeps a file save from replacing its target.
    bool ProcessObjectAndPointers(qISerializable& a_roObject, char const* a_szName) override;
    void AddDebug(char const* a_szText) override;                   // comment lines
    using qISerializer::Serialize;
    bool Serialize(qISerializable*& a_rpObject, char const* a_szName) override;
    bool Serialize(qISerializable& a_roObject, char const* a_szName) override;
    bool Serialize(int& a_ri, char const* a_szName) override;
    bool Serialize(unsigned int& a_ru, char const* a_szName) override;
    bool Serialize(long long& a_ri, char const* a_szName) override;
    bool Serialize(unsigned long long& a_ru, char const* a_szName) override;
    bool Serialize(float& a_rf, char const* a_szName) override;
    bool Serialize(bool& a_rb, char const* a_szName) override;
    bool Serialize(unsigned char& a_ru, char const* a_szName) override;
    bool Serialize(qCTString<char>& a_rs, char const* a_szName) override;
    bool Serialize(qCTString<wchar_t>& a_rs, char const* a_szName) override;
    bool Serialize(char* a_pBuffer, unsigned int a_uSize, char const* a_szName) override;   // up to its NUL, within the size
    bool Serialize(wchar_t*, unsigned int, char const*) override { return false; }         // not a text value
    bool Serialize(void* a_pBuffer, unsigned int a_uSize, char const* a_szName) override;

private:
    bool _ProcessGraph(qISerializable& a_roObject, char const* a_szName);
    bool _Write(char const* a_szPrefix, char const* a_szName, char const* a_szValue);
    // prefix, name, '=' and the value's characters as one line, put together without formatting.
    bool _WriteValue(char const* a_szPrefix, char const* a_szName, char const* a_pValue, size_t a_sLength);
    // One line (the line feed is added): formatted here and handed over whole,
    // so the stream does no formatting of its own.
    bool _Line(char const* a_szFormat, ...) __attribute__((format(printf, 2, 3)));
    bool _WriteText(char const* a_szPrefix, char const* a_szName, char const* a_pText, unsigned int a_uLength);
    bool _Failed() { m_bSaveFailed = true; return false; }

    qCObjectIndexMap m_oObjectIndex;
    qCTString<char> m_sLine;
    char m_acLine[256];
    qCTString<char> m_sTargetPath;          // renamed to at Close, when writing a file
    bool m_bSaveFailed = false;
};

// Escapes a text for a value line: only when it holds a line feed, a carriage
// return or a backslash, backslashes are doubled and those two become \n and \r.
void qEscapeTextValue(char const* a_pText, unsigned int a_uLength, qCTString<char>& a_rsOut);
// The reverse: \n, \r and \\ decoded, any other backslash kept with what follows.
void qUnescapeTextValue(char const* a_pText, unsigned int a_uLength, qCTString<char>& a_rsOut);
