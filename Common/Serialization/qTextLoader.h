// Text object files, reading side. Values are read strictly in the order the
// objects' Serialize methods ask for them; names, type prefixes and braces are
// never checked. A memory stream's text, or a file opened by path (read
// whole), is read in place; any other stream line by line into a buffer of
// the loader's own. Loaders on different threads share nothing.
#pragma once

#include "Common/Kernel/qStream.h"
#include "Common/Serialization/qTextSaver.h"

// Line readers on a text stream, into a growable buffer.
// The line, or null at the end or when the read fails; a_puCount gets its length.
char const* FileGetLine(qIReadTextStream& a_roStream, unsigned int* a_puCount, qCTVector<char>& a_rvBuffer);
// The next line that, after its leading tabs, is not empty and does not start
// with '/', '{' or '}' nor have '/' second; tabs skipped. The empty text at the
// end, null when a read fails.
char const* FileGetDataLine(qIReadTextStream& a_roStream, unsigned int* a_puCount, qCTVector<char>& a_rvBuffer);
// The text after the first '=' of the next data line (empty without one).
char const* FileGetDataOnDataLine(qIReadTextStream& a_roStream, unsigned int* a_puCount, qCTVector<char>& a_rvBuffer);

class qCTextLoader : public qISerializer
{
public:
    qIReadTextStream* m_pStream = nullptr;
    qCFileTextStream m_oFile;
    qCVersion m_oVersion;                   // 0.0 until a header is read

    qCTextLoader() { m_bUseLoadInfoStack = true; }
    ~qCTextLoader() override { Close(); }

    // Reads the whole file, then its lines in place (as its file stream would cut them).
    bool Open(char const* a_szPath);
    bool Open(qIReadTextStream& a_roStream);
    void Close();
    unsigned int GetMinorVersion() const { return m_oVersion.m_uValue >> 16; }

    qCTStr<char> GetDebugDataSourceName() const override;
    bool IsSaving() const override { return false; }
    qCVersion GetFileVersion() const override { return m_oVersion; }
    bool ProcessObjectAndPointers(qISerializable& a_roObject, char const* a_szName) override;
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
    bool Serialize(char* a_pBuffer, unsigned int a_uSize, char const* a_szName) override;
    bool Serialize(wchar_t*, unsigned int, char const*) override { return false; }   // not a text value
    bool Serialize(void* a_pBuffer, unsigned int a_uSize, char const* a_szName) override;

    // Files of minor 9 and older: the next value names a class followed by
    // "(", and an object of it is made and read. Null and false on failure.
    bool CreateAndUnSerializeObject(qISerializable*& a_rpOut);

    unsigned long long m_uLinesRead = 0;    // where a failure is reported

private:
    // Lines are views, never terminated: every reader below goes by length.
    // The next line (empty at the end of the text), null when a read fails.
    char const* _Line(unsigned int& a_ruLength);
    // In text read in place: where the line whose text stops at a_pTextEnd is
    // followed (in a memory stream's text, m_pEnd moved to a NUL met).
    char const* _NextLineStart(char const* a_pTextEnd);
    void _SetMemoryPosition(char const* a_pNext);
    // The next data line, tabs skipped (the empty text at the end), null when a read fails.
    char const* _DataLine(unsigned int& a_ruLength);
    // Null when no data line could be read. Inlined into the value readers
    // (defined in qTextLoader.cpp, its only user), with the usual line read in
    // place; any other line by lines, and a stream's lines, out of line.
    [[gnu::always_inline]] inline char const* _Value(unsigned int& a_ruLength);
    [[gnu::always_inline]] inline char const* _InPlaceValue(unsigned int& a_ruLength);
    // The out-of-line ways answer the value and its length together, so that
    // the readers keep the length in a register.
    struct SValue
    {
        char const* m_p;
        unsigned int m_uLength;
    };
    [[gnu::noinline]] SValue _StreamValue();
    [[gnu::noinline]] SValue _InPlaceValueByLines(char const* a_pNext);
    bool _Fail(char const* a_szRule) { return qISerializer::_Fail(a_szRule, m_uLinesRead); }
    unsigned long long _ReadPosition() const override { return m_uLinesRead; }
    bool _Start();                          // the header
    bool _ReadHeaderLine(qCTString<char>& a_rsOut);
    bool _ReadClassTable();
    bool _ReadObjectTable();
    bool _ReadObject(qISerializable& a_roObject, char const* a_pValue, unsigned int a_uLength);

    qCTVector<char> m_vcLine;               // lines of a stream read line by line
    qCTString<char> m_sScratch;
    bool m_bValueHasEquals = false;
    // In place: the text left, and how its lines end (see _Line).
    char const* m_pNext = nullptr;
    char const* m_pEnd = nullptr;           // a memory stream's moves to its first NUL once a search meets it
    bool m_bInPlace = false;
    bool m_bFileLines = false;              // a file's text: a NUL cuts its line rather than ending the text
    qCMemoryTextStream* m_pMemory = nullptr;    // whose position follows the lines read
    qCTString<char> m_sFileText;            // a file opened by path
};

// Class descriptions written with each object by files before minor 10:
// Name[id](maj.min) one after another, most derived first, one separator between.
class qCTextLoaderHarvester : public qIClassInfoHarvester
{
public:
    qCTextLoaderHarvester(qCTextLoader& a_roLoader, qISerializable& a_roObject, char const* a_pText, unsigned int a_uLength)
        : m_roLoader(a_roLoader), m_roObject(a_roObject), m_pText(a_pText), m_pEnd(a_pText + a_uLength)
    {
    }
    bool OnNewClass(qCTStr<char> const& a_rsName, unsigned int a_uId, unsigned int a_uMajor,
                    unsigned int a_uMinor) override;

    qCTextLoader& m_roLoader;
    qISerializable& m_roObject;
    char const* m_pText;
    char const* m_pEnd;
    int m_iAddedClasses = 0;
    bool m_bStopped = false;
};

// A class of the running program by a stored name, the one renamed class mapped.
qIMetaClass* qFindStoredClassByName(qCTStr<char> const& a_rsName);
