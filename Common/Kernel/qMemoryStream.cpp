// Streams on memory: a byte vector with a read position, and a text with one.
// Every read stays inside the content, whatever the position and sizes asked.
#include <cstdarg>
#include <cstring>

#include "Common/Kernel/qStream.h"
#include "Common/Kernel/qStringUtil.h"

// ---------------------------------------------------------------- binary

int64_t qCMemoryBinaryStream::Write(void const* a_pData, uint64_t a_uSize)
{
    if (a_uSize == 0)
        return 0;
    unsigned int const uLength = m_vContent.GetLength();
    if (a_uSize > 0xFFFFFFFFu - uLength)
        return -1;                          // more than the content can hold
    m_vContent._Grow(uLength + static_cast<unsigned int>(a_uSize));
    std::memcpy(m_vContent.GetData() + uLength, a_pData, a_uSize);
    return static_cast<int64_t>(a_uSize);
}

bool qCMemoryBinaryStream::Read(void* a_pBuffer, uint64_t a_uSize)
{
    unsigned int const uLength = m_vContent.GetLength();
    if (m_uPosition >= uLength || a_uSize > uLength - m_uPosition)
        return false;
    if (a_uSize)
        std::memcpy(a_pBuffer, m_vContent.GetData() + m_uPosition, a_uSize);
    m_uPosition += static_cast<unsigned int>(a_uSize);
    return true;
}

bool qCMemoryBinaryStream::Seek(int64_t a_iOffset)
{
    unsigned int const uLength = m_vContent.GetLength();
    if (m_uPosition >= uLength)
        return false;
    if (a_iOffset < 0 ? uint64_t(-(a_iOffset + 1)) + 1 > m_uPosition : uint64_t(a_iOffset) > uLength - m_uPosition)
        return false;
    m_uPosition = static_cast<unsigned int>(int64_t(m_uPosition) + a_iOffset);
    return true;
}

qCTBuffer<unsigned char> qCMemoryBinaryStream::GetContentAtReadPosition()
{
    if (Eof())
        return qCTBuffer<unsigned char>();
    return qCTBuffer<unsigned char>(m_vContent.GetData() + m_uPosition, m_vContent.GetLength() - m_uPosition);
}

unsigned char* qCMemoryBinaryStream::SetEmptyBuffer(unsigned int a_uSize)
{
    m_uPosition = 0;
    if (a_uSize == 0)
    {
        m_vContent.Clear();
        return nullptr;
    }
    m_vContent.SetLength(a_uSize, true);
    return m_vContent.GetData();
}

// ---------------------------------------------------------------- text

bool qCMemoryTextStream::PrintF(char const* a_szFormat, ...)
{
    va_list Args;
    va_start(Args, a_szFormat);
    m_sContent.AddPrint(a_szFormat, Args);
    va_end(Args);
    return true;
}

bool qCMemoryTextStream::WriteLine(qCTStr<char> const& a_rsText)
{
    m_sContent._AddStr(a_rsText);
    m_sContent._AddChar('\n');
    return true;
}

bool qCMemoryTextStream::ReadHexValue(int& a_riValue)
{
    int const iLength = static_cast<int>(m_sContent.GetLength());
    unsigned int uValue = 0;
    bool const bRead = m_iPosition < iLength && qStrScan(m_sContent.m_sz + m_iPosition, "%02x", &uValue) == 1;
    // Two characters on whatever was found; past the end is the end.
    m_iPosition = m_iPosition + 2 < iLength ? m_iPosition + 2 : iLength;
    if (bRead)
        a_riValue = static_cast<int>(uValue);
    return bRead;
}

int qCMemoryTextStream::ReadLine(char* a_pBuffer, unsigned int a_uSize)
{
    if (a_uSize == 0)
        return -1;
    int const iLength = static_cast<int>(m_sContent.GetLength());
    char const* const sz = m_sContent.m_sz;
    unsigned int uCopied = 0;
    bool bCut = false;                      // past a carriage return: the rest of the line is dropped
    while (m_iPosition < iLength)
    {
        char const c = sz[m_iPosition];
        if (c == 0)
        {
            m_iPosition = iLength;          // a NUL ends the text: stopping there would return it forever
            break;
        }
        if (c == '\n')
            break;
        if (c == '\r')
            bCut = true;
        else if (!bCut)
        {
            if (uCopied == a_uSize - 1)
            {
                a_pBuffer[uCopied] = 0;
                return -1;                  // the rest of the line stays to be read
            }
            a_pBuffer[uCopied++] = c;
        }
        ++m_iPosition;
    }
    a_pBuffer[uCopied] = 0;
    while (m_iPosition < iLength && (sz[m_iPosition] == '\r' || sz[m_iPosition] == '\n'))
        ++m_iPosition;
    return static_cast<int>(uCopied);
}
