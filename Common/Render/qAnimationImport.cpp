// The development import of an animation from a text file of matrices: one
// 4x4 matrix a line, 24 lines a second, into one unnamed track.
#include "Common/Render/qAnimation.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "Common/Math/qMatrix4.h"
#include "Common/Resource/qArchive.h"
#include "Common/Resource/qResourceImporter.h"

namespace qAnimationImport
{
constexpr float c_fLineTime = 0.041666668f;     // 1/24 s

// The 16 numbers at the start of the line (ended by '\n' or the end); false
// for a line that holds fewer or a number that is not finite.
bool ReadLine(char const* a_pBegin, char const* a_pEnd, float a_afOut[16])
{
    // strtof needs a terminated text: a line is copied, and one too long for
    // 16 numbers with their spaces is refused rather than cut.
    char acLine[1024];
    size_t const sLength = size_t(a_pEnd - a_pBegin);
    if (sLength >= sizeof(acLine))
        return false;
    for (size_t u = 0; u < sLength; ++u)
        acLine[u] = a_pBegin[u] ? a_pBegin[u] : ' ';
    acLine[sLength] = '\0';
    char* p = acLine;
    for (unsigned int u = 0; u < 16; ++u)
    {
        char* pNext = nullptr;
        a_afOut[u] = std::strtof(p, &pNext);
        if (pNext == p || !std::isfinite(a_afOut[u]))
            return false;
        p = pNext;
    }
    return true;
}
}  // namespace qAnimationImport

unsigned int qCAnimation::ImportMatrixLines(char const* a_pData, size_t a_sSize, qCAnimationTrack& a_rTrack)
{
    char const* p = a_pData;
    char const* const pEnd = a_pData + a_sSize;
    float fTime = 0.0f;
    unsigned int uLines = 0;
    while (p < pEnd && a_rTrack.GetKeyCount() < qCAnimationTrack::c_uMaxStoredKeys)
    {
        char const* pLineEnd = p;
        while (pLineEnd < pEnd && *pLineEnd != '\n')
            ++pLineEnd;
        float af[16];
        if (!qAnimationImport::ReadLine(p, pLineEnd, af))
            break;
        // The files come from a tool whose Z axis points the other way.
        qCMatrix4 m;
        for (unsigned int r = 0; r < 4; ++r)
            for (unsigned int c = 0; c < 4; ++c)
                m.m_af[r][c] = r == 2 ? -af[r * 4 + c] : af[r * 4 + c];
        qCAnimKeyTr oKey;
        oKey.m_qRotation.SetFromMatrix(m);
        oKey.m_v3Translation = m.GetTranslation();
        a_rTrack.m_vfTimes.AddParam(fTime);
        a_rTrack.m_vKeys.AddParam(oKey);
        fTime += qAnimationImport::c_fLineTime;
        ++uLines;
        p = pLineEnd + 1;
    }
    return uLines;
}

bool qCAnimation::ImportMatrixText(char const* a_szPath)
{
    std::FILE* const pFile = std::fopen(a_szPath, "rb");
    if (!pFile)
        return false;
    qCTVector<char> vBytes;
    char ac[4096];
    for (size_t s = std::fread(ac, 1, sizeof(ac), pFile); s > 0; s = std::fread(ac, 1, sizeof(ac), pFile))
        vBytes.InsertCopyRange(vBytes.GetLength(), ac, static_cast<unsigned int>(s));
    std::fclose(pFile);
    qCAnimationTrack& rTrack = *_AddTrack(qCTStr<char>());
    ImportMatrixLines(vBytes.GetData(), vBytes.GetLength(), rTrack);
    return true;
}

bool qCAnimation::LoadFromEntry()
{
    m_sSourcePath = m_pArchiveEntry ? m_pArchiveEntry->m_sSourcePath : qCTString<char>();
    if (m_sSourcePath.Str().EndsWith(".anm.bak"_qs))
        return ImportMatrixText(m_sSourcePath.m_sz);
    qCResourceImportParams oParams;
    oParams.m_oRef = qCResourceRef(GetArchiveId(), GetStreamId(), qCTRegisterClass<qCAnimation>::MetaClass());
    return qIResourceImporter::_TryImport(oParams, qCTRegisterClass<qCAnimation>::MetaClass(), *this);
}
