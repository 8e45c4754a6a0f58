// A name held in place when short, out of line when long. A level makes its
// geometries in one array and names nearly all of them with a short path:
// kept in place, those names cost no heap block to load or to free.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

class KInlineName
{
public:
    static constexpr uint32_t c_uInline = 44;  // characters and terminator kept in place

    KInlineName() { m_aInline[0] = '\0'; }
    KInlineName(char const* a_szName) : KInlineName() { Assign(a_szName, std::strlen(a_szName)); }
    KInlineName(KInlineName const& a_Other) : KInlineName() { Assign(a_Other.c_str(), a_Other.size()); }
    KInlineName& operator=(KInlineName const& a_Other)
    {
        if (this != &a_Other)
        {
            Assign(a_Other.c_str(), a_Other.size());
        }
        return *this;
    }
    KInlineName& operator=(char const* a_szName)
    {
        Assign(a_szName, std::strlen(a_szName));
        return *this;
    }
    ~KInlineName() { Release(); }

    // a_uSize characters of a_pName (which may lie in this name), terminated.
    void Assign(char const* a_pName, size_t a_uSize)
    {
        if (a_uSize < c_uInline)
        {
            char aCopy[c_uInline];
            std::memcpy(aCopy, a_pName, a_uSize);  // the source may be this name's own heap block
            Release();
            std::memcpy(m_aInline, aCopy, a_uSize);
            m_aInline[a_uSize] = '\0';
        }
        else
        {
            char* pBlock = new char[a_uSize + 1];
            std::memcpy(pBlock, a_pName, a_uSize);
            pBlock[a_uSize] = '\0';
            Release();
            std::memcpy(m_aInline, &pBlock, sizeof pBlock);
        }
        m_uSize = static_cast<uint32_t>(a_uSize);
    }

    char const* c_str() const { return m_uSize < c_uInline ? m_aInline : Heap(); }
    size_t size() const { return m_uSize; }
    bool empty() const { return m_uSize == 0; }
    std::string_view view() const { return {c_str(), m_uSize}; }

    friend bool operator==(KInlineName const& a_Name, std::string_view a_Text) { return a_Name.view() == a_Text; }
    friend std::string operator+(std::string a_sText, KInlineName const& a_Name) { return a_sText.append(a_Name.view()); }

private:
    char* Heap() const
    {
        char* pBlock = nullptr;
        std::memcpy(&pBlock, m_aInline, sizeof pBlock);
        return pBlock;
    }
    void Release()
    {
        if (m_uSize >= c_uInline)
        {
            delete[] Heap();
        }
        m_uSize = 0;
        m_aInline[0] = '\0';
    }

    // A long name's block pointer is kept in the first bytes of the buffer,
    // copied in and out, so the name needs no 8-byte alignment: 48 bytes.
    uint32_t m_uSize = 0;
    char m_aInline[c_uInline];
};
static_assert(sizeof(KInlineName) == 48, "a name the size of a string and a half");
