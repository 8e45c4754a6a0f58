// The window-description side of the engine library's object-file fuzz
// target, shared with its seed writer: any bytes read as an input display
// description and as a description level loaded by a description window;
// what loads must build and go without a leak, what fails leaves nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "Common/Engine/q2dWindowDesc.h"
#include "Common/Engine/qGameLevel.h"
#include "Common/Engine/qUIGameInputDisplay.h"
#include "Common/Serialization/qObjectFile_fuzz.h"

inline void FuzzWindowDescBytes(uint8_t const* a_pData, size_t a_sSize)
{
    {
        qCUIGameInputDisplayDesc oDesc;
        if (LoadObjectFileBytes(a_pData, a_sSize, oDesc))
        {
            if (oDesc.m_sInputId.GetLength() > a_sSize || oDesc.m_sTextStyleName.GetLength() > a_sSize)
                std::abort();
            qCTString<char> sName;
            oDesc.BuildShortName(sName);
        }
    }
    // A level resource holds binary level data.
    qCGameStream oStream;
    if (a_sSize)
        oStream.m_oStream.m_vContent.CopyFrom(a_pData, static_cast<unsigned int>(a_sSize));
    qC2dWindowDescWindow* const pWindow = new qC2dWindowDescWindow();
    pWindow->SetSize(320, 180, true);
    bool const bLoaded = pWindow->Load(oStream, qCTStr<char>());
    if (bLoaded != (pWindow->GetDescGo() != nullptr))
        std::abort();
    if (bLoaded)
    {
        pWindow->Build();
        if (!pWindow->GetFirstChild())
            std::abort();
    }
    else if (pWindow->GetFirstChild())
        std::abort();                               // nothing built from a failed load
    pWindow->DestroyAndDelete();
}
