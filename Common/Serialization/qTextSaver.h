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
    // False when a file save did not take the target's place (its bytes or
    // the rename failed): the old file is then as it was.
    bool Close();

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
    // Lines are put together in an output block and handed to the stream a
    // block at a time while a graph is saved (each at once otherwise); the
    // block's lines reach the stream as one text with its line feeds inside.
    // Starts a line "<prefix><name>=" (a_bEquals false: without '=') with room
    // for a_uValue more bytes: where the value goes, null when a write failed.
    char* _BeginLine(char const* a_szPrefix, unsigned int a_uPrefix, char const* a_szName, size_t a_sValue,
                     bool a_bEquals = true)
    {
        // Most lines: a short prefix, name and value, and room in the block.
        if (m_pStream && a_uPrefix <= 16 && a_sValue <= c_uShortPart && m_uBlock <= c_uBlock - c_uShortLine)
        {
            char* p = m_pBlock + m_uBlock;
            for (unsigned int u = 0; u < a_uPrefix; ++u)
                *p++ = a_szPrefix[u];
            char const* pName = a_szName ? a_szName : "";
            for (char* const pLimit = p + c_uShortPart; *pName && p != pLimit;)
                *p++ = *pName++;
            if (!*pName)
            {
                if (a_bEquals)
                    *p++ = '=';
                m_bLongLine = false;
                return p;
            }
        }
        return _BeginLineSlow(a_szPrefix, a_uPrefix, a_szName, a_sValue, a_bEquals);
    }
    bool _EndLine(char* a_pEnd)             // the line feed, and the block handed over when it is full
    {
        if (m_bLongLine || !m_bBatch)
            return _EndLineSlow(a_pEnd);
        *a_pEnd++ = '\n';
        m_uBlock = static_cast<unsigned int>(a_pEnd - m_pBlock);
        return true;
    }
    char* _BeginLineSlow(char const* a_szPrefix, unsigned int a_uPrefix, char const* a_szName, size_t a_sValue,
                         bool a_bEquals);
    bool _EndLineSlow(char* a_pEnd);
    bool _Flush();
    bool _WriteValue(char const* a_szPrefix, unsigned int a_uPrefix, char const* a_szName, char const* a_pValue,
                     unsigned int a_uLength);
    bool _WriteBare(char const* a_szLine, unsigned int a_uLength);   // a line of its own: no name, no '='
    // An embedded object from "C<class>" on, a_p where that goes in a line
    // begun with room for c_uNumber + 3 characters: its lines, then "}".
    bool _WriteObject(qISerializable& a_roObject, char* a_p);

    bool _WriteText(char const* a_szPrefix, char const* a_szName, char const* a_pText, unsigned int a_uLength);
    bool _Failed() { m_bSaveFailed = true; return false; }
    // A float the loader would refuse ("nan", "inf"): the save fails, its
    // rule naming the value and the object written.
    [[gnu::cold]] bool _FailNotFinite(char const* a_szName);

    // Writing to a memory stream, the block is the free end of its text, so
    // the lines are put together in place (committed at each flush).
    void _UseMemoryBlock();

    static constexpr unsigned int c_uBlock = 32768;
    static constexpr unsigned int c_uShortPart = 64;                        // a name or value the fast path takes
    static constexpr unsigned int c_uShortLine = 16 + 2 * c_uShortPart + 2; // prefix, name, '=', value, line feed
    char m_acBlock[c_uBlock];
    char* m_pBlock = m_acBlock;             // m_acBlock, or the end of a memory stream's text
    unsigned int m_uBlock = 0;              // bytes of the block in use
    qCMemoryTextStream* m_pMemory = nullptr;    // while its text is the block
    qCTVector<char> m_vcLongLine;           // a line longer than the block
    bool m_bLongLine = false;               // the line begun is in m_vcLongLine
    bool m_bBatch = false;                  // a graph is being written
    qCTString<char> m_sLine;
    qCTString<char> m_sTargetPath;          // renamed to at Close, when writing a file
    bool m_bSaveFailed = false;
    qISerializable const* m_pWriting = nullptr; // the embedded object whose lines are being written
    qCTString<char> m_sFailure;             // the failure rule, when it names a value
};

// A float as "%.9g" writes it promoted to double: at most 16 characters, but
// a_p must have room for 24 (digits are copied in fixed-size pieces); answers
// the end. Exact digits without the C library's general conversion.
char* qWriteFloatText(char* a_p, float a_f);

// Escapes a text for a value line: only when it holds a line feed, a carriage
// return or a backslash, backslashes are doubled and those two become \n and \r.
void qEscapeTextValue(char const* a_pText, unsigned int a_uLength, qCTString<char>& a_rsOut);
// The reverse: \n, \r and \\ decoded, any other backslash kept with what follows.
void qUnescapeTextValue(char const* a_pText, unsigned int a_uLength, qCTString<char>& a_rsOut);
