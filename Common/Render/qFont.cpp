// Text metrics of a font.
#include "Common/Render/qFont.h"

int qCFont::GetStringWidth(qCTStr<char> const& a_rsText, float a_fScale) const
{
    return static_cast<int>(static_cast<float>(a_rsText.GetLength()) * m_fAdvance * a_fScale);
}

qCVec2 qCFont::GetTextDimensionsF(qCTStr<char> const& a_rsText, float a_fScale, unsigned int a_uMaxChars) const
{
    unsigned int uLines = 1, uLine = 0, uWidest = 0;
    unsigned int const uLength = a_rsText.GetLength();
    for (unsigned int i = 0; i < uLength && i < a_uMaxChars; ++i)
    {
        char const c = a_rsText[i];
        if (c == '\n')
        {
            ++uLines;
            uLine = 0;
        }
        else if (c != '\r' && ++uLine > uWidest)
            uWidest = uLine;
    }
    return {static_cast<float>(uWidest) * m_fAdvance * a_fScale,
            static_cast<float>(uLines) * static_cast<float>(m_uLineHeight) * a_fScale};
}
