// GUID comparisons and their 16 bytes in files.
#include "K/KBasic/CGuid.h"

#include "K/KCore/IKFile.h"

// Compares GUIDs word by word and reads, writes or skips their 16 bytes in a file.
bool CGuid::operator==(CGuid const& a_g) const
{
    for (int i = 0; i < 4; ++i)
    {
        if (m_aui32Data[i] != a_g.m_aui32Data[i])
        {
            return false;
        }
    }
    return true;
}

bool CGuid::operator<(CGuid const& a_g) const
{
    for (int i = 0; i < 4; ++i)
    {
        if (m_aui32Data[i] != a_g.m_aui32Data[i])
        {
            // The first differing word decides, so {1, 9, 0, 0} sorts before {2, 0, 0, 0}.
            return m_aui32Data[i] < a_g.m_aui32Data[i];
        }
    }
    return false;
}

void CGuid::SetNull()
{
    *this = CGuid();
}

bool CGuid::IsNull() const
{
    return *this == CGuid();
}

int CGuid::Save(IKFile* a_pFile) const
{
    return a_pFile->Write(m_aui32Data, sizeof m_aui32Data) == sizeof m_aui32Data ? 1 : 0;
}

int CGuid::Load(IKFile* a_pFile)
{
    if (!KFileReadExact(a_pFile, m_aui32Data, sizeof m_aui32Data))
    {
        // A short read may have replaced some of the words, so they are cleared rather than left
        // half loaded.
        SetNull();
        return 0;
    }
    return 1;
}

int CGuid::JumpLoad(IKFile* a_pFile)
{
    return a_pFile->Seek(16, IKFile::eSeekCurrent) == 0 ? 16 : 0;
}
