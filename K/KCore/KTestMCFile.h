// A memory-card file over a byte vector that outlives it: the eight raw
// operations of a card platform, for tests and the malformed-input harness.
#pragma once

#include <cstring>
#include <vector>

#include "K/KCore/IKMCFile.h"

// The eight raw operations over a byte vector that outlives the files.
class CTestMCFile : public IKMCFile
{
public:
    explicit CTestMCFile(std::vector<uint8_t>& a_rMedium) : m_rMedium(a_rMedium) {}
    ~CTestMCFile() override { Close(); }

protected:
    unsigned HardRead(void* a_pBuffer, unsigned a_uSize) override
    {
        size_t const sLeft = m_sAt < m_rMedium.size() ? m_rMedium.size() - m_sAt : 0;
        size_t const sCopied = a_uSize < sLeft ? a_uSize : sLeft;
        if (sCopied)
        {
            std::memcpy(a_pBuffer, m_rMedium.data() + m_sAt, sCopied);
            m_sAt += sCopied;
        }
        return static_cast<unsigned>(sCopied);
    }
    unsigned HardWrite(void const* a_pBuffer, unsigned a_uSize) override
    {
        if (m_rMedium.size() < m_sAt + a_uSize)
        {
            m_rMedium.resize(m_sAt + a_uSize);
        }
        std::memcpy(m_rMedium.data() + m_sAt, a_pBuffer, a_uSize);
        m_sAt += a_uSize;
        return a_uSize;
    }
    bool HardSeek(unsigned a_uLocal) override
    {
        m_sAt = a_uLocal;
        return true;
    }
    int HardFlush() override { return 0; }
    bool HardOpen(char const*, EInternalOpenMode, EOpenFlags, int) override
    {
        m_sAt = 0;
        return true;
    }
    int HardClose() override { return 0; }

private:
    std::vector<uint8_t>& m_rMedium;
    size_t m_sAt = 0;
};

// The medium of a file holding a_rData, written through the file itself.
inline std::vector<uint8_t> KTestMCMedium(std::vector<uint8_t> const& a_rData)
{
    std::vector<uint8_t> vMedium;
    CTestMCFile oFile(vMedium);
    if (oFile.Open("save", IKFile::eOpenWrite, 0) && !a_rData.empty())
    {
        oFile.Write(a_rData.data(), static_cast<unsigned>(a_rData.size()));
    }
    oFile.Close();
    return vMedium;
}
