// The file base: open mode, strings and the default text operations.
#include "K/KCore/IKFile.h"

#include <cstring>

#include "K/KCore/CKYellowPages.h"
#include "K/KCore/CTexture.h"
#include "K/KCore/IKFileStreamRecord.h"
#include "SceneLib/src/plcore/LwStream.h"

// Gives files the operations that need nothing but the virtual Read, Write, Seek and Tell, and
// prepares the interfaces through which references are loaded and saved. The open mode decides
// which interfaces are attached, and ReadTexture depends on that choice. Reads of outside data
// compare the stored size with the bytes left before they touch the buffer. A concrete file
// finishes its own Read with EndRead, which records short reads and keeps an attached stream in
// step.
void IKFile::SetInternalOpenMode(EInternalOpenMode a_eMode)
{
    m_eInternalOpenMode = a_eMode;
    CKYellowPages* pPages = g_pYellowPages;
    bool bWrites = a_eMode == eModeWrite || a_eMode == eModeReadWrite;
    bool bReads = a_eMode == eModeRead || a_eMode == eModeReadWrite;
    m_pSavingInterface = bWrites && pPages ? pPages->GetSavingInterface() : nullptr;
    m_pLoadingInterface = bReads && pPages ? pPages->GetLoadingInterface() : nullptr;
}

bool IKFile::ReadExactByCall(void* a_pBuffer, unsigned a_uSize)
{
    if (static_cast<uint64_t>(KFileBytesLeft(this)) < a_uSize)
    {
        return false;
    }
    return a_uSize == 0 || Read(a_pBuffer, a_uSize) == a_uSize;
}

int IKFile::ReadString(char* a_pBuffer, int a_iSize)
{
    if (a_iSize != 0)
    {
        a_pBuffer[0] = '\0';
    }
    int16_t i16Length = 0;
    if (!KFileReadExact(this, &i16Length, sizeof i16Length))
    {
        return 0;
    }
    int n = i16Length;
    if (n <= 0)
    {
        return sizeof i16Length;
    }
    if (!KFileHasBytesLeft(this, static_cast<uint64_t>(n)))
    {
        return 0;
    }
    // The strict comparison keeps room for the terminator: 5 characters fit a buffer of 32, while
    // 4 characters in a buffer of 4 take the other branch and come out as 3.
    if (a_iSize < 0 || n < a_iSize)
    {
        if (!TakeInPlace(a_pBuffer, static_cast<unsigned>(n)))
        {
            Read(a_pBuffer, static_cast<unsigned>(n));
        }
        a_pBuffer[n] = '\0';
    }
    else
    {
        // Too long for the buffer: keep what fits, skip the rest.
        if (a_iSize > 0)
        {
            // The buffer is filled to its last byte, which the terminator then replaces, so the
            // seek skips exactly n - a_iSize: for 40 characters and a size of 32 it reads 32 and
            // skips 8.
            Read(a_pBuffer, static_cast<unsigned>(a_iSize));
            a_pBuffer[a_iSize - 1] = '\0';
        }
        Seek(n - a_iSize, eSeekCurrent);
    }
    return static_cast<int>(sizeof i16Length) + n;
}

int IKFile::WriteWString(unsigned short const* a_pText)
{
    if (!a_pText)
    {
        uint32_t u32Null = 0xFFFFFFFF;
        return static_cast<int>(Write(&u32Null, sizeof u32Null));
    }
    // The count leaves out the terminator, which is not written either: two characters take 4 + 2
    // * 2 = 8 bytes.
    uint32_t u32Count = 0;
    while (a_pText[u32Count])
    {
        ++u32Count;
    }
    unsigned uWritten = Write(&u32Count, sizeof u32Count);
    uWritten += Write(a_pText, u32Count * 2);
    return static_cast<int>(uWritten);
}

char* IKFile::GetString(char* a_pBuffer, int a_iSize)
{
    for (int i = 0; i < a_iSize; ++i)
    {
        if (Read(&a_pBuffer[i], 1) != 1 || a_pBuffer[i] == '\n' || a_pBuffer[i] == '\r')
        {
            break;
        }
    }
    return nullptr;
}

int IKFile::PutString(char const* a_szText)
{
    int iWritten = 0;
    while (*a_szText)
    {
        // Each pass writes one line without its end, then the two-byte line end, so "a\nbc\n"
        // becomes 1 + 2 + 2 + 2 = 7 bytes.
        char const* pEnd = std::strchr(a_szText, '\n');
        size_t uLength = pEnd ? static_cast<size_t>(pEnd - a_szText) : std::strlen(a_szText);
        iWritten += static_cast<int>(Write(a_szText, static_cast<unsigned>(uLength)));
        if (!pEnd)
        {
            break;
        }
        iWritten += static_cast<int>(Write("\r\n", 2));
        a_szText = pEnd + 1;
    }
    return iWritten;
}

int IKFile::Printf(char const*, ...)
{
    return 0;
}

int IKFile::GetFileLength()
{
    int iPosition = Tell();
    Seek(0, eSeekFromEnd);
    int iLength = Tell();
    Seek(iPosition, eSeekBegin);
    return iLength;
}

unsigned IKFile::ReadTexture(CTexture*& a_pTexture, bool a_bAddRef)
{
    if (!a_bAddRef)
    {
        a_pTexture = nullptr;
    }
    if (!m_pLoadingInterface)
    {
        return 0;
    }
    unsigned uRead = m_pLoadingInterface->ReadTexture(this, a_pTexture);
    if (a_bAddRef && a_pTexture)
    {
        CTexture::AddRef(a_pTexture);
    }
    return uRead;
}

void IKFile::EndRead(void* a_pBuffer, uint32_t a_u32Asked, uint32_t a_u32Copied)
{
    m_u32LastReadCount = a_u32Copied;
    if (a_u32Copied < a_u32Asked)
    {
        std::memset(static_cast<unsigned char*>(a_pBuffer) + a_u32Copied, 0, a_u32Asked - a_u32Copied);
        // Only the first short read stores its count; later ones leave it alone until
        // ClearReadError, so it tells where the trouble began.
        if (!m_bReadError)
        {
            m_bReadError = true;
            m_u32ReadErrorCount = a_u32Copied;
        }
    }
    if (m_pLwStream)
    {
        SyncStreamRecord();
    }
}
